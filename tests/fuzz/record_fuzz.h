#pragma once
// What the libFuzzer targets share: the start (seeds, a scratch folder to
// work in), writing the input file, reading a file whole, saving a record
// with a plain stream, writing a seed, and the check that the record
// targets run on their input file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "records/record.h"

namespace record_fuzz {

// Makes a fresh folder from a mkdtemp pattern ("/tmp/name-XXXXXX") and works
// in it from then on; the target's files never mix with another run's. A
// run that ends normally removes the folder; one that crashes leaves it.
inline void EnterScratchFolder(const char* pattern) {
  static std::string folder;
  folder = pattern;
  if (!mkdtemp(folder.data()) || chdir(folder.c_str()) != 0) std::abort();
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::current_path("/", ignored);
    std::filesystem::remove_all(folder, ignored);
  });
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Writes the whole input to "input.dat".
inline void WriteWholeInput(const uint8_t* data, size_t size) {
  WriteFile("input.dat", size ? std::string(reinterpret_cast<const char*>(data), size) : std::string());
}

// Writes the input past its first byte (the one that picks the reader) to
// "input.dat". Returns false for an empty input, which has nothing to pick.
inline bool WriteInput(const uint8_t* data, size_t size) {
  if (size < 1) return false;
  WriteWholeInput(data + 1, size - 1);
  return true;
}

inline std::string ReadAll(const char* path) {
  std::string bytes;
  if (std::FILE* f = std::fopen(path, "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

// Saves with a plain stream: the atomic writer's sync to disk would slow
// the run down a hundredfold, and the unit tests cover it.
inline void SaveTo(cRecord& record, const char* path) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) std::abort();
  WriteValue(f, g_nDataVersion);
  record.Save(f);
  std::fclose(f);
}

// Writes the record as a seed input into folder: the byte that picks its
// reader, then the file the record saves.
inline void WriteSeed(const std::string& folder, const char* name, char kind, cRecord& record) {
  SaveTo(record, "seed.tmp");
  WriteFile(folder + "/" + name, std::string(1, kind) + ReadAll("seed.tmp"));
}

// Loads "input.dat" into a new T with LoadFile. A refused file must leave
// the record as it was; a loaded one must save and load again to the same
// bytes. Any other outcome aborts, which libFuzzer reports.
template <class T>
void CheckLoadFile() {
  T record;
  SaveTo(record, "before.dat");
  if (!record.LoadFile("input.dat")) {
    SaveTo(record, "after.dat");
    if (ReadAll("before.dat") != ReadAll("after.dat")) std::abort();
    return;
  }
  SaveTo(record, "first.dat");
  T again;
  if (!again.LoadFile("first.dat")) std::abort();
  SaveTo(again, "second.dat");
  if (ReadAll("first.dat") != ReadAll("second.dat")) std::abort();
}

// The input's first byte picks one of the record classes T (its value
// modulo their count, in order); the rest, written as "input.dat", goes
// through CheckLoadFile of that class.
template <class... T>
int CheckPickedLoadFile(const uint8_t* data, size_t size) {
  if (!WriteInput(data, size)) return 0;
  const size_t chosen = data[0] % sizeof...(T);
  size_t index = 0;
  ((index++ == chosen ? CheckLoadFile<T>() : void()), ...);
  return 0;
}

// The start of every target (its LLVMFuzzerInitialize). With the
// environment variable FUZZ_WRITE_SEEDS naming a folder (it may be
// relative), writeSeeds (when the target has one) fills that folder with
// seeds the target makes itself, and the program ends there. Otherwise the
// target works in a scratch folder made from pattern.
inline void StartWithSeeds(const char* pattern, void (*writeSeeds)(const std::string& folder) = nullptr) {
  const char* seeds = std::getenv("FUZZ_WRITE_SEEDS");
  if (seeds && *seeds) {
    const std::string seedFolder = std::filesystem::absolute(seeds).string();
    if (writeSeeds) {
      EnterScratchFolder(pattern);
      writeSeeds(seedFolder);
    }
    std::exit(0);
  }
  EnterScratchFolder(pattern);
}

}  // namespace record_fuzz
