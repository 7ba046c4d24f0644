#pragma once
#include <string>

#include "platform/window.h"  // IWYU pragma: export (EnterKey, which the window's event pass calls)

// Key entry: the one way a key comes in, above the key state (keyboard.h),
// the windows (window.h) and the dialogs (dialog.h).
//
// Every key comes in through EnterKey on the window thread: from the
// window's key events, which the window's event pass calls it with, and, on
// the headless backend, where nothing comes from a keyboard, from the key
// script of a whole-program run: each input frame (BeginInputFrame, called
// once per frame by the input readers) takes the script's line for that
// frame, which names every key held from then on, and has its keys entered
// on the window thread while the frame waits.
namespace platform {

// EnterKey (declared in window.h, whose event pass calls it): a key of the
// keyboard went down or up in window. The key state takes it first (a press
// is latched for the input frame); then the keyboard hook, and unless the
// hook keeps it, the window (or the item of a dialog that has its focus)
// gets WM_KEYDOWN or WM_KEYUP. repeat: the desktop's key repeat of a held
// key; control: Control is held.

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
// first the keys of the script line of this frame are entered, on the
// window thread (RunOnUiThread) while this call waits. Returns the frame
// number just begun.
int BeginInputFrame();
// Forgets the script and the frame count and releases every key.
void ResetKeyScript();

}  // namespace platform
