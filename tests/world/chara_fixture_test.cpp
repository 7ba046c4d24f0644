#include "chara_fixture.h"

#include "frontend/save_data.h"
#include "records/database.h"
#include "world/aiming.h"

void CharaTest::SetUp() {
  WorldTest::SetUp();
  m_nAnimeSets = g_Database.m_AnimeSets.size();
  cAnimeSet set;
  set.m_Animes.resize(4);
  for (int i = 0; i < 4; ++i) {
    set.m_Animes[i].m_Frames.resize(1);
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
    if (hero.m_rcBody.top < top) top = hero.m_rcBody.top;
  }
  return top;
}

// --- stand-ins -------------------------------------------------------------------------
// The parts of the world and the flow runtime that these tests reach
// without testing them. They are weak: the library's own definitions take
// their place once they are linked in.

// The flows of these tests are built by hand (GiveJump), so installing the
// definition's (empty) list leaves them alone.
__attribute__((weak)) int InstallFlows(cChara*, cVector<cFlow>&, int, int) { return 0; }
__attribute__((weak)) void RunFlowAnimCues(cChara*) {}
__attribute__((weak)) void RemoveFlow(cChara* chara, int index) {
  chara->m_FlowStates.erase(chara->m_FlowStates.begin() + index);
}
__attribute__((weak)) int RunFlowChangeCommand(cChara*, cFlowItem*, int) { return 0; }
__attribute__((weak)) void ApplyHeroArranges(cFlowItem*, cHero*) {}
__attribute__((weak)) ItemCmdExecFn g_ItemCmdExec[kItemCmdKinds] = {};

// A flow of one command as the runtime steps it: the command begins when
// its remaining time is 0, runs once per sub-step (the jump through the
// chara's Jump, counting its steps) and ends when its time is used up.
__attribute__((weak)) int cFlowState::StepFlow() {
  g_lpPlayWorld->m_lpCurFlowState = this;
  cFlowItemState& item = m_ItemStates[0];
  if (item.m_nRemaining == 0) {
    item.m_nRemaining = item.m_nUseTime;
    item.m_bStarted = 0;
    item.m_nStepCount = 0;
  }
  if (item.m_lpItem->m_cKind == FLOWCMD_JUMP) {
    g_lpPlayWorld->m_lpCurChara->Jump(item);
    ++item.m_nStepCount;
  }
  if (--item.m_nRemaining <= 0) {
    item.m_nRemaining = 0;
    return 1;
  }
  return 0;
}
__attribute__((weak)) int cFlowState::StopFlow(cChara*) {
  const int was = m_bRunning;
  m_bRunning = 0;
  for (cFlowItemState& item : m_ItemStates) item.m_nRemaining = 0;
  return was;
}

// Every key the condition asks for, in its current state.
__attribute__((weak)) int IsKeyCondHeld(const cInputState& input, const cKeyCond& keyCond) {
  for (int k = 0; k < cKeyCond::kKeyCount && k < static_cast<int>(keyCond.m_vKey.size()); ++k) {
    const int want = keyCond.m_vKey[k];
    if (want == KEYSTATE_UNTESTED) continue;
    const cVector<KEYHIST>& history = k < 10 ? input.m_DirKeys[k] : input.m_ButtonKeys[k - 10];
    const int pressed = history[0].nState;
    if ((want == KEYSTATE_PRESSED) != (pressed != 0)) return 0;
  }
  return 1;
}
__attribute__((weak)) double PerSecond(double x) { return x / g_Stage.m_dUpdatesPerFrame / 60; }

__attribute__((weak)) void cEffect::PlaceAtOverlap(int number, const cHitRect&, const cHitRect&, int) {
  nNumber = number;
}
__attribute__((weak)) void cText::Setup(int kind, const char*, int value1, int value2, int value3, int, int, int, int,
                                        int, int, int, int, int duration, int, int followSerial, int, int, int, int,
                                        int, int, int, int) {
  nKind = kind;
  nValue1 = value1;
  nValue2 = value2;
  nValue3 = value3;
  nDuration = duration;
  nFollowSerial = followSerial;
}
// No item of these tests has a graphic: touching it does nothing.
__attribute__((weak)) int ApplyItemTouch(cItem*, cChara*) { return PLAYRESULT_NONE; }
__attribute__((weak)) void DrawGraphicCell(DDSURFACEDATA*, int, int, int, int, int) {}
__attribute__((weak)) void cChara::Draw(DDSURFACEDATA*, int) {}
