#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/slots.h"

#include "foundation/sjis_literal.h"

namespace {

struct SlotRow {
  int first, last, step;  // slots first, first + step, ... last
  const char* file;       // "%d" takes the sheet number (first slot's sheet, then one more a step)
  int colorKey, ddMemory, d3dMemory, alias, optional, mirrorX, width, height;
};

// The table of the fixed pictures, written out as ranges.
const SlotRow kRows[] = {
    {0, 0, 1, "bmp\\plt\\Palette.bmp", 0, 1, 0, 0, 0, 0, 0, 0},
    {1, 1, 1, "bmp\\Debug.bmp", 1, 0, 0, 0, 0, 0, 0, 0},
    {2, 2, 1, "bmp\\Block.bmp", 1, 0, 0, 0, 0, 0, 0, 0},
    {3, 3, 1, "bmp\\Block.bmp", 1, 1, 0, 1, 0, 0, 0, 0},
    {4, 4, 1, "bmp\\Character1.bmp", 1, 0, 0, 0, 0, 0, 0, 0},
    {5, 5, 1, "bmp\\Character1.bmp", 1, 0, 0, 1, 0, 32, 0, 0},
    {6, 18, 2, "bmp\\Character%d.bmp", 1, 0, 0, 0, 1, 0, 0, 0},
    {7, 19, 2, "bmp\\Character%d.bmp", 1, 0, 0, 1, 1, 32, 0, 0},
    {20, 20, 1, "bmp\\Shot.bmp", 1, 0, 0, 0, 0, 0, 0, 0},
    {21, 21, 1, "bmp\\Shot.bmp", 1, 0, 0, 1, 0, 16, 0, 0},
    {22, 22, 1, "bmp\\Character1.bmp", 1, 1, 0, 1, 0, 0, 0, 0},
    {23, 23, 1, "bmp\\Character1.bmp", 1, 1, 0, 1, 0, 32, 0, 0},
    {24, 36, 2, "bmp\\Character%d.bmp", 1, 1, 0, 1, 1, 0, 0, 0},
    {25, 37, 2, "bmp\\Character%d.bmp", 1, 1, 0, 1, 1, 32, 0, 0},
    {38, 38, 1, "bmp\\Shot.bmp", 1, 1, 0, 1, 0, 0, 0, 0},
    {39, 39, 1, "bmp\\Shot.bmp", 1, 1, 0, 1, 0, 16, 0, 0},
    {40, 40, 1, "bmp\\Item.bmp", 1, 0, 0, 0, 0, 0, 0, 0},
    {41, 41, 1, "bmp\\Item.bmp", 1, 1, 0, 1, 0, 0, 0, 0},
    {42, 42, 1, "bmp\\Item_Mini.bmp", 1, 0, 0, 0, 0, 0, 0, 0},
    {43, 43, 1, "bmp\\Mark.bmp", 1, 0, 0, 0, 0, 0, 0, 0},
    {44, 44, 1, "bmp\\Mark.bmp", 1, 1, 0, 1, 0, 0, 0, 0},
    {45, 45, 1, "bmp\\Loading.bmp", 1, 0, 0, 0, 1, 0, 0, 0},
    {46, 46, 1, "bmp\\Window.bmp", 1, 0, 0, 0, 0, 0, 0, 0},
    {47, 47, 1, "bmp\\StatusWindow.bmp", 1, 0, 0, 0, 0, 0, 0, 0},
    {48, 48, 1, "bmp\\Title.bmp", 0, 0, 0, 0, 0, 0, 0, 0},
    {49, 49, 1, "bmp\\GameMode.bmp", 1, 0, 0, 0, 1, 0, 0, 0},
    {50, 50, 1, "bmp\\Accessory.bmp", 1, 0, 0, 0, 0, 0, 0, 0},
    {51, 51, 1, "bmp\\Symbol.bmp", 1, 0, 0, 0, 0, 0, 0, 0},
    {52, 52, 1, "bmp\\Word.bmp", 1, 0, 0, 0, 0, 0, 0, 0},
    {53, 53, 1, "bmp\\WorldMapChip.bmp", 1, 0, 0, 0, 0, 0, 0, 0},
    {54, 54, 1, "bmp\\WorldEvent.bmp", 1, 1, 0, 0, 0, 0, 0, 0},
    {55, 55, 1, "bmp\\WorldBack.bmp", 0, 1, 0, 0, 1, 0, 0, 0},
    {56, 63, 1, "背景その%d.bmp"_sj, 1, 0, 0, 0, 1, 0, 0, 0},
    {64, 65, 1, "E", 1, 1, 0, 0, 0, 0, 256, 960},
    {66, 66, 1, "E", 1, 1, 0, 0, 0, 0, 640, 480},
    {67, 67, 1, "E", 0, 1, 0, 0, 0, 0, 640, 480},
    {68, 68, 1, "E", 1, 0, 0, 0, 0, 0, 640, 480},
    {69, 69, 1, "E", 1, 1, 0, 1, 0, 0, 640, 480},
    {70, 70, 1, "E", 1, 0, 2, 0, 0, 0, 1024, 1024},
    {71, 71, 1, "E", 1, 1, 1, 0, 0, 0, 1024, 1024},
};

// The first sheet number of a numbered row.
int FirstSheet(int first) { return first >= 56 ? 1 : 2; }

}  // namespace

