// The demo game's challenge stages played through the whole program,
// headless, with scripted keys: each run opens the challenge list from the
// title, takes one stage on and plays what that stage is about.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "playerdata/save_data.h"
#include "platform/files.h"
#include "player_data_fixture.h"
#include "records/system_data.h"
#include "records/world_map.h"
#include "support/player_run.h"

namespace fs = std::filesystem;

namespace {

class StageTourRun : public DemoGameRun {
 protected:
  StageTourRun() : DemoGameRun(DEMO_GAME_DIR) {}
  // Challenge stage n (1-based), reached in the list by a record that has
  // every stage open, started at frame 60; its play begins near frame 200.
  // keys go on from there; every tenth frame is written into shots/.
  static void PlayChallenge(int stage, const std::string& keys, int frames) {
    g_SystemData.ResetToDefaults();
    ASSERT_EQ(g_SystemData.LoadFile("default\\System.dat"), 1);
    ASSERT_EQ(g_WorldMap.LoadFile("default\\WorldMap.dat"), 1);
    for (const char* folder : {"user_data", "user_data\\challenge"}) platform::MakeFolder(folder);
    cSaveData record;
    record.ResetProgress(g_SystemData.m_nStageCount);
    record.m_nReached = g_SystemData.m_nStageCount;
    ASSERT_EQ(record.SaveFile("user_data\\challenge\\Challenge.dat"), 1);

    // Two presses of Down reach "Challenge" on the title; Down in the list
    // moves to the stage.
    std::string script = "0\n20 DOWN\n21\n26 DOWN\n27\n32 Z\n33\n";
    for (int i = 1; i < stage; ++i) script += std::to_string(50 + 4 * i) + " DOWN\n" + std::to_string(51 + 4 * i) + "\n";
    script += "80 Z\n81\n" + keys;
    WriteNativeFile("keys.txt", script);
    fs::create_directory("shots");
    ASSERT_EQ(player_run::RunPlayer({"--headless", "--fixed-clock", "--frames", std::to_string(frames), "--input",
                                     "keys.txt", "--shots", "shots", "--shot-every", "10"}),
              0);
  }
  static void ExpectFrameMatches(int frame, const std::string& name) {
    player_run::ExpectFrameMatches(Shot(frame), FRONTEND_GOLDEN_DIR, name);
  }
};

// The rune hall played for its place in the rankings: the lamp post reached,
// F3 on the clear screen asks for a name and enters the score between the
// two already ranked; the ranking shows in play until decide, and decide
// again goes back to the list, where C shows the stage's ranking with the
// new name in second place.
TEST_F(StageTourRun, AChallengeClearIsRankedAndShownInTheList) {
  cRanking ranking;
  ranking.m_Tables[0].Insert("ann", 12000);
  ranking.m_Tables[0].Insert("bob", 950);
  platform::MakeFolder("user_data");
  platform::MakeFolder("user_data\\challenge");
  ASSERT_EQ(SaveRanking(ranking, PLAYMODE_CHALLENGE, "data\\stg4\\c04.", 0, 0, 0), 1);
  platform::DialogAnswer name;
  name.texts = {{1003, "rin"}};
  platform::PushDialogAnswer(name);
  PlayChallenge(4, "300 RIGHT\n740 F3\n741\n800 Z\n801\n840 Z\n841\n920 C\n921\n", 1000);

  // The frames of the ranking shown in play are written too: the list with
  // the ranking is the 1040th written.
  ExpectFrameMatches(1040, "stage_select_ranking_entered");
  EXPECT_EQ(g_SceneManager.m_nCurScene, SCENEID_STAGESELECT);
  ASSERT_EQ(LoadRanking(ranking, PLAYMODE_CHALLENGE, "data\\stg4\\c04.", 0, 0, 0), 1);
  const cVector<cRankingEntry>& scores = ranking.m_Tables[0].m_Entries;
  EXPECT_EQ(scores[0].m_strName, "ann");
  EXPECT_EQ(scores[1].m_strName, "rin");
  EXPECT_EQ(scores[1].m_nScore, 1000);
  EXPECT_EQ(scores[2].m_strName, "bob");
  EXPECT_EQ(scores[3].m_bUsed, 0);
}

// The mine, lit only round the hero: he stops under the crusher, which
// comes down on him (a life goes); on the next try he passes under it on
// its way up, waits at the lava for the lift, rides it across (the sparks
// over the lava are only reached so) and walks on to the lamp post.
TEST_F(StageTourRun, TheMineCrushesThenTheLiftCarriesTheHeroAcross) {
  PlayChallenge(2, "262 RIGHT\n326\n615 RIGHT\n794\n896 RIGHT\n908\n1052 RIGHT\n1420 Z\n1421\n", 1460);

  ExpectFrameMatches(350, "mine_crusher");
  ExpectFrameMatches(1020, "mine_lift");
  EXPECT_EQ(g_SceneManager.m_nCurScene, SCENEID_STAGESELECT);
  EXPECT_EQ(g_SaveData.m_nLivesLeft, 1);  // the crusher took one
  ASSERT_GE(g_SaveData.m_StageRecords.size(), 2u);
  EXPECT_EQ(g_SaveData.m_StageRecords[1].m_nFirst, 1);  // cleared
  // Three sparks over the lava, one more and the lamp post.
  EXPECT_EQ(g_SaveData.m_StageRecords[1].m_nSecond, 1400);
}

// The rune hall: the hero runs right through it. Each rune he touches
// counts itself by code into a stage variable and says the count in a
// message; at three the door goes, and only then the lamp post behind it
// is reached.
TEST_F(StageTourRun, TheRunesCountedByCodeOpenTheDoor) {
  PlayChallenge(4, "300 RIGHT\n760 Z\n761\n", 800);

  ExpectFrameMatches(400, "rune_hall_message");
  ExpectFrameMatches(470, "rune_hall_open");
  EXPECT_EQ(g_SceneManager.m_nCurScene, SCENEID_STAGESELECT);
  EXPECT_EQ(g_SaveData.m_nLivesLeft, 2);
  ASSERT_GE(g_SaveData.m_StageRecords.size(), 4u);
  EXPECT_EQ(g_SaveData.m_StageRecords[3].m_nFirst, 1);
  EXPECT_EQ(g_SaveData.m_StageRecords[3].m_nSecond, 1000);
}

// The cloud tower scrolls by itself while the hero flies with the blaster
// held; storm clouds send wisps at him in a line, in a fan and in a ring
// round him. When the view stops at the end he flies on to the lamp post.
TEST_F(StageTourRun, TheSkyScrollsAndWispsComeInFormations) {
  PlayChallenge(3, "290 X\n1250 RIGHT X\n1480\n1500 Z\n1501\n", 1540);

  ExpectFrameMatches(620, "sky_line");
  ExpectFrameMatches(880, "sky_ring");
  // The view moved on by itself while the hero held no direction.
  EXPECT_FALSE(SameFrame(Shot(940), Shot(1000)));
  EXPECT_EQ(g_SceneManager.m_nCurScene, SCENEID_STAGESELECT);
  ASSERT_GE(g_SaveData.m_StageRecords.size(), 3u);
  EXPECT_EQ(g_SaveData.m_StageRecords[2].m_nFirst, 1);
  // The lamp post, the sparks on the way and wisps shot down.
  EXPECT_GT(g_SaveData.m_StageRecords[2].m_nSecond, 1400);
}

// The storm tower: its warning picture as the stage starts; the hero walks
// up to the owl firing and stands his ground. The owl's gauge shows its
// hits, the imps it calls round itself fall to the blaster too, and its fall
// waves the screen under the message before the tower is cleared.
TEST_F(StageTourRun, TheOwlCallsImpsAndItsFallClearsTheTower) {
  PlayChallenge(5, "290 RIGHT X\n500 X\n1040\n1060 Z\n1061\n", 1100);

  ExpectFrameMatches(240, "tower_warning");
  ExpectFrameMatches(500, "tower_gauge");
  ExpectFrameMatches(640, "tower_imp");
  ExpectFrameMatches(830, "tower_fall");
  ASSERT_GE(g_SaveData.m_StageRecords.size(), 5u);
  EXPECT_EQ(g_SaveData.m_StageRecords[4].m_nFirst, 1);
  // The owl and the two imps it called.
  EXPECT_EQ(g_SaveData.m_StageRecords[4].m_nSecond, 5100);
  EXPECT_EQ(g_SaveData.m_nLivesLeft, 2);
}

}  // namespace
