/*
 * Holds the game's database lists and fills them from ten files, or with defaults. Load takes the
 * files in a fixed order and stops at the first that fails; lists read before it keep their new
 * contents, and the failure is logged and its path remembered. The first entries of two effect
 * lists get kind 0 only after all ten files succeed.
 */
#include "records/database.h"

#include "foundation/msgbox.h"
#include "foundation/sjis_literal.h"
#include "platform/files.h"
#include "records/record_list.h"

// Load uses these by position, so the order here must match the order of its calls.
const DatabasePaths kDatabasePaths = {
    "data\\database\\AnimeSet.dat",  "data\\database\\Anime.dat",   "data\\database\\Bmp_CharaExc.dat",
    "data\\database\\SwordType.dat", "data\\database\\Effect.dat",  "data\\database\\CharaEffect.dat",
    "data\\database\\ScrEffect.dat", "data\\database\\Picture.dat", "data\\database\\Sound.dat",
    "data\\database\\Bgm.dat",
};

cDatabase g_Database;

namespace {

// A list of n default entries.
template <class T>
void Refill(cVector<T>& list, int n) {
  // Without clear, resize would keep old entries instead of replacing them with defaults.
  list.clear();
  list.resize(static_cast<size_t>(n));
}

}  // namespace

cDatabase::cDatabase() { ResetToDefaults(); }

void cDatabase::SetupFields(int) { ClearDescs(); }

void cDatabase::ResetToDefaults() {
  Refill(m_AnimeSets, 1);
  Refill(m_Animes, 2);
  m_Animes[0].m_strName = "なし"_sj;
  m_Animes[1].m_strName = "アクションA"_sj;
  Refill(m_BmpCharaExcs, 2);
  Refill(m_SwordTypes, 1);
  Refill(m_Effects, 2);
  Refill(m_CharaEffects, 2);
  Refill(m_ScrEffects, 2);
  Refill(m_Pictures, 2);
  Refill(m_Sounds, 2);
  Refill(m_Bgms, 2);
}

int cDatabase::Load(const DatabasePaths& paths) {
  int failed = -1;
  if (!LoadDatabaseFile(m_AnimeSets, paths[0]))
    failed = 0;
  else if (!LoadDatabaseFile(m_Animes, paths[1]))
    failed = 1;
  else if (!LoadDatabaseFile(m_BmpCharaExcs, paths[2]))
    failed = 2;
  else if (!LoadDatabaseFile(m_SwordTypes, paths[3]))
    failed = 3;
  // The trim sits between the two halves because g_nFileVersion still describes the sword file
  // here; the next load may change it.
  if (failed < 0) {
    // Files older than 828 hold at most 128 swords.
    if (g_nFileVersion < 828 && m_SwordTypes.size() > 128) m_SwordTypes.resize(128);
    if (!LoadDatabaseFile(m_Effects, paths[4]))
      failed = 4;
    else if (!LoadDatabaseFile(m_CharaEffects, paths[5]))
      failed = 5;
    else if (!LoadDatabaseFile(m_ScrEffects, paths[6]))
      failed = 6;
    else if (!LoadDatabaseFile(m_Pictures, paths[7]))
      failed = 7;
    else if (!LoadDatabaseFile(m_Sounds, paths[8]))
      failed = 8;
    else if (!LoadDatabaseFile(m_Bgms, paths[9]))
      failed = 9;
  }
  if (failed >= 0) {
    ReportLoadFailure(paths[failed] ? paths[failed] : "");
    return 0;
  }
  FixFirstEffectEntries();
  return 1;
}

void cDatabase::FixFirstEffectEntries() {
  m_CharaEffects[0].m_nKind = 0;
  m_ScrEffects[0].m_nKind = 0;
}

// Load and ResetToDefaults leave the Rev lists alone, so those match the new data once this has
// run after them.
void cDatabase::CopyReversedLists() {
  AssignRecords(m_CharaEffectsRev, m_CharaEffects);
  AssignRecords(m_ScrEffectsRev, m_ScrEffects);
}

int CheckDatabaseCount(std::FILE* file, int32_t n) {
  long long left = BytesLeft(file);
  // Widening to 64 bits first keeps a huge count from overflowing: 2000000000 entries times even 4
  // bytes exceeds int32_t. A negative left also counts as failure.
  if (left >= 0 && static_cast<long long>(n) * kMinRecordBytes <= left) return 1;
  ReportFileError(file, "entry count %d needs more than the %lld bytes left", n, left);
  return 0;
}

namespace {
// Written only by ReportLoadFailure, so a later successful Load does not clear it.
std::string g_failedDatabasePath;
}  // namespace

std::string DatabaseFailurePath() { return g_failedDatabasePath; }

void ReportLoadFailure(const std::string& path) {
  g_failedDatabasePath = path;
  const std::string why = LoadCauseLine(path.c_str());
  const std::string shown = platform::ShownGamePath(path);
  if (g_bFileTooNew)
    LogError("%s の読み込みに失敗しました！\n実行ファイル(.exe)より上位のバージョンのファイルは使用できません。%s"_sj,
             shown.c_str(), why.c_str());
  else
    LogError("%s の読み込みに失敗しました！%s"_sj, shown.c_str(), why.c_str());
}
