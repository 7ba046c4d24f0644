// The blur blit: every pixel the average of the counted pixels of a box
// around it inside the rectangle. The boxes are summed from running totals
// (a table of sums over the rectangle), so a pass costs the same whatever
// the radii. The loops work on whole rows with the pixel size fixed at
// compile time.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "graphics/clip.h"
#include "graphics/dd_effects.h"
#include "graphics/fx_pixels.h"

namespace {

using fxpix::KeyTest;
using fxpix::Load;
using fxpix::MaskOf;
using fxpix::Rgb;
using fxpix::Store;
using fxpix::View;

// A column's or a box's totals: blue, green, red and the count of the
// counted pixels, in four lanes (the compiler's vector extension; SSE2 on
// x86-64), so that a column enters or leaves a box in one addition.
typedef uint32_t U32x4 __attribute__((vector_size(16)));
typedef uint64_t U64x4 __attribute__((vector_size(32)));
typedef uint16_t U16x4 __attribute__((vector_size(8)));
template <class Sum>
using Totals = std::conditional_t<sizeof(Sum) == 4, U32x4, U64x4>;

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
  // The box's red, green and blue (lanes 2, 1 and 0) over the count.
  Rgb operator()(const Totals<Sum>& box) const {
    if constexpr (sizeof(Sum) == 4) {
      if (!m_) return Rgb{int(box[2]), int(box[1]), int(box[0])};
      auto q = [&](Sum a) { return int((static_cast<unsigned __int128>(m_) * a) >> 64); };
      return Rgb{q(box[2]), q(box[1]), q(box[0])};
    } else {
      return Rgb{int(box[2] / n_), int(box[1] / n_), int(box[0] / n_)};
    }
  }

 private:
  static constexpr int64_t kTable = 1 << 16;
  static uint64_t Reciprocal(Sum n) { return n == 1 ? 0 : ~uint64_t(0) / n + 1; }
  uint64_t* table_ = nullptr;
  size_t size_ = 0;
  Sum n_ = 0;
  uint64_t m_ = 0;
};

// Adds (Add) or takes away one pixel's totals t.
template <bool Add, class Sum>
inline void AddTo(Totals<Sum>* column, U32x4 t) {
  if constexpr (sizeof(Sum) == 4) {
    if constexpr (Add)
      *column += t;
    else
      *column -= t;
  } else {
    if constexpr (Add)
      *column += __builtin_convertvector(t, U64x4);
    else
      *column -= __builtin_convertvector(t, U64x4);
  }
}

// Adds (Add) or takes away n source pixels' channels and counts to the
// column totals, transparent pixels counting nothing. Four pixels at a
// time: their channels split in lanes of one channel each, then turned
// into the four pixels' totals.
template <bool Add, int Bytes, bool Std, class Sum>
void AccumulateRow(const BYTE* row, int n, KeyTest key, Totals<Sum>* column) {
  const DDPIXELMASK m = MaskOf<Std>();
  const int rs = m.nRedShift, gs = m.nGreenShift, bs = m.nBlueShift;
  const DWORD rm = DWORD(m.nRedMax), gm = DWORD(m.nGreenMax), bm = DWORD(m.nBlueMax);
  const DWORD kmask = key.mask, kkey = key.key;
  int i = 0;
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
    const U32x4 b = (p >> bs) & bm & all, g = (p >> gs) & gm & all, r = (p >> rs) & rm & all, c = all & 1u;
    const U32x4 bg01 = __builtin_shufflevector(b, g, 0, 4, 1, 5), rc01 = __builtin_shufflevector(r, c, 0, 4, 1, 5);
    const U32x4 bg23 = __builtin_shufflevector(b, g, 2, 6, 3, 7), rc23 = __builtin_shufflevector(r, c, 2, 6, 3, 7);
    AddTo<Add, Sum>(column + i, __builtin_shufflevector(bg01, rc01, 0, 1, 4, 5));
    AddTo<Add, Sum>(column + i + 1, __builtin_shufflevector(bg01, rc01, 2, 3, 6, 7));
    AddTo<Add, Sum>(column + i + 2, __builtin_shufflevector(bg23, rc23, 0, 1, 4, 5));
    AddTo<Add, Sum>(column + i + 3, __builtin_shufflevector(bg23, rc23, 2, 3, 6, 7));
  }
  for (; i < n; ++i) {
    const DWORD p = Load<Bytes>(row, i);
    const DWORD in = DWORD((p & kmask) != kkey);  // 1 counted, 0 transparent
    const DWORD all = 0u - in;
    AddTo<Add, Sum>(column + i, U32x4{(p >> bs) & bm & all, (p >> gs) & gm & all, (p >> rs) & rm & all, in});
  }
}

