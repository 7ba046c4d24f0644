#pragma once
#include <cstdint>
#include <memory>

#include "platform/thread.h"

// A worker thread of the game. Its procedure runs a message loop and ends
// when it receives WM_QUIT; Exit relies on that. Threads are never killed:
// suspending holds a thread at its next wait, and a thread that does not
// answer WM_QUIT is reported and, after a long wait, let go so that the
// program can still close in order.
class cThread {
 public:
  using Proc = platform::Thread::Proc;

  cThread() = default;
  ~cThread();
  cThread(const cThread&) = delete;
  cThread& operator=(const cThread&) = delete;

  int Start(Proc proc, void* arg);
  void Wait();
  bool Suspend();
  bool Resume();
  void Exit();

  uint32_t m_uThreadId = 0;
  std::unique_ptr<platform::Thread> m_hThread;
};

// The polls of Exit after which a thread that has not ended is reported,
// and after which it is let go.
constexpr int kThreadExitReportPolls = 200;
constexpr int kThreadExitGiveUpPolls = 10000;

// The four threads of the shell: the game loop, the play scene's nested
// loops, the ranking display and the stage loader.
extern cThread thGame, thPause, thRanking, thLoadStage;

// Around modal work on the window thread.
void SuspendThreads();
void ResumeThreads();
