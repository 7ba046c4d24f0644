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
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "bench/effect_calls.h"
#include "bench/goals.h"
#include "bench/instructions.h"
#include "graphics/dd.h"
#include "graphics/dd_effects.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/image.h"

namespace {

using bench_effects::Renderer;

// Arguments of a benchmark run in every mode: renderer (0 page, 1 scene)
// and depth.
void EveryMode(benchmark::internal::Benchmark* b) {
  for (const auto& [direct3D, bpp] : {std::pair{0, 8}, {0, 16}, {0, 32}, {1, 16}, {1, 32}}) b->Args({direct3D, bpp});
}

// The pixels of one of our surfaces (the page renderer's surface, or the
// scene renderer's texture or target).
softdev::PixelSurface& PixelsOf(DDSURFACEDATA* sd) {
  return lpDTCon ? sd->lpDT->lpSurface->Pixels() : sd->lpDD->lpDDS->Pixels();
}

// What one of our pixels shows, 0x00RRGGBB (a palette number at 8 bits).
uint32_t RgbOf(softdev::Format format, uint32_t pixel) {
  return format == softdev::FMT_P8 ? pixel : softdev::ToArgb(format, pixel) & 0xFFFFFF;
}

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
BENCHMARK(BM_PlayFrame)->Apply(EveryMode)->Unit(benchmark::kMicrosecond);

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
// What the rounds found of one case: its fastest call in each round, and
// the pixels its first call drew (the destination's pixels it changed).
struct EffectSample {
  std::vector<double> roundFastest;
  long calls = 0;
  long pixelsDrawn = -1;
};

// The pixels of dst that one call of the case changes, from a destination
// cleared to black.
long PixelsDrawn(const EffectCase& c, Screen& s) {
  DDFillColor(&s.dst, lpDTCon ? 0xFF000000u : 0u);
  const softdev::PixelSurface& dst = PixelsOf(&s.dst);
  const std::vector<uint8_t> before(dst.Bits(), dst.Bits() + size_t(dst.Pitch()) * 480);
  c.call(&s.dst, &s.src, c.arg);
  long changed = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const size_t at = size_t(y) * dst.Pitch() + size_t(x) * 4;
      changed += std::memcmp(before.data() + at, dst.Bits() + at, 4) != 0;
    }
  return changed;
}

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
        if (sample.pixelsDrawn < 0) sample.pixelsDrawn = PixelsDrawn(*c, s);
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
  if (sample.pixelsDrawn <= 0) return state.SkipWithError("the effect drew no pixel of the screen");
  const double fastest = *std::min_element(sample.roundFastest.begin(), sample.roundFastest.end());
  for (auto _ : state) state.SetIterationTime(fastest);
  const double ms = fastest * 1000;
  state.counters["cpu_ms_fastest"] = ms;
  state.counters["cpu_ms_round_median"] = Median(sample.roundFastest) * 1000;
  state.counters["rounds"] = double(sample.roundFastest.size());
  state.counters["calls"] = double(sample.calls);
  state.counters["pixels_drawn"] = double(sample.pixelsDrawn);
  bench_goals::LabelAtMost(state, c.name,
                           std::string(c.direct3D ? "scene" : "page") + " 32 bits; drew " +
                               std::to_string(sample.pixelsDrawn) + " of the 640 x 480 pixels",
                           "cpu_ms_fastest", ms, 2);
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

// The figures of a call timed against its reference, named ref: the
// reference's fastest call, the ratio of the fastest calls (at most goal)
// and the median of the pairs' ratios; the label says what each side did.
void ReportPaired(benchmark::State& state, const std::string& benchmark, const std::string& ref, const Paired& times,
                  const std::string& sides, double goal) {
  state.counters[ref + "_us"] = times.referenceSeconds * 1e6;
  state.counters["x_" + ref] = times.times;
  state.counters["x_" + ref + "_pair_median"] = times.pairMedian;
  bench_goals::LabelAtMost(state, benchmark, sides, "x_" + ref, times.times, goal);
}

// The samples of a call against its reference (each sample four calls);
// a short run (PLAYER_BENCH_SHORT set, as the tests run the anchor frames)
// takes a few.
int PairedSamples() {
  static const int samples = std::getenv("PLAYER_BENCH_SHORT") ? 11 : 1001;
  return samples;
}

