#include <gtest/gtest.h>

#include "world_fixture.h"

using ScrollAxisTest = WorldTest;

TEST_F(ScrollAxisTest, AutoScrollMovesByTenthsOfAPixelPerFrameSharedOverTheSubSteps) {
  MakeStage(60, 15, 2);
  cScrollAxis& ax = world.m_ScrollX;
  ax.m_dPos = 400;
  ax.SetSpeed(1, 10);
  EXPECT_EQ(ax.m_dSpeed, 0.5);
  EXPECT_EQ(ax.m_bAutoScroll, 1);
  ax.Advance();
  ax.Advance();
  EXPECT_EQ(ax.m_dPos, 401);
  EXPECT_EQ(ax.m_bAtBound, 0);
  // Off: the speed is gone and Advance only clamps.
  ax.SetSpeed(0, 10);
  EXPECT_EQ(ax.m_dSpeed, 0);
  EXPECT_EQ(ax.m_bAutoScroll, 0);
  ax.m_dPos = 100;
  ax.Advance();
  EXPECT_EQ(ax.m_dPos, 320);
  EXPECT_EQ(ax.m_bAtBound, 1);
}

TEST_F(ScrollAxisTest, ClampKeepsTheViewInsideTheLimitsAndANarrowStageAtItsLeftEdge) {
  struct Case {
    int width;
    double pos, want;
    int atBound;
  } cases[] = {
      {60, 100, 320, 1}, {60, 320, 320, 1},  // at the minimum counts as at a bound
      {60, 500, 500, 0}, {60, 5000, (60 + 10) * 32 - 640, 1},
      {10, 500, 320, 1},  // narrower than the screen: the maximum lies below the minimum
  };
  for (const Case& c : cases) {
    MakeStage(c.width, 15);
    world.m_ScrollX.m_dPos = c.pos;
    world.m_ScrollX.Clamp();
    EXPECT_EQ(world.m_ScrollX.m_dPos, c.want) << c.width << " " << c.pos;
    EXPECT_EQ(world.m_ScrollX.m_bAtBound, c.atBound) << c.width << " " << c.pos;
  }
}

TEST_F(ScrollAxisTest, StageLimitsCountBlocksFromTheFirstStageColumn) {
  MakeStage(60, 15);
  cScrollAxis& ax = world.m_ScrollX;
  ax.SetBounds(2, 5, 1, 1);
  EXPECT_EQ(ax.m_nMin, 320 + 64);
  EXPECT_EQ(ax.m_nMax, 320 + 6 * 32);
  // The maximum minus the view lies below the minimum: the view stays with
  // stage column 2 at its left edge.
  for (double pos : {0.0, 400.0, 3000.0}) {
    ax.m_dPos = pos;
    ax.Clamp();
    EXPECT_EQ(ax.m_dPos, 320 + 64) << pos;
  }
  ax.SetBounds(7, 3, 1, 1);
  EXPECT_EQ(ax.m_nMax, ax.m_nMin);  // raised to the minimum
  ax.SetBounds(7, 3, 0, 0);
  EXPECT_EQ(ax.m_nMin, 320);
  EXPECT_EQ(ax.m_nMax, 70 * 32);
}

TEST_F(ScrollAxisTest, SetUpFromTheStage) {
  g_Stage.m_nWidth = 30;
  g_Stage.m_nHeight = 12;
  g_Stage.m_nScrollKindY = 1;
  g_Stage.m_nAutoScrollSpeedY = -20;
  g_Stage.m_bScrollLimitLeft = 1;
  g_Stage.m_nScrollLimitLeft = 4;
  g_Stage.SetHitLevel(4);
  world.SetupScrollAxes();
  const cScrollAxis& ax = world.m_ScrollX;
  const cScrollAxis& ay = world.m_ScrollY;
  EXPECT_EQ(ax.m_nSize, 50);
  EXPECT_EQ(ax.m_nShift, 6);
  EXPECT_EQ(ax.m_nPitch, 64);
  EXPECT_EQ(ax.m_nBaseMax, 40 * 32);
  EXPECT_EQ(ax.m_nMin, 320 + 4 * 32);
  EXPECT_EQ(ax.m_nMax, 40 * 32);
  EXPECT_EQ(ax.m_bAutoScroll, 0);
  EXPECT_EQ(ay.m_nSize, 32);
  EXPECT_EQ(ay.m_nPitch, 32);
  EXPECT_EQ(ay.m_nShift, 0);
  EXPECT_EQ(ay.m_nView, 480);
  EXPECT_EQ(ay.m_dSpeed, -2.0 / 4);
  EXPECT_EQ(ay.StageMax(), 22 * 32);
}
