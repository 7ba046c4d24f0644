// The program's window under the desktops players meet: no window manager
// at all, a stacking manager (openbox) and a kiosk manager (matchbox) that
// gives every main window the whole screen. Full screen fills the screen
// under each, the manager's own full-screen request too; the zoom menu belongs to the game window and offers only the
// sizes that fit with the window's frame; a size the desktop forces on the
// window is filled by the picture.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "real_program.h"

namespace {

constexpr const char kFullScreenIni[] = "Direct3D=1\nWindowMode=0\nBpp=0\nVSync=0\nShowFps=0\nExit\n";

// The rows of the screen outside [top, top + height) that are not black;
// -1 when the screen cannot be read.
int LitOutside(int top, int height) {
  int w = 0, h = 0;
  if (!ScreenSize(w, h)) return -1;
  int lit = 0;
  for (const auto& [from, rows] : {std::pair{0, top}, std::pair{top + height, h - top - height}}) {
    if (rows <= 0) continue;
    const std::vector<uint32_t> band = ScreenPixels(0, from, w, rows);
    if (band.empty()) return -1;
    for (uint32_t p : band) lit += p != 0;
  }
  return lit;
}

std::string ManagerName(const testing::TestParamInfo<const char*>& info) {
  return *info.param ? info.param : "no_manager";
}

// The game started (under the manager, when one is named) and standing on
// its title in its one window.
class RealDesktop : public RealProgram {
 protected:
  using RealProgram::RealProgram;

  // manager: "killed_" before a manager's name starts it and kills it
  // before the game starts: its check window goes, the root still names it.
  bool StartGame(const std::string& manager, std::string& game) {
    const bool killed = manager.rfind("killed_", 0) == 0;
    const std::string name = killed ? manager.substr(7) : manager;
    if (!name.empty() && !StartManager(name)) return false;
    if (killed) {
      held_ = std::make_unique<HeldXConnection>();
      kill(manager_, SIGKILL);
      waitpid(manager_, nullptr, 0);
      manager_ = -1;
      if (!Until("the killed manager's check window gone, its name left",
                 [] { return !WindowManagerRuns() && RootNamesACheckWindow(); }))
        return false;
    }
    Start(game_, ShotArgs());
    return Until("the game's window and its title", [&] {
      const std::vector<std::string> ids = Windows();
      if (ids.size() == 1) game = ids[0];
      return !game.empty() && Standing();
    });
  }
  // F10 in the game window; the second window that shows is the zoom menu.
  bool OpenZoomMenu(const std::string& game, std::string& menu) {
    menu.clear();
    Keys(game, "key F10");
    return Until("the zoom menu", [&] { return !(menu = WindowBesides(game)).empty(); });
  }
  // Whether the 640 x 480 picture fills a screen-wide window of the
  // screen's height at twice its size, centred between black bars (the
  // 1280 x 1024 screen); the differing pixels in differ.
  bool FillsTheScreen(int& differ) {
    differ = DifferFromPicture(0, 32, 2);
    return differ == 0 && LitOutside(32, 960) == 0;
  }

  std::unique_ptr<HeldXConnection> held_;  // while a killed manager's name stays
};

class RealFullScreen : public RealDesktop, public testing::WithParamInterface<const char*> {
 protected:
  RealFullScreen() : RealDesktop("1280x1024x24", kFullScreenIni) {}
};

class RealManagedMenu : public RealDesktop, public testing::WithParamInterface<const char*> {};

// A screen with room for the framed window at 200 % across but 6 rows short
// of it down (openbox's frame: a caption of 20 rows, a border of 1 around),
// though the picture alone would fit.
class RealFrameTooTall : public RealDesktop {
 protected:
  RealFrameTooTall() : RealDesktop("1300x975x24") {}
};

class RealKiosk : public RealDesktop {};

class RealManagersFullScreen : public RealDesktop {};

}  // namespace

