/*
 * Tests how the main window serves the game: file, replay and name requests, sounds, zoom, and a
 * close during a wait. The Requests tests pass a bare window object's messages to
 * g_MainWindow.WndProc, put lambdas in g_ShellHooks for the dialogs and loads, and check results,
 * done flags and counted closes. The MainWindow tests create the window itself on a headless
 * desktop and compare rectangles and recorded dialogs. Both work on process-wide globals, so what
 * one test leaves behind can reach the next.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/hooks.h"
#include "app/main_window.h"
#include "foundation/cursor.h"
#include "foundation/globals.h"
#include "foundation/sjis_literal.h"
#include "foundation/sound.h"
#include "foundation/thread.h"
#include "platform/clock.h"
#include "platform/dialog.h"
#include "platform/keyboard.h"
#include "platform/messages.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "records/stage/stage.h"

namespace {

// The main window's procedure on a window object of the test thread, with
// the close requests it posts counted.
class Requests : public testing::Test {
 protected:
  void SetUp() override {
    g_ShellHooks = ShellHooks{};
    hwnd_ = platform::CreateWindowObject([this](platform::WindowHandle h, uint32_t msg, uintptr_t wp, intptr_t lp) {
      // Stopped here, a close never reaches g_MainWindow: it can be counted, and the window lives
      // on for the next request in the same test.
      if (msg == platform::WM_CLOSE) {
        ++closes_;
        return intptr_t{0};
      }
      return g_MainWindow.WndProc(h, msg, wp, lp);
    });
    g_hWnd = hwnd_;
  }
  void TearDown() override {
    // The handle is cleared before its window goes, so nothing can address a destroyed one. The
    // hooks go too, because the tests' lambdas hold references to locals that have ended by now.
    g_hWnd = platform::WindowHandle{};
    platform::DestroyWindowObject(hwnd_);
    g_ShellHooks = ShellHooks{};
  }
  // Asks from another thread, as the game does, and serves the window here.
  int Ask(uint32_t message, uintptr_t wParam = 0) {
    // Atomic because it is polled while the thread runs; the plain int result is read only after
    // join, which orders the thread's write before that read.
    std::atomic<bool> finished{false};
    int result = -1;
    std::thread game([&] {
      result = RequestFromWindow(message, wParam);
      finished = true;
    });
    // The request is answered by this thread's message loop, so the loop must run while the other
    // thread waits. It makes at most 5000 rounds with a 1 ms sleep in each.
    for (int i = 0; i < 5000 && !finished; ++i) {
      platform::Message m;
      while (platform::PeekMessage(m, true)) platform::DispatchMessage(m);
      platform::SleepMs(1);
    }
    game.join();
    // A close posted as the request ended may still be queued; without this second drain closes_
    // could be read too early.
    platform::Message m;
    while (platform::PeekMessage(m, true)) platform::DispatchMessage(m);
    return result;
  }
  platform::WindowHandle hwnd_;
  int closes_ = 0;
};

}  // namespace

TEST_F(Requests, AFileRequestReportsWhetherItsLoadSucceeded) {
  int loads = 0;
  bool loadOk = false;
  // Mode 0 gets a stage path and any other mode a replay path, so a request that passed the wrong
  // mode would show in the paths compared below.
  g_ShellHooks.fileDialog = [](int mode, std::string& path) {
    path = mode == 0 ? "data\\stg4\\x.stg4_000" : "user_data\\rpl4\\a.rpl4";
    return 1;
  };
  // loadOk is captured by reference: setting it to true further down turns the same hook from
  // failing to succeeding.
  g_ShellHooks.startStageFile = [&](const std::string& path, int fromStartUp) {
    ++loads;
    EXPECT_EQ(path, "data\\stg4\\x.stg4_000");
    EXPECT_EQ(fromStartUp, 0);
    return loadOk ? 1 : 0;
  };
  // A failed load is a failure (the window is asked to close).
  EXPECT_EQ(Ask(UM_OPENSTAGE), 0);
  // The flag is 1 although the load failed: it says that the request has ended, and only the
  // result tells how.
  EXPECT_EQ(g_bRequestDone.load(), 1);
  EXPECT_EQ(closes_, 1);
  loadOk = true;
  EXPECT_EQ(Ask(UM_OPENSTAGE), 1);
  EXPECT_EQ(closes_, 1);
  EXPECT_EQ(loads, 2);

  // A marker for the stage's path: a failed replay load must leave it alone, and a successful one
  // replaces it with the path from the dialog.
  g_Stage.m_strPath = "before";
  g_ShellHooks.loadReplay = [](const std::string&) { return 0; };
  EXPECT_EQ(Ask(UM_LOADREPLAY), 0);
  EXPECT_EQ(g_Stage.m_strPath, "before");
  EXPECT_EQ(closes_, 2);
  g_ShellHooks.loadReplay = [](const std::string&) { return 1; };
  EXPECT_EQ(Ask(UM_LOADREPLAY), 1);
  EXPECT_EQ(g_Stage.m_strPath, "user_data\\rpl4\\a.rpl4");

  // A cancelled dialog: result 0, nothing closes.
  g_ShellHooks.fileDialog = [](int, std::string&) { return 0; };
  // Result 0 is also what a failed load gives. The unchanged counts tell the two apart: no file
  // was loaded and no further close was asked for.
  EXPECT_EQ(Ask(UM_OPENSTAGE), 0);
  EXPECT_EQ(closes_, 2);
  EXPECT_EQ(loads, 2);
}

TEST_F(Requests, ASaveWithoutAFreeNameEndsWithoutADialog) {
  int dialogs = 0;
  // The comma counts the call and answers 1, a confirmed dialog, so a save that went on without a
  // name would be noticed.
  g_ShellHooks.fileDialog = [&](int, std::string&) { return ++dialogs, 1; };
  g_ShellHooks.makeReplayName = [](std::string&) { return 0; };
  EXPECT_EQ(Ask(UM_SAVEREPLAY, 1), 0);
  EXPECT_EQ(g_bRequestDone.load(), 1);
  EXPECT_EQ(dialogs, 0);

  std::vector<int> saved;
  // The file dialog hook leaves its path argument as it is, so the name written here is the one
  // saveReplay has to receive.
  g_ShellHooks.makeReplayName = [](std::string& name) { return name = "Stage 1.rpl4", 1; };
  g_ShellHooks.saveReplay = [&](int previous, const std::string& path) {
    EXPECT_EQ(path, "Stage 1.rpl4");
    saved.push_back(previous);
    return 1;
  };
  EXPECT_EQ(Ask(UM_SAVEREPLAY, 1), 1);
  EXPECT_EQ(Ask(UM_SAVEREPLAY, 0), 1);
  // The request's wParam arrives as the hook's first argument, in the order asked: 1, then 0.
  EXPECT_EQ(saved, (std::vector<int>{1, 0}));
  EXPECT_EQ(closes_, 0);

  // A save that fails is a failure, and the game goes on.
  g_ShellHooks.saveReplay = [](int, const std::string&) { return 0; };
  EXPECT_EQ(Ask(UM_SAVEREPLAY, 0), 0);
  EXPECT_EQ(g_bRequestDone.load(), 1);
  EXPECT_EQ(closes_, 0);
}

TEST_F(Requests, NameEntrySetsItsOwnFlag) {
  int shown = 0;
  // The count is also the hook's return value, so the result 1 below is the dialog's own answer
  // passed back.
  g_ShellHooks.nameEntryDialog = [&] { return ++shown; };
  EXPECT_EQ(Ask(UM_NAMEENTRY), 1);
  EXPECT_EQ(g_bNameEntryDone.load(), 1);
  EXPECT_EQ(shown, 1);
  // Without a window the request ends at once.
  g_hWnd = platform::WindowHandle{};
  // Called on the test's own thread, where nobody serves messages meanwhile: it has to return
  // without waiting for an answer.
  EXPECT_EQ(RequestFromWindow(UM_OPENSTAGE), 0);
}

TEST(MainWindow, ZoomKeepsTheCentreInsideTheUsableArea) {
  platform::SetHeadlessDesktop({0, 0, 1920, 1080}, {0, 0, 1920, 1040});
  g_MainWindow.Setup(640, 480, 640, 480, 0, 0, platform::WS_POPUP | platform::WS_CAPTION, 0, 0, 0, 0, 0);
  ASSERT_TRUE(g_MainWindow.Create("", false));
  // The height decides: 3 x 480 = 1440 rows pass 1040, while 3 x 640 = 1920 columns would still
  // fit.
  EXPECT_EQ(g_MainWindow.CountZoomSteps(), 2);  // 100% and 200% fit in 1920 x 1040
  const platform::Rect full{0, 0, 1920, 1040}, panels{100, 50, 1920, 1040};
  struct Row {
    platform::Rect area;
    int x, y, n;
    // The wanted places keep the centre sideways and the top edge downwards. First row: 700 + 320
    // = 1020 is the centre, 1020 - 640 = 380 the new left; 300 + 960 passes 1040, so the top
    // becomes 1040 - 960 = 80. In the fourth row the top stays at 80.
    platform::Rect want;
  } rows[] = {
      {full, 700, 300, 2, {380, 80, 1660, 1040}},  // centre kept, bottom pulled up
      {full, 0, 0, 2, {0, 0, 1280, 960}},          // would start left of the area
      {full, 1500, 10, 2, {640, 10, 1920, 970}},   // would run past the right edge
      {full, 380, 80, 1, {700, 80, 1340, 560}},    // back to 100% around the same centre
      // Panels at the left and the top: the area starts after them.
      {panels, 0, 0, 2, {100, 50, 1380, 1010}},
  };
  // One window serves all rows, so each starts at the zoom the row before left: the second and
  // third are at 200 % already, and the fourth comes down from there.
  for (const Row& r : rows) {
    platform::SetHeadlessDesktop({0, 0, 1920, 1080}, r.area);
    g_MainWindow.Move(r.x, r.y);
    g_MainWindow.Zoom(r.n);
    platform::Rect window, client;
    ASSERT_TRUE(platform::GetWindowRect(g_MainWindow.m_hWnd, window));
    ASSERT_TRUE(platform::GetClientRect(g_MainWindow.m_hWnd, client));
    // The wanted rectangles are just as large as the client area, so this desktop adds no frame in
    // spite of WS_CAPTION.
    EXPECT_EQ(window, r.want) << r.x << "," << r.y;
    EXPECT_EQ(client, (platform::Rect{0, 0, 640 * r.n, 480 * r.n}));
  }
  platform::SetHeadlessDesktop({0, 0, 1920, 1080}, full);
  g_MainWindow.Destroy();
}

TEST(MainWindow, ZoomMenuListsTheStepsThatFitAndZoomsToTheChosenOne) {
  platform::SetHeadlessDesktop({0, 0, 1920, 1080}, {0, 0, 1920, 1040});
  g_MainWindow.Setup(640, 480, 640, 480, 0, 0, platform::WS_POPUP | platform::WS_CAPTION, 0, 0, 0, 0, 0);
  ASSERT_TRUE(g_MainWindow.Create("", false));
  g_MainWindow.Move(700, 300);
  // Drops dialogs recorded by earlier tests, so that the count of six below covers this test's
  // rows only.
  platform::TakeShownDialogs();
  const int zoomMenuAdded = g_bZoomMenuAdded;
  g_bZoomMenuAdded = 1;
  auto clientWidth = [] {
    platform::Rect client;
    EXPECT_TRUE(platform::GetClientRect(g_MainWindow.m_hWnd, client));
    return client.Width();
  };
  struct Row {
    const char* how;
    int givenWidth, givenHeight;  // a size the desktop gave the window first (0: none)
    uint32_t message;
    uintptr_t wParam;
    int button;  // 0: the default (the zoom in effect)
    int width;
  } rows[] = {
      {"F10, 200%", 0, 0, platform::WM_KEYDOWN, platform::VK_F1 + 9, 1102, 1280},
      {"right click, Enter keeps 200%", 0, 0, platform::WM_RBUTTONUP, 0, 0, 1280},
      {"right click, 100%", 0, 0, platform::WM_RBUTTONUP, 0, 1101, 640},
      {"closed: nothing changes", 0, 0, platform::WM_KEYDOWN, platform::VK_F1 + 9, platform::IDCANCEL, 640},
      {"a step that does not fit is no choice", 0, 0, platform::WM_KEYDOWN, platform::VK_F1 + 9, 1103, 640},
      // Too low for 200 %: the picture is shown at 100 %, the menu's default.
      {"given 1280 x 900, Enter keeps 100%", 1280, 900, platform::WM_KEYDOWN, platform::VK_F1 + 9, 0, 640},
  };
  // The rows build on one another: the second keeps the 200 % chosen by the first, and the fourth
  // and fifth keep the 100 % of the third.
  for (const Row& r : rows) {
    // At 1280 x 900 the width would do for 200 %, but 960 rows are needed. The client is 1280 wide
    // until the menu's default brings it to 640.
    if (r.givenWidth) platform::SetClientSize(g_MainWindow.m_hWnd, r.givenWidth, r.givenHeight);
    // Queued before the message is sent, because the dialog takes its answer while SendMessageTo
    // is still running.
    platform::PushDialogAnswer({{}, r.button});
    platform::SendMessageTo(g_MainWindow.m_hWnd, r.message, r.wParam, 0);
    EXPECT_EQ(clientWidth(), r.width) << r.how;
  }
  const auto shown = platform::TakeShownDialogs();
  ASSERT_EQ(shown.size(), 6u);
  // Every step is listed; those that do not fit are greyed (no choice).
  const std::vector<std::pair<int, std::string>> steps = {
      {1101, "100%"}, {1102, "200%"}, {1103, "300%"}, {1104, "400%"}, {1105, "500%"}};
  // The button number is 1100 plus the step, so 1103 in the table above asks for 300 %, which does
  // not fit.
  EXPECT_EQ(shown[0].texts, steps);
  EXPECT_EQ(shown[0].caption, "表示倍率"_sj);
  EXPECT_EQ(shown[0].result, 1102);
  EXPECT_EQ(shown[1].result, 1102);  // the default button is the current step

  // Without zoom steps (full screen) neither opens the menu.
  g_bZoomMenuAdded = 0;
  platform::SendMessageTo(g_MainWindow.m_hWnd, platform::WM_RBUTTONUP, 0, 0);
  EXPECT_TRUE(platform::TakeShownDialogs().empty());
  g_bZoomMenuAdded = zoomMenuAdded;
  g_MainWindow.Destroy();
}

TEST_F(Requests, ASoundOutsideTheTableIsReportedAndClosesTheWindow) {
  g_SoundTable.clear();
  platform::SendMessageTo(hwnd_, UM_SE, 3);  // no table: nothing
  // Seventeen entries make 0 to 16 the valid numbers: 16 is the last inside and 17 the first
  // outside.
  g_SoundTable.resize(17);
  platform::SendMessageTo(hwnd_, UM_SE, 16);
  platform::Message m;
  while (platform::PeekMessage(m, true)) platform::DispatchMessage(m);
  EXPECT_EQ(closes_, 0);
  // The close is posted, not sent, so the queue is emptied before it is counted.
  platform::SendMessageTo(hwnd_, UM_SE, 17);
  while (platform::PeekMessage(m, true)) platform::DispatchMessage(m);
  EXPECT_EQ(closes_, 1);
  g_SoundTable.clear();
}

namespace {
// Takes the place of a play wait: it leaves only on WM_QUIT, and its own exit code 7 lets the test
// see that it ended that way.
unsigned WaitLoop(void*) {
  for (;;) {
    platform::Message m;
    while (platform::PeekMessage(m, true))
      if (m.message == platform::WM_QUIT) return 7;
    platform::SleepMs(1);
  }
}
}  // namespace

TEST_F(Requests, ACloseDuringAPlayWaitOnlyEndsTheWait) {
  int asked = 0;
  g_ShellHooks.quitPlayLoop = [&] { ++asked; };
  // The loop after this start repeats its post until the thread accepts one, so Close cannot come
  // before the thread takes messages.
  ASSERT_TRUE(thPause.Start(&WaitLoop, nullptr));
  while (!platform::PostThreadMessageTo(thPause.m_uThreadId, WM_THREADSTART)) platform::SleepMs(0);
  g_MainWindow.Close();
  EXPECT_EQ(asked, 1);
  // Bounded, so a wait that Close failed to end shows as a failed check here.
  for (int i = 0; i < 2000 && !thPause.m_hThread->HasEnded(); ++i) platform::SleepMs(1);
  ASSERT_TRUE(thPause.m_hThread->HasEnded());
  EXPECT_EQ(thPause.m_hThread->ExitCode(), 7u);
  thPause.Exit();
  EXPECT_TRUE(platform::IsWindowObject(hwnd_));  // the window stays
}
