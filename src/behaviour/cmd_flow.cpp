/*
 * Carries out flow commands that reach beyond the acting chara's motion. Each Exec function gets
 * that chara and the running state of the command, reads the command's numbered parameters and
 * returns 0, so results travel through shared state: the play world's text list, wait, next stage
 * and stage result, the charas' flows and target slots, and the save data. The summons count
 * sub-steps in the item state, while the other commands do their work in a single call. A game
 * wait or a stopping message stays inside that call until g_RunWaitLoop returns, so its text and
 * wait must be set up before the loop and the text erased after it.
 */
#include <algorithm>
#include <cstdint>
#include <string>

#include "behaviour/flow_cmds.h"
#include "foundation/sjis_literal.h"
#include "world/flow_state.h"
#include "records/flow_vocab.h"
#include "foundation/cursor.h"
#include "foundation/msgbox.h"
#include "playerdata/save_data.h"
#include "records/stage/stage.h"
#include "records/world_map.h"
#include "world/aiming.h"
#include "world/chara.h"
#include "world/hero.h"
#include "scene/play_scene.h"
#include "world/shot.h"

// The commands that act on flows, targets and the stage rather than on the
// chara's motion: the three summons, the flow operation, the stage clear,
// the game wait, the message and the set-target command.

namespace {

// The pointer is handed on unchecked and the callers use it at once, so these commands may run
// only while a play world exists.
cPlayWorld* World() { return g_lpPlayWorld; }

// What number n means depends on the command, and n is not checked here: a message, for one, reads
// up to number 17.
int32_t Param(cFlowItem* command, int n) { return command->m_vParam[n]; }

// The chara itself (0) or its target 1-4; null for an empty slot.
cChara* ObjectOf(cChara* chara, int object) {
  // Targets count from 1 here but from 0 in the array: object 1 is m_Targets[0] and object 4 is
  // m_Targets[3]. A value outside 0-4 is not caught.
  if (object == 0) return chara;
  return chara->m_Targets[object - 1];
}

// The scene's loop on thPause; nothing without a play scene.
void RunSceneWaitLoop() {
  if (g_lpPlayScene) g_lpPlayScene->RunMessageWait();
}

// Takes a text out of the scene's list, returning its surface first.
void EraseText(cPlayWorld* world, cText* text) { world->EraseText(text); }

// One sub-step of a summon: the volley every tenth of a second.
int StepSummon(cChara* chara, cFlowItemState* state, void (*run)(cChara*, cFlowItemState*, cEdShot&)) {
  // A count of 0 means a volley is due, so the first sub-step fires at once. The sound plays even
  // when the command has no shot to run.
  cFlowItem& command = *state->m_lpItem;
  if (state->m_nStepCount == 0) {
    PlayCommandSound(chara, command);
    if (command.m_spShot) run(chara, state, *command.m_spShot);
  }
  // The limit is six frames counted in sub-steps. With 4 updates per frame it is 24: call 1 fires,
  // call 24 brings the count back to 0 and call 25 fires again.
  if (++state->m_nStepCount >= 6 * g_Stage.m_nUpdatesPerFrame) state->m_nStepCount = 0;
  return 0;
}

// Runs fn with the flow runtime's current chara set to owner, so that what
// a flow of owner records about its groups is recorded on owner; the
// runtime's pointers are put back afterwards.
template <class Fn>
void AsCurrentChara(cChara* owner, Fn fn) {
  // Only the chara is replaced for fn, but all three pointers are saved: whatever fn does to the
  // flow and item pointers, the command being stepped gets its own back.
  cPlayWorld* world = World();
  cChara* chara = world->m_lpCurChara;
  cFlowState* flowState = world->m_lpCurFlowState;
  cFlowItemState* itemState = world->m_lpCurItemState;
  world->m_lpCurChara = owner;
  fn();
  world->m_lpCurChara = chara;
  world->m_lpCurFlowState = flowState;
  world->m_lpCurItemState = itemState;
}

// One flow operation on flow index of owner; 1 when the flow was removed
// at once (the flows behind it have closed up).
int OperateFlow(cChara* self, cChara* owner, int index, int op) {
  // The result steers the loops of ExecFlowOp: after 0 they move to the next index, after 1 they
  // stay, since another flow now stands there.
  cFlowState& flow = owner->m_FlowStates[index];
  switch (op) {
    case FLOWOP_START:
      // Stopping and clearing come first because animes are removed by the flow's serial: done
      // after StartFlow, the removal would also take any that the new run had made under that
      // serial.
      flow.StopFlow(owner);
      owner->RemoveFlowAnimes(flow.m_nSerial);
      AsCurrentChara(owner, [&] { flow.StartFlow(); });
      flow.m_bAbort = 1;
      break;
    case FLOWOP_END:
      flow.StopFlow(owner);
      owner->RemoveFlowAnimes(flow.m_nSerial);
      flow.m_bAbort = 1;
      break;
    case FLOWOP_PAUSE:
      flow.PauseFlow();
      owner->StopFlowAnimes(flow.m_nSerial);
      flow.m_bAbort = 1;
      break;
    case FLOWOP_RESUME:
      flow.ResumeFlow();
      owner->ResumeFlowAnimes(flow.m_nSerial);
      break;
    case FLOWOP_DELETE:
      if (owner == self) {
        // The chara's own flows are being stepped: removed at the end of its update.
        flow.m_bRemove = 1;
        owner->m_bFlowRemovalPending = 1;
        flow.m_bAbort = 1;
        break;
      }
      // This ends the life of the element that flow refers to, so nothing may use the reference
      // after this call.
      RemoveFlow(owner, index);
      return 1;
    case FLOWOP_STOP_FOREVER:
      flow.HaltFlow(owner);
      owner->RemoveFlowAnimes(flow.m_nSerial);
      flow.m_bAbort = 1;
      break;
    default: break;
  }
  return 0;
}

// Compares addresses, not ids, so two states of the same flow are told apart. A state that belongs
// to another chara gives -1.
int IndexOfState(cChara* chara, const cFlowState* state) {
  for (int i = 0; i < static_cast<int>(chara->m_FlowStates.size()); ++i)
    if (&chara->m_FlowStates[i] == state) return i;
  return -1;
}

// The filters of the set-target search (parameters 5-14).
CharaFilter TargetFilter(cChara* chara, cFlowItem* command) {
  // With parameter 5 at zero, nExcludeSerial keeps its default and the chara's own serial is not
  // put in the filter.
  CharaFilter f;
  if (Param(command, 5)) f.nExcludeSerial = chara->m_nSerial;
  f.bInvincible1 = Param(command, 6);
  f.bInvincible2 = Param(command, 7);
  f.bBlockChara = Param(command, 8);
  f.bCharaId = Param(command, 9);
  f.nCharaId = Param(command, 10);
  f.bVarCompare = Param(command, 11);
  f.nVar = Param(command, 12);
  f.nValue = Param(command, 13);
  f.nCompare = Param(command, 14);
  return f;
}

// Parameter 1 picks the way of searching. The filter counts only for kinds 2, 3 and 6; the hero,
// the chara itself, its parent, its last link and its slots are returned unfiltered. The result
// may be null.
cChara* FindTarget(cChara* chara, cFlowItem* command) {
  cPlayWorld* world = World();
  const int kind = Param(command, 1);
  const int group = Param(command, 2);
  const int allGroups = Param(command, 3);
  const int range = Param(command, 4);
  const CharaFilter filter = TargetFilter(chara, command);
  switch (kind) {
    case 0: return TheHero();
    case 1: return chara;
    case 2: {
      // Distance is taken from the middle of the chara's frame, not its corner: a frame 32 wide at
      // 100 gives x = 116.
      const double x = chara->m_rcScreen[0] + chara->m_nFrameW / 2;
      const double y = chara->m_rcScreen[1] + chara->m_nFrameH / 2;
      if (!allGroups) return FindNearestChara(x, y, world->m_GroupCharas[group], range, filter);
      // Searches in two rounds: each group that isn't empty offers its nearest match, then the
      // nearest of those is taken.
      cList<cChara*> nearest;
      for (auto& list : world->m_GroupCharas) {
        if (list.empty()) continue;
        if (cChara* c = FindNearestChara(x, y, list, range, filter)) nearest.push_back(c);
      }
      return FindNearestChara(x, y, nearest, range, filter);
    }
    case 3:
      if (!allGroups) return FindChara(world->m_GroupCharas[group], filter);
      for (auto& list : world->m_GroupCharas)
        if (cChara* c = FindChara(list, filter)) return c;
      return nullptr;
    case 4: return chara->m_lpParent;
    case 5:
      // Walks from the back, so of several kLinkParent entries the last in the list wins.
      for (auto it = chara->m_BackLinks.rbegin(); it != chara->m_BackLinks.rend(); ++it)
        if (it->nKind == kLinkParent) return it->lpChara;
      return nullptr;
    case 6: return FindLinkedChara(chara->m_BackLinks, kLinkParent, group, allGroups, filter);
    case 7:
    case 8:
    case 9:
    // Copies one of the chara's own slots, kind 7 being m_Targets[0] and kind 10 m_Targets[3]. An
    // empty slot gives null.
    case 10: return chara->m_Targets[kind - 7];
    default: return nullptr;
  }
}

}  // namespace

