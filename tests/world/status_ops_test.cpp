/*
 * Checks the arithmetic, the conditions and the operations that read and change chara statuses,
 * variables and system values, against a fake game instead of a running stage. The pure functions
 * pct, ClampStatus and CompareValues are driven by tables of edge cases. The fixture tests fill a
 * condition record or an 18-number operation, run it for the chara me, and then look at the fakes'
 * values and at their counters of side effects. Within a test the state carries over from one call
 * to the next, so the order of the calls matters.
 */
#include "world/status_ops.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>

#include "records/cond.h"
#include "records/flow.h"
#include "behaviour/game_values_fake.h"
#include "records/system_data.h"

namespace {

// One running chara, me, and one target in its first target slot. Object 0 in a condition or
// operation names me, object 1 names target, and objects 2 to 4 name slots that stay empty here.
class StatusOps : public testing::Test {
 protected:
  // gtest builds a new fixture object for each test, so the fakes start fresh, but g_SystemData is
  // global and outlives it. The switch is therefore cleared both here and in TearDown; one test
  // ends with it set.
  void SetUp() override {
    g_SystemData.m_bCompat819 = 0;
    // The maximum and the current HP differ, so a percentage shows which of them it was taken
    // from: 50 % is 100 of the maximum but 75 of the current value.
    target.status[STATUS_MAX_HP] = 200;
    target.hp() = 150;
    me.targets[0] = &target;
  }
  void TearDown() override { g_SystemData.m_bCompat819 = 0; }

  // A status operation: parameters 1-18 by number, the others 0.
  static cFlowItem Op(const std::map<int, int32_t>& params) {
    // Parameter n is stored at index n - 1, so the keys must lie in 1 to 18. Code that edits
    // m_vParam directly has to use the lower index: parameter 18 is m_vParam[17].
    cFlowItem item;
    item.m_vParam = cVector<int32_t>(18, 0);
    for (auto [n, v] : params) item.m_vParam[n - 1] = v;
    return item;
  }

