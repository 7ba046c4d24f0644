// The effect blits: reference images of every effect in every mode, and
// the cases at their edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "fixtures.h"
#include "graphics/dd_composite.h"
#include "graphics/dd_effects.h"
#include "graphics/fx_pixels.h"

using fx::GraphicsTest;

namespace {

// The test palette: a ramp whose half-way mixes are again entries, so the
// 8-bit blend table (a + b) / 2 shows true mixes. Magenta, the transparent
// colour of the packed modes, is not among its colours.
PALETTEENTRY kPal[256];
void MakePalette() {
  for (int i = 0; i < 256; ++i) kPal[i] = PALETTEENTRY{BYTE(i), BYTE(255 - i), BYTE(64 + i / 2), 0};
  std::memcpy(g_ScreenPalette, kPal, sizeof kPal);
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) g_BlendTable[a * 256 + b] = BYTE((a + b) / 2);
}

// Starts a mode with the test palette and transparent colour.
bool StartMode(const fx::Mode& m) {
  if (!fx::Start(m)) return false;
  MakePalette();
  if (m.bpp == 8)
    g_dwTransmit = 0;
  else if (!m.direct3D)
    DDSetTransmit(255, 0, 255);
  return true;
}

// The current mode's pixel value of 0x00RRGGBB (opaque), channels cut to
// the format like the program's own conversions.
uint32_t PixelRgb(uint32_t rgb) {
  const DDPIXELMASK& m = g_SurfaceMask;
  const uint32_t r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
  uint32_t p = ((r * m.nRedMax / 255) << m.nRedShift) | ((g * m.nGreenMax / 255) << m.nGreenShift) |
               ((b * m.nBlueMax / 255) << m.nBlueShift);
  if (lpDTCon) p |= g_nBpp == 16 ? 0x8000u : 0xFF000000u;
  return p;
}

// The pixel of palette entry n; 0 is transparent.
uint32_t PixelOf(int n) {
  if (g_nBpp == 8) return uint32_t(n);
  if (n == 0) return lpDTCon ? 0 : g_dwTransmit;
  const PALETTEENTRY& e = kPal[n];
  return PixelRgb((uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue);
}

void Paint(DDSURFACEDATA* sd, const std::function<uint32_t(int, int)>& pixel) {
  cPixelLock lock;
  int pitch = 0;
  ASSERT_TRUE(lock.Lock(sd, &pitch));
  for (int y = 0; y < sd->nHeight; ++y)
    for (int x = 0; x < sd->nWidth; ++x) {
      const uint32_t v = pixel(x, y);
      std::memcpy(lock.m_lpBits + (size_t(y) * pitch + x) * lock.m_nBytes, &v, size_t(lock.m_nBytes));
    }
}

uint32_t Raw(DDSURFACEDATA* sd, int x, int y) {
  cPixelLock lock;
  int pitch = 0;
  if (!lock.Lock(sd, &pitch)) {
    ADD_FAILURE() << "lock failed";
    return 0;
  }
  uint32_t v = 0;
  std::memcpy(&v, lock.m_lpBits + (size_t(y) * pitch + x) * lock.m_nBytes, size_t(lock.m_nBytes));
  return v;
}

// A surface of the tests: system memory under the page renderer; a render
// target (type 0) or a system-memory texture (type 1) under the scene one.
struct Surface {
  DDSURFACEDATA sd{};
  Surface(int w, int h, int d3dType = 0, BOOL key = 1) {
    EXPECT_TRUE(DDCreateSurface(&sd, w, h, key, 1, d3dType, nullptr, 0));
  }
  ~Surface() { DDReleaseSurface(&sd); }
  DDSURFACEDATA* operator&() { return &sd; }
};

// The picture the reference images are made from: 48 x 40, a frame, a
// checker of two ramps and a transparent hole.
int SourceIndex(int x, int y) {
  if ((x - 34) * (x - 34) + (y - 26) * (y - 26) < 40) return 0;
  if (x < 3 || y < 3) return 250;
  if (x == y) return 20;
  return ((x / 6) + (y / 6)) % 2 ? 30 + x * 4 : 120 + y * 3;
}
int BackIndex(int x, int y) { return ((x / 8) + (y / 8)) % 2 ? 90 : 110; }

struct Effect {
  const char* name;
  bool pageEightBits;  // drawn under 8-bit page mode too
  bool hasCardPath;    // the scene renderer has a quad path (also shown from system memory)
  std::function<void(DDSURFACEDATA* dst, DDSURFACEDATA* src)> draw;
};

const Effect kEffects[] = {
    {"rotate", true, true,
     [](DDSURFACEDATA* d, DDSURFACEDATA* s) {
       EXPECT_TRUE(DDBltRotate(d, 40, 48, 48, 40, 24, 20, 30, s, 0, 0, 1));
       EXPECT_TRUE(DDBltRotate(d, 120, 48, 48, 40, 24, 20, -90, s, 0, 0, 1));
     }},
    {"circle", true, false,
     [](DDSURFACEDATA* d, DDSURFACEDATA* s) {
       DDBltCircle(d, 40, 48, 30, 30, 19, 1, s, 24, 20, 1);
       DDBltCircle(d, 120, 48, 18, 14, 22, 5, s, 24, 20, 1);
     }},
    {"lens", true, false,
     [](DDSURFACEDATA* d, DDSURFACEDATA* s) {
       EXPECT_TRUE(DDBltLens(d, 40, 48, 19, 8, s, 24, 20, 1, 0, nullptr));
       EXPECT_TRUE(DDBltLens(d, 120, 48, 19, 40, s, 24, 20, 1, 0, nullptr));
     }},
    {"mosaic", true, false,
     [](DDSURFACEDATA* d, DDSURFACEDATA* s) {
       EXPECT_TRUE(DDBltMosaic(d, 16, 28, 48, 40, 5, s, 0, 0, 1, nullptr));
       EXPECT_TRUE(DDBltMosaic(d, 96, 28, 48, 40, 3, s, 0, 0, 0, nullptr));
     }},
    {"tint", true, true,
     [](DDSURFACEDATA* d, DDSURFACEDATA* s) {
       PALETTEENTRY pal[256];
       std::memcpy(pal, kPal, sizeof pal);
       pal[200] = PALETTEENTRY{255, 40, 0, 0};
       if (!lpDTCon && g_nBpp == 16) pal[200] = PALETTEENTRY{31, 5, 0, 0};  // the screen's own channel values
       EXPECT_TRUE(DDBltTint(d, 16, 28, 48, 40, s, 0, 0, 1, pal, g_BlendTable, 200, 1, nullptr));
       EXPECT_TRUE(DDBltTint(d, 96, 28, 48, 40, s, 0, 0, 1, pal, g_BlendTable, 200, 3, nullptr));
     }},
    {"half", true, true,
     [](DDSURFACEDATA* d, DDSURFACEDATA* s) {
       EXPECT_TRUE(DDBltHalf(d, 16, 28, 48, 40, s, 0, 0, 1, g_BlendTable));
       EXPECT_TRUE(DDBltAlpha(d, 96, 28, 48, 40, s, 0, 0, 0, g_BlendTable, 64));
     }},
    {"blur", false, false,
     [](DDSURFACEDATA* d, DDSURFACEDATA* s) {
       EXPECT_TRUE(DDBltBlur(d, 16, 28, 48, 40, 2, 2, s, 0, 0, 1, nullptr));
       EXPECT_TRUE(DDBltBlur(d, 96, 28, 48, 40, 1, 3, s, 0, 0, 0, nullptr));
     }},
};

class Effects : public GraphicsTest {};

}  // namespace

TEST_F(Effects, EveryEffectMatchesItsReferenceImageInEveryMode) {
  for (const fx::Mode& m : fx::kModes) {
    ASSERT_TRUE(StartMode(m)) << m.name;
    for (const Effect& e : kEffects) {
      if (m.bpp == 8 && !e.pageEightBits) continue;
      // Under the scene renderer a video-memory source takes the card's path
      // where there is one; a system-memory source the pixel path.
      for (int sourceType : {0, 1}) {
        if (sourceType == 1 && !(m.direct3D && e.hasCardPath)) continue;
        const std::string name = std::string("fx_") + e.name + "_" + m.name + (sourceType == 1 ? "_cpu" : "");
        SCOPED_TRACE(name);
        Surface src(48, 40, sourceType), dst(160, 96);
        Paint(&src, [](int x, int y) { return PixelOf(SourceIndex(x, y)); });
        Paint(&dst, [](int x, int y) { return PixelOf(BackIndex(x, y)); });
        e.draw(&dst, &src);
        fx::ExpectMatchesGolden(name, fx::ReadSurface(&dst), 160, 96);
      }
    }
    DDRelease();
  }
}

// ---- rotation ------------------------------------------------------------------

namespace {
// A distinct value for every source pixel of the packed 32-bit modes.
uint32_t Tag(int u, int v) { return 0x010000u | uint32_t(v) << 8 | uint32_t(u); }
constexpr uint32_t kMarker = 0x00ABCDEF;
}  // namespace

