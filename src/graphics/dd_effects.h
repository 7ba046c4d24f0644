#pragma once
#include "graphics/dd.h"

// The per-pixel effect blits: rotation, circle mask, lens, mosaic, tint,
// translucency and blur.
//
// Under the page renderer they work on locked pixels (DDBltCircle only
// blits). Under the scene renderer the rotation, tint and translucency draw
// a textured quad when the destination is a render target and the source
// is not a system-memory texture, and otherwise work on locked pixels like
// the rest. Locks are taken destination first and released source first; a
// failed lock returns FALSE with nothing drawn.
//
// Flag 1 leaves out source pixels that count as transparent
// (DDIsTransparentPixel; each effect notes its exceptions).
//
// Rules kept beyond the plain loops:
// - Every source read is clipped to the source surface: a source point
//   outside it counts as absent (not drawn, not averaged).
// - The blur sums with running totals in 64-bit integers at every depth.
// - The rotation's pixel path under the scene renderer tests transparency
//   by alpha and repacks words for the full-screen 16-bit back buffer, like
//   every other effect there.

// Draws (sx, sy, w, h) of src turned by angle degrees (clockwise on screen)
// about the pivot (cx, cy) of the rectangle, the pivot landing on (x, y).
BOOL DDBltRotate(DDSURFACEDATA* dst, int x, int y, int w, int h, int cx, int cy, int angle, DDSURFACEDATA* src, int sx,
                 int sy, int flag);

// Copies the part of src inside a circle of radius r about (cx, cy) to a
// circle about (x, y), as blits of one row (step 1) or bands of step rows,
// within the columns cx - hw .. cx + hw and row offsets -hh .. hh. 0 when r
// or step is not positive, else 1.
BOOL DDBltCircle(DDSURFACEDATA* dst, int x, int y, int hw, int hh, int r, int step, DDSURFACEDATA* src, int cx, int cy,
                 int flag);

// A disc of radius R about (sx, sy) of src drawn about (x, y) as through a
// convex lens of depth d (smaller d magnifies more). clear (scene renderer,
// 32 bits): the square's points outside the disc or without a source pixel
// become 0.
BOOL DDBltLens(DDSURFACEDATA* dst, int x, int y, int R, int d, DDSURFACEDATA* src, int sx, int sy, int flag, int clear,
               const DDDRAWPARAM* param);

// (sx, sy, w, h) of src drawn at (x, y) in blocks of size x size pixels of
// one colour.
BOOL DDBltMosaic(DDSURFACEDATA* dst, int x, int y, int w, int h, int size, DDSURFACEDATA* src, int sx, int sy, int flag,
                 const DDDRAWPARAM* param);

// (sx, sy, w, h) of src drawn at (x, y) pulled toward palette colour
// `colour` by level 1 to 4.
BOOL DDBltTint(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int sx, int sy, int flag,
               const PALETTEENTRY* palette, const BYTE* table, int colour, int level, const DDDRAWPARAM* param);

// (sx, sy, w, h) of src drawn translucently over dst at (x, y);
// transparency 0 (opaque) .. 255 on the scene renderer's quad, half and
// half everywhere else.
BOOL DDBltAlpha(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int sx, int sy, int flag,
                const BYTE* table, int transparency);
BOOL DDBltHalf(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int sx, int sy, int flag,
               const BYTE* table);

// (sx, sy, w, h) of src drawn at (x, y) with a box blur of the box
// offsets -rx .. rx - 1 and -ry .. ry - 1, sampled inside the rectangle.
BOOL DDBltBlur(DDSURFACEDATA* dst, int x, int y, int w, int h, int rx, int ry, DDSURFACEDATA* src, int sx, int sy,
               int flag, const DDDRAWPARAM* param);
