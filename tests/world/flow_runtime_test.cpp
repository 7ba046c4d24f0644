#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

#include "world/flow_state.h"
#include "records/flow_vocab.h"
#include "chara_fixture.h"
#include "flow_builders.h"
#include "foundation/input.h"
#include "records/database.h"
#include "records/sequences.h"
#include "records/system_data.h"

// The flow runtime on a tiny stage: flows built in code are installed into
// computer charas, which the tests step sub-step by sub-step in the order
// the play scene runs them.

namespace {

cFlowItem Loop(int repeat, int count) {
  cFlowItem c = Cmd(FLOWCMD_LOOP);
  c.m_vParam[0] = repeat;
  c.m_vParam[1] = count;
  return c;
}

// A movement command: direction code and speed in tenths of a pixel per frame.
cFlowItem Move(int kind, int useTime, int direction, int speed, int parallel = 0) {
  cFlowItem c = Cmd(kind, useTime, parallel);
  cEdMove& m = c.m_spMove.Create();
  m.m_cDirection = static_cast<int8_t>(direction);
  m.m_sSpeed = static_cast<int16_t>(speed);
  return c;
}

cFlowItem Turn(int how) {
  cFlowItem c = Cmd(FLOWCMD_TURN);
  c.m_vParam[0] = how;
  return c;
}

cFlowItem Jump(int halfBlocks) {
  cFlowItem c = Cmd(FLOWCMD_JUMP);
  c.m_vParam[2] = halfBlocks;
  return c;
}

cFlow Flow(int trigger, std::initializer_list<cFlowItem> items, int group = 0, int id = 0) {
  cFlow f = MakeFlow(trigger, items, id);
  f.m_cGroup = static_cast<int8_t>(group);
  return f;
}

// A key condition: the listed keys pressed (0-9 directions, 10-18 buttons)
// held for any time.
cKeyCond Keys(std::initializer_list<int> pressed, int holdMin = 0, int holdMax = 0) {
  cKeyCond k;
  for (int key : pressed) k.m_vKey[key] = KEYSTATE_PRESSED;
  k.m_bHoldAny = holdMax == 0;
  k.m_sHoldMin = static_cast<int16_t>(holdMin);
  k.m_sHoldMax = static_cast<int16_t>(holdMax);
  return k;
}
constexpr int kKeyRight = 2, kKeyDown = 4, kKeyDownRight = 8, kKeyButton1 = 11;

std::vector<int> Kinds(const cFlowItems& items) {
  std::vector<int> kinds;
  for (const cFlowItem& i : items) kinds.push_back(i.m_cKind == FLOWCMD_WAIT ? i.m_sUseTime : -i.m_cKind);
  return kinds;
}

}  // namespace

class FlowTest : public CharaTest {
 protected:
  void SetUp() override {
    CharaTest::SetUp();
    g_SystemData.m_bCompat669 = g_SystemData.m_bCompat744 = g_SystemData.m_bCompat525 = 0;
    g_SystemData.m_bCompat861 = g_SystemData.m_bCompat875 = 0;
    // A floor along row 10.
    for (int bx = 0; bx < 20; ++bx) PutBlock(bx, 10);
  }

  // A walking computer chara on the floor at column col with these flows.
  cComputerChara& Chara(std::initializer_list<cFlow> flows, int col = 5, int moveMode = MOVEMODE_WALK) {
    cCharaDef def = Def(moveMode);
    for (const cFlow& f : flows) def.m_Flows.push_back(f);
    return MakeComputer(def, col, 9);
  }

  // One frame as the play scene runs it: the per-frame flags cleared, then
  // per sub-step the always trigger, the flow run, and the moves with the
  // block tests.
  void Frame(cComputerChara& c) {
    ClearFlowFrameFlags(&c);
    for (int n = 1; n <= g_Stage.m_nUpdatesPerFrame; ++n) SubStep(c, n);
  }
  void SubStep(cComputerChara& c, int n) {
    world.m_nSubStep = n;
    c.ClearContacts();
    FireTrigger(&c, TRIGGER_ALWAYS);
    c.RunFlows(0);
    c.MoveX();
    world.HitBlocksX(&c);
    c.ApplyCharaGravity();
    c.MoveY();
    world.HitBlocksY(&c);
    c.UpdateScreenRect();
  }
  // Player 1's keys for the next frame.
  void Press(int dir, int buttons) {
    g_Input[0].m_wDir = static_cast<int16_t>(dir);
    g_Input[0].m_wButton = static_cast<int16_t>(buttons);
    g_Input[0].PushKeyHistories();
  }
};

// --- installing -------------------------------------------------------------------------------

TEST_F(FlowTest, LoopsRepeatTheCommandsAfterThemAndDisappear) {
  struct Case {
    cFlowItems items;
    std::vector<int> expected;  // waits by use time, other kinds negated
  } cases[] = {
      {{Cmd(FLOWCMD_WAIT, 1), Loop(3, 2), Cmd(FLOWCMD_WAIT, 2), Cmd(FLOWCMD_WAIT, 3)}, {1, 2, 3, 2, 3, 2, 3}},
      {{Cmd(FLOWCMD_WAIT, 1), Loop(5, 4)}, {1}},
      {{Loop(1, 1), Cmd(FLOWCMD_WAIT, 2)}, {2}},
      {{Loop(3, 0), Cmd(FLOWCMD_WAIT, 2)}, {2}},
      // A loop inside the repeated block is copied with it and expanded too.
      {{Loop(2, 2), Loop(2, 1), Cmd(FLOWCMD_WAIT, 7)}, {7, 7, 7, 7}},
      {{Loop(2, 1), Cmd(FLOWCMD_TURN), Cmd(FLOWCMD_WAIT, 4)}, {-FLOWCMD_TURN, -FLOWCMD_TURN, 4}},
  };
  for (const Case& c : cases) {
    cFlowItems items(c.items);
    ExpandLoops(items);
    EXPECT_EQ(Kinds(items), c.expected);
  }
  cFlowItems items{Cmd(FLOWCMD_WAIT, 1), Loop(3, 2)};
  items[1].m_cList = 1;  // an item command of kind 39 is no loop
  EXPECT_EQ(ExpandOneLoop(items), 0);
  items[1].m_cKind = ITEMCMD_LOOP;
  EXPECT_EQ(ExpandOneLoop(items), 1);
}

