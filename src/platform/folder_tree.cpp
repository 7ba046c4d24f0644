#include "platform/folder_tree.h"

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr char kCopyMark[] = ".tmp-";

// The temporary folder of a copy into target by this process.
fs::path CopyFolderOf(const fs::path& target) {
  fs::path temp = target;
  temp += kCopyMark + std::to_string(::getpid());
  return temp;
}

// The writer's process id of a temporary folder of target; 0 when the name
// is not one.
long CopyOwner(const fs::path& target, const fs::path& entry) {
  const std::string prefix = target.filename().string() + kCopyMark;
  const std::string name = entry.filename().string();
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
  const std::string digits = name.substr(prefix.size());
  if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stol(digits);
}

// The files and folders of source copied into the empty folder target, one
// by one.
bool CopyInto(const fs::path& source, const fs::path& target, const std::function<void()>& afterEachFile) {
  std::error_code ec;
  if (!fs::create_directory(target, ec) || ec) return false;
  for (fs::recursive_directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path to = target / fs::relative(it->path(), source, ec);
    if (ec) return false;
    if (it->is_directory(ec)) {
      fs::create_directory(to, ec);
    } else {
      fs::copy_file(it->path(), to, ec);
      if (!ec && afterEachFile) afterEachFile();
    }
    if (ec) return false;
  }
  return !ec;
}

}  // namespace

bool CopyFolderTreeWhole(std::string_view sourceGamePath, std::string_view targetGamePath,
                         const std::function<void()>& afterEachFile) {
  std::string from, to;
  if (!ToNativePath(sourceGamePath, from) || !ToNativePath(targetGamePath, to)) return false;
  const fs::path target(to);
  const fs::path temp = CopyFolderOf(target);
  std::error_code ec;
  fs::remove_all(temp, ec);
  if (!CopyInto(from, temp, afterEachFile)) {
    fs::remove_all(temp, ec);
    return false;
  }
  // An earlier copy that was not whole goes only now, once its
  // replacement is.
  if (fs::exists(target, ec)) fs::remove_all(target, ec);
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove_all(temp, ec);
    return false;
  }
  return true;
}

int RemoveLeftoverFolderCopies(std::string_view targetGamePath) {
  std::string to;
  if (!ToNativePath(targetGamePath, to)) return 0;
  const fs::path target(to);
  fs::path parent = target.parent_path();
  if (parent.empty()) parent = ".";
  std::error_code ec;
  std::vector<fs::path> leftovers;
  for (fs::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
    const long pid = CopyOwner(target, it->path());
    if (pid > 0 && !IsProcessRunning(pid) && it->is_directory(ec)) leftovers.push_back(it->path());
  }
  int removed = 0;
  for (const fs::path& path : leftovers)
    if (fs::remove_all(path, ec) > 0 && !ec) ++removed;
  return removed;
}

bool RemoveFolderTree(std::string_view gamePath) {
  std::string native;
  if (!ToNativePath(gamePath, native)) return false;
  std::error_code ec;
  std::filesystem::remove_all(native, ec);
  return !ec && !std::filesystem::exists(native, ec);
}

}  // namespace platform
