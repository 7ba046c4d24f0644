#include "platform/display.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <optional>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display_lost.h"
#include "platform/display_testing.h"
#include "platform/image.h"
#include "platform/messages.h"
#include "platform/x11_gl.h"

namespace platform {
namespace {

struct DisplayState {
  std::mutex mutex;
  SDL_Window* window = nullptr;
  // Owned by the window thread (created, used and destroyed there).
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texW = 0, texH = 0;
  std::vector<uint32_t> last;
  int lastW = 0, lastH = 0;
  int frames = 0;
  std::string dumpFolder;
  int cursorCount = 0;
  std::optional<DesktopMode> testMode;
  bool vsync = false;
  // The renderer draws into the window's own surface: its presents never
  // wait for the display, so v-sync is not asked of it.
  bool softwareRenderer = false;
};

DisplayState& State() {
  static DisplayState* s = new DisplayState;
  return *s;
}

// Window thread: drops the renderer of the attached window. One of a
// display that went away is left as it is: the process ends without it.
void DropRenderer(DisplayState& s) {
  if (s.texture && !DisplayLost()) SDL_DestroyTexture(s.texture);
  if (s.renderer && !DisplayLost()) SDL_DestroyRenderer(s.renderer);
  s.texture = nullptr;
  s.renderer = nullptr;
  s.texW = s.texH = 0;
}

// Window thread: the attached window's renderer, made when missing.
bool MakeRenderer(DisplayState& s) {
  if (!s.window || DisplayLost()) return false;
  if (!s.renderer) {
    // The frame comes finished and is only scaled: where GL would draw in
    // software too, the library's software renderer does it for less and
    // starts at once. A renderer named by the person starting the program
    // is taken as asked.
    const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if ((!named || !*named) && !OffersHardwareGl(s.window) && !DisplayLost())
      s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
    // A renderer that failed because the display went away meanwhile is
    // not tried another way (the library would read what the display never
    // answered).
    if (!s.renderer && !DisplayLost()) s.renderer = SDL_CreateRenderer(s.window, -1, 0);
    if (!s.renderer && !DisplayLost()) s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
    SDL_RendererInfo info{};
    s.softwareRenderer =
        s.renderer && SDL_GetRendererInfo(s.renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    // Asked of the software renderer, the library would sleep out a refresh
    // of its own reckoning at each present, which pacing must not take for
    // the display's.
    if (s.renderer && s.vsync && !s.softwareRenderer) SDL_RenderSetVSync(s.renderer, 1);
  }
  return s.renderer != nullptr;
}

// Window thread: shows the frame in the attached window.
void ShowOnWindow(DisplayState& s, const uint32_t* pixels, int width, int height) {
  if (!MakeRenderer(s)) return;
  if (!s.texture || s.texW != width || s.texH != height) {
    if (s.texture) SDL_DestroyTexture(s.texture);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!s.texture) return;
    s.texW = width;
    s.texH = height;
    SDL_RenderSetLogicalSize(s.renderer, width, height);
  }
  SDL_UpdateTexture(s.texture, nullptr, pixels, width * 4);
  SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
  SDL_RenderClear(s.renderer);
  SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
  SDL_RenderPresent(s.renderer);
}

}  // namespace

void AttachDisplayWindow(SDL_Window* window) {
  RunOnUiThread([window] {
    DisplayState& s = State();
    std::lock_guard lk(s.mutex);
    DropRenderer(s);
    s.window = window;
    // Made now, while the window is still hidden: a GL renderer makes the
    // window anew, which on a shown window is a blink and a lost keyboard
    // focus.
    MakeRenderer(s);
  });
}

void DetachDisplayWindow() {
  RunOnUiThread([] {
    DisplayState& s = State();
    std::lock_guard lk(s.mutex);
    DropRenderer(s);
    s.window = nullptr;
  });
}

bool PresentFrame(std::vector<uint32_t>& pixels, int width, int height) {
  if (width <= 0 || height <= 0 || pixels.size() != size_t(width) * height) return false;
  DisplayState& s = State();
  std::string path;
  const uint32_t* shown = nullptr;
  {
    std::lock_guard lk(s.mutex);
    s.last.swap(pixels);
    shown = s.last.data();
    s.lastW = width;
    s.lastH = height;
    ++s.frames;
    if (IsHeadless() && !s.dumpFolder.empty()) {
      char name[32];
      std::snprintf(name, sizeof name, "/frame_%05d.png", s.frames);
      path = s.dumpFolder + name;
    }
  }
  // The frame is kept until the next present, which comes from this thread.
  if (IsHeadless()) return path.empty() || SavePng(path, shown, width, height);
  RunOnUiThread([&] {
    std::lock_guard lk(s.mutex);
    ShowOnWindow(s, s.last.data(), width, height);
  });
  return true;
}

void SetPresentVSync(bool on) {
  if (IsHeadless()) {
    std::lock_guard lk(State().mutex);
    State().vsync = on;
    return;
  }
  RunOnUiThread([on] {
    DisplayState& s = State();
    std::lock_guard lk(s.mutex);
    if (s.vsync == on) return;
    s.vsync = on;
    if (s.renderer && !s.softwareRenderer) SDL_RenderSetVSync(s.renderer, on ? 1 : 0);
  });
}

double MeasurePresentRate() {
  // A headless present shows nothing and returns at once: on the real clock
  // nothing paces it, and the frame limiter must from the first frame. On
  // the fixed clock a frame takes the time the game loop gives it, as if
  // the imaginary display's refresh had been waited for.
  if (IsHeadless()) return IsClockFixed() ? GetDesktopMode().refreshRate : 0.0;
  double rate = 0;
  RunOnUiThread([&] {
    DisplayState& s = State();
    std::lock_guard lk(s.mutex);
    if (!s.window || DisplayLost()) return;
    std::vector<uint32_t> frame = s.last;
    int w = s.lastW, h = s.lastH;
    if (frame.empty()) {
      w = 640;
      h = 480;
      frame.assign(size_t(w) * h, 0);
    }
    // The first presents fill the display's queue and are not counted.
    constexpr int kWarmUp = 4, kTimed = 16;
    std::vector<double> intervals;
    const double tick = 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 before = 0;
    for (int i = 0; i <= kWarmUp + kTimed; ++i) {
      ShowOnWindow(s, frame.data(), w, h);
      if (!s.renderer) return;
      const Uint64 now = SDL_GetPerformanceCounter();
      if (i > kWarmUp) intervals.push_back(static_cast<double>(now - before) * tick);
      before = now;
    }
    std::sort(intervals.begin(), intervals.end());
    const double median = intervals[intervals.size() / 2];
    rate = median > 0.01 ? 1000.0 / median : 100000.0;
  });
  return rate;
}

bool PresentFrame(const uint32_t* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0) return false;
  thread_local std::vector<uint32_t> frame;
  frame.assign(pixels, pixels + size_t(width) * height);
  return PresentFrame(frame, width, height);
}

