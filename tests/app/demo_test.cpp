#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/paths.h"
#include "app/scene.h"
#include "foundation/globals.h"
#include "foundation/sjis_literal.h"
#include "foundation/thread.h"
#include "game_fixture.h"
#include "graphics/dd.h"
#include "platform/display.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/program.h"
#include "platform/synth.h"
#include "support/player_run.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

int g_frames = 0;

// Stands in for the front end's title until it joins the program.
class DemoTitle : public cScene {
 public:
  DemoTitle() { m_Phases = {&Draw}; }
  static void Draw(cScene*) {
    DDFill(&g_BackBuffer, 16);
    ++g_frames;
  }
};

class DemoGame : public testing::Test {
 protected:
  void SetUp() override {
    if (!player_run::CopyDemoGame(DEMO_GAME_DIR, dir_.path())) GTEST_SKIP() << "the demo game has not been written";
    player_run::UseOwnInstanceLock(dir_.path());
    platform::TakeShownBoxes();
    g_frames = 0;
    cSceneManager::RegisterScene(SCENEID_TITLE, [] { return std::make_unique<DemoTitle>(); });
  }
  static int Run(std::vector<std::string> args) { return player_run::RunPlayer(std::move(args)); }
  static bool Logged(const std::string& text) {
    for (const std::string& line : appfx::Lines("Report_Game.txt"))
      if (line == text) return true;
    return false;
  }
  static bool Shown(const std::string& text) { return player_run::HasBox(platform::TakeShownBoxes(), text); }
  ScopedTempDir dir_;
};

}  // namespace

TEST_F(DemoGame, PlaysHeadlessAndEndsInOrderOnEscape) {
  WriteNativeFile("keys.txt", "0\n12 ESCAPE\n13\n");
  EXPECT_EQ(Run({"--headless", "--fixed-clock", "--input", "keys.txt"}), 0);
  const auto log = appfx::Lines("Report_Game.txt");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "App : ver 881");
  player_run::ExpectWorkFoldersMade();
  EXPECT_GE(g_frames, 12);
  EXPECT_GE(platform::PresentedFrameCount(), 12);
  EXPECT_EQ(thGame.m_hThread, nullptr);
  EXPECT_EQ(lpDTCon, nullptr);
  EXPECT_EQ(lpDDCon, nullptr);
  EXPECT_FALSE(g_hWnd.load());
}

TEST_F(DemoGame, WithoutSystemIniTheStartGoesOn) {
  fs::remove("System.ini");
  EXPECT_EQ(Run({"--headless", "--fixed-clock", "--frames", "3"}), 0);
  EXPECT_TRUE(Logged("System.ini の読み込みに失敗しました！"_sj));
  EXPECT_TRUE(Shown("System.ini の読み込みに失敗しました！"_sj));
  EXPECT_GE(g_frames, 3);
}

TEST_F(DemoGame, WithoutTheSymbolPictureTheStartEnds) {
  fs::remove("bmp/Symbol.bmp");
  EXPECT_EQ(Run({"--headless", "--fixed-clock", "--frames", "3"}), 1);
  EXPECT_TRUE(Shown("bmp\\Symbol.bmp の読み込みに失敗！"_sj));
  EXPECT_EQ(g_frames, 0);
}

TEST_F(DemoGame, ThePlayerProgramEndsInOrderOnEscapeWithExitCodeZero) {
  // The program as built, with whatever parts have joined it: Escape on
  // frame 10 closes it from the title.
  WriteNativeFile("keys.txt", "0\n10 ESCAPE\n11\n");
  const std::string command = std::string("'") + PLAYER_PROGRAM +
                              "' --headless --fixed-clock --input keys.txt --frames 300 --shots . >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const auto log = appfx::Lines("Report_Game.txt");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "App : ver 881");
  EXPECT_TRUE(fs::exists("frame_00001.png"));
  EXPECT_TRUE(fs::is_directory("user_data/rpl4"));
  // A program without its title reports the scene and closes after the
  // first frame; with it, the frames run up to the Escape and stop soon
  // after it (long before the 300 of --frames).
  if (!Logged("シーン 0 を作成できません"_sj)) {
    EXPECT_TRUE(fs::exists("frame_00010.png"));
    EXPECT_FALSE(fs::exists("frame_00100.png"));
  }
}

