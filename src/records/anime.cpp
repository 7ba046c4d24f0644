/*
 * Builds default animations and maps three nested record types to their file form. A set holds
 * animations and an animation holds frames; the two outer levels read or write their own fields
 * through cRecord first and their child list after, so Load and Save must keep the same order.
 * SetupFields picks the fields by file version, and older sets are patched once their lists are in
 * memory.
 */
#include "records/anime.h"

#include "foundation/sjis_literal.h"
#include "records/record_list.h"

namespace {

// Brings the animation list to exactly four entries: a longer list is cut
// after its fourth entry, a shorter one gets default animations.
void KeepFourAnimes(cVector<cAnime>& animes) { animes.resize(4, cAnime()); }

}  // namespace

// ---- cAnimeFrame -----------------------------------------------------------

cAnimeFrame::cAnimeFrame() {
  Clear();
  // Clear zeroes the duration, so the 1 has to be set after it.
  m_nDuration = 1;
}

void cAnimeFrame::SetupFields(int) {
  ClearDescs();
  AddField4(&m_nCell, 1);
  AddField4(&m_nDuration, 1);
  AddField4(&m_bLock, 1);
}

// ---- cAnime ----------------------------------------------------------------

cAnime::cAnime() { Reset(); }

void cAnime::SetupFields(int version) {
  ClearDescs();
  AddStrings(&m_strName, 1);
  if (version >= 55) {
    AddField2(&m_nSetting1, 1);
    AddField1(&m_bSetting2, 1);
    AddField2(&m_nSetting3, 1);
  }
}

void cAnime::Reset() {
  Clear();
  m_Frames.clear();
  m_Frames.emplace_back();
  m_bSetting2 = 1;
}

int cAnime::Load(std::FILE* file) { return cRecord::Load(file) && LoadRecordList(m_Frames, file); }

void cAnime::Save(std::FILE* file) {
  cRecord::Save(file);
  SaveRecordList(m_Frames, file);
}

// ---- cAnimeSet -------------------------------------------------------------

cAnimeSet::cAnimeSet() { ResetToDefaults(); }

void cAnimeSet::SetupFields(int version) {
  ClearDescs();
  AddStrings(&m_strName, 1);
  AddField4(&m_nCellOffset1, 1);
  AddField4(&m_nCellOffset2, 1);
  if (version >= 119) AddField4(&m_nCellOffset3, 1);
}

void cAnimeSet::ResetToDefaults() {
  Clear();
  m_nCellOffset1 = 4;
  m_nCellOffset2 = 8;
  m_nCellOffset3 = 0;
  // The list must hold four entries before the indexing below; entries already there keep their
  // frames and get new names.
  KeepFourAnimes(m_Animes);
  m_Animes[0].m_strName = "立ち"_sj;
  m_Animes[1].m_strName = "立ち移動"_sj;
  m_Animes[2].m_strName = "飛行"_sj;
  m_Animes[3].m_strName = "飛行移動"_sj;
}

int cAnimeSet::Load(std::FILE* file) {
  if (!cRecord::Load(file) || !LoadRecordList(m_Animes, file)) return 0;
  if (g_nFileVersion < 119) KeepFourAnimes(m_Animes);
  // A version 120 set with two animations gains two default ones, named here, while entries 0 and
  // 1 keep their stored names.
  if (g_nFileVersion < 128) {
    KeepFourAnimes(m_Animes);
    m_Animes[2].m_strName = "飛行"_sj;
    m_Animes[3].m_strName = "飛行移動"_sj;
  }
  return 1;
}

void cAnimeSet::Save(std::FILE* file) {
  cRecord::Save(file);
  SaveRecordList(m_Animes, file);
}
