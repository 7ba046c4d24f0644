#pragma once
#include <functional>

#include "platform/window.h"

struct SDL_Window;

// For the platform layer only: what the X desktop itself says of a window.
// SDL keeps its own record of a window's place and size, which a window
// manager that refuses a request, or the lack of any window manager, leaves
// out of step with the window on the screen; these ask the X server.
namespace platform {

// The client area on the screen: its top-left corner in desktop
// coordinates and its size. False when the window is not an X window.
bool DesktopClientRect(SDL_Window* window, Rect& client);
// Whether a window manager looks after the window's X display (the
// manager's check window is there). True when the window is not an X
// window: other desktops always manage their windows.
bool HasWindowManager(SDL_Window* window);
// Tells the desktop, before the window first shows, that it is a dialog
// with no minimise or maximise of its own (for managers that take such
// advice); owned: its owner's taskbar entry stands for it.
void MarkDialogWindow(SDL_Window* window, bool owned);
// Asks the window manager to make the window the active one, which brings
// it back when the manager has minimised it. The manager answers in its
// own time, after any change it is still making to the window: a window
// the library still sees mapped while the manager minimises it comes back
// all the same.
void AskManagerToActivate(SDL_Window* window);
// Whether a client rectangle on the desktop is the whole of one display.
bool FillsItsDisplay(const Rect& client);
// Asks the X server until done(client rectangle) holds or ms have passed;
// whether it held. False at once when the window is not an X window.
bool AwaitDesktopClientRect(SDL_Window* window, int ms, const std::function<bool(const Rect&)>& done);

// Whether GL on the window's X server could draw on a graphics card:
// the server offers direct rendering (DRI) or a card maker's own GL
// extension. Without them (a virtual or remote X server) GL draws in
// software, dearer than the library's own software renderer and slow to
// start. True when the window is not an X window.
bool OffersHardwareGl(SDL_Window* window);

}  // namespace platform
