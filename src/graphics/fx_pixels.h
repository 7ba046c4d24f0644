#pragma once
// What the effect blits share: a locked surface seen as rows of pixels, the
// destination-then-source lock pair, channel splitting and packing in the
// surface format, the draw parameter's addition, the 16-bit stores of the
// scene renderer and its textured-quad path.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>

#include "graphics/clip.h"
#include "graphics/dd.h"

namespace fxpix {

// A locked surface: pixel (x, y) at bits + (y * pitch + x) * bytes; width
// and height are the surface's own (what lies inside it).
struct View {
  BYTE* bits = nullptr;
  int pitch = 0;
  int bytes = 0;
  int width = 0;
  int height = 0;
  DDSURFACEDATA* sd = nullptr;

  BYTE* At(int x, int y) const { return bits + (size_t(y) * size_t(pitch) + size_t(x)) * size_t(bytes); }
  DWORD Get(int x, int y) const {
    const BYTE* p = At(x, y);
    if (bytes == 1) return *p;
    if (bytes == 2) return DWORD(p[0] | (p[1] << 8));
    DWORD v;
    std::memcpy(&v, p, 4);
    return v;
  }
  void Set(int x, int y, DWORD v) const {
    BYTE* p = At(x, y);
    if (bytes == 1) {
      *p = BYTE(v);
    } else if (bytes == 2) {
      p[0] = BYTE(v);
      p[1] = BYTE(v >> 8);
    } else {
      std::memcpy(p, &v, 4);
    }
  }
};

// Pixel n of a row of Bytes-byte pixels (2 or 4; 1 for palette numbers),
// for loops with the size fixed at compile time.
template <int Bytes>
inline DWORD Load(const BYTE* row, int n) {
  if constexpr (Bytes == 1) {
    return row[n];
  } else if constexpr (Bytes == 2) {
    uint16_t v;
    std::memcpy(&v, row + size_t(n) * 2, 2);
    return v;
  } else {
    uint32_t v;
    std::memcpy(&v, row + size_t(n) * 4, 4);
    return v;
  }
}
template <int Bytes>
inline void Store(BYTE* row, int n, DWORD v) {
  if constexpr (Bytes == 1) {
    row[n] = BYTE(v);
  } else if constexpr (Bytes == 2) {
    const uint16_t h = uint16_t(v);
    std::memcpy(row + size_t(n) * 2, &h, 2);
  } else {
    std::memcpy(row + size_t(n) * 4, &v, 4);
  }
}

// The destination locked first, then the source; the release unlocks the
// source first (members are destroyed in reverse order).
class LockPair {
 public:
  // FALSE when either lock fails; a failed source lock unlocks the
  // destination before returning.
  BOOL Lock(DDSURFACEDATA* dst, DDSURFACEDATA* src);
  View dst, src;

 private:
  cPixelLock dstLock_;
  cPixelLock srcLock_;
};

// DDIsTransparentPixel for the effects' flag as one masked compare, chosen
// once for the loops: (p & mask) == key. Flag 0 never matches (mask 0,
// key 1).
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
      t.mask = bytes == 1 ? 0xFFu : bytes == 2 ? 0xFFFFu : 0xFFFFFFFFu;
    }
    return t;
  }
  bool operator()(DWORD p) const { return (p & mask) == key; }
};

// Runs fn(to, from, i0, i1) for each row j of the w x h rectangle (top
// down) whose destination row y + j and source row sy + j lie inside their
// surfaces: to and from are those rows' first pixels, and [i0, i1) the
// columns whose destination point x + i and source point sx + i both lie
// inside.
template <class Fn>
void ForRows(const View& d, const View& s, int x, int y, int w, int h, int sx, int sy, Fn&& fn) {
  const ddclip::Cells on = ddclip::OnBoth(x, y, w, h, d.width, d.height, sx, sy, s.width, s.height);
  if (on.Empty()) return;
  const int i0 = int(on.cols.lo), i1 = int(on.cols.hi);
  for (int j = int(on.rows.lo); j < on.rows.hi; ++j)
    fn(d.bits + size_t(y + j) * size_t(d.pitch) * size_t(d.bytes),
       static_cast<const BYTE*>(s.bits) + size_t(sy + j) * size_t(s.pitch) * size_t(s.bytes), i0, i1);
}

// Runs fn(dstX, dstY, srcX, srcY) for every cell of the rectangle whose
// destination and source points both lie inside their surfaces (rows
// first, then columns).
template <class Fn>
void ForCells(const View& d, const View& s, int x, int y, int w, int h, int sx, int sy, Fn&& fn) {
  const ddclip::Cells on = ddclip::OnBoth(x, y, w, h, d.width, d.height, sx, sy, s.width, s.height);
  if (on.Empty()) return;
  for (int j = int(on.rows.lo); j < on.rows.hi; ++j)
    for (int i = int(on.cols.lo); i < on.cols.hi; ++i) fn(x + i, y + j, sx + i, sy + j);
}

