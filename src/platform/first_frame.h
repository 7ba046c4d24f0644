#pragma once
#include <functional>

// Work a start can do without until its first frame is shown (the sound
// font's load, music decoded far ahead of the mixer) is held back until
// then, so that on a small machine it does not compete with the start for
// the processor. Nothing is held unless a start asks for it. The hold ends
// when the program says its first frame is shown (a loading picture before
// it does not count), when something needs the held work at once, and at
// the latest kFirstFrameHoldLimitMs after it began (a start held up by a
// question box still gets its work done).
namespace platform {

constexpr int kFirstFrameHoldLimitMs = 2000;

// A start begins: work that checks the hold waits from now on.
void HoldWorkUntilFirstFrame();
// The first frame is shown, or the held work is needed now.
void EndFirstFrameHold();
// Whether held work should wait (no later than the limit).
bool IsFirstFrameHoldOn();
// Waits until the hold ends; ends it at its limit.
void WaitOutFirstFrameHold();

// Calls wake, from the thread that ends the hold, each time a hold ends;
// work waiting on its own condition wakes by it. wake runs with the hold's
// own lock held and must not wait for anything but a short lock of its
// own. The token is for Unwatch, after which wake is never called again.
int WatchFirstFrameHold(std::function<void()> wake);
void UnwatchFirstFrameHold(int token);

}  // namespace platform
