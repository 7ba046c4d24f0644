// The program as built in a real window, on a display of the test's own
// without a window manager (nobody there hands the keyboard focus back):
// the zoom menu is chosen from and the game goes on showing the whole
// zoomed picture; started outside a game, the player asks for the game and
// plays the one chosen by keys.
//
// The program's presented frames (--shots) are its clock. Every wait is
// bounded by one deadline of the run, and the program is ended from here
// whatever happened, so a failure is reported instead of a hang.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/image.h"
#include "support/player_run.h"
#include "support/run_waiting.h"
#include "support/test_support.h"
#include "x_screen.h"

namespace fs = std::filesystem;

namespace {

// Settings with the renderer that zooms, in a window, paced by the limiter.
constexpr const char kWindowedIni[] = "Direct3D=1\nWindowMode=1\nBpp=0\nVSync=0\nShowFps=0\nExit\n";

class RealProgram : public testing::Test, protected RunWaiting {
 protected:
  void SetUp() override {
    if (const std::string why = display_.Missing(); !why.empty()) GTEST_SKIP() << why;
    if (HaveTool("xset")) RunCommand("xset r off 2>/dev/null");
    game_ = dir_.path() + "/game";
    shots_ = dir_.path() + "/shots";
    if (!player_run::CopyDemoGame(DEMO_GAME_DIR, game_)) GTEST_SKIP() << "the demo game has not been written";
    // A game played before: the start asks nothing.
    fs::copy(game_ + "/default", game_ + "/data", fs::copy_options::recursive);
    WriteNativeFile(game_ + "/System.ini", kWindowedIni);
    fs::create_directory(shots_);
    player_run::UseOwnInstanceLock(dir_.path());
    deadline_ = SecondsNow() + 90;
  }
  void TearDown() override { Stop(); }

  // The program in folder with args, in a window (not headless).
  void Start(const std::string& folder, const std::vector<std::string>& args) {
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      EndWithTheTestProgram(parent);
      unsetenv("PLAYER_HEADLESS");
      if (chdir(folder.c_str()) != 0) _exit(127);
      std::vector<const char*> argv{PLAYER_PROGRAM};
      for (const std::string& a : args) argv.push_back(a.c_str());
      argv.push_back(nullptr);
      execv(PLAYER_PROGRAM, const_cast<char* const*>(argv.data()));
      _exit(127);
    }
  }
  // Asks the program to close (as the desktop would), and waits for it; the
  // exit status, or -1 when it had to be killed.
  int Stop() {
    if (Running()) kill(pid_, SIGTERM);
    for (int i = 0; i < 1000 && Running(); ++i) usleep(10000);
    if (Running()) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    return exitStatus_;
  }
  // Whether the program runs; once it has ended, its status is kept.
  bool Running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    pid_ = -1;
    return false;
  }

  // The program's visible windows on the display.
  std::vector<std::string> Windows() const {
    std::vector<std::string> ids;
    std::istringstream in(RunCommand("xdotool search --onlyvisible --pid " + std::to_string(pid_) + " 2>/dev/null"));
    for (std::string id; std::getline(in, id);)
      if (!id.empty()) ids.push_back(id);
    return ids;
  }
  // The one window of the program besides `other`, when there is one.
  std::string WindowBesides(const std::string& other) const {
    for (const std::string& id : Windows())
      if (id != other) return id;
    return "";
  }
  static void Keys(const std::string& window, const std::string& command) {
    RunCommand("xdotool windowfocus --sync " + window + " 2>/dev/null; xdotool " + command + " 2>/dev/null");
  }
  static bool Geometry(const std::string& window, int& x, int& y, int& w, int& h) {
    const std::string out = RunCommand("xdotool getwindowgeometry --shell " + window + " 2>/dev/null");
    return std::sscanf(out.c_str(), "WINDOW=%*d X=%d Y=%d WIDTH=%d HEIGHT=%d", &x, &y, &w, &h) == 4;
  }

  // Frames presented so far: the highest number of a frame file.
  int Frames() const {
    std::error_code ec;
    int n = 0;
    for (fs::directory_iterator it(shots_, ec), end; !ec && it != end; it.increment(ec)) {
      int frame = 0;
      if (std::sscanf(it->path().filename().string().c_str(), "frame_%5d.png", &frame) == 1) n = std::max(n, frame);
    }
    return n;
  }
  std::string FrameFile(int frame) const {
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%05d.png", frame);
    return shots_ + name;
  }
  // The picture stands: the three frames before the newest are the same.
  bool Standing() const {
    const int n = Frames();
    if (n < 10) return false;
    const std::string a = ReadNativeFile(FrameFile(n - 1));
    return !a.empty() && a == ReadNativeFile(FrameFile(n - 2)) && a == ReadNativeFile(FrameFile(n - 3));
  }
  // The standing picture (640 x 480).
  bool StandingPicture(std::vector<uint32_t>& pixels) const {
    int w = 0, h = 0;
    return platform::LoadPng(FrameFile(Frames() - 1), pixels, w, h) && w == 640 && h == 480;
  }

  // Room for the window at 200 %.
  ScopedXDisplay display_{"1280x1024x24"};
  ScopedTempDir dir_;
  std::string game_, shots_;
  pid_t pid_ = -1;
  int exitStatus_ = -1;
};

