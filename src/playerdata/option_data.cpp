/*
 * Keeps the options in one global record that loading and saving share. Values are clamped after a
 * read and again before a write, so a number out of range neither comes in from a file nor goes
 * out to one.
 */
#include "playerdata/option_data.h"

#include <algorithm>

#include "foundation/msgbox.h"
#include "playerdata/file_replace.h"

cOptionData g_OptionData;

void cOptionData::Reset() {
  Clear();
  m_nPaletteLevel = 0;
  m_bBgm = 1;
  m_nSeVolume = 7;
  m_nRankingMode = 0;
  m_strFixedName = "aaa";
}

void cOptionData::SetupFields(int) {
  ClearDescs();
  AddField4(&m_nPaletteLevel, 1);
  AddField4(&m_bBgm, 1);
  AddField4(&m_nSeVolume, 1);
  AddField4(&m_nRankingMode, 1);
  AddStrings(&m_strFixedName, 1);
}

int cOptionData::Load(std::FILE* file) {
  if (!cRecord::Load(file)) return 0;
  Clamp();
  return 1;
}

void cOptionData::Clamp() {
  m_nPaletteLevel = std::clamp(m_nPaletteLevel, 0, kMaxPaletteLevel);
  m_bBgm = std::clamp(m_bBgm, 0, 1);
  m_nSeVolume = std::clamp(m_nSeVolume, 0, kMaxSeVolume);
  m_nRankingMode = std::clamp(m_nRankingMode, 0, kMaxRankingMode);
}

int LoadOptionData() { return g_OptionData.LoadFile(g_PathTable[PATH_OPTION].c_str()); }

int SaveOptionData() {
  // The trial read goes into scratch, so the options about to be written are not replaced by the
  // old file's.
  cOptionData scratch;
  const char* path = g_PathTable[PATH_OPTION].c_str();
  g_OptionData.Clamp();
  if (CanReplacePlayerFile(path, scratch) && g_OptionData.SaveFile(path)) return 1;
  ReportUnsavedFile(path);
  return 0;
}
