#pragma once
#include <string>

// One running instance of the program: a lock file in the user's runtime
// folder holds the process id of the instance that owns it. The lock is
// advisory and goes with the process, so a crashed instance never blocks a
// new start.
namespace platform {

class InstanceLock {
 public:
  // The lock file: PLAYER_INSTANCE_LOCK when set (tests run side by side),
  // else "player.lock" in XDG_RUNTIME_DIR, else in /tmp with the user id.
  static std::string DefaultPath();

  InstanceLock() = default;
  ~InstanceLock() { Release(); }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when this process now holds the lock. False when another process
  // holds it: its id is then in OtherPid (0 when it cannot be read).
  bool Acquire(const std::string& path);
  int OtherPid() const { return otherPid_; }
  void Release();

 private:
  int fd_ = -1;
  int otherPid_ = 0;
  std::string path_;
};

// Ends the process with that id: SIGTERM, and SIGKILL when it has not ended
// waitMs later. True once it has ended; false when it cannot be signalled
// or still runs.
bool TerminateProcessById(int pid, unsigned waitMs);
int CurrentProcessId();

}  // namespace platform