// A palette of distinct colours, none black, for the frames below;
// palette number 0 is magenta, the transparent colour at every depth.
void UseFramePalette() {
  g_Palette[0] = PALETTEENTRY{255, 0, 255, 0};
  for (int i = 1; i < 256; ++i) g_Palette[i] = PALETTEENTRY{BYTE(i * 37), BYTE(i * 91 + 40), BYTE(255 - i), 0};
  if (g_nBpp == 8 && g_lpDDPalette) g_lpDDPalette->SetEntries(0, 256, g_Palette);
}

// The references of the present and the fill: a memcpy and a memset of as
// many bytes as our frame holds. Each check says whether the last call
// did its whole frame.
struct MemoryFrame {
  explicit MemoryFrame(size_t size) : bytes(size), from(size), to(size) {
    for (size_t i = 0; i < size; ++i) from[i] = uint8_t(i * 7 + i / 640);
  }
  void Copy() {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  void Set() {
    std::memset(to.data(), value = (value + 1) & 255, bytes);
    benchmark::ClobberMemory();
  }
  bool Copied() const { return to == from; }
  bool AllSet() const {
    return std::all_of(to.begin(), to.end(), [&](uint8_t b) { return b == value; });
  }
  size_t bytes;
  std::vector<uint8_t> from, to;
  int value = 0;
};

// The back buffer's bytes: 640 x 480 pixels of the screen's depth.
size_t BackBufferBytes() { return size_t(640) * 480 * size_t(g_nBpp / 8); }

// The frame the present is timed on: blocks of 16 colours over a fill, in
// the back buffer of the renderer started.
void DrawPresentedFrame() {
  UseFramePalette();
  DDFill(&g_BackBuffer, 7);
  for (int k = 0; k < 16; ++k) DDFillRect(&g_BackBuffer, k * 40, k * 30, 40, 30, DWORD(20 + k * 13));
}

// Present of the back buffer: the scene renderer's present, the page
// renderer's windowed present (the back buffer copied to the front and
// shown).
void PresentBackBuffer() {
  if (lpDTCon) {
    DDPresent(0, 0, 0);
  } else {
    g_PrimarySD.lpDD->lpDDS->Pixels().CopyFrom(g_BackBuffer.lpDD->lpDDS->Pixels());
    g_PrimarySD.lpDD->lpDDS->Show();
  }
}

// The present against a memcpy of the back buffer's bytes. Before the
// timing, the frame the display received is compared with the back buffer,
// pixel by pixel. Arguments: renderer (0 page, 1 scene) and depth.
void BM_PresentFrame(benchmark::State& state) {
  const int direct3D = int(state.range(0)), bpp = int(state.range(1));
  Renderer r(direct3D, bpp);
  if (!r.ok) return state.SkipWithError("no renderer");
  DrawPresentedFrame();
  const softdev::PixelSurface& back = PixelsOf(&g_BackBuffer);
  std::vector<uint32_t> drawn, shown;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const uint32_t v = back.Get(x, y);
      const PALETTEENTRY& e = g_Palette[v & 255];
      drawn.push_back(back.GetFormat() == softdev::FMT_P8
                          ? uint32_t(e.peRed) << 16 | uint32_t(e.peGreen) << 8 | e.peBlue
                          : RgbOf(back.GetFormat(), v));
    }
  PresentBackBuffer();
  int w = 0, h = 0;
  if (!platform::GetLastPresentedFrame(shown, w, h) || shown != drawn)
    return state.SkipWithError("the display did not receive the back buffer's frame");
  MemoryFrame reference(BackBufferBytes());
  reference.Copy();
  if (!reference.Copied()) return state.SkipWithError("memcpy did not copy the frame");
  const Paired times = TimesOf(
      state, [&] { reference.Copy(); }, PresentBackBuffer);
  ReportPaired(state, "BM_PresentFrame/" + std::to_string(direct3D) + "/" + std::to_string(bpp), "memcpy", times,
               std::string(direct3D ? "scene " : "page ") + std::to_string(bpp) + " bits; memcpy of " +
                   std::to_string(reference.bytes) +
                   " bytes against the 640 x 480 frame copied and handed to the display (checked)",
               bench_goals::kPresentTimesMemcpy);
}
BENCHMARK(BM_PresentFrame)->Apply(EveryMode)->Iterations(PairedSamples())->Unit(benchmark::kMicrosecond);

