#pragma once
#include "app/paths.h"  // IWYU pragma: export
#include "records/record.h"

// The rule every file of the player's own (under the path table's user_data
// entries) is written by.

// Whether the player's file at path may be replaced by a new one: 1 when it
// does not exist or reads cleanly into scratch (a record of the file's
// class); 0, with the reason in the report log, when it holds data of a
// newer program or cannot be read. Such a file is the player's data that
// this program does not understand: it is kept, never overwritten.
int CanReplacePlayerFile(const char* path, cRecord& scratch);