TEST_F(Effects, RightAnglesTurnEveryPixelOntoItsPlaceAndLeaveTheRestAlone) {
  // 64 x 32 about its middle (32, 16), pivot drawn at (100, 60); the pixel
  // path of the page renderer.
  struct Case {
    int angle;
    std::function<std::pair<int, int>(int, int)> place;  // source (u, v) -> destination
  } cases[] = {
      {0,
       [](int u, int v) {
         return std::pair{100 - 32 + u, 60 - 16 + v};
       }},
      {90,
       [](int u, int v) {
         return std::pair{100 + 16 - v, 60 + u - 32};
       }},
      {180,
       [](int u, int v) {
         return std::pair{100 + 32 - u, 60 + 16 - v};
       }},
      {270,
       [](int u, int v) {
         return std::pair{100 + v - 16, 60 + 32 - u};
       }},
  };
  ASSERT_TRUE(StartMode(fx::kModes[2]));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    Surface src(64, 32), dst(200, 140);
    Paint(&src, Tag);
    Paint(&dst, [](int, int) { return kMarker; });
    ASSERT_TRUE(DDBltRotate(&dst, 100, 60, 64, 32, 32, 16, c.angle, &src, 0, 0, 1));
    int changed = 0;
    for (int y = 0; y < 140; ++y)
      for (int x = 0; x < 200; ++x) changed += Raw(&dst, x, y) != kMarker;
    EXPECT_EQ(changed, 64 * 32);
    for (int v = 0; v < 32; ++v)
      for (int u = 0; u < 64; ++u) {
        const auto [x, y] = c.place(u, v);
        ASSERT_EQ(Raw(&dst, x, y), Tag(u, v)) << u << "," << v;
      }
  }
  // Source (0, 0) at 90 degrees lands at (x + 16, y - 32), as the turned
  // corners say.
  EXPECT_EQ(cases[1].place(0, 0), (std::pair{116, 28}));
}

TEST_F(Effects, ThirtyDegreesUsesTenBitCoefficientsCutTowardZero) {
  // sin 30 x 1024 = 511.99... -> 511, cos 30 x 1024 = 886.8 -> 886; the
  // inverse map shifts right (toward minus infinity).
  ASSERT_TRUE(StartMode(fx::kModes[2]));
  Surface src(64, 32), dst(200, 140);
  Paint(&src, Tag);
  Paint(&dst, [](int, int) { return kMarker; });
  ASSERT_TRUE(DDBltRotate(&dst, 100, 60, 64, 32, 32, 16, 30, &src, 0, 0, 0));
  // (+10, 0): u = (8860 >> 10) + 32 = 40, v = (-5110 >> 10) + 16 = 11.
  EXPECT_EQ(Raw(&dst, 110, 60), Tag(40, 11));
  // (-10, 0): u = (-8860 >> 10) + 32 = 23, v = (5110 >> 10) + 16 = 20.
  EXPECT_EQ(Raw(&dst, 90, 60), Tag(23, 20));
  EXPECT_EQ(Raw(&dst, 100, 60), Tag(32, 16));
}

// The lowest int's angle turns as its remainder, -128 degrees, does: the
// reverse turn takes its negation, which no int holds.
TEST_F(Effects, TheLowestIntsAngleTurnsAsItsRemainderDoes) {
  ASSERT_TRUE(StartMode(fx::kModes[2]));
  Surface src(64, 32), lowest(200, 140), remainder(200, 140);
  Paint(&src, Tag);
  for (DDSURFACEDATA* dst : {&lowest, &remainder}) Paint(dst, [](int, int) { return kMarker; });
  ASSERT_TRUE(DDBltRotate(&lowest, 100, 60, 64, 32, 32, 16, -0x7fffffff - 1, &src, 0, 0, 0));
  ASSERT_TRUE(DDBltRotate(&remainder, 100, 60, 64, 32, 32, 16, -128, &src, 0, 0, 0));
  int turned = 0;
  for (int y = 0; y < 140; ++y)
    for (int x = 0; x < 200; ++x) {
      ASSERT_EQ(Raw(&lowest, x, y), Raw(&remainder, x, y)) << x << "," << y;
      turned += Raw(&lowest, x, y) != kMarker;
    }
  EXPECT_GT(turned, 64 * 32 / 2);
}

TEST_F(Effects, RotationSkipsTransparentPixelsAndSourcePointsOutsideTheSource) {
  for (int mode : {0, 1, 2, 3, 4}) {
    const fx::Mode& m = fx::kModes[mode];
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(StartMode(m));
    Surface src(16, 16, 1), dst(64, 64);
    Paint(&src, [](int x, int) { return PixelOf(x < 4 ? 0 : 77); });
    Paint(&dst, [](int, int) { return PixelOf(5); });
    // The rectangle reaches 8 columns past the source's left edge: those
    // points are not drawn and nothing outside the source is read.
    ASSERT_TRUE(DDBltRotate(&dst, 32, 32, 16, 16, 8, 8, 0, &src, -8, 0, 1));
    for (int x = 24; x < 40; ++x) {
      const int u = x - 24 - 8;                       // source column
      const uint32_t want = PixelOf(u < 4 ? 5 : 77);  // left of the source and transparent: kept
      EXPECT_EQ(Raw(&dst, x, 30), want) << x;
    }
    DDRelease();
  }
}

TEST_F(Effects, TheCardsQuadAtZeroDegreesIsThePlainBlitAndANullSurfaceDrawsNothing) {
  for (int mode : {3, 4}) {
    const fx::Mode& m = fx::kModes[mode];
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(StartMode(m));
    Surface src(48, 40), turned(160, 96), plain(160, 96);
    Paint(&src, [](int x, int y) { return PixelOf(SourceIndex(x, y)); });
    Paint(&turned, [](int x, int y) { return PixelOf(BackIndex(x, y)); });
    Paint(&plain, [](int x, int y) { return PixelOf(BackIndex(x, y)); });
    ASSERT_TRUE(DDBltRotate(&turned, 50, 40, 48, 40, 24, 20, 0, &src, 0, 0, 1));
    DDBlt(&plain, 26, 20, 48, 40, &src, 0, 0, 1);
    EXPECT_EQ(fx::ReadSurface(&turned), fx::ReadSurface(&plain));
    EXPECT_TRUE(DDBltRotate(&turned, 0, 0, 8, 8, 4, 4, 45, nullptr, 0, 0, 1));
    EXPECT_TRUE(DDBltRotate(nullptr, 0, 0, 8, 8, 4, 4, 45, &src, 0, 0, 1));
    EXPECT_EQ(fx::ReadSurface(&turned), fx::ReadSurface(&plain));
    DDRelease();
  }
}

TEST_F(Effects, TheCardsTurnedQuadCoversAndPicksAsItsCornersGive) {
  // The turned quad by its definition: the corners turned by the angle in
  // float, a pixel covered when its centre lies in the parallelogram, its
  // texel the point sample of the interpolated coordinates. Every pixel of
  // the destination at many angles, pivots and places partly off the
  // destination, against opaque texels.
  struct Case {
    int x, y, w, h, cx, cy, angle, sx, sy;
  } cases[] = {
      {60, 45, 48, 40, 24, 20, 30, 0, 0},  {60, 45, 48, 40, 24, 20, -60, 0, 0}, {10, 8, 48, 40, 24, 20, 45, 0, 0},
      {115, 85, 37, 29, 3, 25, 117, 5, 7}, {60, 45, 48, 40, 0, 0, 200, 0, 0},   {-4, 50, 41, 33, 20, 16, 333, 3, 2},
      {60, 45, 48, 40, 24, 20, 90, 0, 0},  {60, 45, 31, 17, 15, 8, 7, 9, 11},   {60, 45, 48, 40, 24, 20, 180, 0, 0}};
  for (int mode : {3, 4}) {
    const fx::Mode& m = fx::kModes[mode];
    ASSERT_TRUE(StartMode(m));
    Surface src(48, 40), dst(120, 90);
    std::mt19937 rng(3);
    Paint(&src, [&](int, int) { return PixelOf(1 + int(rng() % 255)); });
    const int dw = 120, dh = 90;
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << m.name << " angle " << c.angle << " at " << c.x << "," << c.y);
      Paint(&dst, [](int, int) { return PixelOf(5); });
      ASSERT_TRUE(DDBltRotate(&dst, c.x, c.y, c.w, c.h, c.cx, c.cy, c.angle, &src, c.sx, c.sy, 1));
      // The quad's corners: top left, bottom left, top right, bottom right.
      const float theta = float(double(c.angle) * 3.14159265358979323846 / 180.0);
      const float sn = std::sin(theta), cs = std::cos(theta);
      const float corners[4][2] = {{float(-c.cx), float(-c.cy)},
                                   {float(-c.cx), float(c.h - c.cy)},
                                   {float(c.w - c.cx), float(-c.cy)},
                                   {float(c.w - c.cx), float(c.h - c.cy)}};
      float vx[4], vy[4];
      for (int k = 0; k < 4; ++k) {
        const float ddx = corners[k][0], ddy = corners[k][1];
        vx[k] = float(c.x) - 0.5f + (ddx * cs - ddy * sn);
        vy[k] = float(c.y) - 0.5f + (ddx * sn + ddy * cs);
      }
      const softdev::PixelSurface& tex = src.sd.lpDT->lpTexture->Level0()->Pixels();
      const float tw = float(std::max(src.sd.nTexWidth, 1)), th = float(std::max(src.sd.nTexHeight, 1));
      const int s0 = int(std::lround(double(float(c.sx) / tw) * tex.Width()));
      const int s1 = int(std::lround(double(float(c.sx + c.w) / tw) * tex.Width()));
      const int t0 = int(std::lround(double(float(c.sy) / th) * tex.Height()));
      const int t1 = int(std::lround(double(float(c.sy + c.h) / th) * tex.Height()));
      const double ox = vx[0], oy = vy[0];
      const double ax = double(vx[2]) - ox, ay = double(vy[2]) - oy, bx = double(vx[1]) - ox, by = double(vy[1]) - oy;
      const double det = ax * by - ay * bx;
      auto wrap = [](int v, int size) { return ((v % size) + size) % size; };
      int wrong = 0, covered = 0;
      for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) {
          const double ddx = double(x) - ox, ddy = double(y) - oy;
          const double a = (ddx * by - ddy * bx) / det, b = (ax * ddy - ay * ddx) / det;
          uint32_t expect = PixelOf(5);
          if (a >= 0 && a < 1 && b >= 0 && b < 1) {
            const int col = wrap(s0 + int(std::floor(a * (s1 - s0) + 1e-7)), tex.Width());
            const int row = wrap(t0 + int(std::floor(b * (t1 - t0) + 1e-7)), tex.Height());
            const int bytes = m.bpp / 8;
            ++covered;
            expect = 0;
            std::memcpy(&expect, tex.Bits() + size_t(row) * tex.Pitch() + size_t(col) * bytes, size_t(bytes));
          }
          wrong += Raw(&dst, x, y) != expect;
        }
      EXPECT_EQ(wrong, 0);
      EXPECT_GT(covered, 50);
    }
    DDRelease();
  }
}

