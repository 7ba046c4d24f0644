/*
 * Holds the main window's handle and posts WM_CLOSE to it.
 */
#include "foundation/globals.h"

std::atomic<platform::WindowHandle> g_hWnd{};

void PostCloseToMainWindow() { platform::PostMessageTo(g_hWnd.load(), platform::WM_CLOSE, 0, 0); }
