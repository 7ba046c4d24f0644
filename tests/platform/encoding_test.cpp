/*
 * Converts text between CP932 and UTF-8 both ways, strictly with failure reported, or lossily with
 * a substitute character.
 */
#include <gtest/gtest.h>

#include "platform/encoding.h"

using namespace platform;

TEST(Encoding, ConvertsShiftJisToUtf8AndBack) {
  // The trail byte of 表 is 0x5C, the ASCII backslash, so bytes must be converted in pairs.
  const std::string sjis = "\x95\x5C\x83\x65\x83\x58\x83\x67";  // "表テスト"
  std::string utf8;
  ASSERT_TRUE(Cp932ToUtf8(sjis, utf8));
  EXPECT_EQ(utf8, "\xE8\xA1\xA8\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88");
  std::string back;
  ASSERT_TRUE(Utf8ToCp932(utf8, back));
  EXPECT_EQ(back, sjis);
}

TEST(Encoding, RefusesWhatTheOtherSideCannotHold) {
  std::string out = "kept";
  EXPECT_FALSE(Utf8ToCp932("\xF0\x9F\x98\x80", out));  // an emoji
  // A refused conversion must leave the caller's string untouched.
  EXPECT_EQ(out, "kept");
  EXPECT_FALSE(Cp932ToUtf8("a\x81", out));  // a lead byte without its trail
  EXPECT_EQ(Cp932ToUtf8Lossy("a\x81"), "a?");
}
