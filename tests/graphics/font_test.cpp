// Text of the bitmap fonts: grid and proportional layout, glyph caches,
// digit strips, letters, panels and the restore of the caches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures.h"
#include "foundation/sjis_literal.h"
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

const auto& kGothic = "ＭＳ ゴシック"_sj;
const auto& kPGothic = "ＭＳ Ｐゴシック"_sj;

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
    const char* text = "日本語テキスト ABC xyz\nｶﾀｶﾅ 0123 (ok) ！？"_sj;
    Font& plain = NewFont(kGothic, 16, 16, 16, 241, 0);
    Font& cached = NewFont(kGothic, 16, 16, 16, 241, 1, panel);
    Font& prop = NewFont(kPGothic, 16, 0, 20, 242, 0);
    Font& small = NewFont(kGothic, 9, 10, 10, 240, 1);
    Font& large = NewFont(kGothic, 30, 32, 32, 242, 0);
    plain.Draw(&g_BackBuffer, 8, 8, text);
    cached.Draw(&g_BackBuffer, 8, 48, text);
    prop.Draw(&g_BackBuffer, 8, 88, "プロポーショナル Proportional\n二行目 line two"_sj);
    small.Draw(&g_BackBuffer, 8, 136, "SCORE 00123 ﾊｲｽｺｱ 残り"_sj);
    large.Draw(&g_BackBuffer, 260, 130, "大字A"_sj);

    Font* strips[1] = {&cached};
    DDSURFACEDATA* digits = &(surfaces_.emplace_back(std::make_unique<Surface>())->sd);
    DDFILEDATA record{};
    record.bColorKey = 1;
    FONTSPEC desc{};
    desc.nSpacing = 16;
    desc.nLineHeight = 16;
    ASSERT_EQ(CreateDigitSurfaces(digits, &record, 1, strips[0], &desc), 1);
    EXPECT_EQ(digits->nWidth, 160);
    DDBlt(&g_BackBuffer, 8, 152, 160, 16, digits, 0, 0, 1);

    cached.DrawInBox(&g_BackBuffer, 8, 184, 0, 0, "パネル Panel"_sj, 4);
    cached.DrawInBoxF(&g_BackBuffer, 200, 184, 0, 0, "%d点\n%s"_sj, 1234, "ﾃﾞﾝ"_sj);
    fx::ExpectMatchesGolden(std::string("font_") + m.name, Shown(480, 240), 480, 240);
    fonts_.clear();
    surfaces_.clear();
    DDRelease();
  }
}

// The grid extents: the longest line in characters (a double-byte
// character or a half-width kana counts one) times the spacing, and the
// lines times the line height; lines of any length.
TEST(FontMeasure, GridExtentsOfLinesOfAnyLength) {
  Font f;
  f.m_nSpacing = 8;
  f.m_nLineHeight = 12;
  const struct {
    std::string text;
    int cx, cy;
  } cases[] = {
      {"A\nBC", 16, 24}, {"", 0, 12}, {"漢字\nｱ"_sj, 16, 24}, {"\n", 0, 24}, {std::string(600, 'A'), 4800, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    const textdev::Extent e = f.MeasureLines(c.text.c_str());
    EXPECT_EQ(e.cx, c.cx);
    EXPECT_EQ(e.cy, c.cy);
  }
}

const fx::Mode& Dd32() { return fx::kModes[2]; }
const fx::Mode& D3d32() { return fx::kModes[4]; }

// Text drawn through the glyph caches is the text drawn by the text engine,
// for characters already in the caches, characters the cache learns, and
// characters that no longer fit in a full cache.
TEST_F(Fonts, CachedTextIsTheTextOfTheTextEngine) {
  const struct {
    int cell;
    const char* text;
  } cases[] = {
      {16, "ABC xyz 0123 {}\n日本語 ｶﾀｶﾅ ！？ 漢字"_sj},
      {200, "漢字か"_sj},  // a cache of a few cells, filled by the built-in list
  };
  for (const fx::Mode* m : {&Dd32(), &D3d32()}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(m->name) + " cell " + std::to_string(c.cell));
      ASSERT_TRUE(StartMode(*m));
      Font& plain = NewFont(kGothic, 16, c.cell, c.cell, 241, 0);
      Font& cached = NewFont(kGothic, 16, c.cell, c.cell, 241, 1);
      ASSERT_NE(cached.m_lpFastFont_FullAdd, nullptr);
      if (c.cell == 200) {
        ASSERT_LT(cached.m_lpFastFont_FullAdd->nCapacity, 40);
      }
      DDSURFACEDATA* a = NewSurface(640, 240, 0);
      DDSURFACEDATA* b = NewSurface(640, 240, 0);
      plain.Draw(a, 3, 5, c.text);
      cached.Draw(b, 3, 5, c.text);
      const std::vector<uint32_t> pa = fx::ReadSurface(a), pb = fx::ReadSurface(b);
      EXPECT_GT(CountPixelsUnlike(pa, pa[0]), 100);
      EXPECT_EQ(pa, pb);
      fonts_.clear();
      surfaces_.clear();
      DDRelease();
    }
  }
}