  FakeGame game;
  FakeChara me, target;
};

// pct(x, y) is x percent of y. Halves move away from zero on both sides, and a result beyond int
// is held at its nearer end, as the INT_MAX and INT_MIN rows show.
TEST(StatusArithmetic, PercentagesRoundHalfAwayFromZeroOnAWideProduct) {
  struct Case {
    int32_t x, y, want;
  } cases[] = {
      {50, 30, 15},
      {50, 31, 16},    // 15.5
      {-50, 31, -16},  // -15.5
      {50, -31, -16},
      {49, 31, 15},              // 15.19
      {3000, 999999, 29999970},  // the product leaves 32 bits
      {INT_MAX, INT_MAX, INT_MAX},
      {INT_MIN, INT_MAX, INT_MIN},
      {0, INT_MIN, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(pct(c.x, c.y), c.want) << c.x << " % of " << c.y;
}

// The result must be formed in more than 32 bits before it is held to the range: 65536 * 65536
// would otherwise wrap to 0 and pass as valid. Division truncates toward zero and the remainder
// takes the sign of the dividend, so 7 / -2 is -3 and -7 % 2 is -1.
TEST(StatusArithmetic, OperationsClampIntoTheRangeAndIgnoreDivisionByZero) {
  struct Case {
    int32_t value, operand;
    int op;
    int32_t min, max, want;
  } cases[] = {
      {5, 9, ARRANGE_SET, 0, 99, 9},
      {5, 200, ARRANGE_SET, 0, 99, 99},
      {5, -3, ARRANGE_ADD, 0, 99, 2},
      {5, 9, ARRANGE_SUB, 0, 99, 0},
      {500000, 10, ARRANGE_MUL, -999999, 999999, 999999},
      {-500000, 10, ARRANGE_MUL, -999999, 999999, -999999},
      {-500000, -10, ARRANGE_MUL, -999999, 999999, 999999},
      {65536, 65536, ARRANGE_MUL, -999999, 999999, 999999},    // wraps to 0 in 32 bits
      {100000, 100000, ARRANGE_MUL, -999999, 999999, 999999},  // wraps to a positive value
      {50, 6, ARRANGE_MUL, 0, 99, 99},                         // 300 leaves a byte
      {7, -2, ARRANGE_DIV, -99, 99, -3},
      {7, -2, ARRANGE_MOD, -99, 99, 1},
      {-7, 2, ARRANGE_MOD, -99, 99, -1},
      {42, 0, ARRANGE_DIV, 0, 99, 42},
      {42, 0, ARRANGE_MOD, 0, 99, 42},
      {INT_MIN, -1, ARRANGE_DIV, INT_MIN, INT_MAX, INT_MAX},
      {INT_MIN, -1, ARRANGE_MOD, INT_MIN, INT_MAX, 0},
      {31, 50, ARRANGE_PERCENT, 0, 999999, 16},
      {2147483647, 1, ARRANGE_ADD, -999999, 999999, 999999},
      {150, 1, 9, 0, 99, 99},  // no such operation: the value is only held to the range
  };
  for (const Case& c : cases) {
    // ClampStatus changes its first argument in place, so each case works on a copy.
    int32_t v = c.value;
    ClampStatus(v, c.operand, c.op, c.min, c.max);
    EXPECT_EQ(v, c.want) << c.value << " op " << c.op << " " << c.operand;
  }
  // The return value is the result before the range is applied: 500000 * 10 gives 5000000 although
  // the maximum is 999999. A caller that needs the held value must read the argument.
  int32_t v = 500000;
  EXPECT_EQ(ClampStatus(v, 10, ARRANGE_MUL, 0, 999999), 5000000) << "the value before it is held";
}

// Operators 2 to 5 are the order comparisons: 4 against 4 holds for 2 and 3 but not for 4 and 5.
// Operator 6 asks whether the right value divides the left, and 7 is its opposite. A right value
// of 0 counts as dividing, so 7 against 0 holds for 6 and fails for 7. INT_MIN against -1 needs
// care because that 32-bit division overflows. An unknown operator fails even for equal values.
TEST(StatusArithmetic, Comparisons) {
  struct Case {
    int32_t left, right;
    int op, want;
  } cases[] = {
      {3, 3, 0, 1}, {3, 4, 0, 0}, {3, 4, 1, 1}, {4, 4, 2, 1}, {3, 4, 2, 0},        {4, 4, 3, 1},       {5, 4, 3, 0},
      {5, 4, 4, 1}, {4, 4, 4, 0}, {3, 4, 5, 1}, {4, 4, 5, 0}, {-9, 3, 6, 1},       {9, -3, 6, 1},      {7, 3, 6, 0},
      {7, 0, 6, 1}, {7, 3, 7, 1}, {9, 3, 7, 0}, {7, 0, 7, 0}, {INT_MIN, -1, 6, 1}, {INT_MIN, 2, 6, 1}, {1, 1, 8, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CompareValues(c.left, c.right, c.op), c.want) << c.left << " op " << c.op << " " << c.right;
}

TEST_F(StatusOps, HpPercentageConditionComparesWithThatShareOfTheMaximum) {
  cCondItem cond;
  cond.m_cStatus = STATUS_HP;
  cond.m_cCompare = COMPARE_AT_LEAST;
  cond.m_nValue = 50;
  cond.m_bPercent = 1;
  // 50 % of 30 is 15, so 15 HP is just enough and 14 is not.
  me.status[STATUS_MAX_HP] = 30;
  me.hp() = 15;
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 1);
  me.hp() = 14;
  // The value is put back before every evaluation, so these checks do not depend on the record
  // being left unchanged; the next test covers that.
  cond.m_nValue = 50;
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 0);
  me.status[STATUS_MAX_HP] = 31;  // 15.5 goes to 16
  me.hp() = 15;
  cond.m_nValue = 50;
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 0);
  me.hp() = 16;
  cond.m_nValue = 50;
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 1);

