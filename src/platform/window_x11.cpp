#include "platform/window_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xproto.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <unistd.h>
// Xlib's internal header names these as macros.
#undef min
#undef max

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/display_lost.h"
#include "platform/program.h"
#include "platform/window_x11_testing.h"

namespace platform {
namespace {

bool XWindowOf(SDL_Window* window, Display*& display, Window& xwindow) {
  if (!window) return false;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  display = info.info.x11.display;
  xwindow = info.info.x11.window;
  return display && xwindow;
}

// The 32-bit values (at most `most`) of a property of the type given;
// none when the window has no such property.
std::vector<unsigned long> Property32(Display* display, Window of, Atom property, Atom ofType, long most) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  if (XGetWindowProperty(display, of, property, 0, most, False, ofType, &type, &format, &count, &after, &data) ==
          Success &&
      type == ofType && format == 32 && data) {
    const unsigned long* read = reinterpret_cast<const unsigned long*>(data);
    values.assign(read, read + count);
  }
  if (data) XFree(data);
  return values;
}

// A window named by a window-valued property, or None.
Window WindowProperty(Display* display, Window of, Atom property) {
  const std::vector<unsigned long> values = Property32(display, of, property, XA_WINDOW, 1);
  return values.size() == 1 ? static_cast<Window>(values[0]) : None;
}

// A check window left behind by a manager that has ended is gone: asking
// it is refused, which must not end the program as Xlib's own handler
// would.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The connections whose end Xlib is told to survive. Read within Xlib's
// handler, on whatever thread met the broken connection: atomics only.
constexpr int kWatchedConnections = 8;
std::atomic<Display*> g_watched[kWatchedConnections];

bool Watched(Display* display) {
  for (const std::atomic<Display*>& watched : g_watched)
    if (watched.load() == display) return true;
  return false;
}

// The X windows of the program on a watched connection, by its display.
struct WatchedWindow {
  std::atomic<Display*> display{nullptr};
  std::atomic<unsigned long> window{0};
};
constexpr int kWatchedWindows = 64;
WatchedWindow g_windows[kWatchedWindows];

// The library waits for a window it shows or hides to be mapped or
// unmapped (Xlib's XIfEvent): on a connection that broke meanwhile no
// event comes, and the wait would never end. Each window of ours is told
// mapped and unmapped, as if the server had said so, so that the wait ends
// and the window thread comes back to close the program. (What the
// library makes of the events it reads after is not passed on: nothing is
// taken from a display that went away.)
void EndTheLibrarysWaits(Display* display) {
  for (WatchedWindow& w : g_windows) {
    const unsigned long window = w.window.load();
    if (w.display.load() != display || window == 0) continue;
    for (const int type : {MapNotify, UnmapNotify}) {
      xEvent wire{};
      wire.u.u.type = static_cast<BYTE>(type);
      // As if it came after the last reply read (Xlib checks the order).
      wire.u.u.sequenceNumber = static_cast<CARD16>(X_DPY_GET_LAST_REQUEST_READ(display) & 0xFFFF);
      if (type == MapNotify) {
        wire.u.mapNotify.event = static_cast<CARD32>(window);
        wire.u.mapNotify.window = static_cast<CARD32>(window);
      } else {
        wire.u.unmapNotify.event = static_cast<CARD32>(window);
        wire.u.unmapNotify.window = static_cast<CARD32>(window);
      }
      _XEnq(display, &wire);
    }
  }
}

// Set on a thread while the library works on the display for it where a
// break must not end the process (RunUntilDisplayLoss): where the library
// is left when the thread finds the connection broken.
thread_local sigjmp_buf* t_leave = nullptr;

// The library's reading of the desktop's events (a test reads in its place).
int (*g_readDesktopEvent)(SDL_Event*) = SDL_PollEvent;

// Xlib, as it tells the break, has taken the display's user lock for the
// thread that met it, for good (every other thread's call would wait on it
// for ever), and let go of the display's own lock, which the call that met
// the break still takes for held. The user lock is given back at once.
void GiveBackTheDisplay(Display* display) { XUnlockDisplay(display); }

// After the handler below: the call that met the break goes on, the
// connection marked broken (every request on it fails at once), and lets go
// of the display's lock as it ends: the lock is held again for it.
void GoOnWithoutTheDisplay(Display* display, void*) { LockDisplay(display); }

// The library is left at the break: nothing of it is held after. Within
// one of the library's waits for an event (XIfEvent and its kin) on this
// thread, the wait holds the display's lock until it ends, which it never
// does now: the lock is let go as the wait would.
[[noreturn]] void LeaveTheLibrary(Display* display, sigjmp_buf* leave) {
  if (display->in_ifevent && pthread_equal(display->ifevent_thread, pthread_self())) {
    display->in_ifevent = 0;
    UnlockDisplay(display);
  }
  siglongjmp(*leave, 1);
}

// Xlib met the connection broken. It must not end the process here (the
// game, sound and loader threads run): the loss is noted and the window
// thread closes the program in order. A connection Xlib has not been told
// to survive (one the library is opening or closing: its video starting or
// stopping) would be ended by Xlib on return; the thread that has the
// library open or close it leaves the library there. Met anywhere else, the
// loss's line is written and the process ends at once, with no thread's
// work cut in the middle of a file (the player's files are written whole by
// their writers).
int OnConnectionBroken(Display* display) {
  const char* name = DisplayString(display);
  NoteDisplayLost(name);
  const bool watched = Watched(display);
  if (watched) {
    LockDisplay(display);
    EndTheLibrarysWaits(display);
    UnlockDisplay(display);
  }
  if (watched || t_leave) {
    GiveBackTheDisplay(display);
    if (sigjmp_buf* leave = t_leave) {
      t_leave = nullptr;
      LeaveTheLibrary(display, leave);
    }
    return 0;
  }
  std::fflush(nullptr);
  char line[256];
  const int n = std::snprintf(line, sizeof line, "%s: %s\n", kProgramName, DisplayLostReason().c_str());
  if (n > 0 && ::write(STDERR_FILENO, line, static_cast<size_t>(n)) < 0) ::_exit(1);
  ::_exit(1);
}

}  // namespace

