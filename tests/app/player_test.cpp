#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/hooks.h"
#include "app/settings.h"
#include "app/main_window.h"
#include "app/paths.h"
#include "app/scene.h"
#include "foundation/globals.h"
#include "foundation/sjis_literal.h"
#include "foundation/thread.h"
#include "game_fixture.h"
#include "graphics/dd.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/display_lost.h"
#include "platform/display_testing.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "support/player_run.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

int g_sceneFrames = 0;

// The title stands in for the front end: every frame fills the screen.
class PlainScene : public cScene {
 public:
  PlainScene() { m_Phases = {&Draw}; }
  static void Draw(cScene* scene) {
    DDFill(&g_BackBuffer, 20);
    ++scene->m_nStep;
    ++g_sceneFrames;
  }
};

void RegisterPlainTitle() {
  cSceneManager::RegisterScene(SCENEID_TITLE, [] { return std::make_unique<PlainScene>(); });
}

// A title that hands over to a plain option screen at once: the game runs
// away from the title.
void RegisterTitleOpeningOptions() {
  cSceneManager::RegisterScene(SCENEID_OPTION, [] { return std::make_unique<PlainScene>(); });
  cSceneManager::RegisterScene(SCENEID_TITLE, [] {
    auto title = std::make_unique<PlainScene>();
    title->m_Phases = {[](cScene*) { g_SceneManager.m_nCurScene = SCENEID_OPTION; }};
    return title;
  });
}

using player_run::HasBox;
using player_run::RunPlayer;

class Player : public testing::Test {
 protected:
  void SetUp() override {
    player_run::UseOwnInstanceLock(dir_.path());
    platform::TakeShownBoxes();
    RegisterPlainTitle();
    g_sceneFrames = 0;
  }

  // A game in the current folder that shows no window, ends on Escape.
  static void WriteWindowlessGame() {
    appfx::GamePlan desc;
    desc.systemIniText = "Direct3D=0\nWindowMode=1\nBpp=0\nShowFps=0\nExit\n";
    appfx::WriteGame(desc);
  }

  // That game and a first player started on it in a child process with
  // args; returns once the player holds the instance lock under its own id.
  pid_t StartFirstPlayer(const std::vector<std::string>& args) {
    WriteWindowlessGame();
    const pid_t first = fork();
    if (first == 0) _exit(RunPlayer(args));
    const std::string lock = dir_.path() + "/player.lock";
    for (int i = 0; i < 500 && first > 0 && std::atoi(ReadNativeFile(lock).c_str()) != first; ++i) usleep(10000);
    EXPECT_EQ(std::atoi(ReadNativeFile(lock).c_str()), first);
    return first;
  }

  ScopedTempDir dir_;
};

}  // namespace

TEST_F(Player, StartsInOrderPresentsFramesAndClosesOnEscape) {
  appfx::WriteGame();
  fs::create_directory("user_data");
  WriteNativeFile("user_data/Window.dat", appfx::Le32({881, 5, 200, 150, 1280, 960, 0, 0}));
  WriteNativeFile("keys.txt", "0\n8 ESCAPE\n9\n");
  EXPECT_EQ(RunPlayer({"--headless", "--fixed-clock", "--input", "keys.txt", "--shots", dir_.path(), "--shot-every",
                       "4", "--world-hash", "hashes.txt"}),
            0);

  const auto log = appfx::Lines("Report_Game.txt");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "App : ver 881");
  player_run::ExpectWorkFoldersMade();
  EXPECT_GE(g_sceneFrames, 8);
  EXPECT_GE(platform::PresentedFrameCount(), 8);
  EXPECT_TRUE(fs::exists("frame_00004.png"));
  EXPECT_TRUE(fs::exists("frame_00008.png"));
  EXPECT_FALSE(fs::exists("frame_00001.png"));
  // A hash line for every shown frame, numbered as the pictures (the shell
  // alone has no world to hash), with the hash of the picture presented.
  const auto hashes = appfx::Lines("hashes.txt");
  ASSERT_GE(hashes.size(), 8u);
  EXPECT_EQ(hashes[0].substr(0, 19), "1 0000000000000000 ");
  EXPECT_EQ(hashes[7].substr(0, 19), "8 0000000000000000 ");
  EXPECT_EQ(hashes[0].size(), 35u) << hashes[0];
  EXPECT_NE(hashes[0].substr(19), "0000000000000000");
  // Everything was stopped and released in order.
  EXPECT_EQ(thGame.m_hThread, nullptr);
  EXPECT_FALSE(g_hWnd.load());
  EXPECT_EQ(lpDTCon, nullptr);
  EXPECT_EQ(lpDDCon, nullptr);
  EXPECT_EQ(g_SceneManager.CountScenes(), 0);
  // A headless run has no screen: the place stored by a real window is
  // neither read nor written over with the imaginary desktop's (a real
  // window's: RealWindowPlace).
  EXPECT_EQ(appfx::Bytes("user_data/Window.dat"), appfx::Le32({881, 5, 200, 150, 1280, 960, 0, 0}));
  EXPECT_TRUE(platform::TakeShownBoxes().empty());
}

