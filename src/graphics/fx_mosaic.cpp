// The mosaic blit: the rectangle drawn in square blocks of one colour each,
// the average of the block's pixels (page renderer, 16 and 32 bits) or its
// top-left pixel (8 bits, scene renderer).
#include <algorithm>
#include <cstdint>

#include "graphics/dd_effects.h"
#include "graphics/fx_pixels.h"

namespace {

using fxpix::View;

// The colour of one block; false when the block is not drawn.
struct BlockColour {
  const View& s;
  int flag;
  bool scene;
  fxpix::Addition add;
  bool fullscreenBack;

  bool TopLeft(int px, int py, DWORD* out) const {
    if (!s.Inside(px, py)) return false;
    DWORD p = s.Get(px, py);
    if (flag == 1 && DDIsTransparentPixel(p)) return false;
    if (!scene || s.bytes == 1) {
      *out = p;
      return true;
    }
    const DDPIXELMASK& m = g_SurfaceMask;
    if (s.bytes == 2) {
      if (add.on) {
        fxpix::Rgb c = fxpix::Split(p, m);
        fxpix::Apply(add, c, m);
        p = fxpix::Pack(c, m) | fxpix::AlphaBit16();
      }
      *out = fullscreenBack ? DDRepackToBackBuffer16(WORD(p)) : p;
      return true;
    }
    if (add.on) {
      fxpix::Rgb c = fxpix::Split(p, m);
      fxpix::Apply(add, c, m);
      p = fxpix::Pack(c, m);
    }
    *out = p | 0xFF000000u;
    return true;
  }

  // Page renderer, 16 and 32 bits: the average of the counted cells
  // (px .. px + bw - 1, py .. py + bh - 1); at 16 bits in the 0-255 scale.
  bool Average(int px, int py, int bw, int bh, DWORD* out) const {
    const DDPIXELMASK& m = g_SurfaceMask;
    const bool wide = s.bytes == 2;
    int64_t sr = 0, sg = 0, sb = 0, n = 0;
    for (int j = 0; j < bh; ++j)
      for (int i = 0; i < bw; ++i) {
        if (!s.Inside(px + i, py + j)) continue;
        const DWORD p = s.Get(px + i, py + j);
        if (flag == 1 && DDIsTransparentPixel(p)) continue;
        const fxpix::Rgb c = fxpix::Split(p, m);
        if (wide) {
          sr += c.r * 255 / m.nRedMax;
          sg += c.g * 255 / m.nGreenMax;
          sb += c.b * 255 / m.nBlueMax;
        } else {
          sr += c.r;
          sg += c.g;
          sb += c.b;
        }
        ++n;
      }
    if (n == 0) return false;
    fxpix::Rgb avg{int(sr / n), int(sg / n), int(sb / n)};
    if (wide) avg = fxpix::Rgb{avg.r * m.nRedMax / 255, avg.g * m.nGreenMax / 255, avg.b * m.nBlueMax / 255};
    const DWORD packed = fxpix::Pack(avg, m);
    if (flag == 1 && packed == g_dwTransmit) return false;
    *out = packed;
    return true;
  }
};

}  // namespace

BOOL DDBltMosaic(DDSURFACEDATA* dst, int x, int y, int w, int h, int size, DDSURFACEDATA* src, int sx, int sy, int flag,
                 const DDDRAWPARAM* param) {
  if (size <= 0) return TRUE;
  fxpix::LockPair locks;
  if (!locks.Lock(dst, src)) return FALSE;
  const View& d = locks.dst;
  if (d.bytes == 3) return TRUE;
  const bool scene = lpDTCon != nullptr;
  const BlockColour colour{locks.src, flag, scene, scene ? fxpix::MakeAddition(param) : fxpix::Addition{},
                           scene && DDIsFullscreenBackBuffer(d.sd)};
  const bool average = !scene && d.bytes != 1;
  // The page renderer's 32-bit average writes only the colour bytes.
  const bool keepFourth = !scene && d.bytes == 4;
  for (int by = 0; by < h; by += size) {
    const int bh = std::min(size, h - by);
    for (int bx = 0; bx < w; bx += size) {
      const int bw = std::min(size, w - bx);
      DWORD p = 0;
      const bool drawn = average ? colour.Average(sx + bx, sy + by, bw, bh, &p) : colour.TopLeft(sx + bx, sy + by, &p);
      if (!drawn) continue;
      for (int j = 0; j < bh; ++j) {
        const int row = y + by + j;
        if (row < 0 || row >= d.height) continue;
        for (int i = 0; i < bw; ++i) {
          const int col = x + bx + i;
          if (col < 0 || col >= d.width) continue;
          d.Set(col, row, keepFourth ? (p & 0xFFFFFFu) | (d.Get(col, row) & 0xFF000000u) : p);
        }
      }
    }
  }
  return TRUE;
}