void CatchDisplayLoss() {
  // A write to a connection whose other end is gone raises SIGPIPE, whose
  // default would end the process before Xlib tells the break: ignored,
  // the write fails and Xlib tells it.
  ::signal(SIGPIPE, SIG_IGN);
  XSetIOErrorHandler(OnConnectionBroken);
}

bool RunUntilDisplayLoss(const std::function<void()>& step) {
  CatchDisplayLoss();
  // The step may run within another's (a window made while the events are
  // read): the other's is where the library is left again after it.
  sigjmp_buf* const outer = t_leave;
  sigjmp_buf leave;
  if (sigsetjmp(leave, 0)) {
    t_leave = outer;
    return false;
  }
  t_leave = &leave;
  step();
  t_leave = outer;
  return true;
}

bool PollDesktopEvent(SDL_Event& event) {
  bool got = false;
  return RunUntilDisplayLoss([&] { got = g_readDesktopEvent(&event) != 0; }) && got;
}

void WatchDisplayConnection(SDL_Window* window) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!XWindowOf(window, display, xwindow)) return;
  for (WatchedWindow& w : g_windows) {
    unsigned long none = 0;
    if (!w.window.compare_exchange_strong(none, xwindow)) continue;
    w.display.store(display);
    break;
  }
  // The library asks for every change of the root window's properties as it
  // makes each window, to tell a new colour profile, which the game never
  // reads. An ending server deletes the root's properties, and the library,
  // reading such a change after its connection broke, takes the failed
  // lookup of the property's name for a name and faults. Its reading is left
  // at the break only when the reading thread finds it (PollDesktopEvent);
  // the thread that presents the frames may find it first. So the root's
  // changes are not asked for.
  XWindowAttributes root;
  if (XGetWindowAttributes(display, DefaultRootWindow(display), &root))
    XSelectInput(display, DefaultRootWindow(display), root.your_event_mask & ~PropertyChangeMask);
  if (Watched(display)) return;
  CatchDisplayLoss();
  XSetIOErrorExitHandler(display, GoOnWithoutTheDisplay, nullptr);
  for (std::atomic<Display*>& watched : g_watched) {
    Display* none = nullptr;
    if (watched.compare_exchange_strong(none, display)) return;
  }
}

void WatchOpenedDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver || std::strcmp(driver, "x11") != 0) return;
  // The library names its connection only through a window of it: one made
  // for the asking, never shown.
  SDL_Window* asked = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN);
  if (!asked) return;
  WatchDisplayConnection(asked);
  UnwatchWindow(asked);
  if (!DisplayLost()) SDL_DestroyWindow(asked);
}

