#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/folder_tree.h"
#include "support/test_support.h"

using namespace platform;

TEST(PathLayer, TrailByte5CIsNoSeparatorAndNamesBecomeUtf8) {
  ScopedTempDir dir;
  std::filesystem::create_directory("data");
  // "data\表.txt": the trail byte of 表 is 0x5C.
  std::string native;
  ASSERT_TRUE(ToNativePath("data\\\x95\x5C.txt", native));
  EXPECT_EQ(native, "data/\xE8\xA1\xA8.txt");
  bool absolute = true;
  auto parts = SplitGamePath("a\\\x95\x5C\\b", absolute);
  EXPECT_FALSE(absolute);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[1], "\x95\x5C");
}

TEST(PathLayer, FindsExistingNamesWithoutRegardToCase) {
  ScopedTempDir dir;
  std::filesystem::create_directories("Data/Stg4");
  WriteNativeFile("Data/Stg4/Stage01.STG4_0", "x");
  EXPECT_TRUE(FileExists("data\\stg4\\stage01.stg4_0"));
  std::string native;
  ASSERT_TRUE(ToNativePath("DATA\\STG4\\new.dat", native));
  EXPECT_EQ(native, "Data/Stg4/new.dat");  // the missing name stays as written
  EXPECT_TRUE(IsFolder("data\\STG4"));
  EXPECT_FALSE(FileExists("data\\missing\\x"));
}

TEST(PathLayer, CurrentFolderInGameFormIsAbsolute) {
  ScopedTempDir dir;
  std::string cur;
  ASSERT_TRUE(GetCurrentFolder(cur));
  EXPECT_TRUE(IsAbsoluteGamePath(cur));
  EXPECT_EQ(cur.find('/'), std::string::npos);
  std::string native;
  ASSERT_TRUE(ToNativePath(cur, native));
  EXPECT_EQ(std::filesystem::path(native), std::filesystem::current_path());
}

TEST(AtomicFileWriter, CommitReplacesAndAbortKeepsTheOldFile) {
  ScopedTempDir dir;
  WriteNativeFile("save.dat", "old");
  {
    AtomicFileWriter w;
    ASSERT_TRUE(w.Open("save.dat"));
    std::fputs("half", w.File());
    // destroyed without Commit
  }
  EXPECT_EQ(ReadNativeFile("save.dat"), "old");
  {
    AtomicFileWriter w;
    ASSERT_TRUE(w.Open("SAVE.DAT"));  // the existing file, whatever its case
    std::fputs("new", w.File());
    EXPECT_TRUE(w.Commit());
  }
  EXPECT_EQ(ReadNativeFile("save.dat"), "new");
  // Nothing but the target is left in the folder.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(".")) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1);
}

TEST(AtomicFileWriter, FailsCleanlyWhereItCannotWrite) {
  ScopedTempDir dir;
  AtomicFileWriter w;
  EXPECT_FALSE(w.Open("no_folder\\file.dat"));
  EXPECT_FALSE(w.Commit());
}

namespace {

// The names of the player's files as the game gives them, for the life of
// a test.
struct ScopedPlayerFileNames {
  ScopedPlayerFileNames() { SetPlayerFileNames({{"user_data"}, {"Report_Game.txt", "RE_Veri.txt"}, "data"}); }
  ~ScopedPlayerFileNames() { SetPlayerFileNames({}); }
};

// The player files folder for the life of a test.
struct ScopedPlayerFiles {
  explicit ScopedPlayerFiles(const std::string& folder) { SetPlayerFilesFolder(folder); }
  ~ScopedPlayerFiles() { SetPlayerFilesFolder(""); }
  ScopedPlayerFileNames names;
};

}  // namespace

