#pragma once
#include "platform/local_time.h"

// For tests of what the player stamps with the local time (local_time.h).
namespace platform::testing {

// Every GetLocalTime answers time until ClearFixedLocalTime.
void SetFixedLocalTime(const LocalTime& time);
void ClearFixedLocalTime();

}  // namespace platform::testing