// The double-byte cache starts with the built-in list in its cells and
// learns a new character into the next cell, once; after a lost device or
// lost surfaces the caches are rebuilt from their lists with every glyph
// in the cell it had.
TEST_F(Fonts, CachesLearnCharactersAndSurviveARestore) {
  for (int mode = 1; mode < 5; ++mode) {
    const fx::Mode& m = fx::kModes[mode];
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(StartMode(m));
    Font& font = NewFont(kGothic, 16, 16, 16, 241, 1);
    FastFont* full = font.m_lpFastFont_FullAdd;
    FastFont* half = font.m_lpFastFont_Half;
    ASSERT_NE(full, nullptr);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(full->nColumns, 32);
    EXPECT_EQ(full->nRows, m.direct3D ? 32 : 30);
    ASSERT_EQ(full->nCount, 258);
    EXPECT_EQ(std::string(full->Glyphs.front().szChar), "０"_sj);
    EXPECT_EQ(std::string(full->Glyphs.back().szChar), "："_sj);

    DDSURFACEDATA* dst = NewSurface(320, 64, 1);
    font.Draw(dst, 0, 0, "漢字の熟語"_sj);
    font.Draw(dst, 0, 16, "漢字"_sj);
    ASSERT_EQ(full->nCount, 262);
    auto it = std::next(full->Glyphs.begin(), 258);
    for (const char* ch : {"漢"_sj, "字"_sj, "熟"_sj, "語"_sj}) {
      EXPECT_EQ(std::string(it->szChar), ch);
      EXPECT_EQ(it->x, (it->nCell % 32) * 16);
      EXPECT_EQ(it->y, (it->nCell / 32) * 16);
      ++it;
    }
    EXPECT_EQ(std::next(full->Glyphs.begin(), 258)->nCell, 258);

    const std::vector<uint32_t> halfBefore = fx::ReadSurface(&half->Surface);
    const std::vector<uint32_t> fullBefore = fx::ReadSurface(&full->Surface);
    const std::vector<uint32_t> textBefore = fx::ReadSurface(dst);
    // The loss: the glyph surfaces come back with other contents.
    for (FastFont* cache : {half, full}) {
      DDFillRectColor(&cache->Surface, 0, 0, cache->Surface.nWidth, cache->Surface.nHeight,
                      m.direct3D ? 0xFF204060u : 0x1234u);
      if (m.direct3D)
        cache->Surface.bLost = 1;
      else
        cache->Surface.lpDD->lpDDS->lost = true;
    }
    font.Restore();
    EXPECT_EQ(fx::ReadSurface(&half->Surface), halfBefore);
    EXPECT_EQ(fx::ReadSurface(&full->Surface), fullBefore);
    EXPECT_EQ(full->nCount, 262);
    EXPECT_EQ(half->Surface.bLost, 0);
    if (!m.direct3D) {
      EXPECT_FALSE(full->Surface.lpDD->lpDDS->lost);
    }
    DDFill(dst, 1);
    font.Draw(dst, 0, 0, "漢字の熟語"_sj);
    font.Draw(dst, 0, 16, "漢字"_sj);
    EXPECT_EQ(fx::ReadSurface(dst), textBefore);
    fonts_.clear();
    surfaces_.clear();
    DDRelease();
  }
}

