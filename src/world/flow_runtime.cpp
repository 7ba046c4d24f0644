#include <algorithm>
#include <cstdint>

#include "world/flow_state.h"
#include "records/flow_vocab.h"
#include "foundation/input.h"
#include "foundation/log.h"
#include "foundation/msgbox.h"
#include "foundation/sjis_literal.h"
#include "records/database.h"
#include "records/sequences.h"
#include "records/stage/stage.h"
#include "records/system_data.h"
#include "world/chara.h"
#include "world/hero.h"
#include "world/play_world.h"

// The flow engine: installing a chara's flows with their run states,
// raising triggers on charas, matching key sequences against the player's
// key histories, and stepping the running flows command by command once
// per world sub-step.

namespace {

constexpr int kFlowGroups = 27;
constexpr int kHistoryLast = 31;  // the oldest of the 32 states of a key history
// A loop that would make a command list longer than this is cut down to
// what fits: the repeat count of a loop is author data, and an absurd one
// must not take all memory.
constexpr int64_t kMaxExpandedCommands = 100000;

cPlayWorld* World() { return g_lpPlayWorld; }

bool IsLoopCommand(const cFlowItem& item) {
  return (item.m_cList == 0 && item.m_cKind == FLOWCMD_LOOP) || (item.m_cList == 1 && item.m_cKind == ITEMCMD_LOOP);
}

// A value x N x 6 and the like, with the 32-bit wrap the game's integers have.
int32_t Wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// A group index that addresses the 27 group flags (0 none).
int GroupOf(const cFlow* flow) {
  const int g = flow->m_cGroup;
  return (g > 0 && g < kFlowGroups) ? g : 0;
}

void ReleaseGroup(cChara* chara, const cFlow* flow) {
  const int g = GroupOf(flow);
  if (g == 0) return;
  chara->m_GroupRelease[g] = 1;
  chara->m_bGroupReleasePending = 1;
}

// Length of the lead-in of an animation: 6 x the tenths of its frames before
// the first frame that loops (the first with the lock flag).
int AnimeLeadIn(int anime) {
  const cAnime& entry = g_Database.m_Animes[anime];
  int tenths = 0;
  for (const cAnimeFrame& frame : entry.m_Frames) {
    if (frame.m_bLock) break;
    tenths += frame.m_nDuration;
  }
  return Wrap32(static_cast<int64_t>(tenths) * 6);
}

// The animation cues of a freshly built flow state: each animated command
// (no movement, or movement with the "other" animation mode) gets its
// animation started so that the lead-in ends as the command begins.
void BuildAnimCues(cFlowState& state) {
  const int n = g_Stage.m_nUpdatesPerFrame;
  const int count = static_cast<int>(state.m_ItemStates.size());
  int64_t t = 0;
  for (int k = 0; k < count; ++k) {
    const cFlowItemState& itemState = state.m_ItemStates[k];
    const cFlowItem& item = *itemState.m_lpItem;
    if (item.m_sAnime != 0 && (!item.m_spMove || item.m_spMove->m_cAnimeMode == 2)) {
      const int lead = AnimeLeadIn(item.m_sAnime);
      int64_t g = static_cast<int64_t>(lead) * n;
      for (int j = k - 1; j >= 0 && g > 0; --j) {
        const cFlowItemState& earlier = state.m_ItemStates[j];
        if (!earlier.m_lpItem->m_bParallel) g -= earlier.m_nUseTime;
      }
      ANIMCUE cue;
      if (g <= 0) {
        cue.nStart = Wrap32(t - static_cast<int64_t>(lead) * n);
        cue.nSkip = 0;
        cue.nLength = static_cast<int16_t>(lead);
      } else {
        const int64_t skip = std::min<int64_t>(lead, n > 0 ? g / n : lead);
        cue.nStart = 0;
        cue.nSkip = static_cast<int16_t>(skip);
        cue.nLength = static_cast<int16_t>(lead - skip);
      }
      cue.nStart2 = cue.nStart;
      cue.nAnime = item.m_sAnime;
      cue.nCmdTime = static_cast<int16_t>(item.m_sUseTime * 6);
      cue.bHold = (item.m_cKind == FLOWCMD_JUMP || item.m_cKind == FLOWCMD_SWORD) ? 0 : 1;
      state.m_AnimCues.push_back(cue);
      state.m_bAnimCues = 1;
    }
    if (!item.m_bParallel) t += itemState.m_nUseTime;
  }
}

// The run state of one command of a chara's flow, at install.
void BuildItemState(cFlowItemState& st, cFlowItem& item, cChara* chara) {
  const int n = g_Stage.m_nUpdatesPerFrame;
  const double nd = g_Stage.m_dUpdatesPerFrame;
  const int clone = chara->m_nSpawnNo;
  st = cFlowItemState();
  st.m_lpItem = &item;
  st.m_nUseTime = Wrap32((static_cast<int64_t>(item.m_sUseTimeClone) * clone + item.m_sUseTime) * n * 6);
  if (const cEdMove* move = item.m_spMove.get()) {
    st.m_dSpeed = (static_cast<double>(move->m_sSpeedClone) * clone + move->m_sSpeed) * 0.1 / nd;
    if (move->m_bInertia) st.m_dMaxInertiaSpeed = move->m_sMaxSpeed * 0.1 / nd;
    st.m_cDirection = move->m_cDirection;
  }
  const int kind = item.FlowKind();
  if (kind >= 0 && kind < kFlowCmdKinds && g_FlowCmdPrepare[kind]) g_FlowCmdPrepare[kind](&st, chara);
}

// A flow's trigger kind as a flow state keeps it (-1: not known).
static int FlowTriggerOf(const cFlow* flow) { return flow->m_cTrigger >= 0 ? flow->m_cTrigger : -1; }

// A freshly installed flow state for flow index of the chara.
void BuildFlowState(cChara* chara, int index) {
  cFlowState& state = chara->m_FlowStates[index];
  cFlow& flow = chara->m_Def.m_Flows[index];
  state = cFlowState();
  state.m_nIndex = index;
  state.m_nSerial = chara->m_nNextFlowSerial++;
  state.m_lpFlow = &flow;
  state.m_nFlowTrigger = FlowTriggerOf(&flow);
  for (cKeyCond& k : flow.m_vKeyCond) state.m_KeyConds.push_back(&k);
  state.m_ItemStates.resize(flow.m_vItem.size());
  for (int i = 0; i < static_cast<int>(flow.m_vItem.size()); ++i)
    BuildItemState(state.m_ItemStates[i], flow.m_vItem[i], chara);
}

const cVector<KEYHIST>& KeyHistory(const cInputState& input, int key) {
  return key < kDirKeyHistories ? input.m_DirKeys[key] : input.m_ButtonKeys[key - kDirKeyHistories];
}

// Every key's cursor at its current state, counting the state's whole duration.
void ResetCursors(const cInputState& input, KEYCURSOR* cursors) {
  for (int k = 0; k < kKeyCursors; ++k) {
    cursors[k].lpHistory = &KeyHistory(input, k);
    cursors[k].nPos = 0;
    cursors[k].nFrames = (*cursors[k].lpHistory)[0].nFrames;
  }
}

// Combines per-key results of one key condition by its mode.
struct KeyTally {
  int mode = 0;
  int matches = 0, mismatches = 0;
  int held = 0;
  void Add(bool match, int duration) {
    if (!match) {
      ++mismatches;
      return;
    }
    if (mode == KEYCOND_ALL)
      held = matches == 0 ? duration : std::min(held, duration);
    else if (mode == KEYCOND_ANY)
      held = matches == 0 ? duration : std::max(held, duration);
    else
      held = duration;
    ++matches;
  }
  int Result() const {
    switch (mode) {
      case KEYCOND_ALL: return mismatches == 0;
      case KEYCOND_ANY: return matches >= 1;
      case KEYCOND_ONE: return matches == 1;
      default: return 0;
    }
  }
};

}  // namespace

