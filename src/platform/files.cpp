#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <vector>

#include "platform/encoding.h"

namespace platform {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::vector<std::string> SplitGamePath(std::string_view path, bool& absolute) {
  std::vector<std::string> parts;
  std::string cur;
  absolute = !path.empty() && IsSeparator(path[0]);
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (IsSjisLeadByte(c) && i + 1 < path.size() && IsSjisTrailByte(static_cast<unsigned char>(path[i + 1]))) {
      cur += path[i];
      cur += path[i + 1];
      ++i;
    } else if (IsSeparator(path[i])) {
      if (!cur.empty()) parts.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += path[i];
    }
  }
  if (!cur.empty()) parts.push_back(std::move(cur));
  return parts;
}

namespace {

bool Exists(const std::string& native) {
  struct stat st;
  return ::stat(native.c_str(), &st) == 0;
}

// The entry of folder whose name equals name without regard to ASCII case.
bool FindCaseless(const std::string& folder, const std::string& name, std::string& found) {
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return false;
  bool ok = false;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      ok = true;
      break;
    }
  }
  ::closedir(d);
  return ok;
}

}  // namespace

bool ToNativePath(std::string_view gamePath, std::string& native) {
  bool absolute = false;
  std::vector<std::string> parts = SplitGamePath(gamePath, absolute);
  std::string out = absolute ? "/" : "";
  bool searching = true;  // stop looking once a folder is missing
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string name;
    if (!Cp932ToUtf8(parts[i], name)) return false;
    std::string candidate = out + name;
    if (searching && name != "." && name != ".." && !Exists(candidate)) {
      std::string found;
      if (FindCaseless(out.empty() ? "." : out, name, found)) {
        candidate = out + found;
      } else {
        searching = false;
      }
    }
    out = candidate;
    if (i + 1 < parts.size()) out += '/';
  }
  if (out.empty() && !parts.empty()) out = ".";
  native = std::move(out);
  return true;
}

std::string NativeToGamePath(std::string_view native) {
  std::string sjis;
  if (!Utf8ToCp932(native, sjis)) {
    sjis.clear();
    for (char c : native) sjis += (static_cast<unsigned char>(c) < 0x80) ? c : '?';
  }
  // After conversion every '/' is a real separator: CP932 has no trail byte 0x2F.
  for (char& c : sjis)
    if (c == '/') c = '\\';
  return sjis;
}

std::FILE* OpenFile(std::string_view gamePath, const char* mode) {
  std::string native;
  if (!ToNativePath(gamePath, native)) return nullptr;
  return std::fopen(native.c_str(), mode);
}

bool FileExists(std::string_view gamePath) {
  std::string native;
  return ToNativePath(gamePath, native) && Exists(native);
}

bool IsFolder(std::string_view gamePath) {
  std::string native;
  struct stat st;
  return ToNativePath(gamePath, native) && ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeNativeFolder(const std::string& native) {
  if (::mkdir(native.c_str(), 0777) == 0) return true;
  struct stat st;
  return errno == EEXIST && ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakeFolder(std::string_view gamePath) {
  std::string native;
  return ToNativePath(gamePath, native) && MakeNativeFolder(native);
}

bool RemoveFile(std::string_view gamePath) {
  std::string native;
  return ToNativePath(gamePath, native) && ::unlink(native.c_str()) == 0;
}

bool IsAbsoluteGamePath(std::string_view gamePath) { return !gamePath.empty() && IsSeparator(gamePath[0]); }

bool GetCurrentFolder(std::string& gamePath) {
  std::vector<char> buf(PATH_MAX);
  if (!::getcwd(buf.data(), buf.size())) return false;
  gamePath = NativeToGamePath(buf.data());
  return true;
}

long long FreeDiskBytes(std::string_view gameFolder) {
  std::string native;
  if (!ToNativePath(gameFolder.empty() ? std::string_view(".") : gameFolder, native)) return -1;
  struct statvfs s;
  if (::statvfs(native.c_str(), &s) != 0) return -1;
  return static_cast<long long>(s.f_bavail) * static_cast<long long>(s.f_frsize);
}

AtomicFileWriter::~AtomicFileWriter() { Abort(); }

bool AtomicFileWriter::Open(std::string_view gamePath) {
  Abort();
  if (!ToNativePath(gamePath, target_)) return false;
  std::vector<char> name(target_.begin(), target_.end());
  const char suffix[] = ".tmp-XXXXXX";
  name.insert(name.end(), suffix, suffix + sizeof(suffix));
  int fd = ::mkstemp(name.data());
  if (fd < 0) return false;
  temp_ = name.data();
  ::fchmod(fd, 0644);
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    ::close(fd);
    ::unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  return true;
}

bool AtomicFileWriter::Commit() {
  if (!file_) return false;
  bool ok = std::fflush(file_) == 0 && !std::ferror(file_) && ::fsync(::fileno(file_)) == 0;
  ok = (std::fclose(file_) == 0) && ok;
  file_ = nullptr;
  if (ok) ok = ::rename(temp_.c_str(), target_.c_str()) == 0;
  if (!ok) {
    ::unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  temp_.clear();
  // Make the rename itself durable.
  size_t slash = target_.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target_.substr(0, slash);
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

void AtomicFileWriter::Abort() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

}  // namespace platform
