/*
 * Fills the tables that say which picture file belongs to each bitmap slot and how each font is
 * set up. Both are filled during static initialisation by g_staticTables. LinkBitmapSlots is a
 * separate step that must follow InitBitmapSlots, since filling a slot clears its alias. The slot
 * numbers in InitBitmapSlots and the arithmetic in GetBitmapSlotAliasSource describe the same
 * layout and have to change together.
 */
#include "app/slots.h"

#include "foundation/sjis_literal.h"

#include <cstdio>
#include <cstring>

DDFILEDATA g_BitmapSlots[kBitmapSlotCount];
DDSURFACEDATA g_BitmapSurfaces[kBitmapSlotCount];
FONTSPEC g_FontSpecs[kFontCount];
// Made on the heap and not deleted here, so leaving the program does not run the fonts'
// destructors through this array.
Font* const g_Fonts = new Font[kFontCount];
DDSURFACEDATA g_DigitSurfaces[kFontCount];
DDFILEDATA g_DigitFiles[kFontCount];

namespace {

void SetSlot(int slot, const char* file, int colorKey, int ddMemory, int d3dMemory, int palMap, int optional,
             int mirrorX, int mirrorY, int width, int height) {
  DDFILEDATA record{};
  std::snprintf(record.szFileName, sizeof record.szFileName, "%s", file);
  record.bColorKey = colorKey;
  record.nDDMemoryType = ddMemory;
  record.nD3DMemoryType = d3dMemory;
  record.lpAlias = nullptr;  // LinkBitmapSlots points the alias slots at their source
  record.bPalMap = palMap;
  record.bOptional = optional;
  record.nMirrorX = mirrorX;
  record.nMirrorY = mirrorY;
  record.nWidth = width;
  record.nHeight = height;
  // The whole record is replaced, so filling a slot again leaves nothing of its earlier contents.
  g_BitmapSlots[slot] = record;
}

void Slot(int slot, const char* file, int colorKey, int ddMemory, int d3dMemory, int optional, int mirrorX,
          int width = 0, int height = 0) {
  SetSlot(slot, file, colorKey, ddMemory, d3dMemory, 0, optional, mirrorX, 0, width, height);
}

}  // namespace

void InitFontTable() {
  // The three arrays are read by font index: font 0 is 9 high with a spacing of 10. A font added
  // without a value here would get 0.
  static const int heights[kFontCount] = {9, 16, 30};
  static const int spacings[kFontCount] = {10, 16, 32};
  static const int caches[kFontCount] = {2, 2, 0};
  for (int i = 0; i < kFontCount; ++i) {
    FONTSPEC font{};
    std::snprintf(font.szFace, sizeof font.szFace, "%s", "ＭＳ ゴシック"_sj);
    font.nWidth = 0;
    font.nHeight = heights[i];
    font.nSpacing = spacings[i];
    font.nLineHeight = spacings[i];
    font.nColor = 241;
    font.nPanelSlot = BMP_WINDOW;
    font.nPanelParam1 = 1;
    font.nPanelParam2 = 240;
    font.nLetterSlot = BMP_SYMBOL;
    font.nCacheMode = caches[i];
    g_FontSpecs[i] = font;
    DDFILEDATA blank{};
    blank.bColorKey = 1;
    g_DigitFiles[i] = blank;
  }
}

namespace {

// Objects of one source file are initialised in the order they are defined, so this one must stay
// below the tables it fills. Static objects of other files cannot count on the tables being filled
// yet.
struct StaticTables {
  StaticTables() {
    InitBitmapSlots();
    InitFontTable();
  }
} g_staticTables;

}  // namespace

// Gives the slot whose surface this one refers to, or -1 for a slot with a picture of its own. No
// source is itself an alias, so one step is enough.
int GetBitmapSlotAliasSource(int slot) {
  if (slot == 3) return 2;
  // Odd slots 5 to 19 are the mirrored partners of the even slot just below: 7 refers to 6.
  if (slot >= 5 && slot <= 19 && (slot % 2) == 1) return slot - 1;
  if (slot == 21) return 20;
  // Slots 24 to 37 go back in pairs to the even slots 6 to 18: 24 and 25 give 6, and 37 gives 6 +
  // 6 * 2 = 18.
  if (slot >= 22 && slot <= 37) return slot == 22 || slot == 23 ? 4 : 6 + ((slot - 24) / 2) * 2;
  if (slot == 38 || slot == 39) return 20;
  if (slot == 41) return 40;
  if (slot == 44) return 43;
  if (slot == 69) return 68;
  return -1;
}

