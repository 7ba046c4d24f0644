#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <signal.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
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

PlayerFileNames& FileNames() {
  static PlayerFileNames* names = new PlayerFileNames;
  return *names;
}

bool IsNamed(const std::string& first, const std::vector<std::string>& names) {
  for (const std::string& name : names)
    if (::strcasecmp(first.c_str(), name.c_str()) == 0) return true;
  return false;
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
  const PlayerFileNames& names = FileNames();
  if (IsNamed(first, names.folders) || IsNamed(first, names.files)) return true;
  if (names.madeData.empty() || ::strcasecmp(first.c_str(), names.madeData.c_str()) != 0) return false;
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

namespace {

// What a file that is neither a plain file nor a folder is, as the reason
// it is not read.
std::string NotAPlainFile(mode_t mode) {
  if (S_ISFIFO(mode)) return "not a plain file but a pipe (FIFO)";
  if (S_ISSOCK(mode)) return "not a plain file but a socket";
  return "not a plain file but a device";
}

// Opens a file for reading without waiting on it: a pipe or device opened
// in the ordinary way waits for a writer. -1 with errno set; EINVAL for
// what is neither a plain file nor a folder (a socket, which cannot be
// opened at all, included), with its kind in *mode when asked.
int OpenForReading(const std::string& native, mode_t* mode = nullptr) {
  struct stat st;
  const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    const bool special = error == ENXIO && ::stat(native.c_str(), &st) == 0;
    if (special && mode) *mode = st.st_mode;
    errno = special ? EINVAL : error;
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode))) {
    if (mode) *mode = st.st_mode;
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace

std::FILE* OpenFile(std::string_view gamePath, const char* mode) {
  std::string native;
  if (!ToNativePath(gamePath, native)) return nullptr;
  const std::string_view m(mode);
  if (m.find_first_of("wa+") != std::string_view::npos) return std::fopen(native.c_str(), mode);
  const int fd = OpenForReading(native);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, mode);
  if (!file) ::close(fd);
  return file;
}

std::string ReadFailureOf(int errorNumber) {
  switch (errorNumber) {
    case ENOENT:
    case ENOTDIR: return "not found";
    case EACCES:
    case EPERM: return "permission denied";
    case EISDIR: return "a folder, not a file";
    case ELOOP: return "a symbolic link that leads round to itself (or too many links in a row)";
    default: return std::strerror(errorNumber);
  }
}

namespace {

// Why a file cannot be read, with the kind of a file that is not plain
// and the system's error number of an open that failed otherwise.
ReadFailure Probe(std::string_view gamePath, mode_t& mode, int& error) {
  std::string native;
  if (!ToNativePath(gamePath, native)) return ReadFailure::kBadName;
  const int fd = OpenForReading(native, &mode);
  if (fd < 0) {
    error = errno;
    switch (error) {
      case EINVAL: return ReadFailure::kNotPlainFile;
      case ENOENT:
      case ENOTDIR: return ReadFailure::kNotFound;
      case EACCES:
      case EPERM: return ReadFailure::kDenied;
      default: return ReadFailure::kOther;
    }
  }
  struct stat st;
  const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  ::close(fd);
  return folder ? ReadFailure::kFolder : ReadFailure::kReadable;
}

}  // namespace

ReadFailure ProbeRead(std::string_view gamePath) {
  mode_t mode = 0;
  int error = 0;
  return Probe(gamePath, mode, error);
}

bool IsThere(std::string_view gamePath) { return ProbeRead(gamePath) != ReadFailure::kNotFound; }

