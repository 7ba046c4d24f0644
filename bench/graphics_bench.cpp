// Costs of the software renderers: locking a render target (a whole copy
// each way), making the palette-index map, reading a bitmap file, and
// presenting a frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "graphics/dd.h"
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

}  // namespace