  // Other statuses have no maximum: the percentage is 0.
  cond.m_cStatus = STATUS_DEFENCE;
  cond.m_cCompare = COMPARE_EQUAL;
  cond.m_nValue = 50;
  me.status[STATUS_DEFENCE] = 0;
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 1);
  // So does a variable on the left side.
  cond.m_cLeftSource = 1;
  cond.m_cLeftVarKind = GAMEVAR_STAGE;
  cond.m_sIndex = 7;
  cond.m_nValue = 50;
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 1);
  // Now the variable equals the constant 50, yet the condition fails, because the percentage still
  // turns the right side into 0.
  game.stage[7] = 50;
  cond.m_nValue = 50;
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 0);
}

// The condition is data: evaluating it reads its right value anew from
// its source every time and writes nothing into the record.
TEST_F(StatusOps, RightValuesComeFromEverySourceAndLeaveTheConditionAsItWas) {
  cCondItem cond;
  cond.m_cLeftSource = 1;  // common variable 4 ...
  cond.m_sIndex = 4;
  cond.m_cCompare = COMPARE_EQUAL;
  cond.m_nValue = 7;  // the constant, which no other source reads
  game.common[4] = 120;

  cond.m_cRightSource = RIGHT_STATUS;  // ... against target 1's HP
  cond.m_cRightObject = 1;
  cond.m_cRightStatus = STATUS_HP;
  target.hp() = 120;
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 1);
  target.hp() = 121;
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 0);

  cond.m_cRightSource = RIGHT_VARIABLE;
  cond.m_cRightVarKind = GAMEVAR_STAGE;
  cond.m_sRightIndex = 9;
  game.stage[9] = 120;
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 1);
  cond.m_cRightVarKind = 2;  // no such kind reads 0
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 0);
  // The failure just before could also come from a condition that gives up. With 0 on the left it
  // holds, which shows that the unknown kind really reads as 0.
  game.common[4] = 0;
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 1);

  // A random value between the bounds, in either order, drawn every time.
  cond.m_cRightSource = RIGHT_RANDOM;
  cond.m_nRandMin = 9;
  cond.m_nRandMax = 5;
  cond.m_cCompare = COMPARE_AT_LEAST;
  // The outcome does not depend on the draw: 9 is at least any value from 5 to 9, and 4 is at
  // least none of them. A draw above 9 would break the first check, one below 5 the second.
  for (int i = 0; i < 20; ++i) {
    game.common[4] = 9;
    EXPECT_EQ(EvalStatusCondition(cond, me.self()), 1);
    game.common[4] = 4;
    EXPECT_EQ(EvalStatusCondition(cond, me.self()), 0);
  }
  cond.m_cCompare = COMPARE_EQUAL;
  game.common[4] = 120;

  // A chara variable of the chara itself (an object beyond the table).
  cond.m_cRightSource = RIGHT_STATUS;
  cond.m_cRightObject = 9;
  cond.m_cRightStatus = STATUS_VAR;
  // m_sRightIndex serves both as the index of a game variable and as the number of a chara
  // variable, so the 9 used for the stage variable has to be replaced.
  cond.m_sRightIndex = 3;
  me.v(3) = 120;
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 1);
  // A status beyond the table reads 0.
  cond.m_cRightStatus = 15;
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 0);
  game.common[4] = 0;
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 1);
  EXPECT_EQ(cond.m_nValue, 7);
}