// A full-screen fill of the back buffer against a memset of the same
// bytes. Before the timing, every pixel of the back buffer filled over
// another colour is compared with the colour it was filled with, and
// every byte the memset set with its value.
void BM_FillFrame(benchmark::State& state) {
  Renderer r(int(state.range(0)), int(state.range(1)));
  if (!r.ok) return state.SkipWithError("no renderer");
  DWORD colour = 1;
  auto fill = [&] { DDFill(&g_BackBuffer, colour = colour % 200 + 1); };
  UseFramePalette();
  fill();
  fill();  // over another colour
  const softdev::PixelSurface& back = PixelsOf(&g_BackBuffer);
  const uint32_t device = PalNumToRGB(colour);
  const uint32_t want = lpDTCon ? softdev::FromArgb(back.GetFormat(), device) : device;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if (RgbOf(back.GetFormat(), back.Get(x, y)) != RgbOf(back.GetFormat(), want))
        return state.SkipWithError("the fill left a pixel of the back buffer another colour");
  MemoryFrame reference(BackBufferBytes());
  reference.Set();
  if (!reference.AllSet()) return state.SkipWithError("memset did not set the frame");
  const Paired times = TimesOf(
      state, [&] { reference.Set(); }, fill);
  ReportPaired(
      state, "BM_FillFrame/" + std::to_string(state.range(0)) + "/" + std::to_string(state.range(1)), "memset", times,
      std::string(state.range(0) ? "scene " : "page ") + std::to_string(state.range(1)) + " bits; memset of " +
          std::to_string(reference.bytes) + " bytes against a fill of the 640 x 480 back buffer (both checked)",
      2);
}
BENCHMARK(BM_FillFrame)->Apply(EveryMode)->Iterations(PairedSamples())->Unit(benchmark::kMicrosecond);

// ---- the anchor frame -----------------------------------------------------------------
//
// A 640 x 480 background, 600 keyed 32 x 32 blocks, 60 keyed sprites, 20
// keyed sprites stretched from 32 to 48 and a 640 x 20 bar, drawn by one of
// our renderers and by SDL2's software blitters from the same pictures.
// Before any figure is taken both frames are drawn and compared pixel by
// pixel; a call of SDL2's that fails ends the benchmark with an error.

// Positions of the frame's pieces (the same for every drawer).
struct AnchorLayout {
  static int BlockX(int k) { return (k % 20) * 32; }
  static int BlockY(int k) { return (k / 20 % 15) * 32; }
  static int SpriteX(int k) { return (k * 97) % 600; }
  static int SpriteY(int k) { return (k * 53) % 440; }
  static int StretchX(int k) { return (k * 131) % 580; }
  static int StretchY(int k) { return (k * 71) % 420; }
  static constexpr int kStretched = 48;
  static constexpr int kBarColour = 3;  // palette number
};

// The frame drawn by one of our renderers.
struct DdFrame {
  DdFrame() {
    UseFramePalette();
    DDSetTransmit(255, 0, 255);
    ok = DDCreateSurface(&background, 640, 480, 0, 0, 0, nullptr, 0) &&
         DDCreateSurface(&cells, 320, 64, 1, 0, 0, nullptr, 0);
    if (!ok) return;
    // Pictures in palette numbers (8-bit page screens draw palette
    // numbers; the others the palette's colours).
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
      DDStretchBlt(bb, AnchorLayout::StretchX(k), AnchorLayout::StretchY(k), AnchorLayout::kStretched,
                   AnchorLayout::kStretched, &cells, (k % 10) * 32, 0, 32, 32, 1);
    DDEndBatch();
    DDFillRect(bb, 0, 460, 640, 20, AnchorLayout::kBarColour);
  }
  DDSURFACEDATA background{}, cells{};
  bool ok = false;
};

