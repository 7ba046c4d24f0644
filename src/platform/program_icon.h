#pragma once
#include <cstdint>
#include <vector>

// The program's icon: one small picture that the window shows and that the
// installed icons of every size are made from.
namespace platform {

constexpr int kProgramIconSize = 32;

// The icon, kProgramIconSize square, pixels 0xAARRGGBB row by row.
std::vector<uint32_t> ProgramIcon();
// The icon at size x size (a multiple of the icon's size, or half of it):
// each pixel of the icon becomes a square, or four pixels become one.
std::vector<uint32_t> ProgramIconAt(int size);

}  // namespace platform
