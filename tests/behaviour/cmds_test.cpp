#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "records/arrange_params.h"
#include "behaviour/flow_cmds.h"
#include "world/flow_state.h"
#include "records/flow_vocab.h"
#include "world/chara_fixture.h"
#include "world/flow_builders.h"
#include "playerdata/save_data.h"
#include "platform/clock.h"
#include "platform/key_entry.h"
#include "platform/keyboard.h"
#include "records/database.h"
#include "records/stage/palette.h"
#include "records/system_data.h"
#include "records/world_map.h"
#include "world/game_values_world.h"
#include "world/chara.h"
#include "world/computer_chara.h"
#include "world/hero.h"
#include "world/shot.h"
#include "scene/play_scene.h"

// The flow commands that act on the stage, flows, targets, statuses and
// looks, and the item commands, on a tiny stage: flows built in code run on
// computer charas and the hero sub-step by sub-step, and the nested wait
// loop of the play scene is replaced by one that records what it was asked
// to wait for.

namespace {

// A message shown until the advance key that stops the game (or shown for
// tenths of a second with displayMode 2).
cFlowItem Message(const char* text, int stop = 1, int displayMode = 0, int tenths = 0) {
  cFlowItem c = Cmd(FLOWCMD_MESSAGE);
  c.m_strText = text;
  c.m_vParam[6] = displayMode;
  c.m_vParam[7] = tenths;
  c.m_vParam[8] = stop;
  return c;
}

cFlowItem Arrange(int kind, int index, int op, int source, int var) {
  cFlowItem c = Cmd(FLOWCMD_ARRANGE);
  c.m_vParam = {kind, index, op, source, var};
  return c;
}

// What the nested wait loop was asked for, with the texts shown meanwhile.
struct WaitSeen {
  WAITREQUEST wait;
  int texts;
  int zoomIn;  // the last text pops in
};
std::vector<WaitSeen> g_Waits;

void RecordWait() {
  cPlayWorld* w = g_lpPlayWorld;
  g_Waits.push_back(
      {w->m_Wait, static_cast<int>(w->m_Texts.size()), w->m_Texts.empty() ? -1 : w->m_Texts.back().bZoomIn});
}

}  // namespace

class CmdsTest : public CharaTest {
 protected:
  void SetUp() override {
    CharaTest::SetUp();
    BuildArrangeParams();
    g_SystemData.m_bCompat525 = g_SystemData.m_bCompat744 = g_SystemData.m_bCompat861 = 0;
    g_SystemData.m_bCompat831 = 0;
    for (int bx = 0; bx < 20; ++bx) PutBlock(bx, 10);
    world.m_GroupCharas.assign(8, cList<cChara*>());
    world.m_GroupShots.assign(8, cList<cShot*>());
    world.m_StageVars.assign(1000, 0);
    g_SaveData.m_Vars.assign(1000, 0);
    saved = g_RunWaitLoop;
    g_RunWaitLoop = &RecordWait;
    g_Waits.clear();
  }
  void TearDown() override {
    g_RunWaitLoop = saved;
    world.m_Texts.clear();
    world.m_Shots.clear();
    g_Stage.m_PaletteItems.clear();
    g_Stage.m_PaletteCharas.clear();
    g_SaveData = cSaveData();
    CharaTest::TearDown();
  }

  // A computer chara of group 1 on the floor at column col with these flows.
  cComputerChara& Chara(std::initializer_list<cFlow> flows, int col = 5) {
    cCharaDef def = Def();
    for (const cFlow& f : flows) def.m_Flows.push_back(f);
    cComputerChara& c = MakeComputer(def, col, 9);
    c.m_bPresent = 1;
    world.m_GroupCharas[c.m_nGroup].push_back(&c);
    return c;
  }
  // One sub-step of a chara's flows as the play scene runs them.
  void Step(cChara& c, int subSteps = 1) {
    for (int n = 0; n < subSteps; ++n) {
      ClearFlowFrameFlags(&c);
      FireTrigger(&c, TRIGGER_ALWAYS);
      c.RunFlows(0);
    }
  }

  WaitLoopFn saved = nullptr;
};

// --- messages and the game wait -----------------------------------------------------------------

