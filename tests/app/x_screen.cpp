#include "x_screen.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// A request the server refuses makes XGetImage return null instead of
// ending the test program, as Xlib's own handler would.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

}  // namespace

std::vector<uint32_t> ScreenPixels(int x, int y, int width, int height) {
  std::vector<uint32_t> pixels;
  if (width <= 0 || height <= 0 || x < 0 || y < 0) return pixels;
  Display* display = XOpenDisplay(nullptr);
  if (!display) return pixels;
  const int screen = DefaultScreen(display);
  if (x + width > DisplayWidth(display, screen) || y + height > DisplayHeight(display, screen)) {
    XCloseDisplay(display);
    return pixels;
  }
  XErrorHandler previous = XSetErrorHandler(IgnoreXError);
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image) {
    pixels.reserve(static_cast<size_t>(width) * height);
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col)
        pixels.push_back(static_cast<uint32_t>(XGetPixel(image, col, row)) & 0xFFFFFF);
    XDestroyImage(image);
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return pixels;
}
