#include "platform/keyboard.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/window.h"

namespace platform {
namespace {

std::array<std::atomic<uint8_t>, SDL_NUM_SCANCODES> g_scanDown{};
// Keys that went down since the current input frame began, and the ones
// that went down before it began and after the frame before it.
std::array<std::atomic<uint8_t>, SDL_NUM_SCANCODES> g_scanPressed{};
std::array<std::atomic<uint8_t>, SDL_NUM_SCANCODES> g_scanPressedThisFrame{};
std::array<std::atomic<uint8_t>, 8> g_mouseDown{};

struct VkTable {
  std::array<std::array<int, 2>, 256> toScan{};
  std::array<uint8_t, SDL_NUM_SCANCODES> toVk{};

  void Add(int vk, SDL_Scancode a, SDL_Scancode b = SDL_SCANCODE_UNKNOWN) {
    toScan[vk] = {a, b};
    if (!toVk[a]) toVk[a] = static_cast<uint8_t>(vk);
    if (b && !toVk[b]) toVk[b] = static_cast<uint8_t>(vk);
  }

  VkTable() {
    for (int i = 0; i < 26; ++i) Add('A' + i, static_cast<SDL_Scancode>(SDL_SCANCODE_A + i));
    Add('0', SDL_SCANCODE_0);
    for (int i = 1; i <= 9; ++i) Add('0' + i, static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i - 1));
    for (int i = 0; i < 12; ++i) Add(VK_F1 + i, static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i));
    for (int i = 0; i < 12; ++i) Add(VK_F1 + 12 + i, static_cast<SDL_Scancode>(SDL_SCANCODE_F13 + i));
    Add(VK_LEFT, SDL_SCANCODE_LEFT);
    Add(VK_RIGHT, SDL_SCANCODE_RIGHT);
    Add(VK_UP, SDL_SCANCODE_UP);
    Add(VK_DOWN, SDL_SCANCODE_DOWN);
    Add(VK_RETURN, SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER);
    Add(VK_ESCAPE, SDL_SCANCODE_ESCAPE);
    Add(VK_SPACE, SDL_SCANCODE_SPACE);
    Add(VK_BACK, SDL_SCANCODE_BACKSPACE);
    Add(VK_TAB, SDL_SCANCODE_TAB);
    Add(VK_SHIFT, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT);
    Add(VK_CONTROL, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL);
    Add(VK_MENU, SDL_SCANCODE_LALT, SDL_SCANCODE_RALT);
    Add(VK_PAUSE, SDL_SCANCODE_PAUSE);
    Add(0x14, SDL_SCANCODE_CAPSLOCK);
    Add(0x15, SDL_SCANCODE_LANG3);           // kana
    Add(0x1C, SDL_SCANCODE_INTERNATIONAL4);  // convert
    Add(0x1D, SDL_SCANCODE_INTERNATIONAL5);  // no convert
    Add(VK_PRIOR, SDL_SCANCODE_PAGEUP);
    Add(VK_NEXT, SDL_SCANCODE_PAGEDOWN);
    Add(VK_END, SDL_SCANCODE_END);
    Add(VK_HOME, SDL_SCANCODE_HOME);
    Add(0x2C, SDL_SCANCODE_PRINTSCREEN);
    Add(VK_INSERT, SDL_SCANCODE_INSERT);
    Add(VK_DELETE, SDL_SCANCODE_DELETE);
    Add(0x5B, SDL_SCANCODE_LGUI);
    Add(0x5C, SDL_SCANCODE_RGUI);
    Add(0x5D, SDL_SCANCODE_APPLICATION);
    Add(0x60, SDL_SCANCODE_KP_0);
    for (int i = 1; i <= 9; ++i) Add(0x60 + i, static_cast<SDL_Scancode>(SDL_SCANCODE_KP_1 + i - 1));
    Add(0x6A, SDL_SCANCODE_KP_MULTIPLY);
    Add(0x6B, SDL_SCANCODE_KP_PLUS);
    Add(0x6C, SDL_SCANCODE_KP_COMMA);
    Add(0x6D, SDL_SCANCODE_KP_MINUS);
    Add(0x6E, SDL_SCANCODE_KP_PERIOD);
    Add(0x6F, SDL_SCANCODE_KP_DIVIDE);
    Add(0x90, SDL_SCANCODE_NUMLOCKCLEAR);
    Add(0x91, SDL_SCANCODE_SCROLLLOCK);
    Add(0xA0, SDL_SCANCODE_LSHIFT);
    Add(0xA1, SDL_SCANCODE_RSHIFT);
    Add(0xA2, SDL_SCANCODE_LCTRL);
    Add(0xA3, SDL_SCANCODE_RCTRL);
    Add(0xA4, SDL_SCANCODE_LALT);
    Add(0xA5, SDL_SCANCODE_RALT);
    Add(0xBA, SDL_SCANCODE_SEMICOLON);
    Add(0xBB, SDL_SCANCODE_EQUALS);
    Add(0xBC, SDL_SCANCODE_COMMA);
    Add(0xBD, SDL_SCANCODE_MINUS);
    Add(0xBE, SDL_SCANCODE_PERIOD);
    Add(0xBF, SDL_SCANCODE_SLASH);
    Add(0xC0, SDL_SCANCODE_GRAVE);
    Add(0xDB, SDL_SCANCODE_LEFTBRACKET);
    Add(0xDC, SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_INTERNATIONAL3);
    Add(0xDD, SDL_SCANCODE_RIGHTBRACKET);
    Add(0xDE, SDL_SCANCODE_APOSTROPHE);
    Add(0xE2, SDL_SCANCODE_NONUSBACKSLASH, SDL_SCANCODE_INTERNATIONAL1);
  }
};