// The proportional Gothic face moves brackets a quarter of the spacing to
// the right in their cell, unless glyphs are centred.
TEST_F(Fonts, BracketsOfTheProportionalFaceMoveAQuarterCell) {
  ASSERT_TRUE(StartMode(Dd32()));
  Font& font = NewFont(kPGothic, 16, 16, 16, 241, 0);
  auto draw = [&](const char* face, int centre, const char* text) {
    font.m_lpszFace = face;
    font.m_bCenter = centre;
    DDSURFACEDATA* s = NewSurface(48, 16, 0);
    font.Draw(s, 8, 0, text);
    return fx::ReadSurface(s);
  };
  for (const char* text : {"(", "）"_sj, "{"}) {
    SCOPED_TRACE(text);
    const std::vector<uint32_t> moved = draw(kPGothic, 0, text), plain = draw(kGothic, 0, text);
    ASSERT_GT(CountPixelsUnlike(plain, plain[0]), 0);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 44; ++x) EXPECT_EQ(moved[size_t(y) * 48 + x + 4], plain[size_t(y) * 48 + x]) << x << "," << y;
    EXPECT_EQ(draw(kPGothic, 1, text), draw(kGothic, 1, text));
  }
}

// Letters a-z come from the letter image, one cell each; the full-width
// space advances and draws nothing; without letters the glyphs are drawn.
TEST_F(Fonts, LettersFromTheLetterImageAndTheFullWidthSpace) {
  for (const fx::Mode* m : {&Dd32(), &D3d32()}) {
    SCOPED_TRACE(m->name);
    ASSERT_TRUE(StartMode(*m));
    for (int i = 0; i < 26; ++i) g_Palette[10 + i] = PALETTEENTRY{BYTE(i * 9), BYTE(200 - i * 5), 90, 0};
    DDSURFACEDATA* letters = NewSurface(26 * 16, 16, 0);
    for (int i = 0; i < 26; ++i) DDFillRect(letters, i * 16, 0, 16, 16, DWORD(10 + i));
    Font& font = NewFont(kGothic, 16, 16, 16, 241, 0, nullptr, letters);
    ASSERT_EQ(font.m_bLetters, 1);
    DDSURFACEDATA* s = NewSurface(48, 16, 0);
    const uint32_t empty = fx::ReadSurface(s)[0];
    font.Draw(s, 0, 0, "a　c"_sj);
    std::vector<uint32_t> px = fx::ReadSurface(s);
    auto rgb = [](int n) {
      return uint32_t(g_Palette[n].peRed) << 16 | g_Palette[n].peGreen << 8 | g_Palette[n].peBlue;
    };
    for (int y = 0; y < 16; ++y) {
      EXPECT_EQ(px[size_t(y) * 48 + 0], rgb(10));
      EXPECT_EQ(px[size_t(y) * 48 + 15], rgb(10));
      for (int x = 16; x < 32; ++x) EXPECT_EQ(px[size_t(y) * 48 + x], empty);
      EXPECT_EQ(px[size_t(y) * 48 + 32], rgb(12));
    }
    DDFill(s, 0);
    font.Draw(s, 0, 0, "a", 1);
    px = fx::ReadSurface(s);
    EXPECT_GT(CountPixelsUnlike(px, empty), 10);
    for (uint32_t p : px) EXPECT_NE(p, rgb(10));
    fonts_.clear();
    surfaces_.clear();
    DDRelease();
  }
}

// A box of measured size centred on the panel image (x = 10000): the text
// width plus the margin for DrawInBox, the text width alone for
// DrawInBoxF; the outline lies around the box.
TEST_F(Fonts, BoxesOfMeasuredSizeCentredOnThePanel) {
  ASSERT_TRUE(StartMode(Dd32()));
  DDSURFACEDATA* panel = NewSurface(320, 240, 2);
  Font& font = NewFont(kGothic, 16, 16, 16, 241, 1, panel);
  const uint32_t outline = 0xFFFFFF, background = 0x102060;
  const struct {
    bool formatted;
    int left, right;  // outline columns
  } cases[] = {{false, 133, 186}, {true, 135, 184}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formatted);
    DDSURFACEDATA* dst = NewSurface(320, 100, 1);
    if (c.formatted)
      font.DrawInBoxF(dst, 10000, 50, 0, 0, "%s", "ABC");
    else
      font.DrawInBox(dst, 10000, 50, 0, 0, "ABC", 4);
    const std::vector<uint32_t> px = fx::ReadSurface(dst);
    const size_t row = size_t(60) * 320;
    EXPECT_EQ(px[row + c.left - 1], background);
    EXPECT_EQ(px[row + c.left], outline);
    EXPECT_EQ(px[row + c.right], outline);
    EXPECT_EQ(px[row + c.right + 1], background);
    EXPECT_EQ(px[size_t(49) * 320 + c.left + 5], outline);
    EXPECT_EQ(px[size_t(66) * 320 + c.left + 5], outline);
  }
}

