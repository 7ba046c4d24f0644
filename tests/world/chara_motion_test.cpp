#include <gtest/gtest.h>

#include "records/flow_vocab.h"
#include "records/database.h"
#include "world/hero.h"
#include "world/shot.h"
#include "world_fixture.h"

using CharaMotionTest = WorldTest;

TEST_F(CharaMotionTest, JumpSpeedAndTimeFromTheHeight) {
  MakeStage(20, 15, 1, 1.0);
  TestChara& c = MakeChara(500, 500);
  EXPECT_NEAR(c.JumpSpeedForDots(32), -8.5156097709406993, 1e-12);  // (-1 - sqrt(257)) / 2
  EXPECT_EQ(c.JumpSpeedForDots(0), -1);
  EXPECT_EQ(c.JumpSpeedForHeight(2), c.JumpSpeedForDots(32));
  EXPECT_EQ(c.JumpTimeForHeight(0), 1);
  // 4 blocks at N = 1: v = (-1 - sqrt(1 + 8 x 128)) / 2, about -16.5; 17
  // sub-steps to the apex, 17 / 1 / 6 + 1 = 3 tenths.
  EXPECT_EQ(c.JumpTimeForHeight(8), 3);

  // The hero's jump under the project's gravity fix.
  g_WorldOptions.bHeroJumpGravityFix = 1;
  TestChara& hero = MakeChara(500, 500, 16, 24, 0);
  EXPECT_NEAR(hero.JumpSpeedForDots(32), -8.5156097709406993 * (0.99 - 0.025 * 1.0), 1e-12);
  EXPECT_NEAR(c.JumpSpeedForDots(32), -8.5156097709406993, 1e-12);

  // Without gravity a jump time cannot be computed from the apex.
  MakeStage(20, 15, 1, 0.0);
  EXPECT_EQ(MakeChara(500, 500).JumpTimeForHeight(4), 1);
}

TEST_F(CharaMotionTest, LandingAndCeilingMoveToTheBlockBoundaryAndRaiseTheirTriggers) {
  struct Case {
    bool ceiling;
    double y;  // top of a 24-pixel body
    double wantY;
    std::vector<int> triggers;
  } cases[] = {
      {false, 95.0 - 23 + 320, 95.0 - 23 + 320 - 32, {TRIGGER_HIT_BLOCK, TRIGGER_BLOCK_VERTICAL, TRIGGER_BLOCK_BELOW}},
      {false, 64.0 - 23 + 320, 64.0 - 23 + 320 - 1, {TRIGGER_HIT_BLOCK, TRIGGER_BLOCK_VERTICAL, TRIGGER_BLOCK_BELOW}},
      {true, 64.0 + 320, 64.0 + 320 + 32, {TRIGGER_HIT_BLOCK, TRIGGER_BLOCK_VERTICAL, TRIGGER_BLOCK_ABOVE}},
      {true, 70.0 + 320, 70.0 + 320 + 26, {TRIGGER_HIT_BLOCK, TRIGGER_BLOCK_VERTICAL, TRIGGER_BLOCK_ABOVE}},
  };
  for (const Case& c : cases) {
    TestChara& ch = MakeChara(500, c.y);
    ch.m_dVY = 3;
    ch.m_dInertiaY = 1;
    ch.m_bJumping = ch.m_bJumped = ch.m_bKnockedBack = ch.m_bJumpBlocked = 1;
    ch.m_bFloorContact = 5;
    if (c.ceiling)
      ch.HitCeiling();
    else
      ch.Land();
    EXPECT_EQ(ch.m_rcBody.top, c.wantY) << c.y;
    EXPECT_EQ(ch.m_rcBody.bottom, c.wantY + 23);
    EXPECT_EQ(ch.m_dVY, 0);
    EXPECT_EQ(ch.m_dInertiaY, 0);
    EXPECT_EQ(TakeTriggers(&ch), c.triggers);
    if (c.ceiling) {
      EXPECT_EQ(ch.m_bHitTop, 1);
      EXPECT_EQ(ch.m_bJumpBlocked, 1);
      EXPECT_EQ(ch.m_bJumped, 1);
    } else {
      EXPECT_EQ(ch.m_bHitBottom, 1);
      EXPECT_EQ(ch.m_bInAir + ch.m_bJumping + ch.m_bJumped + ch.m_bKnockedBack + ch.m_bFloorContact, 0);
      EXPECT_EQ(ch.m_bJumpBlocked, 0);  // a computer chara's landing clears it
    }
  }
  // The hero keeps its jump block through a landing.
  TestChara& hero = MakeChara(500, 95.0 - 23 + 320, 16, 24, 0);
  hero.m_bJumpBlocked = 1;
  hero.Land();
  EXPECT_EQ(hero.m_bJumpBlocked, 1);
}

