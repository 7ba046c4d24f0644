/*
 * Decides whether a flow may start and whether a condition list holds, giving 1 or 0.
 * CheckFlowConditions handles the empty list and the latch, CheckConditions combines the results
 * by mode, and CheckCondition sends each condition to a variable comparison or to the status,
 * flag, state or distance check. Checking has side effects: a pass sets the flow state's latch,
 * and a distance condition refreshes screen rectangles that later code can read.
 */
#include <cmath>
#include <cstdint>

#include "app/scene.h"
#include "world/flow_state.h"
#include "records/flow_vocab.h"
#include "world/status_ops.h"
#include "playerdata/save_data.h"
#include "records/stage/stage.h"
#include "records/system_data.h"
#include "world/chara.h"
#include "world/hero.h"
#include "world/play_world.h"

// The conditions of flows and commands, always evaluated for one chara
// (self): variables, statuses, state flags, states and distances, combined
// so that all must hold or one suffices. The appearance conditions of
// blocks, charas and items use the same lists.

namespace {

constexpr int kObjectSelf = 0;
constexpr int kTargetSlots = 4;

// Self (object 0) or its target 1-4; null for an empty slot or another object.
cChara* ObjectChara(cChara* self, int object) {
  if (object == kObjectSelf) return self;
  // Targets count from 1 but are stored from 0: object 3 reads m_Targets[2].
  if (object >= 1 && object <= kTargetSlots) return self->m_Targets[object - 1];
  return nullptr;
}

// The other object of a distance condition: the hero (0) or target 1-4.
cChara* DistanceOther(cChara* self, int object) {
  // Object 0 means the hero here, where ObjectChara takes it as self, so the two lookups can't be
  // swapped.
  if (object == 0) return TheHero();
  if (object >= 1 && object <= kTargetSlots) return self->m_Targets[object - 1];
  return nullptr;
}

// Replays made by versions up to 781 saw the other object's screen
// rectangle as the last update left it.
bool RefreshOtherScreenRect() {
  // The compatibility flag keeps the old rectangle in normal play too; without it only a replay
  // does, so version 781 gives false and 782 true.
  if (g_SystemData.m_bCompat782) return false;
  return !(g_SceneManager.m_nTitleCmd == TITLECMD_REPLAY && g_nFileVersion <= 781);
}

// Whether other lies within distance d of self by shape.
bool InDistance(cChara* self, cChara* other, int d, int shape) {
  if (shape == 6) {
    // Shape 6 measures between body centres, with sizes halved as integers (a width of 33 gives
    // 16). Offsets of 30 and 40 make 50, so d = 50 is inside and d = 49 is not.
    const double dx =
        std::fabs((other->m_rcBody.left + (other->m_nWidth >> 1)) - (self->m_rcBody.left + (self->m_nWidth >> 1)));
    const double dy =
        std::fabs((other->m_rcBody.top + (other->m_nHeight >> 1)) - (self->m_rcBody.top + (self->m_nHeight >> 1)));
    return d >= std::sqrt(dx * dx + dy * dy);
  }
  if (shape < 0 || shape > 5) return false;
  const bool right = self->m_nFacing == 1;
  // Shapes 0 to 2 measure sideways and 3 to 5 vertically: both ways, ahead, then behind. With d =
  // 40, shape 1 gives after = 40 when facing right and before = 40 when facing left. The vertical
  // shapes follow the facing too, right counting as down.
  int before = 0, after = 0;  // left (up) and right (down) lengths
  switch (shape) {
    case 0:
    case 3: before = after = d; break;
    case 1:
    case 4: (right ? after : before) = d; break;
    case 2:
    case 5: (right ? before : after) = d; break;
  }
  const bool vertical = shape >= 3;
  const int fromEdges = (shape == 0 || shape == 3) ? 1 : 0;
  if (!vertical)
    return self->InJudgeRange(self->m_rcScreen[0], self->m_nFrameW, other->m_rcScreen[0], other->m_rcScreen[2],
                              other->m_nFrameX, before, after, fromEdges, 0, other) != 0;
  return self->InJudgeRange(self->m_rcScreen[1], self->m_nFrameH, other->m_rcScreen[1], other->m_rcScreen[3],
                            other->m_nFrameY, before, after, fromEdges, 1, other) != 0;
}

}  // namespace

int cPlayWorld::CheckFlowConditions(cFlowState* flowState, cChara* chara) {
  cFlow* flow = flowState->m_lpFlow;
  if (!flow || flow->m_vCond.empty()) return 1;
  // Once the conditions have held, a latching flow passes without evaluating them again.
  if (flow->m_bCondLatch && flowState->m_bLatched) return 1;
  if (!CheckConditions(flow->m_cCondMode, flow->m_vCond, chara)) return 0;
  flowState->m_bLatched = 1;
  return 1;
}

