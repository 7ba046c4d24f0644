// The two whole-screen effects of the play scene: the screen effect, which
// transforms the finished picture of the frame (move, shake, split, wave,
// blink, rotate, circle, zoom, lens, mosaic), and the screen colour, which
// tints or darkens the picture, fades back to normal or flashes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "app/slots.h"
#include "foundation/int32_math.h"
#include "graphics/dd_composite.h"
#include "graphics/dd_effects.h"
#include "records/effect_def.h"
#include "world/geometry.h"
#include "world/hero.h"
#include "scene/play_scene.h"

namespace {

constexpr double kSqrt2 = 1.4142135623730951;
// The work surfaces: the copy of the frame, and the colour of the screen
// colour's overlay.
constexpr int kFrameCopySlot = 67, kColourSlot = 66;

DDSURFACEDATA* FrameCopy() {
  EnsureWorkSurfaces();
  return &g_BitmapSurfaces[kFrameCopySlot];
}

// The frame as drawn so far: the virtual back buffer while the scene
// renderer draws into it.
DDSURFACEDATA* Frame() { return (lpDTCon && lpDTCon->bVirBackBuffer) ? &g_VirBackBuffer : &g_BackBuffer; }

int Param(const cScreenEffect& e, int i) { return e.lpDef ? e.lpDef->m_Params[i] : 0; }

// The value the kind moves: the counter of the counting kinds (move, shakes,
// blink), the value from start to end of the others.
double ValueOf(const cScreenEffect& e) {
  const int kind = e.Kind();
  return (kind == 1 || kind == 2 || kind == 3 || kind == 8) ? e.dCounter : e.dValue;
}

// The hero's centre on the screen (the screen centre without a hero).
void HeroCentre(int& x, int& y) {
  const cHero* hero = TheHero();
  if (!hero) {
    x = 320;
    y = 240;
    return;
  }
  x = WrapAdd32(hero->m_rcScreen[0], hero->m_nFrameW / 2);
  y = WrapAdd32(hero->m_rcScreen[1], hero->m_nFrameH / 2);
}

// The frame of a transforming kind: the copy taken, the screen emptied to
// palette number 16 and the copy drawn transformed, opaque; then, unless
// frozen, the effect advances. 1 when it has finished.
template <typename Draw>
int Transform(cPlayScene* scene, int frozen, Draw draw) {
  DDSURFACEDATA* copy = FrameCopy();
  DDBlt(copy, 0, 0, 640, 480, Frame(), 0, 0, 0);
  DDFill(&g_BackBuffer, 16);
  DDSetAlphaOp(D3DTOP_DISABLE);
  draw(&g_BackBuffer, copy);
  DDResetAlphaOp();
  if (frozen) return 0;
  cScreenEffect& e = scene->m_ScreenEffect;
  return e.Step(e.nStart, e.nEnd, e.dStep);
}

}  // namespace

int cPlayScene::ScrEffectNone(cPlayScene*, int) {
  if (lpDTCon && lpDTCon->bVirBackBuffer) DDSetVirBackBuffer(0);
  return 0;
}

int cPlayScene::ScrEffectMove(cPlayScene* scene, int frozen) {
  const cScreenEffect& e = scene->m_ScreenEffect;
  const int duration = Param(e, 0);
  // A definition without a running time has nowhere to move: it ends.
  if (duration <= 0) return 1;
  const double v = ValueOf(e);
  // The way from the start point to the end point is a 32-bit difference;
  // the place on it is cut to an int as every world place is.
  const int x = TruncToInt(WrapSub32(Param(e, 3), Param(e, 1)) / static_cast<double>(duration) * v + Param(e, 1));
  const int y = TruncToInt(v * WrapSub32(Param(e, 4), Param(e, 2)) / duration + Param(e, 2));
  return Transform(scene, frozen,
                   [&](DDSURFACEDATA* dst, DDSURFACEDATA* copy) { DDBlt(dst, x, y, 640, 480, copy, 0, 0, 0); });
}

