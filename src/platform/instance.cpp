#include "platform/instance.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/clock.h"
#include "platform/close_signal.h"

namespace platform {

std::string InstanceLock::DefaultPath() {
  if (const char* path = std::getenv("PLAYER_INSTANCE_LOCK"); path && *path) return path;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) return std::string(run) + "/player.lock";
  return "/tmp/player-" + std::to_string(::getuid()) + ".lock";
}

bool InstanceLock::Acquire(const std::string& path) {
  Release();
  otherPid_ = 0;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return true;  // no lock can be kept: run as the only instance
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    char buf[32] = {};
    ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n > 0) otherPid_ = std::atoi(buf);
    ::close(fd);
    return false;
  }
  std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) {
    ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
    (void)written;
  }
  fd_ = fd;
  path_ = path;
  return true;
}

void InstanceLock::Release() {
  if (fd_ < 0) return;
  if (::ftruncate(fd_, 0) != 0) {
    // The content only names the owner; the lock itself goes with the file.
  }
  ::flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
}

namespace {

// The process has ended: it is gone, or it is a zombie that only waits for
// its parent to collect it.
bool HasEnded(int pid) {
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const size_t paren = line.rfind(')');
  return paren != std::string::npos && paren + 2 < line.size() && line[paren + 2] == 'Z';
}

bool WaitForEnd(int pid, unsigned waitMs) {
  for (unsigned waited = 0;; waited += 10) {
    if (HasEnded(pid)) return true;
    if (waited >= waitMs) return false;
    SleepMs(10);
  }
}

}  // namespace

bool TerminateProcessById(int pid, unsigned waitMs) {
  if (pid <= 0 || pid == ::getpid()) return false;
  // Queued with a value of its own, so that the program asked can tell that
  // another start of it asks (any other program takes a plain SIGTERM).
  union sigval value {};
  value.sival_int = kCloseAskedByAnotherStart;
  if (::sigqueue(pid, SIGTERM, value) != 0) return false;
  // A program that turns the request into an orderly close may stop at a
  // question of its own: what has not ended in time is ended for certain.
  if (WaitForEnd(pid, waitMs)) return true;
  if (::kill(pid, SIGKILL) != 0) return HasEnded(pid);
  return WaitForEnd(pid, 1000);
}

int CurrentProcessId() { return static_cast<int>(::getpid()); }

}  // namespace platform
