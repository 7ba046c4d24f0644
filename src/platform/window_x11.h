#pragma once
#include <functional>

#include "platform/window.h"

struct SDL_Window;
struct SDL_SysWMmsg;
union SDL_Event;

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

// From now on a broken connection to an X display (the X server ended) is
// noted (display_lost.h) instead of Xlib's ending the process on the spot
// (or SIGPIPE's, on a write).
void CatchDisplayLoss();
// Runs step, the library's work on the display on this thread, where the
// connection breaking must not end the process though Xlib was not told to
// survive it: the library opening or closing its connection (its video
// started or stopped, XOpenDisplay and the set-up after it). The loss is
// noted (CatchDisplayLoss first) and the library is left where it met the
// break, never to go on with what the display never answered: false then,
// true when step ran to its end. Nothing of the library's is held after.
bool RunUntilDisplayLoss(const std::function<void()>& step);
// The next of the desktop's events, as SDL_PollEvent gives it; false when
// there is none, or at once when the connection to the X display breaks
// while the library reads: the library is left there, never to go on with
// the events it had read and the states they leave (a window's focus
// coming) on a display that went away, every request failing, where some
// of its steps fault on the replies that never came.
bool PollDesktopEvent(SDL_Event& event);
// Watches the connection to the window's X display: when it breaks, Xlib
// goes on with the connection marked broken, every later request on it
// failing at once, and the window thread closes the program in order. A
// connection not watched that breaks outside RunUntilDisplayLoss ends the
// process at once with the loss's line. Called for each window made;
// nothing for a window that is not an X window.
void WatchDisplayConnection(SDL_Window* window);
// Watches the connection the library has just opened (its video started),
// before any window of the program is made.
void WatchOpenedDisplay();
// The window is about to go: no longer one of the watched connection's.
void UnwatchWindow(SDL_Window* window);
// The connections watched so far belong to a video start that has ended.
void ForgetDisplayConnections();

// Whether an X event the library passed on tells that the window's states
// (_NET_WM_STATE) changed, as a window manager changes them on its own
// (its full-screen request among them).
bool StatesChanged(const SDL_SysWMmsg* message, SDL_Window* window);
// Whether the window is in the full-screen state (_NET_WM_STATE_FULLSCREEN)
// as the X server holds it.
bool InFullScreenState(SDL_Window* window);

}  // namespace platform
