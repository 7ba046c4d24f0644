#pragma once
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>
#include <utility>

class cBlockCell;

// The mixing of the state hashes: 64 bits at a time, values narrower than
// 64 bits packed side by side (each with all its bits) and doubles by
// their bits, so that a one-ulp difference counts. Each step, an exclusive
// or and a multiplication by an odd number, is a bijection of the word
// given the state before and of the state given the word, so that a
// change of any one value changes the hash.
class cStateHash {
 public:
  void Add(uint64_t v) { h_ = (h_ ^ v) * 0x9E3779B97F4A7C15ull; }
  template <class T>
  void operator()(const T& v) {
    if constexpr (std::is_floating_point_v<T>) {
      uint64_t bits = 0;
      const double d = v;
      std::memcpy(&bits, &d, sizeof bits);
      Add(bits);
    } else if constexpr (std::is_enum_v<T>) {
      (*this)(static_cast<std::underlying_type_t<T>>(v));
    } else if constexpr (std::is_integral_v<T>) {
      Packed<sizeof(T)>(static_cast<uint64_t>(v));
    } else if constexpr (std::is_same_v<T, std::string>) {
      Packed<4>(v.size());
      for (char c : v) Packed<1>(static_cast<uint8_t>(c));
    } else if constexpr (requires { std::size(v); }) {
      Packed<4>(std::size(v));
      for (const auto& element : v) (*this)(element);
    } else {
      VisitMembers(*this, v);
    }
  }
  // A value of the given width in bytes (1, 2, 4 or 8).
  template <size_t Bytes>
  void Packed(uint64_t bits) {
    if constexpr (Bytes >= 8) {
      Add(bits);
    } else {
      if (fill_ + Bytes > 8) Flush();
      pending_ |= (bits & ((uint64_t{1} << (8 * Bytes)) - 1)) << (8 * fill_);
      fill_ += Bytes;
    }
  }
  // As a visitor of a member list (world_members.h) without links, cells
  // or records.
  template <class B>
  void Base(const B& base) {
    VisitMembers(*this, base);
  }
  template <class T>
  void Skip(const T&) {}
  // The hash of what was given, its high bits folded into the low ones.
  uint64_t value() const {
    cStateHash end = *this;
    if (end.fill_) end.Flush();
    return end.h_ ^ (end.h_ >> 29);
  }

 private:
  void Flush() {
    Add(pending_ ^ (uint64_t{fill_} << 61));
    pending_ = 0;
    fill_ = 0;
  }
  uint64_t h_ = 0xCBF29CE484222325ull;
  uint64_t pending_ = 0;
  size_t fill_ = 0;
};

// A 64-bit hash of everything that can change during play and part two
// runs: the generator's state, the progress (score, lives, variables, the
// map position, the chosen stage and the carried statuses), the scene
// manager's scene, phase and menu cursor with the front end's own state
// (through g_HashFrontEnd), and of a play scene its phase and counters,
// every member of the world (world_members.h lists them) with every hero,
// computer chara, item and shot in list order, and the block map (a
// running hash that every cell write keeps). Two builds that play the same
// input alike give the same hash every frame; the first frame where the
// hashes of two runs differ is where their worlds parted, whether or not a
// pixel shows it. Read on the game thread (the generator is the calling
// thread's).
uint64_t WorldHash();

// The front end's part of the hash: the state of its current scene.
using FrontEndHashFn = void (*)(cStateHash& hash);
extern FrontEndHashFn g_HashFrontEnd;
// The play scene's part, hashed among the world's members while a world
// exists: the members of the scene's given part (the world's list marks
// where each part is taken) while the scene is there. The play scene's
// library fills it.
using PlaySceneHashFn = void (*)(cStateHash& hash, int part);
extern PlaySceneHashFn g_HashPlayScene;

// The running hash of the block map: a sum over the cells of a hash of each
// cell's values and index. BlockMapHashRebuilt makes it anew for the map
// (g_BlockMap's size); BlockCellWritten takes in a write to one cell, by
// its index or by the cell. BlockMapHashOfCells is the same sum made from
// the cells as they are now, leaving the running one alone: the two differ
// when a write was not taken in.
void BlockMapHashRebuilt();
void BlockCellWritten(int index);
void BlockCellWritten(const cBlockCell& cell);
uint64_t BlockMapHash();
uint64_t BlockMapHashOfCells();
