#pragma once
// Every effect blit called on rectangles of a sprite's size and on the
// whole screen, at a renderer and depth, and the instructions each call
// takes as callgrind counts them (bench/instructions.h). The effect
// benchmark judges these counts against their goals; bench/effect_table
// counts them with the graphics library of other commits, for a table
// of the same figures side by side.
#include <valgrind/callgrind.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "bench/instructions.h"
#include "graphics/dd.h"
#include "graphics/dd_effects.h"
#include "platform/backend.h"

namespace bench_effects {

// The renderer and depth given, started headless, for one scope.
struct Renderer {
  explicit Renderer(int direct3D, int bpp) {
    platform::SetHeadless(true);
    ok = DDInit(direct3D, platform::WindowHandle{}, 640, 480, bpp, 1, 0, 1, 60, 1, nullptr, nullptr, 0) == TRUE;
  }
  ~Renderer() { DDRelease(); }
  bool ok;
};

// The job that the process under callgrind runs (PLAYER_BENCH_JOB).
inline constexpr const char* kJob = "effect-instructions";

inline constexpr int kEffectCountedCalls = 2;

struct EffectRect {
  const char* name;
  int x, y, w, h;
};
inline constexpr EffectRect kEffectRects[] = {{"16x16", 301, 201, 16, 16},
                                              {"17x9", 101, 53, 17, 9},
                                              {"32x32", 203, 97, 32, 32},
                                              {"64x64", 401, 301, 64, 64},
                                              {"full", 0, 0, 640, 480}};
inline constexpr const char* kEffectNames[] = {"rotate", "circle", "lens", "mosaic", "tint", "half", "blur"};

// A picture of the depth with some transparent pixels, in sd.
inline bool PaintEffectPicture(DDSURFACEDATA* sd) {
  cPixelLock lock;
  int pitch = 0;
  if (!lock.Lock(sd, &pitch)) return false;
  const int bytes = lock.m_nBytes;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      uint32_t v = 0xFF000000u | uint32_t(x * 3 & 255) << 16 | uint32_t(y & 255) << 8 | uint32_t((x ^ y) & 255);
      if (bytes == 2) v = (v * 2654435761u) >> 16 & 0xFFFF;
      if (bytes == 1) v = uint32_t(1 + (x * 7 + y * 3) % 250);
      if ((x / 16 + y / 16) % 7 == 0 || (x % 13 == 0 && y % 5 == 0)) v = lpDTCon || bytes == 1 ? 0 : g_dwTransmit;
      std::memcpy(lock.m_lpBits + (size_t(y) * pitch + x) * bytes, &v, size_t(bytes));
    }
  return true;
}

// A call of the effect named over the rectangle, from a place of the
// source offset from it (the whole source for the whole screen).
inline std::function<void()> EffectOn(const std::string& effect, const EffectRect& z, DDSURFACEDATA* d,
                                      DDSURFACEDATA* s) {
  static PALETTEENTRY palette[256] = {};
  palette[31] = PALETTEENTRY{255, 255, 255, 0};
  const bool full = z.w == 640;
  const int sx = full ? 0 : 40, sy = full ? 0 : 30, cx = z.x + z.w / 2, cy = z.y + z.h / 2;
  const int r = full ? 240 : z.h / 2, lx = sx + z.w / 2 + 20, ly = sy + z.h / 2 + 20, box = full ? 8 : 2;
  if (effect == "rotate") return [=] { DDBltRotate(d, cx, cy, z.w, z.h, z.w / 2, z.h / 2, 30, s, sx, sy, 1); };
  if (effect == "circle") return [=] { DDBltCircle(d, cx, cy, z.w / 2, z.h / 2, r, 1, s, lx, ly, 1); };
  if (effect == "lens") return [=] { DDBltLens(d, cx, cy, full ? 239 : r, 120, s, lx, ly, 1, 0, nullptr); };
  if (effect == "mosaic") return [=] { DDBltMosaic(d, z.x, z.y, z.w, z.h, full ? 8 : 4, s, sx, sy, 1, nullptr); };
  if (effect == "tint")
    return [=] { DDBltTint(d, z.x, z.y, z.w, z.h, s, sx, sy, 1, palette, g_BlendTable, 31, 2, nullptr); };
  if (effect == "half") return [=] { DDBltHalf(d, z.x, z.y, z.w, z.h, s, sx, sy, 1, g_BlendTable); };
  return [=] { DDBltBlur(d, z.x, z.y, z.w, z.h, box, box, s, sx, sy, 1, nullptr); };
}

// In the process under callgrind: every effect on every rectangle at the
// renderer and depth given ("direct3D bpp"), each dumped as
// "effect/size" after a call that is not counted.
inline int EffectInstructionsJob(const char* arg) {
  int direct3D = 0, bpp = 0;
  if (std::sscanf(arg, "%d %d", &direct3D, &bpp) != 2) return 2;
  Renderer r(direct3D, bpp);
  if (!r.ok) return 2;
  for (int i = 0; i < 256; ++i) g_Palette[i] = PALETTEENTRY{BYTE(i * 37), BYTE(i * 91 + 40), BYTE(255 - i), 0};
  for (int i = 0; i < 65536; ++i) g_BlendTable[i] = BYTE((i >> 8) / 2 + (i & 255) / 2);
  DDSURFACEDATA src{}, dst{};
  const bool made = DDCreateSurface(&src, 640, 480, 1, 1, 0, nullptr, 0) &&
                    DDCreateSurface(&dst, 640, 480, 1, 1, 0, nullptr, 0) && PaintEffectPicture(&src) &&
                    PaintEffectPicture(&dst);
  if (made) {
    CALLGRIND_START_INSTRUMENTATION;
    for (const EffectRect& z : kEffectRects)
      for (const char* effect : kEffectNames) {
        const std::function<void()> call = EffectOn(effect, z, &dst, &src);
        call();
        CALLGRIND_TOGGLE_COLLECT;
        for (int k = 0; k < kEffectCountedCalls; ++k) call();
        CALLGRIND_TOGGLE_COLLECT;
        const std::string name = std::string(effect) + "/" + z.name;
        CALLGRIND_DUMP_STATS_AT(name.c_str());
      }
  }
  DDReleaseSurface(&src);
  DDReleaseSurface(&dst);
  return made ? 0 : 2;
}

// The instructions one call of each effect takes at the renderer and depth
// given, by "effect/size"; empty when callgrind could not count them.
inline std::map<std::string, double> CountEffects(int direct3D, int bpp) {
  return bench_instructions::Count(kJob, std::to_string(direct3D) + " " + std::to_string(bpp), kEffectCountedCalls);
}

}  // namespace bench_effects