TEST(PlayerFiles, ThePlayersFilesResolveUnderTheirFolderAndTheGameStaysWhereItIs) {
  ScopedTempDir dir;
  namespace fs = std::filesystem;
  fs::create_directories("game/Data");
  fs::create_directories("game/bmp");
  fs::create_directories("home");
  const std::string home = dir.path() + "/home";
  fs::current_path("game");
  ScopedPlayerFiles files(home);
  struct Case {
    const char* gamePath;
    std::string native;
  };
  // The game brings its data folder: it is read where it is.
  const Case brought[] = {
      {"user_data\\story\\Story01.dat", home + "/user_data/story/Story01.dat"},
      {"USER_DATA\\Option.dat", home + "/USER_DATA/Option.dat"},
      {"Report_Game.txt", home + "/Report_Game.txt"},
      {"data\\System.dat", "Data/System.dat"},
      {"bmp\\Title.bmp", "bmp/Title.bmp"},
      {"System.ini", "System.ini"},
      {"\\tmp\\user_data", "/tmp/user_data"},
  };
  for (const Case& c : brought) {
    std::string native;
    ASSERT_TRUE(ToNativePath(c.gamePath, native));
    EXPECT_EQ(native, c.native) << c.gamePath;
  }
  EXPECT_EQ(BaseFolderOf("user_data\\x"), home);
  EXPECT_EQ(BaseFolderOf("bmp\\x"), "");
  // Which names are the player's is the game's to say: other names given,
  // its saves' folder is no longer among them.
  SetPlayerFileNames({{"saves"}, {}, ""});
  EXPECT_EQ(BaseFolderOf("user_data\\x"), "");
  EXPECT_EQ(BaseFolderOf("Saves\\x"), home);
  EXPECT_EQ(BaseFolderOf("data\\x"), "");
  SetPlayerFileNames({{"user_data"}, {"Report_Game.txt", "RE_Veri.txt"}, "data"});
  // A data folder made under the player files folder is read there first.
  fs::create_directories(home + "/data");
  std::string native;
  ASSERT_TRUE(ToNativePath("data\\System.dat", native));
  EXPECT_EQ(native, home + "/data/System.dat");
  // Without one in either place, the data folder is made there.
  fs::remove_all(home + "/data");
  fs::remove_all("Data");
  ASSERT_TRUE(ToNativePath("data", native));
  EXPECT_EQ(native, home + "/data");
  EXPECT_TRUE(MakeFolder("data"));
  EXPECT_TRUE(fs::is_directory(home + "/data"));
}

TEST(PlayerFiles, EachGameFolderHasAFolderOfItsOwnUnderTheDataHome) {
  ScopedTempDir dir;
  namespace fs = std::filesystem;
  fs::create_directories("a/game");
  fs::create_directories("b/game");
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const std::string saved = xdg ? xdg : "";
  setenv("XDG_DATA_HOME", "/share", 1);
  const std::string a = DataHomeFolderFor("a/game");
  const std::string b = DataHomeFolderFor(dir.path() + "/b/game/");
  EXPECT_TRUE(std::regex_match(a, std::regex("/share/tobimaru/game-[0-9a-f]{8}"))) << a;
  EXPECT_TRUE(std::regex_match(b, std::regex("/share/tobimaru/game-[0-9a-f]{8}"))) << b;
  EXPECT_NE(a, b);
  EXPECT_EQ(a, DataHomeFolderFor(dir.path() + "/a/./game"));
  const std::string user = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", "/home/someone", 1);
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(DataHomeFolderFor("a/game").rfind("/home/someone/.local/share/tobimaru/game-", 0), 0u);
  setenv("HOME", user.c_str(), 1);
  if (!saved.empty()) setenv("XDG_DATA_HOME", saved.c_str(), 1);
  EXPECT_TRUE(IsWritableFolder("."));
}

namespace {

// A process that has ended: its id names no running process (ids are not
// given out again so soon).
long EndedProcessId() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// Sets a file's time back by that many seconds.
void AgeFile(const std::string& path, int seconds) {
  namespace fs = std::filesystem;
  fs::last_write_time(path, fs::last_write_time(path) - std::chrono::seconds(seconds));
}

}  // namespace