// Shakes: the offset s (kept in dValue) runs toward +width, then back to
// -width, and so on, by width x count x 4 / (time x 6) a frame.
static int Shake(cPlayScene* scene, int frozen, bool vertical) {
  cScreenEffect& e = scene->m_ScreenEffect;
  const int duration = Param(e, 0);
  if (duration <= 0) return 1;
  // The offset and the uncovered band beside the moved frame are 32-bit
  // sums of the shake's width.
  const int s = TruncToInt(e.dValue);
  const int result = Transform(scene, frozen, [&](DDSURFACEDATA* dst, DDSURFACEDATA* copy) {
    if (vertical) {
      DDBlt(dst, 0, s, 640, 480, copy, 0, 0, 0);
      if (s >= 0)
        DDFillRect(dst, 0, 0, 640, WrapAdd32(s, 1), 16);
      else
        DDFillRect(dst, 0, WrapAdd32(479, s), 640, WrapSub32(1, s), 16);
    } else {
      DDBlt(dst, s, 0, 640, 480, copy, 0, 0, 0);
      if (s >= 0)
        DDFillRect(dst, 0, 0, WrapAdd32(s, 1), 480, 16);
      else
        DDFillRect(dst, WrapAdd32(639, s), 0, WrapSub32(1, s), 480, 16);
    }
  });
  if (frozen || result) return result;
  const int width = e.nParam1;
  const double speed = e.nParam2 * static_cast<double>(width) * 4 / (duration * 6.0);
  if (e.nState1 == 0) {
    e.dValue += speed;
    if (e.dValue >= width) {
      e.dValue = width;
      e.nState1 = 1;
    }
  } else {
    e.dValue -= speed;
    if (e.dValue <= -double(width)) {
      e.dValue = -double(width);
      e.nState1 = 0;
    }
  }
  return 0;
}

int cPlayScene::ScrEffectShakeX(cPlayScene* scene, int frozen) { return Shake(scene, frozen, false); }
int cPlayScene::ScrEffectShakeY(cPlayScene* scene, int frozen) { return Shake(scene, frozen, true); }

static int Split(cPlayScene* scene, int frozen, BOOL columns) {
  const cScreenEffect& e = scene->m_ScreenEffect;
  const int parts = std::max(e.nParam1, 1);
  const int size = columns ? 640 : 480;
  // Bands of the screen's size over the parts, rounded up (summed wide).
  const int band = static_cast<int>((int64_t{size} + parts - 1) / parts);
  const int shift = TruncToInt(e.dValue);
  return Transform(scene, frozen, [&](DDSURFACEDATA* dst, DDSURFACEDATA* copy) {
    DDBltSplit(dst, 0, 0, 640, 480, band, shift, copy, 0, 0, 0, columns);
  });
}

int cPlayScene::ScrEffectSplitX(cPlayScene* scene, int frozen) { return Split(scene, frozen, FALSE); }
int cPlayScene::ScrEffectSplitY(cPlayScene* scene, int frozen) { return Split(scene, frozen, TRUE); }

// Waves: the phase (kept in nState1) moves one degree a frame, 0 after 359.
static int Wave(cPlayScene* scene, int frozen, BOOL columns) {
  cScreenEffect& e = scene->m_ScreenEffect;
  const double v = e.dValue;
  const int result = Transform(scene, frozen, [&](DDSURFACEDATA* dst, DDSURFACEDATA* copy) {
    DDBltWave(dst, 0, 0, 640, 480, e.nParam1, v, e.nState1, e.nParam2, copy, 0, 0, 0, columns);
  });
  if (!frozen) e.nState1 = e.nState1 >= 359 ? 0 : e.nState1 + 1;
  return result;
}

int cPlayScene::ScrEffectWaveX(cPlayScene* scene, int frozen) { return Wave(scene, frozen, FALSE); }
int cPlayScene::ScrEffectWaveY(cPlayScene* scene, int frozen) { return Wave(scene, frozen, TRUE); }

