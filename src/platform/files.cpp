#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/encoding.h"
#include "platform/program.h"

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

// Shift-JIS names equal without regard to the case of their single-byte
// letters; the second byte of a double-byte character (which may look like
// a letter) is compared as it is.
bool SjisEqualNoCase(const char* a, const std::string& b) {
  size_t i = 0;
  for (; a[i] && i < b.size(); ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (IsSjisLeadByte(x)) {
      if (x != y || !a[i + 1] || i + 1 >= b.size() || a[i + 1] != b[i + 1]) return false;
      ++i;
    } else if (std::tolower(x) != std::tolower(y)) {
      return false;
    }
  }
  return !a[i] && i == b.size();
}

// The entry of folder whose name is utf8 (UTF-8) or sjis (the raw Shift-JIS
// bytes a plain unzip of a Windows archive gives) without regard to ASCII
// case. Either may be empty.
bool FindCaseless(const std::string& folder, const std::string& utf8, const std::string& sjis, std::string& found) {
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return false;
  bool ok = false;
  while (dirent* e = ::readdir(d)) {
    if ((!utf8.empty() && ::strcasecmp(e->d_name, utf8.c_str()) == 0) ||
        (!sjis.empty() && SjisEqualNoCase(e->d_name, sjis))) {
      found = e->d_name;
      ok = true;
      break;
    }
  }
  ::closedir(d);
  return ok;
}

std::string& FilesFolder() {
  static std::string* folder = new std::string;
  return *folder;
}

bool IsNativeFolder(const std::string& native) {
  struct stat st;
  return ::stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The first name of a relative game path (Shift-JIS) resolves under the
// player files folder.
bool InPlayerFiles(const std::string& first) {
  const std::string& home = FilesFolder();
  if (home.empty()) return false;
  for (const char* name : {"user_data", "Report_Game.txt", "RE_Veri.txt"})
    if (::strcasecmp(first.c_str(), name) == 0) return true;
  if (::strcasecmp(first.c_str(), "data") != 0) return false;
  // The names as written first: a look-up by letter case reads the folder.
  if (IsNativeFolder(home + "/" + first)) return true;
  if (Exists(first)) return false;
  std::string found;
  if (FindCaseless(home, first, "", found) && IsNativeFolder(home + "/" + found)) return true;
  return !FindCaseless(".", first, "", found);
}

}  // namespace

std::string BaseFolderOf(std::string_view gamePath) {
  bool absolute = false;
  std::vector<std::string> parts = SplitGamePath(gamePath, absolute);
  if (absolute || parts.empty() || !InPlayerFiles(parts[0])) return "";
  return FilesFolder();
}

