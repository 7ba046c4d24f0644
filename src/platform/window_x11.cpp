#include "platform/window_x11.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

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

// A window named by a window-valued property, or None.
Window WindowProperty(Display* display, Window of, Atom property) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window value = None;
  if (XGetWindowProperty(display, of, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
          Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data)
    value = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  return value;
}

// A check window left behind by a manager that has ended is gone: asking
// it is refused, which must not end the program as Xlib's own handler
// would.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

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

bool OffersHardwareGl(SDL_Window* window) {
  Display* display = nullptr;
  Window xwindow = 0;
  if (!XWindowOf(window, display, xwindow)) return true;
  for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
    int opcode = 0, event = 0, error = 0;
    if (XQueryExtension(display, extension, &opcode, &event, &error)) return true;
  }
  return false;
}

}  // namespace platform
