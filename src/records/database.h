#pragma once
#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "records/anime.h"
#include "records/bgm.h"
#include "records/effect_def.h"
#include "records/picture.h"
#include "records/record.h"
#include "records/sound_def.h"
#include "records/sword.h"

// The game database: the project's catalogue of animations, chara bitmaps,
// swords, effects, pictures, sounds and music. Ten record lists, each
// stored in a file of its own and loaded once at start-up; everything else
// in a project refers to an entry by its index in one of the lists. The
// player never writes these files.
//
// Each file is the record frame's int32 version, then an int32 entry count
// and that many entries, every one read against the file's version.

// The ten files in the fixed order of the lists. The shell's path table
// holds the same names; a shell that keeps its own table hands its ten
// entries to cDatabase::Load in this order.
using DatabasePaths = std::array<const char*, 10>;
extern const DatabasePaths kDatabasePaths;

class cDatabase : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cDatabase)

  // Every list filled with its defaults (ResetToDefaults).
  cDatabase();

  // Registers nothing: the database is never read or written as a record
  // file of its own.
  void SetupFields(int version) override;

  // Replaces the ten file lists with their defaults: one animation set;
  // animations "なし" and "アクションA"; two chara bitmaps; one sword; two
  // effects, chara effects, screen effects, pictures, sounds and pieces of
  // music. The two reversed copies are not touched.
  void ResetToDefaults();

  // Loads the ten files in list order. 1 on success (entry 0 of the chara
  // and screen effect lists then has kind 0). At the first file that cannot
  // be opened, is newer than this program or is short or corrupt, the
  // failure is reported (ReportLoadFailure) and the result is 0: the lists
  // before it hold their loaded entries, that list and the later ones are
  // as they were, and the later files are not opened.
  int Load(const DatabasePaths& paths = kDatabasePaths);
  // The record's own reader stays callable beside the one of the files.
  using cRecord::Load;

  // Kind 0 for entry 0 of the chara and screen effect lists.
  void FixFirstEffectEntries();

  // Sizes the reversed copies to the chara and screen effect lists and
  // assigns every entry from the loaded one (the reversed effect forms
  // rewrite the copies, never the loaded lists).
  void CopyReversedLists();

  cVector<cAnimeSet> m_AnimeSets;           // 0 data\database\AnimeSet.dat
  cVector<cAnime> m_Animes;                 // 1 data\database\Anime.dat
  cVector<cBmpCharaExc> m_BmpCharaExcs;     // 2 data\database\Bmp_CharaExc.dat
  cVector<cSwordType> m_SwordTypes;         // 3 data\database\SwordType.dat
  cVector<cEffectDef> m_Effects;            // 4 data\database\Effect.dat
  cVector<cCharaEffectDef> m_CharaEffects;  // 5 data\database\CharaEffect.dat
  cVector<cScrEffectDef> m_ScrEffects;      // 6 data\database\ScrEffect.dat
  cVector<cPictureDef> m_Pictures;          // 7 data\database\Picture.dat
  cVector<cSoundDef> m_Sounds;              // 8 data\database\Sound.dat
  cVector<cBgmDef> m_Bgms;                  // 9 data\database\Bgm.dat
  // Copies of lists 5 and 6 for the reversed effect forms; empty until
  // CopyReversedLists.
  cVector<cCharaEffectDef> m_CharaEffectsRev;
  cVector<cScrEffectDef> m_ScrEffectsRev;
};

// The database of the running program, with its defaults from the start.
extern cDatabase g_Database;

// 1 when the bytes left in file can hold n entries; otherwise 0, logged.
int CheckDatabaseCount(std::FILE* file, int32_t n);

// Reads one database list from an open file: the int32 count n; n <= 0
// keeps the list as it is; otherwise the list is resized to n without being
// emptied (entries below the old length stay, new ones are default
// elements) and every entry's Load reads it. A count that the bytes left
// cannot hold fails. 1 on success, 0 when the file is short or corrupt.
template <class T>
int LoadDatabaseList(cVector<T>& list, std::FILE* file) {
  int32_t n = 0;
  if (!ReadValue(file, n)) return 0;
  if (n <= 0) return 1;
  if (!CheckDatabaseCount(file, n)) return 0;
  list.resize(static_cast<size_t>(n), T());
  for (T& entry : list)
    if (!entry.Load(file)) return 0;
  return 1;
}

// Opens path, reads one list into a copy of list and puts the copy in
// place only when it was read whole. 1 on success; 0 when the file cannot
// be opened, is newer than this program, or is short or corrupt (list is
// then unchanged). Nothing is reported here.
template <class T>
int LoadDatabaseFile(cVector<T>& list, const char* path) {
  std::FILE* file = OpenLoadFile(path);
  if (!file) return 0;
  cVector<T> loaded = list;
  int ok = LoadDatabaseList(loaded, file);
  CloseFile(file);
  if (ok) list = std::move(loaded);
  return ok;
}

// The failure message of a database file: "%s の読み込みに失敗しました！"
// with the path, and the sentence about newer files when the last open
// refused the file as newer than this program; through LogError. The box
// also gives the reason the file could not be read.
void ReportLoadFailure(const std::string& path);
// The path of the database file the last failed load stopped at.
std::string DatabaseFailurePath();
