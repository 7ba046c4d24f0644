// The rotated blit: a turned textured quad on the scene renderer's card, or
// every destination pixel of the turned rectangle mapped back into the
// source in 10-bit fixed point.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "graphics/dd_effects.h"
#include "graphics/fx_pixels.h"

namespace {

using fxpix::View;

int Wrap(int v, int size) {
  if (v >= 0 && v < size) return v;
  v %= size;
  return v < 0 ? v + size : v;
}

// The card's drawing of a turned quad (vertices top left, bottom left, top
// right, bottom right of a parallelogram) into the current render target
// under the current stage states. A pixel is covered when its centre lies
// in the parallelogram (half-open on the far edges); its texel is the point
// sample of the interpolated texture coordinates. Each row's covered run
// goes through the device's own pipeline as a one-row quad over a strip of
// the sampled texels, so colour operations, blending and format
// conversions are the device's.
void DrawTurnedQuad(const softdev::QuadVertex* v, softdev::SceneTexture* tex) {
  softdev::SceneSurface* rt = lpDevice->RenderTarget();
  if (!rt) return;
  const int tw = rt->Pixels().Width(), thh = rt->Pixels().Height();
  const double ox = v[0].x, oy = v[0].y;
  const double ax = double(v[2].x) - ox, ay = double(v[2].y) - oy;  // top left to top right
  const double bx = double(v[1].x) - ox, by = double(v[1].y) - oy;  // top left to bottom left
  const double det = ax * by - ay * bx;
  if (det == 0) return;
  double minx = v[0].x, maxx = v[0].x, miny = v[0].y, maxy = v[0].y;
  for (int k = 1; k < 4; ++k) {
    minx = std::min(minx, double(v[k].x));
    maxx = std::max(maxx, double(v[k].x));
    miny = std::min(miny, double(v[k].y));
    maxy = std::max(maxy, double(v[k].y));
  }
  const int x0 = std::max(int(std::floor(minx)), 0), x1 = std::min(int(std::ceil(maxx)) + 1, tw);
  const int y0 = std::max(int(std::floor(miny)), 0), y1 = std::min(int(std::ceil(maxy)) + 1, thh);
  if (x0 >= x1 || y0 >= y1) return;

  const softdev::PixelSurface* texels = tex ? &tex->Level0()->Pixels() : nullptr;
  int s0 = 0, s1 = 0, t0 = 0, t1 = 0;
  if (texels) {
    s0 = int(std::lround(double(v[0].u) * texels->Width()));
    s1 = int(std::lround(double(v[2].u) * texels->Width()));
    t0 = int(std::lround(double(v[0].v) * texels->Height()));
    t1 = int(std::lround(double(v[1].v) * texels->Height()));
  }
  const int stripWidth = x1 - x0;
  softdev::SceneTexture strip(stripWidth, 1, texels ? texels->GetFormat() : softdev::FMT_A8R8G8B8,
                              softdev::POOL_SYSTEMMEM, 0);
  softdev::PixelSurface& stripPixels = strip.Level0()->Pixels();
  // Texels are copied byte for byte (strip and texture share the format).
  const int bpp = texels ? softdev::BytesPerPixel(texels->GetFormat()) : 0;
  softdev::VertexBuffer vb(112);
  const DWORD diffuse = v[0].diffuse;
  auto drawRun = [&](int from, int to, int row) {
    uint8_t* p = nullptr;
    if (vb.Lock(0, 112, &p) != softdev::OK) return;
    ddinternal::WriteQuad(p, from, row, to - from, 1, diffuse, float(from - x0) / float(stripWidth), 0.0f,
                          float(to - x0) / float(stripWidth), 1.0f);
    vb.Unlock();
    lpDevice->SetTexture(texels ? &strip : nullptr);
    lpDevice->SetStreamSource(&vb, 0, 28);
    lpDevice->DrawPrimitive(softdev::PT_TRIANGLESTRIP, 0, 2);
  };
  // A hair of slack keeps texel picks that land exactly on a texel edge
  // from falling one texel short through rounding.
  constexpr double kSlack = 1e-7;
  for (int y = y0; y < y1; ++y) {
    int run = -1;
    for (int x = x0; x <= x1; ++x) {
      bool covered = false;
      if (x < x1) {
        const double dx = double(x) - ox, dy = double(y) - oy;
        const double a = (dx * by - dy * bx) / det, b = (ax * dy - ay * dx) / det;
        covered = a >= 0 && a < 1 && b >= 0 && b < 1;
        if (covered && texels) {
          const int col = Wrap(s0 + int(std::floor(a * (s1 - s0) + kSlack)), texels->Width());
          const int row = Wrap(t0 + int(std::floor(b * (t1 - t0) + kSlack)), texels->Height());
          uint8_t* to = stripPixels.Bits() + size_t(x - x0) * size_t(bpp);
          const uint8_t* from = texels->Bits() + size_t(row) * size_t(texels->Pitch()) + size_t(col) * size_t(bpp);
          if (bpp == 4) std::memcpy(to, from, 4);
          else if (bpp == 2) std::memcpy(to, from, 2);
          else if (bpp == 1) *to = *from;
        }
      }
      if (covered && run < 0) {
        run = x;
      } else if (!covered && run >= 0) {
        drawRun(run, x, y);
        run = -1;
      }
    }
  }
}

void RotateQuad(DDSURFACEDATA* dst, int x, int y, int w, int h, int cx, int cy, int angle, DDSURFACEDATA* src, int sx,
                int sy, int mw, int mh) {
  const float theta = float(double(angle) * std::numbers::pi / 180.0);
  const float s = std::sin(theta), c = std::cos(theta);
  const float corners[4][2] = {{float(-cx), float(-cy)},
                               {float(-cx), float(h - cy)},
                               {float(w - cx), float(-cy)},
                               {float(w - cx), float(h - cy)}};
  const float tw = float(std::max(src->nTexWidth, 1)), th = float(std::max(src->nTexHeight, 1));
  const float u0 = float(sx) / tw, u1 = float(sx + mw) / tw, v0 = float(sy) / th, v1 = float(sy + mh) / th;
  const float us[4] = {u0, u0, u1, u1}, vs[4] = {v0, v1, v0, v1};
  softdev::QuadVertex v[4];
  for (int k = 0; k < 4; ++k) {
    const float dx = corners[k][0], dy = corners[k][1];
    const float xt = dx * c - dy * s, yt = dx * s + dy * c;
    v[k] = softdev::QuadVertex{float(x) - 0.5f + xt, float(y) - 0.5f + yt, 0.0f, 1.0f, lpDTCon->dwDiffuse, us[k], vs[k]};
  }
  softdev::SceneTexture* tex = src->lpDT->lpTexture;
  fxpix::DrawQuadPath(
      dst, src, v, [] { ddinternal::SetStage(lpDTCon->nColorOp, lpDTCon->nAlphaOp); },
      [&] { DrawTurnedQuad(v, tex); });
}

// sin and cos of the angle in degrees times 1024, cut toward zero.
void Coefficients(int angle, int* sinQ, int* cosQ) {
  const double theta = double(angle) * std::numbers::pi / 180.0;
  *sinQ = int(std::sin(theta) * 1024.0);
  *cosQ = int(std::cos(theta) * 1024.0);
}

BOOL RotateCpu(DDSURFACEDATA* dst, int x, int y, int w, int h, int cx, int cy, int angle, DDSURFACEDATA* src, int sx,
               int sy, int flag) {
  fxpix::LockPair locks;
  if (!locks.Lock(dst, src)) return FALSE;
  const View& d = locks.dst;
  const View& s = locks.src;
  if (d.bytes == 3) return TRUE;
  int sinQ, cosQ, isinQ, icosQ;
  Coefficients(angle, &sinQ, &cosQ);
  Coefficients(-angle, &isinQ, &icosQ);
  int minX = 0, maxX = 0, minY = 0, maxY = 0;
  const int cornerX[4] = {0, w - 1, 0, w - 1}, cornerY[4] = {0, 0, h - 1, h - 1};
  for (int k = 0; k < 4; ++k) {
    const int64_t dx = cornerX[k] - cx, dy = cornerY[k] - cy;
    const int X = int((dx * cosQ - dy * sinQ) >> 10) + cx;
    const int Y = int((dx * sinQ + dy * cosQ) >> 10) + cy;
    if (k == 0 || X < minX) minX = X;
    if (k == 0 || X > maxX) maxX = X;
    if (k == 0 || Y < minY) minY = Y;
    if (k == 0 || Y > maxY) maxY = Y;
  }
  const bool scene = lpDTCon != nullptr;
  const bool repack = scene && d.bytes == 2 && DDIsFullscreenBackBuffer(d.sd);
  for (int Y = minY - 2; Y < maxY + 2; ++Y) {
    const int row = y + Y - cy;
    if (row < 0 || row >= d.height) continue;
    const int64_t ry = Y - cy;
    for (int X = minX - 2; X < maxX + 2; ++X) {
      const int col = x + X - cx;
      if (col < 0 || col >= d.width) continue;
      const int64_t rx = X - cx;
      const int u = int((rx * icosQ - ry * isinQ) >> 10) + cx;
      const int v = int((rx * isinQ + ry * icosQ) >> 10) + cy;
      if (u < 0 || u >= w || v < 0 || v >= h) continue;
      if (!s.Inside(sx + u, sy + v)) continue;
      DWORD p = s.Get(sx + u, sy + v);
      if (flag == 1 && DDIsTransparentPixel(p)) continue;
      if (repack) p = DDRepackToBackBuffer16(WORD(p));
      d.Set(col, row, p);
    }
  }
  return TRUE;
}

}  // namespace

BOOL DDBltRotate(DDSURFACEDATA* dst, int x, int y, int w, int h, int cx, int cy, int angle, DDSURFACEDATA* src,
                 int sx, int sy, int flag) {
  if (lpDTCon) {
    if (!dst || !src) return TRUE;
    int mw = w, mh = h;
    fxpix::PrepareScene(&dst, &src, &sx, &sy, &mw, &mh);
    if (fxpix::UseQuad(dst, src)) {
      RotateQuad(dst, x, y, w, h, cx, cy, angle, src, sx, sy, mw, mh);
      return TRUE;
    }
  }
  return RotateCpu(dst, x, y, w, h, cx, cy, angle, src, sx, sy, flag);
}
