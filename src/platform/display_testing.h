#pragma once
#include <functional>

#include "platform/display.h"

// For tests of the display (display.h): another desktop to start on.
namespace platform::testing {

// GetDesktopMode answers mode on either backend until ClearDesktopMode.
void SetDesktopMode(const DesktopMode& mode);
void ClearDesktopMode();

// Frames are converted 32 bytes at a time where the processor can (wide),
// else 16; both give the same pixels.
void SetWideFrameRows(bool wide);

// fn runs on the presenting thread after each frame is presented, until it
// is set empty; set only while no thread presents.
void SetAfterPresent(std::function<void()> fn);

}  // namespace platform::testing
