#include <gtest/gtest.h>

#include "records/flow_vocab.h"
#include "world/hero.h"
#include "world_fixture.h"

using BlockCollisionTest = WorldTest;

namespace {
const std::vector<int> kLeftTriggers = {TRIGGER_HIT_BLOCK, TRIGGER_BLOCK_SIDE, TRIGGER_BLOCK_LEFT};
const std::vector<int> kRightTriggers = {TRIGGER_HIT_BLOCK, TRIGGER_BLOCK_SIDE, TRIGGER_BLOCK_RIGHT};
const std::vector<int> kLandTriggers = {TRIGGER_HIT_BLOCK, TRIGGER_BLOCK_VERTICAL, TRIGGER_BLOCK_BELOW};
const std::vector<int> kCeilingTriggers = {TRIGGER_HIT_BLOCK, TRIGGER_BLOCK_VERTICAL, TRIGGER_BLOCK_ABOVE};
}  // namespace

// The block tests read a compact table of the map's hits: every cell must
// answer for every group as its record does, whatever its kind, pass group
// or conditions (values the table cannot hold, and conditions, are asked of
// the record).
TEST_F(BlockCollisionTest, EveryCellAnswersAsItsRecord) {
  struct Case {
    int8_t kind, passGroup;
    bool conditions;
  } cases[] = {{BLOCKHIT_SOLID, -1, false},
               {BLOCKHIT_SOLID, 3, false},
               {BLOCKHIT_DEADLY, 0, false},
               {BLOCKHIT_SOLID, 7, true},
               {40, -1, false},
               {BLOCKHIT_SOLID, 20, false},
               {-3, 2, false},
               {BLOCKHIT_DEADLY, -9, false}};
  g_Stage.m_PlacedBlocks.clear();
  int x = 0;
  for (const Case& c : cases) {
    cBlockDef block;
    block.m_GraphicNumber = 1;
    block.m_HitKind = c.kind;
    block.m_PassGroup = c.passGroup;
    if (c.conditions) block.m_Conds.resize(1);
    block.m_X = static_cast<int16_t>(x++);
    g_Stage.m_PlacedBlocks.push_back(block);
  }
  g_Stage.m_nWidth = 20;
  g_Stage.m_nHeight = 15;
  world.SetupScrollAxes();
  ASSERT_EQ(world.BuildBlockMap(), 1);
  // A put block and a cleared cell keep the table in step as well.
  cEdShot params;
  cBlockDef put;
  put.m_GraphicNumber = 2;
  put.m_HitKind = BLOCKHIT_DEADLY;
  put.m_PassGroup = 5;
  world.PutBlock(StagePixel(12), StagePixel(0), params, put);
  g_Stage.m_PaletteBlocks.resize(1);
  params.m_nBlockMode = 1;
  world.PutBlock(StagePixel(4), StagePixel(0), params, put);
  for (int i = 0; i < static_cast<int>(g_BlockMap.size()); ++i)
    for (int group = -1; group <= 8; ++group) ASSERT_EQ(world.CellHit(i, group), g_BlockMap[i].GetHit(group)) << i;
  EXPECT_EQ(world.CellHit(world.CellIndex(11, 10), 3), 0);  // its pass group goes through
  EXPECT_EQ(world.CellHit(world.CellIndex(11, 10), 2), BLOCKHIT_SOLID);
  EXPECT_EQ(world.CellHit(world.CellIndex(22, 10), 1), BLOCKHIT_DEADLY);
  EXPECT_EQ(world.CellHit(world.CellIndex(22, 10), 5), 0);
}

