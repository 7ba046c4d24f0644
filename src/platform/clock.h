#pragma once
#include <cstdint>

// The millisecond clock of the game and the sleep of a thread.
//
// The clock is monotonic and 64 bits wide, so frame gates never meet a wrap.
// Tests and headless runs can switch to a fixed clock that only moves when it
// is told to (SetFixedClock, AdvanceClock); the real clock is the default.
namespace platform {

uint64_t NowMs();

// Sleeps the calling thread. A thread that owns a message queue serves the
// messages sent to it meanwhile, and a suspended thread stays here until it
// is resumed (see messages.h and thread.h).
void SleepMs(uint32_t ms);

void SetFixedClock(uint64_t nowMs);  // switch to the fixed clock at nowMs
void AdvanceClock(uint64_t ms);      // move the fixed clock on
void UseRealClock();
bool IsClockFixed();

}  // namespace platform
