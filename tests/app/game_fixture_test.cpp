/*
 * Makes the folder a player start needs and the helpers that compare files with it. WriteGame
 * works in the current folder and writes database lists, saved records, pictures and the ini text
 * in turn; its pictures come from WriteBmp8, one colour index throughout. Le32 packs both the
 * bitmap headers and the database files, so a change to its byte order alters both.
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

std::string Le32(std::initializer_list<int32_t> values) {
  std::string out;
  for (int32_t v : values)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
  return out;
}

std::string Bytes(const std::string& nativePath) { return ReadNativeFile(nativePath); }

// getline drops the newline but keeps a carriage return; a missing file gives an empty list.
std::vector<std::string> Lines(const std::string& nativePath) {
  std::vector<std::string> lines;
  std::ifstream in(nativePath);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void WriteBmp8(const std::string& nativePath, int width, int height, uint8_t fill) {
  const int stride = (width + 3) & ~3;
  // File header, info header and 256 four-byte colours: pixels start at byte 1078, so the 8 x 8
  // picture takes 1142 bytes.
  const int32_t pixelOffset = 14 + 40 + 256 * 4;
  const int32_t size = pixelOffset + stride * height;
  std::string b = "BM";
  b += Le32({size, 0, pixelOffset, 40, width, height});
  b += std::string("\x01\x00\x08\x00", 4);
  b += Le32({0, stride * height, 2835, 2835, 256, 256});
  for (int i = 0; i < 256; ++i) {
    b.push_back(static_cast<char>(i / 2));    // blue
    b.push_back(static_cast<char>(255 - i));  // green
    b.push_back(static_cast<char>(i));        // red
    b.push_back(0);
  }
  // With one index everywhere neither row order nor the padding's value matters, so the rows are
  // written as a single run.
  b += std::string(static_cast<size_t>(stride) * height, static_cast<char>(fill));
  std::filesystem::create_directories(std::filesystem::path(nativePath).parent_path());
  WriteNativeFile(nativePath, b);
}

void WriteGame(const GameSpec& spec) {
  namespace fs = std::filesystem;
  fs::create_directories("data/database");
  for (const char* name : {"AnimeSet", "Anime", "Bmp_CharaExc", "SwordType", "Effect", "CharaEffect", "ScrEffect",
                           "Picture", "Sound", "Bgm"})
    WriteNativeFile(std::string("data/database/") + name + ".dat", Le32({881, 0}));
  cSystemData settings;
  settings.m_Caption = spec.caption;
  ASSERT_TRUE(settings.SaveFile("data\\System.dat"));
  cWorldMap map;
  ASSERT_TRUE(map.SaveFile("data\\WorldMap.dat"));
  cPalette palette;
  ASSERT_TRUE(palette.SaveFile("data\\CommonPalette.cplt4"));
  WriteBmp8("bmp/plt/Palette.bmp", 16, 24, 0);
  WriteBmp8("bmp/Debug.bmp", 8, 8, 1);
  if (spec.symbolBmp) WriteBmp8("bmp/Symbol.bmp", 416, 16, 2);
  if (spec.systemIni) WriteNativeFile("System.ini", spec.systemIniText);
}

}  // namespace appfx
