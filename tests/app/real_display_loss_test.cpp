// The display going away under the program (a desktop that logs out, a
// remote display that drops): the program as built, on a display of the
// test's own that the test ends at each moment a player meets, with no
// window manager and under a stacking one (openbox). The program closes in
// order as it does for a close signal: it ends by its own exit with status
// 1, never by a signal; it says so in one line that names the display; a
// box open at that moment is told as not shown; its files are whole (no
// file left half-written, the window's place not stored from a screen that
// is gone, the report log to its last line).
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "game_fixture.h"
#include "real_program.h"

namespace fs = std::filesystem;

namespace {

enum class Moment { FirstStart, SecondStart, Title, Play, ZoomMenu, FullScreen, StageLoading };

struct MomentName {
  Moment moment;
  const char* name;
} constexpr kMoments[] = {
    {Moment::FirstStart, "first_start_question"},
    {Moment::SecondStart, "second_start_question"},
    {Moment::Title, "title"},
    {Moment::Play, "play"},
    {Moment::ZoomMenu, "zoom_menu"},
    {Moment::FullScreen, "full_screen"},
};
// A stage named on the command line being loaded: its loading picture
// shows.
constexpr MomentName kStageLoading{Moment::StageLoading, "stage_loading"};

void PrintTo(const MomentName& m, std::ostream* out) { *out << m.name; }

using Row = std::tuple<MomentName, const char*>;

std::string RowName(const testing::TestParamInfo<Row>& info) {
  const char* manager = std::get<1>(info.param);
  return std::string(std::get<0>(info.param).name) + "_" + (*manager ? manager : "no_manager");
}

constexpr const char kFullScreenIni[] = "Direct3D=1\nWindowMode=0\nBpp=0\nVSync=0\nShowFps=0\nExit\n";

// The files under a folder whose name says a writer left them unfinished
// (AtomicFileWriter's temporary files).
std::vector<std::string> HalfWritten(const std::string& folder) {
  std::vector<std::string> left;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().find(".tmp-") != std::string::npos) left.push_back(it->path().string());
  return left;
}

class RealDisplayLoss : public RealProgram, public testing::WithParamInterface<Row> {
 protected:
  void SetUp() override {
    RealProgram::SetUp();
    if (IsSkipped()) return;
    // No sound card here: the run's lines are the display's alone.
    if (const char* driver = std::getenv("SDL_AUDIODRIVER")) audioDriver_ = driver;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  void TearDown() override {
    if (first_ > 0) {
      kill(first_, SIGKILL);
      waitpid(first_, nullptr, 0);
    }
    RealProgram::TearDown();
    if (audioDriver_.empty())
      unsetenv("SDL_AUDIODRIVER");
    else
      setenv("SDL_AUDIODRIVER", audioDriver_.c_str(), 1);
  }

  // The one visible window of the program besides `other`.
  bool WaitWindow(const std::string& other, const std::string& what, std::string& window) {
    return Until(what, [&] { return !(window = WindowBesides(other)).empty(); });
  }
  // The program started in the game folder and standing on its first
  // picture in its one window.
  bool StartGame(const std::vector<std::string>& more, std::string& game) {
    std::vector<std::string> args = ShotArgs();
    args.insert(args.end(), more.begin(), more.end());
    Start(game_, args, err_);
    return Until("the game's window and its first frames", [&] {
      const std::vector<std::string> ids = Windows();
      if (ids.size() == 1) game = ids[0];
      return !game.empty() && Frames() >= 30;
    });
  }

  // Brings the program to the row's moment.
  bool Reach(Moment moment) {
    std::string game, window;
    switch (moment) {
      case Moment::FirstStart:
        fs::remove_all(game_ + "/data");
        Start(game_, {}, err_);
        return WaitWindow("", "the first-start question", window);
      case Moment::SecondStart: {
        if (!StartGame({}, game) || !Until("the title", [&] { return Standing(); })) return false;
        // The running player, whose display goes away too.
        first_ = pid_;
        pid_ = -1;
        std::swap(err_, firstErr_);
        Start(game_, {}, err_);
        return WaitWindow("", "the second-start question", window);
      }
      case Moment::Title: return StartGame({}, game) && Until("the title", [&] { return Standing(); });
      case Moment::StageLoading:
        Start(game_, {"--shots", shots_, "--shot-every", "1", "data/stg4/c01-1.stg4_000"}, err_);
        return Until("the loading picture", [&] { return Frames() >= 1; });
      case Moment::Play:
        // A stage named on the command line is played at once.
        return StartGame({"data/stg4/c01-1.stg4_000"}, game) &&
               Until("frames of play", [&] { return Frames() >= 120; });
      case Moment::ZoomMenu:
        if (!StartGame({}, game) || !Until("the title", [&] { return Standing(); })) return false;
        return Until("the zoom menu", [&] {
          Keys(game, "key F10");
          for (int i = 0; i < 100 && window.empty(); ++i, usleep(10000)) window = WindowBesides(game);
          return !window.empty();
        });
      case Moment::FullScreen: {
        int sw = 0, sh = 0, x = -1, y = -1, w = 0, h = 0;
        return ScreenSize(sw, sh) && StartGame({}, game) && Until("the window over the whole screen", [&] {
                 return Geometry(game, x, y, w, h) && x == 0 && y == 0 && w == sw && h == sh && Standing();
               });
      }
    }
    return false;
  }

  // Waits for the program (pid, or the test's own) to end; its status as a
  // shell tells it.
  int WaitEnd(pid_t& pid, const std::string& what) {
    int raw = -1;
    Until(what + " to end", [&] {
      if (pid <= 0) return true;
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) != pid) return false;
      raw = status;
      pid = -1;
      return true;
    });
    return ShellStatus(raw);
  }

  void EndTheDisplay(bool unread);

  // Every core kept busy meanwhile, while the object lives (stress-ng).
  struct BusyCores {
    pid_t pid = -1;
    BusyCores() {
      pid = fork();
      if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDOUT_FILENO);
        execlp("stress-ng", "stress-ng", "--cpu", "0", "--timeout", "300", "--quiet", (char*)nullptr);
        _exit(127);
      }
    }
    ~BusyCores() {
      if (pid <= 0) return;
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
  };

  std::string err_ = dir_.path() + "/err.txt";
  std::string firstErr_ = dir_.path() + "/first_err.txt";
  pid_t first_ = -1;
  std::string audioDriver_;
};

