// Costs of the software renderers: locking a render target (a whole copy
// each way), making the palette-index map, reading a bitmap file,
// presenting a frame, drawing a typical play frame in every mode, the
// effect blits, and the frame's fixed costs against memcpy, memset and
// SDL2's blitters.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "bench/goals.h"
#include "bench/instructions.h"
#include "graphics/dd.h"
#include "graphics/dd_effects.h"
#include "platform/backend.h"
#include "platform/image.h"

namespace {

struct Renderer {
  explicit Renderer(int direct3D, int bpp) {
    platform::SetHeadless(true);
    ok = DDInit(direct3D, platform::WindowHandle{}, 640, 480, bpp, 1, 0, 1, 60, 1, nullptr, nullptr, 0) == TRUE;
  }
  ~Renderer() { DDRelease(); }
  bool ok;
};

std::string Bitmap24(int w, int h) {
  std::string s(54, '\0');
  const int row = (w * 3 + 3) & ~3;
  auto put = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) s[at + size_t(k)] = char((v >> (8 * k)) & 255);
  };
  s[0] = 'B';
  s[1] = 'M';
  put(2, uint32_t(54 + row * h));
  put(10, 54);
  put(14, 40);
  put(18, uint32_t(w));
  put(22, uint32_t(h));
  s[26] = 1;
  s[28] = 24;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < row; ++x) s.push_back(char((x * 7 + y * 3) & 255));
  return s;
}

void BM_LockRenderTarget(benchmark::State& state) {
  Renderer r(1, 32);
  if (!r.ok) return state.SkipWithError("no renderer");
  for (auto _ : state) {
    cPixelLock lock;
    int pitch = 0;
    lock.Lock(&g_WorkSD, &pitch);
    benchmark::DoNotOptimize(lock.m_lpBits);
  }
}
BENCHMARK(BM_LockRenderTarget);

