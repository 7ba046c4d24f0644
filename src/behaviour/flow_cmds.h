#pragma once
#include <cstdint>

#include "world/flow_state.h"

// The implementations behind the flow commands that act on the stage, the
// flows, the statuses and the look of charas (cmd_flow.cpp, cmd_status.cpp,
// cmd_graphic.cpp). A flow command's executor calls them on every sub-step
// it runs; an item command runs the same implementation once, at once, on
// the hero (item_cmds.cpp). Parameters are the command's m_vParam.

class cChara;
class cFlowItem;

// --- cmd_flow.cpp --------------------------------------------------------------------
// Chooses the next stage and the start there (and the world-map place after
// the clear); PLAYRESULT_CLEAR.
int DoStageClear(cFlowItem* command);
// Stops the whole game for the command's time while the play screen keeps
// being drawn.
void DoGameWait(cChara* chara, cFlowItem* command);
// Shows (or erases) a message; chained: the previous command was a message
// shown until the advance key, so this one shows without the pop-in and
// without the key delay and sound of a first message.
void DoMessage(cChara* chara, cFlowItem* command, int chained);
// Fills a target slot of the chara by the command's search; 1 when the slot
// was written.
int DoSetTarget(cChara* chara, cFlowItem* command);

// --- cmd_status.cpp ------------------------------------------------------------------
void DoStatusOp2(cChara* chara, cFlowItem* command);
void DoVanish(cChara* chara, cFlowItem* command);
// The charas whose parent is chara, and theirs, vanish (with their shots
// when withShots); the descent stops below depth 1000.
void VanishDescendants(cChara* chara, int depth, int withShots);
// The shots and swords the chara owns are erased.
void VanishChildShots(cChara* chara);
// Runs the command list of an item definition on the hero; the PLAYRESULT.
int DoGetItem(cChara* chara, cFlowItem* command);

// --- cmd_graphic.cpp -----------------------------------------------------------------
void DoChangeGraphic(cChara* chara, cFlowItem* command);
void DoChangeAnimeSet(cChara* chara, cFlowItem* command);
void DoAnime(cChara* chara, cFlowItem* command);
void DoEffect(cChara* chara, cFlowItem* command);
// The top-left stage position of an effect of width x height placed by kind
// (0 screen centre, 1 the chara's centre, 2 the hero's centre, 3 screen
// cell, 4 stage cell) with cell and offset.
void EffectPosition(int& x, int& y, int width, int height, cChara* chara, int kind, int cellX, int cellY, int offsetX,
                    int offsetY);
void DoCharaEffect(cChara* chara, cFlowItem* command);
void DoScreenEffect(cFlowItem* command);
void DoPicture(cChara* chara, cFlowItem* command);
void DoScreenColor(cFlowItem* command);
void DoBackground(cFlowItem* command);
void DoSound(cChara* chara, cFlowItem* command);
// The command's start sound (m_sSound), unless it is kept to charas on the
// screen and the chara is off it.
void PlayCommandSound(cChara* chara, const cFlowItem& command);
void DoBgm(cFlowItem* command);
void DoCode(cChara* chara, cFlowItem* command);
// Queues the command's parameters as an arrangement for the next command
// that begins: on the running flow (flow command) or on the hero (item
// command).
void DoArrange(cChara* chara, cFlowItem* command);

// --- item_cmds.cpp -----------------------------------------------------------------
// Runs one item command on the hero through g_ItemCmdExec (a kind outside
// the table does nothing); the command's result, non-zero ends the item's
// list.
class cHero;
int RunItemCommand(cHero* hero, cFlowItem* command);
// Fills g_ItemCmdExec (part of InstallFlowCommands).
void InstallItemCommands();

// --- the nested wait -----------------------------------------------------------------
// Runs the play scene's nested wait loop for the request in m_Wait and
// returns when it has ended. Tests of the world without a play scene put a
// function of their own here; by default it runs the scene's loop (nothing
// without a play scene).
using WaitLoopFn = void (*)();
extern WaitLoopFn g_RunWaitLoop;

// --- the executors ---------------------------------------------------------------
// Fills the world's executor tables (g_FlowCmdExec, g_FlowCmdPrepare,
// g_ItemCmdExec) with the commands below (flow_tables.cpp); the program
// does it when it joins its libraries.
void InstallFlowCommands();

