/*
 * Checks that settings files of older versions load into the current cSystemData with the values
 * their migration steps give. A test describes a file with SettingsFile, and the bytes built for
 * that version are read into a settings object. Reading fills the members the version stores, then
 * the steps for later versions set, insert or overwrite the rest, oldest first, so an expected
 * list shows the sum of several steps. Tests often work in pairs: the last version before a step,
 * where its effect shows, and the first one after it, where the stored data stays.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/sjis_literal.h"
#include "record_bytes.h"
#include "records/system_data.h"
#include "settings_bytes.h"

namespace {

class SettingsMigrationTest : public RecordTest {
 protected:
  // Loads into default settings, so what neither the file nor a step sets keeps its default.
  // ASSERT cannot be used in a function that returns a value; after a failed load the caller goes
  // on with whatever was read.
  cSystemData Load(const SettingsFile& file) {
    cSystemData settings;
    EXPECT_EQ(LoadBytes(settings, file.Build()), 1) << "version " << file.version << "\n" << ReportLog();
    return settings;
  }
};

// Every field that a version holds lands in its own member: files of every
// version from 100 to the current one, each field with a value of its own.
// (A field is in the file from the version whose step would set it, so no
// step touches a field the file holds.)
TEST_F(SettingsMigrationTest, EveryVersionReadsItsFieldsIntoTheirMembers) {
  for (int version = 100; version <= 881; ++version) {
    // A new object for each version, so that a value left by the version before cannot pass for
    // one just read.
    cSystemData settings;
    ASSERT_EQ(LoadBytes(settings, SettingsFile(version).Build()), 1) << "version " << version;
    int row = 0;
    for (const SettingsField& f : SettingsFields()) {
      if (HoldsField(f, version) && f.member) {
        ASSERT_EQ(f.member(settings), SettingsFieldValue(row, f.byte)) << "version " << version << " row " << row + 1;
      }
      // Skipped rows count too: the expected value depends on the row's place in the whole table,
      // not among the fields this version holds.
      ++row;
    }
  }
}

TEST_F(SettingsMigrationTest, NoStepRunsForTheCurrentVersion) {
  SettingsFile file(881);
  // Zeros and one-entry lists make a stray step visible: the steps for 838 and 875 would turn the
  // switches below to 1, and older ones would lengthen the lists.
  file.value = 0;
  file.texts = TextList({"a"});
  file.keys = Bytes().i32(1).i32(2).i32(0).i32(3).i32(2).str("k").str("").s;
  cSystemData settings = Load(file);
  EXPECT_EQ(settings.m_Texts.size(), 1u);
  EXPECT_EQ(settings.m_IniKeys.size(), 1u);
  EXPECT_EQ(settings.m_bCompat875, 0);
  EXPECT_EQ(settings.m_bSpacePause, 0);
}

// Switches, read at the last version before their step and at the first
// version that stores them: the older file gets the step's value, the newer
// one keeps the stored value.
TEST_F(SettingsMigrationTest, SwitchesOfOlderFiles) {
  struct Case {
    const char* name;
    // A pointer to member lets one loop read the value from any settings object and also find the
    // member among the described fields.
    int32_t cSystemData::*member;
    int version;  // the file's version
    int expected;
  };
  // Several rows for one member mean that the step's value depends on the version. Compat637 is 1
  // at 616 but 0 at 617 and 636, Compat833 is 0 at 816 but 1 from 817, and Compat845d is 0 at 655
  // but 1 at 656. The last row has no step, so its 0 is the default.
  const Case cases[] = {
      {"KeepDeletedFlows", &cSystemData::m_bKeepDeletedFlows, 112, 0},
      {"CenterTitleMenu", &cSystemData::m_bCenterTitleMenu, 156, 0},
      {"MapShowsScore", &cSystemData::m_bMapShowsScore, 166, 1},
      {"MapMenuShowsTotal", &cSystemData::m_bMapMenuShowsTotal, 166, 1},
      {"SelectShowsHighScore", &cSystemData::m_bSelectShowsHighScore, 166, 1},
      {"SelectShowsTotal", &cSystemData::m_bSelectShowsTotal, 166, 1},
      {"CenterGlyphs", &cSystemData::m_bCenterGlyphs, 169, 0},
      {"ReplayKeys", &cSystemData::m_bReplayKeys, 183, 1},
      {"ExtraLifeByScore", &cSystemData::m_bExtraLifeByScore, 184, 1},
      {"ImageMode", &cSystemData::m_nImageMode, 186, 0},
      {"StoryRestoreVars", &cSystemData::m_bStoryRestoreVars, 187, 1},
      {"ChallengeRestoreVars", &cSystemData::m_bChallengeRestoreVars, 187, 1},
      {"FreeRestoreVars", &cSystemData::m_bFreeRestoreVars, 187, 1},
      {"RetryMenu", &cSystemData::m_bRetryMenu, 190, 0},
      {"MapShowsLives", &cSystemData::m_bMapShowsLives, 190, 0},
      {"TestRestoreVars", &cSystemData::m_bTestRestoreVars, 191, 1},
      {"FontFace", &cSystemData::m_nFontFace, 204, 60},
      {"Compat214", &cSystemData::m_bCompat214, 213, 1},
      {"StoryPauseRetry", &cSystemData::m_bStoryPauseRetry, 223, 0},
      {"ChallengePauseRetry", &cSystemData::m_bChallengePauseRetry, 223, 0},
      {"Compat261", &cSystemData::m_bCompat261, 260, 1},
      {"Option272", &cSystemData::m_bOption272, 271, 0},
      {"Option287", &cSystemData::m_bOption287, 286, 0},
      {"PaletteAnim (24-bit images)", &cSystemData::m_bPaletteAnim, 288, 0},
      {"PaletteAnimStep", &cSystemData::m_nPaletteAnimStep, 514, 16},
      {"Compat525", &cSystemData::m_bCompat525, 524, 1},
      {"Compat555", &cSystemData::m_bCompat555, 554, 1},
      {"Compat637 (617-636)", &cSystemData::m_bCompat637, 636, 0},
      {"Compat637 (616)", &cSystemData::m_bCompat637, 616, 1},
      {"Compat637 (617)", &cSystemData::m_bCompat637, 617, 0},
      {"Compat669", &cSystemData::m_bCompat669, 668, 1},
      {"D3DDepth", &cSystemData::m_nD3DDepth, 669, 0},
      {"DDDepth", &cSystemData::m_nDDDepth, 669, 2},
      {"Compat677", &cSystemData::m_bCompat677, 676, 1},
      {"Compat695", &cSystemData::m_bCompat695, 694, 1},
      {"Compat696", &cSystemData::m_bCompat696, 695, 1},
      {"Compat697", &cSystemData::m_bCompat697, 696, 1},
      {"Compat721", &cSystemData::m_bCompat721, 720, 1},
      {"Compat728", &cSystemData::m_bCompat728, 727, 1},
      {"Compat733", &cSystemData::m_bCompat733, 732, 1},
      {"Compat744", &cSystemData::m_bCompat744, 743, 1},
      {"Compat749", &cSystemData::m_bCompat749, 748, 1},
      {"Compat752", &cSystemData::m_bCompat752, 751, 1},
      {"StoryPauseToMap", &cSystemData::m_bStoryPauseToMap, 756, 0},
      {"Compat763a", &cSystemData::m_bCompat763a, 762, 1},
      {"Compat763b", &cSystemData::m_bCompat763b, 762, 1},
      {"Compat768", &cSystemData::m_bCompat768, 767, 1},
      {"Compat773", &cSystemData::m_bCompat773, 772, 1},
      {"Compat781", &cSystemData::m_bCompat781, 780, 1},
      {"Compat782", &cSystemData::m_bCompat782, 781, 1},
      {"Compat783", &cSystemData::m_bCompat783, 782, 1},
      {"Compat793", &cSystemData::m_bCompat793, 792, 1},
      {"Compat805", &cSystemData::m_bCompat805, 804, 1},
      {"Compat808", &cSystemData::m_bCompat808, 807, 1},
      {"Compat818a", &cSystemData::m_bCompat818a, 817, 1},
      {"Compat818b", &cSystemData::m_bCompat818b, 817, 1},
      {"Compat819", &cSystemData::m_bCompat819, 818, 1},
      {"ChooseSlot", &cSystemData::m_bChooseSlot, 820, 0},
      {"Compat822", &cSystemData::m_bCompat822, 821, 1},
      {"Compat827", &cSystemData::m_bCompat827, 826, 1},
      {"Compat831", &cSystemData::m_bCompat831, 830, 1},
      {"Compat833 (817-832)", &cSystemData::m_bCompat833, 832, 1},
      {"Compat833 (820)", &cSystemData::m_bCompat833, 820, 1},
      {"Compat833 (817)", &cSystemData::m_bCompat833, 817, 1},
      {"Compat833 (816)", &cSystemData::m_bCompat833, 816, 0},
      {"Compat837", &cSystemData::m_bCompat837, 836, 1},
      {"SpacePause", &cSystemData::m_bSpacePause, 837, 1},
      {"Compat839", &cSystemData::m_bCompat839, 838, 1},
      {"Compat841", &cSystemData::m_bCompat841, 840, 1},
      {"Compat845a", &cSystemData::m_bCompat845a, 844, 1},
      {"Compat845b", &cSystemData::m_bCompat845b, 844, 1},
      {"Compat845c", &cSystemData::m_bCompat845c, 844, 1},
      {"Compat845d (656 and above)", &cSystemData::m_bCompat845d, 844, 1},
      {"Compat845d (700)", &cSystemData::m_bCompat845d, 700, 1},
      {"Compat845d (656)", &cSystemData::m_bCompat845d, 656, 1},
      {"Compat845d (655)", &cSystemData::m_bCompat845d, 655, 0},
      {"Compat845d (650)", &cSystemData::m_bCompat845d, 650, 0},
      {"Compat855", &cSystemData::m_bCompat855, 854, 1},
      {"Compat861", &cSystemData::m_bCompat861, 860, 1},
      {"Compat875", &cSystemData::m_bCompat875, 874, 1},
      {"DirectStartMode (no step)", &cSystemData::m_bDirectStartMode, 879, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every stored field is 7 (so the image mode of a file that holds it
    // is not 0).
    SettingsFile older(c.version);
    // No row expects 7, so a member that was wrongly taken from the file cannot match.
    older.value = 7;
    EXPECT_EQ(Load(older).*c.member, c.expected) << "version " << c.version;
    // The next version that stores the member keeps what it stores.
    int from = c.version + 1;
    // Looks for the first version whose field list points at this member of probe, because the
    // version right after a row's own need not store it. For the Compat637 row at 616, a 617 file
    // still gets 0 from a step, so the search has to go further.
    while (from <= 881) {
      cSystemData probe;
      bool holds = false;
      for (const FieldDesc& d : probe.Describe(from).fields) holds |= d.data == &(probe.*c.member);
      if (holds) break;
      ++from;
    }
    SettingsFile newer(from);
    newer.value = 7;
    EXPECT_EQ(Load(newer).*c.member, 7) << "version " << from;
  }
}

TEST_F(SettingsMigrationTest, PaletteAnimationFollowsTheImageModeOfOlderFiles) {
  // Version 288 stores the image mode but not the palette switch. The step derives the switch from
  // the mode, 0 giving 1 and 1 giving 0, so it can only run once the stored fields are in.
  SettingsFile file(288);
  file.value = 0;  // 256-colour images
  EXPECT_EQ(Load(file).m_bPaletteAnim, 1);
  file.value = 1;
  EXPECT_EQ(Load(file).m_bPaletteAnim, 0);
}

TEST_F(SettingsMigrationTest, TransparentColourOfFilesOlderThan187) {
  // The step sets all three channels together. From 187 the colour is in the file, and its stored
  // 9 has to survive.
  cSystemData older = Load(SettingsFile(186));
  EXPECT_EQ(older.m_TransparentRGB[0], 0);
  EXPECT_EQ(older.m_TransparentRGB[1], 177);
  EXPECT_EQ(older.m_TransparentRGB[2], 0);
  SettingsFile newer(187);
  newer.value = 9;
  cSystemData stored = Load(newer);
  EXPECT_EQ(stored.m_TransparentRGB[1], 9);
}

// ---- Texts -------------------------------------------------------------------

TEST_F(SettingsMigrationTest, TextsOfAVersion160FileEndInTheCurrentPlaces) {
  SettingsFile file(160);
  // Twelve texts become 29. The two inserted at 8 and 9 push t8 to t11 on to places 10 to 13, and
  // places that no step fills stay empty.
  file.texts = TextList({"t0", "t1", "t2", "t3", "t4", "t5", "t6", "t7", "t8", "t9", "t10", "t11"});
  cSystemData settings = Load(file);
  const std::string message = "保存先が不明です！一度は「セーブ」して下さい！"_sj;
  const cVector<std::string> expected = {"t0",
                                         "t1",
                                         "t2",
                                         "t3",
                                         "t4",
                                         "t5",
                                         "t6",
                                         "t7",
                                         "残りHP"_sj,
                                         "残りSP"_sj,
                                         "t8",
                                         "t9",
                                         "t10",
                                         "t11",
                                         "オートセーブＯＮ"_sj,
                                         "オートセーブＯＦＦ"_sj,
                                         message,
                                         "",
                                         "",
                                         "",
                                         "",
                                         "",
                                         "マップへ戻る"_sj,
                                         "リトライ"_sj,
                                         "マップへ戻る"_sj,
                                         "",
                                         "",
                                         "",
                                         ""};
  EXPECT_EQ(settings.m_Texts, expected);
}

TEST_F(SettingsMigrationTest, TextsOfAVersion190FileWithTooManyTexts) {
  std::vector<std::string> texts;
  // Of these 35 texts 29 places remain. Three inserted texts take places 22 to 24, so t22 moves to
  // 25, t25 ends up last at 28, and t26 to t34 are dropped.
  for (int i = 0; i < 35; ++i) texts.push_back("t" + std::to_string(i));
  SettingsFile file(190);
  file.texts = TextList(texts);
  cSystemData settings = Load(file);
  cVector<std::string> expected(texts.begin(), texts.begin() + 22);
  for (const char* t : {"マップへ戻る"_sj, "リトライ"_sj, "マップへ戻る"_sj, "t22", "t23", "t24", "t25"})
    expected.push_back(t);
  EXPECT_EQ(settings.m_Texts, expected);
}

TEST_F(SettingsMigrationTest, TextStepsAtTheirBoundaries) {
  struct Case {
    int version;
    int index;
    const char* text;
  };
  // A file of 29 texts "x": the text a step inserts is there for the last
  // version before the step and not for the first after it.
  for (Case c : {Case{168, 14, "オートセーブＯＮ"_sj}, Case{180, 8, "残りHP"_sj}, Case{192, 23, "リトライ"_sj},
                 Case{755, 22, "マップへ戻る"_sj}}) {
    SettingsFile file(c.version);
    file.texts = TextList(std::vector<std::string>(29, "x"));
    EXPECT_EQ(Load(file).m_Texts[c.index], c.text) << "version " << c.version;
    file.version = c.version + 1;
    EXPECT_EQ(Load(file).m_Texts[c.index], "x") << "version " << c.version + 1;
  }
}

// ---- Menus, flags, lives, rankings, status items -----------------------------

TEST_F(SettingsMigrationTest, WorldMapMenuOfFilesOlderThan169GetsAutoSave) {
  SettingsFile file(168);
  // An entry is a count of one number, the enabled flag, a count of one text and the label. B is
  // disabled, which shows whether flag and label move together when the new entry goes in at place
  // 1.
  file.worldMap =
      Bytes().i32(3).i32(1).i32(1).i32(1).str("A").i32(1).i32(0).i32(1).str("B").i32(1).i32(1).i32(1).str("C").s;
  cSystemData settings = Load(file);
  // This list grows by one, so C is kept, unlike the last texts of a full text list.
  ASSERT_EQ(settings.m_WorldMapMenu.size(), 4u);
  const char* labels[] = {"A", "オートセーブ"_sj, "B", "C"};
  const int enabled[] = {1, 1, 0, 1};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(settings.m_WorldMapMenu[i].m_Label, labels[i]);
    EXPECT_EQ(settings.m_WorldMapMenu[i].m_bEnabled, enabled[i]);
  }
  file.version = 169;
  EXPECT_EQ(Load(file).m_WorldMapMenu.size(), 3u);
}

TEST_F(SettingsMigrationTest, CarryFlagsOfOlderFiles) {
  struct Case {
    int version;
    std::vector<int> stored;
    std::vector<int> expected;
  };
  std::vector<int> twenty;
  // Distinct values show where each flag went; plain zeros and ones could not tell a wrong place
  // from a right one.
  for (int i = 1; i <= 20; ++i) twenty.push_back(i);
  // Where a step runs, the list is also filled with 0 up to 25 flags. For 200, the 0 put in at 14
  // ends at 15, because the later insert at 9 moves it. For 167, the 1 put in at 16 ends at 18
  // after both of those. Version 210 has no step left, so its 20 flags stay 20.
  const Case cases[] = {
      // 0 inserted at 14 (step 201), then at 9 (step 210).
      {200, twenty, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 10, 11, 12, 13, 14, 0, 15, 16, 17, 18, 19, 20, 0, 0, 0}},
      {201, twenty, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 0, 0, 0, 0}},
      {210, twenty, twenty},
      // 1 inserted at 16 first (step 168).
      {167, twenty, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 10, 11, 12, 13, 14, 0, 15, 16, 1, 17, 18, 19, 20, 0, 0}},
  };
  for (const Case& c : cases) {
    SettingsFile file(c.version);
    file.carry = ByteList(c.stored);
    cVector<char> expected(c.expected.begin(), c.expected.end());
    EXPECT_EQ(Load(file).m_CarryOverFlags, expected) << "version " << c.version;
  }
}

TEST_F(SettingsMigrationTest, ListsThatOlderFilesLackGetTheirOldContent) {
  cSystemData preset;
  // These lists differ from the steps' lists in length and values, so a step that only filled up
  // or changed single entries would leave a trace.
  preset.m_UnlimitedLives = {7, 7};
  preset.m_ScreenBgmKeep = {0};
  preset.m_MissClearFlags = {1, 1, 1};
  // LoadFile over settings that hold other lists: the steps set the lists
  // whole, whatever they held.
  std::string bytes = SettingsFile(190).Build();
  ASSERT_EQ(LoadBytes(preset, bytes), 1);
  EXPECT_EQ(preset.m_UnlimitedLives, (cVector<int32_t>{0, 0, 0, 1}));
  EXPECT_EQ(preset.m_ScreenBgmKeep, (cVector<char>{1, 1, 1, 1}));
  EXPECT_EQ(preset.m_MissClearFlags, cVector<char>(25, 0));

  // The first versions that hold the lists read them.
  SettingsFile file(674);
  file.unlimited = Bytes().i32(1).i32(5).s;
  file.bgmKeep = ByteList({0, 1});
  file.miss = ByteList({1});
  file.modeNames = TextList({"m"});
  cSystemData stored = Load(file);
  EXPECT_EQ(stored.m_UnlimitedLives, (cVector<int32_t>{5}));
  EXPECT_EQ(stored.m_ScreenBgmKeep, (cVector<char>{0, 1}));
  EXPECT_EQ(stored.m_MissClearFlags, (cVector<char>{1}));
  EXPECT_EQ(stored.m_RankingModeNames, (cVector<std::string>{"m"}));
  // The text m is still set in file, but version 673 does not store mode names, so the load never
  // sees it.
  file.version = 673;
  EXPECT_EQ(Load(file).m_RankingModeNames.size(), 4u) << "the defaults stay";
}

TEST_F(SettingsMigrationTest, RankingKindsOfFilesOlderThan181) {
  cSystemData at185 = Load(SettingsFile(185));
  cSystemData at180 = Load(SettingsFile(180));
  for (int mode = 0; mode < 4; ++mode) {
    // The first three modes are on and the fourth is off. At 180 only the first three kinds take
    // the mode's value, so an on mode gives 1, 1, 1, 0, 0; at 185 all five take it.
    const char on = mode < 3 ? 1 : 0;
    EXPECT_EQ(at185.m_Rankings[mode].m_Kinds, cVector<char>(5, on)) << "mode " << mode;
    EXPECT_EQ(at180.m_Rankings[mode].m_Kinds, (cVector<char>{on, on, on, 0, 0})) << "mode " << mode;
  }
  // From 186 the rankings are in the file, kinds and all.
  SettingsFile file(186);
  // One ranking: a count of one number, the on flag, no texts, then two kinds. Neither the
  // rankings nor the kinds are filled up to their usual four and five.
  file.rankings = Bytes().i32(1).i32(1).i32(1).i32(0).raw(ByteList({1, 1})).s;
  cSystemData stored = Load(file);
  ASSERT_EQ(stored.m_Rankings.size(), 1u);
  EXPECT_EQ(stored.m_Rankings[0].m_Kinds, (cVector<char>{1, 1}));
}

TEST_F(SettingsMigrationTest, StatusItemsOfOlderFiles) {
  // Two items of version 203: three fields and a label each.
  Bytes items;
  items.i32(2);
  // The three numbers are show, icon and digits. The number flag is not among them, so reading
  // sets it to 1.
  for (const char* label : {"a", "b"}) items.i32(3).i32(1).i32(0).i32(4).i32(1).str(label);
  SettingsFile file(203);
  file.status = items.s;
  cSystemData settings = Load(file);
  // Two stored items are filled up to five. The threshold step goes by place: 2 and 3 get 33 and
  // percent even though they are new, while 4 keeps 0.
  ASSERT_EQ(settings.m_StatusItems.size(), 5u);
  EXPECT_EQ(settings.m_StatusItems[0].m_bNumber, 1);
  EXPECT_EQ(settings.m_StatusItems[1].m_Label, "b");
  EXPECT_EQ(settings.m_StatusItems[1].m_nDigits, 4);
  for (int i : {2, 3}) {
    EXPECT_EQ(settings.m_StatusItems[i].m_nThreshold, 33);
    EXPECT_EQ(settings.m_StatusItems[i].m_bPercent, 1);
    EXPECT_EQ(settings.m_StatusItems[i].m_Label, "") << "a new item";
  }
  EXPECT_EQ(settings.m_StatusItems[4].m_nThreshold, 0);

  // From 587 thresholds are stored: no step.
  Bytes current;
  current.i32(3);
  // The item at 2 holds threshold 12 and percent 0, which the step would turn into 33 and 1.
  for (int i = 0; i < 3; ++i) current.i32(6).i32(1).i32(1).i32(2).i32(0).i32(10 + i).i32(0).i32(1).str("");
  file.version = 587;
  file.status = current.s;
  cSystemData stored = Load(file);
  ASSERT_EQ(stored.m_StatusItems.size(), 3u);
  EXPECT_EQ(stored.m_StatusItems[2].m_nThreshold, 12);
  EXPECT_EQ(stored.m_StatusItems[2].m_bPercent, 0);
  EXPECT_EQ(stored.m_StatusItems[0].m_bNumber, 0);
}

// ---- System.ini keys -----------------------------------------------------------

Bytes Key(const char* name, int kind, int value, const char* text = "") {
  // A key is a count of two numbers, kind and value, then a count of two texts, name and text.
  // Both value and text are stored for either kind, so a text key can carry a number as well.
  return Bytes().i32(2).i32(kind).i32(value).i32(2).str(name).str(text);
}

TEST_F(SettingsMigrationTest, IniKeysOfAVersion280File) {
  SettingsFile file(280);
  // Seven keys become eleven. Direct3D goes in front and three more keys take places 4 to 6, so
  // ShowFps moves from 3 to 7 and FreeStage from 4 to 8. Old5 lands at 9 and Old6 at 10, where
  // steps overwrite name, kind and value but not the text, which is why "keep" stays under
  // English. VSync goes from 3 to 2.
  file.keys = Bytes()
                  .i32(7)
                  .raw(Key("WindowMode", 0, 1).s)
                  .raw(Key("Bpp", 0, 16).s)
                  .raw(Key("VSync", 0, 3).s)
                  .raw(Key("ShowFps", 0, 0).s)
                  .raw(Key("FreeStage", 1, 0, "a.stg4").s)
                  .raw(Key("Old5", 1, 4, "keep").s)
                  .raw(Key("Old6", 0, 5).s)
                  .s;
  cSystemData settings = Load(file);
  struct Expected {
    const char* name;
    int kind, value;
    const char* text;
  };
  const Expected expected[] = {
      {"Direct3D", 0, 1, ""},        {"WindowMode", 0, 1, ""},       {"Bpp", 0, 16, ""},
      {"VSync", 0, 2, ""},           {"D3D_FontCache", 0, 0, ""},    {"DD_FontCache", 0, 1, ""},
      {"DD_VideoStretch", 0, 0, ""}, {"ShowFps", 0, 0, ""},          {"FreeStage", 1, 0, "a.stg4"},
      {"English", 0, 0, "keep"},     {"Midi_DirectMusic", 0, 1, ""},
  };
  ASSERT_EQ(settings.m_IniKeys.size(), 11u);
  for (int i = 0; i < 11; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(settings.m_IniKeys[i].m_Name, expected[i].name);
    EXPECT_EQ(settings.m_IniKeys[i].m_nKind, expected[i].kind);
    EXPECT_EQ(settings.m_IniKeys[i].m_nValue, expected[i].value);
    EXPECT_EQ(settings.m_IniKeys[i].m_Text, expected[i].text);
  }
}

TEST_F(SettingsMigrationTest, IniKeyStepsAtTheirBoundaries) {
  // Eleven keys "k0".."k10" with values 0..10 (key 3 has 3).
  Bytes keys;
  // The list starts at its full length, so each insert pushes the last key off, and the keys set
  // at 9 and 10 replace whatever has moved there.
  keys.i32(11);
  for (int i = 0; i < 11; ++i) keys.raw(Key(("k" + std::to_string(i)).c_str(), 0, i).s);
  struct Case {
    int version;
    std::vector<std::string> names;
    // The value at place 3 after loading. For 285, Direct3D has moved k2 there with its 2; in the
    // later files k3 is there with its 3.
    int value3;
  };
  // Steps drop out one by one as the version rises. In a 566 file DD_VideoStretch goes in at 4,
  // and the two font cache keys then push it to 6. A 567 file gets just those two inserts and a
  // 568 file none. English is no longer set from 672, nor Midi_DirectMusic from 842.
  const Case cases[] = {
      {285,
       {"Direct3D", "k0", "k1", "k2", "D3D_FontCache", "DD_FontCache", "DD_VideoStretch", "k3", "k4", "English",
        "Midi_DirectMusic"},
       2},
      {286,
       {"k0", "k1", "k2", "k3", "D3D_FontCache", "DD_FontCache", "DD_VideoStretch", "k4", "k5", "English",
        "Midi_DirectMusic"},
       3},
      {566,
       {"k0", "k1", "k2", "k3", "D3D_FontCache", "DD_FontCache", "DD_VideoStretch", "k4", "k5", "English",
        "Midi_DirectMusic"},
       3},
      {567,
       {"k0", "k1", "k2", "k3", "D3D_FontCache", "DD_FontCache", "k4", "k5", "k6", "English", "Midi_DirectMusic"},
       3},
      {568, {"k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "English", "Midi_DirectMusic"}, 3},
      {671, {"k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "English", "Midi_DirectMusic"}, 3},
      {672, {"k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9", "Midi_DirectMusic"}, 3},
      {841, {"k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9", "Midi_DirectMusic"}, 3},
      {842, {"k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9", "k10"}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    SettingsFile file(c.version);
    file.keys = keys.s;
    cSystemData settings = Load(file);
    std::vector<std::string> names;
    // Comparing all names as one list also checks the length and shows the whole order when an
    // insert lands in the wrong place.
    for (const cSystemIniKey& k : settings.m_IniKeys) names.push_back(k.m_Name);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(settings.m_IniKeys[3].m_nValue, c.value3);
  }
}

}  // namespace
