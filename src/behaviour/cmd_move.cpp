/*
 * Turns movement commands into changes of a chara's velocity, facing and position. The Prepare
 * functions fill the command state with speed, time, angles or delay; the executors then read that
 * state on each sub-step. Most moves work out a velocity and pass it to ApplyMoveStep, which turns
 * the chara, adds the velocity or inertia and asks for an animation. Straight and charge moves
 * settle their velocity on the first step, while ground, circle, homing and evade moves work it
 * out again as they run. Warp, turn and cancel change the chara directly.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "app/scene.h"
#include "behaviour/flow_cmds.h"
#include "foundation/det_math.h"
#include "foundation/sjis_literal.h"
#include "records/ed_move.h"
#include "world/flow_state.h"
#include "records/flow_vocab.h"
#include "foundation/cursor.h"
#include "foundation/log.h"
#include "records/database.h"
#include "records/stage/stage.h"
#include "records/system_data.h"
#include "world/aiming.h"
#include "world/chara.h"
#include "world/hero.h"
#include "world/shot.h"
#include "world/play_world.h"

// The movement commands. A movement command never
// moves its chara by itself: every sub-step it adds a velocity (or a carried
// velocity) that the chara's flow run reset before the flows stepped, and
// the world update then moves the chara and meets the blocks. Angles are
// degrees from the left turning towards up: speed s at angle a moves by
// (-s cos a, -s sin a). Only a flying chara moves vertically.

namespace {

constexpr double kPi = 3.14159265358979323846;
// Horizontal speeds smaller than this count as standing still, so a rounding remainder does not
// turn the chara.
constexpr double kFacingEpsilon = 1e-8;

cPlayWorld* World() { return g_lpPlayWorld; }
// Factor between the times and delays in command data and the sub-steps that the executors count.
int SubStepsN() { return g_Stage.m_nUpdatesPerFrame; }

double Cos(double degrees) { return det::Cos(degrees * kPi / 180.0); }
double Sin(double degrees) { return det::Sin(degrees * kPi / 180.0); }

// The chara's definition (the facing it was placed with) faces right: the
// mirror flags of the moves read it, not the current facing.
bool DefinitionFacesRight(const cChara* chara) { return chara->m_Def.m_Facing == 1; }
// The moves do not turn such a chara unless ApplyMoveStep is told to force it, as the ground move
// does. ExecTurn works on no other kind.
bool FixedFacing(const cChara* chara) { return chara->m_Def.m_FixedFacing != 0; }

// Undoes the hold at a screen position that DoWarp sets, so that a following move can take the
// chara away from it.
void ClearScreenLocks(cChara* chara) { chara->m_bLockScreenX = chara->m_bLockScreenY = 0; }

// The facing request of a resolved direction code: left for the codes that
// move left, right for those that move right, none for straight up or down.
void FacingRequestOf(int code, int& facingRequest) {
  // 1 asks for left, 2 for right and 0 for no turn. A code not listed leaves the caller's value as
  // it was.
  switch (code) {
    case 2:
    case 8:
    case 9: facingRequest = 1; break;
    case 3:
    case 10:
    case 11: facingRequest = 2; break;
    case 6:
    case 7: facingRequest = 0; break;
    default: break;
  }
}

// The command's start sound, unless it is kept to charas on the screen and
// this one is not.
void PlayStartSound(cChara* chara, const cFlowItem& command) {
  if (!command.m_bSoundOnScreen || chara->m_bOnScreen) RequestUserSE(command.m_sSound);
}

// x and y of the body box set, each followed by the chara's own clamp.
void SetX(cChara* chara, double x) {
  chara->m_rcBody.left = x;
  chara->ClampX();
}
void SetY(cChara* chara, double y) {
  chara->m_rcBody.top = y;
  chara->ClampY();
}

// The unit step of a resolved direction code: 1 along an axis, 1/sqrt(2)
// on both axes of a diagonal; false for a code that moves nothing.
bool DirectionUnit(int code, double& ux, double& uy) {
  // With this factor a diagonal is as fast as a straight move: speed 10 gives about 7.07 on each
  // axis, which is 10 along the diagonal.
  const double k = kHalfSqrt2;
  // Cleared before the switch, so an unknown code leaves a zero step. DirectionVelocity depends on
  // that, because it ignores the returned bool.
  ux = uy = 0;
  switch (code) {
    case 2: ux = -1; break;
    case 3: ux = 1; break;
    case 6: uy = -1; break;
    case 7: uy = 1; break;
    case 8: ux = -k, uy = -k; break;
    case 9: ux = -k, uy = k; break;
    case 10: ux = k, uy = -k; break;
    case 11: ux = k, uy = k; break;
    default: return false;
  }
  return true;
}

// Moves the chara at once by d pixels in a resolved direction code.
void WarpBy(cChara* chara, int code, double d) {
  double ux, uy;
  if (!DirectionUnit(code, ux, uy)) return;
  // An axis without movement is not set at all, so its clamp does not run either.
  if (ux != 0) SetX(chara, chara->m_rcBody.left + d * ux);
  if (uy != 0) SetY(chara, chara->m_rcBody.top + d * uy);
}

}  // namespace

// --- directions and velocities ------------------------------------------------------------

int ResolveDirection(cChara* chara, int code, int currentInput, int mode, int allowDiagonal) {
  const bool right = chara->m_nFacing == 1;
  switch (code) {
    // Codes 0 and 1 are ahead and behind. Codes 4 and 5 are a quarter turn from the facing: for a
    // chara facing right, 4 is down and 5 is up, and facing left swaps them.
    case 0: return right ? 3 : 2;
    case 1: return right ? 2 : 3;
    case 4: return right ? 7 : 6;
    case 5: return right ? 6 : 7;
    case 12: {
      int d = 0;
      // The direction comes either from the input at this moment or from the one the running flow
      // stored. With no world or no flow it stays 0.
      if (currentInput) {
        d = CurrentInputDirection(nullptr);
      } else if (const cPlayWorld* world = World(); world && world->m_lpCurFlowState) {
        d = world->m_lpCurFlowState->m_nInputDir;
      }
      int mapped = MapDirectionMode(d, mode, right ? 1 : 0, g_SceneManager.m_nTitleCmd);
      // Without a usable input direction the chara goes the way it faces.
      if (mapped == 0) mapped = right ? 3 : 2;
      // A diagonal that is not allowed keeps its horizontal half: 8 and 9 become left, 10 and 11
      // become right.
      if (!allowDiagonal) {
        if (mapped == 8 || mapped == 9)
          mapped = 2;
        else if (mapped == 10 || mapped == 11)
          mapped = 3;
      }
      return mapped;
    }
    default: return code;
  }
}

// Input diagonals are allowed only for a flying chara. A negative speed reverses the movement, but
// the facing request still follows the code, so such a chara moves backwards.
void DirectionVelocity(cChara* chara, double& vx, double& vy, int& facingRequest, double speed, int code) {
  code = ResolveDirection(chara, code, 0, 1, chara->m_bFlying);
  double ux, uy;
  DirectionUnit(code, ux, uy);
  vx = speed * ux;
  vy = speed * uy;
  if (!FixedFacing(chara)) FacingRequestOf(code, facingRequest);
}

// The direction code gives a base angle and the command's angle is added to it. Right is 180, so
// with an angle of 30 the sum is 210: vx is about 0.87 of the speed to the right and vy is half of
// it downwards. The facing follows the code and not the final angle.
void AngleVelocity(cChara* chara, double& vx, double& vy, int& facingRequest, double speed, int code, int angle) {
  code = ResolveDirection(chara, code, 0, 1, chara->m_bFlying);
  int base = 0;
  switch (code) {
    case 3: base = 180; break;
    case 6: base = 90; break;
    case 7: base = 270; break;
    case 8: base = 45; break;
    case 9: base = 315; break;
    case 10: base = 135; break;
    case 11: base = 225; break;
    default: base = 0; break;
  }
  const double a = static_cast<double>(base) + angle;
  vx = -speed * Cos(a);
  vy = -speed * Sin(a);
  if (!FixedFacing(chara)) FacingRequestOf(code, facingRequest);
}

// Aims at a point and, if the move is to stop there, works out how many steps it takes. The
// distance is measured from the centre of the chara's frame, taken from its screen rectangle, so
// that rectangle must be up to date.
void TargetVelocity(cChara* chara, double& vx, double& vy, int& facingRequest, double speed, int offsetX, int offsetY,
                    const cEdMove& edMove, int32_t& remaining) {
  const cPlayWorld* world = World();
  const int screenCX = chara->m_rcScreen[0] + (chara->m_nFrameW / 2);
  const int screenCY = chara->m_rcScreen[1] + (chara->m_nFrameH / 2);
  const double cx = screenCX + world->m_ScrollX.m_dPos;
  const double cy = screenCY + world->m_ScrollY.m_dPos;
  double dx = 0, dy = 0;
  // Mode 0 measures from the chara's start position, mode 1 from where it stands now, mode 2 is a
  // map position and mode 3 a screen position, which is why only mode 3 leaves out the scroll. The
  // 16 leads to the middle of a 32 pixel cell.
  switch (edMove.m_cCoordMode) {
    case 0:
      dx = chara->m_dStartX + offsetX - cx;
      dy = chara->m_dStartY + offsetY - cy;
      break;
    case 1:
      dx = offsetX;
      dy = offsetY;
      break;
    case 2:
      dx = kMapMarginPixels + offsetX + 16 - cx;
      dy = kMapMarginPixels + offsetY + 16 - cy;
      break;
    case 3:
      dx = offsetX + 16 - screenCX;
      dy = offsetY + 16 - screenCY;
      break;
    default: break;
  }
  // An unused axis is dropped before the distance is taken, so the other gets the full speed; a
  // locked axis is dropped after it, so the other keeps its share. For a distance of 30 by 40 at
  // speed 5, vy is 5 without the x target but 4 with x locked.
  if (!edMove.m_bUseTargetX) dx = 0;
  if (!edMove.m_bUseTargetY) dy = 0;
  const double d = std::sqrt(dx * dx + dy * dy);
  vx = vy = 0;
  // At the target itself there is no direction, and dividing by the distance would fail, so the
  // velocity stays 0.
  if (d > 0) {
    vx = edMove.m_bLockX ? 0 : dx / d * speed;
    vy = edMove.m_bLockY ? 0 : dy / d * speed;
  }
  if (!FixedFacing(chara)) facingRequest = vx < -kFacingEpsilon ? 1 : (vx > kFacingEpsilon ? 2 : 0);
  if (edMove.m_bStopAtTarget && speed != 0) {
    // Whole steps to the target: 52 pixels at speed 5 give 10, and the last 2 pixels are not
    // covered. The test for speed 0 above guards this division.
    remaining = TruncToInt(std::fabs(d) / std::fabs(speed));
    // Less than one step away, a full step would overshoot, so the axes in use stand still
    // instead.
    if (edMove.m_bSnapToTarget && remaining < 1) {
      if (edMove.m_bUseTargetX) {
        vx = 0;
        facingRequest = 0;
      }
      if (edMove.m_bUseTargetY) vy = 0;
    }
  }
}

// The shared last step of the moves. It adds to the chara's velocity and does not replace it, so
// several commands in one sub-step add up.
void ApplyMoveStep(cChara* chara, double vx, double vy, int facingRequest, cFlowItemState* state, const cEdMove& edMove,
                   int forceFacing) {
  // forceFacing overrides a fixed facing, but the move's own m_bKeepFacing overrides both.
  if ((!FixedFacing(chara) || forceFacing) && !edMove.m_bKeepFacing) {
    if (facingRequest == 1)
      chara->m_nFacing = 0;
    else if (facingRequest == 2)
      chara->m_nFacing = 1;
  }
  if (!edMove.m_bInertia) {
    chara->m_dVX += vx;
    chara->m_dVY += vy;
  } else {
    // carried and friction are references, so the loop below writes straight into the chara for
    // both axes.
    struct Axis {
      double v;
      double& carried;
      int32_t& friction;
    } axes[2] = {{vx, chara->m_dInertiaX, chara->m_bFrictionX}, {vy, chara->m_dInertiaY, chara->m_bFrictionY}};
    const double limit = state->m_dMaxInertiaSpeed;
    for (Axis& a : axes) {
      double inc = PerSecond(a.v);
      // Pushing against the carried velocity scales the change by the turn factor and leaves the
      // friction setting alone. In other cases, a push of 0 included, friction is cleared for this
      // axis.
      if ((a.carried > 0 && a.v < 0) || (a.carried < 0 && a.v > 0))
        inc *= edMove.m_dTurnFactor;
      else
        a.friction = 0;
      a.carried += inc;
      // The limit holds in both directions: with a limit of 4, a carried 3.5 plus 1 ends at 4.
      if (a.carried > limit) a.carried = limit;
      if (a.carried < -limit) a.carried = -limit;
    }
  }
  const bool flying = chara->m_bFlying != 0;
  // Mode 0 asks with priority 2 and mode 1 with priority 1; other modes ask for nothing. A request
  // of equal priority replaces the earlier one, so the last command to run wins, while a higher
  // one already there is kept.
  if (edMove.m_cAnimeMode == 0) {
    chara->m_bAnimeRequest = 1;
    if (chara->m_nAnimeRequestPriority <= 2) {
      chara->m_nAnimeRequestPriority = 2;
      chara->m_nAnimeRequest = flying ? 3 : 1;
    }
  } else if (edMove.m_cAnimeMode == 1) {
    chara->m_bAnimeRequest = 1;
    if (chara->m_nAnimeRequestPriority <= 1) {
      chara->m_nAnimeRequestPriority = 1;
      chara->m_nAnimeRequest = flying ? 2 : 0;
    }
  }
}

void CalcMoveAngle(cChara* chara, cFlowItemState* state) {
  state->m_nAngle = state->m_lpItem->m_spMove->EffectiveAngle(chara->m_nSpawnNo, DefinitionFacesRight(chara));
}

void CalcMoveTargetOffset(cChara* chara, cFlowItemState* state) {
  int x = 0, y = 0;
  state->m_lpItem->m_spMove->TargetOffset(DefinitionFacesRight(chara), x, y);
  state->m_nTargetOffsetX = x;
  state->m_nTargetOffsetY = y;
}

// --- prepare functions (at install) ----------------------------------------------------------

void CalcMoveTiming(cFlowItemState* state, const cFlowItem& command, int clone) {
  const cEdMove& move = *command.m_spMove;
  const int distance = move.Distance(clone);
  // Mode 1 derives the speed from the time: 100 pixels in 20 sub-steps give 5. Mode 2 derives the
  // time from the speed: 100 pixels at 5 give 20.
  if (move.m_cSpecMode == 1) {
    // A command without time still runs one sub-step.
    const int time = state->m_nUseTime > 0 ? state->m_nUseTime : 1;
    state->m_dSpeed = static_cast<double>(distance) / time;
  } else if (move.m_cSpecMode == 2) {
    // Speed 0 would divide by zero and would not cover the distance, so the command gets no time.
    if (state->m_dSpeed == 0) {
      state->m_nUseTime = 0;
      return;
    }
    int time = TruncToInt(distance / state->m_dSpeed);
    // A negative speed gives a negative time, which is turned positive unless the compatibility
    // flag keeps it. INT32_MIN has no positive counterpart in an int and becomes INT32_MAX.
    if (!g_SystemData.m_bCompat695 && time < 0) time = time == INT32_MIN ? INT32_MAX : -time;
    state->m_nUseTime = time;
  }
}

void PrepareLinearMove(cFlowItemState* state, cChara* chara) {
  const cFlowItem& command = *state->m_lpItem;
  // In mode 0 neither value is derived, and the state keeps the speed and time it already has.
  if (command.m_spMove && command.m_spMove->m_cSpecMode != 0) CalcMoveTiming(state, command, chara->m_nSpawnNo);
}

void PrepareCircleMove(cFlowItemState* state, cChara* chara) {
  const cFlowItem& command = *state->m_lpItem;
  if (!command.m_spMove) return;
  const cEdMove& move = *command.m_spMove;
  // Radius and angles are stored multiplied by the sub-steps per frame, so the integers carry
  // finer positions. ExecCircleMove scales its step by the same factor.
  const int n = SubStepsN();
  const int clone = chara->m_nSpawnNo;
  // Swaps the two fixed rotations 0 and 1. Codes 2 and 3 pass unchanged, since they are resolved
  // from the chara's facing while the move runs.
  auto flip = [](int8_t r) -> int8_t { return r == 0 ? 1 : (r == 1 ? 0 : r); };
  int extra = 0;
  if (DefinitionFacesRight(chara)) {
    // Mirroring in x reverses the rotation and starts half a turn further on; mirroring in y only
    // reverses it. With both, the two reversals cancel out and the half turn remains.
    if (move.m_bMirrorX) {
      state->m_cDirection = flip(state->m_cDirection);
      extra = 180;
    }
    if (move.m_bMirrorY) state->m_cDirection = flip(state->m_cDirection);
  }
  state->m_nMoveParam = move.CircleRadius(clone) * n;
  state->m_nStartAngle = (extra + move.m_sAngleClone * clone + move.m_sAngle) * n;
  state->m_nEndAngle = (extra + move.m_sDistanceClone * clone + move.m_sDistance) * n;
  // The order of the command's own angles decides which way to subtract, so without clone parts 0
  // to 90 and 90 to 0 both give a positive span.
  const int span = move.m_sAngle < move.m_sDistance ? state->m_nEndAngle - state->m_nStartAngle
                                                    : state->m_nStartAngle - state->m_nEndAngle;
  // The mode numbers differ from CalcMoveTiming: here 0 derives the speed and 1 derives the time.
  // The span carries the sub-step factor, which is divided out again, so 360 degrees in 120
  // sub-steps give a speed of 3.
  if (move.m_cSpecMode == 0) {
    const int time = state->m_nUseTime > 0 ? state->m_nUseTime : 1;
    state->m_dSpeed = static_cast<double>(span) / time / n;
  } else if (move.m_cSpecMode == 1) {
    if (state->m_dSpeed == 0) {
      state->m_nUseTime = 0;
      return;
    }
    const int time = TruncToInt(span / state->m_dSpeed / n);
    // Only the size of the time counts, as a negative speed just turns the other way. INT32_MIN is
    // caught first because std::abs cannot represent its result.
    state->m_nUseTime = time == INT32_MIN ? INT32_MAX : std::abs(time);
  }
}

void PrepareHomingMove(cFlowItemState* state, cChara* chara) {
  const cFlowItem& command = *state->m_lpItem;
  if (!command.m_spMove) return;
  const cEdMove& move = *command.m_spMove;
  // The homing delay in sub-steps, longer or shorter for each clone: with a base of 5, 2 per
  // clone, spawn number 3 and 2 sub-steps per frame it is (6 + 5) * 2 = 22.
  state->m_nMoveParam = (chara->m_nSpawnNo * move.m_sMoveParamClone + move.m_sMoveParam) * SubStepsN();
  if (move.m_cSpecMode != 0) CalcMoveTiming(state, command, chara->m_nSpawnNo);
}

void PrepareJump(cFlowItemState* state, cChara* chara) {
  cFlowItem& command = *state->m_lpItem;
  const int8_t height = static_cast<int8_t>(command.m_vParam[2]);
  state->m_dSpeed = chara->JumpSpeedForHeight(height);
  // The jump lasts until its apex: the chara's own copy of the command
  // takes the time to it.
  command.m_sUseTime = static_cast<int16_t>(chara->JumpTimeForHeight(height));
  // Must follow the assignment above, which supplies the time: a use time of 5 with 2 sub-steps
  // per frame gives 60 sub-steps.
  state->m_nUseTime = command.m_sUseTime * SubStepsN() * 6;
}

// --- executors ----------------------------------------------------------------------------------

int ExecStraightMove(cChara* chara, cFlowItemState* state) {
  const cEdMove& move = *state->m_lpItem->m_spMove;
  ClearScreenLocks(chara);
  // The velocity is chosen once and kept in the state. A target position comes first, then an
  // angle other than 0, then the plain direction. Later steps change it only when the chara has
  // been turned or an axis is stopped below.
  if (!state->m_bStarted) {
    state->m_bStarted = 1;
    CalcMoveAngle(chara, state);
    if (move.m_cPosMode == 1) {
      CalcMoveTargetOffset(chara, state);
      TargetVelocity(chara, state->m_dVX, state->m_dVY, state->m_nFacingRequest, state->m_dSpeed,
                     state->m_nTargetOffsetX, state->m_nTargetOffsetY, move, state->m_nRemaining);
    } else if (state->m_nAngle != 0) {
      AngleVelocity(chara, state->m_dVX, state->m_dVY, state->m_nFacingRequest, state->m_dSpeed, state->m_cDirection,
                    state->m_nAngle);
    } else {
      DirectionVelocity(chara, state->m_dVX, state->m_dVY, state->m_nFacingRequest, state->m_dSpeed,
                        state->m_cDirection);
    }
  } else if (move.m_bTurnWithFacing && FixedFacing(chara) && chara->m_nFacing != state->m_nPrevFacing &&
             (g_SystemData.m_bCompat783 || move.m_cPosMode == 0)) {
    // The chara was turned while it moved: it goes the other way.
    state->m_dVX = -state->m_dVX;
    state->m_dVY = -state->m_dVY;
  }
  // This clears the stored velocity, so a chara that leaves flight during the move does not get
  // its vertical part back if it flies again.
  if (!chara->m_bFlying) state->m_dVY = 0;
  // Direction and angle velocities ignore the axis locks, so they are applied here. With the
  // compatibility flag only TargetVelocity applies them.
  if (!g_SystemData.m_bCompat773) {
    if (move.m_bLockX) state->m_dVX = 0;
    if (move.m_bLockY) state->m_dVY = 0;
  }
  ApplyMoveStep(chara, state->m_dVX, state->m_dVY, state->m_nFacingRequest, state, move, 0);
  // Stored after ApplyMoveStep, so a turn made by this move itself is not mistaken on the next
  // step for a turn from elsewhere.
  state->m_nPrevFacing = chara->m_nFacing;
  return 0;
}

// Sets the walking velocity for this step and decides whether to turn, either because a chara
// pushed this one or because the ground ends on one side. The push is handled first and skips the
// look at the ground.
void GroundTurnCheck(cChara* chara, cFlowItemState* state, const cEdMove&) {
  cPlayWorld* world = World();
  const double speed = state->m_dSpeed;
  state->m_dVY = 0;
  state->m_nFacingRequest = 0;
  // Set before a turn is requested at an edge, so the step still goes the old way and the new
  // facing counts from the next one.
  state->m_dVX = chara->FacingSign() * speed;
  if (chara->m_bPushedByChara) {
    // Pushed by a block chara: turn around, and keep up with it.
    state->m_nFacingRequest = chara->m_nFacing == 0 ? 2 : 1;
    state->m_dVX = -state->m_dVX;
    const cChara* pusher = FindCharaBySerial(chara->m_nRiddenSerial);
    if (pusher && pusher != TheHero()) {
      const double b = chara->FacingSign() * speed;
      const double d = pusher->m_rcBody.left - chara->m_SavedPos.left;
      const bool right = chara->m_nFacing == 1;
      state->m_dVX = ((right && d < 0) || (!right && d > 0)) ? 2 * d - b : d - b;
    }
    // The push is used up, so one push causes one turn.
    chara->m_bPushedByChara = 0;
    return;
  }
  // The row of cells just under the feet: a bottom of 319 gives 320 and so row 10. It is kept
  // inside the map, so below the last row the last row is tested.
  int row = TruncToInt(chara->m_rcBody.bottom + 1.1) / 32;
  const int rows = world->m_ScrollY.m_nSize;
  if (row >= rows) row = rows - 1;
  if (row < 0) row = 0;
  const bool left = world->CellHit(world->CellIndex(chara->m_rcTile.left, row), chara->m_nGroup) != 0;
  const bool right = world->CellHit(world->CellIndex(chara->m_rcTile.right, row), chara->m_nGroup) != 0;
  // Ground under both corners, or under neither, gives no reason to turn. With ground on one side
  // only, the chara is asked to face that side, away from the edge.
  if (left == right) return;
  int request = right ? 2 : 1;
  // With a negative speed the chara walks backwards, so it must face the edge in order to walk
  // away from it.
  if (speed < 0 && !g_SystemData.m_bCompat805) request = request == 2 ? 1 : 2;
  state->m_nFacingRequest = request;
}

int ExecGroundMove(cChara* chara, cFlowItemState* state) {
  if (chara->m_bFlying) return 0;
  const cEdMove& move = *state->m_lpItem->m_spMove;
  // During a knockback the chara keeps its walking velocity but is not turned by pushes or edges.
  if (chara->m_dKnockbackVX != 0 || chara->m_dKnockbackVY != 0) {
    state->m_dVX = chara->FacingSign() * state->m_dSpeed;
    state->m_dVY = 0;
    state->m_nFacingRequest = 0;
  } else {
    GroundTurnCheck(chara, state, move);
  }
  // The last argument forces the turn, so a chara with a fixed facing turns at edges too.
  ApplyMoveStep(chara, state->m_dVX, state->m_dVY, state->m_nFacingRequest, state, move, 1);
  return 0;
}

// Moves along a circle by adding the difference between successive wave positions on each axis.
// PrepareCircleMove must have filled the radius and start angle; with a radius of 0 there is
// nothing to follow and the step ends at once.
int ExecCircleMove(cChara* chara, cFlowItemState* state) {
  if (state->m_nMoveParam == 0) return 0;
  const cEdMove& move = *state->m_lpItem->m_spMove;
  ClearScreenLocks(chara);
  if (!state->m_bStarted) {
    state->m_bStarted = 1;
    state->m_dPhaseX = state->m_dPhaseY = state->m_nStartAngle;
  }
  // Codes 2 and 3 are tied to the facing and are opposites of each other. They are resolved on
  // each step, so turning the chara during the move reverses its rotation.
  int rotation = state->m_cDirection;
  if (rotation == 2)
    rotation = chara->m_nFacing == 1 ? 1 : 0;
  else if (rotation == 3)
    rotation = chara->m_nFacing == 0 ? 1 : 0;
  // The phases are in degrees times the sub-steps per frame, so the speed is scaled the same way.
  const double step = SubStepsN() * state->m_dSpeed;
  state->m_dVX = state->m_dVY = 0;
  // Both axes use the same wave, with the vertical one shifted by 90 or 270 degrees. These shifts
  // are half a turn apart, which is what makes the chara go round one way or the other.
  if (!move.m_bLockX) state->m_dVX = -WaveStep(state->m_nMoveParam, 1, state->m_dPhaseX, step, 0) * state->m_dSpeed;
  if (!move.m_bLockY && chara->m_bFlying)
    state->m_dVY =
        -WaveStep(state->m_nMoveParam, 1, state->m_dPhaseY, step, rotation == 1 ? 90 : 270) * state->m_dSpeed;
  // A facing request of 0 means that circling does not turn the chara.
  ApplyMoveStep(chara, state->m_dVX, state->m_dVY, 0, state, move, 0);
  return 0;
}

namespace {
// Aims the move state at a screen point: both axes for a flying chara (one
// when the other is locked), x alone on the ground (nothing with x locked).
void AimAt(cChara* chara, cFlowItemState* state, cChara* target, int x, int y, const cEdMove& move) {
  if (chara->m_bFlying) {
    if (move.m_bLockX && !move.m_bLockY)
      chara->MoveTowardY(*state, target, y, 0, 0);
    else if (move.m_bLockY && !move.m_bLockX)
      chara->MoveTowardX(*state, target, x, 0, 0);
    else
      chara->MoveToward(*state, target, x, y, 0, 0);
  } else if (!move.m_bLockX) {
    chara->MoveTowardX(*state, target, x, 0, 0);
  } else {
    // Only x is cleared here; the callers clear the vertical velocity of a chara that is not
    // flying.
    state->m_dVX = 0;
  }
}
}  // namespace

// Aims at the target once, on the first step, and then keeps going straight even if the target
// moves away. ExecHomingMove is the variant that aims again.
int ExecChargeMove(cChara* chara, cFlowItemState* state) {
  const cEdMove& move = *state->m_lpItem->m_spMove;
  ClearScreenLocks(chara);
  if (!state->m_bStarted) {
    // Set before the target is looked up, so a target that is missing or dead on the first step is
    // not looked for again.
    state->m_bStarted = 1;
    CalcMoveAngle(chara, state);
    CalcMoveTargetOffset(chara, state);
    cChara* target = chara->m_Targets[move.m_cTarget];
    if (!target) {
      state->m_dVX = state->m_dVY = 0;
      return 0;
    }
    if (target->m_bDead) return 0;
    int x = 0, y = 0;
    target->CentreOffset(x, y, *state);
    AimAt(chara, state, target, x, y, move);
    // The aimed velocity is turned into an angle, the command's angle is added, and the velocity
    // is rebuilt at full speed. Outside the compatibility case, aiming right gives 0 + 180 = 180,
    // and an extra 30 makes 210, to the right and down. The aimed part is cut to whole degrees.
    if (state->m_nAngle != 0) {
      const double s = state->m_dSpeed;
      double a;
      if (g_SystemData.m_bCompat728) {
        a = state->m_nAngle + TruncToInt(det::Atan2(state->m_dVX, state->m_dVY) * 180.0 / kPi + 90);
        state->m_dVX = s * Cos(a);
      } else {
        a = state->m_nAngle + TruncToInt(det::Atan2(state->m_dVY, state->m_dVX) * 180.0 / kPi + 180);
        state->m_dVX = -s * Cos(a);
      }
      if (chara->m_bFlying) state->m_dVY = -s * Sin(a);
    }
  }
  if (!chara->m_bFlying) state->m_dVY = 0;
  ApplyMoveStep(chara, state->m_dVX, state->m_dVY, state->m_nFacingRequest, state, move, 0);
  return 0;
}

// Follows a target, either directly or with a delay. While the target is missing or dead the chara
// gets no velocity and the step count stands still, so the delay does not run on either.
int ExecHomingMove(cChara* chara, cFlowItemState* state) {
  const cEdMove& move = *state->m_lpItem->m_spMove;
  cChara* target = chara->m_Targets[move.m_cTarget];
  if (!target || target->m_bDead) return 0;
  // Done before CentreOffset, which is handed the state that receives this offset.
  if (state->m_nStepCount == 0) CalcMoveTargetOffset(chara, state);
  int x = 0, y = 0;
  target->CentreOffset(x, y, *state);
  const int delay = state->m_nMoveParam;
  // Without a delay the chara aims at the target's present position on each step.
  if (delay <= 0) {
    AimAt(chara, state, target, x, y, move);
  } else if (state->m_nStepCount == 0) {
    // The queue starts with one position and later gains one for each it loses. With a delay of
    // 10, steps 0 and 10 both aim at the position from step 0, and step 20 aims at the one from
    // step 10. Between these steps the velocity stays as it is.
    state->m_PosQueue.clear();
    state->m_PosQueue.emplace_back(x, y);
    AimAt(chara, state, target, x, y, move);
  } else if (state->m_nStepCount % delay == 0) {
    // Where the target was one delay ago.
    const auto oldest = state->m_PosQueue.front();
    AimAt(chara, state, target, static_cast<int>(oldest.first), static_cast<int>(oldest.second), move);
    state->m_PosQueue.emplace_back(x, y);
    state->m_PosQueue.pop_front();
  }
  if (!chara->m_bFlying) state->m_dVY = 0;
  ApplyMoveStep(chara, state->m_dVX, state->m_dVY, state->m_nFacingRequest, state, move, 0);
  ++state->m_nStepCount;
  return 0;
}

// Moves the chara in its direction only when it is about to leave the screen on the opposite side;
// otherwise the velocity is 0. On a scrolling axis the speed of the scroll is included, so the
// chara keeps its place in the view.
void EvadeScreenEdge(cChara* chara, cFlowItemState* state, const cEdMove&) {
  const cPlayWorld* world = World();
  const int code = ResolveDirection(chara, state->m_cDirection, 0, 1, 1);
  const bool left = code == 2 || code == 8 || code == 9;
  const bool right = code == 3 || code == 10 || code == 11;
  const bool up = code == 6 || code == 8 || code == 10;
  const bool down = code == 7 || code == 9 || code == 11;
  const double s = state->m_dSpeed;
  state->m_dVX = state->m_dVY = 0;
  // One axis: "low" is the side of the screen's start (left, top).
  auto axis = [s](const cScrollAxis& a, int nearEdge, int farEdge, int view, bool toLow, bool toHigh, double& v) {
    const int far = view - 32;  // 608 or 448
    const double speed = a.IsScrolling() ? a.m_dSpeed : 0.0;
    if (speed == 0) {
      // On a 640 wide view, a chara set to go left starts once its left edge passes 608; one set
      // to go right starts once its right edge is less than 32 pixels in.
      if (toLow && nearEdge > far) v = -s;
      if (toHigh && farEdge < 32) v = s;
      return;
    }
    // While scrolling, the velocity is the scroll speed plus or minus the chara's own: scroll 2
    // and speed 3 to the left give -1, which is -3 on the screen. The checks on pos leave the
    // chara alone where the scroll reaches an end of the map.
    const double pos = a.m_dPos;
    if (toLow && nearEdge > far - std::fabs(speed + 1) && pos > 0 && pos <= a.m_nPixelExtent - view - speed)
      v = speed - s;
    if (toHigh && farEdge < std::fabs(speed + 1) + 32 && pos + speed > 0 && pos < a.m_nPixelExtent - view)
      v = speed + s;
  };
  axis(world->m_ScrollX, chara->m_rcScreen[0], chara->m_rcScreen[2], kScreenWidth, left, right, state->m_dVX);
  axis(world->m_ScrollY, chara->m_rcScreen[1], chara->m_rcScreen[3], kScreenHeight, up, down, state->m_dVY);
}

int ExecEvadeMove(cChara* chara, cFlowItemState* state) {
  const cEdMove& move = *state->m_lpItem->m_spMove;
  EvadeScreenEdge(chara, state, move);
  if (!chara->m_bFlying) state->m_dVY = 0;
  ApplyMoveStep(chara, state->m_dVX, state->m_dVY, state->m_nFacingRequest, state, move, 0);
  ++state->m_nStepCount;
  return 0;
}

int ExecCancelMove(cChara* chara, cFlowItemState*) {
  // Wipes what earlier commands added in this sub-step, along with inertia and knockback. Commands
  // that run after this one can still add velocity.
  chara->m_dVX = chara->m_dVY = 0;
  chara->m_dInertiaX = chara->m_dInertiaY = 0;
  chara->m_dKnockbackVX = chara->m_dKnockbackVY = 0;
  ClearScreenLocks(chara);
  chara->m_bHoldGravity = 1;
  return 0;
}

int ExecTurn(cChara* chara, cFlowItemState* state) {
  if (!FixedFacing(chara)) return 0;
  const cFlowItem& command = *state->m_lpItem;
  // Acts on the first step and then again after every 6 frames' worth of sub-steps: with 2
  // sub-steps per frame, on steps 0, 12 and 24.
  if (state->m_nStepCount % (6 * SubStepsN()) == 0) {
    RequestUserSE(command.m_sSound);
    const int how = command.m_vParam[0];
    if (how == 0 || how == 1) {
      chara->m_nFacing = how;
    } else if (how >= 2 && how <= 9) {
      // Values come in pairs for each of four targets: 2 and 3 use target 0, 8 and 9 use target 3.
      // Even values turn towards the target and odd ones away.
      const cChara* target = chara->m_Targets[(how - 2) / 2];
      // Returns before the count goes up, so the next step tries again.
      if (!target) return 0;
      const double targetCentre = target->m_rcBody.left + (target->m_nWidth / 2);
      const double ownCentre = chara->m_rcBody.left + (chara->m_nWidth / 2);
      // With equal centres the target counts as being on the left.
      const int towards = targetCentre > ownCentre ? 1 : 0;
      chara->m_nFacing = (how % 2 == 0) ? towards : 1 - towards;
    } else if (how == 10 || how == 11) {
      // The side of the last wall met: 0 left, 1 right.
      if (chara->m_nWallSide == 0 || chara->m_nWallSide == 1)
        chara->m_nFacing = how == 10 ? chara->m_nWallSide : 1 - chara->m_nWallSide;
    }
  }
  ++state->m_nStepCount;
  return 0;
}

int ExecJump(cChara* chara, cFlowItemState* state) {
  ClearScreenLocks(chara);
  chara->Jump(*state);
  ++state->m_nStepCount;
  return 0;
}

int ExecShot(cChara* chara, cFlowItemState* state) {
  cFlowItem& command = *state->m_lpItem;
  if (state->m_nStepCount == 0 && command.m_spShot) {
    PlayStartSound(chara, command);
    RunShotCommand(World()->m_Shots, chara, state, *command.m_spShot);
  }
  // The count starts over after 6 frames' worth of sub-steps, so a command that lasts longer fires
  // again: every 12 sub-steps with 2 per frame.
  if (++state->m_nStepCount >= 6 * SubStepsN()) state->m_nStepCount = 0;
  return 0;
}

int ExecSword(cChara* chara, cFlowItemState* state) {
  cFlowItem& command = *state->m_lpItem;
  // The count does not start over as it does in ExecShot, so one command makes one swing however
  // long it lasts.
  if (state->m_nStepCount == 0 && command.m_spShot) {
    PlayStartSound(chara, command);
    const int type = command.m_spShot->SwordType();
    const cVector<cSwordType>& types = g_Database.m_SwordTypes;
    // A sword type without frames has no size and nothing to show: the
    // swing is left out (the command still takes its time).
    if (type >= static_cast<int>(types.size()) || types[type].m_Frames.empty()) {
      Log("ソードタイプ %d にフレームがないため、振りを省きます"_sj, type);
    } else {
      // The first frame gives the size with which the swing is created.
      const cSwordTypeSub& first = types[type].m_Frames[0];
      SPAWNREQUEST request;
      request.w = first.m_nWidth;
      request.h = first.m_nHeight;
      World()->AddShot(chara, FLOWCMD_SWORD, *command.m_spShot, request);
    }
  }
  ++state->m_nStepCount;
  return 0;
}

// Moves the chara at once in a direction, next to a target or to a position, and takes the move
// back if the new place is outside the stage or blocked.
void DoWarp(cChara* chara, cFlowItem* command) {
  if (!command->m_spMove) return;
  cPlayWorld* world = World();
  const cEdMove& move = *command->m_spMove;
  const bool c721 = g_SystemData.m_bCompat721 != 0;
  const bool c822 = g_SystemData.m_bCompat822 != 0;
  ClearScreenLocks(chara);
  // Kept before any change, because the new place can be tested only after the chara has been put
  // there.
  const DRect saved = chara->m_rcBody;
  const double d = move.WarpDistance(chara->m_nSpawnNo);
  const int mode = move.m_cPosMode;
  if (mode == 0) {
    // The input is read at this moment, not from the flow. Diagonals are open to charas on the
    // ground too, unless the compatibility flag limits them to flying ones.
    const int code = ResolveDirection(chara, move.m_cDirection, 1, 1, c721 ? chara->m_bFlying : 1);
    WarpBy(chara, code, d);
  } else if (mode >= 1 && mode <= 4) {
    cChara* target = chara->m_Targets[mode - 1];
    if (!target) return;
    // Resolved from the target's facing, so "ahead" means in front of the target and not of the
    // chara that warps.
    const int code = ResolveDirection(target, move.m_cDirection, 1, 1, c721 ? target->m_bFlying : 1);
    // The chara's graphic centred on the target's.
    SetX(chara,
         target->m_rcBody.left - target->m_nFrameX + target->m_nFrameW / 2 + chara->m_nFrameX - chara->m_nFrameW / 2);
    // Frame offsets lead from body to graphic and back: a target top of 200 with offset 8 and
    // frame height 48 has its centre at 216, and a chara with offset 4 and height 32 gets a top of
    // 216 + 4 - 16 = 204.
    SetY(chara,
         target->m_rcBody.top - target->m_nFrameY + target->m_nFrameH / 2 + chara->m_nFrameY - chara->m_nFrameH / 2);
    WarpBy(chara, code, d);
  } else if (mode == 5) {
    // Whole cells plus single pixels: 2 cells and 5 dots make 69.
    int ox = move.m_sTargetDotX + 32 * move.m_sTargetX;
    int oy = move.m_sTargetDotY + 32 * move.m_sTargetY;
    const double scrollX = world->m_ScrollX.m_dPos, scrollY = world->m_ScrollY.m_dPos;
    const int halfW = chara->m_nWidth / 2, halfH = chara->m_nHeight / 2;
    switch (move.m_cCoordMode) {
      case 0:
        // The mirror flags follow the current facing here, whereas the moves read the facing the
        // chara was placed with.
        if (chara->m_nFacing == 1) {
          if (move.m_bMirrorX) ox = -ox;
          if (move.m_bMirrorY) oy = -oy;
        }
        SetX(chara, chara->m_rcBody.left + ox);
        SetY(chara, chara->m_rcBody.top + oy);
        break;
      case 1:
        if (chara->m_bFlying && !c822) {
          // Puts the middle of the body on the middle of the map cell.
          SetX(chara, kMapMarginPixels + ox - halfW + 16.5);
          SetY(chara, kMapMarginPixels + oy - halfH + 16.5);
        } else {
          chara->SetCellX(move.m_sTargetX);
          chara->SetCellY(move.m_sTargetY);
          // The dots are added after the cell placement, so they shift the chara from the place
          // the cell gave it.
          SetX(chara, chara->m_rcBody.left + move.m_sTargetDotX);
          SetY(chara, chara->m_rcBody.top + move.m_sTargetDotY);
        }
        break;
      case 2:
        if (c822) {
          // A screen position becomes a world position by adding the scroll. In this compatibility
          // case the corner of the frame lands on the point; otherwise the body is centred on the
          // cell.
          SetX(chara, ox + chara->m_nFrameX + scrollX);
          SetY(chara, oy + chara->m_nFrameY + scrollY);
        } else {
          SetX(chara, ox + scrollX - halfW + 16.5);
          if (chara->m_bFlying)
            SetY(chara, oy + scrollY - halfH + 16.5);
          else
            SetY(chara, oy + scrollY - (chara->m_nHeight - 32) + 16.5);  // feet on the cell's bottom
        }
        break;
      default: break;
    }
  }
  // The screen rectangle must match the new body before the screen lock below copies it.
  chara->UpdateScreenRect();
  if (!chara->IsInsideStage(0) || world->IsBlocked(chara)) {
    // The warp is refused: back to where it stood.
    chara->m_rcBody = saved;
    chara->ClampY();
    chara->ClampX();
    chara->UpdateScreenRect();
  } else if (!chara->m_bFlying) {
    chara->m_dVY = 0;
  }
  // A warp to a screen position holds the chara there. The held position is read after the test,
  // so after a refused warp it is the place the chara went back to. The moves that call
  // ClearScreenLocks end the hold.
  if (mode == 5 && move.m_cCoordMode == 2) {
    chara->m_bLockScreenX = chara->m_bLockScreenY = 1;
    chara->m_nLockScreenX = chara->m_rcScreen[0];
    chara->m_nLockScreenY = chara->m_rcScreen[1];
  }
}

int ExecWarp(cChara* chara, cFlowItemState* state) {
  DoWarp(chara, state->m_lpItem);
  return 0;
}
