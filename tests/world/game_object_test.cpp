#include <gtest/gtest.h>

#include "records/stage_records.h"
#include "world_fixture.h"

// The stage of the fixture is 20 x 15 blocks: the stage proper covers
// pixels 320..959 across and 320..799 down, the block map's outer limits
// are 1280 (20 x 32 + 640) and 1120 (15 x 32 + 640).
using GameObjectTest = WorldTest;

TEST_F(GameObjectTest, ClampStageYHoldsToEachModesLimitsAndReportsWhereTheObjectIs) {
  struct Case {
    int mode, height;
    double y;
    int scrollMin, scrollMax;  // the scroll bounds of the Y axis
    double wantY;
    int code;
  } cases[] = {
      // The outer limit: short objects are held there, tall ones (320 and
      // more) neither move nor report.
      {CLAMPMODE_OUTER, 320, -5, 320, 800, -5, CLAMPY_INSIDE},
      {CLAMPMODE_OUTER, 32, -5, 320, 800, 0, CLAMPY_HELD_AT_TOP},
      {CLAMPMODE_OUTER, 32, 1100, 320, 800, 1120 - 32, CLAMPY_HELD_AT_BOTTOM},
      {CLAMPMODE_OUTER, 320, 1100, 320, 800, 1100, CLAMPY_INSIDE},
      {CLAMPMODE_OUTER, 32, 100, 320, 800, 100, CLAMPY_ABOVE_STAGE},
      {CLAMPMODE_OUTER, 32, 790, 320, 800, 790, CLAMPY_BELOW_STAGE},
      {CLAMPMODE_OUTER, 32, 330, 400, 700, 330, CLAMPY_ABOVE_SCROLL},
      {CLAMPMODE_OUTER, 32, 690, 400, 700, 690, CLAMPY_BELOW_SCROLL},
      {CLAMPMODE_OUTER, 32, 500, 400, 700, 500, CLAMPY_INSIDE},
      // The stage proper: moved in silently, else reports the scroll bounds.
      {CLAMPMODE_STAGE, 32, 100, 320, 800, 320, CLAMPY_INSIDE},
      {CLAMPMODE_STAGE, 32, 790, 320, 800, 800 - 32, CLAMPY_INSIDE},
      {CLAMPMODE_STAGE, 32, 330, 400, 700, 330, CLAMPY_ABOVE_SCROLL},
      {CLAMPMODE_STAGE, 32, 690, 400, 700, 690, CLAMPY_BELOW_SCROLL},
      // The scroll bounds.
      {CLAMPMODE_SCROLL, 32, 100, 400, 700, 400, CLAMPY_INSIDE},
      {CLAMPMODE_SCROLL, 32, 690, 400, 700, 700 - 32, CLAMPY_INSIDE},
      // Another mode keeps the position but still sets the bottom.
      {7, 32, -5, 320, 800, -5, CLAMPY_INSIDE},
  };
  for (const Case& c : cases) {
    world.m_ScrollY.m_nMin = c.scrollMin;
    world.m_ScrollY.m_nMax = c.scrollMax;
    TestChara& o = MakeChara(400, c.y, 16, c.height);
    EXPECT_EQ(o.ClampStageY(c.mode), c.code) << "mode " << c.mode << " y " << c.y << " h " << c.height;
    EXPECT_EQ(o.m_rcBody.top, c.wantY) << "mode " << c.mode << " y " << c.y << " h " << c.height;
    EXPECT_EQ(o.m_rcBody.bottom, c.wantY + c.height - 1);
    EXPECT_EQ(o.m_rcTile.top, TruncToInt(c.wantY) >> 5);
  }
}