// ---- circle ---------------------------------------------------------------------

namespace {
// The destination points a circle drew, as a mask string row by row.
std::string DrawnMask(DDSURFACEDATA* dst, int x0, int y0, int w, int h) {
  std::string s;
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) s += (Raw(dst, x, y) & 0xFFFFFF) == kMarker ? '.' : '#';
    s += '\n';
  }
  return s;
}
}  // namespace

TEST_F(Effects, CircleRowsAndBandsCoverTheirChordsOnBothRenderers) {
  struct Case {
    const char* what;
    int hw, hh, r, step, cx;
    const char* mask;  // 12 x 12 around the centre (20, 20): columns 14..25, rows 14..25
  } cases[] = {
      {"r 3: four wide rows from -2 to 2; row -3 empty", 50, 50, 3, 1, 20,
       "............\n............\n............\n............\n....####....\n....####....\n"
       "....####....\n....####....\n....####....\n............\n............\n............\n"},
      {"chords cut at cx - hw keep their place", 1, 50, 3, 1, 20,
       "............\n............\n............\n............\n.....##.....\n.....##.....\n"
       ".....##.....\n.....##.....\n.....##.....\n............\n............\n............\n"},
      // Bands of 3 with hh 2: the first band (top 1) is moved up to end at
      // hh (rows -1 .. 1, chord at row 0: half 4 shortened to 3); the next
      // (top -4) is moved down to start at -hh (rows -2 .. 0, chord at -1:
      // half 3).
      {"r 4 in bands of 3 within -2 .. 2", 50, 2, 4, 3, 20,
       "............\n............\n............\n............\n...######...\n...######...\n"
       "...######...\n...######...\n............\n............\n............\n............\n"},
  };
  for (int mode : {2, 4}) {
    const fx::Mode& m = fx::kModes[mode];
    ASSERT_TRUE(StartMode(m));
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(m.name) + ": " + c.what);
      Surface src(40, 40), dst(40, 40);
      Paint(&src, [](int x, int y) { return lpDTCon ? Tag(x, y) | 0xFF000000u : Tag(x, y); });
      Paint(&dst, [](int, int) { return lpDTCon ? kMarker | 0xFF000000u : kMarker; });
      EXPECT_EQ(DDBltCircle(&dst, 20, 20, c.hw, c.hh, c.r, c.step, &src, c.cx, 20, 0), 1);
      EXPECT_EQ(DrawnMask(&dst, 14, 14, 12, 12), c.mask);
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
          const uint32_t v = Raw(&dst, x, y) & 0xFFFFFF;
          if (v != kMarker) {
            ASSERT_EQ(v, Tag(x, y)) << x << "," << y;  // centre on centre: no shift
          }
        }
    }
    DDRelease();
  }
}

TEST_F(Effects, CircleWithoutRadiusOrStepDrawsNothing) {
  ASSERT_TRUE(StartMode(fx::kModes[2]));
  Surface src(40, 40), dst(40, 40);
  Paint(&src, Tag);
  Paint(&dst, [](int, int) { return kMarker; });
  // Radius 1 draws two rows of length 0.
  for (auto [r, step] : {std::pair{0, 1}, {-3, 1}, {5, 0}, {5, -2}, {1, 1}}) {
    SCOPED_TRACE(testing::Message() << r << " " << step);
    EXPECT_EQ(DDBltCircle(&dst, 20, 20, 50, 50, r, step, &src, 20, 20, 0), r > 0 && step > 0 ? 1 : 0);
    EXPECT_EQ(DrawnMask(&dst, 0, 0, 40, 40).find('#'), std::string::npos);
  }
}

// ---- lens ----------------------------------------------------------------------

TEST_F(Effects, LensRefusesWhatHasNoSphereAndMapsThroughIt) {
  ASSERT_TRUE(StartMode(fx::kModes[2]));
  Surface src(64, 64), dst(64, 64);
  Paint(&src, Tag);
  Paint(&dst, [](int, int) { return kMarker; });
  struct Refused {
    int R, d;
  } refused[] = {{0, 0}, {0, 7}, {-1, 3}, {4, -1}, {1, 5}};  // R 1, d 5: H = trunc(sqrt 26) = 5 = d
  for (const Refused& c : refused) {
    EXPECT_FALSE(DDBltLens(&dst, 32, 32, c.R, c.d, &src, 32, 32, 0, 0, nullptr)) << c.R << " " << c.d;
  }
  EXPECT_EQ(DrawnMask(&dst, 0, 0, 64, 64).find('#'), std::string::npos);

  // Depth 0: the disc takes the centre pixel; rim points (z = 0) map onto
  // themselves.
  ASSERT_TRUE(DDBltLens(&dst, 32, 32, 5, 0, &src, 20, 20, 0, 0, nullptr));
  for (int i = -5; i <= 5; ++i)
    for (int j = -5; j <= 5; ++j) {
      const uint32_t got = Raw(&dst, 32 + j, 32 + i);
      if (i * i + j * j > 25)
        EXPECT_EQ(got, kMarker);
      else if (i * i + j * j == 25)
        EXPECT_EQ(got, Tag(20 + j, 20 + i)) << j << "," << i;
      else
        EXPECT_EQ(got, Tag(20, 20)) << j << "," << i;
    }

  // R 10, d 5 (H 11): offset -7 on the centre row gives -35 / sqrt 72 + 0.5
  // = -3.6, cut to -3; +7 gives 4.6, cut to 4; the image is not symmetric.
  ASSERT_TRUE(DDBltLens(&dst, 32, 32, 10, 5, &src, 30, 30, 0, 0, nullptr));
  EXPECT_EQ(Raw(&dst, 25, 32), Tag(27, 30));
  EXPECT_EQ(Raw(&dst, 39, 32), Tag(34, 30));
  // A depth well beyond the radius is nearly a plain copy (a depth so far
  // beyond it that the cut root no longer exceeds it is refused).
  ASSERT_TRUE(DDBltLens(&dst, 32, 32, 10, 40, &src, 30, 30, 0, 0, nullptr));
  for (int j = -10; j <= 10; ++j) {
    const uint32_t got = Raw(&dst, 32 + j, 32);
    EXPECT_TRUE(got == Tag(30 + j, 30) || got == Tag(30 + j + 1, 30) || got == Tag(30 + j - 1, 30)) << j;
  }
  EXPECT_FALSE(DDBltLens(&dst, 32, 32, 6, 100, &src, 30, 30, 0, 0, nullptr));
}

TEST_F(Effects, LensTransparencyPerRendererAndTheClearOfTheSquare) {
  // Page renderer: the transparent colour is never drawn, whatever flag says.
  ASSERT_TRUE(StartMode(fx::kModes[2]));
  {
    Surface src(32, 32), dst(32, 32);
    Paint(&src, [](int, int) { return g_dwTransmit; });
    Paint(&dst, [](int, int) { return kMarker; });
    ASSERT_TRUE(DDBltLens(&dst, 16, 16, 6, 10, &src, 16, 16, 0, 0, nullptr));
    EXPECT_EQ(DrawnMask(&dst, 0, 0, 32, 32).find('#'), std::string::npos);
  }
  DDRelease();
  // Scene renderer at 32 bits: alpha 0 is never drawn; with clear the
  // square's points outside the disc and those without a pixel become 0.
  ASSERT_TRUE(StartMode(fx::kModes[4]));
  Surface src(32, 32, 1), dst(32, 32);
  Paint(&src, [](int x, int) { return x < 16 ? 0u : 0xFF112233u; });
  Paint(&dst, [](int, int) { return 0xFF445566u; });
  ASSERT_TRUE(DDBltLens(&dst, 16, 16, 4, 6, &src, 16, 16, 0, 0, nullptr));
  EXPECT_EQ(Raw(&dst, 14, 16), 0xFF445566u);  // transparent source: kept
  EXPECT_EQ(Raw(&dst, 18, 16), 0xFF112233u);
  ASSERT_TRUE(DDBltLens(&dst, 16, 16, 4, 6, &src, 16, 16, 0, 1, nullptr));
  EXPECT_EQ(Raw(&dst, 12, 12), 0u);  // corner of the 9 x 9 square
  EXPECT_EQ(Raw(&dst, 14, 16), 0u);  // transparent source
  EXPECT_EQ(Raw(&dst, 18, 16), 0xFF112233u);
  EXPECT_EQ(Raw(&dst, 11, 16), 0xFF445566u);  // outside the square
  // The draw parameter's addition keeps the destination's alpha byte.
  Paint(&dst, [](int, int) { return 0x80000000u; });
  const DDDRAWPARAM add{0xFF102030u, D3DTOP_ADD};
  ASSERT_TRUE(DDBltLens(&dst, 16, 16, 4, 6, &src, 16, 16, 0, 0, &add));
  EXPECT_EQ(Raw(&dst, 18, 16), 0x80214263u);
}

// ---- mosaic ----------------------------------------------------------------------

