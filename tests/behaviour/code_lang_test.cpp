/*
 * Tests a small assignment language by running one-line statements for a fake chara and comparing
 * what the fake game then holds. A statement goes through RunCode, which reads and writes charas,
 * common and stage variables and system values through g_lpGameValues; the FakeGame member fills
 * that pointer for each test. Results show in three places: the return value (1 or 0), the stored
 * numbers, and the message boxes queued by the platform layer. Boxes and compatibility flags are
 * global, so the fixture resets them around every test.
 */
#include "behaviour/code_lang.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "world/status_ops.h"
#include "foundation/random.h"
#include "foundation/sjis_literal.h"
#include "game_values_fake.h"
#include "platform/msgbox.h"
#include "records/system_data.h"
#include "support/test_support.h"

namespace {

class CodeLang : public testing::Test {
 protected:
  // Sets values that differ from FakeChara's defaults, so a read of the wrong chara gives a wrong
  // number: 40 for the running chara, 70 for the first target, 90 for the hero. Slots 1 and 3 stay
  // null, which makes "tg2" and "tg4" the empty targets.
  void SetUp() override {
    g_SystemData.m_bCompat752 = 0;
    g_SystemData.m_bCompat819 = 0;
    // Discards boxes left by an earlier test, since the first Boxes() call would otherwise report
    // them here.
    platform::TakeShownBoxes();
    me.status[STATUS_MAX_HP] = 50;
    me.hp() = 40;
    me.targets[0] = &first;
    me.targets[2] = &third;
    first.hp() = 70;
    hero.hp() = 90;
    // Only a player-operated chara has its view rebuilt when its sight changes; the side effects
    // test relies on this.
    hero.player = true;
    game.hero = &hero;
  }
  // The flags are globals that outlive the fixture, so a test that sets one must not pass it on to
  // other suites.
  void TearDown() override {
    g_SystemData.m_bCompat752 = 0;
    g_SystemData.m_bCompat819 = 0;
  }

  int Run(const std::string& text) { return RunCode(text, me.self()); }
  // The texts of the boxes shown since the last call.
  static std::vector<std::string> Boxes() {
    std::vector<std::string> texts;
    for (const platform::ShownBox& box : platform::TakeShownBoxes()) {
      EXPECT_EQ(box.caption, "エラー"_sj);
      texts.push_back(box.text);
    }
    return texts;
  }