TEST_F(DemoGame, AFailedStartEndsNonZeroWithOneLineThatSaysWhatFailed) {
  // The program as built, each case in a fresh copy of the demo game. What
  // the command line names and is not there is found before anything is
  // written; the other failures name the report log.
  struct Case {
    const char* name;
    std::function<void()> spoil;
    const char* args;
    const char* says;
    bool beforeAnyFile;
  } cases[] = {
      {"no game folder", [] { for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path()); }, ".",
       "no game data here", false},
      {"no data", [] { fs::remove_all("default/database"); }, "", "database", false},
      {"unreadable settings", [] { WriteNativeFile("default/System.dat", "not the settings"); }, "",
       "settings data/System.dat could not be read", false},
      {"a stage that cannot be loaded", [] { WriteNativeFile("broken.stg4_000", "not a stage"); }, "broken.stg4_000",
       "the stage broken.stg4_000 could not be loaded", false},
      {"no to making the data folder", [] { WriteNativeFile("answers.txt", "no\n"); }, "--answers answers.txt",
       "data/ not made: answered no", false},
      {"a missing stage file", [] {}, "data/stg4/nosuch.stg4_000", "no such stage file: data/stg4/nosuch.stg4_000",
       true},
      {"a missing stage file in a named folder", [] {}, ". data/stg4/nosuch.stg4_000",
       "no such stage file: data/stg4/nosuch.stg4_000", true},
      {"a missing game folder", [] {}, "../NoSuchGame", "no such folder: ../NoSuchGame", true},
      {"a file as the game folder", [] {}, "System.ini data/stg4/c01-1.stg4_000", "not a folder: System.ini", true},
  };
  const fs::path home = fs::current_path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = home / c.name;
    ASSERT_TRUE(player_run::CopyDemoGame(DEMO_GAME_DIR, dir.string()));
    fs::current_path(dir);
    c.spoil();
    const std::string command = std::string("'") + PLAYER_PROGRAM + "' --headless --fixed-clock --frames 30 " +
                                c.args + " >out.txt 2>'" + (home / (std::string(c.name) + ".err")).string() + "'";
    const int status = std::system(command.c_str());
    const bool wrote = fs::exists("Report_Game.txt") || fs::exists("data") || fs::exists("user_data");
    fs::current_path(home);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // Box lines come first; the program's own line says what failed.
    std::vector<std::string> own;
    for (const std::string& line : appfx::Lines(std::string(c.name) + ".err"))
      if (line.rfind("tobimaru: ", 0) == 0) own.push_back(line);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_NE(own[0].find(c.says), std::string::npos) << own[0];
    if (c.beforeAnyFile)
      EXPECT_FALSE(wrote);
    else
      EXPECT_NE(own[0].find("Report_Game.txt"), std::string::npos) << own[0];
  }
}

// Started from another folder with the game folder as its argument (named
// in UTF-8 Japanese, ゲーム), the player plays that game and writes its
// files there.
TEST_F(DemoGame, TheGameFolderNamedOnTheCommandLineIsPlayed) {
  ScopedTempDir elsewhere;
  const std::string game = elsewhere.path() + "/\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0";
  fs::copy(dir_.path(), game, fs::copy_options::recursive);
  // The files of the options are where the command line names them.
  WriteNativeFile("keys.txt", "0\n");
  EXPECT_EQ(Run({game, "--headless", "--fixed-clock", "--frames", "3", "--input", "keys.txt", "--shots", "shots"}), 0);
  EXPECT_TRUE(fs::exists(elsewhere.path() + "/shots/frame_00003.png"));
  EXPECT_GE(g_frames, 3);
  EXPECT_TRUE(fs::exists(game + "/Report_Game.txt"));
  EXPECT_TRUE(fs::is_directory(game + "/data/stg4"));
  EXPECT_TRUE(fs::is_directory(game + "/user_data/story"));
  EXPECT_FALSE(fs::exists(elsewhere.path() + "/Report_Game.txt"));
  EXPECT_FALSE(fs::exists(dir_.path() + "/Report_Game.txt"));
  // The folder as this system writes it: '/' between its names.
  std::string gameSjis;
  ASSERT_TRUE(platform::Utf8ToCp932(game, gameSjis));
  EXPECT_TRUE(Logged("Game folder : " + gameSjis));
  EXPECT_TRUE(Logged("Player files : the game folder"));
}

