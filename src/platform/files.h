#pragma once
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The path layer. Game data names files as Shift-JIS text with backslash
// separators ("data\stg4\name.stg4_0"). Here such a path
// becomes a Linux path: a backslash that is a separator (never the trail
// byte of a double-byte character) becomes '/', every name is converted to
// UTF-8, and a name that does not exist exactly is looked up in its folder
// without regard to letter case. A game-side absolute path begins with a
// separator; GetCurrentFolder gives the current folder in game form.
namespace platform {

// The Linux form of a game path; false when a name cannot be converted.
// Existing folders and files are found case-insensitively; the missing rest
// of the path is kept as written.
bool ToNativePath(std::string_view gamePath, std::string& native);
// The names of a game path between its real separators; absolute tells
// whether it began with one.
std::vector<std::string> SplitGamePath(std::string_view gamePath, bool& absolute);
// The game form of a path of this system (a command-line argument, a name
// read from a folder): each UTF-8 name converted to Shift-JIS, a name that
// is raw Shift-JIS already kept as it is; lossy ('?') for names CP932
// cannot hold.
std::string NativeToGamePath(std::string_view native);
// One such name; false when it is neither.
bool NativeNameToGame(std::string_view nativeName, std::string& sjis);

// A file opened for reading is a plain file or a folder: a pipe, socket
// or device is refused (EINVAL) instead of waiting on it.
std::FILE* OpenFile(std::string_view gamePath, const char* mode);
bool FileExists(std::string_view gamePath);  // a file or a folder
// Why a file cannot be read, in the person's words: "not found",
// "permission denied", "a folder, not a file", "not a plain file but a
// socket" (a pipe, a device), or the system's reason; ""
// when it can be opened for reading. The reason of an open that failed
// comes from the system's error number (ReadFailureOf).
std::string WhyUnreadable(std::string_view gamePath);
// The same as a kind, for a line in the game's own words.
enum class ReadFailure { kReadable, kBadName, kNotFound, kDenied, kFolder, kNotPlainFile, kOther };
ReadFailure ProbeRead(std::string_view gamePath);
// A name that is there, whether or not it can be read: a link that leads
// round to itself is there, and its reader names why it cannot be read.
bool IsThere(std::string_view gamePath);
std::string ReadFailureOf(int errorNumber);
bool IsFolder(std::string_view gamePath);
bool MakeFolder(std::string_view gamePath);  // true also when it exists
// The same for a path of this system (UTF-8, slashes), such as one given on
// the command line.
bool MakeNativeFolder(const std::string& nativePath);
bool RemoveFile(std::string_view gamePath);

bool IsAbsoluteGamePath(std::string_view gamePath);
// A game path as the person reads it in boxes, dialogs and the player's
// lines of the report log: the same Shift-JIS names with '/' between them.
std::string ShownGamePath(std::string_view gamePath);
// The same in UTF-8, for standard error and the program's own lines.
std::string ShownGamePathUtf8(std::string_view gamePath);
bool GetCurrentFolder(std::string& gamePath);

// ---- The player's files ----------------------------------------------------
// A game folder that cannot be written keeps its game as it is: what the
// player writes goes to a folder of that game under the data home instead.
// Which names those are is the game's to say (SetPlayerFileNames): a
// relative game path whose first name is one of the player's folders or
// files resolves there; so does one in the data folder made from the game's
// pristine copy, where that folder has been made there or the game folder
// has none (a data folder the game brings is read from the game folder).

// The first names of relative game paths (Shift-JIS, matched without regard
// to letter case) that are the player's.
struct PlayerFileNames {
  std::vector<std::string> folders;  // always the player's; saves are made in them
  std::vector<std::string> files;    // always the player's (the logs)
  std::string madeData;              // the data folder made from the pristine copy; saves are made in it too
};
// Given at the start, before any file of the game is used; without it no
// path is the player's.
void SetPlayerFileNames(PlayerFileNames names);

// $XDG_DATA_HOME (else ~/.local/share) / tobimaru / <the folder's name>-
// <eight hex digits of a hash of its full path>.
std::string DataHomeFolderFor(const std::string& nativeGameFolder);
// Earlier players kept that folder straight in the data home. When such a
// folder stands and the new one does not, it is moved to the new place;
// returns the folder moved ("" when none was).
std::string MoveEarlierDataHomeFolder(const std::string& nativeGameFolder);
// Whether this process may make files in the folder.
bool IsWritableFolder(const std::string& nativeFolder);
// The folder for the player's files: "" (the default) when the game folder
// takes them itself. Set at the start, before any file of the game is used.
void SetPlayerFilesFolder(const std::string& nativeFolder);
const std::string& PlayerFilesFolder();
// The native folder a relative game path is resolved in: the player files
// folder when the path is one of the player's files there, else "".
std::string BaseFolderOf(std::string_view gamePath);
// Removes what killed writers left behind: the temporary files of
// AtomicFileWriter under the player's folders and the made data folder
// whose writer no longer runs
// (a temporary file is named with its writer's process id; one of an
// earlier build without it, once it is older than a minute), so that two
// players on one folder never remove each other's saves. Returns how many.
int RemoveLeftoverTempFiles();
// The system's reason (strerror) for the last AtomicFileWriter on this
// thread that could not start or commit its file: "No space left on
// device", "Read-only file system", "Permission denied"...
const std::string& LastWriteFailure();
// Whether a process of that id runs on this machine (this user's or
// another's).
bool IsProcessRunning(long pid);

// Free bytes for this user on the file system that holds the folder; -1 on
// failure.
long long FreeDiskBytes(std::string_view gameFolder);

// Writes a file so that it is either the old file or the complete new one:
// the data go to a temporary file beside the target, every write is
// checked, and Commit flushes, syncs and renames it over the target. A
// writer destroyed without Commit removes its temporary file and leaves the
// target as it was.
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  bool Open(std::string_view gamePath);
  std::FILE* File() const { return file_; }
  bool Commit();
  void Abort();

 private:
  std::FILE* file_ = nullptr;
  std::string target_;
  std::string temp_;
};

}  // namespace platform
