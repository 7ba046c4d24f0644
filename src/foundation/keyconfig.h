#pragma once
#include <cstdint>
#include <string>

// The key configuration: which key, joystick stick direction or joystick
// buttons stand for each direction and button. Read from
// "user_data\KeyConfig.dat" at start-up; the program never writes it.

// One mapping: device 8 is the keyboard (code = virtual-key number); any
// other device is a joystick number, whose code is a stick direction
// (kJoyLeft ...) and also a mask of its buttons.
struct KEYENTRY {
  int32_t nDevice;
  uint16_t wCode;
  uint16_t wUnused;
};

constexpr int kKeyConfigEntries = 12;
constexpr int32_t kKeyboardDevice = 8;

// Entries 0-3 left, right, up, down; 4-11 buttons 1-8. The file holds this
// record as it is in memory (108 bytes, little-endian).
struct KEYCONFIG {
  KEYENTRY Keys[kKeyConfigEntries];
  int32_t nKeyCount;   // entries 4 .. nKeyCount - 1 are buttons
  int32_t nJoyCount;   // joysticks 0 .. nJoyCount - 1 are polled
  int32_t bUseConfig;  // 0: the built-in mapping
};
static_assert(sizeof(KEYENTRY) == 8 && sizeof(KEYCONFIG) == 108, "the file's layout");

// The configuration in use (defaults until the shell loads the file).
extern KEYCONFIG g_KeyConfig;

// Reads the file over the record: 1 when it is read. 0, with the record as
// it was, when the file is missing (why is then ""), cannot be read or is
// damaged: not 108 bytes, a key count above 12, a joystick count above the
// joysticks there can be, or an entry in use that names neither the
// keyboard nor a joystick below the count; why then says which, in the
// person's words ("permission denied", "50 bytes where the file holds
// 108").
int LoadKeyConfig(const std::string& path, KEYCONFIG& config, std::string* why = nullptr);
// Keyboard arrows and Z X C V A S D F, 12 keys, 1 joystick, built-in mapping.
void SetDefaultKeyConfig(KEYCONFIG& config);
