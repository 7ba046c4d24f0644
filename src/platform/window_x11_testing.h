#pragma once
union SDL_Event;

// For tests of the desktop's event pump (window_x11.h).
namespace platform::testing {

// PollDesktopEvent reads with read (as SDL_PollEvent reads) until it is
// given nullptr, which reads with the library again: a test meets the
// connection broken in the middle of the reading.
void ReadDesktopEventsWith(int (*read)(SDL_Event*));

}  // namespace platform::testing
