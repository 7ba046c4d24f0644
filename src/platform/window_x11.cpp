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