TEST_F(BlockCollisionTest, TheMapHasAMarginOfTenAndAPowerOfTwoPitch) {
  struct Case {
    int width, pitch;
  } cases[] = {{1, 32}, {12, 32}, {13, 64}, {44, 64}, {45, 128}};
  for (const Case& c : cases) EXPECT_EQ(1 << BlockMapShift(c.width), c.pitch) << c.width;
  // Widths of a damaged file give a pitch that is still an int.
  EXPECT_EQ(BlockMapShift(-1000), 0);
  EXPECT_EQ(BlockMapShift(1 << 29), 30);
  EXPECT_EQ(BlockMapShift(0x7FFFFFFF), 30);

  cBlockDef placed;
  placed.m_GraphicNumber = 3;
  placed.m_HitKind = BLOCKHIT_DEADLY;
  g_Stage.m_PlacedBlocks.assign(1, placed);
  cBlockDef outside = placed;
  outside.m_X = 60;  // beyond the row: dropped, not wrapped into the next row
  g_Stage.m_PlacedBlocks.push_back(outside);
  g_Stage.m_nWidth = 20;
  g_Stage.m_nHeight = 15;
  world.SetupScrollAxes();
  ASSERT_EQ(world.BuildBlockMap(), 1);
  EXPECT_EQ(g_BlockMap.size(), 64u * 35u);
  EXPECT_EQ(world.CellIndex(10, 10), 650);
  EXPECT_EQ(g_BlockMap[650].m_GraphicNumber, 3);
  EXPECT_EQ(g_BlockMap[650].m_HitKind, BLOCKHIT_DEADLY);
  int filled = 0;
  for (const cBlockCell& cell : g_BlockMap) filled += cell.m_GraphicNumber != 0;
  EXPECT_EQ(filled, 1);
  // The block covers pixels 320..351 both ways.
  TestChara& c = MakeChara(340, 330, 16, 16);
  EXPECT_EQ(world.FindCornerCell(c.m_rcTile.left, c.m_rcTile.top, c.m_rcTile.right, c.m_rcTile.bottom, 1), 650);

  // Outer limits: the stage's own size when the stored extent is smaller.
  EXPECT_EQ(world.m_ScrollX.m_nPixelExtent, 20 * 32 + 640);
  EXPECT_EQ(world.m_ScrollY.m_nPixelExtent, 15 * 32 + 640);
  g_Stage.m_nPixelLimitX = 2000;
  world.SetupScrollAxes();
  EXPECT_EQ(world.m_ScrollX.m_nPixelExtent, 2640);
  g_Stage.m_PlacedBlocks.clear();
}

TEST_F(BlockCollisionTest, SidePushOutsKeepTheFractionAndStopOnlyTheCarriedVelocity) {
  PutBlock(0, 5);  // pixels 320..351 across
  PutBlock(2, 5);  // pixels 384..415 across
  struct Case {
    double x;
    bool right;
    double wantX;
  } cases[] = {
      {330.5, false, 352.5},
      {320.0, false, 352.0},  // exactly on the column boundary: a full 32
      {390.25 - 15, true, 390.25 - 15 - 7},
      {384.0 - 15, true, 384.0 - 15 - 1},
  };
  for (const Case& c : cases) {
    TestChara& ch = MakeChara(c.x, StagePixel(5), 16, 24);
    ch.m_dVX = 2.5;
    ch.m_dInertiaX = 1.5;
    EXPECT_EQ(c.right ? world.HitBlockRight(&ch) : world.HitBlockLeft(&ch), 0);
    EXPECT_DOUBLE_EQ(ch.m_rcBody.left, c.wantX) << c.x;
    EXPECT_EQ(ch.m_rcBody.right, c.wantX + 15);
    EXPECT_EQ(ch.m_dInertiaX, 0);
    EXPECT_EQ(ch.m_dVX, 2.5);
    EXPECT_EQ(c.right ? ch.m_bHitRight : ch.m_bHitLeft, 1);
    EXPECT_EQ(ch.m_nWallSide, c.right ? 1 : 0);
    EXPECT_EQ(TakeTriggers(&ch), c.right ? kRightTriggers : kLeftTriggers);
  }
}

