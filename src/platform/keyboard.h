#pragma once
#include <cstdint>

// Keyboard and mouse-button state that any thread may read.
//
// The game asks for keys by their virtual-key numbers (the numbers stored in
// the key configuration file: 0x25 left arrow, 'Z' = 0x5A, ...). The key
// entry (key_entry.h) fills the state from the window's key events and the
// key script, the window thread the mouse buttons; the game thread reads
// it with IsKeyDown. A key that went down is also latched until the next
// input frame begins (TakeLatchedPresses), so that a press which begins and
// ends between two frames still counts for one frame (IsKeyDownThisFrame);
// the desktop's key repeat is no new press. Keys are matched by their
// physical place on the keyboard (the place the number names on a US
// keyboard), so a configuration means the same keys whatever the keyboard
// layout.
namespace platform {

// Virtual-key numbers the program itself names.
enum : int {
  VK_LBUTTON = 0x01,
  VK_RBUTTON = 0x02,
  VK_MBUTTON = 0x04,
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,
  VK_PAUSE = 0x13,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,
  VK_NEXT = 0x22,
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_INSERT = 0x2D,
  VK_DELETE = 0x2E,
  VK_F1 = 0x70,
  VK_F12 = 0x7B,
};

// A bit of a key message's lParam (WM_KEYDOWN): Control was held when the
// key went down, whenever the message is read.
constexpr intptr_t kKeyControlHeld = intptr_t{1} << 25;

// True while the key (or mouse button) is held. Numbers outside 1-255 and
// keys this system has no key for are never held.
bool IsKeyDown(int vk);

// True while the key is held, or when it went down after the frame before
// this input frame began (a press let go again before the frame was read).
// The game's input readers ask this.
bool IsKeyDownThisFrame(int vk);

// Physical key numbers of the window's keyboard events (SDL scancodes) for
// a virtual key: up to two (a key that exists left and right, or on the
// main block and the keypad); 0 entries are unused. False when there is none.
bool VirtualKeyToScancodes(int vk, int out[2]);
// The virtual key of a physical key; 0 when none.
int ScancodeToVirtualKey(int scancode);

// The state alone, with no message to any window: the key entry's first
// step, and the window thread's for the mouse buttons.
void SetScancodeDown(int scancode, bool down);
void SetMouseButtonDown(int vk, bool down);
// Every key and button up, and no press latched (focus lost, window closed).
void ReleaseAllKeys();

// True while the physical key is held.
bool IsScancodeDown(int scancode);
// The presses latched since the last call become the input frame's; a new
// latch begins.
void TakeLatchedPresses();

}  // namespace platform