// SDL2's software blitters drawing the same frame on surfaces of the
// screen's format, from copies of our renderer's pictures. SDL2 has no
// keyed stretch onto an 8-bit surface (SDL_BlitScaled answers "Blit
// combination not supported" and draws nothing), so at 8 bits each sprite
// is stretched without its key into a scratch surface (SDL_SoftStretch),
// which a keyed SDL_BlitSurface then draws.
struct SdlFrame {
  // Made after ours, from its pictures; error says what failed.
  SdlFrame(int bpp, DdFrame& ours) {
    format = bpp == 32 ? SDL_PIXELFORMAT_XRGB8888 : bpp == 16 ? SDL_PIXELFORMAT_RGB565 : SDL_PIXELFORMAT_INDEX8;
    screen = Made(SDL_CreateRGBSurfaceWithFormat(0, 640, 480, bpp, format), "SDL_CreateRGBSurfaceWithFormat");
    if (bpp == 8)
      scratch = Made(SDL_CreateRGBSurfaceWithFormat(0, AnchorLayout::kStretched, AnchorLayout::kStretched, 8, format),
                     "SDL_CreateRGBSurfaceWithFormat");
    if (!error.empty()) return;
    if (bpp == 8) {
      SDL_Color colours[256];
      for (int i = 0; i < 256; ++i)
        colours[i] = SDL_Color{g_Palette[i].peRed, g_Palette[i].peGreen, g_Palette[i].peBlue, 255};
      for (SDL_Surface* s : {screen, scratch})
        Check(SDL_SetPaletteColors(s->format->palette, colours, 0, 256), "SDL_SetPaletteColors");
    }
    background = CopyOf(&ours.background);
    cells = CopyOf(&ours.cells);
    if (!error.empty()) return;
    // The bar's colour as our renderer draws palette number kBarColour.
    const DWORD bar = PalNumToRGB(AnchorLayout::kBarColour);
    barColour = bpp == 8  ? bar
                : lpDTCon ? SDL_MapRGB(screen->format, Uint8(bar >> 16), Uint8(bar >> 8), Uint8(bar))
                          : MapRgb(RgbOf(PixelsOf(&g_BackBuffer).GetFormat(), bar));
    if (scratch) Check(SDL_SetColorKey(scratch, SDL_TRUE, key), "SDL_SetColorKey");
    Check(SDL_SetColorKey(cells, SDL_TRUE, key), "SDL_SetColorKey");
    Check(SDL_SetSurfaceRLE(cells, 0), "SDL_SetSurfaceRLE");
  }
  ~SdlFrame() {
    for (SDL_Surface* s : {screen, scratch, background, cells})
      if (s) SDL_FreeSurface(s);
  }
  // Draws the frame; false (error set) when a call of SDL2's failed.
  bool Draw() {
    bool drawn = Check(SDL_BlitSurface(background, nullptr, screen, nullptr), "SDL_BlitSurface");
    for (int k = 0; k < 600; ++k) {
      SDL_Rect src{(k % 10) * 32, (k / 10 % 2) * 32, 32, 32},
          dst{AnchorLayout::BlockX(k), AnchorLayout::BlockY(k), 32, 32};
      drawn &= Check(SDL_BlitSurface(cells, &src, screen, &dst), "SDL_BlitSurface");
    }
    for (int k = 0; k < 60; ++k) {
      SDL_Rect src{(k % 10) * 32, 32, 32, 32}, dst{AnchorLayout::SpriteX(k), AnchorLayout::SpriteY(k), 32, 32};
      drawn &= Check(SDL_BlitSurface(cells, &src, screen, &dst), "SDL_BlitSurface");
    }
    for (int k = 0; k < 20; ++k) {
      SDL_Rect src{(k % 10) * 32, 0, 32, 32},
          dst{AnchorLayout::StretchX(k), AnchorLayout::StretchY(k), AnchorLayout::kStretched, AnchorLayout::kStretched};
      if (scratch) {
        drawn &= Check(SDL_SoftStretch(cells, &src, scratch, nullptr), "SDL_SoftStretch");
        drawn &= Check(SDL_BlitSurface(scratch, nullptr, screen, &dst), "SDL_BlitSurface");
      } else {
        drawn &= Check(SDL_BlitScaled(cells, &src, screen, &dst), "SDL_BlitScaled");
      }
    }
    SDL_Rect bar{0, 460, 640, 20};
    drawn &= Check(SDL_FillRect(screen, &bar, barColour), "SDL_FillRect");
    return drawn;
  }
  // What the screen shows, 0x00RRGGBB (palette numbers at 8 bits).
  Uint32 Shown(int x, int y) const {
    const Uint8* row = static_cast<const Uint8*>(screen->pixels) + y * screen->pitch;
    if (format == SDL_PIXELFORMAT_INDEX8) return row[x];
    Uint32 p = 0;
    std::memcpy(&p, row + x * screen->format->BytesPerPixel, screen->format->BytesPerPixel);
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(p, screen->format, &r, &g, &b);
    return Uint32(r) << 16 | Uint32(g) << 8 | b;
  }
  // 0x00RRGGBB as the screen's pixel value.
  Uint32 MapRgb(uint32_t rgb) const {
    return SDL_MapRGB(screen->format, Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb));
  }

  Uint32 format = 0;
  SDL_Surface *screen = nullptr, *scratch = nullptr, *background = nullptr, *cells = nullptr;
  Uint32 key = 0, barColour = 0;
  std::string error;  // the first call of SDL2's that failed

 private:
  bool Check(int result, const char* call) {
    if (result == 0) return true;
    if (error.empty()) error = std::string(call) + " failed: " + SDL_GetError();
    return false;
  }
  SDL_Surface* Made(SDL_Surface* s, const char* call) {
    if (!s) Check(-1, call);
    return s;
  }
  // A surface of the screen's format with the pixels of one of ours; its
  // transparent pixels become the key (palette number g_dwTransmit at 8
  // bits, magenta otherwise), which no other pixel may be.
  SDL_Surface* CopyOf(DDSURFACEDATA* sd) {
    if (!screen) return nullptr;
    softdev::PixelSurface& p = PixelsOf(sd);
    const bool indexed = format == SDL_PIXELFORMAT_INDEX8;
    key = indexed ? Uint32(g_dwTransmit) : MapRgb(0xFF00FF);
    SDL_Surface* copy =
        Made(SDL_CreateRGBSurfaceWithFormat(0, p.Width(), p.Height(), indexed ? 8 : 32,
                                            indexed ? SDL_PIXELFORMAT_INDEX8 : SDL_PIXELFORMAT_XRGB8888),
             "SDL_CreateRGBSurfaceWithFormat");
    if (!copy) return nullptr;
    if (indexed) Check(SDL_SetSurfacePalette(copy, screen->format->palette), "SDL_SetSurfacePalette");
    for (int y = 0; y < p.Height(); ++y)
      for (int x = 0; x < p.Width(); ++x) {
        const uint32_t v = p.Get(x, y);
        const bool transparent = DDIsTransparentPixel(v);
        const Uint32 rgb = transparent ? (indexed ? key : 0xFF00FF) : RgbOf(p.GetFormat(), v);
        if (!transparent && (indexed ? rgb == key : MapRgb(rgb) == key)) {
          Check(-1, "a picture's copy (an opaque pixel of the key colour)");
          break;
        }
        Uint8* row = static_cast<Uint8*>(copy->pixels) + y * copy->pitch;
        if (indexed)
          row[x] = Uint8(rgb);
        else
          std::memcpy(row + x * 4, &rgb, 4);
      }
    if (indexed) return copy;
    SDL_Surface* converted = Made(SDL_ConvertSurfaceFormat(copy, format, 0), "SDL_ConvertSurfaceFormat");
    SDL_FreeSurface(copy);
    return converted;
  }
};