  ScopedTempDir dir;  // the report log of index errors lands here
  FakeGame game;
  FakeChara me, first, third, hero;
};

using Texts = std::vector<std::string>;

// Statements that assign chara variable 1 of the running chara.
TEST_F(CodeLang, ArithmeticWrapsLikeThirtyTwoBitIntegersAndAssignmentsClamp) {
  // Wrapping happens in the arithmetic and clamping only at the store: 65536 * 65536 wraps to 0
  // and adding 9 gives 9, while 1000000 is cut to 999999 as it is assigned. Spaces separate words,
  // so "v2+1" is a single word and not a sum.
  struct Case {
    const char* statement;
    int32_t want;
  } cases[] = {
      {"v1 = 1 + 2 * 3", 7},
      {"v1 = (1 + 2) * 3", 9},
      {"v1 = 10 - 4 - 3", 3},
      {"v1 = 100 / 10 / 5", 2},
      {"v1 = 7 / -2", -3},
      {"v1 = 7 % -2", 1},
      {"v1 = -7 % 2", -1},
      {"v1 = 2 * 3 % 4", 2},
      {"v1 = v2+1", 0},  // one word, read as a constant
      {"v1 = 12ab", 12},
      {"v1 = abc", 0},
      {"v1 =   5   ", 5},  // runs of spaces
      {"v1 = 2147483647 + 2147483647", -2},
      {"v1 = 65536 * 65536 + 9", 9},
      {"v1 = -2147483648 / -1 + 2147483647", -1},  // INT_MIN / -1 wraps to INT_MIN
      {"v1 = -2147483648 % -1", 0},
      {"v1 = 99999999999 - 2147483646", 1},  // a number past 32 bits saturates
      {"v1 = -99999999999 + 2147483647", -1},
      {"v1 = 1000000", 999999},
      {"v1 = -1000000", -999999},
      {"v1 = ((2 + 3) * (4 - 1)) / 5", 3},
      {"v1 = (1 + 2)*3", 3},  // the group's value becomes part of the word "3*3"
  };
  for (const Case& c : cases) {
    // A value no row expects, so a statement that returns 1 without storing anything still fails
    // the check.
    me.v(1) = 12345;
    EXPECT_EQ(Run(c.statement), 1) << c.statement;
    EXPECT_EQ(me.v(1), c.want) << c.statement;
  }
  EXPECT_EQ(Boxes(), Texts{});
}

TEST_F(CodeLang, ValueOfAStatementIsItsLastOperationOrItsLastWord) {
  EXPECT_EQ(EvaluateTokens("", me.self()), 0);
  EXPECT_EQ(EvaluateTokens("4 9", me.self()), 9);
  EXPECT_EQ(EvaluateTokens("hp", me.self()), 40);
  // The value of an assignment is the clamped number that was stored, not the operand.
  EXPECT_EQ(EvaluateTokens("v1 = 1000000", me.self()), 999999);
  // Groups are replaced by their values from the inside out: 3 + 4 gives 7, 2 * 7 gives 14, and 14
  // - 1 gives 13.
  EXPECT_EQ(ExpandParentheses("(2 * (3 + 4)) - 1", me.self()), 13);
}

TEST_F(CodeLang, StatusesOfEveryObjectAndTheirRanges) {
  struct Case {
    const char* statement;
    FakeChara* chara;
    int status;
    int32_t want;
  } cases[] = {
      {"hp = 99999", &me, STATUS_HP, 50},
      {"hp = -5", &me, STATUS_HP, 0},
      {"my.sp = 7", &me, STATUS_SP, 7},
      {"tg.hp = tg.hp - 20", &first, STATUS_HP, 50},
      {"tg1.def = 3", &first, STATUS_DEFENCE, 3},
      {"tg3.power = -2000000", &third, STATUS_POWER, -999999},
      {"pl.getsc = pl.hp * 2", &hero, STATUS_SCORE, 180},
      {"cid = 300", &me, STATUS_CHARA_ID, 99},
      {"z = 9", &me, STATUS_Z, 7},
      {"mark = 200", &me, STATUS_MARK, 119},
      {"imp = -30", &me, STATUS_IMPACT, -20},
      {"impd = 25", &me, STATUS_IMPACT_DEF, 20},
      {"stop = 500", &me, STATUS_STOP, 200},
      {"def = -1", &me, STATUS_DEFENCE, 0},
      {"msp = 0", &me, STATUS_MAX_SP, 1},
  };
  // The rows share their charas and run in order, so a row that reads a status sees what earlier
  // rows stored. The fake stores some statuses in 8 bits: an unclamped 300 for "cid" would come
  // back as 44, so the 99 shows that the clamp comes before the store.
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.statement), 1) << c.statement;
    EXPECT_EQ(c.chara->status[c.status], c.want) << c.statement;
  }
  EXPECT_EQ(me.stopChanges, 0) << "assigning the stop time leaves the friction";

  EXPECT_EQ(Run("tg2.hp = 0"), 0) << "target 2 is empty";
  EXPECT_EQ(Run("v1 = tg4.v1"), 0);
  EXPECT_EQ(Run("v1 = tg4.5"), 0) << "an empty target fails whatever the word";
  EXPECT_EQ(Boxes(), Texts{}) << "an empty target shows no box";

  for (int n = 1; n <= 8; ++n) {
    std::string statement = "tg.v" + std::to_string(n) + " = " + std::to_string(n * 10);
    EXPECT_EQ(Run(statement), 1);
    EXPECT_EQ(first.v(n), n * 10);
  }
}

TEST_F(CodeLang, AssignmentsBringAboutTheirSideEffects) {
  // The maximum is held at 1 or more, and lowering it pulls the current HP down with it, here from
  // 40 to 1.
  EXPECT_EQ(Run("mhp = 0"), 1);
  EXPECT_EQ(me.status[STATUS_MAX_HP], 1);
  EXPECT_EQ(me.hp(), 1);
  me.hp() = 0;
  EXPECT_EQ(Run("mhp = 30"), 1);
  EXPECT_EQ(me.hp(), 1) << "HP is raised into [1, mhp]";
  me.status[STATUS_SP] = 0;
  EXPECT_EQ(Run("msp = 20"), 1);
  EXPECT_EQ(me.status[STATUS_SP], 1);

  EXPECT_EQ(Run("hp = 0"), 1);
  EXPECT_EQ(game.deathChecks, 0) << "the running chara dies by its own check";
  EXPECT_EQ(Run("tg.hp = 0"), 1);
  EXPECT_EQ(game.deathChecks, 1);

  EXPECT_EQ(Run("sight = 50"), 1);
  EXPECT_EQ(me.status[STATUS_SIGHT], 40);
  EXPECT_EQ(me.sightChanges, 0) << "a computer chara has no view to rebuild";
  EXPECT_EQ(Run("pl.sight = 3"), 1);
  EXPECT_EQ(hero.sightChanges, 1);
}

