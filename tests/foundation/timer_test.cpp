/*
 * Drives the frame gates, stopwatch, counters and random numbers through exact schedules. The
 * timer tests replace the platform clock with one they set by hand, so each expected time is a
 * plain sum and no test waits. The timers keep their state between calls, which is why the fixture
 * resets them. The random tests draw on new threads, since each thread has its own generator
 * state.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "foundation/random.h"
#include "foundation/timer.h"
#include "platform/clock.h"

namespace {
class FixedClockTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::SetFixedClock(0);
    ResetTimers();
  }
  // The clock is shared by the whole process, so later tests need the real one back.
  void TearDown() override { platform::UseRealClock(); }
  void At(uint64_t ms) { platform::SetFixedClock(ms); }
};
}  // namespace

TEST_F(FixedClockTest, FrameGateOpensEverySixteenMilliseconds) {
  // A rate of 0 opens the gate without using up the frame: the call at 60 in the same millisecond
  // still succeeds.
  EXPECT_TRUE(IsFrameTime(0));
  EXPECT_TRUE(IsFrameTime(60));
  At(15);
  EXPECT_FALSE(IsFrameTime(60));
  At(16);
  EXPECT_TRUE(IsFrameTime(60));
  At(31);
  EXPECT_FALSE(IsFrameTime(60));
}

TEST_F(FixedClockTest, FrameGateKeepsWorkingBeyondThirtyTwoBits) {
  At(0xFFFFFFF0ull);
  EXPECT_TRUE(IsFrameTime(60));
  // 26 ms after the last opening, though the low 32 bits went from 0xFFFFFFF0 down to 10.
  At(0x100000000ull + 10);  // where a 32-bit clock has wrapped to 10
  EXPECT_TRUE(IsFrameTime(60));
  At(0x100000000ull + 16);
  EXPECT_FALSE(IsFrameTime(60));
}

TEST_F(FixedClockTest, FrameLimiterReleasesOnAFractionalScheduleAndRestartsEachSecond) {
  // Release n is due at 100 + n * 1000 / 60 and seen at the next whole millisecond. The inner loop
  // asks again at the same time, so a burst would show as repeated entries.
  std::vector<uint64_t> released;
  for (uint64_t t = 100; t < 1200 && released.size() < 62; ++t) {
    At(t);
    while (released.size() < 62 && LimitFrameRate(60)) released.push_back(t);
  }
  ASSERT_GE(released.size(), 62u);
  EXPECT_EQ(released[0], 100u);
  EXPECT_EQ(released[1], 117u);  // 116.67
  EXPECT_EQ(released[2], 134u);  // 133.33
  EXPECT_EQ(released[3], 150u);
  EXPECT_EQ(released[59], 100u + 984u);  // 983.33
  // The 60th release began the next second where this one ends.
  EXPECT_EQ(released[60], 1100u);
  EXPECT_EQ(released[61], 1117u);  // 1116.67
  EXPECT_TRUE(LimitFrameRate(0));
}

TEST_F(FixedClockTest, BothGatesReleaseTheRateItselfEachSecondAndNeverInABurst) {
  struct Gate {
    const char* name;
    bool (*open)(int);
  } gates[] = {{"frame gate", [](int rate) { return IsFrameTime(rate); }},
               {"frame limiter", [](int rate) { return LimitFrameRate(rate); }}};
  for (const Gate& gate : gates) {
    SCOPED_TRACE(gate.name);
    for (int rate : {60, 50, 30}) {
      SCOPED_TRACE(rate);
      // The previous round ended at 4500 and this one goes back to 1000, so the old schedule must
      // be dropped.
      ResetTimers();
      const uint64_t start = 1000;
      int released = 0;
      bool twice = false;
      // Polled every millisecond for three seconds.
      for (uint64_t t = start; t < start + 3000; ++t) {
        At(t);
        // The limit of 3 keeps a gate that never closes from hanging the test.
        int now = 0;
        while (now < 3 && gate.open(rate)) ++now;
        released += now;
        twice = twice || now > 1;
      }
      // At 60, releases 0 to 179 fall within the three seconds; number 180 is due at 4000, just
      // after the last poll.
      EXPECT_EQ(released, 3 * rate);
      EXPECT_FALSE(twice);
      // Half a second without a call (a dialog): one frame, not the missed ones.
      At(start + 3500);
      int after = 0;
      while (after < 3 && gate.open(rate)) ++after;
      EXPECT_EQ(after, 1);
    }
  }
}

TEST_F(FixedClockTest, StopwatchLapAndFrameCounter) {
  EXPECT_EQ(GetLapTime(0), 1);
  StartTimer();
  At(40);
  EXPECT_EQ(GetTimerElapsed(0), 40);
  // Argument 1 reads the time and restarts the stopwatch, so 45 reads as 5. Argument 0 only reads.
  EXPECT_EQ(GetTimerElapsed(1), 40);
  At(45);
  EXPECT_EQ(GetTimerElapsed(0), 5);
  EXPECT_EQ(GetLapTime(1), 5);
  At(90);
  // Argument 0 repeats the lap stored at 45, whatever the clock says now.
  EXPECT_EQ(GetLapTime(0), 5);

  At(1000);
  // 61 calls from 1000 to 1960.
  for (int i = 0; i < 61; ++i) {
    At(1000 + i * 16);
    CountFramesPerSecond(1);
  }
  At(2000);
  EXPECT_EQ(CountFramesPerSecond(1), 61);
  EXPECT_EQ(CountFramesPerSecond(0), 61);
  At(2500);
  CountFramesPerSecond(1);
  At(3000);
  // Calls on the boundaries at 2000 and 3000 are not counted, which leaves the one at 2500.
  EXPECT_EQ(CountFramesPerSecond(1), 1);
}

TEST(CountEvery, CountsSharedCalls) {
  // Mode 0 clears the counter shared by all callers.
  CountEvery(0, 0);
  std::vector<int> got;
  for (int i = 0; i < 6; ++i) got.push_back(CountEvery(1, 3));
  EXPECT_EQ(got, (std::vector<int>{0, 0, 1, 0, 0, 1}));
  // Mode 2 tells whether the count stands at the start of a round: yes after six calls, no after
  // the seventh.
  EXPECT_EQ(CountEvery(2, 0), 1);
  CountEvery(1, 3);
  EXPECT_EQ(CountEvery(2, 0), 0);
  EXPECT_EQ(CountEvery(0, 0), 0);
  EXPECT_EQ(CountEvery(2, 0), 1);
}

TEST(RandRange, EveryThreadStartsTheSameSequenceAtStateOne) {
  auto draw = [] {
    std::vector<int> v;
    // The range spans 32768 values, so the generator's numbers come through unchanged.
    for (int i = 0; i < 4; ++i) v.push_back(RandRange(0, 32767));
    return v;
  };
  std::vector<int> a, b;
  std::thread t1([&] { a = draw(); });
  t1.join();
  std::thread t2([&] { b = draw(); });
  t2.join();
  EXPECT_EQ(a, (std::vector<int>{41, 18467, 6334, 26500}));
  EXPECT_EQ(b, a);
  std::thread t3([] {
    SeedRandom(1);
    NextRandom();
    SeedRandom(1);
    EXPECT_EQ(NextRandom(), 41);
    for (int i = 0; i < 200; ++i) {
      // Bounds may come in either order, and both belong to the range.
      int r = RandRange(5, 2);
      EXPECT_TRUE(r >= 2 && r <= 5);
      r = RandRange(2, 5);
      EXPECT_TRUE(r >= 2 && r <= 5);
      EXPECT_EQ(RandRange(4, 4), 4);
    }
  });
  t3.join();
}