TEST_F(CharaMotionTest, HitPointsStayWithinZeroAndTheMaximum) {
  struct Case {
    int hp, delta, force, invincible;
    int wantHp, result;
    double gaugeChange;
    int gaugeCountdown;
  } cases[] = {
      {90, 30, 0, 0, 100, 0, 5.0, 120},  // a gain is cut to what is missing
      {90, -5, 0, 1, 90, 0, 0, 0},       // the invincible flag blocks a loss
      {90, -5, 1, 1, 85, 0, -2.5, 120},  // unless forced
      {90, 5, 0, 1, 95, 0, 2.5, 120},    // a gain is never blocked
      {10, -20, 0, 0, 0, 1, 0, 0},       // at 0: result 1 and no gauge
      {90, 0, 0, 0, 90, 0, 0, 0},
  };
  for (const Case& c : cases) {
    TestChara& ch = MakeChara(500, 500);
    ch.m_Def.m_MaxHP = 100;
    ch.m_Def.m_Invincible = static_cast<int8_t>(c.invincible);
    ch.m_nHP = c.hp;
    EXPECT_EQ(ch.ChangeHP(c.delta, c.force, 1), c.result) << c.hp << " " << c.delta;
    EXPECT_EQ(ch.m_nHP, c.wantHp) << c.hp << " " << c.delta;
    EXPECT_DOUBLE_EQ(ch.m_HPGauge.dChange, c.gaugeChange) << c.hp << " " << c.delta;
    EXPECT_EQ(ch.m_HPGauge.nCountdown, c.gaugeCountdown) << c.hp << " " << c.delta;
    if (c.gaugeCountdown) {
      EXPECT_EQ(ch.m_HPGauge.nBar, c.wantHp * 50 / 100);
      EXPECT_DOUBLE_EQ(ch.m_HPGauge.dStep, c.gaugeChange / 60);
    }
  }
  // SP has no invincibility and no result.
  TestChara& ch = MakeChara(500, 500);
  ch.m_Def.m_MaxSP = 50;
  ch.m_nSP = 40;
  ch.ChangeSP(25, 0);
  EXPECT_EQ(ch.m_nSP, 50);
  ch.ChangeSP(-80, 1);
  EXPECT_EQ(ch.m_nSP, 0);
  EXPECT_DOUBLE_EQ(ch.m_SPGauge.dChange, -50.0);  // the 50 it held, not 80
}

TEST_F(CharaMotionTest, ImpactIsWeakenedByTheResistanceAndStopsOpposingMotion) {
  struct Case {
    int imp, resist;
    int strength;  // what reaches the knock-back
  } cases[] = {{3, 5, 0}, {-25, 0, -20}, {25, 3, 20}, {-8, 3, -5}};
  for (const Case& c : cases) {
    TestChara& ch = MakeChara(500, 500);
    ch.m_Def.m_ImpactResist = static_cast<int8_t>(c.resist);
    ch.ApplyImpact(static_cast<int8_t>(c.imp), 1, 0);
    double vx = 0, vy = 0;
    ch.KnockbackVelocity(vx, vy, c.strength, 1, 0);
    EXPECT_EQ(ch.m_dKnockbackVX, vx) << c.imp;
    EXPECT_EQ(ch.m_bKnockedBack, 1) << c.imp;  // also when nothing is left of it
  }
  // A carried velocity against the blow is stopped; one along it stays.
  TestChara& ch = MakeChara(500, 500);
  ch.m_dInertiaX = 2;
  ch.m_dInertiaY = 1;
  ch.m_dVY = 3;
  ch.ApplyImpact(4, -1, -1);
  EXPECT_EQ(ch.m_dInertiaX, 0);
  EXPECT_EQ(ch.m_dInertiaY, 0);
  EXPECT_EQ(ch.m_dVY, 0);
  TestChara& along = MakeChara(500, 500);
  along.m_dInertiaX = -2;
  along.ApplyImpact(4, -1, 0);
  EXPECT_EQ(along.m_dInertiaX, -2);
}

