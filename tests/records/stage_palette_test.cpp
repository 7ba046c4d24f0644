#include <gtest/gtest.h>

#include "records/stage/palette.h"
#include "stage_fixture.h"

namespace {

using PaletteTest = StageRecordTest;

// A palette file with the given list lengths; every chara has max HP 99 and
// its inherit flags set, every block a template of kind 2 index 1.
std::string PaletteFile(int blocks, int charas, int items) {
  cPalette p;
  p.m_Blocks.resize(blocks);
  p.m_Charas.resize(charas);
  p.m_Items.resize(items);
  for (cCharaDef& c : p.m_Charas) {
    c.m_MaxHP = 99;
  }
  std::FILE* f = std::fopen("palette.cplt4", "wb");
  WriteValue(f, int32_t{881});
  WriteValue(f, int32_t{0});
  WriteValue(f, int32_t{0});
  SaveRecordList(p.m_Blocks, f);
  SaveRecordList(p.m_Charas, f);
  SaveRecordList(p.m_Items, f);
  std::fclose(f);
  return ReadNativeFile("palette.cplt4");
}

TEST_F(PaletteTest, ListsArePaddedToTwoAndEntryZeroIsTheDefault) {
  cPalette p;
  ASSERT_EQ(LoadFrom(p, PaletteFile(0, 1, 5)), 1);
  EXPECT_EQ(p.m_Blocks.size(), 2u);
  EXPECT_EQ(p.m_Charas.size(), 2u);
  EXPECT_EQ(p.m_Items.size(), 5u);
  EXPECT_EQ(p.m_Charas[0].m_MaxHP, 10);
  EXPECT_EQ(p.m_Charas[1].m_MaxHP, 10);  // the padding entry
  ASSERT_EQ(LoadFrom(p, PaletteFile(2, 3, 2)), 1);
  EXPECT_EQ(p.m_Charas[0].m_MaxHP, 10);
  EXPECT_EQ(p.m_Charas[1].m_MaxHP, 99);
  EXPECT_EQ(p.m_Charas[2].m_MaxHP, 99);
}

TEST_F(PaletteTest, StoredInheritFlagsLoadAsZeroAndStageReferencesAreCheckedAgainstTheCurrentStage) {
  cPalette source;
  source.m_Blocks.resize(3);
  source.m_Charas.resize(3);
  source.m_Items.resize(3);
  for (cBlockDef& b : source.m_Blocks) b.m_InheritFlags.Fill(1);
  for (cItemDef& i : source.m_Items) i.m_InheritFlags.Fill(1);
  // Chara 2 names stage palette entry 1 (the current stage has 1 entry) and
  // carries flags beyond the 37 groups.
  source.m_Charas[2].m_InheritFlags.assign(40, 1);
  source.m_Charas[2].m_MaxHP = 50;
  g_Stage.m_PaletteCharas.resize(2);
  source.m_Charas[2].m_TemplateKind = 2;
  source.m_Charas[2].m_TemplateIndex = 1;
  const std::string file = Saved(source);
  g_Stage.Reset();
  cPalette p;
  ASSERT_EQ(LoadFrom(p, file), 1);
  for (const cBlockDef& b : p.m_Blocks)
    for (int8_t flag : b.m_InheritFlags) EXPECT_EQ(flag, 0);
  for (const cItemDef& i : p.m_Items)
    for (int8_t flag : i.m_InheritFlags) EXPECT_EQ(flag, 0);
  ASSERT_EQ(p.m_Charas[2].m_InheritFlags.size(), 40u);
  for (int8_t flag : p.m_Charas[2].m_InheritFlags) EXPECT_EQ(flag, 0);
  EXPECT_EQ(p.m_Charas[2].m_TemplateKind, 0);
  EXPECT_EQ(p.m_Charas[2].m_MaxHP, 50);
}

TEST_F(PaletteTest, CommonReferencesAreCheckedAgainstThePalettesOwnLists) {
  // The common palette in use holds one entry a list; this one three blocks
  // and three items.
  cPalette p;
  p.m_Blocks.resize(3);
  p.m_Items.resize(3);
  p.m_Blocks[1].m_TemplateKind = 1;
  p.m_Blocks[1].m_TemplateIndex = 2;
  p.m_Blocks[2].m_ItemPalette = 1;
  p.m_Blocks[2].m_ItemIndex = 2;
  p.m_Items[1].m_TemplateKind = 1;
  p.m_Items[1].m_TemplateIndex = 3;
  p.Validate(PaletteSizes{1, 1, 1});
  EXPECT_EQ(p.m_Blocks[1].m_TemplateIndex, 2);
  EXPECT_EQ(p.m_Blocks[2].m_ItemIndex, 2);
  EXPECT_EQ(p.m_Items[1].m_TemplateKind, 0);
  EXPECT_EQ(g_CommonPalette.m_Blocks.size(), 1u);
}

TEST_F(PaletteTest, SaveStartsWithTwoEmptyCounts) {
  cPalette p;
  const std::string saved = Saved(p);
  EXPECT_EQ(Hex(saved.substr(0, 12)), "71 03 00 00 00 00 00 00 00 00 00 00");
  EXPECT_EQ(Int32At(saved, 12), 2);  // padded block list
}

TEST_F(PaletteTest, CommonTemplatesInheritInListOrder) {
  // Entry 3 is the template; entry 4 stands after it and takes its values,
  // entry 2 before it and takes those of a default entry.
  cPalette source;
  source.m_Blocks.resize(5);
  for (int i : {2, 4}) {
    cBlockDef& b = source.m_Blocks[i];
    b.m_TemplateKind = 1;
    b.m_TemplateIndex = 3;
    b.m_InheritFlags[5] = 1;  // mark
    b.m_MarkShow = 2;
  }
  source.m_Blocks[3].m_MarkShow = 1;
  source.m_Blocks[3].m_MarkNumber = 16;
  g_CommonPalette = source;
  const std::string file = Saved(source);
  cPalette p;
  g_CommonPalette = cPalette();
  g_CommonPalette.m_Blocks.resize(5);
  // Loading into the global itself, as start-up does.
  ASSERT_EQ(LoadFrom(g_CommonPalette, file), 1);
  EXPECT_EQ(g_CommonPalette.m_Blocks[4].m_MarkShow, 1);
  EXPECT_EQ(g_CommonPalette.m_Blocks[4].m_MarkNumber, 16);
  EXPECT_EQ(g_CommonPalette.m_Blocks[2].m_MarkShow, 0);
}

TEST_F(PaletteTest, EveryTruncationFails) {
  const std::string file = PaletteFile(2, 2, 2);
  for (size_t n = 4; n < file.size(); n += 3) {
    cPalette p;
    p.m_Charas[0].m_Score = 5;
    EXPECT_EQ(LoadFrom(p, file.substr(0, n)), 0) << n;
    EXPECT_EQ(p.m_Charas.size(), 1u);
    EXPECT_EQ(p.m_Charas[0].m_Score, 5);
  }
}

}  // namespace