// What a run that lost its display left on standard error: the lines of
// its boxes and the rest.
struct Said {
  std::vector<std::string> boxes, lines;
};
Said SaidIn(const std::string& errFile) {
  Said said;
  for (const std::string& line : appfx::Lines(errFile))
    (line.rfind("[box] ", 0) == 0 ? said.boxes : said.lines).push_back(line);
  return said;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += "\n  " + line;
  return all;
}

}  // namespace

// The display goes away at the row's moment, the program running; or, with
// `unread`, while the program is stopped, after changes of the root
// window's properties that it has not read yet (the server deletes the
// root's properties as it ends, and a desktop changes them at any time):
// what it reads after from a connection that is gone is not the desktop's.
void RealDisplayLoss::EndTheDisplay(bool unread) {
  const auto& [moment, manager] = GetParam();
  if (moment.moment == Moment::FullScreen) WriteNativeFile(game_ + "/System.ini", kFullScreenIni);
  // A place the window stood at before: a display that went away stores
  // none over it.
  fs::create_directories(game_ + "/user_data");
  const std::string place = game_ + "/user_data/Window.dat";
  const std::string stored = appfx::Le32({881, 5, 100, 80, 640, 480, 0, 0});
  WriteNativeFile(place, stored);
  if (*manager && !StartManager(manager)) FAIL() << failure_;
  const std::string display = display_.name();
  const bool reached = Reach(moment.moment);
  KeepScreen(std::string("display_loss_") + moment.name + "_" + (*manager ? manager : "no_manager"));
  ASSERT_TRUE(reached) << failure_ << " (windows " << Windows().size() << ", frames " << Frames() << ")"
                       << Joined(appfx::Lines(err_));
  if (unread) {
    int stopped = 0;
    ASSERT_EQ(kill(pid_, SIGSTOP), 0);
    ASSERT_EQ(waitpid(pid_, &stopped, WUNTRACED), pid_);
    ASSERT_TRUE(WIFSTOPPED(stopped));
    RunCommand("for i in $(seq 20); do xprop -root -f TOBIMARU_TEST 8s -set TOBIMARU_TEST $i; done");
  }
  display_.End();
  const double lost = SecondsNow();
  if (unread) kill(pid_, SIGCONT);
  const int status = WaitEnd(pid_, "the program");
  const double closed = SecondsNow() - lost;
  const int firstStatus = first_ > 0 ? WaitEnd(first_, "the running player") : -1;
  const Said said = SaidIn(err_);
  // The row as the run gave it, for the table of every moment.
  std::printf("display loss%s | %s | %s | status %d | closed %.2f s after | %s\n", unread ? " (unread)" : "",
              moment.name, *manager ? manager : "no manager", status, closed,
              said.lines.empty() ? "(no line)" : said.lines.back().c_str());
  EXPECT_TRUE(failure_.empty()) << failure_;
  EXPECT_EQ(status, 1) << "(139: ended by SIGSEGV)" << Joined(said.lines);
  ASSERT_EQ(said.lines.size(), 1u) << Joined(said.lines);
  const std::string wentAway = "the display " + display + " went away";
  EXPECT_NE(said.lines[0].find(wentAway), std::string::npos) << said.lines[0];
  // Closed by the program in order, not by its last resorts (the run ended
  // after a grace, or at once on a fault).
  const bool box = moment.moment == Moment::FirstStart || moment.moment == Moment::SecondStart;
  const bool started = !box && moment.moment != Moment::StageLoading;
  const std::string ended = started ? "tobimaru: the game closed: " : "tobimaru: the game ";
  EXPECT_EQ(said.lines[0].rfind(ended, 0), 0u) << said.lines[0];
  EXPECT_EQ(said.lines[0].find("; the game"), std::string::npos) << said.lines[0];
  // A box open when the display went away was seen by nobody after.
  if (box) {
    ASSERT_EQ(said.boxes.size(), 1u) << Joined(said.boxes);
    EXPECT_NE(said.boxes[0].find("-> not shown: " + wentAway), std::string::npos) << said.boxes[0];
  } else if (started) {
    EXPECT_TRUE(said.boxes.empty()) << Joined(said.boxes);
  }
  // The player already running when the second start asked closes in order
  // the same way.
  if (moment.moment == Moment::SecondStart) {
    const Said first = SaidIn(firstErr_);
    EXPECT_EQ(firstStatus, 1);
    ASSERT_EQ(first.lines.size(), 1u) << Joined(first.lines);
    EXPECT_NE(first.lines[0].find(wentAway), std::string::npos) << first.lines[0];
  }
  // Whole files: none left half-written, the place not stored from a screen
  // that is gone, and the report log to its last line, which tells the end.
  EXPECT_TRUE(HalfWritten(game_).empty()) << Joined(HalfWritten(game_));
  EXPECT_EQ(ReadNativeFile(place), stored);
  const std::string log = ReadNativeFile(game_ + "/Report_Game.txt");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), '\n');
  EXPECT_NE(log.find(wentAway), std::string::npos) << log.substr(log.size() > 400 ? log.size() - 400 : 0);
}

