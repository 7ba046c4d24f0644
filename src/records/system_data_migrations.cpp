// The steps that bring the settings of an older file to the current layout.
// Each step belongs to the version that changed the layout or a rule, and
// runs for every file older than that version, oldest step first. Switches
// that a version added are set to 1 for older files so that their games keep
// the earlier rule; texts, menu entries, flags and System.ini keys are moved
// to where later versions expect them.
//
// A list is always given its length before a step indexes or inserts into
// it (FixLength), so no step can fail.
#include <cstdint>

#include "foundation/sjis_literal.h"
#include "records/system_data.h"

namespace {

// A shorter list is filled up at its end with new elements (0, empty texts,
// enabled menu entries with an empty label, new items and keys); a longer
// one is cut.
template <class T>
void FixLength(std::vector<T>& list, int n) {
  list.resize(static_cast<size_t>(n));
}

// Inserts value at index of a list of length n (the last entry drops off).
template <class T>
void InsertAt(std::vector<T>& list, int n, int index, const T& value) {
  FixLength(list, n);
  InsertShift(list, index);
  list[index] = value;
}

void InsertText(cSystemData& s, int index, const char* text) { InsertAt(s.m_Texts, 29, index, std::string(text)); }

void InsertIniKey(cSystemData& s, int index, const char* name, int value) {
  FixLength(s.m_IniKeys, 11);
  InsertShift(s.m_IniKeys, index);
  s.m_IniKeys[index].SetInt(name, value);
}

void SetIniKey(cSystemData& s, int index, const char* name, int value) {
  FixLength(s.m_IniKeys, 11);
  s.m_IniKeys[index].SetInt(name, value);
}

struct MigrationStep {
  uint32_t below;  // runs for files older than this version
  void (*apply)(cSystemData& s, int fileVersion);
};

constexpr MigrationStep kSteps[] = {
    {113, [](cSystemData& s, int) { s.m_bKeepDeletedFlows = 0; }},
    {157, [](cSystemData& s, int) { s.m_bCenterTitleMenu = 0; }},
    {167,
     [](cSystemData& s, int) {
       s.m_bMapShowsScore = s.m_bMapMenuShowsTotal = 1;
       s.m_bSelectShowsHighScore = s.m_bSelectShowsTotal = 1;
     }},
    {168, [](cSystemData& s, int) { InsertAt<char>(s.m_CarryOverFlags, 25, 16, 1); }},
    {169,
     [](cSystemData& s, int) {
       cCmd autoSave;
       autoSave.m_Label = "オートセーブ"_sj;
       InsertAt(s.m_WorldMapMenu, 4, 1, autoSave);
       InsertText(s, 12, "保存先が不明です！一度は「セーブ」して下さい！"_sj);
       InsertText(s, 12, "オートセーブＯＦＦ"_sj);
       InsertText(s, 12, "オートセーブＯＮ"_sj);
     }},
    {170, [](cSystemData& s, int) { s.m_bCenterGlyphs = 0; }},
    {181,
     [](cSystemData& s, int) {
       for (int mode = 0; mode < 4; ++mode) {
         cVector<char>& kinds = s.m_Rankings[mode].m_Kinds;
         FixLength(kinds, 5);
         kinds[3] = 0;
         kinds[4] = 0;
       }
       InsertText(s, 8, "残りHP"_sj);
       InsertText(s, 9, "残りSP"_sj);
     }},
    {184, [](cSystemData& s, int) { s.m_bReplayKeys = 1; }},
    {185, [](cSystemData& s, int) { s.m_bExtraLifeByScore = 1; }},
    {187,
     [](cSystemData& s, int) {
       s.m_nImageMode = 0;
       s.m_TransparentRGB[0] = 0;
       s.m_TransparentRGB[1] = 177;
       s.m_TransparentRGB[2] = 0;
     }},
    {188, [](cSystemData& s, int) { s.m_bStoryRestoreVars = s.m_bChallengeRestoreVars = s.m_bFreeRestoreVars = 1; }},
    {191,
     [](cSystemData& s, int) {
       s.m_UnlimitedLives = {0, 0, 0, 1};
       s.m_bRetryMenu = 0;
       s.m_bMapShowsLives = 0;
     }},
    {192, [](cSystemData& s, int) { s.m_bTestRestoreVars = 1; }},
    {193,
     [](cSystemData& s, int) {
       InsertText(s, 22, "リトライ"_sj);
       InsertText(s, 23, "マップへ戻る"_sj);
     }},
    {201, [](cSystemData& s, int) { InsertAt<char>(s.m_CarryOverFlags, 25, 14, 0); }},
    {202, [](cSystemData& s, int) { s.m_ScreenBgmKeep.assign(4, 1); }},
    {205, [](cSystemData& s, int) { s.m_nFontFace = 60; }},
    {210, [](cSystemData& s, int) { InsertAt<char>(s.m_CarryOverFlags, 25, 9, 0); }},
    {214, [](cSystemData& s, int) { s.m_bCompat214 = 1; }},
    {224, [](cSystemData& s, int) { s.m_bStoryPauseRetry = s.m_bChallengePauseRetry = 0; }},
    {261, [](cSystemData& s, int) { s.m_bCompat261 = 1; }},
    {272, [](cSystemData& s, int) { s.m_bOption272 = 0; }},
    {286,
     [](cSystemData& s, int) {
       InsertIniKey(s, 0, "Direct3D", 1);
       if (s.m_IniKeys[3].m_nValue >= 3) s.m_IniKeys[3].m_nValue = 2;
     }},
    {287, [](cSystemData& s, int) { s.m_bOption287 = 0; }},
    {289, [](cSystemData& s, int) { s.m_bPaletteAnim = s.m_nImageMode == 0 ? 1 : 0; }},
    {501, [](cSystemData& s, int) { s.m_MissClearFlags.assign(25, 0); }},
    {515, [](cSystemData& s, int) { s.m_nPaletteAnimStep = 16; }},
    {525, [](cSystemData& s, int) { s.m_bCompat525 = 1; }},
    {555, [](cSystemData& s, int) { s.m_bCompat555 = 1; }},
    {567, [](cSystemData& s, int) { InsertIniKey(s, 4, "DD_VideoStretch", 0); }},
    {568,
     [](cSystemData& s, int) {
       InsertIniKey(s, 4, "D3D_FontCache", 0);
       InsertIniKey(s, 5, "DD_FontCache", 1);
     }},
    {587,
     [](cSystemData& s, int) {
       FixLength(s.m_StatusItems, 5);
       for (int item : {2, 3}) {
         s.m_StatusItems[item].m_nThreshold = 33;
         s.m_StatusItems[item].m_bPercent = 1;
       }
     }},
    {637, [](cSystemData& s, int v) { s.m_bCompat637 = v <= 616 ? 1 : 0; }},
    {669, [](cSystemData& s, int) { s.m_bCompat669 = 1; }},
    {670,
     [](cSystemData& s, int) {
       s.m_nD3DDepth = 0;
       s.m_nDDDepth = 2;
     }},
    {672, [](cSystemData& s, int) { SetIniKey(s, 9, "English", 0); }},
    {677, [](cSystemData& s, int) { s.m_bCompat677 = 1; }},
    {695, [](cSystemData& s, int) { s.m_bCompat695 = 1; }},
    {696, [](cSystemData& s, int) { s.m_bCompat696 = 1; }},
    {697, [](cSystemData& s, int) { s.m_bCompat697 = 1; }},
    {721, [](cSystemData& s, int) { s.m_bCompat721 = 1; }},
    {728, [](cSystemData& s, int) { s.m_bCompat728 = 1; }},
    {733, [](cSystemData& s, int) { s.m_bCompat733 = 1; }},
    {744, [](cSystemData& s, int) { s.m_bCompat744 = 1; }},
    {749, [](cSystemData& s, int) { s.m_bCompat749 = 1; }},
    {752, [](cSystemData& s, int) { s.m_bCompat752 = 1; }},
    {756, [](cSystemData& s, int) { InsertText(s, 22, "マップへ戻る"_sj); }},
    {757, [](cSystemData& s, int) { s.m_bStoryPauseToMap = 0; }},
    {763, [](cSystemData& s, int) { s.m_bCompat763a = s.m_bCompat763b = 1; }},
    {768, [](cSystemData& s, int) { s.m_bCompat768 = 1; }},
    {773, [](cSystemData& s, int) { s.m_bCompat773 = 1; }},
    {781, [](cSystemData& s, int) { s.m_bCompat781 = 1; }},
    {782, [](cSystemData& s, int) { s.m_bCompat782 = 1; }},
    {783, [](cSystemData& s, int) { s.m_bCompat783 = 1; }},
    {793, [](cSystemData& s, int) { s.m_bCompat793 = 1; }},
    {805, [](cSystemData& s, int) { s.m_bCompat805 = 1; }},
    {808, [](cSystemData& s, int) { s.m_bCompat808 = 1; }},
    {818, [](cSystemData& s, int) { s.m_bCompat818a = s.m_bCompat818b = 1; }},
    {819, [](cSystemData& s, int) { s.m_bCompat819 = 1; }},
    {821, [](cSystemData& s, int) { s.m_bChooseSlot = 0; }},
    {822, [](cSystemData& s, int) { s.m_bCompat822 = 1; }},
    {827, [](cSystemData& s, int) { s.m_bCompat827 = 1; }},
    {831, [](cSystemData& s, int) { s.m_bCompat831 = 1; }},
    // Only files of 817 and later had the earlier picture rule; older ones
    // keep the current one.
    {833,
     [](cSystemData& s, int v) {
       if (v >= 817) s.m_bCompat833 = 1;
     }},
    {837, [](cSystemData& s, int) { s.m_bCompat837 = 1; }},
    {838, [](cSystemData& s, int) { s.m_bSpacePause = 1; }},
    {839, [](cSystemData& s, int) { s.m_bCompat839 = 1; }},
    {841, [](cSystemData& s, int) { s.m_bCompat841 = 1; }},
    {842, [](cSystemData& s, int) { SetIniKey(s, 10, "Midi_DirectMusic", 1); }},
    {845,
     [](cSystemData& s, int v) {
       s.m_bCompat845a = s.m_bCompat845b = s.m_bCompat845c = 1;
       s.m_bCompat845d = v >= 656 ? 1 : 0;
     }},
    {855, [](cSystemData& s, int) { s.m_bCompat855 = 1; }},
    {861, [](cSystemData& s, int) { s.m_bCompat861 = 1; }},
    {875, [](cSystemData& s, int) { s.m_bCompat875 = 1; }},
};

static_assert(std::size(kSteps) == 73);

}  // namespace

void cSystemData::Migrate(int fileVersion) {
  for (const MigrationStep& step : kSteps)
    if (static_cast<uint32_t>(fileVersion) < step.below) step.apply(*this, fileVersion);
}
