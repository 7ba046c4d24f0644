#include <cmath>

#include "chara_fixture.h"

namespace {

class HeroTest : public CharaTest {
 protected:
  // A floor along row 10 of a 20 x 15 stage; the hero stands on it.
  cHero& HeroOnFloor(const cCharaDef& def) {
    for (int bx = 0; bx < 20; ++bx) PutBlock(bx, 10);
    cHero& hero = MakeHero(def, 3, 9);
    for (int i = 0; i < 3; ++i) HeroFrame(hero);  // settles on the floor
    return hero;
  }
};

TEST_F(HeroTest, BodyBoxAndHitRectanglesComeFromTheStageHeroSettings) {
  struct Case {
    int w, h, bottom, offX, offY;
  } cases[] = {{20, 28, 1, 6, 4}, {20, 28, 0, 6, 2}, {16, 24, 1, 8, 8}, {15, 9, 0, 8, 11}};
  for (const Case& c : cases) {
    g_Stage.m_nHeroBodyW = c.w;
    g_Stage.m_nHeroBodyH = c.h;
    g_Stage.m_bHeroBodyBottom = c.bottom;
    cHero& hero = MakeHero(Def(), 3, 5);
    EXPECT_EQ(hero.m_nFrameX, c.offX) << c.w << "x" << c.h << " bottom " << c.bottom;
    EXPECT_EQ(hero.m_nFrameY, c.offY) << c.w << "x" << c.h << " bottom " << c.bottom;
    EXPECT_EQ(hero.m_nWidth, c.w);
    EXPECT_EQ(hero.m_rcBody.right, hero.m_rcBody.left + c.w - 1);
    g_Heroes.clear();
  }

  // Walking 20 x 28 bottom-aligned: the body-hit rectangle is the walking
  // size on the cell's bottom, the shot and item boxes are centred on the
  // cell; every rectangle follows the body box's truncated position.
  g_Stage.m_nHeroBodyW = 20;
  g_Stage.m_nHeroBodyH = 28;
  g_Stage.m_bHeroBodyBottom = 1;
  g_Stage.m_nHeroSizeW = 12;
  g_Stage.m_nHeroSizeH = 20;
  g_Stage.m_nHeroShotHitW = 10;
  g_Stage.m_nHeroShotHitH = 10;
  g_Stage.m_nItemW = 30;
  g_Stage.m_nItemH = 30;
  cHero& hero = MakeHero(Def(), 3, 5);
  EXPECT_EQ(hero.m_BodyRect.nOffsetX, 16 - 6 - 6);
  EXPECT_EQ(hero.m_BodyRect.nOffsetY, 32 - 4 - 20);
  EXPECT_EQ(hero.m_ShotRect.nOffsetX, 16 - 5 - 6);
  EXPECT_EQ(hero.m_ShotRect.nOffsetY, 16 - 5 - 4);
  EXPECT_EQ(hero.m_ItemRect.nOffsetX, 16 - 15 - 6);
  hero.m_rcBody.left = 500.75;
  hero.m_rcBody.top = 400.5;
  hero.OnMoveX();
  hero.OnMoveY();
  EXPECT_EQ(hero.m_BodyRect.left, 500 + 4);
  EXPECT_EQ(hero.m_BodyRect.right, 500 + 4 + 11);
  EXPECT_EQ(hero.m_ShotRect.top, 400 + 7);
  EXPECT_EQ(hero.m_ItemRect.bottom, 400 + (16 - 15 - 4) + 29);

  // The display list: largest first, equal areas in build order (body box,
  // item, body-hit, shot).
  ASSERT_EQ(hero.m_HitBoxes.size(), 4u);
  const int order[] = {2, 0, 1, 3};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(hero.m_HitBoxes[i].nType, order[i]) << i;
  g_Stage.m_nItemW = g_Stage.m_nItemH = 10;
  hero.SetFlying(MOVEMODE_WALK, 0, 0, 0);
  const int tie[] = {0, 1, 2, 3};  // item and shot both 100: item first
  for (int i = 0; i < 4; ++i) EXPECT_EQ(hero.m_HitBoxes[i].nType, tie[i]) << i;
}

TEST_F(HeroTest, FlyingModesChangeTheBodyTheAirStateAndTheVelocities) {
  g_Stage.m_nHeroBodyFlyW = 16;
  g_Stage.m_nHeroBodyFlyH = 16;
  g_Stage.m_bHeroBodyFlyBottom = 0;
  cHero& hero = HeroOnFloor(Def());
  ASSERT_EQ(hero.m_bInAir, 0);
  hero.m_dInertiaX = 2;

  hero.SetFlying(MOVEMODE_FLY_STOP, 0, 1, 1);
  EXPECT_EQ(hero.m_bFlying, 1);
  EXPECT_EQ(hero.m_bInAir, 1);
  EXPECT_EQ(hero.m_bFloorContact, 8);
  EXPECT_EQ(hero.m_nScaleSettle, 2);
  EXPECT_EQ(hero.m_bModeHold, 1);
  EXPECT_EQ(hero.m_bModeHoldRestore, 1);
  EXPECT_EQ(hero.m_nHeight, 16);
  EXPECT_EQ(hero.m_nFrameY, 8);
  EXPECT_EQ(hero.m_dInertiaX, 2);  // taking off keeps the motion

  // The held position is put back once while the scale settles.
  const DRect held = hero.m_ModeHoldPos;
  hero.m_rcBody.left += 40;
  EXPECT_EQ(hero.HoldModeChangePosition(), 1);
  EXPECT_EQ(hero.m_rcBody.left, held.left);
  hero.m_rcBody.left += 40;
  EXPECT_EQ(hero.HoldModeChangePosition(), 1);
  EXPECT_EQ(hero.m_rcBody.left, held.left + 40);

  // Landing from flight stops every motion.
  hero.m_dVX = hero.m_dVY = hero.m_dInertiaY = 1;
  hero.SetFlying(MOVEMODE_WALK, 0, 0, 0);
  EXPECT_EQ(hero.m_bFlying, 0);
  EXPECT_EQ(hero.m_dVX, 0);
  EXPECT_EQ(hero.m_dVY, 0);
  EXPECT_EQ(hero.m_dInertiaX, 0);
  EXPECT_EQ(hero.m_dInertiaY, 0);
  EXPECT_EQ(hero.m_nHeight, 24);

  // With the project option a hero that takes off keeps its ground.
  g_WorldOptions.bFlyKeepsGround = 1;
  hero.m_bInAir = 0;
  hero.SetFlying(MOVEMODE_FLY_PASS, 0, 0, 0);
  EXPECT_EQ(hero.m_bInAir, 0);
}

// N = 1, gravity 0.4 pixels per frame squared, a jump of 2 half blocks
// (32 pixels): initial speed (-g - sqrt(g (g + 8 x 32))) / 2, and the command
// lasts until the apex (3 tenths of a second: 18 sub-steps). Each frame the
// jump runs in the hero's flows, then gravity, then the move.
TEST_F(HeroTest, HoldingTheKeyGivesTheFullJumpAndATapAShortHop) {
  MakeStage(20, 15, 1, 0.4);
  const double g = 0.4;
  struct Run {
    double rise = 0;
    int apexFrame = 0;
    int jumpedAtRelease = 0;
  };
  auto jump = [&](int holdFrames) {
    cHero& hero = HeroOnFloor(Def());
    cFlowItemState& state = GiveJump(hero, 1, 2);
    EXPECT_EQ(state.m_nUseTime, 18);
    const double ground = hero.m_rcBody.top;
    Run run;
    for (int f = 1; f <= 40; ++f) {
      Hold(f <= holdFrames ? 1 : 0);
      const double top = HeroFrame(hero);
      if (ground - top > run.rise) {
        run.rise = ground - top;
        run.apexFrame = f;
      }
      if (f == holdFrames + 1) run.jumpedAtRelease = hero.m_bJumped;
    }
    EXPECT_EQ(TruncToInt(hero.m_rcBody.bottom), CellPixel(10) - 1);  // landed again
    EXPECT_EQ(hero.m_bInAir, 0);
    g_Heroes.clear();
    return run;
  };

  const double v0 = (-g - std::sqrt(g * (g + 8 * 32.0))) / 2;
  // Held: the velocities v0 + k g while they rise.
  double rise = 0;
  int frames = 0;
  for (double v = v0 + g; v < 0; v += g) rise -= v, ++frames;
  const Run full = jump(30);
  EXPECT_NEAR(full.rise, rise, 1e-9);
  EXPECT_NEAR(full.rise, 32, 1);
  EXPECT_EQ(full.apexFrame, frames);
  EXPECT_EQ(frames, 13);

  // Tapped for 2 frames: on frame 3 the release cuts the rising speed to
  // 30% and the jump counts as done.
  const Run tap = jump(2);
  EXPECT_EQ(tap.jumpedAtRelease, 1);
  double v = v0 + g;
  double tapRise = -v;
  v += g;
  tapRise -= v;
  int tapFrames = 2;
  for (v = v * 0.3 + g; v < 0; v += g) tapRise -= v, ++tapFrames;
  EXPECT_NEAR(tap.rise, tapRise, 1e-9);
  EXPECT_LT(tap.rise, full.rise / 2);
  EXPECT_EQ(tap.apexFrame, tapFrames);
}

// Held for the command's hold time while still rising, the jump is
// established: a later release no longer cuts it.
TEST_F(HeroTest, AJumpHeldForTheHoldTimeIsEstablished) {
  MakeStage(20, 15, 1, 0.4);
  cHero& hero = HeroOnFloor(Def());
  cFlowItemState& state = GiveJump(hero, 1, 2);
  state.m_nUseTime = 3;
  world.m_lpCurFlowState = &hero.m_FlowStates[0];
  auto jump = [&] {
    hero.m_bJumpedThisUpdate = 0;
    hero.Jump(state);
  };
  Hold(1);
  jump();
  EXPECT_EQ(hero.m_dVY, state.m_dSpeed);
  EXPECT_EQ(hero.m_bJumping, 1);
  hero.m_lpFloorCell = nullptr;  // left the ground
  jump();
  EXPECT_EQ(hero.m_bJumped, 0);
  jump();
  EXPECT_EQ(hero.m_nFloorJumpTime, 3);
  EXPECT_EQ(hero.m_bJumped, 1);
  EXPECT_EQ(hero.m_bJumpReady, 0);
  Hold(0);
  jump();
  EXPECT_EQ(hero.m_dVY, state.m_dSpeed);  // not cut
  EXPECT_EQ(hero.m_nFloorJumpTime, 0);
  EXPECT_EQ(hero.m_bJumpReady, 1);
}

TEST_F(HeroTest, AJumpStartsOnlyInTheFirstFrameOfAPressOnTheGround) {
  MakeStage(20, 15, 1, 0.4);
  // A key pressed in the air and held through the landing starts no jump.
  for (int bx = 0; bx < 20; ++bx) PutBlock(bx, 10);
  cHero& hero = MakeHero(Def(), 3, 5);
  GiveJump(hero, 1, 2);
  Hold(1);
  for (int f = 0; f < 40; ++f) HeroFrame(hero);
  EXPECT_EQ(hero.m_bInAir, 0);
  EXPECT_EQ(hero.m_dVY, 0);
  EXPECT_EQ(TruncToInt(hero.m_rcBody.bottom), CellPixel(10) - 1);
  EXPECT_EQ(hero.m_bJumping, 0);

  // Released and pressed again: it jumps.
  Hold(0);
  HeroFrame(hero);
  GiveJump(hero, 1, 2);
  Hold(1);
  HeroFrame(hero);
  EXPECT_EQ(hero.m_bJumping, 1);
  EXPECT_LT(hero.m_dVY, 0);
}

TEST_F(HeroTest, ANoJumpFloorOnlyResetsTheJump) {
  MakeStage(20, 15, 1, 0.4);
  cHero& hero = HeroOnFloor(Def());
  cFlowItemState& state = GiveJump(hero, 1, 2);
  hero.m_bNoJumpFloor = 1;
  hero.m_nFloorJumpTime = 5;
  hero.m_bJumpReady = 0;
  Hold(1);
  HeroFrame(hero);
  EXPECT_EQ(hero.m_dVY, 0);
  EXPECT_EQ(hero.m_bJumping, 0);
  EXPECT_EQ(hero.m_nFloorJumpTime, 0);
  EXPECT_EQ(hero.m_bJumpReady, 1);
  EXPECT_EQ(state.m_bStarted, 0);
}

// From a block chara the jump waits for the frame's last sub-step; with
// jumping while jumping allowed it leaves 2% faster (1.02 in single
// precision).
TEST_F(HeroTest, AJumpFromABlockCharaLeavesOnTheLastSubStep) {
  for (int allow : {0, 1}) {
    MakeStage(20, 15, 3, 0.4);
    g_WorldOptions.bJumpWhileJumping = allow;
    cHero& hero = MakeHero(Def(), 3, 5);
    cFlowItemState& state = GiveJump(hero, 0, 2);
    hero.m_bInAir = 0;
    hero.m_bOnChara = 1;
    hero.m_dVY = 0;
    world.m_lpCurFlowState = &hero.m_FlowStates[0];
    for (int n = 1; n <= 3; ++n) {
      world.m_nSubStep = n;
      hero.m_bJumpedThisUpdate = 0;
      hero.Jump(state);
      if (n < 3) {
        EXPECT_EQ(hero.m_dVY, 0) << n;
        EXPECT_EQ(hero.m_bOnChara, 1) << n;
        EXPECT_EQ(hero.m_bJumping, allow) << n;
      }
    }
    EXPECT_EQ(hero.m_bOnChara, 0);
    EXPECT_EQ(hero.m_dVY, allow ? state.m_dSpeed * 1.0199999809265137 : state.m_dSpeed);
    EXPECT_EQ(state.m_bStarted, 1);
    g_Heroes.clear();
  }
}

TEST_F(HeroTest, RunningHeightFollowsTheCarriedSpeedBetweenTheTwoSpeeds) {
  cHero& hero = MakeHero(Def(), 3, 5);
  cFlowItemState& state = GiveJump(hero, 2, 8, 40, 10, 4);
  world.m_lpCurFlowState = &hero.m_FlowStates[0];
  struct Case {
    double inertia;
    int height;
  } cases[] = {{0, 4}, {0.5, 4}, {1.0, 4}, {2.0, 6}, {-3.0, 7}, {4.0, 8}, {9.0, 8}};
  for (const Case& c : cases) {
    hero.m_dInertiaX = c.inertia;
    hero.m_bJumpedThisUpdate = 0;
    hero.Jump(state);
    EXPECT_EQ(state.m_dSpeed, hero.JumpSpeedForDots(c.height * 16)) << c.inertia;
  }
}

TEST_F(HeroTest, WalkingHeroFallsOutBelowTheStageAFlyingOneIsHeld) {
  cHero& walker = MakeHero(Def(), 3, 13);
  walker.m_dVY = 6;
  int code = 0;
  for (int i = 0; i < 40 && code == 0; ++i) code = walker.MoveY();
  EXPECT_EQ(code, CLAMPY_FELL_OUT);
  g_Heroes.clear();

  cHero& flyer = MakeHero(Def(MOVEMODE_FLY_PASS), 3, 13);
  for (int i = 0; i < 40; ++i) {
    flyer.m_dVY = 6;
    EXPECT_NE(flyer.MoveY(), CLAMPY_FELL_OUT);
  }
  EXPECT_EQ(flyer.m_rcBody.bottom, world.m_ScrollY.m_nMax - 1);

  // In flight the carried vertical velocity moves the hero, losing the
  // friction each sub-step; a walking hero carries none vertically.
  flyer.m_dFriction = 0.25;
  flyer.m_bFrictionY = 1;
  flyer.m_rcBody.top = CellPixel(5);
  flyer.m_dVY = 0;
  flyer.m_dInertiaY = -1;
  flyer.MoveY();
  EXPECT_EQ(flyer.m_dInertiaY, -0.75);
  EXPECT_EQ(flyer.m_rcBody.top, CellPixel(5) - 0.75);
}

TEST_F(HeroTest, TheViewFollowsTheHeroWithinTheScrollLimits) {
  MakeStage(60, 40);
  cHero& hero = MakeHero(Def(), 30, 20);
  auto viewX = [&] { return hero.m_rcBody.left - (320 - (hero.m_nWidth >> 1)); };
  auto viewY = [&] { return hero.m_rcBody.top - (240 - (hero.m_nHeight >> 1)); };
  EXPECT_EQ(world.m_ScrollX.m_dPos, viewX());
  EXPECT_EQ(world.m_ScrollY.m_dPos, viewY());

  for (int i = 0; i < 10; ++i) {
    hero.m_dVX = 5.5;
    hero.MoveX();
  }
  EXPECT_EQ(world.m_ScrollX.m_dPos, viewX());

  // Near the left edge of the stage the view stops at its minimum, and the
  // walking hero at the stage's edge.
  hero.m_rcBody.left = CellPixel(1);
  hero.ClampX();
  EXPECT_EQ(world.m_ScrollX.m_dPos, world.m_ScrollX.m_nMin);
  for (int i = 0; i < 20; ++i) {
    hero.m_dVX = -5;
    hero.MoveX();
  }
  EXPECT_EQ(hero.m_rcBody.left, world.m_ScrollX.StageMin());

  // An auto-scrolling axis moves by itself: the hero does not move it.
  world.m_ScrollX.SetSpeed(1, 10);
  world.m_ScrollX.m_dPos = 1000;
  hero.m_rcBody.left = CellPixel(30);
  hero.ClampX();
  EXPECT_EQ(world.m_ScrollX.m_dPos, 1000);
}

TEST_F(HeroTest, CarriedVelocityFrictionAndTheSpeedFloor) {
  MakeStage(40, 15, 2);
  cCharaDef def = Def();
  def.m_Stop = 40;  // friction 40 x 0.01 / N^2 = 0.1 per sub-step
  cHero& hero = MakeHero(def, 10, 5);
  const double x0 = hero.m_rcBody.left;
  hero.m_dInertiaX = 1.0;
  hero.m_bFrictionX = 1;
  hero.m_dVX = 0;
  EXPECT_EQ(hero.MoveX(), 0);
  EXPECT_DOUBLE_EQ(hero.m_dInertiaX, 0.9);
  EXPECT_DOUBLE_EQ(hero.m_rcBody.left, x0 + 0.9);

  // A speed floor of 50%: the carried velocity loses 4 / N / N / 60 x 0.5
  // more per sub-step, and never turns.
  hero.m_nFloorMode = FLOORKIND_SPEED;
  hero.m_nFloorTimer = 2;
  hero.m_dFloorAmount = 0.5;
  hero.m_bFrictionX = 0;
  hero.m_dVX = 0;
  hero.MoveX();
  EXPECT_DOUBLE_EQ(hero.m_dInertiaX, 0.9 - 4.0 / 2 / 2 / 60 * 0.5);
  hero.m_dInertiaX = -0.001;
  hero.MoveX();
  EXPECT_EQ(hero.m_dInertiaX, 0);
  // A floor above 100% drives it on.
  hero.m_dFloorAmount = 2.0;
  hero.m_dInertiaX = -0.5;
  hero.MoveX();
  EXPECT_DOUBLE_EQ(hero.m_dInertiaX, -0.5 - 4.0 / 2 / 2 / 60);

  // A knock-back replaces the motion of the sub-step.
  hero.m_dKnockbackVX = -2;
  hero.m_dVX = 5;
  const double x1 = hero.m_rcBody.left;
  hero.MoveX();
  EXPECT_DOUBLE_EQ(hero.m_rcBody.left, x1 - 2);
}

TEST_F(HeroTest, TheFlowRunResetsTheUpdateAndPicksTheBasicAnimation) {
  cHero& hero = HeroOnFloor(Def());
  hero.m_dVX = 3;
  hero.m_dVY = 1.5;
  hero.m_bHoldGravity = hero.m_bHidden = 1;
  hero.m_bFrictionX = 0;
  hero.m_nFloorJumpTime = 7;
  hero.m_bJumpReady = 0;
  EXPECT_EQ(hero.RunFlows(0), 0);
  EXPECT_EQ(hero.m_dVX, 0);
  EXPECT_EQ(hero.m_dVY, 1.5);  // a walking hero keeps its fall
  EXPECT_EQ(hero.m_bHoldGravity, 0);
  EXPECT_EQ(hero.m_bHidden, 0);
  EXPECT_EQ(hero.m_bFrictionX, 1);
  EXPECT_EQ(hero.m_nFloorJumpTime, 0);  // no jump ran: the key counts as released
  EXPECT_EQ(hero.m_bJumpReady, 1);
  EXPECT_EQ(hero.m_nHeroFrameCount, 1 + 3 * 1);
  EXPECT_EQ(hero.m_Anime.m_nAnim, 0);

  // Moving with the auto-scroll; flying: the fly animation.
  world.m_ScrollX.SetSpeed(1, 20);
  world.m_ScrollX.m_bAtBound = 0;
  hero.m_bScrollSync = 1;
  hero.SetFlying(MOVEMODE_FLY_STOP, 0, 0, 0);
  hero.RunFlows(0);
  EXPECT_DOUBLE_EQ(hero.m_dVX, 2.0);
  EXPECT_EQ(hero.m_dVY, 0);
  EXPECT_EQ(hero.m_Anime.m_nAnim, 2);
  // A requested animation wins.
  hero.m_dInertiaX = 1;
  hero.RunFlows(0);
  EXPECT_EQ(hero.m_Anime.m_nAnim, 2);  // carried velocity: unchanged

  hero.m_nHP = 0;
  EXPECT_EQ(hero.RunFlows(0), 1);
}

TEST_F(HeroTest, TouchingListAndPopUps) {
  cHero& hero = MakeHero(Def(), 3, 5);
  hero.m_TouchingItems = {4, 7, 4};
  EXPECT_EQ(hero.IsNotTouching(4), 0);
  EXPECT_EQ(hero.IsNotTouching(5), 1);
  hero.RemoveTouching(4);
  EXPECT_EQ(hero.m_TouchingItems, (std::list<int32_t>{7}));

  hero.PopupText(2, 15, 3);
  ASSERT_EQ(world.m_Texts.size(), 1u);
  const cText& text = world.m_Texts.back();
  EXPECT_EQ(text.nKind, 2);
  EXPECT_EQ(text.nValue1, 2);
  EXPECT_EQ(text.nValue2, 15);
  EXPECT_EQ(text.nValue3, 3);
  EXPECT_EQ(text.nDuration, 30);
  EXPECT_EQ(text.nFollowSerial, hero.m_nSerial);

  // Item commands on a hero whose HP is gone: a miss.
  cFlowItems none;
  EXPECT_EQ(hero.RunItemCommands(none), PLAYRESULT_NONE);
  hero.m_nHP = 0;
  EXPECT_EQ(hero.RunItemCommands(none), PLAYRESULT_MISS);
}

}  // namespace