TEST_F(CmdsTest, ChainedMessagesAndAGameWaitStopTheGameAndLeaveNothingBehind) {
  cFlowItem wait = Cmd(FLOWCMD_GAME_WAIT);
  wait.m_vParam[0] = 2;  // two tenths
  cComputerChara& c = Chara({MakeFlow(TRIGGER_ALWAYS, {Message("one"), Message("two"), wait, Message("three")})});
  Step(c, 4);
  ASSERT_EQ(g_Waits.size(), 4u);
  // The first message of a chain pops in and ignores keys for 10 frames.
  EXPECT_EQ(g_Waits[0].wait.nKind, 1);
  EXPECT_EQ(g_Waits[0].wait.bWaitKey, 1);
  EXPECT_EQ(g_Waits[0].wait.nDelay, 10);
  EXPECT_EQ(g_Waits[0].zoomIn, 1);
  EXPECT_EQ(g_Waits[0].texts, 1);
  // The next one follows it at once.
  EXPECT_EQ(g_Waits[1].wait.nDelay, 0);
  EXPECT_EQ(g_Waits[1].zoomIn, 0);
  EXPECT_EQ(g_Waits[1].texts, 1);
  // The game wait: 2 tenths are 12 frames, with a blank entry in the list.
  EXPECT_EQ(g_Waits[2].wait.nKind, 0);
  EXPECT_EQ(g_Waits[2].wait.bWaitKey, 0);
  EXPECT_EQ(g_Waits[2].wait.nFrames, 12);
  EXPECT_EQ(g_Waits[2].texts, 1);
  // A message after the wait starts a new chain.
  EXPECT_EQ(g_Waits[3].wait.nDelay, 10);
  EXPECT_EQ(g_Waits[3].zoomIn, 1);
  EXPECT_TRUE(world.m_Texts.empty());
}

TEST_F(CmdsTest, AMessageWithAnIdReplacesItsTextAndCanBeErased) {
  cFlowItem shown = Message("same", 0, 1);
  shown.m_vParam[12] = 1;
  shown.m_vParam[13] = 5;
  cFlowItem erase = shown;
  erase.m_vParam[15] = 1;
  DoMessage(nullptr, &erase, 0);  // nothing to erase
  EXPECT_TRUE(world.m_Texts.empty());
  DoMessage(nullptr, &shown, 0);
  DoMessage(nullptr, &shown, 0);
  ASSERT_EQ(world.m_Texts.size(), 1u);
  EXPECT_EQ(world.m_Texts.front().nExtra2, 5);
  DoMessage(nullptr, &erase, 0);
  EXPECT_TRUE(world.m_Texts.empty());
  EXPECT_TRUE(g_Waits.empty());
}

// --- summons ------------------------------------------------------------------------------------

TEST_F(CmdsTest, ASummonCallsAVolleyEveryTenthOfASecondWhileItRuns) {
  cCharaDef summoned = Def();
  summoned.m_Operator = 1;
  g_Stage.m_PaletteCharas.assign(1, summoned);
  cFlowItem summon = Cmd(FLOWCMD_SUMMON_CHARA, 2);  // two tenths: 12 sub-steps at N = 1
  cEdShot& e = summon.m_spShot.Create();
  e.m_nPalette = 1;
  e.m_nPaletteNo = 0;
  e.m_nCount = 1;
  e.m_nFormation = 0;
  e.m_bLife = 0;
  cComputerChara& c = Chara({MakeFlow(TRIGGER_ALWAYS, {summon, Cmd(FLOWCMD_WAIT, 10)})});
  const size_t before = g_Charas.size();
  Step(c, 1);
  EXPECT_EQ(g_Charas.size(), before + 1);
  Step(c, 5);
  EXPECT_EQ(g_Charas.size(), before + 1);
  Step(c, 1);
  EXPECT_EQ(g_Charas.size(), before + 2);
  Step(c, 10);  // the command has ended
  EXPECT_EQ(g_Charas.size(), before + 2);
  EXPECT_EQ(g_Charas.back().m_lpParent, &c);
}

// --- vanish ---------------------------------------------------------------------------------------

TEST_F(CmdsTest, VanishTakesTheGroupOnTheScreenOrEverywhere) {
  cComputerChara& commander = Chara({});
  cComputerChara& onScreen = Chara({}, 8);
  cComputerChara& offScreen = Chara({}, 18);
  commander.m_bOnScreen = onScreen.m_bOnScreen = 1;
  offScreen.m_bOnScreen = 0;
  cFlowItem vanish = Cmd(FLOWCMD_VANISH);
  vanish.m_vParam = {0, commander.m_nGroup, 0};
  DoVanish(&commander, &vanish);
  EXPECT_EQ(onScreen.m_bVanish, 1);
  EXPECT_EQ(offScreen.m_bVanish, 0);
  EXPECT_EQ(world.m_bCheckDeaths, 1);
  vanish.m_vParam[2] = 1;  // 全範囲
  DoVanish(&commander, &vanish);
  EXPECT_EQ(offScreen.m_bVanish, 1);
  EXPECT_EQ(commander.m_bVanish, 1);
}

