/*
 * Checks how the program's settings are read, stored and applied, from the text of System.ini to
 * the colour depth and v-sync a start ends up with. The tests on files use relative names while a
 * ScopedTempDir stands, and the saved files are compared as raw bytes, so a change of layout fails
 * here. The larger tests run over a table of rows, with the row's name in the failure message. The
 * screen mode test works through the globals g_Settings and g_SystemData, which it fills before
 * each call and resets at its end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/settings.h"
#include "foundation/sjis_literal.h"
#include "game_fixture.h"
#include "platform/window.h"
#include "records/system_data.h"
#include "support/test_support.h"

namespace {

// The project's default key records (Direct3D, WindowMode, Bpp, ...).
const cVector<cSystemIniKey>& Keys() {
  // Built on the first call and shared by the tests after that, so a test that wants other keys
  // changes a list of its own.
  static cSystemData settings;
  return settings.m_IniKeys;
}

// In the four numbers -1 stands for "not written by the reader", as the test puts -1 there before
// it reads. An expected 0 therefore means that the key was matched and 0 was stored.
struct IniCase {
  const char* name;
  std::string text;
  int result;
  int direct3D, windowMode, bpp, showFps;
  const char* freeStage;
};

}  // namespace

TEST(SystemIni, ReadsTheFileByItsByteRules) {
  const std::string longKey(5000, 'K');
  // A value counts once its line is finished: "Bpp=16" at the very end of the file leaves -1,
  // while the Direct3D=0 line before it is kept although the result is 0. "Bpp = 16" and a value
  // of 5000 letters both store 0. The row with byte 0 gives its length, 14, because a string built
  // from the plain literal would stop before that byte; there byte 0 ends the file as well as Exit
  // does, with result 1.
  const IniCase cases[] = {
      {"two keys then Exit", "Direct3D=0\nWindowMode=1\nExit\n", 1, 0, 1, -1, -1, ""},
      {"Exit without a line feed", "Direct3D=0\nExit", 0, 0, -1, -1, -1, ""},
      {"comment after a value, byte 0 ends", std::string("ShowFps=2//x\n\0", 14), 1, -1, -1, -1, 2, ""},
      {"spaces around '='", "Bpp = 16\nExit\n", 1, -1, -1, 0, -1, ""},
      {"a 5000-byte key goes on", longKey + "=3\nWindowMode=2\nExit\n", 1, -1, 2, -1, -1, ""},
      {"a 5000-byte value goes on", "Bpp=" + longKey + "\nShowFps=7\nExit\n", 1, -1, -1, 0, 7, ""},
      {"value runs into the end", "Direct3D=0\nBpp=16", 0, 0, -1, -1, -1, ""},
      {"key names are case-sensitive", "direct3d=0\nExit\n", 1, -1, -1, -1, -1, ""},
      {"free stage with CRLF", "FreeStage=data\\stg4\\a.stg4\r\nExit\r\n", 1, -1, -1, -1, -1, "data\\stg4\\a.stg4"},
      {"one-character free stage is ignored", "FreeStage=a\nExit\n", 1, -1, -1, -1, -1, ""},
      {"carriage return in a number", "ShowFps=5\r\nExit\r\n", 1, -1, -1, -1, 5, ""},
      {"empty file", "", 0, -1, -1, -1, -1, ""},
  };
  for (const IniCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    WriteNativeFile("System.ini", c.text);
    cSettings s;
    // None of the rows expects -1 from a key that was read, so it can't be confused with a stored
    // value.
    s.m_nDirect3D = s.m_nWindowMode = s.m_nBpp = s.m_nShowFps = -1;
    std::string why;
    EXPECT_EQ(ReadSystemIni("System.ini", &s, Keys(), &why), c.result);
    // A file that ends without its marker says so.
    EXPECT_EQ(why, c.result ? "" : "it ends without the line \"Exit\"");
    // Checked for failed reads too: lines read before the end stay in the settings.
    EXPECT_EQ(s.m_nDirect3D, c.direct3D);
    EXPECT_EQ(s.m_nWindowMode, c.windowMode);
    EXPECT_EQ(s.m_nBpp, c.bpp);
    EXPECT_EQ(s.m_nShowFps, c.showFps);
    EXPECT_STREQ(s.m_szFreeStage, c.freeStage);
  }
}

// A failed read and the defaults are two separate steps: the reader reports 0 and a reason, and
// the caller then fills the fields from the key records.
TEST(SystemIni, MissingFileFailsAndDefaultsComeFromTheKeyRecords) {
  ScopedTempDir dir;
  cSettings s;
  std::string why;
  EXPECT_EQ(ReadSystemIni("System.ini", &s, Keys(), &why), 0);
  EXPECT_EQ(why, "not found");
  SetSystemIniDefaults(&s, Keys());
  EXPECT_EQ(s.m_nDirect3D, 2);
  EXPECT_EQ(s.m_nWindowMode, 0);
  EXPECT_EQ(s.m_nVSync, 2);
  EXPECT_EQ(s.m_nDDFontCache, 1);
  EXPECT_EQ(s.m_nShowFps, 1);
  EXPECT_EQ(s.m_nMidiDirectMusic, 1);
  EXPECT_STREQ(s.m_szFreeStage, "");

  // A project that renames a key is read by that name only.
  cVector<cSystemIniKey> keys = Keys();
  // The record's position decides which field is filled, its name only which key is looked for:
  // record 1 still leads to m_nWindowMode, so Fenster=2 arrives there as 2.
  keys[1].SetInt("Fenster", 0);
  WriteNativeFile("System.ini", "WindowMode=1\nFenster=2\nExit\n");
  EXPECT_EQ(ReadSystemIni("System.ini", &s, keys), 1);
  EXPECT_EQ(s.m_nWindowMode, 2);
}

// The 20 bytes are five little-endian 32-bit numbers: 881 (71 03 00 00), 2, the choice 0, the tick
// 1, and 0. Changing their order or width would make the files users already have unreadable.
TEST(BootData, ChoiceAndTickAreStoredByteForByte) {
  ScopedTempDir dir;
  std::filesystem::create_directory("user_data");
  cBootData boot;
  EXPECT_EQ(boot.m_nChoice, 1);
  EXPECT_EQ(boot.m_bNoAsk, 0);
  boot.m_nChoice = 0;  // DirectDraw
  boot.m_bNoAsk = 1;   // do not ask again
  ASSERT_TRUE(boot.SaveFile("user_data\\Boot.dat"));
  // The length is given because the text contains zero bytes and would otherwise end after the
  // first two.
  const std::string expected("\x71\x03\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00", 20);
  EXPECT_EQ(appfx::Bytes("user_data/Boot.dat"), expected);
  cBootData back;
  ASSERT_TRUE(back.LoadFile("user_data\\Boot.dat"));
  EXPECT_EQ(back.m_nChoice, 0);
  EXPECT_EQ(back.m_bNoAsk, 1);
}

// Eight 32-bit numbers: 881, 5, then x, y, width, height, the maximized flag, and a closing 0.
TEST(WindowData, PlacementIsStoredAndReadAsStored) {
  ScopedTempDir dir;
  std::filesystem::create_directory("user_data");
  cWindowData data;
  data.Set(200, 150, 640, 480, 0);
  ASSERT_TRUE(data.SaveFile("user_data\\Window.dat"));
  EXPECT_EQ(appfx::Bytes("user_data/Window.dat"), appfx::Le32({881, 5, 200, 150, 640, 480, 0, 0}));
  // Read as stored: the place is brought onto the screen when the window,
  // its size and frame known, is placed.
  WriteNativeFile("user_data/Window.dat", appfx::Le32({881, 5, 3000, -1, 1280, 960, 1, 0}));
  cWindowData back;
  ASSERT_TRUE(back.LoadFile("user_data\\Window.dat"));
  EXPECT_EQ(back.m_nX, 3000);
  EXPECT_EQ(back.m_nY, -1);
  EXPECT_EQ(back.m_nWidth, 1280);
  EXPECT_EQ(back.m_nHeight, 960);
  EXPECT_EQ(back.m_bMaximized, 1);
}

// A stored place is moved the least that puts the whole window, its frame
// and caption included, on the usable area: not only its corner.
TEST(WindowData, AStoredPlaceIsBroughtWhollyOntoTheScreen) {
  // The edges are left, top, right, bottom. The furthest place for a 642x501 window is 1024 - 642
  // = 382 across and 768 - 501 = 267 down, so x 1258 becomes 382 and y 5000 becomes 267. A window
  // larger than the area goes to its left and top edge, which keeps the caption reachable. In the
  // last row x + 642 does not fit in 32 bits, so the sum must not be formed in an int.
  const platform::Rect area{0, 0, 1024, 768};
  struct Row {
    const char* name;
    int x, y, w, h, wantX, wantY;
  } rows[] = {
      {"fits: kept", 100, 80, 642, 501, 100, 80},
      {"left of the screen", -50, 20, 642, 501, 0, 20},
      {"below the screen", 100, 5000, 642, 501, 100, 267},
      {"from a 1920x1080 screen's right", 1258, 560, 642, 501, 382, 267},
      {"far right, above", 3000, -1, 642, 501, 382, 0},
      {"wider and taller than the screen", 300, 300, 1282, 981, 0, 0},
      {"at the far end of the numbers", 2147483647, -2147483647 - 1, 642, 501, 382, 0},
  };
  for (const Row& r : rows) {
    int x = r.x, y = r.y;
    FitWindowOnScreen(area, r.w, r.h, x, y);
    EXPECT_EQ(x, r.wantX) << r.name;
    EXPECT_EQ(y, r.wantY) << r.name;
  }
  // A work area that does not start at the origin (a panel on the left and
  // top, a second screen).
  int x = 0, y = 0;
  // x and y are changed in place. The limits count from the area's own corner: 0, 0 becomes 1280,
  // 24.
  FitWindowOnScreen(platform::Rect{1280, 24, 2304, 768}, 642, 501, x, y);
  EXPECT_EQ(x, 1280);
  EXPECT_EQ(y, 24);
}

#include "app/app.h"
#include "app/main_window.h"
#include "foundation/log.h"
#include "platform/msgbox.h"

// A bpp of 0 leaves the depth to the program: a window takes the desktop's, full screen follows
// the project's own settings.
TEST(ScreenMode, DepthAndVSyncFollowTheSettingsAndTheDesktop) {
  const char* windowText =
      "画面モードが不正です！\nウインドウモードではSystem.iniの設定と画面の色の設定を合わせて下さい！"_sj;
  const char* otherText = "画面モードが不正です！\nSystem.iniと画面の設定を見直して下さい！"_sj;
  // With the page renderer full screen, VSync=2 comes out as 0 from Windows 6.0 on and as 1
  // before, so the expected value follows the version reported.
  const int lateVSync = IsWindowsVersionAtLeast(6, 0) ? 0 : 1;
  struct Case {
    const char* name;
    int d3d, window, bpp, vsync, desktop, ddDepth, imageMode;
    int ok, wantBpp, wantVSync;
    const char* box;
  } cases[] = {
      {"scene renderer in a window takes the desktop", 1, 1, 0, 2, 32, 2, 0, 1, 32, 1, nullptr},
      {"page renderer in a window: no v-sync", 0, 1, 0, 1, 16, 2, 0, 1, 16, 0, nullptr},
      {"16 bits in a 32-bit window", 0, 1, 16, 0, 32, 2, 0, 0, 16, 0, windowText},
      {"page renderer full screen, 8-bit choice", 0, 0, 0, 2, 32, 2, 0, 1, 8, lateVSync, nullptr},
      {"8-bit choice with direct colour", 0, 0, 0, 1, 32, 2, 1, 1, 32, 1, nullptr},
      {"page renderer full screen, 16-bit choice", 0, 0, 0, 0, 32, 1, 0, 1, 16, 0, nullptr},
      {"scene renderer cannot do 8 bits", 1, 0, 8, 0, 32, 2, 0, 0, 8, 0, otherText},
      {"8 bits in a window", 0, 1, 8, 0, 8, 2, 0, 0, 8, 0, otherText},
      {"scene renderer full screen default", 1, 0, 0, 3, 16, 2, 0, 1, 32, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // CheckScreenMode writes its depth and v-sync back into g_Settings, so every row starts from
    // fresh settings.
    g_Settings = cSettings{};
    g_Settings.m_nDirect3D = c.d3d;
    g_Settings.m_nWindowMode = c.window;
    g_Settings.m_nBpp = c.bpp;
    g_Settings.m_nVSync = c.vsync;
    g_SystemData.m_nDDDepth = c.ddDepth;
    g_SystemData.m_nD3DDepth = 0;
    g_SystemData.m_nImageMode = c.imageMode;
    // Empties the record of boxes, so that the next call returns just those of this row.
    platform::TakeShownBoxes();
    EXPECT_EQ(CheckScreenMode(c.desktop), c.ok);
    // The depth is set even when the mode is refused: 16 bits in a 32-bit window returns 0 and
    // still leaves 16 here, the number the box names.
    EXPECT_EQ(g_nAppBpp, c.wantBpp);
    EXPECT_EQ(g_Settings.m_nBpp, c.wantBpp);
    EXPECT_EQ(g_Settings.m_nVSync, c.wantVSync);
    EXPECT_EQ(g_bAppWindowed, c.window != 0);
    const auto boxes = platform::TakeShownBoxes();
    if (c.box) {
      // The box's text, then the setting and why.
      ASSERT_EQ(boxes.size(), 1u);
      // rfind from position 0 matches at the start alone, so this compares the beginning of the
      // text and leaves the rest of the reason free.
      EXPECT_EQ(boxes[0].text.rfind(std::string(c.box) + "\n(a colour depth of " + std::to_string(c.wantBpp), 0), 0u)
          << boxes[0].text;
    } else {
      EXPECT_TRUE(boxes.empty());
    }
  }
  g_SystemData = cSystemData{};
  g_Settings = cSettings{};
}