struct Rgb {
  int r, g, b;
};

inline Rgb Split(DWORD p, const DDPIXELMASK& m) {
  return Rgb{int((p >> m.nRedShift) & DWORD(m.nRedMax)), int((p >> m.nGreenShift) & DWORD(m.nGreenMax)),
             int((p >> m.nBlueShift) & DWORD(m.nBlueMax))};
}

// Packs channel values (masked to their maxima) without alpha.
inline DWORD Pack(const Rgb& c, const DDPIXELMASK& m) {
  return (DWORD(c.r & m.nRedMax) << m.nRedShift) | (DWORD(c.g & m.nGreenMax) << m.nGreenShift) |
         (DWORD(c.b & m.nBlueMax) << m.nBlueShift);
}

// The surface format's channels; Std is the common 32-bit format (red,
// green and blue of eight bits at 16, 8 and 0), whose shifts and masks
// are then constants in the loops. A copy: the loops' stores through byte
// pointers cannot touch it, so it stays in registers.
template <bool Std>
DDPIXELMASK MaskOf() {
  if constexpr (Std)
    return DDPIXELMASK{16, 8, 0, 24, 255, 255, 255, 255};
  else
    return g_SurfaceMask;
}

inline bool IsStdMask(const DDPIXELMASK& m) {
  return m.nRedShift == 16 && m.nGreenShift == 8 && m.nBlueShift == 0 && m.nRedMax == 255 && m.nGreenMax == 255 &&
         m.nBlueMax == 255;
}

// The surface format's alpha bit at 16 bits (scene renderer).
inline DWORD AlphaBit16() { return DWORD(g_SurfaceMask.nAlphaMax & 1) << g_SurfaceMask.nAlphaShift; }

// The draw parameter's colour addition: its colour bytes as channel values
// of the surface format (c * max / 255), added and clamped to the maxima.
struct Addition {
  bool on = false;
  Rgb add{0, 0, 0};
};
Addition MakeAddition(const DDDRAWPARAM* param);
inline void Apply(const Addition& a, Rgb& c, const DDPIXELMASK& m) {
  if (!a.on) return;
  c.r = std::min(c.r + a.add.r, int(m.nRedMax));
  c.g = std::min(c.g + a.add.g, int(m.nGreenMax));
  c.b = std::min(c.b + a.add.b, int(m.nBlueMax));
}

// A 16-bit word of the scene renderer from surface-format channels: the
// full-screen back buffer takes red and blue at its shifts and the green
// given as its six-bit value, without alpha; any other surface the three
// channels with the alpha bit.
inline WORD Store16(const Rgb& c, int green6, bool fullscreenBack) {
  if (fullscreenBack) {
    const DDPIXELMASK& b = g_BackBufferMask;
    return WORD((DWORD(c.r & b.nRedMax) << b.nRedShift) | (DWORD(green6 & b.nGreenMax) << b.nGreenShift) |
                (DWORD(c.b & b.nBlueMax) << b.nBlueShift));
  }
  return WORD(Pack(c, g_SurfaceMask) | AlphaBit16());
}
inline WORD Store16(const Rgb& c, bool fullscreenBack) { return Store16(c, c.g * 2, fullscreenBack); }

// Scene renderer, before a quad or pixel path: the source rectangle of an
// alias mirrored (its origin in *sx, *sy and signed extents in *mw, *mh,
// which start as the caller's w and h), then aliases resolved and the back
// buffer redirected on both sides.
void PrepareScene(DDSURFACEDATA** dst, DDSURFACEDATA** src, int* sx, int* sy, int* mw, int* mh);

// Scene renderer: whether an effect draws a quad on the card (the
// destination is a render target and the source no system-memory texture).
bool UseQuad(const DDSURFACEDATA* dst, const DDSURFACEDATA* src);

enum QuadResult { kQuadNotDrawn, kQuadRestoreFailed, kQuadDrawn };
// The textured-quad path after the redirections: the four vertices into the
// source's vertex buffer, the scene and the render target, the effect's
// stage states (states), the source texture, stream and vertex format, the
// drawing (draw; null = the two-triangle strip), the render target back.
QuadResult DrawQuadPath(DDSURFACEDATA* dst, DDSURFACEDATA* src, const softdev::QuadVertex v[4],
                        const std::function<void()>& states, const std::function<void()>& draw = nullptr);

}  // namespace fxpix
