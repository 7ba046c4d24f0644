#pragma once
#include "platform/messages.h"

struct SDL_Window;

// For the platform layer only (the display presents into the window).
namespace platform {

// The desktop window behind a window object; null on the headless backend
// and for an unknown handle.
SDL_Window* GetSdlWindow(WindowHandle hwnd);

namespace detail {
// The dialog layer's say in the event pass: the text that the desktop's
// text input gives (composing: the input method's text in progress, empty
// when it ends).
void SetTextSink(void (*sink)(WindowHandle window, const char* utf8, bool composing));
}  // namespace detail

}  // namespace platform