TEST_F(Player, WithoutSystemIniTheBoxIsShownAndTheStartGoesOn) {
  appfx::GamePlan desc;
  desc.systemIni = false;
  appfx::WriteGame(desc);
  EXPECT_EQ(RunPlayer({"--headless", "--fixed-clock", "--frames", "3"}), 0);
  const auto boxes = platform::TakeShownBoxes();
  EXPECT_TRUE(HasBox(boxes, "System.ini の読み込みに失敗しました！\n(not found)"_sj));
  bool logged = false;
  for (const std::string& line : appfx::Lines("Report_Game.txt"))
    logged |= line == "System.ini の読み込みに失敗しました！"_sj;
  EXPECT_TRUE(logged);
  // The project's default Direct3D=2 asks for the renderer; the first
  // answer (Direct3D) is stored for the next start.
  EXPECT_EQ(appfx::Bytes("user_data/Boot.dat"), appfx::Le32({881, 2, 1, 0, 0}));
  EXPECT_GE(g_sceneFrames, 3);
  // Full screen (the default WindowMode 0) keeps no placement.
  EXPECT_FALSE(fs::exists("user_data/Window.dat"));
}

TEST_F(Player, AMissingSymbolBitmapEndsTheStart) {
  appfx::GamePlan desc;
  desc.symbolBmp = false;
  appfx::WriteGame(desc);
  EXPECT_EQ(RunPlayer({"--headless", "--fixed-clock"}), 1);
  EXPECT_TRUE(HasBox(platform::TakeShownBoxes(), "bmp/Symbol.bmp の読み込みに失敗！\n(not found)"_sj));
  EXPECT_EQ(g_sceneFrames, 0);
  EXPECT_EQ(thGame.m_hThread, nullptr);
  EXPECT_EQ(lpDTCon, nullptr);
  EXPECT_EQ(lpDDCon, nullptr);
}

// The display going away in the middle of the start (here while the
// project settings load) ends the start after that step: nothing more is
// loaded or shown for a game nobody can see (a stage named on the command
// line, loaded to its end first, would keep the close waiting for seconds
// on a busy machine). The report log ends with the loss.
TEST_F(Player, ADisplayLostInAStepOfTheStartEndsTheStartAfterThatStep) {
  appfx::WriteGame();
  const ShellHooks before = g_ShellHooks;
  int later = 0;
  g_ShellHooks.settingsLoaded = [] { platform::NoteDisplayLost(":517"); };
  g_ShellHooks.loadOptions = [&](StartOptions&) { ++later; };
  g_ShellHooks.freshProgress = [&] { ++later; };
  testing::internal::CaptureStderr();
  const int status = RunPlayer({"--headless", "--fixed-clock", "--frames", "3"});
  const std::string said = testing::internal::GetCapturedStderr();
  platform::ForgetDisplayLost();
  g_ShellHooks = before;
  EXPECT_EQ(status, 1);
  EXPECT_EQ(later, 0) << "the start went on after the display went away";
  EXPECT_EQ(g_sceneFrames, 0);
  EXPECT_EQ(said.rfind("tobimaru: the game not started: the display :517 went away (report log: ", 0), 0u) << said;
  const std::vector<std::string> lines = appfx::Lines("Report_Game.txt");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "the display :517 went away: the start ends");
}

TEST_F(Player, ABadScreenModeIsRefused) {
  appfx::GamePlan desc;
  desc.systemIniText = "Direct3D=0\nWindowMode=1\nBpp=16\nExit\n";  // the desktop has 32 bits
  appfx::WriteGame(desc);
  EXPECT_EQ(RunPlayer({"--headless"}), 1);
  EXPECT_TRUE(HasBox(
      platform::TakeShownBoxes(),
      std::string("画面モードが不正です！\nウインドウモードではSystem.iniの設定と画面の色の設定を合わせて下さい！"_sj) +
          "\n(Bpp=16 is not the desktop's 32 bits a pixel, which a window must have)"));
  EXPECT_EQ(g_sceneFrames, 0);
}

TEST_F(Player, FrameRateDisplayFollowsShowFps) {
  struct Case {
    int direct3D, showFps;
    int x0, y0, x1, y1;  // where the text goes
    bool drawn;
  } cases[] = {{1, 0, 480, 460, 640, 480, false},
               {1, 2, 549, 469, 640, 480, true},
               {1, 1, 495, 463, 640, 480, true},
               {0, 0, 480, 460, 640, 480, false},
               {0, 2, 549, 469, 640, 480, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.direct3D) + " " + std::to_string(c.showFps));
    ScopedTempDir game;
    appfx::GamePlan desc;
    desc.systemIniText =
        "Direct3D=" + std::to_string(c.direct3D) + "\nWindowMode=1\nShowFps=" + std::to_string(c.showFps) + "\nExit\n";
    appfx::WriteGame(desc);
    std::memset(g_Palette, 0, sizeof g_Palette);  // nothing left from the run before
    ASSERT_EQ(RunPlayer({"--headless", "--fixed-clock", "--frames", "4"}), 0);
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(platform::GetLastPresentedFrame(pixels, w, h));
    ASSERT_EQ(w, 640);
    // Palette entry n of the game is (n, 255 - n, n / 2): the screen is
    // entry 20, the text entry 241.
    const uint32_t background = pixels[0];
    EXPECT_EQ(background, 0x14EB0Au);
    int differ = 0, text = 0;
    for (int y = c.y0; y < c.y1; ++y)
      for (int x = c.x0; x < c.x1; ++x) {
        differ += pixels[static_cast<size_t>(y) * w + x] != background;
        text += pixels[static_cast<size_t>(y) * w + x] == 0xF10E78u;
      }
    EXPECT_EQ(differ > 0, c.drawn) << differ;
    EXPECT_EQ(text > 0, c.drawn) << text;
    // Nothing is drawn above the text's place.
    int above = 0;
    for (int y = 0; y < 440; ++y)
      for (int x = 0; x < w; ++x) above += pixels[static_cast<size_t>(y) * w + x] != background;
    EXPECT_EQ(above, 0);
  }
}

