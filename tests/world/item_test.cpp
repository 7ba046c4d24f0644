#include <list>
#include <string>

#include "draw_fixture.h"
#include "world/item.h"
#include "world_fixture.h"

// The item object: set-up from its definition, its body box of the stage's
// item size centred in the 32 x 32 picture, placement on a stage cell and
// the giant-size position, and the drawing of its picture and mark under
// both renderers.

namespace {

class ItemTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    g_Stage.m_nItemW = 16;
    g_Stage.m_nItemH = 12;
  }
  static cItemDef Def(int size) {
    cItemDef def;
    def.m_GraphicNumber = 7;
    def.m_Size = static_cast<int8_t>(size);
    return def;
  }
};

TEST_F(ItemTest, SetUpFromItsDefinition) {
  cItemDef def = Def(0);
  cItem item;
  EXPECT_EQ(item.Setup(5, def, 0), 0);
  // A size of 0 is taken as 1, in the definition given too.
  EXPECT_EQ(def.m_Size, 1);
  EXPECT_EQ(item.m_Def.m_Size, 1);
  EXPECT_EQ(item.m_nSerial, 5);
  EXPECT_EQ(item.m_nGraphic, 7);
  EXPECT_EQ(item.m_nOperator, 0);
  EXPECT_EQ(item.m_nGroup, 0);
  EXPECT_EQ(item.m_nFacing, 0);
  EXPECT_EQ(item.m_bFlying, 1);
  EXPECT_EQ(item.m_nBlockContact, 0);
  EXPECT_EQ(item.m_nWidth, 16);
  EXPECT_EQ(item.m_nHeight, 12);
  EXPECT_EQ(item.m_nFrameX, 8);
  EXPECT_EQ(item.m_nFrameY, 10);
  EXPECT_EQ(item.m_nFrameW, 32);
  EXPECT_EQ(item.m_nFrameH, 32);
  EXPECT_EQ(item.m_bPresent, 0);
  // The two cells of the picture alternate every 15 frames.
  EXPECT_EQ(item.m_Anime.GetValue(), 0);
  for (int i = 0; i < 15; ++i) item.m_Anime.Update();
  EXPECT_EQ(item.m_Anime.GetValue(), 1);
  for (int i = 0; i < 15; ++i) item.m_Anime.Update();
  EXPECT_EQ(item.m_Anime.GetValue(), 0);
}

TEST_F(ItemTest, PlacedOnAStageCell) {
  g_Stage.m_nItemH = 16;
  cItemDef def = Def(1);
  cItem item;
  item.Setup(1, def, 0);
  item.PlaceAtCell(0, 0, 1);
  EXPECT_EQ(item.X(), 328.5);
  EXPECT_EQ(item.Y(), 328);
  item.PlaceAtCell(3, 2, 1);
  EXPECT_EQ(item.X(), 13 * 32 + 8.5);
  EXPECT_EQ(item.Y(), 12 * 32 + 8);
  EXPECT_EQ(item.m_rcBody.right, 13 * 32 + 8.5 + 15);
}

TEST_F(ItemTest, AGiantItemGrowsFromItsPlace) {
  cItemDef def = Def(2);
  cItem item;
  item.m_rcBody.left = 600;
  item.m_rcBody.top = 600;
  item.Setup(1, def, 0);
  EXPECT_EQ(item.m_nScale, 2);
  EXPECT_EQ(item.m_nWidth, 32);
  EXPECT_EQ(item.m_nHeight, 24);
  EXPECT_EQ(item.m_nFrameW, 64);
  // Re-centred by half the base width; raised by the base height and frame
  // offset.
  EXPECT_EQ(item.X(), 600 - 8);
  EXPECT_EQ(item.Y(), 600 - (12 + 10));
  // Placement re-centres x for the size; y keeps the cell's frame offset.
  item.PlaceAtCell(0, 0, 1);
  EXPECT_EQ(item.X(), 328.5 - 8);
  EXPECT_EQ(item.Y(), 330);
  // Growing again from 2 to 3 moves y up once more.
  item.AdjustScalePosition(3, 2, 1);
  EXPECT_EQ(item.Y(), 330 - 22);
  item.AdjustScalePosition(3, 3, 1);
  EXPECT_EQ(item.Y(), 330 - 22);
}

