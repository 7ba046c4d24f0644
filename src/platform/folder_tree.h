#pragma once
#include <string_view>

// Whole folder trees, for the data folder made from the pristine copy.
namespace platform {

// Copies the folder and everything in it to target (made when missing).
// False at the first failure; what was copied stays (RemoveFolderTree).
bool CopyFolderTree(std::string_view sourceGamePath, std::string_view targetGamePath);
// Removes the folder and everything in it; true when it is gone.
bool RemoveFolderTree(std::string_view gamePath);

}  // namespace platform