const VkTable& Table() {
  static const VkTable table;
  return table;
}

int MouseSlot(int vk) {
  switch (vk) {
    case VK_LBUTTON: return 0;
    case VK_RBUTTON: return 1;
    case VK_MBUTTON: return 2;
    case 0x05: return 3;  // extra buttons 1 and 2
    case 0x06: return 4;
    default: return -1;
  }
}

// The key script of the headless backend.
struct KeyScript {
  std::mutex m;
  std::map<int, std::vector<int>> lines;  // frame -> held keys
  std::map<int, std::vector<int>> taps;   // frame -> keys pressed and let go before it
  bool set = false;
  bool envChecked = false;
  int frame = -1;
  std::vector<int> held;  // keys the script holds now
};

KeyScript& Script() {
  static KeyScript* s = new KeyScript;
  return *s;
}

int ParseKeyName(const std::string& word) {
  static const std::map<std::string, int> names = {
      {"LEFT", VK_LEFT},       {"RIGHT", VK_RIGHT},   {"UP", VK_UP},      {"DOWN", VK_DOWN},   {"RETURN", VK_RETURN},
      {"ENTER", VK_RETURN},    {"ESCAPE", VK_ESCAPE}, {"ESC", VK_ESCAPE}, {"SPACE", VK_SPACE}, {"SHIFT", VK_SHIFT},
      {"CONTROL", VK_CONTROL}, {"CTRL", VK_CONTROL},  {"TAB", VK_TAB},    {"BACK", VK_BACK},
  };
  std::string upper;
  for (char c : word) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (auto it = names.find(upper); it != names.end()) return it->second;
  if (upper.size() == 1 && std::isalnum(static_cast<unsigned char>(upper[0]))) return upper[0];
  if (upper.size() >= 2 && upper[0] == 'F' && std::isdigit(static_cast<unsigned char>(upper[1]))) {
    int n = std::atoi(upper.c_str() + 1);
    if (n >= 1 && n <= 12 && upper == "F" + std::to_string(n)) return VK_F1 + n - 1;
    return 0;
  }
  if (!word.empty() && std::isdigit(static_cast<unsigned char>(word[0]))) {
    char* end = nullptr;
    long v = std::strtol(word.c_str(), &end, 0);
    if (*end == '\0' && v >= 1 && v <= 255) return static_cast<int>(v);
  }
  return 0;
}

bool Holds(const std::vector<int>& keys, int vk) { return std::find(keys.begin(), keys.end(), vk) != keys.end(); }

bool IsModifier(int vk) { return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || (vk >= 0xA0 && vk <= 0xA5); }

