/*
 * Checks a menu cursor that keeps a stack of positions and moves over grids and scrolling lists,
 * and the sounds that go with it. The grid and list tests set a start position through m_pCurrent,
 * make one move and compare cell, scroll and screen position. Sound requests go to the window in
 * g_hWnd, so the tests swap that global and put it back. The playing test opens the audio device
 * and fills g_SoundTable, then empties it for the others.
 */
#include "foundation/cursor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "foundation/globals.h"
#include "foundation/input.h"
#include "foundation/log.h"
#include "foundation/sound.h"
#include "platform/audio_testing.h"
#include "platform/messages.h"
#include "support/test_support.h"

namespace {

CursorPos Pos(const cCursor& c) { return *c.m_pCurrent; }

TEST(Cursor, ResetLeavesOneZeroedPosition) {
  cCursor c;
  c.Push(0);
  c.Push(0);
  c.m_pCurrent->nRow = 4;
  c.Reset();
  ASSERT_EQ(c.m_Stack.size(), 1u);
  EXPECT_EQ(c.m_pCurrent, &c.m_Stack[0]);
  EXPECT_EQ(c.m_pPrevious, nullptr);
  EXPECT_EQ(c.m_pCurrent->nRow, 0);
  // With no position left to zero, Reset has to create one and point m_pCurrent at it.
  c.m_Stack.clear();
  c.Reset();
  ASSERT_EQ(c.m_Stack.size(), 1u);
  EXPECT_EQ(c.m_pCurrent, &c.m_Stack[0]);
}

TEST(Cursor, PushAndPopKeepThePointersOnTheStack) {
  cCursor c;
  c.m_pCurrent->nColumn = 2;
  c.m_pCurrent->nX = 50;
  c.Pop(2);  // one position: nothing
  EXPECT_EQ(c.m_Stack.size(), 1u);
  EXPECT_EQ(c.m_pCurrent->nColumn, 2);

  c.Push(1);  // a copy of the parent's
  ASSERT_EQ(c.m_Stack.size(), 2u);
  EXPECT_EQ(c.m_pCurrent, &c.m_Stack[1]);
  EXPECT_EQ(c.m_pPrevious, &c.m_Stack[0]);
  EXPECT_EQ(c.m_pCurrent->nColumn, 2);
  for (int i = 0; i < 20; ++i) c.Push(0);  // the vector moves; pointers follow
  // Two positions and twenty pushes make 22, so the top is index 21 and its parent index 20.
  EXPECT_EQ(c.m_pCurrent, &c.m_Stack[21]);
  EXPECT_EQ(c.m_pPrevious, &c.m_Stack[20]);
  EXPECT_EQ(c.m_pCurrent->nColumn, 0);
  for (int i = 0; i < 20; ++i) c.Pop(1);
  ASSERT_EQ(c.m_Stack.size(), 2u);

  c.m_pCurrent->nRow = 7;
  c.m_pCurrent->nY = 99;
  c.Pop(2);  // the parent takes the child's last position
  EXPECT_EQ(c.m_pPrevious, nullptr);
  EXPECT_EQ(c.m_pCurrent->nRow, 7);
  EXPECT_EQ(c.m_pCurrent->nY, 99);

  c.Push(0);
  c.m_pCurrent->nRow = 3;
  c.Pop(1);  // kept
  // 7 came from the earlier Pop(2); the child's 3 is dropped.
  EXPECT_EQ(c.m_pCurrent->nRow, 7);
  c.Push(0);
  c.Pop(0);  // cleared
  EXPECT_EQ(c.m_pCurrent->nRow, 0);
  EXPECT_EQ(c.m_pCurrent->nY, 0);
}

TEST(Cursor, CopiesPointIntoTheirOwnStack) {
  cCursor a;
  a.Push(0);
  // Pointers copied as they are would still aim into a's stack and dangle once a is gone.
  cCursor b = a;
  EXPECT_EQ(b.m_pCurrent, &b.m_Stack[1]);
  EXPECT_EQ(b.m_pPrevious, &b.m_Stack[0]);
}

TEST(Cursor, MoveGridWrapsAndPlaces) {
  struct Case {
    // Start cell, direction bits, grid size, expected cell. With 0 columns, left from column 0
    // ends at -1, so nX is expected at 100 + 40 * -1 = 60, while right ends at 0.
    int col, row, bits, columns, rows, wantCol, wantRow;
  } cases[] = {
      {2, 0, DIR_RIGHT, 3, 2, 0, 0},         {0, 0, DIR_LEFT, 3, 2, 2, 0},
      {1, 1, DIR_LEFT | DIR_UP, 3, 2, 0, 0}, {0, 0, DIR_LEFT | DIR_UP, 3, 2, 2, 1},
      {0, 1, DIR_DOWN, 3, 2, 0, 0},          {1, 0, DIR_LEFT | DIR_RIGHT, 3, 2, 0, 0},  // left first
      {0, 0, DIR_UP | DIR_DOWN, 3, 2, 0, 1},                                            // up first
      {0, 2, DIR_LEFT, 0, 4, -1, 2},                                                    // one-column menus
      {0, 2, DIR_RIGHT, 0, 4, 0, 2},
  };
  for (const Case& k : cases) {
    cCursor c;
    c.m_pCurrent->nColumn = k.col;
    c.m_pCurrent->nRow = k.row;
    c.MoveGrid(k.bits, 100, 200, 40, 20, k.columns, k.rows);
    EXPECT_EQ(Pos(c).nColumn, k.wantCol) << k.col << "," << k.row << " bits " << k.bits;
    EXPECT_EQ(Pos(c).nRow, k.wantRow) << k.col << "," << k.row << " bits " << k.bits;
    EXPECT_EQ(Pos(c).nX, 100 + 40 * k.wantCol);
    EXPECT_EQ(Pos(c).nY, 200 + 20 * k.wantRow);
  }
  cCursor c;
  c.m_pCurrent->nColumn = 1;
  c.MoveGrid(DIR_RIGHT, 0, 0, 1, 1, -1, 3);  // negative: nothing
  EXPECT_EQ(Pos(c).nColumn, 1);
}

TEST(Cursor, MoveListScrollsPagesAndClamps) {
  struct Case {
    // The index counts from the start of the list and scroll is the first visible entry. Going
    // down from 3 with 4 visible leaves the window 0..3, so scroll becomes 1. A page is visible -
    // 1 entries: index 3, scroll 2 becomes 6 and 5. Scroll stops at count - visible, here 6, or at
    // 0 when the list is shorter than the window.
    int index, scroll, bits, count, visible, paging, wantIndex, wantScroll;
  } cases[] = {
      {3, 0, DIR_DOWN, 10, 4, 0, 4, 1},  {2, 0, DIR_DOWN, 10, 4, 0, 3, 0},
      {4, 4, DIR_UP, 10, 4, 0, 3, 3},    {0, 0, DIR_UP, 10, 4, 0, 0, 0},  // no wrap at the top
      {9, 6, DIR_DOWN, 10, 4, 0, 9, 6},                                   // nor at the bottom
      {7, 6, DIR_RIGHT, 10, 4, 1, 9, 6}, {3, 2, DIR_RIGHT, 10, 4, 1, 6, 5},
      {5, 5, DIR_RIGHT, 10, 4, 1, 8, 6},  // clamped scroll
      {2, 0, DIR_LEFT, 10, 4, 1, 0, 0},  {6, 4, DIR_LEFT, 10, 4, 1, 3, 1},
      {3, 2, DIR_RIGHT, 10, 4, 0, 3, 2},  // no paging: left and right do nothing
      {1, 0, DIR_DOWN, 2, 4, 0, 1, 0},   {1, 0, DIR_DOWN, 2, 4, 1, 1, 0},
      {1, 0, DIR_RIGHT, 2, 4, 1, 1, 0},  {0, 0, DIR_UP, 2, 4, 1, 0, 0},
  };
  for (const Case& k : cases) {
    cCursor c;
    c.m_pCurrent->nRow = k.index;
    int32_t scroll = k.scroll;
    c.MoveList(k.bits, 1, &scroll, 50, 16, 300, k.visible, k.count, k.paging);
    EXPECT_EQ(Pos(c).nRow, k.wantIndex) << k.index << "/" << k.scroll << " bits " << k.bits;
    EXPECT_EQ(scroll, k.wantScroll) << k.index << "/" << k.scroll << " bits " << k.bits;
    EXPECT_EQ(Pos(c).nY, 50 + 16 * (k.wantIndex - k.wantScroll));
    EXPECT_EQ(Pos(c).nX, 300);
  }
  // Horizontal lists move the column and screen x.
  cCursor c;
  c.m_pCurrent->nColumn = 3;
  int32_t scroll = 0;
  c.MoveList(DIR_DOWN, 0, &scroll, 10, 30, 77, 4, 10, 0);
  EXPECT_EQ(Pos(c).nColumn, 4);
  // Entry 4 with scroll now 1 is the fourth one shown, three steps of 30 from the start.
  EXPECT_EQ(Pos(c).nX, 10 + 30 * 3);
  EXPECT_EQ(Pos(c).nY, 77);
}

// The main window as the sound requests see it: it records what it gets.
class SoundRequests : public testing::Test {
 protected:
  void SetUp() override {
    window = platform::CreateWindowObject([this](platform::WindowHandle, uint32_t msg, uintptr_t wp, intptr_t) {
      got.push_back({msg, static_cast<int>(wp)});
      return 0;
    });
    g_hWnd.store(window);
  }
  void TearDown() override {
    // Cleared first, so that g_hWnd never names a destroyed window.
    g_hWnd.store({});
    platform::DestroyWindowObject(window);
  }
  platform::WindowHandle window;
  std::vector<std::pair<uint32_t, int>> got;
};

TEST_F(SoundRequests, UserSoundsAreSentAfterTheSystemSounds) {
  RequestUserSE(3);
  RequestUserSE(0);
  RequestUserSE(0x10000);  // the low 16 bits are 0
  RequestUserSE(0x10002);
  RequestSE(5);
  // User sounds are shifted by 16: 3 gives 19, and 0x10002 keeps its low 2 and gives 18. The two
  // requests whose low 16 bits are 0 send nothing.
  std::vector<std::pair<uint32_t, int>> want = {{UM_SE, 19}, {UM_SE, 18}, {UM_SE, 5}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(UM_SE, 0x405u);
}

TEST_F(SoundRequests, SendWaitsForTheWindowThread) {
  // The window lives on another thread: the request returns once that
  // thread's procedure has run.
  std::atomic<bool> ready{false}, stop{false};
  std::atomic<int> seen{-1};
  platform::WindowHandle remote;
  std::thread owner([&] {
    remote = platform::CreateWindowObject([&](platform::WindowHandle, uint32_t msg, uintptr_t wp, intptr_t) {
      if (msg == UM_SE) seen.store(static_cast<int>(wp));
      return 0;
    });
    // Set only after remote is assigned, because the main thread reads remote as soon as it sees
    // the flag.
    ready = true;
    while (!stop) platform::WaitForMessage(10);
    platform::DestroyWindowObject(remote);
  });
  while (!ready) std::this_thread::yield();
  g_hWnd.store(remote);
  RequestUserSE(7);
  // 16 + 7, read with no wait in between: a request that merely posted its message could still
  // find -1 here.
  EXPECT_EQ(seen.load(), 23);
  // Put back before the owner thread stops, since that thread destroys remote on its way out.
  g_hWnd.store(window);
  stop = true;
  owner.join();
}

TEST(CursorSound, NothingPlaysWithoutASoundTable) {
  // Sound may be off: an empty table is no reason to stop.
  ASSERT_TRUE(g_SoundTable.empty());
  PlayCursorSE(DIR_LEFT | DIR_UP, 3, 0);
}

// A short 8-bit mono WAV file.
std::string Click() {
  // Appends the low byte first, as WAV files need: 11025 (0x2B11) in 4 bytes becomes 11 2B 00 00.
  auto put = [](std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  std::string data(200, '\x90');
  std::string f = "RIFF";
  // The RIFF size leaves out its own first 8 bytes: 44 bytes of header less 8, plus 200 of data,
  // is 236.
  put(f, 36 + static_cast<uint32_t>(data.size()), 4);
  f += "WAVEfmt ";
  put(f, 16, 4);
  put(f, 1, 2);
  put(f, 1, 2);
  put(f, 11025, 4);
  put(f, 11025, 4);
  put(f, 1, 2);
  put(f, 8, 2);
  f += "data";
  put(f, static_cast<uint32_t>(data.size()), 4);
  return f + data;
}

TEST(CursorSound, PlaysOncePerMovedAxis) {
  ScopedTempDir dir;
  ASSERT_EQ(InitLog("Report_Game.txt"), 1);
  platform::WindowHandle window =
      platform::CreateWindowObject([](platform::WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
  // Switched on before DS_Init and off only after DSRelease, so the mode does not change while the
  // device is open.
  platform::testing::SetManualAudio(true);
  ASSERT_TRUE(DS_Init(window, 22050, 8, 1));
  WriteNativeFile(dir.path() + "/click.wav", Click());
  g_SoundTable.resize(2);
  std::memset(&g_SoundTable[1], 0, sizeof(DSSOUNDDATA));
  ASSERT_TRUE(DSLoadSound(g_SoundTable[1], "click.wav", 8, 0));
  // Every play takes the next copy of the sound: the copy counter counts
  // the plays.
  struct Case {
    // In axes, 1 lets left and right sound and 2 lets up and down. Left with up plays twice under
    // 3 but once under 1, and up alone under 1 is silent.
    int bits, axes, plays;
  } cases[] = {
      {DIR_LEFT, 1, 1},          {DIR_UP, 1, 0}, {DIR_DOWN, 2, 1}, {DIR_RIGHT, 2, 0}, {DIR_LEFT | DIR_UP, 3, 2},
      {DIR_LEFT | DIR_UP, 1, 1}, {0, 3, 0},
  };
  for (const Case& c : cases) {
    g_SoundTable[1].nNext = 0;
    PlayCursorSE(c.bits, c.axes, 1);
    EXPECT_EQ(g_SoundTable[1].nNext, c.plays) << c.bits << " axes " << c.axes;
  }
  DSFreeSound(g_SoundTable[1]);
  // Leaves the table empty, which the test without a sound table asserts, whatever order the tests
  // run in.
  g_SoundTable.clear();
  DSRelease();
  platform::testing::SetManualAudio(false);
  platform::DestroyWindowObject(window);
}

}  // namespace
