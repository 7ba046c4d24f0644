#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What the X display of DISPLAY shows and says of its windows.

// What the screen shows in a rectangle, row after row as 0x00RRGGBB; empty
// when the display cannot be read or the rectangle is not wholly on the
// screen.
std::vector<uint32_t> ScreenPixels(int x, int y, int width, int height);
// The size of the screen; false without a display.
bool ScreenSize(int& width, int& height);
// Writes the whole screen as a PNG file.
bool SaveScreen(const std::string& nativePath);

// A window's client area on the screen (inside any frame a window manager
// put around it).
bool ClientOnScreen(unsigned long window, int& x, int& y, int& width, int& height);
// The window a window is transient for (0 for none).
unsigned long TransientFor(unsigned long window);
// The window's type as the desktop is told it ("_NET_WM_WINDOW_TYPE_DIALOG";
// empty for none).
std::string WindowType(unsigned long window);
// Whether a window manager runs on the display (its check window is there).
bool WindowManagerRuns();
