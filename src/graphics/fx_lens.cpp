// The lens blit: a disc of the source seen through a convex lens, the
// middle magnified and the rim meeting the plain image.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "graphics/dd_effects.h"
#include "graphics/fx_pixels.h"

namespace {

// The lens maps an offset (i, j) from the centre onto the source offset
// (v, u): i * d / z + 0.5 cut toward zero, z the sphere's height there; a
// point on the rim (z = 0) maps onto itself. The height is the same at j
// and -j, and the quotient's sign follows the numerator's, so one square
// root and two divisions serve both points.
struct LensMap {
  int64_t H2;
  int d;
  // The source offsets of (i, j) and (i, -j): v, u and u of -j.
  void Map(int i, int j, int* v, int* u, int* uNeg) const {
    const double z = std::sqrt(double(H2 - int64_t(i) * i - int64_t(j) * j));
    if (z == 0) {
      *v = i, *u = j, *uNeg = -j;
      return;
    }
    const double qi = double(int64_t(i) * d) / z, qj = double(int64_t(j) * d) / z;
    *v = int(qi + 0.5);
    *u = int(qj + 0.5);
    *uNeg = int(-qj + 0.5);
  }
};

// What the lens draws, the same for every row.
struct Lens {
  int x, y, R, sx, sy, flag;
  bool scene, clearing, fullscreenBack;
  fxpix::Addition add;
  LensMap map;
};

// Whole-number square root: the largest r with r * r <= n.
int64_t RootOf(int64_t n) {
  int64_t r = int64_t(std::sqrt(double(n)));
  while (r * r > n) --r;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

// The rows of the lens's square inside the destination, each from left to
// right: the points outside the disc cleared (where the lens clears), the
// points inside mapped onto the source. Each row's source offsets are
// worked out once for every distance from the centre (buffers of the
// thread's, kept from call to call).
template <int Bytes>
void LensRows(const fxpix::View& dv, const fxpix::View& sv, const Lens& lens) {
  const DDPIXELMASK m = g_SurfaceMask;  // a copy the stores cannot touch
  const fxpix::KeyTest pageKey = fxpix::KeyTest::Of(1, Bytes);
  const fxpix::KeyTest key = fxpix::KeyTest::Of(lens.flag, Bytes);
  const int R = lens.R;
  const int64_t R2 = int64_t(R) * R;
  thread_local std::vector<int> offsets;
  offsets.resize(size_t(R + 1) * 3);
  const int j0 = std::max(-R, -lens.x), j1 = std::min(R, dv.width - 1 - lens.x);
  for (int i = -R; i <= R; ++i) {
    const int row = lens.y + i;
    if (row < 0 || row >= dv.height) continue;
    BYTE* out = dv.bits + size_t(row) * size_t(dv.pitch) * Bytes;
    // The disc's columns on this row: |j| <= half.
    const int half = int(RootOf(R2 - int64_t(i) * i));
    const int need = std::min(half, std::max(std::abs(j0), std::abs(j1)));
    for (int a = 0; a <= need; ++a) {
      int* o = &offsets[size_t(a) * 3];
      lens.map.Map(i, a, &o[0], &o[1], &o[2]);
    }
    for (int j = j0; j <= j1; ++j) {
      const int col = lens.x + j;
      if (j < -half || j > half) {
        if (lens.clearing) fxpix::Store<Bytes>(out, col, 0);
        continue;
      }
      const int* o = &offsets[size_t(std::abs(j)) * 3];
      const int v = o[0], u = j < 0 ? o[2] : o[1];
      if (!sv.Inside(lens.sx + u, lens.sy + v)) {
        if (lens.clearing) fxpix::Store<Bytes>(out, col, 0);
        continue;
      }
      DWORD p = fxpix::Load<Bytes>(sv.bits + size_t(lens.sy + v) * size_t(sv.pitch) * Bytes, lens.sx + u);
      if (!lens.scene) {
        // The page renderer always leaves out the transparent colour.
        if (!pageKey(p)) fxpix::Store<Bytes>(out, col, p);
        continue;
      }
      if constexpr (Bytes == 2) {
        if (key(p)) continue;
        if (lens.add.on) {
          fxpix::Rgb c = fxpix::Split(p, m);
          fxpix::Apply(lens.add, c, m);
          p = fxpix::Pack(c, m) | fxpix::AlphaBit16();
        }
        fxpix::Store<2>(out, col, lens.fullscreenBack ? DDRepackToBackBuffer16(WORD(p)) : p);
      } else if constexpr (Bytes == 4) {
        if ((p >> 24) == 0) {
          if (lens.clearing) fxpix::Store<4>(out, col, 0);
          continue;
        }
        if (lens.add.on) {
          fxpix::Rgb c = fxpix::Split(p, m);
          fxpix::Apply(lens.add, c, m);
          p = fxpix::Pack(c, m) | (fxpix::Load<4>(out, col) & 0xFF000000u);
        }
        fxpix::Store<4>(out, col, p);
      }
    }
  }
}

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
  const Lens lens{x,
                  y,
                  R,
                  sx,
                  sy,
                  flag,
                  scene,
                  scene && dv.bytes == 4 && clear != 0,
                  scene && DDIsFullscreenBackBuffer(dv.sd),
                  scene ? fxpix::MakeAddition(param) : fxpix::Addition{},
                  LensMap{int64_t(H) * H, d}};
  if (dv.bytes == 1)
    LensRows<1>(dv, sv, lens);
  else if (dv.bytes == 2)
    LensRows<2>(dv, sv, lens);
  else if (dv.bytes == 4)
    LensRows<4>(dv, sv, lens);
  return TRUE;
}