void BM_PaletteMap(benchmark::State& state) {
  Renderer r(1, 32);
  if (!r.ok) return state.SkipWithError("no renderer");
  for (int i = 0; i < 256; ++i) g_Palette[i] = PALETTEENTRY{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
  BYTE* map = nullptr;
  for (auto _ : state) DDCreatePalMap(&map, &g_WorkSD);
  delete[] map;
}
BENCHMARK(BM_PaletteMap);

void BM_ReadBitmap(benchmark::State& state) {
  const std::string bytes = Bitmap24(640, 480);
  platform::BitmapImage img;
  for (auto _ : state) benchmark::DoNotOptimize(platform::LoadBitmapMemory(bytes.data(), bytes.size(), img));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ReadBitmap);

void BM_Present(benchmark::State& state) {
  Renderer r(1, int(state.range(0)));
  if (!r.ok) return state.SkipWithError("no renderer");
  for (auto _ : state) DDPresent(0, 0, 0);
}
BENCHMARK(BM_Present)->Arg(16)->Arg(32);

// A typical play frame drawn into the 640 x 480 back buffer: a tiled
// background, 600 keyed blocks of 32 x 32 in two layers, 60 keyed charas,
// 20 stretched or tinted charas and the status bar. Under the scene
// renderer the frame is drawn in one sorting batch, as the play scene does.
// Arguments: scene renderer (0/1) and depth.
struct PlaySurfaces {
  DDSURFACEDATA background{}, blocks{}, charas{}, icons{};
  bool ok = false;
  PlaySurfaces() {
    for (int i = 1; i < 256; ++i) g_Palette[i] = PALETTEENTRY{BYTE(i * 37), BYTE(i * 91 + 40), BYTE(255 - i), 0};
    if (g_nBpp == 16 && !lpDTCon)  // native channel values on this screen
      for (int i = 1; i < 256; ++i)
        g_Palette[i] = PALETTEENTRY{BYTE(g_Palette[i].peRed >> 3), BYTE(g_Palette[i].peGreen >> 2),
                                    BYTE(g_Palette[i].peBlue >> 3), 0};
    if (g_nBpp == 8 && g_lpDDPalette) g_lpDDPalette->SetEntries(0, 256, g_Palette);
    DDSetTransmit(255, 0, 255);
    ok = DDCreateSurface(&background, 64, 64, 0, 0, 0, nullptr, 0) &&
         DDCreateSurface(&blocks, 320, 64, 1, 0, 0, nullptr, 0) &&
         DDCreateSurface(&charas, 256, 64, 1, 0, 0, nullptr, 0) &&
         DDCreateSurface(&icons, 160, 16, 1, 0, 0, nullptr, 0);
    if (!ok) return;
    for (int y = 0; y < 64; y += 8)
      for (int x = 0; x < 64; x += 8) DDFillRect(&background, x, y, 8, 8, DWORD(1 + ((x + y) / 8) % 7));
    // Cells with transparent corners and a few holes, so that keyed copies
    // take both branches.
    DDFill(&blocks, 0);
    for (int c = 0; c < 20; ++c) {
      const int x = (c % 10) * 32, y = (c / 10) * 32;
      DDFillRect(&blocks, x + 2, y + 2, 28, 28, DWORD(20 + c * 9));
      DDFillRect(&blocks, x + 8, y + 8, 4, 4, 0);
    }
    DDFill(&charas, 0);
    for (int c = 0; c < 16; ++c) {
      const int x = (c % 8) * 32, y = (c / 8) * 32;
      DDFillRect(&charas, x + 8, y + 2, 16, 28, DWORD(100 + c * 7));
      DDFillRect(&charas, x + 4, y + 10, 24, 8, DWORD(160 + c));
    }
    DDFill(&icons, 0);
    for (int c = 0; c < 10; ++c) DDFillRect(&icons, c * 16 + 2, 2, 12, 12, DWORD(200 + c));
  }
  ~PlaySurfaces() {
    for (DDSURFACEDATA* s : {&background, &blocks, &charas, &icons}) DDReleaseSurface(s);
  }
};

void DrawPlayFrame(PlaySurfaces& s, int frame) {
  DDSURFACEDATA* bb = &g_BackBuffer;
  DDBeginBatch(1);
  DDSetBatchOrder(&s.background);
  DDSetBatchOrder(&s.blocks);
  DDSetBatchOrder(&s.charas);
  DDSetBatchOrder(&s.icons);
  const int scroll = frame % 64;
  for (int y = -scroll; y < 480; y += 64)
    for (int x = -scroll; x < 640; x += 64) DDBlt(bb, x, y, 64, 64, &s.background, 0, 0, 0);
  for (int layer = 0; layer < 2; ++layer)
    for (int k = 0; k < 300; ++k) {
      const int cell = (k * 7 + layer * 3) % 20;
      DDBlt(bb, (k % 20) * 32 - scroll / 2, (k / 20) * 32 + layer * 8, 32, 32, &s.blocks, (cell % 10) * 32,
            (cell / 10) * 32, 1);
    }
  for (int k = 0; k < 60; ++k) {
    const int cell = k % 16;
    DDBlt(bb, (k * 97 + frame) % 620, (k * 53) % 440, 32, 32, &s.charas, (cell % 8) * 32, (cell / 8) * 32, 1);
  }
  const DDDRAWPARAM tint{0xFFFF8080, D3DTOP_MODULATE};
  for (int k = 0; k < 20; ++k) {
    const int cell = k % 16, x = (k * 131) % 580, y = (k * 71) % 400;
    if (k % 2)
      DDStretchBlt(bb, x, y, 48, 48, &s.charas, (cell % 8) * 32, (cell / 8) * 32, 32, 32, 1);
    else
      DDBltEx(bb, x, y, 32, 32, &s.charas, (cell % 8) * 32, (cell / 8) * 32, 1, &tint);
  }
  DDEndBatch();
  // Status bar: a panel, its frame in one fill batch, and ten icons.
  DDFillRect(bb, 0, 448, 640, 32, 3);
  DDBeginFillBatch();
  DDFillRect(bb, 0, 448, 640, 1, 255);
  DDFillRect(bb, 0, 479, 640, 1, 255);
  DDFillRect(bb, 0, 448, 1, 32, 255);
  DDFillRect(bb, 639, 448, 1, 32, 255);
  DDEndFillBatch();
  for (int c = 0; c < 10; ++c) DDBlt(bb, 8 + c * 24, 456, 16, 16, &s.icons, c * 16, 0, 1);
}

void BM_PlayFrame(benchmark::State& state) {
  Renderer r(int(state.range(0)), int(state.range(1)));
  if (!r.ok) return state.SkipWithError("no renderer");
  PlaySurfaces s;
  if (!s.ok) return state.SkipWithError("no surfaces");
  state.SetLabel(std::string(state.range(0) ? "scene " : "page ") + std::to_string(state.range(1)) + " bits");
  int frame = 0;
  for (auto _ : state) DrawPlayFrame(s, frame++);
}
BENCHMARK(BM_PlayFrame)
    ->Args({0, 8})
    ->Args({0, 16})
    ->Args({0, 32})
    ->Args({1, 16})
    ->Args({1, 32})
    ->Unit(benchmark::kMicrosecond);

// ---- effect blits ---------------------------------------------------------------
//
// Costs of the effect blits over a whole 640 x 480 screen at 32 bits: the
// page renderer's pixel paths, and the scene renderer's card quads where it
// has them.

// Two 640 x 480 surfaces of a 32-bit renderer (render targets under the
// scene renderer).
struct Screen {
  explicit Screen(int direct3D) : renderer(direct3D, 32) {
    ok = renderer.ok && DDCreateSurface(&src, 640, 480, 1, 1, 0, nullptr, 0) &&
         DDCreateSurface(&dst, 640, 480, 1, 1, 0, nullptr, 0);
    if (!ok) return;
    // A picture with some transparent pixels.
    cPixelLock lock;
    int pitch = 0;
    if (!lock.Lock(&src, &pitch)) {
      ok = false;
      return;
    }
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        uint32_t v = 0xFF000000u | uint32_t(x * 3 & 255) << 16 | uint32_t(y & 255) << 8 | uint32_t((x ^ y) & 255);
        if ((x / 16 + y / 16) % 7 == 0) v = direct3D ? 0 : g_dwTransmit;
        std::memcpy(lock.m_lpBits + (size_t(y) * pitch + x) * 4, &v, 4);
      }
  }
  ~Screen() {
    DDReleaseSurface(&src);
    DDReleaseSurface(&dst);
  }
  Renderer renderer;
  DDSURFACEDATA src{}, dst{};
  bool ok = false;
};

