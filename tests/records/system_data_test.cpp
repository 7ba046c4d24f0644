/*
 * Exercises the game settings record from its constructor's values through validating, saving and
 * loading. Saved turns settings into file bytes, SettingsFile and Bytes build such bytes by hand,
 * and LoadBytes gives 1 for a file taken and 0 for one refused. Round trips are judged by
 * comparing saved bytes, so a value that isn't written to the file goes unseen there. Screen music
 * is checked against the shared song list in g_Database, which must therefore have its size before
 * a load or save. The last tests use the start-up load and the global settings.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "foundation/sjis_literal.h"
#include "platform/msgbox.h"
#include "record_bytes.h"
#include "records/cmd.h"
#include "records/database.h"
#include "records/record.h"
#include "records/settings_elements.h"
#include "records/system_data.h"
#include "settings_bytes.h"

namespace {

// Puts the shared song list back after each test, because a test here resizes and clears it and a
// later load would check its screen music against the wrong count.
class SystemDataTest : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    bgms_ = g_Database.m_Bgms;
    // Discards boxes shown before the test, so that a test expecting exactly one box counts its
    // own.
    platform::TakeShownBoxes();
  }
  void TearDown() override {
    g_Database.m_Bgms = bgms_;
    RecordTest::TearDown();
  }
  cVector<cBgmDef> bgms_;
};

// ---- Defaults ----------------------------------------------------------------

// The indices of a flag list that are set.
std::vector<int> SetAt(const cVector<char>& flags) {
  std::vector<int> set;
  for (size_t i = 0; i < flags.size(); ++i)
    if (flags[i]) set.push_back(static_cast<int>(i));
  return set;
}

// Comparing the labels as one vector checks their order and number together, without indexing a
// menu that is too short.
template <typename Entry>
std::vector<std::string> Labels(const cVector<Entry>& entries) {
  std::vector<std::string> labels;
  for (const Entry& e : entries) labels.push_back(e.m_Label);
  return labels;
}

// The settings a new game starts with, as the screens read them: every
// registered field not named here is 0 (no compatibility switch keeps an
// earlier rule), and the lists have the entries the screens index.
TEST_F(SystemDataTest, NewSettingsStartWithTheGamesDefaults) {
  const cSystemData s;
  struct Value {
    const char* name;
    int32_t value, expected;
  };
  const Value notZero[] = {
      {"extra life score", s.m_nExtraLifeScore, 100},
      {"font face", s.m_nFontFace, 60},
      {"stage count", s.m_nStageCount, 40},
      {"palette animation step", s.m_nPaletteAnimStep, 16},
      {"DirectDraw depth (8 bits)", s.m_nDDDepth, 2},
      {"pause hides the stage", s.m_bPauseHidesStage, 1},
      {"replay keys", s.m_bReplayKeys, 1},
      {"centred title menu", s.m_bCenterTitleMenu, 1},
      {"choose a save slot", s.m_bChooseSlot, 1},
      {"map carries lives", s.m_bMapCarryLives, 1},
      {"retry menu", s.m_bRetryMenu, 1},
      {"map shows lives", s.m_bMapShowsLives, 1},
      {"all stages open", s.m_bAllStagesOpen, 1},
      {"map shows score", s.m_bMapShowsScore, 1},
      {"map menu shows total", s.m_bMapMenuShowsTotal, 1},
      {"story restores variables", s.m_bStoryRestoreVars, 1},
      {"story pause retry", s.m_bStoryPauseRetry, 1},
      {"select shows high score", s.m_bSelectShowsHighScore, 1},
      {"select shows total", s.m_bSelectShowsTotal, 1},
      {"challenge restores variables", s.m_bChallengeRestoreVars, 1},
      {"challenge pause retry", s.m_bChallengePauseRetry, 1},
      {"free restores variables", s.m_bFreeRestoreVars, 1},
      {"direct start restores variables", s.m_bTestRestoreVars, 1},
      {"palette animation", s.m_bPaletteAnim, 1},
      {"story pause to map", s.m_bStoryPauseToMap, 1},
  };
  for (const Value& v : notZero) EXPECT_EQ(v.value, v.expected) << v.name;
  // Catches what the rows above cannot: a field that gained a default without getting a row. Once
  // the 25 rows match, one more field that is not 0 makes the counts differ, so each row must
  // expect a value other than 0.
  int fieldsNotZero = 0;
  for (const SettingsField& f : SettingsFields())
    if (HoldsField(f, kDataVersion)) fieldsNotZero += f.member(s) != 0;
  EXPECT_EQ(fieldsNotZero, static_cast<int>(std::size(notZero))) << "a registered field not named above is not 0";

  // Positions and sizes are checked apart, since a list cut off right after its last set flag
  // would still give the same positions.
  EXPECT_EQ(SetAt(s.m_CarryOverFlags), (std::vector<int>{0, 1, 13, 14, 16, 17, 19, 20, 21}));
  EXPECT_EQ(SetAt(s.m_MissClearFlags), (std::vector<int>{11, 12}));
  EXPECT_EQ(s.m_CarryOverFlags.size(), 25u);
  EXPECT_EQ(s.m_MissClearFlags.size(), 25u);
  EXPECT_EQ(s.m_StartLives, (cVector<int32_t>{5, 5, 5, 99}));
  EXPECT_EQ(s.m_UnlimitedLives, (cVector<int32_t>{1, 1, 1, 1}));
  ASSERT_EQ(s.m_Rankings.size(), 4u);
  for (size_t mode = 0; mode < 4; ++mode) {
    const char on = mode < 3 ? 1 : 0;  // story, challenge and free; the replay has none
    EXPECT_EQ(s.m_Rankings[mode].m_bOn, on) << "mode " << mode;
    // The replay mode must have five kinds set to 0, not an empty list.
    EXPECT_EQ(s.m_Rankings[mode].m_Kinds, cVector<char>(5, on)) << "mode " << mode;
  }

  const std::vector<std::pair<std::string, int>> status = {
      {"スコア"_sj, 4}, {"スコア"_sj, 3}, {"HP", 0}, {"SP", 0}, {"人"_sj, 2}};
  ASSERT_EQ(s.m_StatusItems.size(), status.size());
  for (size_t i = 0; i < status.size(); ++i) {
    const cStatusItem& item = s.m_StatusItems[i];
    EXPECT_EQ(item.m_Label, status[i].first) << "status item " << i;
    EXPECT_EQ(item.m_nDigits, status[i].second) << "status item " << i;
    EXPECT_TRUE(item.m_bShow && item.m_bIcon && !item.m_bNumber && !item.m_nThreshold && !item.m_bPercent)
        << "status item " << i;
  }

  // The texts the screens index: the first and last, the longest, the
  // empty one and a label of the results.
  ASSERT_EQ(s.m_Texts.size(), 29u);
  EXPECT_EQ(s.m_Texts[0], "ワールド"_sj);
  EXPECT_EQ(s.m_Texts[7], "クリア時間"_sj);
  EXPECT_EQ(s.m_Texts[16], "保存先が不明です！一度は「セーブ」して下さい！"_sj);
  EXPECT_EQ(s.m_Texts[22], "");
  EXPECT_EQ(s.m_Texts[28], "F3キーでランキングへ登録"_sj);
  EXPECT_EQ(s.m_SystemSounds, cVector<std::string>(17));
  EXPECT_EQ(s.m_ScreenBgm, (cVector<int32_t>{0, 0, 0, 0}));
  EXPECT_EQ(s.m_ScreenBgmKeep, (cVector<char>{1, 1, 1, 1}));

  EXPECT_EQ(Labels(s.m_TitleMenu),
            (std::vector<std::string>{"はじめから"_sj, "つづきから"_sj, "チャレンジ"_sj, "フリー"_sj, "リプレイ"_sj,
                                      "オプション"_sj, "しゅうりょう"_sj}));
  EXPECT_EQ(Labels(s.m_WorldMapMenu),
            (std::vector<std::string>{"セーブ"_sj, "オートセーブ"_sj, "もどる"_sj, "タイトルへ"_sj}));
  EXPECT_EQ(Labels(s.m_OptionMenu),
            (std::vector<std::string>{"BGM", "SE", "ランキング登録"_sj, "ランキング登録名"_sj, "もどる"_sj, ""}));
  for (const cVector<cCmd>* menu : {&s.m_TitleMenu, &s.m_WorldMapMenu, &s.m_OptionMenu})
    for (const cCmd& entry : *menu) EXPECT_EQ(entry.m_bEnabled, 1) << entry.m_Label;
  EXPECT_EQ(s.m_RankingModeNames.size(), 4u);

  // The keys of System.ini: their position is the option's number.
  struct Key {
    const char* name;
    int kind, value;
  };
  const Key keys[] = {{"Direct3D", 0, 2},        {"WindowMode", 0, 0},      {"Bpp", 0, 0},
                      {"VSync", 0, 2},           {"D3D_FontCache", 0, 0},   {"DD_FontCache", 0, 1},
                      {"DD_VideoStretch", 0, 0}, {"ShowFps", 0, 1},         {"FreeStage", 1, 0},
                      {"English", 0, 0},         {"Midi_DirectMusic", 0, 1}};
  ASSERT_EQ(s.m_IniKeys.size(), std::size(keys));
  for (size_t i = 0; i < std::size(keys); ++i) {
    EXPECT_EQ(s.m_IniKeys[i].m_Name, keys[i].name) << "key " << i;
    EXPECT_EQ(s.m_IniKeys[i].m_nKind, keys[i].kind) << keys[i].name;
    EXPECT_EQ(s.m_IniKeys[i].m_nValue, keys[i].value) << keys[i].name;
    EXPECT_EQ(s.m_IniKeys[i].m_Text, "") << keys[i].name;
  }
}

// New settings saved: the current version's header, every registered field
// with its member's value in file order, the caption, and lists that load
// back over other settings to the same file.
TEST_F(SystemDataTest, DefaultsAreSavedInTheFileLayoutAndLoadBack) {
  // Not const, because saving validates first and can change the settings in memory.
  cSystemData settings;
  const std::string saved = Saved(settings);
  // 81 fields, 78 of four bytes and the three colour bytes.
  EXPECT_EQ(saved.substr(0, 8), Bytes().i32(kDataVersion).i32(81).s);
  // A cursor that starts after the version and the field count. Each field's width comes from its
  // registration, so one wrong width shifts the comparisons after it and the final position, 8 +
  // 78 * 4 + 3 = 323.
  size_t at = 8;
  for (const SettingsField& f : SettingsFields()) {
    if (!HoldsField(f, kDataVersion)) continue;
    const int value = f.member(settings);
    const std::string field = f.byte ? Bytes().i8(static_cast<int8_t>(value)).s : Bytes().i32(value).s;
    EXPECT_EQ(Hex(saved.substr(at, field.size())), Hex(field)) << "the field at byte " << at;
    at += field.size();
  }
  EXPECT_EQ(at, 8u + 315u);
  // A string's length counts its terminator, so the empty caption is length 1 with no character
  // after it. With the count that makes the eight bytes compared.
  EXPECT_EQ(saved.substr(at, 8), Bytes().i32(1).str("").s) << "the string count and the empty caption";

  // Loads start lives {7, 8} and a single text first, so the saved defaults must replace them. In
  // fresh settings, a list the loader skipped would still look right.
  SettingsFile other(kDataVersion);
  other.startLives = Bytes().i32(2).i32(7).i32(8).s;
  other.texts = TextList({"x"});
  cSystemData loaded;
  ASSERT_EQ(LoadBytes(loaded, other.Build()), 1);
  ASSERT_EQ(LoadBytes(loaded, saved), 1);
  EXPECT_EQ(Saved(loaded), saved);

  // The texts are Shift-JIS: "スコア" and the default face name.
  EXPECT_EQ(Hex(settings.m_Texts[2]), "83 58 83 52 83 41");
  EXPECT_EQ(Hex(g_FontFaceNames[settings.m_nFontFace]), "82 6c 82 72 20 82 6f 83 53 83 56 83 62 83 4e");
}

TEST_F(SystemDataTest, ACurrentFileLoadsBackToEqualSettings) {
  cSystemData settings;
  settings.m_Caption = "My game";
  settings.m_nStageCount = 12;
  // 200 does not fit a signed byte; read back with its sign it would be -56.
  settings.m_TransparentRGB[1] = 200;
  settings.m_bCompat845c = 1;
  settings.m_Texts[22] = "line1\r\nline2";  // texts keep their carriage returns
  settings.m_SystemSounds[3] = "wave\\jump.wav";
  settings.m_IniKeys[8].m_Text = "stage.stg4_1";
  settings.m_Rankings[2].m_Kinds = {1, 0, 1};
  settings.m_TitleMenu[4].m_bEnabled = 0;
  settings.m_StatusItems.pop_back();
  const std::string saved = Saved(settings);

  cSystemData loaded;
  loaded.m_Caption = "other";
  ASSERT_EQ(LoadBytes(loaded, saved), 1);
  EXPECT_EQ(loaded.m_Caption, "My game");
  EXPECT_EQ(loaded.m_nStageCount, 12);
  EXPECT_EQ(loaded.m_TransparentRGB[1], 200);
  EXPECT_EQ(loaded.m_bCompat845c, 1);
  EXPECT_EQ(loaded.m_Texts[22], "line1\r\nline2");
  EXPECT_EQ(loaded.m_Rankings[2].m_Kinds, (cVector<char>{1, 0, 1}));
  EXPECT_EQ(loaded.m_StatusItems.size(), 4u);
  // Also covers what has no check of its own above, such as the sound name and the disabled menu
  // entry.
  EXPECT_EQ(Saved(loaded), saved);
}

// ---- Lists of a current file -------------------------------------------------

TEST_F(SystemDataTest, ValueListsWithCountZeroOrBelowKeepTheirContentRecordAndTextListsAreEmptied) {
  SettingsFile file(kDataVersion);
  cSystemData settings;
  ASSERT_EQ(LoadBytes(settings, file.Build()), 1);
  // For a value list a count of 0 means nothing is stored, so the constructor's entries stay.
  // Record and text lists take the count as their new size.
  EXPECT_EQ(settings.m_StartLives, (cVector<int32_t>{5, 5, 5, 99}));
  EXPECT_EQ(settings.m_CarryOverFlags.size(), 25u);
  EXPECT_EQ(settings.m_ScreenBgmKeep, (cVector<char>{1, 1, 1, 1}));
  EXPECT_TRUE(settings.m_StatusItems.empty());
  EXPECT_TRUE(settings.m_TitleMenu.empty());
  EXPECT_TRUE(settings.m_Texts.empty());
  EXPECT_TRUE(settings.m_IniKeys.empty());
  EXPECT_EQ(settings.m_Caption, "caption");

  // A negative count is treated like 0 in value lists and the load succeeds. In record and text
  // lists it makes the load fail, as CorruptCountsAndLengthsAreRefused expects.
  SettingsFile negative(kDataVersion);
  negative.startLives = Bytes().i32(-2).s;
  negative.bgmKeep = Bytes().i32(-1).s;
  cSystemData kept;
  ASSERT_EQ(LoadBytes(kept, negative.Build()), 1);
  EXPECT_EQ(kept.m_StartLives, (cVector<int32_t>{5, 5, 5, 99}));
  EXPECT_EQ(kept.m_ScreenBgmKeep, (cVector<char>{1, 1, 1, 1}));
}

TEST_F(SystemDataTest, ListsAreReadByTheirElementKind) {
  SettingsFile file(kDataVersion);
  file.startLives = Bytes().i32(2).i32(3).i32(-1).s;
  file.carry = ByteList({1, 0, 1});
  // Each record is a field count, the fields, a string count and the strings. The first entry has
  // one field, 0, and one string, "a". A record may store fewer fields than its type has; those
  // left out keep the constructor's value, hence m_bEnabled 1 in the second.
  file.title = Bytes().i32(2).i32(1).i32(0).i32(1).str("a").i32(0).i32(0).s;  // second entry: no fields, no strings
  file.texts = TextList({"x", "", "z"});
  file.keys = Bytes().i32(1).i32(2).i32(1).i32(9).i32(2).str("Name").str("Text").s;
  cSystemData settings;
  ASSERT_EQ(LoadBytes(settings, file.Build()), 1);
  EXPECT_EQ(settings.m_StartLives, (cVector<int32_t>{3, -1}));
  EXPECT_EQ(settings.m_CarryOverFlags, (cVector<char>{1, 0, 1}));
  ASSERT_EQ(settings.m_TitleMenu.size(), 2u);
  EXPECT_EQ(settings.m_TitleMenu[0].m_bEnabled, 0);
  EXPECT_EQ(settings.m_TitleMenu[0].m_Label, "a");
  EXPECT_EQ(settings.m_TitleMenu[1].m_bEnabled, 1) << "a new menu entry is enabled";
  EXPECT_EQ(settings.m_Texts, (cVector<std::string>{"x", "", "z"}));
  ASSERT_EQ(settings.m_IniKeys.size(), 1u);
  EXPECT_EQ(settings.m_IniKeys[0].m_nKind, 1);
  EXPECT_EQ(settings.m_IniKeys[0].m_nValue, 9);
  EXPECT_EQ(settings.m_IniKeys[0].m_Name, "Name");
  EXPECT_EQ(settings.m_IniKeys[0].m_Text, "Text");
}

TEST_F(SystemDataTest, CaptionStaysEmptyWithoutAStoredString) {
  std::string bytes = SettingsFile(kDataVersion).Build();
  // Replace the caption's string block (count 1, "caption") by count 0.
  const std::string block = Bytes().i32(1).str("caption").s;
  const size_t at = bytes.find(block);
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, block.size(), Bytes().i32(0).s);
  cSystemData settings;
  ASSERT_EQ(LoadBytes(settings, bytes), 1);
  EXPECT_EQ(settings.m_Caption, "");
}

// ---- Screen music ------------------------------------------------------------

TEST_F(SystemDataTest, ScreenMusicOutsideTheBgmListBecomesZeroOnLoadAndSave) {
  g_Database.m_Bgms.resize(5);
  SettingsFile file(kDataVersion);
  // Count 4, then 3, -1, 0 and 7. With five songs the valid numbers are 0 to 4, so -1 and 7 become
  // 0.
  file.bgm = Bytes().i32(4).i32(3).i32(-1).i32(0).i32(7).s;
  cSystemData settings;
  ASSERT_EQ(LoadBytes(settings, file.Build()), 1);
  EXPECT_EQ(settings.m_ScreenBgm, (cVector<int32_t>{3, 0, 0, 0}));

  settings.m_ScreenBgm = {4, 5, -7, 2};
  // Saving corrects the settings in memory as well as the bytes. 4 is the last song and stays,
  // while 5 is the first number past it and goes.
  std::string saved = Saved(settings);
  EXPECT_EQ(settings.m_ScreenBgm, (cVector<int32_t>{4, 0, 0, 2}));
  EXPECT_NE(saved.find(Bytes().i32(4).i32(4).i32(0).i32(0).i32(2).s), std::string::npos);

  // With no songs 4 and 2 are outside the list too, so the whole list falls to 0.
  g_Database.m_Bgms.clear();
  settings.Validate();
  EXPECT_EQ(settings.m_ScreenBgm, (cVector<int32_t>{0, 0, 0, 0}));
}

// ---- Damaged files -----------------------------------------------------------

TEST_F(SystemDataTest, EveryTruncationOfAFileFailsAndKeepsTheSettings) {
  cSystemData source;
  source.m_Caption = "source";
  const std::string full = Saved(source);
  cSystemData settings;
  settings.m_Caption = "before";
  settings.m_nStageCount = 3;
  const std::string before = Saved(settings);
  // Cuts the file at each length from nothing to one byte short of whole, loading into the same
  // settings each time. One comparison after the loop is enough, because a failed load that
  // changed a stored value would show in the final save.
  for (size_t length = 0; length < full.size(); ++length) {
    SCOPED_TRACE(length);
    ASSERT_EQ(LoadBytes(settings, full.substr(0, length)), 0);
  }
  EXPECT_EQ(Saved(settings), before);
}

TEST_F(SystemDataTest, CorruptCountsAndLengthsAreRefused) {
  struct Case {
    const char* what;
    void (*damage)(SettingsFile&);
  };
  // Each row damages one list of a file that otherwise loads. A text length of 0 is refused
  // because the terminator counts, making 1 the smallest. 1000 values would need 4000 bytes, and
  // the ranking record announces 50 kinds after its one field and no strings. The last row gives a
  // menu entry two fields, one more than it can take.
  const Case cases[] = {
      {"text length 0", [](SettingsFile& f) { f.texts = Bytes().i32(1).i32(0).s; }},
      {"text length past the end", [](SettingsFile& f) { f.sounds = Bytes().i32(1).i32(100000).s; }},
      {"negative text count", [](SettingsFile& f) { f.modeNames = Bytes().i32(-1).s; }},
      {"huge record count", [](SettingsFile& f) { f.keys = Bytes().i32(0x7fffffff).s; }},
      {"negative record count", [](SettingsFile& f) { f.status = Bytes().i32(-3).s; }},
      {"value count past the end", [](SettingsFile& f) { f.bgm = Bytes().i32(1000).s; }},
      {"ranking kinds past the end",
       [](SettingsFile& f) { f.rankings = Bytes().i32(1).i32(1).i32(1).i32(0).i32(50).s; }},
      {"too many fields in an element",
       [](SettingsFile& f) { f.option = Bytes().i32(1).i32(2).i32(1).i32(1).i32(0).s; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsFile file(kDataVersion);
    c.damage(file);
    cSystemData settings;
    const std::string before = Saved(settings);
    EXPECT_EQ(LoadBytes(settings, file.Build()), 0);
    EXPECT_EQ(Saved(settings), before);
  }
}

TEST_F(SystemDataTest, StartUpReportsASettingsFileItCannotRead) {
  cSystemData defaults;
  const std::string bytes = Saved(defaults);
  WriteNativeFile("System.dat", bytes.substr(0, bytes.size() - 3));
  EXPECT_EQ(LoadSystemData("System.dat"), 0);
  // Taking the boxes also empties the list, so the second load below is judged by its own boxes.
  auto boxes = platform::TakeShownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // The offset is where the failed read begins, so it depends on the size of the saved defaults. A
  // longer default text or an added field moves 2290, and this line must follow.
  EXPECT_EQ(boxes[0].text, "System.dat の読み込みに失敗…\n(ends early (4 bytes wanted at offset 2290))"_sj);
  EXPECT_NE(ReportLog().find("System.dat の読み込みに失敗…"_sj), std::string::npos);

  WriteNativeFile("System.dat", bytes);
  EXPECT_EQ(LoadSystemData("System.dat"), 1);
  EXPECT_TRUE(platform::TakeShownBoxes().empty());
}

TEST_F(SystemDataTest, StatusThresholdAsValueOrPercentage) {
  // The items are global and SystemDataTest itself restores just the songs, so the last line puts
  // them back. The checks between are EXPECTs, which carry on after a failure, so that line is
  // still reached.
  const cVector<cStatusItem> saved = g_SystemData.m_StatusItems;
  g_SystemData.m_StatusItems.resize(5);
  g_SystemData.m_StatusItems[2].m_nThreshold = 33;
  g_SystemData.m_StatusItems[2].m_bPercent = 1;
  g_SystemData.m_StatusItems[3].m_nThreshold = 5;
  g_SystemData.m_StatusItems[3].m_bPercent = 0;
  struct Case {
    int item, value, maximum, expected;
  };
  // Item 2 is low at 33 percent or less: 30 of 90 is 33.3 and not low, 29 of 90 is 32.2 and low,
  // and 33 of 100 is on the limit and low. Cutting 33.3 down to 33 would reverse the first result.
  // A maximum of 0 must give an answer too. Item 3 compares the value with 5 directly, whatever
  // the maximum.
  for (Case c : {Case{2, 30, 90, 0}, Case{2, 29, 90, 1}, Case{2, 33, 100, 1}, Case{2, 5, 0, 0}, Case{2, -1, 0, 1},
                 Case{3, 5, 100, 1}, Case{3, 6, 100, 0}, Case{3, -20, 0, 1}})
    EXPECT_EQ(CheckStatusThreshold(c.item, c.value, c.maximum), c.expected)
        << "item " << c.item << " value " << c.value << " of " << c.maximum;
  // An item number past the end of the list gives 0, although 0 of 10 would be low under the 33
  // percent set above.
  g_SystemData.m_StatusItems.clear();
  EXPECT_EQ(CheckStatusThreshold(2, 0, 10), 0) << "no items: nothing is low";
  g_SystemData.m_StatusItems = saved;
}

}  // namespace
