// libFuzzer target for the drawing calls: the input's first byte picks the
// renderer mode (modulo 5: the page renderer at 8, 16 or 32 bits, the scene
// renderer at 16 or 32), and each record after it draws one blit, keyed
// blit, stretch, fill or effect between the screen, a work surface and
// small pictures (a video-memory one and, under the scene renderer, a
// system-memory texture), at the places, sizes and numbers the record
// holds. Nothing may write or read outside a surface, overflow or hang,
// wherever the numbers put the rectangle; a surface no call names keeps
// every pixel.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/slots.h"
#include "graphics/dd.h"
#include "graphics/dd_composite.h"
#include "graphics/dd_effects.h"
#include "platform/backend.h"

#include "fuzz/record_fuzz.h"

namespace {

struct Mode {
  int direct3D, bpp;
};
constexpr Mode kModes[5] = {{0, 8}, {0, 16}, {0, 32}, {1, 16}, {1, 32}};

// One drawing call: what it draws, which surfaces, and six places and
// sizes and two more numbers (a radius, level, angle, size or band).
struct Record {
  uint8_t op, pick;
  int32_t x, y, w, h, sx, sy, a, b;
};
constexpr size_t kRecordSize = 2 + 8 * 4;

enum Op {
  kBlit,
  kKeyedBlit,
  kStretch,
  kFill,
  kRotate,
  kCircle,
  kLens,
  kMosaic,
  kTint,
  kAlpha,
  kHalf,
  kBlur,
  kSplit,
  kBltEx,
  kWave,
  kTurn,
  kBurst,
  kOpCount
};

Record Read(const uint8_t* p) {
  Record r;
  r.op = p[0];
  r.pick = p[1];
  int32_t v[8];
  std::memcpy(v, p + 2, sizeof v);
  r.x = v[0], r.y = v[1], r.w = v[2], r.h = v[3], r.sx = v[4], r.sy = v[5], r.a = v[6], r.b = v[7];
  return r;
}

std::string Bytes(const Record& r) {
  std::string s(kRecordSize, '\0');
  s[0] = char(r.op);
  s[1] = char(r.pick);
  const int32_t v[8] = {r.x, r.y, r.w, r.h, r.sx, r.sy, r.a, r.b};
  std::memcpy(s.data() + 2, v, sizeof v);
  return s;
}

// Seeds: every call in every mode at the ends of an int (places, sizes,
// source corners), and once at an ordinary place.
void WriteSeeds(const std::string& folder) {
  constexpr int32_t kMax = INT32_MAX, kMin = INT32_MIN;
  const Record places[] = {
      {0, 0, 40, 30, 12, 8, 0, 0, 3, 2},
      {0, 1, kMax - 2, 0, 6, 4, 0, 0, 1, 1},
      {0, 0, 0, kMax - 2, 6, 4, 0, 0, 2, 1},
      {0, 2, kMin, kMin, 6, 4, 0, 0, 3, 3},
      {0, 3, 5, 5, 6, 4, kMax - 1, kMin + 1, 2, 2},
      {0, 4, 20, 0, kMax, kMax, 0, 0, kMax, kMax},
      {0, 5, kMin + 10, 1, kMax, 3, kMin + 10, 1, kMin, kMax},
      {0, 6, 1, kMin + 5, 3, kMax, 1, kMin + 5, 1, kMin},
  };
  for (int mode = 0; mode < 5; ++mode)
    for (int op = 0; op < kOpCount; ++op) {
      std::string input(1, char(mode));
      for (Record r : places) {
        r.op = uint8_t(op);
        input += Bytes(r);
      }
      record_fuzz::WriteFile(folder + "/mode" + std::to_string(mode) + "-op" + std::to_string(op), input);
    }
}

// A fixed picture of the mode's pixels, transparent ones among them.
void Paint(DDSURFACEDATA* sd, uint32_t salt) {
  cPixelLock lock;
  int pitch = 0;
  if (!lock.Lock(sd, &pitch)) std::abort();
  for (int y = 0; y < lock.m_lpSD->nHeight; ++y)
    for (int x = 0; x < lock.m_lpSD->nWidth; ++x) {
      uint32_t v = (uint32_t(x) * 0x9E3779B1u) ^ (uint32_t(y) * 0x85EBCA77u) ^ salt;
      v ^= v >> 13;
      if (v % 7 == 0) v = lpDTCon ? 0 : g_dwTransmit;
      std::memcpy(lock.m_lpBits + (size_t(y) * size_t(pitch) + size_t(x)) * size_t(lock.m_nBytes), &v,
                  size_t(lock.m_nBytes));
    }
}

uint64_t Hash(DDSURFACEDATA* sd) {
  cPixelLock lock;
  int pitch = 0;
  if (!lock.Lock(sd, &pitch)) std::abort();
  uint64_t h = 14695981039346656037u;
  const size_t row = size_t(lock.m_lpSD->nWidth) * size_t(lock.m_nBytes);
  for (int y = 0; y < lock.m_lpSD->nHeight; ++y)
    for (size_t i = 0; i < row; ++i)
      h = (h ^ lock.m_lpBits[size_t(y) * size_t(pitch) * size_t(lock.m_nBytes) + i]) * 1099511628211u;
  return h;
}

struct Surfaces {
  DDSURFACEDATA work{}, picture{}, texture{}, guard{};
  uint64_t guardHash = 0;
  void Make() {
    // Odd sizes: rows that do not fill a word, a pitch past the width.
    if (!DDCreateSurface(&work, 37, 23, 1, 1, 0, nullptr, 0) ||
        !DDCreateSurface(&picture, 13, 9, 1, 1, 0, nullptr, 0) || !DDCreateSurface(&guard, 7, 5, 1, 1, 0, nullptr, 0))
      std::abort();
    if (lpDTCon && !DDCreateSurface(&texture, 11, 7, 1, 1, 1, nullptr, 0)) std::abort();
    Paint(&guard, 9);
    guardHash = Hash(&guard);
  }
  void Release() {
    for (DDSURFACEDATA* sd : {&work, &picture, &texture, &guard}) DDReleaseSurface(sd);
    *this = Surfaces{};
  }
};

Surfaces g_Surfaces;

PALETTEENTRY g_Pal[256];

void Draw(const Record& r) {
  Surfaces& s = g_Surfaces;
  DDSURFACEDATA* const dsts[3] = {&g_BackBuffer, &s.work, &s.picture};
  DDSURFACEDATA* const srcs[4] = {&s.picture, lpDTCon ? &s.texture : &s.picture, &s.work, &g_BackBuffer};
  DDSURFACEDATA* dst = dsts[r.pick % 3];
  DDSURFACEDATA* src = srcs[(r.pick / 3) % 4];
  const int flag = (r.pick >> 5) & 1;
  const DDDRAWPARAM param{DWORD(r.b), (r.pick & 0x80) ? D3DTOP_ADD : D3DTOP_MODULATE};
  switch (r.op % kOpCount) {
    case kBlit: DDBlt(dst, r.x, r.y, r.w, r.h, src, r.sx, r.sy, 0); break;
    case kKeyedBlit: DDBlt(dst, r.x, r.y, r.w, r.h, src, r.sx, r.sy, 1); break;
    case kStretch: DDStretchBlt(dst, r.x, r.y, r.w, r.h, src, r.sx, r.sy, r.a, r.b, flag); break;
    case kFill: DDFillRect(dst, r.x, r.y, r.w, r.h, DWORD(r.a)); break;
    case kRotate: DDBltRotate(dst, r.x, r.y, r.w, r.h, r.a, r.b, r.sx ^ r.sy, src, r.sx, r.sy, flag); break;
    // The circle walks its radius row by row: a radius of a few thousand
    // rows covers every surface here.
    case kCircle: DDBltCircle(dst, r.x, r.y, r.w, r.h, r.a % 4096, r.b % 64, src, r.sx, r.sy, flag); break;
    case kLens: DDBltLens(dst, r.x, r.y, r.a, r.b, src, r.sx, r.sy, flag, r.w & 1, &param); break;
    case kMosaic: DDBltMosaic(dst, r.x, r.y, r.w, r.h, r.a, src, r.sx, r.sy, flag, &param); break;
    case kTint: DDBltTint(dst, r.x, r.y, r.w, r.h, src, r.sx, r.sy, flag, g_Pal, g_BlendTable, r.a, r.b, &param); break;
    case kAlpha: DDBltAlpha(dst, r.x, r.y, r.w, r.h, src, r.sx, r.sy, flag, g_BlendTable, r.a); break;
    case kHalf: DDBltHalf(dst, r.x, r.y, r.w, r.h, src, r.sx, r.sy, flag, g_BlendTable); break;
    case kBlur:
      // Two different surfaces.
      if (dst != src) DDBltBlur(dst, r.x, r.y, r.w, r.h, r.a, r.b, src, r.sx, r.sy, flag, &param);
      break;
    case kSplit: DDBltSplit(dst, r.x, r.y, r.w, r.h, r.a, r.b, src, r.sx, r.sy, flag, r.pick & 0x40); break;
    case kBltEx:
      DDBltEx(dst, r.x, r.y, r.w, r.h, src, r.sx, r.sy, flag, &param);
      DDStretchBltEx(dst, r.x, r.y, r.w, r.h, src, r.sx, r.sy, r.a, r.b, flag, &param);
      break;
    case kWave:
      DDBltWave(dst, r.x, r.y, r.w, r.h, r.a, double(r.b), r.sx ^ r.sy, r.a & 0xFFFF, src, r.sx, r.sy, flag,
                r.pick & 0x40);
      break;
    case kTurn:
      DDBltTurn(dst, r.x, r.y, r.w, r.h, src, r.sx, r.sy, src, r.sy, r.sx, r.a, r.b, flag, r.sx ^ r.a, r.pick >> 6);
      break;
    case kBurst: DDBltBurst(dst, r.x, r.y, r.w, r.h, src, r.sx, r.sy, r.a, flag); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  record_fuzz::StartWithSeeds("/tmp/draw-fuzz-XXXXXX", WriteSeeds);
  platform::SetHeadless(true);
  for (int i = 0; i < 256; ++i) g_Pal[i] = PALETTEENTRY{BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) g_BlendTable[a * 256 + b] = BYTE((a + b) / 2);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const Mode& mode = kModes[data[0] % 5];
  // The renderer is started anew only when the mode changes.
  static const Mode* started = nullptr;
  if (started != &mode) {
    if (started) {
      g_Surfaces.Release();
      DDRelease();
    }
    if (!DDInit(mode.direct3D, platform::WindowHandle{}, 640, 480, mode.bpp, 1, 0, 1, 60, 1, g_BitmapSurfaces,
                g_BitmapSlots, kBitmapSlotCount))
      std::abort();
    if (!lpDTCon && mode.bpp > 8) DDSetTransmit(255, 0, 255);
    g_Surfaces.Make();
    started = &mode;
  }
  Paint(&g_Surfaces.work, 1);
  Paint(&g_Surfaces.picture, 2);
  if (lpDTCon) Paint(&g_Surfaces.texture, 3);
  // A few calls an input: enough for calls to meet what another left.
  for (size_t at = 1, n = 0; at + kRecordSize <= size && n < 16; at += kRecordSize, ++n) Draw(Read(data + at));
  if (Hash(&g_Surfaces.guard) != g_Surfaces.guardHash) std::abort();
  return 0;
}
