#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/sjis_literal.h"
#include "platform/msgbox.h"
#include "record_bytes.h"
#include "records/database.h"
#include "records/system_data.h"
#include "settings_bytes.h"

namespace {

class SystemDataTest : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    bgms_ = g_Database.m_Bgms;
    platform::TakeShownBoxes();
  }
  void TearDown() override {
    g_Database.m_Bgms = bgms_;
    RecordTest::TearDown();
  }
  cVector<cBgmDef> bgms_;
};

// ---- Defaults as written -----------------------------------------------------

Bytes Cmd(const std::string& label) { return Bytes().i32(1).i32(1).i32(1).str(label); }

// The whole file that the defaults make, written out from the tables of
// defaults.
std::string DefaultFile() {
  Bytes b;
  b.i32(881).i32(81);
  for (int v : {0, 100, 0, 1, 0, 60, 0, 0, 0, 1, 1, 1, 1, 1, 1, 40, 1,  // rows 1-17
                1, 1,   1, 1, 1, 1,  1, 1, 1, 1, 0})                    // rows 18-28
    b.i32(v);
  b.i8(0).i8(0).i8(0);                            // transparent colour
  for (int v : {0, 0, 0, 0, 16, 1, 1}) b.i32(v);  // 214, 261, 272, 287, palette step and switch, pause to map
  for (int i = 0; i < 40; ++i) b.i32(0);          // the compatibility switches
  b.i32(0).i32(2).i32(0);                         // depths, direct start
  b.i32(1).str("");                               // caption
  b.raw(ByteList({1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1, 0, 0, 0}));
  b.raw(ByteList({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  b.i32(5);
  for (auto [label, digits] :
       std::vector<std::pair<const char*, int>>{{"スコア"_sj, 4}, {"スコア"_sj, 3}, {"HP", 0}, {"SP", 0}, {"人"_sj, 2}})
    b.i32(6).i32(1).i32(1).i32(digits).i32(0).i32(0).i32(0).i32(1).str(label);
  b.i32(4).i32(5).i32(5).i32(5).i32(99);
  b.i32(4).i32(1).i32(1).i32(1).i32(1);
  b.i32(4);
  for (int on : {1, 1, 1, 0}) b.i32(1).i32(on).i32(0).raw(ByteList({on, on, on, on, on}));
  b.raw(TextList({"ワールド"_sj,
                  "ステージ"_sj,
                  "スコア"_sj,
                  "ハイスコア"_sj,
                  "トータルスコア"_sj,
                  "スコア"_sj,
                  "残り時間"_sj,
                  "クリア時間"_sj,
                  "残りHP"_sj,
                  "残りSP"_sj,
                  "ステージに挑む"_sj,
                  "やっぱりやめる"_sj,
                  "セーブする"_sj,
                  "やっぱりやめる"_sj,
                  "オートセーブＯＮ"_sj,
                  "オートセーブＯＦＦ"_sj,
                  "保存先が不明です！一度は「セーブ」して下さい！"_sj,
                  "タイトルへ戻る"_sj,
                  "やっぱりやめる"_sj,
                  "しゅうりょう"_sj,
                  "つづける"_sj,
                  "リトライ"_sj,
                  "",
                  "リトライ"_sj,
                  "マップへ戻る"_sj,
                  "Vキーでジャンルの切り替え"_sj,
                  "スペースキーでタイトルへ戻る"_sj,
                  "スペースキーで終了"_sj,
                  "F3キーでランキングへ登録"_sj}));
  b.raw(TextList(std::vector<std::string>(17)));
  b.i32(4).i32(0).i32(0).i32(0).i32(0);
  b.raw(ByteList({1, 1, 1, 1}));
  b.i32(7);
  for (const char* l : {"はじめから"_sj, "つづきから"_sj, "チャレンジ"_sj, "フリー"_sj, "リプレイ"_sj, "オプション"_sj,
                        "しゅうりょう"_sj})
    b.raw(Cmd(l).s);
  b.i32(4);
  for (const char* l : {"セーブ"_sj, "オートセーブ"_sj, "もどる"_sj, "タイトルへ"_sj}) b.raw(Cmd(l).s);
  b.i32(6);
  for (const char* l : {"BGM", "SE", "ランキング登録"_sj, "ランキング登録名"_sj, "もどる"_sj, ""}) b.raw(Cmd(l).s);
  b.raw(TextList({"手動登録（登録名入力）"_sj, "手動登録（登録名固定）"_sj, "自動登録（登録名入力）"_sj,
                  "自動登録（登録名固定）"_sj}));
  b.i32(11);
  struct Key {
    const char* name;
    int kind, value;
  };
  for (Key k : {Key{"Direct3D", 0, 2}, Key{"WindowMode", 0, 0}, Key{"Bpp", 0, 0}, Key{"VSync", 0, 2},
                Key{"D3D_FontCache", 0, 0}, Key{"DD_FontCache", 0, 1}, Key{"DD_VideoStretch", 0, 0},
                Key{"ShowFps", 0, 1}, Key{"FreeStage", 1, 0}, Key{"English", 0, 0}, Key{"Midi_DirectMusic", 0, 1}})
    b.i32(2).i32(k.kind).i32(k.value).i32(2).str(k.name).str("");
  return b.s;
}

TEST_F(SystemDataTest, DefaultsAreSavedAsTheTablesGiveThem) {
  cSystemData settings;
  std::string saved = Saved(settings);
  // 81 fields, 78 of four bytes and the three colour bytes.
  EXPECT_EQ(Hex(saved.substr(0, 8)), "71 03 00 00 51 00 00 00");
  EXPECT_EQ(saved.substr(8 + 315, 4), Bytes().i32(1).s) << "the string count follows 315 field bytes";
  const std::string expected = DefaultFile();
  ASSERT_EQ(saved.size(), expected.size());
  EXPECT_EQ(Hex(saved), Hex(expected));
  // The texts are Shift-JIS: "スコア" and the default face name.
  EXPECT_EQ(Hex(settings.m_Texts[2]), "83 58 83 52 83 41");
  EXPECT_EQ(Hex(g_FontFaceNames[settings.m_nFontFace]), "82 6c 82 72 20 82 6f 83 53 83 56 83 62 83 4e");
}

TEST_F(SystemDataTest, ACurrentFileLoadsBackToEqualSettings) {
  cSystemData settings;
  settings.m_Caption = "My game";
  settings.m_nStageCount = 12;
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
  EXPECT_EQ(Saved(loaded), saved);
}

// ---- Lists of a current file -------------------------------------------------

TEST_F(SystemDataTest, ValueListsWithCountZeroOrBelowKeepTheirContentRecordAndTextListsAreEmptied) {
  SettingsFile file(881);
  cSystemData settings;
  ASSERT_EQ(LoadBytes(settings, file.Build()), 1);
  EXPECT_EQ(settings.m_StartLives, (cVector<int32_t>{5, 5, 5, 99}));
  EXPECT_EQ(settings.m_CarryOverFlags.size(), 25u);
  EXPECT_EQ(settings.m_ScreenBgmKeep, (cVector<char>{1, 1, 1, 1}));
  EXPECT_TRUE(settings.m_StatusItems.empty());
  EXPECT_TRUE(settings.m_TitleMenu.empty());
  EXPECT_TRUE(settings.m_Texts.empty());
  EXPECT_TRUE(settings.m_IniKeys.empty());
  EXPECT_EQ(settings.m_Caption, "caption");

  SettingsFile negative(881);
  negative.startLives = Bytes().i32(-2).s;
  negative.bgmKeep = Bytes().i32(-1).s;
  cSystemData kept;
  ASSERT_EQ(LoadBytes(kept, negative.Build()), 1);
  EXPECT_EQ(kept.m_StartLives, (cVector<int32_t>{5, 5, 5, 99}));
  EXPECT_EQ(kept.m_ScreenBgmKeep, (cVector<char>{1, 1, 1, 1}));
}

TEST_F(SystemDataTest, ListsAreReadByTheirElementKind) {
  SettingsFile file(881);
  file.startLives = Bytes().i32(2).i32(3).i32(-1).s;
  file.carry = ByteList({1, 0, 1});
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
  std::string bytes = SettingsFile(881).Build();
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
  SettingsFile file(881);
  file.bgm = Bytes().i32(4).i32(3).i32(-1).i32(0).i32(7).s;
  cSystemData settings;
  ASSERT_EQ(LoadBytes(settings, file.Build()), 1);
  EXPECT_EQ(settings.m_ScreenBgm, (cVector<int32_t>{3, 0, 0, 0}));

  settings.m_ScreenBgm = {4, 5, -7, 2};
  std::string saved = Saved(settings);
  EXPECT_EQ(settings.m_ScreenBgm, (cVector<int32_t>{4, 0, 0, 2}));
  EXPECT_NE(saved.find(Bytes().i32(4).i32(4).i32(0).i32(0).i32(2).s), std::string::npos);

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
    SettingsFile file(881);
    c.damage(file);
    cSystemData settings;
    const std::string before = Saved(settings);
    EXPECT_EQ(LoadBytes(settings, file.Build()), 0);
    EXPECT_EQ(Saved(settings), before);
  }
}

TEST_F(SystemDataTest, StartUpReportsASettingsFileItCannotRead) {
  std::string bytes = DefaultFile();
  WriteNativeFile("System.dat", bytes.substr(0, bytes.size() - 3));
  EXPECT_EQ(LoadSystemData("System.dat"), 0);
  auto boxes = platform::TakeShownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "System.dat の読み込みに失敗…\n(ends early (4 bytes wanted at offset 2290))"_sj);
  EXPECT_NE(ReportLog().find("System.dat の読み込みに失敗…"_sj), std::string::npos);

  WriteNativeFile("System.dat", bytes);
  EXPECT_EQ(LoadSystemData("System.dat"), 1);
  EXPECT_TRUE(platform::TakeShownBoxes().empty());
}

TEST_F(SystemDataTest, StatusThresholdAsValueOrPercentage) {
  const cVector<cStatusItem> saved = g_SystemData.m_StatusItems;
  g_SystemData.m_StatusItems.resize(5);
  g_SystemData.m_StatusItems[2].m_nThreshold = 33;
  g_SystemData.m_StatusItems[2].m_bPercent = 1;
  g_SystemData.m_StatusItems[3].m_nThreshold = 5;
  g_SystemData.m_StatusItems[3].m_bPercent = 0;
  struct Case {
    int item, value, maximum, expected;
  };
  for (Case c : {Case{2, 30, 90, 0}, Case{2, 29, 90, 1}, Case{2, 33, 100, 1}, Case{2, 5, 0, 0}, Case{2, -1, 0, 1},
                 Case{3, 5, 100, 1}, Case{3, 6, 100, 0}, Case{3, -20, 0, 1}})
    EXPECT_EQ(CheckStatusThreshold(c.item, c.value, c.maximum), c.expected)
        << "item " << c.item << " value " << c.value << " of " << c.maximum;
  g_SystemData.m_StatusItems.clear();
  EXPECT_EQ(CheckStatusThreshold(2, 0, 10), 0) << "no items: nothing is low";
  g_SystemData.m_StatusItems = saved;
}

}  // namespace
