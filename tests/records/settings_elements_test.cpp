/*
 * Pins the byte layout of the pieces that settings are stored in: texts, text lists, system.ini
 * keys, status items and ranking settings, along with the in-memory shift and the font name table.
 * The text helpers run against real files, written through Written and opened through Reading.
 * Whole records go through Saved and LoadBytes instead, and their bytes begin with a version
 * number. Expected bytes are spelled out by hand, so a changed width, order or count shows up
 * here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/sjis_literal.h"
#include "record_bytes.h"
#include "records/settings_elements.h"

namespace {

class SettingsElementsTest : public RecordTest {
 protected:
  // Writes with fn into a plain file and returns the bytes.
  template <class Fn>
  static std::string Written(Fn fn) {
    // Binary mode keeps a line feed from turning into two bytes on Windows, which would change the
    // bytes compared.
    std::FILE* f = std::fopen("out.bin", "wb");
    fn(f);
    std::fclose(f);
    return ReadNativeFile("out.bin");
  }
  // Opens bytes for reading.
  static std::FILE* Reading(const std::string& bytes) {
    // Each call overwrites the same in.bin, so a test closes the handle it got before it asks for
    // another.
    WriteNativeFile("in.bin", bytes);
    return std::fopen("in.bin", "rb");
  }
};

TEST_F(SettingsElementsTest, TextsAreWrittenWithTheirLengthAndNul) {
  std::string empty, hp = "HP", inner("ab\0cd", 5);
  // The stored length counts the NUL, so HP gives 3. An empty text gives 1 with no byte after it:
  // there the NUL itself is left out.
  EXPECT_EQ(Hex(Written([&](std::FILE* f) { SaveText(f, empty); })), "01 00 00 00");
  EXPECT_EQ(Hex(Written([&](std::FILE* f) { SaveText(f, hp); })), "03 00 00 00 48 50 00");
  EXPECT_EQ(Hex(Written([&](std::FILE* f) { SaveText(f, inner); })), "03 00 00 00 61 62 00");
  EXPECT_EQ(inner, "ab") << "the text is cut at its NUL in memory too";

  // A text far beyond any fixed buffer is written whole and read back.
  std::string longText(20000, 'x');
  std::vector<std::string> list = {"a\r\nb", longText, ""};
  const std::string bytes = Written([&](std::FILE* f) { WriteStringList(list, f); });
  std::FILE* f = Reading(bytes);
  // The old entry has to disappear, because loading replaces the list and does not append to it.
  std::vector<std::string> back = {"old"};
  EXPECT_EQ(LoadStringList(back, f), 1);
  std::fclose(f);
  EXPECT_EQ(back, list) << "carriage returns stay in list texts";
}

TEST_F(SettingsElementsTest, ReadingTexts) {
  struct Case {
    const char* what;
    std::string bytes;
    int ok;
    std::string text;
  };
  // Length 4 covers all four bytes, yet the text ends at the first NUL among them. Lengths below 1
  // fail, since even an empty text has length 1, and so does length 10 with three bytes left.
  const Case cases[] = {
      {"ends at the NUL", Bytes().i32(4).raw(std::string("ab\0c", 4)).s, 1, "ab"},
      {"empty", Bytes().i32(1).s, 1, ""},
      {"length 0", Bytes().i32(0).s, 0, "old"},
      {"negative length", Bytes().i32(-5).s, 0, "old"},
      {"past the end", Bytes().i32(10).raw("abc").s, 0, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::FILE* f = Reading(c.bytes);
    std::string text = "old";
    EXPECT_EQ(LoadText(f, text), c.ok);
    if (c.ok) {
      EXPECT_EQ(text, c.text);
    }
    std::fclose(f);
  }
  std::FILE* f = Reading(Bytes().i32(0x40000000).s);
  std::vector<std::string> list;
  EXPECT_EQ(LoadStringList(list, f), 0) << "a count the file cannot hold";
  std::fclose(f);
}

TEST_F(SettingsElementsTest, InsertShiftMovesEntriesUpAndDropsTheLast) {
  struct Case {
    int index;
    std::vector<std::string> expected;
  };
  const std::vector<std::string> start = {"a", "b", "c", "d", "e"};
  // With index 2, c and d move to places 3 and 4, e falls off, and place 2 keeps its old c until
  // the caller overwrites it. The last index and those outside the list change nothing.
  for (const Case& c : {Case{2, {"a", "b", "c", "c", "d"}}, Case{0, {"a", "a", "b", "c", "d"}},
                        Case{3, {"a", "b", "c", "d", "d"}}, Case{4, start}, Case{9, start}, Case{-1, start}}) {
    std::vector<std::string> list = start;
    InsertShift(list, c.index);
    EXPECT_EQ(list, c.expected) << "index " << c.index;
  }
  std::vector<cSystemIniKey> keys(3);
  keys[0].SetInt("A", 1);
  keys[1].SetString("B", "text");
  InsertShift(keys, 0);
  EXPECT_EQ(keys[1].m_Name, "A");
  EXPECT_EQ(keys[2].m_Name, "B");
  EXPECT_EQ(keys[2].m_Text, "text");
}

TEST_F(SettingsElementsTest, IniKeySettersKeepTheOtherDefault) {
  cSystemIniKey key;
  key.SetString("FreeStage", "a.stg4");
  key.m_nValue = 9;
  EXPECT_EQ(key.m_nKind, 1);
  key.SetInt("English", 1);
  EXPECT_EQ(key.m_nKind, 0);
  EXPECT_EQ(key.m_nValue, 1);
  EXPECT_EQ(key.m_Text, "a.stg4");
  key.SetString("X", "y");
  EXPECT_EQ(key.m_nValue, 1);
  // Kind and value, then name and text.
  EXPECT_EQ(Hex(Saved(key)), Hex(Bytes().i32(881).i32(2).i32(1).i32(1).i32(2).str("X").str("y").s));
}

TEST_F(SettingsElementsTest, StatusItemNumberFlagOfOldFiles) {
  cStatusItem item;
  // Version 203 stores three numbers and no number flag, so the flag comes out as 1. Version 204
  // stores it as the fourth, and that 0 must replace the 1 left by this load.
  ASSERT_EQ(LoadBytes(item, Bytes().i32(203).i32(3).i32(1).i32(1).i32(4).i32(1).str("HP").s), 1);
  EXPECT_EQ(item.m_bNumber, 1);
  EXPECT_EQ(item.m_nDigits, 4);
  EXPECT_EQ(item.m_Label, "HP");
  ASSERT_EQ(LoadBytes(item, Bytes().i32(204).i32(4).i32(1).i32(1).i32(4).i32(0).i32(1).str("HP").s), 1);
  EXPECT_EQ(item.m_bNumber, 0);
  item.m_nThreshold = 33;
  item.m_bPercent = 1;
  // Show, icon, digits, number, threshold, percent; the label.
  EXPECT_EQ(Hex(Saved(item)),
            Hex(Bytes().i32(881).i32(6).i32(1).i32(1).i32(4).i32(0).i32(33).i32(1).i32(1).str("HP").s));
}

TEST_F(SettingsElementsTest, RankingKindsCount) {
  cRankingSetting ranking;
  EXPECT_EQ(ranking.m_Kinds, cVector<char>(5, 0));
  ranking.m_Kinds = {1, 1, 1, 1, 1};
  ASSERT_EQ(LoadBytes(ranking, Bytes().i32(881).i32(1).i32(1).i32(0).i32(0).s), 1);
  EXPECT_EQ(ranking.m_bOn, 1);
  EXPECT_EQ(ranking.m_Kinds, cVector<char>(5, 1)) << "count 0 keeps the kinds";
  ASSERT_EQ(LoadBytes(ranking, Bytes().i32(881).i32(1).i32(1).i32(0).i32(-2).s), 1);
  EXPECT_EQ(ranking.m_Kinds, cVector<char>(5, 1)) << "so does a count below 0";
  ASSERT_EQ(LoadBytes(ranking, Bytes().i32(881).i32(1).i32(0).i32(0).i32(3).i8(0).i8(1).i8(0).s), 1);
  EXPECT_EQ(ranking.m_Kinds, (cVector<char>{0, 1, 0}));
  EXPECT_EQ(Hex(Saved(ranking)), Hex(Bytes().i32(881).i32(1).i32(0).i32(0).i32(3).i8(0).i8(1).i8(0).s));
  // Four kinds are announced but one byte follows, so the load fails.
  EXPECT_EQ(LoadBytes(ranking, Bytes().i32(881).i32(1).i32(0).i32(0).i32(4).i8(1).s), 0);
}

TEST_F(SettingsElementsTest, FontFaceTable) {
  EXPECT_EQ(g_FontFaceNames[0], "System");
  EXPECT_EQ(g_FontFaceNames[59], "ＭＳ ゴシック"_sj);
  EXPECT_EQ(g_FontFaceNames[60], "ＭＳ Ｐゴシック"_sj);
  EXPECT_EQ(g_FontFaceNames[100], "メイリオ"_sj);
  EXPECT_EQ(g_FontFaceNames[121], "Sydnie");
  EXPECT_EQ(g_FontFaceNames[122], "");
  // Half-width katakana stay single bytes.
  EXPECT_EQ(Hex(g_FontFaceNames[86]), "48 47 ba de bc af b8 45");
}

}  // namespace
