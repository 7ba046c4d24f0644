/*
 * Checks the bitmap reader on pictures built in memory, then the graphics loaders that read bitmap
 * files from disk. Desc plans one small banded picture at a chosen depth, fx::MakeBmp turns a plan
 * into file bytes, and the expected pixels are computed again from Band and Colour instead of
 * being stored. The damage tests alter such bytes with a fixed-seed generator, so a failing round
 * comes back on the next run. The tests on files start a display mode, load and check, and release
 * it before starting the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures.h"
#include "foundation/log.h"
#include "foundation/sjis_literal.h"
#include "platform/image.h"

namespace {

// A picture every depth can hold exactly: eight colours in bands.
uint32_t Colour(int i) {
  // Red and blue use only their top five bits and green its top six, so 5-6-5 pixels lose nothing.
  static const uint32_t c[8] = {0x000000, 0xF80000, 0x00FC00, 0x0000F8, 0xF8FC00, 0x00FCF8, 0xF800F8, 0xF8FCF8};
  return c[i & 7];
}
// Bands are three pixels wide and move by one colour per row. Over 13 x 5 pixels x / 3 + y runs
// from 0 to 8, so all eight colours occur and the last corner wraps to 0.
int Band(int x, int y) { return (x / 3 + y) & 7; }

fx::BmpPlan Desc(int bits) {
  fx::BmpPlan sp;
  sp.width = 13;  // odd, so every row is padded
  sp.height = 5;
  sp.bitCount = bits;
  if (bits <= 8) {
    // One bit can index only two colours; the 4 and 8 bit pictures both use a table of eight,
    // shorter than their depth allows.
    const int n = bits == 1 ? 2 : 8;
    for (int i = 0; i < n; ++i) sp.colors.push_back(Colour(i));
    // n is captured by value because the plan, and this function in it, outlives the call.
    sp.pixel = [n](int x, int y) { return uint32_t(Band(x, y) % n); };
  } else {
    sp.pixel = [](int x, int y) { return Colour(Band(x, y)); };
  }
  return sp;
}

}  // namespace

TEST(BitmapReader, EveryDepthAndRowOrderGivesTheSamePixels) {
  struct Row {
    const char* name;
    fx::BmpPlan desc;
  };
  std::vector<Row> rows = {{"1", Desc(1)},   {"4", Desc(4)},   {"8", Desc(8)},
                           {"16", Desc(16)}, {"24", Desc(24)}, {"32", Desc(32)}};
  rows.push_back({"8 top-down", Desc(8)});
  rows.back().desc.topDown = true;
  rows.push_back({"24 top-down", Desc(24)});
  rows.back().desc.topDown = true;
  rows.push_back({"16 bitfields", Desc(16)});
  rows.back().desc.bitfields565 = true;
  rows.push_back({"8 rle", Desc(8)});
  rows.back().desc.rle8 = true;
  for (auto& r : rows) {
    SCOPED_TRACE(r.name);
    const std::string bytes = fx::MakeBmp(r.desc);
    platform::BitmapImage img;
    std::string why;
    ASSERT_TRUE(platform::LoadBitmapMemory(bytes.data(), bytes.size(), img, &why)) << why;
    EXPECT_EQ(img.width, 13);
    EXPECT_EQ(img.height, 5);
    EXPECT_EQ(img.bitCount, r.desc.bitCount);
    const int n = r.desc.bitCount == 1 ? 2 : 8;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 13; ++x) {
        const int band = Band(x, y) % (r.desc.bitCount <= 8 ? n : 8);
        uint32_t want = Colour(band);
        // Only 16 bit pixels need widening: 0xF8 becomes 0xF8 | 0x07 = 0xFF. Without bitfields
        // green has five bits, so 0xFC is first cut to 0xF8 and then also widens to 0xFF.
        if (r.desc.bitCount == 16) {
          // five (six) bits a channel, widened by repeating their top bits
          const uint32_t R = (want >> 16) & 255, G = (want >> 8) & 255, B = want & 255;
          const uint32_t g = r.desc.bitfields565 ? (G | G >> 6) : ((G & 0xF8) | G >> 5);
          want = ((R | R >> 5) << 16) | (g << 8) | (B | B >> 5);
        }
        // The same index is expected for bottom-up and top-down files, so the reader must put the
        // rows in one order whatever the file uses.
        ASSERT_EQ(img.Rgb(size_t(y) * 13 + x), want) << x << "," << y;
        if (r.desc.bitCount <= 8) {
          ASSERT_EQ(img.indices[size_t(y) * 13 + x], band);
        }
      }
    if (r.desc.bitCount <= 8) {
      EXPECT_EQ(img.colorCount, n);
      EXPECT_EQ(img.colors[1], Colour(1));
    }
  }
}

TEST(BitmapReader, ShortCorruptAndForeignFilesAreRefusedWithoutCrashing) {
  const std::string good = fx::MakeBmp(Desc(8));
  platform::BitmapImage img;
  // Every truncation.
  for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(platform::LoadBitmapMemory(good.data(), n, img)) << n;
  EXPECT_TRUE(img.rgb.empty());
  // Header fields set to hostile values.
  struct Patch {
    size_t offset;
    uint32_t value;
  };
  // Offsets count from the start of the file: 10 is the start of the pixels, 14 the info header
  // size, 18 the width, 22 the height, 28 the bit count, 30 the compression and 46 the number of
  // colours. 0x80000000 is a height whose sign cannot be turned in 32 bits, and 300 is more
  // colours than 8 bits can index.
  const Patch patches[] = {{10, 0xFFFFFFF0}, {14, 7}, {18, 0},   {18, 0x7FFFFFFF}, {22, 0x80000000},
                           {28, 3},          {30, 9}, {46, 300}, {22, 0}};
  for (auto p : patches) {
    std::string bad = good;
    // Little-endian, so 300 is written as 2C 01 00 00. At offset 28 the four bytes also cover the
    // low half of the compression field, which becomes 0.
    for (int k = 0; k < 4; ++k) bad[p.offset + size_t(k)] = char((p.value >> (8 * k)) & 255);
    EXPECT_FALSE(platform::LoadBitmapMemory(bad.data(), bad.size(), img)) << p.offset;
  }
  const std::string png = "\x89PNG\r\n\x1a\n0000000000000000000000";
  EXPECT_FALSE(platform::LoadBitmapMemory(png.data(), png.size(), img));
}

TEST(BitmapReader, RandomDamageNeverCrashes) {
  std::vector<std::string> seeds = {fx::MakeBmp(Desc(4)), fx::MakeBmp(Desc(16)), fx::MakeBmp(Desc(32))};
  fx::BmpPlan rle = Desc(8);
  rle.rle8 = true;
  seeds.push_back(fx::MakeBmp(rle));
  uint32_t state = 12345;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    // The low bits of such a generator repeat after short cycles, so they are dropped before
    // callers take a remainder.
    return state >> 8;
  };
  int accepted = 0;
  for (const auto& seed : seeds)
    for (int round = 0; round < 400; ++round) {
      std::string b = seed;
      const int flips = 1 + int(next() % 6);
      for (int k = 0; k < flips; ++k) b[next() % b.size()] = char(next());
      // About one round in four is also cut to a shorter length, which may be 0.
      if (next() % 4 == 0) b.resize(next() % b.size());
      platform::BitmapImage img;
      if (platform::LoadBitmapMemory(b.data(), b.size(), img)) {
        ++accepted;
        // A picture the reader accepts must have exactly one entry per pixel, in indices up to 8
        // bits and in rgb above.
        ASSERT_EQ(img.bitCount <= 8 ? img.indices.size() : img.rgb.size(), size_t(img.width) * img.height);
      }
    }
  EXPECT_GT(accepted, 0);  // damage in the pixels alone still reads
}

class DamagedBitmaps : public fx::GraphicsTest {};

// Truncated and damaged files through every reader of bitmap files in every
// mode: a surface, a palette and the transparent colour either load or
// report a failure; nothing crashes and nothing is left locked.
TEST_F(DamagedBitmaps, NeverCrashTheSurfacePaletteOrKeyLoaders) {
  const std::string seeds[] = {fx::MakeBmp(Desc(8)), fx::MakeBmp(Desc(24)), fx::MakePaletteBmp()};
  uint32_t state = 777;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  };
  std::vector<std::string> files;
  for (const std::string& seed : seeds) {
    // The cuts fall at an empty file, after the signature, after the 14-byte file header, inside
    // the info header, after both headers (14 + 40 = 54), halfway, and one byte before the end.
    for (size_t n : {size_t(0), size_t(2), size_t(14), size_t(30), size_t(54), seed.size() / 2, seed.size() - 1})
      files.push_back(seed.substr(0, n));
    for (int round = 0; round < 12; ++round) {
      std::string b = seed;
      for (int k = 0; k < 4; ++k) b[next() % 60] = char(next());  // the headers
      // One more byte changes past the headers, in the colour table or the pixels; this needs a
      // seed longer than 54 bytes.
      b[54 + next() % (b.size() - 54)] = char(next());
      files.push_back(b);
    }
  }
  for (const fx::Mode& m : fx::kModes) {
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(fx::Start(m));
    for (size_t i = 0; i < files.size(); ++i) {
      fx::WriteFile("bmp/Damaged.bmp", files[i]);
      DDSURFACEDATA s{};
      const int r = DDCreateSurfaceFromFile(&s, "bmp\\Damaged.bmp", 1, g_nBpp, 0, 0, nullptr, 1, 4, 0, 0);
      if (r == 0) {
        EXPECT_GT(s.nWidth, 0) << i;
        // A surface left locked by its loader would fail here; lpDD is tested first because it may
        // be null.
        EXPECT_FALSE(s.lpDD && s.lpDD->lpDDS->IsLocked()) << i;
      }
      // Runs after refused loads too, so it also has to accept what a failed load leaves in s.
      DDReleaseSurface(&s);
      PALETTEENTRY pal[256] = {};
      DDLoadPaletteFromFile(pal, "bmp\\Damaged.bmp");
      DDSetTransmit("bmp\\Damaged.bmp");
    }
    DDRelease();
  }
}

// A true-colour picture in a palette-image project: the project's
// transparent colour (magenta, the palette bitmap's top-left pixel) is
// transparent in every mode and black stays black. At 8 bits such a picture
// cannot be shown, and the report log names it once.
TEST_F(DamagedBitmaps, TrueColourPicturesKeyOnTheProjectsColourInEveryMode) {
  fx::BmpPlan plan;
  plan.width = 2;
  plan.height = 1;
  plan.bitCount = 24;
  plan.pixel = [](int x, int) { return x == 0 ? 0x000000u : 0xFF00FFu; };
  for (const fx::Mode& m : fx::kModes) {
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(fx::Start(m));
    ASSERT_TRUE(fx::UsePaletteBmp());
    fx::WriteFile("bmp/Pair.bmp", fx::MakeBmp(plan));
    DDFill(&g_BackBuffer, 5);
    // Pixel 10 lies outside the 2 x 1 picture drawn below. The fill is read back because the
    // colour that 5 gives depends on the mode.
    const uint32_t ground = fx::ReadSurface(&g_BackBuffer)[10];
    // Loading twice shows that the report line is written once per picture and not once per load.
    for (int load = 0; load < 2; ++load) {
      DDSURFACEDATA s{};
      ASSERT_EQ(DDCreateSurfaceFromFile(&s, "bmp\\Pair.bmp", 1, g_nBpp, 0, 0, nullptr, 0, 0, 0, 0), 0);
      DDBlt(&g_BackBuffer, 0, 0, 2, 1, &s, 0, 0, 1);
      DDReleaseSurface(&s);
    }
    const std::vector<uint32_t> frame = fx::ReadSurface(&g_BackBuffer);
    const std::vector<std::string> log = fx::ReadLines("Report_Game.txt");
    // The log names the file with a forward slash although the load was given a backslash.
    const std::string line =
        "bmp/Pair.bmp は使えません：24ビットの画像は8ビット色の画面では表示できません（256色の画像にしてください）"_sj;
    if (m.bpp == 8) {
      EXPECT_EQ(std::count(log.begin(), log.end(), line), 1);
      // At 8 bits the load still returns 0 but draws nothing, so the black pixel leaves the ground
      // as it was.
      EXPECT_EQ(frame[0], ground);
    } else {
      EXPECT_FALSE(fx::Contains(log, line));
      EXPECT_EQ(frame[0], 0x000000u);
    }
    EXPECT_EQ(frame[1], ground);
    DDRelease();
    // The next mode counts the same line or expects none, so this mode's report must not remain in
    // the log.
    InitLog("Report_Game.txt");
  }
}
