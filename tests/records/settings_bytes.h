/*
 * Builds settings files of a chosen version as raw bytes, so loading can be tested without relying
 * on the program's own saving. SettingsFields is the table of registered fields in file order,
 * with the versions that hold each one. SettingsFile::Build walks it to write the field count and
 * values, then adds the caption and the lists that the version has. A test can walk the same table
 * with HoldsField and SettingsFieldValue to compare each member with what was written, so the
 * table and the value rule must stay in step.
 */
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "record_bytes.h"
#include "records/system_data.h"

// Settings files written by hand for the tests, from the file layout: the
// registered fields of each version in file order, and the fifteen lists.

// One registered field of the settings file: the versions that hold it and
// the member it fills (a 1-byte field when byte is set).
struct SettingsField {
  // First version holding the field; both bounds are inclusive.
  int from;
  int upto;  // last version holding it
  bool byte;
  // Reads the member back from loaded settings. It is empty for a field that is read and dropped,
  // and calling an empty std::function throws, so test it first.
  std::function<int(const cSystemData&)> member;
};

// Returns the one table, built on the first call and shared afterwards. Its row order is the file
// order, not the order in which the fields came in: the field from version 515 stands before the
// one from 289. A new field must be put at its place in the file, and every row after it then gets
// a different test value.
inline const std::vector<SettingsField>& SettingsFields() {
  using S = const cSystemData&;
  // kNow is the upper bound of the fields still in use. A version above it would hold none of
  // them, so it has to rise together with the data version.
  constexpr int kAll = 0, kNow = 881;
  static const std::vector<SettingsField> fields = {
      {185, kNow, false, [](S s) { return s.m_bExtraLifeByScore; }},
      {kAll, kNow, false, [](S s) { return s.m_nExtraLifeScore; }},
      {838, kNow, false, [](S s) { return s.m_bSpacePause; }},
      {kAll, kNow, false, [](S s) { return s.m_bPauseHidesStage; }},
      {kAll, kNow, false, [](S s) { return s.m_bLetterImage; }},
      {205, kNow, false, [](S s) { return s.m_nFontFace; }},
      {170, kNow, false, [](S s) { return s.m_bCenterGlyphs; }},
      {113, kNow, false, [](S s) { return s.m_bKeepDeletedFlows; }},
      {855, kNow, false, [](S s) { return s.m_bCompat855; }},
      {184, kNow, false, [](S s) { return s.m_bReplayKeys; }},
      {157, kNow, false, [](S s) { return s.m_bCenterTitleMenu; }},
      {821, kNow, false, [](S s) { return s.m_bChooseSlot; }},
      {kAll, kNow, false, [](S s) { return s.m_bMapCarryLives; }},
      {191, kNow, false, [](S s) { return s.m_bRetryMenu; }},
      {191, kNow, false, [](S s) { return s.m_bMapShowsLives; }},
      {kAll, kNow, false, [](S s) { return s.m_nStageCount; }},
      {kAll, kNow, false, [](S s) { return s.m_bAllStagesOpen; }},
      {167, kNow, false, [](S s) { return s.m_bMapShowsScore; }},
      {167, kNow, false, [](S s) { return s.m_bMapMenuShowsTotal; }},
      {188, kNow, false, [](S s) { return s.m_bStoryRestoreVars; }},
      {224, kNow, false, [](S s) { return s.m_bStoryPauseRetry; }},
      {167, kNow, false, [](S s) { return s.m_bSelectShowsHighScore; }},
      {167, kNow, false, [](S s) { return s.m_bSelectShowsTotal; }},
      {188, kNow, false, [](S s) { return s.m_bChallengeRestoreVars; }},
      {224, kNow, false, [](S s) { return s.m_bChallengePauseRetry; }},
      {188, kNow, false, [](S s) { return s.m_bFreeRestoreVars; }},
      {192, kNow, false, [](S s) { return s.m_bTestRestoreVars; }},
      {187, kNow, false, [](S s) { return s.m_nImageMode; }},
      {187, kNow, true, [](S s) { return s.m_TransparentRGB[0]; }},
      {187, kNow, true, [](S s) { return s.m_TransparentRGB[1]; }},
      {187, kNow, true, [](S s) { return s.m_TransparentRGB[2]; }},
      {214, kNow, false, [](S s) { return s.m_bCompat214; }},
      {221, 259, false, nullptr},  // read and dropped
      {261, kNow, false, [](S s) { return s.m_bCompat261; }},
      {272, kNow, false, [](S s) { return s.m_bOption272; }},
      {287, kNow, false, [](S s) { return s.m_bOption287; }},
      {515, kNow, false, [](S s) { return s.m_nPaletteAnimStep; }},
      {289, kNow, false, [](S s) { return s.m_bPaletteAnim; }},
      {757, kNow, false, [](S s) { return s.m_bStoryPauseToMap; }},
      {525, kNow, false, [](S s) { return s.m_bCompat525; }},
      {555, kNow, false, [](S s) { return s.m_bCompat555; }},
      {637, kNow, false, [](S s) { return s.m_bCompat637; }},
      {669, kNow, false, [](S s) { return s.m_bCompat669; }},
      {677, kNow, false, [](S s) { return s.m_bCompat677; }},
      {695, kNow, false, [](S s) { return s.m_bCompat695; }},
      {696, kNow, false, [](S s) { return s.m_bCompat696; }},
      {697, kNow, false, [](S s) { return s.m_bCompat697; }},
      {721, kNow, false, [](S s) { return s.m_bCompat721; }},
      {728, kNow, false, [](S s) { return s.m_bCompat728; }},
      {733, kNow, false, [](S s) { return s.m_bCompat733; }},
      {744, kNow, false, [](S s) { return s.m_bCompat744; }},
      {749, kNow, false, [](S s) { return s.m_bCompat749; }},
      {752, kNow, false, [](S s) { return s.m_bCompat752; }},
      {763, kNow, false, [](S s) { return s.m_bCompat763a; }},
      {763, kNow, false, [](S s) { return s.m_bCompat763b; }},
      {768, kNow, false, [](S s) { return s.m_bCompat768; }},
      {773, kNow, false, [](S s) { return s.m_bCompat773; }},
      {781, kNow, false, [](S s) { return s.m_bCompat781; }},
      {782, kNow, false, [](S s) { return s.m_bCompat782; }},
      {783, kNow, false, [](S s) { return s.m_bCompat783; }},
      {793, kNow, false, [](S s) { return s.m_bCompat793; }},
      {805, kNow, false, [](S s) { return s.m_bCompat805; }},
      {808, kNow, false, [](S s) { return s.m_bCompat808; }},
      {818, kNow, false, [](S s) { return s.m_bCompat818a; }},
      {818, kNow, false, [](S s) { return s.m_bCompat818b; }},
      {819, kNow, false, [](S s) { return s.m_bCompat819; }},
      {822, kNow, false, [](S s) { return s.m_bCompat822; }},
      {827, kNow, false, [](S s) { return s.m_bCompat827; }},
      {831, kNow, false, [](S s) { return s.m_bCompat831; }},
      {833, kNow, false, [](S s) { return s.m_bCompat833; }},
      {837, kNow, false, [](S s) { return s.m_bCompat837; }},
      {839, kNow, false, [](S s) { return s.m_bCompat839; }},
      {841, kNow, false, [](S s) { return s.m_bCompat841; }},
      {845, kNow, false, [](S s) { return s.m_bCompat845a; }},
      {845, kNow, false, [](S s) { return s.m_bCompat845b; }},
      {845, kNow, false, [](S s) { return s.m_bCompat845c; }},
      {845, kNow, false, [](S s) { return s.m_bCompat845d; }},
      {861, kNow, false, [](S s) { return s.m_bCompat861; }},
      {875, kNow, false, [](S s) { return s.m_bCompat875; }},
      {670, kNow, false, [](S s) { return s.m_nD3DDepth; }},
      {670, kNow, false, [](S s) { return s.m_nDDDepth; }},
      {880, kNow, false, [](S s) { return s.m_bDirectStartMode; }},
  };
  return fields;
}

