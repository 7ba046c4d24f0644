/*
 * Folds the state of play into one 64-bit number. WorldHash feeds the values to a cStateHash in a
 * fixed order, and HashVisitor walks the VisitMembers lists, turning pointers into serials or cell
 * indexes because addresses differ between runs. The block map is not walked there: a running sum
 * of cell hashes stands for it. BlockMapHashRebuilt must make that sum first; BlockCellWritten
 * then adjusts it after each write.
 */
#include "world/world_hash.h"

#include <iterator>
#include <vector>

#include "app/scene.h"
#include "foundation/cursor.h"
#include "foundation/random.h"
#include "playerdata/save_data.h"
#include "records/record.h"
#include "world/hero.h"
#include "world/item.h"
#include "world/shot.h"
#include "world/play_world.h"
#include "world/world_members.h"

FrontEndHashFn g_HashFrontEnd = nullptr;
PlaySceneHashFn g_HashPlayScene = nullptr;

namespace {

// Where the fields and texts a record class describes for its files lie
// in an object of the class, found once from a default object.
struct RecordLayout {
  struct Field {
    size_t offset;
    int size;
    int count;
  };
  std::vector<Field> fields;
  std::vector<size_t> texts;
};

// Describe gives addresses inside proto, and subtracting its start makes them offsets valid for
// every R. Data outside the object, such as heap storage, has no fixed offset and is dropped. The
// layout is built once per R, with the g_nDataVersion of the first call.
template <class R>
const RecordLayout& LayoutOf() {
  static const RecordLayout layout = [] {
    R proto;
    RecordLayout out;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(&proto), end = begin + sizeof(R);
    const RecordDescs descs = proto.Describe(g_nDataVersion);
    for (const FieldDesc& f : descs.fields) {
      const uintptr_t at = reinterpret_cast<uintptr_t>(f.data);
      if (at >= begin && at + static_cast<uintptr_t>(f.size) * static_cast<uintptr_t>(f.count) <= end)
        out.fields.push_back({at - begin, f.size, f.count});
    }
    for (const StringDesc& s : descs.strings) {
      const uintptr_t at = reinterpret_cast<uintptr_t>(s.data);
      if (at >= begin && at + sizeof(std::string) <= end) out.texts.push_back(at - begin);
    }
    return out;
  }();
  return layout;
}

// Copying the bytes avoids any demand on alignment. The sign extension does no harm, as Packed
// masks it off: an int8_t of -1 goes in as 0xFF.
template <class I>
int64_t Read(const char* at) {
  I value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// Hashes what world_members.h lists.
class HashVisitor {
 public:
  explicit HashVisitor(cStateHash& hash) : h_(hash) {}

  template <class T>
  void operator()(const T& m) {
    // Strings must be caught here, since they would also pass the range test below.
    if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T> || std::is_same_v<T, std::string>) {
      h_(m);
    } else if constexpr (requires {
                           m.first;
                           m.second;
                         }) {
      (*this)(m.first), (*this)(m.second);
    } else if constexpr (requires { std::begin(m); }) {
      // The count goes in first, so that the lists {1}, {2, 3} and {1, 2}, {3} do not give the
      // same stream.
      h_.Packed<4>(std::size(m));
      for (const auto& element : m) (*this)(element);
    } else {
      VisitMembers(*this, m);
    }
  }
  template <class T>
  void Link(const T* const& object) {
    h_(object ? object->m_nSerial : -1);
  }
  void Cell(const cBlockCell* const& cell) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(cell), first = reinterpret_cast<uintptr_t>(g_BlockMap.data());
    // Null and foreign cells get values at the very top of the range, which no cell index reaches.
    if (!cell)
      h_.Add(~0ull);
    else if (at >= first && at < first + g_BlockMap.size() * sizeof(cBlockCell))
      h_.Add((at - first) / sizeof(cBlockCell));
    else
      h_.Add(~1ull);  // a cell of no map: none that play can reach
  }
  template <class R>
  void Fields(const R& record) {
    const char* base = reinterpret_cast<const char*>(&record);
    for (const RecordLayout::Field& f : LayoutOf<R>().fields)
      for (int i = 0; i < f.count; ++i) {
        const char* at = base + f.offset + static_cast<size_t>(i * f.size);
        switch (f.size) {
          case 1: h_.Packed<1>(static_cast<uint64_t>(Read<int8_t>(at))); break;
          case 2: h_.Packed<2>(static_cast<uint64_t>(Read<int16_t>(at))); break;
          case 4: h_.Packed<4>(static_cast<uint64_t>(Read<int32_t>(at))); break;
          default: h_.Packed<8>(static_cast<uint64_t>(Read<int64_t>(at))); break;
        }
      }
  }
  template <class R>
  void FieldsAndTexts(const R& record) {
    Fields(record);
    const char* base = reinterpret_cast<const char*>(&record);
    for (size_t offset : LayoutOf<R>().texts) h_(*reinterpret_cast<const std::string*>(base + offset));
  }
  template <class B>
  void Base(const B& base) {
    VisitMembers(*this, base);
  }
  template <class T>
  void Skip(const T&) {}
  void Scene(int part) {
    if (g_HashPlayScene) g_HashPlayScene(h_, part);
  }

