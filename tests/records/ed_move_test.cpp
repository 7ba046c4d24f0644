/*
 * Checks how a cEdMove is read from files of different data versions and how angles, offsets and
 * distances are worked out from its fields. The file forms come from MoveBytes, which is written
 * independently of the class, so loading and saving are each compared with a second description of
 * the layout. The arithmetic tests fill in a record directly and need no file. The last test
 * covers the free function MapDirectionMode, which also depends on the global file version.
 */
#include <gtest/gtest.h>

#include "records/flow_bytes.h"

namespace {

using MoveRecords = BehaviourTest;

// Neighbouring numbers differ and some are negative, so swapped fields or a lost sign change the
// saved bytes. A field added to the record should get a value here too, or the round trip cannot
// notice it missing.
cEdMove DistinctMove() {
  cEdMove m;
  m.m_cPosMode = 1;
  m.m_cDirection = 12;
  m.m_sAngle = 45;
  m.m_sAngleClone = -3;
  m.m_bMirrorAngle = 0;
  m.m_bUseTargetX = 0;
  m.m_bUseTargetY = 1;
  m.m_sTargetX = -7;
  m.m_sTargetY = 8;
  m.m_sTargetDotX = 9;
  m.m_sTargetDotY = -10;
  m.m_cCoordMode = 3;
  m.m_bStopAtTarget = 0;
  m.m_bLockX = 1;
  m.m_bLockY = 1;
  m.m_bMirrorX = 0;
  m.m_bMirrorY = 1;
  m.m_bTurnWithFacing = 0;
  m.m_bSnapToTarget = 1;
  m.m_bKeepFacing = 1;
  m.m_cSpecMode = 2;
  m.m_sSpeed = 333;
  m.m_sSpeedClone = 4;
  m.m_sDistance = 500;
  m.m_sDistanceClone = 6;
  m.m_cDistUnit = 1;
  m.m_sMoveParam = 11;
  m.m_sMoveParamClone = 12;
  m.m_bInertia = 1;
  m.m_sMaxSpeed = 140;
  m.m_dTurnFactor = 2.5;
  m.m_cAnimeMode = 1;
  m.m_cTarget = 3;
  return m;
}

// Each version's layout is read and fixed up; the current form is saved as
// its layout says and reads back unchanged.
TEST_F(MoveRecords, EachVersionReadsItsLayoutAndTheCurrentFormRoundTrips) {
  cEdMove distinct = DistinctMove();
  const std::string current = Bytes().i32(881).raw(MoveBytes(881, distinct).s).s;
  // Saving is checked against the hand-written bytes first; a round trip alone would miss a writer
  // and reader that share the same mistake.
  EXPECT_EQ(Hex(Saved(distinct)), Hex(current));
  cEdMove reread;
  ASSERT_EQ(LoadBytes(reread, current), 1);
  EXPECT_EQ(Hex(Saved(reread)), Hex(current));

  cEdMove m = DistinctMove();
  // Set to 1 so that the 0 expected at version 157 can only mean that the flag was absent from the
  // file.
  m.m_bMirrorAngle = 1;
  m.m_cAnimeMode = 1;
  struct Case {
    int version;
    int mirrorAngle, distUnit, keepFacing, animeMode, target;
  };
  const Case cases[] = {
      {157, 0, 0, 0, 0, 0},  // no mirror flag, no unit, no facing or anime mode
      {158, 1, 0, 0, 0, 0},
      {159, 1, 1, 0, 0, 0},
      {161, 1, 1, 0, 0, 0},
      {162, 1, 1, 1, 2, 0},  // the anime mode's 1 is
                             // today's 2
      {766, 1, 1, 1, 2, 0},  // the target slot is stored from 767
      {767, 1, 1, 1, 2, 3},
      {800, 1, 1, 1, 2, 3},
      {829, 1, 1, 1, 2, 3},
      {830, 1, 1, 1, 1, 3},
      {881, 1, 1, 1, 1, 3},
  };
  for (const Case& c : cases) {
    // A fresh record per case keeps values of the previous version from standing in for fields
    // that this one does not store.
    cEdMove back;
    ASSERT_EQ(LoadAt(c.version, back, MoveBytes(c.version, m).s), 1) << c.version;
    EXPECT_EQ(back.m_bMirrorAngle, c.mirrorAngle) << c.version;
    EXPECT_EQ(back.m_cDistUnit, c.distUnit) << c.version;
    EXPECT_EQ(back.m_bKeepFacing, c.keepFacing) << c.version;
    EXPECT_EQ(back.m_cAnimeMode, c.animeMode) << c.version;
    EXPECT_EQ(back.m_cTarget, c.target) << c.version;
    // The fields around the gaps still line up.
    EXPECT_EQ(back.m_sAngleClone, -3) << c.version;
    EXPECT_EQ(back.m_sSpeed, 333) << c.version;
    EXPECT_EQ(back.m_sMoveParam, 11) << c.version;
    EXPECT_EQ(back.m_dTurnFactor, 2.5) << c.version;
  }
}

TEST_F(MoveRecords, DerivedAnglesOffsetsAndDistances) {
  cEdMove m;
  m.m_bMirrorAngle = 0;
  m.m_sAngle = 725;
  // Whole turns are removed: 725 - 2 * 360 = 5. A negative angle keeps its sign, so -30 below
  // stays -30 and is not turned into 330.
  EXPECT_EQ(m.EffectiveAngle(0, false), 5);
  m.m_sAngle = -30;
  EXPECT_EQ(m.EffectiveAngle(0, true), -30);
  m.m_sAngle = 30;
  EXPECT_EQ(m.EffectiveAngle(0, true), 30);
  m.m_bMirrorAngle = 1;
  // With the mirror flag set and the second argument true, the angle is taken from 360: 360 - 30 =
  // 330.
  EXPECT_EQ(m.EffectiveAngle(0, true), 330);
  EXPECT_EQ(m.EffectiveAngle(0, false), 30);
  m.m_sAngleClone = 100;
  // The first argument multiplies the clone step: 30 + 2 * 100 = 230, and with 4 it is 430, less
  // one turn.
  EXPECT_EQ(m.EffectiveAngle(2, false), 230);
  EXPECT_EQ(m.EffectiveAngle(4, false), 70);  // 430

  m.m_sTargetX = 2;
  m.m_sTargetDotX = 5;
  m.m_sTargetY = -1;
  m.m_sTargetDotY = 3;
  int x = 0, y = 0;
  m.TargetOffset(false, x, y);
  // Cells are 32 dots wide and high: 2 * 32 + 5 = 69 and -1 * 32 + 3 = -29. Mirroring negates the
  // whole sum, dots included, and needs both the axis flag and the first argument.
  EXPECT_EQ(x, 69);
  EXPECT_EQ(y, -29);
  m.m_bMirrorX = 1;
  m.m_bMirrorY = 0;
  m.TargetOffset(true, x, y);
  EXPECT_EQ(x, -69);
  EXPECT_EQ(y, -29);
  m.m_bMirrorY = 1;
  m.TargetOffset(true, x, y);
  EXPECT_EQ(y, 29);

  m.m_sDistance = 3;
  m.m_sDistanceClone = 2;
  m.m_cDistUnit = 0;
  // Unit 0 counts in steps of 16 dots, (3 + 1 * 2) * 16 = 80, while unit 1 gives the plain 5.
  // WarpDistance still gives 80 with unit 1.
  EXPECT_EQ(m.Distance(1), 80);
  m.m_cDistUnit = 1;
  EXPECT_EQ(m.Distance(1), 5);
  EXPECT_EQ(m.WarpDistance(1), 80);

  m.m_sMoveParam = 25;
  // 25 * 16 would be 400, but the radius is held at 320; a negative parameter gives 0.
  EXPECT_EQ(m.CircleRadius(0), 320);
  m.m_sMoveParam = 3;
  m.m_sMoveParamClone = 1;
  EXPECT_EQ(m.CircleRadius(2), 80);
  m.m_sMoveParam = -4;
  EXPECT_EQ(m.CircleRadius(0), 0);
}

TEST_F(MoveRecords, InputDirectionMapsByRuleAOrB) {
  struct Case {
    int d, f, facing, titleCmd, fileVersion, expected;
  };
  // Directions 1 and 2 give 2 and 3, and 3 to 8 give the number plus 3. No input gives 3 facing
  // right and 2 facing left, and values outside 0 to 9, such as -1 and 10, count as no input.
  const Case cases[] = {
      {9, 1, 1, 0, 881, 0},  // rule A: 9 is "front"
      {9, 0, 1, 0, 881, 3},  // rule B: 9 is no input, facing right
      {0, 1, 0, 0, 881, 2},  // no input, facing left
      {0, 0, 1, 0, 881, 3},  {1, 1, 1, 0, 881, 2},  {2, 0, 0, 0, 881, 3}, {3, 1, 0, 0, 881, 6},
      {4, 1, 0, 0, 881, 7},  {5, 1, 0, 0, 881, 8},  {6, 1, 0, 0, 881, 9}, {7, 1, 0, 0, 881, 10},
      {8, 1, 0, 0, 881, 11}, {9, 1, 1, 4, 778, 3},  // replays after a 778 or 779 file: rule B
      {9, 1, 1, 4, 779, 3},  {9, 0, 1, 4, 777, 0},  // after older files: rule A
      {9, 0, 1, 4, 780, 3},                         // otherwise the flag chooses
      {9, 1, 1, 3, 778, 0},                         // not a replay
      {-1, 1, 1, 0, 881, 3}, {10, 1, 0, 0, 881, 2},
  };
  // The global outlives this test, so it is put back at the end. The loop uses EXPECT, which does
  // not return early, so a failing case cannot skip that.
  const int32_t before = g_nFileVersion;
  for (const Case& c : cases) {
    g_nFileVersion = c.fileVersion;
    EXPECT_EQ(MapDirectionMode(c.d, c.f, c.facing, c.titleCmd), c.expected)
        << c.d << " f" << c.f << " facing " << c.facing << " title " << c.titleCmd << " v" << c.fileVersion;
  }
  g_nFileVersion = before;
}

}  // namespace
