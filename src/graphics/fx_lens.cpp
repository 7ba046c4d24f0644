// The lens blit: a disc of the source seen through a convex lens, the
// middle magnified and the rim meeting the plain image.
#include <cmath>
#include <cstdint>

#include "graphics/dd_effects.h"
#include "graphics/fx_pixels.h"

namespace {

// The lens maps an offset (i, j) from the centre onto the source offset
// (v, u): i * d / z + 0.5 cut toward zero, z the sphere's height there.
struct LensMap {
  int64_t H2;
  int d;
  // A point on the rim (z = 0) maps onto itself.
  int Coord(int i, double z) const {
    if (z == 0) return i;
    return int(double(int64_t(i) * d) / z + 0.5);
  }
};

}  // namespace

BOOL DDBltLens(DDSURFACEDATA* dst, int x, int y, int R, int d, DDSURFACEDATA* src, int sx, int sy, int flag, int clear,
               const DDDRAWPARAM* param) {
  if (R < 0 || d < 0) return FALSE;
  const int64_t R2 = int64_t(R) * R;
  const int H = int(std::sqrt(double(int64_t(d) * d + R2)));
  if (d >= H) return FALSE;
  fxpix::LockPair locks;
  if (!locks.Lock(dst, src)) return FALSE;
  const fxpix::View& dv = locks.dst;
  const fxpix::View& sv = locks.src;
  if (dv.bytes == 3) return TRUE;
  const bool scene = lpDTCon != nullptr;
  const fxpix::Addition add = scene ? fxpix::MakeAddition(param) : fxpix::Addition{};
  const bool fullscreenBack = scene && DDIsFullscreenBackBuffer(dv.sd);
  const bool clearing = scene && dv.bytes == 4 && clear != 0;
  const DDPIXELMASK& m = g_SurfaceMask;
  const LensMap map{int64_t(H) * H, d};
  for (int i = -R; i <= R; ++i) {
    const int row = y + i;
    if (row < 0 || row >= dv.height) continue;
    for (int j = -R; j <= R; ++j) {
      const int col = x + j;
      if (col < 0 || col >= dv.width) continue;
      if (int64_t(i) * i + int64_t(j) * j > R2) {
        if (clearing) dv.Set(col, row, 0);
        continue;
      }
      const double z = std::sqrt(double(map.H2 - int64_t(i) * i - int64_t(j) * j));
      const int v = map.Coord(i, z), u = map.Coord(j, z);
      if (!sv.Inside(sx + u, sy + v)) {
        if (clearing) dv.Set(col, row, 0);
        continue;
      }
      DWORD p = sv.Get(sx + u, sy + v);
      if (!scene) {
        // The page renderer always leaves out the transparent colour.
        if (!DDIsTransparentPixel(p)) dv.Set(col, row, p);
        continue;
      }
      if (dv.bytes == 2) {
        if (flag == 1 && DDIsTransparentPixel(p)) continue;
        if (add.on) {
          fxpix::Rgb c = fxpix::Split(p, m);
          fxpix::Apply(add, c, m);
          p = fxpix::Pack(c, m) | fxpix::AlphaBit16();
        }
        dv.Set(col, row, fullscreenBack ? DDRepackToBackBuffer16(WORD(p)) : p);
        continue;
      }
      if ((p >> 24) == 0) {
        if (clearing) dv.Set(col, row, 0);
        continue;
      }
      if (add.on) {
        fxpix::Rgb c = fxpix::Split(p, m);
        fxpix::Apply(add, c, m);
        p = fxpix::Pack(c, m) | (dv.Get(col, row) & 0xFF000000u);
      }
      dv.Set(col, row, p);
    }
  }
  return TRUE;
}
