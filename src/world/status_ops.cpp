#include "world/status_ops.h"

#include <cmath>

#include "records/cond.h"
#include "records/flow.h"
#include "foundation/int32_math.h"
#include "foundation/random.h"
#include "records/system_data.h"

cGameValues* g_lpGameValues = nullptr;

const StatusRange g_StatusOpRanges[STATUS_COUNT] = {
    {-999999, 999999},  // chara variable
    {0, 999999},        // HP (then held to the maximum by ChangeHP)
    {0, 999999},        // SP
    {0, 999999},        // maximum HP
    {0, 999999},        // maximum SP
    {0, 99},            // chara ID
    {0, 7},             // Z order
    {0, 119},           // mark
    {0, 40},            // sight
    {-999999, 999999},  // body-hit power
    {-20, 20},          // body-hit impact
    {0, 999999},        // defence
    {0, 20},            // impact defence
    {0, 200},           // stop tendency
    {-999999, 999999},  // score when defeated
};

const StatusRange g_SystemOpRanges[SYSVAL_COUNT] = {
    {0, 999},     // time
    {-480, 480},  // horizontal scroll speed
    {-480, 480},  // vertical scroll speed
    {0, 999999},  // score
    {0, 99},      // lives
};

int32_t pct(int32_t x, int32_t y) {
  const double v = static_cast<double>(int64_t{x} * y) * 0.01;
  const double rounded = v >= 0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5);
  return SaturateTo32(static_cast<int64_t>(rounded));
}

int64_t ClampStatus(int32_t& value, int32_t a, int op, int32_t min, int32_t max) {
  int64_t v = value;
  switch (op) {
    case ARRANGE_SET: v = a; break;
    case ARRANGE_ADD: v += a; break;
    case ARRANGE_SUB: v -= a; break;
    case ARRANGE_MUL: v *= a; break;
    case ARRANGE_DIV:
      if (a != 0) v /= a;
      break;
    case ARRANGE_MOD:
      if (a != 0) v %= a;
      break;
    case ARRANGE_PERCENT: v = pct(a, value); break;
    default: break;
  }
  value = static_cast<int32_t>(ClampWide(v, min, max));
  return v;
}

int CompareValues(int32_t left, int32_t right, int op) {
  const int64_t magnitude = left < 0 ? -int64_t{left} : int64_t{left};
  switch (op) {
    case 0: return left == right;
    case 1: return left != right;
    case 2: return left >= right;
    case 3: return left <= right;
    case 4: return left > right;
    case 5: return left < right;
    case 6: return right == 0 || magnitude % right == 0;
    case 7: return right != 0 && magnitude % right != 0;
    default: return 0;
  }
}

int CompareStatus(int32_t value, int32_t maximum, int32_t right, const cCondItem& cond, int32_t min, int32_t max) {
  if (cond.m_bPercent) right = static_cast<int32_t>(ClampWide(pct(right, maximum), min, max));
  return CompareValues(value, right, cond.m_cCompare);
}