PALETTEENTRY g_BenchPalette[256];

using EffectCall = std::function<void(DDSURFACEDATA* dst, DDSURFACEDATA* src, int arg)>;

// CPU time of this thread: the figures compare work, which a busy machine
// does not change as much as it changes wall time.
double Seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The CPU seconds of one call of f, kept when it is the fastest so far. The
// calls timed do the same work each time; what a busy machine does to them
// (another program in the caches, a core shared) only ever adds time, so the
// fastest call is the call's own cost and gives the same figure run after
// run, where the mean moves with the machine's load.
template <class F>
void TimeCall(double& fastest, F&& f) {
  const double t0 = Seconds();
  f();
  fastest = std::min(fastest, Seconds() - t0);
}

// One effect blit over the whole screen: its benchmark's name (effect,
// renderer, argument) and the call.
struct EffectCase {
  std::string name;
  int direct3D;
  int arg;
  EffectCall call;
};

const std::vector<EffectCase>& EffectCases() {
  static const std::vector<EffectCase> cases = [] {
    const EffectCall rotate = [](DDSURFACEDATA* d, DDSURFACEDATA* s, int angle) {
      DDBltRotate(d, 320, 240, 640, 480, 320, 240, angle, s, 0, 0, 1);
    };
    const EffectCall circle = [](DDSURFACEDATA* d, DDSURFACEDATA* s, int step) {
      DDBltCircle(d, 320, 240, 320, 240, 240, step, s, 320, 240, 1);
    };
    const EffectCall lens = [](DDSURFACEDATA* d, DDSURFACEDATA* s, int depth) {
      DDBltLens(d, 320, 240, 239, depth, s, 320, 240, 1, 0, nullptr);
    };
    const EffectCall mosaic = [](DDSURFACEDATA* d, DDSURFACEDATA* s, int size) {
      DDBltMosaic(d, 0, 0, 640, 480, size, s, 0, 0, 1, nullptr);
    };
    const EffectCall tint = [](DDSURFACEDATA* d, DDSURFACEDATA* s, int level) {
      g_BenchPalette[31] = PALETTEENTRY{255, 255, 255, 0};
      DDBltTint(d, 0, 0, 640, 480, s, 0, 0, 1, g_BenchPalette, g_BlendTable, 31, level, nullptr);
    };
    const EffectCall half = [](DDSURFACEDATA* d, DDSURFACEDATA* s, int) {
      DDBltHalf(d, 0, 0, 640, 480, s, 0, 0, 1, g_BlendTable);
    };
    const EffectCall blur = [](DDSURFACEDATA* d, DDSURFACEDATA* s, int radius) {
      DDBltBlur(d, 0, 0, 640, 480, radius, radius, s, 0, 0, 1, nullptr);
    };
    std::vector<EffectCase> all;
    auto add = [&](const char* effect, const EffectCall& call, int direct3D, std::initializer_list<int> args) {
      for (int arg : args)
        all.push_back(
            {std::string(effect) + (direct3D ? "/scene/" : "/page/") + std::to_string(arg), direct3D, arg, call});
    };
    // Page renderer: every effect on its pixel path (the circle through its
    // blits). The blur's cost does not grow with the radius.
    add("BM_Rotate", rotate, 0, {30});
    add("BM_Circle", circle, 0, {1, 8});
    add("BM_Lens", lens, 0, {120});
    add("BM_Mosaic", mosaic, 0, {8});
    add("BM_Tint", tint, 0, {2});
    add("BM_Half", half, 0, {0});
    add("BM_Blur", blur, 0, {2, 8, 32});
    // Scene renderer: render-target surfaces, so the rotation, tint and
    // translucency draw quads; the rest lock (a whole copy each way).
    add("BM_Rotate", rotate, 1, {30});
    add("BM_Circle", circle, 1, {1});
    add("BM_Lens", lens, 1, {120});
    add("BM_Mosaic", mosaic, 1, {8});
    add("BM_Tint", tint, 1, {2});
    add("BM_Half", half, 1, {0});
    add("BM_Blur", blur, 1, {8});
    return all;
  }();
  return cases;
}

