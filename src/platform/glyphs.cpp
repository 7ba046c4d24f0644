#include "platform/glyphs.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include FT_TRUETYPE_TABLES_H
#include FT_DRIVER_H

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include "platform/encoding.h"

namespace platform {
namespace {

constexpr const char* kFixedStandIn = "IPAGothic";
constexpr const char* kProportionalStandIn = "IPAPGothic";

// Fontconfig is set up once; its lookups are guarded because the
// configuration object is shared.
std::mutex g_fcMutex;

struct FoundFace {
  std::string file;
  int index = 0;
  std::string family;
  bool exact = false;
};

// Only ASCII letters are compared without case; bytes from 0x80 up must match exactly, since they
// are parts of UTF-8 characters.
bool SameFamily(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x < 0x80 && y < 0x80 && std::tolower(x) != std::tolower(y)) return false;
    if ((x >= 0x80 || y >= 0x80) && x != y) return false;
  }
  return true;
}

// The installed face whose family is `family`; with exactOnly, nothing when
// the best match carries another name.
bool FindFace(const std::string& family, bool exactOnly, FoundFace& out) {
  std::lock_guard<std::mutex> lock(g_fcMutex);
  if (!FcInit()) return false;
  FcPattern* pat = FcPatternCreate();
  if (!pat) return false;
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  // Fontconfig returns the nearest font it has, even for an unknown name, so a match proves
  // nothing until its family names are compared below.
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  if (!match) return false;
  bool exact = false;
  FcChar8* name = nullptr;
  std::string first;
  // A font may list several family names, for instance one per language; a match on any of them
  // counts, while the first is the one reported.
  for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
    const std::string n = reinterpret_cast<const char*>(name);
    if (i == 0) first = n;
    if (SameFamily(n, family)) exact = true;
  }
  FcChar8* file = nullptr;
  int index = 0;
  const bool hasFile = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch;
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  if (hasFile && (exact || !exactOnly)) {
    // The strings belong to the match pattern, so they are copied before it is destroyed.
    out.file = reinterpret_cast<const char*>(file);
    out.index = index;
    out.family = first;
    out.exact = exact;
  }
  FcPatternDestroy(match);
  return hasFile && (exact || !exactOnly);
}

// A face name marks a proportional face when one of its words is "P" or
// starts with a full- or half-width P (as in "P Gothic").
bool NamesProportionalFace(const std::string& utf8) {
  static const std::string kFullP = "\xEF\xBC\xB0";  // U+FF30
  size_t start = 0;
  while (start <= utf8.size()) {
    size_t end = utf8.find(' ', start);
    if (end == std::string::npos) end = utf8.size();
    const std::string word = utf8.substr(start, end - start);
    if (word.compare(0, kFullP.size(), kFullP) == 0) return true;
    // A half-width P counts alone or before a non-ASCII byte; a word like "Plain" does not,
    // because its second byte is ASCII.
    if (!word.empty() && word[0] == 'P' && (word.size() == 1 || static_cast<unsigned char>(word[1]) >= 0x80))
      return true;
    start = end + 1;
  }
  return false;
}

// First code point of a UTF-8 text (0 when there is none).
char32_t DecodeUtf8(const std::string& s) {
  if (s.empty()) return 0;
  const unsigned char c = static_cast<unsigned char>(s[0]);
  // n is the number of continuation bytes. For EF BC B0 it is 2: the lead gives 0xF, then 0x3FC,
  // then 0xFF30.
  int n = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
  char32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
  if (s.size() < size_t(n) + 1) return 0;
  for (int i = 1; i <= n; ++i) cp = (cp << 6) | (static_cast<unsigned char>(s[size_t(i)]) & 0x3F);
  return cp;
}

}  // namespace

struct GlyphFace::Impl {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // The face goes first because it belongs to the library.
  ~Impl() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

GlyphFace::GlyphFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GlyphFace::~GlyphFace() = default;

std::unique_ptr<GlyphFace> GlyphFace::Open(std::string_view faceSjis, int cellHeight, int width, GlyphMode mode) {
  if (cellHeight <= 0) return nullptr;
  const std::string name = Cp932ToUtf8Lossy(faceSjis);
  FoundFace found;
  if (name.empty() || !FindFace(name, true, found)) {
    const char* standIn = NamesProportionalFace(name) ? kProportionalStandIn : kFixedStandIn;
    if (!FindFace(standIn, true, found) && !FindFace(standIn, false, found)) return nullptr;
    found.exact = false;
  }
  auto impl = std::make_unique<Impl>();
  if (FT_Init_FreeType(&impl->library) != 0) return nullptr;
  FT_UInt interpreter = TT_INTERPRETER_VERSION_40;
  FT_Property_Set(impl->library, "truetype", "interpreter-version", &interpreter);
  if (FT_New_Face(impl->library, found.file.c_str(), found.index, &impl->face) != 0) return nullptr;
  FT_Face face = impl->face;
  if (!FT_IS_SCALABLE(face)) return nullptr;
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);

