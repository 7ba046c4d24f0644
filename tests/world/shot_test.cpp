#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "records/system_data.h"
#include "shot_fixture.h"

TEST_F(ShotTest, LifeAndRangeEndOrStopTheFlight) {
  struct Case {
    int hitLevel;
    int lifeOn, life;
    int rangeOn, range, stop;
    double speed;  // pixels per frame, to the right
    int alive;     // sub-steps before the shot ends (or stops)
    double moved;  // pixels flown by then
  } cases[] = {
      {1, 1, 0, 0, 0, 0, 4, 0, 0},    // life 0 ends in the first sub-step
      {3, 1, 2, 0, 0, 0, 4, 36, 48},  // 2 tenths at N = 3: 36 sub-steps
      {1, 0, 0, 1, 4, 0, 4, 12, 48},  // 4 hbl minus the width 16: 48 pixels at 4 a frame
      {2, 0, 0, 1, 0, 0, 3, 2, 3},    // a range under the width: N sub-steps
      {2, 0, 0, 1, 0, 1, 3, 2, 3},    // ... and then it stands still
      {4, 0, 0, 1, 2, 0, 40, 4, 16},  // too fast: slowed to cover 16 pixels in one frame
      {4, 0, 0, 1, 2, 1, 40, 4, 16},
  };
  for (const Case& c : cases) {
    MakeStage(20, 15, c.hitLevel);
    View(320, 320);
    cChara& shooter = Computer(400, 400);
    cEdShot e = Params();
    e.m_bLife = static_cast<int8_t>(c.lifeOn);
    e.m_bRange = static_cast<int8_t>(c.rangeOn);
    e.m_bStopAtRange = static_cast<int8_t>(c.stop);
    cShot& s = Fire(shooter, e, Request(480, 480, c.speed, 0, c.range, c.life));
    if (c.stop) {
      for (int i = 0; i < c.alive + 20; ++i) world.StepShots(0);
      EXPECT_FALSE(s.m_bRemoved);
      EXPECT_NEAR(s.X() - 480, c.moved, 1e-9) << c.range;
      EXPECT_EQ(s.m_dBaseVX, 0);
      EXPECT_EQ(s.m_dVX, 0);
      EXPECT_EQ(s.m_EdShot.m_nMoveType, 0);
    } else {
      double x = s.X();
      // The position before the sub-step that ends it.
      int n = 0;
      while (n < 1000) {
        x = s.X();
        world.StepShots(0);
        if (s.m_bRemoved) break;
        ++n;
      }
      EXPECT_EQ(n, c.alive) << c.hitLevel << " " << c.life << " " << c.range;
      EXPECT_NEAR(x - 480, c.moved, 1e-9) << c.range;
    }
    world.m_Shots.clear();
    for (auto& g : world.m_GroupShots) g.clear();
  }
}

TEST_F(ShotTest, SetupTakesFacingSizeGroupAndHitBoxFromTheShooter) {
  g_Stage.m_nShotW = 10;
  g_Stage.m_nShotH = 6;
  g_Stage.m_nEnemyShotW = 20;
  g_Stage.m_nEnemyShotH = 24;
  cChara& hero = Hero(400, 400, 1);
  cChara& enemy = Computer(500, 400, 5, 0);

  cEdShot e = Params();
  cShot& a = Fire(hero, e, Request(480, 480, -3, 0));
  EXPECT_EQ(a.m_nFacing, 0);  // from the velocity
  EXPECT_EQ(a.m_nGroup, 2);
  EXPECT_EQ(a.m_rcHit.nOffsetX, 3);
  EXPECT_EQ(a.m_rcHit.nOffsetY, 5);
  EXPECT_EQ(a.m_rcHit.left, 483);
  EXPECT_EQ(a.m_rcHit.right, 492);
  EXPECT_EQ(a.m_rcHit.bottom, 490);
  EXPECT_EQ(a.m_nOperator, 0);
  EXPECT_EQ(a.m_dBaseVX, -3);

  e.m_bOwnerGroup = 1;
  e.m_nScale = 2;
  cShot& b = Fire(enemy, e, Request(480, 480, 0, 2));
  EXPECT_EQ(b.m_nFacing, 0);  // vx 0: the shooter's facing
  EXPECT_EQ(b.m_nGroup, 5);
  EXPECT_EQ(b.m_EdShot.m_nGroup, 5);
  EXPECT_EQ(world.m_GroupShots[5].back(), &b);
  EXPECT_EQ(b.m_nWidth, 32);
  EXPECT_EQ(b.m_rcHit.nWidth, 40);
  EXPECT_EQ(b.m_rcHit.nOffsetX, -4);
  EXPECT_EQ(b.m_rcHit.nOffsetY, -8);
  EXPECT_EQ(b.m_nOperator, 1);
  EXPECT_EQ(b.m_nOwnerSerial, enemy.m_nSerial);
}

