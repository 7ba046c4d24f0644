// The demo game played headless through the title and the option scene
// with scripted keys and a scripted name entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/scene.h"
#include "foundation/sjis_literal.h"
#include "frontend/frontend_hooks.h"
#include "playerdata/option_data.h"
#include "playerdata/replay.h"
#include "playerdata/save_data.h"
#include "platform/display.h"
#include "platform/image.h"
#include "platform/msgbox.h"
#include "records/stage/stage.h"
#include "support/player_run.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

class TitleRun : public testing::Test {
 protected:
  void SetUp() override {
    if (!player_run::CopyDemoGame(DEMO_GAME_DIR, dir_.path())) GTEST_SKIP() << "the demo game has not been written";
    player_run::UseOwnInstanceLock(dir_.path());
    platform::TakeShownBoxes();
    platform::TakeShownDialogs();
    ResetFrontEnd();
    InstallFrontEnd();
  }
  void TearDown() override { ResetFrontEnd(); }
  // A program starts with the title on its first command.
  static void ResetFrontEnd() {
    g_SceneManager.m_nTitleCmd = 0;
    g_SceneManager.m_nCurScene = g_SceneManager.m_nNextScene = g_SceneManager.m_nPrevScene = 0;
    g_OptionData.Reset();
  }
  static int Run(std::vector<std::string> args) { return player_run::RunPlayer(std::move(args)); }
  static void ExpectFrameMatches(const std::string& shot, const std::string& name) {
    player_run::ExpectFrameMatches(shot, FRONTEND_GOLDEN_DIR, name);
  }
  static bool SameFrame(const std::string& a, const std::string& b) { return ReadNativeFile(a) == ReadNativeFile(b); }

  ScopedTempDir dir_;
};

// Input frames: five single presses of Down bring the cursor from "New
// game" to "Option" and Z opens the option scene. There, the rows are
// palette level, music, sound volume, ranking mode, ranking name and back:
// the volume is lowered twice (7 to 5) and kept, the name row opens the
// name entry, and X returns to the title, which writes the options.
constexpr const char* kKeys =
    "0\n"
    "20 DOWN\n21\n26 DOWN\n27\n32 DOWN\n33\n38 DOWN\n39\n44 DOWN\n45\n50 Z\n51\n"
    "84 DOWN\n85\n90 DOWN\n91\n96 Z\n97\n102 DOWN\n103\n106 DOWN\n107\n110 Z\n111\n"
    "116 DOWN\n117\n122 DOWN\n123\n128 Z\n129\n"
    "140 X\n141\n";

TEST_F(TitleRun, TitleFadesInAndTheOptionsChangedAreWrittenOnReturn) {
  WriteNativeFile("keys.txt", kKeys);
  fs::create_directory("shots");
  platform::DialogAnswer name;
  name.texts = {{1003, "Bob"}};
  platform::PushDialogAnswer(name);
  ASSERT_EQ(Run({"--headless", "--fixed-clock", "--frames", "200", "--input", "keys.txt", "--shots", "shots"}), 0);

  // The title fades in from black: its first frames differ and then stand.
  EXPECT_FALSE(SameFrame("shots/frame_00001.png", "shots/frame_00005.png"));
  EXPECT_FALSE(SameFrame("shots/frame_00005.png", "shots/frame_00015.png"));
  ExpectFrameMatches("shots/frame_00015.png", "title");
  // The cursor moved down the menu.
  EXPECT_FALSE(SameFrame("shots/frame_00015.png", "shots/frame_00025.png"));
  ExpectFrameMatches("shots/frame_00048.png", "title_option_row");
  // Editing the volume, then the screen with the new volume and name.
  ExpectFrameMatches("shots/frame_00100.png", "option_edit");
  ExpectFrameMatches("shots/frame_00135.png", "option");

  // The name entry was shown with the old name and answered.
  const auto dialogs = platform::TakeShownDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].result, 1);

  // Option.dat: version, 4 fields (level 0, music on, volume 5, mode 0),
  // one string "Bob".
  const std::string expected("\x71\x03\0\0\x04\0\0\0\0\0\0\0\x01\0\0\0\x05\0\0\0\0\0\0\0\x01\0\0\0\x04\0\0\0Bob\0", 36);
  EXPECT_EQ(ReadNativeFile("user_data/Option.dat"), expected);
}