void UnwatchWindow(SDL_Window* window) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!XWindowOf(window, display, xwindow)) return;
  for (WatchedWindow& w : g_windows)
    if (w.window.load() == xwindow && w.display.load() == display) {
      w.display.store(nullptr);
      w.window.store(0);
    }
}

void ForgetDisplayConnections() {
  for (std::atomic<Display*>& watched : g_watched) watched.store(nullptr);
  for (WatchedWindow& w : g_windows) {
    w.display.store(nullptr);
    w.window.store(0);
  }
}

bool StatesChanged(const SDL_SysWMmsg* message, SDL_Window* window) {
  if (!message || message->subsystem != SDL_SYSWM_X11) return false;
  const XEvent& e = message->msg.x11.event;
  if (e.type != PropertyNotify) return false;
  Display* display = nullptr;
  Window xwindow = 0;
  if (!XWindowOf(window, display, xwindow) || e.xproperty.window != xwindow) return false;
  return e.xproperty.atom == XInternAtom(display, "_NET_WM_STATE", False);
}

bool InFullScreenState(SDL_Window* window) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!XWindowOf(window, display, xwindow)) return false;
  const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
  const Atom full = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  const std::vector<unsigned long> states = Property32(display, xwindow, state, XA_ATOM, 64);
  return std::find(states.begin(), states.end(), full) != states.end();
}

bool DesktopClientRect(SDL_Window* window, Rect& client) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!XWindowOf(window, display, xwindow)) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, xwindow, &attributes)) return false;
  int x = 0, y = 0;
  Window child = 0;
  if (!XTranslateCoordinates(display, xwindow, attributes.root, 0, 0, &x, &y, &child)) return false;
  client = Rect{x, y, x + attributes.width, y + attributes.height};
  return true;
}

bool HasWindowManager(SDL_Window* window) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!XWindowOf(window, display, xwindow)) return true;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  XSync(display, False);
  XErrorHandler previous = XSetErrorHandler(IgnoreXError);
  const Window manager = WindowProperty(display, DefaultRootWindow(display), check);
  // The manager's window names itself: a stale property names a window
  // that is gone or is another's.
  const bool running = manager != None && WindowProperty(display, manager, check) == manager;
  XSync(display, False);
  XSetErrorHandler(previous);
  return running;
}

void MarkDialogWindow(SDL_Window* window, bool owned) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!XWindowOf(window, display, xwindow)) return;
  // The window's functions and decorations: moved and closed, resized only
  // when it may be; no minimise, no maximise.
  constexpr long kFunctions = 1, kDecorations = 2;
  constexpr long kResize = 2, kMove = 4, kClose = 32;
  constexpr long kBorder = 2, kResizeHandle = 4, kTitle = 8, kMenu = 16;
  const bool resizable = (SDL_GetWindowFlags(window) & SDL_WINDOW_RESIZABLE) != 0;
  long hints[5] = {kFunctions | kDecorations, kMove | kClose | (resizable ? kResize : 0),
                   kBorder | kTitle | kMenu | (resizable ? kResizeHandle : 0), 0, 0};
  const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
  XChangeProperty(display, xwindow, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(hints), 5);
  if (owned) {
    // An unmapped window states its own state; the states already there
    // stay.
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom skip = XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False);
    XChangeProperty(display, xwindow, state, XA_ATOM, 32, PropModeAppend, reinterpret_cast<const unsigned char*>(&skip),
                    1);
  }
  XFlush(display);
}

void AskManagerToActivate(SDL_Window* window) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!XWindowOf(window, display, xwindow)) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = xwindow;
  e.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = 1;  // asked by an application
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(display);
}

bool FillsItsDisplay(const Rect& client) {
  for (int i = 0, n = SDL_GetNumVideoDisplays(); i < n; ++i) {
    SDL_Rect b;
    if (SDL_GetDisplayBounds(i, &b) == 0 && client == Rect{b.x, b.y, b.x + b.w, b.y + b.h}) return true;
  }
  return false;
}

bool AwaitDesktopClientRect(SDL_Window* window, int ms, const std::function<bool(const Rect&)>& done) {
  const Uint64 until = SDL_GetTicks64() + static_cast<Uint64>(ms);
  for (;;) {
    Rect client;
    if (!DesktopClientRect(window, client)) return false;
    if (done(client)) return true;
    if (SDL_GetTicks64() >= until) return false;
    SDL_Delay(5);
  }
}

namespace testing {

void ReadDesktopEventsWith(int (*read)(SDL_Event*)) { g_readDesktopEvent = read ? read : SDL_PollEvent; }

}  // namespace testing

}  // namespace platform