std::string WhyUnreadable(std::string_view gamePath) {
  mode_t mode = 0;
  int error = 0;
  switch (Probe(gamePath, mode, error)) {
    case ReadFailure::kReadable: return "";
    case ReadFailure::kBadName: return "a name this system cannot hold";
    case ReadFailure::kNotPlainFile: return NotAPlainFile(mode);
    case ReadFailure::kFolder: return ReadFailureOf(EISDIR);
    default: return ReadFailureOf(error);
  }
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
  std::filesystem::path full =
      std::filesystem::weakly_canonical(std::filesystem::absolute(nativeGameFolder, error), error);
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

std::string ShownGamePathUtf8(std::string_view gamePath) { return Cp932ToUtf8Lossy(ShownGamePath(gamePath)); }

bool IsWritableFolder(const std::string& nativeFolder) {
  return ::faccessat(AT_FDCWD, nativeFolder.empty() ? "." : nativeFolder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

void SetPlayerFileNames(PlayerFileNames names) { FileNames() = std::move(names); }

void SetPlayerFilesFolder(const std::string& nativeFolder) { FilesFolder() = nativeFolder; }

const std::string& PlayerFilesFolder() { return FilesFolder(); }

namespace {

// The name AtomicFileWriter::Open gives its temporary file: the target's
// name, ".tmp-", the writer's process id, "-" and six letters or digits.
// Files of earlier builds have no process id: ".tmp-" and the six letters.
constexpr char kTempMark[] = ".tmp-";

bool IsSixLetters(std::string_view text) {
  if (text.size() != 6) return false;
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// What a name tells of its writer: 1 a temporary file with the writer's
// process id in pid, 0 one without, -1 no temporary file of the writer.
int WriterTempName(const std::string& name, long& pid) {
  const size_t n = name.size();
  if (n < 12 || !IsSixLetters(std::string_view(name).substr(n - 6))) return -1;
  if (name.compare(n - 11, 5, kTempMark) == 0) return 0;
  if (name[n - 7] != '-') return -1;
  const size_t mark = name.rfind(kTempMark, n - 7);
  if (mark == std::string::npos || mark == 0) return -1;
  const std::string digits = name.substr(mark + 5, n - 7 - (mark + 5));
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  pid = std::stol(digits);
  return pid > 0 ? 1 : -1;
}

thread_local std::string t_WriteFailure;

void NoteWriteFailure(int error) { t_WriteFailure = std::strerror(error != 0 ? error : EIO); }

// A temporary file that no running writer holds: its writer's process has
// ended; a file without the writer's id, once it is older than a minute
// (no save takes so long).
bool IsLeftover(const std::filesystem::directory_entry& entry) {
  long pid = 0;
  const int kind = WriterTempName(entry.path().filename().string(), pid);
  if (kind < 0) return false;
  if (kind == 1) return !IsProcessRunning(pid);
  std::error_code error;
  const auto written = entry.last_write_time(error);
  if (error) return false;
  return std::filesystem::file_time_type::clock::now() - written > std::chrono::minutes(1);
}

}  // namespace

const std::string& LastWriteFailure() { return t_WriteFailure; }

bool IsProcessRunning(long pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }

int RemoveLeftoverTempFiles() {
  int removed = 0;
  std::vector<std::string> trees = FileNames().folders;
  if (!FileNames().madeData.empty()) trees.push_back(FileNames().madeData);
  for (const std::string& tree : trees) {
    std::string native;
    if (!ToNativePath(tree, native) || !IsNativeFolder(native)) continue;
    std::error_code error;
    std::vector<std::filesystem::path> leftovers;
    for (std::filesystem::recursive_directory_iterator it(native, error), end; !error && it != end;
         it.increment(error)) {
      if (it->is_regular_file(error) && IsLeftover(*it)) leftovers.push_back(it->path());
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
  // The writer's process id in the name: the start-up clean-up of another
  // player on the same folder leaves the file alone while this one runs.
  const std::string suffix = std::string(kTempMark) + std::to_string(::getpid()) + "-XXXXXX";
  name.insert(name.end(), suffix.c_str(), suffix.c_str() + suffix.size() + 1);
  int fd = ::mkstemp(name.data());
  if (fd < 0) {
    NoteWriteFailure(errno);
    return false;
  }
  temp_ = name.data();
  ::fchmod(fd, 0644);
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    NoteWriteFailure(errno);
    ::close(fd);
    ::unlink(temp_.c_str());
    temp_.clear();
    return false;
  }
  return true;
}

bool AtomicFileWriter::Commit() {
  if (!file_) return false;
  // The first failure's reason is the one told: a write the stream kept
  // (its error flag), the flush, the sync, the close or the rename.
  int reason = 0;
  const auto failed = [&reason](bool bad) {
    if (bad && reason == 0) reason = errno != 0 ? errno : EIO;
    return bad;
  };
  errno = 0;
  bool ok = !failed(std::fflush(file_) != 0);
  if (ok && std::ferror(file_)) {
    // An earlier write failed and its reason went with it: a full disk is
    // the common one, and the file system says whether it is.
    struct statvfs fs {};
    reason = ::fstatvfs(::fileno(file_), &fs) == 0 && fs.f_bavail == 0 ? ENOSPC : EIO;
    ok = false;
  }
  ok = !failed(::fsync(::fileno(file_)) != 0) && ok;
  ok = !failed(std::fclose(file_) != 0) && ok;
  file_ = nullptr;
  if (ok) ok = !failed(::rename(temp_.c_str(), target_.c_str()) != 0);
  if (!ok) {
    NoteWriteFailure(reason);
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