TEST_F(CmdsTest, VanishingDescendantsKeepsOrTakesTheCommandersOwnShotsByMode) {
  struct Case {
    int mode;
    bool ownShot, childShot, grandchildShot, childVanishes;
  } cases[] = {
      {2, false, false, false, true},  // 子以下のキャラ
      {3, true, false, false, false},  // 子のショット
      {4, true, true, true, true},     // 子以下のキャラと子以下のショット
      {5, false, true, true, true},    // 子以下のキャラと孫以下のショット
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    cComputerChara& parent = Chara({});
    cComputerChara& child = Chara({}, 7);
    cComputerChara& grandchild = Chara({}, 9);
    child.LinkToParent(&parent);
    grandchild.LinkToParent(&child);
    auto shotOf = [&](cChara& owner) -> cShot& {
      cShot& s = world.m_Shots.emplace_back();
      s.m_pOwner = &owner;
      s.m_bPresent = 1;
      owner.AddShotLink(&s, kLinkParent);
      return s;
    };
    cShot& own = shotOf(parent);
    cShot& childs = shotOf(child);
    cShot& grandchilds = shotOf(grandchild);
    cFlowItem vanish = Cmd(FLOWCMD_VANISH);
    vanish.m_vParam = {k.mode, 0, 0};
    DoVanish(&parent, &vanish);
    EXPECT_EQ(own.m_bRemoved != 0, k.ownShot);
    EXPECT_EQ(childs.m_bRemoved != 0, k.childShot);
    EXPECT_EQ(grandchilds.m_bRemoved != 0, k.grandchildShot);
    EXPECT_EQ(child.m_bVanish != 0, k.childVanishes);
    EXPECT_EQ(grandchild.m_bVanish != 0, k.childVanishes);
    EXPECT_EQ(parent.m_bVanish, 0);
  }
}

TEST_F(CmdsTest, StateFlagsOfTheCommandAndTheFlyingFlagOnlyForPlayers) {
  cComputerChara& c = Chara({});
  cFlowItem op2 = Cmd(FLOWCMD_STATUS_OPERATION2);
  op2.m_vParam = {0, 3, 1, 0, 0};  // 飛行 on a computer chara
  const int flying = c.m_bFlying;
  DoStatusOp2(&c, &op2);
  EXPECT_EQ(c.m_bFlying, flying);
  op2.m_vParam = {0, 5, 1, 0, 0};  // 巨大化 to the current scale
  DoStatusOp2(&c, &op2);
  EXPECT_EQ(c.m_nScaleSettle, 0);
  op2.m_vParam = {0, 5, 2, 0, 0};
  DoStatusOp2(&c, &op2);
  EXPECT_EQ(c.m_nScaleSettle, 2);
  EXPECT_EQ(c.m_Def.m_Giant, 2);
  // A value beyond the scale's range is held to it: the flag and the sizes
  // agree, and no size overflows. The chara is held to settle (two frames)
  // where the scale it is held to changes, not where only the value does.
  const int baseWidth = c.m_nBaseWidth;
  struct Giant {
    int value, scale, settle;
  } giants[] = {{1 << 30, 10, 2}, {300, 10, 0}, {-7, 1, 2}, {0, 1, 0}};
  for (const Giant& g : giants) {
    c.m_nScaleSettle = 0;
    op2.m_vParam = {0, 5, g.value, 0, 0};
    DoStatusOp2(&c, &op2);
    EXPECT_EQ(c.m_nScale, g.scale) << g.value;
    EXPECT_EQ(c.m_Def.m_Giant, g.scale) << g.value;
    EXPECT_EQ(c.m_nWidth, g.scale * baseWidth) << g.value;
    EXPECT_EQ(c.m_nScaleSettle, g.settle) << g.value;
  }
  op2.m_vParam = {5, 0, 1, 0, 0};  // the system's horizontal auto-scroll
  g_Stage.m_nAutoScrollSpeedX = 10;
  DoStatusOp2(&c, &op2);
  EXPECT_EQ(g_Stage.m_nScrollKindX, 1);
  EXPECT_EQ(world.m_ScrollX.m_bAutoScroll, 1);
  EXPECT_DOUBLE_EQ(world.m_ScrollX.m_dSpeed, 1.0);
}

// --- items ---------------------------------------------------------------------------------------------

TEST_F(CmdsTest, AnItemsCommandsRunOnTheHeroUntilAStageClear) {
  cHero& hero = MakeHero(Def(), 3, 9);
  g_SaveData.m_nStage = 3;
  cFlowItems commands{ItemCmd(4), ItemCmd(4), ItemCmd(ITEMCMD_STAGE_CLEAR), ItemCmd(11)};
  for (int i = 0; i < 2; ++i) {
    commands[i].m_strText = "got it";
    commands[i].m_vParam[8] = 1;  // stops the game until the key
  }
  commands[3].m_vParam = {0, 77, 0};  // a graphic change that must not run
  cFlowItem loop = ItemCmd(ITEMCMD_LOOP);
  EXPECT_EQ(RunItemCommand(&hero, &loop), 0);  // loops were expanded at set-up: nothing
  EXPECT_EQ(hero.RunItemCommands(commands), PLAYRESULT_CLEAR);
  ASSERT_EQ(g_Waits.size(), 2u);
  EXPECT_EQ(g_Waits[0].wait.nDelay, 10);
  EXPECT_EQ(g_Waits[1].wait.nDelay, 0);
  EXPECT_EQ(world.m_nNextStage, 4);
  EXPECT_NE(hero.m_nGraphic, 77);
}

