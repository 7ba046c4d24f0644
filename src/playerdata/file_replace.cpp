/*
 * Decides by a trial read into scratch whether a player's file may be overwritten, and logs the
 * reason for a refusal.
 */
#include "playerdata/file_replace.h"

#include "foundation/log.h"
#include "platform/files.h"

int CanReplacePlayerFile(const char* path, cRecord& scratch) {
  // A missing file has nothing to lose.
  if (!platform::FileExists(path)) return 1;
  if (scratch.LoadFile(path)) return 1;
  if (g_bFileTooNew)
    Log("%s was written by a newer version of the player; it is kept and not overwritten",
        platform::ShownGamePath(path).c_str());
  else
    Log("%s cannot be read; it is kept and not overwritten", platform::ShownGamePath(path).c_str());
  return 0;
}