TEST_F(CodeLang, SystemValues) {
  EXPECT_EQ(Run("scrlx = 999"), 1);
  EXPECT_EQ(game.system[SYSVAL_SCROLL_X], 480);
  EXPECT_EQ(Run("scrly = -999"), 1);
  EXPECT_EQ(game.system[SYSVAL_SCROLL_Y], -480);
  // One entry for each store, in the order of the statements.
  EXPECT_EQ(game.scrollSpeedsApplied, (std::vector<int>{SYSVAL_SCROLL_X, SYSVAL_SCROLL_Y}));
  EXPECT_EQ(Run("time = time + 5000"), 1);
  EXPECT_EQ(game.system[SYSVAL_TIME], 999);
  EXPECT_EQ(Run("sys.score = 1234567"), 1);
  EXPECT_EQ(game.system[SYSVAL_SCORE], 999999);
  EXPECT_EQ(Run("life = 150"), 1);
  EXPECT_EQ(game.system[SYSVAL_LIVES], 99);

  // Infinite lives survive an assignment. Reading them gives 100, or 0 with m_bCompat819 set.
  game.system[SYSVAL_LIVES] = kInfiniteLives;
  EXPECT_EQ(Run("life = 50"), 1);
  EXPECT_EQ(game.system[SYSVAL_LIVES], kInfiniteLives);
  EXPECT_EQ(Run("v1 = life"), 1);
  EXPECT_EQ(me.v(1), 100);
  g_SystemData.m_bCompat819 = 1;
  EXPECT_EQ(Run("v1 = life"), 1);
  EXPECT_EQ(me.v(1), 0);
  EXPECT_EQ(Boxes(), Texts{});
}

TEST_F(CodeLang, VariablesAreWordsStartingWithUpperCaseCOrS) {
  EXPECT_EQ(Run("C10 = 7"), 1);
  EXPECT_EQ(game.common[10], 7);
  // 999 is the last index of the fake's stage table, which has 1000 entries.
  EXPECT_EQ(Run("S999 = C10 * 3"), 1);
  EXPECT_EQ(game.stage[999], 21);
  EXPECT_EQ(Run("Score = 3"), 1) << "any word starting with S";
  EXPECT_EQ(game.stage[0], 3);
  EXPECT_EQ(Run("C = 4"), 1);
  EXPECT_EQ(game.common[0], 4);
  EXPECT_EQ(Run("tg.C2 = 6"), 1) << "variables belong to no chara";
  EXPECT_EQ(game.common[2], 6);
  EXPECT_EQ(Run("C1 = 5000000"), 1);
  EXPECT_EQ(game.common[1], 999999);

  // Lower case names no variable: "c1" is a constant.
  EXPECT_EQ(Run("c1 = 5"), 0);
  EXPECT_EQ(Boxes(), Texts{"代入先が不正です！"_sj});

  // A variable beyond the table is variable 0, through the index test.
  game.common[0] = 0;
  EXPECT_EQ(Run("C5000 = 8"), 1);
  EXPECT_EQ(game.common[0], 8);
  EXPECT_EQ(Run("S-1 = 9"), 1);
  EXPECT_EQ(game.stage[0], 9);
}

TEST_F(CodeLang, RandomNumbersFromRand) {
  // A fixed seed makes every run draw the same numbers, so a failure can be repeated.
  SeedRandom(1234);
  for (int i = 0; i < 50; ++i) {
    ASSERT_EQ(Run("S5 = rand(1, 6)"), 1);
    EXPECT_GE(game.stage[5], 1);
    EXPECT_LE(game.stage[5], 6);
    // Arguments may be expressions, and the bounds may come in descending order: 5 and 1 draw from
    // 1 to 5, then times 10 gives 10 to 50.
    ASSERT_EQ(Run("S6 = rand(6 - 1,(1)) * 10"), 1);
    EXPECT_TRUE(game.stage[6] >= 10 && game.stage[6] <= 50 && game.stage[6] % 10 == 0);
  }
  EXPECT_EQ(Run("S7 = rand(rand(3, 3), 3)"), 1);
  EXPECT_EQ(game.stage[7], 3);
  // This span holds 2^32 values, more than a 32-bit count can express. The drawn number is not
  // checked, only that the statement succeeds.
  EXPECT_EQ(Run("S8 = rand(-2147483648, 2147483647)"), 1) << "the full range";
  EXPECT_EQ(Run("S8 = rand(-2000000000, 2000000000)"), 1);
  EXPECT_EQ(Run("S9 = xrand(1, 2)"), 1) << "not a function: the word reads as a constant";
  EXPECT_EQ(game.stage[9], 0);
  EXPECT_EQ(Boxes(), Texts{});
}

