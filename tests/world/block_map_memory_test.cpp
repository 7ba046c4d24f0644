// The memory a block map takes, held against what making it really takes,
// and the bounds that decide whether a stage's map is made.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/sysinfo.h"
#include "support/test_support.h"
#include "world_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t MB = uint64_t{1} << 20;
// The memory a play keeps for itself beside the block map.
constexpr uint64_t kReserve = 64 * MB;

// Runs body in a child process and hands back the numbers it gave (as
// many as asked for); empty when the child failed. body is given the
// descriptor the numbers go to, for a body that hands the work on.
template <class Body>
std::vector<uint64_t> InChild(size_t count, Body body) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return {};
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeEnds[0]);
    const std::vector<uint64_t> values = body(pipeEnds[1]);
    const bool written = values.size() == count && ::write(pipeEnds[1], values.data(), count * sizeof(uint64_t)) ==
                                                       static_cast<ssize_t>(count * sizeof(uint64_t));
    ::_exit(written ? 0 : 1);
  }
  ::close(pipeEnds[1]);
  std::vector<uint64_t> values(count);
  const bool read =
      ::read(pipeEnds[0], values.data(), count * sizeof(uint64_t)) == static_cast<ssize_t>(count * sizeof(uint64_t));
  ::close(pipeEnds[0]);
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || !read) return {};
  return values;
}

// The variable that starts this program to measure one block map: "case fd",
// the case's index and the descriptor its figures are written to.
constexpr const char* kMeasureCase = "BLOCK_MAP_MEASURE_CASE";

// The figures of a case measured by this test program started anew for it
// (as many as asked for); empty when it failed. A fresh program's heap is
// laid out as a player's is when it makes a stage's map, which a long test
// run's heap, full of what earlier tests left, is not.
std::vector<uint64_t> InFreshProgram(size_t count, int index) {
  return InChild(count, [index](int fd) -> std::vector<uint64_t> {
    const std::string asked = std::to_string(index) + " " + std::to_string(fd);
    ::setenv(kMeasureCase, asked.c_str(), 1);
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, STDOUT_FILENO);
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    ::execl("/proc/self/exe", "block-map-measure", filter.c_str(), static_cast<char*>(nullptr));
    return {};
  });
}

// The map of the fixture's stage given back, so that the next one is made
// from nothing.
void DropBlockMap() {
  cBlockMap().swap(g_BlockMap);
  cVector<uint8_t>().swap(g_BlockHits);
}

class BlockMapMemory : public WorldTest {
 protected:
  // Sets the stage to width x height blocks and its scroll axes; the cells
  // of its block map.
  uint64_t SizeStage(int width, int height) {
    g_Stage.m_nWidth = width;
    g_Stage.m_nHeight = height;
    world.SetupScrollAxes();
    return static_cast<uint64_t>(height + 20) * static_cast<uint64_t>(world.m_ScrollX.m_nPitch);
  }
};

// The estimate of a block map's memory against the peak resident memory
// making it takes (each in this program started anew, the heap's free
// memory given back first and the peak counted from there, less the
// program's own code it maps as it runs it): within 1.5 % for every size
// (a term of 8 bytes a cell is 2 %), from the smallest stage to one of
// 1024 x 1024 blocks (a third of a gigabyte), a map grown from a smaller
// one, one grown again in the storage it holds, and a stage whose placed
// blocks hold texts and conditions of their own.
TEST_F(BlockMapMemory, TheEstimateIsTheMeasuredPeakWithinOneAndAHalfPercent) {
  if (kSanitizerBuild) GTEST_SKIP() << "a sanitizer's heap lays blocks out its own way";
  struct Size {
    int width, height;
  };
  struct Case {
    const char* name;
    Size size;
    std::vector<Size> before = {};  // the maps made first, in turn
    int placed = 0;                 // placed blocks with a text and conditions
  } cases[] = {
      {"64 x 64", {64, 64}},
      {"256 x 256", {256, 256}},
      {"1024 x 256", {1024, 256}},
      {"16 x 16384, narrow and tall", {16, 16384}},
      {"1024 x 1024", {1024, 1024}},
      {"1024 x 1024 grown from 1024 x 640", {1024, 1024}, {{1024, 640}}},
      {"1024 x 1024 grown from 1024 x 640 in the storage it holds", {1024, 1024}, {{1024, 1024}, {1024, 640}}},
      {"128 x 128 with 16384 placed blocks", {128, 128}, {}, 16384},
  };
  // The estimate and the peak of one case, measured in this process.
  auto measure = [&](const Case& c) -> std::vector<uint64_t> {
    g_Stage.m_PlacedBlocks.clear();
    for (int i = 0; i < c.placed; ++i) {
      cBlockDef block;
      block.m_X = static_cast<int16_t>(i % c.size.width);
      block.m_Y = static_cast<int16_t>(i / c.size.width);
      block.m_GraphicNumber = 1;
      block.m_Text = std::string(100, 'a' + i % 26);
      block.m_Conds.resize(4);
      g_Stage.m_PlacedBlocks.push_back(block);
    }
    DropBlockMap();
    for (const Size& made : c.before) {
      SizeStage(made.width, made.height);
      if (!world.BuildBlockMap()) return {};
    }
    const uint64_t cells = SizeStage(c.size.width, c.size.height);
    const uint64_t estimate = BlockMapBytes(cells);
    ::malloc_trim(0);
    // The peak counted from here on.
    std::ofstream("/proc/self/clear_refs") << "5";
    const uint64_t before = ProcessStatusBytes("VmRSS:"), fileBefore = ProcessStatusBytes("RssFile:");
    if (!world.BuildBlockMap() || g_BlockMap.size() != cells) return {};
    // The pages of the program's code it runs for the first time are
    // file pages, which the system can always take back.
    return {estimate, ProcessStatusBytes("VmHWM:") - before - (ProcessStatusBytes("RssFile:") - fileBefore)};
  };
  // Started to measure one case: measured, handed back, and ended.
  if (const char* asked = std::getenv(kMeasureCase)) {
    const int index = std::atoi(asked), fd = std::atoi(std::strchr(asked, ' ') + 1);
    const std::vector<uint64_t> figures = measure(cases[index]);
    const bool written = figures.size() == 2 && ::write(fd, figures.data(), 2 * sizeof(uint64_t)) ==
                                                    static_cast<ssize_t>(2 * sizeof(uint64_t));
    ::_exit(written ? 0 : 1);
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::vector<uint64_t> figures = InFreshProgram(2, static_cast<int>(i));
    ASSERT_EQ(figures.size(), 2u) << "the map could not be made and measured";
    const double estimate = static_cast<double>(figures[0]), peak = static_cast<double>(figures[1]);
    std::printf("block map %s: estimated %.1f MB, peak %.1f MB (%+.1f %%)\n", c.name, estimate / MB, peak / MB,
                100.0 * (estimate - peak) / peak);
    EXPECT_NEAR(estimate, peak, peak * 0.015);
  }
}