TEST_F(CmdsTest, TheGetItemCommandRunsAPaletteItemAndEndsTheFrameWithItsClear) {
  MakeHero(Def(), 3, 9);
  cItemDef item;
  item.m_Commands.push_back(ItemCmd(ITEMCMD_STAGE_CLEAR));
  g_Stage.m_PaletteItems.assign(2, cItemDef());
  g_Stage.m_PaletteItems[1] = item;
  cFlowItem get = Cmd(FLOWCMD_GET_ITEM);
  get.m_vParam = {1, 0};  // an item without commands: no result
  cComputerChara& c = Chara({});
  world.m_nStageResult = PLAYRESULT_MISS;
  EXPECT_EQ(DoGetItem(&c, &get), PLAYRESULT_NONE);
  EXPECT_EQ(world.m_nStageResult, PLAYRESULT_MISS);  // not overwritten by nothing
  get.m_vParam = {1, 1};
  EXPECT_EQ(DoGetItem(&c, &get), PLAYRESULT_CLEAR);
  EXPECT_EQ(world.m_nStageResult, PLAYRESULT_CLEAR);
}

TEST_F(CmdsTest, AnItemThatGetsItselfStopsInsteadOfRecursingForever) {
  MakeHero(Def(), 3, 9);
  cItemDef item;
  cFlowItem self = ItemCmd(ITEMCMD_GET_ITEM);
  self.m_vParam = {1, 0};
  item.m_Commands.push_back(self);
  g_Stage.m_PaletteItems.assign(1, item);
  cFlowItem get = Cmd(FLOWCMD_GET_ITEM);
  get.m_vParam = {1, 0};
  EXPECT_EQ(DoGetItem(nullptr, &get), PLAYRESULT_NONE);
}

TEST_F(CmdsTest, AFlowChangeDuringTheHerosOwnFlowStepWaitsForItsEnd) {
  cHero& hero = MakeHero(Def(), 3, 9);
  cFlowItem change = ItemCmd(ITEMCMD_CHANGE_FLOWS);
  change.m_vParam = {0, 0};
  change.m_vFlow.push_back(MakeFlow(TRIGGER_DEATH, {Cmd(FLOWCMD_WAIT, 1)}, 3));
  const size_t flows = hero.m_FlowStates.size();
  world.m_lpCurChara = &hero;
  RunFlowChangeCommand(&hero, &change, 0);
  EXPECT_EQ(hero.m_FlowStates.size(), flows);
  EXPECT_EQ(hero.m_QueuedItemCmds.size(), 1u);
  world.m_lpCurChara = nullptr;
  RunFlowChangeCommand(&hero, &change, 0);
  ASSERT_EQ(hero.m_FlowStates.size(), flows + 1);
  // 変更 of an ID the hero has no flow of appends the new flows.
  change.m_vParam = {1, 7};
  RunFlowChangeCommand(&hero, &change, 0);
  EXPECT_EQ(hero.m_FlowStates.size(), flows + 2);
  change.m_vParam = {2, 3};
  RunFlowChangeCommand(&hero, &change, 0);
  EXPECT_EQ(hero.m_FlowStates.size(), flows);
}

// --- stage clear ----------------------------------------------------------------------------------------

TEST_F(CmdsTest, AStageClearCommandChoosesTheNextStageAndEndsTheFrame) {
  cHero& hero = MakeHero(Def(), 3, 9);
  hero.m_nFacing = 1;
  g_SaveData.m_nStage = 3;
  g_WorldMap.m_nWidth = 20;
  g_WorldMap.m_nHeight = 15;
  cFlowItem clear = Cmd(FLOWCMD_STAGE_CLEAR);
  clear.m_vParam = {0, 0, 1, 50, 7, 1, 4, 5, 2};
  cComputerChara& c = Chara({MakeFlow(TRIGGER_ALWAYS, {clear})});
  Step(c);
  EXPECT_EQ(world.m_nStageResult, PLAYRESULT_CLEAR);
  EXPECT_EQ(world.m_nNextStage, 4);
  EXPECT_EQ(world.m_strNextStage, "");
  EXPECT_EQ(g_SaveData.m_nMapX, 19);  // held inside the map
  EXPECT_EQ(g_SaveData.m_nMapY, 7);
  EXPECT_EQ(g_SaveData.m_bMapEvent, 1);
  EXPECT_EQ(g_SaveData.m_MapEvent[2], 1);  // the hero's facing

  struct Case {
    int dest, number;
    std::string text, expectedText;
    int expectedStage;
  } cases[] = {
      {1, 12, "", "", 12},
      {2, 0, "a.stg4_1", "a.", 3},
      {2, 0, "dir.x\\name", "dir.x\\name.", 3},
      {3, 0, "", "", 0},
  };
  for (const Case& k : cases) {
    cFlowItem named = Cmd(FLOWCMD_STAGE_CLEAR);
    named.m_vParam[0] = k.dest;
    named.m_vParam[1] = k.number;
    named.m_strText = k.text;
    EXPECT_EQ(DoStageClear(&named), PLAYRESULT_CLEAR);
    EXPECT_EQ(world.m_nNextStage, k.expectedStage) << k.text;
    EXPECT_EQ(world.m_strNextStage, k.expectedText);
    EXPECT_EQ(g_SaveData.m_bMapEvent, 0);
  }
}