// Running totals per column over the rows of the current box (rows enter
// and leave as the box moves down), in a buffer of the thread's kept from
// call to call. Sum is wide enough for the whole rectangle (unsigned, so
// the differences come out right).
template <class Sum, int Bytes, bool Std>
class BoxSums {
 public:
  BoxSums(const View& s, int sx, int sy, int w, KeyTest key) : s_(s), sy_(sy), key_(key), columns_(Buffer()) {
    columns_.assign(size_t(w), Totals<Sum>{});
    // The columns whose source points lie inside the source.
    const ddclip::Span on = ddclip::OnAxis(sx, w, s.width);
    i0_ = int(on.lo);
    i1_ = int(on.hi);
    sx_ = sx;
  }

  // Moves the box's rows to [r0, r1) (both never decrease).
  void SetRows(int r0, int r1) {
    while (top_ < r0 && top_ < bottom_) Row<false>(top_++);
    if (top_ < r0) top_ = bottom_ = r0;
    while (bottom_ < r1) Row<true>(bottom_++);
  }
  const Totals<Sum>* Columns() const { return columns_.data(); }

 private:
  static std::vector<Totals<Sum>>& Buffer() {
    thread_local std::vector<Totals<Sum>> buffer;
    return buffer;
  }

  // Adds (Add) or takes away the counted pixels of row r.
  template <bool Add>
  void Row(int r) {
    if (!ddclip::Holds(int64_t(sy_) + r, s_.height) || i0_ >= i1_) return;
    const int py = sy_ + r;
    const BYTE* row = s_.bits + size_t(py) * size_t(s_.pitch) * Bytes + size_t(sx_ + i0_) * Bytes;
    AccumulateRow<Add, Bytes, Std, Sum>(row, i1_ - i0_, key_, columns_.data() + i0_);
  }

  const View& s_;
  int sx_, sy_;
  KeyTest key_;
  int i0_ = 0, i1_ = 0;
  int top_ = 0, bottom_ = 0;
  std::vector<Totals<Sum>>& columns_;
};

// The cells written are `out` (offsets in the rectangle), on both surfaces.
template <class Sum, int Bytes, bool Std>
void Blur(const View& d, const View& s, int x, int y, int w, int h, int rx, int ry, int sx, int sy, int flag,
          const DDDRAWPARAM* param, const ddclip::Cells& out) {
  const KeyTest key = KeyTest::Of(flag, Bytes);
  BoxSums<Sum, Bytes, Std> sums(s, sx, sy, w, key);
  const DDPIXELMASK m = MaskOf<Std>();  // a copy the stores cannot touch
  const bool scene = lpDTCon != nullptr;
  const fxpix::Addition add = scene ? fxpix::MakeAddition(param) : fxpix::Addition{};
  const bool fullscreenBack = scene && Bytes == 2 && DDIsFullscreenBackBuffer(d.sd);
  const int i0 = int(out.cols.lo), i1 = int(out.cols.hi);
  const Totals<Sum>* column = sums.Columns();
  Divider<Sum> divide(std::min<int64_t>(2 * int64_t(rx), w) * std::min<int64_t>(2 * int64_t(ry), h));
  for (int j = int(out.rows.lo); j < out.rows.hi; ++j) {
    const int row = y + j;
    const int py = sy + j;
    const int r0 = std::max(j - ry, 0), r1 = std::min(j + ry, h);
    if (r0 >= r1) continue;
    sums.SetRows(r0, r1);
    const BYTE* from = s.bits + size_t(py) * size_t(s.pitch) * Bytes;
    BYTE* to = d.bits + size_t(row) * size_t(d.pitch) * Bytes;
    // The box's columns [c0, c1) slide along the row: a column enters on
    // the right and one leaves on the left at each step.
    int c0 = std::max(i0 - rx, 0), c1 = c0;
    Totals<Sum> box{};
    for (const int end = std::min(i0 + rx, w); c1 < end; ++c1) box += column[c1];
    const Totals<Sum>* enters = column + c1;
    const Totals<Sum>* leaves = column + c0;
    // The pixel at column i, from the box as it stands (inside each run's
    // loop).
    auto put = [&](int i, const Totals<Sum>& box) __attribute__((always_inline)) {
      if (key(Load<Bytes>(from, sx + i))) return;
      const Sum n = box[3];
      if (n == 0) return;
      divide.Set(n);
      Rgb c = divide(box);
      if (!scene) {
        if constexpr (Bytes == 4)
          Store<4>(to, x + i, fxpix::Pack(c, m) | (Load<4>(to, x + i) & 0xFF000000u));
        else
          Store<2>(to, x + i, fxpix::Pack(c, m));
        return;
      }
      fxpix::Apply(add, c, m);
      if constexpr (Bytes == 2)
        Store<2>(to, x + i, fxpix::Store16(c, fullscreenBack));
      else
        Store<4>(to, x + i, fxpix::Pack(c, m) | 0xFF000000u);
    };
    // Columns [i, end) where the box gains a column on the right (Enter)
    // and loses one on the left (Leave) at each step, or not.
    auto run = [&](auto enter, auto leave, int i, int end) {
      Totals<Sum> b = box;
      const Totals<Sum>*in = enters, *out = leaves;
      for (; i < end; ++i) {
        if constexpr (decltype(enter)::value) b += *in++;
        if constexpr (decltype(leave)::value) b -= *out++;
        put(i, b);
      }
      box = b, enters = in, leaves = out;
    };
    put(i0, box);
    // After the first column a column enters while i + rx <= w and one
    // leaves once i - rx > 0: the row in runs where both stay the same.
    const int enterEnd = w - rx + 1, leaveStart = rx + 1;
    for (int i = i0 + 1; i < i1;) {
      const bool enter = i < enterEnd, leave = i >= leaveStart;
      int end = i1;
      if (enter) end = std::min(end, enterEnd);
      if (!leave) end = std::min(end, leaveStart);
      using Yes = std::true_type;
      using No = std::false_type;
      if (enter && leave)
        run(Yes{}, Yes{}, i, end);
      else if (enter)
        run(Yes{}, No{}, i, end);
      else if (leave)
        run(No{}, Yes{}, i, end);
      else
        run(No{}, No{}, i, end);
      i = end;
    }
  }
}