TEST_F(Effects, MosaicOfSizeOneCopiesExceptThroughThePageRenderers16BitScale) {
  for (const fx::Mode& m : fx::kModes) {
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(StartMode(m));
    Surface src(8, 1, 1), dst(8, 1);
    const DDPIXELMASK& k = g_SurfaceMask;
    // Red values 0, 1, 2, 30, 31 (of 31) at 16 bits; any bytes elsewhere.
    const int reds[5] = {0, 1, 2, 30, 31};
    Paint(&src, [&](int x, int) -> uint32_t {
      if (m.bpp == 8) return uint32_t(x + 1);
      if (m.bpp == 16) return (uint32_t(reds[x % 5]) << k.nRedShift) | (lpDTCon ? 0x8000u : 0u);
      return 0xFF000000u | uint32_t(x * 37 + 1) << 16 | 0x0203;
    });
    ASSERT_TRUE(DDBltMosaic(&dst, 0, 0, 8, 1, 1, &src, 0, 0, 0, nullptr));
    for (int x = 0; x < 8; ++x) {
      const uint32_t s = Raw(&src, x, 0), d = Raw(&dst, x, 0);
      if (m.bpp == 16 && !m.direct3D) {
        const int want[5] = {0, 0, 1, 29, 31};  // v * 255 / 31 * 31 / 255
        EXPECT_EQ(d, uint32_t(want[x % 5]) << k.nRedShift) << x;
      } else if (m.bpp == 32 && !m.direct3D) {
        EXPECT_EQ(d & 0xFFFFFF, s & 0xFFFFFF) << x;
      } else {
        EXPECT_EQ(d, s) << x;
      }
    }
    DDRelease();
  }
}

TEST_F(Effects, MosaicBlocksStartAtTheRectangleAndTheLastOneIsCut) {
  ASSERT_TRUE(StartMode(fx::kModes[2]));
  Surface src(10, 1), dst(10, 1);
  // Red bytes 0..90 by tens: blocks of 4 at columns 0, 4 and 8.
  Paint(&src, [](int x, int) { return uint32_t(x * 10) << 16; });
  ASSERT_TRUE(DDBltMosaic(&dst, 0, 0, 10, 1, 4, &src, 0, 0, 0, nullptr));
  const uint32_t want[10] = {15, 15, 15, 15, 55, 55, 55, 55, 85, 85};
  for (int x = 0; x < 10; ++x) EXPECT_EQ(Raw(&dst, x, 0), want[x] << 16) << x;
  // Size 0 takes no lock: a lock that would fail is never tried.
  softdev::GetFaults().lock = 1;
  EXPECT_TRUE(DDBltMosaic(&dst, 0, 0, 10, 1, 0, &src, 0, 0, 0, nullptr));
  EXPECT_EQ(softdev::GetFaults().lock, 1);
  EXPECT_FALSE(DDBltMosaic(&dst, 0, 0, 10, 1, 2, &src, 0, 0, 0, nullptr));
}

TEST_F(Effects, MosaicLeavesOutTransparentBlocksPerRenderer) {
  // Page renderer, 16 bits: a block of transparent pixels only is not
  // drawn, nor one whose average is the transparent colour.
  ASSERT_TRUE(StartMode(fx::kModes[1]));
  {
    Surface src(8, 2), dst(8, 2);
    const uint32_t key = g_dwTransmit;
    Paint(&src, [&](int x, int) { return x < 2 ? key : x < 4 ? 0x0000u : x < 6 ? key : 0x001Fu; });
    // Block 2 (columns 4, 5) averages only counted cells; with flag 0 the
    // key counts like any colour and the block is the key itself.
    Paint(&dst, [](int, int) { return 0x1234u; });
    ASSERT_TRUE(DDBltMosaic(&dst, 0, 0, 8, 2, 2, &src, 0, 0, 1, nullptr));
    EXPECT_EQ(Raw(&dst, 0, 0), 0x1234u);
    EXPECT_EQ(Raw(&dst, 2, 1), 0x0000u);
    EXPECT_EQ(Raw(&dst, 4, 0), 0x1234u);
    EXPECT_EQ(Raw(&dst, 6, 0), 0x001Fu);
    ASSERT_TRUE(DDBltMosaic(&dst, 0, 0, 8, 2, 2, &src, 0, 0, 0, nullptr));
    EXPECT_EQ(Raw(&dst, 0, 0), key);
  }
  DDRelease();
  // Scene renderer: the top-left pixel decides; transparent skips the block.
  ASSERT_TRUE(StartMode(fx::kModes[4]));
  Surface src(4, 2, 1), dst(4, 2);
  Paint(&src, [](int x, int y) { return x == 0 && y == 0 ? 0u : x == 2 && y == 0 ? 0xFF00FF00u : 0xFF0000FFu; });
  Paint(&dst, [](int, int) { return 0xFF777777u; });
  const DDDRAWPARAM add{0xFF100000u, D3DTOP_ADD};
  ASSERT_TRUE(DDBltMosaic(&dst, 0, 0, 4, 2, 2, &src, 0, 0, 1, &add));
  EXPECT_EQ(Raw(&dst, 1, 1), 0xFF777777u);
  EXPECT_EQ(Raw(&dst, 3, 1), 0xFF10FF00u);
}

// ---- tint and translucency ------------------------------------------------------

