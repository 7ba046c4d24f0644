#pragma once
#include <string>

#include "records/stage/chara_def.h"
#include "records/stage/stage.h"

// The road by which a stage file becomes the stage being played: the
// numbered variant is found, a damaged file refused, the file read into
// g_Stage on the worker thread thLoadStage while the calling thread keeps
// serving its own message queue, a stage without a hero refused, and the
// load-time snapshot and hero definition filled.

// The hero definition of the current stage, as loaded.
extern cCharaDef g_HeroDef;

// Loads name (with bNumbered: the highest numbered variant "<name>_NNN" of
// the name with the stage extension) into g_Stage. 1 when g_Stage holds the
// stage; 0 otherwise, after every message has been shown: no numbered
// variant (no message); a damaged file ("ステージファイル %s が破損しています！",
// then the main window is asked to close); a file that cannot be read
// ("ステージファイル %s の読み込みに失敗しました！"); WM_QUIT taken from the
// caller's queue while loading (the worker is stopped at its next record,
// never killed); no hero ("主人公が配置されていないのでプレイできません！",
// then the main window is asked to close). pSnapshot, when given, receives
// the settings, result flags, off-screen rules, backgrounds and strings and
// no definitions; pHeroDef the hero's placed definition.
//
// The road decides what a stage that cannot be played ends: on kEndsRun (a
// stage named on the command line, the next stage after a clear) a damaged
// file and a stage without a hero ask the main window to close, as above;
// on kInPlay (a stage taken in play from the challenge's stage select or
// the world map) nothing asks for the close, the messages are shown and
// logged with their cause, and the menu that asked goes on.
enum class StageRoad { kEndsRun, kInPlay };
int LoadStageFile(const char* name, int bNumbered, cStageData* pSnapshot, cCharaDef* pHeroDef,
                  StageRoad road = StageRoad::kEndsRun);
// A stage taken in play that LoadStageFile refused: the box
// "ステージファイル %s が読み込めません！" with name (as the menu formed it)
// and why, and the same text in the report log; nothing when the load has
// shown its own box for the file (damaged, unreadable, without a hero), so
// that one cause gets one box. A missing stage has no other message.
void ReportStageNotTaken(const std::string& name);

// The settings, result flags, off-screen rules, backgrounds and strings of
// from copied into to; its definitions stay.
void CopyStageSettings(cStageData& to, const cStageData& from);
// The load-time copy of a stage: its settings, result flags, off-screen
// rules, backgrounds and strings, and no definitions.
void TakeStageSnapshot(cStageData& snapshot, const cStageData& stage);

// The worker: loads g_Stage from its m_strPath and sets m_bLoaded on success.
// Its result is the thread's exit code.
unsigned LoadStageThreadProc(void* unused);

// 1 when the file may be loaded: it cannot be opened or is newer (the load
// reports that), is older than 174, ends with the stage trailer, or holds a
// whole stage record ending with it and more after it (a replay file). 0
// after the damaged-file message and the close request when the trailer is
// wrong; 0 after the damaged-file message alone for a file without a data
// version and one that declares more than kMaxStageCells blocks, which
// fail as a load does (the caller's road goes on).
// With closeOnDamage false, a wrong trailer is reported without the close
// request either.
int CheckStageFileTrailer(const char* path, bool closeOnDamage = true);
// The damaged-file message for path ("ステージファイル %s が破損しています！"),
// then, with close, the run's stop line and the main window asked to close.
void ReportDamagedStage(const char* path, bool close = true);
// A stage that could not be started on a road that ends the run (the
// command line, the free-play file chooser): the run's stop line names the
// file and why, unless the loader has set one already.
void StopOnUnplayableStage(const std::string& path);
// Why the last stage asked for (g_Stage's m_strPath) could not be loaded,
// as a line under a box's text.
std::string StageLoadCauseLine();

// Reads a stage record of an open file into stage: 1 when it was read and,
// in files after version 172, ends with the stage trailer.
int LoadStageRecord(cStageData& stage, std::FILE* file);