TEST_F(Player, ATestPlayTellsTheEditorOnceWhenItStartsAndOnceWhenItEnds) {
  std::vector<std::pair<uint32_t, int32_t>> told;
  SetEditorSink([&](uint32_t dwData, int32_t value) { told.emplace_back(dwData, value); });
  appfx::WriteGame();
  EXPECT_EQ(RunPlayer({"--headless", "--fixed-clock", "--test-play", "--frames", "2"}), 0);
  EXPECT_EQ(told, (std::vector<std::pair<uint32_t, int32_t>>{{1, 1}, {0, 1}}));

  // A start that fails ends with value 0 and never with 1.
  told.clear();
  fs::remove("bmp/Symbol.bmp");
  EXPECT_EQ(RunPlayer({"--headless", "--test-play"}), 1);
  EXPECT_EQ(told, (std::vector<std::pair<uint32_t, int32_t>>{{1, 1}, {0, 0}}));

  // Outside a test play nothing is told.
  told.clear();
  EXPECT_EQ(RunPlayer({"--headless"}), 1);
  EXPECT_TRUE(told.empty());
  SetEditorSink(nullptr);
}

TEST_F(Player, AwayFromTheTitleTheCloseIsConfirmed) {
  // The title hands over to the option screen at once.
  RegisterTitleOpeningOptions();
  appfx::WriteGame();
  WriteNativeFile("keys.txt", "0\n4 ESCAPE\n5\n");
  platform::PushBoxAnswer(platform::IDNO);  // stay
  EXPECT_EQ(RunPlayer({"--headless", "--fixed-clock", "--input", "keys.txt", "--frames", "12"}), 0);
  const auto boxes = platform::TakeShownBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  for (const auto& box : boxes) {
    EXPECT_EQ(box.text, "終了しますか？\n"_sj);
    EXPECT_EQ(box.caption, "終了確認"_sj);
  }
  EXPECT_EQ(boxes[0].answer, platform::IDNO);
  EXPECT_EQ(boxes[1].answer, platform::IDYES);
  EXPECT_GE(g_sceneFrames, 10);  // the game went on after the first No
}

TEST_F(Player, VSyncIsTrustedOnlyWherePresentsComeAtTheFrameRate) {
  // The headless display presents at its refresh rate, as if it waited.
  struct Case {
    const char* ini;
    int refresh;
    bool vsync;
  } cases[] = {
      {"Direct3D=1\nWindowMode=1\nBpp=0\nVSync=1\nExit\n", 60, true},
      {"Direct3D=1\nWindowMode=1\nBpp=0\nVSync=1\nExit\n", 75, false},
      {"Direct3D=1\nWindowMode=1\nBpp=0\nVSync=0\nExit\n", 60, false},
      {"Direct3D=0\nWindowMode=0\nBpp=32\nVSync=1\nExit\n", 60, true},
      {"Direct3D=0\nWindowMode=0\nBpp=32\nVSync=1\nExit\n", 144, false},
      {"Direct3D=0\nWindowMode=1\nBpp=0\nVSync=1\nExit\n", 60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ini) + " at " + std::to_string(c.refresh) + " Hz");
    appfx::GamePlan desc;
    desc.systemIniText = c.ini;
    appfx::WriteGame(desc);
    platform::testing::SetDesktopMode({32, c.refresh, false});
    EXPECT_EQ(RunPlayer({"--headless", "--fixed-clock", "--frames", "2"}), 0);
    platform::testing::ClearDesktopMode();
    if (std::string(c.ini).find("Direct3D=1") != std::string::npos)
      EXPECT_EQ(g_bVSync.load(), c.vsync ? 1 : 0);
    else
      EXPECT_EQ(g_bSelfPace.load(), c.vsync ? 0 : 1);
  }
}

// A headless present waits for nothing: on the real clock the frame limiter
// paces the frames from the first, whatever the settings ask, under either
// renderer. The frames are timed as they are shown (the world-hash hook is
// the one place every shown frame passes).
TEST_F(Player, HeadlessFramesOnTheRealClockArePacedFromTheFirst) {
  const char* const inis[] = {"Direct3D=1\nWindowMode=1\nBpp=0\nVSync=1\nExit\n",
                              "Direct3D=0\nWindowMode=0\nBpp=32\nVSync=1\nExit\n"};
  constexpr int kFrames = 31;
  const auto worldHash = g_ShellHooks.worldHash;
  for (const char* ini : inis) {
    SCOPED_TRACE(ini);
    appfx::GamePlan desc;
    desc.systemIniText = ini;
    appfx::WriteGame(desc);
    std::vector<uint64_t> shownAt;
    g_ShellHooks.worldHash = [&shownAt] {
      shownAt.push_back(platform::NowMs());
      return uint64_t{0};
    };
    EXPECT_EQ(RunPlayer({"--headless", "--frames", std::to_string(kFrames), "--world-hash", "hashes.txt"}), 0);
    g_ShellHooks.worldHash = worldHash;
    // A headless present never waits for a display: the limiter paces.
    if (std::string(ini).find("Direct3D=1") != std::string::npos)
      EXPECT_EQ(g_bVSync.load(), 0);
    else
      EXPECT_EQ(g_bSelfPace.load(), 1);
    ASSERT_EQ(shownAt.size(), size_t{kFrames});
    // At 60 frames a second the typical gap between two shown frames is a
    // frame's time (the limiter's milliseconds are whole). A frame shown late
    // on a busy machine is followed by a few that catch up, so the median
    // gap is judged, not the sum: unpaced frames come a millisecond apart.
    std::vector<uint64_t> gaps;
    for (int i = 1; i < kFrames; ++i) gaps.push_back(shownAt[i] - shownAt[i - 1]);
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    EXPECT_GE(gaps[gaps.size() / 2], uint64_t{1000 / 60 - 1});
  }
}

