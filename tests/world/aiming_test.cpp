#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "records/system_data.h"
#include "shot_fixture.h"

using AimingTest = ShotTest;

TEST_F(AimingTest, AimedVelocityWithoutScroll) {
  struct Case {
    double x1, y1, speed;
    int fixed;
    double vx, vy;
    int dir, arrived;
  } cases[] = {
      {3, 4, 5, 0, 3, 4, 2, 1},
      {30, 40, 5, 0, 3, 4, 2, 0},
      {0, 0, 5, 0, 0, 0, 0, 1},  // the own point: distance taken as 1
      {-30, 40, 5, 1, -3, 4, 1, 0},
      // Away from the point: diagonally at 1/sqrt(2) per axis unless fixed.
      {3, 4, -2, 0, -1.4142135623730951, -1.4142135623730951, 1, 0},
      {-3, 4, -2, 0, 1.4142135623730951, -1.4142135623730951, 2, 0},
      {3, 4, -2, 1, -1.2, -1.6, 1, 0},
  };
  for (const Case& c : cases) {
    double vx = 9, vy = 9;
    int dir = 9;
    const int r = AimVelocity(vx, vy, dir, nullptr, 0, 0, c.x1, c.y1, c.speed, 0, c.fixed, 1);
    EXPECT_NEAR(vx, c.vx, 1e-12) << c.x1 << "," << c.y1 << " " << c.speed;
    EXPECT_NEAR(vy, c.vy, 1e-12) << c.x1 << "," << c.y1 << " " << c.speed;
    EXPECT_EQ(dir, c.dir);
    EXPECT_EQ(r, c.speed < 0 && !c.fixed ? 0 : c.arrived);
  }
}

TEST_F(AimingTest, ScrollCompensationAndLead) {
  world.m_ScrollX.m_dSpeed = 1;
  world.m_ScrollX.m_bAtBound = 0;
  cChara& still = Computer(400, 400);
  cChara& riding = Computer(400, 400);
  riding.m_bScrollSync = 1;
  double vx = 0, vy = 0;
  int dir = 0;

  // A target that stays on the stage: the view's motion is taken out.
  AimVelocity(vx, vy, dir, &still, 0, 0, 3, 4, 5, 0, 1, 0);
  EXPECT_DOUBLE_EQ(vx, 2);
  EXPECT_DOUBLE_EQ(vy, 4);
  // A scroll-moving target for a mover that moves with the scroll too: as is.
  AimVelocity(vx, vy, dir, &riding, 0, 0, 3, 4, 5, 1, 1, 0);
  EXPECT_DOUBLE_EQ(vx, 3);
  // No target: as is. A bound stops the axis from taking part.
  AimVelocity(vx, vy, dir, nullptr, 0, 0, 3, 4, 5, 0, 1, 0);
  EXPECT_DOUBLE_EQ(vx, 3);
  world.m_ScrollX.m_bAtBound = 1;
  AimVelocity(vx, vy, dir, &still, 0, 0, 3, 4, 5, 0, 1, 0);
  EXPECT_DOUBLE_EQ(vx, 3);
  world.m_ScrollX.m_bAtBound = 0;
  // Old projects add the scroll instead.
  g_SystemData.m_bCompat214 = 1;
  AimVelocity(vx, vy, dir, &still, 0, 0, 3, 4, 5, 0, 1, 0);
  g_SystemData.m_bCompat214 = 0;
  EXPECT_DOUBLE_EQ(vx, 4);

  // A target carried by the scroll is led: the mover meets the point that
  // starts at (x1, y1) and moves 1 to the right a sub-step; ahead of the
  // scroll at the speed asked, behind it at the speed the solve gives.
  for (auto [x1, y1] : {std::pair{30.0, 40.0}, std::pair{40.0, 30.0}, std::pair{-50.0, 10.0}}) {
    AimVelocity(vx, vy, dir, &riding, 0, 0, x1, y1, 5, 0, 1, 0);
    if (x1 > 0) {
      EXPECT_NEAR(std::hypot(vx, vy), 5, 1e-9);
    } else
      EXPECT_NEAR(std::hypot(vx, vy), 5.0783870195344321, 1e-9);
    const double t = std::fabs(y1) >= std::fabs(x1) ? y1 / vy : (x1) / (vx - 1);
    EXPECT_GT(t, 0);
    EXPECT_NEAR(vx * t, x1 + t, 1e-9) << x1;
    EXPECT_NEAR(vy * t, y1, 1e-9) << x1;
  }
  // A lead that cannot be solved (no distance) gives up without a direction.
  dir = 7;
  EXPECT_EQ(AimVelocity(vx, vy, dir, &riding, 5, 5, 5, 5, 5, 0, 1, 1), 0);
  EXPECT_EQ(dir, 7);
}

