/*
 * Drives cAnimSeq with small step tables and checks what it shows update by update, and how it
 * treats end codes, locks, null tables and bad animation numbers. Each table is a list of {value,
 * duration, lock} steps closed by a negative value, and Create takes a null-terminated list of
 * such tables. The tests advance a sequence with Update, then look at the returned values, at the
 * public step and tick, or at the report log that the fixture opens before each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/log.h"
#include "graphics/anim_seq.h"
#include "support/test_support.h"

namespace {

class AnimSeq : public testing::Test {
 protected:
  // dir_ is a member, so it is constructed before this opens the log. Tests read the log back
  // under the same relative name.
  void SetUp() override { InitLog("Report_Game.txt"); }
  ScopedTempDir dir_;
};

// The first entry is the value after one tick, not the one Set left showing: for {1, 1, 0}, {2, 2,
// 0} Set shows 1 and the list starts with 2.
std::vector<int> Updates(cAnimSeq& seq, int frames) {
  std::vector<int> values;
  for (int i = 0; i < frames; ++i) values.push_back(seq.Update());
  return values;
}

TEST_F(AnimSeq, UpdateFollowsTheEndCodesFrameByFrame) {
  // End codes: -1 holds the step before it, -2 goes back to step 0, -3 moves to the animation
  // named in its duration field, and -4 is itself returned to the caller.
  const ANIMSRCSTEP hold[] = {{5, 2, 0}, {6, 2, 0}, {-1, 0, 0}};
  const ANIMSRCSTEP loop[] = {{5, 1, 0}, {-2, 0, 0}};
  // A duration of 0 still shows its step for one update, so the 3 appears once before the loop
  // returns to 1.
  const ANIMSRCSTEP loop3[] = {{1, 1, 0}, {2, 2, 0}, {3, 0, 0}, {-2, 0, 0}};
  // Shows 1 for two ticks, the first of them after Set, then continues in animation 4 (target),
  // whose 9 is held.
  const ANIMSRCSTEP jump[] = {{1, 2, 0}, {-3, 4, 0}};
  const ANIMSRCSTEP target[] = {{9, 3, 0}, {-1, 0, 0}};
  const ANIMSRCSTEP end[] = {{4, 2, 0}, {-4, 0, 0}};
  const ANIMSRCSTEP* const tables[] = {hold, loop, loop3, jump, target, end, nullptr};
  const struct {
    int anim;
    int first;  // the value after Set
    std::vector<int> values;
    int finalAnim;
  } cases[] = {
      {0, 5, {5, 6, 6, 6, 6, 6}, 0}, {1, 5, {5, 5, 5, 5}, 1}, {2, 1, {2, 2, 3, 1, 2, 2, 3, 1}, 2},
      {3, 1, {1, 9, 9, 9, 9, 9}, 4}, {5, 4, {4, -4}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.anim);
    cAnimSeq seq;
    seq.Create(tables);
    ASSERT_EQ(seq.m_Anims.size(), 6u);
    ASSERT_EQ(seq.Set(c.anim, 1), 1);
    EXPECT_EQ(seq.GetValue(), c.first);
    EXPECT_EQ(Updates(seq, static_cast<int>(c.values.size())), c.values);
    EXPECT_EQ(seq.m_nAnim, c.finalAnim);
  }
}

TEST_F(AnimSeq, StepsPastAnEndStepAreReported) {
  // The owner drops a sequence at its end step; one that goes on reads past
  // the table, which the index test reports (element 0 is used).
  const ANIMSRCSTEP end[] = {{4, 1, 0}, {-4, 0, 0}};
  const ANIMSRCSTEP* const tables[] = {end, nullptr};
  cAnimSeq seq;
  seq.Create(tables);
  EXPECT_EQ(seq.Update(), -4);
  // Reaching the end step is normal and leaves no report; only the update after it does.
  EXPECT_EQ(ReadNativeFile("Report_Game.txt").find("err V["), std::string::npos);
  EXPECT_EQ(seq.Update(), 4);
  EXPECT_NE(ReadNativeFile("Report_Game.txt").find("err V[2] ( 2 , 12 )"), std::string::npos);
}

TEST_F(AnimSeq, HoldKeepsTheLastStepWhileTheTickCycles) {
  const ANIMSRCSTEP hold[] = {{5, 2, 0}, {6, 2, 0}, {-1, 0, 0}};
  const ANIMSRCSTEP* const tables[] = {hold, nullptr};
  cAnimSeq seq;
  seq.Create(tables);
  EXPECT_EQ(seq.GetValue(), 5);
  // Ticks go 1, then 0 on step 1, then 1. The fourth update uses up the step's duration of 2,
  // meets -1 and stays on step 1 with the tick back at 0.
  Updates(seq, 3);
  EXPECT_EQ(seq.m_nStep, 1);
  EXPECT_EQ(seq.m_nTick, 1);
  Updates(seq, 1);
  EXPECT_EQ(seq.m_nStep, 1);
  EXPECT_EQ(seq.m_nTick, 0);
}

TEST_F(AnimSeq, LockedStepsRefuseUnforcedChanges) {
  const ANIMSRCSTEP a[] = {{1, 2, 1}, {2, 2, 0}, {-2, 0, 0}};
  const ANIMSRCSTEP b[] = {{7, 1, 0}, {-1, 0, 0}};
  const ANIMSRCSTEP* const tables[] = {a, b, nullptr};
  cAnimSeq seq;
  seq.Create(tables);
  // Step 0 of a has a nonzero lock, and the second argument 0 does not force the change.
  EXPECT_EQ(seq.Set(1, 0), 0);
  EXPECT_EQ(seq.Change(1, 0), 0);
  EXPECT_EQ(seq.m_nAnim, 0);
  EXPECT_EQ(seq.Change(0, 0), 1);  // the current animation: nothing to refuse
  EXPECT_EQ(seq.Change(1, 1), 1);
  EXPECT_EQ(seq.GetValue(), 7);
  EXPECT_EQ(seq.Set(0, 0), 1);  // step 0 of b is not locked

  // Change to the current animation keeps step and tick; Set restarts it.
  Updates(seq, 3);
  EXPECT_EQ(seq.m_nStep, 1);
  EXPECT_EQ(seq.m_nTick, 1);
  EXPECT_EQ(seq.Change(0, 0), 1);
  EXPECT_EQ(seq.m_nStep, 1);
  EXPECT_EQ(seq.m_nTick, 1);
  // Step 1 of a is not locked, so an unforced restart is accepted here.
  EXPECT_EQ(seq.Set(0, 0), 1);
  EXPECT_EQ(seq.m_nStep, 0);
  EXPECT_EQ(seq.m_nTick, 0);
}

TEST_F(AnimSeq, CreateCopiesTerminatorsAndKeepsAllOnNull) {
  // The end step comes first and carries a duration, which must be stored too, since -3 keeps its
  // target in that field.
  const ANIMSRCSTEP only_end[] = {{-4, 3, 0}};
  const ANIMSRCSTEP a[] = {{8, 1, 200}, {-2, 0, 0}};
  const ANIMSRCSTEP* const tables[] = {only_end, a, nullptr};
  cAnimSeq seq;
  EXPECT_EQ(seq.Update(), 0);  // never created
  EXPECT_EQ(seq.GetValue(), 0);
  // Accepted even with no animations; Create must then put the number back to 0.
  EXPECT_EQ(seq.Set(1, 0), 1);
  seq.Create(tables);
  EXPECT_EQ(seq.m_nAnim, 0);
  ASSERT_EQ(seq.m_Anims[0].size(), 1u);
  EXPECT_EQ(seq.m_Anims[0][0].value, -4);
  EXPECT_EQ(seq.m_Anims[0][0].duration, 3);
  ASSERT_EQ(seq.m_Anims[1].size(), 2u);
  EXPECT_EQ(seq.m_Anims[1][0].lock, 200);

  seq.Set(1, 1);
  seq.Update();
  seq.Create(nullptr);
  EXPECT_EQ(seq.m_Anims.size(), 2u);
  EXPECT_EQ(seq.m_nAnim, 1);
  EXPECT_EQ(seq.GetValue(), 8);
}

TEST_F(AnimSeq, BadAnimationNumbersAreReportedAndUseAnimationZero) {
  const ANIMSRCSTEP a[] = {{3, 1, 0}, {-1, 0, 0}};
  const ANIMSRCSTEP* const tables[] = {a, nullptr};
  cAnimSeq seq;
  seq.Create(tables);
  EXPECT_EQ(seq.Set(5, 0), 1);
  EXPECT_EQ(seq.GetValue(), 3);
  EXPECT_NE(ReadNativeFile("Report_Game.txt").find("err V[5] ( 1 , "), std::string::npos);

  // An animation without steps, filled directly, plays nothing.
  cAnimSeq empty;
  empty.m_Anims.resize(1);
  EXPECT_EQ(empty.Update(), 0);
  EXPECT_EQ(empty.Set(0, 0), 1);
}

}  // namespace
