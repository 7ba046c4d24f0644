/*
 * Draws 8-bit indexed pictures in memory and turns them into BMP files that share one fixed
 * palette. Shapes, sprites, copies and text all end in Set, which drops pixels outside the canvas,
 * so the drawing methods take coordinates beyond the edges. Pixels hold palette indices, not
 * colours; the colours come in when ToBmp writes the table from GamePalette. Index 0 doubles as
 * the transparent key, which Sprite skips and Blit can skip.
 */
#include "make_demo/canvas.h"

#include <cctype>
#include <cstring>

#include "make_demo/demo.h"

namespace demo {
namespace {

// Blends each 8-bit channel on its own, as signed ints because y - x may be negative. t = 0 gives
// exactly a and t = n exactly b; n must not be 0. Black to white at t = 1, n = 31 gives 255 / 31 =
// 8 per channel, 0x080808.
uint32_t Mix(uint32_t a, uint32_t b, int t, int n) {
  auto ch = [&](int s) {
    int x = (a >> s) & 255, y = (b >> s) & 255;
    return static_cast<uint32_t>(x + (y - x) * t / n) << s;
  };
  return ch(16) | ch(8) | ch(0);
}

struct PaletteTable {
  uint32_t c[256] = {};
  PaletteTable() {
    // Dusk colours: plum-black outlines, warm whites, teal greens, amber
    // lights.
    const uint32_t named[] = {0xFF00FF, 0x1C1424, 0xF6F0E2, 0x4A4454, 0x867E8E, 0xC6BECA, 0xD8484A, 0x8A2438,
                              0xF0883A, 0xF8D66A, 0x3FA27A, 0x22604E, 0x9AD890, 0x4468C4, 0x26387A, 0x5CD8C6,
                              0x16122A, 0xF2CCA4, 0xC48E6E, 0x8E5C3E, 0x4E3026, 0xD6AC7C, 0x8C4EB6, 0x4A2468,
                              0xF08CB4, 0x9ECAF0, 0xD6D2EE, 0xF2B23C, 0xAE702A, 0x8E8CA2, 0x5A566E, 0xC4C2D6,
                              0xF05A28, 0xF8C250, 0x221A3A, 0x3A2C5C, 0x3A7AB2, 0x8EC2EA, 0xE8CE98, 0x8A7A90};
    // The order of named must follow the Colour enum, since sprites and drawing code use those
    // numbers as indices.
    for (int i = 0; i < 40; ++i) c[i] = named[i];
    // Two blends joined at the middle: i = 31 ends the first and i = 32 starts the second on the
    // same colour, so entries 71 and 72 are equal.
    for (int i = 0; i < 64; ++i)
      c[RAMP_SKY + i] = i < 32 ? Mix(0x141030, 0x2E5C8C, i, 31) : Mix(0x2E5C8C, 0xD2ECE2, i - 32, 31);
    for (int i = 0; i < 64; ++i)
      c[RAMP_DUSK + i] = i < 32 ? Mix(0x28104A, 0xC83C78, i, 31) : Mix(0xC83C78, 0xFFC850, i - 32, 31);
    for (int i = 0; i < 32; ++i) c[RAMP_GREY + i] = Mix(0x000000, 0xFFFFFF, i, 31);
    const int greens[8] = {0, 6, 12, 17, 22, 28, 33, 39};
    // The steps are positions on a scale of 0 to 39, so the first and last greens are exactly the
    // two end colours.
    for (int i = 0; i < 8; ++i) c[RAMP_GREEN + i] = Mix(0x0C2420, 0x9CE0A8, greens[i], 39);
    const uint32_t turning[3][4] = {{named[WATER], named[LWATER], named[WHITE], named[LWATER]},
                                    {named[LAVA2], named[YELLOW], named[LAVA], named[LAVA2]},
                                    {named[WHITE], 0xFFF5A0, 0x8C6490, 0xFFF5A0}};
    // Fills entries 208 to 219; 220 to 239 keep the zero of the initialiser.
    for (int g = 0; g < 3; ++g)
      for (int i = 0; i < 4; ++i) c[SEA_GLINT + 4 * g + i] = turning[g][i];
    // 240-255 stay put at every palette level (which moves 16-207), so the
    // text colour 241 is a white of its own: at 256 colours the text is
    // drawn in the first palette entry of its colour, and a white among the
    // moved entries (the grey ramp's top) would recolour it.
    const uint32_t tail[] = {0x2A1E44, 0xFFFAF0, 0xE8B45A, 0x3C2C5E, 0x2A8C8C, 0xFFC8E6, 0xFFF5A0, 0x646464,
                             0x6E4628, 0x327832, 0x46A0F0, 0xF0F0F0, 0xE6AA28, 0xAA2828, 0x28283C, 0x0A0A0A};
    for (int i = 0; i < 16; ++i) c[240 + i] = tail[i];
  }
};

// 5 x 7 letters: seven rows of five bits, the top row first.
struct Glyph {
  char ch;
  // Bit 4 is the leftmost pixel: 17 is 10001, the two sides of an H, and 31 a full bar.
  uint8_t rows[7];
};
const Glyph kGlyphs[] = {
    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}}, {'C', {14, 17, 16, 16, 16, 17, 14}},
    {'D', {30, 17, 17, 17, 17, 17, 30}}, {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
    {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}}, {'I', {14, 4, 4, 4, 4, 4, 14}},
    {'J', {7, 2, 2, 2, 2, 18, 12}},      {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}},
    {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 17, 25, 21, 19, 17, 17}}, {'O', {14, 17, 17, 17, 17, 17, 14}},
    {'P', {30, 17, 17, 30, 16, 16, 16}}, {'Q', {14, 17, 17, 17, 21, 18, 13}}, {'R', {30, 17, 17, 30, 20, 18, 17}},
    {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},       {'U', {17, 17, 17, 17, 17, 17, 14}},
    {'V', {17, 17, 17, 17, 17, 10, 4}},  {'W', {17, 17, 17, 21, 21, 21, 10}}, {'X', {17, 17, 10, 4, 10, 17, 17}},
    {'Y', {17, 17, 10, 4, 4, 4, 4}},     {'Z', {31, 1, 2, 4, 8, 16, 31}},     {'0', {14, 17, 19, 21, 25, 17, 14}},
    {'1', {4, 12, 4, 4, 4, 4, 14}},      {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {31, 2, 4, 2, 1, 17, 14}},
    {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},   {'6', {6, 8, 16, 30, 17, 17, 14}},
    {'7', {31, 1, 2, 4, 8, 8, 8}},       {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
    {'!', {4, 4, 4, 4, 4, 0, 4}},        {'?', {14, 17, 1, 2, 4, 0, 4}},      {'.', {0, 0, 0, 0, 0, 12, 12}},
    {'-', {0, 0, 0, 31, 0, 0, 0}},       {':', {0, 12, 12, 0, 12, 12, 0}},    {'x', {0, 17, 10, 4, 10, 17, 0}},
    {'\'', {4, 4, 8, 0, 0, 0, 0}},       {'/', {1, 1, 2, 4, 8, 16, 16}},
};