namespace {

// Where a right-hand value is read from: the fields of a condition's right
// side or the operand parameters of an operation.
struct RightSide {
  int source;     // RightSource
  int32_t value;  // the constant
  int32_t randA, randB;
  int varKind;  // GameVarKind
  int index;    // variable index; chara-variable number for status 0
  int object;   // 0-5
  int status;   // status or system index
};

// The right-hand value of a condition or an operation into out. false when
// it names nothing that can be read: an empty target entry, or the sight of
// a computer-operated chara (the condition then fails and the operation
// does nothing).
bool ReadRightValue(cGameValues& game, const RightSide& side, cChara* chara, int32_t& out) {
  out = 0;
  switch (side.source) {
    case RIGHT_CONSTANT: out = side.value; return true;
    case RIGHT_RANDOM: out = RandRange(side.randA, side.randB); return true;
    case RIGHT_VARIABLE:
      if (side.varKind == GAMEVAR_COMMON || side.varKind == GAMEVAR_STAGE)
        out = game.Variable(side.varKind, side.index);
      return true;
    case RIGHT_STATUS: break;
    default: return true;
  }
  if (side.object == kObjectSystem) {
    if (side.status < 0 || side.status >= SYSVAL_COUNT) return true;
    out = game.GetSystemValue(side.status);
    if (side.status == SYSVAL_TIME && !game.HasTimeLimit()) out = 0;
    if (side.status == SYSVAL_LIVES && out == kInfiniteLives) out = g_SystemData.m_bCompat819 ? 0 : 100;
    return true;
  }
  cChara* owner = side.object >= 1 && side.object <= 4 ? game.Target(chara, side.object - 1) : chara;
  if (!owner) return false;
  if (side.status < 0 || side.status >= STATUS_COUNT) return true;
  if (side.status == STATUS_SIGHT && !game.IsPlayerOperated(owner)) return false;
  out = game.GetStatus(owner, side.status, side.index);
  if (side.status == STATUS_STOP) game.StopChanged(owner);
  return true;
}

// A system value on the left side of a condition, into out; false when the
// condition fails on it (an unknown value, or unlimited lives under the
// compatibility switch of projects before version 819).
bool ReadSystemLeft(cGameValues& game, int index, int32_t& out) {
  if (index < 0 || index >= SYSVAL_COUNT) return false;
  out = game.GetSystemValue(index);
  if (index == SYSVAL_LIVES && out == kInfiniteLives) {
    if (g_SystemData.m_bCompat819) return false;
    out = 100;
  }
  return true;
}

// Changes one chara status by an operation (statuses other than HP and SP):
// with the percentage flag the operand is that percentage of the status's
// current value. Returns the new value.
int32_t ChangeStatus(cGameValues& game, cChara* chara, int status, int varIndex, int32_t operand, int op,
                     bool percent) {
  int32_t v = game.GetStatus(chara, status, varIndex);
  if (percent) operand = pct(operand, v);
  ClampStatus(v, operand, op, g_StatusOpRanges[status].min, g_StatusOpRanges[status].max);
  game.SetStatus(chara, status, varIndex, v);
  return v;
}

// HP or SP by an operation. mode 0 takes the operand as it is, 1 as a
// percentage of the maximum, 2 of the current value; the change goes
// through ChangeHP or ChangeSP.
void ChangeHpSp(cGameValues& game, cChara* chara, bool hp, int32_t operand, int op, int mode, int animate) {
  const int status = hp ? STATUS_HP : STATUS_SP;
  const int32_t current = game.GetStatus(chara, status, 0);
  if (mode == 1) operand = pct(operand, game.GetStatus(chara, hp ? STATUS_MAX_HP : STATUS_MAX_SP, 0));
  if (mode == 2) operand = pct(operand, current);
  int32_t n = current;
  ClampStatus(n, operand, op, g_StatusOpRanges[status].min, g_StatusOpRanges[status].max);
  const int32_t delta = SaturateTo32(int64_t{n} - current);
  if (hp)
    game.ChangeHP(chara, delta, animate);
  else
    game.ChangeSP(chara, delta, animate);
}

// A new maximum HP or SP brings the current value down to it when above.
void LowerToMaximum(cGameValues& game, cChara* chara, int status, int32_t maximum) {
  if (game.GetStatus(chara, status, 0) > maximum) game.SetStatus(chara, status, 0, maximum);
}

}  // namespace

