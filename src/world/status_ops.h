#pragma once
#include <cstdint>

#include "world/game_values.h"

// Status conditions (condition kind 4) and status operations (flow command
// 22, item command 7): how flows test and change the variables, the statuses
// of charas and the system values (world/game_values.h), reached through
// g_lpGameValues.
//
// All arithmetic is done on wide integers and then held to the range of the
// quantity, so a product or a percentage that leaves 32 bits still ends at
// the nearer end of the range instead of wrapping around to a wrong value.

class cCondItem;
class cFlowItem;

// Lives of this value are unlimited.
inline constexpr int32_t kInfiniteLives = 999999;

// Where a right-hand value comes from (cCondItem::m_cRightSource, parameter 7
// of the operation).
enum RightSource : int32_t {
  RIGHT_CONSTANT = 0,
  RIGHT_RANDOM = 1,
  RIGHT_STATUS = 2,
  RIGHT_VARIABLE = 3,
};

// Objects of a status: 0 the chara itself, 1-4 its targets 1-4, 5 the system.
inline constexpr int kObjectSystem = 5;

// The range an operation holds a status or system value to.
struct StatusRange {
  int32_t min;
  int32_t max;
};
extern const StatusRange g_StatusOpRanges[STATUS_COUNT];
extern const StatusRange g_SystemOpRanges[SYSVAL_COUNT];

// pct(x, y) = x × y × 0.01, rounded half away from zero (15.5 gives 16,
// -15.5 gives -16). A result beyond 32 bits saturates.
int32_t pct(int32_t x, int32_t y);

// Applies operation op (ArrangeOp of records/flow_vocab.h: the same seven
// operations "＝", "＋", "－", "×", "÷", "÷ X の余り", "X ％" as the arrange
// command) with operand a to value and holds the result to
// [min, max]. Divide and remainder by 0 leave the value as it was. Returns
// the result before it was held to the range.
int64_t ClampStatus(int32_t& value, int32_t a, int op, int32_t min, int32_t max);

// How left stands to right under a CompareOp (records/flow_vocab.h): 0 equal,
// 1 not equal, 2 at least, 3 at most, 4 greater, 5 less, 6 a multiple of right
// (|left| mod right is 0, or right is 0), 7 not a multiple. Another op is
// false.
int CompareValues(int32_t left, int32_t right, int op);

// A chara status compared with the right value of a condition (right) by
// cond.m_cCompare. With cond.m_bPercent the right value is first taken as a
// percentage of maximum and held to [min, max] (maximum is 0 for the
// statuses that have none, so they compare with 0).
int CompareStatus(int32_t value, int32_t maximum, int32_t right, const cCondItem& cond, int32_t min, int32_t max);

// The status condition of a condition record: the right value (constant,
// random, variable or status) is read, then the left variable, status or
// system value is compared with it. The record is not written: a random or
// read right value is drawn anew at every evaluation. 1 when it holds for
// the chara, else 0 (also without g_lpGameValues).
int EvalStatusCondition(const cCondItem& cond, cChara* chara);

// Carries out the status operation of a command (its 18 parameters) for the
// chara that runs it. Without g_lpGameValues nothing changes.
void RunStatusOperation(cChara* chara, const cFlowItem& item);