// Lower case is folded to capitals, except x, which has a smaller glyph of its own. The cast keeps
// bytes above 127 from reaching toupper as negative values. Null means no glyph, as for a space.
const Glyph* FindGlyph(char c) {
  if (c != 'x') c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (const Glyph& g : kGlyphs)
    if (g.ch == c) return &g;
  return nullptr;
}

// Case matters: r and R are different colours. Any character not listed, '.' included, becomes
// KEY, so a mistyped letter leaves a hole in the sprite.
uint8_t SpriteColour(char c) {
  switch (c) {
    case 'k': return BLACK;
    case 'w': return WHITE;
    case 'd': return DGREY;
    case 'g': return GREY;
    case 'l': return LGREY;
    case 'r': return RED;
    case 'R': return DRED;
    case 'o': return ORANGE;
    case 'y': return YELLOW;
    case 'G': return GREEN;
    case 'D': return DGREEN;
    case 'L': return LGREEN;
    case 'b': return BLUE;
    case 'B': return DBLUE;
    case 'c': return CYAN;
    case 's': return SKIN;
    case 'S': return SKIN2;
    case 'n': return BROWN;
    case 'N': return DBROWN;
    case 't': return TAN;
    case 'p': return PURPLE;
    case 'P': return DPURPLE;
    case 'i': return PINK;
    case 'u': return LBLUE;
    case 'Y': return GOLD;
    case 'O': return DGOLD;
    case 'z': return STONE;
    case 'Z': return DSTONE;
    case 'x': return LSTONE;
    case 'v': return LAVA;
    case 'V': return LAVA2;
    case 'e': return DCYAN;
    case 'q': return NIGHT;
    case 'Q': return NIGHT2;
    case 'a': return SAND;
    case 'j': return LYELLOW;
    case 'C': return CLOUD2;
    case 'W': return WATER;
    case 'X': return LWATER;
    case 'h': return LPINK;
    default: return KEY;
  }
}

}  // namespace