TEST_F(Player, MovedToAnotherDisplayThePacingIsMeasuredAgain) {
  // The window goes from a 60 Hz display to a 75 Hz one on the fifth frame.
  static int vsyncBeforeTheMove = -1;
  vsyncBeforeTheMove = -1;
  cSceneManager::RegisterScene(SCENEID_TITLE, [] {
    auto title = std::make_unique<PlainScene>();
    title->m_Phases = {[](cScene* scene) {
      PlainScene::Draw(scene);
      if (scene->m_nStep != 5) return;
      vsyncBeforeTheMove = g_bVSync.load();
      platform::testing::SetDesktopMode({32, 75, false});
      platform::PostMessageTo(g_hWnd.load(), platform::WM_DISPLAYCHANGE, 1);
    }};
    return title;
  });
  appfx::GamePlan desc;
  desc.systemIniText = "Direct3D=1\nWindowMode=1\nBpp=0\nVSync=1\nExit\n";
  appfx::WriteGame(desc);
  platform::testing::SetDesktopMode({32, 60, false});
  EXPECT_EQ(RunPlayer({"--headless", "--fixed-clock", "--frames", "12"}), 0);
  platform::testing::ClearDesktopMode();
  EXPECT_EQ(vsyncBeforeTheMove, 1);
  EXPECT_EQ(g_bVSync.load(), 0);
}

TEST_F(Player, ASignalClosesInOrderWithoutTheQuestionAndExitsWithZero) {
  // Away from the title in a window the close would ask; the script answers
  // every question No, so a run that asked would go on.
  RegisterTitleOpeningOptions();
  appfx::GamePlan desc;
  desc.systemIniText = "Direct3D=0\nWindowMode=1\nBpp=0\nShowFps=0\nExit\n";
  appfx::WriteGame(desc);
  WriteNativeFile("answers.txt", "no\nno\nno\n");
  fs::create_directory("shots");
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    fs::remove_all("user_data/Window.dat");
    for (const auto& shot : fs::directory_iterator("shots")) fs::remove(shot.path());
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
      _exit(RunPlayer({"--headless", "--answers", "answers.txt", "--shots", "shots", "--shot-every", "10"}));
    // Frames have run away from the title.
    for (int i = 0; i < 1000 && !fs::exists("shots/frame_00010.png"); ++i) usleep(10000);
    ASSERT_TRUE(fs::exists("shots/frame_00010.png"));
    ASSERT_EQ(kill(child, sig), 0);
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 1000 && (ended = waitpid(child, &status, WNOHANG)) == 0; ++i) usleep(10000);
    if (ended == 0) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      FAIL() << "signal " << sig << " did not end the run";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << sig;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "signal " << sig;
    // Closed as a close does: the report log whole to its end. (A headless
    // run stores no window place; a real window's is stored on a signal's
    // close: RealWindowPlace.)
    EXPECT_FALSE(fs::exists("user_data/Window.dat")) << "signal " << sig;
    const std::string log = ReadNativeFile("Report_Game.txt");
    ASSERT_FALSE(log.empty()) << "signal " << sig;
    EXPECT_EQ(log.back(), '\n') << "signal " << sig;
    EXPECT_EQ(appfx::Lines("Report_Game.txt").at(0), "App : ver 881");
  }
}

TEST_F(Player, AnotherStartInTheSameProcessBeginsAfresh) {
  // The first run ends away from the title, its close confirmed.
  RegisterTitleOpeningOptions();
  appfx::WriteGame();
  ASSERT_EQ(RunPlayer({"--headless", "--fixed-clock", "--frames", "6"}), 0);
  ASSERT_EQ(platform::TakeShownBoxes().size(), 1u);
  // The next one starts at the title and counts its key frames from 0: its
  // Escape of frame 4 closes it there without a question, long before the
  // frame limit. Frames of the empty title run while the close is served
  // (how many depends on the threads, not on the script); a run that the
  // Escape did not end would play all of the limit.
  RegisterPlainTitle();
  g_sceneFrames = 0;
  WriteNativeFile("keys.txt", "0\n4 ESCAPE\n5\n");
  ASSERT_EQ(RunPlayer({"--headless", "--fixed-clock", "--input", "keys.txt", "--frames", "20000"}), 0);
  EXPECT_TRUE(platform::TakeShownBoxes().empty());
  EXPECT_GE(g_sceneFrames, 4);
  // Frames go on while the window thread serves the close, more of them on
  // a busy machine; the frame limit would have ended the run at exactly
  // 20000.
  EXPECT_LT(g_sceneFrames, 20000);
}