// Started from a desktop menu: no game folder, in a folder that holds no
// game. The player asks for the game with its file chooser; the System.ini
// chosen names the folder played, and the folder started in stays empty.
// Cancelled, the start ends with 0. (The program as built, headless, with
// scripted answers.)
TEST_F(DemoGame, StartedOutsideAGameThePlayerAsksForItAndWritesNothingWhereItStarted) {
  const std::string game = dir_.path();
  fs::copy("default", "data", fs::copy_options::recursive);
  // A file in no game's folder, and the answers beside it.
  ScopedTempDir other;
  fs::create_directories("x/y");
  WriteNativeFile("x/y/lost.stg4_000", "a stage of no game");
  const std::string lost = other.path() + "/x/y/lost.stg4_000";
  const std::string answers = other.path() + "/answers.txt";
  ScopedTempDir started;  // the current folder from here on
  struct Case {
    const char* name;
    std::string answer;
    bool plays;
  } cases[] = {
      {"cancelled", "button 2\n", false},
      {"System.ini chosen", "button 1 1152=" + game + "/System.ini\n", true},
      {"a stage file chosen", "button 1 1152=" + game + "/data/stg4/c01-1.stg4_000\n", true},
      {"a file outside a game, then cancelled", "button 1 1152=" + lost + "\nok\nbutton 2\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(game + "/Report_Game.txt");
    WriteNativeFile(answers, c.answer);
    const std::string command = std::string("'") + PLAYER_PROGRAM +
                                "' --headless --fixed-clock --frames 5 --answers '" + answers + "' >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::is_empty(started.path()));
    EXPECT_EQ(fs::exists(game + "/Report_Game.txt"), c.plays);
  }
}

// --help outside a game folder says that none is given and where the files
// of a game go; inside one it names the folder.
TEST_F(DemoGame, HelpSaysWhereTheFilesGo) {
  EXPECT_NE(PlayerUsage("").find(fs::current_path().string() + " (the game folder)"), std::string::npos);
  ScopedTempDir outside;  // the current folder from here on
  const std::string usage = PlayerUsage("");
  EXPECT_NE(usage.find("no game folder is given"), std::string::npos) << usage;
  EXPECT_NE(usage.find("/tobimaru/<the game folder's name>"), std::string::npos) << usage;
}

// The program as built tells its name, its version and the data version.
TEST_F(DemoGame, TheProgramTellsItsVersion) {
  const std::string out = RunCommand(std::string("'") + PLAYER_PROGRAM + "' --version");
  EXPECT_TRUE(std::regex_match(out, std::regex("tobimaru [0-9]+\\.[0-9]+\\.[0-9]+\ndata version 881\n"))) << out;
  EXPECT_EQ(fs::path(PLAYER_PROGRAM).filename(), "tobimaru");
}

TEST_F(DemoGame, RealWindowRunsAtTheStageFrameRateWhateverVSyncAndRenderer) {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) GTEST_SKIP() << "no display";
  // The demo's own settings (Direct3D with v-sync) and v-sync off, under
  // both renderers: a display that does not pace the presents at 60 Hz
  // (a virtual one does not) leaves the pacing to the frame limiter.
  const std::string demoIni = ReadNativeFile("System.ini");
  ASSERT_NE(demoIni.find("VSync=1"), std::string::npos);
  // A game played before: the start asks nothing (a box would wait for a
  // person).
  fs::copy("default", "data", fs::copy_options::recursive);
  struct Case {
    const char* name;
    std::string ini;
  } cases[] = {
      {"Direct3D, the demo's settings", demoIni},
      {"Direct3D, VSync=0", "Direct3D=1\nWindowMode=1\nBpp=0\nVSync=0\nShowFps=0\nExit\n"},
      {"DirectDraw, VSync=1", "Direct3D=0\nWindowMode=1\nBpp=0\nVSync=1\nShowFps=0\nExit\n"},
      {"DirectDraw, VSync=0", "Direct3D=0\nWindowMode=1\nBpp=0\nVSync=0\nShowFps=0\nExit\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteNativeFile("System.ini", c.ini);
    fs::remove_all("shots");
    fs::create_directory("shots");
    // The run is bounded: a box left open would hold it. Its leaks are not
    // looked for here: with v-sync asked of the virtual display, the GL
    // driver's compiled code keeps two small blocks to the end.
    // The test command asks for headless runs; this one is in a window.
    const std::string command = std::string("ASAN_OPTIONS=detect_leaks=0 timeout 60 env -u PLAYER_HEADLESS '") +
                                PLAYER_PROGRAM +
                                "' --frames 350 --shots shots --shot-every 50 >/dev/null 2>run.err";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << ReadNativeFile("run.err");
    // The 300 frames between the 50th and the 350th take five seconds at 60
    // a second; a slow machine only takes longer.
    struct stat first {}, last {};
    ASSERT_EQ(stat("shots/frame_00050.png", &first), 0);
    ASSERT_EQ(stat("shots/frame_00350.png", &last), 0);
    const double seconds = static_cast<double>(last.st_mtim.tv_sec - first.st_mtim.tv_sec) +
                           static_cast<double>(last.st_mtim.tv_nsec - first.st_mtim.tv_nsec) / 1e9;
    EXPECT_GE(seconds, 4.9);
    bool decided = false;
    for (const std::string& line : appfx::Lines("Report_Game.txt"))
      decided = decided || line.rfind("Present : ", 0) == 0;
    EXPECT_TRUE(decided) << "the pacing decision is logged";
    EXPECT_TRUE(Logged("Video : x11")) << "the report names the window's driver";
    std::string decision;
    for (const std::string& line : appfx::Lines("Report_Game.txt"))
      if (line.rfind("Present : ", 0) == 0) decision += " [" + line + "]";
    std::printf("%s: 300 frames in %.3f s;%s\n", c.name, seconds, decision.c_str());
  }
}

// A save that a killed run left half-written beside the slot is removed at
// the next start, and the report log says so; the slot stays.
TEST_F(DemoGame, TemporaryFilesOfAKilledSaveAreRemovedAtTheStart) {
  fs::create_directories("user_data/story");
  WriteNativeFile("user_data/story/Story01.dat", "slot");
  WriteNativeFile("user_data/story/Story01.dat.tmp-Q3x9Zk", "half");
  EXPECT_EQ(Run({"--headless", "--fixed-clock", "--frames", "2"}), 0);
  EXPECT_FALSE(fs::exists("user_data/story/Story01.dat.tmp-Q3x9Zk"));
  EXPECT_EQ(ReadNativeFile("user_data/story/Story01.dat"), "slot");
  EXPECT_TRUE(Logged("Removed 1 temporary file(s) that interrupted saves left behind"));
}

TEST_F(DemoGame, TheReportTellsTheProgramItsDriversAndItsSoundFontAfterTheSystemReport) {
  EXPECT_EQ(Run({"--headless", "--fixed-clock", "--frames", "3"}), 0);
  const auto log = appfx::Lines("Report_Game.txt");
  auto at = [&](const std::string& start) {
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i].rfind(start, 0) == 0) return static_cast<int>(i);
    return -1;
  };
  const int system = at("System Font : "), program = at("Program : "), video = at("Video : "), audio = at("Audio : "),
            font = at("SoundFont : ");
  ASSERT_GE(system, 0);
  EXPECT_GT(program, system);
  EXPECT_GT(video, program);
  EXPECT_GT(audio, video);
  EXPECT_GT(font, audio);
  EXPECT_GE(at("Game folder : "), 0);
  ASSERT_GE(font, 0);
  EXPECT_EQ(log[program], std::string("Program : ") + platform::kProgramName + " " + platform::ProgramVersion());
  // Headless, neither the window nor the sound library runs a driver.
  EXPECT_EQ(log[video], "Video : none");
  EXPECT_EQ(log[audio], "Audio : none");
  const bool haveFont = fs::is_regular_file(platform::SoundFontPath());
  EXPECT_EQ(log[font].find("none") == std::string::npos, haveFont) << log[font];
}
