#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Pixels in and out of the player: bitmap files are read into plain pixel
// buffers (SDL's BMP reader, after our own checks of every header field
// against the bytes of the file), and frames are written as PNG files
// (SDL2_image).
namespace platform {

// A bitmap as read from a file, top row first whatever the file's row order.
struct BitmapImage {
  int width = 0;
  int height = 0;
  int bitCount = 0;  // bits per pixel as stored in the file: 1, 4, 8, 16, 24, 32
  // The file's colour table (0x00RRGGBB), always 256 entries; entries the
  // file does not hold are 0. colorCount is the number the file holds.
  uint32_t colors[256] = {};
  int colorCount = 0;
  // One colour-table index per pixel for files of 1 to 8 bits (width bytes a
  // row), empty otherwise.
  std::vector<uint8_t> indices;
  // Every pixel as 0x00RRGGBB, width values a row, for files of more than
  // 8 bits; empty for indexed files, whose colours the table gives.
  std::vector<uint32_t> rgb;

  // Pixel i (row by row) as 0x00RRGGBB, whichever way the file holds it.
  uint32_t Rgb(size_t i) const { return indices.empty() ? rgb[i] : colors[indices[i]]; }
};

// Reads a bitmap file named by a game path. False (with a reason) when the
// file is missing, short, corrupt or of a kind not read here; out is then
// left empty.
bool LoadBitmapFile(std::string_view gamePath, BitmapImage& out, std::string* error = nullptr);
// Why the bitmap file cannot be read, as LoadBitmapFile gives it ("not
// found", "not a bitmap file", "cut short: ..."); "" when it reads.
std::string WhyBitmapUnreadable(std::string_view gamePath);
bool LoadBitmapMemory(const void* data, size_t size, BitmapImage& out, std::string* error = nullptr);

// Writes width x height pixels 0x00RRGGBB (row by row) as an opaque PNG
// file at a native path.
bool SavePng(const std::string& nativePath, const uint32_t* pixels, int width, int height);
// The same with each pixel's alpha (0xAARRGGBB), for pictures with
// transparent parts such as the program's icon.
bool SavePngWithAlpha(const std::string& nativePath, const uint32_t* pixels, int width, int height);
// Reads a PNG (or any image SDL2_image reads) back as 0x00RRGGBB pixels.
bool LoadPng(const std::string& nativePath, std::vector<uint32_t>& pixels, int& width, int& height);

}  // namespace platform