// A game's folder of the earlier layout (straight in the data home) is
// moved under the program's folder once; a folder at the new place is never
// replaced.
TEST(PlayerFiles, AFolderOfTheEarlierLayoutIsMovedOnce) {
  ScopedTempDir dir;
  namespace fs = std::filesystem;
  fs::create_directories("game");
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const std::string saved = xdg ? xdg : "";
  setenv("XDG_DATA_HOME", (dir.path() + "/share").c_str(), 1);
  const std::string now = DataHomeFolderFor("game");
  const std::string earlier = dir.path() + "/share/" + fs::path(now).filename().string();
  EXPECT_EQ(MoveEarlierDataHomeFolder("game"), "");  // nothing to move
  fs::create_directories(earlier + "/user_data");
  WriteNativeFile(earlier + "/user_data/Option.dat", "options");
  EXPECT_EQ(MoveEarlierDataHomeFolder("game"), earlier);
  EXPECT_FALSE(fs::exists(earlier));
  EXPECT_EQ(ReadNativeFile(now + "/user_data/Option.dat"), "options");
  fs::create_directories(earlier);
  EXPECT_EQ(MoveEarlierDataHomeFolder("game"), "");
  EXPECT_TRUE(fs::exists(earlier));
  EXPECT_EQ(ReadNativeFile(now + "/user_data/Option.dat"), "options");
  if (saved.empty())
    unsetenv("XDG_DATA_HOME");
  else
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
}

// Paths shown to the person have '/' between their names; a backslash that
// is the second byte of a double-byte character is kept.
TEST(PlayerFiles, ShownPathsUseSlashes) {
  const std::string table = "\x95\x5C";  // 表 in Shift-JIS: its trail byte is 0x5C
  EXPECT_EQ(ShownGamePath("\\home\\user\\" + table + "\\Story01.dat"), "/home/user/" + table + "/Story01.dat");
  EXPECT_EQ(ShownGamePath("data\\stg4\\"), "data/stg4/");
}

TEST(AtomicFileWriter, TemporaryFilesLeftByAKilledRunAreRemovedAtTheNextStart) {
  ScopedTempDir dir;
  ScopedPlayerFileNames names;
  namespace fs = std::filesystem;
  fs::create_directories("user_data/story");
  fs::create_directories("data/stg4");
  fs::create_directories("bmp");
  const std::string ended = std::to_string(EndedProcessId());
  const std::string running = std::to_string(::getpid());
  struct File {
    std::string name;
    bool kept;
    int age = 0;  // seconds
  };
  const File files[] = {
      {"user_data/story/Story01.dat", true},
      // The writer's process has ended, or it runs (another player saving).
      {"user_data/story/Story01.dat.tmp-" + ended + "-a1B2c3", false},
      {"data/stg4/c01-1.stg4.tmp-" + ended + "-000000", false},
      {"user_data/Option.dat.tmp-" + running + "-ZZZZZZ", true, 3600},
      // Without the writer's id (an earlier build): only once it is old.
      {"user_data/Option.dat.tmp-ZZZZZZ", false, 120},
      {"user_data/KeyConfig.dat.tmp-b2C3d4", true, 10},
      // Not the writer's names, or not in the player's folders.
      {"user_data/notes.tmp-1", true},
      {"user_data/a.tmp-abc-ef", true},
      {"user_data/a.tmp--abcdef", true},
      {"bmp.tmp-abcdef", true, 3600},
      {"bmp/Title.bmp.tmp-" + ended + "-a1B2c3", true},
  };
  for (const File& f : files) {
    WriteNativeFile(f.name, "x");
    if (f.age) AgeFile(f.name, f.age);
  }
  EXPECT_EQ(RemoveLeftoverTempFiles(), 3);
  for (const File& f : files) EXPECT_EQ(fs::exists(f.name), f.kept) << f.name;
  EXPECT_EQ(RemoveLeftoverTempFiles(), 0);
}

