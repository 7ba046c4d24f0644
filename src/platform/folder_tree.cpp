#include "platform/folder_tree.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

thread_local std::string t_copyFailure;

// Notes where a copy stopped and why; false.
bool CopyFailed(const fs::path& where, const std::string& why) {
  t_copyFailure = where.string() + ": " + why;
  return false;
}
bool CopyFailed(const fs::path& where, const std::error_code& ec) {
  return CopyFailed(where, ReadFailureOf(ec.value()));
}

// The files and folders of source copied into the empty folder target, one
// by one. A file that cannot be read is named by its source; one that
// cannot be written, by its target.
bool CopyInto(const fs::path& source, const fs::path& target, const std::function<void()>& afterEachFile) {
  std::error_code ec;
  if (!fs::create_directory(target, ec) || ec)
    return CopyFailed(target, ec ? ec : std::make_error_code(std::errc::file_exists));
  fs::recursive_directory_iterator it(source, ec), end;
  if (ec) return CopyFailed(source, ec);
  for (; it != end; it.increment(ec)) {
    if (ec) return CopyFailed(source, ec);
    const fs::path from = it->path();
    const fs::path to = target / fs::relative(from, source, ec);
    if (ec) return CopyFailed(from, ec);
    if (it->is_directory(ec)) {
      if (!fs::create_directory(to, ec) && ec) return CopyFailed(to, ec);
    } else {
      // A pipe, socket or device is not copied (reading it would wait for
      // a writer). The source is opened first, so that an unreadable file
      // is named as the cause rather than the copy being made.
      if (!it->is_regular_file(ec)) return CopyFailed(from, "not a plain file (a pipe, socket or device)");
      if (const int fd = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); fd < 0)
        return CopyFailed(from, std::error_code(errno, std::generic_category()));
      else
        ::close(fd);
      fs::copy_file(from, to, ec);
      if (ec) return CopyFailed(from, ec);
      if (afterEachFile) afterEachFile();
    }
  }
  if (ec) return CopyFailed(source, ec);
  return true;
}

}  // namespace

bool CopyFolderTreeWhole(std::string_view sourceGamePath, std::string_view targetGamePath,
                         const std::function<void()>& afterEachFile) {
  t_copyFailure.clear();
  std::string from, to;
  if (!ToNativePath(sourceGamePath, from) || !ToNativePath(targetGamePath, to)) {
    t_copyFailure = "a name this system cannot hold";
    return false;
  }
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
    CopyFailed(target, ec);
    fs::remove_all(temp, ec);
    return false;
  }
  return true;
}

const std::string& LastFolderCopyFailure() { return t_copyFailure; }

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