TEST_F(AimingTest, WavesKeepTheirPhaseBelowAFullTurn) {
  MakeStage(20, 15, 3);
  double phase = 0;
  // At phase 0 the swing speed is amplitude x angular speed / N.
  EXPECT_DOUBLE_EQ(WaveStep(32, 10, phase, 1, 0), 32 * (10 * M_PI / 180) / 3);
  EXPECT_EQ(phase, 1);
  EXPECT_DOUBLE_EQ(WaveAccel(32, 10, phase, 1, 0),
                   -(32 * std::pow(10 * M_PI / 180, 2) * std::sin(10 * M_PI / 180 / 3)) / 9);
  for (int i = 0; i < 5000; ++i) {
    WaveAccel(32, 10, phase, 1.5, 0);
    ASSERT_GE(phase, 0);
    ASSERT_LT(phase, 360 * 3);
  }
}

TEST_F(AimingTest, JudgingRanges) {
  cChara& c = Computer(400, 400);
  struct Case {
    int lenLeft, lenRight, fromEdges, left, right;
  } cases[] = {
      {0, 0, 0, 116, 116}, {0, 0, 1, 100, 132}, {48, 0, 0, 52, 116}, {0, 10, 1, 116, 142}, {5, 5, 0, 95, 137},
  };
  for (const Case& k : cases) {
    int left = 0, right = 0;
    c.JudgeRange(left, right, 100, 32, k.lenLeft, k.lenRight, k.fromEdges);
    EXPECT_EQ(left, k.left);
    EXPECT_EQ(right, k.right);
  }
  // Overlap with the target's body, bounds included: [120 + 4, 150 - 4].
  EXPECT_EQ(c.InJudgeRange(100, 32, 120, 150, 4, 0, 8, 0, 0, nullptr), 1);  // [116, 140]
  EXPECT_EQ(c.InJudgeRange(100, 32, 120, 150, 4, 8, 0, 0, 0, nullptr), 0);  // [92, 116]
  EXPECT_EQ(c.InJudgeRange(100, 32, 112, 150, 4, 8, 0, 0, 0, nullptr), 1);  // touches at 116
  // Vertically, a body standing on the bottom of its graphic reaches it.
  cChara& t = Computer(400, 400);  // body 24 high at offset 8 of a 32-high graphic
  EXPECT_EQ(c.InJudgeRange(200, 32, 100, 131, 8, 0, 0, 1, 1, &t), 0);
  EXPECT_EQ(c.InJudgeRange(100, 0, 80, 100, 8, 0, 0, 1, 1, &t), 1);  // far end 100, not 92
  EXPECT_EQ(c.InJudgeRange(100, 0, 80, 100, 8, 0, 0, 1, 0, &t), 0);
  // A body one pixel short of the bottom still counts as standing on it;
  // two pixels short does not.
  for (auto [height, inRange] : {std::pair{23, 1}, std::pair{22, 0}}) {
    t.m_nHeight = height;
    EXPECT_EQ(c.InJudgeRange(100, 0, 80, 100, 8, 0, 0, 1, 1, &t), inRange) << height;
  }
}

