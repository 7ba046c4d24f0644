// The placed charas of a stage and the block summon: instances shifted by
// their spawn offsets (dropped outside the block map), the toggle mode that
// switches a cell once per command, and the refusal to cover the hero.
#include "world_fixture.h"

#include "records/ed_shot.h"

namespace {

class StageSetupTest : public WorldTest {
 protected:
  void TearDown() override {
    g_Charas.clear();
    g_Heroes.clear();
    WorldTest::TearDown();
  }
  cBlockDef Block(int graphic) {
    cBlockDef block;
    block.m_GraphicNumber = static_cast<int16_t>(graphic);
    block.m_HitKind = BLOCKHIT_SOLID;
    return block;
  }
  // The map cell of stage block (bx, by).
  cBlockCell& Cell(int bx, int by) { return g_BlockMap[world.CellIndex(bx + 10, by + 10)]; }
  // What the block tests find there for group 0.
  int Hit(int bx, int by) { return world.CellHit(world.CellIndex(bx + 10, by + 10), 0); }
};

TEST_F(StageSetupTest, PlacedCharaMakesOneCharaPerInstanceShiftedByItsSpawnOffsets) {
  cCharaDef def;
  def.m_GraphicNumber = 1;
  def.m_Clones = 2;
  def.m_SpawnStepX = 32;
  int32_t serial = 5;
  world.CreateStageCharas(g_Charas, 3, 4, serial, def, nullptr);
  ASSERT_EQ(g_Charas.size(), 3u);
  EXPECT_EQ(serial, 8);
  double x[3];
  int i = 0;
  for (const cComputerChara& chara : g_Charas) x[i++] = chara.X();
  EXPECT_DOUBLE_EQ(x[1] - x[0], 32.0);
  EXPECT_DOUBLE_EQ(x[2] - x[1], 32.0);

  // At the right edge of the block map the last instance falls outside.
  g_Charas.clear();
  world.CreateStageCharas(g_Charas, g_Stage.m_nWidth + 8, 4, serial, def, nullptr);
  EXPECT_EQ(g_Charas.size(), 2u);
  EXPECT_EQ(serial, 10);
}

TEST_F(StageSetupTest, ToggleModeSwitchesACellOncePerCommand) {
  cEdShot params;
  params.m_nBlockMode = 2;
  const double x = StagePixel(6), y = StagePixel(7);
  world.m_ToggledCells.clear();
  world.PutBlock(x, y, params, Block(4));
  EXPECT_EQ(Cell(6, 7).m_GraphicNumber, 4);
  EXPECT_EQ(Hit(6, 7), BLOCKHIT_SOLID);
  world.PutBlock(x, y, params, Block(4));  // the formation meets the cell again
  EXPECT_EQ(Cell(6, 7).m_GraphicNumber, 4);
  world.m_ToggledCells.clear();  // the next run of the command
  world.PutBlock(x, y, params, Block(4));
  EXPECT_EQ(Cell(6, 7).m_GraphicNumber, 0);
  EXPECT_EQ(Hit(6, 7), Cell(6, 7).GetHit(0));  // the cleared cell is palette block 0

  // Remove mode clears; a protected block that shows stays.
  PutBlock(2, 2);
  params.m_nBlockMode = 1;
  world.PutBlock(StagePixel(2), StagePixel(2), params, Block(4));
  EXPECT_EQ(Cell(2, 2).m_GraphicNumber, 0);
  PutBlock(3, 3);
  Cell(3, 3).m_Protected = 1;
  world.PutBlock(StagePixel(3), StagePixel(3), params, Block(4));
  EXPECT_EQ(Cell(3, 3).m_GraphicNumber, 1);
}

TEST_F(StageSetupTest, BlockThatWouldCoverTheHeroIsRefusedWhenTheCommandSaysSo) {
  cHero& hero = g_Heroes.emplace_back();
  hero.SetMoveMode(MOVEMODE_WALK);
  hero.m_rcBody = {StagePixel(6) + 4, StagePixel(7) + 4, StagePixel(6) + 20, StagePixel(7) + 28};
  cEdShot params;
  params.m_nShotOptF = 1;
  world.PutBlock(StagePixel(6), StagePixel(7), params, Block(4));
  EXPECT_EQ(Cell(6, 7).m_GraphicNumber, 0);
  EXPECT_EQ(Hit(6, 7), 0);
  EXPECT_EQ(hero.m_nBlockOverlap, 2);

  // Without the refusal the block is put over the hero, who is marked.
  hero.m_nBlockOverlap = 0;
  params.m_nShotOptF = 0;
  world.PutBlock(StagePixel(6), StagePixel(7), params, Block(4));
  EXPECT_EQ(Cell(6, 7).m_GraphicNumber, 4);
  EXPECT_EQ(Hit(6, 7), BLOCKHIT_SOLID);
  EXPECT_EQ(hero.m_nBlockOverlap, 2);

  // A block next to the hero is put whatever the flag.
  params.m_nShotOptF = 1;
  world.PutBlock(StagePixel(8), StagePixel(7), params, Block(4));
  EXPECT_EQ(Cell(8, 7).m_GraphicNumber, 4);
}

}  // namespace