TEST_P(RealDisplayLoss, EndsInOrderWithOneLineThatNamesTheDisplay) { EndTheDisplay(false); }

INSTANTIATE_TEST_SUITE_P(RealDesktops, RealDisplayLoss,
                         testing::Combine(testing::ValuesIn(kMoments), testing::Values("", "openbox")), RowName);

// At a box and at the title (each pumping the desktop's events), the
// changes left unread are never taken from the display that went away.
class RealDisplayLossUnread : public RealDisplayLoss {};

TEST_P(RealDisplayLossUnread, EndsInOrderWithOneLineThatNamesTheDisplay) { EndTheDisplay(true); }

INSTANTIATE_TEST_SUITE_P(RealDesktops, RealDisplayLossUnread,
                         testing::Combine(testing::Values(kMoments[0], kMoments[2]), testing::Values("", "openbox")),
                         RowName);

// The display goes away while every core is busy (a machine under load,
// where the program's threads are slow to come to the close): while a stage
// named on the command line loads, and at the zoom menu. The program still
// closes in order, no thread of its held in the library by the loss.
class RealDisplayLossUnderLoad : public RealDisplayLoss {};

TEST_P(RealDisplayLossUnderLoad, EndsInOrderWithOneLineThatNamesTheDisplay) {
  if (!HaveTool("stress-ng")) GTEST_SKIP() << "no stress-ng to keep the cores busy";
  BusyCores busy;
  EndTheDisplay(false);
}

INSTANTIATE_TEST_SUITE_P(RealDesktops, RealDisplayLossUnderLoad,
                         testing::Combine(testing::Values(kStageLoading, kMoments[4]), testing::Values("", "openbox")),
                         RowName);
