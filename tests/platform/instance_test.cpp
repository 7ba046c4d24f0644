/*
 * Ends a forked child by its process id and reads from the wait status which signal did it:
 * SIGTERM or, where that is ignored, SIGKILL.
 */
#include "platform/instance.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(TerminateProcess, EndsTheOtherProcessEvenWhenItIgnoresTheRequest) {
  struct Case {
    bool ignoresTerm;
    int endedBy;
  } cases[] = {{false, SIGTERM}, {true, SIGKILL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ignoresTerm ? "ignores SIGTERM" : "ends on SIGTERM");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signal(SIGTERM, c.ignoresTerm ? SIG_IGN : SIG_DFL);
      // Sent once the disposition is set: a SIGTERM that came earlier would end the ignoring child
      // as well.
      const char byte = 1;
      (void)!write(ready[1], &byte, 1);
      for (;;) pause();
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    close(ready[1]);
    // The child is not collected before the call: a zombie counts as ended.
    EXPECT_TRUE(platform::TerminateProcessById(child, 100));
    int status = 0;
    pid_t got = 0;
    // Polls for about two seconds (200 times 10 ms), so a surviving child fails the test instead
    // of hanging it.
    for (int i = 0; i < 200 && got == 0; ++i) {
      got = waitpid(child, &status, WNOHANG);
      if (got == 0) usleep(10000);
    }
    if (got == 0) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      FAIL() << "the process still ran";
    }
    ASSERT_EQ(got, child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), c.endedBy);
  }
  // To kill(), 0 means the caller's whole process group.
  EXPECT_FALSE(platform::TerminateProcessById(getpid(), 100));
  EXPECT_FALSE(platform::TerminateProcessById(0, 100));
}
