/*
 * Reads, writes and resets the database's animated, chara and screen effects. An animated effect
 * is a generic block followed by its own frame list, so Load and Save must handle the two parts in
 * the same order. Chara and screen effects share one layout of a kind and five parameters, and
 * differ in the kind table from which Load takes defaults for older files.
 */
#include "records/effect_def.h"

#include "records/effect_forms.h"
#include "records/record_list.h"

// ---- cEffectFrame ----------------------------------------------------------

cEffectFrame::cEffectFrame() {
  Clear();
  m_nDuration = 1;
}

void cEffectFrame::SetupFields(int) {
  ClearDescs();
  AddField4(&m_nCell, 1);
  AddField4(&m_nDuration, 1);
}

// ---- cEffectDef ------------------------------------------------------------

cEffectDef::cEffectDef() { Reset(); }

void cEffectDef::SetupFields(int version) {
  ClearDescs();
  AddStrings(&m_strName, 1);
  if (version >= 151) AddField4(&m_nExtra, 1);
  AddStrings(&m_strImage, 1);
  AddField4(&m_nCellWidth, 1);
  AddField4(&m_nCellHeight, 1);
  AddField4(&m_bScalable, 1);
}

void cEffectDef::Reset() {
  Clear();
  m_nCellWidth = 32;
  m_nCellHeight = 32;
  m_bScalable = 0;
  // The frames are not among the registered fields, so they are reset by hand, to a single frame
  // of cell 0 and duration 1.
  m_Frames.clear();
  m_Frames.emplace_back();
}

// The frames are read only if the entry was. When they fail, the entry's own fields have already
// been replaced; LoadDatabaseFile reads into a copy, so such a half-read entry does not reach its
// list.
int cEffectDef::Load(std::FILE* file) { return cDbEntry::Load(file) && LoadRecordList(m_Frames, file); }

void cEffectDef::Save(std::FILE* file) {
  cRecord::Save(file);
  SaveRecordList(m_Frames, file);
}

// ---- chara and screen effects ----------------------------------------------

void cEffectKindDef::SetupFields(int) {
  ClearDescs();
  AddStrings(&m_strName, 1);
  AddField4(&m_nKind, 1);
  AddField4(m_Params, 5);
}

namespace {

// Parameter p (1 to 5) of the kind's table.
int TableDefault(const EffectKindInfo& kind, int p) { return kind.params[p - 1].defaultValue; }

}  // namespace

cCharaEffectDef::cCharaEffectDef() {
  Clear();
  m_nKind = 1;
}

int cCharaEffectDef::Load(std::FILE* file) {
  if (!cRecord::Load(file)) return 0;
  // The five parameters are stored at every version, so for these kinds an older file's value is
  // read first and then replaced.
  if (g_nFileVersion < 511) {
    // Testing the kind first also keeps the table index within known entries, whatever number the
    // file holds. Parameter 5 counts from 1, hence m_Params[4].
    if (m_nKind == 4 || m_nKind == 5) m_Params[4] = TableDefault(CharaEffectKinds[m_nKind], 5);
    if (m_nKind == 10) m_Params[3] = TableDefault(CharaEffectKinds[10], 4);
  }
  return 1;
}

cScrEffectDef::cScrEffectDef() {
  Clear();
  m_nKind = 1;
}

int cScrEffectDef::Load(std::FILE* file) {
  if (!cRecord::Load(file)) return 0;
  if (g_nFileVersion < 511) {
    // The wave kinds are 6 and 7 here, not 4 and 5 as for charas, while the circle is kind 10 in
    // both tables.
    if (m_nKind == 6 || m_nKind == 7) m_Params[4] = TableDefault(ScreenEffectKinds[m_nKind], 5);
    if (m_nKind == 10) m_Params[3] = TableDefault(ScreenEffectKinds[10], 4);
  }
  return 1;
}
