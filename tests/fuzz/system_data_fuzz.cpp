// libFuzzer target for the project settings reader: every input is written
// as a settings file and loaded with LoadFile. A load must never crash or
// read past the end, and a failed load must leave the settings as they
// were; a load that succeeds (old versions pass through every migration
// step) must save and load again to the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "records/system_data.h"

#include "fuzz/record_fuzz.h"

namespace {

using record_fuzz::ReadAll;

// Saves with a plain stream: the atomic writer's sync to disk would slow
// the run down a hundredfold, and the unit tests cover it.
std::string SaveTo(cSystemData& settings, const char* path) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) std::abort();
  WriteValue(f, g_nDataVersion);
  settings.Save(f);
  std::fclose(f);
  return ReadAll(path);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  record_fuzz::StartWithSeeds("/tmp/settings-fuzz-XXXXXX");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  record_fuzz::WriteWholeInput(data, size);

  cSystemData settings;
  const std::string defaults = SaveTo(settings, "defaults.dat");
  if (!settings.LoadFile("input.dat")) {
    if (SaveTo(settings, "kept.dat") != defaults) std::abort();
    return 0;
  }
  const std::string first = SaveTo(settings, "first.dat");
  cSystemData again;
  if (!again.LoadFile("first.dat")) std::abort();
  if (SaveTo(again, "second.dat") != first) std::abort();
  return 0;
}
