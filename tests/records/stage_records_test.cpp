/*
 * Checks the byte layout of background layers, eight-int records and text records, alone and in a
 * list. A test either builds a file image by hand with Bytes, loads it and looks at the members,
 * or saves a record and compares the bytes. The first int of an image is the data version, which
 * picks the layout the rest is read in. Members that an old layout lacks are not touched when a
 * single record loads, so their values before the load matter. Saves write version 881 even after
 * an older image was loaded.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "record_bytes.h"
#include "records/record_list.h"
#include "records/stage_records.h"

namespace {

// Lists of records move their elements when they grow.
static_assert(std::is_nothrow_move_constructible_v<cBackground>);

using StageRecords = RecordTest;

// The 12 after the version is the field count: six ints (24 bytes) and six doubles (48 bytes) make
// the 72 bytes of fields. The last int 1 counts the texts that follow, here the file name.
std::string DefaultBackground881() {
  return Bytes()
      .i32(881)
      .i32(12)
      .i32(1)    // visible
      .i32(0)    // fill
      .i32(16)   // fill colour
      .i32(0)    // layer
      .f64(0.1)  // ratio x
      .f64(0.1)  // ratio y
      .i32(0)
      .i32(0)
      .f64(0.0)  // auto speed x
      .f64(0.0)
      .f64(0.0)  // offset x
      .f64(0.0)
      .i32(1)
      .str("")
      .s;
}

TEST_F(StageRecords, DefaultBackgroundIsTwelveFieldsOfSeventyTwoBytesThenItsFile) {
  cBackground bg;
  std::string saved = Saved(bg);
  EXPECT_EQ(saved.size(), 4u + 4u + 72u + 4u + 4u);
  EXPECT_EQ(Hex(saved), Hex(DefaultBackground881()));
  // A loaded 881 layer reads every member back.
  bg.m_bVisible = 0;
  bg.m_dOffsetY = 3.5;
  bg.m_strFile = "bg\\sky.bmp";
  // back starts from the defaults (visible 1, offset 0.0, no file), so a member that the load
  // skipped would fail the checks below.
  cBackground back;
  ASSERT_EQ(LoadBytes(back, Saved(bg)), 1);
  EXPECT_EQ(back.m_bVisible, 0);
  EXPECT_EQ(back.m_dOffsetY, 3.5);
  EXPECT_EQ(back.m_strFile, "bg\\sky.bmp");
}

TEST_F(StageRecords, OldBackgroundsReadTheirLayoutAndKeepTheMembersTheyLack) {
  // Version 60: three ints, two discarded 4-byte values, the file.
  cBackground v60;
  // The count 5 takes in the two discarded values (-1 and -1); the 1 before the name is the text
  // count.
  ASSERT_EQ(LoadBytes(v60, Bytes().i32(60).i32(5).i32(1).i32(33).i32(1).i32(-1).i32(-1).i32(1).str("a.bmp").s), 1);
  EXPECT_EQ(v60.m_bFill, 1);
  EXPECT_EQ(v60.m_nFillColor, 33);
  EXPECT_EQ(v60.m_nLayer, 1);
  EXPECT_EQ(v60.m_bVisible, 1);
  EXPECT_EQ(v60.m_dRatioX, 0.1);
  EXPECT_EQ(v60.m_dRatioY, 0.1);
  EXPECT_EQ(v60.m_strFile, "a.bmp");
  // Saving writes the current form: 12 fields.
  std::string saved = Saved(v60);
  EXPECT_EQ(Hex(saved.substr(4, 4)), "0c 00 00 00");
  // The name of five characters adds six bytes to the four that an empty text takes.
  EXPECT_EQ(saved.size(), 4u + 4u + 72u + 4u + 4u + 6u);

  // Version 61: 3 ints, 2 doubles, 2 ints, then 2 discarded 4-byte values.
  cBackground v61;
  // Version 61 has no offset field, so this value must survive the load.
  v61.m_dOffsetX = 4.0;
  ASSERT_EQ(
      LoadBytes(v61,
                Bytes().i32(61).i32(9).i32(0).i32(5).i32(0).f64(2.0).f64(0.5).i32(1).i32(0).i32(7).i32(7).i32(0).s),
      1);
  EXPECT_EQ(v61.m_nFillColor, 5);
  EXPECT_EQ(v61.m_dRatioX, 2.0);
  EXPECT_EQ(v61.m_dRatioY, 0.5);
  EXPECT_EQ(v61.m_bAutoScrollX, 1);
  EXPECT_EQ(v61.m_dOffsetX, 4.0);
  // Auto scroll is on and the ratio is 2.0, yet no speed is derived: the record's own load does
  // not turn a ratio into a speed.
  EXPECT_EQ(v61.m_dAutoSpeedX, 0.0);
}

TEST_F(StageRecords, IntRecord8HoldsFiveIntsBefore125AndStringRecordOnlyItsText) {
  cIntRecord8 rule;
  rule.Set(1, 2, 3, 4, 5, 6, 7, 8);
  // The five old ints go to values 0, 4, 5, 6 and 7, not to the first five; values 1 to 3 keep the
  // 2, 3 and 4 set above.
  ASSERT_EQ(LoadBytes(rule, Bytes().i32(124).i32(5).i32(10).i32(50).i32(60).i32(70).i32(80).i32(0).s), 1);
  EXPECT_EQ(rule.m_nValue0, 10);
  EXPECT_EQ(rule.m_nValue1, 2);
  EXPECT_EQ(rule.m_nValue3, 4);
  EXPECT_EQ(rule.m_nValue4, 50);
  EXPECT_EQ(rule.m_nValue7, 80);
  EXPECT_EQ(Hex(Saved(rule)),
            Hex(Bytes().i32(881).i32(8).i32(10).i32(2).i32(3).i32(4).i32(50).i32(60).i32(70).i32(80).i32(0).s));
  cIntRecord8 copy;
  copy = rule;
  EXPECT_EQ(copy.m_nValue6, 70);

  cStringRecord text;
  text.m_strText = "hello";
  EXPECT_EQ(Hex(Saved(text)), Hex(Bytes().i32(881).i32(0).i32(1).str("hello").s));
  cStringRecord old;
  // The carriage return that ends the stored text is dropped on load.
  ASSERT_EQ(LoadBytes(old, Bytes().i32(3).i32(0).i32(1).str("x\r").s), 1);
  EXPECT_EQ(old.m_strText, "x");
}

TEST_F(StageRecords, BackgroundListsLoadOverDefaultLayersAndAssignWhole) {
  // Two version 60 layers: the members they lack come from the default layer.
  WriteNativeFile("layers.dat", Bytes()
                                    .i32(60)
                                    .i32(2)
                                    .i32(5)
                                    .i32(0)
                                    .i32(16)
                                    .i32(0)
                                    .i32(0)
                                    .i32(0)
                                    .i32(1)
                                    .str("")
                                    .i32(5)
                                    .i32(1)
                                    .i32(3)
                                    .i32(1)
                                    .i32(0)
                                    .i32(0)
                                    .i32(1)
                                    .str("b.bmp")
                                    .s);
  cVector<cBackground> layers(1);
  // A hidden layer already in the list: the load must start from a default layer rather than reuse
  // this one, so layer 0 ends up visible.
  layers[0].m_bVisible = 0;
  // Opening the file takes the version header, so the list load begins at the count 2; the layers
  // carry no version of their own.
  std::FILE* f = OpenLoadFile("layers.dat");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(LoadRecordList(layers, f), 1);
  CloseFile(f);
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0].m_bVisible, 1);
  EXPECT_EQ(layers[1].m_dRatioY, 0.1);
  EXPECT_EQ(layers[1].m_strFile, "b.bmp");

  cVector<cBackground> copy;
  AssignRecords(copy, layers);
  ASSERT_EQ(copy.size(), 2u);
  EXPECT_EQ(copy[1].m_nFillColor, 3);
  EXPECT_EQ(Saved(copy[1]), Saved(layers[1]));
}

}  // namespace