// --- targets and flow operations ---------------------------------------------------------------------

TEST_F(CmdsTest, ASetTargetThatFindsNothingEmptiesTheSlotOrKeepsIt) {
  cComputerChara& c = Chara({});
  cComputerChara& old = Chara({}, 8);
  SetTargetSlot(&c, 1, &old, 0);
  ASSERT_EQ(old.m_BackLinks.size(), 1u);
  cFlowItem set = Cmd(FLOWCMD_SET_TARGET);
  set.m_vParam[0] = 1;
  set.m_vParam[1] = 3;   // by chara ID
  set.m_vParam[2] = 6;   // an empty group
  set.m_vParam[15] = 1;  // keep the target
  DoSetTarget(&c, &set);
  EXPECT_EQ(c.m_Targets[1], &old);
  set.m_vParam[15] = 0;
  DoSetTarget(&c, &set);
  EXPECT_EQ(c.m_Targets[1], nullptr);
  EXPECT_TRUE(old.m_BackLinks.empty());
  set.m_vParam[1] = 1;  // itself
  DoSetTarget(&c, &set);
  EXPECT_EQ(c.m_Targets[1], &c);
}

TEST_F(CmdsTest, AFlowOperationRestartsItsOwnFlowOrDeletesOthersAfterTheStep) {
  cFlowItem restart = Cmd(FLOWCMD_FLOW_OPERATION);
  restart.m_vParam = {FLOWOP_START, 0, 0, 0};
  cFlowItem deleteOthers = Cmd(FLOWCMD_FLOW_OPERATION);
  deleteOthers.m_vParam = {FLOWOP_DELETE, 1, 0, 1};  // scope 1 ignores the object (target 1, empty)
  cComputerChara& c =
      Chara({MakeFlow(TRIGGER_ALWAYS, {Cmd(FLOWCMD_WAIT, 1), restart}),
             MakeFlow(TRIGGER_DAMAGED, {Cmd(FLOWCMD_WAIT, 1)}), MakeFlow(TRIGGER_DAMAGED, {Cmd(FLOWCMD_WAIT, 1)})});
  c.m_Targets[0] = &c;
  Step(c, 7);  // the wait, then the restart
  const cFlowState& s = c.m_FlowStates[0];
  EXPECT_EQ(s.m_bRunning, 1);
  EXPECT_EQ(s.m_nCurItem, 0);
  EXPECT_EQ(s.m_nRunCount, 2);
  c.m_Def.m_Flows[0].m_vItem[1] = deleteOthers;
  RelinkFlowStates(&c);
  Step(c, 7);
  ASSERT_EQ(c.m_FlowStates.size(), 1u);
  EXPECT_EQ(c.m_FlowStates[0].m_lpFlow->m_cTrigger, TRIGGER_ALWAYS);
}

TEST_F(CmdsTest, AFlowOperationOnATargetsFlowsByIdActsOnTheTarget) {
  cComputerChara& commander = Chara({});
  cFlow grouped = MakeFlow(TRIGGER_ALWAYS, {Cmd(FLOWCMD_WAIT, 5)}, 2);
  grouped.m_cGroup = 4;
  cComputerChara& target = Chara({grouped, MakeFlow(TRIGGER_DAMAGED, {Cmd(FLOWCMD_WAIT, 1)}, 2),
                                  MakeFlow(TRIGGER_DAMAGED, {Cmd(FLOWCMD_WAIT, 1)}, 3)},
                                 8);
  SetTargetSlot(&commander, 0, &target, 0);
  cFlowItem op = Cmd(FLOWCMD_FLOW_OPERATION);
  op.m_vParam = {FLOWOP_START, 2, 2, 1};  // start flows of ID B of target 1
  cFlowItemState state;
  state.m_lpItem = &op;
  world.m_lpCurChara = &commander;
  ExecFlowOp(&commander, &state);
  EXPECT_EQ(target.m_FlowStates[0].m_bRunning, 1);
  // The grouped flow's group is busy on its owner, not on the commander.
  EXPECT_EQ(target.m_GroupBusy[4], 1);
  EXPECT_EQ(commander.m_GroupBusy[4], 0);
  EXPECT_EQ(world.m_lpCurChara, &commander);
  // Deleting another chara's flows happens at once, every flow of the ID.
  op.m_vParam = {FLOWOP_DELETE, 2, 2, 1};
  ExecFlowOp(&commander, &state);
  ASSERT_EQ(target.m_FlowStates.size(), 1u);
  EXPECT_EQ(target.m_FlowStates[0].m_lpFlow->m_cID, 3);
  world.m_lpCurChara = nullptr;
}

// --- arrangements --------------------------------------------------------------------------------------