// Formatted text is drawn whole, however long it is.
TEST_F(Fonts, FormattedTextOfAnyLength) {
  ASSERT_TRUE(StartMode(Dd32()));
  Font& font = NewFont(kGothic, 16, 2, 16, 241, 0);
  DDSURFACEDATA* s = NewSurface(640, 16, 0);
  const uint32_t empty = fx::ReadSurface(s)[0];
  font.DrawF(s, 0, 0, "%s%s", std::string(280, ' ').c_str(), "W");
  const std::vector<uint32_t> px = fx::ReadSurface(s);
  int found = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 560; x < 580; ++x) found += px[size_t(y) * 640 + x] != empty;
  EXPECT_GT(found, 5);
}

// Text whose pen starts within a few characters of an end of an int (a
// status bar's place past 32 bits wraps there) draws nothing, in every mode
// and with every kind of font; its pen never steps past the end.
TEST_F(Fonts, TextAtTheEndsOfAnIntDrawsNothing) {
  constexpr int kMax = 0x7fffffff, kMin = -kMax - 1;
  const struct { int x, y; } places[] = {{kMax - 5, 5}, {5, kMax - 5}, {kMin, 5}, {5, kMin}};
  for (const fx::Mode& m : fx::kModes) {
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(StartMode(m));
    Font* fonts[] = {&NewFont(kGothic, 16, 16, 16, 241, 0), &NewFont(kGothic, 16, 16, 16, 241, 1),
                     &NewFont(kPGothic, 16, 0, 20, 242, 0)};
    DDSURFACEDATA* own = NewSurface(64, 32, 1);
    DDFill(&g_BackBuffer, 1);
    for (DDSURFACEDATA* dst : {&g_BackBuffer, own}) {
      const std::vector<uint32_t> before = fx::ReadSurface(dst);
      for (Font* font : fonts)
        for (const auto& p : places) {
          font->Draw(dst, p.x, p.y, "AB 日本\nCD"_sj);
          ASSERT_EQ(fx::ReadSurface(dst), before) << p.x << "," << p.y;
        }
    }
    fonts_.clear();
    surfaces_.clear();
    DDRelease();
  }
}

// Caches asked for without a spacing: the font is made without caches and
// says why; every creation enters the font in the font list, and a font
// leaves it when it goes.
TEST_F(Fonts, CachesWithoutSpacingAndTheFontList) {
  ASSERT_TRUE(StartMode(D3d32()));
  const size_t listed = g_FontList.size();
  {
    Font font;
    font.Create(kPGothic, 0, 16, 0, 20, 241, nullptr, 0, 0, nullptr, 1);
    EXPECT_EQ(font.m_bFast, 1);
    EXPECT_EQ(font.m_lpFastFont_Half, nullptr);
    EXPECT_EQ(font.m_lpFastFont_FullAdd, nullptr);
    EXPECT_TRUE(fx::Contains(fx::ReadLines("RE_Veri.txt"), "※フォントクラスで文字間が未設定！"_sj));
    // Its proportional text reaches the surface it is drawn on, and only
    // that one, though the cache setting skips the frame's own set-up.
    DDFill(&g_BackBuffer, 1);
    const std::vector<uint32_t> screen = fx::ReadSurface(&g_BackBuffer);
    DDSURFACEDATA* target = NewSurface(128, 40, 0);
    font.Draw(target, 0, 0, "二行の\nテキスト"_sj);
    const std::vector<uint32_t> drawn = fx::ReadSurface(target);
    int second = 0;
    for (size_t i = size_t(20) * 128; i < drawn.size(); ++i) second += drawn[i] != drawn[0];
    EXPECT_GT(second, 10);
    EXPECT_EQ(fx::ReadSurface(&g_BackBuffer), screen);
    font.Create(kGothic, 0, 16, 16, 16, 241, nullptr, 0, 0, nullptr, 1);
    EXPECT_NE(font.m_lpFastFont_FullAdd, nullptr);
    EXPECT_EQ(g_FontList.size(), listed + 2);
    EXPECT_EQ(g_FontList.back(), &font);
    font.Create(kGothic, 0, 16, 16, 16, 241, nullptr, 0, 0, nullptr, 0);
    EXPECT_EQ(font.m_lpFastFont_FullAdd, nullptr);
    // The text still reaches its surface.
    DDSURFACEDATA* s = NewSurface(64, 16, 0);
    font.Draw(s, 0, 0, "テスト"_sj);
    const std::vector<uint32_t> px = fx::ReadSurface(s);
    EXPECT_GT(CountPixelsUnlike(px, px[0]), 10);
  }
  EXPECT_EQ(g_FontList.size(), listed);
}