// A right value that cannot be read is different from one that reads as 0: the condition fails
// whatever its comparison, and an operation leaves its destination alone.
TEST_F(StatusOps, RightValuesThatNameNothingFailTheConditionAndStopTheOperation) {
  game.common[1] = 5;
  cCondItem cond;
  cond.m_cLeftSource = 1;
  cond.m_sIndex = 1;
  cond.m_cCompare = COMPARE_NOT_EQUAL;  // holds for any value read but 5
  cond.m_nValue = 77;
  cond.m_cRightSource = RIGHT_STATUS;
  cond.m_cRightObject = 2;  // target 2 is empty
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 0);
  EXPECT_EQ(cond.m_nValue, 77) << "nothing was read";
  cond.m_cRightObject = 0;
  cond.m_cRightStatus = STATUS_SIGHT;  // of a computer chara
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 0);
  me.player = true;
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 1);

  // Parameter 1 makes a variable the destination and parameter 3 is its number; 7, 13 and 14
  // choose the source, object and status of the right value. Target 3 is empty, so variable 1
  // keeps its 5.
  RunStatusOperation(me.self(), Op({{1, 1}, {3, 1}, {7, RIGHT_STATUS}, {13, 3}, {14, STATUS_HP}}));
  EXPECT_EQ(game.common[1], 5);
  target.player = false;
  RunStatusOperation(me.self(), Op({{1, 1}, {3, 1}, {7, RIGHT_STATUS}, {13, 1}, {14, STATUS_SIGHT}}));
  EXPECT_EQ(game.common[1], 5);
  // The same operation with a readable status stores 150. Parameter 6 is left at 0, which sets the
  // value; adding would give 155.
  RunStatusOperation(me.self(), Op({{1, 1}, {3, 1}, {7, RIGHT_STATUS}, {13, 1}, {14, STATUS_HP}}));
  EXPECT_EQ(game.common[1], 150);
}

// Reading this status has a side effect on the chara that is read, not on the one running the
// condition. The results are ignored here, since only the counters matter.
TEST_F(StatusOps, ReadingTheStopTendencyRecomputesFriction) {
  cCondItem cond;
  cond.m_cLeftSource = 1;
  cond.m_cRightSource = RIGHT_STATUS;
  cond.m_cRightObject = 1;
  cond.m_cRightStatus = STATUS_STOP;
  EvalStatusCondition(cond, me.self());
  EXPECT_EQ(target.stopChanges, 1);
  EXPECT_EQ(me.stopChanges, 0);
  cond.m_cRightStatus = STATUS_DEFENCE;
  EvalStatusCondition(cond, me.self());
  EXPECT_EQ(target.stopChanges, 1);
}

TEST_F(StatusOps, SystemValuesInConditions) {
  cCondItem cond;
  cond.m_cObject = kObjectSystem;
  cond.m_cStatus = SYSVAL_TIME;
  cond.m_cCompare = COMPARE_EQUAL;
  cond.m_nValue = 999;
  game.timeLimit = false;
  game.system[SYSVAL_TIME] = 999;
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 1) << "the left side reads the seconds left";

  // As a right value the time is 0 without a time limit.
  cond.m_cLeftSource = 1;
  cond.m_sIndex = 2;
  cond.m_cRightSource = RIGHT_STATUS;
  cond.m_cRightObject = kObjectSystem;
  cond.m_cRightStatus = SYSVAL_TIME;
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 1);
  // With a limit the right side reads 999 while the variable is still 0, so equality fails.
  game.timeLimit = true;
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 0);

  // Unlimited lives count as 100, or fail under the switch of old projects.
  cond = cCondItem();
  cond.m_cObject = kObjectSystem;
  cond.m_cStatus = SYSVAL_LIVES;
  cond.m_cCompare = COMPARE_EQUAL;
  cond.m_nValue = 100;
  game.system[SYSVAL_LIVES] = kInfiniteLives;
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 1);
  g_SystemData.m_bCompat819 = 1;
  cond.m_cCompare = COMPARE_NOT_EQUAL;
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 0);
  // As a right value they read 0 under that switch.
  cond.m_cLeftSource = 1;
  cond.m_cCompare = COMPARE_EQUAL;
  cond.m_cRightSource = RIGHT_STATUS;
  cond.m_cRightObject = kObjectSystem;
  cond.m_cRightStatus = SYSVAL_LIVES;
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 1);

  cond = cCondItem();
  cond.m_cObject = kObjectSystem;
  // An unknown system value makes the condition fail, whereas an unknown chara status on the left,
  // checked next, makes it hold even for an equality with 12345.
  cond.m_cStatus = 5;
  cond.m_cCompare = COMPARE_NOT_EQUAL;
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 0) << "no such system value";
  cond.m_cObject = 0;
  cond.m_cStatus = 15;
  cond.m_cCompare = COMPARE_EQUAL;
  cond.m_nValue = 12345;
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 1) << "no such status holds";
  // The status is still the unknown 15, which held for object 0, so the empty target takes
  // precedence over it.
  cond.m_cObject = 4;
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 0) << "target 4 is empty";
  cond.m_cObject = 0;
  // With object 0 again the record would hold; a left source that is neither 0 nor 1 makes it
  // fail.
  cond.m_cLeftSource = 2;
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 0);
  // Source 0 restores the record that held above, so the failure comes from the null pointer
  // alone.
  g_lpGameValues = nullptr;
  cond.m_cLeftSource = 0;
  EXPECT_EQ(EvalStatusCondition(cond, me.self()), 0) << "no stage is played";
}

