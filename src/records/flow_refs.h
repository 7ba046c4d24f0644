#pragma once
#include <cstdint>

// What command validation checks references against: the entry counts of
// the database lists (g_Database) and of the palettes, the sword frames
// that give a sword command its use time, and whether flows marked deleted
// are kept. Validation resets a reference that points outside its list
// instead of failing.

// The database lists a command refers to by entry number.
enum class DbList { Anime, AnimeSet, BmpCharaExc, SwordType, Effect, CharaEffect, ScrEffect, Picture, Sound, Bgm };

// Entry count of one list of the loaded database.
int DatabaseCount(DbList list);
// Frame count of a sword type of the database, and the duration (tenths of
// a second) of one of its frames. type must be an entry of the SwordType
// list; a bad frame index is reported by the index-tested access.
int SwordFrameCount(int type);
int32_t SwordFrameDuration(int type, int frame);

// Entry counts of one palette's definition lists: the common palette or a
// stage's palette. The palette owners fill these when they validate the
// definitions they hold: their templates, carried items, flows and item
// commands.
struct PaletteSizes {
  int blocks = 0;
  int charas = 0;
  int items = 0;
};

// Whether a palette reference names an entry: kind 1 one of the common
// palette's list (commonCount entries), kind 2 one of the stage palette's
// (stageCount entries); never for another kind.
bool NamesPaletteEntry(int kind, int index, int commonCount, int stageCount);
// A reference of kind 1 or 2 that names no entry is cleared to kind 0,
// index 0; a reference of another kind is left as it is.
template <class Kind, class Index>
void ClearDanglingPaletteRef(Kind& kind, Index& index, int commonCount, int stageCount) {
  if ((kind == 1 || kind == 2) && !NamesPaletteEntry(kind, index, commonCount, stageCount)) {
    kind = 0;
    index = 0;
  }
}

// 1 during a test play started by the editor. Set by the shell from its
// command line before any project data is read.
extern int32_t g_bTestPlay;

// Whether loading keeps flows marked deleted: during a test play, or when
// the project settings ask for it.
bool KeepDeletedFlows();
