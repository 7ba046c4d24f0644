/*
 * Runs real threads against the platform's message queues, windows, UI-thread calls and clock. One
 * thread posts or sends while another serves its queue, through GetMessage or while it waits in
 * SleepMs, and atomics carry the outcome back to the test. Where sends must stay unanswered for a
 * while, the owner waits in std::this_thread::sleep_for, which does not serve them. A post fails
 * until the target thread has a queue, so the first posts to a new thread are repeated until one
 * succeeds.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/thread.h"

using namespace platform;

namespace {

// A thread that runs a plain message loop and counts what it got.
struct LoopThread {
  std::atomic<int> received{0};
  std::atomic<uint32_t> lastMessage{0};
  static unsigned Proc(void* arg) {
    auto* self = static_cast<LoopThread*>(arg);
    Message msg;
    // WM_QUIT makes GetMessage return false, so it is not counted and the thread ends with exit
    // code 7.
    while (GetMessage(msg)) {
      self->lastMessage = msg.message;
      ++self->received;
      DispatchMessage(msg);
    }
    return 7;
  }
};

// Gives up after 5000 tries without reporting a failure; the check after the call has to notice. A
// condition that must serve this thread's queue calls SleepMs itself.
void WaitFor(const std::function<bool()>& cond) {
  for (int i = 0; i < 5000 && !cond(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

TEST(Messages, PostToThreadFailsUntilItsQueueExistsThenWmQuitEndsTheLoop) {
  std::atomic<bool> go{false};
  auto proc = [](void* arg) -> unsigned {
    auto* go = static_cast<std::atomic<bool>*>(arg);
    while (!*go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Message msg;
    // Keeps the last message before WM_QUIT, so an exit code of WM_APP shows that the post
    // arrived.
    unsigned got = 0;
    while (GetMessage(msg)) got = msg.message;
    return got;
  };
  auto t = Thread::Start(proc, &go);
  ASSERT_TRUE(t);
  EXPECT_FALSE(PostThreadMessageTo(t->Id(), WM_APP));  // no queue yet
  go = true;
  while (!PostThreadMessageTo(t->Id(), WM_APP)) SleepMs(1);
  while (!PostThreadMessageTo(t->Id(), WM_QUIT)) SleepMs(1);
  t->Join();
  EXPECT_TRUE(t->HasEnded());
  EXPECT_EQ(t->ExitCode(), WM_APP);
  EXPECT_FALSE(HasMessageQueue(t->Id()));
}

TEST(Messages, SendFromAnotherThreadRunsTheProcedureOnTheOwnerAndBlocks) {
  std::atomic<ThreadId> ranOn{0};
  WindowHandle w = CreateWindowObject([&](WindowHandle, uint32_t msg, uintptr_t wp, intptr_t) -> intptr_t {
    ranOn = CurrentThreadId();
    return msg == WM_USER + 5 ? static_cast<intptr_t>(wp * 2) : 0;
  });
  // -1 means no answer yet; the procedure itself returns 0 or, for a wp of 21, 42.
  std::atomic<intptr_t> result{-1};
  std::thread sender([&] { result = SendMessageTo(w, WM_USER + 5, 21, 0); });
  // The sender waits until this thread serves its queue.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(result.load(), -1);
  WaitFor([&] {
    SleepMs(1);  // a wait of the owner serves sends
    return result.load() != -1;
  });
  sender.join();
  EXPECT_EQ(result.load(), 42);
  EXPECT_EQ(ranOn.load(), CurrentThreadId());
  EXPECT_TRUE(DestroyWindowObject(w));
  EXPECT_FALSE(PostMessageTo(w, WM_CLOSE));
  EXPECT_EQ(SendMessageTo(w, WM_CLOSE), 0);
}

TEST(Messages, PostToANullWindowDoesNothing) { EXPECT_FALSE(PostMessageTo(WindowHandle{}, WM_CLOSE)); }

TEST(Messages, SendToAWindowWhoseThreadEndsReturnsZero) {
  struct Shared {
    std::atomic<uint32_t> window{0};
    std::atomic<bool> quit{false};
  } shared;
  auto proc = [](void* arg) -> unsigned {
    auto* s = static_cast<Shared*>(arg);
    // The procedure would answer 5, so a result of 0 shows that the send ended without it.
    s->window = CreateWindowObject([](WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 5; }).id;
    // Never serves its queue; ends when told.
    while (!s->quit) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
  };
  auto t = Thread::Start(proc, &shared);
  WaitFor([&] { return shared.window != 0; });
  std::atomic<intptr_t> result{-1};
  std::thread sender([&] { result = SendMessageTo(WindowHandle{shared.window}, WM_USER); });
  // Time for the sender to be blocked on the window before its thread is told to end.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  shared.quit = true;
  t->Join();
  sender.join();
  EXPECT_EQ(result.load(), 0);
}

TEST(Messages, TwoThreadsSendingToEachOtherDoNotDeadlock) {
  // The window thread sends to a window of the worker while the worker
  // sends to the window thread: each serves the other while it waits.
  WindowHandle mine = CreateWindowObject([](WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 1; });
  struct Shared {
    WindowHandle main;
    std::atomic<uint32_t> theirs{0};
    std::atomic<intptr_t> got{-1};
  } s;
  s.main = mine;
  auto proc = [](void* arg) -> unsigned {
    auto* s = static_cast<Shared*>(arg);
    // Published before the worker's own send blocks, so the main thread can learn the id and send
    // back meanwhile.
    s->theirs = CreateWindowObject([](WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 2; }).id;
    s->got = SendMessageTo(s->main, WM_USER);
    Message msg;
    while (GetMessage(msg)) {
    }
    return 0;
  };
  auto t = Thread::Start(proc, &s);
  WaitFor([&] { return s.theirs != 0; });
  EXPECT_EQ(SendMessageTo(WindowHandle{s.theirs}, WM_USER), 2);
  // The worker's send may still be unanswered here, so this thread goes on serving until the
  // answer 1 is stored.
  WaitFor([&] {
    SleepMs(1);
    return s.got != -1;
  });
  EXPECT_EQ(s.got.load(), 1);
  while (!PostThreadMessageTo(t->Id(), WM_QUIT)) SleepMs(1);
  t->Join();
  DestroyWindowObject(mine);
}

TEST(Messages, SuspendedThreadHoldsAtItsNextWaitUntilResumed) {
  LoopThread loop;
  auto t = Thread::Start(&LoopThread::Proc, &loop);
  while (!PostThreadMessageTo(t->Id(), WM_APP)) SleepMs(1);
  // Suspended before it had taken the first message, the thread could hold with a count of 0, and
  // the check for 1 below would fail.
  WaitFor([&] { return loop.received == 1; });
  t->Suspend();
  PostThreadMessageTo(t->Id(), WM_APP + 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(loop.received.load(), 1);
  t->Resume();
  WaitFor([&] { return loop.received == 2; });
  EXPECT_EQ(loop.received.load(), 2);
  PostThreadMessageTo(t->Id(), WM_QUIT);
  t->Join();
  EXPECT_EQ(t->ExitCode(), 7u);
}

TEST(Messages, RunOnUiThreadRunsThereWhileTheCallerWaits) {
  SetUiThread();
  ThreadId ui = CurrentThreadId();
  std::atomic<ThreadId> ranOn{0};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    RunOnUiThread([&] { ranOn = CurrentThreadId(); });
    done = true;
  });
  // Joining at once would hang: the worker waits for this thread to run its call, and this thread
  // would wait for the worker.
  WaitFor([&] {
    SleepMs(1);
    return done.load();
  });
  worker.join();
  EXPECT_EQ(ranOn.load(), ui);
}

TEST(Clock, FixedClockMovesOnlyWhenTold) {
  SetFixedClock(1000);
  EXPECT_EQ(NowMs(), 1000u);
  // Real time passes, but the fixed clock stays at 1000 until AdvanceClock(16) makes it 1016.
  SleepMs(2);
  EXPECT_EQ(NowMs(), 1000u);
  AdvanceClock(16);
  EXPECT_EQ(NowMs(), 1016u);
  UseRealClock();
  uint64_t a = NowMs();
  SleepMs(5);
  // One millisecond of slack: an advance of 4 passes after a sleep of 5.
  EXPECT_GE(NowMs(), a + 4);
}
