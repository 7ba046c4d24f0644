// The demo game played headless through the story's world map and its
// menu and through the challenge's stage select, with scripted keys. A run
// that takes a stage on sets it up in the progress and ends in the play
// scene.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/scene.h"
#include "frontend/frontend_hooks.h"
#include "playerdata/option_data.h"
#include "playerdata/ranking.h"
#include "playerdata/save_data.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "platform/msgbox.h"
#include "playerdata/player_data_fixture.h"
#include "records/world_map.h"
#include "support/player_run.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

class FrontScenesRun : public DemoGameRun {
 protected:
  FrontScenesRun() : DemoGameRun(DEMO_GAME_DIR) {}
  // The player on the demo copy for frames frames with the keys, every
  // fifth frame (those the tests compare) written into shots/.
  static void Play(const char* keys, int frames) {
    WriteNativeFile("keys.txt", keys);
    fs::create_directory("shots");
    ASSERT_EQ(player_run::RunPlayer({"--headless", "--fixed-clock", "--frames", std::to_string(frames), "--input",
                                     "keys.txt", "--shots", "shots", "--shot-every", "5"}),
              0);
  }
  static void ExpectFrameMatches(int frame, const std::string& name) {
    player_run::ExpectFrameMatches(Shot(frame), FRONTEND_GOLDEN_DIR, name);
  }
  // The run ended with the switch to play.
  static bool PlayWasAskedFor() { return g_SceneManager.m_nCurScene == SCENEID_PLAY; }
};

// New game into the first slot; on the map two steps right reach the
// first stage, whose node is not passed yet: its menu opens at once, on
// "no". Up and decide take the stage on.
TEST_F(FrontScenesRun, StoryWalksToTheFirstNodeAndTakesItsStageOn) {
  Play("0\n20 Z\n21\n40 Z\n41\n80 RIGHT\n81\n90 RIGHT\n91\n110 UP\n111\n120 Z\n121\n", 200);

  ExpectFrameMatches(75, "world_map");
  ExpectFrameMatches(100, "world_map_node_menu");
  EXPECT_EQ(g_SceneManager.m_nPlayMode, PLAYMODE_STORY);
  EXPECT_EQ(g_SaveData.m_nSlot, 0);
  EXPECT_EQ(g_SaveData.m_nMapX, 13);
  EXPECT_EQ(g_SaveData.m_nMapY, 19);
  EXPECT_EQ(g_SaveData.m_PrevCell[0], 12);
  EXPECT_EQ(g_SaveData.m_nMapDir, 3);
  EXPECT_EQ(g_SaveData.m_strStageName, "data\\stg4\\c01.");
  EXPECT_EQ(g_SaveData.m_nStage, 1);
  EXPECT_EQ(g_SaveData.m_nPart, 1);
  EXPECT_EQ(g_SaveData.m_nLives, 3);  // the demo carries lives: two left and this one
  EXPECT_NE(g_SaveData.m_pStageNode, nullptr);
  EXPECT_EQ(g_SceneManager.m_nPrevScene, SCENEID_WORLDMAP);
  EXPECT_TRUE(PlayWasAskedFor());
}

// The hero is drawn whichever way he faces: up from the start, then left.
TEST_F(FrontScenesRun, TheMapHeroFacesUpAndLeft) {
  Play("0\n20 Z\n21\n40 Z\n41\n80 UP\n81\n120 LEFT\n121\n", 160);

  ExpectFrameMatches(110, "world_map_hero_up");
  ExpectFrameMatches(150, "world_map_hero_left");
  EXPECT_EQ(g_SaveData.m_nMapDir, 2);
}

// Cancel on the map opens its menu: save into the first slot (decide on
// the list, up to "save" and decide), back to the commands and to the map,
// then the menu again, three rows down to "to the title", confirmed.
TEST_F(FrontScenesRun, MapMenuSavesIntoASlotReturnsToTheMapAndLeavesForTheTitle) {
  Play(
      "0\n20 Z\n21\n40 Z\n41\n"
      "80 X\n81\n140 Z\n141\n150 Z\n151\n160 UP\n161\n170 Z\n171\n180 X\n181\n190 X\n191\n"
      "260 X\n261\n320 DOWN\n321\n326 DOWN\n327\n332 DOWN\n333\n340 Z\n341\n350 UP\n351\n360 Z\n361\n",
      420);

  ExpectFrameMatches(130, "world_map_menu");
  ExpectFrameMatches(165, "world_map_menu_save");
  ExpectFrameMatches(175, "world_map_menu_saved");
  // Back on the map between the two visits of the menu.
  ExpectFrameMatches(250, "world_map_again");
  ExpectFrameMatches(345, "world_map_menu_title");
  cSaveData saved;
  ASSERT_EQ(saved.LoadFile("user_data\\story\\Story01.dat"), 1);
  EXPECT_EQ(saved.m_nSlot, 0);
  EXPECT_EQ(saved.m_nMapX, 11);
  EXPECT_EQ(saved.m_SaveTime.year, 2017);
  EXPECT_EQ(g_SceneManager.m_nCurScene, SCENEID_TITLE);
  EXPECT_EQ(g_SceneManager.m_nPrevScene, SCENEID_WORLDMAPMENU);
  EXPECT_FALSE(PlayWasAskedFor());
}