TEST_F(FlowTest, AnAbsurdLoopCountIsCutToWhatFits) {
  cFlowItems items{Loop(2000000000, 2), Cmd(FLOWCMD_WAIT, 1), Cmd(FLOWCMD_WAIT, 2)};
  ExpandLoops(items);
  EXPECT_GT(items.size(), 1000u);
  EXPECT_LE(items.size(), 100000u);
  EXPECT_EQ(items.back().m_sUseTime, 2);
}

TEST_F(FlowTest, InstallConvertsTimesAndSpeedsToSubStepsAndRelinks) {
  MakeStage(20, 15, 2);  // 2 sub-steps per frame
  for (int bx = 0; bx < 20; ++bx) PutBlock(bx, 10);
  cFlowItem wait = Cmd(FLOWCMD_WAIT, 5);
  wait.m_sUseTimeClone = 2;
  cFlowItem move = Move(FLOWCMD_MOVE_STRAIGHT, 1, 3, 30);
  move.m_spMove->m_sSpeedClone = 10;
  cCharaDef def = Def();
  def.m_Flows.push_back(Flow(TRIGGER_DAMAGED, {wait, move}));
  cComputerChara& c = g_Charas.emplace_back();
  c.Setup(1, def, nullptr, 400, 400, 3);  // instance number 3
  ASSERT_EQ(c.m_FlowStates.size(), 1u);
  const cFlowState& st = c.m_FlowStates[0];
  EXPECT_EQ(st.m_ItemStates[0].m_nUseTime, (2 * 3 + 5) * 2 * 6);
  EXPECT_DOUBLE_EQ(st.m_ItemStates[1].m_dSpeed, (10 * 3 + 30) * 0.1 / 2);
  EXPECT_EQ(st.m_ItemStates[1].m_cDirection, 3);

  // Flows added later go in at a position with their own serials; every
  // state points into the chara's own flows.
  cVector<cFlow> more{Flow(TRIGGER_ALWAYS, {Cmd(FLOWCMD_WAIT, 1)}), Flow(TRIGGER_DEATH, {Cmd(FLOWCMD_WAIT, 2)})};
  more[0].m_vKeyCond.push_back(Keys({kKeyButton1}));
  EXPECT_EQ(InstallFlows(&c, more, 1, 0), 2);
  ASSERT_EQ(c.m_FlowStates.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const cFlowState& s = c.m_FlowStates[i];
    EXPECT_EQ(s.m_nIndex, i);
    EXPECT_EQ(s.m_lpFlow, &c.m_Def.m_Flows[i]);
    EXPECT_EQ(s.m_ItemStates[0].m_lpItem, &c.m_Def.m_Flows[i].m_vItem[0]);
  }
  EXPECT_EQ(c.m_FlowStates[0].m_KeyConds[0], &c.m_Def.m_Flows[0].m_vKeyCond[0]);
  EXPECT_EQ(c.m_FlowStates[2].m_lpFlow->m_cTrigger, TRIGGER_DAMAGED);
  EXPECT_EQ(c.m_FlowStates[0].m_nSerial, 1);
  EXPECT_EQ(c.m_FlowStates[1].m_nSerial, 2);
  // A key already held when the flow arrives does not start it.
  EXPECT_EQ(c.m_FlowStates[0].m_bKeyEdge, 1);

  EXPECT_EQ(RemoveFlowsById(&c, 0), 0);
  EXPECT_TRUE(c.m_FlowStates.empty());
  EXPECT_TRUE(c.m_Def.m_Flows.empty());
}

// --- triggers and stepping ----------------------------------------------------------------------

TEST_F(FlowTest, ATriggerStartsAFlowWhoseWaitsElapseInSubSteps) {
  MakeStage(20, 15, 3);  // 3 sub-steps per frame: a tenth of a second is 18
  for (int bx = 0; bx < 20; ++bx) PutBlock(bx, 10);
  cComputerChara& c = Chara({Flow(TRIGGER_DAMAGED, {Cmd(FLOWCMD_WAIT, 1), Cmd(FLOWCMD_WAIT, 0)})});
  cFlowState& st = c.m_FlowStates[0];
  FireTrigger(&c, TRIGGER_HIT_CHARA);
  EXPECT_FALSE(st.m_bRunning);
  FireTrigger(&c, TRIGGER_DAMAGED);
  EXPECT_TRUE(st.m_bRunning);
  EXPECT_EQ(g_lpPlayWorld->m_lpCurChara, nullptr);
  int subSteps = 0;
  while (st.m_bRunning && subSteps < 100) {
    ++subSteps;
    c.RunFlows(0);
  }
  // 18 sub-steps of the first wait, then the use time 0 wait takes one.
  EXPECT_EQ(subSteps, 19);
  EXPECT_EQ(st.m_nStepCount, 18);
  // Started in this frame: not again until the frame flags are cleared.
  FireTrigger(&c, TRIGGER_DAMAGED);
  EXPECT_FALSE(st.m_bRunning);
  ClearFlowFrameFlags(&c);
  FireTrigger(&c, TRIGGER_DAMAGED);
  EXPECT_TRUE(st.m_bRunning);
}

TEST_F(FlowTest, AFlowOfOneZeroTimeWaitFinishesInOneSubStepWithoutCounting) {
  cComputerChara& c = Chara({Flow(TRIGGER_ALWAYS, {Cmd(FLOWCMD_WAIT, 0)})});
  FireTrigger(&c, TRIGGER_ALWAYS);
  c.RunFlows(0);
  EXPECT_FALSE(c.m_FlowStates[0].m_bRunning);
  EXPECT_EQ(c.m_FlowStates[0].m_nStepCount, 0);
  // The always trigger of the next sub-step of the same frame passes it over.
  FireTrigger(&c, TRIGGER_ALWAYS);
  EXPECT_FALSE(c.m_FlowStates[0].m_bRunning);
}

TEST_F(FlowTest, AnIdRestrictsATriggerToFlowsOfThatId) {
  cComputerChara& c =
      Chara({Flow(TRIGGER_ATTACK_HIT, {Cmd(FLOWCMD_WAIT, 5)}, 0, 3),
             Flow(TRIGGER_ATTACK_HIT, {Cmd(FLOWCMD_WAIT, 5)}, 0, 2), Flow(TRIGGER_ATTACK_HIT, {Cmd(FLOWCMD_WAIT, 5)})});
  FireTriggerFrom(&c, TRIGGER_ATTACK_HIT, nullptr, 3);
  EXPECT_EQ(c.m_FlowStates[0].m_bRunning, 1);
  EXPECT_EQ(c.m_FlowStates[1].m_bRunning, 0);
  EXPECT_EQ(c.m_FlowStates[2].m_bRunning, 0);
  // Passed over before their conditions: the next frame's trigger without
  // an ID still finds them unexamined.
  ClearFlowFrameFlags(&c);
  FireTriggerFrom(&c, TRIGGER_ATTACK_HIT, nullptr, 0);
  EXPECT_EQ(c.m_FlowStates[1].m_bRunning, 1);
  EXPECT_EQ(c.m_FlowStates[2].m_bRunning, 1);
}

