#include "platform/thread.h"

#include <system_error>

namespace platform {

void detail::SuspendGate::Hold() {
  std::unique_lock lk(m);
  cv.wait(lk, [&] { return !suspended; });
}

std::unique_ptr<Thread> Thread::Start(Proc proc, void* arg) {
  std::unique_ptr<Thread> t(new Thread);
  std::mutex started;
  std::condition_variable startedCv;
  ThreadId id = 0;
  try {
    t->thread_ = std::thread([state = t->state_, proc, arg, &started, &startedCv, &id] {
      detail::AttachSuspendGate(&state->gate);
      {
        std::lock_guard lk(started);
        id = CurrentThreadId();
      }
      startedCv.notify_all();
      state->exitCode.store(proc(arg));
      detail::AttachSuspendGate(nullptr);
      state->ended.store(true, std::memory_order_release);
    });
  } catch (const std::system_error&) {
    return nullptr;
  }
  std::unique_lock lk(started);
  startedCv.wait(lk, [&] { return id != 0; });
  t->id_ = id;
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
