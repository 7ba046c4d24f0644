#pragma once
#include "graphics/dd.h"

// Drawing made of blits and fills: numbers from a digit strip, the wave,
// split, turn and burst distortions of an image, circles, the glyph-sheet
// text; screen fades and the palette arithmetic behind them; and the
// recovery of both renderers after their video memory was lost.
//
// The blit-based operations pass their flag (1 = with the transparent
// colour) on to DDBlt or DDStretchBlt; the distortions draw inside a sprite
// batch of their own (DDBeginBatch(FALSE) .. DDEndBatch).
//
// Rules kept beyond the plain formulas:
// - DDBltTurn draws nothing when the side it turns about is narrower than
//   2 pixels (half of it would be 0 and the step is taken modulo it).
// - DDDrawNumber draws the digits of the value's magnitude (a negative value
//   has no sign cell in the strip).
// - DDPrintf formats texts of any length.
// - Palette ranges are cut to the 256 entries.
// - A page-renderer fade finished on its first call still copies the screen
//   first, so a fade-in finished at once shows the picture now drawn rather
//   than an older copy.
// - DDRestoreSurface on a device that is not lost keeps every surface as it
//   is and answers TRUE (releasing first would lose every video texture for
//   good, since the device then never asks for a reset).

// value's digits (at most 10), most significant first, each the cell
// (sx + cw * digit, sy) of the strip; with fewer digits than minDigits the
// number moves right by the missing cells (by half of them with centre).
void DDDrawNumber(DDSURFACEDATA* dst, int x, int y, int cw, int ch, DDSURFACEDATA* strip, int sx, int sy, int flag,
                  int value, int minDigits, BOOL centre);

// (sx, sy, w, h) of src cut into bands of band columns (columns set) or rows,
// band k moved across the bands by trunc(amplitude * sin(cycles * (phase +
// (k + 1) * band * 360 / size) degrees)), size being w for columns and h for
// rows (the division in double). band <= 0 draws nothing.
void DDBltWave(DDSURFACEDATA* dst, int x, int y, int w, int h, int cycles, double amplitude, int phase, int band,
               DDSURFACEDATA* src, int sx, int sy, int flag, BOOL columns);
// (sx, sy, w, h) of src cut into whole bands of band columns (or rows), the
// even ones moved by +shift and the odd ones by -shift across the bands; a
// remainder narrower than a band is not drawn. band 0 is a plain DDBlt
// (its result); otherwise 0.
int DDBltSplit(DDSURFACEDATA* dst, int x, int y, int w, int h, int band, int shift, DDSURFACEDATA* src, int sx, int sy,
               int flag, BOOL columns);
// An image turning about its vertical (direction 0) or horizontal (1) axis:
// front (fsx, fsy, sw, sh) or back (bsx, bsy, sw, sh) stretched into a
// narrowed (x, y, w, h). Steps 0 .. w/2 - 1 narrow the front, the next w/2
// widen the back, and so on. The DDStretchBlt result, or 0 when nothing is
// drawn (another direction, or a side below 2).
int DDBltTurn(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* front, int fsx, int fsy,
              DDSURFACEDATA* back, int bsx, int bsy, int sw, int sh, int flag, int step, int direction);
// The four quarters of (sx, sy, w, h) of src, each moved distance pixels
// away from the centre on both axes. 0.
int DDBltBurst(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int sx, int sy, int distance,
               int flag);

// A one-pixel outline of the circle of radius r about (cx, cy) (midpoint
// rule), each point a DDPSet; r below 1 draws nothing.
void DDCircle(DDSURFACEDATA* surface, int cx, int cy, int r, DWORD palNum);

// Single-byte text from a sheet of 16 columns of cw x ch cells: byte b at
// column b & 15 and row b >> 4, the half-width katakana 0xA6-0xBF on rows 0
// and 1 and 0xC0-0xDD on rows 8 and 9; every cell blitted with flag 1. The
// next byte goes to a new row at x when the pen's screen position reaches
// g_nScreenWidth, and at once after "\n". 1.
int DDTextOut(DDSURFACEDATA* dst, int x, int y, int cw, int ch, DDSURFACEDATA* sheet, const char* text);
int DDPrintf(DDSURFACEDATA* dst, int x, int y, int cw, int ch, DDSURFACEDATA* sheet, const char* format, ...)
    __attribute__((format(printf, 7, 8)));

// ---- palettes and fades -----------------------------------------------------

// Entries first..last of src faded into out at level 0 (the colour) .. 256
// (src): (colour * (256 - level) + level * src) >> 8 a channel, flags
// PC_RESERVED. Entries outside the range are not touched.
void DDPalFade(PALETTEENTRY* out, int first, int last, int level, int red, int green, int blue,
               const PALETTEENTRY* src);
// At 8, 16 and 32 bits: out = all 256 entries of src, then out[first..last]
// turned by n entries: direction 0 moves every entry n places up (the last
// n to the front), direction 1 n places down (the first n to the end).
void DDPalRotate(PALETTEENTRY* out, int first, int last, int n, int direction, const PALETTEENTRY* src);
// One frame of a fade of the whole screen to (DDFadeOut) or from (DDFadeIn)
// a colour, by an angle that moves step degrees a call between 90 (the
// picture) and 0 (the colour); TRUE on the call that draws the end state,
// after which the next fade starts afresh. finish jumps to the end state.
// Scene renderer: a black quad over the back buffer (the virtual one while
// it is on) with alpha 255 - trunc(255 sin a); the colour and palettes are
// not used; FALSE without drawing when the scene or render target fails.
// Page renderer at 8 bits: screen = DDPalFade of base at level 256 sin a,
// shown through the palette object; at 16 and 32 bits the back buffer,
// copied to g_ScreenCopySD on the first call, is mixed with the colour
// (DDFade_UnPal).
BOOL DDFadeOut(PALETTEENTRY* screen, int first, int last, int red, int green, int blue, double step,
               const PALETTEENTRY* base, BOOL finish);
BOOL DDFadeIn(PALETTEENTRY* screen, int first, int last, int red, int green, int blue, double step,
              const PALETTEENTRY* base, BOOL finish);

// ---- lost video memory --------------------------------------------------------

// Scene renderer, on the window thread while the game thread waits: frees
// what a device reset frees, resets the device and makes every listed
// surface again in place: surfaces of a file are loaded from it (without
// palette map), the others come back empty (render targets cleared to the
// transparent value) with bLost set; then the fonts rebuild their caches.
// FALSE while the device cannot be reset yet (a later call tries again).
// Under the page renderer it only logs; TRUE.
BOOL DDRestoreSurface();
// Page renderer, at the start of a frame: when the primary surface is lost,
// restores it and the back buffer, reloads the table's lost video-memory
// surfaces from their files (the empty ones get bLost), shows
// g_ScreenPalette again at 8 bits and restores the fonts. Under the scene
// renderer it only logs. Always TRUE.
BOOL DDRestore();
