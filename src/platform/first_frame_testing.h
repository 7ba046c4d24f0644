#pragma once

// For tests of what a start holds back (first_frame.h): the hold's time
// limit moved, so that a test judges where a hold ends whatever the time
// its start takes.
namespace platform::testing {

// Holds end ms after they began, the one on now too (a limit already
// passed ends it); kFirstFrameHoldLimitMs is the limit of a start.
void SetFirstFrameHoldLimitMs(int ms);

}  // namespace platform::testing
