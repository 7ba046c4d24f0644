#pragma once
#include "platform/display.h"

// For tests of the display (display.h): another desktop to start on.
namespace platform::testing {

// GetDesktopMode answers mode on either backend until ClearDesktopMode.
void SetDesktopMode(const DesktopMode& mode);
void ClearDesktopMode();

}  // namespace platform::testing
