#pragma once
// The program as built, run in a real window on a display of the test's
// own, with or without a window manager.
//
// The program's presented frames (--shots) are its clock. Every wait is
// bounded by one deadline of the run, and the program (and the manager) is
// ended from here whatever happened, so a failure is reported instead of a
// hang.
#include <fcntl.h>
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

// Settings with the renderer that zooms, in a window, paced by the limiter.
constexpr const char kWindowedIni[] = "Direct3D=1\nWindowMode=1\nBpp=0\nVSync=0\nShowFps=0\nExit\n";

class RealProgram : public testing::Test, protected RunWaiting {
 protected:
  // A screen of Xvfb's size (room for the window at 200 % by default) and
  // the game's settings.
  explicit RealProgram(const std::string& screen = "1280x1024x24", const std::string& ini = kWindowedIni)
      : display_(screen), ini_(ini) {}

  void SetUp() override {
    if (const std::string why = display_.Missing(); !why.empty()) GTEST_SKIP() << why;
    if (HaveTool("xset")) RunCommand("xset r off 2>/dev/null");
    game_ = dir_.path() + "/game";
    shots_ = dir_.path() + "/shots";
    if (!player_run::CopyDemoGame(DEMO_GAME_DIR, game_)) GTEST_SKIP() << "the demo game has not been written";
    // A game played before: the start asks nothing.
    std::filesystem::copy(game_ + "/default", game_ + "/data", std::filesystem::copy_options::recursive);
    WriteNativeFile(game_ + "/System.ini", ini_);
    std::filesystem::create_directory(shots_);
    player_run::UseOwnInstanceLock(dir_.path());
    deadline_ = SecondsNow() + 90 * kRunWaitScale;
  }
  void TearDown() override {
    Stop();
    StopManager();
  }

  // A window manager on the display, started and ready (its check window
  // is there, and a window asked for is shown): "openbox", a stacking
  // manager, or "matchbox", a kiosk manager that gives every main window
  // the whole screen. False (and failure_ says why) when it did not start.
  bool StartManager(const std::string& name) {
    // A manager that finds no display to open ends at once: the server
    // takes its first connection first.
    int w = 0, h = 0;
    if (!Until("the display", [&] { return ScreenSize(w, h); })) return false;
    const pid_t parent = getpid();
    manager_ = fork();
    if (manager_ == 0) {
      EndWithTheTestProgram(parent);
      const int null = open("/dev/null", O_WRONLY);
      if (null >= 0) dup2(null, STDERR_FILENO);
      if (name == "openbox")
        execlp("openbox", "openbox", "--sm-disable", (char*)nullptr);
      else
        execlp("matchbox-window-manager", "matchbox-window-manager", "-use_titlebar", "no", (char*)nullptr);
      _exit(127);
    }
    return Until("the window manager " + name, [] { return WindowManagerRuns(); }) &&
           (WindowManagerShowsAWindow(deadline_ - SecondsNow()) ||
            Fail("gave up waiting for the window manager " + name + " to show a window"));
  }
  void StopManager() {
    if (manager_ <= 0) return;
    kill(manager_, SIGTERM);
    waitpid(manager_, nullptr, 0);
    manager_ = -1;
  }

  // The program in folder with args, in a window (not headless); its
  // standard error into errFile when one is named.
  void Start(const std::string& folder, const std::vector<std::string>& args, const std::string& errFile = "") {
    const pid_t parent = getpid();
    exitStatus_ = rawStatus_ = -1;
    pid_ = fork();
    if (pid_ == 0) {
      EndWithTheTestProgram(parent);
      unsetenv("PLAYER_HEADLESS");
      if (!errFile.empty()) {
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (err < 0 || dup2(err, STDERR_FILENO) < 0) _exit(127);
      }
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
    for (int i = 0; i < 1000 * kRunWaitScale && Running(); ++i) usleep(10000);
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
    rawStatus_ = status;
    pid_ = -1;
    return false;
  }
  // How a program ended, as a shell tells it: its exit status, or 128 and
  // the signal that ended it (139 for SIGSEGV); -1 while unknown.
  static int ShellStatus(int raw) {
    if (raw < 0) return -1;
    return WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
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
  // The window's client area on the screen.
  static bool Geometry(const std::string& window, int& x, int& y, int& w, int& h) {
    return !window.empty() && ClientOnScreen(std::stoul(window), x, y, w, h);
  }

  // The program's arguments that write every kShotEvery-th presented frame
  // into shots_: enough of a clock, and the frames between cost nothing.
  static constexpr int kShotEvery = 5;
  std::vector<std::string> ShotArgs() const { return {"--shots", shots_, "--shot-every", std::to_string(kShotEvery)}; }
  // Frames presented so far: the number of the newest frame file.
  int Frames() const {
    std::error_code ec;
    int n = 0;
    for (std::filesystem::directory_iterator it(shots_, ec), end; !ec && it != end; it.increment(ec)) {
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
  // The picture stands: the three frame files before the newest (which may
  // be still being written) are the same.
  bool Standing() const {
    const int n = Frames();
    if (n < 4 * kShotEvery) return false;
    const std::string a = ReadNativeFile(FrameFile(n - kShotEvery));
    return !a.empty() && a == ReadNativeFile(FrameFile(n - 2 * kShotEvery)) &&
           a == ReadNativeFile(FrameFile(n - 3 * kShotEvery));
  }
  // The standing picture (640 x 480).
  bool StandingPicture(std::vector<uint32_t>& pixels) const {
    int w = 0, h = 0;
    return platform::LoadPng(FrameFile(Frames() - kShotEvery), pixels, w, h) && w == 640 && h == 480;
  }

  // The pixels of the screen at x, y that differ from the standing
  // picture shown at scale times its size there; -1 when either cannot be
  // read.
  int DifferFromPicture(int x, int y, int scale) const {
    std::vector<uint32_t> frame;
    if (!StandingPicture(frame)) return -1;
    const int w = 640 * scale, h = 480 * scale;
    const std::vector<uint32_t> shown = ScreenPixels(x, y, w, h);
    if (shown.size() != size_t(w) * h) return -1;
    int differ = 0;
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col) differ += shown[row * w + col] != frame[(row / scale) * 640 + col / scale];
    return differ;
  }
  // The screen as a picture in the folder PLAYER_SCREEN_SHOTS names, when
  // it names one: what a test saw, to be looked at.
  static void KeepScreen(const std::string& name) {
    const char* folder = std::getenv("PLAYER_SCREEN_SHOTS");
    if (folder && *folder) SaveScreen(std::string(folder) + "/" + name + ".png");
  }

  ScopedXDisplay display_;
  std::string ini_;
  ScopedTempDir dir_;
  std::string game_, shots_;
  pid_t pid_ = -1;
  pid_t manager_ = -1;
  int exitStatus_ = -1;
  int rawStatus_ = -1;  // as waitpid gave it
};
