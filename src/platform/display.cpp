#include "platform/display.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <type_traits>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display_lost.h"
#include "platform/cpu.h"
#include "platform/display_testing.h"
#include "platform/image.h"
#include "platform/messages.h"
#include "platform/x11_gl.h"

namespace platform {
namespace {

// ---- frames as drawn, and as 0x00RRGGBB ----------------------------------------
//
// Row loops come in two widths: 16-byte vectors everywhere, and 32-byte
// vectors compiled for AVX2 where the processor has it (asked once at
// start-up, or again by testing::SetWideFrameRows). Both give the same
// pixels.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define FRAME_WIDE __attribute__((target("avx2")))
#else
#define FRAME_WIDE
#endif
#define FRAME_INLINE inline __attribute__((always_inline))
bool wideRows = CpuHasAvx2();
// What a test runs after each present (testing::SetAfterPresent).
std::function<void()> afterPresent;

int BytesPerPixel(FrameFormat f) {
  switch (f) {
    case FrameFormat::Xrgb8888: return 4;
    case FrameFormat::Rgb565:
    case FrameFormat::Xrgb1555: return 2;
    case FrameFormat::Indexed8: return 1;
  }
  return 4;
}

// A frame the display keeps: its rows as drawn, one after another.
struct KeptFrame {
  std::vector<uint8_t> bits;
  int width = 0, height = 0;
  FrameFormat format = FrameFormat::Xrgb8888;
  std::array<uint32_t, 256> colours{};
  size_t Pitch() const { return size_t(width) * size_t(BytesPerPixel(format)); }
};

// Copies n bytes of a row, VB bytes at a time as far as whole vectors go;
// a 32-bit row leaves its X bytes 0 (the kept frame is then its picture).
template <int VB>
FRAME_INLINE void KeepRowAs(const uint8_t* in, uint8_t* out, size_t n, uint32_t mask) {
  typedef uint32_t V __attribute__((vector_size(VB)));
  size_t i = 0;
  for (; i + VB <= n; i += VB) {
    V v;
    std::memcpy(&v, in + i, VB);
    v &= mask;
    std::memcpy(out + i, &v, VB);
  }
  for (; i + 4 <= n; i += 4) {
    uint32_t v;
    std::memcpy(&v, in + i, 4);
    v &= mask;
    std::memcpy(out + i, &v, 4);
  }
  std::memcpy(out + i, in + i, n - i);
}

FRAME_WIDE void KeepRowWide(const uint8_t* in, uint8_t* out, size_t n, uint32_t mask) {
  KeepRowAs<32>(in, out, n, mask);
}

void KeepRows(const FrameRows& f, KeptFrame& kept) {
  kept.width = f.width;
  kept.height = f.height;
  kept.format = f.format;
  const size_t n = kept.Pitch();
  kept.bits.resize(n * size_t(f.height));
  if (f.format == FrameFormat::Indexed8) std::copy(f.colours, f.colours + 256, kept.colours.begin());
  const uint32_t mask = f.format == FrameFormat::Xrgb8888 ? 0xFFFFFFu : 0xFFFFFFFFu;
  for (int y = 0; y < f.height; ++y) {
    const uint8_t* in = f.bits + size_t(y) * f.pitch;
    uint8_t* out = kept.bits.data() + size_t(y) * n;
    if (wideRows)
      KeepRowWide(in, out, n, mask);
    else
      KeepRowAs<16>(in, out, n, mask);
  }
}

typedef uint16_t Half16x4 __attribute__((vector_size(8)));
typedef uint16_t Half16x8 __attribute__((vector_size(16)));

// The 16-bit pixels of a row (R5G6B5, or X1R5G5B5) as 0x00RRGGBB, VB bytes
// of the picture at a time as far as whole vectors go, then one by one. A
// channel value goes up to eight bits by sums that stay within 16 bits:
// (v * 527 + 23) >> 6 for five bits and (v * 259 + 33) >> 6 for six.
template <int VB, bool SixBitGreen>
FRAME_INLINE void RgbRow16(const uint8_t* in, uint32_t* out, int n) {
  typedef uint32_t V __attribute__((vector_size(VB)));
  using H = std::conditional_t<VB == 32, Half16x8, Half16x4>;
  constexpr int L = VB / 4;
  constexpr int kRedShift = SixBitGreen ? 11 : 10;
  constexpr uint32_t kGreen = SixBitGreen ? 63 : 31, kGreenTimes = SixBitGreen ? 259 : 527,
                     kGreenPlus = SixBitGreen ? 33 : 23;
  int x = 0;
  for (; x + L <= n; x += L) {
    H h;
    std::memcpy(&h, in + size_t(x) * 2, VB / 2);
    const V p = __builtin_convertvector(h, V);
    const V r = (p >> kRedShift) & 31u, g = (p >> 5) & kGreen, b = p & 31u;
    const V v = (r * 527u + 23u) >> 6 << 16 | (g * kGreenTimes + kGreenPlus) >> 6 << 8 | (b * 527u + 23u) >> 6;
    std::memcpy(out + x, &v, VB);
  }
  for (; x < n; ++x) {
    uint16_t h;
    std::memcpy(&h, in + size_t(x) * 2, 2);
    const uint32_t p = h, r = (p >> kRedShift) & 31u, g = (p >> 5) & kGreen, b = p & 31u;
    out[x] = (r * 527u + 23u) >> 6 << 16 | (g * kGreenTimes + kGreenPlus) >> 6 << 8 | (b * 527u + 23u) >> 6;
  }
}

// One row of n pixels of a kept frame as 0x00RRGGBB.
template <int VB>
FRAME_INLINE void RgbRowAs(const KeptFrame& f, const uint8_t* in, uint32_t* out, int n) {
  switch (f.format) {
    case FrameFormat::Xrgb8888: std::memcpy(out, in, size_t(n) * 4); return;
    case FrameFormat::Rgb565: RgbRow16<VB, true>(in, out, n); return;
    case FrameFormat::Xrgb1555: RgbRow16<VB, false>(in, out, n); return;
    case FrameFormat::Indexed8:
#pragma GCC unroll 8
      for (int x = 0; x < n; ++x) out[x] = f.colours[in[x]];
      return;
  }
}

FRAME_WIDE void RgbRowWide(const KeptFrame& f, const uint8_t* in, uint32_t* out, int n) { RgbRowAs<32>(f, in, out, n); }

// The kept frame as 0x00RRGGBB, rows pitch pixels apart.
void RgbRows(const KeptFrame& f, uint32_t* out, size_t pitch) {
  for (int y = 0; y < f.height; ++y) {
    const uint8_t* in = f.bits.data() + size_t(y) * f.Pitch();
    if (wideRows)
      RgbRowWide(f, in, out + size_t(y) * pitch, f.width);
    else
      RgbRowAs<16>(f, in, out + size_t(y) * pitch, f.width);
  }
}

std::vector<uint32_t> RgbOf(const KeptFrame& f) {
  std::vector<uint32_t> pixels(size_t(f.width) * size_t(f.height));
  RgbRows(f, pixels.data(), size_t(f.width));
  return pixels;
}

// ---- the display ------------------------------------------------------------------

struct DisplayState {
  std::mutex mutex;
  SDL_Window* window = nullptr;
  // Owned by the window thread (created, used and destroyed there).
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texW = 0, texH = 0;
  KeptFrame last;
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

// Window thread: shows the frame in the attached window, converted into
// its texture.
void ShowOnWindow(DisplayState& s, const KeptFrame& frame) {
  const int width = frame.width, height = frame.height;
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
  void* texels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(s.texture, nullptr, &texels, &pitch) != 0) return;
  RgbRows(frame, static_cast<uint32_t*>(texels), size_t(pitch) / 4);
  SDL_UnlockTexture(s.texture);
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

bool PresentFrame(const FrameRows& frame) {
  if (!frame.bits || frame.width <= 0 || frame.height <= 0 ||
      frame.pitch < size_t(frame.width) * size_t(BytesPerPixel(frame.format)) ||
      (frame.format == FrameFormat::Indexed8 && !frame.colours))
    return false;
  DisplayState& s = State();
  std::string path;
  {
    std::lock_guard lk(s.mutex);
    KeepRows(frame, s.last);
    ++s.frames;
    if (IsHeadless() && !s.dumpFolder.empty()) {
      char name[32];
      std::snprintf(name, sizeof name, "/frame_%05d.png", s.frames);
      path = s.dumpFolder + name;
    }
  }
  // The frame is kept until the next present, which comes from this thread.
  bool shown = true;
  if (IsHeadless()) {
    shown = path.empty() || SavePng(path, RgbOf(s.last).data(), frame.width, frame.height);
  } else {
    RunOnUiThread([&] {
      std::lock_guard lk(s.mutex);
      ShowOnWindow(s, s.last);
    });
  }
  if (afterPresent) afterPresent();
  return shown;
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
    KeptFrame black;
    if (s.last.bits.empty()) {
      black.width = 640;
      black.height = 480;
      black.bits.assign(black.Pitch() * size_t(black.height), 0);
    }
    const KeptFrame& frame = s.last.bits.empty() ? black : s.last;
    // The first presents fill the display's queue and are not counted.
    constexpr int kWarmUp = 4, kTimed = 16;
    std::vector<double> intervals;
    const double tick = 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 before = 0;
    for (int i = 0; i <= kWarmUp + kTimed; ++i) {
      ShowOnWindow(s, frame);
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
  if (width <= 0) return false;
  FrameRows frame;
  frame.bits = reinterpret_cast<const uint8_t*>(pixels);
  frame.pitch = size_t(width) * 4;
  frame.width = width;
  frame.height = height;
  return PresentFrame(frame);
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
  const KeptFrame& last = State().last;
  if (last.bits.empty()) return false;
  // Written over what pixels holds: a caller that asks every frame keeps
  // one buffer rather than a new one a frame.
  pixels.resize(size_t(last.width) * size_t(last.height));
  RgbRows(last, pixels.data(), size_t(last.width));
  width = last.width;
  height = last.height;
  return true;
}

void RedrawDisplayWindow(SDL_Window* window) {
  DisplayState& s = State();
  std::lock_guard lk(s.mutex);
  if (!window || window != s.window || s.last.bits.empty()) return;
  ShowOnWindow(s, s.last);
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

void SetWideFrameRows(bool wide) { wideRows = wide && CpuHasAvx2(); }

void SetAfterPresent(std::function<void()> fn) { afterPresent = std::move(fn); }

}  // namespace testing

}  // namespace platform
