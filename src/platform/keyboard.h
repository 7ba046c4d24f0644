#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/messages.h"

// Keyboard and mouse-button state that any thread may read.
//
// The game asks for keys by their virtual-key numbers (the numbers stored in
// the key configuration file: 0x25 left arrow, 'Z' = 0x5A, ...). The window
// thread fills the state from the window's key and mouse events; the game
// thread reads it with IsKeyDown. A key that went down is also latched
// until the next input frame begins (BeginInputFrame), so that a press which
// begins and ends between two frames still counts for one frame
// (IsKeyDownThisFrame); the desktop's key repeat is no new press. Keys are matched by their physical place
// on the keyboard (the place the number names on a US keyboard), so a
// configuration means the same keys whatever the keyboard layout.
//
// Every key comes in through EnterKey, from the window's key events and,
// on the headless backend, where nothing comes from a keyboard, from the
// key script of a whole-program run: each input frame (BeginInputFrame,
// called once per frame by the input readers) takes the script's line for
// that frame, which names every key held from then on. Tests may also set
// the state alone (SetKeyDown).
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

// A key of the keyboard went down or up in window: the one way a key comes
// in. The key state takes it first (a press is latched for the input
// frame); then the keyboard hook, and unless the hook keeps it, the window
// (or the item of a dialog that has its focus) gets WM_KEYDOWN or WM_KEYUP.
// repeat: the desktop's key repeat of a held key; control: Control is held.
void EnterKey(WindowHandle window, int scancode, bool down, bool repeat, bool control);

// The state alone, on the window thread from its events.
void SetScancodeDown(int scancode, bool down);
void SetMouseButtonDown(int vk, bool down);
// Every key and button up, and no press latched (focus lost, window closed).
void ReleaseAllKeys();

// Direct control of the state (headless runs and tests).
void SetKeyDown(int vk, bool down);

// Key scripts (headless). A script is text, one line per change:
//   <frame> [key ...]
// From input frame <frame> on (the first frame is 0), exactly the named keys
// are held. A key is a virtual-key number (decimal or 0x hex), one letter or
// digit, or a name: LEFT RIGHT UP DOWN RETURN ESCAPE SPACE SHIFT CONTROL
// TAB BACK F1-F12. A key written with a leading '~' (~DOWN) is pressed and
// let go again before the frame is read: a press between two frames. The
// keys of a line go down together, Shift, Control and Alt first, as fingers
// press a chord, and come in to the main window through EnterKey; the
// tapped ones are let go again in the opposite order. Blank lines and lines
// starting with '#' are ignored.
// False (and nothing changed) when a line cannot be read; error names it.
bool SetKeyScript(const std::string& text, std::string* error = nullptr);
// Reads the script from a file (native path).
bool LoadKeyScriptFile(const std::string& path, std::string* error = nullptr);
// Called once per frame by the input readers before they read any key: the
// presses latched since the last call become this frame's. Headless only:
// first applies the script line of this frame; the first call also
// loads the file named by the environment variable PLAYER_KEY_SCRIPT when
// no script was set. Returns the frame number just begun.
int BeginInputFrame();
// Forgets the script and the frame count and releases every key.
void ResetKeyScript();

// The dialog layer's say in where keys go: the item of a dialog that has
// the focus takes the keys of the dialog's window.
namespace detail {
void SetKeyTarget(WindowHandle (*target)(WindowHandle window));
}  // namespace detail

}  // namespace platform