TEST_F(BlockCollisionTest, DeadlyBlocksKillTheHeroAndStopComputerCharas) {
  PutBlock(0, 5, BLOCKHIT_DEADLY);
  struct Case {
    int op, moveMode;
    int result;
    double wantX;
  } cases[] = {
      {0, MOVEMODE_WALK, 2, 330.5},     {1, MOVEMODE_WALK, 0, 352.5},  // standing still: the left side first
      {1, MOVEMODE_FLY_STOP, 0, 304.5},                                // a flier tests its right side first
      {1, MOVEMODE_FLY_DIE, 2, 330.5},                                 // dies on any solid block
      {0, MOVEMODE_FLY_PASS, 0, 330.5},
  };
  for (const Case& c : cases) {
    TestChara& ch = MakeChara(330.5, StagePixel(5), 16, 24, c.op, c.moveMode);
    EXPECT_EQ(world.HitBlocksX(&ch), c.result) << c.op << " " << c.moveMode;
    EXPECT_EQ(ch.m_rcBody.left, c.wantX) << c.op << " " << c.moveMode;
  }
  // The same from above.
  PutBlock(5, 8, BLOCKHIT_DEADLY);
  TestChara& hero = MakeChara(StagePixel(5) + 4, StagePixel(8) - 20, 16, 24, 0);
  hero.m_dVY = 1;
  EXPECT_EQ(world.HitBlocksY(&hero), 2);
  TestChara& chara = MakeChara(StagePixel(5) + 4, StagePixel(8) - 20, 16, 24, 1);
  chara.m_dVY = 1;
  EXPECT_EQ(world.HitBlocksY(&chara), 0);
  EXPECT_EQ(chara.m_rcBody.bottom, StagePixel(8) - 1);
  EXPECT_EQ(chara.m_lpLandingCell, &g_BlockMap[world.CellIndex(15, 18)]);
}

TEST_F(BlockCollisionTest, ARisingCharaLandsOnlyWhenTheProjectAllowsIt) {
  for (int option = 0; option <= 1; ++option) {
    MakeStage(20, 15);
    for (int bx = 0; bx < 20; ++bx) PutBlock(bx, 10);
    g_WorldOptions.bLandWhileRising = option;
    TestChara& ch = MakeChara(StagePixel(4), StagePixel(10) - 20, 16, 24);
    ch.m_dVY = -1;
    EXPECT_EQ(world.HitBlocksY(&ch), 0);
    EXPECT_EQ(ch.m_bHitBottom, option);
    EXPECT_EQ(ch.m_rcBody.bottom, option ? StagePixel(10) - 1 : StagePixel(10) + 3);
    // The floor under the feet is known whether the chara landed or not.
    EXPECT_NE(ch.m_lpFloorCell, nullptr);
    EXPECT_EQ(ch.IsOnGround(), true);
  }
}

TEST_F(BlockCollisionTest, LeavingTheFloorCountsEightFramesOfSubStepsBeforeTheAir) {
  MakeStage(20, 15, 2);  // N = 2: 16 sub-steps
  TestChara& ch = MakeChara(StagePixel(4), StagePixel(4), 16, 24);
  ch.m_bInAir = 0;
  for (int i = 1; i < 16; ++i) world.HitBlockBelow(&ch);
  EXPECT_EQ(ch.m_bInAir, 0);
  EXPECT_EQ(ch.m_lpFloorCell, nullptr);
  world.HitBlockBelow(&ch);
  EXPECT_EQ(ch.m_bInAir, 1);

  // The hero riding a block chara is never put in the air by the map; on
  // its own it is, and may jump again.
  cHero& hero = g_Heroes.emplace_back();
  hero.cGameObject::Setup(1, 0, 0, 0, 1, nullptr, 0, 8, 8, 16, 24, 32, 32, 1, MOVEMODE_WALK, 0);
  hero.m_rcBody.left = StagePixel(4);
  hero.m_rcBody.top = StagePixel(4);
  hero.UpdateBodyExtents();
  hero.m_bInAir = 0;
  hero.m_bJumpReady = 0;
  hero.m_bOnChara = 1;
  for (int i = 0; i < 20; ++i) world.HitBlockBelow(&hero);
  EXPECT_EQ(hero.m_bInAir, 0);
  hero.m_bOnChara = 0;
  world.HitBlockBelow(&hero);
  EXPECT_EQ(hero.m_bInAir, 1);
  EXPECT_EQ(hero.m_bJumpReady, 1);
  g_Heroes.clear();
}