// Whether a stage's map is made, with each bound of the memory the
// tightest in turn: the address-space limit, a control group's limit (its
// page cache counted as room, its shared memory not, in either hierarchy),
// the memory the machine has available, and the memory a play keeps
// beside the map; each just above and just below what the map needs.
TEST_F(BlockMapMemory, EachBoundDecidesWhereItIsTheTightest) {
  // A sanitizer's own reservations do not fit an address-space limit.
  if (kSanitizerBuild) GTEST_SKIP() << "address-space limits are left out of sanitizer builds";
  DropBlockMap();
  const uint64_t cells = SizeStage(256, 256);
  const uint64_t need = BlockMapBytes(cells), fits = need + kReserve;
  constexpr uint64_t kAmple = uint64_t{64} << 30, kGroup = uint64_t{2} << 30;
  constexpr int64_t kStep = 16 * MB;
  // Bounds are kAmple, or given as an offset from what the map needs with
  // the reserve beside it.
  // A group's room is its limit less what it cannot give back; a cached
  // group holds as much page cache as the map needs, all of it shared
  // memory when shared.
  struct Group {
    bool unified = true;
    int64_t room = 0;
    bool cached = false, shared = false;
  };
  struct Case {
    const char* name;
    int64_t addressSpace = 0;  // room under an address-space limit; 0 none
    bool group = false;
    Group groupFiles;
    int64_t available = 0;  // 0: kAmple
    bool made;
  } cases[] = {
      {"address space just above", kStep, false, {}, 0, true},
      {"address space just below", -kStep, false, {}, 0, false},
      {"unified group just above", 0, true, {true, kStep}, 0, true},
      {"unified group just below", 0, true, {true, -kStep}, 0, false},
      {"unified group above for its page cache", 0, true, {true, kStep, true}, 0, true},
      {"unified group whose cache is shared memory", 0, true, {true, kStep, true, true}, 0, false},
      {"memory controller's group just below", 0, true, {false, -kStep}, 0, false},
      {"memory controller's group above for its page cache", 0, true, {false, kStep, true}, 0, true},
      {"available memory just above", 0, false, {}, kStep, true},
      {"available memory just below", 0, false, {}, -kStep, false},
      {"room for the map but not for the play beside it", 0, false, {}, -static_cast<int64_t>(kReserve / 2), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    platform::MemorySources sources;
    sources.meminfo = dir.path() + "/meminfo";
    sources.groups.membership = dir.path() + "/cgroup";
    sources.groups.root = dir.path() + "/sys";
    const uint64_t available = c.available ? fits + c.available : kAmple;
    WriteNativeFile(sources.meminfo, "MemTotal: " + std::to_string(2 * kAmple / 1024) +
                                         " kB\nMemAvailable: " + std::to_string(available / 1024) + " kB\n");
    if (c.group) {
      const Group& g = c.groupFiles;
      const uint64_t cache = g.cached ? fits : 0, used = kGroup - (fits + g.room) + cache;
      const std::string folder = sources.groups.root + (g.unified ? "/box" : "/memory/box");
      fs::create_directories(folder);
      WriteNativeFile(sources.groups.membership, g.unified ? "0::/box\n" : "4:memory:/box\n");
      WriteNativeFile(folder + (g.unified ? "/memory.max" : "/memory.limit_in_bytes"), std::to_string(kGroup));
      WriteNativeFile(folder + (g.unified ? "/memory.current" : "/memory.usage_in_bytes"), std::to_string(used));
      WriteNativeFile(folder + "/memory.stat", std::string(g.unified ? "anon 1\nfile " : "cache 1\ntotal_cache ") +
                                                   std::to_string(cache) + (g.unified ? "\nshmem " : "\ntotal_shmem ") +
                                                   std::to_string(g.shared ? cache : 0) + "\n");
    }
    const std::vector<uint64_t> made = InChild(1, [&](int) -> std::vector<uint64_t> {
      if (c.addressSpace) {
        // What is mapped, as the kernel counts it (not as the code under
        // test does).
        struct rlimit limit {};
        limit.rlim_cur = limit.rlim_max = ProcessStatusBytes("VmSize:") + fits + c.addressSpace;
        if (::setrlimit(RLIMIT_AS, &limit) != 0) return {};
      }
      return {BlockMapFits(cells, platform::MemoryHeadroom(sources)) ? 1u : 0u};
    });
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0] == 1, c.made);
  }
}

}  // namespace