// --- installing and removing ---------------------------------------------------------------

int ExpandOneLoop(cFlowItems& commands) {
  const int count = static_cast<int>(commands.size());
  int j = 0;
  while (j < count && !IsLoopCommand(commands[j])) ++j;
  if (j == count) return 0;
  const cFlowItem& loop = commands[j];
  int64_t repeat = loop.m_vParam[0];
  int64_t n = loop.m_vParam[1];
  if (j + n >= count) n = count - j - 1;
  if (n > 0 && repeat > 1) {
    int64_t copies = repeat - 1;
    if (count + copies * n > kMaxExpandedCommands) {
      copies = (kMaxExpandedCommands - count) / n;
      Log("loop of %lld x %lld commands cut to %lld repeats", static_cast<long long>(repeat), static_cast<long long>(n),
          static_cast<long long>(copies + 1));
    }
    if (copies > 0) {
      // The commands before the loop, the copies, then the loop's own block
      // and the rest: the loop command itself is left out.
      cFlowItems expanded;
      expanded.reserve(static_cast<size_t>(count - 1 + copies * n));
      expanded.insert(expanded.end(), commands.begin(), commands.begin() + j);
      for (int64_t c = 0; c < copies; ++c)
        expanded.insert(expanded.end(), commands.begin() + j + 1, commands.begin() + j + 1 + n);
      expanded.insert(expanded.end(), commands.begin() + j + 1, commands.end());
      commands.swap(expanded);
      return 1;
    }
  }
  commands.erase(commands.begin() + j);
  return 1;
}

