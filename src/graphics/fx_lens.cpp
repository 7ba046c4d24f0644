// The lens blit: a disc of the source seen through a convex lens, the
// middle magnified and the rim meeting the plain image.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "graphics/clip.h"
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
  void Map(int i, int j, int64_t* v, int64_t* u, int64_t* uNeg) const {
    const double z = std::sqrt(double(H2 - int64_t(i) * i - int64_t(j) * j));
    if (z == 0) {
      *v = i, *u = j, *uNeg = -j;
      return;
    }
    const double qi = double(int64_t(i) * d) / z, qj = double(int64_t(j) * d) / z;
    *v = int64_t(qi + 0.5);
    *u = int64_t(qj + 0.5);
    *uNeg = int64_t(-qj + 0.5);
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
// points inside mapped onto the source. Each row's source points are
// worked out once for every distance from the centre (buffers of the
// thread's, kept from call to call).
template <int Bytes>
void LensRows(const fxpix::View& dv, const fxpix::View& sv, const Lens& lens) {
  const DDPIXELMASK m = g_SurfaceMask;  // a copy the stores cannot touch
  const fxpix::KeyTest pageKey = fxpix::KeyTest::Of(1, Bytes);
  const fxpix::KeyTest key = fxpix::KeyTest::Of(lens.flag, Bytes);
  const int R = lens.R;
  const int64_t R2 = int64_t(R) * R;
  // The cells of the lens's square that land on the destination, as
  // offsets -R .. R from the centre.
  const int64_t side = 2 * int64_t(R) + 1;
  const ddclip::Cells on = ddclip::OnSurface(int64_t(lens.x) - R, int64_t(lens.y) - R, side, side, dv.width, dv.height);
  if (on.Empty()) return;
  const int j0 = int(on.cols.lo - R), j1 = int(on.cols.hi - 1 - R);
  // The distances from the centre those columns have: [aLo, aHi].
  const int aLo = j0 <= 0 && j1 >= 0 ? 0 : std::min(std::abs(j0), std::abs(j1));
  const int aHi = std::max(std::abs(j0), std::abs(j1));
  thread_local std::vector<int> offsets;
  if (offsets.size() < size_t(aHi - aLo + 1) * 3) offsets.resize(size_t(aHi - aLo + 1) * 3);
  // Rows, columns and distances are counted from their first: the last
  // offset can be the top of an int, which no loop may step past.
  const int i0 = int(on.rows.lo - R), rows = on.rows.Length(), cols = on.cols.Length();
  for (int di = 0; di < rows; ++di) {
    const int i = i0 + di;
    const int row = lens.y + i;
    BYTE* out = dv.bits + size_t(row) * size_t(dv.pitch) * Bytes;
    // The disc's columns on this row: |j| <= half.
    const int half = int(RootOf(R2 - int64_t(i) * i));
    const int need = std::min(half, aHi);
    // Each distance's source row and columns, summed wide and kept as
    // places on the source (-1 where the point lies off it).
    auto place = [](int64_t v, int size) { return ddclip::Holds(v, size) ? int(v) : -1; };
    for (int da = 0; da <= need - aLo; ++da) {
      const int a = aLo + da;
      int64_t v, u, uNeg;
      lens.map.Map(i, a, &v, &u, &uNeg);
      int* o = &offsets[size_t(a - aLo) * 3];
      o[0] = place(lens.sy + v, sv.height);
      o[1] = place(lens.sx + u, sv.width);
      o[2] = place(lens.sx + uNeg, sv.width);
    }
    for (int dj = 0; dj < cols; ++dj) {
      const int j = j0 + dj;
      const int col = lens.x + j;
      if (j < -half || j > half) {
        if (lens.clearing) fxpix::Store<Bytes>(out, col, 0);
        continue;
      }
      const int* o = &offsets[size_t(std::abs(j) - aLo) * 3];
      const int srcRow = o[0], srcCol = j < 0 ? o[2] : o[1];
      if (srcRow < 0 || srcCol < 0) {
        if (lens.clearing) fxpix::Store<Bytes>(out, col, 0);
        continue;
      }
      DWORD p = fxpix::Load<Bytes>(sv.bits + size_t(srcRow) * size_t(sv.pitch) * Bytes, srcCol);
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
  const int64_t H = int64_t(std::sqrt(double(int64_t(d) * d + R2)));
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
                  LensMap{H * H, d}};
  if (dv.bytes == 1)
    LensRows<1>(dv, sv, lens);
  else if (dv.bytes == 2)
    LensRows<2>(dv, sv, lens);
  else if (dv.bytes == 4)
    LensRows<4>(dv, sv, lens);
  return TRUE;
}
