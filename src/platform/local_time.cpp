/*
 * Reads the system clock and converts it to local calendar fields, unless a test has set a fixed
 * time, which is then returned instead.
 */
#include "platform/local_time.h"

#include <ctime>
#include <mutex>

#include "platform/local_time_testing.h"

namespace platform {
namespace {

// Guards g_fixed and g_fixedTime together, so a reader cannot get a half-written time.
std::mutex g_mutex;
bool g_fixed = false;
LocalTime g_fixedTime;

}  // namespace

LocalTime GetLocalTime() {
  {
    std::lock_guard lock(g_mutex);
    if (g_fixed) return g_fixedTime;
  }
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  localtime_r(&now.tv_sec, &local);
  LocalTime t;
  // struct tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
  t.year = static_cast<uint16_t>(local.tm_year + 1900);
  t.month = static_cast<uint16_t>(local.tm_mon + 1);
  t.dayOfWeek = static_cast<uint16_t>(local.tm_wday);
  t.day = static_cast<uint16_t>(local.tm_mday);
  t.hour = static_cast<uint16_t>(local.tm_hour);
  t.minute = static_cast<uint16_t>(local.tm_min);
  // A leap second may be reported as 60.
  t.second = static_cast<uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
  t.milliseconds = static_cast<uint16_t>(now.tv_nsec / 1000000);
  return t;
}

namespace testing {

void SetFixedLocalTime(const LocalTime& time) {
  std::lock_guard lock(g_mutex);
  g_fixed = true;
  g_fixedTime = time;
}

void ClearFixedLocalTime() {
  std::lock_guard lock(g_mutex);
  g_fixed = false;
}

}  // namespace testing

}  // namespace platform
