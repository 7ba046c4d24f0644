// The mosaic blit: the rectangle drawn in square blocks of one colour each,
// the average of the block's pixels (page renderer, 16 and 32 bits) or its
// top-left pixel (8 bits, scene renderer).
#include <algorithm>
#include <cstdint>

#include "graphics/clip.h"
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

  bool TopLeft(int64_t px, int64_t py, DWORD* out) const {
    if (!ddclip::Holds(px, s.width) || !ddclip::Holds(py, s.height)) return false;
    DWORD p = s.Get(int(px), int(py));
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
  // (px .. px + bw - 1, py .. py + bh - 1) inside the source; at 16 bits in
  // the 0-255 scale (scale: each channel value in it, made once a call).
  template <int Bytes>
  bool Average(int64_t px, int64_t py, int bw, int bh, const DDPIXELMASK& m, fxpix::KeyTest key, const int (*scale)[64],
               DWORD* out) const {
    // The block's cells on the source, as its columns and rows.
    const ddclip::Cells on = ddclip::OnSurface(px, py, bw, bh, s.width, s.height);
    if (on.Empty()) return false;
    const int c0 = int(px + on.cols.lo), c1 = int(px + on.cols.hi);
    const int r0 = int(py + on.rows.lo), r1 = int(py + on.rows.hi);
    const int rs = m.nRedShift, gs = m.nGreenShift, bs = m.nBlueShift;
    const DWORD rm = DWORD(m.nRedMax), gm = DWORD(m.nGreenMax), bm = DWORD(m.nBlueMax);
    int64_t sr = 0, sg = 0, sb = 0, n = 0;
    for (int r = r0; r < r1; ++r) {
      const BYTE* row = s.bits + size_t(r) * size_t(s.pitch) * Bytes;
      for (int c = c0; c < c1; ++c) {
        const DWORD p = fxpix::Load<Bytes>(row, c);
        if (key(p)) continue;
        if constexpr (Bytes == 2) {
          sr += scale[0][(p >> rs) & rm];
          sg += scale[1][(p >> gs) & gm];
          sb += scale[2][(p >> bs) & bm];
        } else {
          sr += (p >> rs) & rm;
          sg += (p >> gs) & gm;
          sb += (p >> bs) & bm;
        }
        ++n;
      }
    }
    if (n == 0) return false;
    fxpix::Rgb avg{int(sr / n), int(sg / n), int(sb / n)};
    if constexpr (Bytes == 2)
      avg = fxpix::Rgb{avg.r * m.nRedMax / 255, avg.g * m.nGreenMax / 255, avg.b * m.nBlueMax / 255};
    const DWORD packed = fxpix::Pack(avg, m);
    if (flag == 1 && packed == g_dwTransmit) return false;
    *out = packed;
    return true;
  }
};

// The blocks of Bytes-byte pixels, row after row of blocks, each filled
// with its colour where it lies inside the destination. Only the blocks
// that hold a cell on the destination are coloured; a block's source
// corner is summed wide.
template <int Bytes>
void MosaicBlocks(const View& d, const BlockColour& colour, int x, int y, int w, int h, int size, int sx, int sy,
                  bool average) {
  const DDPIXELMASK m = g_SurfaceMask;  // a copy the stores cannot touch
  const fxpix::KeyTest key = fxpix::KeyTest::Of(colour.flag, Bytes);
  // The 16-bit channel values in the 0-255 scale.
  int scale[3][64] = {};
  if constexpr (Bytes == 2) {
    const int max[3] = {m.nRedMax, m.nGreenMax, m.nBlueMax};
    for (int c = 0; c < 3; ++c)
      for (int v = 0; v <= max[c] && v < 64; ++v) scale[c][v] = v * 255 / max[c];
  }
  // The page renderer's 32-bit average writes only the colour bytes.
  const bool keepFourth = !colour.scene && Bytes == 4;
  const ddclip::Cells on = ddclip::OnSurface(x, y, w, h, d.width, d.height);
  if (on.Empty()) return;
  for (int64_t by = on.rows.lo / size * int64_t(size); by < on.rows.hi; by += size) {
    const int bh = int(std::min<int64_t>(size, h - by));
    const int j0 = int(std::max(by, on.rows.lo)), j1 = int(std::min(by + bh, on.rows.hi));
    for (int64_t bx = on.cols.lo / size * int64_t(size); bx < on.cols.hi; bx += size) {
      const int bw = int(std::min<int64_t>(size, w - bx));
      DWORD p = 0;
      bool drawn = false;
      if constexpr (Bytes != 1)
        drawn = average ? colour.Average<Bytes>(sx + bx, sy + by, bw, bh, m, key, scale, &p)
                        : colour.TopLeft(sx + bx, sy + by, &p);
      else
        drawn = colour.TopLeft(sx + bx, sy + by, &p);
      if (!drawn) continue;
      const int i0 = int(std::max(bx, on.cols.lo)), i1 = int(std::min(bx + bw, on.cols.hi));
      for (int j = j0; j < j1; ++j) {
        BYTE* row = d.bits + size_t(y + j) * size_t(d.pitch) * Bytes;
        for (int i = i0; i < i1; ++i) {
          const int col = x + i;
          if (keepFourth)
            fxpix::Store<4>(row, col, (p & 0xFFFFFFu) | (fxpix::Load<4>(row, col) & 0xFF000000u));
          else
            fxpix::Store<Bytes>(row, col, p);
        }
      }
    }
  }
}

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
  if (d.bytes == 1)
    MosaicBlocks<1>(d, colour, x, y, w, h, size, sx, sy, average);
  else if (d.bytes == 2)
    MosaicBlocks<2>(d, colour, x, y, w, h, size, sx, sy, average);
  else if (d.bytes == 4)
    MosaicBlocks<4>(d, colour, x, y, w, h, size, sx, sy, average);
  return TRUE;
}