class RealFocus : public RealProgram {};
class RealDesktopLaunch : public RealProgram {};

}  // namespace

// F10 opens the zoom menu; 200 % is chosen by keys. When the menu has
// closed the game window has the keyboard again, frames go on coming, and
// the display shows the whole picture at twice its size: no old 640 x 480
// picture in a corner, no pixels of the closed menu.
TEST_F(RealFocus, AfterTheZoomMenuTheGameGoesOnAndShowsTheWholeZoomedPicture) {
  Start(game_, {"--shots", shots_});
  std::string game, menu;
  bool ok = Until("the game's window and its title", [&] {
    const std::vector<std::string> ids = Windows();
    if (ids.size() == 1) game = ids[0];
    return !game.empty() && Standing();
  });
  // The menu's first button (100 %) has the focus: Down moves it to 200 %,
  // Space presses it. A freshly shown menu is given a second to get ready
  // for keys; a choice whose keys were lost is made again.
  int x = 0, y = 0, w = 0, h = 0;
  int closedAt = 0;
  for (int attempt = 0; ok && attempt < 3 && w != 1280; ++attempt) {
    menu.clear();
    ok = Until("the zoom menu", [&] {
      Keys(game, "key F10");
      for (int i = 0; i < 100 && menu.empty(); ++i, usleep(10000)) menu = WindowBesides(game);
      return !menu.empty();
    });
    if (!ok) break;
    usleep(1000000);
    Keys(menu, "key Down");
    Keys(menu, "key space");
    ok = Until("the menu to close", [&] { return WindowBesides(game).empty(); });
    closedAt = Frames();
    const double until = std::min(deadline_, SecondsNow() + 5);
    while (ok && SecondsNow() < until && !(Geometry(game, x, y, w, h) && w == 1280 && h == 960)) usleep(10000);
  }
  if (ok && w != 1280) ok = Fail("the window at 1280 x 960");
  if (ok) ok = Until("frames after the menu closed", [&] { return Frames() >= closedAt + 30 && Standing(); });
  int differ = -1;
  if (ok) ok = Until("the whole picture at twice its size on the display", [&] {
    std::vector<uint32_t> frame;
    if (!StandingPicture(frame) || !Geometry(game, x, y, w, h)) return false;
    const std::vector<uint32_t> shown = ScreenPixels(x, y, 1280, 960);
    if (shown.size() != size_t(1280) * 960) return false;
    differ = 0;
    for (int row = 0; row < 960; ++row)
      for (int col = 0; col < 1280; ++col) differ += shown[row * 1280 + col] != frame[(row / 2) * 640 + col / 2];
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
  Start(empty, {"--shots", shots_});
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
                              "' --headless --fixed-clock --frames 240 --shots '" + headless + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<uint32_t> title;
  int w = 0, h = 0;
  ASSERT_TRUE(platform::LoadPng(headless + "/frame_00240.png", title, w, h));
  EXPECT_TRUE(title == shown) << "the real window's title differs from the headless one";
}
