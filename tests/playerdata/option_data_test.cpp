/*
 * Tests how the options are written, read and clamped, at three levels: an object turned to bytes
 * and back, the global g_OptionData through Option.dat, and the start-up hooks that hand the
 * values on as StartOptions. The global and the file are shared by the steps of a test, so their
 * order matters.
 */
#include <gtest/gtest.h>

#include "app/hooks.h"
#include "playerdata/player_data_fixture.h"

namespace {

using OptionDataTest = PlayerDataTest;

TEST_F(OptionDataTest, DefaultFileIsByteExactAndComesBack) {
  cOptionData options;
  // Little-endian 32-bit numbers: 0x371 is 881, then 4, palette level 0, music 1, volume 7,
  // ranking mode 0 and 1. The name follows as length 4, which counts the closing zero of "aaa".
  EXPECT_EQ(Hex(Saved(options)),
            "71 03 00 00 04 00 00 00 00 00 00 00 01 00 00 00 07 00 00 00 00 00 00 00 "
            "01 00 00 00 04 00 00 00 61 61 61 00");

  // Each value differs from its default, so a field skipped in saving or loading shows up.
  options.m_nPaletteLevel = 23;
  options.m_bBgm = 0;
  options.m_nSeVolume = 10;
  options.m_nRankingMode = 3;
  // The literal is split because b is a hex digit and would otherwise join the \xa0 escape.
  options.m_strFixedName =
      "\x82\xa0"
      "b";  // a double-byte letter and b
  const std::string bytes = Saved(options);
  cOptionData back;
  ASSERT_EQ(LoadFrom(back, bytes), 1);
  EXPECT_EQ(back.m_nPaletteLevel, 23);
  EXPECT_EQ(back.m_bBgm, 0);
  EXPECT_EQ(back.m_nSeVolume, 10);
  EXPECT_EQ(back.m_nRankingMode, 3);
  EXPECT_EQ(back.m_strFixedName, options.m_strFixedName);
}

TEST_F(OptionDataTest, LoadedValuesOutsideTheirRangesAreClamped) {
  struct Case {
    int level, bgm, volume, mode;
    int wantLevel, wantBgm, wantVolume, wantMode;
  };
  const Case cases[] = {
      {-3, 5, 50, 9, 0, 1, 10, 3},
      {24, -1, -1, -1, 23, 0, 0, 0},
      {-2147483647 - 1, 2147483647, -2147483647 - 1, 2147483647, 0, 1, 0, 3},
      {12, 1, 4, 2, 12, 1, 4, 2},
  };
  for (const Case& c : cases) {
    const std::string bytes =
        Bytes().i32(881).i32(4).i32(c.level).i32(c.bgm).i32(c.volume).i32(c.mode).i32(1).str("xyz").s;
    WriteNativeFile("user_data/Option.dat", bytes);
    ASSERT_EQ(LoadOptionData(), 1);
    EXPECT_EQ(g_OptionData.m_nPaletteLevel, c.wantLevel) << c.level;
    EXPECT_EQ(g_OptionData.m_bBgm, c.wantBgm) << c.bgm;
    EXPECT_EQ(g_OptionData.m_nSeVolume, c.wantVolume) << c.volume;
    EXPECT_EQ(g_OptionData.m_nRankingMode, c.wantMode) << c.mode;
    EXPECT_EQ(g_OptionData.m_strFixedName, "xyz");
  }
}

TEST_F(OptionDataTest, DamagedMissingOrNewerFilesKeepTheOptionsAndTheFile) {
  g_OptionData.m_nSeVolume = 3;
  EXPECT_EQ(LoadOptionData(), 0);  // missing
  EXPECT_EQ(g_OptionData.m_nSeVolume, 3);

  const std::string whole = Saved(g_OptionData);
  // Cuts start at 4, where the leading number is still whole. The file holds volume 3 and memory
  // 9, so a partial load would be seen.
  for (size_t cut = 4; cut < whole.size(); ++cut) {
    WriteNativeFile("user_data/Option.dat", whole.substr(0, cut));
    g_OptionData.m_nSeVolume = 9;
    EXPECT_EQ(LoadOptionData(), 0) << cut;
    EXPECT_EQ(g_OptionData.m_nSeVolume, 9) << cut;
  }

  std::string newer = whole;
  // Turns the leading 881 into 882; saving must then refuse too, leaving the newer file as it was.
  newer[0] = static_cast<char>(0x72);
  WriteNativeFile("user_data/Option.dat", newer);
  EXPECT_EQ(LoadOptionData(), 0);
  EXPECT_EQ(SaveOptionData(), 0);
  EXPECT_EQ(ReadNativeFile("user_data/Option.dat"), newer);

  // With the newer file still there, the save below would return 0.
  platform::RemoveFile(g_PathTable[PATH_OPTION]);
  g_OptionData.m_nSeVolume = 50;  // clamped on the way out as well
  ASSERT_EQ(SaveOptionData(), 1);
  // Reset puts the volume back to 7, so the 10 can only come from the file.
  g_OptionData.Reset();
  ASSERT_EQ(LoadOptionData(), 1);
  EXPECT_EQ(g_OptionData.m_nSeVolume, 10);
}

TEST_F(OptionDataTest, StartUpReadsOptionsAndMakesAFreshProgress) {
  const ShellHooks saved = g_ShellHooks;
  InstallPlayerDataHooks();
  ASSERT_TRUE(g_ShellHooks.loadOptions);
  ASSERT_TRUE(g_ShellHooks.freshProgress);

  StartOptions options;
  g_ShellHooks.loadOptions(options);  // no file: the defaults
  EXPECT_EQ(options.nPaletteLevel, 0);
  EXPECT_EQ(options.bMusic, 1);
  EXPECT_EQ(options.nSoundVolume, 7);
  WriteNativeFile("user_data/Option.dat", Bytes().i32(881).i32(4).i32(30).i32(0).i32(11).i32(1).i32(1).str("abc").s);
  g_ShellHooks.loadOptions(options);
  EXPECT_EQ(options.nPaletteLevel, 23);
  EXPECT_EQ(options.bMusic, 0);
  EXPECT_EQ(options.nSoundVolume, 10);
  EXPECT_EQ(g_OptionData.m_strFixedName, "abc");

  // The fresh progress takes its number of stage records from this count.
  g_SystemData.m_nStageCount = 4;
  g_SaveData.m_nScore = 5;
  g_ShellHooks.freshProgress();
  EXPECT_EQ(g_SaveData.m_nScore, 0);
  EXPECT_EQ(g_SaveData.m_StageRecords.size(), 4u);
  EXPECT_EQ(g_SaveData.m_Vars.size(), 1001u);
  g_ShellHooks = saved;
}

}  // namespace