// A run asked for N frames runs exactly N under either renderer: the
// frames stop when the close is asked for, not when the window thread gets
// round to serving it (on a busy machine that is many frames later).
TEST_F(Player, ARunAskedForNFramesRunsExactlyN) {
  for (int direct3D : {0, 1}) {
    SCOPED_TRACE(direct3D);
    ScopedTempDir game;
    appfx::GamePlan desc;
    desc.systemIniText = "Direct3D=" + std::to_string(direct3D) + "\nWindowMode=1\nExit\n";
    appfx::WriteGame(desc);
    g_sceneFrames = 0;
    ASSERT_EQ(RunPlayer({"--headless", "--fixed-clock", "--frames", "40"}), 0);
    EXPECT_EQ(g_sceneFrames, 40);
  }
}

TEST_F(Player, AMissingFreeStageOpensTheTitle) {
  appfx::GamePlan desc;
  desc.systemIniText = "Direct3D=1\nWindowMode=1\nFreeStage=data\\stg4\\none.stg4\r\nExit\r\n";
  appfx::WriteGame(desc);
  EXPECT_EQ(RunPlayer({"--headless", "--fixed-clock", "--frames", "3"}), 0);
  bool logged = false;
  for (const std::string& line : appfx::Lines("Report_Game.txt"))
    logged |= line == "「data/stg4/none.stg4」の読み込みに失敗しました！"_sj;
  EXPECT_TRUE(logged);
  EXPECT_EQ(g_bStartedFromFile, 0);
  EXPECT_GE(g_sceneFrames, 3);
}

TEST_F(Player, TheStartDialogDecidesTheRendererAndIsNotAskedAgain) {
  appfx::GamePlan desc;
  desc.systemIniText = "Direct3D=2\nWindowMode=1\nExit\n";
  appfx::WriteGame(desc);
  int asked = 0;
  g_ShellHooks.startDialog = [&](cBootData& boot) {
    ++asked;
    EXPECT_EQ(boot.m_nChoice, 1);  // shown with the scene renderer chosen
    EXPECT_EQ(boot.m_bNoAsk, 0);
    boot.m_nChoice = 0;  // the page renderer, and do not ask again
    boot.m_bNoAsk = 1;
    boot.SaveFile(g_PathTable[PATH_BOOT].c_str());
    return 1;
  };
  EXPECT_EQ(RunPlayer({"--headless", "--fixed-clock", "--frames", "2"}), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(appfx::Bytes("user_data/Boot.dat"),
            std::string("\x71\x03\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00", 20));
  // The page renderer started: the display report is there, and no line
  // of the scene renderer's device.
  auto pageRenderer = [] {
    bool started = false, device = false;
    for (const std::string& line : appfx::Lines("Report_Game.txt")) {
      started |= line.rfind("Bpp : ", 0) == 0;
      device |= line.rfind("Device HAL-", 0) == 0;
    }
    return started && !device;
  };
  EXPECT_TRUE(pageRenderer());
  EXPECT_EQ(g_Settings.m_nDirect3D, 0);

  // The next start asks nothing and keeps the choice.
  EXPECT_EQ(RunPlayer({"--headless", "--fixed-clock", "--frames", "2"}), 0);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(pageRenderer());

  // Cancel ends the start and leaves the file as it was.
  WriteNativeFile("user_data/Boot.dat", appfx::Le32({881, 2, 1, 0, 0}));
  g_ShellHooks.startDialog = [&](cBootData& boot) {
    boot.m_nChoice = 0;
    return 0;
  };
  const int frames = g_sceneFrames;
  EXPECT_EQ(RunPlayer({"--headless", "--fixed-clock", "--frames", "2"}), 0);
  EXPECT_EQ(g_sceneFrames, frames);
  EXPECT_EQ(appfx::Bytes("user_data/Boot.dat"), appfx::Le32({881, 2, 1, 0, 0}));
  g_ShellHooks = ShellHooks{};
}

TEST_F(Player, TheScriptAnswersTheStartDialog) {
  appfx::GamePlan desc;
  desc.systemIniText = "Direct3D=2\nWindowMode=1\nExit\n";
  appfx::WriteGame(desc);
  platform::TakeShownDialogs();
  // Cancel (button 1001) ends the start: nothing is played or written.
  WriteNativeFile("answers.txt", "button 1001\n");
  const int frames = g_sceneFrames;
  EXPECT_EQ(RunPlayer({"--headless", "--fixed-clock", "--answers", "answers.txt", "--frames", "2"}), 0);
  EXPECT_EQ(g_sceneFrames, frames);
  EXPECT_FALSE(fs::exists("user_data/Boot.dat"));
  auto shown = platform::TakeShownDialogs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].result, 0);
  // Start (button 1000) keeps the shown choice, Direct3D, and plays.
  WriteNativeFile("answers.txt", "button 1000\n");
  EXPECT_EQ(RunPlayer({"--headless", "--fixed-clock", "--answers", "answers.txt", "--frames", "2"}), 0);
  EXPECT_GE(g_sceneFrames, frames + 2);
  EXPECT_EQ(appfx::Bytes("user_data/Boot.dat"), appfx::Le32({881, 2, 1, 0, 0}));
  EXPECT_EQ(g_Settings.m_nDirect3D, 1);
  shown = platform::TakeShownDialogs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].result, 1);
  WriteNativeFile("answers.txt", "button x\n");
  std::string error;
  EXPECT_FALSE(LoadAnswers("answers.txt", error));
  WriteNativeFile("answers.txt", "button 1 1152\n");
  EXPECT_FALSE(LoadAnswers("answers.txt", error));
  // A dialog's answer may give its items texts first, as written.
  WriteNativeFile("answers.txt", "Button 1 1152=First.rpl4_881 7=b\n");
  ASSERT_TRUE(LoadAnswers("answers.txt", error)) << error;
  platform::DialogAnswer answer;
  ASSERT_TRUE(platform::TakeDialogAnswer(answer));
  EXPECT_EQ(answer.button, 1);
  const std::vector<std::pair<int, std::string>> texts = {{1152, "First.rpl4_881"}, {7, "b"}};
  EXPECT_EQ(answer.texts, texts);
}

