// Numbers, waves, splits, turns, bursts, circles and sheet text in every
// mode against reference images; fades frame by frame in every mode; the
// palette arithmetic behind them.
#include <gtest/gtest.h>

#include <cstring>

#include "fixtures.h"
#include "graphics/dd_composite.h"
#include "platform/display.h"

using fx::GraphicsTest;

namespace {

// A 64 x 48 picture: four quarters of their own colour, a grid line every
// 8 pixels, a diagonal and a transparent hole in the middle.
uint32_t PicturePixel(int x, int y) {
  const int dx = x - 32, dy = y - 24;
  if (dx * dx + dy * dy < 36) return 0;
  if (x == y) return 255;
  if (x % 8 == 0 || y % 8 == 0) return 200;
  return uint32_t((x < 32 ? 40 : 80) + (y < 24 ? 0 : 80));
}

// A 128 x 128 sheet of 16 x 16 cells of 8 x 8: the cell of code c shows the
// bits of its column as rows 1, 3, 5, 7 and the bits of its row as columns
// 1, 3, 5, 7, on a transparent ground.
uint32_t SheetPixel(int x, int y) {
  const int column = x / 8, row = y / 8, px = x % 8, py = y % 8;
  if (py % 2 == 1 && (column >> (py / 2)) & 1) return 30;
  if (px % 2 == 1 && (row >> (px / 2)) & 1) return 170;
  if (px == 0 && py == 0) return 255;
  return 0;
}

void WriteFiles() {
  fx::WriteIndexedBmp("bmp/Picture.bmp", 64, 48, PicturePixel);
  fx::WriteIndexedBmp("bmp/Sheet.bmp", 128, 128, SheetPixel);
}

// A renderer with the palette, the transparent colour, the picture and the
// sheet.
class Canvas {
 public:
  explicit Canvas(const fx::Mode& m) : mode(m) {}
  ~Canvas() {
    DDReleaseSurface(&sheet);
    DDReleaseSurface(&pic);
    DDRelease();
  }
  ::testing::AssertionResult Begin() {
    WriteFiles();
    if (!fx::Start(mode)) return ::testing::AssertionFailure() << "no start";
    if (auto r = fx::UsePaletteBmp(); !r) return r;
    if (DDCreateSurfaceFromFile(&pic, "bmp\\Picture.bmp", 1, g_nBpp, 0, 0, nullptr, 0, 0, 0, 0) ||
        DDCreateSurfaceFromFile(&sheet, "bmp\\Sheet.bmp", 1, g_nBpp, 0, 0, nullptr, 0, 0, 0, 0))
      return ::testing::AssertionFailure() << "surfaces";
    return ::testing::AssertionSuccess();
  }
  const fx::Mode& mode;
  DDSURFACEDATA pic{}, sheet{};
};

DDSURFACEDATA* const BB = &g_BackBuffer;
constexpr uint32_t kGround = 250;

std::vector<uint32_t> Region(const std::vector<uint32_t>& frame, int x, int y, int w, int h) {
  std::vector<uint32_t> out;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) out.push_back(frame[size_t(j) * 640 + i]);
  return out;
}

bool IsGround(const std::vector<uint32_t>& frame, int x, int y, int w, int h) {
  const uint32_t ground = frame[size_t(y) * 640 + x];
  for (uint32_t p : Region(frame, x, y, w, h))
    if (p != ground) return false;
  return true;
}

}  // namespace

class Composite : public GraphicsTest {};

// The fade angles of a renderer last as long as the process: a test of the
// fades first finishes those an earlier test left under way (on the
// renderer begun).
void FinishFadesUnderWay() {
  DDFadeOut(g_ScreenPalette, 0, 255, 0, 0, 0, 10.0, g_Palette, TRUE);
  DDFadeIn(g_ScreenPalette, 0, 255, 0, 0, 0, 10.0, g_Palette, TRUE);
}