TEST_F(CmdsTest, AnArrangementChangesTheNextCommandOfThatCharaOnly) {
  cFlowItem graphic = Cmd(FLOWCMD_CHANGE_GRAPHIC);
  graphic.m_vParam = {0, 5, 0};
  const cFlow flow = MakeFlow(TRIGGER_ALWAYS, {Arrange(FLOWCMD_CHANGE_GRAPHIC, 0, ARRANGE_ADD, 2, 2), graphic});
  cComputerChara& a = Chara({flow});
  cComputerChara& b = Chara({flow}, 8);
  a.m_Vars[2] = 4;
  Step(a, 2);
  Step(b, 2);
  EXPECT_EQ(a.m_nGraphic, 9);
  EXPECT_EQ(b.m_nGraphic, 5);
  // The change stays in a's copy of the command: its next run adds again.
  EXPECT_EQ(a.m_Def.m_Flows[0].m_vItem[1].m_vParam[1], 9);
  EXPECT_EQ(b.m_Def.m_Flows[0].m_vItem[1].m_vParam[1], 5);
  Step(a, 2);
  EXPECT_EQ(a.m_nGraphic, 13);
  // An item's arrangement goes to the hero's own queue.
  cHero& hero = MakeHero(Def(), 3, 9);
  cFlowItem itemArrange = ItemCmd(ITEMCMD_ARRANGE);
  itemArrange.m_vParam = {FLOWCMD_CHANGE_GRAPHIC, 0, ARRANGE_SET, 2, 2};
  DoArrange(&hero, &itemArrange);
  EXPECT_EQ(hero.m_Arranges.size(), 1u);
}

TEST_F(CmdsTest, ArrangementArithmeticIsHeldToTheParametersBounds) {
  cComputerChara& c = Chara({});
  struct Case {
    int kind, index, op;
    int32_t start, operand, expected;
    int formation = 0;
  } cases[] = {
      {FLOWCMD_SHOT, 27, ARRANGE_MUL, 50000, 50000, 999999},  // 威力: a product past 32 bits
      {FLOWCMD_SHOT, 27, ARRANGE_MUL, 50000, -50000, -999999},
      {FLOWCMD_SHOT, 27, ARRANGE_MUL, 65536, 65537, 999999},  // wraps to a small positive on 32 bits
      {FLOWCMD_SHOT, 27, ARRANGE_PERCENT, 7, 50, 4},
      {FLOWCMD_SHOT, 27, ARRANGE_PERCENT, -7, 50, -4},
      {FLOWCMD_SHOT, 27, ARRANGE_DIV, 99, 0, 99},
      {FLOWCMD_SHOT, 27, ARRANGE_MOD, -7, 3, -1},
      {FLOWCMD_SHOT, 18, ARRANGE_ADD, 50, 200, 200},   // 速度
      {FLOWCMD_SHOT, 2, ARRANGE_SET, 0, 500, 180, 2},  // a spread's angle
      {FLOWCMD_SHOT, 1, ARRANGE_SUB, 3, 9, 0},         // Z座標
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.index << " op " << k.op << " " << k.start << ", " << k.operand);
    cFlowItem shot = Cmd(FLOWCMD_SHOT);
    cEdShot& e = shot.m_spShot.Create();
    e.m_nFormation = static_cast<int8_t>(k.formation);
    e.m_nPower = k.start;
    e.m_nSpeed = static_cast<int16_t>(k.start);
    e.m_nFormParam[0] = static_cast<int16_t>(k.start);
    e.m_nZ = static_cast<int8_t>(k.start);
    c.m_Vars[1] = k.operand;
    ApplyArrange(&shot, ArrangeRequest{k.kind, k.index, k.op, 2, 1}, &c);
    const int32_t got = k.index == 27   ? e.m_nPower
                        : k.index == 18 ? e.m_nSpeed
                        : k.index == 2  ? e.m_nFormParam[0]
                                        : e.m_nZ;
    EXPECT_EQ(got, k.expected);
  }
  // A request for kind 17 reaches an item's stage clear (item kind 2); one
  // for kind 2 leaves a charge move alone; a variable outside the list none.
  cFlowItem clear = ItemCmd(ITEMCMD_STAGE_CLEAR);
  world.m_StageVars[3] = 7;
  ApplyArrange(&clear, ArrangeRequest{FLOWCMD_STAGE_CLEAR, 0, ARRANGE_SET, 1, 3}, &c);
  EXPECT_EQ(clear.m_vParam[1], 7);
  ApplyArrange(&clear, ArrangeRequest{FLOWCMD_STAGE_CLEAR, 0, ARRANGE_SET, 1, 0}, &c);
  EXPECT_EQ(clear.m_vParam[1], 7);
  cFlowItem charge = Cmd(FLOWCMD_MOVE_CHARGE);
  cEdMove& m = charge.m_spMove.Create();
  m.m_sAngle = 30;
  ApplyArrange(&charge, ArrangeRequest{FLOWCMD_MOVE_STRAIGHT, 4, ARRANGE_SET, 1, 3}, &c);
  EXPECT_EQ(m.m_sAngle, 30);
}

