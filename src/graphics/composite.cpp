// Drawing made of blits and fills: digit strips, the wave, split, turn and
// burst distortions, circles and the glyph-sheet text.
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <string>

#include "foundation/text.h"
#include "graphics/clip.h"
#include "graphics/dd_composite.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Opens a sprite batch for the bands of one distortion and closes it when
// the drawing is done.
struct BandBatch {
  BandBatch() { DDBeginBatch(FALSE); }
  ~BandBatch() { DDEndBatch(); }
  BandBatch(const BandBatch&) = delete;
  BandBatch& operator=(const BandBatch&) = delete;
};

// The bands of `band` cells that reach the destination, of a run of
// `length` cells from `at` along the bands' axis (columns: x, else y): the
// band numbers [first, end). False when none does.
bool BandsOnTarget(DDSURFACEDATA* dst, BOOL columns, int at, int64_t length, int band, int64_t* first, int64_t* end) {
  DDSURFACEDATA* target = dst;
  DDResolveAlias(&target);
  DDRedirectBackBuffer(&target);
  if (!target) return false;
  const ddclip::Span on = ddclip::OnAxis(at, length, columns ? target->nWidth : target->nHeight);
  if (on.Empty()) return false;
  *first = on.lo / band;
  *end = (on.hi + band - 1) / band;
  return true;
}

// Blits one band `length` cells long, `at` cells along the bands' axis
// from the rectangle's corner and moved `move` cells across it. Places are
// summed wide: a band beyond an int lies on no surface.
void BandBlt(DDSURFACEDATA* dst, BOOL columns, int x, int y, int w, int h, int64_t at, int64_t move, int length,
             DDSURFACEDATA* src, int sx, int sy, int flag) {
  int dx, dy, from;
  if (columns) {
    if (ddclip::PlaceOf(x + at, &dx) && ddclip::PlaceOf(y + move, &dy) && ddclip::PlaceOf(sx + at, &from))
      DDBlt(dst, dx, dy, length, h, src, from, sy, flag);
  } else if (ddclip::PlaceOf(x + move, &dx) && ddclip::PlaceOf(y + at, &dy) && ddclip::PlaceOf(sy + at, &from)) {
    DDBlt(dst, dx, dy, w, length, src, sx, from, flag);
  }
}

}  // namespace

void DDDrawNumber(DDSURFACEDATA* dst, int x, int y, int cw, int ch, DDSURFACEDATA* strip, int sx, int sy, int flag,
                  int value, int minDigits, BOOL centre) {
  int digits[10];
  int count = 0;
  long long v = value < 0 ? -static_cast<long long>(value) : value;
  do {
    digits[count++] = static_cast<int>(v % 10);
    v /= 10;
  } while (v != 0 && count < 10);
  int pen = x;
  if (count < minDigits) pen += centre ? cw * (minDigits - count) / 2 : cw * (minDigits - count);
  for (int i = count - 1; i >= 0; --i) {
    DDBlt(dst, pen, y, cw, ch, strip, sx + cw * digits[i], sy, flag);
    pen += cw;
  }
}

void DDBltWave(DDSURFACEDATA* dst, int x, int y, int w, int h, int cycles, double amplitude, int phase, int band,
               DDSURFACEDATA* src, int sx, int sy, int flag, BOOL columns) {
  const int size = columns ? w : h;
  if (band <= 0 || w <= 0 || h <= 0) return;
  // Only the bands that reach the destination are drawn.
  int64_t first = 0, end = 0;
  if (!BandsOnTarget(dst, columns, columns ? x : y, size, band, &first, &end)) return;
  BandBatch batch;
  for (int64_t k = first; k < end; ++k) {
    const int64_t at = k * band;
    const double angle = cycles * (phase + double(k + 1) * band * 360.0 / size);
    const double wave = std::trunc(amplitude * std::sin(angle * kPi / 180.0));
    const int length = int(size - at < band ? size - at : band);
    // A band moved beyond an int lies on no surface.
    if (!(wave >= INT32_MIN && wave <= INT32_MAX)) continue;
    BandBlt(dst, columns, x, y, w, h, at, int64_t(wave), length, src, sx, sy, flag);
  }
}

int DDBltSplit(DDSURFACEDATA* dst, int x, int y, int w, int h, int band, int shift, DDSURFACEDATA* src, int sx, int sy,
               int flag, BOOL columns) {
  if (band == 0) return DDBlt(dst, x, y, w, h, src, sx, sy, flag);
  if (band < 0) return 0;
  const int count = (columns ? w : h) / band;
  // Only the bands that reach the destination are drawn.
  int64_t first = 0, end = 0;
  if (!BandsOnTarget(dst, columns, columns ? x : y, int64_t(count) * band, band, &first, &end)) return 0;
  BandBatch batch;
  for (int64_t k = first; k < end; ++k) {
    const int64_t move = k % 2 == 0 ? int64_t(shift) : -int64_t(shift);
    BandBlt(dst, columns, x, y, w, h, k * band, move, band, src, sx, sy, flag);
  }
  return 0;
}

