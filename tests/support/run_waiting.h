#pragma once
// Waiting on a run of the player from a second thread of a test: every
// wait has the run's one deadline, and the first reason a wait failed is
// kept for the test to report.
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>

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
