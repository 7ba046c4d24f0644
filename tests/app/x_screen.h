#pragma once
#include <cstdint>
#include <vector>

// What the X display of DISPLAY shows in a rectangle of its screen, row
// after row as 0x00RRGGBB; empty when the display cannot be read or the
// rectangle is not wholly on the screen.
std::vector<uint32_t> ScreenPixels(int x, int y, int width, int height);