TEST_F(BlockCollisionTest, FloorStickPullsAWalkingCharaOntoAFloorUpToFourPixelsBelow) {
  struct Case {
    int hitLevel, onChara, inAir, noStick;
    double vy, wantVY;
  } cases[] = {
      {1, 0, 0, 0, 0, 7},       {7, 0, 0, 0, 0, 1},     {1, 1, 0, 0, 0, 0},
      {1, 0, 1, 0, 0, 0},       {2, 0, 0, 0, 0.6, 0.6},  // faster than 1/N: left alone
      {1, 0, 0, 1, 0, 1},                                // the project's rule instead: +1 whenever vy >= 0
      {1, 0, 0, 1, -0.5, -0.5},
  };
  for (const Case& c : cases) {
    MakeStage(20, 15, c.hitLevel);
    PutBlock(4, 10);
    g_WorldOptions.bNoFloorStick = c.noStick;
    TestChara& ch = MakeChara(StagePixel(4), StagePixel(10) - 24 - 3, 16, 24);  // bottom 3 above the floor
    ch.m_bOnChara = c.onChara;
    ch.m_bInAir = c.inAir;
    ch.m_dVY = c.vy;
    world.StickToFloor(&ch);
    EXPECT_DOUBLE_EQ(ch.m_dVY, c.wantVY) << c.hitLevel << c.onChara << c.inAir << c.noStick;
  }
  // No floor within 4 pixels: nothing.
  g_WorldOptions.bNoFloorStick = 0;
  TestChara& high = MakeChara(StagePixel(4), StagePixel(10) - 24 - 6, 16, 24);
  high.m_bInAir = 0;
  world.StickToFloor(&high);
  EXPECT_EQ(high.m_dVY, 0);
}

TEST_F(BlockCollisionTest, StrongestCellOfASpan) {
  PutBlock(2, 5, BLOCKHIT_SOLID);
  PutBlock(3, 5, BLOCKHIT_DEADLY);
  TestChara& ch = MakeChara(StagePixel(2) + 20, StagePixel(5) + 4, 16, 24);  // spans columns 2 and 3
  const int y = TruncToInt(ch.m_rcBody.top);
  const int l = TruncToInt(ch.m_rcBody.left), r = TruncToInt(ch.m_rcBody.right);
  EXPECT_EQ(world.FindBlockCell(&ch, l, y, r, y), world.CellIndex(13, 15));
  // Two spans of different rows are no span: cell 0.
  EXPECT_EQ(world.FindBlockCell(&ch, l, y, r, y + 1), 0);
  // Equally strong cells: the one nearest the middle of the span.
  PutBlock(3, 5, BLOCKHIT_SOLID);
  TestChara& wide = MakeChara(StagePixel(2) + 8, StagePixel(5), 30, 24);  // 8..37 of column 2: middle in column 2
  const int wl = TruncToInt(wide.m_rcBody.left), wr = TruncToInt(wide.m_rcBody.right);
  EXPECT_EQ(world.FindBlockCell(&wide, wl, y, wr, y), world.CellIndex(12, 15));
  // The feet (samples at 404, 412 and 419, the middle at 411): equal
  // kinds, the sample nearest the middle.
  TestChara& feet = MakeChara(StagePixel(2) + 20, StagePixel(5) - 23, 16, 24);
  EXPECT_EQ(world.FindFootCell(&feet), world.CellIndex(12, 15));
  PutBlock(3, 5, BLOCKHIT_DEADLY);
  EXPECT_EQ(world.FindFootCell(&feet), world.CellIndex(13, 15));
}

