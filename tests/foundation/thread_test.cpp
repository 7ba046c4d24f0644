#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "foundation/log.h"
#include "foundation/thread.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "support/test_support.h"

namespace {

std::atomic<int> g_loopsEnded{0};
std::atomic<int> g_handled{0};

// A worker of the usual kind: a message loop that ends on WM_QUIT.
unsigned MessageLoop(void*) {
  platform::Message msg;
  while (platform::GetMessage(msg)) ++g_handled;
  ++g_loopsEnded;
  return 0;
}

unsigned ReturnsAtOnce(void*) { return 3; }

}  // namespace

TEST(cThread, ExitStopsAMessageLoopPromptlyAndTheThreadEndsByItself) {
  ScopedTempDir dir;
  ASSERT_EQ(InitLog("Report_Game.txt"), 1);
  cThread t;
  int before = g_loopsEnded;
  ASSERT_EQ(t.Start(&MessageLoop, nullptr), 1);
  EXPECT_NE(t.m_uThreadId, 0u);
  while (!platform::PostThreadMessageTo(t.m_uThreadId, platform::WM_APP)) platform::SleepMs(1);
  t.Exit();
  EXPECT_EQ(t.m_hThread, nullptr);
  EXPECT_EQ(g_loopsEnded, before + 1);  // it left its loop, nobody ended it
  // It answered the first quit messages: Exit never had to report it.
  EXPECT_EQ(ReadNativeFile("Report_Game.txt"), "");
}

TEST(cThread, ExitOnASuspendedThreadResumesItFirst) {
  cThread t;
  int before = g_loopsEnded;
  ASSERT_EQ(t.Start(&MessageLoop, nullptr), 1);
  while (!platform::PostThreadMessageTo(t.m_uThreadId, platform::WM_APP)) platform::SleepMs(1);
  EXPECT_TRUE(t.Suspend());
  t.Exit();
  EXPECT_EQ(t.m_hThread, nullptr);
  EXPECT_EQ(g_loopsEnded, before + 1);
}

TEST(cThread, WaitThenStartAgainAndExitOnAnEndedThread) {
  cThread t;
  ASSERT_EQ(t.Start(&ReturnsAtOnce, nullptr), 1);
  t.Wait();
  EXPECT_EQ(t.m_hThread, nullptr);
  ASSERT_EQ(t.Start(&ReturnsAtOnce, nullptr), 1);
  while (!t.m_hThread->HasEnded()) platform::SleepMs(1);
  t.Exit();  // already ended: one look and the handle is cleared
  EXPECT_EQ(t.m_hThread, nullptr);
  EXPECT_EQ(t.Start(&MessageLoop, nullptr), 1);
  // the destructor stops it
}

TEST(cThread, SuspendAndResumeWithoutAThreadSucceed) {
  cThread t;
  EXPECT_TRUE(t.Suspend());
  EXPECT_TRUE(t.Resume());
  t.Exit();
  t.Wait();
  EXPECT_EQ(t.m_hThread, nullptr);
}

TEST(cThread, SuspendedThreadHandlesNothingUntilResumed) {
  cThread t;
  ASSERT_EQ(t.Start(&MessageLoop, nullptr), 1);
  int before = g_handled;
  while (!platform::PostThreadMessageTo(t.m_uThreadId, platform::WM_APP)) platform::SleepMs(1);
  while (g_handled == before) platform::SleepMs(1);
  t.Suspend();
  platform::PostThreadMessageTo(t.m_uThreadId, platform::WM_APP);
  platform::SleepMs(30);
  EXPECT_EQ(g_handled, before + 1);
  t.Resume();
  while (g_handled == before + 1) platform::SleepMs(1);
  EXPECT_EQ(g_handled, before + 2);
}

namespace {
std::atomic<bool> g_release{false};
// Ignores its queue until released.
unsigned Deaf(void*) {
  while (!g_release) platform::SleepMs(1);
  return 0;
}
}  // namespace

TEST(cThread, AThreadThatIgnoresWmQuitIsReportedNotKilled) {
  ScopedTempDir dir;
  ASSERT_EQ(InitLog("Report_Game.txt"), 1);
  cThread t;
  g_release = false;
  ASSERT_EQ(t.Start(&Deaf, nullptr), 1);
  // The thread answers once Exit has reported it (or has returned without
  // doing so), however slowly a loaded machine runs either.
  std::atomic<bool> exited{false};
  std::thread releaser([&exited] {
    while (!exited && ReadNativeFile("Report_Game.txt").find("does not answer WM_QUIT") == std::string::npos)
      platform::SleepMs(1);
    g_release = true;
  });
  t.Exit();
  exited = true;
  releaser.join();
  EXPECT_EQ(t.m_hThread, nullptr);
  std::string log = ReadNativeFile("Report_Game.txt");
  EXPECT_NE(log.find("does not answer WM_QUIT"), std::string::npos) << log;
  EXPECT_EQ(log.find("left running"), std::string::npos);
}