template <class Sum>
void BlurAt(const View& d, const View& s, int x, int y, int w, int h, int rx, int ry, int sx, int sy, int flag,
            const DDDRAWPARAM* param, const ddclip::Cells& out) {
  if (d.bytes == 2)
    Blur<Sum, 2, false>(d, s, x, y, w, h, rx, ry, sx, sy, flag, param, out);
  else if (fxpix::IsStdMask(g_SurfaceMask))
    Blur<Sum, 4, true>(d, s, x, y, w, h, rx, ry, sx, sy, flag, param, out);
  else
    Blur<Sum, 4, false>(d, s, x, y, w, h, rx, ry, sx, sy, flag, param, out);
}

// The blur of the locked surfaces (of 2 or 4 bytes a pixel alike), with
// the radii positive: out of the line of DDBltBlur, whose own steps stay
// few at the depths that have no blur.
[[gnu::noinline]] void BlurLocked(const View& d, const View& s, int x, int y, int w, int h, int rx, int ry, int sx,
                                  int sy, int flag, const DDDRAWPARAM* param) {
  // The cells written lie on both surfaces. A box samples only the
  // rectangle's cells on the source, so the rectangle is first cut to
  // those: what it loses has no source pixel to count.
  const ddclip::Cells out = ddclip::OnBoth(x, y, w, h, d.width, d.height, sx, sy, s.width, s.height);
  if (out.Empty()) return;
  const ddclip::Cells in = ddclip::OnSurface(sx, sy, w, h, s.width, s.height);
  x = int(x + in.cols.lo);
  y = int(y + in.rows.lo);
  sx = int(sx + in.cols.lo);
  sy = int(sy + in.rows.lo);
  w = in.cols.Length();
  h = in.rows.Length();
  const ddclip::Cells written{{out.cols.lo - in.cols.lo, out.cols.hi - in.cols.lo},
                              {out.rows.lo - in.rows.lo, out.rows.hi - in.rows.lo}};
  // A box reaching past the rectangle holds what the rectangle holds.
  rx = std::min(rx, w);
  ry = std::min(ry, h);
  // 32-bit sums hold any rectangle of up to 2^24 pixels (255 each).
  if (int64_t(w) * h < (int64_t(1) << 24))
    BlurAt<uint32_t>(d, s, x, y, w, h, rx, ry, sx, sy, flag, param, written);
  else
    BlurAt<uint64_t>(d, s, x, y, w, h, rx, ry, sx, sy, flag, param, written);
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
  BlurLocked(d, locks.src, x, y, w, h, rx, ry, sx, sy, flag, param);
  return TRUE;
}
