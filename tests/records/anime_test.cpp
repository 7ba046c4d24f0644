/*
 * Checks how single animations and animation sets are saved and loaded, at the current file
 * version and at older ones. Old files are built byte by byte: Frame nests inside OldAnime, which
 * nests inside OldSet or a set written out by hand in the test. LoadBytes then reads them into a
 * record, and the fields show what came from the file, what kept its default and what was
 * migrated.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/sjis_literal.h"
#include "record_bytes.h"
#include "records/anime.h"

namespace {

using AnimationRecords = RecordTest;

// A frame at every version: three int32 fields, no string.
std::string Frame(int cell, int duration, int lock) {
  return Bytes().i32(3).i32(cell).i32(duration).i32(lock).i32(0).s;
}
// An animation of a version below 55 (no settings) with one frame.
std::string OldAnime(const std::string& name) { return Bytes().i32(0).i32(1).str(name).i32(1).raw(Frame(9, 2, 0)).s; }
// An animation set of a version below 119 with the given animations.
std::string OldSet(int count) {
  Bytes b;
  // The leading 2 counts the offsets stored, 3 and 5; the third offset is absent, so a load must
  // leave it alone.
  b.i32(2).i32(3).i32(5).i32(1).str("set").i32(count);
  for (int i = 0; i < count; ++i) b.raw(OldAnime("a" + std::to_string(i)));
  return b.s;
}

TEST_F(AnimationRecords, DefaultAnimationSavesItsSettingsAndOneFrame) {
  cAnime anime;
  EXPECT_EQ(Hex(Saved(anime)),
            "71 03 00 00 "                 // version
            "03 00 00 00 00 00 01 00 00 "  // three settings: int16 0, int8 1, int16 0
            "01 00 00 00 01 00 00 00 "     // the name ""
            "01 00 00 00 "                 // one frame
            "03 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00");

  anime.m_Frames.resize(3);
  anime.m_Frames[2].m_nCell = 7;
  anime.m_Frames[2].m_bLock = 1;
  const std::string bytes = Saved(anime);
  // Skips 4 bytes of version, 9 of settings and 8 of name block, which lands on the frame count at
  // offset 21.
  EXPECT_EQ(Hex(bytes.substr(4 + 9 + 8, 4)), "03 00 00 00");
  cAnime back;
  ASSERT_EQ(LoadBytes(back, bytes), 1);
  ASSERT_EQ(back.m_Frames.size(), 3u);
  EXPECT_EQ(back.m_Frames[1].m_nDuration, 1);
  EXPECT_EQ(back.m_Frames[2].m_nCell, 7);
  EXPECT_EQ(back.m_Frames[2].m_bLock, 1);
}

TEST_F(AnimationRecords, SettingsCameWithVersion55) {
  cAnime old;
  old.m_nSetting1 = 0;
  // OldAnime begins with a field count of 0, so the settings keep the values the record had before
  // the load.
  ASSERT_EQ(LoadBytes(old, Bytes().i32(54).raw(OldAnime("x")).s), 1);
  EXPECT_EQ(old.m_nSetting1, 0);
  EXPECT_EQ(old.m_bSetting2, 1);
  EXPECT_EQ(old.m_nSetting3, 0);
  EXPECT_EQ(old.m_strName, "x");
  ASSERT_EQ(old.m_Frames.size(), 1u);
  EXPECT_EQ(old.m_Frames[0].m_nCell, 9);

  cAnime v55;
  ASSERT_EQ(LoadBytes(v55, Bytes().i32(55).i32(3).i16(-2).i8(0).i16(300).i32(1).str("").i32(0).s), 1);
  EXPECT_EQ(v55.m_nSetting1, -2);
  EXPECT_EQ(v55.m_bSetting2, 0);
  EXPECT_EQ(v55.m_nSetting3, 300);
  EXPECT_TRUE(v55.m_Frames.empty());  // a count of 0 leaves no frame
}

// Up to version 127 a load ends with exactly four animations: 6 stored lose the last two, 2 stored
// gain two. Entries 2 and 3 get fixed names either way, while 0 and 1 keep theirs. From 128 the
// stored count stands, even 0.
TEST_F(AnimationRecords, OldSetsAreBroughtToFourAnimations) {
  const struct {
    int32_t version;
    int stored;
    size_t expected;
    bool renamed;
  } cases[] = {
      {100, 6, 4, true}, {118, 2, 4, true},  {125, 2, 4, true},
      {127, 5, 4, true}, {128, 0, 0, false}, {128, 6, 6, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " with " << c.stored);
    Bytes b;
    b.i32(c.version);
    if (c.version < 119) {
      b.raw(OldSet(c.stored));
    } else {
      // From 119 three offsets are stored (3, 5, 2). OldAnime still fits, because its field count
      // of 0 says that no settings follow.
      b.i32(3).i32(3).i32(5).i32(2).i32(1).str("set").i32(c.stored);
      for (int i = 0; i < c.stored; ++i) b.raw(OldAnime("a" + std::to_string(i)));
    }
    cAnimeSet set;
    set.m_nCellOffset3 = 0;
    ASSERT_EQ(LoadBytes(set, b.s), 1);
    EXPECT_EQ(set.m_nCellOffset1, 3);
    EXPECT_EQ(set.m_nCellOffset2, 5);
    EXPECT_EQ(set.m_nCellOffset3, c.version < 119 ? 0 : 2);
    ASSERT_EQ(set.m_Animes.size(), c.expected);
    // The version 128 rows stop here; with 0 stored there is no entry to index.
    if (!c.renamed) continue;
    EXPECT_EQ(set.m_Animes[0].m_strName, "a0");
    EXPECT_EQ(set.m_Animes[1].m_strName, "a1");
    EXPECT_EQ(set.m_Animes[2].m_strName, "飛行"_sj);
    EXPECT_EQ(set.m_Animes[3].m_strName, "飛行移動"_sj);
    if (c.stored == 2) {  // appended entries are default animations
      ASSERT_EQ(set.m_Animes[3].m_Frames.size(), 1u);
      EXPECT_EQ(set.m_Animes[3].m_Frames[0].m_nCell, 0);
      EXPECT_EQ(set.m_Animes[3].m_Frames[0].m_nDuration, 1);
    } else {
      EXPECT_EQ(set.m_Animes[3].m_Frames[0].m_nCell, 9);  // the stored fourth entry, renamed
    }
  }
}

TEST_F(AnimationRecords, DefaultSetSavesAndLoadsAsItself) {
  cAnimeSet set;
  const std::string bytes = Saved(set);
  // Eight int32 values make the 32 bytes: version, field count 3, offsets 4, 8 and 0, string
  // count, the length of the empty name, and 4 animations.
  EXPECT_EQ(Hex(bytes.substr(0, 32)),
            "71 03 00 00 03 00 00 00 04 00 00 00 08 00 00 00 00 00 00 00 01 00 00 00 01 00 00 00 04 00 00 00");
  cAnimeSet back;
  // Emptied and zeroed so that the values checked below can only come from the file.
  back.m_Animes.clear();
  back.m_nCellOffset1 = 0;
  ASSERT_EQ(LoadBytes(back, bytes), 1);
  EXPECT_EQ(back.m_nCellOffset1, 4);
  ASSERT_EQ(back.m_Animes.size(), 4u);
  EXPECT_EQ(back.m_Animes[0].m_strName, "立ち"_sj);
  EXPECT_EQ(back.m_Animes[1].m_strName, "立ち移動"_sj);
  EXPECT_EQ(Saved(back), bytes);
}

}  // namespace
