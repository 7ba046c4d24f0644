// The rotated blit: a turned textured quad on the scene renderer's card, or
// every destination pixel of the turned rectangle mapped back into the
// source in 10-bit fixed point.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include "graphics/clip.h"
#include "graphics/dd_effects.h"
#include "graphics/fx_pixels.h"

namespace {

using fxpix::View;

int Wrap(int64_t v, int size) {
  if (v >= 0 && v < size) return int(v);
  v %= size;
  return int(v < 0 ? v + size : v);
}

// floor(v) for v inside the range of int.
inline int FloorOf(double v) {
  const int t = int(v);
  return double(t) > v ? t - 1 : t;
}

// What the texel picks of a turned quad need: its origin and edges (see
// DrawTurnedQuad) and the texel spans along them.
struct Picks {
  double ox, by, bx, ax, ay, det;
  int64_t s0, ds, t0, dt;
};

// A hair of slack keeps picks that land exactly on a texel edge from
// falling one texel short through rounding.
constexpr double kSlack = 1e-7;

// The texel column and row of pixels k..n-1 of a row from x = from, at dy
// below the quad's origin, one pixel at a time: the quad coordinates
// scaled to the texel spans, each floored by colOf and rowOf.
template <class ColOf, class RowOf>
void PickEach(int* cols, int* rows, int k, int n, int from, double dy, const Picks& p, ColOf colOf, RowOf rowOf) {
  const double ds = double(p.ds), dt = double(p.dt), dybx = dy * p.bx, axdy = p.ax * dy;
  for (; k < n; ++k) {
    const double dx = double(from + k) - p.ox;
    const double a = (dx * p.by - dybx) / p.det, b = (axdy - p.ay * dx) / p.det;
    cols[k] = colOf(a * ds + kSlack);
    rows[k] = rowOf(b * dt + kSlack);
  }
}

// The texel column and row of the n pixels of a row from x = from, at dy
// below the quad's origin, floored (FloorOf). Two pixels at a time (the
// compiler's vector extension): the same operations on each lane as
// PickEach does one by one, the floor taken as FloorOf takes it (cut toward
// zero, one less where that rose); an odd last pixel by PickEach.
void PickRun(int* cols, int* rows, int n, int from, double dy, const Picks& p) {
  typedef double D2 __attribute__((vector_size(16)));
  typedef int I2 __attribute__((vector_size(8)));
  const double ox = p.ox, by = p.by, bx = p.bx, ax = p.ax, ay = p.ay, det = p.det;
  const double ds = p.ds, dt = p.dt, dybx = dy * bx, axdy = ax * dy;
  auto floor2 = [](D2 v) {
    const I2 t = __builtin_convertvector(v, I2);
    return t + __builtin_convertvector(__builtin_convertvector(t, D2) > v, I2);
  };
  int k = 0;
  D2 x = {double(from), double(from) + 1.0};  // whole numbers: exact
  for (; k + 2 <= n; k += 2, x += 2.0) {
    const D2 dx = x - ox;
    const D2 a = (dx * by - dybx) / det, b = (axdy - ay * dx) / det;
    const I2 c = floor2(a * ds + kSlack), r = floor2(b * dt + kSlack);
    std::memcpy(cols + k, &c, 8);
    std::memcpy(rows + k, &r, 8);
  }
  PickEach(cols, rows, k, n, from, dy, p, FloorOf, FloorOf);
}

// PickRun for a quad whose texel spans reach past an int (a source corner
// far off): each pick floored in 64 bits, one pixel at a time, and handed
// back as its remainder by the texture's size, all the caller keeps of it.
void PickRunWide(int* cols, int* rows, int n, int from, double dy, const Picks& p, int texW, int texH) {
  PickEach(
      cols, rows, 0, n, from, dy, p, [texW](double v) { return Wrap(int64_t(std::floor(v)), texW); },
      [texH](double v) { return Wrap(int64_t(std::floor(v)), texH); });
}

// Narrows [from, to) to the pixels where pred holds, pred being true on a
// prefix or a suffix of the row (or all or none of it).
template <class T, class Pred>
void NarrowRun(T& from, T& to, Pred pred) {
  if (from >= to) return;
  const bool first = pred(from), last = pred(to - 1);
  if (first == last) {
    if (!first) to = from;
    return;
  }
  T lo = from, hi = to - 1;  // pred(lo) == first, pred(hi) == last
  while (hi - lo > 1) {
    const T mid = lo + (hi - lo) / 2;
    (pred(mid) == first ? lo : hi) = mid;
  }
  if (first)
    to = hi;
  else
    from = hi;
}

// The card's drawing of a turned quad (vertices top left, bottom left, top
// right, bottom right of a parallelogram) into the current render target
// under the current stage states. A pixel is covered when its centre lies
// in the parallelogram (half-open on the far edges); its texel is the point
// sample of the interpolated texture coordinates. Each row's covered run
// goes through the device's own pipeline as a one-row quad over a strip of
// the sampled texels, so colour operations, blending and format
// conversions are the device's.
void DrawTurnedQuad(const softdev::QuadVertex* v, softdev::SceneTexture* tex) {
  softdev::SceneSurface* rt = lpDevice->RenderTarget();
  if (!rt) return;
  const int tw = rt->Pixels().Width(), thh = rt->Pixels().Height();
  const double ox = v[0].x, oy = v[0].y;
  const double ax = double(v[2].x) - ox, ay = double(v[2].y) - oy;  // top left to top right
  const double bx = double(v[1].x) - ox, by = double(v[1].y) - oy;  // top left to bottom left
  const double det = ax * by - ay * bx;
  if (det == 0) return;
  double minx = v[0].x, maxx = v[0].x, miny = v[0].y, maxy = v[0].y;
  for (int k = 1; k < 4; ++k) {
    minx = std::min(minx, double(v[k].x));
    maxx = std::max(maxx, double(v[k].x));
    miny = std::min(miny, double(v[k].y));
    maxy = std::max(maxy, double(v[k].y));
  }
  // The bounds cut to the target before they are made whole numbers (a
  // quad placed near the ends of an int reaches far past it).
  auto cut = [](double v, int size) { return int(std::clamp(v, 0.0, double(size))); };
  const int x0 = cut(std::floor(minx), tw), x1 = cut(std::ceil(maxx) + 1, tw);
  const int y0 = cut(std::floor(miny), thh), y1 = cut(std::ceil(maxy) + 1, thh);
  if (x0 >= x1 || y0 >= y1) return;

  const softdev::PixelSurface* texels = tex ? &tex->Level0()->Pixels() : nullptr;
  // The texel edges, wide: a quad's texture place reaches past an int
  // where its source corner does.
  int64_t s0 = 0, s1 = 0, t0 = 0, t1 = 0;
  if (texels) {
    s0 = std::llround(double(v[0].u) * texels->Width());
    s1 = std::llround(double(v[2].u) * texels->Width());
    t0 = std::llround(double(v[0].v) * texels->Height());
    t1 = std::llround(double(v[1].v) * texels->Height());
  }
  const int stripWidth = x1 - x0;
  softdev::SceneTexture strip(stripWidth, 1, texels ? texels->GetFormat() : softdev::FMT_A8R8G8B8,
                              softdev::POOL_SYSTEMMEM, 0);
  softdev::PixelSurface& stripPixels = strip.Level0()->Pixels();
  // Texels are copied byte for byte (strip and texture share the format).
  const int bpp = texels ? softdev::BytesPerPixel(texels->GetFormat()) : 0;
  softdev::VertexBuffer vb(112);
  const DWORD diffuse = v[0].diffuse;
  auto drawRun = [&](int from, int to, int row) {
    uint8_t* p = nullptr;
    if (vb.Lock(0, 112, &p) != softdev::OK) return;
    ddinternal::WriteQuad(p, from, row, to - from, 1, diffuse, float(from - x0) / float(stripWidth), 0.0f,
                          float(to - x0) / float(stripWidth), 1.0f);
    vb.Unlock();
    lpDevice->SetTexture(texels ? &strip : nullptr);
    lpDevice->SetStreamSource(&vb, 0, 28);
    lpDevice->DrawPrimitive(softdev::PT_TRIANGLESTRIP, 0, 2);
  };
  // A hair of slack keeps texel picks that land exactly on a texel edge
  // from falling one texel short through rounding.
  const Picks pick{ox, by, bx, ax, ay, det, s0, s1 - s0, t0, t1 - t0};
  std::vector<int> cols, rows;
  // A pick is less than its span (0 <= a, b < 1): within an int unless
  // the span is not.
  const bool wideSpans = std::max(std::abs(pick.ds), std::abs(pick.dt)) >= INT_MAX;
  // The quad coordinates of pixel x of a row: a along the top edge, b down
  // the left edge. Each is monotonic in x (every step of its sum rounds
  // monotonically), so a row's covered pixels, 0 <= a, b < 1, are one run,
  // found by bisection before the run's texels are picked.
  auto aOf = [&](int x, double dy) { return ((double(x) - ox) * by - dy * bx) / det; };
  auto bOf = [&](int x, double dy) { return (ax * dy - ay * (double(x) - ox)) / det; };
  for (int y = y0; y < y1; ++y) {
    const double dy = double(y) - oy;
    int from = x0, to = x1;
    NarrowRun(from, to, [&](int x) { return aOf(x, dy) >= 0; });
    NarrowRun(from, to, [&](int x) { return aOf(x, dy) < 1; });
    NarrowRun(from, to, [&](int x) { return bOf(x, dy) >= 0; });
    NarrowRun(from, to, [&](int x) { return bOf(x, dy) < 1; });
    if (from >= to) continue;
    if (texels) {
      const int texW = texels->Width(), texH = texels->Height();
      const uint8_t* bits = texels->Bits();
      const size_t pitch = size_t(texels->Pitch());
      uint8_t* out = stripPixels.Bits();
      const int n = to - from;
      cols.resize(size_t(n));
      rows.resize(size_t(n));
      if (wideSpans)
        PickRunWide(cols.data(), rows.data(), n, from, dy, pick, texW, texH);
      else
        PickRun(cols.data(), rows.data(), n, from, dy, pick);
      for (int k = 0; k < n; ++k) {
        const int col = Wrap(s0 + cols[size_t(k)], texW), row = Wrap(t0 + rows[size_t(k)], texH);
        uint8_t* dst = out + size_t(from + k - x0) * size_t(bpp);
        const uint8_t* src = bits + size_t(row) * pitch + size_t(col) * size_t(bpp);
        if (bpp == 4)
          std::memcpy(dst, src, 4);
        else if (bpp == 2)
          std::memcpy(dst, src, 2);
        else if (bpp == 1)
          *dst = *src;
      }
    }
    drawRun(from, to, y);
  }
}

void RotateQuad(DDSURFACEDATA* dst, int x, int y, int w, int h, int cx, int cy, int angle, DDSURFACEDATA* src, int sx,
                int sy, int mw, int mh) {
  const float theta = float(double(angle) * std::numbers::pi / 180.0);
  const float s = std::sin(theta), c = std::cos(theta);
  // Corners and texture edges summed wide.
  const float left = float(-int64_t(cx)), top = float(-int64_t(cy));
  const float right = float(int64_t(w) - cx), bottom = float(int64_t(h) - cy);
  const float corners[4][2] = {{left, top}, {left, bottom}, {right, top}, {right, bottom}};
  const float tw = float(std::max(src->nTexWidth, 1)), th = float(std::max(src->nTexHeight, 1));
  const float u0 = float(sx) / tw, u1 = float(int64_t(sx) + mw) / tw;
  const float v0 = float(sy) / th, v1 = float(int64_t(sy) + mh) / th;
  const float us[4] = {u0, u0, u1, u1}, vs[4] = {v0, v1, v0, v1};
  softdev::QuadVertex v[4];
  for (int k = 0; k < 4; ++k) {
    const float dx = corners[k][0], dy = corners[k][1];
    const float xt = dx * c - dy * s, yt = dx * s + dy * c;
    v[k] =
        softdev::QuadVertex{float(x) - 0.5f + xt, float(y) - 0.5f + yt, 0.0f, 1.0f, lpDTCon->dwDiffuse, us[k], vs[k]};
  }
  softdev::SceneTexture* tex = src->lpDT->lpTexture;
  fxpix::DrawQuadPath(
      dst, src, v, [] { ddinternal::SetStage(lpDTCon->nColorOp, lpDTCon->nAlphaOp); }, [&] { DrawTurnedQuad(v, tex); });
}

// sin and cos of the angle in degrees times 1024, cut toward zero.
void Coefficients(double angle, int* sinQ, int* cosQ) {
  const double theta = angle * std::numbers::pi / 180.0;
  *sinQ = int(std::sin(theta) * 1024.0);
  *cosQ = int(std::cos(theta) * 1024.0);
}

// The pixel path's turn: the rectangle, its pivot and source corner, the
// reverse turn's coefficients and the turned rectangle's bounds (which
// reach past an int where the rectangle does).
struct Turn {
  int x, y, w, h, cx, cy, sx, sy, isinQ, icosQ;
  int64_t minX, maxX, minY, maxY;
};

// Every destination pixel of the turned rectangle's bounds (and two pixels
// around) that lies inside the destination, row by row, takes the source
// pixel its point turns back onto, where that lies inside the rectangle
// and the source and is not transparent. Along a row the turned-back point
// moves by the coefficients at each step, so a row's points inside are one
// run, found by bisection; the run's points are summed step by step (the
// same whole numbers the products give). The bounds are cut to the
// destination and the turned-back points to the rectangle and the source
// before any pixel is read or written.
template <int Bytes>
void TurnRows(const View& d, const View& s, const Turn& t, fxpix::KeyTest key, bool repack) {
  const ddclip::Span us = ddclip::OnAxis(t.sx, t.w, s.width), vs = ddclip::OnAxis(t.sy, t.h, s.height);
  if (us.Empty() || vs.Empty()) return;
  // Box point (X, Y) lands on (x + X - cx, y + Y - cy).
  const int64_t X0 = t.minX - 2, Y0 = t.minY - 2;
  const ddclip::Cells on = ddclip::OnSurface(int64_t(t.x) + X0 - t.cx, int64_t(t.y) + Y0 - t.cy, t.maxX - t.minX + 4,
                                             t.maxY - t.minY + 4, d.width, d.height);
  if (on.Empty()) return;
  const int64_t isinQ = t.isinQ, icosQ = t.icosQ;
  for (int64_t Y = Y0 + on.rows.lo; Y < Y0 + on.rows.hi; ++Y) {
    const int row = int(t.y + Y - t.cy);
    const int64_t ry = Y - t.cy;
    auto uOf = [&](int64_t X) { return (((X - t.cx) * icosQ - ry * isinQ) >> 10) + t.cx; };
    auto vOf = [&](int64_t X) { return (((X - t.cx) * isinQ + ry * icosQ) >> 10) + t.cy; };
    int64_t from = X0 + on.cols.lo, to = X0 + on.cols.hi;
    NarrowRun(from, to, [&](int64_t X) { return uOf(X) >= us.lo; });
    NarrowRun(from, to, [&](int64_t X) { return uOf(X) < us.hi; });
    NarrowRun(from, to, [&](int64_t X) { return vOf(X) >= vs.lo; });
    NarrowRun(from, to, [&](int64_t X) { return vOf(X) < vs.hi; });
    if (from >= to) continue;
    int64_t U = (from - t.cx) * icosQ - ry * isinQ, V = (from - t.cx) * isinQ + ry * icosQ;
    const BYTE* srcBits = s.bits;
    const size_t srcRow = size_t(s.pitch) * Bytes;
    BYTE* out = d.bits + size_t(row) * size_t(d.pitch) * Bytes;
    // The source corner plus the pivot, and the destination column of X.
    const int64_t su0 = int64_t(t.sx) + t.cx, sv0 = int64_t(t.sy) + t.cy;
    for (int64_t X = from; X < to; ++X, U += icosQ, V += isinQ) {
      const int su = int(su0 + (U >> 10)), sv = int(sv0 + (V >> 10));
      DWORD p = fxpix::Load<Bytes>(srcBits + size_t(sv) * srcRow, su);
      if (key(p)) continue;
      if (Bytes == 2 && repack) p = DDRepackToBackBuffer16(WORD(p));
      fxpix::Store<Bytes>(out, int(t.x + X - t.cx), p);
    }
  }
}

BOOL RotateCpu(DDSURFACEDATA* dst, int x, int y, int w, int h, int cx, int cy, int angle, DDSURFACEDATA* src, int sx,
               int sy, int flag) {
  fxpix::LockPair locks;
  if (!locks.Lock(dst, src)) return FALSE;
  const View& d = locks.dst;
  const View& s = locks.src;
  if (d.bytes == 3) return TRUE;
  int sinQ, cosQ, isinQ, icosQ;
  Coefficients(angle, &sinQ, &cosQ);
  Coefficients(-double(angle), &isinQ, &icosQ);  // the lowest int turns back too
  int64_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  const int64_t cornerX[4] = {0, int64_t(w) - 1, 0, int64_t(w) - 1},
                cornerY[4] = {0, 0, int64_t(h) - 1, int64_t(h) - 1};
  for (int k = 0; k < 4; ++k) {
    const int64_t dx = cornerX[k] - cx, dy = cornerY[k] - cy;
    const int64_t X = ((dx * cosQ - dy * sinQ) >> 10) + cx;
    const int64_t Y = ((dx * sinQ + dy * cosQ) >> 10) + cy;
    if (k == 0 || X < minX) minX = X;
    if (k == 0 || X > maxX) maxX = X;
    if (k == 0 || Y < minY) minY = Y;
    if (k == 0 || Y > maxY) maxY = Y;
  }
  const bool repack = lpDTCon != nullptr && d.bytes == 2 && DDIsFullscreenBackBuffer(d.sd);
  const Turn turn{x, y, w, h, cx, cy, sx, sy, isinQ, icosQ, minX, maxX, minY, maxY};
  const fxpix::KeyTest key = fxpix::KeyTest::Of(flag, d.bytes);
  if (d.bytes == 1)
    TurnRows<1>(d, s, turn, key, false);
  else if (d.bytes == 2)
    TurnRows<2>(d, s, turn, key, repack);
  else if (d.bytes == 4)
    TurnRows<4>(d, s, turn, key, false);
  return TRUE;
}

}  // namespace

BOOL DDBltRotate(DDSURFACEDATA* dst, int x, int y, int w, int h, int cx, int cy, int angle, DDSURFACEDATA* src, int sx,
                 int sy, int flag) {
  if (lpDTCon) {
    if (!dst || !src) return TRUE;
    int mw = w, mh = h;
    fxpix::PrepareScene(&dst, &src, &sx, &sy, &mw, &mh);
    if (fxpix::UseQuad(dst, src)) {
      RotateQuad(dst, x, y, w, h, cx, cy, angle, src, sx, sy, mw, mh);
      return TRUE;
    }
  }
  return RotateCpu(dst, x, y, w, h, cx, cy, angle, src, sx, sy, flag);
}
