// The circle-masked blit: the chords of a circle copied as one blit each,
// a row or a band of rows at a time, inside one sprite batch.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/clip.h"
#include "graphics/dd_effects.h"

namespace {

// Half the chord of a circle of radius r at offset i from its centre, cut
// toward zero; an offset beyond the radius has no chord.
int64_t HalfChord(int64_t r, int64_t i) {
  const int64_t q = r * r - i * i;
  return q > 0 ? int64_t(std::sqrt(double(q))) : 0;
}

// One chord of `rows` rows at row offset i: offsets k .. -k - 1 about cx,
// cut at the source columns [left, right). Places are summed wide; a chord
// whose place lies beyond an int lies on no surface and is left out.
// Inlined in the loops: a chord is a row of a few pixels, and its thirteen
// arguments cost as much to pass as its own steps.
[[gnu::always_inline]] inline void Chord(DDSURFACEDATA* dst, int64_t x, int64_t y, DDSURFACEDATA* src, int64_t cx,
                                         int64_t cy, int64_t r, int64_t half, int64_t i, int rows, int64_t left,
                                         int64_t right, int flag) {
  int64_t k = -half;
  if (-k >= r) k += 1;
  int64_t t = cx + k, col = x + k, len = -2 * k;
  if (t < left) {
    len -= left - t;
    col += left - t;
    t = left;
  }
  if (t + len >= right) len = right - t;
  // A chord cut to nothing draws nothing.
  if (len <= 0) return;
  int dx, dy, sx, sy, n;
  if (!ddclip::PlaceOf(col, &dx) || !ddclip::PlaceOf(y + i, &dy) || !ddclip::PlaceOf(t, &sx) ||
      !ddclip::PlaceOf(cy + i, &sy) || !ddclip::PlaceOf(len, &n))
    return;
  if (lpDTCon)
    DDStretchBlt(dst, dx, dy, n, rows, src, sx, sy, n, rows, flag);
  else
    DDBlt(dst, dx, dy, n, rows, src, sx, sy, flag);
}

}  // namespace

BOOL DDBltCircle(DDSURFACEDATA* dst, int x, int y, int hw, int hh, int r, int step, DDSURFACEDATA* src, int cx, int cy,
                 int flag) {
  if (r <= 0 || step <= 0) return 0;
  if (!dst || !src) return 0;
  DDResolveAlias(&dst);
  DDResolveAlias(&src);
  const int64_t left = std::max<int64_t>(int64_t(cx) - hw, 0);
  const int64_t right = std::min<int64_t>(int64_t(cx) + hw, src->nWidth);
  const int64_t halfH = hh;
  DDBeginBatch(0);
  if (step == 1) {
    for (int64_t i = int64_t(r) - 1; i >= -int64_t(r); --i) {
      if (i >= halfH) continue;
      if (i < -halfH) break;
      Chord(dst, x, y, src, cx, cy, r, HalfChord(r, i), i, 1, left, right, flag);
    }
  } else {
    for (int64_t h = int64_t(r) - step; h >= -int64_t(r);) {
      if (h >= halfH) {
        h -= step;
        continue;
      }
      if (h + step <= -halfH) break;
      if (h + step > halfH)
        h = halfH - step;
      else if (h < -halfH)
        h = -halfH;
      Chord(dst, x, y, src, cx, cy, r, HalfChord(r, step / 2 + h), h, step, left, right, flag);
      h -= step;
    }
  }
  DDEndBatch();
  return 1;
}
