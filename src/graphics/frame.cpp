// Framed images: the panels behind texts and the outlines around them.
#include "graphics/dd.h"

void DDDrawFrame(DDSURFACEDATA* surface, int x, int y, int w, int h, int t, DWORD palNum) {
  DDBeginFillBatch();
  DDFillRect(surface, x, y, w, t, palNum);
  DDFillRect(surface, x, y + h - t, w, t, palNum);
  DDFillRect(surface, x, y, t, h, palNum);
  DDFillRect(surface, x + w - t, y, t, h, palNum);
  DDEndFillBatch();
}

void DDBltFrame(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int t, DWORD palNum) {
  DDBlt(dst, x, y, w, h, src, 0, 0, 1);
  DDDrawFrame(dst, x - t, y - t, w + 2 * t, h + 2 * t, t, palNum);
}
