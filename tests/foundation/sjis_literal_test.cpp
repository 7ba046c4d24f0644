#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>
#include <string_view>

#include "foundation/cp932_table.h"
#include "foundation/sjis_literal.h"
#include "foundation/sjis_literal_cases.h"

namespace {

// iconv's conversion of a whole text; false when it refuses a character.
bool IconvConvert(const char* to, const char* from, std::string_view in, std::string& out) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string result(in.size() * 4 + 8, '\0');
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  char* dst = result.data();
  size_t dstLeft = result.size();
  const bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<size_t>(-1);
  iconv_close(cd);
  result.resize(static_cast<size_t>(dst - result.data()));
  out = result;
  return ok;
}

std::string Hex(std::string_view bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  return out;
}

}  // namespace

// Every "..."_sj literal of the sources, as the compiler encoded it, against
// iconv's CP932 output of the same UTF-8 text.
TEST(SjisLiteral, EveryLiteralOfTheSourcesIsIconvsCp932) {
  ASSERT_GT(kSjisLiteralCases.size(), 100u);
  int checked = 0;
  for (const SjisLiteralCase& c : kSjisLiteralCases) {
    std::string want;
    ASSERT_TRUE(IconvConvert("CP932", "UTF-8", c.utf8, want)) << c.where;
    EXPECT_EQ(Hex(c.sjis), Hex(want)) << c.where << ": " << c.utf8;
    ++checked;
  }
  EXPECT_EQ(checked, static_cast<int>(kSjisLiteralCases.size()));
}

// Game code writes its non-ASCII texts as _sj literals only: a plain one
// would reach the game as UTF-8 bytes.
TEST(SjisLiteral, GameCodeHasNoPlainNonAsciiLiteral) {
  std::string where;
  for (const char* place : kBareNonAsciiLiterals) where += std::string(" ") + place;
  EXPECT_TRUE(kBareNonAsciiLiterals.empty()) << "non-ASCII literals without _sj at" << where;
}

// The encoder's table holds exactly the characters of the basic plane iconv
// writes in CP932, each with iconv's bytes; ASCII stays as it is.
TEST(SjisLiteral, TableIsIconvsCp932ForEveryCharacter) {
  size_t next = 0;
  const size_t size = sizeof foundation::cp932::kFromUnicode / sizeof foundation::cp932::kFromUnicode[0];
  for (char32_t c = 1; c < 0x10000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    const char32_t in[1] = {c};
    std::string want;
    const bool known = IconvConvert("CP932", "UTF-32LE", std::string_view(reinterpret_cast<const char*>(in), 4), want);
    if (c < 0x80) {
      ASSERT_TRUE(known);
      EXPECT_EQ(want, std::string(1, static_cast<char>(c)));
      continue;
    }
    const bool inTable = next < size && foundation::cp932::kFromUnicode[next].unicode == c;
    ASSERT_EQ(inTable, known) << std::hex << static_cast<unsigned>(c);
    if (!inTable) continue;
    const unsigned code = foundation::cp932::kFromUnicode[next++].code;
    std::string got = code > 0xFF ? std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)}
                                  : std::string(1, static_cast<char>(code));
    ASSERT_EQ(Hex(got), Hex(want)) << std::hex << static_cast<unsigned>(c);
  }
  EXPECT_EQ(next, size);
}

// The literal behaves as a string literal of its bytes: its size counts
// the encoded bytes and the NUL, an inner NUL and a plain piece joined to it
// stay, half-width katakana take one byte and a trail byte may be '\'.
TEST(SjisLiteral, KeepsTheShapeOfAStringLiteral) {
  static_assert(sizeof("表"_sj) == 3);
  static_assert("表"_sj[0] == '\x95' && "表"_sj[1] == '\x5C');
  static_assert(sizeof("ｶﾀ"_sj) == 3 && "ｶﾀ"_sj[0] == '\xB6');
  constexpr std::string_view joined =
      "a\n"
      "あ\0b"_sj;
  EXPECT_EQ(Hex(std::string_view(joined.data(), sizeof("a\n"
                                                       "あ\0b"_sj) -
                                                    1)),
            "61 0A 82 A0 00 62 ");
  const char* const names[] = {"ワールド"_sj, "abc"};
  EXPECT_STREQ(names[0], "\x83\x8F\x81\x5B\x83\x8B\x83\x68");
  EXPECT_EQ(std::strlen(names[1]), 3u);
}
