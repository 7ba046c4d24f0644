#pragma once
#include <cstdint>

// The local wall-clock time, as the player stamps its save slots and replay
// names with it.
namespace platform {

struct LocalTime {
  uint16_t year = 0;
  uint16_t month = 0;      // 1-12
  uint16_t dayOfWeek = 0;  // 0 = Sunday
  uint16_t day = 0;        // 1-31
  uint16_t hour = 0;
  uint16_t minute = 0;
  uint16_t second = 0;
  uint16_t milliseconds = 0;
};

// The current local time (a fixed time while a test has set one,
// local_time_testing.h).
LocalTime GetLocalTime();

}  // namespace platform