// Full screen is the whole screen, whoever manages it (and when the
// manager has been killed, as with none): the picture at twice its size
// between black bars, the 4:3 picture in the 1280 x 1024 screen; and the
// report log says so.
TEST_P(RealFullScreen, ThePictureFillsTheScreenBetweenBlackBars) {
  const std::string manager = GetParam();
  std::string game;
  int x = -1, y = -1, w = 0, h = 0, differ = -1;
  bool ok = StartGame(manager, game);
  if (ok)
    ok = Until("the window over the whole screen",
               [&] { return Geometry(game, x, y, w, h) && x == 0 && y == 0 && w == 1280 && h == 1024; });
  if (ok) ok = Until("the picture over the whole screen", [&] { return FillsTheScreen(differ); });
  KeepScreen("full_screen_" + (manager.empty() ? std::string("no_manager") : manager));
  EXPECT_TRUE(failure_.empty()) << failure_ << " (window " << w << "x" << h << " at " << x << "," << y
                                << "; pixels that differ: " << differ << ")";
  EXPECT_EQ(Stop(), 0);
  EXPECT_NE(ReadNativeFile(game_ + "/Report_Game.txt").find("Mode : Fullscreen\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(RealDesktops, RealFullScreen, testing::Values("", "openbox", "matchbox", "killed_openbox"),
                         ManagerName);

// The zoom menu is a dialog of the game window: the desktop is told so, and
// the manager shows it over the game window, not as a window of its own
// (a kiosk manager would give it the whole screen).
TEST_P(RealManagedMenu, TheZoomMenuIsADialogOverTheGameWindow) {
  const std::string manager = GetParam();
  std::string game, menu;
  bool ok = StartGame(manager, game) && OpenZoomMenu(game, menu);
  int gx = 0, gy = 0, gw = 0, gh = 0, mx = 0, my = 0, mw = 0, mh = 0;
  if (ok)
    ok = Until("the menu over the game window", [&] {
      return Geometry(game, gx, gy, gw, gh) && Geometry(menu, mx, my, mw, mh) && mw < gw && mh < gh && mx >= gx &&
             my >= gy && mx + mw <= gx + gw && my + mh <= gy + gh;
    });
  KeepScreen("zoom_menu_" + manager);
  if (!menu.empty()) {
    EXPECT_EQ(TransientFor(std::stoul(menu)), std::stoul(game));
    EXPECT_EQ(WindowType(std::stoul(menu)), "_NET_WM_WINDOW_TYPE_DIALOG");
  }
  EXPECT_TRUE(failure_.empty()) << failure_ << " (game " << gw << "x" << gh << " at " << gx << "," << gy << ", menu "
                                << mw << "x" << mh << " at " << mx << "," << my << ")";
}

INSTANTIATE_TEST_SUITE_P(RealDesktops, RealManagedMenu, testing::Values("openbox", "matchbox"), ManagerName);

// 200 % does not fit with the frame: it is greyed, so Down from 100 % finds
// no other step to move to, and Space keeps the window at 100 %.
TEST_F(RealFrameTooTall, AZoomThatDoesNotFitWithTheFrameIsGreyed) {
  std::string game, menu;
  bool ok = StartGame("openbox", game) && OpenZoomMenu(game, menu);
  if (ok) {
    KeepScreen("zoom_menu_greyed_openbox");
    Keys(menu, "key Down");
    Keys(menu, "key space");
    ok = Until("the menu to close", [&] { return WindowBesides(game).empty(); });
  }
  const int closedAt = Frames();
  int x = 0, y = 0, w = 0, h = 0, differ = -1;
  if (ok) ok = Until("frames after the menu closed", [&] { return Frames() >= closedAt + 30 && Standing(); });
  if (ok)
    ok = Until("the picture in the window", [&] {
      if (!Geometry(game, x, y, w, h)) return false;
      differ = DifferFromPicture(x, y, 1);
      return differ == 0;
    });
  EXPECT_TRUE(failure_.empty()) << failure_ << " (pixels that differ: " << differ << ")";
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
}

// A kiosk manager keeps the game window at the whole screen when 100 % is
// asked for: the picture is scaled into the window it has, not drawn for
// the size that was refused.
TEST_F(RealKiosk, AForcedWindowSizeIsFilledByThePicture) {
  std::string game;
  int x = -1, y = -1, w = 0, h = 0, differ = -1;
  bool ok = StartGame("matchbox", game);
  if (ok)
    ok = Until("the window the manager gives",
               [&] { return Geometry(game, x, y, w, h) && x == 0 && y == 0 && w == 1280 && h == 1024; });
  if (ok) Keys(game, "key ctrl+1");
  const int askedAt = Frames();
  if (ok) ok = Until("frames after 100 % was asked for", [&] { return Frames() >= askedAt + 30 && Standing(); });
  if (ok) ok = Until("the picture over the whole window", [&] { return FillsTheScreen(differ); });
  KeepScreen("forced_size_matchbox");
  Geometry(game, x, y, w, h);
  EXPECT_TRUE(failure_.empty()) << failure_ << " (window " << w << "x" << h << "; pixels that differ: " << differ
                                << ")";
  EXPECT_EQ(w, 1280);
  EXPECT_EQ(h, 1024);
}

// The window manager's own full-screen request (from its menu, a key of its
// own, a pager), which the window lists as allowed, fills the screen as the
// game's own full screen does: the picture at twice its size between black
// bars, not the 640 x 480 window in a corner of a black screen. Taken back,
// the window is the one it was.
TEST_F(RealManagersFullScreen, TheManagersRequestFillsTheScreenAsTheGamesOwnDoes) {
  std::string game;
  int x = -1, y = -1, w = 0, h = 0, differ = -1;
  bool ok = StartGame("openbox", game);
  if (ok) {
    const std::vector<std::string> allowed = AtomList(std::stoul(game), "_NET_WM_ALLOWED_ACTIONS");
    ok = std::find(allowed.begin(), allowed.end(), "_NET_WM_ACTION_FULLSCREEN") != allowed.end() ||
         Fail("the manager does not offer full screen");
  }
  if (ok) AskManagerForFullScreen(std::stoul(game), true);
  if (ok)
    ok = Until("the window over the whole screen",
               [&] { return Geometry(game, x, y, w, h) && x == 0 && y == 0 && w == 1280 && h == 1024; });
  if (ok) ok = Until("the picture over the whole screen", [&] { return FillsTheScreen(differ); });
  KeepScreen("managers_full_screen_openbox");
  if (ok) AskManagerForFullScreen(std::stoul(game), false);
  if (ok)
    ok = Until("the window at 640 x 480 again", [&] { return Geometry(game, x, y, w, h) && w == 640 && h == 480; });
  if (ok)
    ok = Until("the picture in the window", [&] {
      if (!Geometry(game, x, y, w, h)) return false;
      differ = DifferFromPicture(x, y, 1);
      return differ == 0;
    });
  EXPECT_TRUE(failure_.empty()) << failure_ << " (window " << w << "x" << h << " at " << x << "," << y
                                << "; pixels that differ: " << differ << ")";
  EXPECT_EQ(Stop(), 0);
}