TEST_F(CodeLang, FailedStatementsShowWhyAndKeepEarlierAssignments) {
  struct Case {
    const char* statement;
    Texts boxes;
  } cases[] = {
      {"S5 = rand(1)", {"関数 rand の引数が不正です！"_sj}},
      {"S5 = rand(1, 2, 3)", {"関数 rand の引数が不正です！"_sj}},
      {"S5 = rand()", {"関数 rand の引数が不正です！"_sj}},
      {"C3 = C3 / 0", {"0除算が行われました！(C3 = C3 / 0)"_sj}},
      {"C3 = C3 % (1 - 1)", {"0除算が行われました！(C3 = C3 % 0)"_sj}},
      {"v1 = (1 + 2", {"\")\"が見つかりません！"_sj}},
      {"v1 = rand(1, 2", {"\")\"が見つかりません！"_sj}},
      {"xx.hp = 1", {"オブジェクト \"xx.\" が認識できません！"_sj}},
      {"tg.xx.hp = 1", {"オブジェクト \"xx.\" が認識できません！"_sj}},
      {"sys.hp = 1", {"オブジェクトの設定エラー!"_sj}},
      {"5 = 3", {"代入先が不正です！"_sj}},
      {"v1 = 3 + 4 = 2", {"代入先が不正です！"_sj}},
  };
  for (const Case& c : cases) {
    // Set again for each row, so a store made by a failing statement shows up as a changed 33 or
    // 55.
    game.common[3] = 33;
    game.stage[5] = 55;
    EXPECT_EQ(Run(c.statement), 0) << c.statement;
    EXPECT_EQ(g_bCodeError, 1);
    EXPECT_EQ(Boxes(), c.boxes) << c.statement;
    EXPECT_EQ(game.common[3], 33) << c.statement;
    EXPECT_EQ(game.stage[5], 55) << c.statement;
  }

  // The first "=" assigns before the second fails.
  me.v(2) = 42;
  // Runs left to right: v1 takes 42 from v2, then the second "=" finds a value on its left instead
  // of a place to store.
  EXPECT_EQ(Run("v1 = v2 = 3"), 0);
  EXPECT_EQ(me.v(1), 42);
  EXPECT_EQ(Boxes(), Texts{"代入先が不正です！"_sj});

  // A failed group counts 0 and the statement goes on.
  EXPECT_EQ(Run("v1 = (C3 / 0) + 5"), 0);
  EXPECT_EQ(me.v(1), 5);
  EXPECT_EQ(Run("v1 = rand((1), (2 / 0))"), 0);
  // The failed group counts as 0, so the draw is between 1 and 0.
  EXPECT_TRUE(me.v(1) == 0 || me.v(1) == 1);
  EXPECT_EQ(Boxes(), (Texts{"0除算が行われました！(C3 / 0)"_sj, "0除算が行われました！(2 / 0)"_sj}));

  // An unknown prefix after a word is passed over.
  EXPECT_EQ(Run("v1 = xx.hp"), 1);
  EXPECT_EQ(me.v(1), 40);
  EXPECT_EQ(Boxes(), Texts{});
  // A successful statement leaves the flag at 0 even after failed ones.
  EXPECT_EQ(g_bCodeError, 0);
}

