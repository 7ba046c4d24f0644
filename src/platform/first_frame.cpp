/*
 * Keeps one process-wide hold, a flag with a deadline, that lets deferred work wait out a start.
 * Ending it clears the flag, wakes the threads sleeping on the condition variable, then calls the
 * registered watchers. Passing the deadline does not clear the flag by itself: the check merely
 * reports false, and watchers hear of it once a waiter or another caller ends the hold.
 */
#include "platform/first_frame.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

#include "platform/first_frame_testing.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

struct Hold {
  std::mutex lock;
  std::condition_variable ended;
  bool on = false;
  Clock::time_point begun, limit;
  int limitMs = kFirstFrameHoldLimitMs;
  // Held while the watchers are called, so that one unwatched is never
  // called after.
  std::mutex watchLock;
  std::map<int, std::function<void()>> watchers;
  int nextToken = 1;
};

Hold& TheHold() {
  static Hold hold;
  return hold;
}

}  // namespace

void HoldWorkUntilFirstFrame() {
  Hold& h = TheHold();
  std::lock_guard lk(h.lock);
  h.on = true;
  h.begun = Clock::now();
  h.limit = h.begun + std::chrono::milliseconds(h.limitMs);
}

void EndFirstFrameHold() {
  Hold& h = TheHold();
  {
    std::lock_guard lk(h.lock);
    // Of several threads ending the same hold, only the one that finds the flag set goes on, so
    // the watchers run once per hold.
    if (!h.on) return;
    h.on = false;
  }
  h.ended.notify_all();
  // This mutex is not recursive, so a wake that watches or unwatches would deadlock.
  std::lock_guard wl(h.watchLock);
  for (auto& [token, wake] : h.watchers) wake();
}

bool IsFirstFrameHoldOn() {
  Hold& h = TheHold();
  std::lock_guard lk(h.lock);
  return h.on && Clock::now() < h.limit;
}

void WaitOutFirstFrameHold() {
  Hold& h = TheHold();
  {
    std::unique_lock lk(h.lock);
    // The limit may move while this waits (a test's).
    while (h.on && Clock::now() < h.limit) h.ended.wait_until(lk, h.limit);
    if (!h.on) return;
  }
  // Called after the lock is released, because it takes the same lock again.
  EndFirstFrameHold();
}

int WatchFirstFrameHold(std::function<void()> wake) {
  Hold& h = TheHold();
  std::lock_guard wl(h.watchLock);
  const int token = h.nextToken++;
  h.watchers.emplace(token, std::move(wake));
  return token;
}

void UnwatchFirstFrameHold(int token) {
  Hold& h = TheHold();
  std::lock_guard wl(h.watchLock);
  h.watchers.erase(token);
}

namespace testing {

void SetFirstFrameHoldLimitMs(int ms) {
  Hold& h = TheHold();
  {
    std::lock_guard lk(h.lock);
    h.limitMs = ms;
    h.limit = h.begun + std::chrono::milliseconds(ms);
  }
  h.ended.notify_all();
}

}  // namespace testing

}  // namespace platform