TEST_F(GameObjectTest, ClampStageXAlwaysHoldsAtTheOuterLimit) {
  struct Case {
    int mode, width;
    double x;
    double wantX;
    int code;
  } cases[] = {
      {CLAMPMODE_OUTER, 400, -5, 0, CLAMPX_HELD_AT_LIMIT},
      {CLAMPMODE_OUTER, 16, 1270, 1280 - 16, CLAMPX_HELD_AT_LIMIT},
      {CLAMPMODE_OUTER, 16, 100, 100, CLAMPX_OUT_OF_STAGE},
      {CLAMPMODE_OUTER, 16, 950, 950, CLAMPX_OUT_OF_STAGE},
      {CLAMPMODE_OUTER, 16, 500, 500, CLAMPX_INSIDE},
      {CLAMPMODE_STAGE, 16, 100, 320, CLAMPX_INSIDE},
      {CLAMPMODE_STAGE, 16, 950, 960 - 16, CLAMPX_INSIDE},
      {CLAMPMODE_SCROLL, 16, 100, 320, CLAMPX_INSIDE},
      {-1, 16, -40.5, -40.5, CLAMPX_INSIDE},
  };
  for (const Case& c : cases) {
    TestChara& o = MakeChara(c.x, 400, c.width, 24);
    EXPECT_EQ(o.ClampStageX(c.mode), c.code) << "mode " << c.mode << " x " << c.x;
    EXPECT_EQ(o.m_rcBody.left, c.wantX) << "mode " << c.mode << " x " << c.x;
    EXPECT_EQ(o.m_rcBody.right, c.wantX + c.width - 1);
    EXPECT_EQ(o.m_rcTile.left, TruncToInt(c.wantX) >> 5);  // an arithmetic shift: -40 gives -2
  }
  // The scroll bounds inside the stage: outside them mode 2 reports 1.
  world.m_ScrollX.m_nMin = 400;
  world.m_ScrollX.m_nMax = 800;
  EXPECT_EQ(MakeChara(350, 400).ClampStageX(CLAMPMODE_OUTER), CLAMPX_OUT_OF_SCROLL);
  EXPECT_EQ(MakeChara(790, 400).ClampStageX(CLAMPMODE_STAGE), CLAMPX_OUT_OF_SCROLL);
}

TEST_F(GameObjectTest, StepsAreHeldToTheStageSpeedLimit) {
  MakeStage(20, 15, 2);  // 6 x 2 pixels per frame over 2 sub-steps: 6 per sub-step
  TestChara& o = MakeChara(500, 500);
  o.m_dVX = 9;
  o.m_dVY = -7.5;
  o.StepX(CLAMPMODE_OUTER);
  o.StepY(CLAMPMODE_OUTER);
  EXPECT_EQ(o.m_rcBody.left, 506);
  EXPECT_EQ(o.m_rcBody.top, 494);
  EXPECT_EQ(o.m_dVX, 6);
  EXPECT_EQ(o.m_dVY, -6);
}

TEST_F(GameObjectTest, FrictionNeverFlipsTheSignOfAVelocity) {
  TestChara& o = MakeChara(500, 500);
  o.m_dFriction = 0.5;
  struct Case {
    double v;
    int enabled;
    double want;
  } cases[] = {{0.3, 1, 0}, {-0.3, 1, 0}, {0.8, 1, 0.8 - 0.5}, {-0.8, 1, -0.8 + 0.5}, {0, 1, 0}, {0.8, 0, 0.8}};
  for (const Case& c : cases) {
    double v = c.v;
    o.ApplyFriction(v, c.enabled);
    EXPECT_DOUBLE_EQ(v, c.want) << c.v;
  }
}