TEST_F(Player, CommandLineOptions) {
  PlayerOptions o;
  std::string error;
  const char* good[] = {
      "player",      "data\\stg4\\a.stg4", "--headless", "--frames",     "12",   "--fixed-clock", "--input",
      "k.txt",       "--answers",          "a.txt",      "--shots",      "out",  "--shot-every",  "3",
      "--test-play", "--world-hash",       "h.txt",      "--play-facts", "f.txt"};
  ASSERT_TRUE(ParsePlayerOptions(19, good, o, error)) << error;
  EXPECT_EQ(o.stageFile, "data\\stg4\\a.stg4");
  EXPECT_TRUE(o.headless && o.fixedClock && o.testPlay);
  EXPECT_EQ(o.frames, 12);
  EXPECT_EQ(o.inputFile, "k.txt");
  EXPECT_EQ(o.answersFile, "a.txt");
  EXPECT_EQ(o.shotsDir, "out");
  EXPECT_EQ(o.shotEvery, 3);
  EXPECT_EQ(o.worldHashFile, "h.txt");
  EXPECT_EQ(o.playFactsFile, "f.txt");
  const std::vector<std::vector<const char*>> bad = {
      {"player", "--frames"},    {"player", "--frames", "x"}, {"player", "--shot-every", "0"}, {"player", "--nope"},
      {"player", "a", "b", "c"}, {"player", "--world-hash"},  {"player", "--play-facts"}};
  for (const auto& args : bad) {
    EXPECT_FALSE(ParsePlayerOptions(static_cast<int>(args.size()), args.data(), o, error)) << args.back();
    EXPECT_FALSE(error.empty());
  }
  // A plain argument that is a folder names the game folder; the stage
  // file may follow it. Of two, the first is the game folder whatever it
  // is (the start tells when it is none); one that names nothing is the
  // game folder unless it reads as a stage file's name.
  fs::create_directory("game");
  const std::vector<std::vector<const char*>> folders = {
      {"player", "game"}, {"player", "game", "data\\stg4\\a.stg4", "--headless"}, {"player", "--version", "game"}};
  for (const auto& args : folders) {
    ASSERT_TRUE(ParsePlayerOptions(static_cast<int>(args.size()), args.data(), o, error)) << error;
    EXPECT_EQ(o.gameFolder, "game");
  }
  EXPECT_EQ(o.stageFile, "");
  EXPECT_TRUE(o.version);
  const struct {
    std::vector<const char*> args;
    const char *folder, *stage;
  } plain[] = {
      {{"player", "a.stg4", "game"}, "a.stg4", "game"},
      {{"player", "NoSuchGame"}, "NoSuchGame", ""},
      {{"player", "data/stg4/none.STG4_000"}, "", "data\\stg4\\none.STG4_000"},
      {{"player", "answers.txt"}, "answers.txt", ""},
  };
  for (const auto& c : plain) {
    ASSERT_TRUE(ParsePlayerOptions(static_cast<int>(c.args.size()), c.args.data(), o, error)) << error;
    EXPECT_EQ(o.gameFolder, c.folder) << c.args[1];
    EXPECT_EQ(o.stageFile, c.stage) << c.args[1];
  }
  WriteNativeFile("answers.txt", "# the restart question\nno\n  yes \n6\n");
  ASSERT_TRUE(LoadAnswers("answers.txt", error)) << error;
  EXPECT_EQ(platform::ShowMessageBox("a", "b", platform::MB_YESNO), platform::IDNO);
  EXPECT_EQ(platform::ShowMessageBox("a", "b", platform::MB_YESNO), platform::IDYES);
  EXPECT_EQ(platform::ShowMessageBox("a", "b", platform::MB_YESNO), platform::IDYES);
  WriteNativeFile("answers.txt", "maybe\n");
  EXPECT_FALSE(LoadAnswers("answers.txt", error));

  // --help lists the options and starts nothing: the player's first, those
  // of tests under their own heading after them; a bad line starts nothing.
  testing::internal::CaptureStdout();
  EXPECT_EQ(RunPlayer({"--help"}), 0);
  const std::string usage = testing::internal::GetCapturedStdout();
  const size_t testHeading = usage.find("Options for tests");
  ASSERT_NE(testHeading, std::string::npos);
  for (const char* option : {"GAME_FOLDER", "STAGE_FILE", "--version", "--help"})
    EXPECT_LT(usage.find(option), testHeading) << option;
  for (const char* option : {"--headless", "--frames", "--fixed-clock", "--input", "--answers", "--shots",
                             "--shot-every", "--test-play", "--world-hash", "--play-facts"})
    EXPECT_GT(usage.find(option), testHeading) << option;
  // Here, in no game's folder, it says so.
  EXPECT_NE(usage.find("no game folder is given"), std::string::npos) << usage;
  // Its lines fit a terminal of 80 columns, as far as they are the
  // program's own words (a path is as long as it is).
  {
    std::string words = usage;
    const std::string home = platform::DataHomeFolderFor(".");
    const std::string base = home.substr(0, home.rfind('/'));
    words.replace(words.find(base), base.size(), "~/d");
    std::istringstream lines(words);
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
  }
  // A right click opens the zoom menu, as F10 does.
  EXPECT_NE(usage.find("F10 or a right click opens the zoom menu"), std::string::npos) << usage;
  // A usage error is one line, which says where the options are told.
  const struct {
    std::vector<std::string> args;
    const char* line;
  } misuses[] = {
      {{"--frames"}, "tobimaru: --frames needs a value (see tobimaru --help)\n"},
      {{"--nope"}, "tobimaru: unknown option --nope (see tobimaru --help)\n"},
  };
  for (const auto& m : misuses) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunPlayer(m.args), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), m.line);
  }
  EXPECT_FALSE(fs::exists("Report_Game.txt"));
}

