#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/image.h"
#include "platform/program_icon.h"

using namespace platform;

// The icons installed for the desktop are the window's icon: each pixel of
// it a square of the larger sizes, the mean of four in the smallest.
TEST(ProgramIcon, TheInstalledIconsAreTheWindowsIconInEverySize) {
  const std::vector<uint32_t> icon = ProgramIcon();
  ASSERT_EQ(icon.size(), static_cast<size_t>(kProgramIconSize * kProgramIconSize));
  // Transparent corners, an opaque middle.
  EXPECT_EQ(icon[0] >> 24, 0u);
  EXPECT_EQ(icon[16 * kProgramIconSize + 16] >> 24, 0xFFu);
  for (int size : {16, 32, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const std::string file =
        std::string(PROGRAM_ICONS_DIR) + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps/tobimaru.png";
    std::vector<uint32_t> png;
    int w = 0, h = 0;
    ASSERT_TRUE(LoadPng(file, png, w, h)) << file;
    ASSERT_EQ(w, size);
    ASSERT_EQ(h, size);
    const std::vector<uint32_t> drawn = ProgramIconAt(size);
    int differ = 0;
    for (size_t i = 0; i < png.size(); ++i)
      if ((drawn[i] >> 24) == 0xFF && png[i] != (drawn[i] & 0xFFFFFF)) ++differ;
    EXPECT_EQ(differ, 0);
    if (size >= kProgramIconSize) {
      const int scale = size / kProgramIconSize;
      for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
          ASSERT_EQ(drawn[static_cast<size_t>(y) * size + x],
                    icon[static_cast<size_t>(y / scale) * kProgramIconSize + x / scale]);
    }
  }
}