TEST_F(GameObjectTest, KnockbackVelocityCarriesAboutSixteenPixelsPerHalfBlock) {
  struct Case {
    int hitLevel, strength;
    double dirX, dirY, wantX, wantY;
  } cases[] = {
      {1, 4, 1, 0, 10.824751652906125, 0},
      {2, 4, 1, 0, 7.753905296791061, 0},
      {1, 4, -3, 1, -9.310708435174291, 5.178908345800274},  // 3 and 1 half blocks, signs kept
      {1, 4, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    MakeStage(20, 15, c.hitLevel);
    TestChara& o = MakeChara(500, 500);
    double vx = 99, vy = 99;
    o.KnockbackVelocity(vx, vy, c.strength, c.dirX, c.dirY);
    EXPECT_NEAR(vx, c.wantX, 1e-9) << c.hitLevel << " " << c.dirX;
    EXPECT_NEAR(vy, c.wantY, 1e-9) << c.hitLevel << " " << c.dirY;
  }
  // Strength 0 writes nothing.
  double vx = 5, vy = 6;
  MakeChara(500, 500).KnockbackVelocity(vx, vy, 0, 1, 0);
  EXPECT_EQ(vx, 5);
  EXPECT_EQ(vy, 6);
}

namespace {
// Counts the rescaling of the class's own hit rectangles.
class ScaleCounter : public cGameObject {
 public:
  void ScaleHitBoxes(int scale) override { scales.push_back(scale); }
  std::vector<int> scales;
};
}  // namespace

TEST_F(GameObjectTest, SetScaleGrowsFromTheBaseSizesAroundTheCentre) {
  ScaleCounter o;
  o.Setup(1, 1, 0, 0, 1, nullptr, 0, 8, 4, 16, 28, 32, 32, 0, MOVEMODE_WALK, 0);
  o.m_rcBody.left = 500;
  o.m_rcBody.top = 500;
  o.SetScale(2, 2, 1);
  EXPECT_TRUE(o.scales.empty());
  EXPECT_EQ(o.m_nWidth, 16);

  o.SetScale(3, 1, 1);
  EXPECT_EQ(o.m_rcBody.left, 500 - 16);  // 2 x (16 >> 1)
  EXPECT_EQ(o.m_rcBody.right, 500 - 16 + 48 - 1);
  EXPECT_EQ(o.m_nWidth, 48);
  EXPECT_EQ(o.m_nHeight, 84);
  EXPECT_EQ(o.m_nFrameX, 24);
  EXPECT_EQ(o.m_nFrameY, 12);
  EXPECT_EQ(o.m_nFrameW, 96);
  EXPECT_EQ(o.m_nFrameH, 96);
  EXPECT_EQ(o.scales, std::vector<int>{3});

  o.SetScale(1, 3, 1);
  EXPECT_EQ(o.m_rcBody.left, 500);
  EXPECT_EQ(o.m_nWidth, 16);
}

TEST_F(GameObjectTest, MoveModesSetFlyingAndBlockContactAndOtherValuesChangeNothing) {
  struct Case {
    int mode, flying, contact;
  } cases[] = {{MOVEMODE_WALK, 0, 1}, {MOVEMODE_FLY_PASS, 1, 0}, {MOVEMODE_FLY_STOP, 1, 1}, {MOVEMODE_FLY_DIE, 1, 2}};
  TestChara& o = MakeChara(500, 500);
  for (const Case& c : cases) {
    o.SetMoveMode(c.mode);
    EXPECT_EQ(o.m_bFlying, c.flying) << c.mode;
    EXPECT_EQ(o.m_nBlockContact, c.contact) << c.mode;
    o.SetMoveMode(4);
    o.SetMoveMode(-1);
    EXPECT_EQ(o.m_bFlying, c.flying) << c.mode;
    EXPECT_EQ(o.m_nBlockContact, c.contact) << c.mode;
  }
}

TEST_F(GameObjectTest, ScreenRectangleTruncatesByFlyingStateAndAutoScroll) {
  struct Case {
    int flying, scrollX, scrollY, sync;
    int left, top;
  } cases[] = {
      // Walking: trunc(x - frame - trunc(scroll)).
      {0, 0, 0, 0, 400 - 8 - 330, 500 - 4 - 420},
      {0, 1, 1, 0, 400 - 8 - 330, 500 - 4 - 420},
      // Flying without auto-scroll: trunc(x) - trunc(scroll) - frame.
      {1, 0, 0, 0, 400 - 330 - 8, 500 - 420 - 4},
      // Flying while the axes scroll: with scroll sync trunc(x - scroll),
      // and the top always one lower.
      {1, 1, 1, 1, 69 - 8, 79 - 4 + 1},
      {1, 1, 1, 0, 400 - 8 - 330, 79 - 4 + 1},
  };
  for (const Case& c : cases) {
    TestChara& o = MakeChara(400.7, 500.2, 16, 28, 1, c.flying ? MOVEMODE_FLY_STOP : MOVEMODE_WALK);
    o.m_bScrollSync = c.sync;
    world.m_ScrollX.m_dPos = 330.9;
    world.m_ScrollY.m_dPos = 420.9;
    world.m_ScrollX.m_dSpeed = c.scrollX ? 1 : 0;
    world.m_ScrollY.m_dSpeed = c.scrollY ? 1 : 0;
    world.m_ScrollX.m_bAtBound = world.m_ScrollY.m_bAtBound = 0;
    o.UpdateScreenRect();
    EXPECT_EQ(o.m_rcScreen[0], c.left) << c.flying << c.scrollX << c.sync;
    EXPECT_EQ(o.m_rcScreen[1], c.top) << c.flying << c.scrollY << c.sync;
    EXPECT_EQ(o.m_rcScreen[2], c.left + 31);
    EXPECT_EQ(o.m_rcScreen[3], c.top + 31);
  }
}

// A place truncated to the low end of int, a frame offset or a size at an
// end: the screen rectangle is the game's 32-bit sums, wrapped.
TEST_F(GameObjectTest, ScreenAndViewRectanglesWrapAtThe32BitEdges) {
  constexpr int kMax = 0x7fffffff;
  constexpr int kMin = -kMax - 1;
  struct Case {
    const char* what;
    bool view;           // UpdateViewRect, else UpdateScreenRect (flying)
    int scrolling;       // both axes auto-scroll and move
    double x, y;         // the body's place
    int frameX, frameW;  // offset and size of the graphic, the same down
    int left, right;     // the same down
  } cases[] = {
      {"view: the low end less the scroll", true, 1, -3e9, -3e9, 0, 32, 2147483328, 2147483359},
      {"view: a frame offset at the low end", true, 1, 400, 400, kMin + 5, 32, -2147483573, -2147483542},
      {"view: the far edge past the top", true, 1, 400, 400, 0, kMax, 80, -2147483570},
      {"screen: the low end less the scroll", false, 0, -3e9, -3e9, 0, 32, 2147483328, 2147483359},
      {"screen: a frame offset at the low end, scrolling", false, 1, 400, 400, kMin, 32, -2147483568, -2147483537},
  };
  world.m_ScrollX.m_dPos = world.m_ScrollY.m_dPos = 320;
  for (const Case& c : cases) {
    world.m_ScrollX.m_bAutoScroll = world.m_ScrollY.m_bAutoScroll = c.scrolling;
    world.m_ScrollX.m_dSpeed = world.m_ScrollY.m_dSpeed = c.scrolling;
    TestChara& o = MakeChara(0, 0, 16, 24, 1, MOVEMODE_FLY_PASS);
    o.m_bScrollSync = 1;
    o.m_rcBody.left = c.x;
    o.m_rcBody.top = c.y;
    o.m_nFrameX = o.m_nFrameY = c.frameX;
    o.m_nFrameW = o.m_nFrameH = c.frameW;
    if (c.view)
      o.UpdateViewRect();
    else
      o.UpdateScreenRect();
    // A flying chara's top is one lower while its axis scrolls.
    const int down = !c.view && c.scrolling ? 1 : 0;
    EXPECT_EQ(o.m_rcScreen[0], c.left) << c.what;
    EXPECT_EQ(o.m_rcScreen[2], c.right) << c.what;
    EXPECT_EQ(o.m_rcScreen[1], c.left + down) << c.what;
    EXPECT_EQ(o.m_rcScreen[3], c.right + down) << c.what;
  }
}

TEST_F(GameObjectTest, OffScreenEraseByTheRuleSidesAndTheMapEdges) {
  world.m_ScrollX.m_dPos = 400;
  world.m_ScrollY.m_dPos = 320;
  cIntRecord8 rule;
  rule.Set(1, 1, 1, 1, 2, 2, 2, 2);  // every side, 2 blocks beyond the view
  struct Case {
    double x, y;
    int onScreen, erased;
  } cases[] = {
      {340, 400, 0, 0},                     // right edge 355 > 400 - 64
      {320, 400, 0, 1},                     // right edge 335 <= 336
      {1104, 400, 0, 1},                    // left edge at 400 + 64 + 640
      {1103, 400, 0, 0}, {320, 400, 1, 0},  // an object on screen is never erased
      {500, 0, 0, 1},                       // at the top of the block map
  };
  for (const Case& c : cases) {
    TestChara& o = MakeChara(c.x, c.y);
    o.m_bOnScreen = c.onScreen;
    EXPECT_EQ(o.OffScreenBy(rule), c.erased) << c.x << "," << c.y;
  }
}