// What the rounds found of one case: its fastest call in each round.
struct EffectSample {
  std::vector<double> roundFastest;
  long calls = 0;
};

// The effects are timed in rounds: each round times every chosen case for
// kEffectRoundSeconds of CPU, case after case, and the goal is on the
// fastest call of all the rounds. A spell of the machine's load slows every
// call in it; spread over kEffectRounds rounds across the whole run, a
// case's calls are not all in one spell, as they were when each case was
// timed in a window of its own.
constexpr int kEffectRounds = 20;
constexpr double kEffectRoundSeconds = 0.1;
std::map<std::string, EffectSample> g_EffectSamples;

// Times the cases whose names match the benchmark filter (a leading '-'
// leaves them out instead, as the benchmark library reads it).
void SampleEffects(const std::string& filter) {
  const bool negate = !filter.empty() && filter[0] == '-';
  const std::regex pattern(negate ? filter.substr(1) : filter.empty() ? "." : filter, std::regex::extended);
  std::vector<const EffectCase*> chosen;
  for (const EffectCase& c : EffectCases())
    if (std::regex_search(c.name, pattern) != negate) chosen.push_back(&c);
  for (int round = 0; round < kEffectRounds; ++round)
    for (int direct3D = 0; direct3D < 2; ++direct3D) {
      if (std::none_of(chosen.begin(), chosen.end(), [&](const EffectCase* c) { return c->direct3D == direct3D; }))
        continue;
      Screen s(direct3D);
      for (const EffectCase* c : chosen) {
        if (c->direct3D != direct3D) continue;
        EffectSample& sample = g_EffectSamples[c->name];
        if (!s.ok) continue;
        double fastest = 1e9;
        const double end = Seconds() + kEffectRoundSeconds;
        do {
          TimeCall(fastest, [&] { c->call(&s.dst, &s.src, c->arg); });
          ++sample.calls;
        } while (Seconds() < end);
        sample.roundFastest.push_back(fastest);
      }
    }
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The figures of one case from the rounds: the fastest call of all (its
// goal) and the median of the rounds' fastest calls, which shows how far a
// spell of load moved a round.
void ReportEffect(benchmark::State& state, const EffectCase& c) {
  const auto found = g_EffectSamples.find(c.name);
  if (found == g_EffectSamples.end() || found->second.roundFastest.empty()) return state.SkipWithError("no renderer");
  const EffectSample& sample = found->second;
  const double fastest = *std::min_element(sample.roundFastest.begin(), sample.roundFastest.end());
  for (auto _ : state) state.SetIterationTime(fastest);
  const double ms = fastest * 1000;
  state.counters["cpu_ms_fastest"] = ms;
  state.counters["cpu_ms_round_median"] = Median(sample.roundFastest) * 1000;
  state.counters["rounds"] = double(sample.roundFastest.size());
  state.counters["calls"] = double(sample.calls);
  bench_goals::LabelAtMost(state, c.name, c.direct3D ? "scene 32 bits" : "page 32 bits", "cpu_ms_fastest", ms, 2);
}

void RegisterEffects() {
  for (const EffectCase& c : EffectCases())
    benchmark::RegisterBenchmark(c.name.c_str(), [&c](benchmark::State& state) { ReportEffect(state, c); })
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

// ---- the frame's fixed costs against their references -------------------------
//
// Presenting a 640 x 480 x 32 frame against a memcpy of it, a full-screen
// fill against a memset, and the anchor frame drawn by each renderer at 32,
// 16 and 8 bits against SDL2's own software blitters on the same frame.
// SDL2 is used here only as the reference the renderers are measured
// against; the program itself reaches SDL2 only through src/platform.

// The CPU seconds of one call of f.
template <class F>
double CallSeconds(F&& f) {
  const double t0 = Seconds();
  f();
  return Seconds() - t0;
}

// A call measured against a reference call.
struct Paired {
  double times = 0;             // f's fastest call over the reference's fastest call
  double pairMedian = 0;        // the median of the samples' ratios, printed beside
  double referenceSeconds = 0;  // the reference's fastest call, CPU seconds
};

// Runs the benchmark's loop; each sample times the reference call and then
// f, each just after a call of its own that is not timed (so both are timed
// with their data in the caches, as when called frame after frame). The
// ratio judged is f's fastest call over the reference's fastest: both taken
// in turn over the same samples, so both had the same quiet moments of the
// machine, and a busy machine only adds to a call's time. The median of the
// samples' own ratios moves with the machine's load (a busy moment does not
// slow the two calls alike: the one that reads more memory more), so it is
// printed beside, not judged.
template <class R, class F>
Paired TimesOf(benchmark::State& state, R&& reference, F&& f) {
  double fastestReference = 1e9, fastest = 1e9;
  std::vector<double> ratios;
  for (auto _ : state) {
    reference();
    const double r = CallSeconds(reference);
    f();
    const double m = CallSeconds(f);
    fastestReference = std::min(fastestReference, r);
    fastest = std::min(fastest, m);
    if (r > 0) ratios.push_back(m / r);
  }
  if (ratios.empty() || fastestReference <= 0) return {};
  return {fastest / fastestReference, Median(ratios), fastestReference};
}

// The samples of a call against its reference (each sample four calls).
constexpr int kPairedSamples = 1001;

// A memcpy and a memset of a 640 x 480 x 32 frame.
void MemcpyFrame() {
  static std::vector<uint32_t> a(640 * 480, 0x123456), b(640 * 480);
  std::memcpy(b.data(), a.data(), a.size() * 4);
  benchmark::ClobberMemory();
}
void MemsetFrame() {
  static std::vector<uint32_t> a(640 * 480);
  static int v = 0;
  std::memset(a.data(), ++v & 255, a.size() * 4);
  benchmark::ClobberMemory();
}

// Present of the back buffer: the scene renderer's present, the page
// renderer's flip (the presenting path of the scene manager).
void BM_PresentFrame(benchmark::State& state) {
  Renderer r(int(state.range(0)), 32);
  if (!r.ok) return state.SkipWithError("no renderer");
  DDFill(&g_BackBuffer, 7);
  const Paired times = TimesOf(state, MemcpyFrame, [] {
    if (lpDTCon) {
      DDPresent(0, 0, 0);
    } else {
      g_PrimarySD.lpDD->lpDDS->Pixels().CopyFrom(g_BackBuffer.lpDD->lpDDS->Pixels());
      g_PrimarySD.lpDD->lpDDS->Show();
    }
  });
  state.counters["memcpy_us"] = times.referenceSeconds * 1e6;
  state.counters["x_memcpy"] = times.times;
  state.counters["x_memcpy_pair_median"] = times.pairMedian;
  bench_goals::LabelAtMost(state, "BM_PresentFrame/" + std::to_string(state.range(0)),
                           std::string(state.range(0) ? "scene" : "page") + " 32 bits", "x_memcpy", times.times, 5);
}
BENCHMARK(BM_PresentFrame)->Arg(0)->Arg(1)->Iterations(kPairedSamples)->Unit(benchmark::kMicrosecond);

// A full-screen fill of the back buffer.
void BM_FillFrame(benchmark::State& state) {
  Renderer r(int(state.range(0)), int(state.range(1)));
  if (!r.ok) return state.SkipWithError("no renderer");
  DWORD colour = 1;
  const Paired times = TimesOf(state, MemsetFrame, [&] { DDFill(&g_BackBuffer, colour = colour % 200 + 1); });
  state.counters["memset_us"] = times.referenceSeconds * 1e6;
  state.counters["x_memset"] = times.times;
  state.counters["x_memset_pair_median"] = times.pairMedian;
  bench_goals::LabelAtMost(state,
                           "BM_FillFrame/" + std::to_string(state.range(0)) + "/" + std::to_string(state.range(1)),
                           std::string(state.range(0) ? "scene " : "page ") + std::to_string(state.range(1)) + " bits",
                           "x_memset", times.times, 2);
}
BENCHMARK(BM_FillFrame)
    ->Args({0, 8})
    ->Args({0, 16})
    ->Args({0, 32})
    ->Args({1, 16})
    ->Args({1, 32})
    ->Iterations(kPairedSamples)
    ->Unit(benchmark::kMicrosecond);

// ---- the anchor frame -----------------------------------------------------------------
//
// A 640 x 480 background, 600 keyed 32 x 32 blocks, 60 keyed sprites, 20
// sprites stretched from 32 to 48 and a 640 x 20 bar.

struct AnchorPicture {
  // Sources of the frame as 32-bit pixels, magenta (255, 0, 255) keyed.
  static uint32_t Background(int x, int y) {
    return 0xFF000000u | uint32_t((x * 3) & 255) << 16 | uint32_t(y & 255) << 8 | 60;
  }
  static uint32_t Cell(int x, int y, int c) {
    const int cx = x % 32, cy = y % 32;
    if (cx < 2 || cy < 2 || cx > 29 || cy > 29 || (cx / 4 + cy / 4 + c) % 5 == 0) return 0xFFFF00FFu;
    return 0xFF000000u | uint32_t(40 + c * 9) << 16 | uint32_t(200 - c * 5) << 8 | uint32_t(c * 11);
  }
};

// Positions of the frame's pieces (the same for every drawer).
struct AnchorLayout {
  static int BlockX(int k) { return (k % 20) * 32; }
  static int BlockY(int k) { return (k / 20 % 15) * 32; }
  static int SpriteX(int k) { return (k * 97) % 600; }
  static int SpriteY(int k) { return (k * 53) % 440; }
  static int StretchX(int k) { return (k * 131) % 580; }
  static int StretchY(int k) { return (k * 71) % 420; }
};

// SDL2's software blitters on surfaces of the screen's format.
struct SdlFrame {
  explicit SdlFrame(int bpp) {
    const Uint32 format = bpp == 32   ? SDL_PIXELFORMAT_XRGB8888
                          : bpp == 16 ? SDL_PIXELFORMAT_RGB565
                                      : SDL_PIXELFORMAT_INDEX8;
    screen = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, bpp, format);
    background = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, bpp, format);
    cells = SDL_CreateRGBSurfaceWithFormat(0, 320, 64, bpp, format);
    if (!screen || !background || !cells) return;
    if (bpp == 8) {
      SDL_Color colours[256];
      for (int i = 0; i < 256; ++i) colours[i] = SDL_Color{Uint8(i * 37), Uint8(i * 91 + 40), Uint8(255 - i), 255};
      colours[255] = SDL_Color{255, 0, 255, 255};
      for (SDL_Surface* s : {screen, background, cells}) SDL_SetPaletteColors(s->format->palette, colours, 0, 256);
    }
    auto paint = [](SDL_Surface* s, auto pixel) {
      SDL_Surface* argb = SDL_CreateRGBSurfaceWithFormat(0, s->w, s->h, 32, SDL_PIXELFORMAT_ARGB8888);
      for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) static_cast<Uint32*>(argb->pixels)[y * argb->pitch / 4 + x] = pixel(x, y);
      SDL_SetSurfaceBlendMode(argb, SDL_BLENDMODE_NONE);
      SDL_BlitSurface(argb, nullptr, s, nullptr);
      SDL_FreeSurface(argb);
    };
    paint(background, [](int x, int y) { return AnchorPicture::Background(x, y); });
    paint(cells, [](int x, int y) { return AnchorPicture::Cell(x, y, x / 32 + y / 32 * 10); });
    SDL_SetColorKey(cells, SDL_TRUE, SDL_MapRGB(cells->format, 255, 0, 255));
    SDL_SetSurfaceRLE(cells, 0);
    ok = true;
  }
  ~SdlFrame() {
    for (SDL_Surface* s : {screen, background, cells})
      if (s) SDL_FreeSurface(s);
  }
  void Draw() {
    SDL_BlitSurface(background, nullptr, screen, nullptr);
    for (int k = 0; k < 600; ++k) {
      SDL_Rect src{(k % 10) * 32, (k / 10 % 2) * 32, 32, 32},
          dst{AnchorLayout::BlockX(k), AnchorLayout::BlockY(k), 32, 32};
      SDL_BlitSurface(cells, &src, screen, &dst);
    }
    for (int k = 0; k < 60; ++k) {
      SDL_Rect src{(k % 10) * 32, 32, 32, 32}, dst{AnchorLayout::SpriteX(k), AnchorLayout::SpriteY(k), 32, 32};
      SDL_BlitSurface(cells, &src, screen, &dst);
    }
    for (int k = 0; k < 20; ++k) {
      SDL_Rect src{(k % 10) * 32, 0, 32, 32}, dst{AnchorLayout::StretchX(k), AnchorLayout::StretchY(k), 48, 48};
      SDL_BlitScaled(cells, &src, screen, &dst);
    }
    SDL_Rect bar{0, 460, 640, 20};
    SDL_FillRect(screen, &bar, SDL_MapRGB(screen->format, 20, 20, 80));
  }
  SDL_Surface *screen = nullptr, *background = nullptr, *cells = nullptr;
  bool ok = false;
};

