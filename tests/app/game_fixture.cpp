/*
 * Fills the current folder with the files a player start reads, and gives tests the means to state
 * and read back file contents. WriteGame drives the rest: database lists are packed by Le32,
 * records save themselves, and pictures go through Bmp8 and WriteFile, which makes missing parent
 * folders. Paths are relative, so the caller must already stand in its scratch folder.
 */
#include "game_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "records/stage/palette.h"
#include "records/system_data.h"
#include "records/world_map.h"
#include "support/test_support.h"

namespace appfx {

// The cast to unsigned keeps the shifts free of sign bits for negative values. The low byte comes
// first on any host: 881 is 0x371, so 71 03 00 00.
std::string Le32(std::initializer_list<int32_t> values) {
  std::string out;
  for (int32_t v : values)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
  return out;
}

std::string Bytes(const std::string& nativePath) { return ReadNativeFile(nativePath); }

std::vector<std::string> Lines(const std::string& nativePath) {
  std::vector<std::string> lines;
  std::ifstream in(nativePath);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

namespace {
std::string Bmp8(int width, int height, const std::vector<uint8_t>& topDown) {
  // BMP rows are padded to a multiple of four bytes: width 10 takes 12.
  const int stride = (width + 3) & ~3;
  const int32_t pixelOffset = 14 + 40 + 256 * 4;
  const int32_t size = pixelOffset + stride * height;
  std::string b = "BM";
  b += Le32({size, 0, pixelOffset, 40, width, height});
  // One plane, 8 bits a pixel. The length is given because the literal holds zero bytes, at the
  // first of which the string would otherwise end.
  b += std::string("\x01\x00\x08\x00", 4);
  b += Le32({0, stride * height, 2835, 2835, 256, 256});
  for (int i = 0; i < 256; ++i) {
    b.push_back(static_cast<char>(i / 2));    // blue
    b.push_back(static_cast<char>(255 - i));  // green
    b.push_back(static_cast<char>(i));        // red
    b.push_back(0);
  }
  for (int y = height - 1; y >= 0; --y) {  // bottom row first
    std::string row(static_cast<size_t>(stride), '\0');
    for (int x = 0; x < width; ++x) row[x] = static_cast<char>(topDown[static_cast<size_t>(y) * width + x]);
    b += row;
  }
  return b;
}

void WriteFile(const std::string& nativePath, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(nativePath).parent_path());
  WriteNativeFile(nativePath, bytes);
}
}  // namespace

void WritePaletteBmp(const std::string& nativePath) {
  std::vector<uint8_t> pixels(16 * 24, 0);
  // Entry 20 lands in row 9, column 4, index 148; the top eight rows stay 0.
  for (int n = 0; n < 256; ++n) pixels[static_cast<size_t>(8 + n / 16) * 16 + n % 16] = static_cast<uint8_t>(n);
  WriteFile(nativePath, Bmp8(16, 24, pixels));
}

void WriteBmp8(const std::string& nativePath, int width, int height, uint8_t fill) {
  WriteFile(nativePath, Bmp8(width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, fill)));
}

// A failed ASSERT_TRUE returns from this function alone; the calling test goes on with a half-made
// folder.
void WriteGame(const GamePlan& desc) {
  namespace fs = std::filesystem;
  fs::create_directories("data/database");
  for (const char* name : {"AnimeSet", "Anime", "Bmp_CharaExc", "SwordType", "Effect", "CharaEffect", "ScrEffect",
                           "Picture", "Sound", "Bgm"})
    WriteNativeFile(std::string("data/database/") + name + ".dat", Le32({881, 0}));
  cSystemData settings;
  settings.m_Caption = desc.caption;
  ASSERT_TRUE(settings.SaveFile("data\\System.dat"));
  cWorldMap map;
  ASSERT_TRUE(map.SaveFile("data\\WorldMap.dat"));
  cPalette palette;
  ASSERT_TRUE(palette.SaveFile("data\\CommonPalette.cplt4"));
  WritePaletteBmp("bmp/plt/Palette.bmp");
  WriteBmp8("bmp/Debug.bmp", 8, 8, 1);
  // False skips the write but removes nothing: a file left by an earlier call in this folder
  // stays.
  if (desc.symbolBmp) WriteBmp8("bmp/Symbol.bmp", 416, 16, 2);
  if (desc.systemIni) WriteNativeFile("System.ini", desc.systemIniText);
}

}  // namespace appfx