int DDBltTurn(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* front, int fsx, int fsy,
              DDSURFACEDATA* back, int bsx, int bsy, int sw, int sh, int flag, int step, int direction) {
  if (direction != 0 && direction != 1) return 0;
  const int side = direction == 0 ? w : h;
  if (side < 2) return 0;
  const int half = side / 2;
  const int within = step % half;
  const int inset = (step / half) % 2 != 0 ? half - 1 - within : within;
  const bool showBack = ((int64_t(step) + half) / side) % 2 != 0;
  DDSURFACEDATA* image = showBack ? back : front;
  const int isx = showBack ? bsx : fsx, isy = showBack ? bsy : fsy;
  // The narrowed image's place and size summed wide: beyond an int it lies
  // on no surface.
  int at, narrowed;
  if (!ddclip::PlaceOf(int64_t(direction == 0 ? x : y) + inset, &at) ||
      !ddclip::PlaceOf(int64_t(side) - 2 * int64_t(inset), &narrowed))
    return 0;
  if (direction == 0) return DDStretchBlt(dst, at, y, narrowed, h, image, isx, isy, sw, sh, flag);
  return DDStretchBlt(dst, x, at, w, narrowed, image, isx, isy, sw, sh, flag);
}

int DDBltBurst(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int sx, int sy, int distance,
               int flag) {
  const int hw = w / 2, hh = h / 2;
  const int64_t d = distance;
  BandBatch batch;
  // Each quarter's places summed wide: one moved beyond an int lies on no
  // surface.
  auto quarter = [&](int64_t qx, int64_t qy, int64_t qsx, int64_t qsy) {
    int px, py, psx, psy;
    if (ddclip::PlaceOf(qx, &px) && ddclip::PlaceOf(qy, &py) && ddclip::PlaceOf(qsx, &psx) &&
        ddclip::PlaceOf(qsy, &psy))
      DDBlt(dst, px, py, hw, hh, src, psx, psy, flag);
  };
  quarter(x - d, y - d, sx, sy);
  quarter(int64_t(x) + hw + d, y - d, int64_t(sx) + hw, sy);
  quarter(x - d, int64_t(y) + hh + d, sx, int64_t(sy) + hh);
  quarter(int64_t(x) + hw + d, int64_t(y) + hh + d, int64_t(sx) + hw, int64_t(sy) + hh);
  return 0;
}

void DDCircle(DDSURFACEDATA* surface, int cx, int cy, int r, DWORD palNum) {
  if (r < 1) return;
  int x = 0, y = r, d = 3 - 2 * r;
  while (x <= y) {
    const int points[8][2] = {{cx + x, cy + y}, {cx - x, cy + y}, {cx + x, cy - y}, {cx - x, cy - y},
                              {cx + y, cy + x}, {cx - y, cy + x}, {cx + y, cy - x}, {cx - y, cy - x}};
    for (const auto& p : points) DDPSet(surface, p[0], p[1], palNum);
    if (d < 0) {
      d += 4 * x + 6;
    } else {
      d += 4 * (x - y) + 10;
      --y;
    }
    ++x;
  }
}

int DDTextOut(DDSURFACEDATA* dst, int x, int y, int cw, int ch, DDSURFACEDATA* sheet, const char* text) {
  if (!text) return 1;
  BandBatch batch;
  int pen = 0;
  for (const char* p = text; *p; ++p) {
    const unsigned b = static_cast<unsigned char>(*p);
    if (b == '\n') {
      pen = 0;
      y += ch;
      continue;
    }
    const int column = static_cast<int>(b & 15);
    int row = static_cast<int>(b >> 4);
    if (b >= 0xA6 && b <= 0xBF)
      row -= 0xA;  // rows 0 and 1
    else if (b >= 0xC0 && b <= 0xDD)
      row -= 4;  // rows 8 and 9
    DDBlt(dst, x + pen, y, cw, ch, sheet, cw * column, ch * row, 1);
    pen += cw;
    if (x + pen >= g_nScreenWidth) {
      pen = 0;
      y += ch;
    }
  }
  return 1;
}

int DDPrintf(DDSURFACEDATA* dst, int x, int y, int cw, int ch, DDSURFACEDATA* sheet, const char* format, ...) {
  std::string text;
  FORMAT_VARARGS(text, format);
  return DDTextOut(dst, x, y, cw, ch, sheet, text.c_str());
}