// The same frame drawn by one of our renderers.
struct DdFrame {
  DdFrame() {
    for (int i = 1; i < 256; ++i) g_Palette[i] = PALETTEENTRY{BYTE(i * 37), BYTE(i * 91 + 40), BYTE(255 - i), 0};
    if (g_nBpp == 8 && g_lpDDPalette) g_lpDDPalette->SetEntries(0, 256, g_Palette);
    DDSetTransmit(255, 0, 255);
    ok = DDCreateSurface(&background, 640, 480, 0, 0, 0, nullptr, 0) &&
         DDCreateSurface(&cells, 320, 64, 1, 0, 0, nullptr, 0);
    if (!ok) return;
    // Pictures of the same shapes, in palette numbers (8-bit page screens
    // draw palette numbers; the others the palette's colours).
    for (int y = 0; y < 480; y += 16)
      for (int x = 0; x < 640; x += 16) DDFillRect(&background, x, y, 16, 16, DWORD(1 + (x / 16 + y / 16) % 50));
    DDFill(&cells, 0);
    for (int c = 0; c < 20; ++c) {
      const int x = (c % 10) * 32, y = (c / 10) * 32;
      DDFillRect(&cells, x + 2, y + 2, 28, 28, DWORD(60 + c * 9));
      DDFillRect(&cells, x + 8, y + 8, 4, 4, 0);
    }
  }
  ~DdFrame() {
    DDReleaseSurface(&background);
    DDReleaseSurface(&cells);
  }
  void Draw() {
    DDSURFACEDATA* bb = &g_BackBuffer;
    DDBeginBatch(1);
    DDSetBatchOrder(&background);
    DDSetBatchOrder(&cells);
    DDBlt(bb, 0, 0, 640, 480, &background, 0, 0, 0);
    for (int k = 0; k < 600; ++k)
      DDBlt(bb, AnchorLayout::BlockX(k), AnchorLayout::BlockY(k), 32, 32, &cells, (k % 10) * 32, (k / 10 % 2) * 32, 1);
    for (int k = 0; k < 60; ++k)
      DDBlt(bb, AnchorLayout::SpriteX(k), AnchorLayout::SpriteY(k), 32, 32, &cells, (k % 10) * 32, 32, 1);
    for (int k = 0; k < 20; ++k)
      DDStretchBlt(bb, AnchorLayout::StretchX(k), AnchorLayout::StretchY(k), 48, 48, &cells, (k % 10) * 32, 0, 32, 32,
                   1);
    DDEndBatch();
    DDFillRect(bb, 0, 460, 640, 20, 3);
  }
  DDSURFACEDATA background{}, cells{};
  bool ok = false;
};

