// The blur blit: every pixel the average of the counted pixels of a box
// around it inside the rectangle. The boxes are summed from running totals
// (a table of sums over the rectangle), so a pass costs the same whatever
// the radii. The loops work on whole rows with the pixel size fixed at
// compile time.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/dd_effects.h"
#include "graphics/fx_pixels.h"

namespace {

using fxpix::KeyTest;
using fxpix::Load;
using fxpix::MaskOf;
using fxpix::Rgb;
using fxpix::Store;
using fxpix::View;

// Quotients by the pixel count of a box. 32-bit sums divide by a multiply
// with the count's 64-bit reciprocal (exact for every 32-bit numerator and
// divisor), made once per count while the count stays the same, and kept
// in a table of the thread's for the counts up to a bound (a count's
// reciprocal never changes, so the table serves every call). A count of 1
// (whose reciprocal does not fit) passes the numerator through.
template <class Sum>
class Divider {
 public:
  explicit Divider(int64_t maxCount) {
    if constexpr (sizeof(Sum) == 4) {
      thread_local std::vector<uint64_t> table;
      const size_t size = size_t(std::clamp<int64_t>(maxCount + 1, 2, kTable));
      if (table.size() < size) table.resize(size, 0);
      table_ = table.data();
      size_ = table.size();
    }
  }
  void Set(Sum n) {
    if (n == n_) return;
    n_ = n;
    if constexpr (sizeof(Sum) == 4) {
      if (n < size_) {
        uint64_t& m = table_[n];
        if (m == 0 && n > 1) m = Reciprocal(n);
        m_ = m;
        return;
      }
      m_ = Reciprocal(n);
    }
  }
  Sum operator()(Sum a) const {
    if constexpr (sizeof(Sum) == 4)
      return m_ ? Sum((static_cast<unsigned __int128>(m_) * a) >> 64) : a;
    else
      return a / n_;
  }

 private:
  static constexpr int64_t kTable = 1 << 16;
  static uint64_t Reciprocal(Sum n) { return n == 1 ? 0 : ~uint64_t(0) / n + 1; }
  uint64_t* table_ = nullptr;
  size_t size_ = 0;
  Sum n_ = 0;
  uint64_t m_ = 0;
};

// Four 32-bit lanes (the compiler's vector extension; SSE2 on x86-64).
typedef uint32_t U32x4 __attribute__((vector_size(16)));
typedef uint16_t U16x4 __attribute__((vector_size(8)));

// Adds (Add) or takes away n source pixels' channels and counts to the
// column totals, transparent pixels counting nothing. 32-bit totals go
// four columns at a time.
template <bool Add, int Bytes, bool Std, class Sum>
void AccumulateRow(const BYTE* row, int n, KeyTest key, Sum* cr, Sum* cg, Sum* cb, Sum* cn) {
  const DDPIXELMASK m = MaskOf<Std>();
  const int rs = m.nRedShift, gs = m.nGreenShift, bs = m.nBlueShift;
  const DWORD rm = DWORD(m.nRedMax), gm = DWORD(m.nGreenMax), bm = DWORD(m.nBlueMax);
  const DWORD kmask = key.mask, kkey = key.key;
  int i = 0;
  if constexpr (sizeof(Sum) == 4) {
    for (; i + 4 <= n; i += 4) {
      U32x4 p;
      if constexpr (Bytes == 2) {
        U16x4 h;
        std::memcpy(&h, row + size_t(i) * 2, 8);
        p = __builtin_convertvector(h, U32x4);
      } else {
        std::memcpy(&p, row + size_t(i) * 4, 16);
      }
      const U32x4 all = U32x4((p & kmask) != kkey);  // all ones where counted
      const U32x4 dr = (p >> rs) & rm & all, dg = (p >> gs) & gm & all, db = (p >> bs) & bm & all;
      const U32x4 dn = all & 1u;
      U32x4 r, g, b, c;
      std::memcpy(&r, cr + i, 16);
      std::memcpy(&g, cg + i, 16);
      std::memcpy(&b, cb + i, 16);
      std::memcpy(&c, cn + i, 16);
      if constexpr (Add) {
        r += dr, g += dg, b += db, c += dn;
      } else {
        r -= dr, g -= dg, b -= db, c -= dn;
      }
      std::memcpy(cr + i, &r, 16);
      std::memcpy(cg + i, &g, 16);
      std::memcpy(cb + i, &b, 16);
      std::memcpy(cn + i, &c, 16);
    }
  }
  for (; i < n; ++i) {
    const DWORD p = Load<Bytes>(row, i);
    const DWORD in = DWORD((p & kmask) != kkey);  // 1 counted, 0 transparent
    const DWORD all = 0u - in;
    const Sum dr = Sum((p >> rs) & rm & all), dg = Sum((p >> gs) & gm & all), db = Sum((p >> bs) & bm & all);
    if constexpr (Add) {
      cr[i] += dr, cg[i] += dg, cb[i] += db, cn[i] += Sum(in);
    } else {
      cr[i] -= dr, cg[i] -= dg, cb[i] -= db, cn[i] -= Sum(in);
    }
  }
}

// Running totals of red, green, blue and the count per column over the
// rows of the current box (rows enter and leave as the box moves down).
// Sum is wide enough for the whole rectangle (unsigned, so the differences
// come out right).
template <class Sum, int Bytes, bool Std>
class BoxSums {
 public:
  BoxSums(const View& s, int sx, int sy, int w, KeyTest key)
      : s_(s), sy_(sy), w_(w), key_(key), columns_(size_t(w) * 4, 0) {
    // The columns whose source points lie inside the source.
    i0_ = std::clamp(-sx, 0, w);
    i1_ = std::clamp(s.width - sx, i0_, w);
    sx_ = sx;
  }

