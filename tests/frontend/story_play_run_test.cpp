// The demo game's story played through the whole program, headless, with
// scripted keys: title, new game, the walk to the first node of the world
// map, the first stage itself, and the whole story on to its end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/scene.h"
#include "foundation/sjis_literal.h"
#include "frontend/frontend_hooks.h"
#include "playerdata/option_data.h"
#include "playerdata/save_data.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "playerdata/player_data_fixture.h"
#include "support/player_run.h"
#include "support/test_support.h"
#include "foundation/sjis_literal.h"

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
    std::vector<std::string> args = {"--headless",           "--fixed-clock", "--frames",
                                     std::to_string(frames), "--input",       "keys.txt"};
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

// On the world map from frame t: one step every 8 frames by steps (R, L, U,
// D), the last onto a node not cleared yet, whose menu opens at once; up to
// "take the stage on" and decide, at frame decide.
std::string TakeNodeOn(int t, const std::string& steps, int& decide) {
  std::string keys;
  for (char step : steps) {
    const char* key = step == 'R' ? "RIGHT" : step == 'L' ? "LEFT" : step == 'U' ? "UP" : "DOWN";
    keys += std::to_string(t) + " " + key + "\n" + std::to_string(t + 1) + "\n";
    t += 8;
  }
  t += 20;
  keys += std::to_string(t) + " UP\n" + std::to_string(t + 1) + "\n";
  decide = t + 10;
  return keys + std::to_string(decide) + " Z\n" + std::to_string(decide + 1) + "\n";
}

// Keys of a stage written for the challenge list, whose decide is at frame
// 80: a stage starts as long after the decide of the world map's node menu.
std::string FromTheNodeMenu(const std::string& challengeKeys, int decide) {
  std::string keys, line;
  for (size_t at = 0; at < challengeKeys.size(); at = challengeKeys.find('\n', at) + 1) {
    line = challengeKeys.substr(at, challengeKeys.find('\n', at) - at);
    const size_t space = line.find(' ');
    keys += std::to_string(std::stoi(line.substr(0, space)) - 80 + decide) +
            (space == std::string::npos ? "" : line.substr(space)) + "\n";
  }
  return keys;
}

// The frame of the last line of keys.
int LastFrame(const std::string& keys) { return std::stoi(keys.substr(keys.rfind('\n', keys.size() - 2) + 1)); }

// The whole story from a new game: the meadow as above, then along the
// roads to each node in turn, each stage played through without a miss,
// through the gate to the storm tower (the best scores are enough by then),
// whose owl ends the story at the title. Every node is cleared and has its
// best score; the slot holds the progress auto-saved on the way back from
// the rune hall, the last return to the map.
TEST_F(StoryPlayRun, TheStoryIsPlayedThroughEveryNodeToTheEnd) {
  // The stages after the meadow, each with the way to it from the node
  // before (the keys of the mine pass under its crusher at the first try).
  // Each walk begins 150 frames after the last key of the stage before, on
  // the map again by then.
  struct Leg {
    const char* steps;
    const char* keys;
  };
  const Leg legs[] = {
      {"RRRRRUUU", "299 RIGHT\n478\n580 RIGHT\n592\n736 RIGHT\n1104 Z\n1105\n"},
      {"UUURRRR",
       "290 X\n1250 RIGHT X\n1300 X\n1325 DOWN X\n1345 X\n1570 LEFT X\n1595 X\n1810 UP X\n1850 X\n1945 DOWN X\n"
       "1965 X\n2045 LEFT X\n2070 X\n2320 UP X\n2340 X\n2440 DOWN X\n2472 X\n2475 RIGHT X\n2640\n2660 Z\n2661\n"},
      {"RRRDDDR", "300 RIGHT\n760 Z\n761\n"},
      {"LUUUUUUUU", "290 RIGHT X\n500 X\n1040\n1060 Z\n1061\n"},
  };
  std::string keys = std::string(kFirstPart) + kSecondPart;
  for (const Leg& leg : legs) {
    int decide = 0;
    keys += TakeNodeOn(LastFrame(keys) + 150, leg.steps, decide);
    keys += FromTheNodeMenu(leg.keys, decide);
  }
  Play(keys, LastFrame(keys) + 150);

  EXPECT_EQ(g_SceneManager.m_nCurScene, SCENEID_TITLE);
  for (int node = 1; node <= 5; ++node) {
    SCOPED_TRACE(node);
    EXPECT_EQ(g_SaveData.m_Flags[node], 1);
    EXPECT_GT(g_SaveData.GetBestScore("data\\stg4\\c0" + std::to_string(node) + "."), 0);
  }
  cSaveData saved;
  ASSERT_EQ(saved.LoadFile("user_data\\story\\Story01.dat"), 1);
  EXPECT_EQ(saved.m_Flags[4], 1);
  EXPECT_EQ(saved.m_Flags[5], 0);
  EXPECT_EQ(saved.m_nMapX, 26);
  EXPECT_EQ(saved.m_nMapY, 16);
}

