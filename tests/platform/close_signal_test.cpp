#include "platform/close_signal.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// In a child of its own: the first signal is only noted (once to take),
// the second ends the process by that signal.
TEST(CloseSignals, TheFirstIsNotedOnceAndTheSecondEndsAtOnce) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(sig);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      platform::InstallCloseSignals();
      if (platform::CloseSignalled() || platform::TakeCloseSignal()) _exit(3);
      raise(sig);
      int got = 0;
      if (!platform::CloseSignalled() || !platform::TakeCloseSignal(&got) || got != sig) _exit(4);
      if (platform::TakeCloseSignal() || !platform::CloseSignalled()) _exit(5);
      // A new run forgets what came before.
      platform::InstallCloseSignals();
      if (platform::CloseSignalled()) _exit(6);
      raise(sig);
      raise(sig);
      _exit(7);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    EXPECT_EQ(WTERMSIG(status), sig);
  }
}
