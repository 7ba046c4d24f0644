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
// The key entry's (key_entry.h): every key event of the desktop, as
// EnterKey takes it.
void SetKeySink(void (*sink)(WindowHandle window, int scancode, bool down, bool repeat, bool control));
}  // namespace detail

}  // namespace platform