// The value a settings file of the tests stores in field `row` (0-based file
// order): distinct per field, so a field read into the wrong member shows.
inline int SettingsFieldValue(int row, bool byte) { return byte ? 0x40 + row : 1000 + row; }

// Includes both ends: the field of versions 221 to 259 is present in 259 and absent in 260.
inline bool HoldsField(const SettingsField& f, int version) { return version >= f.from && version <= f.upto; }

// A settings file of any version. Each list is given as its raw bytes; by
// default every list has count 0. Lists that the version does not hold are
// left out whatever is set.
struct SettingsFile {
  // The version is fixed first; the other members can then be changed before Build is called.
  explicit SettingsFile(int v) : version(v) {}

  int version;
  // The stored field values: SettingsFieldValue unless `value` is set.
  int value = -1;
  std::string caption = "caption";
  // Each string holds a complete list, count included, and is copied into the file unchecked. This
  // lets a test supply a damaged list as easily as a valid one.
  std::string carry = Count0(), miss = Count0(), status = Count0(), startLives = Count0(), unlimited = Count0(),
              rankings = Count0(), texts = Count0(), sounds = Count0(), bgm = Count0(), bgmKeep = Count0(),
              title = Count0(), worldMap = Count0(), option = Count0(), modeNames = Count0(), keys = Count0();