// Every distortion with its size and angle edge cases, numbers, text and
// circles, in every mode; plus what a picture alone does not pin: the
// cases that draw nothing, and pieces that must equal plain blits.
TEST_F(Composite, DistortionsNumbersTextAndCirclesInEveryMode) {
  std::vector<uint32_t> frames[5];
  for (const fx::Mode& m : fx::kModes) {
    SCOPED_TRACE(m.name);
    Canvas c(m);
    ASSERT_TRUE(c.Begin());
    DDSURFACEDATA* pic = &c.pic;
    DDFill(BB, kGround);
    // Waves: columns, rows, one band wider than the picture, no amplitude,
    // a remainder band and a negative amplitude, band 0 (nothing), and one
    // column a band.
    DDBltWave(BB, 10, 10, 64, 48, 1, 6.0, 0, 4, pic, 0, 0, 1, TRUE);
    DDBltWave(BB, 90, 10, 64, 48, 2, 10.0, 90, 3, pic, 0, 0, 1, FALSE);
    DDBltWave(BB, 170, 10, 64, 48, 1, 5.0, 0, 100, pic, 0, 0, 1, TRUE);
    DDBltWave(BB, 250, 10, 64, 48, 3, 0.0, 30, 4, pic, 0, 0, 1, TRUE);
    DDBltWave(BB, 330, 10, 64, 48, 1, -8.0, 0, 5, pic, 0, 0, 1, FALSE);
    DDBltWave(BB, 410, 10, 64, 48, 1, 8.0, 0, 0, pic, 0, 0, 1, TRUE);
    DDBltWave(BB, 490, 10, 64, 48, 3, 4.0, 45, 1, pic, 0, 0, 1, TRUE);
    // Splits: columns, rows, band 0 (a plain blit), a remainder that is
    // left out, a band wider than the picture and a negative band (nothing).
    DDBltSplit(BB, 10, 90, 64, 48, 8, 4, pic, 0, 0, 1, TRUE);
    DDBltSplit(BB, 90, 90, 64, 48, 6, 5, pic, 0, 0, 1, FALSE);
    DDBltSplit(BB, 170, 90, 64, 48, 0, 9, pic, 0, 0, 1, TRUE);
    DDBltSplit(BB, 250, 90, 64, 48, 10, 3, pic, 0, 0, 1, TRUE);
    DDBltSplit(BB, 330, 90, 64, 48, 100, 3, pic, 0, 0, 1, TRUE);
    DDBltSplit(BB, 410, 90, 64, 48, -4, 3, pic, 0, 0, 1, TRUE);
    DDBlt(BB, 490, 90, 64, 48, pic, 0, 0, 1);
    // Turns about the vertical axis: full front, narrowing, narrowest,
    // the back at its narrowest, widening, full back, the front again at
    // its narrowest; about the horizontal axis; then the cases that draw
    // nothing: sides below 2 and an unknown direction.
    const int steps[] = {0, 10, 31, 32, 48, 64, 96};
    for (int i = 0; i < 7; ++i)
      DDBltTurn(BB, 10 + i * 70, 170, 64, 48, pic, 0, 0, &c.sheet, 0, 0, 64, 48, 1, steps[i], 0);
    const int vsteps[] = {0, 12, 23, 30};
    for (int i = 0; i < 4; ++i)
      DDBltTurn(BB, 10 + i * 70, 230, 64, 48, pic, 0, 0, &c.sheet, 0, 0, 64, 48, 1, vsteps[i], 1);
    DDBltTurn(BB, 290, 230, 1, 48, pic, 0, 0, &c.sheet, 0, 0, 64, 48, 1, 5, 0);
    DDBltTurn(BB, 300, 230, 64, 1, pic, 0, 0, &c.sheet, 0, 0, 64, 48, 1, 5, 1);
    DDBltTurn(BB, 370, 230, 64, 48, pic, 0, 0, &c.sheet, 0, 0, 64, 48, 1, 0, 2);
    DDBltTurn(BB, 440, 230, 0, 0, pic, 0, 0, &c.sheet, 0, 0, 64, 48, 1, 0, 0);
    // Bursts: apart by 0, 6 and -4 (overlapping), and an odd size whose
    // last column and row are left out.
    DDBltBurst(BB, 20, 300, 64, 48, pic, 0, 0, 0, 1);
    DDBltBurst(BB, 110, 300, 64, 48, pic, 0, 0, 6, 1);
    DDBltBurst(BB, 200, 300, 64, 48, pic, 0, 0, -4, 1);
    DDBltBurst(BB, 290, 300, 63, 47, pic, 0, 0, 5, 1);
    // Numbers from the sheet's row of digits.
    DDDrawNumber(BB, 380, 300, 8, 8, &c.sheet, 0, 24, 1, 7, 3, FALSE);
    DDDrawNumber(BB, 380, 312, 8, 8, &c.sheet, 0, 24, 1, 7, 3, TRUE);
    DDDrawNumber(BB, 380, 324, 8, 8, &c.sheet, 0, 24, 1, 2147483647, 0, FALSE);
    DDDrawNumber(BB, 380, 336, 8, 8, &c.sheet, 0, 24, 1, 0, 1, FALSE);
    DDDrawNumber(BB, 380, 348, 8, 8, &c.sheet, 0, 24, 1, -45, 4, FALSE);
    DDBlt(BB, 480, 300, 8, 8, &c.sheet, 56, 24, 1);  // the cell of 7
    // Text: a line feed, the half-width katakana rows and a wrap at the
    // right edge of the screen.
    DDTextOut(BB, 10, 380, 8, 8, &c.sheet, "AB\nC");
    DDTextOut(BB, 40, 380, 8, 8, &c.sheet, "\xA6\xAF\xB0\xBF\xC0\xCF\xD0\xDD");
    DDPrintf(BB, 608, 380, 8, 8, &c.sheet, "%s%d", "xyz", 42);
    DDTextOut(BB, 120, 380, 8, 8, &c.sheet, "C");
    DDTextOut(BB, 130, 380, 8, 8, &c.sheet, "2");
    DDBlt(BB, 140, 380, 8, 8, &c.sheet, 6 * 8, 0, 1);       // the cell of 0xA6
    DDBlt(BB, 150, 380, 8, 8, &c.sheet, 13 * 8, 9 * 8, 1);  // the cell of 0xDD
    // Circles: radius 0 (nothing), 1, 5, 20, and circles cut by the
    // screen's edges.
    DDCircle(BB, 20, 440, 0, 255);
    DDCircle(BB, 40, 440, 1, 255);
    DDCircle(BB, 70, 440, 5, 255);
    DDCircle(BB, 120, 440, 20, 30);
    DDCircle(BB, 200, 470, 20, 30);
    DDCircle(BB, 2, 420, 12, 170);
    DDCircle(BB, 636, 440, 10, 170);
    const std::vector<uint32_t> f = fx::ExpectPresentedFrameMatchesGolden(std::string("composite_") + m.name);
    ASSERT_EQ(f.size(), size_t(640 * 480));

    EXPECT_TRUE(IsGround(f, 410, 0, 70, 80)) << "wave of band 0";
    EXPECT_EQ(Region(f, 250, 10, 64, 48), Region(f, 490, 90, 64, 48)) << "wave without amplitude";
    EXPECT_EQ(Region(f, 170, 90, 64, 48), Region(f, 490, 90, 64, 48)) << "split of band 0";
    EXPECT_TRUE(IsGround(f, 310, 80, 10, 70)) << "split remainder";
    EXPECT_TRUE(IsGround(f, 325, 80, 160, 70)) << "split wider than the picture, negative band";
    EXPECT_EQ(Region(f, 10, 170, 64, 48), Region(f, 490, 90, 64, 48)) << "turn at step 0";
    EXPECT_TRUE(IsGround(f, 285, 225, 250, 60)) << "turns that draw nothing";
    EXPECT_EQ(Region(f, 20, 300, 64, 48), Region(f, 490, 90, 64, 48)) << "burst at distance 0";
    // 7 in three cells: two empty cells, then the digit; centred: one.
    EXPECT_TRUE(IsGround(f, 380, 300, 16, 8));
    EXPECT_EQ(Region(f, 396, 300, 8, 8), Region(f, 480, 300, 8, 8));
    EXPECT_TRUE(IsGround(f, 380, 312, 8, 8));
    EXPECT_EQ(Region(f, 388, 312, 8, 8), Region(f, 480, 300, 8, 8));
    // C after the line feed starts the next row at x.
    EXPECT_EQ(Region(f, 10, 388, 8, 8), Region(f, 120, 380, 8, 8));
    EXPECT_EQ(Region(f, 40, 380, 8, 8), Region(f, 140, 380, 8, 8));
    EXPECT_EQ(Region(f, 96, 380, 8, 8), Region(f, 150, 380, 8, 8));
    // The first band of the first wave: 6 sin(22.5 degrees) = 2.3 rows down.
    EXPECT_EQ(Region(f, 10, 12, 4, 48), Region(f, 490, 90, 4, 48));
    // The fifth byte from x 608 no longer fits the screen: next row at x.
    EXPECT_EQ(Region(f, 608, 388, 8, 8), Region(f, 130, 380, 8, 8));
    EXPECT_FALSE(IsGround(f, 632, 380, 8, 8));
    frames[&m - fx::kModes] = f;
  }
  // The 8-bit page draws the same picture as the 32-bit one.
  EXPECT_EQ(frames[0], frames[2]);
}

