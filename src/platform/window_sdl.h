#pragma once
#include "platform/window.h"

struct SDL_Window;

// For the platform layer only (the display presents into the window).
namespace platform {

// The desktop window behind a window object; null on the headless backend
// and for an unknown handle.
SDL_Window* GetSdlWindow(WindowHandle hwnd);

}  // namespace platform
