#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "platform/files.h"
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

// The player files folder for the life of a test.
struct ScopedPlayerFiles {
  explicit ScopedPlayerFiles(const std::string& folder) { SetPlayerFilesFolder(folder); }
  ~ScopedPlayerFiles() { SetPlayerFilesFolder(""); }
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
  EXPECT_TRUE(std::regex_match(a, std::regex("/share/game-[0-9a-f]{8}"))) << a;
  EXPECT_TRUE(std::regex_match(b, std::regex("/share/game-[0-9a-f]{8}"))) << b;
  EXPECT_NE(a, b);
  EXPECT_EQ(a, DataHomeFolderFor(dir.path() + "/a/./game"));
  const std::string user = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", "/home/someone", 1);
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(DataHomeFolderFor("a/game").rfind("/home/someone/.local/share/game-", 0), 0u);
  setenv("HOME", user.c_str(), 1);
  if (!saved.empty()) setenv("XDG_DATA_HOME", saved.c_str(), 1);
  EXPECT_TRUE(IsWritableFolder("."));
}

TEST(AtomicFileWriter, TemporaryFilesLeftByAKilledRunAreRemovedAtTheNextStart) {
  ScopedTempDir dir;
  namespace fs = std::filesystem;
  fs::create_directories("user_data/story");
  fs::create_directories("data/stg4");
  WriteNativeFile("user_data/story/Story01.dat", "save");
  WriteNativeFile("user_data/story/Story01.dat.tmp-a1B2c3", "half");
  WriteNativeFile("user_data/Option.dat.tmp-ZZZZZZ", "half");
  WriteNativeFile("data/stg4/c01-1.stg4.tmp-000000", "half");
  // Not the writer's names: kept.
  WriteNativeFile("user_data/notes.tmp-1", "mine");
  WriteNativeFile("user_data/a.tmp-abc-ef", "mine");
  WriteNativeFile("bmp.tmp-abcdef", "not a player's folder");
  EXPECT_EQ(RemoveLeftoverTempFiles(), 3);
  EXPECT_TRUE(fs::exists("user_data/story/Story01.dat"));
  EXPECT_FALSE(fs::exists("user_data/story/Story01.dat.tmp-a1B2c3"));
  EXPECT_FALSE(fs::exists("user_data/Option.dat.tmp-ZZZZZZ"));
  EXPECT_FALSE(fs::exists("data/stg4/c01-1.stg4.tmp-000000"));
  EXPECT_TRUE(fs::exists("user_data/notes.tmp-1"));
  EXPECT_TRUE(fs::exists("user_data/a.tmp-abc-ef"));
  EXPECT_TRUE(fs::exists("bmp.tmp-abcdef"));
  EXPECT_EQ(RemoveLeftoverTempFiles(), 0);
}
