/*
 * Checks how a whole stage is saved, loaded, migrated from old versions and normalised, and how
 * its palettes feed the definitions placed in it. Stages go to bytes through Saved, or through
 * SavedAt for the layout of an older version, and come back through LoadFrom. Saving is not
 * passive: it also computes derived values, pads the palette lists and drops references to missing
 * items in the stage being saved. Tests of stage templates work on g_Stage itself and reset it
 * between save and load, so that what they find can only come from the bytes. The fixture resets
 * the globals around each test, which leaves tests free to change them.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "records/stage/stage.h"
#include "stage_fixture.h"

namespace {

using StageTest = StageRecordTest;

TEST_F(StageTest, DefaultStageSavesItsSettingsAtTheirPlaces) {
  cStageData stage;
  const std::string saved = Saved(stage);
  // The header is version 881 (0x371), then the number of settings, 98 (0x62).
  EXPECT_EQ(Hex(saved.substr(0, 8)), "71 03 00 00 62 00 00 00");
  EXPECT_EQ(Hex(saved.substr(56, 4)), "3c 00 00 00");              // frame rate 60
  EXPECT_EQ(Hex(saved.substr(88, 8)), "9a 99 99 99 99 99 d9 3f");  // gravity 0.4
  EXPECT_EQ(Hex(saved.substr(96, 4)), "0a 00 00 00");              // hit level 10
  // 416 bytes of settings, then the empty text and five result flags of 1.
  EXPECT_EQ(Hex(saved.substr(8 + 416, 12)), "01 00 00 00 01 00 00 00 05 00 00 00");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Int32At(saved, 8 + 416 + 12 + 4 * i), 1);
  // Off-screen rule 5: eight ints 1, 1, 1, 1, 10, 10, 10, 10.
  const size_t rule5 = 8 + 416 + 12 + 20 + 4 * 40;
  // Four rules of 40 bytes stand before this one: a count of 8, eight ints and a text count of 0
  // each. The fifth int, 16 bytes past the count, is the first 10.
  EXPECT_EQ(Int32At(saved, rule5), 8);
  EXPECT_EQ(Int32At(saved, rule5 + 4 + 16), 10);
  // The record ends with its trailer, the int 123456789 in little-endian order.
  EXPECT_EQ(Hex(saved.substr(saved.size() - 4)), "15 cd 5b 07");
  // The hit-level values were computed before the save.
  EXPECT_EQ(stage.m_nUpdatesPerFrame, 10);
}

TEST_F(StageTest, OldVersionsHoldFewerSettings) {
  struct Case {
    int version, fields;
  } cases[] = {{154, 71}, {155, 79}, {166, 80}, {183, 81}, {184, 82}, {199, 83}, {200, 97}, {225, 98}, {881, 98}};
  // The neighbouring versions show where the layout grows: 155 adds eight settings to 154, 184 one
  // to 183 and 200 fourteen to 199. The count is the int right after the version.
  for (const Case& c : cases) {
    cStageData stage;
    EXPECT_EQ(Int32At(SavedAt(stage, c.version), 4), c.fields) << c.version;
  }
}

TEST_F(StageTest, MigrationsOfOldFiles) {
  // One source is saved at every version below, so the differences between the loaded stages come
  // from the version alone.
  cStageData old;
  old.m_nHeroSizeW = 20;
  old.m_nHeroSizeH = 30;
  old.m_nCharaSizeW = 22;
  old.m_nCharaSizeH = 28;
  old.m_ResultFlags.assign(3, 1);
  old.m_Strings.resize(12);
  old.m_Strings[11].m_strText = "last";
  old.m_Backgrounds[0].m_bAutoScrollX = 1;
  old.m_Backgrounds[0].m_dRatioX = 0.5;

  cStageData v154;
  // A 154 file has no sizes for flying, so they are taken from the ground sizes: hero 20 by 30,
  // chara 22 by 28.
  ASSERT_EQ(LoadFrom(v154, SavedAt(old, 154)), 1);
  EXPECT_EQ(v154.m_nHeroSizeFlyW, 20);
  EXPECT_EQ(v154.m_nHeroSizeFlyH, 30);
  EXPECT_EQ(v154.m_nCharaSizeFlyW, 22);
  EXPECT_EQ(v154.m_nCharaSizeFlyH, 28);
  // The sum is a short way to ask that all four flags are 0.
  EXPECT_EQ(v154.m_bHeroSizeBottom + v154.m_bHeroSizeFlyBottom + v154.m_bCharaSizeBottom + v154.m_bCharaSizeFlyBottom,
            0);
  EXPECT_EQ(v154.m_bBgmLoop, 1);

  cStageData v180;
  ASSERT_EQ(LoadFrom(v180, SavedAt(old, 180)), 1);
  // At this version a short list of result flags is filled up to five with zeros; the 881 load
  // below leaves its three alone.
  EXPECT_EQ(v180.m_ResultFlags, (cVector<int32_t>{1, 1, 1, 0, 0}));

  cStageData v199;
  // A 199 file lacks the fourteen settings that come with version 200, so the load has to supply
  // values such as the body height 30.
  ASSERT_EQ(LoadFrom(v199, SavedAt(old, 199)), 1);
  EXPECT_EQ(v199.m_nCharaBodyH, 30);
  EXPECT_EQ(v199.m_bCharaBodyFlyBottom, 1);
  EXPECT_EQ(v199.m_HeroPartParams[4], 5);
  EXPECT_EQ(v199.m_bReadyBanner, 0);

  cStageData v753;
  ASSERT_EQ(LoadFrom(v753, SavedAt(old, 753)), 1);
  // The twelve stored strings are filled up to 1000, and those already there keep their places.
  ASSERT_EQ(v753.m_Strings.size(), 1000u);
  EXPECT_EQ(v753.m_Strings[11].m_strText, "last");
  // In a 753 file the ratio of an auto-scrolling layer is its speed: the 0.5 moves to the auto
  // speed and the ratio becomes 1.0.
  EXPECT_EQ(v753.m_Backgrounds[0].m_dAutoSpeedX, 0.5);
  EXPECT_EQ(v753.m_Backgrounds[0].m_dRatioX, 1.0);
  EXPECT_EQ(v753.m_bReadyBanner, 1);

  cStageData v881;
  // At the current version nothing is migrated: the short lists and the ratio come back as they
  // were saved.
  ASSERT_EQ(LoadFrom(v881, SavedAt(old, 881)), 1);
  EXPECT_EQ(v881.m_Strings.size(), 12u);
  EXPECT_EQ(v881.m_ResultFlags.size(), 3u);
  EXPECT_EQ(v881.m_Backgrounds[0].m_dRatioX, 0.5);
}

TEST_F(StageTest, NormalizeKeepsSettingsUsable) {
  // The level sets the updates per frame, held to 1 to 100. Levels 15 and 19 count as 5 and 9
  // updates but keep the speed limit 60 of level 10, so level 15 moves up to 60 / 5 = 12 per
  // update. The other rows allow 6 per update: level 20 gives 20 * 6 = 120.
  struct Case {
    int level, updates;
    double limit, perUpdate;
  } levels[] = {{15, 5, 60.0, 12.0},
                {10, 10, 60.0, 6.0},
                {1, 1, 6.0, 6.0},
                {19, 9, 60.0, 60.0 / 9},
                {20, 20, 120.0, 6.0},
                {0, 1, 6.0, 6.0},
                {-3, 1, 6.0, 6.0},
                // A damaged file's level is held to a frame that can finish.
                {100, 100, 600.0, 6.0},
                {101, 100, 600.0, 6.0},
                {1071225241, 100, 600.0, 6.0}};
  for (const Case& c : levels) {
    cStageData stage;
    stage.m_nHitLevel = c.level;
    stage.Normalize();
    // The level itself is left as it was, even far out of range; only the values derived from it
    // are bounded.
    EXPECT_EQ(stage.m_nHitLevel, c.level);
    EXPECT_EQ(stage.m_nUpdatesPerFrame, c.updates) << c.level;
    EXPECT_EQ(stage.m_nUpdatesPerTenth, 6 * c.updates) << c.level;
    EXPECT_EQ(stage.m_dSpeedLimit, c.limit) << c.level;
    EXPECT_DOUBLE_EQ(stage.m_dSpeedLimitPerUpdate, c.perUpdate) << c.level;
    // Gravity is divided by the square of the updates: level 15 gives 0.4 / 25 = 0.016.
    EXPECT_DOUBLE_EQ(stage.m_dGravityPerUpdate, 0.4 / (c.updates * c.updates)) << c.level;
  }
  cStageData stage;
  // On this 40 by 20 stage a limit of 50 is cut to 20 on the left, to 39 (the last column) on the
  // right and to 5 at the top. The bottom limit 3 already fits and stays.
  stage.m_nWidth = 40;
  stage.m_nHeight = 20;
  stage.m_nScrollLimitLeft = 50;
  stage.m_nScrollLimitRight = 50;
  stage.m_nScrollLimitTop = 50;
  stage.m_nScrollLimitBottom = 3;
  stage.m_nFrameRate = 0;
  // One past the last index, the smallest value that falls back to 0; the last index itself is
  // kept further down.
  stage.m_nBgm = static_cast<int32_t>(g_Database.m_Bgms.size());
  stage.Normalize();
  EXPECT_EQ(stage.m_nScrollLimitLeft, 20);
  EXPECT_EQ(stage.m_nScrollLimitRight, 39);
  EXPECT_EQ(stage.m_nScrollLimitTop, 5);
  EXPECT_EQ(stage.m_nScrollLimitBottom, 3);
  EXPECT_EQ(stage.m_nFrameRate, 60);
  EXPECT_EQ(stage.m_nBgm, 0);
  stage.m_nBgm = static_cast<int32_t>(g_Database.m_Bgms.size()) - 1;
  stage.Normalize();
  EXPECT_EQ(stage.m_nBgm, static_cast<int32_t>(g_Database.m_Bgms.size()) - 1);
  // A damaged size at the bottom of the int range holds the limits there.
  stage.m_nWidth = stage.m_nHeight = INT32_MIN;
  // Taking even 1 from INT32_MIN overflows a signed int, which is undefined in C++, so the limits
  // have to stop at the bottom of the range instead of wrapping to large positive values.
  stage.Normalize();
  EXPECT_EQ(stage.m_nScrollLimitLeft, INT32_MIN);
  EXPECT_EQ(stage.m_nScrollLimitBottom, INT32_MIN);
}

TEST_F(StageTest, PaletteListsArePaddedAndEntryZeroIsTheDefault) {
  cStageData source;
  // Max HP and position are both changed, to show that the load resets the first and leaves the
  // second.
  source.m_PaletteCharas[0].m_MaxHP = 77;
  source.m_PaletteCharas[0].m_X = 3;
  std::string file = Saved(source);
  // The saved palette already holds two entries; the loader resets entry 0
  // whatever the file held.
  cStageData stage;
  ASSERT_EQ(LoadFrom(stage, file), 1);
  EXPECT_EQ(stage.m_PaletteCharas.size(), 2u);
  EXPECT_EQ(stage.m_PaletteCharas[0].m_MaxHP, 10);
  EXPECT_EQ(stage.m_PaletteCharas[0].m_X, 3);  // Reset keeps the position
  EXPECT_EQ(stage.m_PaletteBlocks.size(), 2u);
  EXPECT_EQ(stage.m_PaletteItems.size(), 2u);
}

TEST_F(StageTest, StageTemplatesBeforeTheEntryGiveTheirValuesAndLaterOnesTheDefaults) {
  // Stage palette charas: entry 3 is the template with max HP 77; entry 5
  // stands after it, entry 2 before it; both inherit group 23 from it.
  g_Stage.m_PaletteCharas.resize(6);
  g_Stage.m_PaletteCharas[3].m_MaxHP = 77;
  for (int i : {2, 5}) {
    cCharaDef& c = g_Stage.m_PaletteCharas[i];
    c.m_TemplateKind = 2;
    c.m_TemplateIndex = 3;
    // Group 23 carries the max HP. The 55 set next is the entry's own value, which must not
    // survive the load in either entry.
    c.m_InheritFlags[23] = 1;
    c.m_MaxHP = 55;
  }
  // A placed chara inherits from the loaded palette.
  g_Stage.m_PlacedCharas.resize(1);
  g_Stage.m_PlacedCharas[0].m_TemplateKind = 2;
  g_Stage.m_PlacedCharas[0].m_TemplateIndex = 3;
  g_Stage.m_PlacedCharas[0].m_InheritFlags[23] = 1;
  const std::string file = Saved(g_Stage);
  g_Stage.Reset();
  ASSERT_EQ(LoadFrom(g_Stage, file), 1);
  EXPECT_EQ(g_Stage.m_PaletteCharas[5].m_MaxHP, 77);
  // Entries are resolved in list order, so entry 3 is not loaded yet when entry 2 asks for it, and
  // entry 2 gets the default 10 instead of 77 or its own 55.
  EXPECT_EQ(g_Stage.m_PaletteCharas[2].m_MaxHP, 10);
  // Placed charas are resolved once the palette is complete, so the place of the template in the
  // list does not matter to them.
  EXPECT_EQ(g_Stage.m_PlacedCharas[0].m_MaxHP, 77);
}

TEST_F(StageTest, FlowsInheritedFromATemplateWithoutFlowsLeaveNone) {
  g_Stage.m_PaletteCharas.resize(3);
  g_Stage.m_PaletteCharas[2].m_TemplateKind = 2;
  g_Stage.m_PaletteCharas[2].m_TemplateIndex = 1;
  // Group 36 carries the flows. Inheriting replaces the list and does not merge: the entry's own
  // two flows go even though template 1 has none to give.
  g_Stage.m_PaletteCharas[2].m_InheritFlags[36] = 1;
  g_Stage.m_PaletteCharas[2].m_Flows.resize(2);
  g_Stage.m_PaletteCharas[2].m_Flows[0].m_cID = 1;
  g_Stage.m_PaletteCharas[2].m_Flows[1].m_cID = 2;
  const std::string withFlows = Saved(g_Stage);
  g_Stage.Reset();
  ASSERT_EQ(LoadFrom(g_Stage, withFlows), 1);
  EXPECT_TRUE(g_Stage.m_PaletteCharas[2].m_Flows.empty());

  // A template with flows gives copies of its own.
  g_Stage.m_PaletteCharas[1].m_Flows.resize(1);
  g_Stage.m_PaletteCharas[1].m_Flows[0].m_cTrigger = 2;
  const std::string file = Saved(g_Stage);
  g_Stage.Reset();
  ASSERT_EQ(LoadFrom(g_Stage, file), 1);
  ASSERT_EQ(g_Stage.m_PaletteCharas[2].m_Flows.size(), 1u);
  EXPECT_EQ(g_Stage.m_PaletteCharas[2].m_Flows[0].m_cTrigger, 2);
  // The id comes with the template's flow; the ids 1 and 2 belonged to the entry's own flows.
  EXPECT_EQ(g_Stage.m_PaletteCharas[2].m_Flows[0].m_cID, 0);
}

TEST_F(StageTest, DefinitionsAreCheckedAgainstTheirOwnStagesPaletteWhateverTheCurrentStage) {
  // The current stage holds one entry a list; this one three items. Each
  // placed block carries an item: stage item 2 and common item 1 are there,
  // stage item 3 and common item 2 are not.
  g_CommonPalette.m_Items.resize(2);
  cStageData stage;
  stage.m_PaletteItems.resize(3);
  const int carried[][2] = {{2, 2}, {2, 3}, {1, 1}, {1, 2}};
  for (const auto& item : carried) {
    cBlockDef block;
    block.m_ItemPalette = static_cast<int8_t>(item[0]);
    block.m_ItemIndex = static_cast<int16_t>(item[1]);
    stage.m_PlacedBlocks.push_back(block);
  }
  const std::string file = Saved(stage);
  // With three stage items and two common ones the last valid indexes are 2 and 1. A reference
  // past them is cleared whole, palette and index both 0.
  const int kept[][2] = {{2, 2}, {0, 0}, {1, 1}, {0, 0}};
  // These are the blocks of the stage that was saved, not of a loaded copy: the save has already
  // cleared the bad references.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(stage.m_PlacedBlocks[i].m_ItemPalette, kept[i][0]) << i;
    EXPECT_EQ(stage.m_PlacedBlocks[i].m_ItemIndex, kept[i][1]) << i;
  }
  cStageData back;
  ASSERT_EQ(LoadFrom(back, file), 1);
  ASSERT_EQ(back.m_PlacedBlocks.size(), 4u);
  EXPECT_EQ(back.m_PlacedBlocks[0].m_ItemIndex, 2);
  // The current stage still has a single item, so a check against it would have dropped the
  // reference to stage item 2.
  EXPECT_EQ(g_Stage.m_PaletteItems.size(), 1u);
}

// Palette 1 is the common one and 2 that of the current stage; another number, or an index outside
// the list, gives null.
TEST_F(StageTest, FindItemDefLooksInTheNamedPalette) {
  g_Stage.m_PaletteItems[0].m_ItemValueA = 5;
  g_CommonPalette.m_Items.resize(2);
  EXPECT_EQ(FindItemDef(1, -1), nullptr);
  EXPECT_EQ(FindItemDef(3, 0), nullptr);
  EXPECT_EQ(FindItemDef(0, 0), nullptr);
  EXPECT_EQ(FindItemDef(1, 2), nullptr);
  // The result points at the list entry itself, not at a copy, so it is good only while that entry
  // stays in place.
  EXPECT_EQ(FindItemDef(1, 1), &g_CommonPalette.m_Items[1]);
  ASSERT_NE(FindItemDef(2, 0), nullptr);
  EXPECT_EQ(FindItemDef(2, 0)->m_ItemValueA, 5);
}

TEST_F(StageTest, PlacedElementsArePrefixedAndReplaysTakeSettingsFromTheSnapshot) {
  cStageData stage;
  stage.m_nWidth = 30;
  stage.m_PlacedBlocks.resize(3);
  stage.m_PlacedBlocks[2].m_X = 9;
  cStageData snapshot;
  snapshot.m_nWidth = 77;
  snapshot.m_Backgrounds.resize(2);
  // The snapshot has no blocks, so the three found after the load can only come from the stage,
  // while the width 77 and the two backgrounds can only come from the snapshot.
  snapshot.m_PlacedBlocks.clear();
  snapshot.m_PaletteBlocks.clear();

  std::FILE* f = OpenSaveFile("replay.stg");
  stage.SaveForReplay(f, snapshot);
  ASSERT_EQ(CloseFile(f), 1);
  cStageData back;
  // The ordinary load reads the replay's stage, so both saves must keep to one layout.
  ASSERT_EQ(back.LoadFile("replay.stg"), 1);
  EXPECT_EQ(back.m_nWidth, 77);
  EXPECT_EQ(back.m_Backgrounds.size(), 2u);
  ASSERT_EQ(back.m_PlacedBlocks.size(), 3u);
  EXPECT_EQ(back.m_PlacedBlocks[2].m_X, 9);

  // The placed block list: count 3, then each block after an int32 0.
  const std::string saved = Saved(stage);
  cBlockDef block;
  // The first four bytes are the version header, which a block inside a list does not have.
  const std::string blockBytes = Saved(block).substr(4);
  // The closing 0 is the prefix of the second block, which shows that the prefix stands before
  // each block and not just once.
  const std::string placed = Bytes().i32(3).i32(0).raw(blockBytes).i32(0).s;
  EXPECT_NE(saved.find(placed), std::string::npos);
}

TEST_F(StageTest, TruncatedAndOldUntrailedFilesFailCleanly) {
  cStageData source;
  // Filled lists give the cuts below places to fall inside elements as well as between them.
  source.m_PlacedCharas.resize(2);
  source.m_PlacedItems.resize(1);
  source.m_Strings.resize(3);
  const std::string file = Saved(source);
  // The cuts start at 4 to keep the version header whole and stop before the trailer, so data is
  // missing each time.
  for (size_t n = 4; n < file.size() - 4; n += 7) {
    cStageData stage;
    // A value that is not the default, to show that a failed load leaves the stage as it was.
    stage.m_nWidth = 123;
    EXPECT_EQ(LoadFrom(stage, file.substr(0, n)), 0) << n;
    EXPECT_EQ(stage.m_nWidth, 123);
    EXPECT_TRUE(stage.m_PlacedCharas.empty());
  }
  // Version 172 has no trailer.
  std::string v172 = SavedAt(source, 172);
  // Saving at version 172 still writes a trailer, so it is cut off here to get a file that ends
  // with its data.
  v172.resize(v172.size() - 4);
  cStageData stage;
  EXPECT_EQ(LoadFrom(stage, v172), 1);
  EXPECT_EQ(stage.m_PlacedCharas.size(), 2u);
}

}  // namespace