TEST_F(CmdsTest, AnArrangeCommandPushesItsRequestOnEverySubStepItRuns) {
  // Use time 2 tenths at N = 1: twelve sub-steps, twelve requests, all
  // applied to the next command when it begins.
  cFlowItem graphic = Cmd(FLOWCMD_CHANGE_GRAPHIC);
  graphic.m_vParam = {0, 1, 0};
  cFlowItem arrange = Arrange(FLOWCMD_CHANGE_GRAPHIC, 0, ARRANGE_ADD, 2, 1);
  arrange.m_sUseTime = 2;
  cComputerChara& c = Chara({MakeFlow(TRIGGER_ALWAYS, {arrange, graphic})});
  c.m_Vars[1] = 1;
  Step(c, 12);
  EXPECT_EQ(c.m_FlowStates[0].m_Arranges.size(), 12u);
  Step(c, 1);
  EXPECT_EQ(c.m_nGraphic, 13);
  EXPECT_TRUE(c.m_FlowStates[0].m_Arranges.empty());
}

// --- looks, backgrounds, effects and code ------------------------------------------------------------

TEST_F(CmdsTest, BackgroundLayersAreShownHiddenOrToggledWhenTheyExist) {
  g_Stage.m_Backgrounds.resize(2);
  cFlowItem bg = Cmd(FLOWCMD_BACKGROUND);
  bg.m_vParam = {2, 2};
  DoBackground(&bg);
  EXPECT_EQ(g_Stage.m_Backgrounds[1].m_bVisible, 0);
  DoBackground(&bg);
  EXPECT_EQ(g_Stage.m_Backgrounds[1].m_bVisible, 1);
  bg.m_vParam = {0, 1};
  DoBackground(&bg);
  bg.m_vParam = {3, 1};
  DoBackground(&bg);
  EXPECT_EQ(g_Stage.m_Backgrounds[0].m_bVisible, 1);
  EXPECT_EQ(g_Stage.m_Backgrounds[1].m_bVisible, 1);
}

TEST_F(CmdsTest, EffectsAreSizedByPercentAndPlacedByKind) {
  const size_t effects = g_Database.m_Effects.size();
  cEffectDef def;
  def.m_nCellWidth = def.m_nCellHeight = 32;
  def.m_Frames.resize(2);
  def.m_Frames[0].m_nDuration = 2;
  def.m_Frames[1].m_nDuration = 3;
  g_Database.m_Effects.push_back(def);
  cFlowItem effect = Cmd(FLOWCMD_EFFECT);
  effect.m_vParam = {static_cast<int>(effects), 4, 2, 3, 0, 0, 150, 1};
  DoEffect(nullptr, &effect);
  ASSERT_EQ(world.m_Effects.size(), 1u);
  EXPECT_EQ(world.m_Effects.back().nWidth, 48);
  EXPECT_DOUBLE_EQ(world.m_Effects.back().dX, 384);
  EXPECT_DOUBLE_EQ(world.m_Effects.back().dY, 416);
  ASSERT_EQ(g_Waits.size(), 1u);  // stops the game while it plays once
  EXPECT_EQ(g_Waits[0].wait.nKind, 2);
  EXPECT_EQ(g_Waits[0].wait.nFrames, 30);
  effect.m_vParam[6] = 33;
  effect.m_vParam[7] = 0;
  DoEffect(nullptr, &effect);
  EXPECT_EQ(world.m_Effects.back().nWidth, 11);
  effect.m_vParam[0] = 0;
  DoEffect(nullptr, &effect);
  EXPECT_TRUE(world.m_Effects.empty());
  g_Database.m_Effects.resize(effects);
}