  // Moves the box's rows to [r0, r1) (both never decrease).
  void SetRows(int r0, int r1) {
    while (top_ < r0 && top_ < bottom_) Row<false>(top_++);
    if (top_ < r0) top_ = bottom_ = r0;
    while (bottom_ < r1) Row<true>(bottom_++);
  }
  // Column totals of channel k (red, green, blue, count).
  Sum* Column(int k) { return columns_.data() + size_t(k) * size_t(w_); }

 private:
  // Adds (Add) or takes away the counted pixels of row r.
  template <bool Add>
  void Row(int r) {
    const int py = sy_ + r;
    if (py < 0 || py >= s_.height) return;
    const BYTE* row = s_.bits + size_t(py) * size_t(s_.pitch) * Bytes + size_t(sx_ + i0_) * Bytes;
    AccumulateRow<Add, Bytes, Std>(row, i1_ - i0_, key_, Column(0) + i0_, Column(1) + i0_, Column(2) + i0_,
                                   Column(3) + i0_);
  }

  const View& s_;
  int sx_, sy_, w_;
  KeyTest key_;
  int i0_ = 0, i1_ = 0;
  int top_ = 0, bottom_ = 0;
  std::vector<Sum> columns_;  // red, green, blue and count, w each
};

template <class Sum, int Bytes, bool Std>
void Blur(const View& d, const View& s, int x, int y, int w, int h, int rx, int ry, int sx, int sy, int flag,
          const DDDRAWPARAM* param) {
  const KeyTest key = KeyTest::Of(flag, Bytes);
  BoxSums<Sum, Bytes, Std> sums(s, sx, sy, w, key);
  const DDPIXELMASK m = MaskOf<Std>();  // a copy the stores cannot touch
  const bool scene = lpDTCon != nullptr;
  const fxpix::Addition add = scene ? fxpix::MakeAddition(param) : fxpix::Addition{};
  const bool fullscreenBack = scene && Bytes == 2 && DDIsFullscreenBackBuffer(d.sd);
  // The columns written: inside the destination and with a source point.
  const int i0 = std::max({0, -x, -sx}), i1 = std::min({w, d.width - x, s.width - sx});
  if (i0 >= i1) return;
  const Sum* red = sums.Column(0);
  const Sum* green = sums.Column(1);
  const Sum* blue = sums.Column(2);
  const Sum* count = sums.Column(3);
  Divider<Sum> divide(int64_t(std::min(2 * rx, w)) * std::min(2 * ry, h));
  for (int j = 0; j < h; ++j) {
    const int row = y + j;
    if (row < 0 || row >= d.height) continue;
    const int py = sy + j;
    if (py < 0 || py >= s.height) continue;
    const int r0 = std::max(j - ry, 0), r1 = std::min(j + ry, h);
    if (r0 >= r1) continue;
    sums.SetRows(r0, r1);
    const BYTE* from = s.bits + size_t(py) * size_t(s.pitch) * Bytes;
    BYTE* to = d.bits + size_t(row) * size_t(d.pitch) * Bytes;
    // The box's columns [c0, c1) slide along the row: a column enters on
    // the right and one leaves on the left at each step.
    int c0 = std::max(i0 - rx, 0), c1 = c0;
    Sum br = 0, bg = 0, bb = 0, bn = 0;
    for (const int end = std::min(i0 + rx, w); c1 < end; ++c1)
      br += red[c1], bg += green[c1], bb += blue[c1], bn += count[c1];
    for (int i = i0; i < i1; ++i) {
      if (i > i0) {
        if (i + rx <= w) br += red[c1], bg += green[c1], bb += blue[c1], bn += count[c1], ++c1;
        if (i - rx > 0) br -= red[c0], bg -= green[c0], bb -= blue[c0], bn -= count[c0], ++c0;
      }
      if (key(Load<Bytes>(from, sx + i))) continue;
      if (bn == 0) continue;
      divide.Set(bn);
      Rgb c{int(divide(br)), int(divide(bg)), int(divide(bb))};
      if (!scene) {
        if constexpr (Bytes == 4)
          Store<4>(to, x + i, fxpix::Pack(c, m) | (Load<4>(to, x + i) & 0xFF000000u));
        else
          Store<2>(to, x + i, fxpix::Pack(c, m));
        continue;
      }
      fxpix::Apply(add, c, m);
      if constexpr (Bytes == 2)
        Store<2>(to, x + i, fxpix::Store16(c, fullscreenBack));
      else
        Store<4>(to, x + i, fxpix::Pack(c, m) | 0xFF000000u);
    }
  }
}

template <class Sum>
void BlurAt(const View& d, const View& s, int x, int y, int w, int h, int rx, int ry, int sx, int sy, int flag,
            const DDDRAWPARAM* param) {
  if (d.bytes == 2)
    Blur<Sum, 2, false>(d, s, x, y, w, h, rx, ry, sx, sy, flag, param);
  else if (fxpix::IsStdMask(g_SurfaceMask))
    Blur<Sum, 4, true>(d, s, x, y, w, h, rx, ry, sx, sy, flag, param);
  else
    Blur<Sum, 4, false>(d, s, x, y, w, h, rx, ry, sx, sy, flag, param);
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
  // Both sides share the pixel format.
  if (locks.src.bytes != d.bytes) return TRUE;
  // A box reaching past the rectangle holds what the rectangle holds.
  rx = std::min(rx, w);
  ry = std::min(ry, h);
  // 32-bit sums hold any rectangle of up to 2^24 pixels (255 each).
  if (int64_t(w) * h < (int64_t(1) << 24))
    BlurAt<uint32_t>(d, locks.src, x, y, w, h, rx, ry, sx, sy, flag, param);
  else
    BlurAt<uint64_t>(d, locks.src, x, y, w, h, rx, ry, sx, sy, flag, param);
  return TRUE;
}