// Blink: while the blink state (nState1) is 0 the backgrounds cover the
// game; the state flips each time the frame counter (nState2) reaches the
// interval.
int cPlayScene::ScrEffectBlink(cPlayScene* scene, int frozen) {
  cScreenEffect& e = scene->m_ScreenEffect;
  if (e.nState1 == 0) {
    scene->DrawBackgrounds(&g_BackBuffer, 0);
    scene->DrawBackgrounds(&g_BackBuffer, 1);
  }
  if (frozen) return 0;
  if (++e.nState2 >= e.nParam1) {
    e.nState2 = 0;
    e.nState1 = !e.nState1;
  }
  return e.Step(e.nStart, e.nEnd, e.dStep);
}

int cPlayScene::ScrEffectRotate(cPlayScene* scene, int frozen) {
  const int angle = TruncToInt(scene->m_ScreenEffect.dValue);
  return Transform(scene, frozen, [&](DDSURFACEDATA* dst, DDSURFACEDATA* copy) {
    DDBltRotate(dst, 320, 240, 640, 480, 320, 240, angle, copy, 0, 0, 0);
  });
}

int cPlayScene::ScrEffectCircle(cPlayScene* scene, int frozen) {
  const cScreenEffect& e = scene->m_ScreenEffect;
  const int r = TruncToInt(e.dValue), step = std::max(e.nParam1, 1);
  int cx = 0, cy = 0;
  HeroCentre(cx, cy);
  return Transform(scene, frozen, [&](DDSURFACEDATA* dst, DDSURFACEDATA* copy) {
    DDBltCircle(dst, cx, cy, 640, 480, r, step, copy, cx, cy, 0);
  });
}

int cPlayScene::ScrEffectZoom(cPlayScene* scene, int frozen) {
  const double z = scene->m_ScreenEffect.dValue / 640.0;
  int cx = 0, cy = 0;
  HeroCentre(cx, cy);
  return Transform(scene, frozen, [&](DDSURFACEDATA* dst, DDSURFACEDATA* copy) {
    if (z <= 0) return;
    if (z >= 1) {
      // A window of the frame about the hero, kept inside the screen.
      const int w = static_cast<int>(640 / z), h = static_cast<int>(480 / z);
      const int x = std::clamp(WrapSub32(cx, w / 2), 0, 640 - w), y = std::clamp(WrapSub32(cy, h / 2), 0, 480 - h);
      DDStretchBlt(dst, 0, 0, 640, 480, copy, x, y, w, h, 0);
    } else {
      const int w = static_cast<int>(640 * z), h = static_cast<int>(480 * z);
      DDStretchBlt(dst, 320 - w / 2, 240 - h / 2, w, h, copy, 0, 0, 640, 480, 0);
    }
  });
}

int cPlayScene::ScrEffectLens(cPlayScene* scene, int frozen) {
  const cScreenEffect& e = scene->m_ScreenEffect;
  int cx = 0, cy = 0;
  HeroCentre(cx, cy);
  // The hero's centre moved by the lens's offsets, and the reach to the
  // screen's farthest side: 32-bit sums, the radius cut as a world place.
  cx = WrapAdd32(cx, e.nParam1);
  cy = WrapAdd32(cy, e.nParam2);
  const int reach = std::max(std::max(cx, WrapSub32(640, cx)), std::max(cy, WrapSub32(480, cy)));
  const int radius = TruncToInt(kSqrt2 * reach);
  const int depth = TruncToInt(e.dValue);
  return Transform(scene, frozen, [&](DDSURFACEDATA* dst, DDSURFACEDATA* copy) {
    DDBltLens(dst, cx, cy, radius, depth, copy, cx, cy, 0, 0, nullptr);
  });
}

int cPlayScene::ScrEffectMosaic(cPlayScene* scene, int frozen) {
  const int size = std::max(TruncToInt(scene->m_ScreenEffect.dValue), 1);
  return Transform(scene, frozen, [&](DDSURFACEDATA* dst, DDSURFACEDATA* copy) {
    DDBltMosaic(dst, 0, 0, 640, 480, size, copy, 0, 0, 0, nullptr);
  });
}

