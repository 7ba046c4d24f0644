// The demo game played at 256 colours: System.ini asks for the page
// renderer in full screen at 8 bits, so every picture is drawn through the
// palette, and the option's palette level recolours the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "playerdata/player_data_fixture.h"
#include "support/player_run.h"

namespace {

class PaletteRun : public DemoGameRun {
 protected:
  PaletteRun() : DemoGameRun(DEMO_GAME_DIR) {}
  static void ExpectFrameMatches(int frame, const std::string& name) {
    player_run::ExpectFrameMatches(Shot(frame), FRONTEND_GOLDEN_DIR, name);
  }
};

// The title stands for 40 frames; then five presses of Down reach "Option",
// its first row, the palette level, is raised from 0 to 3 and kept, and X
// returns to the title, which now shows the level's colours.
TEST_F(PaletteRun, TheTitleAtEightBitsTakesThePaletteLevelOfTheOptions) {
  WriteNativeFile("System.ini", "Direct3D=0\nWindowMode=0\nBpp=8\nVSync=0\nShowFps=0\nExit\n");
  WriteNativeFile("keys.txt",
                  "0\n40 DOWN\n41\n46 DOWN\n47\n52 DOWN\n53\n58 DOWN\n59\n64 DOWN\n65\n70 Z\n71\n"
                  "104 Z\n105\n110 UP\n111\n114 UP\n115\n118 UP\n119\n124 Z\n125\n140 X\n141\n");
  std::filesystem::create_directory("shots");
  ASSERT_EQ(player_run::RunPlayer({"--headless", "--fixed-clock", "--frames", "190", "--input", "keys.txt", "--shots",
                                   "shots", "--shot-every", "5"}),
            0);

  const std::string report = ReadNativeFile("Report_Game.txt");
  EXPECT_NE(report.find("Mode : Headless (no window, no display)"), std::string::npos);
  EXPECT_NE(report.find("Bpp : 8"), std::string::npos);
  // The title fades in through its palette, then stands.
  ExpectFrameMatches(5, "title_8bit_fading");
  ExpectFrameMatches(20, "title_8bit");
  // The sea's glints and the stars turn through their palette entries
  // while the title stands.
  EXPECT_FALSE(SameFrame(Shot(20), Shot(30)));
  ExpectFrameMatches(130, "option_palette_level");
  ExpectFrameMatches(190, "title_palette_level");
  EXPECT_EQ(g_OptionData.m_nPaletteLevel, 3);
}

// A stage named on the command line, played at 8 bits: its pictures, the
// sprites' transparent colour and the status bar's letters.
TEST_F(PaletteRun, TheMeadowPlaysAtEightBits) {
  WriteNativeFile("System.ini", "Direct3D=0\nWindowMode=0\nBpp=8\nVSync=0\nShowFps=0\nExit\n");
  std::filesystem::create_directory("shots");
  ASSERT_EQ(player_run::RunPlayer({"--headless", "--fixed-clock", "--frames", "150", "--shots", "shots", "--shot-every",
                                   "50", "data\\stg4\\c01-1.stg4"}),
            0);
  EXPECT_EQ(g_SceneManager.m_nCurScene, SCENEID_PLAY);
  ExpectFrameMatches(150, "meadow_8bit");
}

}  // namespace
