/*
 * Exercises the game's progress in memory, as bytes and as slot files: how stage names are formed,
 * how the stored layout looks, how older versions migrate and which rules correct a progress.
 * Byte-level tests turn a progress into a string with Saved and read one back with LoadFrom, while
 * slot tests go through SaveSlot, LoadSlot and ScanSaveSlots. Much of the state is global
 * (g_SaveData, g_SaveSlots, g_SystemData, g_WorldMap), so settings such as the stage count or map
 * size must be in place before the save or load that checks against them. Tests of failure plant a
 * marker value first and expect it unchanged.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "playerdata/player_data_fixture.h"
#include "playerdata/save_data_bytes.h"

namespace {

using SaveDataTest = PlayerDataTest;

// The stage name is the path cut at its last "-digit" part, or else at its extension, with the dot
// kept. With k0 set, the base gets "_c", k1 padded to three digits, "_" and k2 before that dot:
// c01-1.stg4 with 1, 7, 3 gives "c01." and "c01_c007_3.". A path with no dot gets none added.
TEST_F(SaveDataTest, SetStageFileCutsTheNameAndFormsTheBase) {
  struct Case {
    const char* path;
    int k0, k1, k2;
    const char* stage;
    const char* base;
    int partSet;
  };
  // 表 is 0x95 0x5C: its trail byte looks like a separator.
  const std::string sjisFolder = std::string("data\\\x95") + "\x5C" + "\\";
  // These strings must outlive the table, because its last row holds bare c_str() pointers into
  // them.
  const std::string sjisPath = sjisFolder + "c01-1.stg4";
  const std::string sjisStage = sjisFolder + "c01.";
  const std::string sjisBase = sjisFolder + "c01_c007_3.";
  const Case cases[] = {
      {"c01-1.stg4", 0, 0, 0, "c01.", "c01.", 1},
      {"c01-1.stg4", 1, 7, 3, "c01.", "c01_c007_3.", 1},
      {"stage.stg4", 0, 0, 0, "stage.", "stage.", 0},
      {"stage.stg4", 1, 5, 2, "stage.", "stage_c005_2.", 0},
      {"data\\stg4\\c01-1.stg4_005", 0, 0, 0, "data\\stg4\\c01.", "data\\stg4\\c01.", 1},
      {"noext", 0, 0, 0, "noext", "noext", 0},
      {"noext", 1, 12, -1, "noext", "noext_c012_-1", 0},
      {"a-1b-2.stg4", 0, 0, 0, "a.", "a.", 1},  // the last "-1" counts
      {"", 0, 0, 0, "", "", 0},
      {sjisPath.c_str(), 1, 7, 3, sjisStage.c_str(), sjisBase.c_str(), 1},
  };
  for (const Case& c : cases) {
    cSaveData save;
    // 5 is neither of the expected results, so a 0 afterwards proves that SetStageFile wrote the
    // flag instead of leaving it alone.
    save.m_bPartSet = 5;
    save.SetStageFile(c.path, c.k0, c.k1, c.k2);
    EXPECT_EQ(save.m_strStageName, c.stage) << c.path;
    EXPECT_EQ(save.m_strBaseName, c.base) << c.path;
    EXPECT_EQ(save.m_bPartSet, c.partSet) << c.path;
    EXPECT_EQ(save.m_StageKey[1], c.k1) << c.path;
  }
}

// Pins the byte offsets of the current layout, then loads the bytes and saves them again. Moving a
// field breaks the offsets even when save and load still agree with each other.
TEST_F(SaveDataTest, PopulatedProgressKeepsItsLayoutAndComesBackEqual) {
  g_SystemData.m_nStageCount = 3;
  cSaveData progress = PopulatedProgress();
  progress.m_nStageNodeSlot = 0x55;  // never written: the slot once held a pointer
  const std::string bytes = Saved(progress);

  EXPECT_EQ(Int32At(bytes, 0), 881);
  EXPECT_EQ(Int32At(bytes, 4), 31);                  // descriptors of the generic block
  // The slot is the fourth int32 of the block, at offset 8 + 12 = 20. It still takes up its 4
  // bytes, which keeps m_nRound at offset 24 and everything after it in place.
  EXPECT_EQ(Int32At(bytes, 8 + 3 * 4), 0);           // the stage-node slot: 4 bytes, 0
  EXPECT_EQ(Int32At(bytes, 8 + 4 * 4), 0x11223344);  // m_nRound right after it
  // Three descriptors are arrays: stageKey holds 3 values, prevCell 2 and mapEvent01 2. That makes
  // 28 + 3 + 2 + 2 = 35 values, so the strings start at 8 + 140 = 148.
  const size_t strings = 8 + 35 * 4;                 // 31 descriptors hold 35 int32
  EXPECT_EQ(Int32At(bytes, strings), 3);
  size_t at = strings + 4;
  for (const std::string& s : {progress.m_strStageName, progress.m_strBaseName, progress.m_strName}) {
    // A stored length counts one byte more than the text. The 4-byte player name is stored with
    // length 5 and moves the offset by 4 + 5 = 9.
    EXPECT_EQ(Int32At(bytes, at), static_cast<int32_t>(s.size() + 1));
    at += 4 + s.size() + 1;
  }
  uint16_t time[8];
  // Copied out because the offset depends on the string lengths and need not be aligned. The time
  // is eight 16-bit values, with the year at index 0 and the minute at index 5.
  std::memcpy(time, bytes.data() + at, 16);
  EXPECT_EQ(time[0], 2016);
  EXPECT_EQ(time[5], 59);
  EXPECT_EQ(Int32At(bytes, at + 16), 25);  // carry flags follow the save time

  cSaveData back;
  ASSERT_EQ(LoadFrom(back, bytes), 1);
  // Equal bytes cover every stored field at once, but a field that neither side handles would go
  // unnoticed, hence the direct checks below.
  EXPECT_EQ(Hex(Saved(back)), Hex(bytes));
  EXPECT_EQ(back.m_strBaseName, "data\\stg4\\c01_c007_3.");
  EXPECT_EQ(back.m_strName, progress.m_strName);
  EXPECT_EQ(back.m_Vars[1000], -5);
  EXPECT_EQ(back.m_Flags[999], 7);
  ASSERT_EQ(back.m_CharaStatus.size(), 2u);
  ASSERT_EQ(back.m_CharaStatus[0].m_Def.m_Flows.size(), 1u);
  EXPECT_EQ(back.m_CharaStatus[0].m_Def.m_MaxHP, 99);
  ASSERT_EQ(back.m_BestScores.size(), 2u);
  EXPECT_EQ(back.m_BestScores[1].m_strBaseName, "b_c001_2.");
  EXPECT_EQ(back.m_StageRecords[1].m_nSecond, 500);
  EXPECT_EQ(back.m_MapEvent[2], 3);
  // The two best scores of the fixture, 50 + 70.
  EXPECT_EQ(back.m_nTotalScore, 120);
}

// Hand-made files of older versions, written field by field.
TEST_F(SaveDataTest, OlderFilesMigrate) {
  // The limits leave room for the fixture's values, which are row numbers plus 1: reached is 24,
  // mapX 2 and mapY 3. With fewer than 24 stages the range check would lower m_nReached and hide
  // whether the fields line up.
  g_SystemData.m_nStageCount = 40;
  g_WorldMap.SetSize(64, 64);
  // The versions sit around the layout changes: 165 lacks every later field, 500 and 501 lie on
  // either side of the carry flags, 753 and 758 around the variable change at 754, 758 is the last
  // without a base name in best scores, and 803 and 804 differ in flag 0. 881 is the current one.
  for (unsigned v : {165u, 500u, 501u, 753u, 758u, 803u, 804u, 881u}) {
    SCOPED_TRACE(v);
    cSaveData save;
    // Leftovers of another progress that an old file must not keep.
    save.m_nBgmParam = 77;
    save.m_bAutoSave = 5;
    save.m_StageKey[0] = 9;
    save.m_strBaseName = "other.";
    save.m_bMapEvent = 4;
    ASSERT_EQ(LoadFrom(save, OldProgressBytes(v)), 1);

    EXPECT_EQ(save.m_nReached, OldFieldValue("reached"));  // the fields line up
    EXPECT_EQ(save.m_nMapX, OldFieldValue("mapX"));
    // A missing bgmParam becomes 1, unlike the other missing numbers here, which become 0. A 77
    // would be the leftover from above.
    EXPECT_EQ(save.m_nBgmParam, v < 166 ? 1 : OldFieldValue("bgmParam"));
    EXPECT_EQ(save.m_bAutoSave, v < 169 ? 0 : OldFieldValue("autoSave"));
    EXPECT_EQ(save.m_nSumSpLeft, v < 182 ? 0 : OldFieldValue("sumSp"));
    EXPECT_EQ(save.m_bStepBack, v < 190 ? 0 : OldFieldValue("stepBack"));
    EXPECT_EQ(save.m_PrevCell[1], v < 191 ? 0 : OldFieldValue("prevCell"));
    EXPECT_EQ(save.m_nMapDir, v < 194 ? 0 : OldFieldValue("mapDir"));
    EXPECT_EQ(save.m_bMapEvent, v < 678 ? 0 : OldFieldValue("mapEvent"));
    EXPECT_EQ(save.m_MapEvent[2], v < 679 ? 0 : OldFieldValue("mapEvent2"));
    EXPECT_EQ(save.m_StageKey[0], v < 758 ? 0 : OldFieldValue("stageKey"));
    // Before 724 the file holds no base name, so the stage name stands in for it.
    EXPECT_EQ(save.m_strBaseName, v < 724 ? "st1." : "base.");

    ASSERT_EQ(save.m_CarryFlags.size(), 25u);
    // Flag 0 tells the two paths apart: a file up to 500 has no list and gets 1, while a later
    // file stores 0 there. Flag 1 is 1 either way.
    EXPECT_EQ(save.m_CarryFlags[0], v <= 500 ? 1 : 0);
    EXPECT_EQ(save.m_CarryFlags[1], 1);

    // Old files held 1000 variables; variable 1000 is there again, at 0.
    ASSERT_EQ(save.m_Vars.size(), 1001u);
    EXPECT_EQ(save.m_Vars[999], 999);
    // The fixture writes 1001 variables for every version, the last one holding 1000. Below 754
    // that stored value must be discarded, so 0 shows that the migration ran.
    EXPECT_EQ(save.m_Vars[1000], v < 754 ? 0 : 1000);
    if (v < 754) {
      EXPECT_EQ(save.m_VarsSnapshot.size(), 1001u);
    }

    // The fixture stores 0 in all 1000 flags, so the 1 below version 804 comes from the migration.
    EXPECT_EQ(save.m_Flags[0], v < 804 ? 1 : 0);
    ASSERT_EQ(save.m_BestScores.size(), 1u);
    EXPECT_EQ(save.m_BestScores[0].m_strBaseName, v < 759 ? "best." : "bestbase.");
    EXPECT_EQ(save.m_BestScores[0].m_nScore, 321);
    // The file has two records; the list grows to the project's stage count and keeps the stored
    // ones at their indexes.
    EXPECT_EQ(save.m_StageRecords.size(), 40u);
    EXPECT_EQ(save.m_StageRecords[1].m_nFirst, 1);
    EXPECT_EQ(save.m_CharaStatus.size(), 1u);
  }
}

TEST_F(SaveDataTest, NewerSlotIsRefusedAndNeverOverwritten) {
  std::string bytes = Saved(g_SaveData);
  // 881 is 0x0371 and its low byte comes first in the file, so changing that byte from 0x71 to
  // 0x72 raises the version by one.
  bytes[0] = static_cast<char>(0x72);  // 882
  WriteNativeFile(SlotPath(0), bytes);
  g_SaveData.m_nScore = 42;
  EXPECT_EQ(g_SaveData.LoadSlot(0), 0);
  EXPECT_EQ(g_SaveData.m_nScore, 42);
  // A save that fails keeps the time of the last save that was written.
  g_SaveData.m_SaveTime.year = 2001;
  g_SaveData.m_SaveTime.minute = 7;
  EXPECT_EQ(g_SaveData.SaveSlot(0), 0);
  EXPECT_EQ(g_SaveData.m_SaveTime.year, 2001);
  EXPECT_EQ(g_SaveData.m_SaveTime.minute, 7);
  EXPECT_EQ(ReadNativeFile(SlotPath(0)), bytes);
  EXPECT_EQ(g_SaveSlots[0].m_bUsed, 0);  // the summary does not claim a save

  // The scan reports what lies on disk: the slot counts as used, so that it does not look free,
  // and as unreadable.
  ScanSaveSlots(g_SaveSlots);
  EXPECT_EQ(g_SaveSlots[0].m_bUsed, 1);
  EXPECT_EQ(g_SaveSlots[0].m_bUnreadable, 1);
}

// A slot whose variable list is shorter than the game's loads with the
// stored values and the rest of the variables at 0, so that every variable
// can be read.
TEST_F(SaveDataTest, ASlotWithAShortVariableListLoadsWithEveryVariable) {
  cSaveData progress = PopulatedProgress();
  progress.m_Vars.assign(5, 0);
  progress.m_Vars[3] = 9;
  WriteNativeFile(SlotPath(1), Saved(progress));
  // The 4s are leftovers of the running game. Variables 5 and up must come back as 0, not as 4.
  g_SaveData.m_Vars.assign(kProgressVars, 4);
  ASSERT_EQ(g_SaveData.LoadSlot(1), 1);
  ASSERT_EQ(g_SaveData.m_Vars.size(), static_cast<size_t>(kProgressVars));
  EXPECT_EQ(g_SaveData.m_Vars[3], 9);
  EXPECT_EQ(g_SaveData.m_Vars[5], 0);
  EXPECT_EQ(g_SaveData.m_Vars[kProgressVars - 1], 0);
}

TEST_F(SaveDataTest, SlotsScanSaveAndLoad) {
  std::string name;
  StorySlotFileName(name, 0);
  EXPECT_EQ(name, "user_data\\story\\Story01.dat");
  StorySlotFileName(name, 98);
  EXPECT_EQ(name, "user_data\\story\\Story99.dat");
  EXPECT_EQ(g_SaveData.SaveSlot(99), 0);
  EXPECT_EQ(g_SaveData.SaveSlot(-1), 0);

  g_SaveData.m_nScore = 700;
  ASSERT_EQ(g_SaveData.SaveSlot(4), 1);
  // SaveSlot updates the slot's summary itself; no scan has run yet.
  EXPECT_EQ(g_SaveSlots[4].m_bUsed, 1);
  EXPECT_EQ(g_SaveSlots[4].m_SaveTime.minute, 34);
  WriteNativeFile(SlotPath(5), "damaged");                                   // damaged
  WriteNativeFile(SlotPath(6), ReadNativeFile(SlotPath(4)).substr(0, 300));  // cut short

  ScanSaveSlots(g_SaveSlots);
  ASSERT_EQ(g_SaveSlots.size(), 99u);
  EXPECT_EQ(g_SaveSlots[0].m_bUsed, 0);
  EXPECT_EQ(g_SaveSlots[4].m_bUsed, 1);
  EXPECT_EQ(g_SaveSlots[4].m_bUnreadable, 0);
  EXPECT_EQ(g_SaveSlots[4].m_SaveTime.year, 2017);
  for (int n : {5, 6}) {
    EXPECT_EQ(g_SaveSlots[n].m_bUsed, 1) << n;
    EXPECT_EQ(g_SaveSlots[n].m_bUnreadable, 1) << n;
    g_SaveData.m_nScore = 1;
    EXPECT_EQ(g_SaveData.LoadSlot(n), 0) << n;
    EXPECT_EQ(g_SaveData.m_nScore, 1) << n;
    EXPECT_EQ(g_SaveData.SaveSlot(n), 0) << n;  // a new game cannot overwrite it
  }
  EXPECT_EQ(ReadNativeFile(SlotPath(5)), "damaged");

  g_SaveData.ResetProgress(0);
  ASSERT_EQ(g_SaveData.LoadSlot(4), 1);
  EXPECT_EQ(g_SaveData.m_nScore, 700);
}

// Unlimited lives turn both numbers into 999999. Under a limit, a stored 999999 left is replaced
// by the project's start lives while m_nLives stays as stored; any other stored value is kept.
TEST_F(SaveDataTest, LifeRuleAfterLoading) {
  struct Case {
    int unlimited, storedLives, storedLeft, projectLives;
    int lives, left;
  };
  const Case cases[] = {
      {1, 3, 2, 5, 999999, 999999},
      {0, 3, 999999, 5, 3, 5},  // saved while unlimited, the project now limits
      {0, 3, 2, 5, 3, 2},
  };
  for (int mode : {PLAYMODE_STORY, PLAYMODE_CHALLENGE}) {
    for (const Case& c : cases) {
      // The other modes get 0 and 9, so a rule that looked up the wrong mode would show as 9
      // instead of 5.
      g_SystemData.m_UnlimitedLives.assign(4, 0);
      g_SystemData.m_StartLives.assign(4, 9);
      g_SystemData.m_UnlimitedLives[mode] = c.unlimited;
      g_SystemData.m_StartLives[mode] = c.projectLives;
      g_SaveData.ResetProgress(0);
      g_SaveData.m_nLives = c.storedLives;
      g_SaveData.m_nLivesLeft = c.storedLeft;
      if (mode == PLAYMODE_STORY) {
        ASSERT_EQ(g_SaveData.SaveSlot(0), 1);
        // Spoils the value in memory, so that the expected one can come from the file alone.
        g_SaveData.m_nLivesLeft = -1;
        ASSERT_EQ(g_SaveData.LoadSlot(0), 1);
      } else {
        ASSERT_EQ(g_SaveData.SaveChallenge(), 1);
        g_SaveData.m_nLivesLeft = -1;
        ASSERT_EQ(g_SaveData.LoadChallenge(), 1);
      }
      EXPECT_EQ(g_SaveData.m_nLives, c.lives) << mode << " " << c.storedLeft;
      EXPECT_EQ(g_SaveData.m_nLivesLeft, c.left) << mode << " " << c.storedLeft;
    }
  }
  platform::RemoveFile(g_PathTable[PATH_CHALLENGE_DATA]);
  EXPECT_EQ(g_SaveData.LoadChallenge(), 0);
}

TEST_F(SaveDataTest, MapCellOutsideASmallerMapReturnsToTheStart) {
  g_WorldMap.SetSize(40, 40);
  g_SaveData.m_nMapX = 30;
  g_SaveData.m_nMapY = 12;
  const std::string bytes = Saved(g_SaveData);
  // Saving runs the range check too, but cell 30 fits a map 40 wide.
  EXPECT_EQ(g_SaveData.m_nMapX, 30);
  g_WorldMap.SetSize(20, 15);
  g_WorldMap.m_nStartX = 2;
  g_WorldMap.m_nStartY = 3;
  cSaveData back;
  ASSERT_EQ(LoadFrom(back, bytes), 1);
  EXPECT_EQ(back.m_nMapX, 2);
  // Each coordinate is checked by itself: 30 is outside a width of 20 and becomes the start's 2,
  // while 12 fits a height of 15 and stays.
  EXPECT_EQ(back.m_nMapY, 12);
  g_SaveData.m_nMapY = -1;
  // Called for its side effect: saving corrects the progress in memory as well, so x 30 becomes 2
  // and y -1 becomes 3.
  Saved(g_SaveData);
  EXPECT_EQ(g_SaveData.m_nMapX, 2);
  EXPECT_EQ(g_SaveData.m_nMapY, 3);

  g_SystemData.m_nStageCount = 2;
  back.m_nReached = 9;
  back.Validate();
  EXPECT_EQ(back.m_nReached, 2);
  EXPECT_EQ(back.m_StageRecords.size(), 2u);

  // Numbers the scenes index with stay inside their ranges.
  struct Case {
    int slot, kind, view;
    int wantSlot, wantKind, wantView;
  };
  // The rows sit on the edges of the ranges: slot -1 to 98, ranking kind 0 to 4, record view 0 to
  // 1. Outside them the slot becomes -1 and the other two become 0.
  for (const Case& c :
       {Case{-1, 4, 1, -1, 4, 1}, Case{98, 0, 0, 98, 0, 0}, Case{99, 5, 2, -1, 0, 0}, Case{-2, -1, -1, -1, 0, 0}}) {
    back.m_nSlot = c.slot;
    back.m_nRankingKind = c.kind;
    back.m_nRecordView = c.view;
    back.Validate();
    EXPECT_EQ(back.m_nSlot, c.wantSlot) << c.slot;
    EXPECT_EQ(back.m_nRankingKind, c.wantKind) << c.kind;
    EXPECT_EQ(back.m_nRecordView, c.wantView) << c.view;
  }
}

// A better score raises the total by the difference alone: 130 after 100 adds 30, and the 5 of
// another stage then makes 135. Scores are looked up by base name, so each suffixed variant has
// its own.
TEST_F(SaveDataTest, BestScoresAndTotal) {
  cSaveData& s = g_SaveData;
  s.AddBestScore("a.", "a.", 0, 0, 0, 100);
  s.AddBestScore("a.", "a.", 0, 0, 0, 80);  // lower: nothing
  EXPECT_EQ(s.m_nTotalScore, 100);
  EXPECT_EQ(s.GetBestScore("a."), 100);
  s.AddBestScore("a.", "a.", 0, 0, 0, 130);
  EXPECT_EQ(s.m_nTotalScore, 130);
  s.AddBestScore("b.", "b_c002_1.", 1, 2, 1, 5);
  EXPECT_EQ(s.m_nTotalScore, 135);
  EXPECT_EQ(s.GetBestScore("b_c002_1."), 5);
  EXPECT_EQ(s.GetBestScore("none."), 0);

  // Only stages the world map names count in the recomputed total.
  g_WorldMap.m_Objects.resize(1);
  // The node's file name and suffixes 2 and 1 form the base "b_c002_1.", the name its score is
  // stored under. The 130 of "a." has no node and drops out.
  g_WorldMap.m_Objects[0].m_Nodes[0].m_strStageFile = "b-1.stg4";
  g_WorldMap.m_Objects[0].m_Nodes[0].m_bSuffix = 1;
  g_WorldMap.m_Objects[0].m_Nodes[0].m_nSuffix1 = 2;
  g_WorldMap.m_Objects[0].m_Nodes[0].m_nSuffix2 = 1;
  s.CalcTotalScore();
  EXPECT_EQ(s.m_nTotalScore, 5);
}

// The score goes back to the snapshot in every case and is also the return value. A retry restores
// variables and lives whatever the settings say. Otherwise lives stay, and variables follow the
// mode's setting, except that a start from a file keeps them and a replay restores them.
TEST_F(SaveDataTest, SnapshotAndRestore) {
  cSaveData& s = g_SaveData;
  g_SystemData.m_bStoryRestoreVars = 0;
  g_SystemData.m_bChallengeRestoreVars = 1;
  g_SystemData.m_bTestRestoreVars = 0;
  struct Case {
    int retry, mode, fromFile;
    bool vars, lives;
  };
  const Case cases[] = {
      {1, PLAYMODE_STORY, 0, true, true},      {0, PLAYMODE_STORY, 0, false, false},
      {0, PLAYMODE_CHALLENGE, 0, true, false}, {0, PLAYMODE_CHALLENGE, 1, false, false},
      {0, PLAYMODE_REPLAY, 0, true, false},
  };
  for (const Case& c : cases) {
    // Set again for every row, because the row before has changed these values.
    s.m_Vars[10] = 1;
    s.m_nLivesLeft = 3;
    s.m_nScore = 100;
    s.SnapshotVars();
    s.m_Vars[10] = 2;
    s.m_nLivesLeft = 1;
    s.m_nScore = 250;
    EXPECT_EQ(s.RestoreVars(c.retry, c.mode, c.fromFile), 100);
    EXPECT_EQ(s.m_nScore, 100);
    EXPECT_EQ(s.m_Vars[10], c.vars ? 1 : 2) << c.mode << c.retry;
    EXPECT_EQ(s.m_nLivesLeft, c.lives ? 3 : 1) << c.mode << c.retry;
  }
}

TEST_F(SaveDataTest, CarriedStatusFollowsTheProjectAndTheStoredFlags) {
  g_SystemData.m_CarryOverFlags.assign(25, 0);
  // The kinds this project carries over. Storing copies this choice into m_CarryFlags, and
  // applying leaves values of the other kinds as the next stage has them.
  for (int k : {0, 11, 13, 21, 22, 23}) g_SystemData.m_CarryOverFlags[k] = 1;
  g_SystemData.m_MissClearFlags.assign(25, 0);
  // Kinds marked here are the ones ClearCarriedStatus drops after a miss.
  g_SystemData.m_MissClearFlags[13] = 1;

  cCharaDef hero;
  hero.m_GraphicNumber = 0;
  hero.m_GraphicSub = 6;
  hero.m_MaxHP = 55;
  hero.m_Power = 9;  // kind 16: not carried by this project
  hero.m_Flows.resize(1);
  hero.m_Flows[0].m_cID = 2;
  cSaveData& s = g_SaveData;
  int hp = -1, sp = -1;
  s.GetCarriedHpSp(0, &hp, &sp);
  EXPECT_EQ(hp, -1);  // nothing stored yet
  s.StoreCarriedStatus(0, hero, 30, 4, 0, 0, 0, 120, 2, 7);
  EXPECT_EQ(s.m_CarryFlags[11], 1);
  EXPECT_EQ(s.m_CarryFlags[12], 0);

  cCharaDef next;
  cStageData stage;
  // Differs from the stored 120, so the check below can tell a carried time limit from an
  // untouched one.
  stage.m_nTimeLimit = 300;
  stage.m_nBgm = 1;
  s.m_nLivesLeft = 5;
  s.ApplyCarriedStatus(0, next, stage);
  EXPECT_EQ(next.m_GraphicNumber, 1);  // a stored 0 comes back as 1
  EXPECT_EQ(next.m_GraphicSub, 6);
  EXPECT_EQ(next.m_MaxHP, 55);
  EXPECT_EQ(next.m_Power, cCharaDef().m_Power);
  ASSERT_EQ(next.m_Flows.size(), 1u);
  EXPECT_EQ(next.m_Flows[0].m_cID, 2);
  next.m_Flows[0].m_cID = 3;  // the stored flows are a copy of their own
  EXPECT_EQ(s.m_CharaStatus[0].m_Def.m_Flows[0].m_cID, 2);
  EXPECT_EQ(stage.m_nTimeLimit, 120);
  EXPECT_EQ(stage.m_nBgm, 1);  // kind 24 not carried
  EXPECT_EQ(s.m_nLivesLeft, 2);
  s.GetCarriedHpSp(0, &hp, &sp);
  EXPECT_EQ(hp, 30);
  // An SP of 4 was passed in, but its kind is not carried, so the caller's -1 remains.
  EXPECT_EQ(sp, -1);

  s.ClearCarriedStatus();  // a miss forgets kind 13 only
  cCharaDef after;
  s.ApplyCarriedStatus(0, after, stage);
  EXPECT_EQ(after.m_MaxHP, cCharaDef().m_MaxHP);
  EXPECT_EQ(after.m_GraphicSub, 6);

  // A chara number beyond the list grows it when storing and is ignored
  // when applying.
  s.StoreCarriedStatus(3, hero, 1, 1, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(s.m_CharaStatus.size(), 4u);
  s.ApplyCarriedStatus(9, after, stage);
}

// Steps count enabled kinds and wrap at both ends. With 0, 2 and 4 enabled, three steps from 2 go
// 4, 0, 2. From a disabled kind the first step lands on the nearest enabled one in that direction,
// and 0 steps moves forward to one: 1 becomes 2.
TEST_F(SaveDataTest, NextRankingKindLandsOnEnabledKinds) {
  g_SystemData.m_Rankings.resize(4);
  cVector<char>& kinds = g_SystemData.m_Rankings[PLAYMODE_CHALLENGE].m_Kinds;
  kinds.assign(5, 0);
  kinds[3] = 1;
  // With one kind enabled every start and step count must end on it. The last step count is the
  // smallest int, which has no positive counterpart, so the method must not depend on negating it.
  for (int from = 0; from < 5; ++from)
    for (int steps : {-2, -1, 0, 1, 2, 7, 2147483647, -2147483647 - 1}) {
      g_SaveData.m_nRankingKind = from;
      g_SaveData.NextRankingKind(PLAYMODE_CHALLENGE, steps);
      EXPECT_EQ(g_SaveData.m_nRankingKind, 3) << from << " " << steps;
    }

  kinds.assign(5, 0);
  kinds[0] = kinds[2] = kinds[4] = 1;
  struct Case {
    int from, steps, to;
  };
  const Case cases[] = {{0, 1, 2}, {4, 1, 0}, {0, -1, 4}, {1, 0, 2}, {1, 1, 2}, {1, 2, 4}, {2, 3, 2}, {3, -2, 0}};
  for (const Case& c : cases) {
    g_SaveData.m_nRankingKind = c.from;
    g_SaveData.NextRankingKind(PLAYMODE_CHALLENGE, c.steps);
    EXPECT_EQ(g_SaveData.m_nRankingKind, c.to) << c.from << " " << c.steps;
  }

  kinds.assign(5, 0);  // none enabled: nothing moves
  g_SaveData.m_nRankingKind = 1;
  g_SaveData.NextRankingKind(PLAYMODE_CHALLENGE, 1);
  EXPECT_EQ(g_SaveData.m_nRankingKind, 1);
}

TEST_F(SaveDataTest, NewRoundClearsFlagsAndReturnsToTheStart) {
  g_WorldMap.m_nStartX = 4;
  g_SaveData.m_Flags[5] = 1;
  // Flag 0 is the exception to the clearing: it starts at 0 here so that the 1 below must come
  // from NewRound.
  g_SaveData.m_Flags[0] = 0;
  g_SaveData.m_nMapX = 9;
  g_SaveData.NewRound();
  EXPECT_EQ(g_SaveData.m_nRound, 1);
  EXPECT_EQ(g_SaveData.m_Flags[5], 0);
  EXPECT_EQ(g_SaveData.m_Flags[0], 1);
  EXPECT_EQ(g_SaveData.m_nMapX, 4);
}

}  // namespace