// Continue from a slot saved on the first stage after clearing it with
// 1500 points: its node shows the cleared icon, the caption and the best
// score, and the next stage is open. Decide opens the node again (the demo
// lets cleared stages be played again); cancel closes it, and cancel on
// the map opens the menu with the total score.
TEST_F(FrontScenesRun, ContinueShowsTheClearedNodeWithItsBestScore) {
  for (const char* folder : {"user_data", "user_data\\story"}) platform::MakeFolder(folder);
  // A save keeps only a cell inside the world map that is loaded: the
  // demo's own, whatever ran before in this process.
  ASSERT_EQ(g_WorldMap.LoadFile("default\\WorldMap.dat"), 1);
  cSaveData save;
  save.ResetProgress(3);
  save.m_nMapX = 13;
  save.m_nMapY = 19;
  save.m_Flags[1] = 1;
  save.AddBestScore("data\\stg4\\c01.", "data\\stg4\\c01.", 0, 0, 0, 1500);
  save.m_nSlot = 0;
  save.m_nLives = 5;
  save.m_nLivesLeft = 4;
  ASSERT_EQ(save.SaveFile("user_data\\story\\Story01.dat"), 1);

  Play("0\n20 DOWN\n21\n26 Z\n27\n40 Z\n41\n90 Z\n91\n110 X\n111\n130 X\n131\n", 200);

  ExpectFrameMatches(80, "world_map_cleared");
  ExpectFrameMatches(100, "world_map_reentry");
  ExpectFrameMatches(190, "world_map_menu_total");
  EXPECT_EQ(g_SaveData.m_nTotalScore, 1500);
  EXPECT_EQ(g_SaveData.m_nMapX, 13);
  EXPECT_EQ(g_SceneManager.m_nCurScene, SCENEID_WORLDMAPMENU);
}

// The challenge from the title: the one stage reached, its ranking shown
// by C and switched to the next kind by V, then started by decide.
TEST_F(FrontScenesRun, StageSelectShowsTheRankingAndStartsTheStage) {
  for (const char* folder : {"user_data", "user_data\\challenge"}) platform::MakeFolder(folder);
  cRanking ranking;
  ranking.m_Tables[0].Insert("ann", 12000);
  ranking.m_Tables[0].Insert("bob", 950);
  ranking.m_Tables[1].Insert("cat", 4321);
  ASSERT_EQ(SaveRanking(ranking, PLAYMODE_CHALLENGE, "data\\stg4\\c01.", 0, 0, 0), 1);

  Play("0\n20 DOWN\n21\n26 DOWN\n27\n32 Z\n33\n100 C\n101\n120 V\n121\n140 Z\n141\n", 220);

  ExpectFrameMatches(90, "stage_select");
  ExpectFrameMatches(110, "stage_select_ranking");
  ExpectFrameMatches(130, "stage_select_ranking_kind");
  EXPECT_EQ(g_SceneManager.m_nPlayMode, PLAYMODE_CHALLENGE);
  EXPECT_EQ(g_SaveData.m_nRecordView, 1);
  EXPECT_EQ(g_SaveData.m_nRankingKind, 1);
  EXPECT_EQ(g_SaveData.m_strStageName, "data\\stg4\\c01.");
  EXPECT_EQ(g_SaveData.m_nStage, 1);
  EXPECT_EQ(g_SaveData.m_nLives, 3);
  EXPECT_EQ(g_SaveData.m_nLivesLeft, 2);
  EXPECT_EQ(g_SceneManager.m_nPrevScene, SCENEID_STAGESELECT);
  EXPECT_TRUE(PlayWasAskedFor());
}

}  // namespace
