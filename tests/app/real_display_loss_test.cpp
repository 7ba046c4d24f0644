// The display going away under the program (a desktop that logs out, a
// remote display that drops): the program as built, on a display of the
// test's own that the test ends at each moment a player meets, with no
// window manager and under a stacking one (openbox). The program closes in
// order as it does for a close signal: it ends by its own exit with status
// 1, never by a signal; it says so in one line that names the display; a
// box open at that moment is told as not shown; its files are whole (no
// file left half-written, the window's place not stored from a screen that
// is gone, the report log to its last line).
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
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

// A connection to the X server of display ":n" (its abstract socket, which
// the library tries first); -1 when refused.
int ConnectToDisplay(int n) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const int length = std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "/tmp/.X11-unix/X%d", n);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(sa_family_t) + 1 + length) == 0)
    return fd;
  if (fd >= 0) close(fd);
  return -1;
}

bool WriteAll(int fd, const char* bytes, size_t n) {
  for (ssize_t put = 0; n > 0; bytes += put, n -= static_cast<size_t>(put))
    if ((put = write(fd, bytes, n)) <= 0) return false;
  return true;
}

// A display of the test's own in front of the real one: each connection is
// passed through to the real server, until the new ones are cut: from then
// on a new connection is given the server's answer to its setup and closed
// right after it, as by a server that ends while the library is still
// opening its connection (Xlib, its setup read, reads the server's
// resources next and meets the connection broken).
class DisplayInFront {
 public:
  explicit DisplayInFront(const std::string& real) : real_(std::atoi(real.c_str() + 1)) {
    // A display number nobody holds: its lock file made here (so that a
    // server starting meanwhile takes another) and its socket bound.
    for (int n = 600 + getpid() % 300; n < 1000 && listen_ < 0; ++n) {
      const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
      const int fd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0444);
      if (fd < 0) continue;
      char pid[16];
      const int len = std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(getpid()));
      const bool written = WriteAll(fd, pid, static_cast<size_t>(len));
      close(fd);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const int length = std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "/tmp/.X11-unix/X%d", n);
      const int sock = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (written && sock >= 0 &&
          bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(sa_family_t) + 1 + length) == 0 &&
          listen(sock, 16) == 0) {
        listen_ = sock;
        lock_ = lock;
        name_ = ":" + std::to_string(n);
        break;
      }
      if (sock >= 0) close(sock);
      unlink(lock.c_str());
    }
    if (listen_ >= 0 && pipe(stop_) == 0) thread_ = std::thread([this] { Run(); });
  }
  ~DisplayInFront() {
    if (thread_.joinable()) {
      if (write(stop_[1], "", 1) < 0) std::perror("stopping the display in front");
      thread_.join();
    }
    for (const int fd : {listen_, stop_[0], stop_[1]})
      if (fd >= 0) close(fd);
    if (!lock_.empty()) unlink(lock_.c_str());
  }
  DisplayInFront(const DisplayInFront&) = delete;
  DisplayInFront& operator=(const DisplayInFront&) = delete;

  bool ok() const { return thread_.joinable(); }
  const std::string& name() const { return name_; }
  void CutNewConnections() { cut_ = true; }
  // The connections cut so far.
  int Cut() const { return cutCount_; }

 private:
  struct Passage {
    int client = -1, server = -1;
    bool cut = false;
    // Of the server's answer to the setup: the bytes seen, and how many
    // it has (its first 8 tell; 0 until then).
    std::string head;
    size_t setup = 0, passed = 0;
  };

  // The server's bytes of a connection to be cut: passed up to the end of
  // its answer to the setup; whether that end is reached.
  static bool PassSetup(Passage& p, const char* bytes, size_t n) {
    if (p.head.size() < 8) p.head.append(bytes, std::min<size_t>(n, 8 - p.head.size()));
    if (p.head.size() == 8 && p.setup == 0) {
      // The answer's length in 4-byte units, in the client's byte order
      // (this machine's).
      uint16_t units = 0;
      std::memcpy(&units, p.head.data() + 6, 2);
      p.setup = 8 + 4 * size_t{units};
    }
    const size_t now = p.setup ? std::min(n, p.setup - p.passed) : n;
    WriteAll(p.client, bytes, now);
    p.passed += now;
    return p.setup && p.passed == p.setup;
  }

  void Run() {
    std::vector<Passage> passages;
    for (;;) {
      std::vector<pollfd> fds{{stop_[0], POLLIN, 0}, {listen_, POLLIN, 0}};
      for (const Passage& p : passages) {
        fds.push_back({p.client, POLLIN, 0});
        fds.push_back({p.server, POLLIN, 0});
      }
      if (poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents) break;
      std::vector<Passage> open;
      for (size_t i = 0; i < passages.size(); ++i) {
        Passage& p = passages[i];
        bool closed = false;
        for (const bool fromClient : {true, false}) {
          if (closed || !fds[2 + 2 * i + (fromClient ? 0 : 1)].revents) continue;
          char bytes[65536];
          const ssize_t n = read(fromClient ? p.client : p.server, bytes, sizeof bytes);
          if (n <= 0)
            closed = true;
          else if (fromClient)
            closed = !WriteAll(p.server, bytes, static_cast<size_t>(n));
          else if (p.cut)
            closed = PassSetup(p, bytes, static_cast<size_t>(n));
          else
            closed = !WriteAll(p.client, bytes, static_cast<size_t>(n));
        }
        if (closed) {
          if (p.cut) ++cutCount_;
          close(p.client);
          close(p.server);
        } else {
          open.push_back(p);
        }
      }
      passages = open;
      if (fds[1].revents) {
        Passage p;
        p.client = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        p.server = ConnectToDisplay(real_);
        p.cut = cut_;
        if (p.client >= 0 && p.server >= 0) {
          passages.push_back(p);
        } else {
          if (p.client >= 0) close(p.client);
          if (p.server >= 0) close(p.server);
        }
      }
    }
    for (const Passage& p : passages) {
      close(p.client);
      close(p.server);
    }
  }

  int real_;
  int listen_ = -1;
  int stop_[2] = {-1, -1};
  std::string lock_, name_;
  std::atomic<bool> cut_{false};
  std::atomic<int> cutCount_{0};
  std::thread thread_;
};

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