TEST_F(TitleRun, FreePlayOpensTheStageFolderAndStartsTheChosenStage) {
  // Three presses of Down reach "Free play"; the dialog is answered with
  // the first stage, which the run then plays until its last frame.
  WriteNativeFile("keys.txt", "0\n20 DOWN\n21\n26 DOWN\n27\n32 DOWN\n33\n40 Z\n41\n");
  platform::DialogAnswer choice;
  choice.texts = {{1152, "c01-1.stg4_000"}};
  platform::PushDialogAnswer(choice);
  ASSERT_EQ(Run({"--headless", "--fixed-clock", "--frames", "200", "--input", "keys.txt"}), 0);

  const auto dialogs = platform::TakeShownDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].caption, "ステージファイルの読み込み"_sj);
  std::string folder, list;
  for (const auto& [id, text] : dialogs[0].texts) {
    if (id == 1088) folder = text;
    if (id == 1120) list = text;
  }
  EXPECT_EQ(folder.substr(folder.size() - 10), "/data/stg4");
  for (const char* stage : {"c01-1.stg4_000", "c02-1.stg4_000", "c03-1.stg4_000", "Training.stg4_000"})
    EXPECT_NE(list.find(stage), std::string::npos) << stage;
  EXPECT_EQ(g_SceneManager.m_nPlayMode, PLAYMODE_FREE);
  // The stage's name is its path relative to the game folder.
  EXPECT_EQ(g_SaveData.m_strStageName, ".\\data\\stg4\\c01.");
  EXPECT_EQ(g_SaveData.m_nLives, 999999);  // the demo's free play has unlimited lives
  // The switch to play was asked for (the report names a scene that cannot
  // be made only once in a process, so other runs before may have said it).
  EXPECT_EQ(g_SceneManager.m_nCurScene, SCENEID_PLAY);
}

TEST_F(TitleRun, TheReplayCommandLoadsTheChosenReplayAndStartsIt) {
  // A replay of the demo's first stage: two seconds of walking right.
  cStageData stage;
  ASSERT_EQ(stage.LoadFile("default\\stg4\\c01-1.stg4_000"), 1);
  cStageData snapshot = stage;
  cReplay replay;
  for (int frame = 0; frame < 120; ++frame) replay.Record(2, 0);
  replay.m_nSeed = 4711;
  cSaveData progress;
  progress.ResetProgress(0);
  progress.SetStageFile("data\\stg4\\c01-1.stg4_000", 0, 0, 0);
  fs::create_directories("user_data/rpl4");
  ASSERT_EQ(SaveReplayFile(replay, "user_data\\rpl4\\walk.rpl4_881", stage, snapshot, progress), 1);
  g_Replay.Clear();
  g_SaveData.ResetProgress(0);

  // Four presses of Down reach "Replay"; the dialog is answered with the
  // file, whose replay the run then plays until its last frame.
  WriteNativeFile("keys.txt", "0\n20 DOWN\n21\n26 DOWN\n27\n32 DOWN\n33\n38 DOWN\n39\n46 Z\n47\n");
  platform::DialogAnswer choice;
  choice.texts = {{1152, "walk.rpl4_881"}};
  platform::PushDialogAnswer(choice);
  ASSERT_EQ(Run({"--headless", "--fixed-clock", "--frames", "200", "--input", "keys.txt"}), 0);

  const auto dialogs = platform::TakeShownDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].caption, "リプレイファイルの読み込み"_sj);
  EXPECT_EQ(g_SceneManager.m_nPlayMode, PLAYMODE_REPLAY);
  EXPECT_EQ(g_SceneManager.m_nTitleCmd, TITLECMD_REPLAY);
  const std::string& path = g_Stage.m_strPath;
  const std::string file = "\\user_data\\rpl4\\walk.rpl4_881";
  ASSERT_GE(path.size(), file.size());
  EXPECT_EQ(path.substr(path.size() - file.size()), file);
  EXPECT_EQ(g_Replay.m_nSeed, 4711);
  ASSERT_EQ(g_Replay.m_DirRuns.size(), 1u);
  EXPECT_EQ(g_Replay.m_DirRuns[0], 120);
  EXPECT_EQ(g_SaveData.m_strStageName, "data\\stg4\\c01.");
  EXPECT_EQ(g_Stage.m_PlacedCharas.size(), stage.m_PlacedCharas.size());
  EXPECT_EQ(g_SceneManager.m_nCurScene, SCENEID_PLAY);
  g_Replay.Clear();
}

}  // namespace
