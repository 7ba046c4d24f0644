/*
 * Tests the main window class against a simulated desktop, with one last test on a real X display.
 * TestWindow passes its messages to HandleMessage and records which virtual handlers run, so a
 * test sends or posts a message and then compares the list of calls. The fixture fixes the desktop
 * size, cursor and keys, which are shared by the process, and Open creates a window and delivers
 * its first messages. Simulated windows have no frame, so window and client positions and sizes
 * agree.
 */
#include "foundation/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/sjis_literal.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/keyboard_testing.h"
#include "support/test_support.h"

namespace {

using platform::Rect;

// Passed to Setup and expected back unchanged from the platform window.
constexpr uint32_t kMainStyle = 0x80CB0000;

// A window whose virtual calls are written down.
class TestWindow : public cMainWindow {
 public:
  // Leads every message into the dispatch under test, whether it was sent directly or taken from
  // the queue.
  intptr_t WndProc(platform::WindowHandle h, uint32_t msg, uintptr_t wp, intptr_t lp) override {
    return HandleMessage(h, msg, wp, lp);
  }
  void OnCommand(uintptr_t wp, intptr_t) override {
    calls.push_back("command " + std::to_string(wp));
    // Sends a second command while the first is still being handled. If HandleMessage let it in,
    // this method would call itself without end.
    if (nested) nestedResult = static_cast<int>(platform::SendMessageTo(m_hWnd, platform::WM_COMMAND, wp + 1, 0));
  }
  void OnMouseMove(uintptr_t, intptr_t) override { calls.push_back("move"); }
  void OnLButtonDown(uintptr_t, intptr_t) override { calls.push_back("ldown"); }
  void OnRButtonDown(uintptr_t, intptr_t) override { calls.push_back("rdown"); }
  void OnLButtonDblClk(uintptr_t, intptr_t) override { calls.push_back("ldbl"); }
  void OnRButtonDblClk(uintptr_t, intptr_t) override { calls.push_back("rdbl"); }
  void OnLButtonUp(uintptr_t, intptr_t) override { calls.push_back("lup"); }
  void OnRButtonUp(uintptr_t, intptr_t) override { calls.push_back("rup"); }
  void OnPaint() override { calls.push_back("paint"); }
  void OnCreate(uintptr_t, intptr_t) override { calls.push_back("create"); }

  std::vector<std::string> calls;
  bool nested = false;
  // -1 means that no nested command was sent, which keeps it apart from the result 0 for one that
  // was refused.
  int nestedResult = -1;
};

// Empties the queue, including messages that the handlers post while it runs. Tests call it when
// they need the effect of a posted message, such as a new size or the first paint.
void DispatchPosted() {
  platform::Message m;
  while (platform::PeekMessage(m, true)) platform::DispatchMessage(m);
}

class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    // The work area is 40 pixels shorter than the desktop, so a test can tell which of the two a
    // placement used.
    platform::SetHeadlessDesktop(Rect{0, 0, 1920, 1080}, Rect{0, 0, 1920, 1040});
    // Far outside any window, so that a test has to put the cursor where it wants it.
    platform::SetHeadlessCursorPos(-5000, -5000);
    platform::ReleaseAllKeys();
  }
  void TearDown() override {
    // Runs for both windows even when a test opened one or none, so Destroy has to accept a window
    // that was never created.
    for (TestWindow* w : {&main, &other}) w->Destroy();
    // Messages left in the queue would otherwise be delivered during the next test.
    DispatchPosted();
    platform::ReleaseAllKeys();
  }
  void Open(TestWindow& w, int width, int height) {
    // The size is also the largest size allowed, and 100 by 100 is the smallest.
    w.Setup(width, height, 100, 100, width, height, kMainStyle, 0, 0, 0, 0, 0);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(w.Create("テスト"_sj));
    DispatchPosted();
  }
  TestWindow main, other;
};

TEST(MessageNames, FirstNameOrTheNumber) {
  // Several names can share one number, and the first one wins: 0x0100 is WM_KEYFIRST rather than
  // WM_KEYDOWN. A number without a name is written in decimal, so 0x04C9 becomes "1225".
  struct Case {
    uint32_t msg;
    const char* name;
  } cases[] = {
      {0x0000, "WM_NULL"},
      {0x0100, "WM_KEYFIRST"},
      {0x0101, "WM_KEYUP"},
      {0x0108, "WM_KEYLAST"},
      {0x010F, "WM_IME_COMPOSITION"},
      {0x0200, "WM_MOUSEFIRST"},
      {0x0111, "WM_COMMAND"},
      {0x038F, "WM_PENWINLAST"},
      {0x0400, "WM_USER"},
      {0x8000, "WM_APP"},
      {0x04C9, "1225"},
      {0x0004, "4"},
  };
  for (const Case& c : cases) EXPECT_STREQ(GetMessageName(c.msg), c.name) << c.msg;
}

