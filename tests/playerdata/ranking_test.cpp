/*
 * Checks how a ranking table places and drops entries, how the tables are written to and read from
 * bytes, which file belongs to a play mode and stage, and which result lines are shown. The order
 * and layout tests use local tables and in-memory bytes through Saved and LoadFrom. The file test
 * goes through LoadRanking and SaveRanking on g_Ranking, inside the user_data folders the fixture
 * has made. The last two tests set g_SystemData by hand. The fixture resets these globals before
 * and after each test, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include "app/app.h"
#include "playerdata/player_data_fixture.h"

namespace {

using RankingTest = PlayerDataTest;

// A table of the given order whose first entries hold values.
cRankingTable Table(int higherFirst, std::initializer_list<int> values) {
  // The entries are filled by index with no sorting, so values must come in rank order and number
  // at most 20, the size of a new table.
  cRankingTable table;
  table.m_bHigherFirst = higherFirst;
  size_t i = 0;
  for (int v : values) {
    table.m_Entries[i].m_bUsed = 1;
    table.m_Entries[i].m_strName = "n" + std::to_string(i);
    table.m_Entries[i].m_nScore = v;
    ++i;
  }
  return table;
}

// Keeps the table's own order, so comparing the result checks the ranking order as well as the
// values.
std::vector<int> UsedValues(const cRankingTable& table) {
  std::vector<int> out;
  for (const cRankingEntry& e : table.m_Entries)
    if (e.m_bUsed) out.push_back(e.m_nScore);
  return out;
}

TEST_F(RankingTest, PlacesAndInsertion) {
  // place is counted from zero and is what FindRank gives before the insertion; after is the used
  // part of the table once the value is in.
  struct Case {
    int higherFirst;
    std::initializer_list<int> before;
    int value, place;
    std::vector<int> after;
  };
  const Case cases[] = {
      {1, {100, 50}, 50, 2, {100, 50, 50}},  // an equal value ranks after
      {1, {100, 50}, 100, 1, {100, 100, 50}},   {1, {100, 50}, 101, 0, {101, 100, 50}},   {1, {}, -5, 0, {-5}},
      {0, {300, 500}, 400, 1, {300, 400, 500}},                                            // clear times: lower first
      {0, {300, 500}, 300, 1, {300, 300, 500}}, {0, {300, 500}, 900, 2, {300, 500, 900}},  // an entry without a result
                                                                                           // is a place
  };
  for (const Case& c : cases) {
    cRankingTable table = Table(c.higherFirst, c.before);
    // FindRank must be asked first: once the value is in, the same question gives the place behind
    // it. For 50 in {100, 50} that would be 3 instead of 2.
    EXPECT_EQ(table.FindRank(c.value), c.place) << c.value;
    table.Insert("new", c.value);
    EXPECT_EQ(UsedValues(table), c.after) << c.value;
    // An insertion pushes later entries down and never lengthens the table.
    EXPECT_EQ(table.m_Entries.size(), 20u);
    EXPECT_EQ(table.m_Entries[c.place].m_strName, "new");
  }

  // A full table that the value beats nowhere stays as it is.
  cRankingTable full =
      Table(1, {200, 190, 180, 170, 160, 150, 140, 130, 120, 110, 100, 90, 80, 70, 60, 50, 40, 30, 20, 10});
  // A value that only ties with the last entry of a full table is out too: 10 ranks after the 10
  // in place 19, and there is no place 20.
  EXPECT_EQ(full.FindRank(5), -1);
  EXPECT_EQ(full.FindRank(10), -1);
  const std::vector<int> before = UsedValues(full);
  full.Insert("low", 5);
  EXPECT_EQ(UsedValues(full), before);
  EXPECT_EQ(full.m_Entries.size(), 20u);
  full.Insert("top", 1000);  // the last entry drops out
  EXPECT_EQ(UsedValues(full).front(), 1000);
  EXPECT_EQ(UsedValues(full).back(), 20);
}

TEST_F(RankingTest, FileLayoutRoundTripAndOldFiles) {
  cRanking ranking;
  const std::string defaults = Saved(ranking);
  // 16 bytes of file head and five tables of 416 bytes make 2096.
  ASSERT_EQ(defaults.size(), 2096u);
  EXPECT_EQ(Int32At(defaults, 12), 5);  // tables
  const int higherFirst[5] = {1, 1, 0, 1, 1};
  for (int k = 0; k < 5; ++k) {
    // A table is a 16-byte head and 20 entries of 20 bytes while the names are empty, so table 2
    // starts at 16 + 832 = 848.
    const size_t table = 16 + 416 * static_cast<size_t>(k);
    EXPECT_EQ(Int32At(defaults, table), 1) << k;  // one field
    EXPECT_EQ(Int32At(defaults, table + 4), higherFirst[k]) << k;
    EXPECT_EQ(Int32At(defaults, table + 12), 20) << k;  // entries
  }

  ranking.m_Tables[0].Insert("abc", 900);
  // A name of two bytes above 0x7F must come back byte for byte.
  ranking.m_Tables[2].Insert("\x82\xa0", 6000);
  const std::string bytes = Saved(ranking);
  cRanking back;
  ASSERT_EQ(LoadFrom(back, bytes), 1);
  // Saving again and comparing the bytes covers what the file holds without naming each field.
  EXPECT_EQ(Saved(back), bytes);
  EXPECT_EQ(back.m_Tables[2].m_Entries[0].m_nScore, 6000);

  // Version 180 with three tables (flags 1, 1, 0): five tables, 3 and 4
  // ranking higher values first.
  for (unsigned v : {180u, 181u}) {
    Bytes old;
    // The head is the version, two empty counts and the number of tables, the same order that puts
    // the table count at offset 12 above.
    old.i32(static_cast<int32_t>(v)).i32(0).i32(0).i32(3);
    for (int k = 0; k < 3; ++k) {
      old.i32(1).i32(higherFirst[k]).i32(0).i32(20);
      for (int i = 0; i < 20; ++i) old.i32(2).i32(i == 0).i32(k * 10).i32(1).str(i == 0 ? "old" : "");
    }
    cRanking migrated;
    // Set to the wrong order beforehand, so the 1 expected below has to come from the load and not
    // from the constructor.
    migrated.m_Tables[3].m_bHigherFirst = 0;
    ASSERT_EQ(LoadFrom(migrated, old.s), 1) << v;
    ASSERT_EQ(migrated.m_Tables.size(), 5u);
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(migrated.m_Tables[k].m_bHigherFirst, higherFirst[k]) << v << " " << k;
      EXPECT_EQ(migrated.m_Tables[k].m_Entries.size(), 20u);
    }
    EXPECT_EQ(migrated.m_Tables[2].m_Entries[0].m_strName, "old");
    EXPECT_EQ(migrated.m_Tables[4].m_Entries[0].m_bUsed, 0);
  }
}

TEST_F(RankingTest, DamagedFilesFailCleanly) {
  cRanking ranking;
  ranking.m_Tables[1].Insert("abc", 5);
  const std::string bytes = Saved(ranking);
  for (size_t cut = 4; cut < bytes.size(); ++cut) {
    cRanking r;
    // A mark in the target: a load that fails halfway must not have touched it.
    r.m_Tables[0].m_Entries[0].m_nScore = 77;
    EXPECT_EQ(LoadFrom(r, bytes.substr(0, cut)), 0) << cut;
    EXPECT_EQ(r.m_Tables[0].m_Entries[0].m_nScore, 77) << cut;
  }
  // The offsets are 12, 28 and 444. A count of 0x7FFFFFFF has to be refused against the bytes that
  // are there, and the target keeps its five tables.
  for (size_t offset : {12u, 16u + 12u, 16u + 416u + 12u}) {  // table count, entry counts
    std::string damaged = bytes;
    const int32_t huge = 0x7FFFFFFF;
    std::memcpy(damaged.data() + offset, &huge, 4);
    cRanking r;
    EXPECT_EQ(LoadFrom(r, damaged), 0) << offset;
    EXPECT_EQ(r.m_Tables.size(), 5u);
  }
}

TEST_F(RankingTest, FilesPerModeAndStage) {
  // k0 switches the other two keys on, and only in the story: 1, 7, 3 gives the ending _c007_3,
  // while 0, 7, 3 gives none. The stage's folder is dropped.
  struct Case {
    int mode;
    const char* stage;
    int k0, k1, k2;
    int result;
    const char* name;
  };
  const Case cases[] = {
      {PLAYMODE_CHALLENGE, "data\\stg4\\c01.", 0, 0, 0, 1, "user_data\\challenge\\c01.rkg"},
      {PLAYMODE_STORY, "w\\a.", 1, 7, 3, 1, "user_data\\story\\a_c007_3.rkg"},
      {PLAYMODE_STORY, "w\\a.", 0, 7, 3, 1, "user_data\\story\\a.rkg"},
      {PLAYMODE_CHALLENGE, "a.", 1, 7, 3, 1, "user_data\\challenge\\a.rkg"},  // keys only in the story
      {PLAYMODE_FREE, "x.", 0, 0, 0, 1, "user_data\\free\\x.rkg"},
      {PLAYMODE_REPLAY, "x.", 0, 0, 0, 0, ""},
  };
  for (const Case& c : cases) {
    std::string name;
    EXPECT_EQ(MakeRankingFileName(name, c.mode, c.stage, c.k0, c.k1, c.k2), c.result) << c.stage;
    if (c.result) {
      EXPECT_EQ(name, c.name);
    }
  }

  // A missing file leaves the defaults in memory and is not written.
  g_Ranking.m_Tables[0].Insert("zz", 3);
  EXPECT_EQ(LoadRanking(g_Ranking, PLAYMODE_CHALLENGE, "c01.", 0, 0, 0), 0);
  EXPECT_EQ(g_Ranking.m_Tables[0].m_Entries[0].m_bUsed, 0);
  EXPECT_FALSE(NativeFileExists("user_data/challenge/c01.rkg"));

  g_Ranking.m_Tables[0].Insert("abc", 10);
  ASSERT_EQ(SaveRanking(g_Ranking, PLAYMODE_CHALLENGE, "c01.", 0, 0, 0), 1);
  // Emptied so that the name found below can only come from the file.
  g_Ranking.Reset();
  // Loading with the folder in front finds the file saved under the bare name.
  ASSERT_EQ(LoadRanking(g_Ranking, PLAYMODE_CHALLENGE, "data\\stg4\\c01.", 0, 0, 0), 1);
  EXPECT_EQ(g_Ranking.m_Tables[0].m_Entries[0].m_strName, "abc");
  EXPECT_EQ(SaveRanking(g_Ranking, PLAYMODE_REPLAY, "c01.", 0, 0, 0), 0);
  EXPECT_EQ(LoadRanking(g_Ranking, PLAYMODE_REPLAY, "c01.", 0, 0, 0), 0);

  // A damaged or newer file is shown as empty but never overwritten.
  for (const std::string& kept : {std::string("\x71\x03\x00\x00\x05", 5), std::string("\x72\x03\x00\x00", 4)}) {
    // The first four bytes are the version, low byte first: 0x371 is 881 with a broken rest, 0x372
    // is 882.
    WriteNativeFile("user_data/free/d.rkg", kept);
    EXPECT_EQ(LoadRanking(g_Ranking, PLAYMODE_FREE, "d.", 0, 0, 0), 0);
    g_Ranking.m_Tables[0].Insert("new", 1);
    // The refusal holds although the table in memory now has an entry worth saving.
    EXPECT_EQ(SaveRanking(g_Ranking, PLAYMODE_FREE, "d.", 0, 0, 0), 0);
    EXPECT_EQ(ReadNativeFile("user_data/free/d.rkg"), kept);
  }
}

TEST_F(RankingTest, RankingKindsOfAMode) {
  g_SystemData.m_Rankings.resize(4);
  g_SystemData.m_Rankings[PLAYMODE_STORY].m_bOn = 1;
  g_SystemData.m_Rankings[PLAYMODE_STORY].m_Kinds.assign({1, 0, 1, 0, 1});
  g_SystemData.m_Rankings[PLAYMODE_FREE].m_bOn = 0;
  g_SystemData.m_Rankings[PLAYMODE_FREE].m_Kinds.assign(5, 1);
  EXPECT_EQ(CountRankingKinds(PLAYMODE_STORY), 3);
  EXPECT_EQ(CountRankingKinds(PLAYMODE_FREE), 0);
  // Modes outside the four configured ones count as having no kinds.
  EXPECT_EQ(CountRankingKinds(7), 0);
  EXPECT_EQ(CountRankingKinds(-1), 0);
}

TEST_F(RankingTest, ResultLinesFollowTheStageAndTheMode) {
  g_SystemData.m_Rankings.resize(4);
  g_SystemData.m_Rankings[PLAYMODE_CHALLENGE].m_bOn = 1;
  g_SystemData.m_Rankings[PLAYMODE_CHALLENGE].m_Kinds.assign({1, 1, 0, 0, 1});
  g_SystemData.m_Rankings[PLAYMODE_FREE].m_bOn = 0;
  g_SystemData.m_Rankings[PLAYMODE_FREE].m_Kinds.assign(5, 1);
  g_SaveData.m_nScore = 123456;
  g_SaveData.m_nSumTimeLeft = 42;
  g_SaveData.m_nSumPlayTime = 6000;
  g_SaveData.m_nSumSpLeft = 7;
  // A line is shown when both the mode and the stage have its kind on. A stage started from a file
  // goes by its own flags alone, so the last case shows two lines although free play is switched
  // off.
  struct Case {
    int mode, fromFile;
    std::vector<int32_t> stageKinds;
    std::vector<bool> shown;
    int labelChars, digits;
  } cases[] = {
      {PLAYMODE_CHALLENGE, 0, {1, 1, 1, 1, 1}, {true, true, false, false, true}, 4, 6},
      {PLAYMODE_CHALLENGE, 0, {0, 1, 0, 0, 0}, {false, true, false, false, false}, 4, 2},
      {PLAYMODE_FREE, 0, {1, 1, 1, 1, 1}, {false, false, false, false, false}, 1, 0},
      {PLAYMODE_FREE, 1, {0, 0, 1, 0, 1}, {false, false, true, false, true}, 5, 8},  // a stage from a file
  };
  for (const Case& c : cases) {
    g_SceneManager.m_nPlayMode = c.mode;
    g_bStartedFromFile = c.fromFile;
    g_Stage.m_ResultFlags = c.stageKinds;
    const ResultsLayout layout = LayoutResults();
    EXPECT_EQ(std::vector<bool>(layout.shown, layout.shown + kRankingKinds), c.shown) << c.mode << c.fromFile;
    // With no line shown the label width is still 1. The digits follow the shown lines: 123456
    // needs 6, and 42 alone needs 2.
    EXPECT_EQ(layout.labelChars, c.labelChars) << c.mode << c.fromFile;
    EXPECT_EQ(layout.digits, c.digits) << c.mode << c.fromFile;
  }
  // ResetPlayerGlobals does not set these two, so they are put back here for the tests that
  // follow.
  g_bStartedFromFile = 0;
  g_SceneManager.m_nPlayMode = PLAYMODE_STORY;
}

}  // namespace
