// Blits, stretches, mirrors, clipping, fills, sprite batches and draw states
// in every mode, drawn into the back buffer, presented and compared with
// reference images; and the values behind them that a picture cannot pin.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>

#include "fixtures.h"
#include "foundation/log.h"
#include "foundation/sjis_literal.h"

using fx::GraphicsTest;

namespace {

// A 96 x 32 sheet of three 32 x 32 cells in palette indices; index 0 is the
// transparent colour. Cell 0: a round face looking right; cell 1: an arrow
// pointing right with a mark in its top-left corner; cell 2: an opaque
// block with a border.
uint32_t SheetPixel(int x, int y) {
  const int cell = x / 32, cx = x % 32;
  if (cell == 0) {
    const int dx = cx - 16, dy = y - 16, d2 = dx * dx + dy * dy;
    if (d2 > 13 * 13) return 0;
    if (d2 > 11 * 11) return 90;
    if ((cx - 21) * (cx - 21) + (y - 12) * (y - 12) <= 4) return 255;
    if (y == 21 && cx > 12 && cx < 24) return 30;
    return 200;
  }
  if (cell == 1) {
    if (cx < 4 && y < 4) return 130;
    if (y >= 13 && y <= 18 && cx >= 4 && cx < 20) return 60;
    const int half = cx >= 20 && cx < 30 ? 30 - cx : -1;
    if (half >= 0 && y >= 16 - half && y < 16 + half) return 170;
    return 0;
  }
  if (cx == 0 || y == 0 || cx == 31 || y == 31) return 255;
  return uint32_t(16 + cx / 4 + (y / 8) * 8);
}

// An opaque 32 x 32 tile: dark brown with an olive grid line on its top and
// left edges and a dot near its top-left corner.
uint32_t TilePixel(int x, int y) {
  if (x == 0 || y == 0) return 251;
  if (x >= 4 && x < 6 && y >= 4 && y < 6) return 251;
  return 250;
}

void WriteFiles() {
  fx::WriteFile("bmp/Palette.bmp", fx::MakePaletteBmp());
  fx::BmpPlan sheet;
  sheet.width = 96;
  sheet.height = 32;
  sheet.bitCount = 8;
  for (int i = 0; i < 256; ++i) sheet.colors.push_back(fx::PaletteColor(i));
  sheet.pixel = SheetPixel;
  fx::WriteFile("bmp/Sheet.bmp", fx::MakeBmp(sheet));
  fx::BmpPlan tile = sheet;
  tile.width = 32;
  tile.pixel = TilePixel;
  fx::WriteFile("bmp/Tile.bmp", fx::MakeBmp(tile));
}

// A renderer with the palette, the transparent colour of the palette
// bitmap, the sheet, its mirror image (an alias under the scene renderer),
// a system-memory copy of the sheet and the tile.
class Stage {
 public:
  explicit Stage(const fx::Mode& m) : mode(m) {}
  ~Stage() {
    for (DDSURFACEDATA* s : {&mirror, &sysSheet, &tile, &sheet}) DDReleaseSurface(s);
    DDRelease();
  }
  ::testing::AssertionResult Begin() {
    WriteFiles();
    if (!fx::Start(mode)) return ::testing::AssertionFailure() << "no start";
    if (!DDLoadPaletteFromFile(g_Palette, "bmp\\Palette.bmp")) return ::testing::AssertionFailure() << "palette";
    std::memcpy(g_ScreenPalette, g_Palette, sizeof g_Palette);
    if (g_nBpp == 8) g_lpDDPalette->SetEntries(0, 256, g_Palette);
    if (!DDSetTransmit("bmp\\Palette.bmp")) return ::testing::AssertionFailure() << "key";
    const int bpp = g_nBpp;
    if (DDCreateSurfaceFromFile(&sheet, "bmp\\Sheet.bmp", 1, bpp, 0, 0, nullptr, 0, 0, 0, 0) ||
        DDCreateSurfaceFromFile(&mirror, "bmp\\Sheet.bmp", 1, bpp, 0, 0, &sheet, 0, 32, 0, 0) ||
        DDCreateSurfaceFromFile(&sysSheet, "bmp\\Sheet.bmp", 1, bpp, 1, 1, nullptr, 0, 0, 0, 0) ||
        DDCreateSurfaceFromFile(&tile, "bmp\\Tile.bmp", 0, bpp, 0, 0, nullptr, 0, 0, 0, 0))
      return ::testing::AssertionFailure() << "surfaces";
    return ::testing::AssertionSuccess();
  }
  void TileBackground() {
    for (int y = 0; y < 480; y += 32)
      for (int x = 0; x < 640; x += 32) DDBlt(&g_BackBuffer, x, y, 32, 32, &tile, 0, 0, 0);
  }
  std::vector<uint32_t> Check(const std::string& name) {
    return fx::ExpectPresentedFrameMatchesGolden(name + "_" + mode.name);
  }

  const fx::Mode& mode;
  DDSURFACEDATA sheet{}, mirror{}, sysSheet{}, tile{};
};

DDSURFACEDATA* const BB = &g_BackBuffer;

}  // namespace

class Drawing : public GraphicsTest {};