TEST_F(CodeLang, GaugesShowTheRunningCharasChangesOnlyAfterSuccess) {
  EXPECT_EQ(Run("hp = hp - 15"), 1);
  EXPECT_EQ(me.hpGauges, std::vector<int32_t>{-15});
  EXPECT_EQ(Run("sp = sp - 10"), 1);
  EXPECT_EQ(me.spGauges, std::vector<int32_t>{-10});
  EXPECT_EQ(Run("v1 = 3"), 1);
  EXPECT_EQ(Run("tg.hp = 1"), 1);
  EXPECT_EQ(Run("hp = 5 / 0"), 0);
  // The failed group counts as 0, so HP falls from 25 to 1, yet no gauge starts because the
  // statement as a whole failed.
  EXPECT_EQ(Run("hp = 1 + (2 / 0)"), 0);
  EXPECT_EQ(me.hp(), 1) << "the assignment stays";
  EXPECT_EQ(me.hpGauges, std::vector<int32_t>{-15});
  EXPECT_EQ(me.spGauges, std::vector<int32_t>{-10});
  EXPECT_TRUE(first.hpGauges.empty());
  Boxes();
}

TEST_F(CodeLang, OldProjectsKeepTheRightOperandOfEveryOperation) {
  g_SystemData.m_bCompat752 = 1;
  EXPECT_EQ(EvaluateTokens("2 * 3 + 1", me.self()), 4);
  EXPECT_EQ(EvaluateTokens("1 + 2 + 3", me.self()), 5);
  // The assignment then takes the first result, the stale operands after it
  // standing unused.
  EXPECT_EQ(Run("v1 = 2 * 3 + 1"), 1);
  EXPECT_EQ(me.v(1), 6);
  g_SystemData.m_bCompat752 = 0;
  EXPECT_EQ(EvaluateTokens("2 * 3 + 1", me.self()), 7);
}

TEST_F(CodeLang, StrangeTextNeverReadsPastItsEnd) {
  // Shift-JIS words whose trail byte is 0x5C, a lead byte at the very end,
  // and a NUL inside the text.
  EXPECT_EQ(Run("v1 = \x95\x5C"), 1);
  EXPECT_EQ(me.v(1), 0);
  EXPECT_EQ(Run("v1 = 7 \x83\x5C\x83\x5C"), 1);
  EXPECT_EQ(me.v(1), 7);
  EXPECT_EQ(Run("v1 = 3 \x95"), 1);
  // The explicit length of 13 keeps the NUL and the six characters after it in the string; v1
  // stays 5, so the text behind the NUL is not run.
  EXPECT_EQ(Run(std::string("v1 = 5\0v1 = 9", 13)), 1);
  EXPECT_EQ(me.v(1), 5);
  EXPECT_EQ(Run("\x95\x5C.hp = 1"), 0);
  EXPECT_EQ(Boxes(), Texts{"オブジェクト \"表.\" が認識できません！"_sj});

  // Operators without a neighbour meet the index test, which stands the
  // first token in (and asks the window to close); the statement survives.
  me.v(1) = 4;
  EXPECT_EQ(Run("v1 ="), 1);
  // With no right operand the first token, v1 itself, is used, so v1 is assigned its own value.
  EXPECT_EQ(me.v(1), 4);
  EXPECT_EQ(Run("+ 5"), 1);
  EXPECT_EQ(Run("= = ="), 0);

  // Results are ignored here: the loop only requires that each fragment returns without a crash or
  // a read out of bounds.
  for (const char* text : {"", " ", "(", ")", "()", "(((", ")))", "rand(", "rand((", ".", "..", "my.", "tg.", "(  )",
                           "v1 = ()", "rand(,)", "rand(1,)", "- -", "1 . 2"}) {
    Run(text);
  }
  Boxes();

  // Deep nesting is refused instead of running out of stack.
  std::string deep = std::string(5000, '(') + "1" + std::string(5000, ')');
  EXPECT_EQ(Run("v1 = " + deep), 0);
  EXPECT_EQ(Boxes(), Texts{"括弧の入れ子が深すぎます！"_sj});
  // 500 levels must still evaluate, so the nesting limit lies somewhere between 500 and 5000.
  std::string nested = std::string(500, '(') + "7" + std::string(500, ')');
  EXPECT_EQ(Run("v1 = " + nested), 1);
  EXPECT_EQ(me.v(1), 7);
}

TEST_F(CodeLang, WithoutAStageOnlyConstantsWork) {
  // Needs no restoring, as FakeGame's destructor sets the pointer to null anyway.
  g_lpGameValues = nullptr;
  EXPECT_EQ(EvaluateTokens("2 + 3", me.self()), 5);
  EXPECT_EQ(RunCode("v1 = 3", me.self()), 0);
  EXPECT_EQ(RunCode("C1 = 3", nullptr), 0);
  // Without a game the statements fail silently, with 0 and no box.
  EXPECT_EQ(Boxes(), Texts{});
}

}  // namespace