 private:
  cStateHash& h_;
};

// The hash of every cell of the block map, and their sum.
cVector<uint64_t> g_CellHashes;
// The sum wraps modulo 2^64. It stands for the map only while g_CellHashes has as many entries as
// g_BlockMap.
uint64_t g_MapHash = 0;

uint64_t CellHash(int index) {
  cStateHash h;
  // Without the index, two cells that swapped their contents would leave the sum unchanged.
  h.Add(static_cast<uint64_t>(index));
  HashVisitor v(h);
  v(g_BlockMap[index]);
  return h.value();
}

}  // namespace

// Call this whenever the map is replaced, even by one of equal size, which the size tests
// elsewhere cannot notice.
void BlockMapHashRebuilt() {
  g_MapHash = 0;
  g_CellHashes.assign(g_BlockMap.size(), 0);
  for (int i = 0; i < static_cast<int>(g_BlockMap.size()); ++i) g_MapHash += g_CellHashes[i] = CellHash(i);
}

// Call this after the write, as the cell is hashed as it stands now.
void BlockCellWritten(int index) {
  if (g_CellHashes.size() != g_BlockMap.size() || index < 0 || index >= static_cast<int>(g_BlockMap.size())) return;
  const uint64_t now = CellHash(index);
  // Unsigned wrapping keeps this exact: with a sum of 100, an old hash of 30 and a new one of 25,
  // the sum becomes 95.
  g_MapHash += now - g_CellHashes[index];
  g_CellHashes[index] = now;
}

void BlockCellWritten(const cBlockCell& cell) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(&cell), first = reinterpret_cast<uintptr_t>(g_BlockMap.data());
  // A cell outside the map's storage, such as a copy, is ignored.
  if (at >= first && at < first + g_BlockMap.size() * sizeof(cBlockCell))
    BlockCellWritten(static_cast<int>((at - first) / sizeof(cBlockCell)));
}

// While the sizes disagree, the result depends on the map's size alone.
uint64_t BlockMapHash() {
  return g_CellHashes.size() == g_BlockMap.size() ? g_MapHash : ~static_cast<uint64_t>(g_BlockMap.size());
}

uint64_t BlockMapHashOfCells() {
  uint64_t sum = 0;
  for (int i = 0; i < static_cast<int>(g_BlockMap.size()); ++i) sum += CellHash(i);
  return sum;
}

uint64_t WorldHash() {
  cStateHash h;
  HashVisitor v(h);
  h.Add(RandomState());
  v(g_SaveData);
  // The scene manager's choices and the current scene's phase and step.
  const cSceneManager& manager = g_SceneManager;
  for (int32_t value : {manager.m_nCurScene, manager.m_nNextScene, manager.m_nPrevScene, manager.m_nTitleCmd,
                        manager.m_nPlayMode, manager.m_nSelCursor, manager.m_nSelTop, manager.m_bRanking})
    v(value);
  const cScene* scene = manager.GetScene(manager.m_nCurScene);
  v(scene != nullptr);
  if (scene) v(scene->m_nPhase), v(scene->m_nStep);
  v(g_MenuCursor.m_Stack);
  if (g_HashFrontEnd) g_HashFrontEnd(h);

  cPlayWorld* w = g_lpPlayWorld;
  v(w != nullptr);
  // The flag hashed just before keeps a missing world distinct; nothing below can be read without
  // one.
  if (!w) return h.value();
  v(*w);
  v(g_Heroes);
  v(g_Charas);
  v(g_Items);
  // The world's own member list skips the shots, so they are walked here.
  v(w->m_Shots);
  h.Add(BlockMapHash());
  return h.value();
}