TEST_F(FlowTest, AlwaysFlowsOfOneGroupNeverOverlap) {
  const int groupA = 1;
  cComputerChara& c = Chara(
      {Flow(TRIGGER_ALWAYS, {Cmd(FLOWCMD_WAIT, 1)}, groupA), Flow(TRIGGER_ALWAYS, {Cmd(FLOWCMD_WAIT, 1)}, groupA)});
  cFlowState& first = c.m_FlowStates[0];
  cFlowState& second = c.m_FlowStates[1];
  int frames = 0;
  std::vector<int> firstRuns, secondRuns;
  for (; frames < 20; ++frames) {
    Frame(c);
    firstRuns.push_back(first.m_bRunning);
    secondRuns.push_back(second.m_bRunning);
    EXPECT_FALSE(first.m_bRunning && second.m_bRunning) << frames;
  }
  // The first runs its 6 frames; in the frame it ends the group is released
  // only at the end of the update, and the next frame the first flow, being
  // earlier in the list, takes the group again.
  EXPECT_EQ(firstRuns[0], 1);
  EXPECT_EQ(secondRuns, std::vector<int>(20, 0));

  // With the first flow paused the group is free once it has been released.
  first.PauseFlow();
  first.StopFlow(&c);
  Frame(c);  // the release takes effect at the end of this update
  Frame(c);
  EXPECT_EQ(second.m_bRunning, 1);
  EXPECT_EQ(first.m_bRunning, 0);
}

TEST_F(FlowTest, ASourceBecomesTheTargetOnlyForAFlowWhoseConditionsHoldWithIt) {
  cComputerChara& previous = Chara({}, 9);
  cComputerChara& near = Chara({}, 6);
  cComputerChara& far = Chara({}, 15);
  // Target 2 within 3 half blocks.
  cCondItem close;
  close.m_cCondKind = COND_DISTANCE;
  close.m_cObject = 2;
  close.m_nValue = 3;
  close.m_cShape = 6;
  cFlow f = Flow(TRIGGER_HIT_CHARA, {Cmd(FLOWCMD_WAIT, 1)});
  f.m_bSourceToTarget = 1;
  f.m_cSourceTarget = 1;
  f.m_vCond.push_back(close);
  cComputerChara& c = Chara({f}, 5);
  SetTargetSlot(&c, 1, &previous, 1);
  FireTriggerFrom(&c, TRIGGER_HIT_CHARA, &far, 0);
  EXPECT_EQ(c.m_FlowStates[0].m_bRunning, 0);
  EXPECT_EQ(c.m_Targets[1], &previous);
  EXPECT_TRUE(far.m_BackLinks.empty());
  FireTriggerFrom(&c, TRIGGER_HIT_CHARA, &near, 0);
  EXPECT_EQ(c.m_FlowStates[0].m_bRunning, 1);
  EXPECT_EQ(c.m_Targets[1], &near);
  EXPECT_EQ(near.m_BackLinks.size(), 1u);
}

TEST_F(FlowTest, TheLatchKeepsConditionsThatHeldOnce) {
  cCondItem cond;
  cond.m_cCondKind = COND_CHARA_VAR;
  cond.m_sIndex = 1;
  cond.m_nValue = 1;
  cFlow latched = Flow(TRIGGER_DAMAGED, {Cmd(FLOWCMD_WAIT, 0)});
  latched.m_vCond.push_back(cond);
  latched.m_bCondLatch = 1;
  cFlow plain = latched;
  plain.m_bCondLatch = 0;
  cComputerChara& c = Chara({latched, plain});
  auto startsNow = [&]() {
    ClearFlowFrameFlags(&c);
    FireTrigger(&c, TRIGGER_DAMAGED);
    std::vector<int> r{c.m_FlowStates[0].m_bRunning, c.m_FlowStates[1].m_bRunning};
    c.RunFlows(0);
    return r;
  };
  EXPECT_EQ(startsNow(), (std::vector<int>{0, 0}));
  c.m_Vars[1] = 1;
  EXPECT_EQ(startsNow(), (std::vector<int>{1, 1}));
  c.m_Vars[1] = 0;
  EXPECT_EQ(startsNow(), (std::vector<int>{1, 0}));
}

TEST_F(FlowTest, ParallelCommandsRunBesideTheFlowWhichEndsWithItsLastCommand) {
  // A long parallel wait, then a short sequential one, then a parallel wait
  // of use time 0 that ends the flow.
  cComputerChara& c =
      Chara({Flow(TRIGGER_DAMAGED, {Cmd(FLOWCMD_WAIT, 10, 1), Cmd(FLOWCMD_WAIT, 1), Cmd(FLOWCMD_WAIT, 0, 1)})});
  cFlowState& st = c.m_FlowStates[0];
  FireTrigger(&c, TRIGGER_DAMAGED);
  c.RunFlows(0);
  // The parallel command began and the next one ran in the same sub-step.
  EXPECT_EQ(st.m_nCurItem, 1);
  EXPECT_EQ(st.m_ItemStates[0].m_nRemaining, 59);
  EXPECT_EQ(st.m_ItemStates[1].m_nRemaining, 5);
  for (int i = 0; i < 5; ++i) c.RunFlows(0);
  // The 6-step wait ended in the sixth sub-step; the last command runs in
  // the seventh and ends the flow while the first still has time left.
  EXPECT_EQ(st.m_bRunning, 1);
  c.RunFlows(0);
  EXPECT_EQ(st.m_bRunning, 0);
}

namespace {
std::vector<int> g_ExecutedKinds;
int RecordKind(cChara*, cFlowItemState* state) {
  g_ExecutedKinds.push_back(state->m_lpItem->m_cKind);
  return 0;
}
}  // namespace

