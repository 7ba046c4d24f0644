#pragma once
// The clip every blit, stretch, fill and effect takes: a rectangle cut to
// the cells that land on a surface, or on both the destination and the
// source, before any pixel address is formed. Places and sizes are summed
// in 64 bits, so a rectangle near the ends of an int reaches past the
// surfaces and is cut, never wrapped back onto them; every place that
// survives the cut lies on its surface and sums as an int.
#include <algorithm>
#include <cstdint>

namespace ddclip {

// The offsets [lo, hi) of a run of cells along one axis. Those of a kept
// run are as long as the surface at most, and a place plus one of them is
// a place on the surface.
struct Span {
  int64_t lo = 0, hi = 0;
  bool Empty() const { return lo >= hi; }
  int Length() const { return int(hi - lo); }
};

// The clip is taken once per blit or effect, often for a rectangle of a
// few pixels: its pieces are always inlined, so that a cut costs its few
// compares and no call.
#define DDCLIP_INLINE [[gnu::always_inline]] inline

// Of a run of len cells whose first lies at `at` on an axis of `size`
// cells (a surface's width or height), the offsets that land on it.
DDCLIP_INLINE Span OnAxis(int64_t at, int64_t len, int size) {
  const int64_t lo = std::max<int64_t>(0, -at);
  const int64_t hi = std::min<int64_t>(len, int64_t(size) - at);
  return lo < hi ? Span{lo, hi} : Span{};
}

// Whether the cell at `at` lies on an axis of `size` cells.
DDCLIP_INLINE bool Holds(int64_t at, int size) { return at >= 0 && at < size; }

// The offsets that two runs of the same cells keep together.
DDCLIP_INLINE Span Both(Span a, Span b) {
  const Span s{std::max(a.lo, b.lo), std::min(a.hi, b.hi)};
  return s.Empty() ? Span{} : s;
}

// The cells (i, j) of a w x h rectangle that are kept: columns cols and
// rows rows.
struct Cells {
  Span cols, rows;
  bool Empty() const { return cols.Empty() || rows.Empty(); }
};

// The cells of the w x h rectangle at (x, y) that lie on a surface of
// width x height.
DDCLIP_INLINE Cells OnSurface(int64_t x, int64_t y, int64_t w, int64_t h, int width, int height) {
  const Cells c{OnAxis(x, w, width), OnAxis(y, h, height)};
  return c.Empty() ? Cells{} : c;
}

// The cells (i, j) of a w x h rectangle whose destination point (x + i,
// y + j) lies on the destination (dw x dh) and whose source point (sx + i,
// sy + j) lies on the source (sw x sh).
DDCLIP_INLINE Cells OnBoth(int64_t x, int64_t y, int64_t w, int64_t h, int dw, int dh, int64_t sx, int64_t sy, int sw,
                           int sh) {
  // Both axes' runs on both surfaces met at once: the greatest start and
  // the least end.
  const Cells c{{std::max<int64_t>({0, -x, -sx}), std::min<int64_t>({w, int64_t(dw) - x, int64_t(sw) - sx})},
                {std::max<int64_t>({0, -y, -sy}), std::min<int64_t>({h, int64_t(dh) - y, int64_t(sh) - sy})}};
  return c.Empty() ? Cells{} : c;
}

// A rectangle cut to a surface of width x height in place: false when
// nothing of it is on the surface.
DDCLIP_INLINE bool CutToSurface(int& x, int& y, int& w, int& h, int width, int height) {
  const Cells c = OnSurface(x, y, w, h, width, height);
  if (c.Empty()) return false;
  x = int(x + c.cols.lo);
  y = int(y + c.rows.lo);
  w = c.cols.Length();
  h = c.rows.Length();
  return true;
}

// A place summed wide: false when it lies beyond an int, where no part of
// a piece of at most an int's size reaches a surface.
DDCLIP_INLINE bool PlaceOf(int64_t v, int* out) {
  // The narrowing wraps (C++20) exactly when v lies beyond an int.
  const int narrow = int(v);
  if (narrow != v) return false;
  *out = narrow;
  return true;
}

}  // namespace ddclip

#undef DDCLIP_INLINE