TEST_F(WindowTest, MainWindowGeometryFromSetup) {
  Open(main, 640, 480);
  // The exact list also shows that opening a window calls no other handler.
  EXPECT_EQ(main.calls, (std::vector<std::string>{"create", "paint"}));
  Rect client;
  ASSERT_TRUE(main.GetClientRect(client));
  EXPECT_EQ(client, (Rect{0, 0, 640, 480}));
  EXPECT_EQ(main.m_nAreaW, 640);
  EXPECT_EQ(main.m_nAreaH, 480);
  EXPECT_EQ(platform::GetWindowStyle(main.m_hWnd), kMainStyle);
  platform::MinMaxInfo info;
  main.OnGetMinMaxInfo(info);
  EXPECT_EQ(info.minTrackWidth, 100);
  EXPECT_EQ(info.maxTrackHeight, 480);
  // A new client size reaches the desktop window and comes back in WM_SIZE.
  main.SetClientSize(320, 240);
  // The stored client size changes only when WM_SIZE is handled, so the queue must run before the
  // checks.
  DispatchPosted();
  EXPECT_EQ(main.m_rcClient, (Rect{0, 0, 320, 240}));
  EXPECT_EQ(main.m_nAreaW, 320);
}

TEST_F(WindowTest, PlaceUsesTheStoredPositionInsideTheWorkArea) {
  Open(main, 656, 500);
  int x0, y0;
  main.GetPos(x0, y0);
  // One missing coordinate is enough to make Place ignore the stored position, even though y is
  // given.
  main.SetStoredPos(kNoPosition, 40);
  main.Place();
  int x, y;
  main.GetPos(x, y);
  EXPECT_EQ(x, x0);  // no stored position: the window stays
  EXPECT_EQ(y, y0);
  // Positions are moved just far enough to fit the work area. For a window of 656 by 500 the
  // largest x is 1920 - 656 = 1264 and the largest y is 1040 - 500 = 540, so 1800 becomes 1264 and
  // 600 becomes 540, while (1264, 540) itself stays.
  struct Case {
    int x, y, wantX, wantY;
  } cases[] = {
      {1800, 10, 1920 - 656, 10},  // right edge on the work area's edge
      {-30, -1, 0, 0},
      {100, 600, 100, 1040 - 500},
      {1264, 539, 1264 - 0, 539},  // one short of the edges: stays
      {1264, 540, 1264, 540},
  };
  for (const Case& c : cases) {
    main.SetStoredPos(c.x, c.y);
    main.Place();
    main.GetPos(x, y);
    EXPECT_EQ(x, c.wantX) << c.x;
    EXPECT_EQ(y, c.wantY) << c.y;
  }
}

TEST_F(WindowTest, PlaceCentresOnAParentAndCenterOnDesktop) {
  Open(main, 640, 480);
  Open(other, 200, 100);
  main.Move(100, 100);
  // With 1 the window's centre is put on the parent's centre: 100 + 640 / 2 - 200 / 2 = 320 across
  // and 100 + 480 / 2 - 100 / 2 = 290 down.
  other.SetCenterParent(main.m_hWnd, {}, 1);
  other.Place();
  int x, y;
  other.GetPos(x, y);
  EXPECT_EQ(x, 100 + 320 - 100);
  EXPECT_EQ(y, 100 + 240 - 50);
  // With 0 the left edges line up instead.
  other.SetCenterParent(main.m_hWnd, {}, 0);
  other.Place();
  other.GetPos(x, y);
  EXPECT_EQ(x, 100);
  main.CenterOnDesktop();
  main.GetPos(x, y);
  EXPECT_EQ(x, (1920 - 640) / 2);
  // Uses the full desktop height, which gives 300; the work area would give 280.
  EXPECT_EQ(y, (1080 - 480) / 2);
}

