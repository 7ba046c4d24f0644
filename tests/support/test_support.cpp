#include "support/test_support.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "platform/mixer.h"
#include "support/run_waiting.h"

ScopedTempDir::ScopedTempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "player-test-XXXXXX").string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

ScopedTempDir::~ScopedTempDir() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
  std::filesystem::remove_all(path_, ec);
}

std::string ReadNativeFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Always a new file: one cut short in place is first written out to the
// disk by the file system, which costs a test that writes many seconds.
void WriteNativeFile(const std::string& path, const std::string& bytes) {
  std::error_code gone;
  std::filesystem::remove(path, gone);
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

bool NativeFileExists(const std::string& path) { return std::filesystem::exists(path); }

void EndWithTheTestProgram(int parent) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The test program may have ended before the request was made.
  if (getppid() != parent) _exit(1);
}

uint64_t ProcessStatusBytes(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string word;
  while (f >> word)
    if (word == key) {
      uint64_t kb = 0;
      f >> kb;
      return kb * 1024;
    }
  return 0;
}

std::string RunCommand(const std::string& command) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

bool HaveTool(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

void KeepDisplayDriverLoaded() {
  for (const char* lib : {"libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
    dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
}

ScopedXDisplay::ScopedXDisplay(const std::string& screen) {
  if (!HaveTool("Xvfb")) return;
  if (const char* display = std::getenv("DISPLAY")) previous_ = display;
  // The server takes a free display number of its own choosing and writes
  // it into the pipe once it accepts clients: no other test can take the
  // same number, and none is used before its server is up. It never starts
  // afresh when its last client leaves: a client that connects while it
  // does (a window manager started just after the test's own look at the
  // screen) is refused, and a busy machine widens that moment.
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) return;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    EndWithTheTestProgram(parent);
    fcntl(ready[1], F_SETFD, 0);
    const std::string fd = std::to_string(ready[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
           (char*)nullptr);
    _exit(127);
  }
  close(ready[1]);
  std::string number;
  // A server that has not answered in a minute (or has ended) gives none.
  const double until = SecondsNow() + 60;
  for (pollfd p{ready[0], POLLIN, 0}; pid > 0 && number.find('\n') == std::string::npos;) {
    const int wait = static_cast<int>((until - SecondsNow()) * 1000);
    char buf[16];
    ssize_t n = 0;
    if (wait <= 0 || poll(&p, 1, wait) <= 0 || (n = read(ready[0], buf, sizeof buf)) <= 0) break;
    number.append(buf, static_cast<size_t>(n));
  }
  close(ready[0]);
  if (pid < 0) return;
  if (number.find('\n') == std::string::npos) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return;
  }
  server_ = pid;
  name_ = ":" + number.substr(0, number.find('\n'));
  setenv("DISPLAY", name_.c_str(), 1);
  KeepDisplayDriverLoaded();
}

void ScopedXDisplay::End() {
  if (server_ <= 0) return;
  kill(server_, SIGTERM);
  waitpid(server_, nullptr, 0);
  server_ = -1;
}

ScopedXDisplay::~ScopedXDisplay() {
  if (name_.empty()) return;
  End();
  if (previous_.empty())
    unsetenv("DISPLAY");
  else
    setenv("DISPLAY", previous_.c_str(), 1);
}

double ToneSnrDb(const std::vector<float>& stereo, int side, double hz, int from, int to) {
  double ss = 0, sc = 0, cc = 0, ys = 0, yc = 0;
  for (int i = from; i < to; ++i) {
    const double w = 2 * M_PI * hz * i / platform::kMixRate;
    const double s = std::sin(w), c = std::cos(w), y = stereo[i * 2 + side];
    ss += s * s, sc += s * c, cc += c * c, ys += y * s, yc += y * c;
  }
  const double det = ss * cc - sc * sc;
  const double a = (ys * cc - yc * sc) / det, b = (yc * ss - ys * sc) / det;
  double signal = 0, noise = 0;
  for (int i = from; i < to; ++i) {
    const double w = 2 * M_PI * hz * i / platform::kMixRate;
    const double fit = a * std::sin(w) + b * std::cos(w);
    const double rest = stereo[i * 2 + side] - fit;
    signal += fit * fit;
    noise += rest * rest;
  }
  return 10 * std::log10(signal / std::max(noise, 1e-30));
}

std::string ScopedXDisplay::Missing() const {
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return "no display";
  if (!HaveTool("xdotool")) return "xdotool is not installed";
  if (!ok()) return "no display of the test's own (Xvfb)";
  return "";
}