// Two players on one folder: while one saves, the other starts (and runs
// its clean-up) and saves too; both files end whole. A writer killed while
// it saves leaves a temporary file that the next start removes.
TEST(AtomicFileWriter, TwoPlayersOnOneFolderSavingAtOnceKeepEachOthersFilesWhole) {
  ScopedTempDir dir;
  ScopedPlayerFileNames names;
  namespace fs = std::filesystem;
  fs::create_directories("user_data/story");
  const std::string first(256 * 1024, 'a'), second(128 * 1024, 'b');
  // The first player: half its file written, then it waits for the word to
  // go on (or to be killed).
  const auto startWriter = [&first](int toParent, int fromParent) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    AtomicFileWriter writer;
    if (!writer.Open("user_data\\story\\Story01.dat")) ::_exit(2);
    std::fwrite(first.data(), 1, first.size() / 2, writer.File());
    std::fflush(writer.File());
    char c = 1;
    if (::write(toParent, &c, 1) != 1 || ::read(fromParent, &c, 1) != 1) ::_exit(3);
    std::fwrite(first.data() + first.size() / 2, 1, first.size() - first.size() / 2, writer.File());
    ::_exit(writer.Commit() ? 0 : 4);
  };
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "the first player is killed" : "both save");
    int up[2], down[2];
    ASSERT_EQ(::pipe(up), 0);
    ASSERT_EQ(::pipe(down), 0);
    const pid_t child = startWriter(up[1], down[0]);
    ASSERT_GT(child, 0);
    char c = 0;
    ASSERT_EQ(::read(up[0], &c, 1), 1);
    // The second player starts and saves while the first is half-way.
    EXPECT_EQ(RemoveLeftoverTempFiles(), 0);
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open("user_data\\story\\Story02.dat"));
    std::fwrite(second.data(), 1, second.size(), writer.File());
    int status = 0;
    if (killed) {
      ::kill(child, SIGKILL);
      ASSERT_EQ(::waitpid(child, &status, 0), child);
    } else {
      ASSERT_EQ(::write(down[1], &c, 1), 1);
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(ReadNativeFile("user_data/story/Story02.dat"), second);
    if (!killed) {
      EXPECT_EQ(ReadNativeFile("user_data/story/Story01.dat"), first);
    }
    // What the killed one left goes at the next start, its old file kept.
    EXPECT_EQ(RemoveLeftoverTempFiles(), killed ? 1 : 0);
    int left = 0;
    for (const auto& e : fs::directory_iterator("user_data/story"))
      left += e.path().string().find(".tmp-") != std::string::npos ? 1 : 0;
    EXPECT_EQ(left, 0);
    if (killed) {
      EXPECT_EQ(ReadNativeFile("user_data/story/Story01.dat"), first);
    }
    for (int fd : {up[0], up[1], down[0], down[1]}) ::close(fd);
  }
}

// A save that fails says why, in the system's words.
TEST(AtomicFileWriter, AFailedSaveKeepsTheSystemsReason) {
  ScopedTempDir dir;
  AtomicFileWriter writer;
  EXPECT_FALSE(writer.Open("no_such_folder\\x.dat"));
  EXPECT_EQ(LastWriteFailure(), "No such file or directory");
}

