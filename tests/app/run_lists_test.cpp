// The picture hash of the world-hash lists: every byte of what the game
// presents reaches it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/run_lists.h"

namespace {

TEST(PictureHash, EveryByteOfThePresentedPictureCounts) {
  const int w = 3, h = 2;
  const std::vector<uint32_t> frame = {0x00102030, 0x00405060, 0x00708090, 0x00A0B0C0, 0x00D0E0F0, 0x00010203};
  const uint64_t base = PictureHash(frame, w, h);
  struct Case {
    const char* what;
    size_t pixel;
    uint32_t flip;
  };
  const Case cases[] = {
      {"a fourth byte", 4, 0xFF000000},
      {"a first byte", 0, 0x00000001},
      {"the last pixel's third byte", 5, 0x00800000},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> changed = frame;
    changed[c.pixel] ^= c.flip;
    EXPECT_NE(PictureHash(changed, w, h), base) << c.what;
  }
  // The same pixels in another shape are another picture.
  EXPECT_NE(PictureHash(frame, h, w), base);
}

}  // namespace