// Both the game wait and the message wait through this pointer, so a different loop can be put in
// its place. The command finishes, and its text goes, only once that loop returns.
WaitLoopFn g_RunWaitLoop = &RunSceneWaitLoop;

// --- summons ---------------------------------------------------------------------------------

int ExecSummonBlock(cChara* chara, cFlowItemState* state) { return StepSummon(chara, state, &RunBlockSummonCommand); }
int ExecSummonChara(cChara* chara, cFlowItemState* state) { return StepSummon(chara, state, &RunCharaSummonCommand); }
int ExecSummonItem(cChara* chara, cFlowItemState* state) { return StepSummon(chara, state, &RunItemSummonCommand); }

// --- flow operation --------------------------------------------------------------------------

int ExecFlowOp(cChara* chara, cFlowItemState* state) {
  cPlayWorld* world = World();
  cFlowItem* command = state->m_lpItem;
  // A command with no condition list, or with a disabled one, runs unconditionally.
  if (const cCondList* conds = command->m_spCondList.get()) {
    if (conds->m_bEnabled && !world->CheckConditions(conds->m_cCondListMode, command->m_spCondList->m_vCondItem, chara))
      return 0;
  }
  const int op = Param(command, 0);
  const int scope = Param(command, 1);
  const int id = Param(command, 2);
  cChara* object = ObjectOf(chara, Param(command, 3));
  // Tested before the scope is looked at, so an empty target slot also cancels scopes 0 and 1,
  // which otherwise make no use of the object.
  if (!object) return 0;
  cFlowState* running = world->m_lpCurFlowState;
  switch (scope) {
    case 0: {
      // With no running flow, or one that isn't this chara's, the index is -1 and nothing happens.
      const int index = running ? IndexOfState(chara, running) : -1;
      if (index >= 0) OperateFlow(chara, chara, index, op);
      break;
    }
    case 1:
      // The chara's own other flows, whatever the object says.
      for (int i = 0; i < static_cast<int>(chara->m_FlowStates.size());) {
        // Deleting one of the chara's own flows only marks it, so the elements don't shift and the
        // address in running still singles out the flow to skip.
        if (&chara->m_FlowStates[i] == running || !OperateFlow(chara, chara, i, op)) ++i;
      }
      break;
    case 2:
      if (id == 0) break;
      for (int i = 0; i < static_cast<int>(object->m_FlowStates.size());) {
        const cFlow* flow = object->m_FlowStates[i].m_lpFlow;
        // The index stays put only after a removal. Deleting id 5 from a target with flows 5, 5, 7
        // removes index 0 twice, then passes over 7 and ends.
        if (!flow || flow->m_cID != id || !OperateFlow(chara, object, i, op)) ++i;
      }
      break;
    default: break;
  }
  return 0;
}