void ExpandLoops(cFlowItems& commands) {
  while (ExpandOneLoop(commands)) {
  }
}

int InstallFlows(cChara* chara, cVector<cFlow>& flows, int add, int position) {
  for (cFlow& flow : flows) ExpandLoops(flow.m_vItem);
  const int count = static_cast<int>(flows.size());
  cVector<cFlow>& own = chara->m_Def.m_Flows;
  int base;
  if (add) {
    const int size = static_cast<int>(own.size());
    base = (position >= 0 && position < size) ? position : size;
    // A copy first: flows may be the chara's own list.
    const std::vector<cFlow> copies(flows.begin(), flows.end());
    own.insert(own.begin() + base, copies.begin(), copies.end());
    chara->m_FlowStates.insert(chara->m_FlowStates.begin() + base, static_cast<size_t>(count), cFlowState());
    RelinkFlowStates(chara);
  } else {
    if (&flows != &own) own = flows;
    base = 0;
    chara->m_FlowStates.clear();
    chara->m_FlowStates.resize(own.size());
  }
  for (int j = 0; j < count; ++j) BuildFlowState(chara, base + j);
  if (add) {
    for (int j = 0; j < count; ++j) {
      cFlowState& state = chara->m_FlowStates[base + j];
      state.m_bKeyEdge = state.m_lpFlow->m_bKeyRepeat ? 0 : 1;
    }
    RelinkFlowStates(chara);
  }
  for (int j = 0; j < count; ++j) BuildAnimCues(chara->m_FlowStates[base + j]);
  return count;
}

void RemoveFlow(cChara* chara, int index) {
  if (index < 0 || index >= static_cast<int>(chara->m_FlowStates.size())) return;
  cFlowState& state = chara->m_FlowStates[index];
  state.StopFlow(chara);
  chara->RemoveFlowAnimes(state.m_nSerial);
  chara->m_FlowStates.erase(chara->m_FlowStates.begin() + index);
  if (index < static_cast<int>(chara->m_Def.m_Flows.size()))
    chara->m_Def.m_Flows.erase(chara->m_Def.m_Flows.begin() + index);
  RelinkFlowStates(chara);
}

int RemoveFlowsById(cChara* chara, int id) {
  if (id == 0) {
    for (cFlowState& state : chara->m_FlowStates) state.StopFlow(chara);
    chara->m_FlowStates.clear();
    chara->m_Def.m_Flows.clear();
    chara->m_Animes.clear();
    return 0;
  }
  int first = -1;
  for (int i = 0; i < static_cast<int>(chara->m_FlowStates.size());) {
    const cFlow* flow = chara->m_FlowStates[i].m_lpFlow;
    if (flow && flow->m_cID == id) {
      if (first < 0) first = i;
      RemoveFlow(chara, i);
    } else {
      ++i;
    }
  }
  return first;
}

void AssignFlowStates(cChara* chara, const cFlowStates& states) {
  chara->m_FlowStates = states;
  RelinkFlowStates(chara);
}