  // An empty list is still stored, as a 4-byte count of 0; leaving it out would shift everything
  // after it.
  static std::string Count0() { return Bytes().i32(0).s; }

  // Puts the file together without changing the object, so one SettingsFile can be built again
  // after a member or the version is altered.
  std::string Build() const {
    Bytes b;
    b.i32(version);
    int n = 0;
    // The count stands before the fields in the file, so the matching rows are counted in a pass
    // of their own. Each match adds 1.
    for (const SettingsField& f : SettingsFields()) n += HoldsField(f, version);
    b.i32(n);
    int row = 0;
    for (const SettingsField& f : SettingsFields()) {
      if (HoldsField(f, version)) {
        int v = value >= 0 ? value : SettingsFieldValue(row, f.byte);
        if (f.byte)
          b.i8(static_cast<int8_t>(v));
        else
          b.i32(v);
      }
      // Advances for absent fields too, so a field has the same value in each version. A version
      // 184 file lacks row 0, yet its first stored field is row 1 and holds 1001.
      ++row;
    }
    // The caption is the one registered string, hence the string count of 1.
    b.i32(1).str(caption);
    // The lists follow without names or marks, so their order and version limits alone tell them
    // apart. A version 185 file has ten of them, and one of version 674 or later has all fifteen.
    // A list written for a version that lacks it would be read as the next one.
    b.raw(carry);
    if (version >= 501) b.raw(miss);
    b.raw(status).raw(startLives);
    if (version >= 191) b.raw(unlimited);
    if (version >= 186) b.raw(rankings);
    b.raw(texts).raw(sounds).raw(bgm);
    if (version >= 202) b.raw(bgmKeep);
    b.raw(title).raw(worldMap).raw(option);
    if (version >= 674) b.raw(modeNames);
    // The key list comes last in each version, so bytes cut from the end of the file hit it first.
    b.raw(keys);
    return b.s;
  }
};

// A text list in the file's form.
inline std::string TextList(const std::vector<std::string>& texts) {
  // Writes the count and then each text in the form of a stored string. No texts give the same
  // bytes as Count0.
  Bytes b;
  b.i32(static_cast<int32_t>(texts.size()));
  for (const std::string& t : texts) b.str(t);
  return b.s;
}

// A byte list in the file's form.
inline std::string ByteList(const std::vector<int>& values) {
  // Writes the count and then one byte per value. Values are cut to 8 bits, so 255 and -1 are
  // stored as the same byte.
  Bytes b;
  b.i32(static_cast<int32_t>(values.size()));
  for (int v : values) b.i8(static_cast<int8_t>(v));
  return b.s;
}
