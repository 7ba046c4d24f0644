/*
 * Reads the list sizes from g_Database at the moment of each call, so the answers follow whatever
 * is loaded then. The palette test works only on counts its caller passes in. The deleted-flow
 * switch joins a global flag with a project setting.
 */
#include "records/flow_refs.h"

#include "records/database.h"
#include "records/system_data.h"

int32_t g_bTestPlay = 0;

int DatabaseCount(DbList list) {
  const cDatabase& db = g_Database;
  switch (list) {
    case DbList::Anime: return static_cast<int>(db.m_Animes.size());
    case DbList::AnimeSet: return static_cast<int>(db.m_AnimeSets.size());
    case DbList::BmpCharaExc: return static_cast<int>(db.m_BmpCharaExcs.size());
    case DbList::SwordType: return static_cast<int>(db.m_SwordTypes.size());
    case DbList::Effect: return static_cast<int>(db.m_Effects.size());
    case DbList::CharaEffect: return static_cast<int>(db.m_CharaEffects.size());
    case DbList::ScrEffect: return static_cast<int>(db.m_ScrEffects.size());
    case DbList::Picture: return static_cast<int>(db.m_Pictures.size());
    case DbList::Sound: return static_cast<int>(db.m_Sounds.size());
    case DbList::Bgm: return static_cast<int>(db.m_Bgms.size());
  }
  // A value outside DbList counts as an empty list.
  return 0;
}

bool NamesPaletteEntry(int kind, int index, int commonCount, int stageCount) {
  // Another kind gets count 0, which no index can satisfy. With 3 stage entries, kind 2 accepts 0
  // to 2.
  const int count = kind == 1 ? commonCount : kind == 2 ? stageCount : 0;
  return index >= 0 && index < count;
}

int SwordFrameCount(int type) { return static_cast<int>(g_Database.m_SwordTypes[type].m_Frames.size()); }

int32_t SwordFrameDuration(int type, int frame) { return g_Database.m_SwordTypes[type].m_Frames[frame].m_nDuration; }

bool KeepDeletedFlows() { return g_bTestPlay != 0 || g_SystemData.m_bKeepDeletedFlows != 0; }
