#pragma once
// Waiting on a run of the player from a second thread of a test: every
// wait has the run's one deadline, and the first reason a wait failed is
// kept for the test to report.
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>

// How many times longer a whole run of the program is waited for before a
// test takes it for hung: the thread checker runs the program several
// times slower (every memory access and lock is recorded).
#if defined(__SANITIZE_THREAD__)
inline constexpr int kRunWaitScale = 4;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr int kRunWaitScale = 4;
#else
inline constexpr int kRunWaitScale = 1;
#endif
#else
inline constexpr int kRunWaitScale = 1;
#endif

inline double SecondsNow() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
}

class RunWaiting {
 protected:
  // Fails the run with the reason unless done() holds before the deadline.
  bool Until(const std::string& what, const std::function<bool()>& done) {
    while (!done()) {
      if (ended_) return Fail("the run ended before " + what);
      if (SecondsNow() >= deadline_) return Fail("gave up waiting for " + what);
      usleep(10000);
    }
    return true;
  }
  bool Fail(const std::string& why) {
    if (failure_.empty()) failure_ = why;
    return false;
  }

  double deadline_ = 0;
  std::atomic<bool> ended_{false};
  std::string failure_;
};
