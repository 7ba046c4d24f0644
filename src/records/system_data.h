#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/containers.h"
#include "records/cmd.h"
#include "records/record.h"
#include "records/settings_elements.h"

// The project settings of a game ("data\System.dat"): the window caption,
// the rules of lives and scores, the status bar, the menus and term texts
// of the front end, the ranking rules per play mode, the system sounds and
// screen music, the System.ini keys, and the switches that keep older
// projects playing by their earlier rules.
//
// In a file: the generic block (the caption is its one string; the fields
// are stored in the order of SetupFields, which is not the declaration
// order), then fifteen lists: carry flags, miss flags (from version 501),
// status items, start lives, unlimited lives (from 191), rankings (from
// 186), texts, system sounds, screen music, screen music keep flags (from
// 202), title menu, world-map menu, option menu, ranking-mode names (from
// 674), System.ini keys. A list that an older file lacks keeps its default;
// the migrations then bring the old layout to the current one.
//
// The compatibility switches m_bCompatNNN are 0 in new settings and 1 in
// files older than the version in their name: 1 keeps the earlier rule.
class cSystemData : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cSystemData)

  // Registered at the current data version and set to the defaults.
  cSystemData();

  void SetupFields(int version) override;
  // Clears every registered member and gives every member and list its
  // default.
  void ResetToDefaults();
  // The generic block, the lists the file's version holds, the migrations
  // of files older than this program, then Validate.
  int Load(std::FILE* file) override;
  // Validate, then the generic block at the current version and all fifteen
  // lists.
  void Save(std::FILE* file) override;
  // Screen music numbers that name no Bgm record of g_Database (compared as
  // unsigned numbers, so negative ones too) become 0.
  void Validate();
  // Brings the settings of a file of that (older) version to the current
  // layout; Load runs it when the file's version is below the current one.
  void Migrate(int fileVersion);

  std::string m_Caption;
  cVector<char> m_CarryOverFlags;  // per hero status kind: 1 = carried from stage to stage
  cVector<char> m_MissClearFlags;  // per hero status kind: 1 = the carried value is dropped after a miss
  int32_t m_bExtraLifeByScore = 0;
  int32_t m_nExtraLifeScore = 0;
  int32_t m_bSpacePause = 0;
  int32_t m_bPauseHidesStage = 0;
  int32_t m_bLetterImage = 0;
  int32_t m_nFontFace = 0;  // index into g_FontFaceNames
  int32_t m_bCenterGlyphs = 0;
  int32_t m_bReplayKeys = 0;
  int32_t m_bKeepDeletedFlows = 0;
  int32_t m_bCompat855 = 0;
  cVector<cStatusItem> m_StatusItems;
  int32_t m_bCenterTitleMenu = 0;
  cVector<cCmd> m_TitleMenu;
  cVector<cCmd> m_WorldMapMenu;
  cVector<cCmd> m_OptionMenu;
  cVector<std::string> m_RankingModeNames;
  int32_t m_bChooseSlot = 0;
  int32_t m_bMapCarryLives = 0;
  int32_t m_bRetryMenu = 0;
  int32_t m_bMapShowsLives = 0;
  int32_t m_nStageCount = 0;
  int32_t m_bAllStagesOpen = 0;
  cVector<int32_t> m_StartLives;        // per play mode
  cVector<int32_t> m_UnlimitedLives;    // per play mode: 1 = the life counter is 999999
  cVector<cRankingSetting> m_Rankings;  // per play mode
  int32_t m_bMapShowsScore = 0;
  int32_t m_bMapMenuShowsTotal = 0;
  int32_t m_bStoryRestoreVars = 0;
  int32_t m_bStoryPauseRetry = 0;
  int32_t m_bStoryPauseToMap = 0;
  int32_t m_bSelectShowsHighScore = 0;
  int32_t m_bSelectShowsTotal = 0;
  int32_t m_bChallengeRestoreVars = 0;
  int32_t m_bChallengePauseRetry = 0;
  int32_t m_bFreeRestoreVars = 0;
  int32_t m_bTestRestoreVars = 0;
  int32_t m_nImageMode = 0;             // 0 = 256 colours with a palette, 1 = 24-bit
  uint8_t m_TransparentRGB[3] = {};     // red, green, blue
  cVector<std::string> m_SystemSounds;  // sound-effect files of sound table entries 0-16
  cVector<int32_t> m_ScreenBgm;         // Bgm record per front-end screen: title, world map, stage select, option
  cVector<char> m_ScreenBgmKeep;        // per screen: the keep flag of its music request
  cVector<std::string> m_Texts;         // the term texts of the front end
  cVector<cSystemIniKey> m_IniKeys;     // position = option index of the start-up settings
  int32_t m_bCompat214 = 0;
  int32_t m_bCompat261 = 0;
  int32_t m_bOption272 = 0;
  int32_t m_bOption287 = 0;
  int32_t m_nPaletteAnimStep = 0;
  int32_t m_bPaletteAnim = 0;
  int32_t m_bCompat525 = 0, m_bCompat555 = 0, m_bCompat637 = 0, m_bCompat669 = 0, m_bCompat677 = 0;
  int32_t m_bCompat695 = 0, m_bCompat697 = 0, m_bCompat721 = 0, m_bCompat728 = 0, m_bCompat733 = 0;
  int32_t m_bCompat744 = 0, m_bCompat749 = 0, m_bCompat752 = 0, m_bCompat763a = 0, m_bCompat763b = 0;
  int32_t m_bCompat768 = 0, m_bCompat773 = 0, m_bCompat781 = 0, m_bCompat782 = 0, m_bCompat783 = 0;
  int32_t m_bCompat793 = 0, m_bCompat805 = 0, m_bCompat808 = 0, m_bCompat818a = 0, m_bCompat818b = 0;
  int32_t m_bCompat819 = 0, m_bCompat822 = 0, m_bCompat827 = 0, m_bCompat831 = 0, m_bCompat833 = 0;
  int32_t m_bCompat837 = 0, m_bCompat839 = 0, m_bCompat841 = 0, m_bCompat845a = 0, m_bCompat845b = 0;
  int32_t m_bCompat845c = 0, m_bCompat845d = 0, m_bCompat861 = 0, m_bCompat875 = 0, m_bCompat696 = 0;
  int32_t m_nD3DDepth = 0;  // full-screen depth under Direct3D: 0 = 32 bits, 1 = 16 bits
  int32_t m_nDDDepth = 0;   // under DirectDraw: 0 = 32, 1 = 16, 2 = 8 bits with 256-colour images
  int32_t m_bDirectStartMode = 0;
};

// The settings of the running game, read once at start-up.
extern cSystemData g_SystemData;

// Loads g_SystemData from the settings file at start-up: 1 when it was
// read; otherwise 0 after "<path> の読み込みに失敗…" has gone to the logs
// and an error box (the settings then keep what they held).
int LoadSystemData(const char* path);

// Whether the value of status item `item` has come down to the item's
// low-value threshold: value <= threshold, or with the percent flag the
// threshold >= value as a percentage of maximum.
int CheckStatusThreshold(int item, int value, int maximum);