// A key of the script goes down or up as a key of the keyboard would, in
// the main window; a mouse button only changes the state. Only a change is
// entered: a key named twice (Shift and left Shift) goes down once.
void EnterScriptedKey(int vk, bool down) {
  if (MouseSlot(vk) >= 0) {
    SetMouseButtonDown(vk, down);
    return;
  }
  int sc[2];
  if (!VirtualKeyToScancodes(vk, sc)) return;
  const WindowHandle main = GetMainWindow();
  for (int i = 0; i < (down ? 1 : 2); ++i) {
    if (!sc[i] || (g_scanDown[sc[i]].load(std::memory_order_acquire) != 0) == down) continue;
    EnterKey(main, sc[i], down, false, IsKeyDown(VK_CONTROL));
  }
}

// The keys of a script line: those it no longer holds are let go; those it
// holds anew and those it taps go down together (the modifiers first); the
// tapped ones are let go again in the opposite order.
void ApplyLine(const std::vector<int>& before, const std::vector<int>& after, const std::vector<int>& taps) {
  for (int vk : before)
    if (!Holds(after, vk)) EnterScriptedKey(vk, false);
  std::vector<int> pressed, tapped;
  for (int vk : after)
    if (!Holds(before, vk)) pressed.push_back(vk);
  for (int vk : taps)
    if (!Holds(after, vk)) tapped.push_back(vk);
  pressed.insert(pressed.end(), tapped.begin(), tapped.end());
  std::stable_partition(pressed.begin(), pressed.end(), IsModifier);
  for (int vk : pressed) EnterScriptedKey(vk, true);
  for (auto vk = tapped.rbegin(); vk != tapped.rend(); ++vk) EnterScriptedKey(*vk, false);
}

// The presses latched so far become the frame's; a new latch begins.
void TakeLatchedPresses() {
  for (size_t i = 0; i < g_scanPressed.size(); ++i)
    g_scanPressedThisFrame[i].store(g_scanPressed[i].exchange(0, std::memory_order_acq_rel), std::memory_order_release);
}

}  // namespace

bool VirtualKeyToScancodes(int vk, int out[2]) {
  out[0] = out[1] = 0;
  if (vk <= 0 || vk > 255) return false;
  const auto& s = Table().toScan[vk];
  out[0] = s[0];
  out[1] = s[1];
  return s[0] != 0;
}

int ScancodeToVirtualKey(int scancode) {
  if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES) return 0;
  return Table().toVk[scancode];
}

bool IsKeyDown(int vk) {
  int slot = MouseSlot(vk);
  if (slot >= 0) return g_mouseDown[slot].load(std::memory_order_acquire) != 0;
  int sc[2];
  if (!VirtualKeyToScancodes(vk, sc)) return false;
  for (int s : sc)
    if (s && g_scanDown[s].load(std::memory_order_acquire)) return true;
  return false;
}

bool IsKeyDownThisFrame(int vk) {
  if (IsKeyDown(vk)) return true;
  int sc[2];
  if (MouseSlot(vk) >= 0 || !VirtualKeyToScancodes(vk, sc)) return false;
  for (int s : sc)
    if (s && g_scanPressedThisFrame[s].load(std::memory_order_acquire)) return true;
  return false;
}

namespace {
WindowHandle (*g_keyTarget)(WindowHandle) = nullptr;
}  // namespace

namespace detail {
void SetKeyTarget(WindowHandle (*target)(WindowHandle)) { g_keyTarget = target; }
}  // namespace detail

void EnterKey(WindowHandle window, int scancode, bool down, bool repeat, bool control) {
  SetScancodeDown(scancode, down);
  const int vk = ScancodeToVirtualKey(scancode);
  if (!vk || !window) return;
  // Repeat count 1, the scan code in bits 16-23, the previous state in bit
  // 30 and the transition in bit 31.
  uint32_t lp = 1u | ((static_cast<uint32_t>(scancode) & 0xFF) << 16);
  if (!down || repeat) lp |= 1u << 30;
  if (!down) lp |= 1u << 31;
  if (control) lp |= static_cast<uint32_t>(kKeyControlHeld);
  if (CallKeyboardHook(0, static_cast<uintptr_t>(vk), static_cast<intptr_t>(lp))) return;
  if (g_keyTarget) window = g_keyTarget(window);
  PostMessageTo(window, down ? WM_KEYDOWN : WM_KEYUP, static_cast<uintptr_t>(vk), static_cast<intptr_t>(lp));
}