TEST_F(Player, ASecondInstanceAnsweredNoLeavesTheFirstRunningAndYesReplacesIt) {
  // The first instance: a paced run of 600 frames (about ten seconds),
  // listing its frames as they are shown.
  const pid_t first = StartFirstPlayer({"--headless", "--frames", "600", "--world-hash", "first_frames.txt"});
  ASSERT_GT(first, 0);
  // Wait until it plays (its list of frames written out): a player still
  // starting ends its start instead when asked to end.
  for (int i = 0; i < 6000 && ReadNativeFile("first_frames.txt").empty(); ++i) usleep(10000);
  ASSERT_FALSE(ReadNativeFile("first_frames.txt").empty());

  fs::create_directory("second");
  fs::current_path("second");
  // A game's folder (the one asked about after the double start), so that
  // the start does not ask for the game first.
  WriteWindowlessGame();
  WriteNativeFile("answers.txt", "no\n");
  EXPECT_EQ(RunPlayer({"--headless", "--answers", "answers.txt"}), 0);
  fs::current_path("..");
  const auto boxes = platform::TakeShownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "二重起動"_sj);
  EXPECT_EQ(boxes[0].answer, platform::IDNO);
  EXPECT_EQ(kill(first, 0), 0) << "the first instance must still run";

  // Yes ends the first instance and this one starts in its place.
  fs::current_path("second");
  WriteNativeFile("answers.txt", "yes\n");
  const int frames = g_sceneFrames;
  EXPECT_EQ(RunPlayer({"--headless", "--fixed-clock", "--answers", "answers.txt", "--frames", "3"}), 0);
  fs::current_path("..");
  EXPECT_GE(g_sceneFrames, frames + 3);
  // The first instance was asked to end and closed in order.
  int status = 0;
  ASSERT_EQ(waitpid(first, &status, 0), first);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const auto log = appfx::Lines("Report_Game.txt");
  EXPECT_EQ(log.at(0), "App : ver 881");
  // Its log says who asked it to close.
  const std::string asked =
      "signal 15: closing: another start of the player (process " + std::to_string(getpid()) + ") asked it to";
  EXPECT_NE(std::find(log.begin(), log.end(), asked), log.end()) << ReadNativeFile("Report_Game.txt");
}

// A second start in the running player's folder that is answered no (or
// fails to end the player) leaves the running player's report log whole:
// nothing of the second start is written into it.
TEST_F(Player, ASecondStartLeavesTheRunningPlayersReportLogWhole) {
  const pid_t first = StartFirstPlayer({"--headless", "--frames", "100000"});
  ASSERT_GT(first, 0);
  // The first player runs once its start has been logged to the end.
  auto started = [] {
    const auto log = appfx::Lines("Report_Game.txt");
    return std::find_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("SoundFont : ", 0) == 0; }) !=
           log.end();
  };
  for (int i = 0; i < 1000 && !started(); ++i) usleep(10000);
  ASSERT_TRUE(started());
  const std::string before = ReadNativeFile("Report_Game.txt");
  WriteNativeFile("answers.txt", "no\n");
  EXPECT_EQ(RunPlayer({"--headless", "--answers", "answers.txt"}), 0);
  EXPECT_EQ(kill(first, 0), 0) << "the first player must still run";
  const std::string after = ReadNativeFile("Report_Game.txt");
  EXPECT_EQ(after.substr(0, before.size()), before) << after;
  EXPECT_EQ(after.find("App : ver 881", 1), std::string::npos) << "the second start wrote into the log:\n" << after;
  kill(first, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(first, &status, 0), first);
  // The first player's closing lines follow its start's; a signal of
  // another sender is no start's.
  EXPECT_EQ(ReadNativeFile("Report_Game.txt").substr(0, before.size()), before);
  const auto log = appfx::Lines("Report_Game.txt");
  EXPECT_NE(std::find(log.begin(), log.end(), "signal 15: closing"), log.end()) << ReadNativeFile("Report_Game.txt");
}

namespace {

// A run of the player with a real window on this thread, looked at from a
// second one. The desktop is shared with whatever else runs: another
// program's window may take the focus, and the game then stands still as
// it should. So nothing here counts on frames: every wait is for the
// window's own state, each has a bound on the run's whole time, and the run
// is closed from here whatever happened, so a failure is reported instead
// of a hang.
class RealRun {
 public:
  using Steps = std::function<void(RealRun&)>;