// Draws both frames once and compares what each shows, pixel by pixel:
// ours as presented, SDL2's screen (at 16 bits our colours as SDL2's
// screen holds them). No pixel may differ: the scene renderer's quad
// samples a stretch at pixel centres, (2k + 1) * 32 / 96, where SDL2 and
// the page renderer take k * 32 / 48, but the two differ only at odd
// columns and rows, and every edge of the cells' pictures lies on an even
// one. Returns what differs, or an empty text.
std::string CompareAnchorFrames(DdFrame& ours, SdlFrame& reference) {
  if (!reference.Draw()) return reference.error;
  ours.Draw();
  if (lpDTCon) {
    if (!DDPresent(0, 0, 0)) return "our frame was not presented";
  } else if (g_PrimarySD.lpDD->lpDDS->Flip() != softdev::OK) {
    return "our frame was not presented";
  }
  std::vector<uint32_t> shown;
  int w = 0, h = 0;
  if (!platform::GetLastPresentedFrame(shown, w, h) || w != 640 || h != 480) return "no 640 x 480 frame presented";
  const bool indexed = reference.format == SDL_PIXELFORMAT_INDEX8;
  int differ = 0, first = -1;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      uint32_t mine = shown[size_t(y) * 640 + x];
      Uint32 theirs = reference.Shown(x, y);
      if (indexed) {
        const SDL_Color& c = reference.screen->format->palette->colors[theirs];
        theirs = Uint32(c.r) << 16 | Uint32(c.g) << 8 | c.b;
      } else {
        Uint8 r = 0, g = 0, b = 0;
        SDL_GetRGB(reference.MapRgb(mine), reference.screen->format, &r, &g, &b);
        mine = Uint32(r) << 16 | Uint32(g) << 8 | b;
      }
      if (mine == theirs) continue;
      if (differ++ == 0) first = y * 640 + x;
    }
  if (differ == 0) return "";
  char text[160];
  std::snprintf(text, sizeof text, "SDL2's frame and ours differ in %d pixels, the first at (%d, %d)", differ,
                first % 640, first / 640);
  return text;
}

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
// instructions dumped on their own (named "sdl2" and "ours"). A call of
// SDL2's that fails fails the job.
int AnchorInstructionsJob(const char* arg) {
  int direct3D = 0, bpp = 0;
  if (std::sscanf(arg, "%d %d", &direct3D, &bpp) != 2) return 2;
  Renderer r(direct3D, bpp);
  DdFrame frame;
  if (!r.ok || !frame.ok) return 2;
  SdlFrame reference(bpp, frame);
  if (!reference.error.empty()) return 2;
  CALLGRIND_START_INSTRUMENTATION;
  bool drawn = reference.Draw();
  frame.Draw();
  auto count = [](const char* name, const std::function<void()>& draw) {
    CALLGRIND_TOGGLE_COLLECT;
    for (int k = 0; k < kCountedFrames; ++k) draw();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT(name);
  };
  count("sdl2", [&] { drawn &= reference.Draw(); });
  count("ours", [&] { frame.Draw(); });
  return drawn ? 0 : 2;
}