// --- stage clear -------------------------------------------------------------------------------

int DoStageClear(cFlowItem* command) {
  // The answer is a clear whatever the parameters say; they only decide what is recorded for
  // afterwards. A parameter 0 outside 0-3 leaves the next stage as it was.
  cPlayWorld* world = World();
  const int stage = g_SaveData.m_nStage;
  switch (Param(command, 0)) {
    case 0:
      world->m_nNextStage = stage + 1;
      world->m_strNextStage.clear();
      break;
    case 1:
      world->m_nNextStage = Param(command, 1);
      world->m_strNextStage.clear();
      break;
    case 2: {
      std::string& text = command->m_strText;
      world->m_nNextStage = stage;
      if (text.empty()) {
        ErrBoxF("ステージファイル %s が不正です。\nステージファイルとして認識できません。"_sj, "");
        world->m_strNextStage.clear();
        break;
      }
      // The file named without its extension and with one '.': the variant
      // and extension are added when the stage is loaded.
      const size_t dot = text.find_last_of('.');
      // A dot counts as the start of an extension only after the last slash: "stage1.dat" becomes
      // "stage1.", while "maps.v2/stage1" becomes "maps.v2/stage1.". The command's own text is
      // changed, but a second run turns "stage1." into the same name again.
      const size_t slash = text.find_last_of("\\/");
      if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) text.erase(dot);
      text += '.';
      world->m_strNextStage = text;
      break;
    }
    case 3:
      world->m_nNextStage = 0;
      world->m_strNextStage.clear();
      break;
    default: break;
  }
  if (Param(command, 2)) {
    // A map 20 wide allows 0 to 19. The inner max keeps the upper bound at 0 for a map of no
    // width, since std::clamp needs bounds in order.
    g_SaveData.m_nMapX = std::clamp(Param(command, 3), 0, std::max(0, g_WorldMap.m_nWidth - 1));
    g_SaveData.m_nMapY = std::clamp(Param(command, 4), 0, std::max(0, g_WorldMap.m_nHeight - 1));
    g_SaveData.m_bStepBack = 0;
  }
  if (Param(command, 5)) {
    int facing = Param(command, 8);
    // Facing 2 stands for the way the hero faces at this moment, or 0 when there is no hero.
    if (facing == 2) facing = TheHero() ? TheHero()->m_nFacing : 0;
    g_SaveData.m_bMapEvent = 1;
    g_SaveData.m_MapEvent[0] = Param(command, 6);
    g_SaveData.m_MapEvent[1] = Param(command, 7);
    g_SaveData.m_MapEvent[2] = facing;
  } else {
    // Switched off explicitly, so an event recorded by an earlier clear doesn't carry over to this
    // one.
    g_SaveData.m_bMapEvent = 0;
  }
  return PLAYRESULT_CLEAR;
}

