/*
 * Keeps the key configuration in use and fills it from defaults or from a binary file. The global
 * starts with the defaults, so input works before a file is loaded. LoadKeyConfig reads into a
 * local record and copies it out only after the size and ConfigFault's checks have passed, so a
 * failed load changes nothing but the reason.
 */
#include "foundation/keyconfig.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"

namespace {
KEYCONFIG MakeDefaults() {
  KEYCONFIG c;
  SetDefaultKeyConfig(c);
  return c;
}
}  // namespace

KEYCONFIG g_KeyConfig = MakeDefaults();

namespace {

// What makes a stored configuration unusable; "" when nothing does.
std::string ConfigFault(const KEYCONFIG& c) {
  // The counts are checked first because the loop below indexes Keys by nKeyCount.
  if (c.nKeyCount < 0 || c.nKeyCount > kKeyConfigEntries)
    return "a key count of " + std::to_string(c.nKeyCount) + " (at most 12)";
  if (c.nJoyCount < 0 || c.nJoyCount > platform::kMaxJoysticks)
    return "a joystick count of " + std::to_string(c.nJoyCount) + " (at most " +
           std::to_string(platform::kMaxJoysticks) + ")";
  // The four directions are checked even when the key count is lower, since ReadConfiguredInput
  // reads them regardless of it.
  for (int i = 0; i < std::max(4, static_cast<int>(c.nKeyCount)); ++i) {
    const int32_t device = c.Keys[i].nDevice;
    if (device != kKeyboardDevice && (device < 0 || device >= c.nJoyCount))
      return "entry " + std::to_string(i) + " names device " + std::to_string(device) +
             ", neither the keyboard nor one of its " + std::to_string(c.nJoyCount) + " joysticks";
  }
  return "";
}

}  // namespace

int LoadKeyConfig(const std::string& path, KEYCONFIG& config, std::string* why) {
  std::string fault;
  // With no string from the caller the reason goes to a local one, so the code below need not test
  // for null.
  if (!why) why = &fault;
  why->clear();
  std::FILE* f = platform::OpenFile(path, "rb");
  if (!f) {
    if (platform::FileExists(path)) *why = platform::WhyUnreadable(path);
    return 0;
  }
  // One byte more than the record, so that a file that is too long shows itself by a read of 109
  // bytes.
  unsigned char bytes[sizeof(KEYCONFIG) + 1];
  const size_t got = std::fread(bytes, 1, sizeof bytes, f);
  // Taken before fclose, which may change errno.
  const int error = std::ferror(f) ? errno : 0;
  std::fclose(f);
  if (error) {
    *why = platform::ReadFailureOf(error);
    return 0;
  }
  if (got != sizeof(KEYCONFIG)) {
    *why = (got > sizeof(KEYCONFIG) ? std::string("more than 108 bytes") : std::to_string(got) + " bytes") +
           " where the file holds 108";
    return 0;
  }
  KEYCONFIG read;
  std::memcpy(&read, bytes, sizeof read);
  *why = ConfigFault(read);
  if (!why->empty()) return 0;
  config = read;
  return 1;
}

void SetDefaultKeyConfig(KEYCONFIG& config) {
  static const uint16_t codes[kKeyConfigEntries] = {platform::VK_LEFT,
                                                    platform::VK_RIGHT,
                                                    platform::VK_UP,
                                                    platform::VK_DOWN,
                                                    'Z',
                                                    'X',
                                                    'C',
                                                    'V',
                                                    'A',
                                                    'S',
                                                    'D',
                                                    'F'};
  // Clears the unused field of each entry too, so that every byte of the record is defined.
  std::memset(&config, 0, sizeof config);
  for (int i = 0; i < kKeyConfigEntries; ++i) {
    config.Keys[i].nDevice = kKeyboardDevice;
    config.Keys[i].wCode = codes[i];
  }
  config.nKeyCount = kKeyConfigEntries;
  config.nJoyCount = 1;
  config.bUseConfig = 0;
}