bool ToNativePath(std::string_view gamePath, std::string& native) {
  bool absolute = false;
  std::vector<std::string> parts = SplitGamePath(gamePath, absolute);
  std::string out = absolute ? "/" : "";
  if (!absolute && !parts.empty() && InPlayerFiles(parts[0])) out = FilesFolder() + "/";
  bool searching = true;  // stop looking once a folder is missing
  for (size_t i = 0; i < parts.size(); ++i) {
    // A name is looked for as UTF-8 and as its raw Shift-JIS bytes; a new
    // one is made in UTF-8. Bytes that are no Shift-JIS text can only be
    // looked for as they are.
    const std::string& raw = parts[i];
    std::string name;
    const bool converted = Cp932ToUtf8(raw, name);
    if (!converted) name = raw;
    std::string candidate = out + name;
    if (searching && name != "." && name != ".." && !Exists(candidate)) {
      std::string found;
      if (converted && raw != name && Exists(out + raw)) {
        candidate = out + raw;
      } else if (FindCaseless(out.empty() ? "." : out, converted ? name : "", raw, found)) {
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

namespace {

bool IsUtf8(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
    i += n;
  }
  return true;
}

}  // namespace

bool NativeNameToGame(std::string_view nativeName, std::string& sjis) {
  if (Utf8ToCp932(nativeName, sjis)) return true;
  // A UTF-8 name with letters Shift-JIS lacks is no Shift-JIS name, even
  // where its bytes could be read as one.
  if (IsUtf8(nativeName)) return false;
  std::string utf8;
  if (!Cp932ToUtf8(nativeName, utf8)) return false;
  sjis = nativeName;
  return true;
}

std::string NativeToGamePath(std::string_view native) {
  // Name by name: a name on disk may be UTF-8 or raw Shift-JIS.
  std::string sjis;
  size_t start = 0;
  while (start <= native.size()) {
    size_t slash = native.find('/', start);
    if (slash == std::string_view::npos) slash = native.size();
    const std::string_view name = native.substr(start, slash - start);
    std::string part;
    if (!NativeNameToGame(name, part)) {
      part.clear();
      for (char c : name) part += (static_cast<unsigned char>(c) < 0x80) ? c : '?';
    }
    sjis += part;
    if (slash < native.size()) sjis += '/';
    start = slash + 1;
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

namespace {

// The data home of this user: $XDG_DATA_HOME, else ~/.local/share.
std::string DataHome() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') return xdg;
  const char* user = std::getenv("HOME");
  return std::string(user && *user ? user : "") + "/.local/share";
}

// <the folder's name>-<eight hex digits of a hash of its full path>.
std::string GameFolderKey(const std::string& nativeGameFolder) {
  std::error_code error;
  std::filesystem::path full = std::filesystem::weakly_canonical(std::filesystem::absolute(nativeGameFolder, error), error);
  if (error) full = std::filesystem::absolute(nativeGameFolder, error);
  std::string text = full.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  // FNV-1a over the full path: games of the same name in other places keep
  // folders of their own.
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char digits[9];
  std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>((hash >> 32) ^ hash));
  std::string name = std::filesystem::path(text).filename().string();
  if (name.empty()) name = "game";
  return name + "-" + digits;
}

}  // namespace

std::string DataHomeFolderFor(const std::string& nativeGameFolder) {
  return DataHome() + "/" + kProgramName + "/" + GameFolderKey(nativeGameFolder);
}

std::string MoveEarlierDataHomeFolder(const std::string& nativeGameFolder) {
  const std::string earlier = DataHome() + "/" + GameFolderKey(nativeGameFolder);
  const std::string now = DataHomeFolderFor(nativeGameFolder);
  std::error_code error;
  if (!std::filesystem::is_directory(earlier, error) || std::filesystem::exists(now, error)) return "";
  std::filesystem::create_directories(std::filesystem::path(now).parent_path(), error);
  if (error) return "";
  std::filesystem::rename(earlier, now, error);
  return error ? "" : earlier;
}

std::string ShownGamePath(std::string_view gamePath) {
  std::string shown(gamePath);
  for (size_t i = 0; i < shown.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(shown[i]);
    if (IsSjisLeadByte(c) && i + 1 < shown.size())
      ++i;  // a trail byte is never a separator
    else if (c == '\\')
      shown[i] = '/';
  }
  return shown;
}

bool IsWritableFolder(const std::string& nativeFolder) {
  return ::faccessat(AT_FDCWD, nativeFolder.empty() ? "." : nativeFolder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

void SetPlayerFilesFolder(const std::string& nativeFolder) { FilesFolder() = nativeFolder; }

const std::string& PlayerFilesFolder() { return FilesFolder(); }

namespace {

// A name AtomicFileWriter::Open gives its temporary file: the target's name,
// ".tmp-" and six letters or digits.
bool IsWriterTempName(const std::string& name) {
  const size_t n = name.size();
  if (n < 12 || name.compare(n - 11, 5, ".tmp-") != 0) return false;
  for (size_t i = n - 6; i < n; ++i)
    if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

}  // namespace

int RemoveLeftoverTempFiles() {
  int removed = 0;
  for (const char* tree : {"user_data", "data"}) {
    std::string native;
    if (!ToNativePath(tree, native) || !IsNativeFolder(native)) continue;
    std::error_code error;
    std::vector<std::filesystem::path> leftovers;
    for (std::filesystem::recursive_directory_iterator it(native, error), end; !error && it != end;
         it.increment(error)) {
      if (it->is_regular_file(error) && IsWriterTempName(it->path().filename().string()))
        leftovers.push_back(it->path());
    }
    for (const auto& path : leftovers)
      if (std::filesystem::remove(path, error)) ++removed;
  }
  return removed;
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
