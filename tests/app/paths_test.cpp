/*
 * Checks the path table, the making of the work folders and the rule by which a missing or
 * incomplete data folder is copied from default/. The file tests work on relative paths inside a
 * ScopedTempDir. Message boxes are scripted: an answer is queued with PushBoxAnswer before the
 * call, and TakeShownBoxes afterwards yields what was shown and empties the list, which the next
 * count relies on.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/paths.h"
#include "foundation/sjis_literal.h"
#include "platform/msgbox.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

TEST(Paths, TableHoldsThePlayersFiles) {
  EXPECT_EQ(g_PathTable[PATH_DATA], "data\\");
  EXPECT_EQ(g_PathTable[PATH_SYSTEM], "data\\System.dat");
  EXPECT_EQ(g_PathTable[PATH_CHALLENGE_STAGE], "data\\stg4\\c");
  EXPECT_EQ(g_PathTable[PATH_BOOT], "user_data\\Boot.dat");
  EXPECT_EQ(g_PathTable[PATH_WINDOW], "user_data\\Window.dat");
  // The ten database paths come in pairs, data first and default after it: i = 3 reads offsets 6
  // and 7. rfind from position 0 can match at the start alone, so it tests the prefix.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(g_PathTable[PATH_DATABASE_FIRST + 2 * i].rfind("data\\database\\", 0), 0u) << i;
    EXPECT_EQ(g_PathTable[PATH_DATABASE_FIRST + 2 * i + 1].rfind("default\\database\\", 0), 0u) << i;
  }
  EXPECT_EQ(g_FileKinds[FILEKIND_STAGE], "stg4");
}

TEST(Paths, EveryStartMakesTheTwentyTwoFolders) {
  ScopedTempDir dir;
  EXPECT_EQ(MakeWorkFolders(), 1);
  int count = 0;
  for (const char* folder : g_WorkFolders) {
    std::string native = folder;
    // The table spells folders with backslashes, which a file system with / as separator would
    // take as part of a name.
    for (char& c : native)
      if (c == '\\') c = '/';
    EXPECT_TRUE(fs::is_directory(native)) << native;
    ++count;
  }
  // Guards the table's length: a dropped entry would pass the loop unseen.
  EXPECT_EQ(count, 22);
  EXPECT_EQ(MakeWorkFolders(), 1);  // existing folders are no error
}

TEST(Paths, DataFolderComesFromTheDefaultFolderOnlyAfterYes) {
  ScopedTempDir dir;
  platform::TakeShownBoxes();
  // Neither folder: no question, no folder.
  EXPECT_EQ(EnsureDataFolder({}), 0);
  EXPECT_TRUE(platform::TakeShownBoxes().empty());

  // One file at the top and one in a subfolder show that the copy goes down the tree.
  fs::create_directories("default/database");
  WriteNativeFile("default/System.dat", "settings");
  WriteNativeFile("default/database/Bgm.dat", "music");

  platform::PushBoxAnswer(platform::IDNO);
  EXPECT_EQ(EnsureDataFolder({}), 0);
  auto boxes = platform::TakeShownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "データが存在しません！デフォルトデータを作成しますか？\n"_sj);
  EXPECT_EQ(boxes[0].caption, "デフォルトデータ作成の確認"_sj);
  EXPECT_FALSE(fs::exists("data"));

  platform::PushBoxAnswer(platform::IDYES);
  EXPECT_EQ(EnsureDataFolder({}), 1);
  EXPECT_EQ(ReadNativeFile("data/System.dat"), "settings");
  EXPECT_EQ(ReadNativeFile("data/database/Bgm.dat"), "music");
  // Drops the Yes question, so the empty check below speaks of the next call alone.
  platform::TakeShownBoxes();

  // With data present the default folder is not touched and nothing asked.
  WriteNativeFile("default/System.dat", "changed");
  EXPECT_EQ(EnsureDataFolder({}), 1);
  EXPECT_TRUE(platform::TakeShownBoxes().empty());
  EXPECT_EQ(ReadNativeFile("data/System.dat"), "settings");
}

// A data/ that lacks any one of the project's files that default/ holds
// (a copy an earlier program did not finish) is made anew after the
// question, whichever file it is; a stage file missing is no such sign.
TEST(Paths, ADataFolderLackingAnyOneProjectFileIsMadeAnew) {
  ScopedTempDir dir;
  const char* const files[] = {
      "PrjOption.dat",
      "CommonPalette.cplt4",
      "GValInfo.dat",
      "WorldMap.dat",
      "database/AnimeSet.dat",
      "database/Anime.dat",
      "database/Bmp_CharaExc.dat",
      "database/SwordType.dat",
      "database/Effect.dat",
      "database/CharaEffect.dat",
      "database/ScrEffect.dat",
      "database/Picture.dat",
      "database/Sound.dat",
      "database/Bgm.dat",
      "System.dat",
  };
  fs::create_directories("default/database");
  fs::create_directories("default/stg4");
  // Each file holds its own name, so the check after the copy also catches contents put in the
  // wrong place.
  for (const char* file : files) WriteNativeFile(std::string("default/") + file, file);
  WriteNativeFile("default/stg4/c01-1.stg4_000", "stage");
  for (const char* missing : files) {
    SCOPED_TRACE(missing);
    // Starting from a full copy leaves exactly one file missing in each round.
    fs::remove_all("data");
    fs::copy("default", "data", fs::copy_options::recursive);
    fs::remove(std::string("data/") + missing);
    platform::TakeShownBoxes();
    platform::PushBoxAnswer(platform::IDYES);
    EXPECT_EQ(EnsureDataFolder({}), 1);
    EXPECT_EQ(platform::TakeShownBoxes().size(), 1u);
    EXPECT_EQ(ReadNativeFile(std::string("data/") + missing), missing);
  }
  // Only a stage file missing: the data are the project's own.
  fs::remove("data/stg4/c01-1.stg4_000");
  // The last round restored System.dat, so the stage file is all that is lacking.
  EXPECT_EQ(EnsureDataFolder({}), 1);
  EXPECT_TRUE(platform::TakeShownBoxes().empty());
  EXPECT_FALSE(fs::exists("data/stg4/c01-1.stg4_000"));
}
