// libFuzzer target for the key configuration: the first 108 bytes of an
// input are the configuration file (a shorter or damaged one is refused
// with its reason and the defaults stay), every byte after them a key held
// in one frame. Each frame reads the player's input through the
// configuration as play does: nothing may crash or index past a table
// whatever device, code or counts the file holds, the direction code stays
// 1-9, only the buttons the configuration has are pressed, and a
// configuration that is off reads nothing.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/input.h"
#include "foundation/keyconfig.h"
#include "platform/backend.h"
#include "platform/keyboard.h"
#include "platform/keyboard_testing.h"

#include "fuzz/record_fuzz.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string Bytes(const KEYCONFIG& config) {
  return std::string(reinterpret_cast<const char*>(&config), sizeof config);
}

void WriteSeeds(const std::string& folder) {
  KEYCONFIG config;
  SetDefaultKeyConfig(config);
  config.bUseConfig = 1;
  record_fuzz::WriteFile(folder + "/keyboard", Bytes(config) + "\x25\x5a\x27");
  config.Keys[0] = KEYENTRY{0, JOY_CODE_LEFT, 0};
  config.Keys[4] = KEYENTRY{1, 3, 0};
  config.nJoyCount = 2;
  config.nKeyCount = 8;
  record_fuzz::WriteFile(folder + "/joystick", Bytes(config) + "\x58");
  record_fuzz::WriteFile(folder + "/short", Bytes(config).substr(0, 40));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  record_fuzz::StartWithSeeds("/tmp/keyconfig-fuzz-XXXXXX", WriteSeeds);
  platform::SetHeadless(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const size_t fileSize = std::min(size, sizeof(KEYCONFIG));
  record_fuzz::WriteWholeInput(data, fileSize);
  KEYCONFIG& config = g_KeyConfig;
  SetDefaultKeyConfig(config);
  const std::string defaults = Bytes(config);
  std::string why;
  const int loaded = LoadKeyConfig("input.dat", config, &why);
  // A file is taken whole, or refused with its reason and the defaults kept.
  Check(loaded == (why.empty() ? 1 : 0));
  Check(loaded ? std::memcmp(&config, data, sizeof config) == 0 : Bytes(config) == defaults);

  cInputState input;
  input.InitJoyButtons();
  const int buttons = std::clamp(config.nKeyCount, 4, 12) - 4;
  for (size_t frame = 0; frame < 8 && (frame == 0 || sizeof config + frame <= size); ++frame) {
    platform::ReleaseAllKeys();
    if (sizeof config + frame < size) platform::testing::SetKeyDown(data[sizeof config + frame], true);
    const int16_t dir = input.m_wDir, pressed = input.m_wButton;
    const int read = input.ReadConfiguredInput(1, 60);
    Check(read == (config.bUseConfig ? 1 : 0));
    if (!read) {
      Check(input.m_wDir == dir && input.m_wButton == pressed);
      continue;
    }
    Check(input.m_nDirCode >= 1 && input.m_nDirCode <= 9);
    Check((input.m_wButton & ~((1 << buttons) - 1)) == 0);
    input.PushHistory();
    input.PushKeyHistories();
  }
  platform::ReleaseAllKeys();
  return 0;
}
