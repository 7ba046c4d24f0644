/*
 * Sets up and clears the global stage state that a world test plays on. SetUp installs the
 * commands and hooks, then builds a 20 x 15 stage; PutBlock writes into the block map built there.
 * Raised triggers collect in one static list until TakeTriggers empties it.
 */
#include "world_fixture.h"

#include "behaviour/flow_cmds.h"
#include "world/display.h"

std::vector<RaisedTrigger> WorldTest::raised;

void WorldTest::SetUp() {
  // The commands join the world's executor tables as they do in the program.
  InstallFlowCommands();
  // Blocks with appearance conditions ask them, as in play.
  InstallBlockAppearanceCheck();
  g_WorldOptions = WorldOptions();
  g_lpPlayWorld = &world;
  raised.clear();
  // The lambda captures nothing and reaches raised only because it is static.
  g_TriggerObserver = [](cChara* chara, int kind, cChara*, int) { raised.push_back({chara, kind}); };
  MakeStage(20, 15);
}

void WorldTest::TearDown() {
  charas.clear();
  g_TriggerObserver = nullptr;
  g_BlockAppearanceCheck = nullptr;
  g_BlockMap.clear();
  g_Stage.Reset();
  g_Stage.SetHitLevel(g_Stage.m_nHitLevel);
  g_WorldOptions = WorldOptions();
}

void WorldTest::MakeStage(int width, int height, int hitLevel, double gravity) {
  g_Stage.Reset();
  g_Stage.m_nWidth = width;
  g_Stage.m_nHeight = height;
  g_Stage.m_dGravity = gravity;
  g_Stage.SetHitLevel(hitLevel);
  world.SetupScrollAxes();
  ASSERT_EQ(world.BuildBlockMap(), 1);
}

void WorldTest::PutBlock(int bx, int by, int hitKind) {
  // The map has a 10-block margin, so stage block (0, 0) is cell (10, 10).
  cBlockCell& cell = g_BlockMap[world.CellIndex(bx + 10, by + 10)];
  cell.m_GraphicNumber = 1;
  cell.m_HitKind = static_cast<int8_t>(hitKind);
  // Takes the direct write into the block map's running hash.
  SyncBlockHit(world.CellIndex(bx + 10, by + 10));
}

TestChara& WorldTest::MakeChara(double x, double y, int w, int h, int op, int moveMode) {
  // A list keeps earlier references valid as charas are added.
  TestChara& c = charas.emplace_back();
  // Centres the body at the graphic's bottom: 16 x 24 gives offset (8, 8).
  c.Setup(static_cast<int>(charas.size()), op, 0, 1, 1, nullptr, 0, (32 - w) >> 1, 32 - h, w, h, 32, 32, 1, moveMode,
          0);
  c.m_rcBody.left = x;
  c.m_rcBody.top = y;
  c.UpdateBodyExtents();
  return c;
}

std::vector<int> WorldTest::TakeTriggers(cChara* chara) {
  std::vector<int> kinds;
  for (const RaisedTrigger& t : raised)
    if (t.chara == chara) kinds.push_back(t.kind);
  // Drops the other charas' triggers too.
  raised.clear();
  return kinds;
}
