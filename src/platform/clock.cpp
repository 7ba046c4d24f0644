/*
 * Gives the time from the steady clock or from a settable counter, as one flag says, and serves
 * messages around each sleep.
 */
#include "platform/clock.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/messages.h"

namespace platform {
namespace {

std::atomic<bool> g_fixed{false};
std::atomic<uint64_t> g_fixedNow{0};

uint64_t RealNowMs() {
  using namespace std::chrono;
  // Taken at the first call, so real time starts near 0.
  static const steady_clock::time_point origin = steady_clock::now();
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now() - origin).count());
}

}  // namespace

uint64_t NowMs() { return g_fixed.load(std::memory_order_acquire) ? g_fixedNow.load() : RealNowMs(); }

void SleepMs(uint32_t ms) {
  detail::ServeWhileWaiting();
  if (ms == 0) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  detail::ServeWhileWaiting();
}

void SetFixedClock(uint64_t nowMs) {
  // Stored before the flag, so a NowMs that sees this flag set cannot read the counter's older
  // value.
  g_fixedNow.store(nowMs);
  g_fixed.store(true, std::memory_order_release);
}

void AdvanceClock(uint64_t ms) { g_fixedNow.fetch_add(ms); }

void UseRealClock() { g_fixed.store(false, std::memory_order_release); }

bool IsClockFixed() { return g_fixed.load(); }

}  // namespace platform
