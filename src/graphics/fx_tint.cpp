// The colour-mixing blits: the tint toward one palette colour and the
// translucent copy, on the scene renderer's card, on its locked pixels, or
// on the page renderer's pixels (through the blend table at 8 bits).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/dd_effects.h"
#include "graphics/fx_pixels.h"

namespace {

using fxpix::Rgb;
using fxpix::View;

// The quad of the rectangle with the source coordinates as DDMirrorRect
// left them.
void RectQuad(softdev::QuadVertex* v, DDSURFACEDATA* src, int x, int y, int w, int h, int sx, int sy, int mw, int mh,
              DWORD diffuse) {
  const float tw = float(std::max(src->nTexWidth, 1)), th = float(std::max(src->nTexHeight, 1));
  ddinternal::WriteQuad(reinterpret_cast<BYTE*>(v), x, y, w, h, diffuse, float(sx) / tw, float(sy) / th,
                        float(int64_t(sx) + mw) / tw, float(int64_t(sy) + mh) / th);
}

// The palette entry's red, green and blue bytes.
Rgb EntryOf(const PALETTEENTRY* palette, int colour) {
  const PALETTEENTRY& e = palette[colour & 255];
  return Rgb{e.peRed, e.peGreen, e.peBlue};
}

BOOL TintScene(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int sx, int sy, int flag,
               const PALETTEENTRY* palette, int colour, int level, const DDDRAWPARAM* param) {
  if (level <= 0) return TRUE;
  if (!dst || !src) return TRUE;
  int mw = w, mh = h;
  fxpix::PrepareScene(&dst, &src, &sx, &sy, &mw, &mh);
  const Rgb tint = palette ? EntryOf(palette, colour) : Rgb{0, 0, 0};
  if (fxpix::UseQuad(dst, src)) {
    static constexpr DWORD kCardWeight[5] = {0, 128, 80, 48, 16};
    const DWORD L = level <= 4 ? kCardWeight[level] : 0;
    softdev::QuadVertex v[4];
    RectQuad(v, src, x, y, w, h, sx, sy, mw, mh, 0xFFFFFFFFu);
    fxpix::DrawQuadPath(dst, src, v, [&] {
      using namespace softdev;
      lpDevice->SetRenderState(RS_TEXTUREFACTOR,
                               (L << 24) | (DWORD(tint.r) << 16) | (DWORD(tint.g) << 8) | DWORD(tint.b));
      lpDevice->SetTextureStageState(TSS_COLOROP, TOP_BLENDFACTORALPHA);
      lpDevice->SetTextureStageState(TSS_COLORARG1, TA_TEXTURE);
      lpDevice->SetTextureStageState(TSS_COLORARG2, TA_TFACTOR);
      lpDevice->SetTextureStageState(TSS_ALPHAOP, TOP_SELECTARG1);
      lpDevice->SetTextureStageState(TSS_ALPHAARG1, TA_TEXTURE);
    });
    return TRUE;
  }
  fxpix::LockPair locks;
  if (!locks.Lock(dst, src)) return FALSE;
  const View& d = locks.dst;
  const View& s = locks.src;
  if (d.bytes != 2 && d.bytes != 4) return TRUE;
  const DDPIXELMASK& m = g_SurfaceMask;
  static constexpr int kWeight[5] = {0, 128, 64, 32, 16};
  const float f = float(level <= 4 ? kWeight[level] : 0) / 255.0f;
  const float g = 1.0f - f;
  const Rgb T{tint.r * m.nRedMax / 255, tint.g * m.nGreenMax / 255, tint.b * m.nBlueMax / 255};
  const float Tg[3] = {float(T.r) * g, float(T.g) * g, float(T.b) * g};
  const fxpix::Addition add = fxpix::MakeAddition(param);
  const bool fullscreenBack = d.bytes == 2 && DDIsFullscreenBackBuffer(d.sd);
  fxpix::ForCells(d, s, x, y, w, h, sx, sy, [&](int dx, int dy, int px, int py) {
    const DWORD p = s.Get(px, py);
    if (flag == 1 && DDIsTransparentPixel(p)) return;
    Rgb c = fxpix::Split(p, m);
    fxpix::Apply(add, c, m);
    int green6;
    if (level == 1) {
      green6 = c.g + T.g;
      c = Rgb{(c.r + T.r) >> 1, (c.g + T.g) >> 1, (c.b + T.b) >> 1};
    } else {
      c = Rgb{int(float(c.r) * f + Tg[0]), int(float(c.g) * f + Tg[1]), int(float(c.b) * f + Tg[2])};
      green6 = c.g * 2;
    }
    if (d.bytes == 2)
      d.Set(dx, dy, fxpix::Store16(c, green6, fullscreenBack));
    else
      d.Set(dx, dy, fxpix::Pack(c, m) | 0xFF000000u);
  });
  return TRUE;
}

// The page renderer's tint at 16 and 32 bits as a table of every channel
// value: each value walked toward the tint colour level times, taken once
// instead of once per pixel. A step depends on the value alone, so the walk
// ends early where a step leaves it as it is. At 16 bits the channels mix
// in the 0-255 scale (the palette holds the screen's own channel values),
// at 32 bits in their own. The entries stand at their channel's place in
// the pixel.
struct TintTable {
  DWORD value[3][256];
};

template <class Step>
int Walk(int v, int times, Step step) {
  for (int k = 0; k < times; ++k) {
    const int next = step(v);
    if (next == v) break;
    v = next;
  }
  return v;
}

// What a table is made from: the pixel format, the colour and the level.
struct TintTableKey {
  int bytes = 0;
  int max[3] = {}, shift[3] = {}, tint[3] = {};
  int times = -1;
  bool operator==(const TintTableKey&) const = default;
};

void MakeTintTable(TintTable& t, const TintTableKey& key) {
  for (int k = 0; k < 3; ++k) {
    const int max = key.max[k];
    const int T = key.bytes == 2 ? key.tint[k] * 255 / max : key.tint[k];
    for (int v = 0; v <= max; ++v) {
      int c;
      if (key.bytes == 2)
        c = Walk(v * 255 / max, key.times, [&](int u) { return (u + T) >> 1; }) * max / 255;
      else
        c = Walk(v, key.times, [&](int u) { return (u + T) >> 1; });
      t.value[k][v] = DWORD(c & max) << key.shift[k];
    }
  }
}

// The table of the tint asked for. The last one made is kept: a tinted
// chara asks for the same one frame after frame, and a sprite has fewer
// pixels than the table has entries.
const TintTable& TintTableOf(int bytes, const DDPIXELMASK& m, const Rgb& entry, int times) {
  thread_local TintTableKey made;
  thread_local TintTable table;
  const TintTableKey key{bytes,
                         {m.nRedMax, m.nGreenMax, m.nBlueMax},
                         {m.nRedShift, m.nGreenShift, m.nBlueShift},
                         {entry.r, entry.g, entry.b},
                         times};
  if (!(key == made)) {
    MakeTintTable(table, key);
    made = key;
  }
  return table;
}

// The tint of Bytes-byte pixels (2 or 4) through the table, row by row; the
// 32-bit destination keeps its fourth byte.
template <int Bytes>
void TintPageRows(const View& d, const View& s, int x, int y, int w, int h, int sx, int sy, fxpix::KeyTest key,
                  const TintTable& t) {
  const DDPIXELMASK m = g_SurfaceMask;
  const int rs = m.nRedShift, gs = m.nGreenShift, bs = m.nBlueShift;
  const DWORD rm = DWORD(m.nRedMax), gm = DWORD(m.nGreenMax), bm = DWORD(m.nBlueMax);
  fxpix::ForRows(d, s, x, y, w, h, sx, sy, [&](BYTE* to, const BYTE* from, int i0, int i1) {
    for (int i = i0; i < i1; ++i) {
      const DWORD p = fxpix::Load<Bytes>(from, sx + i);
      if (key(p)) continue;
      DWORD c = t.value[0][(p >> rs) & rm] | t.value[1][(p >> gs) & gm] | t.value[2][(p >> bs) & bm];
      if constexpr (Bytes == 4) c |= fxpix::Load<4>(to, x + i) & 0xFF000000u;
      fxpix::Store<Bytes>(to, x + i, c);
    }
  });
}

// The tint of palette numbers: each number walked toward the colour level
// times through the blend table's mix with it, the walk of a number taken
// the first time the call meets it (the blend table may change between
// calls, so nothing is kept from one to the next).
void TintPage8(const View& d, const View& s, int x, int y, int w, int h, int sx, int sy, fxpix::KeyTest key, int colour,
               int times) {
  constexpr uint16_t kNotWalked = 0xFFFF;
  uint16_t walked[256];
  std::fill(std::begin(walked), std::end(walked), kNotWalked);
  const int c = colour & 255;
  fxpix::ForRows(d, s, x, y, w, h, sx, sy, [&](BYTE* to, const BYTE* from, int i0, int i1) {
    for (int i = i0; i < i1; ++i) {
      const BYTE p = from[sx + i];
      if (key(p)) continue;
      uint16_t& v = walked[p];
      if (v == kNotWalked) v = uint16_t(Walk(p, times, [&](int u) { return int(g_BlendTable[u * 256 + c]); }));
      to[x + i] = BYTE(v);
    }
  });
}

BOOL TintPage(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int sx, int sy, int flag,
              const PALETTEENTRY* palette, int colour, int level) {
  if (level == 0) return TRUE;
  fxpix::LockPair locks;
  if (!locks.Lock(dst, src)) return FALSE;
  const View& d = locks.dst;
  const View& s = locks.src;
  if (d.bytes != 1 && d.bytes != 2 && d.bytes != 4) return TRUE;
  const int times = std::max(level, 0);
  const fxpix::KeyTest key = fxpix::KeyTest::Of(flag, d.bytes);
  if (d.bytes == 1) {
    TintPage8(d, s, x, y, w, h, sx, sy, key, colour, times);
    return TRUE;
  }
  const Rgb entry = palette ? EntryOf(palette, colour) : Rgb{0, 0, 0};
  const TintTable table = TintTableOf(d.bytes, g_SurfaceMask, entry, times);
  if (d.bytes == 2)
    TintPageRows<2>(d, s, x, y, w, h, sx, sy, key, table);
  else
    TintPageRows<4>(d, s, x, y, w, h, sx, sy, key, table);
  return TRUE;
}

BOOL AlphaScene(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int sx, int sy, int flag,
                int transparency) {
  if (!dst || !src) return TRUE;
  int mw = w, mh = h;
  fxpix::PrepareScene(&dst, &src, &sx, &sy, &mw, &mh);
  if (fxpix::UseQuad(dst, src)) {
    softdev::QuadVertex v[4];
    RectQuad(v, src, x, y, w, h, sx, sy, mw, mh, (((255u - DWORD(transparency)) & 255u) << 24) | 0xFFFFFFu);
    const fxpix::QuadResult r =
        fxpix::DrawQuadPath(dst, src, v, [] { ddinternal::SetStage(D3DTOP_MODULATE, D3DTOP_MODULATE); });
    if (r == fxpix::kQuadDrawn) {
      lpDevice->SetTextureStageState(softdev::TSS_ALPHAOP, softdev::TOP_SELECTARG1);
      lpDevice->SetTextureStageState(softdev::TSS_ALPHAARG1, softdev::TA_TEXTURE);
    }
    return TRUE;
  }
  fxpix::LockPair locks;
  if (!locks.Lock(dst, src)) return FALSE;
  const View& d = locks.dst;
  const View& s = locks.src;
  const DDPIXELMASK& m = g_SurfaceMask;
  if (d.bytes == 2) {
    const bool fullscreenBack = DDIsFullscreenBackBuffer(d.sd);
    const DDPIXELMASK& b = g_BackBufferMask;
    fxpix::ForCells(d, s, x, y, w, h, sx, sy, [&](int dx, int dy, int px, int py) {
      const DWORD p = s.Get(px, py);
      if (flag == 1 && DDIsTransparentPixel(p)) return;
      const Rgb a = fxpix::Split(p, m);
      const DWORD q = d.Get(dx, dy);
      if (fullscreenBack) {
        // The back buffer's word has its own layout, with six green bits.
        const Rgb o = fxpix::Split(q, b);
        const Rgb mix{(a.r + o.r) >> 1, 0, (a.b + o.b) >> 1};
        d.Set(dx, dy, fxpix::Store16(mix, (o.g + 2 * a.g) >> 1, true));
      } else {
        const Rgb o = fxpix::Split(q, m);
        d.Set(dx, dy, fxpix::Store16(Rgb{(a.r + o.r) >> 1, (a.g + o.g) >> 1, (a.b + o.b) >> 1}, false));
      }
    });
  } else if (d.bytes == 4) {
    fxpix::ForCells(d, s, x, y, w, h, sx, sy, [&](int dx, int dy, int px, int py) {
      const DWORD p = s.Get(px, py);
      if (flag == 1 && DDIsTransparentPixel(p)) return;
      const Rgb a = fxpix::Split(p, m), o = fxpix::Split(d.Get(dx, dy), m);
      d.Set(dx, dy, fxpix::Pack(Rgb{(a.r + o.r) >> 1, (a.g + o.g) >> 1, (a.b + o.b) >> 1}, m) | 0xFF000000u);
    });
  }
  return TRUE;
}

// The 16-bit half-and-half mix of each channel in the 0-255 scale, as a
// table of every pair (source value times max + 1, plus destination value),
// made once for the format's channel maxima.
const std::vector<BYTE>* HalfMixTables(const DDPIXELMASK& m) {
  thread_local int made[3] = {-1, -1, -1};
  thread_local std::vector<BYTE> tables[3];
  const int max[3] = {m.nRedMax, m.nGreenMax, m.nBlueMax};
  for (int c = 0; c < 3; ++c) {
    if (made[c] == max[c]) continue;
    made[c] = max[c];
    if (max[c] <= 0) {  // a channel the format does not have
      tables[c].assign(1, 0);
      continue;
    }
    const int n = max[c] + 1;
    tables[c].resize(size_t(n) * size_t(n));
    for (int a = 0; a < n; ++a)
      for (int o = 0; o < n; ++o)
        tables[c][size_t(a) * size_t(n) + size_t(o)] =
            BYTE(((a * 255 / max[c] + o * 255 / max[c]) >> 1) * max[c] / 255);
  }
  return tables;
}

// The page renderer's half-and-half copy of Bytes-byte pixels, row by row
// over the columns inside both surfaces. At 8 bits the blend table mixes
// palette numbers and index 0 is the transparent one on both sides; at 16
// bits the channels mix at eight bits (a table per channel of every pair);
// at 32 bits the channels average and the destination keeps its fourth
// byte. A transparent destination pixel takes the source pixel.
template <int Bytes>
void AlphaPageRows(const View& d, const View& s, int x, int y, int w, int h, int sx, int sy, int flag,
                   const BYTE* blend) {
  const DDPIXELMASK m = g_SurfaceMask;  // a copy the stores cannot touch
  const DWORD full = Bytes == 1 ? 0xFFu : Bytes == 2 ? 0xFFFFu : 0xFFFFFFFFu;
  const DWORD key = Bytes == 1 ? 0 : g_dwTransmit;
  auto transparent = [&](DWORD p) { return (p & full) == key; };
  const std::vector<BYTE>* mix16 = nullptr;
  if constexpr (Bytes == 2) mix16 = HalfMixTables(m);
  // At 32 bits: the channels' bits, and the lowest bit of each.
  const DWORD fields = fxpix::Pack(Rgb{m.nRedMax, m.nGreenMax, m.nBlueMax}, m);
  const DWORD lowest = fxpix::Pack(Rgb{1, 1, 1}, m);
  fxpix::ForRows(d, s, x, y, w, h, sx, sy, [&](BYTE* to, const BYTE* from, int i0, int i1) {
    for (int i = i0; i < i1; ++i) {
      const DWORD p = fxpix::Load<Bytes>(from, sx + i);
      if (flag == 1 && transparent(p)) continue;
      const DWORD q = fxpix::Load<Bytes>(to, x + i);
      if constexpr (Bytes == 1) {
        fxpix::Store<1>(to, x + i, q == 0 ? p : blend[q * 256 + p]);
      } else if (transparent(q)) {
        fxpix::Store<Bytes>(to, x + i, Bytes == 4 ? (p & 0xFFFFFFu) | (q & 0xFF000000u) : p);
      } else if constexpr (Bytes == 2) {
        const Rgb a = fxpix::Split(p, m), o = fxpix::Split(q, m);
        const Rgb mix{mix16[0][size_t(a.r) * size_t(m.nRedMax + 1) + size_t(o.r)],
                      mix16[1][size_t(a.g) * size_t(m.nGreenMax + 1) + size_t(o.g)],
                      mix16[2][size_t(a.b) * size_t(m.nBlueMax + 1) + size_t(o.b)]};
        fxpix::Store<2>(to, x + i, fxpix::Pack(mix, m));
      } else {
        // Every channel at once: (a + b) >> 1 is (a & b) + ((a ^ b) >> 1),
        // the lowest bit of each channel cleared before the shift so that
        // none drops into the channel below.
        const DWORD a = p & fields, o = q & fields;
        fxpix::Store<4>(to, x + i, ((a & o) + (((a ^ o) & ~lowest) >> 1)) | (q & 0xFF000000u));
      }
    }
  });
}

BOOL AlphaPage(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int sx, int sy, int flag,
               const BYTE* table) {
  fxpix::LockPair locks;
  if (!locks.Lock(dst, src)) return FALSE;
  const View& d = locks.dst;
  const View& s = locks.src;
  // Both sides share the pixel format; there is no 24-bit mix.
  if (d.bytes != s.bytes) return TRUE;
  const BYTE* blend = table ? table : g_BlendTable;
  if (d.bytes == 1)
    AlphaPageRows<1>(d, s, x, y, w, h, sx, sy, flag, blend);
  else if (d.bytes == 2)
    AlphaPageRows<2>(d, s, x, y, w, h, sx, sy, flag, blend);
  else if (d.bytes == 4)
    AlphaPageRows<4>(d, s, x, y, w, h, sx, sy, flag, blend);
  return TRUE;
}

}  // namespace

BOOL DDBltTint(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int sx, int sy, int flag,
               const PALETTEENTRY* palette, const BYTE* /*table: the 8-bit path reads g_BlendTable*/, int colour,
               int level, const DDDRAWPARAM* param) {
  if (lpDTCon) return TintScene(dst, x, y, w, h, src, sx, sy, flag, palette, colour, level, param);
  return TintPage(dst, x, y, w, h, src, sx, sy, flag, palette, colour, level);
}

BOOL DDBltAlpha(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int sx, int sy, int flag,
                const BYTE* table, int transparency) {
  if (lpDTCon) return AlphaScene(dst, x, y, w, h, src, sx, sy, flag, transparency);
  return AlphaPage(dst, x, y, w, h, src, sx, sy, flag, table);
}

BOOL DDBltHalf(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int sx, int sy, int flag,
               const BYTE* table) {
  return DDBltAlpha(dst, x, y, w, h, src, sx, sy, flag, table, 128);
}