TEST_F(ShotTest, AccelerationAlongTheFlightActsAgainInTheStep) {
  cChara& shooter = Computer(400, 400);
  cEdShot e = Params();
  e.m_bAccel = 1;
  e.m_nAccel = 600;  // 60 pixels per frame per second: 1 per frame each frame at N = 1
  cShot& s = Fire(shooter, e, Request(480, 480, 3, 4));
  EXPECT_DOUBLE_EQ(s.m_dInertiaX, 0.6);
  EXPECT_DOUBLE_EQ(s.m_dInertiaY, 0.8);
  world.StepShots(0);
  // base 3 + 0.6, then StepX adds the acceleration once more.
  EXPECT_DOUBLE_EQ(s.X(), 480 + 3 + 0.6 + 0.6);
  EXPECT_DOUBLE_EQ(s.Y(), 480 + 4 + 0.8 + 0.8);
  EXPECT_DOUBLE_EQ(s.m_dBaseVX, 3.6);
}

TEST_F(ShotTest, ShotsThatMoveWithTheScrollAreCarriedByIt) {
  world.m_ScrollX.m_dSpeed = 2;
  world.m_ScrollX.m_bAtBound = 0;
  cChara& shooter = Computer(400, 400);
  struct Case {
    int sync, compat, stop;
    double moved;  // after 3 sub-steps
  } cases[] = {{0, 0, 0, 3}, {1, 0, 0, 9}, {1, 1, 0, 3}, {1, 0, 1, 6}, {0, 0, 1, 0}};
  for (const Case& c : cases) {
    g_SystemData.m_bCompat214 = c.compat;
    cEdShot e = Params();
    e.m_bScrollSync = static_cast<int8_t>(c.sync);
    // With stop-at-range: a range under its width, so it stops after 1 sub-step.
    e.m_bRange = static_cast<int8_t>(c.stop);
    e.m_bStopAtRange = static_cast<int8_t>(c.stop);
    cShot& s = Fire(shooter, e, Request(480, 480, 1, 0));
    if (c.stop) world.StepShots(0);
    const double start = s.X();
    for (int i = 0; i < 3; ++i) world.StepShots(0);
    EXPECT_DOUBLE_EQ(s.X() - start, c.moved) << c.sync << c.compat << c.stop;
  }
  g_SystemData.m_bCompat214 = 0;
}

