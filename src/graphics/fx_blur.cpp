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

using fxpix::Rgb;
using fxpix::Load;
using fxpix::Store;
using fxpix::View;

// Transparency of a source pixel as one masked compare: (p & mask) == key.
// Flag 0 never matches (mask 0, key 1).
struct KeyTest {
  DWORD mask = 0, key = 1;
  static KeyTest Of(int flag, int bytes) {
    KeyTest t;
    if (flag != 1) return t;
    if (lpDTCon) {
      t.key = 0;
      t.mask = bytes == 2 ? DWORD(1) << g_SurfaceMask.nAlphaShift : 0xFF000000u;
    } else {
      t.key = g_dwTransmit;
      t.mask = bytes == 2 ? 0xFFFFu : 0xFFFFFFFFu;
    }
    return t;
  }
  bool operator()(DWORD p) const { return (p & mask) == key; }
};

// Quotients by the pixel count of a box. 32-bit sums divide by a multiply
// with the count's 64-bit reciprocal (exact for every 32-bit numerator and
// divisor); the reciprocal is kept while the count stays the same, as it
// does over the inside of the rectangle. A count of 1 (whose reciprocal
// does not fit) passes the numerator through.
template <class Sum>
class Divider {
 public:
  void Set(Sum n) {
    if (n == n_) return;
    n_ = n;
    if constexpr (sizeof(Sum) == 4) m_ = n == 1 ? 0 : ~uint64_t(0) / n + 1;
  }
  Sum operator()(Sum a) const {
    if constexpr (sizeof(Sum) == 4)
      return m_ ? Sum((static_cast<unsigned __int128>(m_) * a) >> 64) : a;
    else
      return a / n_;
  }

 private:
  Sum n_ = 0;
  uint64_t m_ = 0;
};

// Four 32-bit lanes (the compiler's vector extension; SSE2 on x86-64).
typedef uint32_t U32x4 __attribute__((vector_size(16)));
typedef uint16_t U16x4 __attribute__((vector_size(8)));

// Adds (Add) or takes away n source pixels' channels and counts to the
// column totals, transparent pixels counting nothing. 32-bit totals go
// four columns at a time.
template <bool Add, int Bytes, class Sum>
void AccumulateRow(const BYTE* row, int n, KeyTest key, Sum* cr, Sum* cg, Sum* cb, Sum* cn) {
  const DDPIXELMASK& m = g_SurfaceMask;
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

// Running totals of red, green, blue and the count: per column over the
// rows of the current box (rows enter and leave as the box moves down),
// and per row the prefix sums of those column totals. Sum is wide enough
// for the whole rectangle (unsigned, so the differences come out right).
template <class Sum, int Bytes>
class BoxSums {
 public:
  BoxSums(const View& s, int sx, int sy, int w, KeyTest key)
      : s_(s), sy_(sy), w_(w), key_(key), columns_(size_t(w) * 4, 0), prefix_(size_t(w + 1) * 4, 0) {
    // The columns whose source points lie inside the source.
    i0_ = std::clamp(-sx, 0, w);
    i1_ = std::clamp(s.width - sx, i0_, w);
    sx_ = sx;
  }

  // Moves the box's rows to [r0, r1) (both never decrease) and makes the
  // row's prefix sums.
  void SetRows(int r0, int r1) {
    while (top_ < r0 && top_ < bottom_) Row<false>(top_++);
    if (top_ < r0) top_ = bottom_ = r0;
    while (bottom_ < r1) Row<true>(bottom_++);
    Sum* __restrict red = PrefixOut(0);
    Sum* __restrict green = PrefixOut(1);
    Sum* __restrict blue = PrefixOut(2);
    Sum* __restrict count = PrefixOut(3);
    const Sum* __restrict cr = Column(0);
    const Sum* __restrict cg = Column(1);
    const Sum* __restrict cb = Column(2);
    const Sum* __restrict cn = Column(3);
    Sum r = 0, g = 0, b = 0, n = 0;
    const int w = w_;
    for (int i = 0; i < w; ++i) {
      red[i + 1] = r += cr[i];
      green[i + 1] = g += cg[i];
      blue[i + 1] = b += cb[i];
      count[i + 1] = n += cn[i];
    }
  }
  // Prefix sums of channel k (red, green, blue, count) of the current rows:
  // entry c is the sum over columns [0, c).
  const Sum* Prefix(int k) const { return prefix_.data() + size_t(k) * size_t(w_ + 1); }

 private:
  Sum* PrefixOut(int k) { return prefix_.data() + size_t(k) * size_t(w_ + 1); }
  Sum* Column(int k) { return columns_.data() + size_t(k) * size_t(w_); }

  // Adds (Add) or takes away the counted pixels of row r.
  template <bool Add>
  void Row(int r) {
    const int py = sy_ + r;
    if (py < 0 || py >= s_.height) return;
    const BYTE* row = s_.bits + size_t(py) * size_t(s_.pitch) * Bytes + size_t(sx_ + i0_) * Bytes;
    AccumulateRow<Add, Bytes>(row, i1_ - i0_, key_, Column(0) + i0_, Column(1) + i0_, Column(2) + i0_,
                              Column(3) + i0_);
  }

  const View& s_;
  int sx_, sy_, w_;
  KeyTest key_;
  int i0_ = 0, i1_ = 0;
  int top_ = 0, bottom_ = 0;
  std::vector<Sum> columns_;  // red, green, blue and count, w each
  std::vector<Sum> prefix_;   // the same, w + 1 each
};

template <class Sum, int Bytes>
void Blur(const View& d, const View& s, int x, int y, int w, int h, int rx, int ry, int sx, int sy, int flag,
          const DDDRAWPARAM* param) {
  const KeyTest key = KeyTest::Of(flag, Bytes);
  BoxSums<Sum, Bytes> sums(s, sx, sy, w, key);
  const DDPIXELMASK& m = g_SurfaceMask;
  const bool scene = lpDTCon != nullptr;
  const fxpix::Addition add = scene ? fxpix::MakeAddition(param) : fxpix::Addition{};
  const bool fullscreenBack = scene && Bytes == 2 && DDIsFullscreenBackBuffer(d.sd);
  // The columns written: inside the destination and with a source point.
  const int i0 = std::max({0, -x, -sx}), i1 = std::min({w, d.width - x, s.width - sx});
  if (i0 >= i1) return;
  const Sum* red = sums.Prefix(0);
  const Sum* green = sums.Prefix(1);
  const Sum* blue = sums.Prefix(2);
  const Sum* count = sums.Prefix(3);
  Divider<Sum> divide;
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
    for (int i = i0; i < i1; ++i) {
      if (key(Load<Bytes>(from, sx + i))) continue;
      const int c0 = std::max(i - rx, 0), c1 = std::min(i + rx, w);
      const Sum n = count[c1] - count[c0];
      if (n == 0) continue;
      divide.Set(n);
      Rgb c{int(divide(red[c1] - red[c0])), int(divide(green[c1] - green[c0])), int(divide(blue[c1] - blue[c0]))};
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
    Blur<Sum, 2>(d, s, x, y, w, h, rx, ry, sx, sy, flag, param);
  else
    Blur<Sum, 4>(d, s, x, y, w, h, rx, ry, sx, sy, flag, param);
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
