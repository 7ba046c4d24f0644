// Shared fixtures of the graphics tests (bitmap files made by code, renderer
// start-ups, golden images).
#include "fixtures.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/log.h"
#include "foundation/msgbox.h"
#include "graphics/softdev_testing.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/display_testing.h"
#include "platform/image.h"
#include "platform/msgbox.h"
#include "support/bytes.h"
#include "support/test_support.h"

namespace fx {

// Encodes the pixels first, because the file size and data size in the headers depend on them.
// sp.pixel(x, y) counts from the top left; it gives a colour-table index up to 8 bits and 0xRRGGBB
// above that.
std::string MakeBmp(const BmpPlan& sp) {
  const int bits = sp.bitCount;
  const bool masks = bits == 16 && sp.bitfields565;
  const int colorCount = bits <= 8 ? int(sp.colors.size()) : 0;
  std::string pixels;
  if (sp.rle8) {
    for (int row = 0; row < sp.height; ++row) {
      const int y = sp.height - 1 - row;
      int x = 0;
      while (x < sp.width) {
        // The count is a single byte, so a run stops at 255: 600 equal pixels become runs of 255,
        // 255 and 90. Runs also end with the row.
        int run = 1;
        const uint32_t v = sp.pixel(x, y);
        while (x + run < sp.width && run < 255 && sp.pixel(x + run, y) == v) ++run;
        pixels.push_back(char(run));
        pixels.push_back(char(v));
        x += run;
      }
      pixels.push_back(0);
      pixels.push_back(0);  // end of line
    }
    pixels.push_back(0);
    pixels.push_back(1);  // end of bitmap
  } else {
    // Rows are padded to a multiple of four bytes: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32
    // * 4 = 12 bytes, three of them padding.
    const int rowBytes = (sp.width * bits + 31) / 32 * 4;
    for (int row = 0; row < sp.height; ++row) {
      // Without topDown the bottom row is stored first, so the top-left pixel lies in the last row
      // of the data.
      const int y = sp.topDown ? row : sp.height - 1 - row;
      std::string r(size_t(rowBytes), '\0');
      for (int x = 0; x < sp.width; ++x) {
        const uint32_t v = sp.pixel(x, y);
        switch (bits) {
          // The leftmost pixel takes the highest bit, and in the 4-bit case the high half of the
          // byte. The earlier pixels of the byte are kept by the OR.
          case 1: r[size_t(x / 8)] = char(r[size_t(x / 8)] | ((v & 1) << (7 - x % 8))); break;
          case 4: r[size_t(x / 2)] = char(r[size_t(x / 2)] | ((v & 15) << (x % 2 ? 0 : 4))); break;
          case 8: r[size_t(x)] = char(v); break;
          case 16: {
            const uint32_t R = (v >> 16) & 255, G = (v >> 8) & 255, B = v & 255;
            // Low bits are cut off, not rounded. Magenta 0xFF00FF becomes 0xF81F with the 5-6-5
            // masks and 0x7C1F without them.
            const uint32_t w =
                masks ? ((R >> 3) << 11) | ((G >> 2) << 5) | (B >> 3) : ((R >> 3) << 10) | ((G >> 3) << 5) | (B >> 3);
            r[size_t(x * 2)] = char(w & 255);
            r[size_t(x * 2 + 1)] = char(w >> 8);
            break;
          }
          case 24:
            r[size_t(x * 3)] = char(v & 255);
            r[size_t(x * 3 + 1)] = char((v >> 8) & 255);
            r[size_t(x * 3 + 2)] = char((v >> 16) & 255);
            break;
          case 32:
            for (int k = 0; k < 4; ++k) r[size_t(x * 4 + k)] = char(k == 3 ? 0 : (v >> (8 * k)) & 255);
            break;
        }
      }
      pixels += r;
    }
  }
  const uint32_t headerSize = 40;
  // The pixel data starts after the file header, info header, masks and colour table: with 256
  // colours that is 14 + 40 + 1024 = 1078.
  const uint32_t offBits = 14 + headerSize + (masks ? 12 : 0) + uint32_t(colorCount) * 4;
  Bytes s;
  s.raw("BM").u32(offBits + uint32_t(pixels.size())).u32(0).u32(offBits);
  // A negative height is how a bitmap says that its rows run from the top down.
  s.u32(headerSize).u32(uint32_t(sp.width)).u32(uint32_t(sp.topDown ? -sp.height : sp.height));
  s.u16(1).u16(uint16_t(bits)).u32(sp.rle8 ? 1 : masks ? 3 : 0).u32(uint32_t(pixels.size()));
  s.u32(2835).u32(2835).u32(uint32_t(colorCount)).u32(0);
  if (masks) s.u32(0xF800).u32(0x07E0).u32(0x001F);
  // Stored low byte first, 0xRRGGBB gives the blue, green, red, zero order of a colour table; the
  // mask keeps the fourth byte zero.
  for (int i = 0; i < colorCount; ++i) s.u32(sp.colors[size_t(i)] & 0xFFFFFF);
  return s.s + pixels;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::filesystem::path p(path);
  // A bare file name has an empty parent path, which leaves no directory to create.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Blue is 255 - n, so entries 1 to 255 all differ from each other, and none can equal the magenta
// of entry 0, whose blue is 255. Entry 1 is 0x2583FE.
uint32_t PaletteColor(int n) {
  if (n == 0) return 0xFF00FF;  // the project's transparent magenta
  const uint32_t r = uint32_t((n * 37) & 255), g = uint32_t((n * 91 + 40) & 255), b = uint32_t((255 - n) & 255);
  return (r << 16) | (g << 8) | b;
}

// The top eight rows hold index 0, which puts entry 0 in the top-left pixel. Below them comes a 16
// x 16 block with entry n at (n % 16, 8 + n / 16), so entry 77 is at (13, 12).
std::string MakePaletteBmp() {
  BmpPlan sp;
  sp.width = 16;
  sp.height = 24;
  sp.bitCount = 8;
  for (int i = 0; i < 256; ++i) sp.colors.push_back(PaletteColor(i));
  sp.pixel = [](int x, int y) -> uint32_t { return y < 8 ? 0u : uint32_t((y - 8) * 16 + x); };
  return MakeBmp(sp);
}

void WriteIndexedBmp(const std::string& path, int width, int height, const std::function<uint32_t(int, int)>& pixel) {
  BmpPlan sp;
  sp.width = width;
  sp.height = height;
  sp.bitCount = 8;
  for (int i = 0; i < 256; ++i) sp.colors.push_back(PaletteColor(i));
  sp.pixel = pixel;
  WriteFile(path, MakeBmp(sp));
}

::testing::AssertionResult UsePaletteBmp() {
  WriteFile("bmp/Palette.bmp", MakePaletteBmp());
  if (!DDLoadPaletteFromFile(g_Palette, "bmp\\Palette.bmp")) return ::testing::AssertionFailure() << "palette";
  // ReadSurface looks up 8-bit pixels in g_ScreenPalette, so it must follow what was just loaded
  // into g_Palette.
  std::memcpy(g_ScreenPalette, g_Palette, sizeof g_Palette);
  if (g_nBpp == 8 && g_lpDDPalette) g_lpDDPalette->SetEntries(0, 256, g_Palette);
  if (!DDSetTransmit("bmp\\Palette.bmp")) return ::testing::AssertionFailure() << "key";
  return ::testing::AssertionSuccess();
}

// Tests pick modes by index as well as by loop, so the order matters: 0 to 2 are the plain modes
// at 8, 16 and 32 bits, 3 and 4 the Direct3D ones.
const Mode kModes[5] = {
    {"dd8", 0, 8, 0}, {"dd16", 0, 16, 0}, {"dd32", 0, 32, 0}, {"d3d16", 1, 16, 0}, {"d3d32", 1, 32, 0},
};

bool Start(const Mode& m, DDSURFACEDATA* table, DDFILEDATA* files, int count, int vsync) {
  return DDInit(m.direct3D, platform::WindowHandle{}, 640, 480, m.bpp, vsync, m.windowed, 1, 60, vsync, table, files,
                count) == TRUE;
}

// Returns the pixels row by row as 0xRRGGBB, whatever the surface's format. If the lock fails, the
// test is marked failed and a zeroed vector of full size comes back, so callers can still index
// it.
std::vector<uint32_t> ReadSurface(DDSURFACEDATA* sd) {
  std::vector<uint32_t> out(size_t(sd->nWidth) * sd->nHeight, 0);
  cPixelLock lock;
  int pitch = 0;
  if (!lock.Lock(sd, &pitch)) {
    ADD_FAILURE() << "lock failed";
    return out;
  }
  const DDPIXELMASK& m = g_SurfaceMask;
  for (int y = 0; y < sd->nHeight; ++y)
    for (int x = 0; x < sd->nWidth; ++x) {
      // The pitch counts pixels here, not bytes, hence the multiplication by m_nBytes after x is
      // added.
      const BYTE* p = lock.m_lpBits + (size_t(y) * pitch + x) * lock.m_nBytes;
      uint32_t c = 0;
      if (lock.m_nBytes == 1) {
        const PALETTEENTRY& e = g_ScreenPalette[*p];
        c = (uint32_t(e.peRed) << 16) | (e.peGreen << 8) | e.peBlue;
      } else if (lock.m_nBytes == 2) {
        const uint32_t w = p[0] | (p[1] << 8);
        // Scales a channel up to 0-255, truncating: 15 of 31 gives 123, 31 of 63 gives 125. A
        // channel with maximum 0 gives 0 instead of a division by zero.
        auto up = [](uint32_t v, int max) { return max ? v * 255 / uint32_t(max) : 0; };
        c = (up((w >> m.nRedShift) & m.nRedMax, m.nRedMax) << 16) |
            (up((w >> m.nGreenShift) & m.nGreenMax, m.nGreenMax) << 8) |
            up((w >> m.nBlueShift) & m.nBlueMax, m.nBlueMax);
      } else {
        c = (uint32_t(p[2]) << 16) | (p[1] << 8) | p[0];
      }
      out[size_t(y) * sd->nWidth + x] = c;
    }
  return out;
}

// The ASSERT macros return from this function alone; the caller carries on after a failure. The
// image is saved before the comparison, so a mismatch leaves something to look at.
void ExpectMatchesGolden(const std::string& name, const std::vector<uint32_t>& pixels, int width, int height) {
  std::filesystem::create_directories(GRAPHICS_OUTPUT_DIR);
  ASSERT_TRUE(platform::SavePng(std::string(GRAPHICS_OUTPUT_DIR) + "/" + name + ".png", pixels.data(), width, height));
  // Small images are also kept four times as large, for the eye.
  if (width < 320) {
    std::vector<uint32_t> big(size_t(width) * height * 16);
    for (int y = 0; y < height * 4; ++y)
      for (int x = 0; x < width * 4; ++x) big[size_t(y) * width * 4 + x] = pixels[size_t(y / 4) * width + x / 4];
    platform::SavePng(std::string(GRAPHICS_OUTPUT_DIR) + "/" + name + "_x4.png", big.data(), width * 4, height * 4);
  }
  const std::string golden = std::string(GRAPHICS_GOLDEN_DIR) + "/" + name + ".png";
  const char* update = std::getenv("PLAYER_UPDATE_GOLDEN");
  // A value starting with 1 rewrites the reference image and skips the comparison.
  if (update && *update == '1') {
    ASSERT_TRUE(platform::SavePng(golden, pixels.data(), width, height));
    return;
  }
  std::vector<uint32_t> ref;
  int w = 0, h = 0;
  ASSERT_TRUE(platform::LoadPng(golden, ref, w, h)) << "no reference image " << golden;
  // The sizes must agree before the loop, which indexes pixels by the length of ref.
  ASSERT_EQ(w, width);
  ASSERT_EQ(h, height);
  int differ = 0, first = -1;
  for (size_t i = 0; i < ref.size(); ++i)
    if (ref[i] != pixels[i]) {
      if (first < 0) first = int(i);
      ++differ;
    }
  EXPECT_EQ(differ, 0) << name << ": first difference at (" << first % width << "," << first / width << ")";
}

// With lpDTCon set the frame goes out through DDPresent, otherwise by flipping the primary
// surface. An empty vector means that no frame of the size used by Start was found.
std::vector<uint32_t> ExpectPresentedFrameMatchesGolden(const std::string& name) {
  std::vector<uint32_t> frame;
  if (lpDTCon) {
    EXPECT_TRUE(DDPresent(60, 0, 0));
  } else {
    EXPECT_EQ(g_PrimarySD.lpDD->lpDDS->Flip(), softdev::OK);
  }
  int w = 0, h = 0;
  if (!platform::GetLastPresentedFrame(frame, w, h) || w != 640 || h != 480) {
    ADD_FAILURE() << "no 640 x 480 frame presented";
    return {};
  }
  ExpectMatchesGolden(name, frame, w, h);
  return frame;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(ReadNativeFile(path));
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

bool Contains(const std::vector<std::string>& lines, const std::string& text) {
  for (auto& l : lines)
    if (l.find(text) != std::string::npos) return true;
  return false;
}

void GraphicsTest::SetUp() {
  dir_ = std::make_unique<ScopedTempDir>();
  InitLog("Report_Game.txt");
  SetDebugLog(1, "RE_Veri.txt");
  softdev::ResetFaults();
  // The program runs a second time with GRAPHICS_NARROW_ROWS set (see
  // CMakeLists.txt), so that every image is also made by the 16-byte loops.
  softdev::testing::SetWideRows(std::getenv("GRAPHICS_NARROW_ROWS") == nullptr);
  platform::testing::ClearDesktopMode();
  platform::TakeShownBoxes();
  std::memset(g_Palette, 0, sizeof g_Palette);
  std::memset(g_ScreenPalette, 0, sizeof g_ScreenPalette);
  g_dwTransmit = 0;
}

void GraphicsTest::TearDown() {
  // Runs even when an ASSERT ended the test early, so tests may leave their last renderer running.
  // It also runs after tests that have already released theirs.
  DDRelease();
  softdev::ResetFaults();
  platform::testing::ClearDesktopMode();
  SetDebugLog(0, "RE_Veri.txt");
  dir_.reset();
}

}  // namespace fx