TEST(BitmapSlots, EverySlotHoldsItsCreationRecord) {
  bool seen[kBitmapSlotCount] = {};
  for (const SlotRow& row : kRows) {
    int sheet = FirstSheet(row.first);
    for (int slot = row.first; slot <= row.last; slot += row.step, ++sheet) {
      SCOPED_TRACE(slot);
      seen[slot] = true;
      char file[64];
      std::snprintf(file, sizeof file, row.file, sheet);
      const DDFILEDATA& r = g_BitmapSlots[slot];
      EXPECT_STREQ(r.szFileName, file);
      EXPECT_EQ(r.bColorKey, row.colorKey);
      EXPECT_EQ(r.nDDMemoryType, row.ddMemory);
      EXPECT_EQ(r.nD3DMemoryType, row.d3dMemory);
      EXPECT_EQ(GetBitmapSlotAliasSource(slot) >= 0, row.alias != 0);
      EXPECT_EQ(r.bOptional, row.optional);
      EXPECT_EQ(r.nMirrorX, row.mirrorX);
      EXPECT_EQ(r.nMirrorY, 0);
      EXPECT_EQ(r.bPalMap, 0);
      EXPECT_EQ(r.nWidth, row.width);
      EXPECT_EQ(r.nHeight, row.height);
    }
  }
  for (int slot = 0; slot < kBitmapSlotCount; ++slot) EXPECT_TRUE(seen[slot]) << slot;
}

TEST(BitmapSlots, AliasSlotsShareTheSurfaceOfTheirSource) {
  const int pairs[][2] = {{3, 2},   {5, 4},   {19, 18}, {21, 20}, {22, 4},  {23, 4},  {24, 6},
                          {25, 6},  {36, 18}, {37, 18}, {38, 20}, {39, 20}, {41, 40}, {44, 43}, {69, 68}};
  LinkBitmapSlots();
  for (const auto& p : pairs) EXPECT_EQ(g_BitmapSlots[p[0]].lpAlias, &g_BitmapSurfaces[p[1]]) << p[0];
  int linked = 0;
  for (const DDFILEDATA& r : g_BitmapSlots) linked += r.lpAlias != nullptr;
  EXPECT_EQ(linked, 8 + 1 + 16 + 2 + 1 + 1 + 1 + 1);  // 3, 5-19 odd, 21, 22-37, 38, 39, 41, 44, 69
  InitBitmapSlots();  // back to records without links
  EXPECT_EQ(g_BitmapSlots[23].lpAlias, nullptr);
}

TEST(BitmapSlots, FontRecords) {
  InitFontTable();  // a start in this process may have filled in faces and cache modes
  const int heights[] = {9, 16, 30}, spacings[] = {10, 16, 32}, caches[] = {2, 2, 0};
  for (int i = 0; i < kFontCount; ++i) {
    const FONTSPEC& f = g_FontSpecs[i];
    EXPECT_STREQ(f.szFace, "ＭＳ ゴシック"_sj);
    EXPECT_EQ(f.nWidth, 0);
    EXPECT_EQ(f.nHeight, heights[i]);
    EXPECT_EQ(f.nSpacing, spacings[i]);
    EXPECT_EQ(f.nLineHeight, spacings[i]);
    EXPECT_EQ(f.nColor, 241);
    EXPECT_EQ(f.nPanelSlot, 46);
    EXPECT_EQ(f.nPanelParam1, 1);
    EXPECT_EQ(f.nPanelParam2, 240);
    EXPECT_EQ(f.nLetterSlot, 51);
    EXPECT_EQ(f.nCacheMode, caches[i]);
    EXPECT_EQ(g_DigitFiles[i].bColorKey, 1);
  }
}
