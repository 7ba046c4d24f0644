#pragma once
#include "platform/messages.h"

// What the main window needs of the desktop beyond window.h: the window the
// display presents into, the desktop-size full screen, and the minimised
// and maximised states. All are called on the window thread.
namespace platform {

// Frames presented from now on are shown in this window (real backend; the
// headless backend has nothing to attach and answers true).
bool AttachDisplayToWindow(WindowHandle hwnd);
// Full screen as a borderless window the size of the desktop; the display
// scales the frame into it keeping its aspect. False to go back. With a
// window manager the manager is asked; without one, nobody would act on
// that, and the window covers its display itself.
bool SetWindowFullScreen(WindowHandle hwnd, bool fullScreen);
// Whether the window covers the whole of its display now (headless: whether
// it was made full screen).
bool IsWindowFullScreen(WindowHandle hwnd);
bool MaximizeWindow(WindowHandle hwnd);
bool IsWindowMinimized(WindowHandle hwnd);
bool IsWindowMaximized(WindowHandle hwnd);

}  // namespace platform
