// Cost of text: a full screen of grid text (40 x 30 characters of Japanese,
// ASCII and half-width kana) drawn with warm glyph caches, and the same
// screen drawn by the text engine alone, in every mode.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/sjis_literal.h"
#include "graphics/font.h"
#include "platform/backend.h"

namespace {

struct Renderer {
  Renderer(int direct3D, int bpp) {
    platform::SetHeadless(true);
    ok = DDInit(direct3D, platform::WindowHandle{}, 640, 480, bpp, 1, 0, 1, 60, 1, nullptr, nullptr, 0) == TRUE;
    for (int i = 0; i < 256; ++i) g_Palette[i] = PALETTEENTRY{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
    if (ok && bpp == 8) g_lpDDPalette->SetEntries(0, 256, g_Palette);
  }
  ~Renderer() { DDRelease(); }
  bool ok;
};

// 30 lines of 40 characters: 20 double-byte and 20 single-byte each.
std::string Screen() {
  const std::string full = "日本語のテキストを画面いっぱいに表示する速さ"_sj;
  const std::string half = "ABCxyz0123 ｶﾀｶﾅ!?()"_sj;
  std::string text;
  for (int line = 0; line < 30; ++line) {
    if (line) text += '\n';
    text += full.substr(0, 40) + half;
  }
  return text;
}

void BM_FullScreenOfText(benchmark::State& state) {
  Renderer r(int(state.range(0)), int(state.range(1)));
  if (!r.ok) return state.SkipWithError("no renderer");
  const bool cached = state.range(2) != 0;
  {
    Font font;
    font.Create("ＭＳ ゴシック"_sj, 0, 16, 16, 16, 200, nullptr, 0, 0, nullptr, cached ? 1 : 0);
    const std::string text = Screen();
    font.Draw(&g_BackBuffer, 0, 0, text.c_str());  // the caches learn every character
    state.SetLabel(std::string(state.range(0) ? "scene " : "page ") + std::to_string(state.range(1)) + " bits" +
                   (cached ? ", warm caches" : ", text engine"));
    for (auto _ : state) font.Draw(&g_BackBuffer, 0, 0, text.c_str());
    state.SetItemsProcessed(state.iterations() * 1200);
  }
}
BENCHMARK(BM_FullScreenOfText)
    ->Args({0, 8, 1})
    ->Args({0, 16, 1})
    ->Args({0, 32, 1})
    ->Args({1, 16, 1})
    ->Args({1, 32, 1})
    ->Args({0, 32, 0})
    ->Args({1, 32, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
