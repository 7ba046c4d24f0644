// The program as built in a real window, on a display of the test's own
// without a window manager (nobody there hands the keyboard focus back):
// the zoom menu is chosen from and the game goes on showing the whole
// zoomed picture; started outside a game, the player asks for the game and
// plays the one chosen by keys.
#include <filesystem>
#include <string>
#include <vector>

#include "real_program.h"

namespace fs = std::filesystem;

namespace {

class RealFocus : public RealProgram {};
class RealDesktopLaunch : public RealProgram {};

}  // namespace

// F10 opens the zoom menu; 200 % is chosen by keys. When the menu has
// closed the game window has the keyboard again, frames go on coming, and
// the display shows the whole picture at twice its size: no old 640 x 480
// picture in a corner, no pixels of the closed menu.
TEST_F(RealFocus, AfterTheZoomMenuTheGameGoesOnAndShowsTheWholeZoomedPicture) {
  Start(game_, ShotArgs());
  std::string game, menu;
  bool ok = Until("the game's window and its title", [&] {
    const std::vector<std::string> ids = Windows();
    if (ids.size() == 1) game = ids[0];
    return !game.empty() && Standing();
  });
  // The menu's first button (100 %) has the focus: Down moves it to 200 %,
  // Space presses it.
  int x = 0, y = 0, w = 0, h = 0;
  if (ok) {
    Keys(game, "key F10");
    ok = Until("the zoom menu", [&] { return !(menu = WindowBesides(game)).empty(); });
  }
  if (ok) {
    Keys(menu, "key Down");
    Keys(menu, "key space");
    ok = Until("the menu to close", [&] { return WindowBesides(game).empty(); });
  }
  const int closedAt = Frames();
  if (ok) ok = Until("the window at 1280 x 960", [&] { return Geometry(game, x, y, w, h) && w == 1280 && h == 960; });
  if (ok) ok = Until("frames after the menu closed", [&] { return Frames() >= closedAt + 30 && Standing(); });
  int differ = -1;
  if (ok)
    ok = Until("the whole picture at twice its size on the display", [&] {
      if (!Geometry(game, x, y, w, h)) return false;
      differ = DifferFromPicture(x, y, 2);
      return differ == 0;
    });
  // Keys still reach the game: Escape on the title closes it.
  if (ok) {
    Keys(game, "key Escape");
    ok = Until("the program to end on Escape", [&] { return !Running(); });
  }
  EXPECT_TRUE(failure_.empty()) << failure_ << " (pixels that differ: " << differ << ")";
  EXPECT_EQ(Stop(), 0);
}

// Started in an empty folder with no game folder: the chooser asks for the
// game, the demo's System.ini is typed into it, and the demo's title is
// shown, the same picture as a headless run of the demo shows. Nothing is
// written in the folder started in.
TEST_F(RealDesktopLaunch, InAnEmptyFolderTheGameIsChosenByKeysAndItsTitleShown) {
  const std::string empty = dir_.path() + "/empty";
  fs::create_directory(empty);
  Start(empty, ShotArgs());
  std::string chooser;
  bool ok = Until("the chooser", [&] {
    const std::vector<std::string> ids = Windows();
    if (!ids.empty()) chooser = ids[0];
    return !chooser.empty();
  });
  // The name field has the focus.
  if (ok) {
    Keys(chooser, "type --delay 30 '" + game_ + "/System.ini'");
    Keys(chooser, "key Return");
    ok = Until("the title", [&] { return Standing(); });
  }
  std::vector<uint32_t> shown;
  if (ok) ok = StandingPicture(shown) || Fail("the title's picture cannot be read");
  const int status = Stop();
  EXPECT_TRUE(failure_.empty()) << failure_;
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(fs::is_empty(empty));
  EXPECT_TRUE(fs::exists(game_ + "/Report_Game.txt"));
  if (!ok) return;
  // The same title, played headless in the game's folder.
  const std::string headless = dir_.path() + "/headless";
  const std::string command = std::string("cd '") + game_ + "' && '" + PLAYER_PROGRAM +
                              "' --headless --fixed-clock --frames 240 --shots '" + headless +
                              "' --shot-every 240 >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<uint32_t> title;
  int w = 0, h = 0;
  ASSERT_TRUE(platform::LoadPng(headless + "/frame_00240.png", title, w, h));
  EXPECT_TRUE(title == shown) << "the real window's title differs from the headless one";
}
