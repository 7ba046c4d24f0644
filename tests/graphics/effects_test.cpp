// The effect blits: reference images of every effect in every mode, and
// the cases at their edges.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "fixtures.h"
#include "graphics/dd_effects.h"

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
  Surface(int w, int h, int d3dType = 0, BOOL key = 1) { EXPECT_TRUE(DDCreateSurface(&sd, w, h, key, 1, d3dType, nullptr, 0)); }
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
