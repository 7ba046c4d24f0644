// Floors under a chara's feet (jump, speed and conveyor floors), the item a
// block carries, and the appearance rules of once-conditions.
#include "world_fixture.h"

#include "playerdata/save_data.h"
#include "records/flow_vocab.h"
#include "records/stage/item_def.h"
#include "world/world_hash.h"

namespace {

class FloorTest : public WorldTest {
 protected:
  // A floor block of kind and value at stage block (5, 10), under chara.
  cBlockCell& Floor(cChara& chara, int kind, int value) {
    PutBlock(5, 10);
    cBlockCell& cell = g_BlockMap[world.CellIndex(15, 20)];
    cell.m_FloorKind = static_cast<int8_t>(kind);
    cell.m_FloorValue = value;
    chara.m_lpFloorCell = &cell;
    chara.m_bInAir = 0;
    return cell;
  }
};

TEST_F(FloorTest, SpeedAndConveyorFloorsActOnEverySubStepOfTheFrameTheyWereReadIn) {
  struct Case {
    int kind, value;
    double vx, inertia;
    double expectedVx, expectedInertia;
  } cases[] = {
      {FLOORKIND_SPEED, 50, 4.0, 0.0, 2.0, 0.0},
      {FLOORKIND_LEFT, 10, 0.0, 1.5, -0.5, 0.0},  // 10 tenths a frame over 2 sub-steps
      {FLOORKIND_RIGHT, 10, 0.0, -1.5, 0.5, 0.0},
      {FLOORKIND_LEFT, 10, 0.0, -1.5, -0.5, -1.5},  // inertia along the belt stays
  };
  for (const Case& c : cases) {
    MakeStage(20, 15, 2);
    TestChara& chara = MakeChara(StagePixel(5) + 8, StagePixel(9) + 8);
    Floor(chara, c.kind, c.value);
    for (int subStep = 1; subStep <= 2; ++subStep) {
      chara.m_dVX = c.vx;
      chara.m_dInertiaX = c.inertia;
      EXPECT_EQ(world.ApplyFloorEffect(&chara), PLAYRESULT_NONE);
      EXPECT_DOUBLE_EQ(chara.m_dVX, c.expectedVx) << c.kind << " sub-step " << subStep;
      EXPECT_DOUBLE_EQ(chara.m_dInertiaX, c.expectedInertia) << c.kind << " sub-step " << subStep;
    }
    EXPECT_EQ(chara.m_nFloorTimer, 0);
    charas.clear();
  }
}

TEST_F(FloorTest, JumpFloorLaunchesAWalkingCharaButNotAFlyingOne) {
  TestChara& walker = MakeChara(StagePixel(5) + 8, StagePixel(9) + 8);
  Floor(walker, FLOORKIND_JUMP, 4);
  world.ApplyFloorEffect(&walker);
  EXPECT_DOUBLE_EQ(walker.m_dVY, walker.JumpSpeedForHeight(4));
  EXPECT_LT(walker.m_dVY, 0.0);
  EXPECT_EQ(walker.m_bJumping, 1);

  TestChara& flyer = MakeChara(StagePixel(5) + 8, StagePixel(9) + 8, 16, 24, 1, MOVEMODE_FLY_STOP);
  Floor(flyer, FLOORKIND_JUMP, 4);
  EXPECT_EQ(world.ApplyFloorEffect(&flyer), PLAYRESULT_NONE);
  EXPECT_DOUBLE_EQ(flyer.m_dVY, 0.0);
  EXPECT_EQ(flyer.m_bJumping, 0);
}

// A jump floor of 4 half blocks sets the jump-hold counter to the updates
// of the jump up to its apex, in whole tenths of a second as a jump command
// counts them: with gravity 1 per frame, 3 tenths.
TEST_F(FloorTest, JumpFloorSetsTheJumpHoldCounterToTheUpdatesUntilTheApex) {
  for (const auto& [hitLevel, updates] : {std::pair{1, 18}, std::pair{2, 36}}) {
    MakeStage(20, 15, hitLevel);
    TestChara& walker = MakeChara(StagePixel(5) + 8, StagePixel(9) + 8);
    Floor(walker, FLOORKIND_JUMP, 4);
    world.ApplyFloorEffect(&walker);
    EXPECT_EQ(walker.m_nFloorJumpTime, updates) << "hit level " << hitLevel;
    charas.clear();
  }
}

TEST_F(FloorTest, NoJumpFloorMarksTheCharaUntilAnotherFloorIsRead) {
  TestChara& chara = MakeChara(StagePixel(5) + 8, StagePixel(9) + 8);
  cBlockCell& cell = Floor(chara, FLOORKIND_NOJUMP, 0);
  world.ApplyFloorEffect(&chara);
  EXPECT_EQ(chara.m_bNoJumpFloor, 1);
  cell.m_FloorKind = FLOORKIND_NONE;
  world.ApplyFloorEffect(&chara);
  EXPECT_EQ(chara.m_bNoJumpFloor, 0);
}

TEST_F(FloorTest, BlockItemIsGivenOnceThenNotForASecondWhileTheHeroStaysOnTheBlock) {
  MakeStage(20, 15, 2);
  g_Stage.m_PaletteItems.resize(2);
  cItemDef& def = g_Stage.m_PaletteItems[1];
  def.m_GraphicNumber = 3;
  def.m_Popup = 1;
  cHero& hero = g_Heroes.emplace_back();
  hero.m_nHP = 10;
  hero.m_rcBody = {StagePixel(5) + 8, StagePixel(9) + 8, StagePixel(5) + 23, StagePixel(9) + 31};
  cBlockCell& cell = Floor(hero, FLOORKIND_NONE, 0);
  cell.m_ItemPalette = 2;
  cell.m_ItemIndex = 1;
  hero.m_lpLandingCell = hero.m_lpPrevLandingCell = &cell;

  EXPECT_EQ(world.TouchBlockItem(&hero), PLAYRESULT_NONE);
  EXPECT_EQ(world.m_Texts.size(), 1u);  // the item's pop-up
  EXPECT_EQ(hero.m_nBlockItemLock, 2 * 60);
  for (int subStep = 1; subStep < 2 * 60; ++subStep) world.TouchBlockItem(&hero);
  EXPECT_EQ(world.m_Texts.size(), 1u);
  world.TouchBlockItem(&hero);  // the lock has run out: the second one
  world.TouchBlockItem(&hero);
  EXPECT_EQ(world.m_Texts.size(), 2u);

  // In the air the lock is let go.
  hero.m_bInAir = 1;
  hero.m_lpFloorCell = nullptr;
  world.TouchBlockItem(&hero);
  EXPECT_EQ(hero.m_nBlockItemLock, 0);
  g_Heroes.clear();
}

TEST_F(FloorTest, ObjectsWithoutConditionsOrWhoseOnceConditionsHeldAreThere) {
  TestChara& chara = MakeChara(StagePixel(5), StagePixel(5));
  EXPECT_EQ(world.CheckCharaAppearance(chara), 1);
  chara.m_Def.m_Conds.resize(1);
  chara.m_Def.m_CondOnce = 1;
  chara.m_bAppearLatch = 1;
  EXPECT_EQ(world.CheckCharaAppearance(chara), 1);

  // A block cell keeps its own met flag, which a put block starts without.
  cBlockCell& cell = g_BlockMap[world.CellIndex(12, 12)];
  EXPECT_EQ(world.CheckBlockAppearance(cell), 1);
  cell.m_Conds.resize(1);
  cell.m_CondOnce = 1;
  cell.m_CondMet = 1;
  EXPECT_EQ(world.CheckBlockAppearance(cell), 1);
}

// A block whose once-conditions hold keeps showing after they no longer
// do: its cell's met flag is set, and the block map's running hash takes
// the write in (a run's world hash would otherwise fail).
TEST_F(FloorTest, ABlockThatMetItsOnceConditionsKeepsShowingAndItsCellCountsInTheHash) {
  g_Heroes.emplace_back();
  const int index = world.CellIndex(12, 12);
  cBlockCell& cell = g_BlockMap[index];
  cell.m_GraphicNumber = 1;
  cCondItem& cond = cell.m_Conds.emplace_back();
  cond.m_cCondKind = COND_COMMON_VAR;
  cond.m_cCompare = COMPARE_EQUAL;
  cond.m_nValue = 5;
  cell.m_CondOnce = 1;
  SyncBlockHit(index);
  EXPECT_EQ(world.CheckBlockAppearance(cell), 0);
  g_SaveData.m_Vars[0] = 5;
  EXPECT_EQ(world.CheckBlockAppearance(cell), 1);
  EXPECT_EQ(cell.m_CondMet, 1);
  EXPECT_EQ(BlockMapHash(), BlockMapHashOfCells()) << "the met flag was written without notice";
  g_SaveData.m_Vars[0] = 0;
  EXPECT_EQ(world.CheckBlockAppearance(cell), 1);
  g_Heroes.clear();
}

}  // namespace
