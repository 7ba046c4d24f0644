/*
 * Checks the saved layout of a character definition, its migration from older versions, its
 * validation and the purging of its flows. Most tests set fields on one definition, save it with
 * Saved or SavedAt, and load the bytes into a second one whose fields were preset to values the
 * load must replace or keep. Saving is not read-only: it validates the definition and drops empty
 * flows from the object itself, so checks made after a save see the changed object.
 */
#include <gtest/gtest.h>

#include "records/stage/chara_def.h"
#include "stage_fixture.h"

namespace {

using CharaDefTest = StageRecordTest;

// The 151 bytes after the version are 4 for the field count, 82 of fields, 8 of strings, 8 for X,
// Y and the carried item, 4 for the flag count, 37 flags and 8 for the last two counts.
TEST_F(CharaDefTest, DefaultCharaSavesAs151Bytes) {
  cCharaDef chara;
  const std::string saved = Saved(chara);
  ASSERT_EQ(saved.size(), 4u + 151u);
  EXPECT_EQ(Int32At(saved, 4), 53);
  // Max HP follows 38 fields of 49 bytes (template kind to sight).
  EXPECT_EQ(Int32At(saved, 8 + 49), 10);
  // After the 82 field bytes: the string block, X, Y, the carried item, the
  // 37 flags, the condition count and the flow count.
  EXPECT_EQ(Hex(saved.substr(8 + 82, 8)), "01 00 00 00 01 00 00 00");
  EXPECT_EQ(Int32At(saved, 8 + 82 + 8 + 8), 37);
  EXPECT_EQ(Hex(saved.substr(saved.size() - 8)), "00 00 00 00 00 00 00 00");
}

// SavedAt writes the form of the version it is given, and the int32 right after the version is the
// number of fields. A field added to the current form must leave the counts of the older versions
// as they are.
TEST_F(CharaDefTest, OldVersionsRegisterFewerFields) {
  struct Case {
    int version, fields;
  } cases[] = {{167, 47}, {168, 48}, {196, 50}, {201, 51}, {210, 52}, {285, 53}, {881, 53}};
  for (const Case& c : cases) {
    cCharaDef chara;
    EXPECT_EQ(Int32At(SavedAt(chara, c.version), 4), c.fields) << c.version;
  }
}

TEST_F(CharaDefTest, Version167TakesTheLaterGroupsFromItsTemplate) {
  cCharaDef old;
  old.m_InheritFlags[0] = 1;
  old.m_InheritFlags[27] = 1;
  const std::string file = SavedAt(old, 167);
  cCharaDef chara;
  // Preset to values other than the expected 0 and 1, so neither result can be left over from the
  // target.
  chara.m_Defence = 7;
  chara.m_InvincibleOption = 0;
  ASSERT_EQ(LoadFrom(chara, file), 1);
  ASSERT_EQ(chara.m_InheritFlags.size(), 37u);
  // The stored flag 27 moves up with every insertion: 28, 29, 30.
  for (int i = 0; i < 37; ++i)
    EXPECT_EQ(chara.m_InheritFlags[i], (i == 0 || i == 21 || i == 25 || i == 29 || i == 30) ? 1 : 0) << i;
  EXPECT_EQ(chara.m_InvincibleOption, 1);
  EXPECT_EQ(chara.m_Defence, 0);
}

// A body box of 2 becomes 3 up to version 205. Graphic numbers of kind 3 go up by one through 218,
// but 119 stays, and kind 1 is untouched. The invincible option loads as 1 in the rows up to 219
// and as 0 at 285.
TEST_F(CharaDefTest, MigrationsByVersion) {
  struct Case {
    int version;
    int8_t bodyBox, expectedBox;
    int8_t graphicKind;
    int16_t graphic, expectedGraphic;
    int8_t expectedInvincibleOption;
  } cases[] = {
      {205, 2, 3, 3, 5, 6, 1},     {205, 1, 1, 1, 5, 5, 1}, {206, 2, 2, 3, 5, 6, 1},
      {218, 3, 3, 3, 119, 119, 1}, {219, 3, 3, 3, 5, 5, 1}, {285, 3, 3, 3, 5, 5, 0},
  };
  for (const Case& c : cases) {
    cCharaDef old;
    old.m_BodyBox = c.bodyBox;
    old.m_GraphicKind = c.graphicKind;
    old.m_GraphicNumber = c.graphic;
    const std::string file = SavedAt(old, c.version);
    cCharaDef chara;
    ASSERT_EQ(LoadFrom(chara, file), 1);
    EXPECT_EQ(chara.m_BodyBox, c.expectedBox) << c.version;
    EXPECT_EQ(chara.m_GraphicNumber, c.expectedGraphic) << c.version;
    EXPECT_EQ(chara.m_InvincibleOption, c.expectedInvincibleOption) << c.version;
  }
}

TEST_F(CharaDefTest, SpawnOffsetsMirrorForFacingOne) {
  cCharaDef chara;
  chara.m_SpawnBaseX = 16;
  chara.m_SpawnStepX = 32;
  chara.m_SpawnMirrorX = 1;
  // 16 + 2 * 32 = 80, negated only when the mirror option is on and the facing is 1. For Y, -4 + 1
  // * 3 = -1 turns into 1.
  EXPECT_EQ(chara.GetSpawnOffsetX(2, 1), -80.0);
  EXPECT_EQ(chara.GetSpawnOffsetX(2, 0), 80.0);
  chara.m_SpawnMirrorX = 0;
  EXPECT_EQ(chara.GetSpawnOffsetX(2, 1), 80.0);
  chara.m_SpawnBaseY = -4;
  chara.m_SpawnStepY = 3;
  chara.m_SpawnMirrorY = 1;
  EXPECT_EQ(chara.GetSpawnOffsetY(1, 1), 1.0);
}

TEST_F(CharaDefTest, ValidationResetsReferencesAndPlayerCharaOptions) {
  // The default database: 2 chara bitmaps, 1 animation set, 2 chara
  // effects, 2 effects.
  cCharaDef chara;
  chara.m_GraphicKind = 4;
  chara.m_GraphicNumber = 2;
  chara.m_Giant = 0;
  // An index equal to the list's length is the first one out of range: 1 with one animation set, 2
  // with two effects. -1 covers the lower end.
  chara.m_AnimeSet = 1;
  chara.m_CharaEffect = 2;
  chara.m_DeathEffect = -1;
  chara.m_HitEffect = 2;
  chara.m_Operator = 0;
  chara.m_BlockChara = 1;
  chara.m_Clones = 3;
  // Saving runs the validation on chara itself, so the checks below read the corrected object.
  const std::string saved = Saved(chara);
  EXPECT_EQ(chara.m_GraphicNumber, 1);
  EXPECT_EQ(chara.m_Giant, 1);
  EXPECT_EQ(chara.m_AnimeSet, 0);
  EXPECT_EQ(chara.m_CharaEffect, 0);
  EXPECT_EQ(chara.m_DeathEffect, 0);
  EXPECT_EQ(chara.m_HitEffect, 0);
  EXPECT_EQ(chara.m_BlockChara, 0);
  EXPECT_EQ(chara.m_Clones, 0);
  // In the file too: clones is field 6 (offset 8 + 5).
  EXPECT_EQ(saved[8 + 5], 0);

  // With the operator left at its default, the same two options survive validation.
  cCharaDef computer;
  computer.m_BlockChara = 1;
  computer.m_Clones = 3;
  computer.Validate();
  EXPECT_EQ(computer.m_BlockChara, 1);
  EXPECT_EQ(computer.m_Clones, 3);
}

TEST_F(CharaDefTest, DeletedFlowsArePurgedUnlessKeptAndEmptyFlowsGo) {
  cCharaDef chara;
  chara.m_Flows.resize(4);
  chara.m_Flows[0].m_cID = 1;
  chara.m_Flows[1].m_cID = 2;
  chara.m_Flows[1].m_bDeleted = 1;
  // Flow 2 is empty whatever its name; flow 3 has a trigger.
  chara.m_Flows[2].m_strName = "x";
  chara.m_Flows[3].m_cTrigger = 1;
  // Only the empty flow is dropped here. The deleted one is still written, so each load below
  // decides its fate: 3 flows in the file, 2 after a plain load.
  const std::string file = Saved(chara);
  ASSERT_EQ(chara.m_Flows.size(), 3u);  // the empty flow went on save

  cCharaDef loaded;
  ASSERT_EQ(LoadFrom(loaded, file), 1);
  ASSERT_EQ(loaded.m_Flows.size(), 2u);
  EXPECT_EQ(loaded.m_Flows[0].m_cID, 1);
  EXPECT_EQ(loaded.m_Flows[1].m_cTrigger, 1);

  g_bTestPlay = 1;
  cCharaDef testPlay;
  ASSERT_EQ(LoadFrom(testPlay, file), 1);
  EXPECT_EQ(testPlay.m_Flows.size(), 3u);
  // Switched off again so that the last load depends on the keep setting alone.
  g_bTestPlay = 0;
  g_SystemData.m_bKeepDeletedFlows = 1;
  cCharaDef kept;
  ASSERT_EQ(LoadFrom(kept, file), 1);
  EXPECT_EQ(kept.m_Flows.size(), 3u);
}

TEST_F(CharaDefTest, EveryTruncationFailsAndKeepsTheDefinition) {
  cCharaDef chara;
  chara.m_Flows.resize(1);
  chara.m_Flows[0].m_cID = 3;
  chara.m_Conds.resize(2);
  const std::string file = Saved(chara);
  // Starts at 4 so that the version is always whole. The flow and the two conditions in the file
  // make some cuts fall inside nested records, and no half-read flow may reach the target.
  for (size_t n = 4; n < file.size(); ++n) {
    cCharaDef target;
    target.m_MaxHP = 1234;
    EXPECT_EQ(LoadFrom(target, file.substr(0, n)), 0) << n;
    EXPECT_EQ(target.m_MaxHP, 1234) << n;
    EXPECT_TRUE(target.m_Flows.empty()) << n;
  }
}

}  // namespace