TEST_F(ItemTest, ACarriedItemIsPresentAtOnceAndKeepsItsSize) {
  cItemDef def = Def(3);
  cItem item;
  item.Setup(1, def, 1);
  EXPECT_EQ(item.m_bCarried, 1);
  EXPECT_EQ(item.m_bPresent, 1);
  EXPECT_EQ(item.m_nScale, 1);
  EXPECT_EQ(item.m_nWidth, 16);
}

TEST_F(ItemTest, CopiesCarryTheDefinitionAndTheCarriedFlag) {
  cItemDef def = Def(1);
  def.m_Sound = 9;
  cItem item;
  item.Setup(1, def, 1);
  cItem copy;
  copy = item;
  EXPECT_EQ(copy.m_Def.m_Sound, 9);
  EXPECT_EQ(copy.m_bCarried, 1);
  EXPECT_EQ(copy.m_nWidth, 16);
}

}  // namespace

// --- drawing ------------------------------------------------------------------------------

namespace {

class ItemDrawTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    g_Stage.m_nItemW = g_Stage.m_nItemH = 16;
    // Item 16 stands at (64, 32) of the item sheet: cell 0 in colour 30,
    // cell 1 in colour 31; mark 16 at (32, 32) of the mark sheets, an 8 x 8
    // square of colour 40 in its corner.
    for (int slot : {40, 41}) {
      MakeSlot(slot, 128, 480, 0);
      DDFillRect(&g_BitmapSurfaces[slot], 64, 32, 32, 32, 30);
      DDFillRect(&g_BitmapSurfaces[slot], 96, 32, 32, 32, 31);
    }
    for (int slot : {43, 44}) {
      MakeSlot(slot, 64, 480, 0);
      DDFillRect(&g_BitmapSurfaces[slot], 32, 32, 8, 8, 40);
    }
    DDFill(&g_BackBuffer, 5);
  }
  // An item of item 16 with mark 16 whose picture's top-left corner is at
  // screen (100, 100).
  cItem& Make(int size, int hidden = 0) {
    cItemDef def;
    def.m_GraphicKind = 2;
    def.m_GraphicNumber = 16;
    def.m_MarkShow = 1;
    def.m_MarkNumber = 16;
    def.m_Size = static_cast<int8_t>(size);
    def.m_Hidden = static_cast<int8_t>(hidden);
    cItem& item = items_.emplace_back();
    item.Setup(1, def, 0);
    item.m_rcBody.left = world.m_ScrollX.m_dPos + 100 + item.m_nFrameX;
    item.m_rcBody.top = world.m_ScrollY.m_dPos + 100 + item.m_nFrameY;
    item.UpdateBodyExtents();
    return item;
  }
  std::list<cItem> items_;
};

INSTANTIATE_TEST_SUITE_P(Renderers, ItemDrawTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param ? std::string("Scene") : std::string("Page"); });

TEST_P(ItemDrawTest, TheCellsAlternateUnderTheMark) {
  cItem& item = Make(1);
  item.Draw(&g_BackBuffer, 0);
  EXPECT_EQ(Pixel(120, 120), Colour(30));
  EXPECT_EQ(Pixel(131, 131), Colour(30));
  EXPECT_EQ(Pixel(132, 132), Colour(5));
  EXPECT_EQ(Pixel(101, 101), Colour(40));  // the mark over the picture's corner
  EXPECT_EQ(Pixel(109, 101), Colour(30));
  // Frozen, the animation stands; running, cell 1 follows after 15 frames.
  for (int i = 0; i < 14; ++i) item.Draw(&g_BackBuffer, 1);
  EXPECT_EQ(Pixel(120, 120), Colour(30));
  for (int i = 0; i < 15; ++i) item.Draw(&g_BackBuffer, 0);
  EXPECT_EQ(Pixel(120, 120), Colour(31));
}

TEST_P(ItemDrawTest, AGiantItemIsStretchedWithItsMark) {
  Make(2).Draw(&g_BackBuffer, 0);
  EXPECT_EQ(Pixel(160, 160), Colour(30));
  EXPECT_EQ(Pixel(164, 164), Colour(5));
  EXPECT_EQ(Pixel(114, 114), Colour(40));  // the 8-pixel square doubled
  EXPECT_EQ(Pixel(118, 101), Colour(30));
}

TEST_P(ItemDrawTest, AHiddenItemDrawsNothing) {
  Make(1, 1).Draw(&g_BackBuffer, 0);
  EXPECT_EQ(Pixel(120, 120), Colour(5));
}

}  // namespace