// Keyed and unkeyed sprites, mirror images, stretches by the quad and by the
// pixel copy, and sprites cut at every edge of the screen.
TEST_F(Drawing, SpritesStretchesMirrorsAndClippingInEveryMode) {
  std::vector<uint32_t> frames[5];
  for (const fx::Mode& m : fx::kModes) {
    SCOPED_TRACE(m.name);
    Stage st(m);
    ASSERT_TRUE(st.Begin());
    st.TileBackground();
    // Row 1: the three cells keyed, the face unkeyed (its transparent
    // pixels show the transparent colour), the mirror image of face and
    // arrow, and the arrow read right to left (scene renderer only).
    for (int c = 0; c < 3; ++c) DDBlt(BB, 40 + c * 40, 40, 32, 32, &st.sheet, c * 32, 0, 1);
    DDBlt(BB, 160, 40, 32, 32, &st.sheet, 0, 0, 0);
    DDBlt(BB, 200, 40, 32, 32, &st.mirror, 0, 0, 1);
    DDBlt(BB, 240, 40, 32, 32, &st.mirror, 32, 0, 1);
    DDStretchBlt(BB, 280, 40, 32, 32, &st.sheet, 64, 0, -32, 32, 1);
    // Row 2: stretched arrows and faces, and the block stretched 3:2 from a
    // video texture (quad) and from system memory (pixel copy).
    DDStretchBlt(BB, 40, 100, 64, 64, &st.sheet, 32, 0, 32, 32, 1);
    DDStretchBlt(BB, 120, 100, 16, 16, &st.sheet, 32, 0, 32, 32, 1);
    DDStretchBlt(BB, 150, 100, 48, 24, &st.sheet, 32, 0, 32, 32, 1);
    DDStretchBlt(BB, 210, 100, 20, 40, &st.sheet, 0, 0, 32, 32, 1);
    DDStretchBlt(BB, 240, 100, 48, 48, &st.sheet, 64, 0, 32, 32, 1);
    DDStretchBlt(BB, 300, 100, 48, 48, &st.sysSheet, 64, 0, 32, 32, 1);
    DDStretchBlt(BB, 360, 100, 64, 32, &st.mirror, 32, 0, 32, 32, 1);
    // Row 3: source rectangles that start before the sheet.
    DDBlt(BB, 100, 200, 32, 32, &st.sheet, -5, 0, 1);
    DDBlt(BB, 140, 200, 32, 32, &st.sheet, 64, -7, 1);
    DDBlt(BB, 180, 200, 32, 32, &st.sheet, 80, 0, 1);  // runs past the sheet's right edge
    // Every edge and corner of the screen.
    const int spots[][2] = {{-10, 200}, {626, 200}, {300, -12}, {300, 466},
                            {-16, -16}, {624, -8},  {-8, 464},  {620, 460}};
    for (auto& p : spots) DDBlt(BB, p[0], p[1], 32, 32, &st.sheet, 0, 0, 1);
    DDStretchBlt(BB, -16, 300, 64, 64, &st.sheet, 64, 0, 32, 32, 1);
    DDStretchBlt(BB, 600, 300, 64, 64, &st.sheet, 64, 0, 32, 32, 1);
    DDStretchBlt(BB, 200, 450, 64, 64, &st.sheet, 32, 0, 32, 32, 1);
    DDStretchBlt(BB, 200, -40, 64, 64, &st.sheet, 32, 0, 32, 32, 1);
    // Wholly outside: nothing.
    DDBlt(BB, 700, 10, 32, 32, &st.sheet, 0, 0, 1);
    DDBlt(BB, 10, -40, 32, 32, &st.sheet, 0, 0, 1);
    frames[&m - fx::kModes] = st.Check("blits");
  }
  // The 8-bit page shows the same picture as the 32-bit one. The two
  // renderers at 32 bits differ only where the scene renderer reads a
  // source right to left and where the quad samples pixel centres on a
  // stretch that is not a whole multiple.
  EXPECT_EQ(frames[0], frames[2]);
  const int quadOnly[][4] = {
      {280, 40, 32, 32}, {120, 100, 16, 16}, {150, 100, 48, 24}, {210, 100, 20, 40}, {240, 100, 48, 48}};
  ASSERT_EQ(frames[2].size(), frames[4].size());
  int differ = 0, inside = 0;
  for (size_t i = 0; i < frames[2].size(); ++i) {
    const int x = int(i % 640), y = int(i / 640);
    bool allowed = false;
    for (auto& r : quadOnly) allowed |= x >= r[0] && x < r[0] + r[2] && y >= r[1] && y < r[1] + r[3];
    if (frames[2][i] == frames[4][i]) continue;
    ++(allowed ? inside : differ);
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(inside, 0);
}

// Fills by palette number and by device colour, cut at the edges, single
// pixels, the fill batch, and a keyed work surface cleared to its
// transparent colour and drawn over the screen.
TEST_F(Drawing, FillsInEveryMode) {
  for (const fx::Mode& m : fx::kModes) {
    SCOPED_TRACE(m.name);
    Stage st(m);
    ASSERT_TRUE(st.Begin());
    DDFill(BB, 3);
    for (int k = 0; k < 16; ++k) DDFillRect(BB, 20 + k * 20, 20, 16, 16, DWORD(k * 16 + 8));
    // Cut at each edge; the last two start before the screen and run past
    // its far edge.
    DDFillRect(BB, -4, 60, 10, 10, 100);
    DDFillRect(BB, 300, -4, 10, 10, 100);
    DDFillRect(BB, 634, 60, 10, 10, 100);
    DDFillRect(BB, 300, 474, 10, 10, 100);
    DDFillRect(BB, -20, 440, 700, 6, 150);
    DDFillRect(BB, 600, -10, 6, 500, 150);
    DDFillRect(BB, 10, 60, 0, 10, 100);  // empty
    for (int x = 20; x < 80; x += 2) DDPSet(BB, x, 100, 255);
    DDPSet(BB, -1, 100, 255);
    DDPSet(BB, 640, 100, 255);
    // Device colours: half-transparent red over the screen under the scene
    // renderer, a palette colour's pixel value under the page renderer.
    DDFillRectColor(BB, 100, 120, 80, 40, lpDTCon ? 0x80FF0000u : PalNumToRGB(40));
    DDFillRectColor(BB, 140, 140, 80, 40, lpDTCon ? 0xFF00FF00u : PalNumToRGB(80));
    // An outline of four fills collected into one batch.
    DDBeginFillBatch();
    DDFillRect(BB, 250, 120, 60, 2, 255);
    DDFillRect(BB, 250, 178, 60, 2, 255);
    DDFillRect(BB, 250, 120, 2, 60, 255);
    DDFillRect(BB, 308, 120, 2, 60, 255);
    DDEndFillBatch();
    // A keyed work surface: cleared to palette number 0 (transparent), a
    // bar and a sprite drawn into it, then the whole drawn keyed.
    DDSURFACEDATA work{};
    ASSERT_TRUE(DDCreateSurface(&work, 64, 64, 1, 0, 0, nullptr, 0));
    DDFill(&work, 0);
    DDFillRect(&work, 8, 8, 48, 8, 120);
    DDBlt(&work, 16, 24, 32, 32, &st.sheet, 0, 0, 1);
    for (int k = 0; k < 4; ++k) DDBlt(BB, 100 + k % 2 * 32, 200 + k / 2 * 32, 32, 32, &st.tile, 0, 0, 0);
    DDBlt(BB, 100, 200, 64, 64, &work, 0, 0, 1);
    // The same into a system-memory texture (pixel loops instead of quads).
    DDSURFACEDATA sys{};
    ASSERT_TRUE(DDCreateSurface(&sys, 64, 64, 1, 1, 1, nullptr, 0));
    DDFill(&sys, 0);
    DDFillRect(&sys, 8, 8, 48, 8, 120);
    DDFillRect(&sys, -8, 40, 100, 8, 60);
    DDBlt(&sys, 16, 24, 32, 32, &st.sheet, 0, 0, 1);
    for (int k = 0; k < 4; ++k) DDBlt(BB, 200 + k % 2 * 32, 200 + k / 2 * 32, 32, 32, &st.tile, 0, 0, 0);
    DDBlt(BB, 200, 200, 64, 64, &sys, 0, 0, 1);
    DDReleaseSurface(&work);
    DDReleaseSurface(&sys);
    st.Check("fills");
  }
}

// Sprite batches (ordered, in arrival order, suspended and nested) and the
// draw states of the scene renderer, which the page renderer ignores; the
// screen-colour operations of each renderer.
TEST_F(Drawing, BatchesDrawStatesAndColourOperationsInEveryMode) {
  for (const fx::Mode& m : fx::kModes) {
    SCOPED_TRACE(m.name);
    Stage st(m);
    ASSERT_TRUE(st.Begin());
    DDFill(BB, 9);
    DDSURFACEDATA* A = &st.sheet;  // the block cell
    DDSURFACEDATA* B = &st.tile;
    auto a = [&](int x, int y) { DDBlt(BB, x, y, 32, 32, A, 64, 0, 0); };
    auto b = [&](int x, int y) { DDBlt(BB, x, y, 32, 32, B, 0, 0, 0); };
    // Registrations A then B: B1, A1, B2, A2 are drawn A1, A2, B1, B2.
    DDBeginBatch(1);
    DDSetBatchOrder(A);
    DDSetBatchOrder(B);
    b(20, 20), a(28, 28), b(36, 36), a(44, 44);
    DDEndBatch();
    // No registrations: A1, B1, A2 are drawn A1, A2, B1.
    DDBeginBatch(1);
    a(120, 20), b(128, 28), a(136, 36);
    DDEndBatch();
    // Arrival order; a blit made while suspended draws at once, beneath.
    DDBeginBatch(0);
    b(220, 20), a(228, 28);
    DDSuspendBatch();
    b(236, 36);
    DDResumeBatch();
    a(244, 44);
    DDEndBatch();
    // An inner batch is drawn when it ends, before the outer one.
    DDBeginBatch(0);
    a(320, 20);
    DDBeginBatch(0);
    b(328, 28);
    DDEndBatch();
    a(336, 36);
    DDEndBatch();
    // An empty batch.
    DDBeginBatch(1);
    DDEndBatch();

    // Draw states: darkened, brightened, half transparent, a silhouette in
    // the vertex colour, and a run of green-tinted blits inside a batch.
    const DDDRAWPARAM dark{0xFF404040, D3DTOP_MODULATE}, bright{0xFF404040, D3DTOP_ADD},
        half{0x80FFFFFF, D3DTOP_MODULATE}, shadow{0xFFFF0000, D3DTOP_SELECTARG2};
    for (int x = 20; x < 240; x += 32) DDBlt(BB, x, 120, 32, 32, &st.tile, 0, 0, 0);
    DDBltEx(BB, 20, 120, 32, 32, &st.sheet, 0, 0, 1, &dark);
    DDBltEx(BB, 60, 120, 32, 32, &st.sheet, 0, 0, 1, &bright);
    DDSetAlphaOp(D3DTOP_MODULATE);
    DDBltEx(BB, 100, 120, 32, 32, &st.sheet, 0, 0, 1, &half);
    DDResetAlphaOp();
    DDBltEx(BB, 140, 120, 32, 32, &st.sheet, 0, 0, 1, &shadow);
    DDStretchBltEx(BB, 180, 120, 48, 32, &st.sheet, 32, 0, 32, 32, 1, &dark);
    DDBeginBatch(0);
    DDSetDiffuse(0xFF00FF00);
    for (int k = 0; k < 4; ++k) DDBlt(BB, 20 + k * 36, 170, 32, 32, &st.sheet, 32, 0, 1);
    DDResetDiffuse();
    DDBlt(BB, 164, 170, 32, 32, &st.sheet, 32, 0, 1);  // queued after the reset: plain
    DDEndBatch();

    // Screen-colour operations on a work copy: a fade toward red under the
    // page renderer, a red tint under the scene renderer; each renderer
    // only logs the other's.
    DDSURFACEDATA copy{}, work{};
    ASSERT_TRUE(DDCreateSurface(&copy, 96, 32, 0, 1, 0, nullptr, 0));
    ASSERT_TRUE(DDCreateSurface(&work, 96, 32, 0, 1, 0, nullptr, 0));
    for (DDSURFACEDATA* s : {&copy, &work}) {
      for (int x = 0; x < 96; x += 32) DDBlt(s, x, 0, 32, 32, &st.tile, 0, 0, 0);
      DDBlt(s, 0, 0, 96, 32, &st.sheet, 0, 0, 1);
    }
    EXPECT_TRUE(DDFade_UnPal(&work, 128, 255, 0, 0, &copy));
    EXPECT_EQ(DDChangeColor(&work, 0, 0, 1, 1, 128, 255, 0, 0), 1);
    DDBlt(BB, 20, 240, 96, 32, &copy, 0, 0, 0);
    DDBlt(BB, 20, 280, 96, 32, &work, 0, 0, 0);
    DDReleaseSurface(&copy);
    DDReleaseSurface(&work);
    st.Check("batches");
  }
}

// The screen-colour change draws the surface onto itself through a quad of
// vertex colour ((255 - alpha) << 24 | rgb), over the whole surface.
TEST_F(Drawing, ColourChangeModulatesTheWholeSurfaceByItself) {
  for (int mode : {3, 4}) {
    SCOPED_TRACE(fx::kModes[mode].name);
    ASSERT_TRUE(fx::Start(fx::kModes[mode]));
    DDSURFACEDATA s{};
    ASSERT_TRUE(DDCreateSurface(&s, 8, 4, 0, 0, 0, nullptr, 0));
    DDFillRectColor(&s, 0, 0, 8, 4, 0xFFFFFFFF);
    DDFillRectColor(&s, 0, 0, 4, 4, 0xFF476104);
    EXPECT_EQ(DDChangeColor(&s, 0, 0, 8, 4, 255, 255, 0, 0), 1);  // vertex alpha 0: unchanged
    auto px = fx::ReadSurface(&s);
    EXPECT_EQ(px[7], 0xFFFFFFu);
    EXPECT_EQ(DDChangeColor(&s, 1, 1, 1, 1, 128, 255, 0, 0), 1);  // half, whatever the rectangle
    px = fx::ReadSurface(&s);
    const uint32_t half = mode == 4 ? 0x473102u : 0x4A3100u;
    EXPECT_EQ(px[0], half) << std::hex << px[0];
    // The translucent draw blended the alpha too; an opaque white again,
    // then the full effect turns it red.
    DDFillRectColor(&s, 4, 0, 4, 4, 0xFFFFFFFF);
    EXPECT_EQ(DDChangeColor(&s, 0, 0, 1, 1, 0, 255, 0, 0), 1);
    px = fx::ReadSurface(&s);
    EXPECT_EQ(px[7], 0xFF0000u) << std::hex << px[7];
    DDReleaseSurface(&s);
    DDRelease();
  }
}

namespace {

// Writes pixel (x, y) of a 32-bit surface as 0xFF00xxyy through the lock.
void PaintGradient(DDSURFACEDATA* s) {
  cPixelLock l;
  int pitch = 0;
  ASSERT_TRUE(l.Lock(s, &pitch));
  for (int y = 0; y < s->nHeight; ++y)
    for (int x = 0; x < s->nWidth; ++x)
      reinterpret_cast<uint32_t*>(l.m_lpBits)[size_t(y) * pitch + x] = 0xFF000000u | uint32_t(x) << 8 | uint32_t(y);
}

// The whole pixel value of a surface at (x, y).
uint32_t PixelAt(DDSURFACEDATA* s, int x, int y) {
  cPixelLock l;
  int pitch = 0;
  if (!l.Lock(s, &pitch)) return 0xDEADBEEF;
  uint32_t v = 0;
  std::memcpy(&v, l.m_lpBits + (size_t(y) * pitch + x) * l.m_nBytes, size_t(l.m_nBytes));
  return v;
}

}  // namespace

// Same-size blits that start before the destination or the source, or run
// past the destination's right edge, under both renderers.
TEST_F(Drawing, SameSizeBlitsAreCutAtEveryEdgeByBothRenderers) {
  struct Row {
    int x, sx;
    int firstDst, count, firstSrc;  // dst columns firstDst.. take src columns firstSrc..
  } rows[] = {
      {-10, 0, 0, 22, 10},  // the destination's left edge moves the source on
      {50, -5, 50, 27, 0},  // a source starting before the sheet is cut, x stays
      {120, 0, 120, 8, 0},  // the destination's right edge
      {0, 20, 0, 12, 20},   // the source's right edge
  };
  for (int mode : {2, 4}) {
    for (const Row& r : rows) {
      SCOPED_TRACE(testing::Message() << fx::kModes[mode].name << " x=" << r.x << " sx=" << r.sx);
      ASSERT_TRUE(fx::Start(fx::kModes[mode]));
      DDSURFACEDATA src{}, dst{};
      ASSERT_TRUE(DDCreateSurface(&src, 32, 4, 0, 0, 0, nullptr, 0));
      ASSERT_TRUE(DDCreateSurface(&dst, 128, 4, 0, 0, 0, nullptr, 0));
      PaintGradient(&src);
      const uint32_t blank = PixelAt(&dst, 0, 1);
      DDBlt(&dst, r.x, 0, 32, 4, &src, r.sx, 0, 0);
      for (int x = 0; x < 128; ++x) {
        const bool drawn = x >= r.firstDst && x < r.firstDst + r.count;
        const uint32_t want = drawn ? 0xFF000000u | uint32_t(r.firstSrc + x - r.firstDst) << 8 | 1u : blank;
        ASSERT_EQ(PixelAt(&dst, x, 1) & (mode == 4 ? 0xFFFFFFFFu : 0xFFFFFFu), want & (mode == 4 ? ~0u : 0xFFFFFFu))
            << "x " << x;
      }
      DDReleaseSurface(&src);
      DDReleaseSurface(&dst);
      DDRelease();
    }
  }
}

// A frame's four sides of its thickness, and frames and framed panels at the
// ends of an int (a text's panel wraps there): their sides are placed with
// wide sums and none comes round onto the surface.
TEST_F(Drawing, FramesDrawFourSidesAndNothingPastTheEndsOfAnInt) {
  constexpr int kMax = 0x7fffffff, kMin = -kMax - 1;
  for (int mode : {2, 4}) {
    SCOPED_TRACE(fx::kModes[mode].name);
    ASSERT_TRUE(fx::Start(fx::kModes[mode]));
    g_Palette[3] = PALETTEENTRY{10, 20, 30, 0};
    g_Palette[200] = PALETTEENTRY{200, 100, 50, 0};
    std::memcpy(g_ScreenPalette, g_Palette, sizeof g_Palette);
    DDSURFACEDATA dst{}, panel{};
    ASSERT_TRUE(DDCreateSurface(&dst, 32, 16, 0, 0, 0, nullptr, 0));
    ASSERT_TRUE(DDCreateSurface(&panel, 8, 8, 0, 0, 0, nullptr, 0));
    DDFill(&panel, 90);
    DDFill(&dst, 3);
    const uint32_t blank = PixelAt(&dst, 0, 0);
    DDDrawFrame(&dst, 4, 4, 10, 8, 2, 200);
    for (const auto& [x, y] : {std::pair{4, 4}, std::pair{13, 11}, std::pair{5, 10}, std::pair{12, 5}})
      EXPECT_NE(PixelAt(&dst, x, y), blank) << x << "," << y;
    for (const auto& [x, y] : {std::pair{6, 6}, std::pair{11, 9}, std::pair{3, 4}, std::pair{14, 11}})
      EXPECT_EQ(PixelAt(&dst, x, y), blank) << x << "," << y;
    DDFill(&dst, 3);
    DDDrawFrame(&dst, kMax - 5, 2, 20, 6, 2, 200);
    DDDrawFrame(&dst, 2, kMax - 3, 6, 20, 2, 200);
    DDBltFrame(&dst, kMin + 1, 2, 6, 4, &panel, 2, 200);
    DDBltFrame(&dst, 2, kMin, 6, 4, &panel, 2, 200);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x) ASSERT_EQ(PixelAt(&dst, x, y), blank) << x << "," << y;
    DDReleaseSurface(&panel);
    DDReleaseSurface(&dst);
    DDRelease();
  }
}