TEST_F(CharaMotionTest, ImpactDirectionOfAnAttacker) {
  MakeStage(20, 15, 1, 0.5);
  TestChara& victim = MakeChara(500, 500);
  TestChara& attacker = MakeChara(500, 500);
  attacker.m_Def.m_Impact = 4;
  attacker.m_dVX = 2;
  attacker.m_dVY = 3.9;  // below 8 x N x g = 4: a walking attacker's fall does not count
  victim.ImpactFromChara(&attacker);
  EXPECT_GT(victim.m_dKnockbackVX, 0);
  EXPECT_EQ(victim.m_dKnockbackVY, 0);
  attacker.m_dVY = 4;
  victim.ImpactFromChara(&attacker);
  EXPECT_GT(victim.m_dKnockbackVY, 0);

  // A shot that stands still pushes along its facing.
  cShot shot;
  shot.m_EdShot.m_nImpact = 2;
  shot.m_nFacing = 0;
  TestChara& hit = MakeChara(500, 500);
  hit.ImpactFromShot(&shot);
  EXPECT_LT(hit.m_dKnockbackVX, 0);
  EXPECT_EQ(hit.m_dKnockbackVY, 0);
}

TEST_F(CharaMotionTest, KnockbackDecaysByOneNthPerSubStepToZero) {
  MakeStage(20, 15, 2);
  TestChara& ch = MakeChara(500, 500);
  ch.m_dKnockbackVX = 0.7;
  ch.m_dKnockbackVY = -0.5;
  ch.DecayKnockbackX();
  ch.DecayKnockbackY();
  EXPECT_NEAR(ch.m_dKnockbackVX, 0.2, 1e-12);
  EXPECT_EQ(ch.m_dKnockbackVY, 0);
  ch.DecayKnockbackX();
  EXPECT_EQ(ch.m_dKnockbackVX, 0);
}

TEST_F(CharaMotionTest, VerticalKnockbackByFlyingStateGroundAndChange) {
  struct Case {
    int flying, onChara, always;
    double prev, kb, vy;
    double wantVY, wantKB;
  } cases[] = {
      {1, 0, 0, 0, 2, 1, 3, 2},     // flying: added
      {0, 1, 0, 0, 2, 1, 1, 0},     // falling onto something it stands on: ends
      {0, 0, 0, 0, -3, 1, -2, -3},  // 1/N >= prev - vy: vy - prev + kb
      {0, 0, 0, 3, -3, 1, 1, -3},   // the change is too large: vy stays
      {0, 0, 1, 3, -3, 1, -5, -3},  // unless the project always applies it
  };
  for (const Case& c : cases) {
    TestChara& ch = MakeChara(500, 500, 16, 24, 1, c.flying ? MOVEMODE_FLY_STOP : MOVEMODE_WALK);
    g_WorldOptions.bAlwaysApplyKnockbackY = c.always;
    ch.m_bOnChara = c.onChara;
    ch.m_dPrevKnockbackVY = c.prev;
    ch.m_dKnockbackVY = c.kb;
    ch.m_dVY = c.vy;
    ch.ApplyKnockbackY();
    EXPECT_EQ(ch.m_dVY, c.wantVY) << c.flying << c.onChara << c.always << c.prev;
    EXPECT_EQ(ch.m_dKnockbackVY, c.wantKB);
    EXPECT_EQ(ch.m_dPrevKnockbackVY, c.wantKB);
  }
}

