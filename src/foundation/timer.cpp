#include "foundation/timer.h"

#include <cstdint>
#include <mutex>

#include "platform/clock.h"

namespace {

struct Timers {
  std::mutex m;
  bool startSet = false;
  uint64_t start = 0;
  int lap = 1;
  bool fpsSet = false;
  uint64_t fpsSecond = 0;
  int fpsCount = 0;
  int fpsLast = 0;
  bool gateSet = false;
  uint64_t nextFrame = 0;
  int gateFraction = 0;  // the part of a millisecond (in 1/rate ms) carried to the next frame
  bool limitSet = false;
  uint64_t limitSecond = 0;
  int limitReleased = 0;
  int every = 0;
};

Timers& T() {
  static Timers* t = new Timers;
  return *t;
}

uint64_t Start(Timers& t, uint64_t now) {
  if (!t.startSet) {
    t.start = now;
    t.startSet = true;
  }
  return t.start;
}

}  // namespace

void StartTimer() {
  Timers& t = T();
  std::lock_guard lk(t.m);
  t.start = platform::NowMs();
  t.startSet = true;
}

int GetTimerElapsed(int restart) {
  Timers& t = T();
  std::lock_guard lk(t.m);
  uint64_t now = platform::NowMs();
  int elapsed = static_cast<int>(now - Start(t, now));
  if (restart) t.start = now;
  return elapsed;
}

int GetLapTime(int measure) {
  Timers& t = T();
  std::lock_guard lk(t.m);
  if (measure) {
    uint64_t now = platform::NowMs();
    t.lap = static_cast<int>(now - Start(t, now));
  }
  return t.lap;
}

int CountFramesPerSecond(int count) {
  Timers& t = T();
  std::lock_guard lk(t.m);
  if (!count) return t.fpsLast;
  uint64_t now = platform::NowMs();
  if (!t.fpsSet) {
    t.fpsSecond = now;
    t.fpsSet = true;
  }
  if (now - t.fpsSecond >= 1000) {
    t.fpsLast = t.fpsCount;
    t.fpsCount = 0;
    t.fpsSecond = now;
  } else {
    ++t.fpsCount;
  }
  return t.fpsLast;
}

bool IsFrameTime(int rate) {
  if (rate == 0) return true;
  Timers& t = T();
  std::lock_guard lk(t.m);
  uint64_t now = platform::NowMs();
  if (!t.gateSet) {
    t.nextFrame = now;
    t.gateFraction = 0;
    t.gateSet = true;
  }
  if (now < t.nextFrame) return false;
  // The next frame is due one frame's time after this one was due, with
  // the fraction of 1000 / rate carried, so the frames come at the rate
  // itself (whole milliseconds from now would make 60 frames 62.5). A gate
  // that fell a whole frame behind starts afresh from now: no burst.
  const uint64_t step = static_cast<uint64_t>(1000 / rate);
  uint64_t next = t.nextFrame + step;
  t.gateFraction += 1000 % rate;
  if (t.gateFraction >= rate) {
    t.gateFraction -= rate;
    ++next;
  }
  if (now >= next) {
    next = now + step;
    t.gateFraction = 0;
  }
  t.nextFrame = next;
  return true;
}

bool LimitFrameRate(int rate, int, int) {
  if (rate == 0) return true;
  Timers& t = T();
  std::lock_guard lk(t.m);
  uint64_t now = platform::NowMs();
  if (!t.limitSet) {
    t.limitSecond = now;
    t.limitSet = true;
  }
  const double frame = 1000.0 / rate;
  double due = static_cast<double>(t.limitSecond) + t.limitReleased * frame;
  if (due > static_cast<double>(now)) return false;
  if (static_cast<double>(now) >= due + frame) {
    // A whole frame behind (a slow frame, a dialog): the second starts
    // afresh now instead of releasing the missed frames in a burst.
    t.limitSecond = now;
    t.limitReleased = 0;
  }
  if (++t.limitReleased >= rate) {
    // The next second begins where this one ends: rate frames a second,
    // never a second frame at the same time.
    t.limitReleased = 0;
    t.limitSecond += 1000;
  }
  return true;
}

int CountEvery(int mode, int n) {
  Timers& t = T();
  std::lock_guard lk(t.m);
  if (mode == 0) {
    t.every = 0;
    return 0;
  }
  if (mode == 2) return t.every == 0 ? 1 : 0;
  if (++t.every >= n) {
    t.every = 0;
    return 1;
  }
  return 0;
}

void ResetTimers() {
  Timers& t = T();
  std::lock_guard lk(t.m);
  t.startSet = false;
  t.start = 0;
  t.lap = 1;
  t.fpsSet = false;
  t.fpsSecond = 0;
  t.fpsCount = t.fpsLast = 0;
  t.gateSet = false;
  t.nextFrame = 0;
  t.limitSet = false;
  t.limitSecond = 0;
  t.limitReleased = 0;
  t.every = 0;
}
