#pragma once
#include <condition_variable>
#include <mutex>

// The gate a suspended thread is held at (thread.h): every wait of the
// platform layer (messages.h) passes it, and it holds the thread there
// while its thread object is suspended.
namespace platform::detail {

struct SuspendGate {
  std::mutex m;
  std::condition_variable cv;
  bool suspended = false;
  // Returns once the thread is not suspended.
  void Hold() {
    std::unique_lock lk(m);
    cv.wait(lk, [&] { return !suspended; });
  }
};

}  // namespace platform::detail