TEST_F(ShotTest, AimingTurnsOnceAfterItsDistance) {
  cChara& shooter = Computer(400, 400);
  cChara& target = Computer(700, 600);
  Target(shooter, 0, target);
  Hero(400, 700);
  for (int kind : {1, 3}) {
    cEdShot e = Params(40);  // 4 pixels a frame
    e.m_nMoveType = static_cast<int8_t>(kind);
    e.m_nMoveParam[0] = 2;  // turns after 2 hbl: 8 sub-steps
    cShot& s = Fire(shooter, e, Request(480, 480, 4, 0));
    for (int i = 0; i < 8; ++i) {
      world.StepShots(0);
      EXPECT_EQ(s.m_dBaseVX, 4);
      EXPECT_EQ(s.m_dBaseVY, 0);
    }
    world.StepShots(0);
    EXPECT_EQ(s.m_bMoveDone, 1);
    const cChara& to = kind == 3 ? target : *TheHero();
    // From the shot's graphic centre (it was at 480 + 32 when it turned) to the chara's.
    const double dx = (to.m_rcScreen[0] + 16 + 320) - (480 + 32 + 8);
    const double dy = (to.m_rcScreen[1] + 16 + 320) - (480 + 8);
    const double d = std::sqrt(dx * dx + dy * dy);
    EXPECT_NEAR(s.m_dBaseVX, 4 * dx / d, 1e-9) << kind;
    EXPECT_NEAR(s.m_dBaseVY, 4 * dy / d, 1e-9) << kind;
    const double vx = s.m_dBaseVX;
    for (int i = 0; i < 5; ++i) world.StepShots(0);
    EXPECT_EQ(s.m_dBaseVX, vx);  // once only
  }
  // A dead target is not aimed at; the trajectory is still done.
  target.m_bDead = 1;
  cEdShot e = Params(40);
  e.m_nMoveType = 3;
  cShot& s = Fire(shooter, e, Request(480, 480, 4, 0));
  world.StepShots(0);
  EXPECT_EQ(s.m_bMoveDone, 1);
  EXPECT_EQ(s.m_dBaseVX, 4);
}

// Aiming at the nearest chara (kind 2) takes the group of its second value,
// not the nearer chara of the group its third value names; homing on the
// hero (kind 4) turns toward the hero.
TEST_F(ShotTest, AimingAtTheNearestOfAGroupAndHomingOnTheHero) {
  cChara& shooter = Computer(400, 400, 1);
  cChara& far = Computer(700, 600, 3);
  Computer(500, 400, 2);  // nearer, of the other group
  cChara& hero = Hero(400, 700);
  struct Case {
    int kind;
    cChara* to;
  } cases[] = {{2, &far}, {4, &hero}};
  for (const Case& c : cases) {
    cEdShot e = Params(40);  // 4 pixels a frame
    e.m_nMoveType = static_cast<int8_t>(c.kind);
    e.m_nMoveParam[0] = 0;  // from the first sub-step
    e.m_nMoveParam[1] = c.kind == 2 ? 3 : 4;
    e.m_nMoveParam[2] = 2;
    cShot& s = Fire(shooter, e, Request(480, 480, 4, 0));
    s.UpdateScreenRect();
    const double dx = (c.to->m_rcScreen[0] + 16) - (s.m_rcScreen[0] + 8);
    const double dy = (c.to->m_rcScreen[1] + 16) - (s.m_rcScreen[1] + 8);
    world.StepShots(0);
    const double d = std::sqrt(dx * dx + dy * dy);
    EXPECT_NEAR(s.m_dBaseVX, 4 * dx / d, 1e-9) << c.kind;
    EXPECT_NEAR(s.m_dBaseVY, 4 * dy / d, 1e-9) << c.kind;
  }
}

TEST_F(ShotTest, HomingTurnsEveryStepBetweenItsDistances) {
  cChara& shooter = Computer(400, 400);
  cChara& target = Computer(700, 440);
  Target(shooter, 0, target);
  cEdShot e = Params(40);
  e.m_nMoveType = 6;
  e.m_nMoveParam[0] = 0;  // from the first sub-step
  e.m_nMoveParam[1] = 4;  // until 4 hbl: 16 sub-steps
  cShot& s = Fire(shooter, e, Request(480, 480, 4, 0));
  for (int i = 0; i < 16; ++i) {
    // The target moves; the shot turns toward where it is now.
    target.m_rcScreen[1] += 5;
    target.m_rcScreen[3] += 5;
    s.UpdateScreenRect();
    const double dx = (target.m_rcScreen[0] + 16) - (s.m_rcScreen[0] + 8);
    const double dy = (target.m_rcScreen[1] + 16) - (s.m_rcScreen[1] + 8);
    world.StepShots(0);
    const double d = std::sqrt(dx * dx + dy * dy);
    EXPECT_NEAR(s.m_dBaseVX, 4 * dx / d, 1e-9) << i;
    EXPECT_NEAR(s.m_dBaseVY, 4 * dy / d, 1e-9) << i;
  }
  const double vx = s.m_dBaseVX, vy = s.m_dBaseVY;
  target.m_rcScreen[1] += 100;
  world.StepShots(0);
  EXPECT_EQ(s.m_bMoveDone, 1);
  EXPECT_EQ(s.m_dBaseVX, vx);
  EXPECT_EQ(s.m_dBaseVY, vy);

  // An end distance of 0: no homing at all.
  e.m_nMoveParam[1] = 0;
  cShot& t = Fire(shooter, e, Request(480, 480, 4, 0));
  for (int i = 0; i < 5; ++i) world.StepShots(0);
  EXPECT_EQ(t.m_dBaseVX, 4);
  EXPECT_EQ(t.m_dBaseVY, 0);
}

