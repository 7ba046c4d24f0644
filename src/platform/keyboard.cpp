/*
 * Keeps the held state of keys and mouse buttons in arrays of atomics, so threads can read it
 * without a lock. Keys are stored by scancode, and questions asked by virtual-key number first go
 * through a fixed table that maps both ways. SetScancodeDown records the held state and latches
 * each new press. TakeLatchedPresses, called once per input frame, moves the latches into a second
 * array, which IsKeyDownThisFrame reads together with the held state.
 */
#include "platform/keyboard.h"

#include <SDL.h>

#include <array>
#include <atomic>

#include "platform/keyboard_testing.h"

namespace platform {
namespace {

std::array<std::atomic<uint8_t>, SDL_NUM_SCANCODES> g_scanDown{};
// Keys that went down since the current input frame began, and the ones
// that went down before it began and after the frame before it.
std::array<std::atomic<uint8_t>, SDL_NUM_SCANCODES> g_scanPressed{};
std::array<std::atomic<uint8_t>, SDL_NUM_SCANCODES> g_scanPressedThisFrame{};
// Indexed by the slot from MouseSlot, which uses 0 to 4.
std::array<std::atomic<uint8_t>, 8> g_mouseDown{};

// In both directions 0 means no entry, which works because SDL_SCANCODE_UNKNOWN is 0.
struct VkTable {
  std::array<std::array<int, 2>, 256> toScan{};
  std::array<uint8_t, SDL_NUM_SCANCODES> toVk{};

  void Add(int vk, SDL_Scancode a, SDL_Scancode b = SDL_SCANCODE_UNKNOWN) {
    toScan[vk] = {a, b};
    // The first virtual key added for a scancode keeps the way back, so the order of the Add calls
    // matters. VK_SHIFT (0x10) comes before 0xA0, so the left Shift scancode answers 0x10, while
    // 0xA0 still finds that scancode.
    if (!toVk[a]) toVk[a] = static_cast<uint8_t>(vk);
    if (b && !toVk[b]) toVk[b] = static_cast<uint8_t>(vk);
  }

  VkTable() {
    for (int i = 0; i < 26; ++i) Add('A' + i, static_cast<SDL_Scancode>(SDL_SCANCODE_A + i));
    // SDL numbers the digit keys 1 to 9 and then 0, so 0 cannot be part of the loop. The keypad
    // digits below follow the same order.
    Add('0', SDL_SCANCODE_0);
    for (int i = 1; i <= 9; ++i) Add('0' + i, static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i - 1));
    for (int i = 0; i < 12; ++i) Add(VK_F1 + i, static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i));
    // F13 to F24 are a separate run of SDL scancodes, not a continuation of F1 to F12, hence a
    // second loop.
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
    // These one-sided modifiers must stay after VK_SHIFT, VK_CONTROL and VK_MENU. Added earlier,
    // they would take over the way back, and key events would report them instead of the general
    // numbers.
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

// Built by the first call; C++ makes that initialization thread-safe, and the table is constant
// afterwards, so readers need no lock.
const VkTable& Table() {
  static const VkTable table;
  return table;
}

// Returns -1 for whatever is not a mouse button, which callers take as the sign to look for
// scancodes instead.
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

}  // namespace

bool VirtualKeyToScancodes(int vk, int out[2]) {
  out[0] = out[1] = 0;
  if (vk <= 0 || vk > 255) return false;
  const auto& s = Table().toScan[vk];
  out[0] = s[0];
  out[1] = s[1];
  // Add fills the first entry whenever it fills the second, so the first alone tells whether the
  // key exists.
  return s[0] != 0;
}

int ScancodeToVirtualKey(int scancode) {
  if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES) return 0;
  return Table().toVk[scancode];
}

bool IsKeyDown(int vk) {
  int slot = MouseSlot(vk);
  // Mouse buttons have no scancodes in the table, so they must be answered before the lookup.
  if (slot >= 0) return g_mouseDown[slot].load(std::memory_order_acquire) != 0;
  int sc[2];
  if (!VirtualKeyToScancodes(vk, sc)) return false;
  for (int s : sc)
    if (s && g_scanDown[s].load(std::memory_order_acquire)) return true;
  return false;
}

bool IsScancodeDown(int scancode) {
  return scancode > 0 && scancode < SDL_NUM_SCANCODES && g_scanDown[scancode].load(std::memory_order_acquire) != 0;
}

bool IsKeyDownThisFrame(int vk) {
  if (IsKeyDown(vk)) return true;
  int sc[2];
  // Mouse buttons have no latch: one clicked and let go between two frames is not seen here.
  if (MouseSlot(vk) >= 0 || !VirtualKeyToScancodes(vk, sc)) return false;
  for (int s : sc)
    if (s && g_scanPressedThisFrame[s].load(std::memory_order_acquire)) return true;
  return false;
}

void SetScancodeDown(int scancode, bool down) {
  if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES) return;
  // Only a key that was up is a new press: the desktop's key repeat sends
  // more downs of a held key.
  const uint8_t was = g_scanDown[scancode].exchange(down ? 1 : 0, std::memory_order_acq_rel);
  // Letting go leaves the latch set. A down and an up between two frames thus leave the held state
  // 0 but the latch 1, and the next frame still sees the press.
  if (down && !was) g_scanPressed[scancode].store(1, std::memory_order_release);
}

void SetMouseButtonDown(int vk, bool down) {
  int slot = MouseSlot(vk);
  if (slot >= 0) g_mouseDown[slot].store(down ? 1 : 0, std::memory_order_release);
}

void ReleaseAllKeys() {
  for (auto& k : g_scanDown) k.store(0, std::memory_order_release);
  // The latches go too, or a press from before the release would still count in this frame or the
  // next.
  for (auto& k : g_scanPressed) k.store(0, std::memory_order_release);
  for (auto& k : g_scanPressedThisFrame) k.store(0, std::memory_order_release);
  for (auto& b : g_mouseDown) b.store(0, std::memory_order_release);
}

void testing::SetKeyDown(int vk, bool down) {
  if (MouseSlot(vk) >= 0) {
    SetMouseButtonDown(vk, down);
    return;
  }
  int sc[2];
  if (!VirtualKeyToScancodes(vk, sc)) return;
  SetScancodeDown(sc[0], down);
  // IsKeyDown is true when either scancode is down, so a release has to clear both, even though a
  // press sets just the first.
  if (!down && sc[1]) SetScancodeDown(sc[1], false);
}

// The exchange reads and clears a latch in one step, so a press arriving meanwhile lands in this
// frame or the next and is not lost. Each frame entry is overwritten, so a tap counts for one
// frame: the next call stores 0 unless the key went down again.
void TakeLatchedPresses() {
  for (size_t i = 0; i < g_scanPressed.size(); ++i)
    g_scanPressedThisFrame[i].store(g_scanPressed[i].exchange(0, std::memory_order_acq_rel), std::memory_order_release);
}

}  // namespace platform