TEST_F(AimingTest, SearchesSkipTheDeadAndApplyTheirFilters) {
  cChara& a = Computer(400, 400, 3);
  cChara& b = Computer(500, 400, 3);
  cChara& c = Computer(600, 400, 3);
  cList<cChara*>& list = world.m_GroupCharas[3];
  CharaFilter none;
  EXPECT_EQ(FindChara(list, none), &a);
  a.m_bDead = 1;
  EXPECT_EQ(FindChara(list, none), &b);
  a.m_bDead = 0;

  struct Case {
    CharaFilter filter;
    cChara* want;
  };
  CharaFilter notA;
  notA.nExcludeSerial = a.m_nSerial;
  CharaFilter noPassing;
  noPassing.bInvincible2 = 1;
  a.m_Def.m_Invincible = 2;
  CharaFilter noBlocks;
  noBlocks.bBlockChara = 1;
  b.m_Def.m_BlockChara = 1;
  CharaFilter id7;
  id7.bCharaId = 1;
  id7.nCharaId = 7;
  c.m_Def.m_CharaId = 7;
  CharaFilter var;  // v2 >= 5
  var.bVarCompare = 1;
  var.nVar = 2;
  var.nCompare = 2;
  var.nValue = 5;
  c.m_Vars[2] = 5;
  for (const Case& k : {Case{notA, &b}, Case{noPassing, &b}, Case{id7, &c}, Case{var, &c}}) {
    EXPECT_EQ(FindChara(list, k.filter), k.want);
  }
  noBlocks.bInvincible2 = 1;
  EXPECT_EQ(FindChara(list, noBlocks), &c);

  // Nearest by the Manhattan distance of the graphic's screen centre; the
  // first of equals wins; mode 0 falls back to charas off screen.
  a.m_Def.m_Invincible = 0;
  EXPECT_EQ(FindNearestChara(80 + 16 + 50, 96, list, 1, none), &a);  // a and b both 50 away
  EXPECT_EQ(FindNearestChara(280, 96, list, 1, none), &c);
  c.m_bOnScreen = 0;
  EXPECT_EQ(FindNearestChara(280, 96, list, 0, none), &b);
  EXPECT_EQ(FindNearestChara(280, 96, list, 2, none), &b);
  a.m_bOnScreen = b.m_bOnScreen = 0;
  EXPECT_EQ(FindNearestChara(280, 96, list, 0, none), &c);
  EXPECT_EQ(FindNearestChara(280, 96, list, 2, none), nullptr);
  b.m_bPresent = 0;
  EXPECT_EQ(FindNearestChara(180, 96, list, 1, none), &a);

  // Links: the latest of the kind wins.
  cChara& owner = Computer(300, 300, 1);
  owner.m_BackLinks.push_back({&a, 4});
  owner.m_BackLinks.push_back({&b, 0});
  owner.m_BackLinks.push_back({&c, 4});
  EXPECT_EQ(FindLinkedChara(owner.m_BackLinks, 4, 3, 0, none), &c);
  EXPECT_EQ(FindLinkedChara(owner.m_BackLinks, 4, 3, 0, id7), &c);
  EXPECT_EQ(FindLinkedChara(owner.m_BackLinks, 4, 3, 0, notA), &c);
  c.m_bDead = 1;
  EXPECT_EQ(FindLinkedChara(owner.m_BackLinks, 4, 3, 0, none), &a);
  EXPECT_EQ(FindLinkedChara(owner.m_BackLinks, 4, 2, 0, none), nullptr);
  EXPECT_EQ(FindLinkedChara(owner.m_BackLinks, 4, 2, 1, none), &a);
  owner.m_BackLinks.clear();
}

TEST_F(AimingTest, MovesTowardAPointFromTheGraphicCentre) {
  cChara& c = Computer(400, 400);  // graphic centre on the screen: (96, 96)
  cFlowItemState state;
  state.m_dSpeed = 4;
  EXPECT_EQ(c.MoveToward(state, nullptr, 99, 100, 0, 1), 1);
  EXPECT_DOUBLE_EQ(state.m_dVX, 2.4);
  EXPECT_DOUBLE_EQ(state.m_dVY, 3.2);
  EXPECT_EQ(state.m_nFacingRequest, 2);
  EXPECT_EQ(c.MoveToward(state, nullptr, 60, 96, 0, 1), 0);
  EXPECT_EQ(state.m_nFacingRequest, 1);

  // One axis: toward the point at the full speed; arrival only when the
  // speed is more than the distance.
  struct Case {
    double point;
    double v;
    int dir, arrived;
  } cases[] = {{100, 4, 2, 0}, {99, 4, 2, 1}, {96, -4, 1, 1}, {90, -4, 1, 0}};
  for (const Case& k : cases) {
    state.m_dVY = 7;
    EXPECT_EQ(c.MoveTowardX(state, nullptr, k.point, 0, 1), k.arrived) << k.point;
    EXPECT_EQ(state.m_dVX, k.v);
    EXPECT_EQ(state.m_dVY, 0);
    EXPECT_EQ(state.m_nFacingRequest, k.dir);
  }
  EXPECT_EQ(c.MoveTowardY(state, nullptr, 200, 0, 1), 0);
  EXPECT_EQ(state.m_dVY, 4);
  EXPECT_EQ(state.m_nFacingRequest, 0);

  // The screen-centre target with its offset; a locked axis is not written.
  cFlowItem command;
  cEdMove& move = command.m_spMove.Create();
  state.m_lpItem = &command;
  state.m_nTargetOffsetX = 5;
  state.m_nTargetOffsetY = -3;
  int x = 0, y = 0;
  c.CentreOffset(x, y, state);
  EXPECT_EQ(x, 101);
  EXPECT_EQ(y, 93);
  move.m_bLockX = 1;
  x = y = 0;
  c.CentreOffset(x, y, state);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 93);
  move.m_bLockY = 1;
  x = y = 0;
  c.CentreOffset(x, y, state);
  EXPECT_EQ(x, 101);
  EXPECT_EQ(y, 0);
}

TEST_F(AimingTest, ShotImagesFallBackToThePrescaledSlots) {
  // No renderer runs here: the slots have no surfaces.
  EXPECT_EQ(ShotImageNumber(20, 0), 38);
  EXPECT_EQ(ShotImageNumber(20, 1), 20);
}
