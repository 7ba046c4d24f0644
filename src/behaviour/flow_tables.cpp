/*
 * Ties a flow command's kind number to the function that runs it and, for some moves, to one that
 * prepares it. The two constant tables here are copied into global tables of the world, and the
 * item commands' table is filled in the same call. Code that looks a kind up in those tables
 * depends on that call having been made first.
 */
#include <algorithm>
#include <iterator>

#include "behaviour/flow_cmds.h"
#include "world/flow_state.h"

// The executor tables: every flow command kind's executor and preparation,
// and the item commands, filled in when the program joins its libraries.

namespace {

// A command that only takes its use time.
int Nothing(cChara*, cFlowItemState*) { return 0; }

// The position in the list is the kind, so an entry added in the middle would shift all later
// kinds. Item kinds from 2 up follow this order 15 places lower: item kind 5 and entry 20 are both
// the warp.
const FlowCmdExecFn kFlowCommands[kFlowCmdKinds] = {
    Nothing,             // 0
    Nothing,             // 1 wait: the command only takes its use time
    ExecStraightMove,    // 2
    ExecGroundMove,      // 3
    ExecCircleMove,      // 4
    ExecChargeMove,      // 5
    ExecHomingMove,      // 6
    ExecEvadeMove,       // 7
    ExecCancelMove,      // 8
    ExecTurn,            // 9
    ExecJump,            // 10
    ExecShot,            // 11
    ExecSword,           // 12
    ExecSummonBlock,     // 13
    ExecSummonChara,     // 14
    ExecSummonItem,      // 15
    ExecFlowOp,          // 16
    ExecStageClear,      // 17
    ExecGameWait,        // 18
    ExecMessage,         // 19
    ExecWarp,            // 20
    ExecSetTarget,       // 21
    ExecStatusOp,        // 22
    ExecStatusOp2,       // 23
    ExecVanish,          // 24
    ExecGetItem,         // 25
    ExecChangeGraphic,   // 26
    ExecChangeAnimeSet,  // 27
    ExecAnime,           // 28
    ExecEffect,          // 29
    ExecCharaEffect,     // 30
    ExecScreenEffect,    // 31
    ExecPicture,         // 32
    ExecScreenColor,     // 33
    ExecBackground,      // 34
    ExecSound,           // 35
    ExecBgm,             // 36
    ExecCode,            // 37
    ExecArrange,         // 38
    ExecLoop,            // 39
};

// Kinds 11 and up are not listed and so become null, meaning no preparation.
const FlowCmdPrepareFn kFlowPreparations[kFlowCmdKinds] = {
    nullptr,            // 0
    nullptr,            // 1
    PrepareLinearMove,  // 2
    PrepareLinearMove,  // 3
    PrepareCircleMove,  // 4
    PrepareLinearMove,  // 5
    PrepareHomingMove,  // 6
    PrepareLinearMove,  // 7
    nullptr,            // 8
    nullptr,            // 9
    PrepareJump,        // 10
};

}  // namespace

void InstallFlowCommands() {
  std::copy(std::begin(kFlowCommands), std::end(kFlowCommands), g_FlowCmdExec);
  std::copy(std::begin(kFlowPreparations), std::end(kFlowPreparations), g_FlowCmdPrepare);
  // Needed here because the two copies above leave g_ItemCmdExec untouched.
  InstallItemCommands();
}