TEST_F(CharaMotionTest, GiantSizeAnchorsTheCellOrTheBodyBottom) {
  struct Case {
    int byProject, hitBottom, flag;
    double drop;  // y moves up by this much from scale 1 to 3
  } cases[] = {
      {0, 0, 1, 48},  // rule A: 2 x (32 - 8)
      {0, 0, 0, 40},  // rule B: 2 x 20
      {1, 0, 0, 48},
      {1, 1, 1, 40},
  };
  for (const Case& c : cases) {
    g_WorldOptions.bGiantAnchorByProject = c.byProject;
    g_WorldOptions.bGiantAnchorHitBottom = c.hitBottom;
    TestChara& ch = MakeChara(500, 600, 16, 20);
    ch.m_nBaseFrameY = 8;
    ch.AdjustScalePosition(3, 1, c.flag);
    EXPECT_EQ(ch.m_rcBody.top, 600 - c.drop) << c.byProject << c.hitBottom << c.flag;
  }
}

TEST_F(CharaMotionTest, GravityIsHeldByFlightRidingMovesAndUpwardKnockback) {
  MakeStage(20, 15, 2, 1.0);  // 0.25 per sub-step
  struct Case {
    int flying, onChara, hold;
    double kb, want;
  } cases[] = {{0, 0, 0, 0, 0.25}, {1, 0, 0, 0, 0},  {0, 1, 0, 0, 0},
               {0, 0, 1, 0, 0},    {0, 0, 0, -1, 0}, {0, 0, 0, 1, 0.25}};
  for (const Case& c : cases) {
    TestChara& ch = MakeChara(500, 500, 16, 24, 1, c.flying ? MOVEMODE_FLY_STOP : MOVEMODE_WALK);
    ch.m_bOnChara = c.onChara;
    ch.m_bHoldGravity = c.hold;
    ch.m_dKnockbackVY = c.kb;
    ch.ApplyCharaGravity();
    EXPECT_EQ(ch.m_dVY, c.want);
  }
}

TEST_F(CharaMotionTest, BodyBoxAndTilePlacement) {
  TestChara& ch = MakeChara(0, 0, 20, 24);  // graphic offset (6, 8)
  ch.SetBodyBox(1, 20, 28);
  EXPECT_EQ(ch.m_BodyRect.nOffsetX, 16 - 6 - 10);
  EXPECT_EQ(ch.m_BodyRect.nOffsetY, 32 - 8 - 28);
  ch.SetBodyBox(0, 21, 13);
  EXPECT_EQ(ch.m_BodyRect.nOffsetX, 16 - 6 - 10);
  EXPECT_EQ(ch.m_BodyRect.nOffsetY, 16 - 8 - 6);
  EXPECT_EQ(ch.m_BodyRect.nBaseWidth, 21);

  ch.SetCellPos(2, 3);
  EXPECT_EQ(ch.m_rcBody.left, (2 + 10) * 32 + 6 + 0.5);
  EXPECT_EQ(ch.m_rcBody.top, (3 + 10) * 32 + 8);
  EXPECT_EQ(ch.m_rcTile.left, 12);
}

TEST_F(CharaMotionTest, UnlinkClearsEveryLinkInBothDirections) {
  TestChara& a = MakeChara(500, 500);
  TestChara& b = MakeChara(500, 500);
  TestChara& child = MakeChara(500, 500);
  // b targets a in slot 2; child was summoned by a; a shot of a aims at b.
  b.m_Targets[2] = &a;
  a.AddBackLink(&b, 2);
  child.LinkToParent(&a);
  cShot shot;
  shot.m_pOwner = &a;
  shot.m_pTarget = &b;
  a.AddShotLink(&shot, kLinkParent);
  b.AddShotLink(&shot, 0);
  EXPECT_EQ(child.m_lpParent, &a);
  ASSERT_EQ(a.m_BackLinks.size(), 2u);

  a.Unlink();
  EXPECT_EQ(b.m_Targets[2], nullptr);
  EXPECT_EQ(child.m_lpParent, nullptr);
  EXPECT_EQ(shot.m_pOwner, nullptr);
  EXPECT_EQ(shot.m_pTarget, &b);
  EXPECT_TRUE(a.m_BackLinks.empty());
  EXPECT_TRUE(a.m_ShotLinks.empty());

  // The shot's own unlink leaves nothing behind in b.
  shot.Unlink();
  EXPECT_TRUE(b.m_ShotLinks.empty());
  // Nor does a shot that is destroyed while it aims at b.
  {
    cShot gone;
    gone.m_pTarget = &b;
    b.AddShotLink(&gone, 0);
  }
  EXPECT_TRUE(b.m_ShotLinks.empty());

  // A chara that goes away leaves no pointer to itself in its target.
  {
    TestChara& c = MakeChara(500, 500);
    c.m_Targets[1] = &b;
    b.AddBackLink(&c, 1);
    charas.pop_back();
  }
  EXPECT_TRUE(b.m_BackLinks.empty());
}

