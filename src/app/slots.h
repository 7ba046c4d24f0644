#pragma once
#include <cstdint>

#include "graphics/dd.h"
#include "graphics/font.h"

// The program's fixed pictures: 72 numbered bitmap slots (a creation record
// and a surface each), the three text fonts and their digit strips.

constexpr int kBitmapSlotCount = 72;
enum : int {
  BMP_PALETTE = 0,
  BMP_DEBUG = 1,
  BMP_LOADING = 45,
  BMP_WINDOW = 46,
  BMP_TITLE = 48,
  BMP_GAMEMODE = 49,
  BMP_ACCESSORY = 50,
  BMP_SYMBOL = 51,
  BMP_WORLDBACK = 55,
  BMP_BACK_FIRST = 56,
};

extern DDFILEDATA g_BitmapSlots[kBitmapSlotCount];
extern DDSURFACEDATA g_BitmapSurfaces[kBitmapSlotCount];

// Fills the 72 creation records (done once by static initialisation;
// callable again to put them back).
void InitBitmapSlots();
// Gives every alias slot the surface of the slot it shares (scene renderer).
void LinkBitmapSlots();
// The slot whose surface an alias slot shares, or -1 for a slot of its own.
int GetBitmapSlotAliasSource(int slot);

// The three text fonts: 0 small, 1 middle, 2 large.
constexpr int kFontCount = 3;
extern FONTSPEC g_FontSpecs[kFontCount];
// Fills the font records and blank digit files (done once by static
// initialisation; callable again to put them back).
void InitFontTable();
// Made on first use and kept to the end of the process: a font leaves the
// graphics layer's list of fonts when it is destroyed, and that list may
// be gone before the program's other globals.
extern Font* const g_Fonts;

// One digit strip per font, made from blank creation records.
extern DDSURFACEDATA g_DigitSurfaces[kFontCount];
extern DDFILEDATA g_DigitFiles[kFontCount];