// ---- instructions counted by callgrind ------------------------------------------------
//
// The anchor frame's time against SDL2's moved by a tenth from run to run on
// a loaded machine, more than its distance to the goal. So our drawer's work
// is judged against SDL2's on the instructions each executes for the frame
// (bench/instructions.h); the CPU time's ratio is printed beside.

// The frames counted for each drawer, after one drawn uncounted (a first
// call makes what the later ones reuse).
constexpr int kCountedFrames = 8;

// In the process under callgrind: the anchor frame of the renderer and depth
// given ("direct3D bpp"), drawn by SDL2 and by ours, each drawer's
// instructions dumped on their own (named "sdl2" and "ours").
int AnchorInstructionsJob(const char* arg) {
  int direct3D = 0, bpp = 0;
  if (std::sscanf(arg, "%d %d", &direct3D, &bpp) != 2) return 2;
  SdlFrame reference(bpp);
  Renderer r(direct3D, bpp);
  DdFrame frame;
  if (!reference.ok || !r.ok || !frame.ok) return 2;
  CALLGRIND_START_INSTRUMENTATION;
  reference.Draw();
  frame.Draw();
  auto count = [](const char* name, const std::function<void()>& draw) {
    CALLGRIND_TOGGLE_COLLECT;
    for (int k = 0; k < kCountedFrames; ++k) draw();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT(name);
  };
  count("sdl2", [&] { reference.Draw(); });
  count("ours", [&] { frame.Draw(); });
  return 0;
}

