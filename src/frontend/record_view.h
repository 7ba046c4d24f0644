#pragma once
#include <cstdint>

// Buttons 3 and 4 over a stage's records, with the ranking switch of
// switchMode: 3 toggles between best scores and the ranking (or only turns
// the ranking off when the switch is off), 4 steps to the next ranking
// kind of the current play mode when it ranks two or more. True when the
// records need drawing again.
bool RecordViewButtons(int switchMode, int32_t& held);
