#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/sjis_literal.h"

// A small game folder made by code in the current folder: the ten database
// files (empty lists: the built-in entries), the project settings, world
// map, common palette, the palette bitmap and the two pictures start-up
// loads, and a System.ini.
namespace appfx {

struct GamePlan {
  bool systemIni = true;
  std::string systemIniText = "Direct3D=1\nWindowMode=1\nBpp=0\nShowFps=0\nExit\n";
  bool symbolBmp = true;
  std::string caption = "テストゲーム"_sj;
};
void WriteGame(const GamePlan& desc = {});

// An 8-bit bitmap: colour table entry i = (i, 255 - i, i / 2); every pixel
// index `fill`.
void WriteBmp8(const std::string& nativePath, int width, int height, uint8_t fill);

// The palette bitmap: 16 x 24, rows 8-23 hold entry n at (n % 16, 8 + n / 16).
void WritePaletteBmp(const std::string& nativePath);

// The whole file; empty when missing.
std::string Bytes(const std::string& nativePath);
std::string Le32(std::initializer_list<int32_t> values);
std::vector<std::string> Lines(const std::string& nativePath);

}  // namespace appfx
