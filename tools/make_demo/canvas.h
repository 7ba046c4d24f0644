#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace demo {

// An 8-bit picture over the game palette. Drawing clips at the edges.
class Canvas {
 public:
  Canvas(int width, int height, uint8_t fill = 0);
  int Width() const { return w_; }
  int Height() const { return h_; }
  uint8_t Get(int x, int y) const;
  void Set(int x, int y, uint8_t c);
  void Fill(int x, int y, int w, int h, uint8_t c);
  void Frame(int x, int y, int w, int h, uint8_t c);
  void Disc(int cx, int cy, int r, uint8_t c);
  void Line(int x0, int y0, int x1, int y1, uint8_t c);
  // Rows of characters, one palette colour each ('.' transparent, not
  // drawn), scaled by scale; mirrored left to right when flip.
  void Sprite(int x, int y, const std::vector<std::string>& rows, int scale = 2, bool flip = false);
  // Copies a part of another canvas; colour 0 is skipped when keyed.
  void Blit(const Canvas& from, int sx, int sy, int w, int h, int dx, int dy, bool keyed = true);
  // Text in the built-in 5 x 7 letters (A-Z, 0-9, a few signs), each pixel
  // scale x scale, with an outline colour when outline is not 0.
  void Text(int x, int y, const std::string& text, int scale, uint8_t c, uint8_t outline = 0);
  static int TextWidth(const std::string& text, int scale);
  // The 8-bit BMP file of the picture with the game palette.
  std::string ToBmp() const;
  const std::vector<uint8_t>& Pixels() const { return px_; }

 private:
  int w_, h_;
  std::vector<uint8_t> px_;
};

// A small deterministic generator for textures.
class Noise {
 public:
  explicit Noise(uint32_t seed) : s_(seed ? seed : 1) {}
  uint32_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  int Range(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }

 private:
  uint32_t s_;
};

// Palette entries by name.
enum Colour : uint8_t {
  KEY = 0,
  BLACK = 1,
  WHITE = 2,
  DGREY = 3,
  GREY = 4,
  LGREY = 5,
  RED = 6,
  DRED = 7,
  ORANGE = 8,
  YELLOW = 9,
  GREEN = 10,
  DGREEN = 11,
  LGREEN = 12,
  BLUE = 13,
  DBLUE = 14,
  CYAN = 15,
  DARK = 16,
  SKIN = 17,
  SKIN2 = 18,
  BROWN = 19,
  DBROWN = 20,
  TAN = 21,
  PURPLE = 22,
  DPURPLE = 23,
  PINK = 24,
  LBLUE = 25,
  CLOUD2 = 26,
  GOLD = 27,
  DGOLD = 28,
  STONE = 29,
  DSTONE = 30,
  LSTONE = 31,
  LAVA = 32,
  LAVA2 = 33,
  NIGHT = 34,
  NIGHT2 = 35,
  WATER = 36,
  LWATER = 37,
  SAND = 38,
  MOUNT = 39,
  RAMP_SKY = 40,     // 64 steps, dark navy to pale blue
  RAMP_DUSK = 104,   // 64 steps, deep purple to orange
  RAMP_GREY = 168,   // 32 steps, black to white
  RAMP_GREEN = 200,  // 8 steps, dark to light green
  // 208-239 are eight groups of four colours that a 256-colour screen turns
  // round, one place every sixth frame; elsewhere they stand. The sea's
  // glints (water, light water, white, light water), the embers of the lava
  // (light, yellow, lava, light) and the title's stars (white, pale yellow,
  // dusk, pale yellow).
  SEA_GLINT = 208,
  LAVA_GLOW = 212,
  STAR_TWINKLE = 216,
  PANEL = 240,
  TEXT = 241,
  PANEL_EDGE = 242,
  PANEL_MID = 243,
  DCYAN = 244,
  LPINK = 245,
  LYELLOW = 246,
};

}  // namespace demo