TEST_F(ShotTest, NearestCharaHomingKindsFiveAndSevenFlyAlike) {
  cChara& shooter = Computer(400, 400, 1);
  Computer(800, 300, 3);
  Computer(700, 700, 3);
  std::vector<cShot*> shots;
  for (int kind : {5, 7}) {
    cEdShot e = Params(30);
    e.m_nMoveType = static_cast<int8_t>(kind);
    e.m_nMoveParam[1] = 20;
    e.m_nMoveParam[2] = 3;  // group 3
    shots.push_back(&Fire(shooter, e, Request(480, 480, 3, 0)));
  }
  for (int i = 0; i < 60; ++i) {
    world.StepShots(0);
    ASSERT_EQ(shots[0]->X(), shots[1]->X());
    ASSERT_EQ(shots[0]->Y(), shots[1]->Y());
  }
  EXPECT_GT(shots[0]->Y(), 480);  // it turned toward the chara below
}

TEST_F(ShotTest, WaveSwingsAcrossTheFlightAndKeepsItsPhaseInRange) {
  MakeStage(40, 15, 2);
  View(320, 320);
  cChara& shooter = Computer(400, 400, 1, 1);
  cEdShot e = Params(40);
  e.m_nMoveType = 8;
  e.m_nMoveParam[0] = 2;   // 32 pixels
  e.m_nMoveParam[1] = 10;  // degrees per frame
  cShot& s = Fire(shooter, e, Request(400, 600, 4, 0));
  double top = 600, bottom = 600, lastX = 400;
  for (int i = 0; i < 2 * 36 * 2 * 3; ++i) {
    world.StepShots(0);
    ASSERT_GE(s.m_dWavePhase, 0);
    ASSERT_LT(s.m_dWavePhase, 360 * 2);
    ASSERT_GT(s.X(), lastX);  // the flight goes on to the right
    lastX = s.X();
    top = std::min(top, s.Y());
    bottom = std::max(bottom, s.Y());
  }
  // Up first (the swing is the flight turned by -90 degrees), about the
  // amplitude each way.
  EXPECT_LT(top, 600 - 24);
  EXPECT_GT(bottom, 600 + 24);
  EXPECT_GT(top, 600 - 40);
  EXPECT_LT(bottom, 600 + 40);

  // A wave of speed 0 flies straight.
  e.m_nMoveParam[1] = 0;
  cShot& t = Fire(shooter, e, Request(400, 600, 4, 0));
  for (int i = 0; i < 10; ++i) world.StepShots(0);
  EXPECT_EQ(t.X(), 420);
  EXPECT_EQ(t.Y(), 600);
}

TEST_F(ShotTest, FallingShotGathersGravityAfterItsDistance) {
  MakeStage(20, 15, 1, 1.0);
  View(320, 320);
  cChara& shooter = Computer(400, 400);
  cEdShot e = Params(40);
  e.m_nMoveType = 9;
  e.m_nMoveParam[0] = 1;  // 16 pixels: 4 sub-steps
  cShot& s = Fire(shooter, e, Request(400, 400, 4, -2));
  std::vector<double> ys;
  for (int i = 0; i < 8; ++i) {
    world.StepShots(0);
    ys.push_back(s.Y());
  }
  EXPECT_EQ(ys[3], 400 - 4 * 2);
  EXPECT_EQ(s.m_bFlying, 0);
  // From the switch on vy starts from the flight's -2 and gains 1 a sub-step.
  EXPECT_EQ(ys[4] - ys[3], -1);
  EXPECT_EQ(ys[5] - ys[4], 0);
  EXPECT_EQ(ys[6] - ys[5], 1);
  EXPECT_EQ(s.X(), 400 + 8 * 4);
}

