#pragma once
#include <cstdint>
#include <list>
#include <utility>
#include <vector>

#include "records/flow.h"
#include "foundation/containers.h"
#include "foundation/pool_allocator.h"

// The run-time side of flows: every chara carries its own copy of its
// flows (in its definition m_Def.m_Flows) and, beside them, one cFlowState
// per flow with one cFlowItemState per command. The states point into the
// chara's flows, so every change of either list is followed by
// RelinkFlowStates. Time is counted in world sub-steps (N per frame; a time
// in tenths of a second lasts tenths x 6 x N sub-steps).
//
// Everything here runs on the game thread inside the play scene's world
// update; the play scene's m_lpCurChara, m_lpCurFlowState and
// m_lpCurItemState name what is being triggered or stepped.

class cChara;
class cHero;

// An arrangement request: the parameter vector of an arrange command (target
// kind, parameter index, operation, operand source, variable number).
using ArrangeRequest = cVector<int32_t>;

// The run state of one command of a running flow. Line-aligned, so that
// what a sub-step reads of it is one cache line.
class alignas(64) cFlowItemState {
 public:
  cFlowItemState() = default;

  // Begins the command: remaining = use time, done and progress 0, and the
  // flow's pending arrangements applied (not for the arrange command).
  void BeginFlowItem();
  // One sub-step: runs the executor, counts the remaining time down; 1
  // when the command has finished.
  int StepFlowItem();

  // The members every sub-step of a running command reads come first.
  cFlowItem* m_lpItem = nullptr;  // the command (in the chara's copy of its flows)
  int32_t m_bDone = 0;            // finished in this run of the flow
  int32_t m_nUseTime = 0;         // sub-steps
  int32_t m_nRemaining = 0;       // sub-steps; 0 = not begun
  // Movement and command progress (cmd_move.cpp and the other executors).
  int32_t m_nFacingRequest = 0;  // 0 none, 1 face left, 2 face right
  int32_t m_nStepCount = 0;      // sub-steps run (the jump's frames waited)
  int32_t m_bStarted = 0;
  int32_t m_nPrevFacing = 0;                           // facing at the previous sub-step
  int8_t m_cDirection = 0;                             // the command's direction at install
  double m_dSpeed = 0;                                 // pixels per sub-step; the jump's initial speed
  double m_dVX = 0, m_dVY = 0;                         // this sub-step's movement
  double m_dMaxInertiaSpeed = 0;                       // pixels per sub-step
  int32_t m_nTargetOffsetX = 0, m_nTargetOffsetY = 0;  // pixels
  int32_t m_nAngle = 0;                                // degrees
  int32_t m_nMoveParam = 0;                            // circle radius x 16 x N, or homing delay x N
  int32_t m_nStartAngle = 0, m_nEndAngle = 0;          // degrees x N
  double m_dPhaseX = 0, m_dPhaseY = 0;                 // circle phases
  double m_dMaxCarriedSpeed = 0;
  std::list<std::pair<double, double>> m_PosQueue;  // the homing move's delay line
};

// An animation cue: an animation started at a given step count of its flow
// so that it ends when its command begins.
struct ANIMCUE {
  int32_t nStart = 0;    // step count at which it starts
  int32_t nStart2 = 0;   // equal to nStart
  int16_t nAnime = 0;    // Anime entry
  int16_t nSkip = 0;     // frames skipped
  int16_t nLength = 0;   // frames
  int16_t nCmdTime = 0;  // the command's use time x 6 (frames)
  int32_t bHold = 1;     // hold the looping frame while the command runs
};

// A flow state's command states and a chara's flow states live in the world
// pool (foundation/pool_allocator.h): the update walks them chara by chara.
using cItemStates = cVector<cFlowItemState, cPoolAllocator<cFlowItemState>>;
class cFlowState;
using cFlowStates = cVector<cFlowState, cPoolAllocator<cFlowState>>;

// The run state of one flow of a chara.
class alignas(64) cFlowState {
 public:
  cFlowState() = default;

  // Starts the flow from its first command (trigger 21 flows run their
  // parallel commands at once and stop). 0.
  int StartFlow();
  // Stops a running flow; 1 when it was running.
  int StopFlow(cChara* chara);
  void PauseFlow() { m_bPaused = 1; }
  void ResumeFlow() { m_bPaused = 0; }
  // Stops the flow for good: never stepped nor triggered again.
  void HaltFlow(cChara* chara);
  // One sub-step of the flow; 1 when it has finished.
  int StepFlow();
  // The flow's trigger kind (-1 without a flow), from the kept kind where
  // there is one.
  int Trigger() const {
    if (m_nFlowTrigger >= 0) return m_nFlowTrigger;
    return m_lpFlow ? m_lpFlow->m_cTrigger : -1;
  }

