#include "platform/folder_tree.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/files.h"

namespace platform {

bool CopyFolderTree(std::string_view sourceGamePath, std::string_view targetGamePath) {
  std::string from, to;
  if (!ToNativePath(sourceGamePath, from) || !ToNativePath(targetGamePath, to)) return false;
  std::error_code ec;
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive, ec);
  return !ec;
}

bool RemoveFolderTree(std::string_view gamePath) {
  std::string native;
  if (!ToNativePath(gamePath, native)) return false;
  std::error_code ec;
  std::filesystem::remove_all(native, ec);
  return !ec && !std::filesystem::exists(native, ec);
}

}  // namespace platform