TEST_F(Composite, PaletteFadeAndRotation) {
  PALETTEENTRY src[256], out[256];
  for (int i = 0; i < 256; ++i) src[i] = PALETTEENTRY{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
  std::memset(out, 7, sizeof out);
  DDPalFade(out, 10, 20, 128, 0, 0, 0, src);
  EXPECT_EQ(out[20].peRed, 10);  // 20 halved
  EXPECT_EQ(out[10].peGreen, (255 - 10) / 2);
  EXPECT_EQ(out[15].peFlags, PC_RESERVED);
  EXPECT_EQ(out[9].peRed, 7);  // outside the range: untouched
  EXPECT_EQ(out[21].peRed, 7);
  PALETTEENTRY e[1] = {{200, 0, 0, 0}};
  DDPalFade(e, 0, 0, 128, 0, 0, 0, e);
  EXPECT_EQ(e[0].peRed, 100);
  DDPalFade(out, 0, 255, 256, 9, 9, 9, src);
  EXPECT_EQ(out[77].peRed, 77);  // level 256: the source
  DDPalFade(out, 0, 255, 0, 9, 8, 7, src);
  EXPECT_EQ(out[77].peRed, 9);  // level 0: the colour
  EXPECT_EQ(out[77].peBlue, 7);
  DDPalFade(out, -5, 300, 0, 1, 1, 1, src);  // cut to the palette
  EXPECT_EQ(out[255].peRed, 1);

  const int saved = g_nBpp;
  g_nBpp = 8;
  DDPalRotate(out, 10, 19, 1, 0, src);
  EXPECT_EQ(out[10].peRed, 19);
  for (int i = 11; i <= 19; ++i) EXPECT_EQ(out[i].peRed, i - 1);
  EXPECT_EQ(out[9].peRed, 9);
  EXPECT_EQ(out[20].peRed, 20);
  DDPalRotate(out, 10, 19, 1, 1, src);
  EXPECT_EQ(out[19].peRed, 10);
  EXPECT_EQ(out[10].peRed, 11);
  DDPalRotate(out, 10, 19, 13, 0, src);  // 13 turns are 3
  EXPECT_EQ(out[13].peRed, 10);
  DDPalRotate(out, 10, 19, 1, 5, src);  // other directions: the copy
  EXPECT_EQ(out[10].peRed, 10);
  DDPalRotate(out, 0, 255, 1, 0, src);
  EXPECT_EQ(out[0].peRed, 255);
  g_nBpp = 24;
  std::memset(out, 7, sizeof out);
  DDPalRotate(out, 10, 19, 1, 0, src);
  EXPECT_EQ(out[10].peRed, 7);  // nothing at 24 bits
  g_nBpp = saved;
}

// Fade-out and fade-in, frame by frame, in every mode: the 8-bit page
// through the palette, 16 and 32 bits mixing a copy of the screen with the
// colour, the scene renderer by a black overlay. Each mode's frames are put
// together at a quarter of their size into one reference image.
TEST_F(Composite, FadeSequencesInEveryMode) {
  for (const fx::Mode& m : fx::kModes) {
    SCOPED_TRACE(m.name);
    Canvas c(m);
    ASSERT_TRUE(c.Begin());
    FinishFadesUnderWay();
    auto drawScene = [&] {
      for (int i = 0; i < 8; ++i) DDFillRect(BB, i * 80, 0, 80, 480, DWORD(20 + i * 28));
      DDFillRect(BB, 0, 200, 640, 40, 255);
      DDStretchBlt(BB, 192, 144, 256, 192, &c.pic, 0, 0, 64, 48, 1);
    };
    std::vector<uint32_t> sheet(size_t(640) * 240, 0);
    auto present = [&] {
      std::vector<uint32_t> frame;
      int w = 0, h = 0;
      if (lpDTCon) {
        EXPECT_TRUE(DDPresent(60, 0, 0));
      } else {
        g_PrimarySD.lpDD->lpDDS->Flip();
      }
      EXPECT_TRUE(platform::GetLastPresentedFrame(frame, w, h));
      frame.resize(size_t(640) * 480);
      return frame;
    };
    auto keep = [&](int index) {
      const std::vector<uint32_t> frame = present();
      const int ox = (index % 4) * 160, oy = (index / 4) * 120;
      for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) sheet[size_t(oy + y) * 640 + ox + x] = frame[size_t(y * 4) * 640 + x * 4];
    };
    // Out to black by 30 degrees: 90, 60, 30, 0.
    int calls = 0;
    BOOL done = FALSE;
    while (!done && calls < 10) {
      drawScene();
      done = DDFadeOut(g_ScreenPalette, 0, 255, 0, 0, 0, 30.0, g_Palette, FALSE);
      keep(calls++);
    }
    EXPECT_EQ(calls, 4);
    // In from white (the scene renderer's overlay is black whatever the
    // colour): 0, 30, 60, 90.
    calls = 0;
    done = FALSE;
    while (!done && calls < 10) {
      drawScene();
      done = DDFadeIn(g_ScreenPalette, 0, 255, 255, 255, 255, 30.0, g_Palette, FALSE);
      keep(4 + calls++);
    }
    EXPECT_EQ(calls, 4);
    fx::ExpectMatchesGolden(std::string("fades_") + m.name, sheet, 640, 240);
    // The last frame of the fade-in is the scene itself (the 16-bit page
    // loses a step of every channel in its mix).
    drawScene();
    const std::vector<uint32_t> plain = present();
    if (m.bpp != 16 || m.direct3D) {
      for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x)
          ASSERT_EQ(sheet[size_t(120 + y) * 640 + 480 + x], plain[size_t(y * 4) * 640 + x * 4]) << x << "," << y;
    }
    if (m.bpp == 8 && !m.direct3D) {
      // The palette shown is the screen palette the fade left: the base.
      for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& e = g_lpDDPalette->Entries()[i];
        ASSERT_EQ(e.peRed, g_Palette[i].peRed) << i;
        ASSERT_EQ(e.peGreen, g_Palette[i].peGreen) << i;
        ASSERT_EQ(e.peBlue, g_Palette[i].peBlue) << i;
      }
    }
  }
}

