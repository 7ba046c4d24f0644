// Drawing made of blits and fills: digit strips, the wave, split, turn and
// burst distortions, circles and the glyph-sheet text.
#include <cmath>
#include <cstdarg>
#include <string>

#include "foundation/text.h"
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
  BandBatch batch;
  for (int k = 0, at = 0; at < size; ++k, at += band) {
    const double angle = cycles * (phase + double(k + 1) * band * 360.0 / size);
    const int offset = static_cast<int>(std::trunc(amplitude * std::sin(angle * kPi / 180.0)));
    const int length = size - at < band ? size - at : band;
    if (columns)
      DDBlt(dst, x + at, y + offset, length, h, src, sx + at, sy, flag);
    else
      DDBlt(dst, x + offset, y + at, w, length, src, sx, sy + at, flag);
  }
}

int DDBltSplit(DDSURFACEDATA* dst, int x, int y, int w, int h, int band, int shift, DDSURFACEDATA* src, int sx, int sy,
               int flag, BOOL columns) {
  if (band == 0) return DDBlt(dst, x, y, w, h, src, sx, sy, flag);
  if (band < 0) return 0;
  const int count = (columns ? w : h) / band;
  BandBatch batch;
  for (int k = 0; k < count; ++k) {
    const int move = k % 2 == 0 ? shift : -shift;
    const int at = k * band;
    if (columns)
      DDBlt(dst, x + at, y + move, band, h, src, sx + at, sy, flag);
    else
      DDBlt(dst, x + move, y + at, w, band, src, sx, sy + at, flag);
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
  const bool showBack = ((step + half) / side) % 2 != 0;
  DDSURFACEDATA* image = showBack ? back : front;
  const int isx = showBack ? bsx : fsx, isy = showBack ? bsy : fsy;
  if (direction == 0) return DDStretchBlt(dst, x + inset, y, w - 2 * inset, h, image, isx, isy, sw, sh, flag);
  return DDStretchBlt(dst, x, y + inset, w, h - 2 * inset, image, isx, isy, sw, sh, flag);
}

int DDBltBurst(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int sx, int sy, int distance,
               int flag) {
  const int hw = w / 2, hh = h / 2, d = distance;
  BandBatch batch;
  DDBlt(dst, x - d, y - d, hw, hh, src, sx, sy, flag);
  DDBlt(dst, x + hw + d, y - d, hw, hh, src, sx + hw, sy, flag);
  DDBlt(dst, x - d, y + hh + d, hw, hh, src, sx, sy + hh, flag);
  DDBlt(dst, x + hw + d, y + hh + d, hw, hh, src, sx + hw, sy + hh, flag);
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
