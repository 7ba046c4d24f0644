/*
 * Answers questions about the X display by asking the server itself. Apart from SaveScreen, which
 * combines two of the others, each free function opens its own connection through an XDisplay,
 * makes its requests and closes the connection on return, so no connection is shared between
 * calls. Property reads go through Property32s, which turns a missing window or property into an
 * empty list. Without a display the functions return false, zero or something empty, and
 * AskManagerForFullScreen does nothing.
 */
#include "x_screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <time.h>

#include <algorithm>

#include "platform/image.h"
#include "support/run_waiting.h"

namespace {

// A request the server refuses (a window that has gone, a rectangle off
// the screen) fails the call instead of ending the test program, as Xlib's
// own handler would.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The display for one question, with the refusals caught.
class XDisplay {
 public:
  XDisplay() : display_(XOpenDisplay(nullptr)) {
    // Xlib keeps one error handler for the whole process, so the earlier one is remembered and put
    // back by the destructor.
    if (display_) previous_ = XSetErrorHandler(IgnoreXError);
  }
  ~XDisplay() {
    if (!display_) return;
    // Requests are buffered and refused later. The sync brings in outstanding errors while
    // IgnoreXError is still installed; after the next line they would reach the previous handler.
    XSync(display_, False);
    XSetErrorHandler(previous_);
    XCloseDisplay(display_);
  }
  Display* get() const { return display_; }

 private:
  Display* display_;
  XErrorHandler previous_ = nullptr;
};

// The items (at most max) of a property of 32-bit items, of the given type;
// empty when the window has no such property.
std::vector<unsigned long> Property32s(Display* display, Window window, const char* name, Atom type, long max) {
  std::vector<unsigned long> items;
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length counts 32-bit units, but Xlib hands format 32 items back as C longs, 8 bytes each
  // on 64-bit Linux, hence the cast to unsigned long. A property of another type still returns
  // Success, with its real type in actual and no items, so the type is checked too.
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, max, False, type, &actual, &format,
                         &count, &after, &data) == Success &&
      actual == type && format == 32 && data)
    items.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
  // Xlib may allocate data even when the type did not match, so it is freed apart from the test
  // above.
  if (data) XFree(data);
  return items;
}

// The first item of a property of 32-bit items, of the given type.
bool Property32(Display* display, Window window, const char* name, Atom type, unsigned long& value) {
  const std::vector<unsigned long> items = Property32s(display, window, name, type, 1);
  if (!items.empty()) value = items[0];
  return !items.empty();
}

}  // namespace

std::vector<uint32_t> ScreenPixels(int x, int y, int width, int height) {
  std::vector<uint32_t> pixels;
  if (width <= 0 || height <= 0 || x < 0 || y < 0) return pixels;
  XDisplay d;
  Display* display = d.get();
  if (!display) return pixels;
  const int screen = DefaultScreen(display);
  // XGetImage refuses a rectangle that leaves the root window, so it is ruled out first; one that
  // ends exactly at the edge passes.
  if (x + width > DisplayWidth(display, screen) || y + height > DisplayHeight(display, screen)) return pixels;
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image) {
    pixels.reserve(static_cast<size_t>(width) * height);
    // Pixel (col, row) lands at row * width + col: with width 100, column 5 of row 2 is item 205.
    // The mask clears what lies above the low 24 bits.
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col)
        pixels.push_back(static_cast<uint32_t>(XGetPixel(image, col, row)) & 0xFFFFFF);
    XDestroyImage(image);
  }
  return pixels;
}

bool ScreenSize(int& width, int& height) {
  XDisplay d;
  if (!d.get()) return false;
  width = DisplayWidth(d.get(), DefaultScreen(d.get()));
  height = DisplayHeight(d.get(), DefaultScreen(d.get()));
  return true;
}

bool SaveScreen(const std::string& nativePath) {
  int w = 0, h = 0;
  if (!ScreenSize(w, h)) return false;
  const std::vector<uint32_t> pixels = ScreenPixels(0, 0, w, h);
  return !pixels.empty() && platform::SavePng(nativePath, pixels.data(), w, h);
}

bool ClientOnScreen(unsigned long window, int& x, int& y, int& width, int& height) {
  XDisplay d;
  Display* display = d.get();
  XWindowAttributes attributes;
  Window child = 0;
  // The window's own origin (0, 0) is translated to root coordinates, because the position in its
  // attributes is relative to its parent, which may be a manager's frame.
  if (!display || !XGetWindowAttributes(display, window, &attributes) ||
      !XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y, &child))
    return false;
  width = attributes.width;
  height = attributes.height;
  return true;
}

unsigned long TransientFor(unsigned long window) {
  XDisplay d;
  Window owner = 0;
  if (!d.get() || !XGetTransientForHint(d.get(), window, &owner)) return 0;
  return owner;
}

std::string WindowType(unsigned long window) {
  XDisplay d;
  unsigned long type = 0;
  if (!d.get() || !Property32(d.get(), window, "_NET_WM_WINDOW_TYPE", XA_ATOM, type)) return "";
  char* name = XGetAtomName(d.get(), static_cast<Atom>(type));
  std::string text = name ? name : "";
  if (name) XFree(name);
  return text;
}

bool WindowManagerRuns() {
  XDisplay d;
  unsigned long manager = 0, self = 0;
  // The check window must carry the same property naming itself. An id left on the root by a dead
  // manager fails here, as the window is gone or does not name itself.
  return d.get() && Property32(d.get(), DefaultRootWindow(d.get()), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, manager) &&
         Property32(d.get(), manager, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, self) && self == manager;
}