TEST_F(CharaMotionTest, ResetTakesTheDefinitionAndBuildsTheAnimationsFromItsSet) {
  MakeStage(20, 15, 2);
  cAnimeSet set;
  set.m_Animes.resize(2);
  set.m_Animes[0].m_Frames.resize(2);
  set.m_Animes[0].m_Frames[0].m_nCell = 3;
  set.m_Animes[0].m_Frames[0].m_nDuration = 2;
  set.m_Animes[0].m_Frames[1].m_nCell = 4;
  set.m_Animes[0].m_Frames[1].m_nDuration = 1;
  set.m_Animes[1].m_Frames.resize(1);
  const size_t sets = g_Database.m_AnimeSets.size();
  g_Database.m_AnimeSets.push_back(set);

  cCharaDef def;
  def.m_MaxHP = 40;
  def.m_MaxSP = 7;
  def.m_Stop = 50;
  def.m_Sight = 3;
  def.m_ScrollSync = 1;
  def.m_AnimeSet = static_cast<int16_t>(sets);
  TestChara& ch = MakeChara(500, 500);
  ch.m_Targets[0] = &ch;
  ch.m_bDead = 1;
  ch.Reset(&def, 12.5, 34.5, 2);
  EXPECT_EQ(ch.m_nHP, 40);
  EXPECT_EQ(ch.m_nSP, 7);
  EXPECT_EQ(ch.m_nSpawnNo, 2);
  EXPECT_EQ(ch.m_dStartX, 12.5);
  EXPECT_EQ(ch.m_nSightDots, 48);
  EXPECT_DOUBLE_EQ(ch.m_dFriction, 50 * 0.01 / 4);
  EXPECT_EQ(ch.m_bScrollSync, 1);
  EXPECT_EQ(ch.m_nWallSide, -1);
  EXPECT_EQ(ch.m_bInAir, 1);
  EXPECT_EQ(ch.m_bDead, 0);
  EXPECT_EQ(ch.m_Targets, cVector<cChara*>(4, nullptr));
  EXPECT_EQ(ch.m_Vars.size(), 9u);
  ASSERT_EQ(ch.m_Anime.m_Anims.size(), 2u);
  const AnimSteps& steps = ch.m_Anime.m_Anims[0];
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].value, 3);
  EXPECT_EQ(steps[0].duration, 12);
  EXPECT_EQ(steps[0].lock, 1);
  EXPECT_EQ(steps[1].duration, 6);
  EXPECT_EQ(steps[2].value, -2);  // loops
  // Asking for the same set again without force keeps the sequence running.
  ch.m_Anime.m_nTick = 5;
  ch.SetBasicAnimeSet(static_cast<int16_t>(sets), 0);
  EXPECT_EQ(ch.m_Anime.m_nTick, 5);
  g_Database.m_AnimeSets.resize(sets);
}

TEST_F(CharaMotionTest, LinkToParentTargetsTheHeroAndLinksBack) {
  cHero& hero = g_Heroes.emplace_back();
  TestChara& parent = MakeChara(500, 500);
  TestChara& child = MakeChara(500, 500);
  child.LinkToParent(&parent);
  child.LinkToParent(&parent);  // once only
  EXPECT_EQ(child.m_Targets[0], &hero);
  EXPECT_EQ(child.m_lpParent, &parent);
  EXPECT_EQ(hero.m_BackLinks.size(), 1u);
  EXPECT_EQ(parent.m_BackLinks, cVector<CHARALINK>(1, CHARALINK{&child, kLinkParent}));
  g_Heroes.clear();  // its unlink clears the child's target
  EXPECT_EQ(child.m_Targets[0], nullptr);
}
