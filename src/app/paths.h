#pragma once
#include <string>

#include "platform/messages.h"

// The project's paths, the working folders and the data folder.

constexpr int kPathCount = 49;
enum : int {
  PATH_DATA = 0,
  PATH_DEFAULT = 1,
  PATH_COMMON_PALETTE = 8,
  PATH_WORLDMAP = 14,
  PATH_DATABASE_FIRST = 16,  // 16, 18, ... 34: the ten database files
  PATH_SYSTEM = 36,
  PATH_CHALLENGE_STAGE = 38,
  PATH_STORY_FOLDER = 39,
  PATH_CHALLENGE_FOLDER = 40,
  PATH_FREE_FOLDER = 41,
  PATH_STORY_SLOT = 42,
  PATH_CHALLENGE_DATA = 43,
  PATH_OPTION = 44,
  PATH_USER_DATA = 45,
  PATH_KEYCONFIG = 46,
  PATH_BOOT = 47,
  PATH_WINDOW = 48,
};
extern std::string g_PathTable[kPathCount];

// The report log and the debug log, in the game folder (or with the
// player's files).
extern const char* const kReportLogName;
extern const char* const kDebugLogName;

// Tells the path layer which of the game's names are the player's files,
// which go with the player's files folder where the game folder cannot be
// written: the user data folder, the two logs and the data folder.
void RegisterPlayerFileNames();

// File-kind words: 0 common palette, 1 stage files, 2 palette files, 3
// ranking files.
enum : int { FILEKIND_CPLT = 0, FILEKIND_STAGE = 1, FILEKIND_PLT = 2, FILEKIND_RANKING = 3 };
extern std::string g_FileKinds[4];
extern std::string g_AnimColourNames[11];

// The folders made at every start, in order.
constexpr int kWorkFolderCount = 22;
extern const char* const g_WorkFolders[kWorkFolderCount];

// 1 when "data\" is a folder or was copied from "default\" after the
// question; 0 otherwise. The copy is renamed into place only when whole; a
// copy a killed start left is removed, and a "data\" that lacks a project
// file "default\" has (a copy an earlier program did not finish) is made
// anew after the same question.
int EnsureDataFolder(platform::WindowHandle owner);
// The last EnsureDataFolder made nothing because the person answered no.
bool DataFolderRefused();
// Makes every working folder (existing ones are no error); 1 when all exist.
int MakeWorkFolders();
