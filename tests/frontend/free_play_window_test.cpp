// Free play of the demo game with the real window on a display of the
// test's own: the title's keys reach "Free play", and the stage file
// chooser opens on the game's stage folder and lists its stages, read
// through keys typed into the chooser's window.
//
// Nothing here counts on time. The game's presented frames (written as PNG
// files) are its clock: a menu key is held for a few frames, far below the
// menu's repeat delay, and let go for a few more, so a slow run sees the
// same presses as a fast one. The menu keys are set in the keyboard state
// the window keeps; only the chooser gets typed keys. Every wait is bounded by one deadline of the
// whole run, and the run is closed from here whatever happened, so a
// failure is reported instead of a hang.
#include <gtest/gtest.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/scene.h"
#include "foundation/globals.h"
#include "foundation/sjis_literal.h"
#include "frontend/frontend_hooks.h"
#include "playerdata/option_data.h"
#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/keyboard.h"
#include "platform/keyboard_testing.h"
#include "platform/messages.h"
#include "support/player_run.h"
#include "support/run_waiting.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDemoStages[] = {"c01-1.stg4_000", "c02-1.stg4_000", "c03-1.stg4_000", "Training.stg4_000"};

bool AllStagesIn(const std::vector<std::string>& listed) {
  return std::all_of(std::begin(kDemoStages), std::end(kDemoStages),
                     [&](const char* stage) { return std::find(listed.begin(), listed.end(), stage) != listed.end(); });
}

class RealFreePlayWindow : public testing::Test, protected RunWaiting {
 protected:
  void SetUp() override {
    if (const std::string why = display_.Missing(); !why.empty()) GTEST_SKIP() << why;
    // Held keys give no repeats of the X server.
    if (HaveTool("xset")) RunCommand("xset r off 2>/dev/null");
    if (!player_run::CopyDemoGame(DEMO_GAME_DIR, dir_.path())) GTEST_SKIP() << "the demo game has not been written";
    // A game played before: its data folder stands, so the start asks
    // nothing (a question box of the desktop would wait for a person).
    fs::copy("default", "data", fs::copy_options::recursive);
    fs::create_directory("frames");
    fs::create_directory("dialogs");
    player_run::UseOwnInstanceLock(dir_.path());
    setenv("PLAYER_DIALOG_SHOTS", (dir_.path() + "/dialogs").c_str(), 1);
    g_SceneManager.m_nTitleCmd = 0;
    g_SceneManager.m_nCurScene = g_SceneManager.m_nNextScene = g_SceneManager.m_nPrevScene = 0;
    g_OptionData.Reset();
    InstallFrontEnd();
  }
  void TearDown() override {
    unsetenv("PLAYER_DIALOG_SHOTS");
    platform::SetHeadless(true);
  }

  // Frames presented so far: the highest number of a frame file (frames
  // are numbered from 1; other files in the folder do not count).
  static int Frames() {
    std::error_code ec;
    int n = 0;
    for (fs::directory_iterator it("frames", ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      int frame = 0;
      if (name.size() == 15 && std::sscanf(name.c_str(), "frame_%5d.png", &frame) == 1) n = std::max(n, frame);
    }
    return n;
  }
  // The latest three frames are the same picture (the title has faded in).
  static bool Standing() {
    const int n = Frames();
    if (n < 4) return false;
    auto name = [](int frame) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "frames/frame_%05d.png", frame);
      return std::string(buf);
    };
    // Frames are numbered from 1; the newest may still be being written.
    const std::string a = ReadNativeFile(name(n - 1));
    return !a.empty() && a == ReadNativeFile(name(n - 2)) && a == ReadNativeFile(name(n - 3));
  }
  static std::string Joined(const std::vector<std::string>& names) {
    std::string all;
    for (const std::string& n : names) all += (all.empty() ? "" : ", ") + n;
    return "[" + all + "]";
  }
  bool WaitFrames(int count, const std::string& what) {
    const int until = Frames() + count;
    return Until(what, [&] { return Frames() >= until; });
  }
  // xdotool on the given X window, which first takes the focus.
  static void Xdo(const std::string& window, const std::string& command) {
    RunCommand("xdotool windowfocus --sync " + window + " 2>/dev/null; xdotool " + command + " 2>/dev/null");
  }
  // One press of a menu key: held three frames, then let go for three.
  bool Press(int vk, const std::string& name) {
    platform::testing::SetKeyDown(vk, true);
    const bool held = WaitFrames(3, name + " held for three frames");
    platform::testing::SetKeyDown(vk, false);
    return held && WaitFrames(3, name + " let go for three frames");
  }
  static std::string FindWindow(const std::string& args) {
    std::string id = RunCommand("xdotool search " + args + " 2>/dev/null | head -n 1");
    return id.substr(0, id.find_first_of("\r\n"));
  }

  ScopedXDisplay display_;
  ScopedTempDir dir_;
};

}  // namespace

