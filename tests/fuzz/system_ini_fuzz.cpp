// libFuzzer target for the System.ini reader: every input is the file, read
// over the defaults of the project's key records. The reader must never
// crash or read past the file, its result is 0 or 1, the free stage path
// stays a terminated string of its buffer, and the same file read again over
// the same defaults gives the same settings.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/settings.h"
#include "records/system_data.h"

#include "fuzz/record_fuzz.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void WriteSeeds(const std::string& folder) {
  record_fuzz::WriteFile(folder + "/keys", "Direct3D=0\nWindowMode=1\nBpp = 16\nShowFps=2//fps\nExit\n");
  record_fuzz::WriteFile(folder + "/stage", "FreeStage=data\\stg4\\a.stg4\r\nVSync=1\r\nExit\r\n");
  record_fuzz::WriteFile(folder + "/zero", std::string("DDVideoStretch=3\n\0Bpp=8\n", 24));
}

const cVector<cSystemIniKey>& Keys() {
  static cSystemData project;
  return project.m_IniKeys;
}

int Read(cSettings& settings) {
  SetSystemIniDefaults(&settings, Keys());
  const int result = ReadSystemIni("input.dat", &settings, Keys());
  Check(result == 0 || result == 1);
  Check(std::memchr(settings.m_szFreeStage, '\0', sizeof settings.m_szFreeStage) != nullptr);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  record_fuzz::StartWithSeeds("/tmp/system-ini-fuzz-XXXXXX", WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  record_fuzz::WriteWholeInput(data, size);
  cSettings first, second;
  const int result = Read(first);
  Check(Read(second) == result);
  // The plain settings byte for byte (up to the end of the last of them, not
  // the padding before the texts), the values as written by their text.
  const size_t plain =
      static_cast<size_t>(first.m_szFreeStage + sizeof first.m_szFreeStage - reinterpret_cast<const char*>(&first));
  Check(std::memcmp(&first, &second, plain) == 0);
  for (int i = 0; i < kIniKeyCount; ++i) Check(first.m_strWritten[i] == second.m_strWritten[i]);
  return 0;
}
