/*
 * Fills, loads, saves and checks the one global settings object. SetupFields registers the caption
 * and the single-value members for the generic block; the lists are not registered, so
 * ResetToDefaults, Load and Save handle each by name. Load reads the block and the lists under
 * version gates, lets Migrate reshape an older file, then runs Validate. Validate looks at
 * g_Database, so the Bgm records must be in place before settings are loaded or saved.
 */
#include "records/system_data.h"

#include "foundation/msgbox.h"
#include "foundation/sjis_literal.h"
#include "platform/files.h"
#include "records/database.h"
#include "records/record_list.h"

cSystemData g_SystemData;

cSystemData::cSystemData() { ResetToDefaults(); }

// The order of the calls is the order in the file, and later versions put fields between older
// ones, not only at the end. A new field must carry the version that introduced it, or the fields
// after it are read from the wrong place in older files.
void cSystemData::SetupFields(int version) {
  ClearDescs();
  AddStrings(&m_Caption, 1);
  // A field is in the file from the version given (0: in every version).
  auto add = [&](int32_t* field, int from) {
    if (version >= from) AddField4(field, 1);
  };
  add(&m_bExtraLifeByScore, 185);
  add(&m_nExtraLifeScore, 0);
  add(&m_bSpacePause, 838);
  add(&m_bPauseHidesStage, 0);
  add(&m_bLetterImage, 0);
  add(&m_nFontFace, 205);
  add(&m_bCenterGlyphs, 170);
  add(&m_bKeepDeletedFlows, 113);
  add(&m_bCompat855, 855);
  add(&m_bReplayKeys, 184);
  add(&m_bCenterTitleMenu, 157);
  add(&m_bChooseSlot, 821);
  add(&m_bMapCarryLives, 0);
  add(&m_bRetryMenu, 191);
  add(&m_bMapShowsLives, 191);
  add(&m_nStageCount, 0);
  add(&m_bAllStagesOpen, 0);
  add(&m_bMapShowsScore, 167);
  add(&m_bMapMenuShowsTotal, 167);
  add(&m_bStoryRestoreVars, 188);
  add(&m_bStoryPauseRetry, 224);
  add(&m_bSelectShowsHighScore, 167);
  add(&m_bSelectShowsTotal, 167);
  add(&m_bChallengeRestoreVars, 188);
  add(&m_bChallengePauseRetry, 224);
  add(&m_bFreeRestoreVars, 188);
  add(&m_bTestRestoreVars, 192);
  add(&m_nImageMode, 187);
  if (version >= 187) {
    AddField1(&m_TransparentRGB[0], 1);
    AddField1(&m_TransparentRGB[1], 1);
    AddField1(&m_TransparentRGB[2], 1);
  }
  add(&m_bCompat214, 214);
  // A field of versions 221 to 259 that nothing reads any more.
  if (version >= 221 && version <= 259) AddField4(&g_nDummyField, 1);
  add(&m_bCompat261, 261);
  add(&m_bOption272, 272);
  add(&m_bOption287, 287);
  add(&m_nPaletteAnimStep, 515);
  add(&m_bPaletteAnim, 289);
  add(&m_bStoryPauseToMap, 757);
  add(&m_bCompat525, 525);
  add(&m_bCompat555, 555);
  add(&m_bCompat637, 637);
  add(&m_bCompat669, 669);
  add(&m_bCompat677, 677);
  add(&m_bCompat695, 695);
  add(&m_bCompat696, 696);
  add(&m_bCompat697, 697);
  add(&m_bCompat721, 721);
  add(&m_bCompat728, 728);
  add(&m_bCompat733, 733);
  add(&m_bCompat744, 744);
  add(&m_bCompat749, 749);
  add(&m_bCompat752, 752);
  add(&m_bCompat763a, 763);
  add(&m_bCompat763b, 763);
  add(&m_bCompat768, 768);
  add(&m_bCompat773, 773);
  add(&m_bCompat781, 781);
  add(&m_bCompat782, 782);
  add(&m_bCompat783, 783);
  add(&m_bCompat793, 793);
  add(&m_bCompat805, 805);
  add(&m_bCompat808, 808);
  add(&m_bCompat818a, 818);
  add(&m_bCompat818b, 818);
  add(&m_bCompat819, 819);
  add(&m_bCompat822, 822);
  add(&m_bCompat827, 827);
  add(&m_bCompat831, 831);
  add(&m_bCompat833, 833);
  add(&m_bCompat837, 837);
  add(&m_bCompat839, 839);
  add(&m_bCompat841, 841);
  add(&m_bCompat845a, 845);
  add(&m_bCompat845b, 845);
  add(&m_bCompat845c, 845);
  add(&m_bCompat845d, 845);
  add(&m_bCompat861, 861);
  add(&m_bCompat875, 875);
  // The depths date from 670 but stand after a field of 875: what counts is the position, not the
  // version.
  add(&m_nD3DDepth, 670);
  add(&m_nDDDepth, 670);
  add(&m_bDirectStartMode, 880);
}

