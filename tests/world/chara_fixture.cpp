/*
 * Builds charas, input and jump flows for tests directly in the global lists, then steps a hero
 * through whole frames. SetUp appends a test animation set to the shared database, and Def points
 * definitions at it by index, so definitions are only valid until TearDown trims the database
 * again. GiveJump wires a flow to a hero by hand, and HeroFrame then runs it against the stage.
 */
#include "chara_fixture.h"

#include "playerdata/save_data.h"
#include "records/database.h"
#include "world/aiming.h"

void CharaTest::SetUp() {
  WorldTest::SetUp();
  // The old size is both the index of the set pushed below and the size TearDown restores.
  m_nAnimeSets = g_Database.m_AnimeSets.size();
  cAnimeSet set;
  set.m_Animes.resize(4);
  for (int i = 0; i < 4; ++i) {
    set.m_Animes[i].m_Frames.resize(1);
    // Cells 0, 10, 20 and 30 let a test tell from the cell which animation is showing.
    set.m_Animes[i].m_Frames[0].m_nCell = 10 * i;
    set.m_Animes[i].m_Frames[0].m_nDuration = 1;
  }
  g_Database.m_AnimeSets.push_back(set);
  g_Input[0].Reset();
  g_SaveData.m_nScore = 0;
}

void CharaTest::TearDown() {
  g_Charas.clear();
  g_Heroes.clear();
  g_Database.m_AnimeSets.resize(m_nAnimeSets);
  g_Input[0].Reset();
  WorldTest::TearDown();
}

cCharaDef CharaTest::Def(int moveMode) {
  cCharaDef def;
  def.m_AnimeSet = static_cast<int16_t>(m_nAnimeSets);
  def.m_MoveMode = static_cast<int8_t>(moveMode);
  def.m_Facing = 1;
  def.m_Stop = 0;
  return def;
}

cHero& CharaTest::MakeHero(const cCharaDef& def, int col, int row) {
  cHero& hero = g_Heroes.emplace_back();
  cCharaDef d = def;
  d.m_Operator = 0;
  // Setup takes pixels, so the 10-cell margin is added here and | 16 picks the cell's middle:
  // column 2 gives 384 | 16 = 400. SetCellPos takes the plain cell.
  hero.Setup(d, ++world.m_nObjectSerial, ((col + 10) * 32) | 16, ((row + 10) * 32) | 16);
  hero.SetCellPos(col, row);
  return hero;
}

cComputerChara& CharaTest::MakeComputer(const cCharaDef& def, int col, int row, const cItem* item) {
  cComputerChara& c = g_Charas.emplace_back();
  c.Setup(++world.m_nObjectSerial, def, item, ((col + 10) * 32) | 16, ((row + 10) * 32) | 16, 0);
  c.PlaceAtCell(col, row);
  return c;
}

void CharaTest::Hold(int buttons) {
  g_Input[0].m_wButton = static_cast<int16_t>(buttons);
  // Key conditions read the histories, not m_wButton, so the new state must be pushed.
  g_Input[0].PushKeyHistories();
}

cFlowItemState& CharaTest::GiveJump(cHero& hero, int mode, int h2, int s1, int s3, int h4) {
  cFlow flow;
  flow.m_cTrigger = TRIGGER_ALWAYS;
  if (mode != 0) {
    cKeyCond key;
    key.m_vKey[11] = KEYSTATE_PRESSED;  // button 1
    flow.m_vKeyCond.push_back(key);
  }
  cFlowItem jump;
  jump.m_cKind = FLOWCMD_JUMP;
  jump.m_vParam = {mode, s1, h2, s3, h4};
  flow.m_vItem.push_back(jump);
  hero.m_Def.m_Flows.assign(1, flow);
  // The state keeps raw pointers, so they must point into the hero's own copy; the local flow dies
  // on return. Reassigning m_Flows later would leave them dangling.
  cFlow& own = hero.m_Def.m_Flows[0];

  cFlowState state;
  state.m_lpFlow = &own;
  state.m_bRunning = 1;
  for (cKeyCond& k : own.m_vKeyCond) state.m_KeyConds.push_back(&k);
  cFlowItemState item;
  item.m_lpItem = &own.m_vItem[0];
  // As the jump command's preparation gives it: the initial speed and a use
  // time that lasts until the apex.
  item.m_dSpeed = hero.JumpSpeedForHeight(static_cast<int8_t>(h2));
  // Tenths of a second become sub-steps: 3 tenths at 2 updates per frame give 3 * 6 * 2 = 36.
  item.m_nUseTime = hero.JumpTimeForHeight(static_cast<int8_t>(h2)) * 6 * g_Stage.m_nUpdatesPerFrame;
  state.m_ItemStates.push_back(item);
  hero.m_FlowStates.assign(1, state);
  return hero.m_FlowStates[0].m_ItemStates[0];
}

double CharaTest::HeroFrame(cHero& hero) {
  double top = hero.m_rcBody.top;
  for (int n = 1; n <= g_Stage.m_nUpdatesPerFrame; ++n) {
    world.m_nSubStep = n;
    hero.ClearContacts();
    hero.RunFlows(0);
    hero.MoveX();
    world.HitBlocksX(&hero);
    hero.ApplyCharaGravity();
    hero.MoveY();
    world.HitBlocksY(&hero);
    // y grows downward, so the smallest top is the highest point; a hero that only falls returns
    // its starting top.
    if (hero.m_rcBody.top < top) top = hero.m_rcBody.top;
  }
  return top;
}