void SetFrameDumpFolder(const std::string& nativeFolder) {
  std::lock_guard lk(State().mutex);
  State().dumpFolder = nativeFolder;
}

int PresentedFrameCount() {
  std::lock_guard lk(State().mutex);
  return State().frames;
}

bool GetLastPresentedFrame(std::vector<uint32_t>& pixels, int& width, int& height) {
  std::lock_guard lk(State().mutex);
  if (State().last.empty()) return false;
  pixels = State().last;
  width = State().lastW;
  height = State().lastH;
  return true;
}

void RedrawDisplayWindow(SDL_Window* window) {
  DisplayState& s = State();
  std::lock_guard lk(s.mutex);
  if (!window || window != s.window || s.last.empty()) return;
  ShowOnWindow(s, s.last.data(), s.lastW, s.lastH);
}

bool ReadBackWindow(std::vector<uint32_t>& pixels, int& width, int& height) {
  bool ok = false;
  RunOnUiThread([&] {
    DisplayState& s = State();
    std::lock_guard lk(s.mutex);
    if (!s.renderer || DisplayLost()) return;
    SDL_RenderSetLogicalSize(s.renderer, 0, 0);
    if (SDL_GetRendererOutputSize(s.renderer, &width, &height) != 0 || width <= 0 || height <= 0) return;
    pixels.assign(size_t(width) * height, 0);
    ok = SDL_RenderReadPixels(s.renderer, nullptr, SDL_PIXELFORMAT_RGB888, pixels.data(), width * 4) == 0;
    if (s.texW > 0) SDL_RenderSetLogicalSize(s.renderer, s.texW, s.texH);
    for (auto& p : pixels) p &= 0xFFFFFF;
  });
  return ok;
}

void MinimizeDisplayWindow() {
  if (IsHeadless()) return;
  RunOnUiThread([] {
    DisplayState& s = State();
    std::lock_guard lk(s.mutex);
    if (s.window && !DisplayLost()) SDL_MinimizeWindow(s.window);
  });
}

void RestoreDisplayWindow() {
  if (IsHeadless()) return;
  RunOnUiThread([] {
    DisplayState& s = State();
    std::lock_guard lk(s.mutex);
    if (s.window && !DisplayLost()) SDL_RestoreWindow(s.window);
  });
}

int ShowCursorCount(bool show) {
  DisplayState& s = State();
  int count;
  {
    std::lock_guard lk(s.mutex);
    count = s.cursorCount += show ? 1 : -1;
  }
  if (!IsHeadless() && SDL_WasInit(SDL_INIT_VIDEO) && !DisplayLost()) {
    RunOnUiThread([count] { SDL_ShowCursor(count >= 0 ? SDL_ENABLE : SDL_DISABLE); });
  }
  return count;
}

DesktopMode GetDesktopMode() {
  {
    std::lock_guard lk(State().mutex);
    if (State().testMode) return *State().testMode;
  }
  DesktopMode mode;
  if (!IsHeadless() && SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_DisplayMode dm;
    if (SDL_GetDesktopDisplayMode(0, &dm) == 0) {
      if (dm.refresh_rate > 0) mode.refreshRate = dm.refresh_rate;
      const int bits = SDL_BITSPERPIXEL(dm.format);
      if (bits > 0) mode.bitsPerPixel = bits == 24 ? 32 : bits;
    }
  }
  return mode;
}

int ChangeDesktopRefreshRate(int hz, bool testOnly) {
  DesktopMode mode = GetDesktopMode();
  if (mode.refreshRate == hz) return 0;
  if (!mode.refreshChangeable) return -2;
  if (!testOnly) {
    std::lock_guard lk(State().mutex);
    if (State().testMode) State().testMode->refreshRate = hz;
  }
  return 0;
}

namespace testing {

void SetDesktopMode(const DesktopMode& mode) {
  std::lock_guard lk(State().mutex);
  State().testMode = mode;
}

void ClearDesktopMode() {
  std::lock_guard lk(State().mutex);
  State().testMode.reset();
}

}  // namespace testing

}  // namespace platform