  // What the triggers and every sub-step read shares the first cache line
  // (the state is line-aligned, so that a chara's states each start one);
  // the members of particular commands follow.
  cFlow* m_lpFlow = nullptr;  // the chara's own copy of the flow
  cItemStates m_ItemStates;   // one per command
  // Our own: m_lpFlow's trigger kind, set where the state is linked to its
  // flow, so that a trigger of another kind passes the state over without
  // reading the flow (-1: not known, the flow is read).
  int32_t m_nFlowTrigger = -1;
  int32_t m_nSerial = 0;     // from the chara's m_nNextFlowSerial; keys its animations
  int32_t m_nCurItem = 0;    // first command not yet passed
  int32_t m_nStepCount = 0;  // sub-steps since the start
  // Our own: counts the starts of the flow, so that a step can tell that
  // the command it ran started its own flow over.
  int32_t m_nRunCount = 0;
  int8_t m_bRunning = 0;
  int8_t m_bPaused = 0;
  int8_t m_bHalted = 0;
  int8_t m_bStartedThisFrame = 0;
  int8_t m_bExamined = 0;  // examined by a trigger this frame
  int8_t m_bAbort = 0;     // stop stepping this flow for the rest of the sub-step
  // Our own: m_AnimCues is not empty (the cue walk of every sub-step reads
  // no further for the many flows without cues).
  int8_t m_bAnimCues = 0;
  cVector<ANIMCUE> m_AnimCues;
  int32_t m_bRemove = 0;                 // to be removed at the end of the chara's update
  int32_t m_nIndex = 0;                  // place in the chara's lists
  int32_t m_bMessageChain = 0;           // the last finished sequential command was a keyed message
  int32_t m_nInputDir = 0;               // input direction entry when the flow started
  int32_t m_bLatched = 0;                // the conditions held once
  std::vector<cKeyCond*> m_KeyConds;     // the flow's key conditions, in order
  int32_t m_bKeyHeld = 0;                // a continuous key flow matched at its previous check
  int32_t m_bKeyEdge = 0;                // the keys matched at the previous check
  std::list<ArrangeRequest> m_Arranges;  // applied to the next command that begins
};

// --- installing and removing (flow_runtime.cpp) -------------------------------
// Expands every loop command of a command list.
void ExpandLoops(cFlowItems& commands);
// Expands the first loop command; 0 when there is none.
int ExpandOneLoop(cFlowItems& commands);
// Installs flows into a chara (add 0: its own list, all states rebuilt;
// add 1: copies inserted at position, -1 appends). 0 for an empty list,
// else the count.
int InstallFlows(cChara* chara, cVector<cFlow>& flows, int add, int position);
// Stops and removes flow index with its attached animations.
void RemoveFlow(cChara* chara, int index);
// id 1-26: removes the flows of that ID (index of the first, -1 none);
// id 0: removes every flow (0).
int RemoveFlowsById(cChara* chara, int id);
// Replaces the chara's flow states by a copy, then relinks.
void AssignFlowStates(cChara* chara, const cFlowStates& states);
// Points every state back into the chara's own flows.
void RelinkFlowStates(cChara* chara);

// --- triggers --------------------------------------------------------------------
// Once per frame before the sub-steps: clears the examined and started
// marks of every flow state and the group-started flags.
void ClearFlowFrameFlags(cChara* chara);
// Raises a trigger kind (TriggerKind) on a chara without a source.
void FireTrigger(cChara* chara, int kind);
// Raises a trigger kind on a chara from a source chara (may be null); id 1+
// restricts it to flows of that flow ID. Starts every idle flow of the kind
// whose filters, conditions and key conditions hold.
void FireTriggerFrom(cChara* chara, int kind, cChara* source, int id);

// Sees every trigger raised: FireTriggerFrom calls it first when it is set
// (tests record the triggers of the world with it). Null in the game.
using TriggerObserver = void (*)(cChara* chara, int kind, cChara* source, int id);
extern TriggerObserver g_TriggerObserver;

