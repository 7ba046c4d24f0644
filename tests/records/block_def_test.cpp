#include <gtest/gtest.h>

#include "records/stage/block_def.h"
#include "stage_fixture.h"

namespace {

using BlockDefTest = StageRecordTest;

// The file bytes of a block at version with the given graphic; everything
// else at the defaults.
std::string BlockFile(int version, int8_t graphicKind, int16_t graphicNumber, int32_t flagCount = 11) {
  Bytes b;
  b.i32(version).i32(18);
  b.i8(0).i16(0).i8(0).i8(0).i16(graphicNumber).i8(graphicKind).i16(0).i8(0).i8(0).i8(0).i16(0);
  b.i8(1).i8(-1).i8(0).i32(0).i8(0).i16(0).i8(0);
  b.i32(1).str("");
  b.i16(0).i16(0).i32(flagCount);
  for (int i = 0; i < flagCount; ++i) b.i8(0);
  b.i32(0);
  return b.s;
}

TEST_F(BlockDefTest, DefaultBlockSavesAsSixtyOneBytesWithHitKindZero) {
  cBlockDef block;
  Bytes expected;
  expected.i32(881).i32(18);
  // template kind, index, cond mode, once, graphic number, kind, sub, layer,
  // hidden, mark show, mark number; hit kind 0 because graphic 0; pass group
  // -1; floor kind, value; item palette, index; protected.
  expected.i8(0).i16(0).i8(0).i8(0).i16(0).i8(0).i16(0).i8(0).i8(0).i8(0).i16(0);
  expected.i8(0).i8(-1).i8(0).i32(0).i8(0).i16(0).i8(0);
  expected.i32(1).i32(1);
  expected.i16(0).i16(0).i32(11);
  for (int i = 0; i < 11; ++i) expected.i8(0);
  expected.i32(0);
  const std::string saved = Saved(block);
  EXPECT_EQ(saved.size(), 4u + 61u);
  EXPECT_EQ(Hex(saved), Hex(expected.s));
  EXPECT_EQ(block.m_HitKind, 0);
}

TEST_F(BlockDefTest, ShotGraphicsOfFilesBefore219AreRenumbered) {
  struct Case {
    int version;
    int8_t kind;
    int16_t number, expected;
  } cases[] = {{218, 3, 5, 6}, {218, 3, 119, 119}, {218, 3, 118, 119}, {219, 3, 5, 5}, {218, 2, 5, 5}};
  for (const Case& c : cases) {
    cBlockDef block;
    ASSERT_EQ(LoadFrom(block, BlockFile(c.version, c.kind, c.number)), 1);
    EXPECT_EQ(block.m_GraphicNumber, c.expected) << c.version << " kind " << int(c.kind) << " number " << c.number;
  }
}

TEST_F(BlockDefTest, StoredFlagCountOfZeroKeepsTheFlags) {
  cBlockDef block;
  block.m_InheritFlags[4] = 1;
  ASSERT_EQ(LoadFrom(block, BlockFile(881, 0, 1, 0)), 1);
  ASSERT_EQ(block.m_InheritFlags.size(), 11u);
  EXPECT_EQ(block.m_InheritFlags[4], 1);
  ASSERT_EQ(LoadFrom(block, BlockFile(881, 0, 1, 13)), 1);
  EXPECT_EQ(block.m_InheritFlags.size(), 13u);
  EXPECT_EQ(block.m_InheritFlags[4], 0);
}

TEST_F(BlockDefTest, PassGroupAndConditionsDecideTheHit) {
  cBlockDef block;
  block.m_GraphicNumber = 4;
  block.m_HitKind = BLOCKHIT_DEADLY;
  block.m_PassGroup = 3;
  EXPECT_EQ(block.GetHit(3), 0);
  EXPECT_EQ(block.GetHit(2), BLOCKHIT_DEADLY);
  block.m_PassGroup = -1;
  for (int group = 0; group < 8; ++group) EXPECT_EQ(block.GetHit(group), BLOCKHIT_DEADLY);

  // With conditions the play scene's appearance check decides.
  block.m_Conds.resize(1);
  static int answer;
  g_BlockAppearanceCheck = [](cBlockDef&) { return answer; };
  answer = 0;
  EXPECT_EQ(block.GetHit(1), 0);
  answer = 1;
  EXPECT_EQ(block.GetHit(1), BLOCKHIT_DEADLY);
  g_BlockAppearanceCheck = nullptr;
}

TEST_F(BlockDefTest, TemplateAndItemReferencesOutsideTheirListsAreCleared) {
  // Three blocks and two items in the common palette, one of each in the
  // stage's: each reference is checked against its own kind's list.
  const PaletteSizes common{3, 0, 2};
  const PaletteSizes stage{1, 0, 1};
  struct Case {
    int kind, index;
    bool templateKept, itemKept;
  };
  const Case cases[] = {{1, 2, true, false},  {1, 1, true, true}, {1, -1, false, false}, {2, 0, true, true},
                        {2, 1, false, false}, {0, 7, true, true}, {3, 7, true, true}};
  for (const Case& c : cases) {
    cBlockDef block;
    block.m_TemplateKind = block.m_ItemPalette = static_cast<int8_t>(c.kind);
    block.m_TemplateIndex = block.m_ItemIndex = static_cast<int16_t>(c.index);
    block.ValidateTemplateRef(common, stage);
    block.ValidateItemRef(common, stage);
    EXPECT_EQ(block.m_TemplateKind, c.templateKept ? c.kind : 0) << c.kind << " " << c.index;
    EXPECT_EQ(block.m_TemplateIndex, c.templateKept ? c.index : 0) << c.kind << " " << c.index;
    EXPECT_EQ(block.m_ItemPalette, c.itemKept ? c.kind : 0) << c.kind << " " << c.index;
    EXPECT_EQ(block.m_ItemIndex, c.itemKept ? c.index : 0) << c.kind << " " << c.index;
  }
  // Loading checks the template against the current palettes as it
  // inherits, and clears only the kind (the stage palette has one block by
  // default).
  std::string file = BlockFile(881, 0, 1);
  file[8] = 2;  // template kind 2
  file[9] = 1;  // index 1 = the stage palette's length
  cBlockDef loaded;
  ASSERT_EQ(LoadFrom(loaded, file), 1);
  EXPECT_EQ(loaded.m_TemplateKind, 0);
  EXPECT_EQ(loaded.m_TemplateIndex, 1);
  // Entry 0 is no template, but names nothing in an empty list.
  file[9] = 0;
  ASSERT_EQ(LoadFrom(loaded, file), 1);
  EXPECT_EQ(loaded.m_TemplateKind, 2);
  g_Stage.m_PaletteBlocks.clear();
  ASSERT_EQ(LoadFrom(loaded, file), 1);
  EXPECT_EQ(loaded.m_TemplateKind, 0);
  EXPECT_EQ(loaded.m_TemplateIndex, 0);
}

TEST_F(BlockDefTest, DrawingGoesThroughTheGameWorldsDrawer) {
  EXPECT_EQ(MarkSourceX(16), 32);
  EXPECT_EQ(MarkSourceY(16), 32);
  static int calls, lastX, lastY;
  calls = 0;
  cBlockDef block;
  block.Draw(nullptr, 1, 2);  // no drawer yet: nothing happens
  g_BlockDrawer = [](const cBlockDef&, void*, int x, int y) {
    ++calls;
    lastX = x;
    lastY = y;
  };
  block.Draw(nullptr, 64, 96);
  g_BlockDrawer = nullptr;
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(lastX, 64);
  EXPECT_EQ(lastY, 96);
}

TEST_F(BlockDefTest, EveryTruncationOfABlockFailsAndKeepsTheBlock) {
  const std::string file = BlockFile(881, 0, 7);
  for (size_t n = 4; n < file.size(); ++n) {
    cBlockDef block;
    block.m_GraphicNumber = 42;
    EXPECT_EQ(LoadFrom(block, file.substr(0, n)), 0) << n;
    EXPECT_EQ(block.m_GraphicNumber, 42) << n;
  }
}

}  // namespace