// Arguments: renderer (0 page, 1 scene) and depth. Both frames are drawn
// and compared first (CompareAnchorFrames). The goal is on the
// instructions' ratio; the CPU time's ratio (the fastest calls of both,
// and the median of the samples' own ratios) is printed beside.
void BM_AnchorFrame(benchmark::State& state) {
  const int direct3D = int(state.range(0)), bpp = int(state.range(1));
  Paired times;
  {
    Renderer r(direct3D, bpp);
    if (!r.ok) return state.SkipWithError("no renderer");
    DdFrame frame;
    if (!frame.ok) return state.SkipWithError("no surfaces");
    SdlFrame reference(bpp, frame);
    if (!reference.error.empty()) return state.SkipWithError(reference.error.c_str());
    const std::string differ = CompareAnchorFrames(frame, reference);
    if (!differ.empty()) return state.SkipWithError(differ.c_str());
    bool drawn = true;
    times = TimesOf(
        state, [&] { drawn &= reference.Draw(); }, [&] { frame.Draw(); });
    if (!drawn) return state.SkipWithError(reference.error.c_str());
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
  // What each side drew, before the goal.
  const std::string sides =
      std::string(direct3D ? "scene " : "page ") + std::to_string(bpp) +
      " bits; frames equal in every pixel; SDL2 stretches by " +
      (bpp == 8 ? "SDL_SoftStretch into a scratch surface and a keyed SDL_BlitSurface" : "a keyed SDL_BlitScaled");
  const std::string name = "BM_AnchorFrame/" + std::to_string(direct3D) + "/" + std::to_string(bpp);
  std::string goals = bench_goals::AtMost(name, "x_sdl2_instructions", ratio, direct3D ? 0.5 : 0.25);
  if (direct3D && bpp == 32)
    goals += "; " + bench_goals::AtMost(name, "instructions", instructions.at("ours"),
                                        bench_goals::kSceneAnchorFrameInstructions);
  state.SetLabel(sides + "; " + goals);
}
BENCHMARK(BM_AnchorFrame)->Apply(EveryMode)->Iterations(PairedSamples())->Unit(benchmark::kMicrosecond);

// ---- the keyed stretch against the keyed copy ---------------------------------------
//
// The page device's keyed copy of a 32 x 32 sprite and its keyed stretch
// to 48 x 48, each done kKeyedCalls times onto a 640 x 480 surface: the
// instructions each takes a destination pixel, counted by callgrind.

constexpr int kKeyedCalls = 60;

// In the process under callgrind: the copies and the stretches at the depth
// given, dumped as "copy" and "stretch".
int KeyedInstructionsJob(const char* arg) {
  const int bpp = std::atoi(arg);
  softdev::PageDevice device;
  softdev::PageSurface* made[2] = {};
  if (device.SetDisplayMode(640, 480, bpp) != softdev::OK ||
      device.CreateSurface(320, 64, false, &made[0]) != softdev::OK ||
      device.CreateSurface(640, 480, false, &made[1]) != softdev::OK)
    return 2;
  std::unique_ptr<softdev::PageSurface> cells(made[0]), screen(made[1]);
  // Sprites with a transparent border and a hole, as the anchor frame's.
  cells->SetColorKey(0);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 320; ++x) {
      const int cx = x % 32, cy = y % 32;
      const bool clear = cx < 2 || cy < 2 || cx > 29 || cy > 29 || (cx >= 8 && cx < 12 && cy >= 8 && cy < 12);
      cells->Pixels().Set(x, y, clear ? 0u : 0x10203u * uint32_t(1 + x / 32 + y / 32 * 10));
    }
  auto draw = [&](int size) {
    for (int k = 0; k < kKeyedCalls; ++k) {
      const softdev::Rect from{(k % 10) * 32, (k / 10 % 2) * 32, (k % 10) * 32 + 32, (k / 10 % 2) * 32 + 32};
      const softdev::Rect to{(k * 131) % 580, (k * 71) % 420, (k * 131) % 580 + size, (k * 71) % 420 + size};
      screen->Blt(&to, cells.get(), &from, softdev::BLT_KEYSRC);
    }
  };
  CALLGRIND_START_INSTRUMENTATION;
  draw(32);
  draw(48);
  auto count = [](const char* name, const std::function<void()>& work) {
    CALLGRIND_TOGGLE_COLLECT;
    work();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT(name);
  };
  count("copy", [&] { draw(32); });
  count("stretch", [&] { draw(48); });
  return 0;
}

