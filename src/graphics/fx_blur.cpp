// The blur blit: every pixel the average of the counted pixels of a box
// around it inside the rectangle. The boxes are summed from running totals
// (a table of sums over the rectangle), so a pass costs the same whatever
// the radii.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/dd_effects.h"
#include "graphics/fx_pixels.h"

namespace {

using fxpix::Rgb;
using fxpix::View;

// Sums of red, green, blue and the count over [0, i) x [0, j) of the
// rectangle, for every i <= w and j <= h. Sum is wide enough for the whole
// rectangle (unsigned, so the differences of the box sums come out right).
template <class Sum>
class BoxSums {
 public:
  BoxSums(const View& s, int sx, int sy, int w, int h, int flag) : w1_(w + 1), t_(size_t(w + 1) * (h + 1) * 4, 0) {
    const DDPIXELMASK& m = g_SurfaceMask;
    for (int j = 0; j < h; ++j) {
      Sum run[4] = {0, 0, 0, 0};
      const bool rowInside = sy + j >= 0 && sy + j < s.height;
      Sum* above = &t_[(size_t(j) * w1_ + 1) * 4];
      Sum* out = &t_[(size_t(j + 1) * w1_ + 1) * 4];
      for (int i = 0; i < w; ++i, above += 4, out += 4) {
        const int px = sx + i;
        if (rowInside && px >= 0 && px < s.width) {
          const DWORD p = s.Get(px, sy + j);
          if (flag != 1 || !DDIsTransparentPixel(p)) {
            const Rgb c = fxpix::Split(p, m);
            run[0] += Sum(c.r);
            run[1] += Sum(c.g);
            run[2] += Sum(c.b);
            run[3] += 1;
          }
        }
        for (int k = 0; k < 4; ++k) out[k] = above[k] + run[k];
      }
    }
  }
  // Sums over columns [c0, c1) and rows [r0, r1).
  void Box(int c0, int c1, int r0, int r1, Sum out[4]) const {
    const Sum* a = &t_[(size_t(r0) * w1_ + c0) * 4];
    const Sum* b = &t_[(size_t(r0) * w1_ + c1) * 4];
    const Sum* c = &t_[(size_t(r1) * w1_ + c0) * 4];
    const Sum* d = &t_[(size_t(r1) * w1_ + c1) * 4];
    for (int k = 0; k < 4; ++k) out[k] = d[k] - b[k] - c[k] + a[k];
  }

 private:
  size_t w1_;
  std::vector<Sum> t_;
};

template <class Sum>
void Blur(const View& d, const View& s, int x, int y, int w, int h, int rx, int ry, int sx, int sy, int flag,
          const DDDRAWPARAM* param) {
  const BoxSums<Sum> sums(s, sx, sy, w, h, flag);
  const DDPIXELMASK& m = g_SurfaceMask;
  const bool scene = lpDTCon != nullptr;
  const fxpix::Addition add = scene ? fxpix::MakeAddition(param) : fxpix::Addition{};
  const bool fullscreenBack = scene && d.bytes == 2 && DDIsFullscreenBackBuffer(d.sd);
  for (int j = 0; j < h; ++j) {
    const int row = y + j;
    if (row < 0 || row >= d.height) continue;
    const int py = sy + j;
    if (py < 0 || py >= s.height) continue;
    const int r0 = std::max(j - ry, 0), r1 = std::min(j + ry, h);
    if (r0 >= r1) continue;
    for (int i = 0; i < w; ++i) {
      const int col = x + i;
      if (col < 0 || col >= d.width) continue;
      const int px = sx + i;
      if (px < 0 || px >= s.width) continue;
      if (flag == 1 && DDIsTransparentPixel(s.Get(px, py))) continue;
      const int c0 = std::max(i - rx, 0), c1 = std::min(i + rx, w);
      if (c0 >= c1) continue;
      Sum box[4];
      sums.Box(c0, c1, r0, r1, box);
      if (box[3] == 0) continue;
      Rgb c{int(box[0] / box[3]), int(box[1] / box[3]), int(box[2] / box[3])};
      if (!scene) {
        const DWORD keep = d.bytes == 4 ? d.Get(col, row) & 0xFF000000u : 0;
        d.Set(col, row, fxpix::Pack(c, m) | keep);
        continue;
      }
      fxpix::Apply(add, c, m);
      if (d.bytes == 2)
        d.Set(col, row, fxpix::Store16(c, fullscreenBack));
      else
        d.Set(col, row, fxpix::Pack(c, m) | 0xFF000000u);
    }
  }
}

}  // namespace

BOOL DDBltBlur(DDSURFACEDATA* dst, int x, int y, int w, int h, int rx, int ry, DDSURFACEDATA* src, int sx, int sy,
               int flag, const DDDRAWPARAM* param) {
  if (rx == 0 || ry == 0) return TRUE;
  fxpix::LockPair locks;
  if (!locks.Lock(dst, src)) return FALSE;
  const View& d = locks.dst;
  // Negative radii make every box empty; there is no 8- or 24-bit blur.
  if (rx < 0 || ry < 0 || w <= 0 || h <= 0 || (d.bytes != 2 && d.bytes != 4)) return TRUE;
  // 32-bit sums hold any rectangle of up to 2^24 pixels (255 each).
  if (int64_t(w) * h < (int64_t(1) << 24))
    Blur<uint32_t>(d, locks.src, x, y, w, h, rx, ry, sx, sy, flag, param);
  else
    Blur<uint64_t>(d, locks.src, x, y, w, h, rx, ry, sx, sy, flag, param);
  return TRUE;
}
