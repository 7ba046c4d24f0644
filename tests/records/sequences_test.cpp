/*
 * Checks how the loaded animations and effects are turned into the tables and forms used at run
 * time. The tests put definitions into the global database, run a builder and read the global
 * results. Animations become lists of steps with a value, a duration in frames and a lock, ended
 * by a negative value; effects become a forward form and a reversed one, the latter made from a
 * second, rewritten copy of the definitions. As all of this state is global, the fixture resets
 * the database before and after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/anim_seq.h"
#include "record_bytes.h"
#include "records/database.h"
#include "records/sequences.h"

namespace {

// Every test starts from the default database and ends by restoring it.
class RunTimeForms : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    Reset();
  }
  void TearDown() override {
    Reset();
    RecordTest::TearDown();
  }
  // The reversed copies are cleared separately here, so no entry from an earlier test is left in
  // them.
  static void Reset() {
    g_Database.ResetToDefaults();
    g_Database.m_CharaEffectsRev.clear();
    g_Database.m_ScrEffectsRev.clear();
  }
  // Flattens the steps into {value, duration, lock} rows, so a whole table can be compared with
  // one expectation.
  static std::vector<std::vector<int>> Steps(const AnimSteps& steps) {
    std::vector<std::vector<int>> out;
    for (const ANIMSTEP& s : steps) out.push_back({s.value, s.duration, s.lock});
    return out;
  }
};

using Table = std::vector<std::vector<int>>;

// Builds an animation from rows of {cell, duration, lock}. The frames are cleared first, so an
// empty table gives an animation without frames whatever the default holds.
cAnime Anime(const Table& frames) {
  cAnime anime;
  anime.m_Frames.clear();
  for (const auto& f : frames) {
    cAnimeFrame frame;
    frame.m_nCell = f[0];
    frame.m_nDuration = f[1];
    frame.m_bLock = f[2];
    anime.m_Frames.push_back(frame);
  }
  return anime;
}

// Does the same for effects, whose rows have no lock.
cEffectDef Effect(const Table& frames) {
  cEffectDef effect;
  effect.m_Frames.clear();
  for (const auto& f : frames) {
    cEffectFrame frame;
    frame.m_nCell = f[0];
    frame.m_nDuration = f[1];
    effect.m_Frames.push_back(frame);
  }
  return effect;
}

TEST_F(RunTimeForms, AnimeStepTables) {
  g_Database.m_Animes = {Anime({{7, 5, 0}, {8, 5, 0}}), Anime({{3, 2, 0}, {4, 1, 1}, {5, 3, 0}}), Anime({}),
                         Anime({{1, 1, 0}})};
  // Starts with 9 entries to show that the builder sets the size itself: 4 animations leave 4
  // entries.
  AnimTable out(9);
  BuildAnimeSequences(out);
  ASSERT_EQ(out.size(), 4u);
  // Entry 0 is built differently from the others: its frames get duration 0 and a lock, and the
  // list ends with -2 instead of -4.
  EXPECT_EQ(Steps(out[0]), (Table{{7, 0, 1}, {8, 0, 1}, {-2, 0, 1}}));
  // Durations are multiplied by 6, so 2, 1 and 3 become 12, 6 and 18. The lock of the second frame
  // carries over to the third, though that frame has none, and the end step is unlocked.
  EXPECT_EQ(Steps(out[1]), (Table{{3, 12, 0}, {4, 6, 1}, {5, 18, 1}, {-4, 0, 0}}));
  EXPECT_EQ(Steps(out[2]), (Table{{-4, 0, 0}}));
  EXPECT_EQ(Steps(out[3]), (Table{{1, 6, 0}, {-4, 0, 0}}));
}

TEST_F(RunTimeForms, EffectStepTables) {
  g_Database.m_Effects = {Effect({{4, 9}}), Effect({}), Effect({{0, 1}, {1, 1}, {2, 2}})};
  AnimTable out;
  BuildEffectSequences(out);
  ASSERT_EQ(out.size(), 3u);
  // Entry 0 again has no duration: the stored 9 is dropped.
  EXPECT_EQ(Steps(out[0]), (Table{{4, 0, 1}, {-2, 0, 1}}));
  EXPECT_EQ(Steps(out[1]), (Table{{-4, 0, 0}}));
  EXPECT_EQ(Steps(out[2]), (Table{{0, 6, 0}, {1, 6, 0}, {2, 12, 0}, {-4, 0, 0}}));
}

TEST_F(RunTimeForms, BuiltTablePlaysOnceAndEnds) {
  g_Database.m_Animes.push_back(Anime({{3, 1, 0}, {4, 1, 1}}));
  BuildRunTimeForms();
  cAnimSeq seq;
  // The animation added above has index 2, behind the two that the default database holds.
  seq.m_Anims.push_back(g_AnimeSequences[2]);
  ASSERT_EQ(seq.Set(0, 1), 1);
  std::vector<int> values;
  for (int i = 0; i < 12; ++i) values.push_back(seq.Update());
  // Each step lasts 6 frames, but the first shows just five times in the updates after Set; the
  // second shows six times and the end value follows.
  EXPECT_EQ(values, (std::vector<int>{3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, -4}));
  EXPECT_EQ(seq.Set(0, 0), 1);  // the end step is not locked
}

// Fills the parameters in the order time, start, end, with 7 in the fourth place. Kinds without a
// start and end read the second and third differently, as blink does with its interval.
cCharaEffectDef CharaEffect(int kind, int time, int start, int end) {
  cCharaEffectDef def;
  def.m_nKind = kind;
  def.m_Params[0] = time;
  def.m_Params[1] = start;
  def.m_Params[2] = end;
  def.m_Params[3] = 7;
  return def;
}

TEST_F(RunTimeForms, CharaEffectFormsForwardAndReversed) {
  // The five entries are kind 0, a blink, a move from 0 to 30, an effect whose start equals its
  // end, and a kind outside the table.
  g_Database.m_CharaEffects = {CharaEffect(0, 5, 1, 2), CharaEffect(6, 10, 2, 0), CharaEffect(1, 5, 0, 30),
                               CharaEffect(11, 4, 32, 32), CharaEffect(17, 5, 0, 30)};
  BuildRunTimeForms();
  ASSERT_EQ(g_CharaEffectFormsFwd.size(), 5u);
  ASSERT_EQ(g_CharaEffectFormsRev.size(), 5u);

  const CharaEffectForm& fwd = g_CharaEffectFormsFwd[2];
  const CharaEffectForm& rev = g_CharaEffectFormsRev[2];
  EXPECT_EQ(fwd.nNumber, 2);
  // The forms hold pointers into the database's lists, so they have to be rebuilt when those lists
  // are replaced or resized.
  EXPECT_EQ(fwd.lpDef, &g_Database.m_CharaEffects[2]);
  EXPECT_EQ(rev.lpDef, &g_Database.m_CharaEffectsRev[2]);
  EXPECT_EQ(fwd.nStart, 0);
  EXPECT_EQ(fwd.nEnd, 30);
  EXPECT_DOUBLE_EQ(fwd.dValue, 0.0);
  EXPECT_DOUBLE_EQ(fwd.dStep, 1.0);  // 30 pixels in 5 tenths = 30 frames
  EXPECT_EQ(fwd.nDuration, 5);
  EXPECT_EQ(rev.nStart, 30);
  EXPECT_EQ(rev.nEnd, 0);
  EXPECT_DOUBLE_EQ(rev.dValue, 30.0);
  // The step stays positive in reverse as well; the direction shows in start 30 and end 0.
  EXPECT_DOUBLE_EQ(rev.dStep, 1.0);
  // The copy is rewritten, the loaded list is not.
  EXPECT_EQ(g_Database.m_CharaEffectsRev[2].m_Params[1], 30);
  EXPECT_EQ(g_Database.m_CharaEffectsRev[2].m_Params[2], 0);
  EXPECT_EQ(g_Database.m_CharaEffects[2].m_Params[1], 0);
  EXPECT_EQ(g_Database.m_CharaEffects[2].m_Params[2], 30);

  // Blink counts its time; equal start and end count the time too.
  EXPECT_EQ(g_CharaEffectFormsFwd[1].nStart, 0);
  EXPECT_EQ(g_CharaEffectFormsFwd[1].nEnd, 10);
  // A time of 10 tenths is 60 frames, and counting to 10 in 60 frames gives 1/6 per frame.
  EXPECT_DOUBLE_EQ(g_CharaEffectFormsFwd[1].dStep, 1.0 / 6.0);
  EXPECT_EQ(g_CharaEffectFormsRev[1].nEnd, 10);
  // Blink keeps its interval (parameter 2) in the reversed copy: it has no
  // start and end to exchange.
  EXPECT_EQ(g_Database.m_CharaEffectsRev[1].m_Params[1], 2);
  EXPECT_EQ(g_Database.m_CharaEffectsRev[1].m_Params[2], 0);
  EXPECT_EQ(g_CharaEffectFormsFwd[3].nStart, g_CharaEffectFormsFwd[3].nEnd);
  EXPECT_DOUBLE_EQ(g_CharaEffectFormsFwd[3].dStep, 1.0 / 6.0);
  // Kind 0 and kinds outside the table change nothing and exchange nothing;
  // they count their time like a form whose start equals its end.
  for (int i : {0, 4}) {
    EXPECT_EQ(g_CharaEffectFormsRev[i].nNumber, i);
    EXPECT_DOUBLE_EQ(g_CharaEffectFormsRev[i].dStep, 1.0 / 6.0);
    EXPECT_EQ(g_CharaEffectFormsRev[i].nStart, 0);
    EXPECT_EQ(g_CharaEffectFormsRev[i].nEnd, 0);
  }
  EXPECT_EQ(g_Database.m_CharaEffectsRev[4].m_Params[1], 0);

  // A second build copies afresh: the reversed values are exchanged once.
  BuildRunTimeForms();
  // Exchanging an already reversed copy again would bring the start back to 0.
  EXPECT_EQ(g_CharaEffectFormsRev[2].nStart, 30);
  EXPECT_EQ(g_Database.m_CharaEffectsRev[2].m_Params[1], 30);
}

TEST_F(RunTimeForms, ScreenEffectFormsForwardAndReversed) {
  cScrEffectDef move, wave, shake, zero_time;
  move.m_nKind = 1;
  // The first parameter is the time; a move's start point (1, 2) and end point (3, 4) follow.
  const int moveParams[5] = {10, 1, 2, 3, 4};
  std::copy(moveParams, moveParams + 5, move.m_Params);
  wave.m_nKind = 6;
  // The wave runs from 0 to 600, and its last two parameters stay as they are when reversed.
  const int waveParams[5] = {10, 0, 600, 4, 8};
  std::copy(waveParams, waveParams + 5, wave.m_Params);
  shake.m_nKind = 2;
  const int shakeParams[5] = {10, 4, 9, 0, 0};
  std::copy(shakeParams, shakeParams + 5, shake.m_Params);
  zero_time.m_nKind = 11;
  const int zeroParams[5] = {0, 640, 1280, 0, 0};
  std::copy(zeroParams, zeroParams + 5, zero_time.m_Params);
  g_Database.m_ScrEffects = {cScrEffectDef(), move, wave, shake, zero_time};
  // Applied to the list before the forms are built from it.
  g_Database.FixFirstEffectEntries();
  BuildRunTimeForms();
  ASSERT_EQ(g_ScrEffectFormsFwd.size(), 5u);

  // A move swaps its points in the copy and runs a counter from the start point.
  const cScrEffectDef& moveRev = g_Database.m_ScrEffectsRev[1];
  // The time stays first while the two points trade places.
  EXPECT_EQ(std::vector<int>(moveRev.m_Params, moveRev.m_Params + 5), (std::vector<int>{10, 3, 4, 1, 2}));
  EXPECT_EQ(g_ScrEffectFormsRev[1].nParam1, 3);
  EXPECT_EQ(g_ScrEffectFormsRev[1].nParam2, 4);
  EXPECT_EQ(g_ScrEffectFormsFwd[1].nParam1, 1);
  EXPECT_EQ(g_ScrEffectFormsFwd[1].bCounterMode, 1);
  EXPECT_DOUBLE_EQ(g_ScrEffectFormsFwd[1].dStep, 1.0 / 6.0);

  EXPECT_EQ(g_ScrEffectFormsRev[2].nStart, 600);
  EXPECT_EQ(g_ScrEffectFormsRev[2].nEnd, 0);
  // Which parameter fills nParam2 depends on the kind: the fifth for this wave, the third for the
  // move and the shake.
  EXPECT_EQ(g_ScrEffectFormsRev[2].nParam2, 8);
  // The distance of 600 over 10 tenths, or 60 frames, gives 10 per frame.
  EXPECT_DOUBLE_EQ(g_ScrEffectFormsRev[2].dStep, 10.0);
  EXPECT_EQ(g_ScrEffectFormsRev[2].bCounterMode, 0);
  // A shake has no direction: its copy keeps width and count.
  EXPECT_EQ(g_Database.m_ScrEffectsRev[3].m_Params[1], 4);
  EXPECT_EQ(g_ScrEffectFormsRev[3].nParam2, 9);
  // A time of 0 covers the distance in one frame.
  EXPECT_DOUBLE_EQ(g_ScrEffectFormsFwd[4].dStep, 640.0);
  EXPECT_EQ(g_ScrEffectFormsFwd[0].lpDef, &g_Database.m_ScrEffects[0]);
}

}  // namespace