void RelinkFlowStates(cChara* chara) {
  cVector<cFlow>& flows = chara->m_Def.m_Flows;
  const int count = std::min(static_cast<int>(chara->m_FlowStates.size()), static_cast<int>(flows.size()));
  for (int i = 0; i < static_cast<int>(chara->m_FlowStates.size()); ++i) {
    cFlowState& state = chara->m_FlowStates[i];
    state.m_nIndex = i;
    if (i >= count) {
      state.m_lpFlow = nullptr;
      state.m_nFlowTrigger = -1;
      continue;
    }
    cFlow& flow = flows[i];
    state.m_lpFlow = &flow;
    state.m_nFlowTrigger = FlowTriggerOf(&flow);
    state.m_KeyConds.clear();
    for (cKeyCond& k : flow.m_vKeyCond) state.m_KeyConds.push_back(&k);
    const int items = std::min(static_cast<int>(state.m_ItemStates.size()), static_cast<int>(flow.m_vItem.size()));
    for (int k = 0; k < items; ++k) state.m_ItemStates[k].m_lpItem = &flow.m_vItem[k];
  }
}

// --- triggers -------------------------------------------------------------------------------

void ClearFlowFrameFlags(cChara* chara) {
  if (chara->m_bDead) return;
  for (cFlowState& state : chara->m_FlowStates) {
    state.m_bExamined = 0;
    state.m_bStartedThisFrame = 0;
  }
  if (chara->m_bGroupStartedSet) {
    chara->m_GroupStarted.assign(kFlowGroups, 0);
    chara->m_bGroupStartedSet = 0;
  }
}

void FireTrigger(cChara* chara, int kind) { FireTriggerFrom(chara, kind, nullptr, 0); }

void FireTriggerFrom(cChara* chara, int kind, cChara* source, int id) {
  if (g_TriggerObserver) g_TriggerObserver(chara, kind, source, id);
  cPlayWorld* world = World();
  if (!world || !chara) return;
  const bool c525 = g_SystemData.m_bCompat525 != 0;
  const bool c744 = g_SystemData.m_bCompat744 != 0;
  const bool c861 = g_SystemData.m_bCompat861 != 0;
  world->m_lpCurChara = chara;
  for (int i = 0; i < static_cast<int>(chara->m_FlowStates.size()); ++i) {
    cFlowState& state = chara->m_FlowStates[i];
    // The kept trigger kind spares reading the flow: most states of the
    // kind are running.
    if (state.Trigger() != kind) continue;
    cFlow* flow = state.m_lpFlow;
    // A flow that ran commands at once (trigger 21) may have raised triggers
    // of its own, which leave the current chara empty.
    world->m_lpCurChara = chara;
    if (c744 && !c525) {
      if (state.m_bExamined) continue;
      state.m_bExamined = 1;
    }
    if (state.m_bRunning || state.m_bPaused || state.m_bHalted || state.m_bStartedThisFrame) continue;
    if (kind == TRIGGER_ALWAYS) {
      const int g = GroupOf(flow);
      if (g != 0 && (chara->m_GroupBusy[g] || chara->m_GroupStarted[g])) continue;
    }
    if (id >= 1 && flow->m_cID != id) continue;
    if (!c744 && !c525) {
      if (state.m_bExamined) continue;
      if (c861) state.m_bExamined = 1;
    }
    if (flow->m_bSourceToTarget && source) {
      const int slot = flow->m_cSourceTarget;
      cChara* previous = chara->m_Targets[slot];
      SetTargetSlot(chara, slot, source, 0);
      if (!world->CheckFlowConditions(&state, chara) || !CheckFlowKeyConds(chara, &state)) {
        SetTargetSlot(chara, slot, previous, 1);
        continue;
      }
    } else if (!world->CheckFlowConditions(&state, chara) || !CheckFlowKeyConds(chara, &state)) {
      continue;
    }
    if (!c861) state.m_bExamined = 1;
    state.m_nInputDir = CurrentInputDirection(chara);
    state.StartFlow();
  }
  world->m_lpCurChara = nullptr;
  world->m_lpCurFlowState = nullptr;
  world->m_lpCurItemState = nullptr;
}

// --- key conditions ---------------------------------------------------------------------------

cInputState* InputOf(cChara* chara) {
  const int player = chara && chara->m_nOperator == 0 ? chara->m_nPlayerNo : 0;
  if (g_Input.empty()) return nullptr;
  return &g_Input[player];
}

int CurrentInputDirection(cChara* chara) {
  const cInputState* input = InputOf(chara);
  if (!input) return 0;
  for (int i = 0; i < kDirKeyHistories && i < static_cast<int>(input->m_DirKeys.size()); ++i)
    if (input->m_DirKeys[i][0].nState) return i;
  return 0;
}

