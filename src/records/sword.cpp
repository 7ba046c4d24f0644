/*
 * Lays out a sword and its frames for files: the sword's own members go through the generic block,
 * while m_Frames is not registered and follows as a separate list.
 */
#include "records/sword.h"

#include "records/record_list.h"

cSwordTypeSub::cSwordTypeSub() {
  Clear();
  m_bFlipX = 1;
}

void cSwordTypeSub::SetupFields(int version) {
  ClearDescs();
  AddField4(&m_nOffsetX, 1);
  AddField4(&m_nOffsetY, 1);
  if (version >= 138) {
    AddField4(&m_bFlipX, 1);
    AddField4(&m_bFlipY, 1);
  }
  AddField4(&m_nPosition, 1);
  AddField4(&m_nSrcX, 1);
  AddField4(&m_nSrcY, 1);
  AddField4(&m_nWidth, 1);
  AddField4(&m_nHeight, 1);
  AddField4(&m_nDuration, 1);
}

cSwordType::cSwordType() { Reset(); }

void cSwordType::SetupFields(int version) {
  ClearDescs();
  AddStrings(&m_strName, 1);
  if (version >= 151) AddField4(&m_nExtra, 1);
  AddStrings(&m_strImageLeft, 1);
  AddStrings(&m_strImageRight, 1);
}

void cSwordType::Reset() {
  Clear();
  // Clear reaches registered members only, so the frame list is emptied by hand.
  m_Frames.clear();
  m_Frames.emplace_back();
  m_Frames[0].m_nDuration = 1;
}

// The frames are read only once the entry has loaded; either failure gives 0.
int cSwordType::Load(std::FILE* file) { return cDbEntry::Load(file) && LoadRecordList(m_Frames, file); }

void cSwordType::Save(std::FILE* file) {
  cRecord::Save(file);
  SaveRecordList(m_Frames, file);
}
