// The memory a process can still take, read from its control groups: the
// files of the unified hierarchy and of the memory controller's, given here
// as fixtures in a folder laid out as /sys/fs/cgroup and /proc/self/cgroup.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sysinfo.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

struct GroupFile {
  const char* path;  // under the fixture's cgroup root
  const char* text;
};

TEST(ControlGroupMemory, TheRoomIsTheTightestLimitLessItsUseOfTheGroupAndTheGroupsAboveIt) {
  constexpr uint64_t MB = uint64_t{1} << 20;
  struct Case {
    const char* name;
    const char* membership;
    std::vector<GroupFile> files;
    uint64_t room;
  } cases[] = {
      {"unified: a container's 2 GB limit",
       "0::/box\n",
       {{"box/memory.max", "2147483648\n"}, {"box/memory.current", "104857600\n"}},
       2048 * MB - 100 * MB},
      {"unified: a parent's limit is tighter than its child's",
       "0::/a/b\n",
       {{"a/memory.max", "1073741824\n"},
        {"a/memory.current", "524288000\n"},
        {"a/b/memory.max", "4294967296\n"},
        {"a/b/memory.current", "1048576\n"}},
       1024 * MB - 500 * MB},
      // The page cache a group holds is given back when it needs the
      // memory; shared memory is not.
      {"unified: the page cache is room",
       "0::/box\n",
       {{"box/memory.max", "2147483648\n"},
        {"box/memory.current", "1992294400\n"},
        {"box/memory.stat", "anon 104857600\nfile 1887436800\nfile_mapped 4096\nshmem 0\n"}},
       2048 * MB - 100 * MB},
      {"unified: shared memory in the page cache is not room",
       "0::/box\n",
       {{"box/memory.max", "2147483648\n"},
        {"box/memory.current", "1992294400\n"},
        {"box/memory.stat", "anon 104857600\nfile 1887436800\nshmem 1048576000\n"}},
       2048 * MB - 1100 * MB},
      {"unified: a parent's page cache",
       "0::/a/b\n",
       {{"a/memory.max", "1073741824\n"},
        {"a/memory.current", "943718400\n"},
        {"a/memory.stat", "file 629145600\n"},
        {"a/b/memory.max", "max\n"},
        {"a/b/memory.current", "943718400\n"}},
       1024 * MB - 300 * MB},
      {"memory controller: the page cache is room",
       "4:memory:/box\n",
       {{"memory/box/memory.limit_in_bytes", "2147483648\n"},
        {"memory/box/memory.usage_in_bytes", "1992294400\n"},
        {"memory/box/memory.stat", "cache 1887436800\nrss 104857600\ntotal_cache 1887436800\ntotal_shmem 0\n"}},
       2048 * MB - 100 * MB},
      {"unified: no limit anywhere", "0::/a\n", {{"a/memory.max", "max\n"}, {"a/memory.current", "5\n"}}, UINT64_MAX},
      {"unified beside the others",
       "4:memory:/\n0::/job\n",
       {{"unified/job/memory.max", "3221225472\n"},
        {"unified/job/memory.current", "0\n"},
        {"memory/memory.limit_in_bytes", "9223372036854771712\n"}},
       3072 * MB},
      {"memory controller",
       "9:name=systemd:/\n4:cpu,memory:/box\n0::/\n",
       {{"memory/box/memory.limit_in_bytes", "2147483648\n"}, {"memory/box/memory.usage_in_bytes", "2147483648\n"}},
       0},
      {"memory controller without a limit",
       "4:memory:/box\n",
       {{"memory/box/memory.limit_in_bytes", "9223372036854771712\n"}, {"memory/box/memory.usage_in_bytes", "4096\n"}},
       UINT64_MAX},
      {"no control groups", "", {}, UINT64_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    platform::ControlGroupFiles files;
    files.membership = dir.path() + "/cgroup";
    files.root = dir.path() + "/sys";
    WriteNativeFile(files.membership, c.membership);
    for (const GroupFile& f : c.files) {
      const fs::path path = fs::path(files.root) / f.path;
      fs::create_directories(path.parent_path());
      WriteNativeFile(path.string(), f.text);
    }
    EXPECT_EQ(platform::ControlGroupMemoryRoom(files), c.room);
  }
}

// Under an address-space limit the headroom is what is left below it, none
// of what the process has mapped (a child process takes the limit: 256 MB
// above what the kernel counts it has mapped).
TEST(MemoryHeadroom, IsBoundedByTheAddressSpaceLimit) {
  // A sanitizer's own reservations do not fit such a bound.
  if (kSanitizerBuild) GTEST_SKIP() << "address-space limits are left out of sanitizer builds";
  constexpr uint64_t kRoom = uint64_t{256} << 20;
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    // What is mapped, as the kernel counts it (not as the code under test
    // does).
    const uint64_t mapped = ProcessStatusBytes("VmSize:");
    struct rlimit limit {};
    limit.rlim_cur = limit.rlim_max = mapped + kRoom;
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
    const uint64_t room = platform::MemoryHeadroom();
    ::_exit(room >= kRoom / 2 && room <= kRoom ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
