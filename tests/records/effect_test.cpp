/*
 * Checks the loading and saving of effect records and the constant tables that describe effect
 * kinds. Chara and screen effects have the same entry form, a kind with five parameters and a
 * name, but get different replacement values when they come from old files. The larger cEffectDef
 * adds a cell size, an image and a list of frames, and its extra value depends on the data
 * version. Expected bytes are written out as hex where the exact saved form matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/sjis_literal.h"
#include "record_bytes.h"
#include "records/effect_def.h"
#include "records/effect_forms.h"

namespace {

using EffectRecords = RecordTest;

// Taking the array by reference makes the compiler reject a list that does not have five
// parameters. The unnamed namespace keeps this function apart from the KindEntry in
// database_test.cpp.
std::string KindEntry(int kind, const int (&p)[5]) {
  Bytes b;
  b.i32(2).i32(kind);
  for (int v : p) b.i32(v);
  return b.i32(1).str("e").s;
}

TEST_F(EffectRecords, OldFilesGetTheThicknessDefaultsOfTheKindTable) {
  const struct {
    bool screen;
    int32_t version;
    int kind;
    int in[5];
    int out[5];
  } cases[] = {
      {false, 510, 4, {10, 0, 32, 2, 0}, {10, 0, 32, 2, 2}}, {false, 511, 4, {10, 0, 32, 2, 0}, {10, 0, 32, 2, 0}},
      {false, 300, 5, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 2}},     {false, 300, 10, {1, 2, 3, 4, 5}, {1, 2, 3, 2, 5}},
      {false, 300, 6, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},     {true, 300, 6, {1, 2, 3, 4, 0}, {1, 2, 3, 4, 8}},
      {true, 300, 7, {1, 2, 3, 4, 0}, {1, 2, 3, 4, 10}},     {true, 300, 8, {1, 2, 3, 4, 0}, {1, 2, 3, 4, 0}},
      {true, 510, 10, {1, 2, 3, 0, 0}, {1, 2, 3, 8, 0}},     {true, 881, 10, {1, 2, 3, 0, 0}, {1, 2, 3, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.screen ? "screen" : "chara") << " v" << c.version << " kind " << c.kind);
    const std::string bytes = Bytes().i32(c.version).raw(KindEntry(c.kind, c.in)).s;
    // Points into whichever record was loaded, so one loop can check both types. Both records are
    // declared outside the branch because the pointer is used after it.
    int32_t* params;
    int32_t kind;
    cCharaEffectDef chara;
    cScrEffectDef screen;
    if (c.screen) {
      ASSERT_EQ(LoadBytes(screen, bytes), 1);
      params = screen.m_Params;
      kind = screen.m_nKind;
    } else {
      ASSERT_EQ(LoadBytes(chara, bytes), 1);
      params = chara.m_Params;
      kind = chara.m_nKind;
    }
    EXPECT_EQ(kind, c.kind);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(params[i], c.out[i]) << "parameter " << i + 1;
  }
}

TEST_F(EffectRecords, KindEntriesSaveAsKindParametersAndName) {
  cCharaEffectDef def;
  EXPECT_EQ(def.m_nKind, 1);
  def.m_Params[4] = -1;
  // 71 03 00 00 is 0x371, the version 881. Then come the field count 2, kind 1, five parameters
  // ending in -1 as ff ff ff ff, the string count 1, and an empty string, which is just a 1 with
  // no bytes after it.
  EXPECT_EQ(Hex(Saved(def)),
            "71 03 00 00 02 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ff ff ff ff "
            "01 00 00 00 01 00 00 00");
}

TEST_F(EffectRecords, EffectExtraValueCameWith151AndIsClearedBelow153) {
  // Version 150: three fields (no extra value), the name, the image, frames.
  cEffectDef old;
  // Starts at 9 so that the 0 checked after loading must have been set by the load, as version 150
  // has no such field.
  old.m_nExtra = 9;
  ASSERT_EQ(LoadBytes(old, Bytes()
                               .i32(150)
                               .i32(3)
                               .i32(16)
                               .i32(24)
                               .i32(1)
                               .i32(2)
                               .str("光"_sj)
                               .str("e.bmp")
                               .i32(2)
                               .i32(2)
                               .i32(3)
                               .i32(4)
                               .i32(0)
                               .i32(2)
                               .i32(5)
                               .i32(6)
                               .i32(0)
                               .s),
            1);
  EXPECT_EQ(old.m_nExtra, 0);
  EXPECT_EQ(old.m_nCellWidth, 16);
  EXPECT_EQ(old.m_nCellHeight, 24);
  EXPECT_EQ(old.m_bScalable, 1);
  EXPECT_EQ(old.m_strImage, "e.bmp");
  ASSERT_EQ(old.m_Frames.size(), 2u);
  // A frame is its own small record: the field count 2, the cell, the duration and a string count
  // of 0. Reading cell 5 and duration 6 shows that the first frame was passed over completely.
  EXPECT_EQ(old.m_Frames[1].m_nCell, 5);
  EXPECT_EQ(old.m_Frames[1].m_nDuration, 6);

  // The same bytes are loaded as 152 and as 153, so the version alone decides whether the stored
  // 77 is cleared or kept.
  const std::string v152 = Bytes().i32(4).i32(77).i32(8).i32(8).i32(0).i32(2).str("").str("").i32(0).s;
  cEffectDef cleared;
  ASSERT_EQ(LoadBytes(cleared, Bytes().i32(152).raw(v152).s), 1);
  EXPECT_EQ(cleared.m_nExtra, 0);
  EXPECT_EQ(cleared.m_nCellWidth, 8);
  // A new effect has one frame, and a stored frame count of 0 removes it. The lists in the
  // database files behave differently, where a count of 0 keeps the defaults.
  EXPECT_TRUE(cleared.m_Frames.empty());
  cEffectDef kept;
  ASSERT_EQ(LoadBytes(kept, Bytes().i32(153).raw(v152).s), 1);
  EXPECT_EQ(kept.m_nExtra, 77);
}

TEST_F(EffectRecords, DefaultEffectSavesAndLoadsAsItself) {
  cEffectDef def;
  const std::string bytes = Saved(def);
  // After the version come four fields (extra 0, width 32, height 32, not scalable), two empty
  // strings and one frame with cell 0 and duration 1.
  EXPECT_EQ(Hex(bytes),
            "71 03 00 00 04 00 00 00 00 00 00 00 20 00 00 00 20 00 00 00 00 00 00 00 "
            "02 00 00 00 01 00 00 00 01 00 00 00 "
            "01 00 00 00 02 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00");
  cEffectDef back;
  // Moves the record away from its defaults first; otherwise a load that did nothing would pass.
  back.m_nCellWidth = 5;
  back.m_Frames.clear();
  ASSERT_EQ(LoadBytes(back, bytes), 1);
  EXPECT_EQ(back.m_nCellWidth, 32);
  ASSERT_EQ(back.m_Frames.size(), 1u);
  EXPECT_EQ(back.m_Frames[0].m_nDuration, 1);
}

TEST_F(EffectRecords, KindTablesHoldTheDefaultsTheMigrationsUse) {
  EXPECT_STREQ(CharaEffectKinds[0].label, "");
  EXPECT_STREQ(CharaEffectKinds[4].label, "波（横）"_sj);
  EXPECT_STREQ(CharaEffectKinds[16].label, "ぼかし"_sj);
  EXPECT_EQ(CharaEffectKinds[4].params[4].label, "波の粗さ(dot)"_sj);
  EXPECT_EQ(CharaEffectKinds[12].params[3].minimum, -16);
  EXPECT_EQ(CharaEffectKinds[14].params[1].defaultValue, 9999);
  EXPECT_EQ(CharaEffectKinds[6].params[2].label, "");
  EXPECT_STREQ(ScreenEffectKinds[13].label, "モザイク"_sj);
  EXPECT_EQ(ScreenEffectKinds[11].params[2].maximum, 6400);
  EXPECT_EQ(ScreenEffectKinds[1].params[3].defaultValue, 640);
  for (const auto& kind : CharaEffectKinds) {
    // A kind without a label, such as entry 0, is not held to the rule that the first parameter is
    // the running time.
    if (*kind.label) {
      EXPECT_EQ(kind.params[0].label, "実行時間(1/10s)"_sj);
    }
  }
}

// Every kind has its speed note, the scene renderer's line first and the
// page renderer's after a line break.
TEST_F(EffectRecords, KindTablesHoldTheSpeedNotes) {
  EXPECT_STREQ(CharaEffectSpeedNotes[8],
               "Direct3D有効時：回転Aと回転Bは同じ\nDirect3D無効時：やや遅い。巨大キャラには描画精度重視"_sj);
  // Kind 1 has nothing to say but still carries both headings, whereas entry 0 is an empty string
  // without them.
  EXPECT_STREQ(CharaEffectSpeedNotes[1], "Direct3D有効時：\nDirect3D無効時："_sj);
  EXPECT_STREQ(CharaEffectSpeedNotes[16],
               "Direct3D有効時：やや遅い\nDirect3D無効時：画面が16bit色以上でのみ有効。遅い"_sj);
  EXPECT_STREQ(ScreenEffectSpeedNotes[12], "Direct3D有効時：遅過ぎ\nDirect3D無効時：遅過ぎ"_sj);
  EXPECT_STREQ(ScreenEffectSpeedNotes[13], "Direct3D有効時：遅過ぎ\nDirect3D無効時：画面が16bit色以上だと遅過ぎ"_sj);
  EXPECT_STREQ(CharaEffectSpeedNotes[0], "");
  EXPECT_STREQ(ScreenEffectSpeedNotes[0], "");
}

}  // namespace