namespace {

// Only the label is set; the entry is otherwise as cCmd constructs it, which is enabled.
cCmd MenuEntry(const char* label) {
  cCmd cmd;
  cmd.m_Label = label;
  return cmd;
}

cStatusItem StatusItem(const char* label, int digits) {
  cStatusItem item;
  item.m_bShow = 1;
  item.m_bIcon = 1;
  item.m_Label = label;
  item.m_nDigits = digits;
  return item;
}

cRankingSetting Ranking(int on) {
  cRankingSetting ranking;
  ranking.m_bOn = on;
  ranking.m_Kinds.assign(5, static_cast<char>(on));
  return ranking;
}

cSystemIniKey IntKey(const char* name, int value) {
  cSystemIniKey key;
  key.SetInt(name, value);
  return key;
}

cSystemIniKey TextKey(const char* name, const char* text) {
  cSystemIniKey key;
  key.SetString(name, text);
  return key;
}

}  // namespace

void cSystemData::ResetToDefaults() {
  // Clear zeroes the registered members, so a switch not named below, such as any m_bCompat one,
  // ends at 0.
  Clear();
  m_nExtraLifeScore = 100;
  m_bPauseHidesStage = 1;
  m_nFontFace = 60;
  m_bReplayKeys = 1;
  m_bCenterTitleMenu = 1;
  m_bChooseSlot = 1;
  m_bMapCarryLives = 1;
  m_bRetryMenu = 1;
  m_bMapShowsLives = 1;
  m_nStageCount = 40;
  m_bAllStagesOpen = 1;
  m_bMapShowsScore = 1;
  m_bMapMenuShowsTotal = 1;
  m_bStoryRestoreVars = 1;
  m_bStoryPauseRetry = 1;
  m_bSelectShowsHighScore = 1;
  m_bSelectShowsTotal = 1;
  m_bChallengeRestoreVars = 1;
  m_bChallengePauseRetry = 1;
  m_bFreeRestoreVars = 1;
  m_bTestRestoreVars = 1;
  m_nPaletteAnimStep = 16;
  m_bPaletteAnim = 1;
  m_bStoryPauseToMap = 1;
  m_nDDDepth = 2;

  //                  0  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24
  m_CarryOverFlags = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 1, 1, 1, 0, 0, 0};
  m_MissClearFlags.assign(25, 0);
  m_MissClearFlags[11] = 1;  // HP
  m_MissClearFlags[12] = 1;  // SP
  m_StatusItems = {StatusItem("スコア"_sj, 4), StatusItem("スコア"_sj, 3), StatusItem("HP", 0), StatusItem("SP", 0),
                   StatusItem("人"_sj, 2)};
  m_StartLives = {5, 5, 5, 99};
  m_UnlimitedLives = {1, 1, 1, 1};
  // Keep four entries: Migrate's step for files below 181 indexes all four, and since such files
  // hold no rankings list, it works on these defaults.
  m_Rankings = {Ranking(1), Ranking(1), Ranking(1), Ranking(0)};
  // A text is known by its position, and Migrate assumes 29 entries. For a file below 169 it
  // inserts the three autosave texts at 12 to 14; the step for 181 then adds two texts at 8 and 9,
  // which moves them to 14 to 16, where they stand here.
  m_Texts = {
      "ワールド"_sj,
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
      "F3キーでランキングへ登録"_sj,
  };
  m_SystemSounds.assign(17, std::string());
  m_ScreenBgm = {0, 0, 0, 0};
  m_ScreenBgmKeep = {1, 1, 1, 1};
  m_TitleMenu = {MenuEntry("はじめから"_sj),  MenuEntry("つづきから"_sj), MenuEntry("チャレンジ"_sj),
                 MenuEntry("フリー"_sj),      MenuEntry("リプレイ"_sj),   MenuEntry("オプション"_sj),
                 MenuEntry("しゅうりょう"_sj)};
  m_WorldMapMenu = {MenuEntry("セーブ"_sj), MenuEntry("オートセーブ"_sj), MenuEntry("もどる"_sj),
                    MenuEntry("タイトルへ"_sj)};
  m_OptionMenu = {
      MenuEntry("BGM"),       MenuEntry("SE"), MenuEntry("ランキング登録"_sj), MenuEntry("ランキング登録名"_sj),
      MenuEntry("もどる"_sj), MenuEntry("")};
  m_RankingModeNames = {"手動登録（登録名入力）"_sj, "手動登録（登録名固定）"_sj, "自動登録（登録名入力）"_sj,
                        "自動登録（登録名固定）"_sj};
  // Position matters here too: Migrate writes English at 9 and Midi_DirectMusic at 10.
  m_IniKeys = {IntKey("Direct3D", 2),        IntKey("WindowMode", 0),      IntKey("Bpp", 0),
               IntKey("VSync", 2),           IntKey("D3D_FontCache", 0),   IntKey("DD_FontCache", 1),
               IntKey("DD_VideoStretch", 0), IntKey("ShowFps", 1),         TextKey("FreeStage", ""),
               IntKey("English", 0),         IntKey("Midi_DirectMusic", 1)};
}

