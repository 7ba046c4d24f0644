#include "foundation/keyconfig.h"

#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/keyboard.h"

namespace {
KEYCONFIG MakeDefaults() {
  KEYCONFIG c;
  SetDefaultKeyConfig(c);
  return c;
}
}  // namespace

KEYCONFIG g_KeyConfig = MakeDefaults();

int LoadKeyConfig(const std::string& path, KEYCONFIG& config) {
  std::FILE* f = platform::OpenFile(path, "rb");
  if (!f) return 0;
  unsigned char bytes[sizeof(KEYCONFIG)];
  size_t got = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  std::memcpy(&config, bytes, got);
  return 1;
}

void SetDefaultKeyConfig(KEYCONFIG& config) {
  static const uint16_t codes[kKeyConfigEntries] = {platform::VK_LEFT, platform::VK_RIGHT, platform::VK_UP,
                                                    platform::VK_DOWN, 'Z', 'X', 'C', 'V', 'A', 'S', 'D', 'F'};
  std::memset(&config, 0, sizeof config);
  for (int i = 0; i < kKeyConfigEntries; ++i) {
    config.Keys[i].nDevice = kKeyboardDevice;
    config.Keys[i].wCode = codes[i];
  }
  config.nKeyCount = kKeyConfigEntries;
  config.nJoyCount = 1;
  config.bUseConfig = 0;
}