TEST_F(WindowTest, MousePressIsReportedOncePerPressAcrossWindows) {
  Open(main, 640, 480);
  Open(other, 640, 480);
  main.Move(0, 0);
  // Both windows lie at the same place, so the cursor is inside each of them and only the button
  // state differs.
  other.Move(0, 0);
  platform::SetHeadlessCursorPos(10, 20);
  platform::testing::SetKeyDown(platform::VK_LBUTTON, true);
  std::vector<int> pressed;
  // The button stays down over three polls, and only the first may report a press.
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(main.UpdateMouse(0, 7), 1);
    pressed.push_back(main.m_Mouse.bLeftPressed);
  }
  EXPECT_EQ(pressed, (std::vector<int>{1, 0, 0}));
  EXPECT_EQ(main.m_Mouse.x, 10);
  EXPECT_EQ(main.m_Mouse.y, 20);
  other.UpdateMouse(0, 7);
  // The held state is seen by each window, but the change from up to down is remembered across
  // windows. A click that closes one window therefore does not count as a new press in the one
  // below it.
  EXPECT_EQ(other.m_Mouse.bLeft, 1);
  EXPECT_EQ(other.m_Mouse.bLeftPressed, 0);  // the press was already reported
  platform::testing::SetKeyDown(platform::VK_LBUTTON, false);
  main.UpdateMouse(0, 7);
  // A release is reported for one poll too, like a press.
  EXPECT_EQ(main.m_Mouse.bLeftReleased, 1);
  EXPECT_EQ(main.m_Mouse.bLeft, 0);
  main.UpdateMouse(0, 7);
  EXPECT_EQ(main.m_Mouse.bLeftReleased, 0);
  platform::testing::SetKeyDown(platform::VK_LBUTTON, true);
  main.UpdateMouse(0, 7);
  EXPECT_EQ(main.m_Mouse.bLeftPressed, 1);  // a new press
}

TEST_F(WindowTest, MouseOutsideTheAreaChangesNothingUnlessAccepted) {
  Open(main, 640, 480);
  main.Move(50, 60);
  platform::SetHeadlessCursorPos(50 + 5, 60 + 6);
  ASSERT_EQ(main.UpdateMouse(0, 7), 1);
  struct Case {
    // The right and bottom edges are outside: with the window at (50, 60), x = 689 is the last
    // column inside and 690 is refused.
    int x, y, result;
  } cases[] = {{49, 70, 0}, {50, 59, 0}, {50 + 640, 70, 0}, {60, 60 + 480, 0}, {50 + 639, 60 + 479, 1}};
  for (const Case& c : cases) {
    // A marker no accepted case produces, so a refused call that still wrote the position would
    // show.
    main.m_Mouse.x = main.m_Mouse.y = -7;
    platform::SetHeadlessCursorPos(c.x, c.y);
    EXPECT_EQ(main.UpdateMouse(0, 7), c.result) << c.x << "," << c.y;
    EXPECT_EQ(main.m_Mouse.x, c.result ? c.x - 50 : -7);
  }
  platform::SetHeadlessCursorPos(0, 0);
  // With 1 a cursor outside the area is accepted, and its position, relative to the client area,
  // can be negative.
  EXPECT_EQ(main.UpdateMouse(1, 7), 1);
  EXPECT_EQ(main.m_Mouse.x, -50);
  EXPECT_EQ(main.m_Mouse.y, -60);
}

TEST_F(WindowTest, MessagesReachTheirSlots) {
  Open(main, 640, 480);
  // The expected result is 1 for a message the window handled and 0 for one it left alone. A null
  // call means that no recorded handler may run, which also holds for some handled messages such
  // as WM_SIZE.
  struct Case {
    uint32_t msg;
    int handled;
    const char* call;
  } cases[] = {
      {platform::WM_MOUSEMOVE, 1, "move"},     {platform::WM_LBUTTONDOWN, 1, "ldown"},
      {platform::WM_LBUTTONUP, 1, "lup"},      {platform::WM_LBUTTONDBLCLK, 1, "ldbl"},
      {platform::WM_RBUTTONDOWN, 1, "rdown"},  {platform::WM_RBUTTONUP, 1, "rup"},
      {platform::WM_RBUTTONDBLCLK, 1, "rdbl"}, {platform::WM_PAINT, 1, "paint"},
      {platform::WM_COMMAND, 1, "command 0"},  {platform::WM_ACTIVATEAPP, 1, nullptr},
      {platform::WM_KEYDOWN, 0, nullptr},      {platform::WM_MOVE, 0, nullptr},
      {platform::WM_SIZE, 1, nullptr},         {0x4C9, 0, nullptr},
  };
  for (const Case& c : cases) {
    // Each case must see only its own call.
    main.calls.clear();
    EXPECT_EQ(platform::SendMessageTo(main.m_hWnd, c.msg, 0, 0), c.handled) << GetMessageName(c.msg);
    if (c.call) {
      EXPECT_EQ(main.calls, std::vector<std::string>{c.call}) << GetMessageName(c.msg);
    } else
      EXPECT_TRUE(main.calls.empty()) << GetMessageName(c.msg);
  }
  platform::MinMaxInfo info;
  // This message carries a pointer in its last parameter, and the window fills in the limits given
  // to Setup.
  EXPECT_EQ(platform::SendMessageTo(main.m_hWnd, platform::WM_GETMINMAXINFO, 0, reinterpret_cast<intptr_t>(&info)), 1);
  EXPECT_EQ(info.minTrackWidth, 100);
  // Copied first, because destroying the window clears the member and the old handle is still
  // needed for the last check.
  platform::WindowHandle h = main.m_hWnd;
  main.Destroy();  // WM_DESTROY forgets the handle
  EXPECT_FALSE(main.m_hWnd);
  EXPECT_FALSE(platform::IsWindowObject(h));
}