// The display goes away while the library is still opening its connection
// (Xlib has read the server's answer to its setup, and the set-up after it
// meets the connection broken), before the program could watch the
// connection: the start still ends in order, with one line that names the
// display, as a loss after the first window does. At the start's first
// opening no report log is written yet: the line names none and none is
// made. Opened again after the second-start question (its box was the only
// window, and the video stopped with it), the report log is there: it ends
// with the loss's line and the line names it.
class RealDisplayLossWhileOpening : public RealDisplayLoss {
 protected:
  // The program started through the display in front.
  void StartInFront(const DisplayInFront& front) {
    const std::string real = display_.name();
    setenv("DISPLAY", front.name().c_str(), 1);
    Start(game_, {}, err_);
    setenv("DISPLAY", real.c_str(), 1);
  }
  // The start ended by the loss of the display in front: status 1 and its
  // one line (and the line a person reads in the report log, when the line
  // names one).
  void ExpectEndedByTheLoss(const DisplayInFront& front, bool withLog) {
    const int status = WaitEnd(pid_, "the program");
    const Said said = SaidIn(err_);
    EXPECT_TRUE(failure_.empty()) << failure_;
    EXPECT_GE(front.Cut(), 1) << "no connection was cut";
    EXPECT_EQ(status, 1);
    ASSERT_EQ(said.lines.size(), 1u) << Joined(said.lines);
    const std::string wentAway = "the display " + front.name() + " went away";
    const std::string line = "tobimaru: the game not started: " + wentAway;
    const std::string report = game_ + "/Report_Game.txt";
    if (!withLog) {
      EXPECT_EQ(said.lines[0], line);
      EXPECT_FALSE(fs::exists(report));
      return;
    }
    const std::string named = " (report log: ";
    EXPECT_EQ(said.lines[0].rfind(line + named, 0), 0u) << said.lines[0];
    EXPECT_NE(said.lines[0].find("Report_Game.txt)", line.size() + named.size()), std::string::npos) << said.lines[0];
    const std::string log = ReadNativeFile(report);
    const std::string last = wentAway + ": the start ends\n";
    ASSERT_GE(log.size(), last.size());
    EXPECT_EQ(log.substr(log.size() - last.size()), last) << log.substr(log.size() > 400 ? log.size() - 400 : 0);
  }
};

TEST_F(RealDisplayLossWhileOpening, AtTheFirstOpeningTheStartEndsInOrder) {
  DisplayInFront front(display_.name());
  ASSERT_TRUE(front.ok()) << "no display number free for the display in front";
  front.CutNewConnections();
  StartInFront(front);
  ExpectEndedByTheLoss(front, false);
}

TEST_F(RealDisplayLossWhileOpening, OpenedAgainAfterTheSecondStartQuestionTheReportLogTellsIt) {
  DisplayInFront front(display_.name());
  ASSERT_TRUE(front.ok()) << "no display number free for the display in front";
  std::string game, question;
  ASSERT_TRUE(StartGame({}, game) && Until("the title", [&] { return Standing(); })) << failure_;
  // The running player, on the real display, which stays.
  first_ = pid_;
  pid_ = -1;
  std::swap(err_, firstErr_);
  StartInFront(front);
  ASSERT_TRUE(WaitWindow("", "the second-start question", question)) << failure_;
  // Answered yes: the running player is asked to end, and the start goes
  // on to open the display again for its own window.
  front.CutNewConnections();
  Keys(question, "key y");
  ExpectEndedByTheLoss(front, true);
  EXPECT_EQ(WaitEnd(first_, "the running player"), 0);
}
