#include "chara_fixture.h"

namespace {

using ComputerCharaTest = CharaTest;

TEST_F(ComputerCharaTest, HitAreaAndRectanglesFromTheStageSizes) {
  struct Case {
    int w, h, bottom, offX, offY;
  } cases[] = {{20, 24, 1, 6, 8}, {20, 24, 0, 6, 4}, {12, 30, 1, 10, 2}, {13, 7, 0, 9, 12}};
  for (const Case& c : cases) {
    g_Stage.m_nCharaBodyW = c.w;
    g_Stage.m_nCharaBodyH = c.h;
    g_Stage.m_bCharaBodyBottom = c.bottom;
    cComputerChara& ch = MakeComputer(Def(), 4, 5);
    EXPECT_EQ(ch.m_nFrameX, c.offX) << c.w << "x" << c.h << " bottom " << c.bottom;
    EXPECT_EQ(ch.m_nFrameY, c.offY) << c.w << "x" << c.h << " bottom " << c.bottom;
    EXPECT_EQ(ch.m_nWidth, c.w);
    EXPECT_EQ(ch.m_nHeight, c.h);
    // Placed on its cell: x = cell + offset + 0.5, y = cell + offset.
    EXPECT_EQ(ch.m_rcBody.left, CellPixel(4) + c.offX + 0.5);
    EXPECT_EQ(ch.m_rcBody.top, CellPixel(5) + c.offY);
    g_Charas.clear();
  }

  // The body-hit rectangle by the definition's choice (object 20 x 24 on the
  // bottom: offset (6, 8)); the shot rectangle always the chara-against-shot
  // box centred on the cell.
  g_Stage.m_nCharaBodyW = 20;
  g_Stage.m_nCharaBodyH = 24;
  g_Stage.m_bCharaBodyBottom = 1;
  g_Stage.m_nCharaSizeW = 10;
  g_Stage.m_nCharaSizeH = 20;
  g_Stage.m_bCharaSizeBottom = 1;
  g_Stage.m_nCharaShotHitW = 18;
  g_Stage.m_nCharaShotHitH = 14;
  g_Stage.m_nEnemyShotW = 8;
  g_Stage.m_nEnemyShotH = 6;
  struct Body {
    int choice, offX, offY, w, h;
  } bodies[] = {{0, 16 - 6 - 5, 32 - 8 - 20, 10, 20},
                {1, 16 - 6 - 9, 16 - 8 - 7, 18, 14},
                {2, 16 - 6 - 4, 16 - 8 - 3, 8, 6},
                {3, 16 - 6 - 16, 16 - 8 - 16, 32, 32}};
  for (const Body& b : bodies) {
    cCharaDef def = Def();
    def.m_BodyBox = static_cast<int8_t>(b.choice);
    cComputerChara& ch = MakeComputer(def, 4, 5);
    EXPECT_EQ(ch.m_BodyRect.nOffsetX, b.offX) << b.choice;
    EXPECT_EQ(ch.m_BodyRect.nOffsetY, b.offY) << b.choice;
    EXPECT_EQ(ch.m_BodyRect.nWidth, b.w) << b.choice;
    EXPECT_EQ(ch.m_BodyRect.nHeight, b.h) << b.choice;
    EXPECT_EQ(ch.m_ShotRect.nOffsetX, 16 - 9 - 6);
    EXPECT_EQ(ch.m_ShotRect.nOffsetY, 16 - 7 - 8);
    EXPECT_EQ(ch.m_BodyRect.left, TruncToInt(ch.m_rcBody.left) + b.offX);
    EXPECT_EQ(ch.m_ShotRect.bottom, TruncToInt(ch.m_rcBody.top) + 1 + 13);
    g_Charas.clear();
  }

  // A block chara is solid over its whole cell, whatever the settings.
  cCharaDef block = Def();
  block.m_BlockChara = 1;
  block.m_BodyBox = 1;
  cComputerChara& b = MakeComputer(block, 4, 5);
  EXPECT_EQ(b.m_nFrameX, 0);
  EXPECT_EQ(b.m_nWidth, 32);
  EXPECT_EQ(b.m_BodyRect.nWidth, 32);
  EXPECT_EQ(b.m_ShotRect.nOffsetY, 0);
  EXPECT_EQ(b.m_rcBody.left, CellPixel(4) + 0.5);
}

TEST_F(ComputerCharaTest, MovesReportLeavingTheBlockMap) {
  MakeStage(20, 15, 1, 0.4);
  // Walking below the bottom of the map: fell out (7).
  cComputerChara& walker = MakeComputer(Def(), 4, 13);
  int code = 0;
  for (int i = 0; i < 200 && code == 0; ++i) {
    walker.m_dVY = 6;
    code = walker.MoveY();
  }
  EXPECT_EQ(code, CLAMPY_FELL_OUT);

  // Flying out at the top: to be removed (8); a walking chara at the top
  // is held there (3).
  cComputerChara& flyer = MakeComputer(Def(MOVEMODE_FLY_PASS), 4, 1);
  std::vector<int> codes;
  for (int i = 0; i < 200 && (codes.empty() || codes.back() != CLAMPY_REMOVE); ++i) {
    flyer.m_dVY = -6;
    code = flyer.MoveY();
    if (codes.empty() || codes.back() != code) codes.push_back(code);
  }
  EXPECT_EQ(codes, (std::vector<int>{CLAMPY_INSIDE, CLAMPY_ABOVE_STAGE, CLAMPY_REMOVE}));
  walker.m_rcBody.top = 3;
  walker.m_dVY = -6;
  EXPECT_EQ(walker.MoveY(), CLAMPY_HELD_AT_TOP);

  // At the left edge of the map: to be removed (4); inside the margin: 2.
  cComputerChara& runner = MakeComputer(Def(), 0, 5);
  runner.m_rcBody.left = CellPixel(0) + 1;
  runner.m_dVX = -6;
  EXPECT_EQ(runner.MoveX(), CLAMPX_OUT_OF_STAGE);
  runner.m_rcBody.left = 4;
  EXPECT_EQ(runner.MoveX(), CLAMPX_REMOVE);

  // A knock-back replaces the chara's own speed; carried velocity adds to it.
  cComputerChara& ch = MakeComputer(Def(), 8, 5);
  double x = ch.m_rcBody.left;
  ch.m_dVX = 3;
  ch.m_dInertiaX = 1;
  ch.m_dKnockbackVX = -2;
  ch.MoveX();
  EXPECT_DOUBLE_EQ(ch.m_rcBody.left, x - 2);
  ch.m_dKnockbackVX = 0;
  ch.m_dVX = 3;
  x = ch.m_rcBody.left;
  ch.MoveX();
  EXPECT_DOUBLE_EQ(ch.m_rcBody.left, x + 4);
}

TEST_F(ComputerCharaTest, JumpCommandWaitsForTheGroundThenGivesUp) {
  MakeStage(20, 15, 2, 0.4);
  for (int bx = 0; bx < 20; ++bx) PutBlock(bx, 10);
  cComputerChara& ch = MakeComputer(Def(), 4, 9);
  cFlowItem command;
  command.m_cKind = FLOWCMD_JUMP;
  // A jump command just begun, with its initial speed.
  auto begun = [&](double speed) {
    cFlowItemState s;
    s.m_lpItem = &command;
    s.m_dSpeed = speed;
    s.m_nRemaining = 100;
    return s;
  };
  cFlowItemState state = begun(-5);

  // In the air (default rules): waits 4 frames of sub-steps, then ends
  // without jumping.
  ch.m_bInAir = 1;
  ch.m_dVY = 1;
  for (int i = 0; i < 4 * 2; ++i, ++state.m_nStepCount) {
    ch.Jump(state);
    EXPECT_EQ(state.m_bStarted, 0) << i;
  }
  ch.Jump(state);
  EXPECT_EQ(state.m_bStarted, 1);
  EXPECT_EQ(state.m_nRemaining, 0);
  EXPECT_EQ(ch.m_dVY, 1);

  // On the ground it jumps at once and ends when it is back.
  cFlowItemState again = begun(-5);
  ch.m_bInAir = 0;
  ch.m_bOnChara = 1;
  ch.Jump(again);
  EXPECT_EQ(ch.m_dVY, -5);
  EXPECT_EQ(ch.m_bJumping, 1);
  EXPECT_EQ(ch.m_bJumped, 1);
  EXPECT_EQ(ch.m_bOnChara, 0);
  ch.m_bJumpBlocked = 1;
  ch.Jump(again);  // still rising
  EXPECT_EQ(again.m_nRemaining, 100);
  ch.m_lpFloorCell = &g_BlockMap[world.CellIndex(14, 20)];
  ch.Jump(again);
  EXPECT_EQ(again.m_nRemaining, 0);
  EXPECT_EQ(ch.m_bJumpBlocked, 0);

  // The floor-contact rule: a chara that left the floor a moment ago waits.
  cFlowItemState third = begun(-5);
  ch.m_bJumping = 0;
  ch.m_bFloorContact = 3;
  ch.m_dVY = 0;
  g_WorldOptions.bJumpFloorContactRule = 1;
  ch.Jump(third);
  EXPECT_EQ(ch.m_dVY, 0);
  g_WorldOptions.bJumpFloorContactRule = 0;
  ch.Jump(third);
  EXPECT_EQ(ch.m_dVY, -5);
  // The simple rule refuses it too.
  cFlowItemState fourth = begun(-7);
  g_WorldOptions.bSimpleJumpRule = 1;
  ch.Jump(fourth);
  EXPECT_EQ(ch.m_dVY, -5);
  ch.m_bFloorContact = 0;
  ch.Jump(fourth);
  EXPECT_EQ(ch.m_dVY, -7);
}

TEST_F(ComputerCharaTest, ActiveRangeAndAppearanceRules) {
  MakeStage(60, 40);
  world.m_ScrollX.m_dPos = CellPixel(0);
  world.m_ScrollY.m_dPos = CellPixel(0);
  cVector<char> groups(60, 0);
  struct Case {
    int range;
    int col, row;
    int active;
  } cases[] = {
      {0, 5, 5, 1},   {0, 40, 5, 0}, {0, 5, 30, 0},  // on screen only
      {1, 5, 30, 1},  {1, 40, 5, 0},                 // x only
      {2, 40, 5, 1},  {2, 5, 30, 0},                 // y only
      {3, 40, 30, 1},                                // everywhere
  };
  for (const Case& c : cases) {
    cCharaDef def = Def();
    def.m_ActiveRange = static_cast<int8_t>(c.range);
    def.m_GroupFlagOn = 1;
    def.m_GroupFlag = 7;
    groups.assign(60, 0);
    cComputerChara& ch = MakeComputer(def, c.col, c.row);
    EXPECT_EQ(ch.UpdateActive(groups), c.active) << c.range << " " << c.col << "," << c.row;
    EXPECT_EQ(ch.m_bActive, c.active);
    EXPECT_EQ(groups[7], c.active);
    g_Charas.clear();
  }

  // Off screen it takes part only through its group or a jump in progress.
  cCharaDef def = Def();
  def.m_AppearRule = 1;
  def.m_GroupFlag = 3;
  cComputerChara& ch = MakeComputer(def, 40, 5);
  groups.assign(60, 0);
  ch.UpdateActive(groups);
  EXPECT_EQ(ch.UpdateAppearance(groups), 0);
  ch.m_bJumping = 1;
  EXPECT_EQ(ch.UpdateAppearance(groups), 1);
  ch.m_bJumping = 0;
  EXPECT_EQ(ch.m_bAppearedOnce, 1);
  // Rule 1: once it took part, its range is everywhere.
  EXPECT_EQ(ch.UpdateActive(groups), 1);
  EXPECT_EQ(ch.UpdateAppearance(groups), 1);

  def.m_AppearRule = 0;
  def.m_GroupFlagOn = 1;
  cComputerChara& grouped = MakeComputer(def, 40, 5);
  EXPECT_EQ(grouped.UpdateActive(groups), 0);
  EXPECT_EQ(grouped.UpdateAppearance(groups), 0);
  groups[3] = 1;
  EXPECT_EQ(grouped.UpdateAppearance(groups), 1);
  // Falling after it once took part.
  groups[3] = 0;
  grouped.m_bInAir = 1;
  EXPECT_EQ(grouped.UpdateAppearance(groups), 1);
}

TEST_F(ComputerCharaTest, CarriedItemIsCopiedAndIsTheDefeatItem) {
  cItem item;
  item.m_nSerial = 77;
  item.m_nGraphic = 5;
  item.m_Def.m_Sound = 3;
  cComputerChara& carrier = MakeComputer(Def(), 4, 5, &item);
  ASSERT_NE(carrier.m_DropItem, nullptr);
  EXPECT_EQ(carrier.GetDefeatItem(), carrier.m_DropItem.get());
  EXPECT_EQ(carrier.m_DropItem->m_nSerial, 77);
  EXPECT_EQ(carrier.m_DropItem->m_nGraphic, 5);
  EXPECT_EQ(carrier.m_DropItem->m_Def.m_Sound, 3);
  EXPECT_EQ(carrier.m_bShowDropIcon, 1);  // the pop-up flag is on by default

  // The item's icon over its carrier follows the item's pop-up flag, not its
  // pixel offset.
  item.m_Def.m_ItemValueA = 12;
  item.m_Def.m_Popup = 0;
  EXPECT_EQ(MakeComputer(Def(), 5, 5, &item).m_bShowDropIcon, 0);
  item.m_Def.m_ItemValueA = 0;
  item.m_Def.m_Popup = 1;
  EXPECT_EQ(MakeComputer(Def(), 7, 5, &item).m_bShowDropIcon, 1);

  cComputerChara& empty = MakeComputer(Def(), 6, 5);
  // No item is held until the defeat asks for one; then it is an empty one.
  EXPECT_EQ(empty.m_DropItem, nullptr);
  ASSERT_NE(empty.GetDefeatItem(), nullptr);
  EXPECT_EQ(empty.GetDefeatItem()->m_nGraphic, 0);
  EXPECT_EQ(empty.GetDefeatItem(), empty.GetDefeatItem());
  EXPECT_EQ(empty.m_bShowDropIcon, 0);
}

TEST_F(ComputerCharaTest, RectsOverlapCountsTouchingEdges) {
  cComputerChara& ch = MakeComputer(Def(), 4, 5);
  const DRect& b = ch.m_rcBody;
  EXPECT_EQ(RectsOverlap(ch, b.right, b.bottom, b.right + 10, b.bottom + 10), 1);
  EXPECT_EQ(RectsOverlap(ch, b.right + 0.5, b.top, b.right + 10, b.bottom), 0);
  EXPECT_EQ(RectsOverlap(ch, b.left - 10, b.top - 10, b.left, b.top), 1);
  EXPECT_EQ(RectsOverlap(ch, b.left - 10, b.top - 10, b.left - 0.5, b.top), 0);
}

TEST_F(ComputerCharaTest, FlowRunResetsTheUpdateAndLeavesOnVanishOrNoHP) {
  MakeStage(20, 15, 1, 0.4);
  cComputerChara& ch = MakeComputer(Def(MOVEMODE_FLY_STOP), 4, 5);
  ch.m_dVX = ch.m_dVY = 2;
  ch.m_nScaleSettle = 2;
  world.m_bCheckDeaths = 1;
  EXPECT_EQ(ch.RunFlows(0), 0);
  EXPECT_EQ(world.m_bCheckDeaths, 0);
  EXPECT_EQ(ch.m_dVX, 0);
  EXPECT_EQ(ch.m_dVY, 0);
  EXPECT_EQ(ch.m_nScaleSettle, 1);
  EXPECT_EQ(ch.m_Anime.m_nAnim, 2);
  EXPECT_EQ(world.m_lpCurChara, nullptr);

  // A flow whose command leaves the chara with its vanish request set.
  cFlow flow;
  flow.m_vItem.resize(1);
  ch.m_Def.m_Flows.assign(1, flow);
  cFlowState state;
  state.m_lpFlow = &ch.m_Def.m_Flows[0];
  state.m_bRunning = 1;
  cFlowItemState item;
  item.m_lpItem = &ch.m_Def.m_Flows[0].m_vItem[0];
  item.m_nUseTime = 5;
  state.m_ItemStates.push_back(item);
  ch.m_FlowStates.assign(1, state);
  EXPECT_EQ(ch.RunFlows(0), 0);
  ch.m_bVanish = 1;
  EXPECT_EQ(ch.RunFlows(0), 1);
  ch.m_bVanish = 0;
  ch.m_nHP = 0;
  EXPECT_EQ(ch.RunFlows(0), 1);
  // Only death flows run while dying; this flow is not one.
  const int remaining = ch.m_FlowStates[0].m_ItemStates[0].m_nRemaining;
  EXPECT_EQ(ch.RunFlows(1), 1);
  EXPECT_EQ(ch.m_FlowStates[0].m_ItemStates[0].m_nRemaining, remaining);

  // A flow without commands ends when it is looked at.
  ch.m_nHP = 1;
  ch.m_FlowStates[0].m_ItemStates.clear();
  ch.RunFlows(0);
  EXPECT_EQ(ch.m_FlowStates[0].m_bRunning, 0);
}

}  // namespace
