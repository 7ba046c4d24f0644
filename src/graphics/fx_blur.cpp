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

// Running totals of red, green, blue and the count: per column over the
// rows of the current box (rows enter and leave as the box moves down),
// and per row the prefix sums of those column totals. Sum is wide enough
// for the whole rectangle (unsigned, so the differences come out right).
template <class Sum>
class BoxSums {
 public:
  BoxSums(const View& s, int sx, int sy, int w, int h, int flag)
      : s_(s), sx_(sx), sy_(sy), w_(w), flag_(flag), columns_(size_t(w) * 4, 0), prefix_(size_t(w + 1) * 4, 0) {}

  // Moves the box's rows to [r0, r1) (both never decrease) and makes the
  // row's prefix sums.
  void SetRows(int r0, int r1) {
    while (top_ < r0 && top_ < bottom_) Row(top_++, -1);
    if (top_ < r0) top_ = bottom_ = r0;
    while (bottom_ < r1) Row(bottom_++, +1);
    Sum run[4] = {0, 0, 0, 0};
    for (int i = 0; i < w_; ++i)
      for (int k = 0; k < 4; ++k) {
        run[k] += columns_[size_t(i) * 4 + k];
        prefix_[size_t(i + 1) * 4 + k] = run[k];
      }
  }
  // Sums over columns [c0, c1) of the current rows.
  void Box(int c0, int c1, Sum out[4]) const {
    for (int k = 0; k < 4; ++k) out[k] = prefix_[size_t(c1) * 4 + k] - prefix_[size_t(c0) * 4 + k];
  }

 private:
  // Adds (sign 1) or takes away (sign -1) the counted pixels of row r.
  void Row(int r, int sign) {
    const int py = sy_ + r;
    if (py < 0 || py >= s_.height) return;
    const DDPIXELMASK& m = g_SurfaceMask;
    const int i0 = std::max(0, -sx_), i1 = std::min(w_, s_.width - sx_);
    for (int i = i0; i < i1; ++i) {
      const DWORD p = s_.Get(sx_ + i, py);
      if (flag_ == 1 && transparent_(p)) continue;
      const Rgb c = fxpix::Split(p, m);
      Sum* col = &columns_[size_t(i) * 4];
      if (sign > 0) {
        col[0] += Sum(c.r), col[1] += Sum(c.g), col[2] += Sum(c.b), col[3] += 1;
      } else {
        col[0] -= Sum(c.r), col[1] -= Sum(c.g), col[2] -= Sum(c.b), col[3] -= 1;
      }
    }
  }

  const View& s_;
  const fxpix::TransparentTest transparent_;
  int sx_, sy_, w_, flag_;
  int top_ = 0, bottom_ = 0;
  std::vector<Sum> columns_;
  std::vector<Sum> prefix_;
};

template <class Sum>
void Blur(const View& d, const View& s, int x, int y, int w, int h, int rx, int ry, int sx, int sy, int flag,
          const DDDRAWPARAM* param) {
  BoxSums<Sum> sums(s, sx, sy, w, h, flag);
  const DDPIXELMASK& m = g_SurfaceMask;
  const bool scene = lpDTCon != nullptr;
  const fxpix::Addition add = scene ? fxpix::MakeAddition(param) : fxpix::Addition{};
  const bool fullscreenBack = scene && d.bytes == 2 && DDIsFullscreenBackBuffer(d.sd);
  const fxpix::TransparentTest transparent;
  for (int j = 0; j < h; ++j) {
    const int row = y + j;
    if (row < 0 || row >= d.height) continue;
    const int py = sy + j;
    if (py < 0 || py >= s.height) continue;
    const int r0 = std::max(j - ry, 0), r1 = std::min(j + ry, h);
    if (r0 >= r1) continue;
    sums.SetRows(r0, r1);
    for (int i = 0; i < w; ++i) {
      const int col = x + i;
      if (col < 0 || col >= d.width) continue;
      const int px = sx + i;
      if (px < 0 || px >= s.width) continue;
      if (flag == 1 && transparent(s.Get(px, py))) continue;
      const int c0 = std::max(i - rx, 0), c1 = std::min(i + rx, w);
      if (c0 >= c1) continue;
      Sum box[4];
      sums.Box(c0, c1, box);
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
  // A box reaching past the rectangle holds what the rectangle holds.
  rx = std::min(rx, w);
  ry = std::min(ry, h);
  // 32-bit sums hold any rectangle of up to 2^24 pixels (255 each).
  if (int64_t(w) * h < (int64_t(1) << 24))
    Blur<uint32_t>(d, locks.src, x, y, w, h, rx, ry, sx, sy, flag, param);
  else
    Blur<uint64_t>(d, locks.src, x, y, w, h, rx, ry, sx, sy, flag, param);
  return TRUE;
}