TEST_F(ShotTest, SwordFollowsItsOwnerThroughItsFrames) {
  MakeStage(20, 15, 2);
  View(320, 320);
  cSwordType type;
  type.m_Frames.clear();
  for (int pos = 0; pos < 4; ++pos) {
    cSwordTypeSub f;
    f.m_nPosition = pos;
    f.m_nWidth = 20;
    f.m_nHeight = 10;
    f.m_nDuration = 1;
    f.m_nOffsetX = 4;
    f.m_nOffsetY = 2;
    f.m_bFlipX = 1;
    f.m_bFlipY = 0;
    type.m_Frames.push_back(f);
  }
  g_Database.m_SwordTypes.resize(2);
  g_Database.m_SwordTypes[1] = type;

  struct Want {
    double x, y;
    int facing;
  };
  // Owner graphic at (400, 400), 32 x 32; sword 20 x 10, offsets (4, 2).
  const Want right[4] = {{432 - 4, 411 + 2, 1}, {380 - 4, 411 + 2, 0}, {406 - 4, 390 + 2, 1}, {406 - 4, 432 + 2, 1}};
  const Want left[4] = {{380 + 4, 411 + 2, 0}, {432 + 4, 411 + 2, 1}, {406 + 4, 390 + 2, 0}, {406 + 4, 432 + 2, 0}};
  for (int facing : {1, 0}) {
    cChara& owner = Computer(400, 400, 1, facing);
    cEdShot e = Params();
    e.m_nMoveType = 1;
    cShot& s = Fire(owner, e, Request(0, 0, 0, 0), 12);
    EXPECT_EQ(s.m_bShot, 0);
    int steps = 0;
    for (int frame = 0; frame < 4; ++frame) {
      // A frame of 1 tenth at N = 2 stays for 13 sub-steps.
      for (int i = 0; i < 13; ++i) {
        world.StepShots(0);
        ++steps;
        const Want& w = (facing ? right : left)[frame];
        if (frame < 3 || i < 12) {
          ASSERT_FALSE(s.m_bRemoved) << frame << " " << i;
          ASSERT_EQ(s.X(), w.x) << facing << " " << frame;
          ASSERT_EQ(s.Y(), w.y) << facing << " " << frame;
          ASSERT_EQ(s.m_nFacing, w.facing) << frame;
        }
      }
    }
    EXPECT_TRUE(s.m_bRemoved);
    EXPECT_EQ(steps, 52);
  }

  // An owner that is gone ends its sword in the next sub-step.
  cChara& owner = Computer(400, 400);
  cEdShot e = Params();
  e.m_nMoveType = 1;
  cShot& s = Fire(owner, e, Request(0, 0, 0, 0), 12);
  world.StepShots(0);
  EXPECT_FALSE(s.m_bRemoved);
  world.RemoveChara(&owner);
  world.StepShots(0);
  EXPECT_TRUE(s.m_bRemoved);

  // A single frame of duration 0 ends in its first sub-step.
  g_Database.m_SwordTypes[1].m_Frames.resize(1);
  g_Database.m_SwordTypes[1].m_Frames[0].m_nDuration = 0;
  cChara& other = Computer(400, 400);
  cShot& once = Fire(other, e, Request(0, 0, 0, 0), 12);
  world.StepShots(0);
  EXPECT_TRUE(once.m_bRemoved);
}