// --- conditions (flow_conditions.cpp; the lists are cPlayWorld's) ---------------
// The state-flag (kind 5), state (kind 6) and distance (kind 7) conditions
// of a chara; 1 when they hold.
int CheckStateFlagCond(cChara* chara, cCondItem& condition);
int CheckStateCond(cChara* chara, cCondItem& condition);
int CheckDistanceCond(cChara* chara, cCondItem& condition);

// --- key conditions -----------------------------------------------------------
// 1 when the flow's key-input conditions let it start now.
int CheckFlowKeyConds(cChara* chara, cFlowState* state);
// The key-sequence matcher over the player's key histories.
int MatchKeyHistory(cChara* chara, cFlowState* state, std::vector<cKeyCond*>& keyConds, int window);
// One key-history cursor: history position and frames counted back, over
// the history of its key (newest state first).
struct KEYHIST;
struct KEYCURSOR {
  int32_t nPos = 0;
  int32_t nFrames = 0;
  const cVector<KEYHIST>* lpHistory = nullptr;
};
// The cursors of the 19 keys of a key condition: 10 directions, 9 buttons.
constexpr int kKeyCursors = 19;
// One key condition at the cursors; held receives the matched hold time.
int MatchKeyCond(cKeyCond* keyCond, KEYCURSOR* cursors, int& held);
// One key's history entry against what the condition requires.
int MatchKeyState(int pressed, int duration, cKeyCond* keyCond, int required);
// Moves every key's cursor back (frames <= 0) or forward (frames > 0).
void ShiftKeyHistory(KEYCURSOR* cursors, int frames);
// One key condition against the current key states only.
class cInputState;
int IsKeyCondHeld(const cInputState& input, const cKeyCond& keyCond);

// --- running -----------------------------------------------------------------------
// Starts the cued animations of the running flows.
void RunFlowAnimCues(cChara* chara);
// The direction entry (0-9) of the input that operates the chara: the first
// of the ten direction keys pressed now, 0 when none is.
int CurrentInputDirection(cChara* chara);
// The input of the player who operates the chara (player 1 for a computer
// chara); null when there is none.
cInputState* InputOf(cChara* chara);
// Runs one command for one sub-step through g_FlowCmdExec.
int ExecFlowItem(cChara* chara, cFlowItemState* itemState);

// --- executor tables ------------------------------------------------------------------
// The world runs commands only through these tables; the commands' library
// fills them when it joins the program (InstallFlowCommands), and an empty
// entry does nothing.
// One command kind's executor: called once per sub-step while the command
// runs, with the chara and the command's state. The result is the kind's
// own (0 when it has none).
using FlowCmdExecFn = int (*)(cChara* chara, cFlowItemState* state);
// Turns a command's parameters into per-sub-step values at install.
using FlowCmdPrepareFn = void (*)(cFlowItemState* state, cChara* chara);
constexpr int kFlowCmdKinds = 40;
extern FlowCmdExecFn g_FlowCmdExec[kFlowCmdKinds];
extern FlowCmdPrepareFn g_FlowCmdPrepare[kFlowCmdKinds];

// One item command on the hero; a non-zero result ends the item's command
// list with it (1 stage clear, 2 miss).
using ItemCmdExecFn = int (*)(cHero* hero, cFlowItem* command);
constexpr int kItemCmdKinds = 25;
extern ItemCmdExecFn g_ItemCmdExec[kItemCmdKinds];

// --- links (chara_links.cpp) ---------------------------------------------------------
// Makes target a chara's target slot (0-3), keeping the links of both
// directions; clearWhenNone empties the slot for a null target.
int SetTargetSlot(cChara* chara, int slot, cChara* target, int clearWhenNone);

// --- arrangements (arrange.cpp) ---------------------------------------------------
// Applies a flow state's pending arrangements to a command (then emptied by
// the caller).
void ApplyFlowArranges(cFlowItem* command, cChara* chara, cFlowState* flowState);
// The same with the hero's own arrangement list, for item commands.
void ApplyHeroArranges(cFlowItem* command, cHero* hero);
// One arrangement request applied to a command.
void ApplyArrange(cFlowItem* command, const ArrangeRequest& request, cChara* chara);

// --- item commands (flow_runtime.cpp) -------------------------------------------------
// The flow change; deferred 1 when a queued change is applied after the
// hero's flows have stepped.
int RunFlowChangeCommand(cChara* chara, cFlowItem* command, int deferred);

// The status operations and conditions are in status_ops.h, the code
// language in code_lang.h; they reach the world through cGameValues
// (game_values.h), which the play scene implements.