bool WindowManagerShowsAWindow(double seconds) {
  XDisplay d;
  Display* display = d.get();
  if (!display) return false;
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 64, 48, 0, 0, 0);
  // Selected before the window is mapped, or its MapNotify could be missed.
  XSelectInput(display, window, StructureNotifyMask);
  const double start = SecondsNow();
  double asked = start, again = 0.25;
  bool shown = false;
  XMapWindow(display, window);
  XFlush(display);
  while (!shown && SecondsNow() - start < seconds) {
    // The request may have been lost, or be on its way to a busy manager:
    // it is made again, less often as the wait goes on.
    if (SecondsNow() - asked >= again) {
      XMapWindow(display, window);
      XFlush(display);
      asked = SecondsNow();
      // The gaps between requests run 0.25, 0.5, 1 and then 2 seconds.
      again = std::min(again * 2, 2.0);
    }
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, 50);
    while (XPending(display)) {
      XEvent e;
      XNextEvent(display, &e);
      shown = shown || (e.type == MapNotify && e.xmap.window == window);
    }
  }
  XDestroyWindow(display, window);
  return shown;
}

std::vector<std::string> AtomList(unsigned long window, const char* property) {
  std::vector<std::string> names;
  XDisplay d;
  if (!d.get()) return names;
  // At most 64 atoms are read. One without a name stays in the list as an empty string.
  for (unsigned long atom : Property32s(d.get(), window, property, XA_ATOM, 64)) {
    char* name = XGetAtomName(d.get(), static_cast<Atom>(atom));
    names.push_back(name ? name : "");
    if (name) XFree(name);
  }
  return names;
}

bool MinimisedAndBack(unsigned long window, unsigned long also, double seconds) {
  XDisplay d;
  Display* display = d.get();
  if (!display) return false;
  // Event selection belongs to this connection, so the window's owner keeps its own.
  XSelectInput(display, window, StructureNotifyMask);
  if (also) XSelectInput(display, also, StructureNotifyMask);
  XIconifyWindow(display, window, DefaultScreen(display));
  XFlush(display);
  // IsViewable also requires every ancestor to be mapped, so a window inside an unmapped frame
  // does not count.
  auto mapped = [&](Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(display, w, &a) && a.map_state == IsViewable;
  };
  bool unmapped = false, back = false;
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    while (XPending(display)) {
      XEvent e;
      XNextEvent(display, &e);
      if (e.type == UnmapNotify && e.xunmap.window == window) unmapped = true;
      // A map counts only after an unmap. Nothing here restores the window; that has to come from
      // elsewhere.
      if (e.type == MapNotify && e.xmap.window == window && unmapped) back = true;
    }
    if (back && (!also || mapped(also)) && mapped(window)) return true;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The nanosecond difference may be negative and still comes out right: with 2 seconds allowed,
    // from 10.9 to 11.1 gives 2 - 1 + 0.8 = 1.8 left.
    const double left = seconds - (now.tv_sec - start.tv_sec) - (now.tv_nsec - start.tv_nsec) / 1e9;
    if (left <= 0) return false;
    // The next event, or a look at `also` now and then.
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    // Waits at most 51 ms; the added 1 keeps a remainder below a millisecond from becoming a zero
    // timeout that spins.
    poll(&fd, 1, static_cast<int>(std::min(left, 0.05) * 1000) + 1);
  }
}

unsigned long RootWindowId() {
  XDisplay d;
  return d.get() ? DefaultRootWindow(d.get()) : 0;
}

void AskManagerForFullScreen(unsigned long window, bool on) {
  XDisplay d;
  Display* display = d.get();
  if (!display) return;
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = XInternAtom(display, "_NET_WM_STATE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = on ? 1 : 0;  // add, remove
  e.xclient.data.l[1] = static_cast<long>(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False));
  e.xclient.data.l[3] = 2;  // asked by a pager, as the person's own request
  // The message goes to the root with the substructure masks, which is where a window manager
  // listens. It is only queued here; the XSync in d's destructor sends it.
  XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
}

bool ReadMotifHints(unsigned long window, MotifHints& hints) {
  XDisplay d;
  if (!d.get()) return false;
  const Atom motif = XInternAtom(d.get(), "_MOTIF_WM_HINTS", False);
  const std::vector<unsigned long> items = Property32s(d.get(), window, "_MOTIF_WM_HINTS", motif, 5);
  // The first three items are enough, though up to five are read; with fewer, hints is left
  // untouched.
  if (items.size() < 3) return false;
  hints.flags = items[0];
  hints.functions = items[1];
  hints.decorations = items[2];
  return true;
}

void FrameExtents(unsigned long window, int& left, int& right, int& top, int& bottom) {
  left = right = top = bottom = 0;
  XDisplay d;
  if (!d.get()) return;
  const std::vector<unsigned long> sides = Property32s(d.get(), window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
  // Anything short of four values leaves all sides at 0. The property's order is left, right, top,
  // bottom.
  if (sides.size() != 4) return;
  left = static_cast<int>(sides[0]);
  right = static_cast<int>(sides[1]);
  top = static_cast<int>(sides[2]);
  bottom = static_cast<int>(sides[3]);
}

bool RootNamesACheckWindow() {
  XDisplay d;
  unsigned long manager = 0;
  // Unlike WindowManagerRuns, this does not ask the named window anything.
  return d.get() && Property32(d.get(), DefaultRootWindow(d.get()), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, manager) &&
         manager;
}

// A failed open leaves display_ null without reporting it, and the destructor then has nothing to
// close.
HeldXConnection::HeldXConnection() : display_(XOpenDisplay(nullptr)) {}

HeldXConnection::~HeldXConnection() {
  if (display_) XCloseDisplay(display_);
}