// A sword frame's sizes and offsets come from the database unbounded:
// scaled, they are the game's 32-bit numbers, wrapped.
TEST_F(ShotTest, AScaledSwordFramePastThirtyTwoBitsWrapsAsTheGamesNumbers) {
  MakeStage(20, 15, 1);
  View(320, 320);
  cSwordType type;
  type.m_Frames.assign(1, cSwordTypeSub());
  cSwordTypeSub& f = type.m_Frames[0];
  f.m_nWidth = 0x40000001;
  f.m_nHeight = 0x40000003;
  f.m_nOffsetX = 0x40000000;
  f.m_nOffsetY = -0x40000000;
  f.m_nDuration = 5;
  g_Database.m_SwordTypes.resize(2);
  g_Database.m_SwordTypes[1] = type;
  for (int flip : {0, 1}) {
    g_Database.m_SwordTypes[1].m_Frames[0].m_bFlipX = flip;
    cChara& owner = Computer(400, 400, 1, 1);
    cEdShot e = Params();
    e.m_nMoveType = 1;
    e.m_nScale = 4;
    cShot& s = Fire(owner, e, Request(0, 0, 0, 0), 12);
    world.StepShots(0);
    EXPECT_EQ(s.m_nWidth, 4);
    EXPECT_EQ(s.m_nHeight, 12);
    // In front of the owner (right of its graphic at 400 + 32) by the
    // offsets times 4, which wrap to 0.
    EXPECT_EQ(s.X(), 432) << flip;
    EXPECT_EQ(s.Y(), 400 + 16 - 6) << flip;
  }
}

// A sword's duration and its place beside an owner at the ends of int, and
// a shot's hit box and block test there: the game's 32-bit sums, wrapped.
TEST_F(ShotTest, SwordAndShotPlacesWrapAtThe32BitEdges) {
  constexpr int kMax = 0x7fffffff;
  MakeStage(20, 15, 1);
  View(320, 320);
  struct Case {
    const char* what;
    int position, duration;
    double ownerX, ownerY;  // the owner's body
    int ownerSize;          // its graphic's width and height
    double x, y;            // the sword's place after one sub-step
    bool ended;
  } cases[] = {
      // 0x40000000 tenths make 0x180000000 sub-steps: INT_MIN, wrapped.
      {"a duration past 32 bits", 0, 0x40000000, 408, 408, 32, 432, 411, true},
      // The owner's middle wraps to the low end: held at the map's edge.
      {"in front of a tall owner far down", 0, 1, 408, 2.1e9, kMax, 0, 0, false},
      {"above a wide owner far right", 2, 1, 2.1e9, 408, kMax, 0, 80 + 320 - 10, false},
  };
  g_Database.m_SwordTypes.resize(2);
  for (const Case& c : cases) {
    cSwordTypeSub f;
    f.m_nPosition = c.position;
    f.m_nWidth = 20;
    f.m_nHeight = 10;
    f.m_nDuration = c.duration;
    g_Database.m_SwordTypes[1].m_Frames.assign(1, f);
    cChara& owner = Computer(400, 400, 1, 1);
    owner.m_rcBody.left = c.ownerX;
    owner.m_rcBody.top = c.ownerY;
    owner.m_nFrameW = owner.m_nFrameH = c.ownerSize;
    cEdShot e = Params();
    e.m_nMoveType = 1;
    cShot& s = Fire(owner, e, Request(0, 0, 0, 0), 12);
    world.StepShots(0);
    EXPECT_EQ(s.m_bRemoved, c.ended) << c.what;
    if (c.ended) continue;
    EXPECT_EQ(s.X(), c.x) << c.what;
    EXPECT_EQ(s.Y(), c.y) << c.what;
  }

  cChara& shooter = Computer(400, 400);
  cShot& shot = Fire(shooter, Params(), Request(400, 400, 0, 0));
  // A hit box's offset at the top of int: its place wraps.
  shot.m_rcHit.nOffsetX = kMax - 10;
  shot.m_rcBody.left = 100.5;
  shot.ClampShotX();
  EXPECT_EQ(shot.m_rcHit.left, -2147483559);
  EXPECT_EQ(shot.m_rcHit.right, shot.m_rcHit.left + shot.m_rcHit.nWidth - 1);
  // A wide body's block grid at the top of int reads no cell of the map.
  shot.m_EdShot.m_bPassBlocks = 0;
  shot.m_nWidth = 40;
  shot.m_nHeight = 24;
  shot.m_rcBody.top = kMax - 5;
  EXPECT_EQ(shot.HitsBlock(), 0);
}