TEST_F(StatusOps, HpOperationsGoThroughChangeHpAndRespectInvincibilityWhenAsked) {
  target.invincible = true;
  // Parameters 4 to 6 give the object, status and operator, and 8 the constant. Parameter 18 asks
  // for invincibility to be respected; the operation then stops before any HP change is recorded.
  const cFlowItem minus30 = Op({{4, 1}, {5, STATUS_HP}, {6, ARRANGE_SUB}, {8, 30}, {17, 1}, {18, 1}});
  RunStatusOperation(me.self(), minus30);
  EXPECT_EQ(target.hp(), 150);
  EXPECT_TRUE(target.hpChanges.empty());

  cFlowItem forced = minus30;
  // This index is parameter 18. Parameter 17 stays 1, and the gauge is expected to receive the
  // same -30 as the HP.
  forced.m_vParam[17] = 0;
  RunStatusOperation(me.self(), forced);
  EXPECT_EQ(target.hp(), 120);
  EXPECT_EQ(target.hpChanges, std::vector<int32_t>{-30});
  EXPECT_EQ(target.hpGauges, std::vector<int32_t>{-30});
  EXPECT_EQ(game.deathChecks, 0);

  // Percentages of the maximum (mode 1) and of the current value (mode 2).
  RunStatusOperation(me.self(), Op({{4, 1}, {5, STATUS_HP}, {6, ARRANGE_SET}, {8, 25}, {16, 1}}));
  EXPECT_EQ(target.hp(), 50);
  RunStatusOperation(me.self(), Op({{4, 1}, {5, STATUS_HP}, {6, ARRANGE_SUB}, {8, 50}, {16, 2}}));
  EXPECT_EQ(target.hp(), 25);
  RunStatusOperation(me.self(), Op({{4, 1}, {5, STATUS_HP}, {6, ARRANGE_SET}, {8, 0}}));
  EXPECT_EQ(target.hp(), 0);
  EXPECT_EQ(game.deathChecks, 1) << "another chara reached 0";

  me.hp() = 10;
  // Parameter 4 is left at 0, so the operation acts on the running chara.
  RunStatusOperation(me.self(), Op({{5, STATUS_HP}, {6, ARRANGE_SUB}, {8, 10}}));
  EXPECT_EQ(me.hp(), 0);
  EXPECT_EQ(game.deathChecks, 1) << "the running chara is checked by its own flow";

  RunStatusOperation(me.self(), Op({{5, STATUS_SP}, {6, ARRANGE_ADD}, {8, 50}, {16, 1}, {17, 1}}));
  EXPECT_EQ(me.spChanges, std::vector<int32_t>{25}) << "50 % of 50, from 50 up";
  EXPECT_EQ(me.spGauges, std::vector<int32_t>{25});
}

