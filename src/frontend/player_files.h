#pragma once
#include "records/record.h"

// Where the player keeps its own files, and the rule every one of them is
// written by.

// Play modes of the front end.
enum PLAYMODE {
  PLAYMODE_STORY = 0,
  PLAYMODE_CHALLENGE = 1,
  PLAYMODE_FREE = 2,
  PLAYMODE_REPLAY = 3,
};

// The player's folders and files (game paths).
inline constexpr const char* kStoryFolder = "user_data\\story\\";
inline constexpr const char* kChallengeFolder = "user_data\\challenge\\";
inline constexpr const char* kFreeFolder = "user_data\\free\\";
inline constexpr const char* kStorySlotPrefix = "user_data\\story\\Story";
inline constexpr const char* kChallengeFile = "user_data\\challenge\\Challenge.dat";
inline constexpr const char* kOptionFile = "user_data\\Option.dat";
inline constexpr const char* kRankingKind = "rkg";

// Whether the player's file at path may be replaced by a new one: 1 when it
// does not exist or reads cleanly into scratch (a record of the file's
// class); 0, with the reason in the report log, when it holds data of a
// newer program or cannot be read. Such a file is the player's data that
// this program does not understand: it is kept, never overwritten.
int CanReplacePlayerFile(const char* path, cRecord& scratch);
