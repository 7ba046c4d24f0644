#pragma once
#include <atomic>
#include <memory>
#include <thread>

#include "platform/messages.h"
#include "platform/suspend_gate.h"

// Worker threads. No thread is ever killed or frozen at an arbitrary point:
// a suspend request holds the thread at its next wait of the platform layer
// (a message function or SleepMs), and a thread ends by returning from its
// procedure, usually on WM_QUIT.
namespace platform {

class Thread {
 public:
  using Proc = unsigned (*)(void*);

  // Starts proc(arg) at once; null when the thread cannot be created.
  static std::unique_ptr<Thread> Start(Proc proc, void* arg);
  ~Thread();  // joins an ended thread, lets a running one go

  ThreadId Id() const { return id_; }
  bool HasEnded() const { return state_->ended.load(std::memory_order_acquire); }
  unsigned ExitCode() const { return state_->exitCode.load(); }
  void Join();
  bool Suspend();
  bool Resume();

 private:
  Thread() = default;
  // Shared with the running thread, so that it outlives a thread object
  // that let its thread go.
  struct State {
    detail::SuspendGate gate;
    std::atomic<bool> ended{false};
    std::atomic<unsigned> exitCode{0};
  };
  std::thread thread_;
  ThreadId id_ = 0;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace platform