// Argument: depth. The instructions a destination pixel of the keyed
// stretch against those of the keyed copy.
void BM_KeyedStretch(benchmark::State& state) {
  const int bpp = int(state.range(0));
  for (auto _ : state) {
  }
  const std::map<std::string, double> per = bench_instructions::Count("keyed-instructions", std::to_string(bpp), 1);
  if (!per.count("copy") || !per.count("stretch"))
    return state.SkipWithError("callgrind (valgrind) did not count the blits' instructions");
  const double copy = per.at("copy") / (kKeyedCalls * 32.0 * 32.0),
               stretch = per.at("stretch") / (kKeyedCalls * 48.0 * 48.0);
  state.counters["copy_instructions_per_pixel"] = copy;
  state.counters["stretch_instructions_per_pixel"] = stretch;
  state.counters["x_copy"] = stretch / copy;
  bench_goals::LabelAtMost(state, "BM_KeyedStretch/" + std::to_string(bpp),
                           "page " + std::to_string(bpp) + " bits; " + std::to_string(kKeyedCalls) +
                               " keyed copies of 32 x 32 and as many keyed stretches to 48 x 48",
                           "x_copy", stretch / copy, bench_goals::kKeyedStretchTimesCopy);
}
BENCHMARK(BM_KeyedStretch)->Arg(8)->Arg(16)->Arg(32)->Iterations(1);

// ---- the present in instructions ---------------------------------------------------
//
// The present of the frame above against a memcpy of the back buffer's
// bytes, each done kPresentCalls times: the instructions counted by
// callgrind.

constexpr int kPresentCalls = 8;

// In the process under callgrind: the presents and the memcpys in the mode
// given ("renderer/depth"), dumped as "present" and "memcpy".
int PresentInstructionsJob(const char* arg) {
  int direct3D = 0, bpp = 0;
  if (std::sscanf(arg, "%d/%d", &direct3D, &bpp) != 2) return 2;
  Renderer r(direct3D, bpp);
  if (!r.ok) return 2;
  DrawPresentedFrame();
  MemoryFrame reference(BackBufferBytes());
  PresentBackBuffer();
  reference.Copy();
  CALLGRIND_START_INSTRUMENTATION;
  auto count = [](const char* name, const std::function<void()>& work) {
    CALLGRIND_TOGGLE_COLLECT;
    for (int k = 0; k < kPresentCalls; ++k) work();
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_DUMP_STATS_AT(name);
  };
  count("present", PresentBackBuffer);
  count("memcpy", [&] { reference.Copy(); });
  return 0;
}

