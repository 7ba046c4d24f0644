#pragma once
// Small bitmap files made by code, renderer start-ups for the tests, and
// image comparison against reference PNG files.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/dd.h"
#include "support/test_support.h"

namespace fx {

enum class Bmp { Top, Bottom };

struct BmpPlan {
  int width = 0, height = 0, bitCount = 24;
  bool topDown = false;
  bool bitfields565 = false;     // 16 bits: R5G6B5 masks instead of 5-5-5
  bool rle8 = false;             // 8 bits: run-length encoded (bottom-up only)
  std::vector<uint32_t> colors;  // colour table (0x00RRGGBB) for 1-8 bits
  // The pixel at (x, y), top row 0: an index for 1-8 bits, else 0x00RRGGBB.
  std::function<uint32_t(int, int)> pixel;
};

std::string MakeBmp(const BmpPlan& desc);
// Writes the bytes to a native file (made with its folders).
void WriteFile(const std::string& nativePath, const std::string& bytes);

// A 16 x 24 palette bitmap (8 bits) whose 16 x 16 block at rows 8-23 shows
// entry n as colour PaletteColor(n), with the same colour table.
uint32_t PaletteColor(int n);
std::string MakePaletteBmp();

// Writes an 8-bit bitmap of width x height whose pixel (x, y) is an index
// into the colour table of PaletteColor.
void WriteIndexedBmp(const std::string& nativePath, int width, int height,
                     const std::function<uint32_t(int, int)>& pixel);

struct Mode {
  const char* name;
  int direct3D, bpp, windowed;
};
// The five modes the game runs in.
extern const Mode kModes[5];

// Starts a renderer on the headless backend with the given table.
bool Start(const Mode& m, DDSURFACEDATA* table = nullptr, DDFILEDATA* files = nullptr, int count = 0, int vsync = 1);

// With a renderer started: writes bmp/Palette.bmp (MakePaletteBmp) and makes
// it the palette as loaded and as shown, and the transparent colour.
::testing::AssertionResult UsePaletteBmp();

// The pixels of a surface as 0x00RRGGBB (through the lock; 8 bits through
// g_ScreenPalette).
std::vector<uint32_t> ReadSurface(DDSURFACEDATA* sd);

// Compares an image with tests/graphics/golden/<name>.png. With
// PLAYER_UPDATE_GOLDEN=1 in the environment the reference is written
// instead. The image is also written to the current folder for looking at.
void ExpectMatchesGolden(const std::string& name, const std::vector<uint32_t>& pixels, int width, int height);

// Presents the back buffer of the full-screen renderer (a present under the
// scene renderer, a flip under the page renderer) and compares the 640 x 480
// frame the display received with its reference, as above; returns the
// frame (empty when nothing was presented).
std::vector<uint32_t> ExpectPresentedFrameMatchesGolden(const std::string& name);

// Lines of a log file.
std::vector<std::string> ReadLines(const std::string& path);
bool Contains(const std::vector<std::string>& lines, const std::string& text);

// Every test starts clean: no renderer, no faults, default desktop, logs
// in a fresh folder.
class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::unique_ptr<ScopedTempDir> dir_;
};

}  // namespace fx
