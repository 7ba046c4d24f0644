// Damaged slot files, failed writes and a player killed while it saves.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <random>

#include "playerdata/player_data_fixture.h"
#include "playerdata/save_data_bytes.h"

// The largest single allocation while the probe is on: a count read from a
// file must never make one larger than the file.
namespace {
std::atomic<bool> g_probeOn{false};
std::atomic<size_t> g_largestAllocation{0};
}  // namespace

void* operator new(size_t size) {
  if (g_probeOn.load(std::memory_order_relaxed)) {
    size_t seen = g_largestAllocation.load(std::memory_order_relaxed);
    while (size > seen && !g_largestAllocation.compare_exchange_weak(seen, size)) {
    }
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Kept out of line: inlined, it would show the compiler free() given a
// block of operator new, a mismatch that is none (both are ours).
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { ::operator delete(p); }
// Every other plain form goes the same way, so that nothing this program
// frees with free() was taken from another allocator (the library's
// temporary buffers ask for the non-throwing form).
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return ::operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](size_t size) { return ::operator new(size); }
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }
void operator delete[](void* p) noexcept { ::operator delete(p); }
void operator delete[](void* p, size_t) noexcept { ::operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { ::operator delete(p); }

namespace {

class SaveRobustnessTest : public PlayerDataTest {
 protected:
  // The largest allocation of loading a progress from a file of its header
  // alone: the copy that LoadFile keeps to undo a failed load.
  static size_t LargestAllocationOfLoading(const std::string& bytes) {
    WriteNativeFile("bad.dat", bytes);
    cSaveData save;
    save.m_nScore = 4242;
    g_largestAllocation = 0;
    g_probeOn = true;
    const int result = save.LoadFile("bad.dat");
    g_probeOn = false;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(save.m_nScore, 4242);
    return g_largestAllocation.load();
  }

  // Loads bytes into a progress that holds a marker; the load must fail and
  // leave the marker, and nothing read may make an allocation larger than
  // the file.
  void ExpectCleanFailure(const std::string& bytes, const std::string& what) {
    if (!baseline_) baseline_ = LargestAllocationOfLoading(Bytes().i32(881).s);
    SCOPED_TRACE(what);
    EXPECT_LE(LargestAllocationOfLoading(bytes), std::max(bytes.size(), baseline_));
  }

  size_t baseline_ = 0;

  static std::vector<std::string> TempFilesIn(const char* folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().filename().string().find(".tmp") != std::string::npos) found.push_back(entry.path().string());
    return found;
  }
};

TEST_F(SaveRobustnessTest, SlotCutAtEveryOffsetFailsCleanly) {
  g_SystemData.m_nStageCount = 3;
  cSaveData progress = PopulatedProgress();
  const std::string bytes = Saved(progress);
  {
    cSaveData whole;
    ASSERT_EQ(LoadFrom(whole, bytes), 1);
  }
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    ExpectCleanFailure(bytes.substr(0, cut), "cut at " + std::to_string(cut));
    if (HasFailure()) break;
  }
}

TEST_F(SaveRobustnessTest, HugeCountsFailCleanly) {
  g_SystemData.m_nStageCount = 3;
  cSaveData progress = PopulatedProgress();
  const std::string bytes = Saved(progress);

  // Offsets of every count of the file, found by walking its layout.
  std::vector<std::pair<size_t, std::string>> counts;
  counts.push_back({4, "field count"});
  size_t at = 8 + 35 * 4;
  counts.push_back({at, "string count"});
  at += 4;
  for (const char* s : {"stage name length", "base name length", "player name length"}) {
    counts.push_back({at, s});
    at += 4 + static_cast<size_t>(Int32At(bytes, at));
  }
  at += 16;
  counts.push_back({at, "carry flags"});
  at += 4 + 4 * static_cast<size_t>(Int32At(bytes, at));
  counts.push_back({at, "carried statuses"});
  {
    cCharaStatus first = progress.m_CharaStatus[0], second = progress.m_CharaStatus[1];
    const size_t firstSize = RecordBytesAt(first, 881).size();
    // Inside the first status: its definition's field count.
    counts.push_back({at + 4 + 28, "definition field count"});
    at += 4 + firstSize + RecordBytesAt(second, 881).size();
  }
  counts.push_back({at, "best scores"});
  at += 4;
  for (cBestScore& score : progress.m_BestScores) at += RecordBytesAt(score, 881).size();
  counts.push_back({at, "stage records"});
  at += 4 + 16 * progress.m_StageRecords.size();
  counts.push_back({at, "flags"});
  at += 4 + 4 * static_cast<size_t>(Int32At(bytes, at));
  counts.push_back({at, "variables"});
  ASSERT_EQ(at + 4 + 4 * 1001, bytes.size());  // the walk ends where the file does
  ASSERT_EQ(Int32At(bytes, at), 1001);

  for (const auto& [offset, what] : counts) {
    for (int32_t huge : {0x7FFFFFFF, -1, static_cast<int32_t>(0x80000000)}) {
      std::string damaged = bytes;
      std::memcpy(damaged.data() + offset, &huge, 4);
      ExpectCleanFailure(damaged, what + " = " + std::to_string(huge));
    }
  }
}

