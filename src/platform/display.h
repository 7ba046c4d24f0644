#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;

// The presenting end of the display and what the renderers ask of the
// desktop.
//
// The game thread draws a frame into its own memory and hands it to
// PresentFrame in the pixel format it drew it in; the display keeps a copy
// of its rows as they are and turns them into 0x00RRGGBB only where a
// picture of that form is wanted. On the real backend the window thread
// (the one that owns the attached window) converts the frame into a
// streaming texture and scales it to the window's client area, keeping the
// aspect ratio (letterboxed); the caller waits until the frame is shown, as
// it would for a device's present. On the headless backend the frame is
// kept in memory and, when a dump folder is set, written as frame_NNNNN.png.
//
// Each format shows as 0x00RRGGBB: the X byte and the X bit are not shown,
// a 5- or 6-bit channel value v becomes (v * 255 + max / 2) / max, and a
// palette number the colour it indexes.
namespace platform {

enum class FrameFormat {
  Xrgb8888,  // 32 bits
  Rgb565,    // 16 bits
  Xrgb1555,  // 16 bits
  Indexed8,  // palette numbers
};

// A frame as drawn: height rows of width pixels, pitch bytes apart.
struct FrameRows {
  const uint8_t* bits = nullptr;
  size_t pitch = 0;
  int width = 0, height = 0;
  FrameFormat format = FrameFormat::Xrgb8888;
  // Indexed8: the 256 colours, 0x00RRGGBB.
  const uint32_t* colours = nullptr;
};

// The window frames are shown in. The application shell attaches its main
// window once it exists and detaches it before destroying it.
void AttachDisplayWindow(SDL_Window* window);
void DetachDisplayWindow();

bool PresentFrame(const FrameRows& frame);
// The same for width x height pixels of 0x00RRGGBB.
bool PresentFrame(const uint32_t* pixels, int width, int height);
// Headless: the folder (native path) presented frames are written to; ""
// stops writing.
void SetFrameDumpFolder(const std::string& nativeFolder);
// Frames presented since the start (either backend).
int PresentedFrameCount();
// The last presented frame as 0x00RRGGBB, written over pixels (whose
// buffer is kept when it is large enough); false when there was none.
bool GetLastPresentedFrame(std::vector<uint32_t>& pixels, int& width, int& height);
// Real backend: shows the last presented frame again in the attached window
// when it is that window (its size changed, it was uncovered); on the
// window thread.
void RedrawDisplayWindow(SDL_Window* window);
// Real backend: what the window shows now, read back from its renderer.
bool ReadBackWindow(std::vector<uint32_t>& pixels, int& width, int& height);

// Minimises the attached window without activating another (a full-screen
// device that has been lost gives the desktop back).
void MinimizeDisplayWindow();
// Brings the minimised window back at its normal size.
void RestoreDisplayWindow();

// The mouse cursor's display counter, as the renderers count it: each call
// adds one (show) or takes one (hide); the cursor shows while the count is
// zero or more. Returns the new count.
int ShowCursorCount(bool show);

// Frame pacing. A present may wait for the display's refresh (v-sync) or
// not, and the display may refresh at any rate; on this platform neither the
// setting nor the reported rate says what presenting really does (virtual
// displays, compositors, variable-rate and fast displays), so it is measured.
//
// Asks the real backend for presents that wait for the display's refresh
// (on) or that return at once (off).
void SetPresentVSync(bool on);
// Window thread: presents a few frames (the last presented one, or black)
// in the attached window and returns how many presents a second it took,
// measured from their median interval. Headless on the fixed clock: the
// imaginary display's refresh rate, as if presents waited for it; on the
// real clock 0, as nothing paces them. 0 without a window to show in.
double MeasurePresentRate();

// The desktop the renderers start on. The headless backend answers depth
// 32 at 60 Hz and the real backend asks SDL, unless a test set another mode
// (display_testing.h).
struct DesktopMode {
  int bitsPerPixel = 32;
  int refreshRate = 60;
  // Whether the desktop may be switched to another refresh rate.
  bool refreshChangeable = false;
};
DesktopMode GetDesktopMode();
// Asks the desktop to run at hz. testOnly asks whether it could. Returns 0
// when it (could) run at that rate, -2 (a refused mode) otherwise; this
// system never switches the desktop's mode for a game, so only a desktop
// that already runs at hz (or a test's changeable desktop) says yes.
int ChangeDesktopRefreshRate(int hz, bool testOnly);

}  // namespace platform