TEST_F(Effects, TintLevelsPerRendererAndDepth) {
  struct Case {
    const char* what;
    int mode, level;
    uint32_t source, expect;  // raw pixels
    PALETTEENTRY tint;
    int sourceType;  // scene renderer: 0 the card, 1 the pixel path
  } cases[] = {
      {"page 32, level 1 halves", 2, 1, 0x00C80000u, 0x00640000u, {0, 0, 0, 0}, 0},
      {"page 32, level 4 leaves 1/16", 2, 4, 0x00C80000u, 0x000C0000u, {0, 0, 0, 0}, 0},
      {"page 32, the fourth byte stays", 2, 1, 0x00C80000u, 0x5A640000u, {0, 0, 0, 0}, 0},
      {"page 32, negative level copies", 2, -1, 0x00C81234u, 0x00C81234u, {0, 0, 0, 0}, 0},
      {"page 16, entry red 31 is full red", 1, 1, 0x0000u, 0x7800u, {31, 0, 0, 0}, 0},
      {"scene 32 card, level 5 is the tint", 4, 5, 0xFF102030u, 0xFFC86432u, {200, 100, 50, 0}, 0},
      {"scene 32 pixels, level 5 is the tint", 4, 5, 0xFF102030u, 0xFFC86432u, {200, 100, 50, 0}, 1},
      {"scene 32 pixels, level 1", 4, 1, 0xFF102030u, 0xFF6C4231u, {200, 100, 50, 0}, 1},
      {"scene 32 pixels, level 2 by single-precision weights", 4, 2, 0xFF102030u, 0xFF995231u, {200, 100, 50, 0}, 1},
      {"scene 16 pixels, level 1", 3, 1, 0x8000u | (10u << 10), 0x8000u | (17u << 10), {200, 0, 0, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(StartMode(fx::kModes[c.mode]));
    PALETTEENTRY pal[256] = {};
    pal[7] = c.tint;
    Surface src(2, 1, c.sourceType), dst(2, 1);
    Paint(&src, [&](int, int) { return c.source; });
    Paint(&dst, [](int, int) { return 0x5A000000u; });
    ASSERT_TRUE(DDBltTint(&dst, 0, 0, 2, 1, &src, 0, 0, 0, pal, g_BlendTable, 7, c.level, nullptr));
    uint32_t want = c.expect;
    if (fx::kModes[c.mode].bpp == 32 && !fx::kModes[c.mode].direct3D &&
        std::string(c.what).find("fourth") == std::string::npos)
      want = (want & 0xFFFFFF) | 0x5A000000u;
    EXPECT_EQ(Raw(&dst, 1, 0), want);
    DDRelease();
  }
}

TEST_F(Effects, TintAtEightBitsWalksTheBlendTableOncePerLevel) {
  ASSERT_TRUE(StartMode(fx::kModes[0]));
  Surface src(3, 1), dst(3, 1);
  Paint(&src, [](int x, int) { return uint32_t(x == 0 ? 0 : 100); });
  Paint(&dst, [](int, int) { return 9u; });
  // Mixes toward 200: 100 -> 150 -> 175 -> 187.
  ASSERT_TRUE(DDBltTint(&dst, 0, 0, 3, 1, &src, 0, 0, 1, kPal, nullptr, 200, 3, nullptr));
  EXPECT_EQ(Raw(&dst, 0, 0), 9u);  // index 0 is the transparent colour here
  EXPECT_EQ(Raw(&dst, 1, 0), 187u);
  // Level 0 draws nothing and locks nothing.
  softdev::GetFaults().lock = 1;
  EXPECT_TRUE(DDBltTint(&dst, 0, 0, 3, 1, &src, 0, 0, 1, kPal, nullptr, 200, 0, nullptr));
  EXPECT_EQ(softdev::GetFaults().lock, 1);
}

TEST_F(Effects, TranslucencyMixesHalfAndHalfOffTheCardAndByAlphaOnIt) {
  struct Case {
    const char* what;
    int mode, transparency, sourceType;
    uint32_t source, back, expect;
  } cases[] = {
      {"page 32 mixes bytes, keeps the fourth", 2, 0, 0, 0x00C80010u, 0x33000030u, 0x33640020u},
      {"page 32 copies onto the transparent colour", 2, 0, 0, 0x00C80010u, 0x00FF00FFu, 0x00C80010u},
      {"page 16 mixes in the 0-255 scale", 1, 0, 0, 0xF800u, 0x0000u, 0x7800u},
      {"scene 32 card, transparency 0 is opaque", 4, 0, 0, 0xFFC80010u, 0xFF000030u, 0xFFC80010u},
      {"scene 32 card, transparency 128", 4, 128, 0, 0xFFC80000u, 0xFF000000u, 0xFF640000u},
      {"scene 32 pixels ignore the transparency", 4, 0, 1, 0xFFC80010u, 0xFF000030u, 0xFF640020u},
      {"scene 16 pixels", 3, 0, 1, 0x8000u | (20u << 10), 0x8000u | (11u << 10), 0x8000u | (15u << 10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(StartMode(fx::kModes[c.mode]));
    Surface src(2, 1, c.sourceType), dst(2, 1);
    Paint(&src, [&](int, int) { return c.source; });
    Paint(&dst, [&](int, int) { return c.back; });
    ASSERT_TRUE(DDBltAlpha(&dst, 0, 0, 2, 1, &src, 0, 0, 1, g_BlendTable, c.transparency));
    const uint32_t got = Raw(&dst, 1, 0);
    if (c.mode == 4 && c.sourceType == 0 && c.transparency == 128)
      EXPECT_NEAR(double((got >> 16) & 255), 100.0, 1.0);  // the card's own rounding
    else
      EXPECT_EQ(got, c.expect);
    DDRelease();
  }
  // 8 bits: index 0 is transparent on both sides, whatever the key says.
  ASSERT_TRUE(StartMode(fx::kModes[0]));
  g_dwTransmit = 5;
  Surface src(3, 1), dst(3, 1);
  Paint(&src, [](int x, int) { return uint32_t(x == 0 ? 0 : 100); });
  Paint(&dst, [](int x, int) { return uint32_t(x == 1 ? 0 : 50); });
  ASSERT_TRUE(DDBltHalf(&dst, 0, 0, 3, 1, &src, 0, 0, 1, g_BlendTable));
  EXPECT_EQ(Raw(&dst, 0, 0), 50u);
  EXPECT_EQ(Raw(&dst, 1, 0), 100u);
  EXPECT_EQ(Raw(&dst, 2, 0), 75u);
}

TEST_F(Effects, PageTranslucencyMixesEveryCellInsideBothSurfaces) {
  // Random pictures with transparent pixels on both sides, rectangles
  // reaching past every side of both surfaces: each cell against the mix
  // of one pair of pixels, cells outside either surface left alone.
  std::mt19937 rng(8);
  struct Place {
    int x, y, w, h, sx, sy;
  } places[] = {
      {-3, -2, 17, 9, 0, 0}, {9, 5, 13, 11, 1, 2}, {2, 1, 11, 7, -5, -3}, {0, 0, 23, 13, 4, 6}, {4, 3, 1, 1, 2, 2}};
  for (int mode : {0, 1, 2}) {
    ASSERT_TRUE(StartMode(fx::kModes[mode]));
    const DDPIXELMASK& m = g_SurfaceMask;
    const int sw = 13, sh = 9, dw = 19, dh = 12;
    Surface src(sw, sh), dst(dw, dh);
    std::vector<uint32_t> sp(size_t(sw) * sh), dp(size_t(dw) * dh);
    for (uint32_t& p : sp) p = rng() % 6 == 0 ? PixelOf(0) : PixelOf(1 + int(rng() % 255));
    for (uint32_t& p : dp)
      p = rng() % 6 == 0 ? PixelOf(0) : PixelOf(1 + int(rng() % 255)) | (mode == 2 ? rng() & 0xFF000000u : 0);
    Paint(&src, [&](int x, int y) { return sp[size_t(y) * sw + x]; });
    auto mix = [&](uint32_t p, uint32_t q) -> uint32_t {
      if (mode == 0) return q == 0 ? p : g_BlendTable[q * 256 + p];
      if (DDIsTransparentPixel(q)) return mode == 2 ? (p & 0xFFFFFFu) | (q & 0xFF000000u) : p;
      const fxpix::Rgb a = fxpix::Split(p, m), o = fxpix::Split(q, m);
      if (mode == 2)
        return fxpix::Pack(fxpix::Rgb{(a.r + o.r) >> 1, (a.g + o.g) >> 1, (a.b + o.b) >> 1}, m) | (q & 0xFF000000u);
      auto half = [](int u, int v, int max) { return ((u * 255 / max + v * 255 / max) >> 1) * max / 255; };
      return fxpix::Pack(fxpix::Rgb{half(a.r, o.r, m.nRedMax), half(a.g, o.g, m.nGreenMax), half(a.b, o.b, m.nBlueMax)},
                         m);
    };
    for (const Place& c : places)
      for (int flag : {0, 1}) {
        SCOPED_TRACE(testing::Message() << fx::kModes[mode].name << " at " << c.x << "," << c.y << " from " << c.sx
                                        << "," << c.sy << " flag " << flag);
        Paint(&dst, [&](int x, int y) { return dp[size_t(y) * dw + x]; });
        ASSERT_TRUE(DDBltHalf(&dst, c.x, c.y, c.w, c.h, &src, c.sx, c.sy, flag, g_BlendTable));
        int wrong = 0;
        for (int y = 0; y < dh; ++y)
          for (int x = 0; x < dw; ++x) {
            const int i = x - c.x, j = y - c.y, u = c.sx + i, v = c.sy + j;
            const uint32_t q = dp[size_t(y) * dw + x];
            uint32_t expect = q;
            if (i >= 0 && j >= 0 && i < c.w && j < c.h && u >= 0 && v >= 0 && u < sw && v < sh) {
              const uint32_t p = sp[size_t(v) * sw + u];
              const bool skip = flag && (mode == 0 ? p == 0 : DDIsTransparentPixel(p));
              if (!skip) expect = mix(p, q);
            }
            wrong += Raw(&dst, x, y) != expect;
          }
        EXPECT_EQ(wrong, 0);
      }
    DDRelease();
  }
}

TEST_F(Effects, AFailedSourceLockUnlocksTheDestination) {
  ASSERT_TRUE(StartMode(fx::kModes[2]));
  Surface dst(4, 4);
  EXPECT_FALSE(DDBltHalf(&dst, 0, 0, 4, 4, nullptr, 0, 0, 0, g_BlendTable));
  EXPECT_FALSE(dst.sd.lpDD->lpDDS->IsLocked());
}

// ---- blur ------------------------------------------------------------------------

namespace {
// The blur by its definition: for every cell the box offsets -r .. r - 1,
// rows below 0 passed over and rows at h or beyond ending the box, columns
// likewise; counted samples summed in full. Channels as (r, g, b) of the
// surface format. A box's sums are read from the sums of every rectangle
// from the picture's corner (64-bit, so none wraps), which makes the large
// boxes as quick as the small ones.
std::vector<fxpix::Rgb> BlurByDefinition(const std::vector<uint32_t>& px, int w, int h, int rx, int ry, bool flag1,
                                         std::vector<bool>& written) {
  const DDPIXELMASK& m = g_SurfaceMask;
  struct Sums {
    int64_t r = 0, g = 0, b = 0, n = 0;
  };
  // corner[y * (w + 1) + x]: the counted samples of the rows above y and
  // the columns left of x.
  std::vector<Sums> corner(size_t(w + 1) * (h + 1));
  auto at = [&](int x, int y) -> Sums& { return corner[size_t(y) * (w + 1) + x]; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t p = px[size_t(y) * w + x];
      Sums s;
      if (!(flag1 && DDIsTransparentPixel(p))) {
        const fxpix::Rgb c = fxpix::Split(p, m);
        s = Sums{c.r, c.g, c.b, 1};
      }
      const Sums &up = at(x + 1, y), &left = at(x, y + 1), &both = at(x, y);
      at(x + 1, y + 1) = Sums{s.r + up.r + left.r - both.r, s.g + up.g + left.g - both.g, s.b + up.b + left.b - both.b,
                              s.n + up.n + left.n - both.n};
    }
  std::vector<fxpix::Rgb> out(px.size(), fxpix::Rgb{0, 0, 0});
  written.assign(px.size(), false);
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      if (flag1 && DDIsTransparentPixel(px[size_t(j) * w + i])) continue;
      const int x0 = std::max(i - rx, 0), x1 = std::min(i + rx, w), y0 = std::max(j - ry, 0), y1 = std::min(j + ry, h);
      if (x0 >= x1 || y0 >= y1) continue;
      const Sums &a = at(x1, y1), &b = at(x0, y1), &c = at(x1, y0), &d = at(x0, y0);
      const int64_t n = a.n - b.n - c.n + d.n;
      if (n == 0) continue;
      out[size_t(j) * w + i] = fxpix::Rgb{int((a.r - b.r - c.r + d.r) / n), int((a.g - b.g - c.g + d.g) / n),
                                          int((a.b - b.b - c.b + d.b) / n)};
      written[size_t(j) * w + i] = true;
    }
  return out;
}
}  // namespace

TEST_F(Effects, BlurAveragesItsBoxWithRunningSumsAtEveryRadiusAndDepth) {
  // Random pictures with a few transparent pixels, radii from 1 to beyond
  // the rectangle (the surface's edge), and radii large enough that 16-bit
  // sums would wrap.
  std::mt19937 rng(11);
  struct Radii {
    int rx, ry;
  } radii[] = {{1, 1}, {2, 1}, {1, 3}, {5, 5}, {34, 34}, {120, 90}};
  for (int mode : {1, 2, 3, 4}) {
    const fx::Mode& m = fx::kModes[mode];
    ASSERT_TRUE(StartMode(m));
    const int w = 96, h = 64;
    Surface src(w, h, 1), dst(w, h);
    std::vector<uint32_t> px(size_t(w) * h);
    // Bright enough that a box of 34 holds sums beyond 16 bits at 16 bits.
    for (uint32_t& p : px) p = rng() % 9 == 0 ? PixelOf(0) : PixelOf(160 + int(rng() % 96));
    Paint(&src, [&](int x, int y) { return px[size_t(y) * w + x]; });
    for (const Radii& r : radii)
      for (int flag : {0, 1}) {
        SCOPED_TRACE(testing::Message() << m.name << " r " << r.rx << "x" << r.ry << " flag " << flag);
        const uint32_t marker = PixelOf(3);
        Paint(&dst, [&](int, int) { return marker; });
        ASSERT_TRUE(DDBltBlur(&dst, 0, 0, w, h, r.rx, r.ry, &src, 0, 0, flag, nullptr));
        std::vector<bool> written;
        const std::vector<fxpix::Rgb> want = BlurByDefinition(px, w, h, r.rx, r.ry, flag == 1, written);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const size_t k = size_t(y) * w + x;
            const uint32_t got = Raw(&dst, x, y);
            uint32_t expect = marker;
            if (written[k]) {
              expect = fxpix::Pack(want[k], g_SurfaceMask);
              if (m.direct3D) expect |= m.bpp == 16 ? 0x8000u : 0xFF000000u;
              if (!m.direct3D && m.bpp == 32) expect |= marker & 0xFF000000u;
            }
            wrong += got != expect;
          }
        EXPECT_EQ(wrong, 0);
      }
    DDRelease();
  }
}

TEST_F(Effects, BlurEdgesAndEmptyBoxes) {
  ASSERT_TRUE(StartMode(fx::kModes[2]));
  Surface src(8, 8), dst(8, 8);
  // A uniform rectangle stays uniform up to its left and top edges.
  Paint(&src, [](int, int) { return 0x00406080u; });
  for (int r : {3, 1 << 30, 0x7FFFFFFF}) {
    Paint(&dst, [](int, int) { return kMarker; });
    ASSERT_TRUE(DDBltBlur(&dst, 0, 0, 8, 8, r, r, &src, 0, 0, 0, nullptr));
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) EXPECT_EQ(Raw(&dst, x, y), 0x00406080u) << r;
  }
  // Radius 1: the pixel with its left, upper and upper-left neighbours.
  Paint(&src, [](int x, int y) { return uint32_t(x * 10 + y * 20) << 16; });
  ASSERT_TRUE(DDBltBlur(&dst, 0, 0, 8, 8, 1, 1, &src, 0, 0, 0, nullptr));
  EXPECT_EQ(Raw(&dst, 3, 2) >> 16, uint32_t((40 + 50 + 60 + 70) / 4));
  EXPECT_EQ(Raw(&dst, 0, 0) >> 16, 0u);
  EXPECT_EQ(Raw(&dst, 2, 0) >> 16, uint32_t((20 + 10) / 2));
  // Transparent pixels stay as they are and do not bleed.
  Paint(&src, [](int x, int) { return x < 4 ? g_dwTransmit : 0x00FF0000u; });
  Paint(&dst, [](int, int) { return kMarker; });
  ASSERT_TRUE(DDBltBlur(&dst, 0, 0, 8, 8, 2, 2, &src, 0, 0, 1, nullptr));
  EXPECT_EQ(Raw(&dst, 3, 3), kMarker);
  EXPECT_EQ(Raw(&dst, 4, 3), 0x00FF0000u);
  // Negative radii: empty boxes, nothing written; zero radius: no lock.
  Paint(&dst, [](int, int) { return kMarker; });
  EXPECT_TRUE(DDBltBlur(&dst, 0, 0, 8, 8, -2, 2, &src, 0, 0, 0, nullptr));
  EXPECT_EQ(DrawnMask(&dst, 0, 0, 8, 8).find('#'), std::string::npos);
  softdev::GetFaults().lock = 1;
  EXPECT_TRUE(DDBltBlur(&dst, 0, 0, 8, 8, 0, 2, &src, 0, 0, 0, nullptr));
  EXPECT_EQ(softdev::GetFaults().lock, 1);
  softdev::GetFaults().lock = 0;
  // A rectangle reaching past the source: its outside cells are absent.
  Paint(&src, [](int, int) { return 0x00204060u; });
  ASSERT_TRUE(DDBltBlur(&dst, 0, 0, 8, 8, 2, 2, &src, 4, 0, 0, nullptr));
  EXPECT_EQ(Raw(&dst, 3, 3), 0x00204060u);
  EXPECT_EQ(Raw(&dst, 4, 3), kMarker);
}

TEST_F(Effects, BlurClipsItsRectangleToBothSurfacesAtOddPlaces) {
  // Rectangles reaching past every side of the destination and of the
  // source, at odd sizes: every cell is the definition's average of the
  // rectangle's cells whose source point lies in the source; cells outside
  // either surface are neither read nor written.
  std::mt19937 rng(5);
  struct Place {
    int x, y, w, h, sx, sy, rx, ry;
  } places[] = {{-5, -3, 31, 17, 0, 0, 3, 2}, {20, 9, 19, 13, 0, 0, 2, 4}, {3, 2, 21, 15, -4, -6, 2, 2},
                {1, 1, 23, 19, 9, 5, 5, 1},   {-7, 4, 45, 9, 3, -2, 1, 3}, {0, 0, 1, 1, 0, 0, 1, 1},
                {6, 5, 7, 3, 15, 11, 2, 2}};
  for (int mode : {1, 2, 3, 4}) {
    const fx::Mode& m = fx::kModes[mode];
    ASSERT_TRUE(StartMode(m));
    const int sw = 19, sh = 14, dw = 29, dh = 17;
    Surface src(sw, sh, 1), dst(dw, dh);
    std::vector<uint32_t> px(size_t(sw) * sh);
    for (uint32_t& p : px) p = rng() % 7 == 0 ? PixelOf(0) : PixelOf(1 + int(rng() % 255));
    Paint(&src, [&](int x, int y) { return px[size_t(y) * sw + x]; });
    for (const Place& c : places)
      for (int flag : {0, 1}) {
        SCOPED_TRACE(testing::Message() << m.name << " at " << c.x << "," << c.y << " " << c.w << "x" << c.h << " from "
                                        << c.sx << "," << c.sy << " flag " << flag);
        const uint32_t marker = PixelOf(3);
        Paint(&dst, [&](int, int) { return marker; });
        ASSERT_TRUE(DDBltBlur(&dst, c.x, c.y, c.w, c.h, c.rx, c.ry, &src, c.sx, c.sy, flag, nullptr));
        auto inSource = [&](int i, int j) {
          const int u = c.sx + i, v = c.sy + j;
          return u >= 0 && v >= 0 && u < sw && v < sh;
        };
        auto source = [&](int i, int j) { return px[size_t(c.sy + j) * sw + size_t(c.sx + i)]; };
        int wrong = 0;
        for (int y = 0; y < dh; ++y)
          for (int x = 0; x < dw; ++x) {
            const int i = x - c.x, j = y - c.y;
            uint32_t expect = marker;
            if (i >= 0 && j >= 0 && i < c.w && j < c.h && inSource(i, j) &&
                !(flag && DDIsTransparentPixel(source(i, j)))) {
              int64_t sr = 0, sg = 0, sb = 0, n = 0;
              for (int b = std::max(j - c.ry, 0); b < std::min(j + c.ry, c.h); ++b)
                for (int a = std::max(i - c.rx, 0); a < std::min(i + c.rx, c.w); ++a) {
                  if (!inSource(a, b) || (flag && DDIsTransparentPixel(source(a, b)))) continue;
                  const fxpix::Rgb k = fxpix::Split(source(a, b), g_SurfaceMask);
                  sr += k.r, sg += k.g, sb += k.b, ++n;
                }
              if (n > 0) {
                expect = fxpix::Pack(fxpix::Rgb{int(sr / n), int(sg / n), int(sb / n)}, g_SurfaceMask);
                if (m.direct3D) expect |= m.bpp == 16 ? 0x8000u : 0xFF000000u;
                if (!m.direct3D && m.bpp == 32) expect |= marker & 0xFF000000u;
              }
            }
            wrong += Raw(&dst, x, y) != expect;
          }
        EXPECT_EQ(wrong, 0);
      }
    DDRelease();
  }
}

// ---- the full-screen 16-bit back buffer of the scene renderer ---------------------

TEST_F(Effects, EffectsWriteTheFullScreenBackBuffersOwnWords) {
  // The surfaces hold A1R5G5B5; the full-screen back buffer R5G6B5, so a
  // green of 31 arrives as the six-bit 62 (0x83E0 -> 0x07C0), without alpha.
  ASSERT_TRUE(StartMode(fx::kModes[3]));
  ASSERT_EQ(g_bWindow, 0);
  DDSetVirBackBuffer(FALSE);
  PALETTEENTRY pal[256] = {};
  struct Case {
    const char* what;
    std::function<BOOL(DDSURFACEDATA*)> draw;
    uint32_t expect;
  } cases[] = {
      {"rotation's pixel path",
       [](DDSURFACEDATA* s) { return DDBltRotate(&g_BackBuffer, 2, 2, 4, 4, 2, 2, 0, s, 0, 0, 1); }, 0x07C0},
      {"mosaic", [](DDSURFACEDATA* s) { return DDBltMosaic(&g_BackBuffer, 0, 0, 4, 4, 1, s, 0, 0, 1, nullptr); },
       0x07C0},
      {"lens", [](DDSURFACEDATA* s) { return DDBltLens(&g_BackBuffer, 2, 2, 1, 0, s, 2, 2, 1, 0, nullptr); }, 0x07C0},
      {"blur", [](DDSURFACEDATA* s) { return DDBltBlur(&g_BackBuffer, 0, 0, 4, 4, 1, 1, s, 0, 0, 1, nullptr); },
       0x07C0},
      // Level 1 stores the unhalved sum c + T as the six-bit green.
      {"tint level 1",
       [&](DDSURFACEDATA* s) { return DDBltTint(&g_BackBuffer, 0, 0, 4, 4, s, 0, 0, 1, pal, nullptr, 0, 1, nullptr); },
       0x03E0},
      // The destination word is read as R5G6B5: (0 + 2 x 31) >> 1.
      {"half", [](DDSURFACEDATA* s) { return DDBltHalf(&g_BackBuffer, 0, 0, 4, 4, s, 0, 0, 1, nullptr); }, 0x03E0},
  };
  Surface src(4, 4, 1);
  Paint(&src, [](int, int) { return 0x83E0u; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Paint(&g_BackBuffer, [](int, int) { return 0u; });
    ASSERT_TRUE(c.draw(&src));
    EXPECT_EQ(Raw(&g_BackBuffer, 2, 2), c.expect);
  }
  // A surface of its own keeps the surface format.
  Surface dst(4, 4, 1);
  ASSERT_TRUE(DDBltMosaic(&dst, 0, 0, 4, 4, 1, &src, 0, 0, 1, nullptr));
  EXPECT_EQ(Raw(&dst, 2, 2), 0x83E0u);
}

TEST_F(Effects, SceneSixteenBitsTestsTheAlphaBitAndEightBitPagesHaveNoBlur) {
  ASSERT_TRUE(StartMode(fx::kModes[3]));
  {
    Surface src(2, 1, 1), dst(2, 1, 1);
    Paint(&src, [](int x, int) { return x == 0 ? 0x7FFFu : 0x8000u; });
    Paint(&dst, [](int, int) { return 0x1234u; });
    ASSERT_TRUE(DDBltMosaic(&dst, 0, 0, 2, 1, 1, &src, 0, 0, 1, nullptr));
    EXPECT_EQ(Raw(&dst, 0, 0), 0x1234u);  // every colour bit, no alpha: transparent
    EXPECT_EQ(Raw(&dst, 1, 0), 0x8000u);  // black with alpha: drawn
  }
  DDRelease();
  ASSERT_TRUE(StartMode(fx::kModes[0]));
  Surface src(4, 4), dst(4, 4);
  Paint(&src, [](int x, int) { return uint32_t(x * 40 + 1); });
  Paint(&dst, [](int, int) { return 7u; });
  EXPECT_TRUE(DDBltBlur(&dst, 0, 0, 4, 4, 1, 1, &src, 0, 0, 0, nullptr));
  for (int x = 0; x < 4; ++x) EXPECT_EQ(Raw(&dst, x, 2), 7u);
}

// ---- every byte of every effect, pinned -------------------------------------------

namespace {

// Pixels of every bit pattern of the mode (transparent ones among them),
// the fourth byte of the 32-bit modes included: what the reference images,
// which keep red, green and blue only, do not show.
uint32_t Noise(int x, int y, int salt) {
  uint32_t v = uint32_t(x) * 0x9E3779B1u ^ uint32_t(y) * 0x85EBCA77u ^ uint32_t(salt) * 0xC2B2AE3Du;
  v ^= v >> 15;
  v *= 0x2C1B3C6Du;
  v ^= v >> 12;
  return v;
}
uint32_t NoisePixel(int x, int y, int salt) {
  const uint32_t v = Noise(x, y, salt);
  const bool clear = v % 5 == 0;
  if (g_nBpp == 8) return clear ? 0 : v >> 24;
  if (!lpDTCon) return clear ? g_dwTransmit : g_nBpp == 16 ? v >> 16 : v;
  if (g_nBpp == 16) return (v >> 16) & ~(clear ? 1u << g_SurfaceMask.nAlphaShift : 0u);
  return clear ? v & 0xFFFFFFu : v;
}

// FNV-1a over the surface's rows as the lock hands them out.
uint64_t BytesHash(DDSURFACEDATA* sd) {
  cPixelLock lock;
  int pitch = 0;
  if (!lock.Lock(sd, &pitch)) {
    ADD_FAILURE() << "lock failed";
    return 0;
  }
  uint64_t h = 14695981039346656037u;
  for (int y = 0; y < sd->nHeight; ++y)
    for (int i = 0; i < sd->nWidth * lock.m_nBytes; ++i)
      h = (h ^ lock.m_lpBits[size_t(y) * pitch * lock.m_nBytes + size_t(i)]) * 1099511628211u;
  return h;
}

// The calls of each effect: odd sizes, rectangles cut by both surfaces,
// both flags, every tint level, and the draw parameter's addition.
const std::function<void(DDSURFACEDATA*, DDSURFACEDATA*)> kPinnedCalls[] = {
    [](DDSURFACEDATA* d, DDSURFACEDATA* s) {
      DDBltRotate(d, 20, 22, 40, 30, 20, 15, 30, s, 0, 0, 1);
      DDBltRotate(d, 50, 10, 33, 27, 5, 7, -73, s, 3, 2, 0);
      DDBltRotate(d, 3, 40, 29, 23, 14, 11, 200, s, 9, 5, 1);
    },
    [](DDSURFACEDATA* d, DDSURFACEDATA* s) {
      DDBltCircle(d, 28, 22, 20, 15, 14, 1, s, 20, 15, 1);
      DDBltCircle(d, 50, 5, 17, 13, 19, 4, s, 12, 9, 0);
    },
    [](DDSURFACEDATA* d, DDSURFACEDATA* s) {
      const DDDRAWPARAM add{0xFF30A050, D3DTOP_ADD};
      DDBltLens(d, 28, 22, 13, 6, s, 20, 15, 1, 0, nullptr);
      DDBltLens(d, 5, 40, 17, 30, s, 3, 28, 0, 1, &add);
      DDBltLens(d, 50, 8, 9, 2, s, 36, 4, 1, 1, nullptr);
    },
    [](DDSURFACEDATA* d, DDSURFACEDATA* s) {
      const DDDRAWPARAM add{0xFF30A050, D3DTOP_ADD};
      DDBltMosaic(d, -5, 3, 37, 25, 3, s, 2, 1, 1, nullptr);
      DDBltMosaic(d, 30, 20, 31, 29, 7, s, -4, 6, 0, &add);
      DDBltMosaic(d, 1, 30, 19, 13, 1, s, 25, 20, 1, nullptr);
    },
    [](DDSURFACEDATA* d, DDSURFACEDATA* s) {
      PALETTEENTRY pal[256];
      std::memcpy(pal, kPal, sizeof pal);
      pal[77] = PALETTEENTRY{201, 13, 144, 0};
      if (!lpDTCon && g_nBpp == 16) pal[77] = PALETTEENTRY{25, 3, 18, 0};
      const DDDRAWPARAM add{0xFF30A050, D3DTOP_ADD};
      for (int level = 0; level <= 5; ++level)
        DDBltTint(d, level * 9 - 7, level * 5 - 3, 23, 19, s, level * 3, 17 - level * 4, level % 2, pal, g_BlendTable,
                  77, level, level == 3 ? &add : nullptr);
      DDBltTint(d, 10, 12, 37, 25, s, 1, 2, 1, pal, g_BlendTable, 77, 11, nullptr);
    },
    [](DDSURFACEDATA* d, DDSURFACEDATA* s) {
      DDBltHalf(d, -3, 4, 37, 25, s, 2, 1, 1, g_BlendTable);
      DDBltAlpha(d, 30, 20, 31, 29, s, -4, 6, 0, g_BlendTable, 64);
      // A whole surface: the card mixes a quad this large through its
      // table of the stage's outputs.
      DDBltAlpha(d, 0, 0, 56, 44, s, 0, 0, 1, g_BlendTable, 100);
    },
    [](DDSURFACEDATA* d, DDSURFACEDATA* s) {
      const DDDRAWPARAM add{0xFF30A050, D3DTOP_ADD};
      DDBltBlur(d, -3, 4, 37, 25, 1, 1, s, 2, 1, 1, nullptr);
      DDBltBlur(d, 30, 20, 31, 29, 2, 3, s, -4, 6, 0, &add);
      DDBltBlur(d, 5, 27, 33, 17, 5, 2, s, 9, 15, 1, nullptr);
      DDBltBlur(d, 20, 1, 23, 19, 40, 40, s, 15, 0, 0, nullptr);
      // A rectangle of more than 2^24 cells, cut to the source before its
      // boxes are summed.
      DDBltBlur(d, 2, 3, 6000, 3000, 3, 2, s, 1, 0, 1, nullptr);
    },
};
const char* const kPinnedNames[] = {"rotate", "circle", "lens", "mosaic", "tint", "half", "blur"};

// The hashes the calls above came to before the effects' loops were
// rewritten for speed; a rewrite keeps every byte. One row a mode (and
// under the scene renderer also from a system-memory texture), one column
// an effect as kPinnedCalls lists them.
const uint64_t kPinnedHashes[7][7] = {
    {0xe01df415051c9543u, 0xf33bb9a9ebe00802u, 0x495df5ef67b75712u, 0x8cfe7f53a81a622bu, 0xef8943e23d8c8397u,
     0x2a0b3e8ac9ebb8d8u, 0x510a6dd74fd8ac93u},  // dd8
    {0x0bdedf3fa009c3ceu, 0xa35957e8d204952bu, 0xe3dc957152fadd70u, 0x06aa134734670794u, 0xd0e29a162dbee915u,
     0xbb45ea8aa081f644u, 0x3f18286768abf690u},  // dd16
    {0x1c7b2ef3ed593fc2u, 0x9f29c91f52c47f4fu, 0xe5fb6f1d50f4bb0eu, 0x7c21e0553d766911u, 0x3f5b3b03d14a92d1u,
     0x90606554c1e65573u, 0x770b3b2263645f7bu},  // dd32
    {0x76d47f20a8b8f469u, 0x103b11d4a9703982u, 0x71ba4e989cf5d471u, 0xc607ef9f949deaeeu, 0xae1cc12b46fe393au,
     0xfe7e4e59267e804au, 0xad85df9eda6896c6u},  // d3d16
    {0x09dcb7f3b02e59cbu, 0x5bed47b01f4f783au, 0x71ba4e989cf5d471u, 0xc607ef9f949deaeeu, 0x7327f5f420be73f0u,
     0x4cf05af532e1730cu, 0xad85df9eda6896c6u},  // d3d16, from system memory
    {0xf441e983584a4d7cu, 0x4beec106685244c5u, 0xe3df0e9e8003a6bau, 0x1302fc9b14140dc4u, 0x4cb54054df0cf3b5u,
     0x3b1973cf009e717du, 0x7dc8da6174a8fdf4u},  // d3d32
    {0x0f47c9244a9ece2cu, 0x5441a4ad21e73bb2u, 0xe3df0e9e8003a6bau, 0x1302fc9b14140dc4u, 0x0f715980b92cc345u,
     0x5ee7dfd841787c50u, 0x7dc8da6174a8fdf4u},  // d3d32, from system memory
};

}  // namespace

TEST_F(Effects, EveryEffectKeepsEveryByteItWrote) {
  int row = 0;
  for (const fx::Mode& m : fx::kModes) {
    ASSERT_TRUE(StartMode(m)) << m.name;
    for (int sourceType : {0, 1}) {
      if (sourceType == 1 && !m.direct3D) continue;
      for (int e = 0; e < 7; ++e) {
        SCOPED_TRACE(std::string(kPinnedNames[e]) + " " + m.name + (sourceType ? " from system memory" : ""));
        Surface src(40, 30, sourceType), dst(56, 44);
        Paint(&src, [](int x, int y) { return NoisePixel(x, y, 1); });
        Paint(&dst, [](int x, int y) { return NoisePixel(x, y, 2); });
        kPinnedCalls[e](&dst, &src);
        EXPECT_EQ(BytesHash(&dst), kPinnedHashes[row][e]);
      }
      ++row;
    }
    DDRelease();
  }
}

// ---- rectangles at the ends of an int ---------------------------------------------

namespace {

// Every blit, fill and effect on a rectangle (or a disc about its corner)
// placed where the author's numbers may put it: (x, y, w, h) on the
// destination from (sx, sy) of the source.
struct PlacedCall {
  const char* name;
  bool eightBits;
  std::function<void(DDSURFACEDATA*, DDSURFACEDATA*, int, int, int, int, int, int)> draw;
};

const PlacedCall kPlacedCalls[] = {
    {"blit", true,
     [](auto d, auto s, int x, int y, int w, int h, int sx, int sy) { DDBlt(d, x, y, w, h, s, sx, sy, 1); }},
    {"stretch", true,
     [](auto d, auto s, int x, int y, int w, int h, int sx, int sy) {
       DDStretchBlt(d, x, y, w, h, s, sx, sy, w, h, 0);
       DDStretchBlt(d, x, y, w, h, s, sx, sy, 3, 2, 1);
     }},
    {"fill", true, [](auto d, auto, int x, int y, int w, int h, int, int) { DDFillRect(d, x, y, w, h, 5); }},
    {"rotate", true,
     [](auto d, auto s, int x, int y, int w, int h, int sx, int sy) {
       DDBltRotate(d, x, y, w, h, 0, 0, 0, s, sx, sy, 0);
       DDBltRotate(d, x, y, w, h, 0, 0, 90, s, sx, sy, 1);
     }},
    {"circle", true,
     [](auto d, auto s, int x, int y, int w, int h, int sx, int sy) {
       DDBltCircle(d, x, y, w, h, 6, 1, s, sx, sy, 0);
       DDBltCircle(d, x, y, w, h, 6, 4, s, sx, sy, 1);
     }},
    {"lens", true,
     [](auto d, auto s, int x, int y, int, int, int sx, int sy) {
       DDBltLens(d, x, y, 5, 3, s, sx, sy, 1, 1, nullptr);
     }},
    {"mosaic", true,
     [](auto d, auto s, int x, int y, int w, int h, int sx, int sy) {
       DDBltMosaic(d, x, y, w, h, 1, s, sx, sy, 0, nullptr);
       DDBltMosaic(d, x, y, w, h, 3, s, sx, sy, 1, nullptr);
     }},
    {"tint", true,
     [](auto d, auto s, int x, int y, int w, int h, int sx, int sy) {
       DDBltTint(d, x, y, w, h, s, sx, sy, 0, kPal, g_BlendTable, 200, 2, nullptr);
     }},
    {"half", true,
     [](auto d, auto s, int x, int y, int w, int h, int sx, int sy) {
       DDBltHalf(d, x, y, w, h, s, sx, sy, 1, g_BlendTable);
       DDBltAlpha(d, x, y, w, h, s, sx, sy, 0, g_BlendTable, 64);
     }},
    {"blur", false,
     [](auto d, auto s, int x, int y, int w, int h, int sx, int sy) {
       DDBltBlur(d, x, y, w, h, 1, 1, s, sx, sy, 0, nullptr);
       DDBltBlur(d, x, y, w, h, 0x7fffffff, 2, s, sx, sy, 1, nullptr);
     }},
    {"split", true,
     [](auto d, auto s, int x, int y, int w, int h, int sx, int sy) {
       DDBltSplit(d, x, y, w, h, 2, 1, s, sx, sy, 0, TRUE);
       DDBltSplit(d, x, y, w, h, 3, -1, s, sx, sy, 1, FALSE);
     }},
    {"wave, turn and burst", true,
     [](auto d, auto s, int x, int y, int w, int h, int sx, int sy) {
       DDBltWave(d, x, y, w, h, 2, 3.0, 40, 2, s, sx, sy, 0, TRUE);
       DDBltTurn(d, x, y, w, h, s, sx, sy, s, sx, sy, 8, 6, 1, 1, 0);
       DDBltBurst(d, x, y, w, h, s, sx, sy, 2, 1);
     }},
};

}  // namespace

// Whatever its place and size, a call writes only the destination's pixels
// within a few of its rectangle (the discs and split bands reach a little
// past it): never a pixel of another surface, never one its rectangle would
// reach only by wrapping round the ends of an int.
TEST_F(Effects, RectanglesAtTheEndsOfAnIntWriteOnlyWhatLandsOnTheDestination) {
  constexpr int kMax = 0x7fffffff;
  constexpr int kMin = -kMax - 1;
  struct Place {
    const char* what;
    int x, y, w, h, sx, sy;
  } places[] = {
      {"left edge near the top of an int", kMax - 2, 0, 6, 4, 0, 0},
      {"top edge near the top of an int", 0, kMax - 2, 6, 4, 0, 0},
      {"left edge at the bottom of an int", kMin, 0, 6, 4, 0, 0},
      {"height reaching up to the surface", 0, kMin + 1, 6, kMax, 0, 0},
      {"source near the top of an int", 2, 2, 6, 4, kMax - 2, kMax - 1},
      {"source at the bottom of an int", 2, 2, 6, 4, kMin, kMin + 1},
      {"width past the top of an int", 20, 0, kMax, 4, 0, 0},
      {"from the bottom of an int onto the left columns", kMin + 10, 1, kMax, 3, kMin + 10, 1},
      {"from the bottom of an int onto the top rows", 1, kMin + 5, 3, kMax, 1, kMin + 5},
  };
  constexpr int kW = 24, kH = 16, kReach = 8;
  for (const fx::Mode& m : fx::kModes) {
    ASSERT_TRUE(StartMode(m));
    for (const PlacedCall& call : kPlacedCalls) {
      if (m.bpp == 8 && !call.eightBits) continue;
      Surface src(8, 6, 1), dst(kW, kH), guard(8, 6);
      Paint(&src, [](int x, int y) { return NoisePixel(x, y, 1); });
      Paint(&guard, [](int x, int y) { return NoisePixel(x, y, 3); });
      const uint64_t srcHash = BytesHash(&src), guardHash = BytesHash(&guard);
      for (const Place& p : places) {
        SCOPED_TRACE(testing::Message() << call.name << " " << m.name << ": " << p.what);
        Paint(&dst, [](int x, int y) { return NoisePixel(x, y, 2); });
        call.draw(&dst, &src, p.x, p.y, p.w, p.h, p.sx, p.sy);
        // What the rectangle may reach, summed wide.
        const int64_t left = int64_t(p.x) - kReach, right = int64_t(p.x) + p.w + kReach;
        const int64_t top = int64_t(p.y) - kReach, bottom = int64_t(p.y) + p.h + kReach;
        int outside = 0;
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x)
            if ((x < left || x >= right || y < top || y >= bottom) && Raw(&dst, x, y) != NoisePixel(x, y, 2)) ++outside;
        EXPECT_EQ(outside, 0);
        EXPECT_EQ(BytesHash(&src), srcHash);
        EXPECT_EQ(BytesHash(&guard), guardHash);
      }
    }
    DDRelease();
  }
}

// A lens of the largest radius whose last row, last column or farthest
// distance on the destination is the top of an int: without the clear of
// its square it draws only the cells of its disc that land there, in every
// mode.
TEST_F(Effects, ALensOfTheLargestRadiusDrawsOnlyWhereItsDiscLands) {
  constexpr int kMax = 0x7fffffff, kMin = -kMax - 1;
  const struct {
    const char* what;
    int x, y;
    int cols, rows;  // the disc's cells lie in columns and rows below these
  } cases[] = {
      {"last row at the top of an int", 10, kMin + 5, 64, 5},
      {"last column at the top of an int", kMin + 5, 10, 5, 64},
      {"farthest distance at the top of an int", kMax, 10, 1, 64},
  };
  for (const fx::Mode& m : fx::kModes) {
    ASSERT_TRUE(StartMode(m));
    {
      Surface src(64, 64, 1), dst(64, 64);
      Paint(&src, [](int x, int y) { return NoisePixel(x, y, 1); });
      for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << m.name << ": " << c.what);
        Paint(&dst, [](int x, int y) { return NoisePixel(x, y, 2); });
        ASSERT_TRUE(DDBltLens(&dst, c.x, c.y, kMax, 1000, &src, 32, 32, 1, 0, nullptr));
        int outside = 0;
        for (int y = 0; y < 64; ++y)
          for (int x = 0; x < 64; ++x)
            outside += (x >= c.cols || y >= c.rows) && Raw(&dst, x, y) != NoisePixel(x, y, 2);
        EXPECT_EQ(outside, 0);
      }
    }
    DDRelease();
  }
}