int cSystemData::Load(std::FILE* file) {
  if (!cRecord::Load(file)) return 0;
  const int version = g_nFileVersion;
  if (!LoadValueList(m_CarryOverFlags, file)) return 0;
  // A list the file lacks is skipped and keeps what the object held until Migrate runs; the step
  // for 501 then sets this one to 25 zeros.
  if (version >= 501 && !LoadValueList(m_MissClearFlags, file)) return 0;
  if (!LoadRecordList(m_StatusItems, file) || !LoadValueList(m_StartLives, file)) return 0;
  if (version >= 191 && !LoadValueList(m_UnlimitedLives, file)) return 0;
  if (version >= 186 && !LoadRecordList(m_Rankings, file)) return 0;
  if (!LoadStringList(m_Texts, file) || !LoadStringList(m_SystemSounds, file) || !LoadValueList(m_ScreenBgm, file))
    return 0;
  if (version >= 202 && !LoadValueList(m_ScreenBgmKeep, file)) return 0;
  if (!LoadRecordList(m_TitleMenu, file) || !LoadRecordList(m_WorldMapMenu, file) ||
      !LoadRecordList(m_OptionMenu, file))
    return 0;
  if (version >= 674 && !LoadStringList(m_RankingModeNames, file)) return 0;
  if (!LoadRecordList(m_IniKeys, file)) return 0;
  // Compared as unsigned, as in Migrate, so a negative version counts as newer than the program
  // and is not migrated.
  if (static_cast<uint32_t>(version) < static_cast<uint32_t>(g_nDataVersion)) Migrate(version);
  Validate();
  return 1;
}

void cSystemData::Save(std::FILE* file) {
  Validate();
  cRecord::Save(file);
  // The lists need no version tests, since the block is written at the current version, and they
  // must stay in the order in which Load reads them.
  SaveValueList(m_CarryOverFlags, file);
  SaveValueList(m_MissClearFlags, file);
  SaveRecordList(m_StatusItems, file);
  SaveValueList(m_StartLives, file);
  SaveValueList(m_UnlimitedLives, file);
  SaveRecordList(m_Rankings, file);
  WriteStringList(m_Texts, file);
  WriteStringList(m_SystemSounds, file);
  SaveValueList(m_ScreenBgm, file);
  SaveValueList(m_ScreenBgmKeep, file);
  SaveRecordList(m_TitleMenu, file);
  SaveRecordList(m_WorldMapMenu, file);
  SaveRecordList(m_OptionMenu, file);
  WriteStringList(m_RankingModeNames, file);
  SaveRecordList(m_IniKeys, file);
}

void cSystemData::Validate() {
  // With three Bgm records the numbers 0 to 2 stay, while 3 or -1 becomes 0; with no records every
  // entry becomes 0.
  const size_t bgmCount = g_Database.m_Bgms.size();
  for (int32_t& bgm : m_ScreenBgm)
    if (static_cast<uint32_t>(bgm) >= bgmCount) bgm = 0;
}

int LoadSystemData(const char* path) {
  if (g_SystemData.LoadFile(path)) return 1;
  LogError("%s の読み込みに失敗…%s"_sj, platform::ShownGamePath(path ? path : "").c_str(), LoadCauseLine(path).c_str());
  return 0;
}

int CheckStatusThreshold(int item, int value, int maximum) {
  // A settings file may hold no status items: nothing is then at its
  // threshold.
  if (g_SystemData.m_StatusItems.empty()) return 0;
  // The caller must pass an index within the list; only the empty list is handled above.
  const cStatusItem& status = g_SystemData.m_StatusItems[item];
  if (!status.m_bPercent) return value <= status.m_nThreshold ? 1 : 0;
  // The 100.0 keeps the fraction: 1 of 3 is 33.33, above a threshold of 33, so the result is 0,
  // where whole-number division would give 33 and a result of 1. With maximum 0 the quotient is
  // infinite or not a number, and a value of 0 or more gives 0.
  const double percent = value * 100.0 / maximum;
  return status.m_nThreshold >= percent ? 1 : 0;
}
