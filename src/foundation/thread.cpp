/*
 * Starts, suspends and ends the shell's threads. A cThread owns its platform thread through
 * m_hThread; while that is empty, Wait and Exit return at once and Suspend and Resume report
 * success. Wait lets the procedure end by itself, whereas Exit asks for the end with WM_QUIT, and
 * the destructor goes through Exit.
 */
#include "foundation/thread.h"

#include "foundation/log.h"
#include "platform/clock.h"
#include "platform/messages.h"

cThread thGame, thPause, thRanking, thLoadStage;

cThread::~cThread() { Exit(); }

int cThread::Start(Proc proc, void* arg) {
  m_hThread = platform::Thread::Start(proc, arg);
  if (!m_hThread) return 0;
  m_uThreadId = m_hThread->Id();
  return 1;
}

void cThread::Wait() {
  if (!m_hThread) return;
  while (!m_hThread->HasEnded()) platform::SleepMs(1);
  m_hThread->Join();
  m_hThread.reset();
}

bool cThread::Suspend() { return !m_hThread || m_hThread->Suspend(); }

bool cThread::Resume() { return !m_hThread || m_hThread->Resume(); }

void cThread::Exit() {
  // A suspended thread could not take WM_QUIT from its loop, so it must be resumed before the
  // message is posted.
  if (!m_hThread) return;
  while (!Resume()) {
  }
  DebugLogF("Exit A");
  platform::PostThreadMessageTo(m_uThreadId, platform::WM_QUIT, 0, 0);
  DebugLogF("Exit B");
  DebugLogF("Exit C");
  int polls = 0;
  // At 1 ms or more a poll, the report comes after about 0.2 seconds and the thread is let go
  // after about 10.
  while (!m_hThread->HasEnded()) {
    platform::SleepMs(1);
    platform::PostThreadMessageTo(m_uThreadId, platform::WM_QUIT, 0, 0);
    ++polls;
    if (polls == kThreadExitReportPolls) Log("thread %u does not answer WM_QUIT; waiting for it", m_uThreadId);
    if (polls >= kThreadExitGiveUpPolls) {
      Log("thread %u did not end; left running", m_uThreadId);
      m_hThread.reset();
      return;
    }
  }
  DebugLogF("Exit D");
  m_hThread->Join();
  m_hThread.reset();
  DebugLogF("Exit E");
}

void SuspendThreads() {
  thGame.Suspend();
  thPause.Suspend();
  thRanking.Suspend();
  thLoadStage.Suspend();
}

void ResumeThreads() {
  thGame.Resume();
  thPause.Resume();
  thRanking.Resume();
  thLoadStage.Resume();
}
