// The demo game played headless with scripted keys: a stage of the story is
// missed and tried again from the retry menu, and the training stage named
// in the settings file is run through to its goal, ranked and played again.
#include <gtest/gtest.h>

#include <string>

#include "app/app.h"
#include "app/scene.h"
#include "frontend/frontend_hooks.h"
#include "playerdata/option_data.h"
#include "frontend/player_data_fixture.h"
#include "playerdata/ranking.h"
#include "playerdata/save_data.h"
#include "platform/files.h"
#include "support/player_run.h"
#include "support/test_support.h"

namespace {

class PlayRun : public testing::Test {
 protected:
  void SetUp() override {
    if (!player_run::CopyDemoGame(DEMO_GAME_DIR, dir_.path())) GTEST_SKIP() << "the demo game has not been written";
    player_run::UseOwnInstanceLock(dir_.path());
    Reset();
    InstallFrontEnd();
    FixLocalTime();
  }
  void TearDown() override {
    platform::ClearFixedLocalTime();
    Reset();
  }
  static void Reset() {
    cSceneManager& sm = g_SceneManager;
    sm.m_nTitleCmd = sm.m_nCurScene = sm.m_nNextScene = sm.m_nPrevScene = 0;
    g_OptionData.Reset();
    g_bStartedFromFile = 0;
    g_bTitleAfterFileStart = 0;
  }
  static void Play(const char* keys, int frames, const char* answers = nullptr) {
    WriteNativeFile("keys.txt", keys);
    std::vector<std::string> args = {"--headless", "--fixed-clock", "--frames", std::to_string(frames), "--input",
                                     "keys.txt"};
    if (answers) {
      WriteNativeFile("answers.txt", answers);
      args.insert(args.end(), {"--answers", "answers.txt"});
    }
    ASSERT_EQ(player_run::RunPlayer(args), 0);
  }

  ScopedTempDir dir_;
};

// New game, the first node of the map taken on; on the stage the hero runs
// right into the first pit. The story's retry menu follows the miss with a
// life fewer; decide tries the stage again.
TEST_F(PlayRun, StoryMissOffersTheRetryMenuAndTheStageStartsAgain) {
  Play("0\n20 Z\n21\n40 Z\n41\n80 RIGHT\n81\n90 RIGHT\n91\n110 UP\n111\n120 Z\n121\n"
       "300 RIGHT\n420 RIGHT Z\n430 RIGHT\n500\n640 Z\n641\n",
       700);
  EXPECT_EQ(g_SceneManager.m_nPlayMode, PLAYMODE_STORY);
  EXPECT_EQ(g_SceneManager.m_nCurScene, SCENEID_PLAY);
  EXPECT_EQ(g_SaveData.m_nLives, 3);
  EXPECT_EQ(g_SaveData.m_nLivesLeft, 1);  // two when the stage began
  EXPECT_EQ(g_Stage.m_strPath, "data\\stg4\\c01-1.stg4_000");
}

// The settings file starts the training stage. The hero runs and jumps to
// the goal; on the clear screen F3 enters the result under the name the
// dialog is answered with, decide leaves the ranking display, and decide
// again plays the stage once more.
TEST_F(PlayRun, TrainingStageIsClearedRankedAndPlayedAgain) {
  std::string ini = ReadNativeFile("System.ini");
  const size_t exit = ini.find("Exit");
  ASSERT_NE(exit, std::string::npos);
  ini.insert(exit, "FreeStage=data\\stg4\\Training.stg4\n");
  WriteNativeFile("System.ini", ini);
  Play("0\n60 RIGHT\n110 RIGHT Z\n125 RIGHT\n160 RIGHT Z\n175 RIGHT\n210 RIGHT Z\n225 RIGHT\n260 RIGHT Z\n"
       "275 RIGHT\n330\n360 F3\n362\n400 Z\n402\n430 Z\n432\n",
       500, "yes\nok\n");
  cRanking ranking;
  ASSERT_EQ(ranking.LoadFile("user_data\\free\\Training.rkg"), 1);
  const cRankingEntry& first = ranking.m_Tables[0].m_Entries[0];
  EXPECT_EQ(first.m_bUsed, 1);
  EXPECT_EQ(first.m_strName, "aaa");
  EXPECT_EQ(g_SceneManager.m_nTitleCmd, TITLECMD_FREE);
  EXPECT_EQ(g_SceneManager.m_nCurScene, SCENEID_PLAY);
  EXPECT_EQ(g_SceneManager.m_nPrevScene, SCENEID_PLAY);  // the stage came round again
}

}  // namespace