void InitBitmapSlots() {
  char name[64];
  Slot(0, "bmp\\plt\\Palette.bmp", 0, 1, 0, 0, 0);
  Slot(1, "bmp\\Debug.bmp", 1, 0, 0, 0, 0);
  Slot(2, "bmp\\Block.bmp", 1, 0, 0, 0, 0);
  Slot(3, "bmp\\Block.bmp", 1, 1, 0, 0, 0);
  Slot(4, "bmp\\Character1.bmp", 1, 0, 0, 0, 0);
  Slot(5, "bmp\\Character1.bmp", 1, 0, 0, 0, 32);
  for (int n = 2; n <= 8; ++n) {
    std::snprintf(name, sizeof name, "bmp\\Character%d.bmp", n);
    // Each character has four slots: for n = 3 they are 8 and 9, then 26 and 27 with the other
    // page memory type. The second of each pair is mirrored. The name buffer can be reused because
    // SetSlot copies the text.
    const int plain = 6 + (n - 2) * 2;
    Slot(plain, name, 1, 0, 0, 1, 0);
    Slot(plain + 1, name, 1, 0, 0, 1, 32);
    Slot(plain + 18, name, 1, 1, 0, 1, 0);
    Slot(plain + 19, name, 1, 1, 0, 1, 32);
  }
  Slot(20, "bmp\\Shot.bmp", 1, 0, 0, 0, 0);
  Slot(21, "bmp\\Shot.bmp", 1, 0, 0, 0, 16);
  Slot(22, "bmp\\Character1.bmp", 1, 1, 0, 0, 0);
  Slot(23, "bmp\\Character1.bmp", 1, 1, 0, 0, 32);
  Slot(38, "bmp\\Shot.bmp", 1, 1, 0, 0, 0);
  Slot(39, "bmp\\Shot.bmp", 1, 1, 0, 0, 16);
  Slot(40, "bmp\\Item.bmp", 1, 0, 0, 0, 0);
  Slot(41, "bmp\\Item.bmp", 1, 1, 0, 0, 0);
  Slot(42, "bmp\\Item_Mini.bmp", 1, 0, 0, 0, 0);
  Slot(43, "bmp\\Mark.bmp", 1, 0, 0, 0, 0);
  Slot(44, "bmp\\Mark.bmp", 1, 1, 0, 0, 0);
  Slot(45, "bmp\\Loading.bmp", 1, 0, 0, 1, 0);
  Slot(46, "bmp\\Window.bmp", 1, 0, 0, 0, 0);
  Slot(47, "bmp\\StatusWindow.bmp", 1, 0, 0, 0, 0);
  Slot(48, "bmp\\Title.bmp", 0, 0, 0, 0, 0);
  Slot(49, "bmp\\GameMode.bmp", 1, 0, 0, 1, 0);
  Slot(50, "bmp\\Accessory.bmp", 1, 0, 0, 0, 0);
  Slot(51, "bmp\\Symbol.bmp", 1, 0, 0, 0, 0);
  Slot(52, "bmp\\Word.bmp", 1, 0, 0, 0, 0);
  Slot(53, "bmp\\WorldMapChip.bmp", 1, 0, 0, 0, 0);
  Slot(54, "bmp\\WorldEvent.bmp", 1, 1, 0, 0, 0);
  Slot(55, "bmp\\WorldBack.bmp", 0, 1, 0, 1, 0);
  for (int n = 1; n <= 8; ++n) {
    std::snprintf(name, sizeof name, "背景その%d.bmp"_sj, n);
    // Fills slots 56 to 63, all of them optional.
    Slot(55 + n, name, 1, 0, 0, 1, 0);
  }
  // Slots 64 to 71 state their size; the slots above leave width and height at 0.
  Slot(64, "E", 1, 1, 0, 0, 0, 256, 960);
  Slot(65, "E", 1, 1, 0, 0, 0, 256, 960);
  Slot(66, "E", 1, 1, 0, 0, 0, 640, 480);
  Slot(67, "E", 0, 1, 0, 0, 0, 640, 480);
  Slot(68, "E", 1, 0, 0, 0, 0, 640, 480);
  Slot(69, "E", 1, 1, 0, 0, 0, 640, 480);
  Slot(70, "E", 1, 0, 2, 0, 0, 1024, 1024);
  Slot(71, "E", 1, 1, 1, 0, 0, 1024, 1024);
}

void LinkBitmapSlots() {
  for (int slot = 0; slot < kBitmapSlotCount; ++slot) {
    const int source = GetBitmapSlotAliasSource(slot);
    // Points into a fixed array, so the address stays good however often the surface is loaded
    // again. Slots without a source keep the null that SetSlot gave them.
    if (source >= 0) g_BitmapSlots[slot].lpAlias = &g_BitmapSurfaces[source];
  }
}
