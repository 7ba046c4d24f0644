#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Glyph rasterising for the text the program draws: a font face found by
// name, scaled to a character cell, turning Shift-JIS characters into 8-bit
// coverage bitmaps with their metrics. The drawing layer puts the coverage
// onto its own surfaces.
//
// The face is looked up by its family name through the system's font
// configuration. When no installed face carries that name, the Japanese
// Gothic faces stand in: the proportional one for a name that marks a
// proportional face (a full- or half-width "P" word), the fixed one
// otherwise. Their advances match the classic Gothic faces the projects
// were made with, and they are scaled as those are: the em square is the
// cell, so a full-width character advances by the cell height and a
// half-width one by half of it. A face found under its own name is scaled
// so that its ascent plus descent is the cell.
//
// Rendering is fixed so that the same font file gives the same pixels
// everywhere: the TrueType interpreter version is pinned, embedded bitmaps
// are never used, and the hinting and render mode depend only on the mode
// asked for.
namespace platform {

enum class GlyphMode {
  Mono,  // hinted for monochrome, coverage 0 or 255
  Grey,  // unhinted outlines, 256 levels of coverage
};

struct GlyphImage {
  int width = 0, height = 0;      // size of the coverage bitmap
  int left = 0;                   // from the pen position to the bitmap's first column
  int top = 0;                    // from the top of the character cell to the bitmap's first row
  int advance = 0;                // pen step in pixels
  std::vector<uint8_t> coverage;  // width x height, row after row
};

class GlyphFace {
 public:
  // The face named faceSjis (a Shift-JIS family name) with a cell of
  // cellHeight pixels (ascent plus descent); a width above 0 stretches the
  // face so that its average character is that wide. Null when neither the
  // face nor a stand-in can be opened.
  static std::unique_ptr<GlyphFace> Open(std::string_view faceSjis, int cellHeight, int width, GlyphMode mode);
  ~GlyphFace();
  GlyphFace(const GlyphFace&) = delete;
  GlyphFace& operator=(const GlyphFace&) = delete;

  int CellHeight() const { return cellHeight_; }
  int Ascent() const { return ascent_; }
  GlyphMode Mode() const { return mode_; }
  // The family name and file actually used (UTF-8), and whether the face
  // was found under the name asked for.
  const std::string& Family() const { return family_; }
  const std::string& File() const { return file_; }
  bool Substituted() const { return substituted_; }

  // The glyph of a character: code is a single byte, or lead << 8 | trail
  // for a double-byte character. A character the face lacks gives the
  // face's missing-glyph box. Glyphs are kept once rendered.
  const GlyphImage& Glyph(unsigned code);
  // Sum of the advances of a Shift-JIS text (no line breaks).
  int TextWidth(std::string_view sjis);

 private:
  struct Impl;
  explicit GlyphFace(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  int cellHeight_ = 0;
  int ascent_ = 0;
  GlyphMode mode_ = GlyphMode::Mono;
  std::string family_, file_;
  bool substituted_ = false;
  std::unordered_map<unsigned, GlyphImage> glyphs_;
};

// The next character of a Shift-JIS text at text[0..length): its code as
// GlyphFace::Glyph takes it and its size in bytes (1 or 2); a lead byte
// without a trail byte counts as a single byte.
unsigned NextSjisChar(const char* text, size_t length, int* bytes);

}  // namespace platform