// Arguments: renderer and depth. The instructions of a present against
// those of a memcpy of its frame's bytes.
void BM_PresentInstructions(benchmark::State& state) {
  const std::string mode = std::to_string(state.range(0)) + "/" + std::to_string(state.range(1));
  for (auto _ : state) {
  }
  const std::map<std::string, double> per = bench_instructions::Count("present-instructions", mode, kPresentCalls);
  if (!per.count("present") || !per.count("memcpy"))
    return state.SkipWithError("callgrind (valgrind) did not count the present's instructions");
  state.counters["present_instructions"] = per.at("present");
  state.counters["memcpy_instructions"] = per.at("memcpy");
  state.counters["x_memcpy"] = per.at("present") / per.at("memcpy");
  bench_goals::LabelAtMost(state, "BM_PresentInstructions/" + mode,
                           std::string(state.range(0) ? "scene " : "page ") + std::to_string(state.range(1)) +
                               " bits; the 640 x 480 frame presented against a memcpy of its bytes",
                           "x_memcpy", per.at("present") / per.at("memcpy"), bench_goals::kPresentTimesMemcpy);
}
BENCHMARK(BM_PresentInstructions)->Apply(EveryMode)->Iterations(1);

// ---- the effects on sprite-sized rectangles -----------------------------------------
//
// Every effect at every depth and renderer, on rectangles of a sprite's
// size and on the whole screen, counted by callgrind (bench/effect_calls.h):
// no call may take more instructions than at 1646dae
// (bench_goals::EffectInstructionsBefore).

// Arguments: renderer (0 page, 1 scene) and depth. Each call's
// instructions as a counter named "effect/size"; the label names those
// dearer than at 1646dae.
void BM_EffectInstructions(benchmark::State& state) {
  const int direct3D = int(state.range(0)), bpp = int(state.range(1));
  for (auto _ : state) {
  }
  const std::map<std::string, double> counted = bench_effects::CountEffects(direct3D, bpp);
  const std::string mode = std::string(direct3D ? "scene/" : "page/") + std::to_string(bpp) + "/";
  std::string dearer;
  for (const bench_effects::EffectRect& z : bench_effects::kEffectRects)
    for (const char* effect : bench_effects::kEffectNames) {
      const std::string name = std::string(effect) + "/" + z.name;
      if (!counted.count(name))
        return state.SkipWithError("callgrind (valgrind) did not count the effects' instructions");
      const double now = counted.at(name), before = bench_goals::EffectInstructionsBefore().at(mode + name);
      state.counters[name] = now;
      if (bench_goals::AtMost("BM_EffectInstructions/" + mode + name, "instructions", now, before).ends_with("MISSED"))
        dearer += (dearer.empty() ? "" : ", ") + name;
    }
  state.SetLabel(mode + " every effect at 16x16, 17x9, 32x32, 64x64 and the full screen; goal: instructions <= at " +
                 "1646dae" + (dearer.empty() ? "" : " MISSED by " + dearer));
}
BENCHMARK(BM_EffectInstructions)->Apply(EveryMode)->Iterations(1);

}  // namespace

// The benchmarks, or with PLAYER_BENCH_JOB set, one job of a benchmark in
// this process (under callgrind).
int main(int argc, char** argv) {
  if (const char* job = std::getenv("PLAYER_BENCH_JOB")) {
    const char* arg = std::getenv("PLAYER_BENCH_ARG");
    if (std::strcmp(job, "anchor-instructions") == 0) return AnchorInstructionsJob(arg ? arg : "");
    if (std::strcmp(job, "keyed-instructions") == 0) return KeyedInstructionsJob(arg ? arg : "");
    if (std::strcmp(job, bench_effects::kJob) == 0) return bench_effects::EffectInstructionsJob(arg ? arg : "");
    if (std::strcmp(job, "present-instructions") == 0) return PresentInstructionsJob(arg ? arg : "");
    return 2;
  }
  std::string filter = ".";
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_filter=", 19) == 0) filter = argv[i] + 19;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RegisterEffects();
  SampleEffects(filter);
  const int status = bench_goals::RunBenchmarks();
  benchmark::Shutdown();
  return status;
}
