// The circle-masked blit: the chords of a circle copied as one blit each,
// a row or a band of rows at a time, inside one sprite batch.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/dd_effects.h"

namespace {

// Half the chord of a circle of radius r at offset i from its centre, cut
// toward zero; an offset beyond the radius has no chord.
int HalfChord(int r, int i) {
  const int64_t q = int64_t(r) * r - int64_t(i) * i;
  return q > 0 ? int(std::sqrt(double(q))) : 0;
}

// One chord of `rows` rows at row offset i: offsets k .. -k - 1 about cx,
// cut at the source columns [left, right).
void Chord(DDSURFACEDATA* dst, int x, int y, DDSURFACEDATA* src, int cx, int cy, int r, int half, int i, int rows,
           int left, int right, int flag) {
  int k = -half;
  if (-k >= r) k += 1;
  int t = cx + k, col = x + k, len = -2 * k;
  if (t < left) {
    len -= left - t;
    col += left - t;
    t = left;
  }
  if (t + len >= right) len = right - t;
  if (lpDTCon)
    DDStretchBlt(dst, col, y + i, len, rows, src, t, cy + i, len, rows, flag);
  else
    DDBlt(dst, col, y + i, len, rows, src, t, cy + i, flag);
}

}  // namespace

BOOL DDBltCircle(DDSURFACEDATA* dst, int x, int y, int hw, int hh, int r, int step, DDSURFACEDATA* src, int cx, int cy,
                 int flag) {
  if (r <= 0 || step <= 0) return 0;
  if (!dst || !src) return 0;
  DDResolveAlias(&dst);
  DDResolveAlias(&src);
  const int left = std::max(cx - hw, 0);
  const int right = std::min(cx + hw, src->nWidth);
  DDBeginBatch(0);
  if (step == 1) {
    for (int i = r - 1; i >= -r; --i) {
      if (i >= hh) continue;
      if (i < -hh) break;
      Chord(dst, x, y, src, cx, cy, r, HalfChord(r, i), i, 1, left, right, flag);
    }
  } else {
    for (int h = r - step; h >= -r;) {
      if (h >= hh) {
        h -= step;
        continue;
      }
      if (h + step <= -hh) break;
      if (h + step > hh)
        h = hh - step;
      else if (h < -hh)
        h = -hh;
      Chord(dst, x, y, src, cx, cy, r, HalfChord(r, step / 2 + h), h, step, left, right, flag);
      h -= step;
    }
  }
  DDEndBatch();
  return 1;
}
