/*
 * Writes small hand-made database files, loads them through cDatabase and checks which lists
 * change, which keep their defaults and what the message box says. A test first writes ten files
 * without entries, replaces the ones it is about, calls Load and then looks at the lists. The
 * fixture makes the folders and discards boxes shown earlier, so that ShownText reports only what
 * the test caused. Several tests rely on the files being read in the order of kFileNames: a
 * failure leaves earlier lists loaded and later ones untouched.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/sjis_literal.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "record_bytes.h"
#include "records/database.h"

namespace {

// The bytes that an entry's Save writes.
template <class T>
std::string EntryBytes(const T& entry) {
  // Works on a copy so that a const entry can be given to a Save that is not const.
  T copy = entry;
  std::FILE* f = std::tmpfile();
  copy.Save(f);
  // The position after writing is the length, so it has to be taken before rewind sets it back to
  // 0.
  long n = std::ftell(f);
  std::rewind(f);
  std::string bytes(static_cast<size_t>(n), '\0');
  EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
  std::fclose(f);
  return bytes;
}

// Compares entries by their saved bytes, so the entry types need no equality operator, but a field
// that Save leaves out is not compared. A size mismatch ends only this helper; the calling test
// goes on with its next list.
template <class T>
void ExpectSameList(const cVector<T>& a, const cVector<T>& b, const char* name) {
  ASSERT_EQ(a.size(), b.size()) << name;
  for (size_t i = 0; i < a.size(); ++i)
    EXPECT_EQ(Hex(EntryBytes(a[i])), Hex(EntryBytes(b[i]))) << name << " entry " << i;
}

// The index is the list number that WriteList takes, for example 5 for CharaEffect and 8 for
// Sound.
const char* const kFileNames[10] = {"AnimeSet",    "Anime",     "Bmp_CharaExc", "SwordType", "Effect",
                                    "CharaEffect", "ScrEffect", "Picture",      "Sound",     "Bgm"};

class DatabaseLoad : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    ASSERT_TRUE(platform::MakeFolder("data"));
    ASSERT_TRUE(platform::MakeFolder("data\\database"));
    // Boxes left from before the test would otherwise show up in ShownText, which some tests
    // expect to be empty.
    platform::TakeShownBoxes();
  }
  // A file of list i: header, then the given body (count and entries).
  static void WriteList(int i, const std::string& body, int32_t version = 881) {
    // The body is written as given, so a test can pass a count that does not match its entries, or
    // no count at all.
    WriteNativeFile(std::string("data/database/") + kFileNames[i] + ".dat", Bytes().i32(version).raw(body).s);
  }
  static void WriteAllEmpty() {
    for (int i = 0; i < 10; ++i) WriteList(i, Bytes().i32(0).s);
  }
  static std::string ShownText() {
    auto shown = platform::TakeShownBoxes();
    return shown.empty() ? std::string() : shown.back().text;
  }

  cDatabase db_;
};

// A sound entry at 881: extra, name, file.
std::string SoundEntry(const std::string& name) { return Bytes().i32(1).i32(0).i32(2).str(name).str("x.wav").s; }
// A chara or screen effect entry: kind and five parameters, name.
std::string KindEntry(int kind, int p4 = 0) {
  // The leading 2 counts the fields, with the five parameters taken together as one; the later 1
  // counts the strings. p4 ends up in m_Params[3].
  return Bytes().i32(2).i32(kind).i32(10).i32(0).i32(32).i32(p4).i32(0).i32(1).str("").s;
}
// A sword at the given version without frames.
std::string SwordEntry(int32_t version) {
  Bytes b;
  // The integer field exists only from version 151, so the field count is 1 followed by a value,
  // or 0 followed by nothing. The three strings and the frame count of 0 are the same in both
  // forms.
  if (version >= 151)
    b.i32(1).i32(0);
  else
    b.i32(0);
  return b.i32(3).str("").str("").str("").i32(0).s;
}

TEST_F(DatabaseLoad, FilesWithoutEntriesGiveTheDefaultLists) {
  WriteAllEmpty();
  // A count of 0 does not empty a list: the load succeeds and the default entries stay.
  ASSERT_EQ(db_.Load(), 1);

  const cDatabase defaults;
  ExpectSameList(db_.m_AnimeSets, defaults.m_AnimeSets, "AnimeSet");
  ExpectSameList(db_.m_Animes, defaults.m_Animes, "Anime");
  ExpectSameList(db_.m_BmpCharaExcs, defaults.m_BmpCharaExcs, "Bmp_CharaExc");
  ExpectSameList(db_.m_SwordTypes, defaults.m_SwordTypes, "SwordType");
  ExpectSameList(db_.m_Effects, defaults.m_Effects, "Effect");
  ExpectSameList(db_.m_Pictures, defaults.m_Pictures, "Picture");
  ExpectSameList(db_.m_Sounds, defaults.m_Sounds, "Sound");
  ExpectSameList(db_.m_Bgms, defaults.m_Bgms, "Bgm");
  // The effect lists are the defaults but for the kind of entry 0.
  ASSERT_EQ(db_.m_CharaEffects.size(), 2u);
  ASSERT_EQ(db_.m_ScrEffects.size(), 2u);
  // A new cDatabase has kind 1 here, as checked further down, so the 0 comes from Load.
  EXPECT_EQ(db_.m_CharaEffects[0].m_nKind, 0);
  EXPECT_EQ(db_.m_CharaEffects[1].m_nKind, 1);
  EXPECT_EQ(db_.m_ScrEffects[0].m_nKind, 0);
  EXPECT_EQ(db_.m_ScrEffects[1].m_nKind, 1);
  EXPECT_TRUE(db_.m_CharaEffectsRev.empty());
  EXPECT_TRUE(ShownText().empty());

  // The defaults themselves, as a project without entries sees them.
  EXPECT_EQ(defaults.m_AnimeSets.size(), 1u);
  EXPECT_EQ(defaults.m_AnimeSets[0].m_nCellOffset1, 4);
  EXPECT_EQ(defaults.m_AnimeSets[0].m_nCellOffset2, 8);
  ASSERT_EQ(defaults.m_AnimeSets[0].m_Animes.size(), 4u);
  EXPECT_EQ(defaults.m_AnimeSets[0].m_Animes[3].m_strName, "飛行移動"_sj);
  ASSERT_EQ(defaults.m_Animes.size(), 2u);
  EXPECT_EQ(defaults.m_Animes[0].m_strName, "なし"_sj);
  EXPECT_EQ(defaults.m_Animes[1].m_strName, "アクションA"_sj);
  EXPECT_EQ(defaults.m_BmpCharaExcs.size(), 2u);
  ASSERT_EQ(defaults.m_SwordTypes.size(), 1u);
  EXPECT_EQ(defaults.m_SwordTypes[0].m_Frames[0].m_nDuration, 1);
  EXPECT_EQ(defaults.m_Effects.size(), 2u);
  EXPECT_EQ(defaults.m_Effects[1].m_nCellWidth, 32);
  EXPECT_EQ(defaults.m_CharaEffects[0].m_nKind, 1);
  EXPECT_EQ(defaults.m_Pictures.size(), 2u);
  EXPECT_EQ(defaults.m_Sounds.size(), 2u);
  ASSERT_EQ(defaults.m_Bgms.size(), 2u);
  EXPECT_EQ(defaults.m_Bgms[1].m_nVolume, 100);
}

TEST_F(DatabaseLoad, EntryZeroOfTheEffectListsHasNoEffect) {
  WriteAllEmpty();
  // Entries 0 and 1 are written alike, so the different kinds after loading show that only the
  // position decides which one is cleared.
  WriteList(5, Bytes().i32(3).raw(KindEntry(5)).raw(KindEntry(5)).raw(KindEntry(7)).s);
  WriteList(6, Bytes().i32(1).raw(KindEntry(9)).s);
  ASSERT_EQ(db_.Load(), 1);
  ASSERT_EQ(db_.m_CharaEffects.size(), 3u);
  EXPECT_EQ(db_.m_CharaEffects[0].m_nKind, 0);
  EXPECT_EQ(db_.m_CharaEffects[0].m_Params[2], 32);  // only the kind changes
  EXPECT_EQ(db_.m_CharaEffects[1].m_nKind, 5);
  EXPECT_EQ(db_.m_CharaEffects[2].m_nKind, 7);
  ASSERT_EQ(db_.m_ScrEffects.size(), 1u);
  EXPECT_EQ(db_.m_ScrEffects[0].m_nKind, 0);
}

TEST_F(DatabaseLoad, MissingFileStopsTheLoadAndIsNamed) {
  WriteAllEmpty();
  WriteList(1, Bytes().i32(1).raw(Bytes().i32(3).i16(0).i8(1).i16(0).i32(1).str("走る"_sj).i32(0).s).s);
  std::remove("data/database/Picture.dat");
  // Sound.dat would load fine, but is never opened.
  WriteList(8, Bytes().i32(1).raw(SoundEntry("loaded")).s);

  EXPECT_EQ(db_.Load(), 0);
  EXPECT_EQ(ShownText(), "data/database/Picture.dat の読み込みに失敗しました！\n(not found)"_sj);
  // The failing file is named in the report log as well as in the box.
  EXPECT_NE(ReportLog().find("data/database/Picture.dat"), std::string::npos);
  ASSERT_EQ(db_.m_Animes.size(), 1u);  // loaded before the failure
  EXPECT_EQ(db_.m_Animes[0].m_strName, "走る"_sj);
  ASSERT_EQ(db_.m_Sounds.size(), 2u);  // still the defaults
  EXPECT_EQ(db_.m_Sounds[0].m_strName, "");
  EXPECT_EQ(db_.m_CharaEffects[0].m_nKind, 1);  // the last step did not run
}

TEST_F(DatabaseLoad, NewerFileGetsTheHigherVersionWording) {
  WriteAllEmpty();
  // The file has no entries and is only one version too new, so nothing but the version can make
  // the load fail.
  WriteList(1, Bytes().i32(0).s, 882);
  EXPECT_EQ(db_.Load(), 0);
  // Adjacent literals are joined before the suffix applies, so the last piece is converted too
  // although it carries no _sj.
  EXPECT_EQ(ShownText(),
            "data/database/Anime.dat の読み込みに失敗しました！\n"_sj
            "実行ファイル(.exe)より上位のバージョンのファイルは使用できません。\n"_sj
            "(data version 882 is newer than this program's 881)");
}

TEST_F(DatabaseLoad, ShortOrCorruptFileFailsAndKeepsItsList) {
  struct Case {
    const char* what;
    std::string body;
    const char* why;  // as the box gives it under its text
  };
  // Offsets count from the start of the file, with the version at 0, the count at 4 and the first
  // entry at 8. A whole SoundEntry("a") takes 28 bytes, so the second of three promised entries
  // would begin at 36. Cutting the entry to 15 bytes leaves 3 of the 4 bytes of the length at
  // offset 20.
  const Case cases[] = {
      {"count beyond the bytes", Bytes().i32(3).raw(SoundEntry("a")).s, "ends early (4 bytes wanted at offset 36)"},
      {"entry cut short", Bytes().i32(1).raw(SoundEntry("abc").substr(0, 15)).s,
       "ends early (4 bytes wanted at offset 20)"},
      {"absurd count", Bytes().i32(0x7fffffff).s, "entry count 2147483647 needs more than the 0 bytes left"},
      {"no count", "", "ends early (4 bytes wanted at offset 4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cDatabase db;
    WriteAllEmpty();
    WriteList(8, c.body);
    // One valid entry would shrink the list to one, so finding two afterwards proves that Bgm.dat
    // was not read.
    WriteList(9, Bytes().i32(1).raw(Bytes().i32(2).i32(0).i32(50).i32(2).str("曲"_sj).str("a.mid").s).s);
    EXPECT_EQ(db.Load(), 0);
    EXPECT_EQ(ShownText(), std::string("data/database/Sound.dat の読み込みに失敗しました！\n("_sj) + c.why + ")");
    ASSERT_EQ(db.m_Sounds.size(), 2u);
    // In the first case the entry named "a" was complete in the file, yet the list does not show
    // it: a list is not left half loaded.
    EXPECT_EQ(db.m_Sounds[0].m_strName, "");
    EXPECT_EQ(db.m_Bgms.size(), 2u);  // never opened
  }
}

TEST_F(DatabaseLoad, OldSwordFilesHoldAtMost128Swords) {
  // 130 swords are written at either side of the limit: 827 still cuts them to 128, while 828
  // keeps 130. Version 150 also covers the entry form without the integer field.
  const struct {
    int32_t version;
    size_t expected;
  } cases[] = {{827, 128}, {828, 130}, {150, 128}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    cDatabase db;
    WriteAllEmpty();
    Bytes body;
    body.i32(130);
    for (int i = 0; i < 130; ++i) body.raw(SwordEntry(c.version));
    WriteList(3, body.s, c.version);
    ASSERT_EQ(db.Load(), 1);
    EXPECT_EQ(db.m_SwordTypes.size(), c.expected);
  }
}

TEST_F(DatabaseLoad, ListsAreResizedWithoutBeingEmptied) {
  // Entries 0 and 1 start from what the list held, new ones from the default
  // element: a version 813 Bgm file does not hold the volume.
  WriteAllEmpty();
  Bytes bgms;
  bgms.i32(5);
  for (int i = 0; i < 5; ++i) bgms.i32(1).i32(7).i32(2).str("").str("song.mid");
  WriteList(9, bgms.s, 813);
  // Set before Load, because the point is that these values survive it: the file has no volume to
  // replace them.
  db_.m_Bgms[0].m_nVolume = 40;
  db_.m_Bgms[1].m_nVolume = 60;
  ASSERT_EQ(db_.Load(), 1);
  ASSERT_EQ(db_.m_Bgms.size(), 5u);
  const int volumes[] = {40, 60, 100, 100, 100};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(db_.m_Bgms[i].m_nVolume, volumes[i]) << i;
    EXPECT_EQ(db_.m_Bgms[i].m_strFile, "song.mid");
    EXPECT_EQ(db_.m_Bgms[i].m_nExtra, 7);  // kept from 153 on
  }

  // One entry over two leaves one; a negative count keeps the list.
  cDatabase db;
  // WriteAllEmpty is not called again, so this second database also reads the Bgm file with five
  // entries written above.
  WriteList(8, Bytes().i32(1).raw(SoundEntry("one")).s);
  WriteList(7, Bytes().i32(-3).s);
  ASSERT_EQ(db.Load(), 1);
  ASSERT_EQ(db.m_Sounds.size(), 1u);
  EXPECT_EQ(db.m_Sounds[0].m_strName, "one");
  EXPECT_EQ(db.m_Pictures.size(), 2u);
}

TEST_F(DatabaseLoad, ReversedCopiesFollowTheLoadedLists) {
  WriteAllEmpty();
  WriteList(5, Bytes().i32(3).raw(KindEntry(2)).raw(KindEntry(3)).raw(KindEntry(4, 6)).s);
  ASSERT_EQ(db_.Load(), 1);
  // A wrong size beforehand shows that the copy takes its size from the loaded list and does not
  // just fill what is there.
  db_.m_CharaEffectsRev.resize(7);
  db_.CopyReversedLists();
  ASSERT_EQ(db_.m_CharaEffectsRev.size(), 3u);
  EXPECT_EQ(db_.m_CharaEffectsRev[0].m_nKind, 0);
  EXPECT_EQ(db_.m_CharaEffectsRev[2].m_nKind, 4);
  EXPECT_EQ(db_.m_CharaEffectsRev[2].m_Params[3], 6);
  // ScrEffect.dat had no entries, so the copy has the two defaults, with the kind of entry 0
  // already cleared by Load.
  ASSERT_EQ(db_.m_ScrEffectsRev.size(), 2u);
  EXPECT_EQ(db_.m_ScrEffectsRev[0].m_nKind, 0);
}

}  // namespace