// Space pauses the stage: while the pause menu stands nothing moves, and
// cancel plays on. (The frames compared are among every fifth.)
TEST_F(StoryPlayRun, SpacePausesTheStage) {
  Play("300 RIGHT X\n340 SPACE\n341\n350 RIGHT\n420 X\n421\n430 RIGHT X\n", 460, true, 5);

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

// A stage named on the command line in UTF-8 Japanese, as a terminal types
// it, is played at once, whether the name on disk is UTF-8 or the raw
// Shift-JIS of a Windows archive: 草原 (E8 8D 89 E5 8E 9F in UTF-8, 91 90 8C
// B4 in Shift-JIS).
TEST_F(StoryPlayRun, AStageNamedInJapaneseOnTheCommandLineIsPlayed) {
  namespace fs = std::filesystem;
  fs::copy("default", "data", fs::copy_options::recursive);
  for (const char* onDisk : {"\xE8\x8D\x89\xE5\x8E\x9F-1.stg4_000", "\x91\x90\x8C\xB4-1.stg4_000"}) {
    SCOPED_TRACE(onDisk);
    fs::copy_file("data/stg4/c01-1.stg4_000", std::string("data/stg4/") + onDisk);
    ResetFrontEnd();
    ASSERT_EQ(player_run::RunPlayer(
                  {"data/stg4/\xE8\x8D\x89\xE5\x8E\x9F-1.stg4", "--headless", "--fixed-clock", "--frames", "60"}),
              0);
    EXPECT_EQ(g_SceneManager.m_nCurScene, SCENEID_PLAY);
    EXPECT_EQ(g_SceneManager.m_nPlayMode, PLAYMODE_FREE);
    EXPECT_EQ(g_SaveData.m_strStageName, "data\\stg4\\\x91\x90\x8C\xB4.");
    fs::remove(std::string("data/stg4/") + onDisk);
  }
}

// A game folder that cannot be written: the story is played from a new
// game through the first stage, whose clear auto-saves the progress; the
// player's files are found in the game's folder under the data home, and a
// second run continues from the slot saved there.
TEST_F(StoryPlayRun, AReadOnlyGameFolderKeepsTheProgressUnderTheDataHome) {
  namespace fs = std::filesystem;
  const std::string game = dir_.path();
  ScopedTempDir outside;
  setenv("XDG_DATA_HOME", (outside.path() + "/share").c_str(), 1);
  player_run::UseOwnInstanceLock(outside.path());
  const std::string keys = outside.path() + "/keys.txt";
  const auto run = [&](const std::string& script, int frames) {
    WriteNativeFile(keys, script);
    ResetFrontEnd();
    return player_run::RunPlayer(
        {game, "--headless", "--fixed-clock", "--frames", std::to_string(frames), "--input", keys});
  };
  const int first = player_run::RunWithReadOnlyFolder(game, [&] {
    // --help names the folder the player's files go to.
    const bool told = PlayerUsage(game).find(platform::DataHomeFolderFor(game) +
                                             " (the game folder cannot be written)") != std::string::npos;
    const bool cleared = run(std::string(kToTheFirstStage) + kFirstPart + kSecondPart, 2700) == 0 &&
                         g_SceneManager.m_nCurScene == SCENEID_WORLDMAP && g_SaveData.m_Flags[1] == 1;
    return (told ? 0 : 2) | (cleared ? 0 : 1);
  });
  unsetenv("XDG_DATA_HOME");
  if (first == player_run::kNoReadOnlyFolder) GTEST_SKIP() << "no folder can be made read-only here";
  ASSERT_EQ(first, 0) << "1: the stage was not cleared, 2: --help did not name the folder";

  setenv("XDG_DATA_HOME", (outside.path() + "/share").c_str(), 1);
  const std::string files = platform::DataHomeFolderFor(game);
  EXPECT_EQ(fs::path(files).parent_path(), fs::path(outside.path()) / "share" / "tobimaru");
  EXPECT_EQ(fs::path(files).filename().string().rfind(fs::path(game).filename().string() + "-", 0), 0u) << files;
  // The game folder is as it was; the data folder made from default, the
  // slot and the log are under the data home.
  for (const char* written : {"Report_Game.txt", "user_data", "data"}) EXPECT_FALSE(fs::exists(game + "/" + written));
  EXPECT_TRUE(fs::is_regular_file(files + "/data/System.dat"));
  EXPECT_NE(ReadNativeFile(files + "/Report_Game.txt").find("(the game folder cannot be written)"), std::string::npos);
  cSaveData saved;
  ASSERT_EQ(saved.LoadFile(platform::NativeToGamePath(files + "/user_data/story/Story01.dat").c_str()), 1);
  EXPECT_EQ(saved.m_Flags[1], 1);

  // Continue, the first slot: the world map with the node cleared.
  const int second = player_run::RunWithReadOnlyFolder(game, [&] {
    return run("0\n20 DOWN\n21\n26 Z\n27\n40 Z\n41\n", 90) == 0 && g_SceneManager.m_nCurScene == SCENEID_WORLDMAP &&
                   g_SaveData.m_Flags[1] == 1 && g_SaveData.m_nMapX == 13 && g_SaveData.m_nMapY == 19
               ? 0
               : 1;
  });
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(second, 0) << "the saved progress was not continued";
}

// The auto-save after the cleared stage cannot write the slot (its folder
// is read-only): the player is told so in a box and in the report log, and
// the folder holds nothing half-written.
TEST_F(StoryPlayRun, AnAutoSaveThatCannotBeWrittenIsReported) {
  namespace fs = std::filesystem;
  fs::create_directories("user_data/story");
  const std::string story = dir_.path() + "/user_data/story";
  // The slot is named as this system writes paths, with '/'.
  const std::string told = "/user_data/story/Story01.dat」を保存できませんでした！"_sj;
  const int result = player_run::RunWithReadOnlyFolder(story, [&] {
    WriteNativeFile("keys.txt", std::string(kToTheFirstStage) + kFirstPart + kSecondPart);
    const int code = player_run::RunPlayer({"--headless", "--fixed-clock", "--frames", "2700", "--input", "keys.txt"});
    bool shown = false;
    for (const auto& box : platform::TakeShownBoxes()) shown = shown || box.text.find(told) != std::string::npos;
    return (code != 0 ? 1 : 0) | (g_SaveData.m_Flags[1] != 1 ? 2 : 0) | (!shown ? 4 : 0);
  });
  if (result == player_run::kNoReadOnlyFolder) GTEST_SKIP() << "no folder can be made read-only here";
  EXPECT_EQ(result, 0) << "1: the run failed, 2: the stage was not cleared, 4: no box told of the save";
  EXPECT_NE(ReadNativeFile("Report_Game.txt").find(told), std::string::npos);
  EXPECT_TRUE(fs::is_empty(story));
}

}  // namespace