// The angles: ten calls of step 10, the next fade starting afresh, the
// finish flag, and the two renderers keeping angles of their own.
TEST_F(Composite, FadeAnglesCountTheirCallsAndFinish) {
  for (const fx::Mode& m : {fx::kModes[2], fx::kModes[4]}) {
    SCOPED_TRACE(m.name);
    Canvas c(m);
    ASSERT_TRUE(c.Begin());
    FinishFadesUnderWay();
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < 9; ++i) EXPECT_FALSE(DDFadeOut(g_ScreenPalette, 0, 255, 10, 20, 30, 10.0, g_Palette, FALSE));
      EXPECT_TRUE(DDFadeOut(g_ScreenPalette, 0, 255, 10, 20, 30, 10.0, g_Palette, FALSE));
      if (!lpDTCon) {
        // The tenth frame is the fade colour everywhere.
        const std::vector<uint32_t> px = fx::ReadSurface(BB);
        for (size_t i = 0; i < px.size(); i += 997) ASSERT_EQ(px[i], 0x0A141Eu) << i;
      }
    }
    // A fade-in finished at once draws the picture unfaded and is done.
    DDFill(BB, 40);
    const std::vector<uint32_t> before = fx::ReadSurface(BB);
    EXPECT_TRUE(DDFadeIn(g_ScreenPalette, 0, 255, 0, 0, 0, 10.0, g_Palette, TRUE));
    EXPECT_EQ(fx::ReadSurface(BB), before);
    // Finishing in the middle of a fade-out ends it, and the next starts at
    // 90 again.
    EXPECT_FALSE(DDFadeOut(g_ScreenPalette, 0, 255, 0, 0, 0, 10.0, g_Palette, FALSE));
    EXPECT_TRUE(DDFadeOut(g_ScreenPalette, 0, 255, 0, 0, 0, 10.0, g_Palette, TRUE));
    for (int i = 0; i < 9; ++i) EXPECT_FALSE(DDFadeOut(g_ScreenPalette, 0, 255, 0, 0, 0, 10.0, g_Palette, FALSE));
    EXPECT_TRUE(DDFadeOut(g_ScreenPalette, 0, 255, 0, 0, 0, 10.0, g_Palette, FALSE));
  }
}

// The scene renderer's fade draws nothing and does not move on when the
// scene cannot begin.
TEST_F(Composite, SceneFadeFailsWithoutItsScene) {
  Canvas c(fx::kModes[4]);
  ASSERT_TRUE(c.Begin());
  FinishFadesUnderWay();
  DDFill(BB, 40);
  DDEndScene();
  const std::vector<uint32_t> before = fx::ReadSurface(BB);
  softdev::GetFaults().beginScene = 1;
  EXPECT_FALSE(DDFadeOut(g_ScreenPalette, 0, 255, 0, 0, 0, 90.0, g_Palette, FALSE));
  EXPECT_EQ(fx::ReadSurface(BB), before);
  // Still at 90: one frame at 90, then the end.
  EXPECT_FALSE(DDFadeOut(g_ScreenPalette, 0, 255, 0, 0, 0, 90.0, g_Palette, FALSE));
  EXPECT_EQ(fx::ReadSurface(BB), before);
  EXPECT_TRUE(DDFadeOut(g_ScreenPalette, 0, 255, 0, 0, 0, 90.0, g_Palette, FALSE));
  EXPECT_EQ(fx::ReadSurface(BB)[0], 0u);
}