TEST_F(FlowTest, TheBeforeStartTriggerRunsOnlyItsParallelStageCommands) {
  g_ExecutedKinds.clear();
  const FlowCmdExecFn saved[2] = {g_FlowCmdExec[FLOWCMD_STAGE_CLEAR], g_FlowCmdExec[FLOWCMD_WAIT]};
  g_FlowCmdExec[FLOWCMD_STAGE_CLEAR] = RecordKind;
  g_FlowCmdExec[FLOWCMD_WAIT] = RecordKind;
  cComputerChara& c = Chara(
      {Flow(TRIGGER_BEFORE_START, {Cmd(FLOWCMD_STAGE_CLEAR, 0, 1), Cmd(FLOWCMD_WAIT, 3), Cmd(FLOWCMD_WAIT, 0, 1)})});
  FireTrigger(&c, TRIGGER_BEFORE_START);
  g_FlowCmdExec[FLOWCMD_STAGE_CLEAR] = saved[0];
  g_FlowCmdExec[FLOWCMD_WAIT] = saved[1];
  EXPECT_EQ(g_ExecutedKinds, std::vector<int>{FLOWCMD_STAGE_CLEAR});
  EXPECT_EQ(c.m_FlowStates[0].m_bRunning, 0);
}

// --- key conditions --------------------------------------------------------------------------------

