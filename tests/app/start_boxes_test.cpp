// The program as built, stopped at each awkward moment of a start: at each
// of its boxes, by a signal or by a box that cannot be shown, during the
// display check and early in a start. Each ends in order: 1 with one line
// that says why (0 when the signal came in play), the box told as it ended,
// and a player that was already running left running.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/sjis_literal.h"
#include "game_fixture.h"
#include "platform/encoding.h"
#include "support/player_run.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// The environment a run changes: a variable set, or removed when its value
// is null.
using Environment = std::vector<std::pair<const char*, const char*>>;

// Starts the program in dir with args, its standard error into errFile.
pid_t Start(const fs::path& dir, const std::vector<std::string>& args, const Environment& environment,
            const fs::path& errFile) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  if (::chdir(dir.c_str()) != 0) ::_exit(126);
  for (const auto& [name, value] : environment) value ? ::setenv(name, value, 1) : ::unsetenv(name);
  if (!std::freopen(errFile.c_str(), "w", stderr) || !std::freopen("/dev/null", "w", stdout)) ::_exit(126);
  std::vector<const char*> argv{PLAYER_PROGRAM};
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  ::execv(PLAYER_PROGRAM, const_cast<char* const*>(argv.data()));
  ::_exit(127);
}

// The exit status, or minus the signal that ended it; a run that has not
// ended after two minutes is killed and gives -SIGKILL.
int Reap(pid_t pid) {
  const auto give_up = Clock::now() + std::chrono::minutes(2);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > give_up) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

// Whether the process runs the program and has a handler of its own for
// SIGTERM (before its exec it is a copy of the test, with the test's).
bool CatchesTerm(pid_t pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::error_code error;
  if (fs::read_symlink(proc + "/exe", error) != fs::canonical(PLAYER_PROGRAM, error)) return false;
  std::ifstream status(proc + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
  return false;
}

// A display on a TCP port the kernel picks (X display port - 6000 on the
// loopback address) that holds the program's connections unanswered until
// it is let through to a real display, or refuses them once it is closed.
class HeldDisplay {
 public:
  HeldDisplay() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &size) != 0)
      return;
    if (ntohs(a.sin_port) > 6000) name_ = "127.0.0.1:" + std::to_string(ntohs(a.sin_port) - 6000);
  }
  ~HeldDisplay() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
    Close();
  }
  const std::string& name() const { return name_; }
  // Waits (up to a minute) until a program connects; the connection is held.
  bool Connected() {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 60000) != 1) return false;
    held_ = ::accept(fd_, nullptr, nullptr);
    return held_ >= 0;
  }
  // The held connection and every later one go through to the X server of
  // the display named (":N").
  void LetThrough(const std::string& display) {
    const std::string path = "/tmp/.X11-unix/X" + display.substr(display.find(':') + 1);
    const int first = held_;
    held_ = -1;
    threads_.emplace_back([this, path, first] {
      for (int client = first; !stop_; client = Accept()) {
        if (client < 0) continue;
        const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un to{};
        to.sun_family = AF_UNIX;
        std::snprintf(to.sun_path, sizeof to.sun_path, "%s", path.c_str());
        if (::connect(server, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
          ::close(server);
          ::close(client);
          continue;
        }
        threads_pumps_.emplace_back([this, client, server] { Pump(client, server); });
      }
      for (std::thread& t : threads_pumps_) t.join();
    });
  }
  // The display goes away: the held connection and any later one fail.
  void Close() {
    for (int* fd : {&held_, &fd_}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

 private:
  int Accept() {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 50) == 1 ? ::accept(fd_, nullptr, nullptr) : -1;
  }
  // Copies both ways until either side ends.
  void Pump(int a, int b) {
    char buffer[65536];
    for (bool open = true; open && !stop_;) {
      pollfd p[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
      if (::poll(p, 2, 50) <= 0) continue;
      for (int side = 0; side < 2 && open; ++side) {
        if (!(p[side].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        const ssize_t n = ::read(p[side].fd, buffer, sizeof buffer);
        open = n > 0 && ::write(p[1 - side].fd, buffer, static_cast<size_t>(n)) == n;
      }
    }
    ::close(a);
    ::close(b);
  }

  int fd_ = -1;
  int held_ = -1;
  std::string name_;
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_, threads_pumps_;
};

class StartBoxes : public testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(fs::path(DEMO_GAME_DIR) / "System.ini")) GTEST_SKIP() << "the demo game has not been written";
  }
  ScopedTempDir dir_;
};

}  // namespace