// Low byte first whatever the host's byte order: 1078 (0x436) is appended as 36 04 00 00.
void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 255));
}
void Put16(std::string& s, uint16_t v) {
  s.push_back(static_cast<char>(v & 255));
  s.push_back(static_cast<char>(v >> 8));
}

// The table is built on the first call and lives until the program ends, so callers may keep the
// pointer.
const uint32_t* GamePalette() {
  static const PaletteTable table;
  return table.c;
}

Canvas::Canvas(int width, int height, uint8_t fill)
    : w_(width), h_(height), px_(static_cast<size_t>(width) * height, fill) {}

// Outside the canvas this reads as 0, the key colour, so a keyed Blit skips whatever part of its
// source lies beyond the edge.
uint8_t Canvas::Get(int x, int y) const {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return 0;
  return px_[static_cast<size_t>(y) * w_ + x];
}

void Canvas::Set(int x, int y, uint8_t c) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  px_[static_cast<size_t>(y) * w_ + x] = c;
}

// A zero or negative width or height draws nothing.
void Canvas::Fill(int x, int y, int w, int h, uint8_t c) {
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) Set(i, j, c);
}

void Canvas::Frame(int x, int y, int w, int h, uint8_t c) {
  Fill(x, y, w, 1, c);
  Fill(x, y + h - 1, w, 1, c);
  Fill(x, y, 1, h, c);
  Fill(x + w - 1, y, 1, h, c);
}

// The extra r / 2 rounds the outline. With r = 2 the limit is 5 instead of 4, so the pixel at (1,
// 2) is drawn and the sides are not single-pixel tips. r = 0 gives one pixel.
void Canvas::Disc(int cx, int cy, int r, uint8_t c) {
  for (int j = -r; j <= r; ++j)
    for (int i = -r; i <= r; ++i)
      if (i * i + j * j <= r * r + r / 2) Set(cx + i, cy + j, c);
}

// Bresenham's line in whole numbers, both ends included. dy is kept at or below zero so that one
// error term serves every direction. From (0,0) to (2,1) it sets (0,0), (1,1) and (2,1).
void Canvas::Line(int x0, int y0, int x1, int y1, uint8_t c) {
  int dx = x1 > x0 ? x1 - x0 : x0 - x1, sx = x0 < x1 ? 1 : -1;
  int dy = y1 > y0 ? y0 - y1 : y1 - y0, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    Set(x0, y0, c);
    if (x0 == x1 && y0 == y1) break;
    // Taken once, before either step changes err, so that both tests judge the same error and a
    // diagonal step can pass both.
    int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void Canvas::Sprite(int x, int y, const std::vector<std::string>& rows, int scale, bool flip) {
  for (size_t j = 0; j < rows.size(); ++j) {
    const std::string& row = rows[j];
    const int n = static_cast<int>(row.size());
    for (int i = 0; i < n; ++i) {
      uint8_t c = SpriteColour(row[i]);
      if (c == KEY) continue;
      // Mirrors within this row's own length, so a flipped sprite needs rows of equal length to
      // stay aligned.
      const int col = flip ? n - 1 - i : i;
      Fill(x + col * scale, y + static_cast<int>(j) * scale, scale, scale, c);
    }
  }
}

// Pixels are copied one by one without a buffer, so overlapping areas of the same canvas can read
// pixels already overwritten.
void Canvas::Blit(const Canvas& from, int sx, int sy, int w, int h, int dx, int dy, bool keyed) {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      uint8_t c = from.Get(sx + i, sy + j);
      if (keyed && c == KEY) continue;
      Set(dx + i, dy + j, c);
    }
}