ScrEffectHandler g_ScrEffectHandlers[kScrEffectKinds] = {
    cPlayScene::ScrEffectNone,   cPlayScene::ScrEffectMove,   cPlayScene::ScrEffectShakeX, cPlayScene::ScrEffectShakeY,
    cPlayScene::ScrEffectSplitX, cPlayScene::ScrEffectSplitY, cPlayScene::ScrEffectWaveX,  cPlayScene::ScrEffectWaveY,
    cPlayScene::ScrEffectBlink,  cPlayScene::ScrEffectRotate, cPlayScene::ScrEffectCircle, cPlayScene::ScrEffectZoom,
    cPlayScene::ScrEffectLens,   cPlayScene::ScrEffectMosaic,
};

void cPlayScene::RunScreenEffect(int frozen) {
  if (!m_ScreenEffect.nNumber) return;
  const int kind = m_ScreenEffect.Kind();
  int ended;
  if (kind < 0 || kind >= kScrEffectKinds) {
    // A kind outside 0-13 leaves the frame as drawn until its time has run
    // out, as a chara effect of an unknown kind does.
    ScrEffectNone(this, frozen);
    ended = frozen ? 0 : m_ScreenEffect.Step(m_ScreenEffect.nStart, m_ScreenEffect.nEnd, m_ScreenEffect.dStep);
  } else {
    ended = g_ScrEffectHandlers[kind](this, frozen);
  }
  if (ended) {
    m_ScreenEffect.Clear();
    DDSetVirBackBuffer(0);
  }
}

// ---- screen colour ----------------------------------------------------------------

void cPlayScene::UpdateScreenColor(int frozen) {
  cScreenColor& c = m_ScreenColor;
  if (!c.bRunning) return;
  const bool palette = !lpDTCon && g_nBpp == 8;
  if (!lpDTCon && !palette) {
    // A page screen of more than 8 bits has no palette to change.
    c.bRunning = 0;
    return;
  }
  if (palette && frozen) return;

  const double f = c.nDuration == 0 ? 1.0 : std::min(1.0, static_cast<double>(c.nCounter) / c.nDuration);
  const double level = f * c.nStrength * 2.55;
  if (c.bBackToNormal && !c.bFlash)
    c.nBrightness = static_cast<int>(f * (255 - c.nPrevBrightness) + c.nPrevBrightness);
  else
    c.nBrightness = static_cast<int>(255 - level);
  c.nBrightness = std::clamp(c.nBrightness, 0, 255);
  const uint8_t* rgb = c.bBackToNormal ? c.prevRgb : c.rgb;

  if (palette) {
    DDPalFade(g_ScreenPalette, 0, 255, c.nBrightness == 255 ? 256 : c.nBrightness, rgb[0], rgb[1], rgb[2], g_Palette);
    if (g_lpDDPalette) g_lpDDPalette->SetEntries(0, 256, g_ScreenPalette);
  } else {
    EnsureWorkSurfaces();
    DDSURFACEDATA* overlay = &g_BitmapSurfaces[kColourSlot];
    DDFillColor(overlay, 0xFFFFFFFF);
    DDChangeColorEx(&g_BackBuffer, 0, 0, 640, 480, overlay, c.nBrightness, rgb[0], rgb[1], rgb[2]);
  }
  if (frozen) return;

  if (c.nCounter < c.nDuration) ++c.nCounter;
  if (c.nCounter < c.nDuration && c.nDuration > 0) return;
  if (c.bFlash) {
    // One flash over: the palette as it was, the next flash from the start.
    if (palette) {
      std::memcpy(g_ScreenPalette, g_Palette, sizeof g_ScreenPalette);
      if (g_lpDDPalette) g_lpDDPalette->SetEntries(0, 256, g_ScreenPalette);
    }
    c.nCounter = 0;
    if (++c.nFlashCounter >= c.nFlashCount) c.bRunning = 0;
    return;
  }
  if (palette || c.nStrength == 0 || c.bBackToNormal) c.bRunning = 0;
}