TEST_F(SaveRobustnessTest, ScanSurvivesEveryDamagedSlot) {
  const std::string bytes = Saved(g_SaveData);
  for (int n = 0; n < kSaveSlots; ++n) {
    std::string damaged = bytes.substr(0, bytes.size() * n / kSaveSlots);
    if (n % 3 == 1 && damaged.size() >= 8) std::memset(damaged.data() + 4, 0x7F, 4);
    WriteNativeFile(SlotPath(n), damaged);
  }
  WriteNativeFile(SlotPath(98), bytes);
  ScanSaveSlots(g_SaveSlots);
  for (int n = 0; n < kSaveSlots; ++n) {
    EXPECT_EQ(g_SaveSlots[n].m_bUsed, 1) << n;
    EXPECT_EQ(g_SaveSlots[n].m_bUnreadable, n == 98 ? 0 : 1) << n;
  }
}

// A child process saves slot 0 with the file size limited to limit bytes:
// writes beyond it fail as on a full disk. Returns the result of SaveSlot.
int SaveWithSizeLimit(cSaveData& progress, long limit) {
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    ::_exit(progress.SaveSlot(0) == 1 ? 1 : 0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(SaveRobustnessTest, FailedWriteLeavesTheOldSlotByteIdentical) {
  g_SystemData.m_nStageCount = 3;
  cSaveData progress = PopulatedProgress();
  ASSERT_EQ(progress.SaveSlot(0), 1);
  const std::string old = ReadNativeFile(SlotPath(0));
  progress.m_nScore = 99999;
  progress.m_Vars.resize(5000);  // the new file is larger than the old one
  progress.m_CharaStatus.resize(6);

  for (long limit : {0L, 1L, 4L, 100L, 4096L, static_cast<long>(old.size()), static_cast<long>(old.size()) + 17}) {
    EXPECT_EQ(SaveWithSizeLimit(progress, limit), 0) << limit;
    EXPECT_EQ(ReadNativeFile(SlotPath(0)), old) << limit;
    EXPECT_TRUE(TempFilesIn("user_data/story").empty()) << limit;
  }
  // Without the limit the same save goes through.
  EXPECT_EQ(SaveWithSizeLimit(progress, RLIM_INFINITY), 1);
  cSaveData back;
  ASSERT_EQ(back.LoadSlot(0), 1);
  EXPECT_EQ(back.m_nScore, 99999);
}

// A child saves two progresses into slot 0 in turn, forever, and reports
// each finished save through a pipe; it is killed at a random moment. The
// slot is then always one of the two whole files.
TEST_F(SaveRobustnessTest, KilledDuringSavesLeavesTheOldOrTheNewSlot) {
  g_SystemData.m_nStageCount = 3;
  cSaveData first = PopulatedProgress();
  cSaveData second = PopulatedProgress();
  second.m_nScore = 777;
  second.m_Vars.resize(3000, 1);
  ASSERT_EQ(second.SaveSlot(1), 1);
  ASSERT_EQ(first.SaveSlot(0), 1);
  const std::string bytesFirst = ReadNativeFile(SlotPath(0));
  const std::string bytesSecond = ReadNativeFile(SlotPath(1));
  ASSERT_NE(bytesFirst, bytesSecond);

  std::mt19937 random(12345);
  int finishedSaves = 0;
  for (int round = 0; round < 60; ++round) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      for (;;) {
        for (cSaveData* p : {&second, &first}) {
          p->SaveSlot(0);
          char done = 1;
          if (::write(pipeFds[1], &done, 1) != 1) ::_exit(2);
        }
      }
    }
    ::close(pipeFds[1]);
    // Wait for 0-3 finished saves, then let it run a random while longer.
    const int wait = static_cast<int>(random() % 4);
    for (int i = 0; i < wait; ++i) {
      char done;
      if (::read(pipeFds[0], &done, 1) == 1) ++finishedSaves;
    }
    ::usleep(static_cast<useconds_t>(random() % 3000));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeFds[0]);

    const std::string now = ReadNativeFile(SlotPath(0));
    const bool isFirst = now == bytesFirst, isSecond = now == bytesSecond;
    ASSERT_TRUE(isFirst || isSecond) << "round " << round << ": a slot of " << now.size() << " bytes";
  }
  EXPECT_GT(finishedSaves, 0);  // the kills did fall among whole saves

  // Temporary files of killed saves never show as slots.
  ScanSaveSlots(g_SaveSlots);
  EXPECT_EQ(g_SaveSlots[0].m_bUnreadable, 0);
  EXPECT_EQ(g_SaveSlots[2].m_bUsed, 0);
}

}  // namespace