TEST_F(RealFreePlayWindow, TheStageChooserOpensOnTheStageFolderAndListsTheDemoStages) {
  std::string folder, shownCaption;
  std::vector<std::string> listed;
  bool dialogShown = false;
  // Inside the test runner's time limit, so a slow run fails with its
  // reason instead of being cut off.
  deadline_ = SecondsNow() + 70 * kRunWaitScale;
  std::thread driver([&] {
    std::string game;
    if (Until("the game's window and its title", [&] {
          game = FindWindow("--onlyvisible --pid " + std::to_string(getpid()));
          return !game.empty() && g_bRunning.load() && Frames() >= 10 && Standing();
        })) {
      // The title's commands: new game, continue, challenge, free play.
      bool ok =
          Press(platform::VK_DOWN, "Down") && Press(platform::VK_DOWN, "Down") && Press(platform::VK_DOWN, "Down");
      std::string chooser;
      platform::WindowHandle dialog;
      if (ok) {
        // Z is held until the chooser is up, so the press cannot be missed
        // (the game stands still while the dialog is open).
        platform::testing::SetKeyDown('Z', true);
        ok = Until("the stage file chooser", [&] {
          dialog = platform::GetActiveWindow();
          return platform::IsDialog(dialog);
        });
        platform::testing::SetKeyDown('Z', false);
      }
      // The chooser's own window on the display: the program's other one.
      if (ok)
        ok = Until("the chooser's window on the display", [&] {
          for (std::string ids =
                   RunCommand("xdotool search --onlyvisible --pid " + std::to_string(getpid()) + " 2>/dev/null");
               !ids.empty();) {
            const std::string id = ids.substr(0, ids.find('\n'));
            ids = ids.find('\n') == std::string::npos ? "" : ids.substr(ids.find('\n') + 1);
            if (!id.empty() && id != game) chooser = id;
          }
          return !chooser.empty();
        });
      if (ok) {
        dialogShown = true;
        platform::GetItemText(dialog, shownCaption);
        platform::GetItemText(platform::GetDlgItem(dialog, platform::kChooserFolderId), folder);
        // From the name field into the list; each entry down the list puts
        // a file's name into the name field, until the demo's stages have
        // all been there. Every key is seen taken before the next.
        const platform::WindowHandle list = platform::GetDlgItem(dialog, platform::kChooserListId);
        const platform::WindowHandle name = platform::GetDlgItem(dialog, platform::kChooserNameId);
        for (int i = 0; ok && i < 10 && platform::GetFocusItem(dialog) != list; ++i) {
          const platform::WindowHandle focus = platform::GetFocusItem(dialog);
          Xdo(chooser, "key Tab");
          ok = Until("Tab to move the focus", [&] { return platform::GetFocusItem(dialog) != focus; });
        }
        int previous = platform::GetListSel(list);
        while (ok && !AllStagesIn(listed)) {
          Xdo(chooser, "key Down");
          int sel = previous;
          ok = Until("Down to move the list's selection after " + Joined(listed),
                     [&] { return (sel = platform::GetListSel(list)) != previous; });
          previous = sel;
          std::string text;
          platform::GetItemText(name, text);
          if (listed.empty() || listed.back() != text) listed.push_back(text);
        }
        // Cancelled: the title goes on.
        Xdo(chooser, "key Escape");
        Until("the chooser to close", [&] { return !platform::IsDialog(platform::GetActiveWindow()); });
      }
    }
    // The close button, as a running window gets it.
    const platform::WindowHandle hwnd = g_hWnd.load();
    if (platform::IsWindowObject(hwnd)) platform::PostMessageTo(hwnd, platform::WM_CLOSE);
  });
  platform::SetHeadless(false);
  const int code = player_run::RunPlayer({"--shots", "frames"});
  ended_ = true;
  driver.join();

  EXPECT_EQ(code, 0);
  ASSERT_TRUE(dialogShown) << failure_;
  EXPECT_TRUE(failure_.empty()) << failure_;
  EXPECT_EQ(shownCaption, "ステージファイルの読み込み"_sj);
  // The folder line shows the path as this system writes it.
  const std::string stageFolder = "/data/stg4";
  ASSERT_GE(folder.size(), stageFolder.size()) << folder;
  EXPECT_EQ(folder.substr(folder.size() - stageFolder.size()), stageFolder);
  for (const char* stage : kDemoStages)
    EXPECT_NE(std::find(listed.begin(), listed.end(), stage), listed.end()) << stage << " not among " << Joined(listed);
  // The chooser was drawn on the display (PNG files to look at).
  EXPECT_FALSE(fs::is_empty("dialogs"));
}
