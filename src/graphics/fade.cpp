// Palette arithmetic and whole-screen fades.
#include <algorithm>
#include <cmath>

#include "graphics/dd_composite.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

double SinDegrees(double a) { return std::sin(a * kPi / 180.0); }

// The scene renderer's fade: a black quad over the whole back buffer whose
// alpha grows as the angle falls.
BOOL DrawSceneOverlay(double angle) {
  DDSURFACEDATA* target = &g_BackBuffer;
  DDRedirectBackBuffer(&target);
  if (!target->lpDT || !target->lpDT->lpVB) return FALSE;
  if (!DDBeginScene() || !DDSetRenderTarget(0, target)) return FALSE;
  const DWORD alpha = DWORD(255 - static_cast<int>(std::trunc(255.0 * SinDegrees(angle)))) & 255;
  uint8_t* vb = nullptr;
  if (target->lpDT->lpVB->Lock(0, 112, &vb) != softdev::OK) return FALSE;
  ddinternal::WriteQuad(vb, 0, 0, target->nWidth, target->nHeight, alpha << 24, 0, 0, 1, 1);
  target->lpDT->lpVB->Unlock();
  ddinternal::SetStage(D3DTOP_SELECTARG2, D3DTOP_SELECTARG2);
  lpDevice->SetTexture(nullptr);
  lpDevice->SetStreamSource(target->lpDT->lpVB, 0, 28);
  lpDevice->SetFVF(softdev::FVF_QUAD);
  lpDevice->DrawPrimitive(softdev::PT_TRIANGLESTRIP, 0, 2);
  DDSetRenderTarget(0, lpDTCon->lpCurrentRT);
  return TRUE;
}

// The page renderer's fade at an angle; copyFirst takes the picture the
// fade starts from.
void DrawPageFade(PALETTEENTRY* screen, int first, int last, int red, int green, int blue, const PALETTEENTRY* base,
                  double angle, bool copyFirst) {
  const int level = static_cast<int>(256.0 * SinDegrees(angle));
  if (g_nBpp == 8) {
    if (!screen || !base) return;
    DDPalFade(screen, first, last, level, red, green, blue, base);
    first = std::max(first, 0);
    last = std::min(last, 255);
    if (g_lpDDPalette && first <= last) g_lpDDPalette->SetEntries(first, last - first + 1, &screen[first]);
    return;
  }
  if (copyFirst) DDBlt(&g_ScreenCopySD, 0, 0, g_nScreenWidth, g_nScreenHeight, &g_BackBuffer, 0, 0, 0);
  DDFade_UnPal(&g_BackBuffer, level, red, green, blue, &g_ScreenCopySD);
}

// Draws the fade at the current angle; FALSE when the scene renderer could
// not draw. starting: the first call of a fade, which takes the picture.
BOOL DrawFade(PALETTEENTRY* screen, int first, int last, int red, int green, int blue, const PALETTEENTRY* base,
              double angle, bool starting) {
  if (lpDTCon) return DrawSceneOverlay(angle);
  DrawPageFade(screen, first, last, red, green, blue, base, angle, starting);
  return TRUE;
}

}  // namespace

void DDPalFade(PALETTEENTRY* out, int first, int last, int level, int red, int green, int blue,
               const PALETTEENTRY* src) {
  if (!out || !src) return;
  first = std::max(first, 0);
  last = std::min(last, 255);
  for (int i = first; i <= last; ++i) {
    const PALETTEENTRY s = src[i];
    out[i].peRed = BYTE((red * (256 - level) + level * s.peRed) >> 8);
    out[i].peGreen = BYTE((green * (256 - level) + level * s.peGreen) >> 8);
    out[i].peBlue = BYTE((blue * (256 - level) + level * s.peBlue) >> 8);
    out[i].peFlags = PC_RESERVED;
  }
}

void DDPalRotate(PALETTEENTRY* out, int first, int last, int n, int direction, const PALETTEENTRY* src) {
  if (!out || !src) return;
  if (g_nBpp != 8 && g_nBpp != 16 && g_nBpp != 32) return;
  PALETTEENTRY copy[256];
  std::copy(src, src + 256, copy);
  std::copy(copy, copy + 256, out);
  first = std::max(first, 0);
  last = std::min(last, 255);
  if (first > last || (direction != 0 && direction != 1)) return;
  const int length = last - first + 1;
  const int move = ((direction == 0 ? n : -n) % length + length) % length;
  for (int i = 0; i < length; ++i) out[first + (i + move) % length] = copy[first + i];
}

namespace {

// One call of a fade whose angle runs from `from` to `to` (90 is the
// picture, 0 the colour); the angle is reset to `from` on the call that
// draws `to`.
BOOL StepFade(double& a, double from, double to, PALETTEENTRY* screen, int first, int last, int red, int green,
              int blue, double step, const PALETTEENTRY* base, BOOL finish) {
  // A fade finished on its first call still takes the picture it ends on.
  const bool starting = a == from;
  if (finish) a = to;
  if (!DrawFade(screen, first, last, red, green, blue, base, a, starting)) return FALSE;
  if (a != to) {
    a = to < from ? std::max(a - step, to) : std::min(a + step, to);
    return FALSE;
  }
  a = from;
  return TRUE;
}

}  // namespace

BOOL DDFadeOut(PALETTEENTRY* screen, int first, int last, int red, int green, int blue, double step,
               const PALETTEENTRY* base, BOOL finish) {
  static double sceneAngle = 90, pageAngle = 90;
  return StepFade(lpDTCon ? sceneAngle : pageAngle, 90, 0, screen, first, last, red, green, blue, step, base, finish);
}

BOOL DDFadeIn(PALETTEENTRY* screen, int first, int last, int red, int green, int blue, double step,
              const PALETTEENTRY* base, BOOL finish) {
  static double sceneAngle = 0, pageAngle = 0;
  return StepFade(lpDTCon ? sceneAngle : pageAngle, 0, 90, screen, first, last, red, green, blue, step, base, finish);
}
