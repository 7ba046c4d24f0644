#pragma once
// What the libFuzzer targets of the record readers share: reading a file
// whole, saving a record with a plain stream, and the check that every
// target runs on its input file.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "records/record.h"

namespace record_fuzz {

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

}  // namespace record_fuzz
