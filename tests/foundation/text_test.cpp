/*
 * Checks the string and path helpers with short literals and tables of cases. Strings hold
 * Shift-JIS bytes, where the second byte of a character may be 0x5C, the code of the backslash, so
 * some cases put such a character next to real separators. The path helpers report success as 1 or
 * 0, and the tests also fix what the output holds after a 0. Tests that need the disk or the
 * current folder work in a temporary one.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/text.h"
#include "support/test_support.h"

TEST(FormatString, GrowsBeyondAnyFixedBuffer) {
  std::string big(20000, 'x');
  std::string out;
  FormatString(out, "<%s>%d", big.c_str(), 5);
  EXPECT_EQ(out.size(), 20003u);
  EXPECT_EQ(out.substr(out.size() - 2), ">5");
}

TEST(CountChars, DoubleByteCountsOneAndLineFeedNone) {
  EXPECT_EQ(CountChars("ab\nc"), 3);
  EXPECT_EQ(CountChars("\x82\xA0\x82\xA2\r\n"), 3);  // two kana, CR, LF
  EXPECT_EQ(CountChars(""), 0);
  EXPECT_EQ(CountChars("\x81"), 1);  // a lone lead byte is a character of its own
  EXPECT_EQ(IsDoubleByteChar("\x95\x5C"), 1);
  EXPECT_EQ(IsDoubleByteChar("\x95"), 0);
}

TEST(SubString, TableOfCuts) {
  struct Case {
    // A negative start still uses up count: -1 with 3 covers positions -1, 0 and 1, which leaves
    // "ab". When the range ends before the string begins, as with -5 and 3, the whole source comes
    // back. A start past the end gives an empty string.
    int start, count;
    const char* want;
  } cases[] = {{2, 3, "cde"}, {4, 10, "ef"}, {-1, 3, "ab"}, {6, 1, ""}, {7, 1, ""}, {0, 0, ""}, {-5, 3, "abcdef"}};
  for (const Case& c : cases) {
    std::string src = "abcdef";
    std::string out = "junk";
    SubString(src, out, c.start, c.count);
    EXPECT_EQ(out, c.want) << c.start << "," << c.count;
  }
}

TEST(SubString, CutsASourceWrittenThroughItsBuffer) {
  // The size stays 10 after "abc" is written, so SubString has to cut the source at its first NUL,
  // to 3, before it measures.
  std::string src(10, '\0');
  src.replace(0, 3, "abc");
  std::string out;
  SubString(src, out, 1, 100);
  EXPECT_EQ(out, "bc");
  EXPECT_EQ(src.size(), 3u);
  SubString(src, src, 1, 1);  // result and source may be one string
  EXPECT_EQ(src, "b");
}

TEST(FindString, TableOfSearches) {
  // An empty needle matches at the end of the string (6) but not past it (7), and a negative start
  // finds nothing.
  struct Case {
    const char* needle;
    int pos, want;
  } cases[] = {{"c", 3, 5}, {"", 6, 6}, {"", 7, -1}, {"c", -1, -1}, {"abcd", 3, -1}, {"ca", 0, 2}, {"x", 0, -1}};
  for (const Case& c : cases) {
    std::string s = "abcabc";
    EXPECT_EQ(FindString(s, c.needle, c.pos), c.want) << c.needle << "@" << c.pos;
  }
}

TEST(Paths, StripDirectoryKeepsDoubleByteNamesWhole) {
  // A backslash that ends the path belongs to the last name and does not separate: "a\b\" gives
  // "b\", not an empty string.
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"dir\\", "dir\\"},
      {"a\\b\\", "b\\"},
      {"a\\b\\c.txt", "c.txt"},
      {"x", "x"},
      {"\\", "\\"},
      {"dir\\\x95\x5C.stg", "\x95\x5C.stg"},  // 表 ends in 0x5C
      {"\x95\x5C", "\x95\x5C"},
      {"\x95\x5C\\a", "a"},
  };
  for (const Case& c : cases) {
    std::string p = c.in;
    StripDirectory(p);
    EXPECT_EQ(p, c.want) << c.in;
  }
}

TEST(Paths, ExtensionsAndNumberedNames) {
  std::string out;
  // The dot is looked for in the whole path, so one in a folder name counts and the rest is lost.
  EXPECT_EQ(ReplaceExtension(out, "a.b\\c", "x"), 1);
  EXPECT_EQ(out, "a.x");
  // A null extension removes the dot as well.
  EXPECT_EQ(ReplaceExtension(out, "name.stg4_0", nullptr), 1);
  EXPECT_EQ(out, "name");
  EXPECT_EQ(ReplaceExtension(out, "noext", "x"), 0);
  EXPECT_EQ(out, "noext");

  std::string p = "a\\b.c.d";
  // Only the last extension goes.
  EXPECT_EQ(StripExtension(p), 1);
  EXPECT_EQ(p, "a\\b.c");
  p = "none";
  EXPECT_EQ(StripExtension(p), 0);
  EXPECT_EQ(p, "none");

  EXPECT_EQ(GetExtension(out, "song.MID"), 1);
  EXPECT_EQ(out, "MID");
  EXPECT_EQ(GetExtension(out, "song"), 0);

  EXPECT_EQ(MakeNumberedName(out, "name.ext", 2), 1);
  EXPECT_EQ(out, "name (2).ext");
  out = "untouched";
  // Without an extension there is no place for the number, and the output keeps its old text.
  EXPECT_EQ(MakeNumberedName(out, "name", 2), 0);
  EXPECT_EQ(out, "untouched");
}

TEST(Paths, FindLastNumberedFileTakesTheHighestOnDisk) {
  ScopedTempDir dir;
  std::filesystem::create_directory("stg");
  WriteNativeFile("stg/name.stg4_003", "");
  WriteNativeFile("stg/name.stg4_010", "");
  std::string out = "untouched";
  EXPECT_EQ(FindLastNumberedFile(out, "stg\\name.stg4_0", "stg4"), 1);
  EXPECT_EQ(out, "stg\\name.stg4_010");
  out = "untouched";
  EXPECT_EQ(FindLastNumberedFile(out, "stg\\other.stg4_0", "stg4"), 0);
  EXPECT_EQ(out, "untouched");
}

TEST(Paths, AbsoluteAndRelativeAgainstTheCurrentFolder) {
  ScopedTempDir dir;
  std::string cur;
  std::string p = "data\\..\\Report_Game.txt";
  ASSERT_EQ(ToAbsolutePath(p), 1);
  // Resolving "." gives the current folder in the same form as p, so the two can be compared as
  // text.
  ASSERT_EQ(ToAbsolutePath(cur = "."), 1);
  EXPECT_EQ(p, cur + "\\Report_Game.txt");
  EXPECT_EQ(ToRelativePath(p), 1);
  EXPECT_EQ(p, ".\\Report_Game.txt");
  // A folder beside the current one, reached by going up one level.
  std::string outside = cur.substr(0, cur.rfind('\\')) + "\\x\\y.stg";
  ASSERT_EQ(ToRelativePath(outside), 1);
  EXPECT_EQ(outside, "..\\x\\y.stg");
  std::string rel = "already\\rel";
  EXPECT_EQ(ToRelativePath(rel), 1);
  EXPECT_EQ(rel, "already\\rel");
}