// A texture loaded from a file is no render target: text reaches it through
// the work surface, and the screen stays as it was.
TEST_F(Fonts, TextOnATextureThatIsNoRenderTarget) {
  ASSERT_TRUE(StartMode(D3d32()));
  fx::BmpPlan bmp;
  bmp.width = 64;
  bmp.height = 16;
  bmp.pixel = [](int, int) { return 0x204060u; };
  fx::WriteFile("pic.bmp", fx::MakeBmp(bmp));
  surfaces_.push_back(std::make_unique<Surface>());
  DDSURFACEDATA* pic = &surfaces_.back()->sd;
  ASSERT_EQ(DDCreateSurfaceFromFile(pic, "pic.bmp", 1, 32, 0, 0, nullptr, 0, 0, 0, 0), 0);
  ASSERT_EQ(pic->lpDT->bRenderTarget, 0);
  Font& font = NewFont(kGothic, 16, 16, 16, 241, 0);
  DDFill(&g_BackBuffer, 1);
  const std::vector<uint32_t> screen = fx::ReadSurface(&g_BackBuffer);
  font.Draw(pic, 0, 0, "文字"_sj);
  const std::vector<uint32_t> px = fx::ReadSurface(pic);
  const uint32_t text = 0xFFE040;
  int found = 0;
  for (uint32_t p : px) found += p == text;
  EXPECT_GT(found, 10);
  EXPECT_EQ(px[size_t(15) * 64 + 63], 0x204060u);
  EXPECT_EQ(fx::ReadSurface(&g_BackBuffer), screen);
}

// With centred glyphs, a character learned by the double-byte cache stands
// where the rebuild after a restore puts it.
TEST_F(Fonts, LearnedCentredGlyphsKeepTheirPlaceThroughARestore) {
  for (const fx::Mode* m : {&Dd32(), &D3d32()}) {
    SCOPED_TRACE(m->name);
    ASSERT_TRUE(StartMode(*m));
    Font& font = NewFont(kGothic, 9, 10, 10, 241, 1);
    font.m_bCenter = 1;
    DDSURFACEDATA* dst = NewSurface(64, 10, 0);
    font.Draw(dst, 0, 0, "漢"_sj);
    FastFont* full = font.m_lpFastFont_FullAdd;
    ASSERT_EQ(full->nCount, 259);
    const FastFont::Glyph& g = full->Glyphs.back();
    auto cell = [&] {
      const std::vector<uint32_t> px = fx::ReadSurface(&full->Surface);
      std::vector<uint32_t> out;
      for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) out.push_back(px[size_t(g.y + y) * full->Surface.nWidth + g.x + x]);
      return out;
    };
    const std::vector<uint32_t> learned = cell();
    EXPECT_GT(CountPixelsUnlike(learned, learned[0]), 5);
    DDFill(&full->Surface, 0);
    if (m->direct3D)
      full->Surface.bLost = 1;
    else
      full->Surface.lpDD->lpDDS->lost = true;
    font.Restore();
    EXPECT_EQ(cell(), learned);
    fonts_.clear();
    surfaces_.clear();
    DDRelease();
  }
}

}  // namespace