// Names on disk as a plain unzip of a Windows archive leaves them (raw
// Shift-JIS bytes) and as converted to UTF-8 are both found from the
// game's Shift-JIS path, case-insensitively; a trail byte is never folded.
TEST(PathLayer, FindsRawShiftJisAndUtf8NamesOnDisk) {
  ScopedTempDir dir;
  namespace fs = std::filesystem;
  // 草原 (91 90 8C B4 / E8 8D 89 E5 8E 9F), 表 (95 5C / E8 A1 A8),
  // ア (83 41) and ャ (83 61).
  fs::create_directories("data/stg4");
  fs::create_directories("\x95\x5C");
  WriteNativeFile("data/stg4/\x91\x90\x8C\xB4-1.stg4_000", "raw");
  WriteNativeFile("data/stg4/\xE8\x8D\x89\xE5\x8E\x9F-2.stg4_000", "utf8");
  WriteNativeFile("data/\x95\x5C.txt", "raw 5C");
  WriteNativeFile("\x95\x5C/Inner.TXT", "raw folder");
  WriteNativeFile("data/Stage\xE8\xA1\xA8.TXT", "utf8 upper");
  WriteNativeFile("data/\x83\x61.txt", "small ya");
  // Names that only begin with the one asked for, or that it only begins
  // with, are other names.
  WriteNativeFile("data/stg4/\x91\x90\x8C\xB4-3.stg4_000x", "longer");
  WriteNativeFile("data/stg4/\x91\x90\x8C\xB4-4.stg4", "shorter");
  struct Case {
    const char* gamePath;
    const char* native;
  };
  const Case cases[] = {
      {"data\\stg4\\\x91\x90\x8C\xB4-1.stg4_000", "data/stg4/\x91\x90\x8C\xB4-1.stg4_000"},
      {"DATA\\STG4\\\x91\x90\x8C\xB4-1.STG4_000", "data/stg4/\x91\x90\x8C\xB4-1.stg4_000"},
      {"data\\stg4\\\x91\x90\x8C\xB4-2.stg4_000", "data/stg4/\xE8\x8D\x89\xE5\x8E\x9F-2.stg4_000"},
      {"data\\\x95\x5C.txt", "data/\x95\x5C.txt"},
      {"data\\\x95\x5C.TXT", "data/\x95\x5C.txt"},
      {"\x95\x5C\\inner.txt", "\x95\x5C/Inner.TXT"},
      {"data\\stage\x95\x5C.txt", "data/Stage\xE8\xA1\xA8.TXT"},
      // ア is not ャ: its trail byte 0x41 is no letter to fold. The
      // missing name is made in UTF-8.
      {"data\\\x83\x41.txt", "data/\xE3\x82\xA2.txt"},
      {"data\\stg4\\\x91\x90\x8C\xB4-3.STG4_000", "data/stg4/\xE8\x8D\x89\xE5\x8E\x9F-3.STG4_000"},
      {"data\\stg4\\\x91\x90\x8C\xB4-4.STG4_000", "data/stg4/\xE8\x8D\x89\xE5\x8E\x9F-4.STG4_000"},
  };
  for (const Case& c : cases) {
    std::string native;
    ASSERT_TRUE(ToNativePath(c.gamePath, native)) << c.native;
    EXPECT_EQ(native, c.native);
  }
  EXPECT_TRUE(FileExists("data\\stg4\\\x91\x90\x8C\xB4-1.stg4_000"));
  std::FILE* f = OpenFile("data\\\x95\x5C.txt", "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);

  // Back to the game's form: UTF-8 converted, raw Shift-JIS kept, the rest
  // lossy; a command-line path in UTF-8 becomes the game's path.
  struct Back {
    std::string native;
    std::string game;
  };
  const Back back[] = {
      {"data/stg4/\xE8\x8D\x89\xE5\x8E\x9F-1.stg4", "data\\stg4\\\x91\x90\x8C\xB4-1.stg4"},
      {"/tmp/\x91\x90\x8C\xB4/a", "\\tmp\\\x91\x90\x8C\xB4\\a"},
      {"\x95\x5C/x", "\x95\x5C\\x"},
      {"caf\xC3\xA9", "caf??"},
  };
  for (const Back& b : back) EXPECT_EQ(NativeToGamePath(b.native), b.game) << b.native;
}

namespace {

// A small pristine copy of a game's data.
void MakeDefaultFolder() {
  std::filesystem::create_directories("default/database");
  std::filesystem::create_directories("default/stg4");
  WriteNativeFile("default/System.dat", "settings");
  WriteNativeFile("default/database/Bgm.dat", "music");
  WriteNativeFile("default/stg4/c01-1.stg4_000", "stage");
}

// The folders beside data/ that are copies of it in the making.
std::vector<std::string> CopiesBesideData() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator("."))
    if (e.path().filename().string().rfind("data.tmp-", 0) == 0) names.push_back(e.path().filename().string());
  return names;
}

}  // namespace