TEST_F(ShotTest, BlockTestByCornersOrByAGrid) {
  cChara& shooter = Computer(400, 400);
  cEdShot e = Params(0);
  cShot& s = Fire(shooter, e, Request(480, 480, 0, 0));
  auto body = [&](double x, double y, int w, int h) {
    s.m_rcBody.left = x;
    s.m_rcBody.top = y;
    s.m_nWidth = w;
    s.m_nHeight = h;
    s.UpdateBodyExtents();
  };
  // Block at stage block (5, 5): pixels 480-511.
  PutBlock(5, 5);
  struct Case {
    double x, y;
    int w, h;
    int hit;
  } cases[] = {
      {470, 440, 16, 16, 0},   // beside
      {470, 470, 16, 16, 1},   // a corner inside
      {470, 440, 32, 100, 0},  // 32 wide: its corners only, which miss the block beside its middle
      {470, 390, 32, 100, 1}, {400, 490, 200, 10, 1},  // wider than 32: tested every 32 pixels, the corners miss
      {400, 470, 200, 40, 1}, {400, 440, 200, 10, 0},
  };
  for (const Case& c : cases) {
    body(c.x, c.y, c.w, c.h);
    EXPECT_EQ(s.HitsBlock(), c.hit) << c.x << "," << c.y << " " << c.w << "x" << c.h;
  }
  s.m_EdShot.m_bPassBlocks = 1;
  body(470, 470, 16, 16);
  EXPECT_EQ(s.HitsBlock(), 0);
}

TEST_F(ShotTest, LinksKeepTargetAndOwnerPointersSafe) {
  cChara& shooter = Computer(400, 400);
  cChara& target = Computer(600, 400);
  Target(shooter, 0, target);
  cEdShot e = Params();
  e.m_nMoveType = 3;
  cShot& aimed = Fire(shooter, e, Request(480, 480, 4, 0));
  e.m_nMoveType = 0;
  cShot& plain = Fire(shooter, e, Request(480, 480, 4, 0));
  EXPECT_EQ(aimed.m_pTarget, &target);
  EXPECT_EQ(plain.m_pTarget, nullptr);
  EXPECT_EQ(target.m_ShotLinks.size(), 1u);
  EXPECT_EQ(shooter.m_ShotLinks.size(), 2u);
  EXPECT_EQ(aimed.m_nSerial + 1, plain.m_nSerial);

  world.RemoveChara(&target);
  EXPECT_EQ(aimed.m_pTarget, nullptr);
  world.RemoveChara(&shooter);
  EXPECT_EQ(aimed.m_pOwner, nullptr);
  EXPECT_EQ(plain.m_pOwner, nullptr);
  world.SweepRemoved();
  for (int i = 0; i < 3; ++i) world.StepShots(0);  // flies on without its charas
  EXPECT_FALSE(aimed.m_bRemoved);
}

TEST_F(ShotTest, TheEraseAreaActsOnShotsInTheFirstSubStepOnly) {
  MakeStage(60, 15, 2);
  View(320, 320);
  g_Stage.m_OffScreenRules[3] = cIntRecord8();
  g_Stage.m_OffScreenRules[3].m_nValue1 = 1;  // the hero's shots: right of the view, no margin
  cChara& hero = Hero(400, 400);
  cShot& far = Fire(hero, Params(), Request(1100, 480, 1, 0));
  cShot& near = Fire(hero, Params(), Request(900, 480, 1, 0));
  world.StepShots(0);
  EXPECT_FALSE(far.m_bRemoved);
  world.StepShots(1);
  EXPECT_TRUE(far.m_bRemoved);
  EXPECT_FALSE(near.m_bRemoved);
}