// Draw states, the transparent clear of an unkeyed copy, batches that hold
// their quads back, and fills of render targets and of system memory, under
// the 32-bit scene renderer.
TEST_F(Drawing, SceneQuadsFollowDrawStatesBatchesAndTheTransparentValue) {
  ASSERT_TRUE(fx::Start(fx::kModes[4]));
  g_Palette[5] = {10, 20, 30, 0};
  DDSURFACEDATA grey{}, keyed{}, rt{}, sys{};
  ASSERT_TRUE(DDCreateSurface(&grey, 4, 4, 0, 0, 0, nullptr, 0));
  ASSERT_TRUE(DDCreateSurface(&keyed, 8, 4, 1, 0, 0, nullptr, 0));
  ASSERT_TRUE(DDCreateSurface(&rt, 8, 4, 1, 0, 0, nullptr, 0));
  ASSERT_TRUE(DDCreateSurface(&sys, 8, 4, 1, 0, 1, nullptr, 0));
  DDFillColor(&grey, 0xFF808080);

  // Vertex colour added by colour op 7, until reset; the Ex form resets
  // both states after its blit.
  DDSetDiffuse(0xFF404040);
  DDSetColorOp(D3DTOP_ADD);
  DDBlt(&rt, 0, 0, 4, 4, &grey, 0, 0, 0);
  EXPECT_EQ(PixelAt(&rt, 0, 0), 0xFFC0C0C0u);
  DDResetDiffuse();
  DDResetColorOp();
  DDBlt(&rt, 0, 0, 4, 4, &grey, 0, 0, 0);
  EXPECT_EQ(PixelAt(&rt, 0, 0), 0xFF808080u);
  const DDDRAWPARAM dark{0xFF404040, D3DTOP_MODULATE};
  DDBltEx(&rt, 0, 0, 4, 4, &grey, 0, 0, 0, &dark);
  EXPECT_EQ(PixelAt(&rt, 0, 0), 0xFF202020u);
  EXPECT_EQ(lpDTCon->dwDiffuse, 0xFFFFFFFFu);
  EXPECT_EQ(lpDTCon->nColorOp, D3DTOP_MODULATE);

  // Palette number 0 clears a keyed render target to texel 0; any other
  // number is an opaque quad.
  DDFill(&keyed, 0);
  DDFillRect(&keyed, 0, 0, 4, 4, 5);
  EXPECT_EQ(PixelAt(&keyed, 0, 0), 0xFF0A141Eu);
  EXPECT_EQ(PixelAt(&keyed, 4, 0), 0u);
  // Flag 0 with a keyed source: its transparent texels clear the target;
  // flag 1 leaves the target where the source is transparent.
  DDFillColor(&rt, 0xFF112233);
  DDBlt(&rt, 0, 0, 8, 4, &keyed, 0, 0, 1);
  EXPECT_EQ(PixelAt(&rt, 4, 0), 0xFF112233u);
  EXPECT_EQ(PixelAt(&rt, 0, 0), 0xFF0A141Eu);
  DDBlt(&rt, 0, 0, 8, 4, &keyed, 0, 0, 0);
  EXPECT_EQ(PixelAt(&rt, 4, 0), 0u);
  EXPECT_EQ(PixelAt(&rt, 0, 0), 0xFF0A141Eu);

  // A blit into an open batch appears only when the batch ends, with the
  // states it was queued under.
  DDFillColor(&rt, 0xFF112233);
  DDBeginBatch(0);
  DDSetDiffuse(0xFF404040);
  DDStretchBlt(&rt, 0, 0, 8, 4, &grey, 0, 0, 4, 4, 0);
  DDResetDiffuse();
  EXPECT_EQ(PixelAt(&rt, 0, 0), 0xFF112233u);
  DDEndBatch();
  EXPECT_EQ(PixelAt(&rt, 7, 0), 0xFF202020u);
  // At most 100 batches nest: the 101st opens nothing, so its end closes
  // the 100th.
  for (int k = 0; k < 101; ++k) DDBeginBatch(1);
  EXPECT_EQ(g_BatchList.size(), 100u);
  DDEndBatch();
  EXPECT_EQ(g_BatchList.size(), 99u);
  DDReleaseBatches();
  EXPECT_EQ(g_CurBatch, nullptr);

  // A half-transparent fill blends over a render target (alpha too) and is
  // stored as it is in system memory.
  DDFillColor(&rt, 0xFF0000FF);
  DDFillColor(&rt, 0x80FF0000);
  EXPECT_EQ(PixelAt(&rt, 0, 0), 0xBF80007Fu);
  DDFillColor(&sys, 0x80FF0000);
  EXPECT_EQ(PixelAt(&sys, 0, 0), 0x80FF0000u);
  // Fills collected in a batch appear when it ends.
  DDBeginFillBatch();
  DDFillRect(&rt, 2, 1, 3, 2, 5);
  EXPECT_EQ(PixelAt(&rt, 2, 1), 0xBF80007Fu);
  EXPECT_EQ(DDEndFillBatch(), 0);
  EXPECT_EQ(PixelAt(&rt, 2, 1), 0xFF0A141Eu);
  EXPECT_EQ(PixelAt(&rt, 4, 2), 0xFF0A141Eu);
  EXPECT_EQ(PixelAt(&rt, 5, 2), 0xBF80007Fu);
  EXPECT_TRUE(g_FillBatch.Fills.empty());
  for (DDSURFACEDATA* s : {&grey, &keyed, &rt, &sys}) DDReleaseSurface(s);
}