// Down a span (the side of a chara two cells tall) the upper cell answers
// unless a lower one is stronger: a later cell of the same kind does not
// take its place.
TEST_F(BlockCollisionTest, DownASpanALowerCellAnswersOnlyWhenStronger) {
  struct Case {
    const char* name;
    int upper, lower;  // hit kinds at rows 15 and 16 of column 14
    int row;           // the row that answers
  } cases[] = {
      {"both solid", BLOCKHIT_SOLID, BLOCKHIT_SOLID, 15},
      {"both deadly", BLOCKHIT_DEADLY, BLOCKHIT_DEADLY, 15},
      {"the lower deadly", BLOCKHIT_SOLID, BLOCKHIT_DEADLY, 16},
      {"the lower alone", 0, BLOCKHIT_SOLID, 16},
      {"the upper stronger", BLOCKHIT_DEADLY, BLOCKHIT_SOLID, 15},
      {"no block", 0, 0, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeStage(20, 15);
    PutBlock(4, 5, c.upper);
    PutBlock(4, 6, c.lower);
    TestChara& ch = MakeChara(StagePixel(4) + 8, StagePixel(5) + 20, 16, 24);  // rows 15 and 16
    const int x = TruncToInt(ch.m_rcBody.left);
    EXPECT_EQ(world.FindBlockCell(&ch, x, TruncToInt(ch.m_rcBody.top), x, TruncToInt(ch.m_rcBody.bottom)),
              world.CellIndex(14, c.row));
  }
}

TEST_F(BlockCollisionTest, ViewHoldsUnderAutoScrollCrushAWalkerAtTheBottom) {
  world.m_ScrollY.m_bAutoScroll = 1;
  world.m_ScrollY.m_dSpeed = 1;
  world.m_ScrollY.m_dPos = 320;
  world.m_ScrollX.m_dPos = 320;
  struct Case {
    int moveMode;
    int result;
  } cases[] = {{MOVEMODE_WALK, 2}, {MOVEMODE_FLY_STOP, 0}};
  for (const Case& c : cases) {
    TestChara& ch = MakeChara(400, 320 + 470, 16, 24, 1, c.moveMode);
    EXPECT_EQ(world.KeepInViewY(&ch), c.result);
    EXPECT_EQ(ch.m_rcBody.top, 320 + 480 - 24 - 1);
    EXPECT_EQ(ch.m_bHitBottom, 1);
  }
  TestChara& top = MakeChara(400, 300, 16, 24);
  EXPECT_EQ(world.KeepInViewY(&top), 0);
  EXPECT_EQ(top.m_rcBody.top, 320);
  EXPECT_EQ(top.m_bHitTop, 1);
  // Without auto-scroll a walker is not held.
  TestChara& free = MakeChara(300, 400, 16, 24);
  EXPECT_EQ(world.KeepInViewX(&free), 0);
  EXPECT_EQ(free.m_rcBody.left, 300);
}

// The view holds sum a chara's screen place and its frame offset as the
// game's 32-bit numbers: a chara far above the stage wraps below the view
// (and a walker is crushed there); a frame offset at the low end of int
// leaves a chara inside the view where it is.
TEST_F(BlockCollisionTest, ViewHoldsWrapAtThe32BitEdges) {
  constexpr int kMin = -0x7fffffff - 1;
  world.m_ScrollX.m_bAutoScroll = world.m_ScrollY.m_bAutoScroll = 1;
  world.m_ScrollX.m_dPos = world.m_ScrollY.m_dPos = 320;
  struct Case {
    const char* what;
    bool down;  // the vertical hold, else the horizontal
    double place;
    int frame;  // the frame offset on that axis (0 keeps the chara's own)
    int result;
    double wantPlace;
  } cases[] = {
      {"far above the stage", true, -3e9, 0, 2, 320 + 480 - 24 - 1},
      {"far left of the stage", false, -3e9, 0, 0, 320 + 640 - 16 - 1},
      {"a frame offset at the low end, down", true, 400, kMin + 5, 0, 400},
      {"a frame offset at the low end, across", false, 400, kMin + 5, 0, 400},
  };
  for (const Case& c : cases) {
    TestChara& ch = MakeChara(400, 400, 16, 24);
    if (c.down) {
      ch.m_rcBody.top = c.place;
      if (c.frame) ch.m_nFrameY = c.frame;
      EXPECT_EQ(world.KeepInViewY(&ch), c.result) << c.what;
      EXPECT_EQ(ch.m_rcBody.top, c.wantPlace) << c.what;
    } else {
      ch.m_rcBody.left = c.place;
      if (c.frame) ch.m_nFrameX = c.frame;
      EXPECT_EQ(world.KeepInViewX(&ch), c.result) << c.what;
      EXPECT_EQ(ch.m_rcBody.left, c.wantPlace) << c.what;
    }
  }
}

// A block with appearance conditions is there only while they hold: before
// it shows, a chara stands in its cell freely; once it shows, it is solid.
TEST_F(BlockCollisionTest, AHiddenBlockIsNotSolidBeforeItShows) {
  PutBlock(3, 3);
  const int index = world.CellIndex(13, 13);
  cCondItem shows;
  shows.m_cCondKind = COND_STAGE_VAR;
  shows.m_sIndex = 7;
  shows.m_nValue = 1;
  g_BlockMap[index].m_Conds.push_back(shows);
  SyncBlockHit(index);
  world.m_StageVars.assign(1000, 0);
  g_Heroes.emplace_back();  // the conditions are tested on the hero
  TestChara& ch = MakeChara(StagePixel(3) - 10, StagePixel(3) - 10);
  EXPECT_EQ(world.CellHit(index, 1), 0);
  EXPECT_EQ(world.IsBlocked(&ch), 0);
  world.m_StageVars[7] = 1;
  EXPECT_EQ(world.CellHit(index, 1), BLOCKHIT_SOLID);
  EXPECT_EQ(world.IsBlocked(&ch), 1);
  g_Heroes.clear();
}

TEST_F(BlockCollisionTest, FreeSpaceTestLooksAtTheFourCorners) {
  PutBlock(3, 3);
  struct Case {
    double x, y;
    int moveMode, blocked;
  } cases[] = {
      {StagePixel(3) - 10, StagePixel(3) - 10, MOVEMODE_WALK, 1},
      {StagePixel(3) - 17, StagePixel(3) - 10, MOVEMODE_WALK, 0},
      {StagePixel(3) - 10, StagePixel(3) - 10, MOVEMODE_FLY_PASS, 0},
  };
  for (const Case& c : cases) {
    TestChara& ch = MakeChara(c.x, c.y, 16, 24, 1, c.moveMode);
    EXPECT_EQ(world.IsBlocked(&ch), c.blocked);
    if (c.moveMode == MOVEMODE_WALK) {
      EXPECT_EQ(ch.CornerInBlock(), c.blocked);
    }
  }
  // The body's edges: on the block's first or last pixel row or column it
  // is in the block, one pixel short of it it is free.
  TestChara& probe = MakeChara(0, 0, 16, 24);
  const double w = probe.m_rcBody.right - probe.m_rcBody.left, h = probe.m_rcBody.bottom - probe.m_rcBody.top;
  const double first = StagePixel(3), last = StagePixel(4) - 1, mid = StagePixel(3) + 10;
  struct Edge {
    double left, top;
    int blocked;
  } edges[] = {
      {first - w, mid, 1}, {first - 1 - w, mid, 0},  // the right edge
      {mid, first - h, 1}, {mid, first - 1 - h, 0},  // the bottom edge
      {last, mid, 1},      {last + 1, mid, 0},       // the left edge
      {mid, last, 1},      {mid, last + 1, 0},       // the top edge
  };
  for (const Edge& e : edges) {
    TestChara& ch = MakeChara(e.left, e.top, 16, 24);
    EXPECT_EQ(world.IsBlocked(&ch), e.blocked) << "at " << e.left << ", " << e.top;
  }
}

// Of the four corner cells the strongest block answers; among equals the
// first in the order top left, top right, bottom left, bottom right.
TEST_F(BlockCollisionTest, TheCornerCellIsTheStrongestAndTheFirstAmongEquals) {
  PutBlock(3, 3);
  PutBlock(4, 3);
  PutBlock(4, 4, BLOCKHIT_DEADLY);
  struct Case {
    int col1, row1, col2, row2;
    int col, row;
  } cases[] = {
      {12, 12, 13, 13, 13, 13},  // one block among the corners
      {13, 13, 14, 13, 13, 13},  // two equal blocks on one row: the left one
      {13, 12, 14, 13, 13, 13},  // two equal blocks below: the left one
      {13, 13, 14, 14, 14, 14},  // the deadly block is stronger
      {1, 1, 2, 2, 1, 1},        // no block: the first corner
  };
  for (const Case& c : cases) {
    EXPECT_EQ(world.FindCornerCell(c.col1, c.row1, c.col2, c.row2, 1), world.CellIndex(c.col, c.row))
        << c.col1 << "," << c.row1 << " - " << c.col2 << "," << c.row2;
  }
}

// A chara on a small stage: floor at row 10, a ceiling at row 8, a wall at
// column 8 of row 9 between them. It falls, lands, walks into the wall, jumps into the
// ceiling and lands again, one sub-step at a time as the world update runs
// it (N = 1, gravity 1 pixel per frame squared).
TEST_F(BlockCollisionTest, ACharaFallsLandsMeetsAWallAndHitsTheCeiling) {
  for (int bx = 0; bx < 20; ++bx) {
    PutBlock(bx, 10);
    PutBlock(bx, 8);
  }
  PutBlock(8, 9);
  TestChara& ch = MakeChara(StagePixel(3) + 8, StagePixel(9), 16, 24);
  std::vector<int> kinds;
  auto update = [&](double vx) {
    ch.ClearContacts();
    ch.m_dVX = vx;
    ch.ApplyCharaGravity();
    ch.StepX(CLAMPMODE_OUTER);
    EXPECT_EQ(world.HitBlocksX(&ch), 0);
    ch.StepY(CLAMPMODE_OUTER);
    EXPECT_EQ(world.HitBlocksY(&ch), 0);
    for (int k : TakeTriggers(&ch)) kinds.push_back(k);
  };

  int steps = 0;
  while (!ch.m_bHitBottom && steps < 100) update(0), ++steps;
  ASSERT_LT(steps, 100);
  EXPECT_EQ(ch.m_rcBody.bottom, StagePixel(10) - 1);
  EXPECT_EQ(ch.m_bInAir, 0);
  EXPECT_EQ(ch.m_dVY, 0);
  EXPECT_EQ(kinds, kLandTriggers);
  EXPECT_EQ(ch.m_lpLandingCell, &g_BlockMap[world.CellIndex(13, 20)]);

  // Standing: the floor holds it every sub-step without moving it.
  kinds.clear();
  update(0);
  EXPECT_EQ(ch.m_rcBody.bottom, StagePixel(10) - 1);

  // Walking right into the wall.
  kinds.clear();
  for (int i = 0; i < 60 && !ch.m_bHitRight; ++i) update(3);
  EXPECT_EQ(ch.m_bHitRight, 1);
  EXPECT_EQ(ch.m_rcBody.right, StagePixel(8) - 1);
  EXPECT_EQ(ch.m_nWallSide, 1);
  EXPECT_EQ(ch.m_rcBody.bottom, StagePixel(10) - 1);
  update(3);
  EXPECT_EQ(ch.m_rcBody.right, StagePixel(8) - 1);

  // A jump high enough to reach the ceiling (the speed is held to 6 pixels
  // per sub-step).
  kinds.clear();
  ch.m_dVY = ch.JumpSpeedForDots(64);
  bool ceiling = false;
  for (int i = 0; i < 40 && !ceiling; ++i) {
    update(-1);
    ceiling = ch.m_bHitTop != 0;
  }
  ASSERT_TRUE(ceiling);
  EXPECT_EQ(ch.m_rcBody.top, StagePixel(9));
  EXPECT_EQ(ch.m_dVY, 0);
  EXPECT_EQ(ch.m_bJumpBlocked, 1);
  EXPECT_EQ(std::vector<int>(kinds.end() - 3, kinds.end()), kCeilingTriggers);

  // And down again onto the floor.
  steps = 0;
  ch.m_bHitBottom = 0;
  while (!ch.m_bHitBottom && steps < 100) update(0), ++steps;
  EXPECT_EQ(ch.m_rcBody.bottom, StagePixel(10) - 1);
  EXPECT_EQ(ch.m_bJumpBlocked, 0);
}
