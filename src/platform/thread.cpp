/*
 * Runs a procedure on its own thread; owner and thread share one counted state holding the suspend
 * flag, exit code and end mark.
 */
#include "platform/thread.h"

#include <future>
#include <system_error>

namespace platform {

std::unique_ptr<Thread> Thread::Start(Proc proc, void* arg) {
  std::unique_ptr<Thread> t(new Thread);
  std::promise<ThreadId> started;
  std::future<ThreadId> id = started.get_future();
  try {
    t->thread_ = std::thread([state = t->state_, proc, arg, started = std::move(started)]() mutable {
      detail::AttachSuspendGate(&state->gate);
      started.set_value(CurrentThreadId());
      state->exitCode.store(proc(arg));
      detail::AttachSuspendGate(nullptr);
      // Stored last, with release, so a caller that sees HasEnded() true also reads the final exit
      // code.
      state->ended.store(true, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    return nullptr;
  }
  // Blocks until the new thread has attached its gate and sent its id.
  t->id_ = id.get();
  return t;
}

Thread::~Thread() {
  if (!thread_.joinable()) return;
  if (HasEnded()) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

void Thread::Join() {
  if (thread_.joinable()) thread_.join();
}

bool Thread::Suspend() {
  std::lock_guard lk(state_->gate.m);
  // A flag, not a count: one Resume() undoes two Suspend() calls.
  state_->gate.suspended = true;
  return true;
}

bool Thread::Resume() {
  {
    std::lock_guard lk(state_->gate.m);
    state_->gate.suspended = false;
  }
  state_->gate.cv.notify_all();
  return true;
}

}  // namespace platform
