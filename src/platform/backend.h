#pragma once
// Choice of backend: the real one (an SDL window, sound, message boxes on
// screen) or the headless one (no window, no sound card, scripted answers).
namespace platform {

// True when the headless backend is in use: set by SetHeadless or by the
// environment variable PLAYER_HEADLESS (any value but "" and "0").
bool IsHeadless();
void SetHeadless(bool headless);

}  // namespace platform