  // Runs the player; steps run once its window is up. False (and failure()
  // says why) when a wait ran out.
  bool Play(std::vector<std::string> args, const Steps& steps) {
    deadline_ = SecondsNow() + 60;
    std::thread watcher([&] {
      if (Until("the window to be up",
                [] { return g_bRunning.load() != 0 && platform::IsWindowObject(g_hWnd.load()); }))
        steps(*this);
      // The close button, as a running window gets it.
      const platform::WindowHandle hwnd = g_hWnd.load();
      if (platform::IsWindowObject(hwnd)) platform::PostMessageTo(hwnd, platform::WM_CLOSE);
    });
    platform::SetHeadless(false);
    code_ = RunPlayer(std::move(args));
    ended_ = true;
    platform::SetHeadless(true);
    watcher.join();
    return failure_.empty();
  }

  // Waits until done() holds or the run's time is up; done runs on the
  // window thread.
  bool Until(const char* what, const std::function<bool()>& done) {
    for (;;) {
      bool ok = false;
      const platform::WindowHandle hwnd = g_hWnd.load();
      if (platform::IsWindowObject(hwnd)) platform::RunOnUiThread([&] { ok = done(); });
      if (ok) return true;
      if (ended_) {
        failure_ = std::string("the run ended before ") + what;
        return false;
      }
      if (SecondsNow() >= deadline_) {
        failure_ = std::string("gave up waiting for ") + what;
        return false;
      }
      usleep(10000);
    }
  }

  int code() const { return code_; }
  const std::string& failure() const { return failure_; }

 private:
  // The platform clock may be a fixed one: the wall clock bounds the run.
  static double SecondsNow() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
  }

  double deadline_ = 0;
  std::string failure_;
  std::atomic<bool> ended_{false};
  int code_ = -1;
};

}  // namespace

// The tests of a real window, each on a display of its own.
using RealPlayer = Player;

TEST_F(RealPlayer, WindowOpensAtItsPlaceZoomsAndClosesWithItsPlacementSaved) {
  ScopedXDisplay display("1280x1024x24");
  if (!display.ok()) GTEST_SKIP() << "no display of the test's own (Xvfb)";
  appfx::WriteGame();
  fs::create_directory("user_data");
  WriteNativeFile("user_data/Window.dat", appfx::Le32({881, 5, 200, 150, 640, 480, 0, 0}));
  platform::Rect shown, zoomed, zoomedClient, work;
  RealRun run;
  const bool ok = run.Play({}, [&](RealRun& r) {
    const platform::WindowHandle hwnd = g_hWnd.load();
    if (!r.Until("the window at its stored place",
                 [&] { return platform::GetWindowRect(hwnd, shown) && shown.left == 200 && shown.top == 150; }))
      return;
    platform::GetWorkArea(work);
    // The zoom item of the window's menu: 200%.
    platform::SendMessageTo(hwnd, WM_SYSCOMMAND, 2);
    r.Until("the window at 200%", [&] {
      return platform::GetClientRect(hwnd, zoomedClient) && zoomedClient == platform::Rect{0, 0, 1280, 960} &&
             platform::GetWindowRect(hwnd, zoomed);
    });
  });
  ASSERT_EQ(run.code(), 0);
  EXPECT_TRUE(ok) << run.failure() << " (shown at " << shown.left << "," << shown.top << ", client "
                  << zoomedClient.Width() << "x" << zoomedClient.Height() << ")";
  EXPECT_EQ(shown.left, 200);
  EXPECT_EQ(shown.top, 150);
  ASSERT_GE(work.right, 1280) << "the desktop has no room for 200%";
  EXPECT_EQ(zoomedClient, (platform::Rect{0, 0, 1280, 960}));
  // The horizontal centre (200 + 320) would put the left edge at -120: it
  // is kept inside the usable area, and so is the bottom.
  EXPECT_EQ(zoomed.left, 0);
  EXPECT_LE(zoomed.bottom, work.bottom);
  const std::string placement = appfx::Bytes("user_data/Window.dat");
  EXPECT_EQ(placement, appfx::Le32({881, 5, zoomed.left, zoomed.top, 1280, 960, 0, 0}));
}

TEST_F(RealPlayer, FullScreenIsADesktopSizeWindow) {
  ScopedXDisplay display("1280x1024x24");
  if (!display.ok()) GTEST_SKIP() << "no display of the test's own (Xvfb)";
  appfx::GamePlan desc;
  desc.systemIniText = "Direct3D=1\nWindowMode=0\nBpp=0\nExit\n";
  appfx::WriteGame(desc);
  platform::Rect client, desktop;
  RealRun run;
  const bool ok = run.Play({}, [&](RealRun& r) {
    const platform::WindowHandle hwnd = g_hWnd.load();
    r.Until("the window to cover the desktop", [&] {
      return platform::GetClientRect(hwnd, client) && platform::GetDesktopRect(desktop) && desktop.Width() > 0 &&
             client.Width() == desktop.Width() && client.Height() == desktop.Height();
    });
  });
  ASSERT_EQ(run.code(), 0);
  EXPECT_TRUE(ok) << run.failure() << " (client " << client.Width() << "x" << client.Height() << ", desktop "
                  << desktop.Width() << "x" << desktop.Height() << ")";
  ASSERT_GT(desktop.Width(), 0);
  EXPECT_EQ(client.Width(), desktop.Width());
  EXPECT_EQ(client.Height(), desktop.Height());
  EXPECT_FALSE(fs::exists("user_data/Window.dat"));
}
