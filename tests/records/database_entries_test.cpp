/*
 * Checks the database entries for music, sounds, character bitmaps, pictures and swords: which
 * fields each version stored, what a field missing from the file defaults to, and the exact bytes
 * of a save. The entries share one form: a field count and its int32 values, then a string count
 * and the strings, each with a length that includes the closing zero byte. Swords add a list of
 * frames after that.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/sjis_literal.h"
#include "record_bytes.h"
#include "records/bgm.h"
#include "records/picture.h"
#include "records/sound_def.h"
#include "records/sword.h"

namespace {

using DatabaseEntries = RecordTest;

TEST_F(DatabaseEntries, VersionGatesOfTheNamedEntries) {
  {  // music: the volume came with 814
    cBgmDef v813;
    // One field, the extra value 4, then two strings. The volume is not in the file and stays at
    // its default of 100.
    ASSERT_EQ(LoadBytes(v813, Bytes().i32(813).i32(1).i32(4).i32(2).str("曲"_sj).str("a.mid").s), 1);
    EXPECT_EQ(v813.m_nVolume, 100);
    EXPECT_EQ(v813.m_nExtra, 4);
    EXPECT_EQ(v813.m_strFile, "a.mid");
    cBgmDef v814;
    ASSERT_EQ(LoadBytes(v814, Bytes().i32(814).i32(2).i32(4).i32(70).i32(2).str("").str("b.ogg").s), 1);
    EXPECT_EQ(v814.m_nVolume, 70);
    cBgmDef v150;
    ASSERT_EQ(LoadBytes(v150, Bytes().i32(150).i32(0).i32(2).str("").str("c.mid").s), 1);
    EXPECT_EQ(v150.m_strFile, "c.mid");
  }
  {  // sounds: the extra value is read from 151 and cleared below 153
    const std::string entry = Bytes().i32(1).i32(5).i32(2).str("音"_sj).str("se.wav").s;
    // Both loads read the same entry bytes, so only the version can explain why 5 is cleared in
    // one and kept in the other.
    cSoundDef v152, v153;
    ASSERT_EQ(LoadBytes(v152, Bytes().i32(152).raw(entry).s), 1);
    ASSERT_EQ(LoadBytes(v153, Bytes().i32(153).raw(entry).s), 1);
    EXPECT_EQ(v152.m_nExtra, 0);
    EXPECT_EQ(v153.m_nExtra, 5);
    EXPECT_EQ(v153.m_strFile, "se.wav");
  }
  {  // chara bitmaps: extra value from 152, cell settings from 172
    cBmpCharaExc v151;
    ASSERT_EQ(LoadBytes(v151, Bytes().i32(151).i32(0).i32(2).str("").str("c.bmp").s), 1);
    EXPECT_EQ(v151.m_strImage, "c.bmp");
    // The 9 is present in the file and has to be read past, yet it ends as 0; at 171 the stored 3
    // is kept.
    cBmpCharaExc v152;
    ASSERT_EQ(LoadBytes(v152, Bytes().i32(152).i32(1).i32(9).i32(2).str("").str("c.bmp").s), 1);
    EXPECT_EQ(v152.m_nExtra, 0);
    cBmpCharaExc v171;
    ASSERT_EQ(LoadBytes(v171, Bytes().i32(171).i32(1).i32(3).i32(2).str("").str("d.bmp").s), 1);
    EXPECT_EQ(v171.m_nExtra, 3);
    // Not stored before 172, so these are the defaults.
    EXPECT_EQ(v171.m_bWideCells, 0);
    EXPECT_EQ(v171.m_nCellUnits, 2);
    cBmpCharaExc v172;
    ASSERT_EQ(LoadBytes(v172, Bytes().i32(172).i32(3).i32(3).i32(1).i32(4).i32(2).str("").str("d.bmp").s), 1);
    EXPECT_EQ(v172.m_nExtra, 3);
    EXPECT_EQ(v172.m_bWideCells, 1);
    EXPECT_EQ(v172.m_nCellUnits, 4);
    // A version 150 chara bitmap with a field is refused: it holds none.
    cBmpCharaExc refused;
    EXPECT_EQ(LoadBytes(refused, Bytes().i32(150).i32(1).i32(3).i32(2).str("").str("").s), 0);
  }
  {  // pictures
    cPictureDef picture;
    ASSERT_EQ(LoadBytes(picture, Bytes().i32(881).i32(1).i32(2).i32(2).str("絵"_sj).str("p.bmp").s), 1);
    EXPECT_EQ(picture.m_nExtra, 2);
    EXPECT_EQ(picture.m_strImage, "p.bmp");
  }
}

TEST_F(DatabaseEntries, SavedLayouts) {
  cBgmDef bgm;
  // 0x64 is the default volume of 100. Each empty string takes a length of 1 and a single zero
  // byte is its only content.
  EXPECT_EQ(Hex(Saved(bgm)), "71 03 00 00 02 00 00 00 00 00 00 00 64 00 00 00 02 00 00 00 01 00 00 00 01 00 00 00");
  cBmpCharaExc bmp;
  EXPECT_EQ(Hex(Saved(bmp)),
            "71 03 00 00 03 00 00 00 00 00 00 00 00 00 00 00 02 00 00 00 02 00 00 00 01 00 00 00 01 00 00 00");
  cSoundDef sound;
  sound.m_strName = "a";
  sound.m_strFile = "b";
  sound.m_nExtra = 1;
  EXPECT_EQ(Hex(Saved(sound)), "71 03 00 00 01 00 00 00 01 00 00 00 02 00 00 00 02 00 00 00 61 00 02 00 00 00 62 00");
}

TEST_F(DatabaseEntries, SwordFramesAndTheirFlipFlags) {
  cSwordType sword;
  const std::string bytes = Saved(sword);
  // The frame starts at 0a, its count of ten fields. The third is the horizontal flip, 1 by
  // default, and the tenth the duration, also 1; the last int32 is a string count of 0.
  EXPECT_EQ(Hex(bytes),
            "71 03 00 00 01 00 00 00 00 00 00 00 03 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 "
            "01 00 00 00 "
            "0a 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
            "00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00");
  cSwordType back;
  // Emptied so that the single frame must come from the file.
  back.m_Frames.clear();
  ASSERT_EQ(LoadBytes(back, bytes), 1);
  ASSERT_EQ(back.m_Frames.size(), 1u);
  EXPECT_EQ(back.m_Frames[0].m_bFlipX, 1);
  EXPECT_EQ(back.m_Frames[0].m_nDuration, 1);

  // Version 137: eight fields per frame; the flip flags keep their defaults.
  Bytes old;
  old.i32(137).i32(0).i32(3).str("剣"_sj).str("l.bmp").str("r.bmp").i32(2);
  for (int f = 0; f < 2; ++f) {
    old.i32(8);
    // The second frame holds 11 to 18. Without the two flip flags the position is the third value,
    // 13, and the duration the eighth, 18.
    for (int v = 1; v <= 8; ++v) old.i32(v + 10 * f);
    old.i32(0);
  }
  cSwordType v137;
  ASSERT_EQ(LoadBytes(v137, old.s), 1);
  ASSERT_EQ(v137.m_Frames.size(), 2u);
  const cSwordTypeSub& frame = v137.m_Frames[1];
  EXPECT_EQ(frame.m_nOffsetX, 11);
  EXPECT_EQ(frame.m_nOffsetY, 12);
  EXPECT_EQ(frame.m_bFlipX, 1);
  EXPECT_EQ(frame.m_bFlipY, 0);
  EXPECT_EQ(frame.m_nPosition, 13);
  EXPECT_EQ(frame.m_nDuration, 18);
  EXPECT_EQ(v137.m_strImageRight, "r.bmp");
}

}  // namespace