TEST_F(CmdsTest, APictureWithAnIdKeepsItsPlaceAndItsSurfaceForTheSameImage) {
  const size_t pictures = g_Database.m_Pictures.size();
  for (const char* image : {"bmp\\a.bmp", "bmp\\b.bmp"}) {
    cPictureDef def;
    def.m_strImage = image;
    g_Database.m_Pictures.push_back(def);
  }
  const int a = static_cast<int>(pictures), b = a + 1;
  auto show = [&](int number, int hasId, int id) {
    cFlowItem picture = Cmd(FLOWCMD_PICTURE);
    picture.m_vParam[0] = number;
    picture.m_vParam[7] = 100;
    picture.m_vParam[8] = 1;  // until the stage ends
    picture.m_vParam[12] = hasId;
    picture.m_vParam[13] = id;
    DoPicture(nullptr, &picture);
  };
  show(a, 1, 3);
  show(b, 0, 0);
  g_PictureSurfaces.front().nWidth = 77;  // marks the surface of ID 3
  show(a, 1, 3);                          // the same image again: its place and its surface
  ASSERT_EQ(world.m_Pictures.size(), 2u);
  EXPECT_EQ(world.m_Pictures.front().nExtra2, 3);
  EXPECT_EQ(world.m_Pictures.front().nWidth, 77);
  EXPECT_EQ(g_PictureSurfaces.size(), 2u);
  show(b, 1, 3);  // another image: a surface of its own at the same place
  ASSERT_EQ(world.m_Pictures.size(), 2u);
  EXPECT_EQ(world.m_Pictures.front().nNumber, b);
  EXPECT_STREQ(g_PictureFiles.front().szFileName, "bmp\\b.bmp");
  EXPECT_NE(world.m_Pictures.front().nWidth, 77);
  EXPECT_EQ(g_PictureSurfaces.size(), 2u);
  show(0, 1, 3);  // erases ID 3 only
  ASSERT_EQ(world.m_Pictures.size(), 1u);
  EXPECT_EQ(world.m_Pictures.front().nExtra1, 0);
  EXPECT_EQ(g_PictureSurfaces.size(), 1u);
  show(0, 0, 0);  // every picture
  EXPECT_TRUE(world.m_Pictures.empty());
  EXPECT_TRUE(g_PictureSurfaces.empty());
  EXPECT_TRUE(g_PictureFiles.empty());
  g_Database.m_Pictures.resize(pictures);
}

TEST_F(CmdsTest, CodeRunsOverTheStatusesOfTheRealCharas) {
  cGameValues* before = g_lpGameValues;
  g_lpGameValues = WorldGameValues();
  cComputerChara& c = Chara({});
  c.m_Def.m_MaxHP = 50;
  c.m_nHP = 10;
  cFlowItem code = Cmd(FLOWCMD_CODE);
  code.m_strText = "my.v3 = S4 + 2";
  world.m_StageVars[4] = 5;
  DoCode(&c, &code);
  EXPECT_EQ(c.m_Vars[3], 7);
  code.m_strText = "hp = 999";  // held to the maximum by the change of HP
  DoCode(&c, &code);
  EXPECT_EQ(c.m_nHP, 50);
  g_lpGameValues = before;
}

// --- the scene's own wait loop -------------------------------------------------------------------------

TEST_F(CmdsTest, MessagesAndGameWaitsHoldTheGameInTheScenesLoopUntilScriptedKeysOrTime) {
  g_RunWaitLoop = saved;  // the play scene's loop on its own thread
  auto scene = std::make_unique<cPlayScene>();
  scene->SetupScrollAxes();
  g_bActive = 1;
  platform::SetFixedClock(0);
  // The first message ignores the key for 10 frames: the press at frame 5
  // does not end it, the one at 20 does. The chained message that follows
  // takes the next press at once.
  std::string error;
  ASSERT_TRUE(platform::SetKeyScript("0\n5 z\n6\n20 z\n21\n24 z\n25\n", &error)) << error;
  // Should the loop never see its key, the program's closing ends it.
  std::atomic<bool> done{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 3000 && !done; ++i) platform::SleepMs(10);
    if (!done) scene->m_bQuit = 1;
  });
  cFlowItem first = Message("one");
  DoMessage(nullptr, &first, 0);
  const int afterFirst = platform::BeginInputFrame();
  cFlowItem second = Message("two");
  DoMessage(nullptr, &second, 1);
  const int afterSecond = platform::BeginInputFrame();
  // A game wait of a tenth of a second stands for its 6 frames.
  cFlowItem wait = Cmd(FLOWCMD_GAME_WAIT);
  wait.m_vParam[0] = 1;
  DoGameWait(nullptr, &wait);
  const int afterWait = platform::BeginInputFrame();
  done = true;
  watchdog.join();
  EXPECT_EQ(scene->m_bQuit, 0);
  EXPECT_EQ(afterFirst, 21);
  EXPECT_EQ(afterSecond, 25);
  EXPECT_EQ(afterWait, 33);
  EXPECT_TRUE(scene->m_Texts.empty());
  EXPECT_EQ(scene->m_bKeyLatch, 1);
  platform::ResetKeyScript();
  scene.reset();
  g_lpPlayWorld = &world;
}

// The program closing while a message waits for a key that never comes:
// the loop ends by itself, also on the fixed clock of a headless run.
TEST_F(CmdsTest, AMessageWaitingForAKeyEndsWhenTheProgramCloses) {
  g_RunWaitLoop = saved;
  auto scene = std::make_unique<cPlayScene>();
  scene->SetupScrollAxes();
  g_bActive = 1;
  platform::SetFixedClock(0);
  std::string error;
  ASSERT_TRUE(platform::SetKeyScript("0\n", &error)) << error;
  std::thread closer([&] {
    platform::SleepMs(100);
    scene->m_bQuit = 1;
  });
  cFlowItem message = Message("never answered");
  DoMessage(nullptr, &message, 0);
  closer.join();
  EXPECT_EQ(scene->m_bQuit, 1);
  platform::ResetKeyScript();
  scene.reset();
  g_lpPlayWorld = &world;
}
