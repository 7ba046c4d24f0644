// Framed images: the panels behind texts and the outlines around them.
#include <cstdint>

#include "graphics/clip.h"
#include "graphics/dd.h"

namespace {

// One side of a frame, its place and size summed wide: a side placed or
// sized beyond an int lies off every surface and is not filled.
void Side(DDSURFACEDATA* surface, int64_t x, int64_t y, int64_t w, int64_t h, DWORD palNum) {
  int px = 0, py = 0, pw = 0, ph = 0;
  if (ddclip::PlaceOf(x, &px) && ddclip::PlaceOf(y, &py) && ddclip::PlaceOf(w, &pw) && ddclip::PlaceOf(h, &ph))
    DDFillRect(surface, px, py, pw, ph, palNum);
}

void Frame(DDSURFACEDATA* surface, int64_t x, int64_t y, int64_t w, int64_t h, int64_t t, DWORD palNum) {
  DDBeginFillBatch();
  Side(surface, x, y, w, t, palNum);
  Side(surface, x, y + h - t, w, t, palNum);
  Side(surface, x, y, t, h, palNum);
  Side(surface, x + w - t, y, t, h, palNum);
  DDEndFillBatch();
}

}  // namespace

void DDDrawFrame(DDSURFACEDATA* surface, int x, int y, int w, int h, int t, DWORD palNum) {
  Frame(surface, x, y, w, h, t, palNum);
}

void DDBltFrame(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int t, DWORD palNum) {
  DDBlt(dst, x, y, w, h, src, 0, 0, 1);
  Frame(dst, int64_t{x} - t, int64_t{y} - t, w + 2 * int64_t{t}, h + 2 * int64_t{t}, t, palNum);
}
