#include <gtest/gtest.h>

#include <algorithm>

#include "platform/glyphs.h"

using namespace platform;

namespace {

const char kGothic[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";           // "ＭＳ ゴシック"
const char kPGothic[] = "\x82\x6C\x82\x72\x20\x82\x6F\x83\x53\x83\x56\x83\x62\x83\x4E";  // "ＭＳ Ｐゴシック"
constexpr unsigned kHiraganaA = 0x82A0;

}  // namespace

// A face missing from the system gets the fixed or the proportional
// Japanese Gothic face by its name; an installed face is used as it is.
TEST(Glyphs, FacesAreFoundByNameOrStandIn) {
  const struct {
    const char* name;
    const char* family;
    bool substituted;
  } cases[] = {
      {kGothic, "IPAGothic", true}, {kPGothic, "IPAPGothic", true},         {"IPAPGothic", "IPAPGothic", false},
      {"", "IPAGothic", true},      {"No Such Face P", "IPAPGothic", true}, {"Nothing Here", "IPAGothic", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto face = GlyphFace::Open(c.name, 16, 0, GlyphMode::Mono);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->Family(), c.family);
    EXPECT_EQ(face->Substituted(), c.substituted);
  }
}

// A stand-in face is scaled like the classic faces: the cell is the em
// square, full-width characters advance by the cell height, half-width
// ones by half of it, and the glyphs stand inside the cell.
TEST(Glyphs, StandInFacesAdvanceByTheCell) {
  for (int cell : {9, 16, 30}) {
    SCOPED_TRACE(cell);
    auto face = GlyphFace::Open(kGothic, cell, 0, GlyphMode::Mono);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->CellHeight(), cell);
    EXPECT_EQ(face->Glyph(kHiraganaA).advance, cell);
    EXPECT_NEAR(face->Glyph('A').advance, cell / 2.0, 0.5);
    EXPECT_EQ(face->TextWidth("A\x82\xA0"), face->Glyph('A').advance + cell);
    for (unsigned code : {unsigned('A'), kHiraganaA, 0x8A9Au /* 漢 */}) {
      const GlyphImage& g = face->Glyph(code);
      EXPECT_GT(g.width, 0);
      EXPECT_GE(g.top, 0);
      EXPECT_LE(g.top + g.height, cell);
    }
  }
  // A width stretches the face to that average (half-width) advance.
  auto narrow = GlyphFace::Open(kGothic, 16, 4, GlyphMode::Mono);
  ASSERT_NE(narrow, nullptr);
  EXPECT_EQ(narrow->Glyph('A').advance, 4);
  EXPECT_EQ(narrow->Glyph(kHiraganaA).advance, 8);
}

// Glyphs are the same on every rendering; monochrome coverage is 0 or 255;
// a character the face lacks and a lone lead byte still give a glyph.
TEST(Glyphs, RenderingIsFixed) {
  auto a = GlyphFace::Open(kGothic, 16, 0, GlyphMode::Mono);
  auto b = GlyphFace::Open(kGothic, 16, 0, GlyphMode::Mono);
  auto grey = GlyphFace::Open(kGothic, 16, 0, GlyphMode::Grey);
  ASSERT_TRUE(a && b && grey);
  for (unsigned code : {unsigned('g'), kHiraganaA, 0x8160u /* ～ */, 0x817Cu /* － */, 0xB1u /* ｱ */}) {
    SCOPED_TRACE(code);
    const GlyphImage& ga = a->Glyph(code);
    const GlyphImage& gb = b->Glyph(code);
    EXPECT_GT(ga.width, 0);
    EXPECT_EQ(ga.coverage, gb.coverage);
    EXPECT_EQ(ga.left, gb.left);
    EXPECT_EQ(ga.top, gb.top);
    EXPECT_TRUE(std::all_of(ga.coverage.begin(), ga.coverage.end(), [](uint8_t v) { return v == 0 || v == 255; }));
    const GlyphImage& gg = grey->Glyph(code);
    EXPECT_TRUE(std::any_of(gg.coverage.begin(), gg.coverage.end(), [](uint8_t v) { return v > 0 && v < 255; }));
  }
  EXPECT_GE(a->Glyph(0x1F).advance, 0);
  EXPECT_GE(a->Glyph(0x82).advance, 0);
}

TEST(Glyphs, ShiftJisCharactersOfAText) {
  const struct {
    const char* text;
    size_t length;
    unsigned code;
    int bytes;
  } cases[] = {
      {"A", 1, 'A', 1},         {"\x82\xA0", 2, 0x82A0, 2}, {"\x82", 1, 0x82, 1},
      {"\x82\x0A", 2, 0x82, 1}, {"\xB1\xB2", 2, 0xB1, 1},   {"\xE0\x40", 2, 0xE040, 2},
  };
  for (const auto& c : cases) {
    int bytes = 0;
    EXPECT_EQ(NextSjisChar(c.text, c.length, &bytes), c.code) << c.text;
    EXPECT_EQ(bytes, c.bytes) << c.text;
  }
}