TEST_F(FlowTest, AKeyComboMatchesInOrderWithinItsWindowAndNotAtOnce) {
  // Down, down-right, right + button 1: each step within 4 frames of the last.
  cFlow combo = Flow(TRIGGER_ALWAYS, {Cmd(FLOWCMD_WAIT, 0)});
  combo.m_vKeyCond.push_back(Keys({kKeyDown}));
  combo.m_vKeyCond.push_back(Keys({kKeyDownRight}));
  combo.m_vKeyCond.push_back(Keys({kKeyRight, kKeyButton1}));
  combo.m_cKeyInterval = 4;
  cComputerChara& c = Chara({combo});
  cFlowState& st = c.m_FlowStates[0];
  auto runs = [&](std::initializer_list<std::pair<int, int>> frames) {
    g_Input[0].Reset();
    int started = 0;
    for (auto [dir, buttons] : frames) {
      Press(dir, buttons);
      ClearFlowFrameFlags(&c);
      FireTrigger(&c, TRIGGER_ALWAYS);
      started += st.m_bRunning;
      c.RunFlows(0);
    }
    return started;
  };
  const int D = DIR_DOWN, DR = DIR_DOWN | DIR_RIGHT, R = DIR_RIGHT;
  EXPECT_EQ(runs({{D, 0}, {D, 0}, {DR, 0}, {R, 1}}), 1);
  // A gap of neutral frames within the window is allowed, beyond it not.
  EXPECT_EQ(runs({{D, 0}, {0, 0}, {0, 0}, {DR, 0}, {R, 1}}), 1);
  EXPECT_EQ(runs({{D, 0}, {DR, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {R, 1}}), 0);
  // Out of order.
  EXPECT_EQ(runs({{DR, 0}, {D, 0}, {R, 1}}), 0);
  // The last step alone.
  EXPECT_EQ(runs({{R, 1}}), 0);
  // Held keys do not fire the flow again until they are released.
  EXPECT_EQ(runs({{D, 0}, {DR, 0}, {R, 1}, {R, 1}, {R, 1}}), 1);
}

TEST_F(FlowTest, KeysPressedTogetherAreNoSequence) {
  // Button 1, then button 2, within 2 frames.
  cFlow combo = Flow(TRIGGER_ALWAYS, {Cmd(FLOWCMD_WAIT, 0)});
  combo.m_vKeyCond.push_back(Keys({kKeyButton1}));
  combo.m_vKeyCond.push_back(Keys({kKeyButton1 + 1}));
  combo.m_cKeyInterval = 2;
  cComputerChara& c = Chara({combo});
  auto starts = [&](std::initializer_list<int> buttons) {
    g_Input[0].Reset();
    c.m_FlowStates[0].m_bKeyEdge = 0;
    int started = 0;
    for (int b : buttons) {
      Press(0, b);
      ClearFlowFrameFlags(&c);
      FireTrigger(&c, TRIGGER_ALWAYS);
      started += c.m_FlowStates[0].m_bRunning;
      c.RunFlows(0);
    }
    return started;
  };
  EXPECT_EQ(starts({0, 1, 3}), 1);
  EXPECT_EQ(starts({0, 3, 3}), 0);
  // Older games accepted them.
  g_SystemData.m_bCompat669 = 1;
  EXPECT_EQ(starts({0, 3, 3}), 1);
  g_SystemData.m_bCompat669 = 0;
}

TEST_F(FlowTest, KeyHoldTimesAreCountedInFrames) {
  cFlow charge = Flow(TRIGGER_ALWAYS, {Cmd(FLOWCMD_WAIT, 0)});
  // Button 1 held 3 to 5 frames, then released (any time).
  charge.m_vKeyCond.push_back(Keys({kKeyButton1}, 3, 5));
  cKeyCond release;
  release.m_vKey[kKeyButton1] = KEYSTATE_RELEASED;
  charge.m_vKeyCond.push_back(release);
  cComputerChara& c = Chara({charge});
  for (int held = 1; held <= 7; ++held) {
    g_Input[0].Reset();
    int started = 0;
    for (int f = 0; f < held + 1; ++f) {
      Press(0, f < held ? 1 : 0);
      ClearFlowFrameFlags(&c);
      FireTrigger(&c, TRIGGER_ALWAYS);
      started += c.m_FlowStates[0].m_bRunning;
      c.RunFlows(0);
    }
    EXPECT_EQ(started, held >= 3 && held <= 5 ? 1 : 0) << held;
  }
}

TEST_F(FlowTest, MirroredKeysFollowTheCharasFacing) {
  cFlow forward = Flow(TRIGGER_ALWAYS, {Cmd(FLOWCMD_WAIT, 0)});
  forward.m_vKeyCond.push_back(Keys({kKeyRight}));
  forward.m_vKeyCond[0].m_bMirror = 1;
  cComputerChara& c = Chara({forward});
  struct Case {
    int facing, dir, starts;
  } cases[] = {{1, DIR_RIGHT, 1}, {1, DIR_LEFT, 0}, {0, DIR_LEFT, 1}, {0, DIR_RIGHT, 0}};
  for (const Case& k : cases) {
    g_Input[0].Reset();
    c.m_nFacing = k.facing;
    c.m_FlowStates[0].m_bKeyEdge = 0;
    Press(k.dir, 0);
    ClearFlowFrameFlags(&c);
    FireTrigger(&c, TRIGGER_ALWAYS);
    EXPECT_EQ(c.m_FlowStates[0].m_bRunning, k.starts) << k.facing << " " << k.dir;
    c.m_FlowStates[0].StopFlow(&c);
  }
}

TEST_F(FlowTest, AContinuousKeyFlowRestartsWhileHeldAndAnEdgeFlowOnce) {
  cFlow edge = Flow(TRIGGER_ALWAYS, {Cmd(FLOWCMD_WAIT, 1)});
  edge.m_vKeyCond.push_back(Keys({kKeyButton1}));
  cFlow repeat = edge;
  repeat.m_bKeyRepeat = 1;
  cComputerChara& c = Chara({edge, repeat});
  int edgeStarts = 0, repeatStarts = 0;
  for (int f = 0; f < 60; ++f) {
    Press(0, 1);
    const int wasEdge = c.m_FlowStates[0].m_bRunning, wasRepeat = c.m_FlowStates[1].m_bRunning;
    Frame(c);
    edgeStarts += !wasEdge && c.m_FlowStates[0].m_nStepCount == 1;
    repeatStarts += !wasRepeat && c.m_FlowStates[1].m_nStepCount == 1;
  }
  EXPECT_EQ(edgeStarts, 1);
  EXPECT_GE(repeatStarts, 8);  // a 6-frame flow, again the frame after each stop
  // Released and pressed again, the edge flow starts once more.
  Press(0, 0);
  Frame(c);
  Press(0, 1);
  Frame(c);
  EXPECT_EQ(c.m_FlowStates[0].m_bRunning, 1);
}

// --- conditions ---------------------------------------------------------------------------------------

TEST_F(FlowTest, ConditionListsCombineAndEmptyTargetsNeverCrash) {
  cComputerChara& c = Chara({});
  cVector<cCondItem> none;
  EXPECT_EQ(world.CheckConditions(0, none, &c), 1);
  EXPECT_EQ(world.CheckConditions(1, none, &c), 0);
  EXPECT_EQ(world.CheckConditions(2, none, &c), 0);

  cCondItem state;
  state.m_cCondKind = COND_STATE;
  state.m_cObject = 1;  // target 1: empty
  struct Case {
    int state, compare, holds;
  } cases[] = {{4, 1, 1}, {4, 0, 0}, {0, 1, 0}, {0, 0, 0}, {2, 1, 0}};
  for (const Case& k : cases) {
    state.m_cStatus = static_cast<int8_t>(k.state);
    state.m_cCompare = static_cast<int8_t>(k.compare);
    EXPECT_EQ(world.CheckCondition(state, &c), k.holds) << k.state << " " << k.compare;
  }
  // Self: facing right, standing on the floor after a frame.
  Frame(c);
  state.m_cObject = 0;
  state.m_cCompare = 0;
  state.m_cStatus = 1;
  EXPECT_EQ(world.CheckCondition(state, &c), 1);
  state.m_cStatus = 2;
  EXPECT_EQ(world.CheckCondition(state, &c), 1);

  cCondItem flag;
  flag.m_cCondKind = COND_STATE_FLAG;
  flag.m_cStatus = 5;  // giant scale
  flag.m_sIndex = 1;
  EXPECT_EQ(world.CheckCondition(flag, &c), 1);
  flag.m_cObject = 2;
  EXPECT_EQ(world.CheckCondition(flag, &c), 0);
}

TEST_F(FlowTest, DistancesAreMeasuredInFrontBehindAndAround) {
  cComputerChara& self = Chara({}, 5);
  cComputerChara& other = Chara({}, 6);
  Frame(self);
  Frame(other);
  self.m_Targets[0] = &other;
  other.AddBackLink(&self, 0);
  cCondItem near;
  near.m_cCondKind = COND_DISTANCE;
  near.m_cObject = 1;
  near.m_nValue = 3;  // 48 pixels
  struct Case {
    int shape, facing, otherCol, inside;
  } cases[] = {
      {1, 1, 6, 1}, {1, 1, 4, 0}, {1, 0, 4, 1}, {2, 1, 4, 1}, {0, 1, 4, 1}, {0, 1, 9, 0}, {6, 1, 6, 1}, {6, 1, 7, 0},
  };
  for (const Case& k : cases) {
    self.m_nFacing = k.facing;
    other.SetCellPos(k.otherCol, 9);
    near.m_cShape = static_cast<int8_t>(k.shape);
    near.m_cCompare = 0;
    EXPECT_EQ(world.CheckCondition(near, &self), k.inside) << k.shape << " " << k.facing << " " << k.otherCol;
    near.m_cCompare = 1;
    EXPECT_EQ(world.CheckCondition(near, &self), 1 - k.inside);
  }
}

// --- movement commands -------------------------------------------------------------------------------

TEST_F(FlowTest, StraightMovesByDirectionAndAngle) {
  struct Case {
    int moveMode, direction, angle;
    double vx, vy;
  } cases[] = {
      {MOVEMODE_WALK, 8, 0, -2 * kHalfSqrt2, 0},  // up-left on the ground: only its x part
      {MOVEMODE_FLY_STOP, 8, 0, -2 * kHalfSqrt2, -2 * kHalfSqrt2},
      {MOVEMODE_FLY_STOP, 2, 90, 0, -2},  // left turned by 90: up
      {MOVEMODE_FLY_STOP, 3, 90, 0, 2},   // right turned by 90: down
      {MOVEMODE_FLY_STOP, 0, 0, 2, 0},    // front of a chara facing right
  };
  for (const Case& k : cases) {
    cFlowItem move = Move(FLOWCMD_MOVE_STRAIGHT, 5, k.direction, 20);
    move.m_spMove->m_sAngle = static_cast<int16_t>(k.angle);
    move.m_spMove->m_bMirrorAngle = 0;
    cComputerChara& c = Chara({Flow(TRIGGER_DAMAGED, {move})}, 5, k.moveMode);
    FireTrigger(&c, TRIGGER_DAMAGED);
    c.RunFlows(0);
    EXPECT_NEAR(c.m_dVX, k.vx, 1e-12) << k.direction << " " << k.angle;
    EXPECT_NEAR(c.m_dVY, k.vy, 1e-12);
  }
}

// The move's keep-facing, inertia and animation-mode fields act on every
// step: a walk to the left by a chara facing right.
TEST_F(FlowTest, AMovesFacingInertiaAndAnimationFieldsActOnItsSteps) {
  struct Case {
    const char* name;
    int keepFacing, inertia, animeMode;
    int facing;
    double vx, inertiaX;
    int animeRequest;
  } cases[] = {
      {"plain", 0, 0, 0, 0, -2, 0, 1},
      {"keep facing", 1, 0, 0, 1, -2, 0, 1},
      {"inertia", 0, 1, 0, 0, 0, -2.0 / 60, 1},  // the carried speed grows by a sixtieth of it
      {"stand animation", 0, 0, 1, 0, -2, 0, 0},
  };
  for (const Case& k : cases) {
    cFlowItem move = Move(FLOWCMD_MOVE_STRAIGHT, 5, 2, 20);
    cEdMove& m = *move.m_spMove;
    m.m_bKeepFacing = static_cast<int8_t>(k.keepFacing);
    m.m_bInertia = static_cast<int8_t>(k.inertia);
    m.m_sMaxSpeed = 100;
    m.m_cAnimeMode = static_cast<int8_t>(k.animeMode);
    cCharaDef def = Def();
    def.m_FixedFacing = 0;
    def.m_Flows.push_back(Flow(TRIGGER_DAMAGED, {move}));
    cComputerChara& c = MakeComputer(def, 5, 9);
    ASSERT_EQ(c.m_nFacing, 1);
    FireTrigger(&c, TRIGGER_DAMAGED);
    c.RunFlows(0);
    EXPECT_EQ(c.m_nFacing, k.facing) << k.name;
    EXPECT_NEAR(c.m_dVX, k.vx, 1e-12) << k.name;
    EXPECT_NEAR(c.m_dInertiaX, k.inertiaX, 1e-12) << k.name;
    EXPECT_EQ(c.m_nAnimeRequest, k.animeRequest) << k.name;
  }
}

TEST_F(FlowTest, AMoveToAPointEndsOnArrival) {
  cFlowItem move = Move(FLOWCMD_MOVE_STRAIGHT, 100, 0, 20);  // 2 pixels per sub-step
  cEdMove& m = *move.m_spMove;
  m.m_cPosMode = 1;
  m.m_cCoordMode = 1;  // relative
  m.m_sTargetDotX = 100;
  m.m_bMirrorX = 0;
  m.m_bStopAtTarget = 1;
  cComputerChara& c = Chara({Flow(TRIGGER_DAMAGED, {move})}, 3);
  Frame(c);
  const double x0 = c.m_rcBody.left;
  FireTrigger(&c, TRIGGER_DAMAGED);
  int subSteps = 0;
  while (c.m_FlowStates[0].m_bRunning && subSteps < 200) {
    SubStep(c, 1);
    ++subSteps;
  }
  EXPECT_EQ(subSteps, 50);
  EXPECT_NEAR(c.m_rcBody.left - x0, 100, 1e-9);
}

TEST_F(FlowTest, AWalkingCharaTurnsAtWalls) {
  PutBlock(2, 9);
  PutBlock(12, 9);
  // Walk forward at 2 pixels per frame; turn away from a wall met.
  cComputerChara& c =
      Chara({Flow(TRIGGER_ALWAYS, {Move(FLOWCMD_MOVE_STRAIGHT, 10, 0, 20)}), Flow(TRIGGER_BLOCK_SIDE, {Turn(11)})}, 6);
  ASSERT_EQ(c.m_nFacing, 1);
  std::vector<int> facings{1};
  double minX = 1e9, maxX = -1e9;
  for (int f = 0; f < 600; ++f) {
    Frame(c);
    if (c.m_nFacing != facings.back()) facings.push_back(c.m_nFacing);
    minX = std::min(minX, c.m_rcBody.left);
    maxX = std::max(maxX, c.m_rcBody.right);
  }
  // Right to the wall at column 12, back to the one at column 2, and again.
  ASSERT_GE(facings.size(), 4u);
  EXPECT_EQ(facings[1], 0);
  EXPECT_EQ(facings[2], 1);
  EXPECT_EQ(TruncToInt(maxX), StagePixel(12) - 1);
  EXPECT_EQ(TruncToInt(minX), StagePixel(3));
  EXPECT_EQ(c.m_rcBody.bottom, StagePixel(10) - 1);
}

TEST_F(FlowTest, AGroundMoveTurnsAtLedges) {
  // A platform of columns 4-8 on row 7 above the floor.
  for (int bx = 4; bx <= 8; ++bx) PutBlock(bx, 7);
  cCharaDef def = Def();
  def.m_Flows.push_back(Flow(TRIGGER_ALWAYS, {Move(FLOWCMD_MOVE_GROUND_TURN, 10, 0, 20)}));
  cComputerChara& c = MakeComputer(def, 6, 6);
  double minX = 1e9, maxX = -1e9;
  for (int f = 0; f < 400; ++f) {
    Frame(c);
    minX = std::min(minX, c.m_rcBody.left);
    maxX = std::max(maxX, c.m_rcBody.right);
  }
  // It stays on the platform, walking from one end to the other.
  EXPECT_EQ(c.m_rcBody.bottom, StagePixel(7) - 1);
  EXPECT_LT(maxX, StagePixel(9) + 16);
  EXPECT_GT(minX, StagePixel(4) - 16);
  EXPECT_GT(maxX - minX, 4 * 32);
}

TEST_F(FlowTest, AJumpCommandLastsUntilTheApex) {
  // A gravity under which the jump stays below the speed limit.
  MakeStage(20, 15, 1, 0.4);
  for (int bx = 0; bx < 20; ++bx) PutBlock(bx, 10);
  // Jump 2 half blocks, then wait.
  cComputerChara& c = Chara({Flow(TRIGGER_DAMAGED, {Jump(2), Cmd(FLOWCMD_WAIT, 50)})});
  Frame(c);
  const double ground = c.m_rcBody.top;
  ClearFlowFrameFlags(&c);
  FireTrigger(&c, TRIGGER_DAMAGED);
  cFlowState& st = c.m_FlowStates[0];
  int subStep = 0, apexAt = -1, jumpEnd = -1;
  double top = ground;
  for (; subStep < 400 && (jumpEnd < 0 || c.m_bInAir); ++subStep) {
    SubStep(c, 1);
    if (c.m_rcBody.top < top) top = c.m_rcBody.top, apexAt = subStep;
    if (jumpEnd < 0 && st.m_nCurItem == 1) jumpEnd = subStep;
  }
  EXPECT_NEAR(ground - top, 32, 1.0);
  // The command ends at the apex, its time rounded up to whole tenths of a
  // second (6 sub-steps here).
  ASSERT_GE(jumpEnd, 0);
  EXPECT_GE(jumpEnd, apexAt);
  EXPECT_LE(jumpEnd - apexAt, 7);
  EXPECT_EQ(TruncToInt(c.m_rcBody.bottom), StagePixel(10) - 1);
}

TEST_F(FlowTest, AWarpIsRefusedIntoBlocksAndMovesDiagonallyByHalfSqrt2) {
  PutBlock(8, 9);
  cFlowItem right = Move(FLOWCMD_WARP, 0, 3, 0);
  right.m_spMove->m_sDistance = 3;  // 48 pixels: into the block at column 8
  cFlowItem upRight = Move(FLOWCMD_WARP, 0, 10, 0);
  upRight.m_spMove->m_sDistance = 2;
  cComputerChara& c = Chara({Flow(TRIGGER_DAMAGED, {right}), Flow(TRIGGER_HIT_CHARA, {upRight})}, 6, MOVEMODE_FLY_STOP);
  c.UpdateScreenRect();
  const double x0 = c.m_rcBody.left, y0 = c.m_rcBody.top;
  FireTrigger(&c, TRIGGER_DAMAGED);
  c.RunFlows(0);
  EXPECT_EQ(c.m_rcBody.left, x0);
  EXPECT_EQ(c.m_rcBody.top, y0);
  FireTrigger(&c, TRIGGER_HIT_CHARA);
  c.RunFlows(0);
  EXPECT_NEAR(c.m_rcBody.left - x0, 32 * kHalfSqrt2, 1e-9);
  EXPECT_NEAR(c.m_rcBody.top - y0, -32 * kHalfSqrt2, 1e-9);
}

TEST_F(FlowTest, TheTurnCommandActsOnlyOnACharaOfFixedFacing) {
  cComputerChara& c = Chara({Flow(TRIGGER_DAMAGED, {Turn(0)})});
  c.m_Def.m_FixedFacing = 0;
  FireTrigger(&c, TRIGGER_DAMAGED);
  c.RunFlows(0);
  EXPECT_EQ(c.m_nFacing, 1);
  c.m_Def.m_FixedFacing = 1;
  ClearFlowFrameFlags(&c);
  FireTrigger(&c, TRIGGER_DAMAGED);
  c.RunFlows(0);
  EXPECT_EQ(c.m_nFacing, 0);
}

TEST_F(FlowTest, AShotCommandFiresEveryTenthOfASecondAndASwordSwingsOnce) {
  MakeStage(20, 15, 2);
  for (int bx = 0; bx < 20; ++bx) PutBlock(bx, 10);
  const size_t swordTypes = g_Database.m_SwordTypes.size();
  cSwordType& type = g_Database.m_SwordTypes.emplace_back();
  type.m_Frames.resize(1);
  type.m_Frames[0].m_nWidth = 20;
  type.m_Frames[0].m_nHeight = 8;
  type.m_Frames[0].m_nDuration = 1;
  cFlowItem shot = Cmd(FLOWCMD_SHOT, 5);
  cEdShot& e = shot.m_spShot.Create();
  e.m_nCount = 1;
  e.m_nSpeed = 10;
  cFlowItem sword = Cmd(FLOWCMD_SWORD, 10);
  sword.m_spShot.Create().m_nMoveType = static_cast<int8_t>(swordTypes);
  cComputerChara& c = Chara({Flow(TRIGGER_DAMAGED, {shot}), Flow(TRIGGER_HIT_CHARA, {sword})});
  Frame(c);
  auto shotsMade = [&](int trigger) {
    const int serial = world.m_nShotSerial;
    ClearFlowFrameFlags(&c);
    FireTrigger(&c, trigger);
    for (int i = 0; i < 1000 && (c.m_FlowStates[0].m_bRunning || c.m_FlowStates[1].m_bRunning); ++i) c.RunFlows(0);
    return world.m_nShotSerial - serial;
  };
  EXPECT_EQ(shotsMade(TRIGGER_DAMAGED), 5);
  EXPECT_EQ(shotsMade(TRIGGER_HIT_CHARA), 1);
  world.m_Shots.clear();
  for (auto& group : world.m_GroupShots) group.clear();
  g_Database.m_SwordTypes.resize(swordTypes);
}

// Sword types are numbered 0-255: type 130 swings its sword of its own size;
// a type without frames leaves the swing out and the flow runs on.
TEST_F(FlowTest, SwordTypesFrom128OnSwingAndATypeWithoutFramesSkipsTheSwing) {
  MakeStage(20, 15, 2);
  for (int bx = 0; bx < 20; ++bx) PutBlock(bx, 10);
  const size_t swordTypes = g_Database.m_SwordTypes.size();
  g_Database.m_SwordTypes.resize(131);
  g_Database.m_SwordTypes[129].m_Frames.clear();
  cSwordType& type = g_Database.m_SwordTypes[130];
  type.m_Frames.resize(1);
  type.m_Frames[0].m_nWidth = 20;
  type.m_Frames[0].m_nHeight = 8;
  type.m_Frames[0].m_nDuration = 1;
  for (const auto& [number, swings] : {std::pair{130, 1}, std::pair{129, 0}}) {
    cFlowItem sword = Cmd(FLOWCMD_SWORD, 10);
    sword.m_spShot.Create().m_nMoveType = static_cast<int8_t>(number);
    cComputerChara& c = Chara({Flow(TRIGGER_HIT_CHARA, {sword})});
    Frame(c);
    const int serial = world.m_nShotSerial;
    ClearFlowFrameFlags(&c);
    FireTrigger(&c, TRIGGER_HIT_CHARA);
    for (int i = 0; i < 1000 && c.m_FlowStates[0].m_bRunning; ++i) c.RunFlows(0);
    EXPECT_EQ(c.m_FlowStates[0].m_bRunning, 0) << number;
    EXPECT_EQ(world.m_nShotSerial - serial, swings) << number;
    if (swings) {
      EXPECT_EQ(world.m_Shots.back().m_nBaseWidth, 20);
    }
    world.m_Shots.clear();
    for (auto& group : world.m_GroupShots) group.clear();
  }
  g_Database.m_SwordTypes.resize(swordTypes);
}

TEST_F(FlowTest, TimingsWithoutTimeOrSpeedStayFinite) {
  struct Case {
    int givenMode, useTime, speed, distance, compat695;
    int expectedTime;
    double expectedSpeed;
  } cases[] = {
      {1, 0, 10, 4, 0, 0, 64.0},                                 // no time: the distance in one sub-step
      {1, 2, 10, 4, 0, 12, 64.0 / 12}, {2, 3, 0, 4, 0, 0, 0.0},  // no speed: no time
      {2, 3, 20, 4, 0, 32, 2.0},                                 // 64 pixels at 2 a sub-step
      {2, 3, 20, -4, 0, 32, 2.0},                                // a negative distance still takes time
      {2, 3, 20, -4, 1, -32, 2.0},                               // as older projects had it
  };
  for (const Case& k : cases) {
    g_SystemData.m_bCompat695 = k.compat695;
    cFlowItem move = Move(FLOWCMD_MOVE_STRAIGHT, k.useTime, 3, k.speed);
    move.m_spMove->m_cSpecMode = static_cast<int8_t>(k.givenMode);
    move.m_spMove->m_sDistance = static_cast<int16_t>(k.distance);
    cComputerChara& c = Chara({Flow(TRIGGER_DAMAGED, {move})});
    const cFlowItemState& st = c.m_FlowStates[0].m_ItemStates[0];
    EXPECT_EQ(st.m_nUseTime, k.expectedTime) << k.givenMode << " " << k.useTime << " " << k.speed;
    EXPECT_DOUBLE_EQ(st.m_dSpeed, k.expectedSpeed);
  }
  g_SystemData.m_bCompat695 = 0;
}

TEST_F(FlowTest, AnAnimationCueEndsItsLeadInAsItsCommandBegins) {
  // An animation of 3 tenths before its looping frame, and one that never loops.
  const size_t animes = g_Database.m_Animes.size(), sequences = g_AnimeSequences.size();
  g_Database.m_Animes.resize(animes + 2);
  g_AnimeSequences.resize(animes + 2);
  const int looping = static_cast<int>(animes), plain = looping + 1;
  for (int a : {looping, plain}) {
    cAnime& anime = g_Database.m_Animes[a];
    anime.m_Frames.resize(2);
    anime.m_Frames[0].m_nDuration = 3;
    anime.m_Frames[1].m_nDuration = 2;
    anime.m_Frames[1].m_bLock = a == looping;
    g_AnimeSequences[a] = {{1, 18, 0}, {2, 12, a == looping}, {-4, 0, 0}};
  }
  cFlowItem late = Cmd(FLOWCMD_WAIT, 1);
  late.m_sAnime = static_cast<int16_t>(looping);
  cFlowItem early = late;
  early.m_sAnime = static_cast<int16_t>(plain);
  cComputerChara& c = Chara({Flow(TRIGGER_DAMAGED, {Cmd(FLOWCMD_WAIT, 5), late}),
                             Flow(TRIGGER_HIT_CHARA, {Cmd(FLOWCMD_WAIT, 1), late}), Flow(TRIGGER_ATTACK_HIT, {early})});
  // Lead-in 18 frames: after a wait of 30 it starts at step 12; after a
  // wait of 6 it starts with the flow, its first 12 frames cut.
  ASSERT_EQ(c.m_FlowStates[0].m_AnimCues.size(), 1u);
  const ANIMCUE& cue = c.m_FlowStates[0].m_AnimCues[0];
  EXPECT_EQ(cue.nStart, 12);
  EXPECT_EQ(cue.nSkip, 0);
  EXPECT_EQ(cue.nLength, 18);
  EXPECT_EQ(cue.nCmdTime, 6);
  const ANIMCUE& cut = c.m_FlowStates[1].m_AnimCues[0];
  EXPECT_EQ(cut.nStart, 0);
  EXPECT_EQ(cut.nSkip, 12);
  EXPECT_EQ(cut.nLength, 6);

  FireTrigger(&c, TRIGGER_DAMAGED);
  for (int i = 0; i < 12; ++i) c.RunFlows(0);
  EXPECT_TRUE(c.m_Animes.empty());
  c.RunFlows(0);
  ASSERT_EQ(c.m_Animes.size(), 1u);
  const cAttachedAnime& a = c.m_Animes.front();
  EXPECT_EQ(a.nKey, c.m_FlowStates[0].m_nSerial);
  EXPECT_EQ(a.nCountdown, 18);
  // The looping frame is held while the command runs.
  EXPECT_EQ(a.anime.m_Anims[0][1].duration, 12 + 6 - 1);

  // A command that begins with its flow skips the whole of an animation
  // that never loops: nothing is left to show.
  c.m_Animes.clear();
  FireTrigger(&c, TRIGGER_ATTACK_HIT);
  c.RunFlows(0);
  EXPECT_TRUE(c.m_Animes.empty());

  g_Database.m_Animes.resize(animes);
  g_AnimeSequences.resize(sequences);
}

TEST_F(FlowTest, AHomingMoveReAimsAtWhereItsTargetWasOneDelayAgo) {
  MakeStage(20, 15, 2);  // 2 sub-steps a frame: sluggishness 3 is a delay of 6
  cFlowItem home = Move(FLOWCMD_MOVE_HOMING, 50, 0, 20);
  home.m_spMove->m_sMoveParam = 3;
  cComputerChara& target = Chara({}, 12, MOVEMODE_FLY_STOP);
  cComputerChara& c = Chara({Flow(TRIGGER_DAMAGED, {home})}, 4, MOVEMODE_FLY_STOP);
  c.m_Targets[0] = &target;
  target.AddBackLink(&c, 0);
  target.UpdateScreenRect();
  c.UpdateScreenRect();
  FireTrigger(&c, TRIGGER_DAMAGED);
  std::vector<std::pair<double, double>> velocity, seen;
  for (int k = 0; k < 24; ++k) {
    seen.emplace_back(target.m_rcScreen[0] + target.m_nFrameW / 2, target.m_rcScreen[1] + target.m_nFrameH / 2);
    c.RunFlows(0);
    velocity.emplace_back(c.m_dVX, c.m_dVY);
    target.m_rcBody.top -= 5;  // the target rises; the homing chara stays
    target.ClampY();
    target.UpdateScreenRect();
  }
  // The first aim is where the target is; every 6th sub-step it turns to
  // where the target was 6 sub-steps before (at 6 that is the first point).
  for (int k = 1; k < 24; ++k) EXPECT_EQ(velocity[k] != velocity[k - 1], k == 12 || k == 18) << k;
  const double cx = c.m_rcScreen[0] + c.m_nFrameW / 2, cy = c.m_rcScreen[1] + c.m_nFrameH / 2;
  for (int k : {12, 18}) {
    const double dx = seen[k - 6].first - cx, dy = seen[k - 6].second - cy;
    EXPECT_NEAR(velocity[k].second / velocity[k].first, dy / dx, 1e-9) << k;
  }
}