TEST_F(StatusOps, MaximumHpOfAnotherCharaAtZeroKillsIt) {
  RunStatusOperation(me.self(), Op({{4, 1}, {5, STATUS_MAX_HP}, {6, ARRANGE_SET}, {8, 0}}));
  EXPECT_EQ(target.status[STATUS_MAX_HP], 0);
  EXPECT_EQ(target.hp(), 0);
  EXPECT_EQ(game.deathChecks, 1);

  // 40 % of 50 is 20, and the current SP is pulled down to the new maximum. Raising a maximum, as
  // the HP call below does, leaves the current value where it was.
  RunStatusOperation(me.self(), Op({{5, STATUS_MAX_SP}, {6, ARRANGE_PERCENT}, {8, 40}}));
  EXPECT_EQ(me.status[STATUS_MAX_SP], 20);
  EXPECT_EQ(me.status[STATUS_SP], 20);
  RunStatusOperation(me.self(), Op({{5, STATUS_MAX_HP}, {6, ARRANGE_ADD}, {8, 10}, {15, 1}}));
  EXPECT_EQ(me.status[STATUS_MAX_HP], 110) << "10 % of 100 added";
  EXPECT_EQ(me.hp(), 100);
}

// The operand can be far wider than the status, so the range must be applied before the value is
// stored: 50 * 6 is 300, which would become 44 in a byte instead of 99.
TEST_F(StatusOps, SmallStatusesHoldToTheirRangesAndTriggerTheirSideEffects) {
  struct Case {
    int status;
    int op;
    int32_t operand, start, want;
  } cases[] = {
      {STATUS_CHARA_ID, ARRANGE_ADD, 300, 10, 99},
      {STATUS_CHARA_ID, ARRANGE_MUL, 6, 50, 99},
      {STATUS_Z, ARRANGE_SET, 8, 0, 7},
      {STATUS_MARK, ARRANGE_ADD, 70000, 0, 119},
      {STATUS_IMPACT, ARRANGE_SUB, 100, 0, -20},
      {STATUS_IMPACT_DEF, ARRANGE_SUB, 1, 0, 0},
      {STATUS_POWER, ARRANGE_SUB, 2000000, 0, -999999},
      {STATUS_DEFENCE, ARRANGE_SUB, 5, 3, 0},
      {STATUS_STOP, ARRANGE_MUL, 3, 100, 200},
      {STATUS_SCORE, ARRANGE_DIV, 0, 77, 77},
  };
  for (const Case& c : cases) {
    me.status[c.status] = c.start;
    RunStatusOperation(me.self(), Op({{5, c.status}, {6, c.op}, {8, c.operand}}));
    EXPECT_EQ(me.status[c.status], c.want) << "status " << c.status;
  }
  // Of all the rows only the one for STATUS_STOP may trigger the recomputation.
  EXPECT_EQ(me.stopChanges, 1);

  // Sight changes only for a player-operated chara, and rebuilds its view.
  me.status[STATUS_SIGHT] = 10;
  RunStatusOperation(me.self(), Op({{5, STATUS_SIGHT}, {6, ARRANGE_ADD}, {8, 50}}));
  EXPECT_EQ(me.status[STATUS_SIGHT], 10);
  EXPECT_EQ(me.sightChanges, 0);
  me.player = true;
  // 10 + 50 is 60, held to the upper limit of 40.
  RunStatusOperation(me.self(), Op({{5, STATUS_SIGHT}, {6, ARRANGE_ADD}, {8, 50}}));
  EXPECT_EQ(me.status[STATUS_SIGHT], 40);
  EXPECT_EQ(me.sightChanges, 1);

  // Chara variable p3 of target 1, as a percentage of its value.
  target.v(5) = 80;
  // 25 % of 80 is 20, which leaves 60.
  RunStatusOperation(me.self(), Op({{3, 5}, {4, 1}, {5, STATUS_VAR}, {6, ARRANGE_SUB}, {8, 25}, {15, 1}}));
  EXPECT_EQ(target.v(5), 60);
}