TEST_F(StartBoxes, ASignalOrABoxThatCannotBeShownEndsTheStartInOrder) {
  enum class When { AtTheBox, AtTheDisplayCheck, EarlyInTheStart };
  // The box lines on standard error are UTF-8.
  const std::string first = platform::Cp932ToUtf8Lossy(
      "デフォルトデータ作成の確認: データが存在しません！デフォルトデータを作成しますか？ -> "_sj);
  const std::string second = platform::Cp932ToUtf8Lossy(
      "二重起動: 既に起動しています。 実行中のプログラムを閉じて再起動しますか？  Would you like to restart the game? -> "_sj);
  auto withData = [] { fs::copy("default", "data", fs::copy_options::recursive); };
  auto damagedSettings = [withData] {
    withData();
    WriteNativeFile("data/System.dat", "not the settings");
  };
  struct Row {
    const char* name;
    std::function<void()> prepare;  // in the game folder
    const char* answers;            // the boxes' script; null: none
    When when;
    bool anotherRunning;  // a player already runs: the second-start question
    bool noWindow;        // the desktop refuses every window
    std::string says;     // in the program's own line
    std::string box;      // the [box] line, "" when no box is told
    // The report log the start made says the box was closed by the signal
    // and the start ended by it.
    bool logged = false;
  } rows[] = {
      {"no at the first-start question", [] {}, "no\n", When::AtTheBox, false, false, "data/ not made: answered no",
       std::string(first) + "No"},
      {"INT at the first-start question", [] {}, "signal 2\n", When::AtTheBox, false, false,
       "data/ not made: interrupted by signal 2", std::string(first) + "closed by signal 2"},
      {"TERM at the first-start question", [] {}, "signal 15\n", When::AtTheBox, false, false,
       "data/ not made: interrupted by signal 15", std::string(first) + "closed by signal 15"},
      {"HUP at the first-start question", [] {}, "signal 1\n", When::AtTheBox, false, false,
       "data/ not made: interrupted by signal 1", std::string(first) + "closed by signal 1"},
      {"TERM at the error box of damaged settings", damagedSettings, "signal 15\n", When::AtTheBox, false, false,
       "settings data/System.dat could not be read", "-> closed by signal 15", true},
      {"TERM at the second-start question", [] {}, "signal 15\n", When::AtTheBox, true, false,
       "the running player left running: interrupted by signal 15", std::string(second) + "closed by signal 15"},
      {"INT at the second-start question", [] {}, "signal 2\n", When::AtTheBox, true, false,
       "the running player left running: interrupted by signal 2", std::string(second) + "closed by signal 2"},
      {"the second-start question that cannot be shown", [] {}, nullptr, When::AtTheBox, true, true,
       platform::Cp932ToUtf8Lossy("the running player left running: the box \"二重起動\" could not be shown"_sj),
       std::string(second) + "not shown: no window could be opened for it"},
      {"TERM at the box of the game's chooser",
       [] {
         for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
         WriteNativeFile("afile.txt", "no game");
       },
       "button 1 1152=afile.txt\nsignal 15\n", When::AtTheBox, false, false, "no game chosen: interrupted by signal 15",
       "stage files. -> closed by signal 15"},
      {"TERM during the display check", withData, nullptr, When::AtTheDisplayCheck, false, false,
       "the game not started: interrupted by signal 15", ""},
      {"TERM 0.05 s into a start", withData, nullptr, When::EarlyInTheStart, false, false, "signal 15", ""},
  };
  const fs::path home = fs::current_path();
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.name);
    const fs::path where = home / std::to_string(i);
    const fs::path game = where / "game", err = where / "err.txt", lock = where / "player.lock";
    fs::create_directories(where);
    ASSERT_TRUE(player_run::CopyDemoGame(DEMO_GAME_DIR, game.string()));
    fs::current_path(game);
    row.prepare();
    if (row.answers) WriteNativeFile("answers.txt", row.answers);
    fs::current_path(home);

    Environment environment{{"PLAYER_INSTANCE_LOCK", lock.c_str()}};
    pid_t running = -1;
    if (row.anotherRunning) {
      // A player of another copy of the game that runs until it is ended.
      const fs::path other = where / "other";
      ASSERT_TRUE(player_run::CopyDemoGame(DEMO_GAME_DIR, other.string()));
      running = Start(other, {"--headless"}, environment, where / "other_err.txt");
      // It holds the lock once its id is in it.
      const auto give_up = Clock::now() + std::chrono::minutes(1);
      while (std::atoi(ReadNativeFile(lock.string()).c_str()) != running && Clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ASSERT_EQ(std::atoi(ReadNativeFile(lock.string()).c_str()), running);
    }
    std::vector<std::string> args{"--headless", "--fixed-clock", "--frames", "30"};
    if (row.answers) args.insert(args.end(), {"--answers", "answers.txt"});
    HeldDisplay display;
    // The display the held one lets through to, for the start to go on.
    std::unique_ptr<ScopedXDisplay> real;
    if (row.when == When::AtTheDisplayCheck) {
      real = std::make_unique<ScopedXDisplay>();
      ASSERT_TRUE(real->ok()) << "no X server for the display check";
    }
    if (row.when == When::AtTheDisplayCheck || row.noWindow) {
      ASSERT_FALSE(display.name().empty()) << "no loopback port for the display";
      args.erase(args.begin());
      environment.insert(environment.end(), {{"PLAYER_HEADLESS", nullptr},
                                             {"WAYLAND_DISPLAY", nullptr},
                                             {"DISPLAY", display.name().c_str()},
                                             {"SDL_VIDEODRIVER", row.noWindow ? "x11" : nullptr}});
    }
    // A display that is gone refuses every window.
    if (row.noWindow) display.Close();
    const auto started = Clock::now();
    const pid_t pid = Start(game, args, environment, err);
    if (row.when == When::AtTheDisplayCheck) {
      // The signal while the program waits for the display to answer; then
      // the display answers, as a slow one would.
      ASSERT_TRUE(display.Connected());
      ::kill(pid, SIGTERM);
      display.LetThrough(std::getenv("DISPLAY"));
    } else if (row.when == When::EarlyInTheStart) {
      // The program has begun (its first step stands its handlers); the
      // signal comes 0.05 s after the start, or at once if that was later.
      while (!CatchesTerm(pid) && Clock::now() - started < std::chrono::minutes(1))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      std::this_thread::sleep_until(started + std::chrono::milliseconds(50));
      ::kill(pid, SIGTERM);
    }
    const int status = Reap(pid);
    if (running > 0) {
      // Not ended (our child: a process that ended waits to be reaped).
      int ended = 0;
      EXPECT_EQ(::waitpid(running, &ended, WNOHANG), 0) << "the running player was ended";
      // Ended now, in its start or in play, it ends in order.
      ::kill(running, SIGTERM);
      EXPECT_GE(Reap(running), 0);
    }
    std::vector<std::string> own, boxes;
    for (const std::string& line : appfx::Lines(err.string())) {
      if (line.rfind("tobimaru: ", 0) == 0) own.push_back(line);
      if (line.rfind("[box] ", 0) == 0) boxes.push_back(line);
    }
    if (row.when == When::EarlyInTheStart && status == 0) {
      // The signal came in play: the window closed in order.
      EXPECT_EQ(own, std::vector<std::string>{"tobimaru: signal 15: closing"});
    } else {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(own.size(), 1u);
      for (const std::string& line : own) EXPECT_NE(line.find(row.says), std::string::npos) << line;
    }
    if (row.logged) {
      const std::vector<std::string> log = appfx::Lines((game / "Report_Game.txt").string());
      EXPECT_NE(std::find(log.begin(), log.end(), "エラー : closed by signal 15, unanswered"_sj), log.end());
      EXPECT_EQ(log.back(), "the game not started: interrupted by signal 15");
    }
    if (row.box.empty()) {
      EXPECT_TRUE(boxes.empty());
    } else {
      EXPECT_EQ(boxes.size(), 1u);
      for (const std::string& line : boxes) EXPECT_NE(line.find(row.box), std::string::npos) << line;
    }
  }
}