// The page renderer's fade from a copy, channel by channel; each renderer
// only logs the other's colour operation.
TEST_F(Drawing, PageFadesGoThroughEightBitsAndKeepTheFourthByte) {
  struct Row {
    int mode, level;
    BYTE r, g, b;     // fade colour
    uint32_t source;  // pixel value
    uint32_t want;
  } rows[] = {
      {2, 256, 9, 9, 9, 0x11223344u, 0x55223344u},  // unchanged, the destination's fourth byte kept
      {2, 0, 10, 20, 30, 0x11223344u, 0x550A141Eu},
      {2, 128, 0, 0, 0, 0x00C86432u, 0x55643219u},
      // 16 bits: through 0-255 and back, every value but 0 and the
      // maximum one lower at level 256
      {1, 256, 0, 0, 0, (10u << 11) | (40u << 5) | 31u, (9u << 11) | (39u << 5) | 31u},
      {1, 256, 0, 0, 0, (31u << 11) | (0u << 5) | 1u, (31u << 11) | 0u},
      {1, 0, 255, 255, 255, 0u, 0xFFFFu},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << fx::kModes[r.mode].name << " level " << r.level);
    ASSERT_TRUE(fx::Start(fx::kModes[r.mode]));
    DDSURFACEDATA src{}, dst{};
    ASSERT_TRUE(DDCreateSurface(&src, 4, 2, 0, 1, 0, nullptr, 0));
    ASSERT_TRUE(DDCreateSurface(&dst, 4, 2, 0, 1, 0, nullptr, 0));
    ASSERT_EQ(src.lpDD->lpDDS->ColorFill(nullptr, r.source), softdev::OK);
    ASSERT_EQ(dst.lpDD->lpDDS->ColorFill(nullptr, 0x55000000u), softdev::OK);
    EXPECT_TRUE(DDFade_UnPal(&dst, r.level, r.r, r.g, r.b, &src));
    EXPECT_EQ(PixelAt(&dst, 3, 1), r.want) << std::hex << PixelAt(&dst, 3, 1);
    DDReleaseSurface(&src);
    DDReleaseSurface(&dst);
    DDRelease();
  }
  ASSERT_TRUE(fx::Start(fx::kModes[2]));
  EXPECT_EQ(DDChangeColor(&g_BackBuffer, 0, 0, 1, 1, 0, 1, 2, 3), 1);
  EXPECT_TRUE(fx::Contains(fx::ReadLines("RE_Veri.txt"), "DDrawでは DDChangeColor(DDSURFACEDATA *lpDstSD"_sj));
  DDRelease();
  ASSERT_TRUE(fx::Start(fx::kModes[4]));
  EXPECT_TRUE(DDFade_UnPal(&g_BackBuffer, 0, 0, 0, 0, &g_ScreenCopySD));
  EXPECT_TRUE(fx::Contains(fx::ReadLines("RE_Veri.txt"), "D3DではDDFade_UnPalは未対応"_sj));
}