// Stops at the first condition that settles the result, so later ones may not be evaluated. An
// empty list holds in mode 0 and fails in mode 1; other modes fail.
int cPlayWorld::CheckConditions(int mode, cVector<cCondItem>& conditions, cChara* chara) {
  if (mode == 0) {
    for (cCondItem& c : conditions)
      if (!CheckCondition(c, chara)) return 0;
    return 1;
  }
  if (mode == 1) {
    for (cCondItem& c : conditions)
      if (CheckCondition(c, chara)) return 1;
  }
  return 0;
}

int cPlayWorld::CheckCondition(cCondItem& condition, cChara* chara) {
  switch (condition.m_cCondKind) {
    case COND_COMMON_VAR:
      return CompareValues(g_SaveData.m_Vars[condition.m_sIndex], condition.m_nValue, condition.m_cCompare);
    case COND_STAGE_VAR:
      return CompareValues(m_StageVars[condition.m_sIndex], condition.m_nValue, condition.m_cCompare);
    case COND_CHARA_VAR:
      return CompareValues(chara->m_Vars[condition.m_sIndex], condition.m_nValue, condition.m_cCompare);
    case COND_STATUS: return EvalStatusCondition(condition, chara);
    case COND_STATE_FLAG: return CheckStateFlagCond(chara, condition);
    case COND_STATE: return CheckStateCond(chara, condition);
    case COND_DISTANCE: return CheckDistanceCond(chara, condition);
    default: return 0;
  }
}

int CheckStateFlagCond(cChara* chara, cCondItem& condition) {
  int value;
  if (condition.m_cObject == kObjectSystem) {
    if (condition.m_cStatus == 0)
      value = g_Stage.m_nScrollKindX;
    else if (condition.m_cStatus == 1)
      value = g_Stage.m_nScrollKindY;
    else
      return 0;
  } else {
    // An empty target slot fails whatever the comparison is.
    const cChara* c = ObjectChara(chara, condition.m_cObject);
    if (!c) return 0;
    const cCharaDef& def = c->m_Def;
    switch (condition.m_cStatus) {
      case 1: value = def.m_Transparent; break;
      case 2: value = def.m_FixedFacing; break;
      case 3: value = def.m_MoveMode; break;
      case 4: value = def.m_Invincible; break;
      case 5: value = def.m_Giant; break;
      case 6: value = def.m_ScrollSync; break;
      default: return 0;
    }
  }
  // The value to compare with is in m_sIndex here, not in m_nValue as for variables.
  return CompareValues(value, condition.m_sIndex, condition.m_cCompare);
}

int CheckStateCond(cChara* chara, cCondItem& condition) {
  const bool invert = condition.m_cCompare == 1;
  const int object = condition.m_cObject;
  // Presence is tested before the null check below because an empty slot is a valid answer: it
  // counts as absent, so the inverted condition holds. For the other states an empty slot fails
  // even when inverted.
  if (condition.m_cStatus == 4) {
    bool present;
    if (object == kObjectSelf) {
      present = true;
    } else {
      const cChara* c = ObjectChara(chara, object);
      present = c && !c->m_bDead;
    }
    return present != invert;
  }
  cChara* c = ObjectChara(chara, object);
  if (!c) return 0;
  bool state;
  switch (condition.m_cStatus) {
    case 0: state = c->m_nFacing == 0; break;
    case 1: state = c->m_nFacing == 1; break;
    // Standing on a chara counts as grounded even while the air or jump flag is set, but flying
    // rules it out.
    case 2: state = !c->m_bFlying && (c->m_bOnChara || !(c->m_bInAir || c->m_bJumping)); break;
    case 3: state = c->m_nOperator != 0 ? c->m_bOnScreen != 0 : c->IsOnScreen() != 0; break;
    default: state = false; break;
  }
  return state != invert;
}

// The distance is m_nValue in steps of 16 plus m_sRightIndex: 5 and 8 give 88. Without another
// object the condition fails, inverted or not.
int CheckDistanceCond(cChara* chara, cCondItem& condition) {
  cChara* other = DistanceOther(chara, condition.m_cObject);
  if (!other) return 0;
  // 32-bit arithmetic as the game's: an absurd distance wraps.
  const int d = static_cast<int32_t>(static_cast<uint32_t>(condition.m_nValue) * 16u +
                                     static_cast<uint32_t>(condition.m_sRightIndex));
  // Must come before InDistance, which reads m_rcScreen for shapes 0 to 5. Self is refreshed even
  // where the other object keeps its old rectangle.
  chara->cGameObject::UpdateScreenRect();
  if (RefreshOtherScreenRect()) other->cGameObject::UpdateScreenRect();
  const bool inside = InDistance(chara, other, d, condition.m_cShape);
  if (condition.m_cCompare == 0) return inside;
  if (condition.m_cCompare == 1) return !inside;
  return 0;
}