int CheckFlowKeyConds(cChara* chara, cFlowState* state) {
  if (state->m_KeyConds.empty()) return 1;
  const cFlow* flow = state->m_lpFlow;
  const int result = MatchKeyHistory(chara, state, state->m_KeyConds, flow->m_cKeyInterval);
  if (flow->m_bKeyRepeat) {
    state->m_bKeyHeld = result;
    return result;
  }
  state->m_bKeyHeld = 0;
  if (!result) {
    state->m_bKeyEdge = 0;
    return 0;
  }
  if (state->m_bKeyEdge) {
    // The keys are still down from the last start: no other always-flow of
    // the group may start meanwhile.
    const int g = GroupOf(flow);
    if (flow->m_cTrigger == TRIGGER_ALWAYS && g != 0) {
      chara->m_GroupBusy[g] = 1;
      chara->m_GroupRelease[g] = 1;
      chara->m_bGroupReleasePending = 1;
    }
    return 0;
  }
  state->m_bKeyEdge = 1;
  return result;
}

int MatchKeyState(int pressed, int duration, cKeyCond* keyCond, int required) {
  if (required == 1) {
    if (!pressed) return 0;
    if (keyCond->m_bHoldAny) return duration > 0;
    return duration >= keyCond->m_sHoldMin && duration <= keyCond->m_sHoldMax;
  }
  if (required == 2) return !pressed && duration > 0;
  return 0;
}

int MatchKeyCond(cKeyCond* keyCond, KEYCURSOR* cursors, int& held) {
  const cPlayWorld* world = World();
  const cChara* self = world ? world->m_lpCurChara : nullptr;
  const bool facingLeft = self && self->m_nFacing == 0;
  KeyTally tally;
  tally.mode = keyCond->m_cKeyMode;
  for (int k = 0; k < kKeyCursors; ++k) {
    const int required = keyCond->KeyFor(k, facingLeft);
    if (required == 0) continue;
    const KEYCURSOR& c = cursors[k];
    const KEYHIST& entry = (*c.lpHistory)[c.nPos];
    tally.Add(MatchKeyState(entry.nState, c.nFrames, keyCond, required) != 0, c.nFrames);
  }
  held = tally.held;
  return tally.Result();
}

void ShiftKeyHistory(KEYCURSOR* cursors, int frames) {
  for (int k = 0; k < kKeyCursors; ++k) {
    KEYCURSOR& c = cursors[k];
    const cVector<KEYHIST>& history = *c.lpHistory;
    c.nFrames += frames;
    if (frames <= 0) {
      while (c.nFrames < 0 && c.nPos < kHistoryLast) c.nFrames += history[++c.nPos].nFrames;
      if (c.nFrames == 0 && c.nPos < kHistoryLast) c.nFrames = history[++c.nPos].nFrames;
    } else {
      while (c.nPos > 0 && c.nFrames > history[c.nPos].nFrames) c.nFrames -= history[c.nPos--].nFrames;
    }
  }
}

int MatchKeyHistory(cChara* chara, cFlowState* state, std::vector<cKeyCond*>& keyConds, int window) {
  const cInputState* input = InputOf(chara);
  const int count = static_cast<int>(keyConds.size());
  if (!input || count == 0) return 0;
  KEYCURSOR cursors[kKeyCursors];
  ResetCursors(*input, cursors);
  int held = 0;
  if (!MatchKeyCond(keyConds[count - 1], cursors, held)) return 0;
  if (state && state->m_lpFlow && state->m_lpFlow->m_bKeyRepeat && state->m_bKeyHeld) return 1;
  for (int i = count - 2; i >= 0; --i) {
    // The hold of the condition accepted last lies behind the cursors now.
    ShiftKeyHistory(cursors, -held);
    if (!MatchKeyCond(keyConds[i], cursors, held)) {
      if (window <= 0) return 0;
      bool found = false;
      for (int back = 1; back <= window && !found; ++back) {
        ShiftKeyHistory(cursors, -1);
        found = MatchKeyCond(keyConds[i], cursors, held) != 0;
      }
      if (!found) {
        ShiftKeyHistory(cursors, window + 1);
        if (!MatchKeyCond(keyConds[i], cursors, held)) return 0;
        // A later key that also matches here was pressed at the same time,
        // not after this one.
        int laterHeld = 0;
        if (!g_SystemData.m_bCompat669 && MatchKeyCond(keyConds[i + 1], cursors, laterHeld)) return 0;
      }
    }
  }
  return 1;
}