// Cell registrations: a cell's key holds only when it is the first quad of
// its source; a later quad of the same source takes the key of the first
// one queued, unless that one came from a registered cell elsewhere.
TEST_F(Drawing, CellRegistrationsOrderTheFirstQuadOfTheirSource) {
  ASSERT_TRUE(fx::Start(fx::kModes[4]));
  DDSURFACEDATA A{}, B{}, dst{};
  ASSERT_TRUE(DDCreateSurface(&A, 64, 4, 0, 0, 0, nullptr, 0));
  ASSERT_TRUE(DDCreateSurface(&B, 4, 4, 0, 0, 0, nullptr, 0));
  ASSERT_TRUE(DDCreateSurface(&dst, 8, 4, 0, 0, 0, nullptr, 0));
  const DWORD a0 = 0xFF0000AA, a32 = 0xFF00AA00, b = 0xFFAA0000;
  DDFillRectColor(&A, 0, 0, 32, 4, a0);
  DDFillRectColor(&A, 32, 0, 32, 4, a32);
  DDFillColor(&B, b);
  struct Blit {
    DDSURFACEDATA* src;
    int sx, x;
  };
  struct Row {
    const char* what;
    std::vector<Blit> blits;
    std::vector<DWORD> want;  // columns 0-6
  } rows[] = {
      // B is registered before the cell of A at 0. That cell comes first
      // and keeps its key: the other cell of A goes below, then B, then it.
      {"cell first", {{&A, 0, 0}, {&A, 32, 1}, {&B, 0, 3}}, {a0, a0, a0, a0, b, b, b}},
      // The other cell came first: the registered one takes its key and
      // both go below B.
      {"other cell first", {{&A, 32, 1}, {&B, 0, 3}, {&A, 0, 0}}, {a0, a0, a0, b, b, b, b}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    DDFillColor(&dst, 0xFF000000);
    DDBeginBatch(1);
    DDSetBatchOrder(&B);
    DDSetBatchOrderRect(&A, 0, 0);
    DDSetBatchOrderRect(&A, 0, 0);  // a second registration of the cell adds nothing
    for (const Blit& k : r.blits) DDBlt(&dst, k.x, 0, 4, 4, k.src, k.sx, 0, 0);
    EXPECT_EQ(g_CurBatch->Order.size(), 2u);
    DDEndBatch();
    std::vector<DWORD> got;
    for (int x = 0; x < 7; ++x) got.push_back(PixelAt(&dst, x, 0));
    EXPECT_EQ(got, r.want);
  }
  // Without sorting the same blits keep their order.
  DDFillColor(&dst, 0xFF000000);
  DDBeginBatch(0);
  DDBlt(&dst, 0, 0, 4, 4, &A, 0, 0, 0);
  DDBlt(&dst, 1, 0, 4, 4, &A, 32, 0, 0);
  DDBlt(&dst, 3, 0, 4, 4, &B, 0, 0, 0);
  DDEndBatch();
  EXPECT_EQ(PixelAt(&dst, 1, 0), a32);
  for (DDSURFACEDATA* s : {&A, &B, &dst}) DDReleaseSurface(s);
}

// A scene, render-target or buffer failure ends a quad drawing without
// drawing (the first two logged); the next drawing works again.
TEST_F(Drawing, SceneFailuresDrawNothingAndAreLogged) {
  ASSERT_TRUE(fx::Start(fx::kModes[4]));
  DDSURFACEDATA src{}, dst{};
  ASSERT_TRUE(DDCreateSurface(&src, 4, 4, 0, 0, 0, nullptr, 0));
  ASSERT_TRUE(DDCreateSurface(&dst, 4, 4, 0, 0, 0, nullptr, 0));
  std::strcpy(dst.szFileName, "dst");
  DDFillColor(&src, 0xFF123456);
  enum Op { Blit, Fill, Batch, FillBatch };
  struct Row {
    const char* what;
    int softdev::Faults::*fault;
    Op op;
    const char* log;  // nullptr: not logged
  } rows[] = {
      {"scene, blit", &softdev::Faults::beginScene, Blit, "BeginScene Err 8876086c"},
      {"scene, fill", &softdev::Faults::beginScene, Fill, "BeginScene Err 8876086c"},
      {"target, blit", &softdev::Faults::setRenderTarget, Blit, "SetRenderTarget Err 8876086c (dst)"},
      {"target, batch", &softdev::Faults::setRenderTarget, Batch, "SetRenderTarget Err 8876086c (dst)"},
      {"target, fill batch", &softdev::Faults::setRenderTarget, FillBatch, "SetRenderTarget Err 8876086c (dst)"},
      {"vertex lock, blit", &softdev::Faults::vertexBufferLock, Blit, nullptr},
      {"vertex lock, fill", &softdev::Faults::vertexBufferLock, Fill, nullptr},
      {"buffer, batch", &softdev::Faults::vertexBuffer, Batch, "CreateVertexBuffer Err"},
      {"buffer, fill batch", &softdev::Faults::vertexBuffer, FillBatch, "CreateVertexBuffer Err"},
  };
  auto draw = [&](Op op) {
    switch (op) {
      case Blit: DDBlt(&dst, 0, 0, 4, 4, &src, 0, 0, 0); break;
      case Fill: DDFillColor(&dst, 0xFF123456); break;
      case Batch:
        DDBeginBatch(0);
        DDBlt(&dst, 0, 0, 4, 4, &src, 0, 0, 0);
        DDEndBatch();
        break;
      case FillBatch:
        DDBeginFillBatch();
        DDFillColor(&dst, 0xFF123456);
        DDEndFillBatch();
        break;
    }
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    DDFillColor(&dst, 0xFF000000);
    DDEndScene();
    const std::string log = std::string("debug_") + std::to_string(&r - rows) + ".txt";
    SetDebugLog(1, log);  // a fresh debug log for each row
    softdev::GetFaults().*r.fault = 1;
    draw(r.op);
    softdev::ResetFaults();
    EXPECT_EQ(PixelAt(&dst, 2, 2), 0xFF000000u);
    if (r.log) {
      EXPECT_TRUE(fx::Contains(fx::ReadLines(log), r.log));
    }
    draw(r.op);
    EXPECT_EQ(PixelAt(&dst, 2, 2), 0xFF123456u);
  }
  DDReleaseSurface(&src);
  DDReleaseSurface(&dst);
}

// The page device's stretch against the nearest-pixel rule, pixel by
// pixel, at every depth, keyed and not: the anchor's 32 to 48, shrinking,
// rows shorter than any vector, rows that end inside one, one source row
// or pixel taken by many, a stretch of the height alone, and a stretch
// within one surface; sources that end on their surface's last column and
// row (what a row's last vector reads must stay on the row), one pixel
// over the whole surface and the whole surface onto one, a column of one,
// a slight shrink (some of a row's vectors gather, some cannot) and a
// source only a few pixels wide. The key compares colour bits only: a
// keyed pixel with another fourth byte is skipped too.
TEST_F(Drawing, PageStretchesTakeTheNearestPixelAtEveryDepth) {
  struct Row {
    const char* what;
    softdev::Rect from, to;
    bool withinOne;
    int sourceWidth = 120;
  } rows[] = {
      {"32 to 48", {0, 0, 32, 32}, {3, 5, 51, 53}, false},
      {"shrunk", {5, 3, 53, 40}, {0, 0, 20, 15}, false},
      {"short rows", {1, 1, 4, 3}, {2, 0, 9, 7}, false},
      {"one source row", {0, 2, 70, 3}, {0, 0, 101, 9}, false},
      {"one pixel", {10, 7, 11, 8}, {0, 1, 67, 4}, false},
      {"height only", {0, 0, 64, 20}, {9, 20, 73, 61}, false},
      {"within one surface", {0, 0, 33, 20}, {8, 8, 75, 28}, true},
      {"odd width", {0, 0, 31, 17}, {1, 2, 48, 31}, false},
      {"at the source's end", {89, 33, 120, 64}, {0, 0, 47, 64}, false},
      {"last pixel over everything", {119, 63, 120, 64}, {0, 0, 120, 64}, false},
      {"everything onto one pixel", {0, 0, 120, 64}, {60, 30, 61, 31}, false},
      {"everything onto a few", {0, 0, 120, 64}, {3, 3, 10, 6}, false},
      {"a column of one", {7, 3, 8, 40}, {5, 0, 6, 60}, false},
      {"onto a column of one", {2, 0, 50, 64}, {100, 0, 101, 64}, false},
      {"slightly shrunk", {3, 0, 43, 20}, {0, 0, 32, 16}, false},
      {"a narrow source", {0, 0, 4, 64}, {0, 0, 39, 64}, false, 4},
  };
  for (int bpp : {8, 16, 32}) {
    softdev::PageDevice device;
    ASSERT_EQ(device.SetDisplayMode(640, 480, bpp), softdev::OK);
    const uint32_t key = bpp == 8 ? 0x5Au : bpp == 16 ? 0xF81Fu : 0xFF00FFu;
    for (bool keyed : {false, true})
      for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << bpp << " bits, " << (keyed ? "keyed, " : "") << r.what);
        softdev::PageSurface* made[2] = {};
        ASSERT_EQ(device.CreateSurface(r.sourceWidth, 64, true, &made[0]), softdev::OK);
        ASSERT_EQ(device.CreateSurface(120, 64, true, &made[1]), softdev::OK);
        std::unique_ptr<softdev::PageSurface> src(made[0]), other(made[1]);
        softdev::PageSurface* dst = r.withinOne ? src.get() : other.get();
        ASSERT_EQ(src->SetColorKey(key), softdev::OK);
        softdev::PixelSurface& sp = src->Pixels();
        for (int y = 0; y < 64; ++y)
          for (int x = 0; x < 120; ++x) {
            uint32_t v = uint32_t(x * 7 + y * 13 + 1) * 0x010305u;
            if ((x + 2 * y) % 5 == 0) v = key | (bpp == 32 && x % 2 ? 0x3C000000u : 0u);
            sp.Set(x, y, bpp == 8 ? v & 0xFF : bpp == 16 ? v & 0xFFFF : v);
            if (!r.withinOne) other->Pixels().Set(x, y, 0x40u + uint32_t(y * 120 + x) * 0x0101u);
          }
        const softdev::PixelSurface before = sp, beforeDst = dst->Pixels();
        ASSERT_EQ(dst->Blt(&r.to, src.get(), &r.from, keyed ? softdev::BLT_KEYSRC : 0), softdev::OK);
        const int w = r.to.right - r.to.left, h = r.to.bottom - r.to.top;
        const int sw = r.from.right - r.from.left, sh = r.from.bottom - r.from.top;
        const uint32_t colour = bpp == 32 ? 0xFFFFFFu : ~0u;
        for (int y = 0; y < 64; ++y)
          for (int x = 0; x < 120; ++x) {
            uint32_t want = beforeDst.Get(x, y);
            const int k = x - r.to.left, j = y - r.to.top;
            if (k >= 0 && j >= 0 && k < w && j < h) {
              const uint32_t s = before.Get(r.from.left + k * sw / w, r.from.top + j * sh / h);
              if (!keyed || (s & colour) != key) want = s;
            }
            ASSERT_EQ(dst->Pixels().Get(x, y), want) << "at (" << x << ", " << y << ")";
          }
      }
  }
}