void SetScancodeDown(int scancode, bool down) {
  if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES) return;
  // Only a key that was up is a new press: the desktop's key repeat sends
  // more downs of a held key.
  const uint8_t was = g_scanDown[scancode].exchange(down ? 1 : 0, std::memory_order_acq_rel);
  if (down && !was) g_scanPressed[scancode].store(1, std::memory_order_release);
}

void SetMouseButtonDown(int vk, bool down) {
  int slot = MouseSlot(vk);
  if (slot >= 0) g_mouseDown[slot].store(down ? 1 : 0, std::memory_order_release);
}

void ReleaseAllKeys() {
  for (auto& k : g_scanDown) k.store(0, std::memory_order_release);
  for (auto& k : g_scanPressed) k.store(0, std::memory_order_release);
  for (auto& k : g_scanPressedThisFrame) k.store(0, std::memory_order_release);
  for (auto& b : g_mouseDown) b.store(0, std::memory_order_release);
}

void SetKeyDown(int vk, bool down) {
  if (MouseSlot(vk) >= 0) {
    SetMouseButtonDown(vk, down);
    return;
  }
  int sc[2];
  if (!VirtualKeyToScancodes(vk, sc)) return;
  SetScancodeDown(sc[0], down);
  if (!down && sc[1]) SetScancodeDown(sc[1], false);
}

bool SetKeyScript(const std::string& text, std::string* error) {
  std::map<int, std::vector<int>> lines, taps;
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    std::istringstream words(line);
    std::string first;
    if (!(words >> first) || first[0] == '#') continue;
    char* end = nullptr;
    long frame = std::strtol(first.c_str(), &end, 10);
    if (*end != '\0' || frame < 0 || frame > 100000000) {
      if (error) *error = "line " + std::to_string(lineNo) + ": bad frame \"" + first + "\"";
      return false;
    }
    std::vector<int> keys, tapped;
    std::string word;
    while (words >> word) {
      const bool tap = word.size() > 1 && word[0] == '~';
      int vk = ParseKeyName(tap ? word.substr(1) : word);
      if (vk == 0) {
        if (error) *error = "line " + std::to_string(lineNo) + ": unknown key \"" + word + "\"";
        return false;
      }
      (tap ? tapped : keys).push_back(vk);
    }
    lines[static_cast<int>(frame)] = std::move(keys);
    if (!tapped.empty()) taps[static_cast<int>(frame)] = std::move(tapped);
  }
  KeyScript& s = Script();
  std::lock_guard lk(s.m);
  s.lines = std::move(lines);
  s.taps = std::move(taps);
  s.set = true;
  return true;
}

bool LoadKeyScriptFile(const std::string& path, std::string* error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  std::ostringstream text;
  text << f.rdbuf();
  return SetKeyScript(text.str(), error);
}

int BeginInputFrame() {
  KeyScript& s = Script();
  if (!IsHeadless()) {
    std::lock_guard lk(s.m);
    TakeLatchedPresses();
    return ++s.frame;
  }
  bool loadEnv = false;
  {
    std::lock_guard lk(s.m);
    if (!s.envChecked && !s.set) loadEnv = true;
    s.envChecked = true;
  }
  if (loadEnv) {
    const char* path = std::getenv("PLAYER_KEY_SCRIPT");
    std::string error;
    if (path && *path && !LoadKeyScriptFile(path, &error))
      std::fprintf(stderr, "key script %s: %s\n", path, error.c_str());
  }
  std::lock_guard lk(s.m);
  int frame = ++s.frame;
  if (const auto line = s.lines.find(frame); line != s.lines.end()) {
    const auto tap = s.taps.find(frame);
    ApplyLine(s.held, line->second, tap != s.taps.end() ? tap->second : std::vector<int>{});
    s.held = line->second;
  }
  TakeLatchedPresses();
  return frame;
}

void ResetKeyScript() {
  KeyScript& s = Script();
  {
    std::lock_guard lk(s.m);
    s.lines.clear();
    s.taps.clear();
    s.set = false;
    s.envChecked = false;
    s.frame = -1;
    s.held.clear();
  }
  ReleaseAllKeys();
}

}  // namespace platform
