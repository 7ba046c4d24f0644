// Text of the bitmap fonts: grid and proportional layout, glyph caches,
// digit strips, letters, panels and the restore of the caches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures.h"
#include "graphics/font.h"
#include "platform/display.h"

namespace {

class Fonts : public fx::GraphicsTest {
 protected:
  void TearDown() override {
    fonts_.clear();
    surfaces_.clear();
    fx::GraphicsTest::TearDown();
  }

  // Starts a mode with a small palette: 0 transparent magenta, 1 the
  // background, 2 the panel, 240 white outlines, 241 and 242 text colours.
  bool StartMode(const fx::Mode& m) {
    if (!fx::Start(m)) return false;
    auto set = [&](int n, int r, int g, int b) {
      g_Palette[n] = (m.bpp == 16 && !m.direct3D) ? PALETTEENTRY{BYTE(r >> 3), BYTE(g >> 2), BYTE(b >> 3), 0}
                                                  : PALETTEENTRY{BYTE(r), BYTE(g), BYTE(b), 0};
    };
    set(0, 255, 0, 255);
    set(1, 16, 32, 96);
    set(2, 40, 80, 40);
    set(240, 255, 255, 255);
    set(241, 255, 224, 64);
    set(242, 160, 255, 255);
    std::memcpy(g_ScreenPalette, g_Palette, sizeof g_Palette);
    if (m.bpp == 8) g_lpDDPalette->SetEntries(0, 256, g_Palette);
    if (m.bpp != 8) DDSetTransmit(255, 0, 255);
    return true;
  }

  Font& NewFont(const char* face, int height, int spacing, int lineHeight, int palNo, int fast,
                DDSURFACEDATA* panel = nullptr, DDSURFACEDATA* letters = nullptr) {
    fonts_.push_back(std::make_unique<Font>());
    fonts_.back()->Create(face, 0, height, spacing, lineHeight, palNo, panel, 1, 240, letters, fast);
    return *fonts_.back();
  }

  DDSURFACEDATA* NewSurface(int w, int h, DWORD palNum) {
    surfaces_.push_back(std::make_unique<Surface>());
    DDSURFACEDATA* s = &surfaces_.back()->sd;
    EXPECT_TRUE(DDCreateSurface(s, w, h, 1, 0, 0, nullptr, 0));
    DDFill(s, palNum);
    return s;
  }

  // What the screen shows of the rectangle (0, 0, w, h) after a present.
  static std::vector<uint32_t> Shown(int w, int h) {
    if (lpDTCon)
      EXPECT_TRUE(DDPresent(60, 0, 0));
    else
      EXPECT_EQ(g_PrimarySD.lpDD->lpDDS->Flip(), softdev::OK);
    std::vector<uint32_t> frame, out;
    int fw = 0, fh = 0;
    EXPECT_TRUE(platform::GetLastPresentedFrame(frame, fw, fh));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) out.push_back(y < fh && x < fw ? frame[size_t(y) * fw + x] : 0);
    return out;
  }

  struct Surface {
    DDSURFACEDATA sd{};
    ~Surface() { DDReleaseSurface(&sd); }
  };
  std::vector<std::unique_ptr<Font>> fonts_;
  std::vector<std::unique_ptr<Surface>> surfaces_;
};

const char kGothic[] = "ＭＳ ゴシック";
const char kPGothic[] = "ＭＳ Ｐゴシック";

// Columns of a surface (as 0x00RRGGBB rows) that hold any pixel other than
// the background.
int CountPixelsUnlike(const std::vector<uint32_t>& pixels, uint32_t background) {
  int n = 0;
  for (uint32_t p : pixels) n += p != background;
  return n;
}

// Every kind of text in one picture per mode: grid text with and without
// caches (Japanese, ASCII, half-width kana), proportional text of two
// lines, a small and a large grid font, a digit strip and two panels.
TEST_F(Fonts, TextOfEveryKindInEveryMode) {
  for (const fx::Mode& m : fx::kModes) {
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(StartMode(m));
    DDFill(&g_BackBuffer, 1);
    DDSURFACEDATA* panel = NewSurface(320, 240, 2);
    const char* text = "日本語テキスト ABC xyz\nｶﾀｶﾅ 0123 (ok) ！？";
    Font& plain = NewFont(kGothic, 16, 16, 16, 241, 0);
    Font& cached = NewFont(kGothic, 16, 16, 16, 241, 1, panel);
    Font& prop = NewFont(kPGothic, 16, 0, 20, 242, 0);
    Font& small = NewFont(kGothic, 9, 10, 10, 240, 1);
    Font& large = NewFont(kGothic, 30, 32, 32, 242, 0);
    plain.Draw(&g_BackBuffer, 8, 8, text);
    cached.Draw(&g_BackBuffer, 8, 48, text);
    prop.Draw(&g_BackBuffer, 8, 88, "プロポーショナル Proportional\n二行目 line two");
    small.Draw(&g_BackBuffer, 8, 136, "SCORE 00123 ﾊｲｽｺｱ 残り");
    large.Draw(&g_BackBuffer, 260, 130, "大字A");

    Font* strips[1] = {&cached};
    DDSURFACEDATA* digits = &(surfaces_.emplace_back(std::make_unique<Surface>())->sd);
    DDFILEDATA record{};
    record.bColorKey = 1;
    FONTSPEC spec{};
    spec.nSpacing = 16;
    spec.nLineHeight = 16;
    ASSERT_EQ(CreateDigitSurfaces(digits, &record, 1, strips[0], &spec), 1);
    EXPECT_EQ(digits->nWidth, 160);
    DDBlt(&g_BackBuffer, 8, 152, 160, 16, digits, 0, 0, 1);

    cached.DrawInBox(&g_BackBuffer, 8, 184, 0, 0, "パネル Panel", 4);
    cached.DrawInBoxF(&g_BackBuffer, 200, 184, 0, 0, "%d点\n%s", 1234, "ﾃﾞﾝ");
    fx::ExpectMatchesGolden(std::string("font_") + m.name, Shown(480, 240), 480, 240);
    fonts_.clear();
    surfaces_.clear();
    DDRelease();
  }
}

}  // namespace