int EvalStatusCondition(const cCondItem& cond, cChara* chara) {
  cGameValues* game = g_lpGameValues;
  if (!game) return 0;
  const RightSide side{cond.m_cRightSource,  cond.m_nValue,      cond.m_nRandMin,     cond.m_nRandMax,
                       cond.m_cRightVarKind, cond.m_sRightIndex, cond.m_cRightObject, cond.m_cRightStatus};
  int32_t right = 0;
  if (!ReadRightValue(*game, side, chara, right)) return 0;

  if (cond.m_cLeftSource == 1) {
    if (cond.m_cLeftVarKind != GAMEVAR_COMMON && cond.m_cLeftVarKind != GAMEVAR_STAGE) return 0;
    const int32_t left = game->Variable(cond.m_cLeftVarKind, cond.m_sIndex);
    return CompareValues(left, cond.m_bPercent ? 0 : right, cond.m_cCompare);
  }
  if (cond.m_cLeftSource != 0) return 0;

  if (cond.m_cObject == kObjectSystem) {
    int32_t left = 0;
    if (!ReadSystemLeft(*game, cond.m_cStatus, left)) return 0;
    return CompareValues(left, cond.m_bPercent ? 0 : right, cond.m_cCompare);
  }
  cChara* owner = cond.m_cObject >= 1 && cond.m_cObject <= 4 ? game->Target(chara, cond.m_cObject - 1) : chara;
  if (!owner) return 0;
  const int status = cond.m_cStatus;
  if (status < 0 || status >= STATUS_COUNT) return 1;
  const int32_t left = game->GetStatus(owner, status, cond.m_sIndex);
  int32_t maximum = 0;
  if (status == STATUS_HP) maximum = game->GetStatus(owner, STATUS_MAX_HP, 0);
  if (status == STATUS_SP) maximum = game->GetStatus(owner, STATUS_MAX_SP, 0);
  return CompareStatus(left, maximum, right, cond, 0, 999999);
}

void RunStatusOperation(cChara* chara, const cFlowItem& item) {
  cGameValues* game = g_lpGameValues;
  if (!game) return;
  // Parameters 1-18 are elements 0-17 of the command's parameter vector.
  auto p = [&item](int n) { return item.m_vParam[n - 1]; };
  const RightSide side{p(7), p(8), p(9), p(10), p(11), p(12), p(13), p(14)};
  int32_t operand = 0;
  if (!ReadRightValue(*game, side, chara, operand)) return;
  const int op = p(6);
  const bool percent = p(15) != 0;

  if (p(1) == 1) {
    if (p(2) != GAMEVAR_COMMON && p(2) != GAMEVAR_STAGE) return;
    int32_t& variable = game->Variable(p(2), p(3));
    if (percent) operand = pct(operand, variable);
    ClampStatus(variable, operand, op, -999999, 999999);
    return;
  }
  if (p(1) != 0) return;

  const int object = p(4);
  const int status = p(5);
  if (object == kObjectSystem) {
    if (status < 0 || status >= SYSVAL_COUNT) return;
    int32_t value = game->GetSystemValue(status);
    if (status == SYSVAL_LIVES && value == kInfiniteLives) return;
    if (percent) operand = pct(operand, value);
    ClampStatus(value, operand, op, g_SystemOpRanges[status].min, g_SystemOpRanges[status].max);
    game->SetSystemValue(status, value);
    return;
  }
  if (object < 0 || object > 4) return;
  cChara* target = object == 0 ? chara : game->Target(chara, object - 1);
  if (!target) return;
  if (p(18) && game->IsInvincible(target)) return;
  // Whether a chara other than the one running the command may have died.
  auto checkDeath = [&] {
    if (target != chara && game->GetStatus(target, STATUS_HP, 0) < 1) game->RequestDeathCheck();
  };

  switch (status) {
    case STATUS_HP:
      ChangeHpSp(*game, target, true, operand, op, p(16), p(17));
      checkDeath();
      break;
    case STATUS_SP: ChangeHpSp(*game, target, false, operand, op, p(16), p(17)); break;
    case STATUS_MAX_HP:
      LowerToMaximum(*game, target, STATUS_HP, ChangeStatus(*game, target, status, 0, operand, op, percent));
      checkDeath();
      break;
    case STATUS_MAX_SP:
      LowerToMaximum(*game, target, STATUS_SP, ChangeStatus(*game, target, status, 0, operand, op, percent));
      break;
    case STATUS_SIGHT:
      if (!game->IsPlayerOperated(target)) return;
      ChangeStatus(*game, target, status, 0, operand, op, percent);
      game->SightChanged(target);
      break;
    case STATUS_STOP:
      ChangeStatus(*game, target, status, 0, operand, op, percent);
      game->StopChanged(target);
      break;
    case STATUS_VAR: ChangeStatus(*game, target, status, p(3), operand, op, percent); break;
    default:
      if (status > STATUS_VAR && status < STATUS_COUNT) ChangeStatus(*game, target, status, 0, operand, op, percent);
      break;
  }
}