int ExecStageClear(cChara*, cFlowItemState* state) {
  World()->m_nStageResult = DoStageClear(state->m_lpItem);
  return 0;
}

// --- game wait -----------------------------------------------------------------------------------

void DoGameWait(cChara*, cFlowItem* command) {
  cPlayWorld* world = World();
  // The parameter counts tenths of a second, six frames each: 15 gives 90 frames.
  const int frames = Param(command, 0) * 6;
  // An empty timed entry keeps the text list busy while the game stands.
  cText& blank = world->m_Texts.emplace_back();
  // The entry is given the same number of frames as the wait below, and the closing 1 sets it up
  // without a surface.
  blank.Setup(0, "", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, frames, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1);
  world->m_Wait.Set(0, 0, frames, 0);
  g_RunWaitLoop();
  // The reference is used again after the loop, so the loop must leave this entry in the list.
  EraseText(world, &blank);
}

int ExecGameWait(cChara* chara, cFlowItemState* state) {
  DoGameWait(chara, state->m_lpItem);
  return 0;
}

// --- message ---------------------------------------------------------------------------------------

void DoMessage(cChara* chara, cFlowItem* command, int chained) {
  cPlayWorld* world = World();
  if (world->m_bQuit) return;
  const int hasId = Param(command, 12);
  const int id = Param(command, 13);
  const int erase = Param(command, 15);
  auto found = world->m_Texts.end();
  if (hasId) {
    // Without an id the search is skipped and found stays at the end, so such a message can
    // neither replace nor erase an entry and gets a new one.
    found = std::find_if(world->m_Texts.begin(), world->m_Texts.end(),
                         [&](const cText& t) { return t.nExtra1 != 0 && t.nExtra2 == id; });
  }
  if (erase) {
    if (found != world->m_Texts.end()) EraseText(world, &*found);
    return;
  }
  const int displayMode = Param(command, 6);
  // Parameter 17 forces a single frame; otherwise tenths of a second become frames, 20 giving 120.
  const int duration = Param(command, 17) ? 1 : Param(command, 7) * 6;
  const int pos = Param(command, 0);
  // Positions 1-3 follow the acting chara and 4-6 the hero, by serial. Any other position, or a
  // missing chara or hero, leaves 0.
  int follow = 0;
  if (pos >= 1 && pos <= 3)
    follow = chara ? chara->m_nSerial : 0;
  else if (pos >= 4 && pos <= 6 && TheHero())
    follow = TheHero()->m_nSerial;
  const int stop = Param(command, 8);
  auto setup = [&](cText& t, int noSurface) {
    t.Setup(1, command->m_strText.c_str(), 0, 0, 0, pos, Param(command, 1), Param(command, 2), Param(command, 3),
            Param(command, 4), Param(command, 5), Param(command, 10), displayMode, duration, stop, follow, chained,
            Param(command, 9), Param(command, 11), Param(command, 16), Param(command, 14), hasId, id, noSurface);
  };
  cText* shown = nullptr;
  if (found != world->m_Texts.end()) {
    // The size is compared on the text as it will be shown, so escapes are expanded first. That
    // happens on a copy, because setup passes on the command's own text with its escapes still in
    // it.
    std::string text = command->m_strText;
    if (Param(command, 9)) cText::ExpandEscapes(text);
    int width = 0, height = 0;
    found->Measure(text, width, height);
    if (width == found->nWidth && height == found->nHeight && found->nKind == 1) {
      // Same size: the text is set up again in place and drawn into its surface.
      setup(*found, 1);
      found->Render(found->lpSurface);
      shown = &*found;
    } else {
      // The neighbour is taken before the erase, which makes found unusable. Inserting in front of
      // it gives the new text the old one's place in the list.
      auto place = std::next(found);
      EraseText(world, &*found);
      shown = &*world->m_Texts.emplace(place);
      setup(*shown, 0);
    }
  } else {
    shown = &world->m_Texts.emplace_back();
    setup(*shown, 0);
  }
  // A message that doesn't stop the game stays in the list after the command returns; one that
  // does is erased at the end of this function.
  if (!stop) return;
  if (displayMode == 0) {
    world->m_Wait.Set(1, 1, 0, chained);
    if (!chained) RequestSE(kSoundMessage);
  } else if (displayMode == 2) {
    world->m_Wait.Set(1, 0, duration, 0);
  }
  g_RunWaitLoop();
  EraseText(world, shown);
}

int ExecMessage(cChara* chara, cFlowItemState* state) {
  cPlayWorld* world = World();
  // Chaining is a property of the running flow, not of the command; outside a flow the message
  // counts as unchained.
  const int chained = world->m_lpCurFlowState ? world->m_lpCurFlowState->m_bMessageChain : 0;
  DoMessage(chara, state->m_lpItem, chained);
  return 0;
}

// --- set target ---------------------------------------------------------------------------------------

int DoSetTarget(cChara* chara, cFlowItem* command) {
  // Values other than 0 and 1 end the command before any search, leaving the slot untouched.
  const int whenNone = Param(command, 15);
  if (whenNone != 0 && whenNone != 1) return 0;
  const int slot = Param(command, 0);
  cChara* found = FindTarget(chara, command);
  // found may be null here; the last argument is true for a parameter 15 of 0 and false for 1.
  return SetTargetSlot(chara, slot, found, whenNone == 0);
}

int ExecSetTarget(cChara* chara, cFlowItemState* state) {
  DoSetTarget(chara, state->m_lpItem);
  return 0;
}