// The executors of the flow command kinds, by the file that implements them.
// cmd_move.cpp (kinds 1-12, 20)
int ExecStraightMove(cChara*, cFlowItemState*);
int ExecGroundMove(cChara*, cFlowItemState*);
int ExecCircleMove(cChara*, cFlowItemState*);
int ExecChargeMove(cChara*, cFlowItemState*);
int ExecHomingMove(cChara*, cFlowItemState*);
int ExecEvadeMove(cChara*, cFlowItemState*);
int ExecCancelMove(cChara*, cFlowItemState*);
int ExecTurn(cChara*, cFlowItemState*);
int ExecJump(cChara*, cFlowItemState*);
int ExecShot(cChara*, cFlowItemState*);
int ExecSword(cChara*, cFlowItemState*);
int ExecWarp(cChara*, cFlowItemState*);
void PrepareLinearMove(cFlowItemState*, cChara*);
void PrepareCircleMove(cFlowItemState*, cChara*);
void PrepareHomingMove(cFlowItemState*, cChara*);
void PrepareJump(cFlowItemState*, cChara*);
// The movement functions the executors share. Direction codes are those of
// cEdMove::m_cDirection; ResolveDirection turns front, back, front-Y,
// back-Y and the input direction (the flow's recorded one, or the one
// pressed now with currentInput) into 2-11; mode is MapDirectionMode's flag.
int ResolveDirection(cChara* chara, int code, int currentInput, int mode, int allowDiagonal);
// The velocity of speed in a direction, at an angle from it, or towards the
// target point of a move (which may set the remaining time: the move ends on
// arrival); each may set the facing request (1 left, 2 right).
void DirectionVelocity(cChara* chara, double& vx, double& vy, int& facingRequest, double speed, int code);
void AngleVelocity(cChara* chara, double& vx, double& vy, int& facingRequest, double speed, int code, int angle);
void TargetVelocity(cChara* chara, double& vx, double& vy, int& facingRequest, double speed, int offsetX, int offsetY,
                    const cEdMove& edMove, int32_t& remaining);
// One movement step: the facing, the velocity (or the carried velocity with
// inertia) and the basic-animation request.
void ApplyMoveStep(cChara* chara, double vx, double vy, int facingRequest, cFlowItemState* state, const cEdMove& edMove,
                   int forceFacing);
void CalcMoveAngle(cChara* chara, cFlowItemState* state);
void CalcMoveTargetOffset(cChara* chara, cFlowItemState* state);
// Speed from distance and time, or time from distance and speed.
void CalcMoveTiming(cFlowItemState* state, const cFlowItem& command, int clone);
void GroundTurnCheck(cChara* chara, cFlowItemState* state, const cEdMove& edMove);
void EvadeScreenEdge(cChara* chara, cFlowItemState* state, const cEdMove& edMove);
// Moves the chara at once by a warp command's parameters (also the item
// command of that kind); a warp into blocks or out of the stage is refused.
void DoWarp(cChara* chara, cFlowItem* command);
// cmd_flow.cpp (kinds 13-19, 21)
int ExecSummonBlock(cChara*, cFlowItemState*);
int ExecSummonChara(cChara*, cFlowItemState*);
int ExecSummonItem(cChara*, cFlowItemState*);
int ExecFlowOp(cChara*, cFlowItemState*);
int ExecStageClear(cChara*, cFlowItemState*);
int ExecGameWait(cChara*, cFlowItemState*);
int ExecMessage(cChara*, cFlowItemState*);
int ExecSetTarget(cChara*, cFlowItemState*);
// cmd_status.cpp (kinds 22-25)
int ExecStatusOp(cChara*, cFlowItemState*);
int ExecStatusOp2(cChara*, cFlowItemState*);
int ExecVanish(cChara*, cFlowItemState*);
int ExecGetItem(cChara*, cFlowItemState*);
// cmd_graphic.cpp (kinds 26-39)
int ExecChangeGraphic(cChara*, cFlowItemState*);
int ExecChangeAnimeSet(cChara*, cFlowItemState*);
int ExecAnime(cChara*, cFlowItemState*);
int ExecEffect(cChara*, cFlowItemState*);
int ExecCharaEffect(cChara*, cFlowItemState*);
int ExecScreenEffect(cChara*, cFlowItemState*);
int ExecPicture(cChara*, cFlowItemState*);
int ExecScreenColor(cChara*, cFlowItemState*);
int ExecBackground(cChara*, cFlowItemState*);
int ExecSound(cChara*, cFlowItemState*);
int ExecBgm(cChara*, cFlowItemState*);
int ExecCode(cChara*, cFlowItemState*);
int ExecArrange(cChara*, cFlowItemState*);
int ExecLoop(cChara*, cFlowItemState*);
