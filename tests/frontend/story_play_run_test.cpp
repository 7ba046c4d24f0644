// The demo game's first story stage played through the whole program,
// headless, with scripted keys: title, new game, the walk to the first node
// of the world map, then the stage itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/scene.h"
#include "frontend/frontend_hooks.h"
#include "frontend/option_data.h"
#include "frontend/save_data.h"
#include "platform/msgbox.h"
#include "player_data_fixture.h"
#include "support/player_run.h"
#include "support/test_support.h"

namespace {

// New game into the first slot, two steps right to the first node, "yes"
// on its menu: the stage starts loading at frame 120 and play begins near
// frame 300.
constexpr const char* kToTheFirstStage = "0\n20 Z\n21\n40 Z\n41\n80 RIGHT\n81\n90 RIGHT\n91\n110 UP\n111\n120 Z\n121\n";

class StoryPlayRun : public DemoGameRun {
 protected:
  StoryPlayRun() : DemoGameRun(DEMO_GAME_DIR) {}
  // The player for frames frames: the way to the first stage, then keys;
  // with shots, every shotEvery-th frame is written into shots/.
  static void Play(const std::string& keys, int frames, bool shots = false, int shotEvery = 1) {
    WriteNativeFile("keys.txt", std::string(kToTheFirstStage) + keys);
    std::vector<std::string> args = {"--headless", "--fixed-clock", "--frames", std::to_string(frames), "--input",
                                     "keys.txt"};
    if (shots) {
      std::filesystem::create_directory("shots");
      args.insert(args.end(), {"--shots", "shots", "--shot-every", std::to_string(shotEvery)});
    }
    ASSERT_EQ(player_run::RunPlayer(args), 0);
  }
};

// The first part: running right with the blaster held, jumping the hole,
// the spike pit, the lava and the two steps; the slime, the turret and a
// frog fall to the blaster and the goal leads on to the second part after
// the results (decide).
constexpr const char* kFirstPart =
    "300 RIGHT X\n420 RIGHT X Z\n440 RIGHT X\n557 RIGHT X Z\n577 RIGHT X\n678 RIGHT X Z\n710 RIGHT X\n"
    "960 RIGHT X Z\n980 RIGHT X\n1008 RIGHT X Z\n1028 RIGHT X\n1300 Z\n1301\n1360 Z\n1361\n";
// The second part: over the gap on its two low bridges, the spike pit, the
// low bridge and its gap (a bat met in the jump), the spikes under the
// bricks, the last gap by its bridge, the step, and the goal past the
// turret; the results are left with decide.
constexpr const char* kSecondPart =
    "1560 RIGHT X\n1650 RIGHT X Z\n1675 RIGHT X\n1700 RIGHT X Z\n1725 RIGHT X\n1788 RIGHT X Z\n1813 RIGHT X\n"
    "1888 RIGHT X Z\n1913 RIGHT X\n2040 RIGHT X Z\n2065 RIGHT X\n2168 RIGHT X Z\n2193 RIGHT X\n2218 RIGHT X Z\n"
    "2243 RIGHT X\n2300 RIGHT X Z\n2325 X\n2400 RIGHT X\n2560 Z\n2561\n2620 Z\n2621\n";

TEST_F(StoryPlayRun, FirstPartIsClearedAndTheSecondPartStarts) {
  Play(kFirstPart, 1420, true, 10);

  // Over the lava with the blaster.
  player_run::ExpectFrameMatches(Shot(690), FRONTEND_GOLDEN_DIR, "meadow_lava");

  EXPECT_EQ(g_SceneManager.m_nCurScene, SCENEID_PLAY);
  EXPECT_EQ(g_SceneManager.m_nPlayMode, PLAYMODE_STORY);
  EXPECT_EQ(g_SaveData.m_nStage, 1);
  EXPECT_EQ(g_SaveData.m_nPart, 2);
  // 100 + 300 + 200 + 200 for the foes on the way, 100 for a coin, 1000 for the goal.
  EXPECT_EQ(g_SaveData.m_nScore, 1900);
  EXPECT_EQ(g_SaveData.m_nLivesLeft, 2);  // no miss
  EXPECT_EQ(g_SaveData.m_Flags[1], 0);    // the node is cleared only by the last part
}

// Both parts played without a miss: the last goal ends the stage, the story
// goes back to the world map with the node cleared (its clear flag, its best
// score) and the progress is saved into the slot by the auto save.
TEST_F(StoryPlayRun, BothPartsClearTheNodeOnTheWorldMap) {
  Play(std::string(kFirstPart) + kSecondPart, 2700);

  EXPECT_EQ(g_SceneManager.m_nCurScene, SCENEID_WORLDMAP);
  EXPECT_EQ(g_SceneManager.m_nPrevScene, SCENEID_PLAY);
  EXPECT_EQ(g_SaveData.m_Flags[1], 1);
  EXPECT_EQ(g_SaveData.m_nLivesLeft, 2);
  EXPECT_EQ(g_SaveData.m_nScore, 4350);  // foes, coins and both goals
  EXPECT_EQ(g_SaveData.GetBestScore("data\\stg4\\c01."), g_SaveData.m_nScore);
  cSaveData saved;
  ASSERT_EQ(saved.LoadFile("user_data\\story\\Story01.dat"), 1);
  EXPECT_EQ(saved.m_Flags[1], 1);
  EXPECT_EQ(saved.m_nMapX, 13);
  EXPECT_EQ(saved.m_nMapY, 19);
}

// Space pauses the stage: while the pause menu stands nothing moves, and
// cancel plays on.
TEST_F(StoryPlayRun, SpacePausesTheStage) {
  Play("300 RIGHT X\n340 SPACE\n341\n350 RIGHT\n420 X\n421\n430 RIGHT X\n", 460, true);

  EXPECT_TRUE(SameFrame(Shot(360), Shot(410)));
  player_run::ExpectFrameMatches(Shot(380), FRONTEND_GOLDEN_DIR, "stage_paused");
  EXPECT_FALSE(SameFrame(Shot(440), Shot(455)));
  EXPECT_EQ(g_SceneManager.m_nCurScene, SCENEID_PLAY);
}

// F1 in the first part saves the attempt so far as a replay; the title's
// replay command plays it back from the start of the part: the same input
// on the same seed defeats the same foes, so the score when the recording
// ends is the score when it was saved.
TEST_F(StoryPlayRun, AReplaySavedInPlayIsPlayedBackFromTheTitle) {
  const std::string firstPart = kFirstPart;
  platform::DialogAnswer save;
  save.texts = {{1152, "first.rpl4_881"}};
  platform::PushDialogAnswer(save);
  Play(firstPart.substr(0, firstPart.find("1300")) + "950 RIGHT X F1\n951 RIGHT X\n", 955);
  const int scoreWhenSaved = g_SaveData.m_nScore;
  EXPECT_GE(scoreWhenSaved, 800);
  ASSERT_TRUE(std::filesystem::exists("user_data/rpl4/first.rpl4_881"));

  // Four presses of Down reach "Replay" on the title. The recording, begun
  // at the start of the part, runs out near frame 795 of this run.
  ResetFrontEnd();
  platform::DialogAnswer open;
  open.texts = {{1152, "first.rpl4_881"}};
  platform::PushDialogAnswer(open);
  WriteNativeFile("keys.txt", "0\n20 DOWN\n21\n26 DOWN\n27\n32 DOWN\n33\n38 DOWN\n39\n46 Z\n47\n");
  ASSERT_EQ(player_run::RunPlayer({"--headless", "--fixed-clock", "--frames", "790", "--input", "keys.txt"}), 0);
  EXPECT_EQ(g_SceneManager.m_nPlayMode, PLAYMODE_REPLAY);
  EXPECT_EQ(g_SceneManager.m_nCurScene, SCENEID_PLAY);
  EXPECT_EQ(g_SaveData.m_nScore, scoreWhenSaved);
}

}  // namespace