int IsKeyCondHeld(const cInputState& input, const cKeyCond& keyCond) {
  KeyTally tally;
  tally.mode = keyCond.m_cKeyMode;
  for (int k = 0; k < kKeyCursors; ++k) {
    const int required = keyCond.KeyFor(k, false);
    if (required == 0) continue;
    const int pressed = KeyHistory(input, k)[0].nState != 0;
    tally.Add(required == 1 ? pressed : !pressed, 0);
  }
  return tally.Result();
}

// --- running -----------------------------------------------------------------------------------

void cFlowItemState::BeginFlowItem() {
  m_nRemaining = m_nUseTime;
  m_bDone = 0;
  m_nStepCount = 0;
  m_bStarted = 0;
  m_dPhaseX = m_dPhaseY = 0;
  m_dVX = m_dVY = 0;
  m_nFacingRequest = 0;
  cPlayWorld* world = World();
  cFlowState* flowState = world ? world->m_lpCurFlowState : nullptr;
  if (m_lpItem->m_cKind != FLOWCMD_ARRANGE && flowState && !flowState->m_Arranges.empty()) {
    ApplyFlowArranges(m_lpItem, world->m_lpCurChara, flowState);
    flowState->m_Arranges.clear();
  }
}

int cFlowItemState::StepFlowItem() {
  cPlayWorld* world = World();
  world->m_lpCurItemState = this;
  ExecFlowItem(world->m_lpCurChara, this);
  if (--m_nRemaining <= 0) {
    m_nRemaining = 0;
    return 1;
  }
  return 0;
}

int cFlowState::StartFlow() {
  cPlayWorld* world = World();
  cChara* chara = world ? world->m_lpCurChara : nullptr;
  m_bRunning = 1;
  ++m_nRunCount;
  m_nCurItem = 0;
  m_nStepCount = 0;
  m_bMessageChain = 0;
  for (cFlowItemState& item : m_ItemStates) item.m_bDone = 0;
  m_bStartedThisFrame = 1;
  if (chara && Trigger() == TRIGGER_ALWAYS) {
    const int g = GroupOf(m_lpFlow);
    if (g != 0) {
      chara->m_GroupBusy[g] = 1;
      chara->m_GroupStarted[g] = 1;
      chara->m_bGroupStartedSet = 1;
    }
  }
  if (m_ItemStates.empty() || !chara) return 0;
  if (Trigger() == TRIGGER_BEFORE_START) {
    // Before the stage starts no time passes: the parallel commands that act
    // on the stage run once, in order, and the flow ends.
    world->m_lpCurFlowState = this;
    m_bAbort = 0;
    for (cFlowItemState& item : m_ItemStates) {
      if (item.m_lpItem->m_cKind < FLOWCMD_FLOW_OPERATION || !item.m_lpItem->m_bParallel) continue;
      item.BeginFlowItem();
      if (!item.StepFlowItem()) DebugBoxF("使用時間0なので、ここにくることはあり得ないはず！"_sj);
      if (m_bAbort) break;
    }
    StopFlow(chara);
  }
  return 0;
}

int cFlowState::StopFlow(cChara* chara) {
  if (!m_bRunning) return 0;
  m_bRunning = 0;
  m_Arranges.clear();
  for (cFlowItemState& item : m_ItemStates) item.m_nRemaining = 0;
  if (m_lpFlow) {
    ReleaseGroup(chara, m_lpFlow);
    if (!g_SystemData.m_bCompat875 && m_lpFlow->m_cTrigger != TRIGGER_ALWAYS) m_bKeyEdge = 0;
  }
  return 1;
}

void cFlowState::HaltFlow(cChara* chara) {
  m_bHalted = 1;
  if (!m_bRunning) return;
  for (cFlowItemState& item : m_ItemStates) item.m_nRemaining = 0;
  if (m_lpFlow) ReleaseGroup(chara, m_lpFlow);
}

namespace {
// A message shown until the advance key (its erase and duration-mode
// parameters both 0): such messages chain without a key delay.
bool IsKeyedMessage(const cFlowItem& item) {
  return item.m_cKind == FLOWCMD_MESSAGE && item.m_vParam.size() > 15 && item.m_vParam[15] == 0 &&
         item.m_vParam[6] == 0;
}
}  // namespace