// A second start while a first player is still copying default/ into data/
// leaves that copy alone, and the first player's copy then stands whole;
// the copy of a first player that was killed goes at the next start.
TEST(FolderCopy, ASecondStartKeepsARunningPlayersCopyAndRemovesAKilledOnes) {
  ScopedTempDir dir;
  namespace fs = std::filesystem;
  MakeDefaultFolder();
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "the first player is killed" : "the first player goes on");
    fs::remove_all("data");
    int up[2], down[2];
    ASSERT_EQ(::pipe(up), 0);
    ASSERT_EQ(::pipe(down), 0);
    // The first player: one file copied, then it waits for the word to go
    // on (or to be killed).
    const pid_t child = ::fork();
    if (child == 0) {
      bool waited = false;
      const bool ok = CopyFolderTreeWhole("default", "data", [&] {
        if (std::exchange(waited, true)) return;
        char c = 1;
        if (::write(up[1], &c, 1) != 1 || ::read(down[0], &c, 1) != 1) ::_exit(3);
      });
      ::_exit(ok ? 0 : 4);
    }
    ASSERT_GT(child, 0);
    char c = 0;
    ASSERT_EQ(::read(up[0], &c, 1), 1);
    const std::vector<std::string> copying{"data.tmp-" + std::to_string(child)};
    EXPECT_EQ(CopiesBesideData(), copying);
    // The second start.
    EXPECT_EQ(RemoveLeftoverFolderCopies("data"), 0);
    EXPECT_EQ(CopiesBesideData(), copying);
    int status = 0;
    if (killed) {
      ::kill(child, SIGKILL);
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_EQ(RemoveLeftoverFolderCopies("data"), 1);
      EXPECT_FALSE(fs::exists("data"));
    } else {
      ASSERT_EQ(::write(down[1], &c, 1), 1);
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      EXPECT_EQ(ReadNativeFile("data/System.dat"), "settings");
      EXPECT_EQ(ReadNativeFile("data/database/Bgm.dat"), "music");
      EXPECT_EQ(ReadNativeFile("data/stg4/c01-1.stg4_000"), "stage");
    }
    EXPECT_TRUE(CopiesBesideData().empty());
    for (int fd : {up[0], up[1], down[0], down[1]}) ::close(fd);
  }
}

// A copy that fails part-way (default/ holds a file that cannot be copied:
// here a pipe) leaves no temporary folder behind, and a data/ that was
// there before stays as it was.
TEST(FolderCopy, AFailedCopyLeavesNoTemporaryFolderAndTheOldDataStands) {
  ScopedTempDir dir;
  namespace fs = std::filesystem;
  MakeDefaultFolder();
  ASSERT_EQ(::mkfifo("default/stg4/pipe", 0600), 0);
  for (const bool before : {false, true}) {
    SCOPED_TRACE(before ? "data/ there before" : "no data/ before");
    if (before) {
      fs::create_directory("data");
      WriteNativeFile("data/System.dat", "old");
    }
    EXPECT_FALSE(CopyFolderTreeWhole("default", "data"));
    EXPECT_EQ(LastFolderCopyFailure(), "default/stg4/pipe: not a plain file (a pipe, socket or device)");
    EXPECT_TRUE(CopiesBesideData().empty());
    EXPECT_EQ(fs::exists("data"), before);
    if (before) {
      EXPECT_EQ(ReadNativeFile("data/System.dat"), "old");
    }
  }
}

// A game file that is a pipe or a device is refused with its reason when it
// is opened for reading, never waited on (a pipe opened in the ordinary way
// waits for a writer that never comes); a plain file and a folder open.
TEST(PathLayer, AFileThatIsNoPlainFileIsRefusedAndNotWaitedOn) {
  ScopedTempDir dir;
  ASSERT_EQ(::mkfifo("pipe.dat", 0600), 0);
  ASSERT_EQ(::symlink("/dev/zero", "device.dat"), 0);
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "socket.dat");
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  WriteNativeFile("plain.dat", "x");
  std::filesystem::create_directory("folder.dat");
  const struct {
    const char* name;
    bool opens;
    const char* why;
  } rows[] = {
      {"pipe.dat", false, "not a plain file but a pipe (FIFO)"},
      {"device.dat", false, "not a plain file but a device"},
      {"socket.dat", false, "not a plain file but a socket"},
      {"plain.dat", true, ""},
      {"folder.dat", true, "a folder, not a file"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::FILE* file = OpenFile(row.name, "rb");
    EXPECT_EQ(file != nullptr, row.opens);
    if (file) std::fclose(file);
    EXPECT_EQ(WhyUnreadable(row.name), row.why);
  }
  ::close(listener);
}
