#include <gtest/gtest.h>

#include <filesystem>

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
