/*
 * Checks the file form of cEdShot, the values filled in for older data, the repair of bad values
 * and the offset arithmetic. DistinctShot supplies a record whose fields can be told apart,
 * ShotBytes turns it into the bytes of a chosen version, and the fixture's load helpers read them
 * back. Loading also validates the record against the global database, so the tests depend on the
 * 20 effects that BehaviourTest sets up.
 */
#include <gtest/gtest.h>

#include "records/flow_bytes.h"

namespace {

using ShotRecords = BehaviourTest;

cEdShot DistinctShot() {
  cEdShot s;
  // The byte fields get 1 to 41 and the 16-bit fields 1000 to 1024, so the two groups cannot be
  // confused. Flags get such numbers as well, 5 for m_bAim for instance, which shows that they are
  // stored as whole bytes.
  int8_t b = 1;
  int16_t w = 1000;
  for (int8_t* f :
       {&s.m_nCount,         &s.m_nFormation,   &s.m_nFormBase,        &s.m_nDirMode,       &s.m_bAim,
        &s.m_nAimTarget,     &s.m_bMirrorAngle, &s.m_bRotateForm,      &s.m_nClones,        &s.m_bMirrorOffsetX,
        &s.m_bMirrorOffsetY, &s.m_nZ,           &s.m_bHidden,          &s.m_bOwnerGroup,    &s.m_nGroup,
        &s.m_nShotOptB,      &s.m_nScale,       &s.m_nShotOptC,        &s.m_nMoveType,      &s.m_nShotTarget,
        &s.m_bScrollSync,    &s.m_bAccel,       &s.m_bRange,           &s.m_bStopAtRange,   &s.m_bLife,
        &s.m_bPassBlocks,    &s.m_bPassCharas,  &s.m_bPassBlockCharas, &s.m_bCancellable,   &s.m_nStrength,
        &s.m_nImpact,        &s.m_nItemPalette, &s.m_nBlockMode,       &s.m_nShotOptF,      &s.m_nShotOptG,
        &s.m_nPalette,       &s.m_nGroupMode,   &s.m_nShotOptH,        &s.m_bReverseFacing, &s.m_bAttack,
        &s.m_nAttackFlowId})
    *f = b++;
  for (int16_t* f : {&s.m_nFormParam[0], &s.m_nFormParam[1], &s.m_nFormParam[2], &s.m_nAngle,        &s.m_nAngleStep,
                     &s.m_nSpread,       &s.m_nOffsetX,      &s.m_nOffsetXStep,  &s.m_nOffsetY,      &s.m_nOffsetYStep,
                     &s.m_nGraphic,      &s.m_nMoveParam[0], &s.m_nMoveParam[1], &s.m_nMoveParam[2], &s.m_nSpeed,
                     &s.m_nSpeedStep,    &s.m_nAccel,        &s.m_nAccelStep,    &s.m_nRange,        &s.m_nRangeStep,
                     &s.m_nLife,         &s.m_nLifeStep,     &s.m_nShotOptD,     &s.m_nItemNo,       &s.m_nPaletteNo})
    *f = w++;
  // Left out of the 1000 series because loading resets an effect number outside the database to 0,
  // and the round trip would then fail.
  s.m_nHitEffect = 7;  // an entry of the test database
  s.m_nPower = -123456;
  return s;
}

TEST_F(ShotRecords, NewRecordsHaveTheirDefaultsAndTheCurrentFormRoundTrips) {
  cEdShot fresh;
  // These defaults are set by the constructor; the old-file test below shows that a loaded record
  // can end up different, with m_bMirrorAngle 0 at version 157.
  EXPECT_EQ(fresh.m_bMirrorAngle, 1);
  EXPECT_EQ(fresh.m_bMirrorOffsetX, 1);
  EXPECT_EQ(fresh.m_bOwnerGroup, 1);
  EXPECT_EQ(fresh.m_nScale, 1);
  EXPECT_EQ(fresh.m_bMirrorOffsetY, 0);
  EXPECT_EQ(fresh.m_nPower, 0);

  // Every field distinct, so that a swapped pair (range before its flag,
  // the tail's order) shows.
  cEdShot s = DistinctShot();
  const std::string expected = Bytes().i32(881).raw(ShotBytes(881, s).s).s;
  EXPECT_EQ(Hex(Saved(s)), Hex(expected));
  cEdShot back;
  ASSERT_EQ(LoadBytes(back, expected), 1);
  EXPECT_EQ(back.m_nRange, s.m_nRange);
  EXPECT_EQ(back.m_bRange, s.m_bRange);
  EXPECT_EQ(back.m_nPower, -123456);
  EXPECT_EQ(back.m_nAttackFlowId, s.m_nAttackFlowId);
  // Saving the loaded record again compares the remaining fields, which have no check of their own
  // above.
  EXPECT_EQ(Hex(Saved(back)), Hex(expected));
}

TEST_F(ShotRecords, OldFilesReadTheirLayoutAndAreFixed) {
  cEdShot s = DistinctShot();
  // The stored values are chosen to differ from what old files must yield. m_nShotOptF 5 and
  // m_nShotOptG 9 tell a copied option from a stored one, and m_bPassBlockCharas 0 differs from
  // the 1 expected below 636.
  s.m_nFormBase = 2;
  s.m_bMirrorAngle = 1;
  s.m_nShotOptF = 5;
  s.m_nShotOptG = 9;
  s.m_bAccel = 1;
  s.m_bPassCharas = 1;
  s.m_bPassBlockCharas = 0;
  struct Case {
    int version;
    int moveType;
    int formBase, mirrorAngle, optG, scrollSync, accel, passBlockCharas;
  };
  // Columns after the version are the move type written and then the expected results. Types 4 and
  // 6 come back with scroll sync on and type 3 with it off, until 212 keeps the stored 1. The
  // acceleration fields appear at 213, so 212 and 213 differ only there.
  const Case cases[] = {
      {157, 6, 0, 0, 5, 1, 0, 1}, {196, 3, 0, 1, 5, 0, 0, 1},  // the option G takes option F
      {197, 4, 0, 1, 9, 1, 0, 1}, {210, 6, 0, 1, 9, 1, 0, 1},  // homing types sync with the auto-scroll
      {210, 3, 0, 1, 9, 0, 0, 1}, {211, 3, 0, 1, 9, 0, 0, 1},  // 211 stores the flag, and it is still set by type
      {212, 3, 0, 1, 9, 1, 0, 1},                              // from 212 the stored flag holds
      {213, 3, 0, 1, 9, 1, 1, 1}, {635, 3, 0, 1, 9, 1, 1, 1},
      {636, 3, 0, 1, 9, 1, 1, 0}, {650, 3, 0, 1, 9, 1, 1, 0},  // no base stored before 671
      {670, 3, 0, 1, 9, 1, 1, 0}, {671, 3, 2, 1, 9, 1, 1, 0},
  };
  for (const Case& c : cases) {
    cEdShot in = s;
    in.m_nMoveType = static_cast<int8_t>(c.moveType);
    // Stored as 1 in each case, so the 0 expected at 211 for type 3 shows that the stored flag is
    // overridden.
    in.m_bScrollSync = 1;
    cEdShot back;
    ASSERT_EQ(LoadAt(c.version, back, ShotBytes(c.version, in).s), 1) << c.version;
    EXPECT_EQ(back.m_nFormBase, c.formBase) << c.version;
    EXPECT_EQ(back.m_bMirrorAngle, c.mirrorAngle) << c.version;
    EXPECT_EQ(back.m_nShotOptG, c.optG) << c.version;
    EXPECT_EQ(back.m_bScrollSync, c.scrollSync) << c.version;
    EXPECT_EQ(back.m_bAccel, c.accel) << c.version;
    EXPECT_EQ(back.m_bPassBlockCharas, c.passBlockCharas) << c.version;
    // Without the flag in the file, the acceleration value is absent too and must read as 0.
    EXPECT_EQ(back.m_nAccel, c.accel ? s.m_nAccel : 0) << c.version;
    // Power and palette number lie behind the optional fields, so a wrong field count or width
    // earlier in the record would spoil them.
    EXPECT_EQ(back.m_nPower, s.m_nPower) << c.version;
    EXPECT_EQ(back.m_nPaletteNo, s.m_nPaletteNo) << c.version;
    // DistinctShot sets this to 6, but the versions tried here are all below 767 and do not store
    // it.
    EXPECT_EQ(back.m_nAimTarget, 0) << c.version;  // from 767
  }
}

TEST_F(ShotRecords, ValidationMendsScaleAndHitEffect) {
  // Zero and negative scales both become 1 during loading, without a separate call to Validate.
  for (int8_t scale : {0, -2}) {
    cEdShot s = DistinctShot();
    s.m_nScale = scale;
    cEdShot back;
    ASSERT_EQ(LoadBytes(back, Bytes().i32(881).raw(ShotBytes(881, s).s).s), 1);
    // The cast makes a failure print a number; an int8_t would be streamed as a character.
    EXPECT_EQ(back.m_nScale, 1) << int(scale);
  }
  cEdShot s;
  s.m_nScale = 3;
  // 19 is the last valid index with 20 effects, so it must stay, while 20 and -1 fall outside and
  // become 0.
  s.m_nHitEffect = 19;
  s.Validate();
  EXPECT_EQ(s.m_nScale, 3);
  EXPECT_EQ(s.m_nHitEffect, 19);
  s.m_nHitEffect = 20;  // the database holds 20 effects
  s.Validate();
  EXPECT_EQ(s.m_nHitEffect, 0);
  s.m_nHitEffect = -1;
  s.Validate();
  EXPECT_EQ(s.m_nHitEffect, 0);
}

TEST_F(ShotRecords, OffsetsStepPerRepetitionAndMirrorFacingRight) {
  cEdShot s;
  s.m_nOffsetX = 8;
  s.m_nOffsetXStep = 4;
  s.m_bMirrorOffsetX = 1;
  // The step is added per repetition before the sign is changed: -(8 + 1 * 4) = -12 below. With
  // the second argument 0 the sum keeps its sign.
  EXPECT_EQ(s.CalcOffsetX(0, 1), -8);
  EXPECT_EQ(s.CalcOffsetX(1, 1), -12);
  EXPECT_EQ(s.CalcOffsetX(0, 0), 8);
  EXPECT_EQ(s.CalcOffsetX(1, 0), 12);
  s.m_nOffsetY = -3;
  s.m_nOffsetYStep = 2;
  // -3 + 2 * 2 = 1, and setting the flag turns it into -1 for a second argument of 1 only.
  EXPECT_EQ(s.CalcOffsetY(2, 1), 1);  // no mirror for y by default
  s.m_bMirrorOffsetY = 1;
  EXPECT_EQ(s.CalcOffsetY(2, 1), -1);
  EXPECT_EQ(s.CalcOffsetY(2, 0), 1);
}

}  // namespace