// Arguments: renderer (0 page, 1 scene) and depth. The goal is on the
// instructions' ratio; the CPU time's ratio (the fastest calls of both,
// and the median of the samples' own ratios) is printed beside.
void BM_AnchorFrame(benchmark::State& state) {
  const int direct3D = int(state.range(0)), bpp = int(state.range(1));
  Paired times;
  {
    SdlFrame reference(bpp);
    if (!reference.ok) return state.SkipWithError("no SDL surfaces");
    Renderer r(direct3D, bpp);
    if (!r.ok) return state.SkipWithError("no renderer");
    DdFrame frame;
    if (!frame.ok) return state.SkipWithError("no surfaces");
    times = TimesOf(
        state, [&] { reference.Draw(); }, [&] { frame.Draw(); });
  }
  state.counters["sdl2_us"] = times.referenceSeconds * 1e6;
  state.counters["x_sdl2_cpu"] = times.times;
  state.counters["x_sdl2_cpu_pair_median"] = times.pairMedian;
  const std::map<std::string, double> instructions = bench_instructions::Count(
      "anchor-instructions", std::to_string(direct3D) + " " + std::to_string(bpp), kCountedFrames);
  if (!instructions.count("sdl2") || !instructions.count("ours"))
    return state.SkipWithError("callgrind (valgrind) did not count the frames' instructions");
  const double ratio = instructions.at("ours") / instructions.at("sdl2");
  state.counters["sdl2_instructions"] = instructions.at("sdl2");
  state.counters["instructions"] = instructions.at("ours");
  state.counters["x_sdl2_instructions"] = ratio;
  bench_goals::LabelAtMost(state, "BM_AnchorFrame/" + std::to_string(direct3D) + "/" + std::to_string(bpp),
                           std::string(direct3D ? "scene " : "page ") + std::to_string(bpp) + " bits",
                           "x_sdl2_instructions", ratio, direct3D ? 0.5 : 0.25);
}
BENCHMARK(BM_AnchorFrame)
    ->Args({0, 8})
    ->Args({0, 16})
    ->Args({0, 32})
    ->Args({1, 16})
    ->Args({1, 32})
    ->Iterations(kPairedSamples)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

// The benchmarks, or with PLAYER_BENCH_JOB set, one job of a benchmark in
// this process (under callgrind).
int main(int argc, char** argv) {
  if (const char* job = std::getenv("PLAYER_BENCH_JOB")) {
    const char* arg = std::getenv("PLAYER_BENCH_ARG");
    return std::strcmp(job, "anchor-instructions") == 0 ? AnchorInstructionsJob(arg ? arg : "") : 2;
  }
  std::string filter = ".";
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0) filter = argv[i] + 19;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RegisterEffects();
  SampleEffects(filter);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
