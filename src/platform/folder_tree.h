#pragma once
#include <functional>
#include <string>
#include <string_view>

// Whole folder trees, for the data folder made from the pristine copy.
namespace platform {

// Makes target a copy of the source folder as one step: the copy is made in
// a temporary folder beside target (named with this process's id) and
// renamed into place only when it is whole; an existing target is replaced
// then. A copy cut short (a failure, a kill) never stands as target: it is
// removed on failure here, or by RemoveLeftoverFolderCopies after a kill.
// afterEachFile, when given, is called after every file copied.
bool CopyFolderTreeWhole(std::string_view sourceGamePath, std::string_view targetGamePath,
                         const std::function<void()>& afterEachFile = {});
// Why the last CopyFolderTreeWhole on this thread failed: the file or
// folder it stopped at (this system's path, as the source was given) and
// the reason, "default/database/Anime.dat: permission denied"; "" after a
// copy that was made.
const std::string& LastFolderCopyFailure();
// Removes the temporary folders of CopyFolderTreeWhole for target whose
// process no longer runs. Returns how many.
int RemoveLeftoverFolderCopies(std::string_view targetGamePath);
// Removes the folder and everything in it; true when it is gone.
bool RemoveFolderTree(std::string_view gamePath);

}  // namespace platform