TEST_F(WindowTest, CommandWhileACommandRunsIsNotHandled) {
  Open(main, 640, 480);
  main.calls.clear();
  main.nested = true;
  EXPECT_EQ(platform::SendMessageTo(main.m_hWnd, platform::WM_COMMAND, 7, 0), 1);
  // The inner command 8 was refused with 0 and left no entry, while the outer one still returned
  // 1.
  EXPECT_EQ(main.nestedResult, 0);
  EXPECT_EQ(main.calls, std::vector<std::string>{"command 7"});
  main.nested = false;
  main.calls.clear();
  EXPECT_EQ(platform::SendMessageTo(main.m_hWnd, platform::WM_COMMAND, 9, 0), 1);  // the guard was cleared
  EXPECT_EQ(main.calls, std::vector<std::string>{"command 9"});
}

TEST_F(WindowTest, TraceWritesEveryMessageButGetText) {
  ScopedTempDir dir;
  SetDebugLog(1, "RE_Veri.txt");
  Open(main, 640, 480);
  // Tracing starts after Open, so the messages of creation stay out of the expected text.
  main.SetTrace(1, "main");
  // Both parameters are written whole and then as (high, low) 16-bit halves. 0x00050025 is 327717
  // with halves 5 and 37. The halves are signed: -2 * 65536 + 3 = -131069, shown as (-2,3).
  platform::SendMessageTo(main.m_hWnd, platform::WM_KEYDOWN, 0x00050025, platform::MakeLParam(3, -2));
  platform::SendMessageTo(main.m_hWnd, platform::WM_GETTEXT, 0, 0);
  platform::SendMessageTo(main.m_hWnd, 0x4C9, 1, 0);
  // Must be off before the test ends: the temporary folder goes away with this function, while
  // TearDown still destroys the window afterwards.
  SetDebugLog(0, "RE_Veri.txt");
  EXPECT_EQ(ReadNativeFile("RE_Veri.txt"),
            "main | msg:WM_KEYFIRST | wp:327717(5,37) | lp:-131069(-2,3)\n"
            "main | msg:1225 | wp:1(0,1) | lp:0(0,0)\n");
}

TEST_F(WindowTest, ResetForgetsTheWindow) {
  Open(main, 640, 480);
  main.SetStoredPos(3, 4);
  main.Destroy();
  main.Reset();
  // Back to "no position", so a later Place would not use the old 3 and 4.
  EXPECT_EQ(main.m_nStoredX, kNoPosition);
  EXPECT_EQ(main.m_nStoredY, kNoPosition);
  EXPECT_EQ(main.m_rcWanted, Rect{});
  EXPECT_FALSE(main.m_bPlaced);
}

// The main window on the display the tests run under, when there is one.
TEST(RealMainWindow, OpensWithTheMainGeometry) {
  ScopedXDisplay display("1280x1024x24");
  if (!display.ok()) GTEST_SKIP() << "no display of the test's own (Xvfb)";
  // Applies to the whole process, so the skip below and the normal end both switch it back for the
  // tests that follow.
  platform::SetHeadless(false);
  TestWindow w;
  w.Setup(640, 480, 100, 100, 640, 480, kMainStyle, 0, 0, 0, 0, 0);
  if (!w.Create("メイン"_sj)) {
    platform::SetHeadless(true);
    GTEST_SKIP() << "no window";
  }
  // A real display delivers its events later, so this polls until the first paint, for about one
  // second at most (200 rounds of 5 ms).
  for (int i = 0; i < 200 && std::find(w.calls.begin(), w.calls.end(), "paint") == w.calls.end(); ++i) {
    platform::PumpWindowEvents();
    DispatchPosted();
    platform::SleepMs(5);
  }
  // Other calls may be recorded on a real display, so only the first is fixed.
  EXPECT_EQ(w.calls.front(), "create");
  Rect client;
  ASSERT_TRUE(w.GetClientRect(client));
  EXPECT_EQ(client, (Rect{0, 0, 640, 480}));
  EXPECT_EQ(w.m_nAreaW, 640);
  EXPECT_EQ(w.m_nAreaH, 480);
  w.Move(100, 120);
  int x, y;
  w.GetPos(x, y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 120);
  w.Destroy();
  platform::SetHeadless(true);
}

}  // namespace