int cFlowState::StepFlow() {
  World()->m_lpCurFlowState = this;
  m_bAbort = 0;
  const int last = static_cast<int>(m_ItemStates.size()) - 1;
  if (last < 0) return 1;
  for (int i = 0; i <= m_nCurItem && i <= last; ++i) {
    cFlowItemState& item = m_ItemStates[i];
    if (item.m_bDone) continue;
    const cFlowItem& command = *item.m_lpItem;
    if (item.m_nRemaining == 0) {
      if (!command.m_bParallel && !IsKeyedMessage(command)) m_bMessageChain = 0;
      item.BeginFlowItem();
    }
    const int run = m_nRunCount;
    const int finished = item.StepFlowItem();
    // The command started its own flow over, stopped it or halted it: what
    // it left is the new state of the flow, not to be marked here.
    if (m_nRunCount != run || !m_bRunning || m_bHalted) return 0;
    if (command.m_bParallel) {
      if (finished) {
        item.m_bDone = 1;
        if (i == last) return 1;
      }
      if (i == m_nCurItem) m_nCurItem = i + 1;
      if (m_bAbort) return 0;
      continue;
    }
    if (finished) {
      item.m_bDone = 1;
      if (IsKeyedMessage(command)) m_bMessageChain = 1;
      if (i == last) return 1;
      m_nCurItem = i + 1;
    }
    if (m_bAbort) return 0;
    break;
  }
  if (m_ItemStates[last].m_bDone) return 1;
  ++m_nStepCount;
  return 0;
}

FlowCmdExecFn g_FlowCmdExec[kFlowCmdKinds] = {};
FlowCmdPrepareFn g_FlowCmdPrepare[kFlowCmdKinds] = {};
ItemCmdExecFn g_ItemCmdExec[kItemCmdKinds] = {};

int ExecFlowItem(cChara* chara, cFlowItemState* itemState) {
  const int kind = itemState->m_lpItem->FlowKind();
  if (kind < 0 || kind >= kFlowCmdKinds || !g_FlowCmdExec[kind]) return 0;
  return g_FlowCmdExec[kind](chara, itemState);
}

void RunFlowAnimCues(cChara* chara) {
  for (cFlowState& state : chara->m_FlowStates) {
    if (!state.m_bAnimCues || !state.m_bRunning || state.m_bPaused || state.m_bHalted) continue;
    for (const ANIMCUE& cue : state.m_AnimCues) {
      if (cue.nStart != state.m_nStepCount) continue;
      cAttachedAnime& a = chara->m_Animes.emplace_back();
      a.nAnime = cue.nAnime;
      a.bShow = 1;
      a.nCountdown = cue.nLength;
      a.nLength = cue.nCmdTime;
      a.nKey = state.m_nSerial;
      a.bPaused = 0;
      a.anime.m_Anims.assign(1, g_AnimeSequences[cue.nAnime]);
      a.anime.Set(0, 1);
      // The skipped frames; an animation that ends within them has nothing
      // left to show (its sequence is never advanced past its end).
      for (int f = 0; f < cue.nSkip && a.anime.GetValue() >= 0; ++f) a.anime.Update();
      if (a.anime.GetValue() < 0) {
        chara->m_Animes.pop_back();
        continue;
      }
      if (cue.bHold && cue.nCmdTime >= 2) {
        for (ANIMSTEP& step : a.anime.m_Anims[0]) {
          if (step.value < 0) break;
          if (step.lock) {
            step.duration += cue.nCmdTime - 1;
            break;
          }
        }
      }
    }
  }
}

int RunFlowChangeCommand(cChara* chara, cFlowItem* command, int deferred) {
  cPlayWorld* world = g_lpPlayWorld;
  cHero* hero = TheHero();
  if (!deferred && hero && chara == hero && world && world->m_lpCurChara == hero) {
    // The hero's flows are being stepped: the change waits for the end of
    // its flow step.
    hero->m_QueuedItemCmds.push_back(*command);
    return 0;
  }
  const int op = command->m_vParam[0];
  const int id = command->m_vParam[1];
  switch (op) {
    case 0: InstallFlows(chara, command->m_vFlow, 1, -1); break;
    case 1: {
      const int position = RemoveFlowsById(chara, id);
      InstallFlows(chara, command->m_vFlow, 1, position);
      break;
    }
    case 2: RemoveFlowsById(chara, id); break;
    default: break;
  }
  return 0;
}