// Each character takes five columns and a gap, less the last gap: two characters at scale 2 are 22
// pixels wide. Empty text gives -scale, and an outline is not counted.
int Canvas::TextWidth(const std::string& text, int scale) { return static_cast<int>(text.size()) * 6 * scale - scale; }

void Canvas::Text(int x, int y, const std::string& text, int scale, uint8_t c, uint8_t outline) {
  // The whole outline goes down before any letter face; in a single pass the outline of a letter
  // could cover the face of the one before it.
  for (int pass = outline ? 0 : 1; pass < 2; ++pass) {
    int cx = x;
    for (char ch : text) {
      if (const Glyph* g = FindGlyph(ch)) {
        for (int j = 0; j < 7; ++j)
          for (int i = 0; i < 5; ++i) {
            if (!(g->rows[j] & (16 >> i))) continue;
            // The outline square reaches scale / 2 + 1 pixels past the face on each side: at scale
            // 2 a 6 x 6 square behind a 2 x 2 one.
            if (pass == 0)
              Fill(cx + i * scale - scale / 2 - 1, y + j * scale - scale / 2 - 1, scale + scale / 2 * 2 + 2,
                   scale + scale / 2 * 2 + 2, outline);
            else
              Fill(cx + i * scale, y + j * scale, scale, scale, c);
          }
      }
      // Characters without a glyph advance too, which is how spaces appear and why TextWidth can
      // simply count bytes.
      cx += 6 * scale;
    }
  }
}

std::string Canvas::ToBmp() const {
  // BMP rows are padded to a multiple of four bytes: a width of 5 takes 8.
  const int stride = (w_ + 3) & ~3;
  // The file header, the info header and the 256 palette entries of four bytes come before the
  // pixels.
  const uint32_t pixelOffset = 14 + 40 + 256 * 4;
  const uint32_t size = pixelOffset + static_cast<uint32_t>(stride) * h_;
  std::string s;
  s.reserve(size);
  s += "BM";
  Put32(s, size);
  Put32(s, 0);
  Put32(s, pixelOffset);
  Put32(s, 40);
  Put32(s, static_cast<uint32_t>(w_));
  Put32(s, static_cast<uint32_t>(h_));
  Put16(s, 1);
  Put16(s, 8);
  Put32(s, 0);
  Put32(s, static_cast<uint32_t>(stride) * h_);
  Put32(s, 2835);
  Put32(s, 2835);
  Put32(s, 256);
  Put32(s, 0);
  const uint32_t* pal = GamePalette();
  // BMP palette entries are stored blue, green, red and a zero byte.
  for (int i = 0; i < 256; ++i) {
    s.push_back(static_cast<char>(pal[i] & 255));
    s.push_back(static_cast<char>((pal[i] >> 8) & 255));
    s.push_back(static_cast<char>((pal[i] >> 16) & 255));
    s.push_back(0);
  }
  // A positive height in the header means the bottom row comes first.
  for (int y = h_ - 1; y >= 0; --y) {
    s.append(reinterpret_cast<const char*>(&px_[static_cast<size_t>(y) * w_]), static_cast<size_t>(w_));
    s.append(static_cast<size_t>(stride - w_), '\0');
  }
  return s;
}

}  // namespace demo