TEST_F(StatusOps, VariableAndSystemOperations) {
  game.stage[3] = 200;
  // Parameter 15 makes the operand a percentage of the destination's own value: 50 % of 200 is
  // 100, added to 200.
  RunStatusOperation(me.self(), Op({{1, 1}, {2, GAMEVAR_STAGE}, {3, 3}, {6, ARRANGE_ADD}, {8, 50}, {15, 1}}));
  EXPECT_EQ(game.stage[3], 300);
  RunStatusOperation(
      me.self(),
      Op({{1, 1}, {2, GAMEVAR_COMMON}, {3, 3}, {6, ARRANGE_SET}, {7, RIGHT_VARIABLE}, {11, GAMEVAR_STAGE}, {12, 3}}));
  EXPECT_EQ(game.common[3], 300);
  // As a destination an unknown kind changes nothing, while as the right value of a condition it
  // reads 0.
  RunStatusOperation(me.self(), Op({{1, 1}, {2, 2}, {3, 3}, {8, 1}}));
  EXPECT_EQ(game.common[3], 300) << "no such variable kind";

  // Unlimited lives stay unlimited; counted ones stop at 99.
  game.system[SYSVAL_LIVES] = kInfiniteLives;
  const cFlowItem minusLife = Op({{4, kObjectSystem}, {5, SYSVAL_LIVES}, {6, ARRANGE_SUB}, {8, 1}});
  RunStatusOperation(me.self(), minusLife);
  EXPECT_EQ(game.system[SYSVAL_LIVES], kInfiniteLives);
  game.system[SYSVAL_LIVES] = 3;
  RunStatusOperation(me.self(), minusLife);
  EXPECT_EQ(game.system[SYSVAL_LIVES], 2);
  RunStatusOperation(me.self(), Op({{4, kObjectSystem}, {5, SYSVAL_LIVES}, {6, ARRANGE_ADD}, {8, 500}}));
  EXPECT_EQ(game.system[SYSVAL_LIVES], 99);

  // The speed is held at -480 and then applied to the scroll. The list holds this one entry, so
  // the operations on lives before it applied no scroll speed.
  RunStatusOperation(me.self(), Op({{4, kObjectSystem}, {5, SYSVAL_SCROLL_Y}, {6, ARRANGE_SET}, {8, -999}}));
  EXPECT_EQ(game.system[SYSVAL_SCROLL_Y], -480);
  EXPECT_EQ(game.scrollSpeedsApplied, std::vector<int>{SYSVAL_SCROLL_Y});
  game.system[SYSVAL_SCORE] = 1000;
  RunStatusOperation(me.self(), Op({{4, kObjectSystem}, {5, SYSVAL_SCORE}, {6, ARRANGE_ADD}, {8, 10}, {15, 1}}));
  EXPECT_EQ(game.system[SYSVAL_SCORE], 1100);

  // Objects beyond the system name nothing.
  me.status[STATUS_DEFENCE] = 5;
  // Unlike the right side of a condition, where an object beyond the table falls back to the chara
  // itself, an operation does nothing for it.
  RunStatusOperation(me.self(), Op({{4, 6}, {5, STATUS_DEFENCE}, {8, 9}}));
  EXPECT_EQ(me.status[STATUS_DEFENCE], 5);
  // Without game values even a change to the chara's own status is dropped.
  g_lpGameValues = nullptr;
  RunStatusOperation(me.self(), Op({{5, STATUS_DEFENCE}, {8, 9}}));
  EXPECT_EQ(me.status[STATUS_DEFENCE], 5);
}

}  // namespace
