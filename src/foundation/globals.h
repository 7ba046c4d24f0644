#pragma once
#include <atomic>

#include "platform/messages.h"

// What the lower layers use of the application shell: the main window that a
// fatal failure on any thread asks to close. The shell sets it once the
// window exists and clears it when the window is destroyed.
extern std::atomic<platform::WindowHandle> g_hWnd;

// Asks the main window to close (posts WM_CLOSE); nothing without a window.
void PostCloseToMainWindow();