  // The cell is the face's Windows ascent plus descent; the face is scaled
  // so that the cell is cellHeight pixels tall.
  long ascentUnits = face->ascender, descentUnits = -face->descender, avgUnits = face->units_per_EM / 2;
  // The OS/2 values replace the general ascender, descender and half-em guess only where they are
  // above zero.
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
    if (os2->usWinAscent + os2->usWinDescent > 0) {
      ascentUnits = os2->usWinAscent;
      descentUnits = os2->usWinDescent;
    }
    if (os2->xAvgCharWidth > 0) avgUnits = os2->xAvgCharWidth;
  }
  // A stand-in face (not the face asked for) is measured by its em square
  // instead: the cell is the em square, so the em is cellHeight pixels and full-width
  // characters advance by the cell height.
  long cellUnits = ascentUnits + descentUnits > 0 ? ascentUnits + descentUnits : face->units_per_EM;
  if (!found.exact) cellUnits = face->units_per_EM;
  // Sizes are in 1/64 pixel, and at 72 dpi a point is a pixel. A 16 pixel cell with an em of 1000
  // and 1250 cell units gives 819, an em of about 12.8 pixels.
  const FT_F26Dot6 charHeight = FT_F26Dot6(int64_t(cellHeight) * face->units_per_EM * 64 / cellUnits);
  FT_F26Dot6 charWidth = charHeight;
  if (width > 0 && avgUnits > 0) charWidth = FT_F26Dot6(int64_t(width) * face->units_per_EM * 64 / avgUnits);
  if (charWidth <= 0) charWidth = charHeight;
  if (FT_Set_Char_Size(face, charWidth, charHeight, 72, 72) != 0) return nullptr;

  std::unique_ptr<GlyphFace> result(new GlyphFace(std::move(impl)));
  result->cellHeight_ = cellHeight;
  result->ascent_ = std::min(cellHeight, int((int64_t(ascentUnits) * cellHeight * 2 + cellUnits) / (2 * cellUnits)));
  result->mode_ = mode;
  result->family_ = found.family;
  result->file_ = found.file;
  result->substituted_ = !found.exact;
  return result;
}

const GlyphImage& GlyphFace::Glyph(unsigned code) {
  auto it = glyphs_.find(code);
  if (it != glyphs_.end()) return it->second;
  // The entry exists before rendering, so a glyph that fails to load stays cached as an empty
  // image and is not tried again. References returned earlier stay valid as the map grows.
  GlyphImage& g = glyphs_[code];

  char bytes[2];
  size_t n = 0;
  if (code > 0xFF) bytes[n++] = char(code >> 8);
  bytes[n++] = char(code & 0xFF);
  std::string utf8;
  char32_t cp = 0;
  if (Cp932ToUtf8(std::string_view(bytes, n), utf8)) cp = DecodeUtf8(utf8);

  FT_Face face = impl_->face;
  // Index 0 is the missing-glyph box, used also when the code does not convert.
  const FT_UInt index = cp ? FT_Get_Char_Index(face, cp) : 0;
  const FT_Int32 load = FT_LOAD_NO_BITMAP | (mode_ == GlyphMode::Mono ? FT_LOAD_TARGET_MONO : FT_LOAD_NO_HINTING);
  if (FT_Load_Glyph(face, index, load) != 0) return g;
  FT_GlyphSlot slot = face->glyph;
  // Rounds 1/64 pixels to whole ones: 544 (8.5 pixels) becomes 9.
  g.advance = int((slot->advance.x + 32) >> 6);
  if (FT_Render_Glyph(slot, mode_ == GlyphMode::Mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return g;
  const FT_Bitmap& bm = slot->bitmap;
  g.width = int(bm.width);
  g.height = int(bm.rows);
  g.left = slot->bitmap_left;
  // FreeType measures up from the baseline, the image down from the cell top: ascent 13 and bitmap
  // top 11 give row 2.
  g.top = ascent_ - slot->bitmap_top;
  g.coverage.assign(size_t(g.width) * size_t(g.height), 0);
  for (int y = 0; y < g.height; ++y) {
    // Rows are stepped by pitch, not width, as they may be padded. In mono bitmaps the leftmost
    // pixel is the high bit, so x = 10 tests 0x20 of byte 1.
    const unsigned char* row = bm.buffer + ptrdiff_t(y) * bm.pitch;
    uint8_t* out = g.coverage.data() + size_t(y) * size_t(g.width);
    for (int x = 0; x < g.width; ++x) {
      if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
        out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      else
        out[x] = row[x];
    }
  }
  return g;
}

int GlyphFace::TextWidth(std::string_view sjis) {
  int width = 0;
  size_t i = 0;
  while (i < sjis.size()) {
    int bytes = 1;
    const unsigned code = NextSjisChar(sjis.data() + i, sjis.size() - i, &bytes);
    width += Glyph(code).advance;
    i += size_t(bytes);
  }
  return width;
}

// The text must hold at least one byte, as the first is read unchecked. Bytes 82 A0 give 0x82A0
// and size 2; 82 alone gives 0x82 and size 1, so a caller's loop always advances.
unsigned NextSjisChar(const char* text, size_t length, int* bytes) {
  const unsigned char lead = static_cast<unsigned char>(text[0]);
  if (length >= 2 && IsSjisLeadByte(lead) && IsSjisTrailByte(static_cast<unsigned char>(text[1]))) {
    *bytes = 2;
    return unsigned(lead) << 8 | static_cast<unsigned char>(text[1]);
  }
  *bytes = 1;
  return lead;
}

}  // namespace platform
