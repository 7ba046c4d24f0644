/*
 * Registers and stores the elements of the progress lists. A chara status is its own fields
 * followed by a whole definition; the other two are plain field records.
 */
#include "records/stage/progress.h"

#include "records/stage/palette.h"

void cCharaStatus::SetupFields(int) {
  ClearDescs();
  AddField4(&m_nCarry11, 1);
  AddField4(&m_nCarry12, 1);
  AddField4(&m_nCarryTime, 1);
  AddField4(&m_nCarryLives, 1);
  AddField4(&m_nCarryBgm, 1);
}

int cCharaStatus::Load(std::FILE* file) { return cRecord::Load(file) && m_Def.Load(file); }

void cCharaStatus::Save(std::FILE* file) {
  cRecord::Save(file);
  // cCharaDef::Save does not check the template against the palettes, so the holder does it first.
  m_Def.ValidateTemplateRef(g_CommonPalette.Sizes(), CurrentStagePaletteSizes());
  m_Def.Save(file);
}

void cBestScore::SetupFields(int version) {
  const unsigned v = static_cast<unsigned>(version);
  ClearDescs();
  AddStrings(&m_strStage, 1);
  if (v >= 759) {
    AddStrings(&m_strBaseName, 1);
    AddField4(&m_bSuffix, 1);
    AddField4(&m_nSuffix1, 1);
    AddField4(&m_nSuffix2, 1);
  }
  AddField4(&m_nScore, 1);
}

int cBestScore::Load(std::FILE* file) {
  if (!cRecord::Load(file)) return 0;
  if (static_cast<unsigned>(g_nFileVersion) < 759) {
    // The older form has no base name, so it is filled here.
    m_strBaseName = m_strStage;
    m_bSuffix = 0;
  }
  return 1;
}

void cIntPair::SetupFields(int) {
  ClearDescs();
  AddField4(&m_nFirst, 1);
  AddField4(&m_nSecond, 1);
}
