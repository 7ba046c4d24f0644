/*
 * Checks the saved forms of best scores, character statuses and integer pairs. Hand-written bytes
 * are compared with what Saved returns and are loaded back, including an older layout whose absent
 * members must be derived, and a list copy is tested for shared data.
 */
#include <gtest/gtest.h>

#include "records/record_list.h"
#include "records/stage/progress.h"
#include "stage_fixture.h"

namespace {

using ProgressTest = StageRecordTest;

TEST_F(ProgressTest, BestScoreLayoutsByVersion) {
  // Version 758: one int (the score) and one string (the stage).
  const std::string v758 = Bytes().i32(758).i32(1).i32(500).i32(1).str("st1").s;
  cBestScore old;
  // These values must be replaced although version 758 stores neither: the base name is taken from
  // the stage and the suffix flag becomes 0.
  old.m_strBaseName = "other";
  old.m_bSuffix = 1;
  ASSERT_EQ(LoadFrom(old, v758), 1);
  EXPECT_EQ(old.m_nScore, 500);
  EXPECT_EQ(old.m_strStage, "st1");
  EXPECT_EQ(old.m_strBaseName, "st1");
  EXPECT_EQ(old.m_bSuffix, 0);

  // Version 881: suffix flag, two numbers, score; stage and base name.
  cBestScore score;
  score.m_strStage = "s";
  score.m_strBaseName = "b";
  score.m_bSuffix = 1;
  score.m_nSuffix1 = 2;
  score.m_nSuffix2 = 3;
  score.m_nScore = 4;
  const std::string expected = Bytes().i32(881).i32(4).i32(1).i32(2).i32(3).i32(4).i32(2).str("s").str("b").s;
  EXPECT_EQ(Hex(Saved(score)), Hex(expected));
  cBestScore back;
  ASSERT_EQ(LoadFrom(back, expected), 1);
  EXPECT_EQ(back.m_strBaseName, "b");
  EXPECT_EQ(back.m_nSuffix2, 3);
}

TEST_F(ProgressTest, CharaStatusReadsFiveIntsBeforeItsDefinition) {
  cCharaStatus status;
  status.m_nCarry11 = 1;
  status.m_nCarryBgm = 5;
  status.m_Def.m_MaxHP = 321;
  const std::string saved = Saved(status);
  // After the version come the field count 5, five ints and a string count of 0: 4 + 20 + 4 = 28
  // bytes. The definition therefore starts at 32.
  EXPECT_EQ(Hex(saved.substr(4, 28)), Hex(Bytes().i32(5).i32(1).i32(0).i32(0).i32(0).i32(5).i32(0).s));
  cCharaDef def = status.m_Def;
  // The nested definition has no version of its own, so the separately saved one is compared
  // without its first 4 bytes.
  EXPECT_EQ(saved.substr(32), Saved(def).substr(4));
  cCharaStatus back;
  ASSERT_EQ(LoadFrom(back, saved), 1);
  EXPECT_EQ(back.m_nCarryBgm, 5);
  EXPECT_EQ(back.m_Def.m_MaxHP, 321);
  // Lists of statuses copy deeply.
  cVector<cCharaStatus> list(1), copy;
  list[0].m_Def.m_Flows.resize(1);
  AssignRecords(copy, list);
  // Changing the copy must leave the source's flow at 0, which fails if both lists share one flow.
  copy[0].m_Def.m_Flows[0].m_cID = 4;
  EXPECT_EQ(list[0].m_Def.m_Flows[0].m_cID, 0);
  EXPECT_EQ(LoadFrom(back, saved.substr(0, saved.size() - 1)), 0);
}

TEST_F(ProgressTest, IntPairIsTwoInts) {
  cIntPair pair;
  pair.m_nFirst = 7;
  pair.m_nSecond = -1;
  EXPECT_EQ(Hex(Saved(pair)), Hex(Bytes().i32(881).i32(2).i32(7).i32(-1).i32(0).s));
}

}  // namespace
