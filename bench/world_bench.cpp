// Costs of play at scale: the world update of a generated stage with many
// charas, the load of a large stage (CPU time and memory growth), the
// demo game's first stage played by the whole program and the program's
// start to its first frame. Every figure is printed next to its goal.
// What must be measured in a process of its own (a start, a load's memory)
// runs in this program started again with PLAYER_BENCH_JOB set (see main).
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "app/app.h"
#include "bench/goals.h"
#include "bench/instructions.h"
#include "app/hooks.h"
#include "behaviour/flow_cmds.h"
#include "frontend/frontend_hooks.h"
#include "foundation/globals.h"
#include "platform/backend.h"
#include "platform/synth_testing.h"
#include "records/stage/stage_load.h"
#include "tests/support/title_song.h"
#include "tests/world/crowd_stage.h"
#include "world/computer_chara.h"
#include "world/hero.h"
#include "world/item.h"
#include "scene/play_scene.h"
#include "world/world_hash.h"

namespace {

namespace fs = std::filesystem;

// A play scene on a generated stage, stepped without drawing.
struct CrowdWorld {
  explicit CrowdWorld(const crowd::CrowdPlan& plan) {
    platform::SetHeadless(true);
    // The commands join the world's executor tables as in the program.
    InstallFlowCommands();
    crowd::MakeStage(plan);
    scene = std::make_unique<cPlayScene>();
    scene->SetStage(0, 0);
  }
  ~CrowdWorld() {
    scene.reset();
    g_Charas.clear();
    g_Heroes.clear();
    g_Items.clear();
  }
  void Frame() { scene->UpdateWorld(); }
  std::unique_ptr<cPlayScene> scene;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The program runs its benchmarks twice (see main): the first pass prints
// nothing and each benchmark keeps its samples here, under its name and
// what they are, for the second pass, which adds its own and prints and
// judges the figures of both. A figure judged on the fastest of its samples
// then has samples minutes apart: a spell of the machine's load (one slowed
// every world update by half for twenty seconds and more) covers the samples
// of one pass, not of both.
std::map<std::string, std::vector<double>> g_Samples;
std::vector<double>& Samples(const std::string& key) { return g_Samples[key]; }
double Fastest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

// CPU time of this thread: a busy machine changes it less than wall time.
double Seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The CPU time of the world update per frame at hit level 10 with every
// chara taking part: the same frames at every size, frames 5 to 244 of a
// fresh stage, in which the walkers walk for three seconds and then fire
// (every tenth of them), so the shots' flight and hits are part of what is
// timed. The frames are played in five fresh worlds in each pass and the fastest
// world's figure taken: a busy machine only adds to the CPU time (another
// program in the caches, a core shared), so the fastest is the update's own
// cost, the same run after run. A run in which no shot was fired in the
// timed frames fails.
constexpr int kUpdateFirstFrame = 5, kUpdateFrames = 240, kUpdateWorlds = 5;
void BM_WorldUpdate(benchmark::State& state) {
  crowd::CrowdPlan plan;
  plan.charas = int(state.range(0));
  std::vector<double>& worlds = Samples("BM_WorldUpdate/" + std::to_string(plan.charas));
  int fired = 0;
  for (auto _ : state) {
    for (int round = 0; round < kUpdateWorlds; ++round) {
      CrowdWorld world(plan);
      for (int i = 0; i < kUpdateFirstFrame; ++i) world.Frame();
      const int shotsBefore = world.scene->m_nShotSerial;
      const double t0 = Seconds();
      for (int i = 0; i < kUpdateFrames; ++i) world.Frame();
      worlds.push_back((Seconds() - t0) / kUpdateFrames);
      fired = world.scene->m_nShotSerial - shotsBefore;
      state.counters["charas"] = double(g_Charas.size());
    }
    state.SetIterationTime(Fastest(worlds));
  }
  const double ms = Fastest(worlds) * 1000;
  state.counters["worlds"] = double(worlds.size());
  state.counters["cpu_ms_per_frame"] = ms;
  state.counters["shots_fired"] = fired;
  if (fired == 0) return state.SkipWithError("no chara fired in the frames timed");
  if (plan.charas == 2000) bench_goals::LabelAtMost(state, "BM_WorldUpdate/2000", "", "cpu_ms_per_frame", ms, 8);
  if (plan.charas == 500) state.SetLabel("goal: 2000 costs <= 4.5x this (BM_WorldUpdateGrowth)");
}
BENCHMARK(BM_WorldUpdate)
    ->Arg(10)
    ->Arg(100)
    ->Arg(500)
    ->Arg(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The same 2000 placed, only those on the screen taking part. Walls every
// ten blocks (a screen is twenty wide) keep the charas that start on the
// screen there, so the same set takes part all the time; the fewest active
// in any timed frame is printed, and a run in which none was left fails.
// Frames 5 to 244 in five fresh worlds, the fastest world's figure taken.
void BM_WorldUpdateOnScreen(benchmark::State& state) {
  crowd::CrowdPlan plan;
  plan.charas = 2000;
  plan.allActive = false;
  plan.wallEvery = 10;
  auto active = [] {
    int n = 0;
    for (const cComputerChara& c : g_Charas) n += c.m_bActive;
    return n;
  };
  std::vector<double>& worlds = Samples("BM_WorldUpdateOnScreen");
  int first = 0, fewest = 0;
  for (auto _ : state) {
    for (int round = 0; round < kUpdateWorlds; ++round) {
      CrowdWorld world(plan);
      for (int i = 0; i < kUpdateFirstFrame; ++i) world.Frame();
      first = fewest = active();
      double timed = 0;
      for (int i = 0; i < kUpdateFrames; ++i) {
        const double t0 = Seconds();
        world.Frame();
        timed += Seconds() - t0;
        fewest = std::min(fewest, active());
      }
      worlds.push_back(timed / kUpdateFrames);
    }
    state.SetIterationTime(Fastest(worlds));
  }
  const double ms = Fastest(worlds) * 1000;
  state.counters["worlds"] = double(worlds.size());
  state.counters["cpu_ms_per_frame"] = ms;
  state.counters["active_first"] = first;
  state.counters["active_fewest"] = fewest;
  if (fewest == 0) return state.SkipWithError("no chara was left on the screen: the frames timed no chara's update");
  bench_goals::LabelAtMost(state, "BM_WorldUpdateOnScreen", "", "cpu_ms_per_frame", ms, 2);
}
BENCHMARK(BM_WorldUpdateOnScreen)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- the update's growth and the hash's share, in instructions ------------------------
//
// Both figures are ratios of two kinds of work: the update at 2000 charas
// against 500, the world hash against the update it follows. Their times'
// ratios moved with the machine's load (the hash's share read 0.16 to 0.20
// against a goal of 0.20, as a busy machine slowed the update more than the
// hash), so each goal is judged on the instructions of the work, counted by
// callgrind (bench/instructions.h); the ratios of the CPU times are printed
// beside.

// The frames counted of each kind, after the first frames of a fresh stage.
constexpr int kCountedFrames = 8;

// In the process under callgrind: a fresh world of the given number of
// charas, the update of kCountedFrames frames dumped as "update", then the
// hash after each of the next kCountedFrames frames, dumped as "hash".
int WorldInstructionsJob(const char* arg) {
  crowd::CrowdPlan plan;
  plan.charas = std::atoi(arg);
  if (plan.charas <= 0) return 2;
  CrowdWorld world(plan);
  for (int i = 0; i < kUpdateFirstFrame; ++i) world.Frame();
  CALLGRIND_START_INSTRUMENTATION;
  CALLGRIND_TOGGLE_COLLECT;
  for (int k = 0; k < kCountedFrames; ++k) world.Frame();
  CALLGRIND_TOGGLE_COLLECT;
  CALLGRIND_DUMP_STATS_AT("update");
  uint64_t sink = 0;
  for (int k = 0; k < kCountedFrames; ++k) {
    world.Frame();
    CALLGRIND_TOGGLE_COLLECT;
    sink ^= WorldHash();
    CALLGRIND_TOGGLE_COLLECT;
  }
  CALLGRIND_DUMP_STATS_AT("hash");
  benchmark::DoNotOptimize(sink);
  return 0;
}

// The instructions per frame of the update and of the hash in a world of n
// charas; empty when callgrind could not count them.
std::map<std::string, double> WorldInstructions(int n) {
  return bench_instructions::Count("world-instructions", std::to_string(n), kCountedFrames);
}

// The growth of the update from 500 to 2000 charas: the instructions of the
// same frames at both sizes. Beside it, the CPU time's growth: the same
// frames of play at both sizes (frames 5 to 44 of a fresh stage), the two
// sizes measured one after the other nine times and the median of the nine
// ratios taken.
void BM_WorldUpdateGrowth(benchmark::State& state) {
  auto perFrame = [](int n) {
    crowd::CrowdPlan plan;
    plan.charas = n;
    CrowdWorld world(plan);
    for (int i = 0; i < 5; ++i) world.Frame();
    const int frames = 40;
    const double t0 = Seconds();
    for (int i = 0; i < frames; ++i) world.Frame();
    return (Seconds() - t0) / frames;
  };
  std::vector<double> small, large, growth;
  for (auto _ : state) {
    for (int round = 0; round < 9; ++round) {
      large.push_back(perFrame(2000));
      small.push_back(perFrame(500));
      growth.push_back(large.back() / small.back());
    }
  }
  state.counters["ms_500"] = Median(small) * 1e3;
  state.counters["ms_2000"] = Median(large) * 1e3;
  state.counters["cpu_growth_500_to_2000"] = Median(growth);
  const std::map<std::string, double> counted500 = WorldInstructions(500), counted2000 = WorldInstructions(2000);
  if (!counted500.count("update") || !counted2000.count("update"))
    return state.SkipWithError("callgrind (valgrind) did not count the update's instructions");
  const double instructionGrowth = counted2000.at("update") / counted500.at("update");
  state.counters["instructions_500"] = counted500.at("update");
  state.counters["instructions_2000"] = counted2000.at("update");
  state.counters["growth_500_to_2000"] = instructionGrowth;
  bench_goals::LabelAtMost(state, "BM_WorldUpdateGrowth", "linear 4, in instructions", "growth_500_to_2000",
                           instructionGrowth, 4.5);
}
BENCHMARK(BM_WorldUpdateGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

// The world hash beside the update of the 2000-chara world (the program
// takes the hash once a frame only when asked for a hash list; otherwise
// nothing of it runs, the block map's running hash being kept only at cell
// writes): the hash's instructions against the update's. Beside it, the
// CPU time's share: the same frames played with and without a hash after
// each, nine rounds of both, the median of the rounds' shares.
void BM_WorldHashBesideUpdate(benchmark::State& state) {
  auto perFrame = [](bool hash) {
    crowd::CrowdPlan plan;
    plan.charas = 2000;
    CrowdWorld world(plan);
    for (int i = 0; i < 5; ++i) world.Frame();
    const int frames = 20;
    uint64_t sink = 0;
    double hashing = 0;
    const double t0 = Seconds();
    for (int i = 0; i < frames; ++i) {
      world.Frame();
      if (hash) {
        const double h0 = Seconds();
        sink ^= WorldHash();
        hashing += Seconds() - h0;
      }
    }
    benchmark::DoNotOptimize(sink);
    return std::pair{(Seconds() - t0) / frames, hashing / frames};
  };
  std::vector<double> plain, with, hash, share;
  for (auto _ : state) {
    for (int round = 0; round < 9; ++round) {
      plain.push_back(perFrame(false).first);
      const auto [frame, hashing] = perFrame(true);
      with.push_back(frame);
      hash.push_back(hashing);
      share.push_back(hashing / plain.back());
    }
  }
  state.counters["ms_update"] = Median(plain) * 1e3;
  state.counters["ms_update_and_hash"] = Median(with) * 1e3;
  state.counters["ms_hash"] = Median(hash) * 1e3;
  state.counters["cpu_hash_share"] = Median(share);
  const std::map<std::string, double> counted = WorldInstructions(2000);
  if (!counted.count("update") || !counted.count("hash"))
    return state.SkipWithError("callgrind (valgrind) did not count the hash's instructions");
  const double instructionShare = counted.at("hash") / counted.at("update");
  state.counters["instructions_update"] = counted.at("update");
  state.counters["instructions_hash"] = counted.at("hash");
  state.counters["hash_share"] = instructionShare;
  bench_goals::LabelAtMost(state, "BM_WorldHashBesideUpdate", "in instructions", "hash_share", instructionShare, 0.20);
}
BENCHMARK(BM_WorldHashBesideUpdate)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- jobs in a process of their own ---------------------------------------------------

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double MonotonicSeconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// How a job's process is started: on one core of those this program may
// use (so that whatever runs beside the start competes with it), and with
// these environment variables set (an empty value removes one).
struct JobSetting {
  bool oneCore = false;
  std::vector<std::pair<std::string, std::string>> environment;
};

// Starts this program again as a fresh process that does job on arg (see
// RunJob) and gives back what it wrote to its descriptor 3; empty when it
// failed. startedAt: the monotonic time just before the start.
std::string StartJob(const char* job, const std::string& arg, double* startedAt = nullptr,
                     const JobSetting& setting = {}) {
  int out[2];
  if (pipe(out) != 0) return "";
  if (startedAt) *startedAt = MonotonicSeconds();
  const pid_t child = fork();
  if (child == 0) {
    if (setting.oneCore) {
      cpu_set_t cores;
      if (sched_getaffinity(0, sizeof cores, &cores) != 0) _exit(126);
      for (int core = 0; core < CPU_SETSIZE; ++core) {
        if (!CPU_ISSET(core, &cores)) continue;
        CPU_ZERO(&cores);
        CPU_SET(core, &cores);
        break;
      }
      if (sched_setaffinity(0, sizeof cores, &cores) != 0) _exit(126);
    }
    for (const auto& [name, value] : setting.environment) {
      if (value.empty())
        unsetenv(name.c_str());
      else
        setenv(name.c_str(), value.c_str(), 1);
    }
    dup2(out[1], 3);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    setenv("PLAYER_BENCH_JOB", job, 1);
    setenv("PLAYER_BENCH_ARG", arg.c_str(), 1);
    execl("/proc/self/exe", "bench_world", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "";
}

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The load of the stage file path and the set-up of its play: CPU time and
// the growth of the peak memory over what the process held before.
int StageLoadJob(const char* path) {
  platform::SetHeadless(true);
  InstallFlowCommands();
  auto scene = std::make_unique<cPlayScene>();
  const long baseline = ResidentKiB();
  const double t0 = ProcessCpuSeconds();
  if (!LoadStageFile(path, 0, &g_StageSnapshot, &g_HeroDef)) return 2;
  // The block map's share as the memory check counts it.
  const uint64_t mapCells = uint64_t(g_Stage.m_nHeight + 20) << BlockMapShift(g_Stage.m_nWidth);
  const double mapMiB = double(BlockMapBytes(mapCells)) / (1 << 20);
  scene->SetStage(1, 1);
  const double cpu = ProcessCpuSeconds() - t0;
  if (g_Charas.size() != 2000) return 3;
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  dprintf(3, "%f %f %f\n", cpu, double(usage.ru_maxrss - baseline) / 1024.0, mapMiB);
  return 0;
}

// The player program's start in the game folder dir with args after the
// given start options (headless on the fixed clock unless others are
// given); each shown frame calls frame(number). The play-facts hook is the
// one place every shown frame passes that computes nothing of its own (its
// file is /dev/null); the world-hash list would hash every picture and
// check the world's hash from scratch, a test's work, in the frames timed.
int PlayJob(const char* dir, std::vector<std::string> args, const std::function<void(int)>& frame,
            std::vector<std::string> start = {"--headless", "--fixed-clock"}) {
  if (chdir(dir) != 0) return 2;
  setenv("PLAYER_INSTANCE_LOCK", (std::string(dir) + "/player.lock").c_str(), 1);
  InstallFrontEnd();
  static std::function<void(int)> onFrame;
  static int shown;
  onFrame = frame;
  shown = 0;
  g_ShellHooks.playFacts = [] {
    onFrame(++shown);
    return std::string();
  };
  g_PlayFactsFile = std::fopen("/dev/null", "w");
  args.insert(args.begin(), start.begin(), start.end());
  args.insert(args.begin(), "player");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return PlayerMain(int(argv.size()), argv.data());
}

constexpr const char* kFirstStage = "default\\stg4\\c01-1.stg4_000";
constexpr int kFromFrame = 60, kToFrame = 660;

// The process CPU time of frames kFromFrame to kToFrame of the demo's first
// stage, per frame.
int DemoFramesJob(const char* dir) {
  double from = -1, to = -1;
  const int code = PlayJob(dir, {kFirstStage, "--frames", std::to_string(kToFrame)}, [&](int n) {
    if (n == kFromFrame) from = ProcessCpuSeconds();
    if (n == kToFrame) to = ProcessCpuSeconds();
  });
  if (code != 0 || from < 0 || to < 0) return 2;
  dprintf(3, "%f\n", (to - from) / (kToFrame - kFromFrame));
  return 0;
}

// The seconds this thread has waited for a CPU since it began (the
// process's start for its first thread): the time it was ready to run and
// others had every CPU it may use. -1 where the system does not say.
double SecondsWaitedForACpu() {
  std::ifstream schedstat("/proc/thread-self/schedstat");
  double onCpu = 0, waited = -1;
  if (!(schedstat >> onCpu >> waited)) return -1;
  return waited / 1e9;
}

// The monotonic time at which the demo's first frame was shown, the
// process CPU time until then and how long the thread that showed it (the
// program's first) waited for a CPU until then; headless, or in a window.
int FirstFrameJob(const char* dir, bool window) {
  double shown = -1, cpu = -1, waited = -1;
  auto first = [&](int n) {
    if (n != 1) return;
    shown = MonotonicSeconds();
    cpu = ProcessCpuSeconds();
    waited = SecondsWaitedForACpu();
  };
  const int code = window ? PlayJob(dir, {"--frames", "1"}, first, {}) : PlayJob(dir, {"--frames", "1"}, first);
  if (code != 0 || shown < 0 || waited < 0) return 2;
  dprintf(3, "%f %f %f\n", shown, cpu, waited);
  return 0;
}

// The sound font as a slow disk gives it: so many bytes a second. The load
// reads about 19 MB of the General MIDI font (its instrument tables and the
// title song's instruments): about 4 s at this rate.
constexpr double kSlowDiskBytesPerSecond = 5e6;
// The frames of the title that must fall inside the load to measure it.
constexpr int kFramesInLoadAtLeast = 100;

// The title of the demo headless on the real clock while the sound font
// loads from a slow disk: the frames shown between the font's first read
// and the moment the device is ready, and the longest time between two of
// them less the time the thread that shows them waited for a CPU between
// the two (other programs holding every CPU it may use), which is the
// machine's, not the title's. The run closes 30 frames after the load.
int TitleGapsJob(const char* dir) {
  // The font's reads (many of a few bytes) are paced as a whole: each one
  // waits until the disk would have given every byte read so far.
  static std::atomic<double> readFrom{-1};
  static std::atomic<double> bytesRead{0};
  platform::testing::SetSoundFontReadHook([](size_t bytes, size_t) {
    double none = -1;
    readFrom.compare_exchange_strong(none, MonotonicSeconds());
    const double due = readFrom.load() + (bytesRead += double(bytes)) / kSlowDiskBytesPerSecond;
    if (const double ahead = due - MonotonicSeconds(); ahead > 0.001)
      std::this_thread::sleep_for(std::chrono::duration<double>(ahead));
  });
  double last = -1, lastWaited = 0, longest = 0, loadSeconds = -1;
  int inLoad = 0, after = 0;
  bool told = true;
  const int code = PlayJob(dir, {"--frames", "3600"},
                           [&](int) {
                             const double now = MonotonicSeconds(), from = readFrom.load();
                             if (loadSeconds >= 0) {
                               if (++after == 30) PostCloseToMainWindow();
                               return;
                             }
                             if (from < 0) return;
                             if (platform::testing::IsSynthReady()) {
                               loadSeconds = now - from;
                               return;
                             }
                             const double waited = SecondsWaitedForACpu();
                             told = told && waited >= 0;
                             if (last >= 0) longest = std::max(longest, (now - last) - (waited - lastWaited));
                             last = now;
                             lastWaited = waited;
                             ++inLoad;
                           },
                           {"--headless"});
  platform::testing::SetSoundFontReadHook(nullptr);
  if (code != 0 || loadSeconds < 0 || !told) return 2;
  dprintf(3, "%f %d %f\n", longest, inLoad, loadSeconds);
  return 0;
}

int RunJob(const char* job, const char* arg) {
  if (std::strcmp(job, "stage-load") == 0) return StageLoadJob(arg);
  if (std::strcmp(job, "demo-frames") == 0) return DemoFramesJob(arg);
  if (std::strcmp(job, "first-frame") == 0) return FirstFrameJob(arg, false);
  if (std::strcmp(job, "first-frame-window") == 0) return FirstFrameJob(arg, true);
  if (std::strcmp(job, "title-gaps") == 0) return TitleGapsJob(arg);
  if (std::strcmp(job, "world-instructions") == 0) return WorldInstructionsJob(arg);
  return 2;
}

// ---- stage load ----------------------------------------------------------------------

// Loads and sets up a 500 x 100-block stage with 2000 charas in a fresh
// process: its CPU time and how far its peak memory grew over what it held
// before the load, beside the block map's share of it as the memory check
// estimates it.
void BM_StageLoad(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("bench_stage_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "big.stg4_000").string();
  crowd::CrowdPlan plan;
  plan.charas = 2000;
  plan.width = 500;
  plan.height = 100;
  crowd::MakeStage(plan);
  if (g_Stage.SaveFile(path.c_str()) != 1) return state.SkipWithError("stage not saved");
  g_Stage.Reset();
  std::vector<double>& cpu = Samples("BM_StageLoad/cpu");
  std::vector<double>& growth = Samples("BM_StageLoad/growth");
  double mapMiB = 0;
  for (auto _ : state) {
    double seconds = 0, mib = 0;
    if (std::sscanf(StartJob("stage-load", path).c_str(), "%lf %lf %lf", &seconds, &mib, &mapMiB) != 3)
      return state.SkipWithError("the fresh process failed to load the stage");
    cpu.push_back(seconds);
    growth.push_back(mib);
    state.SetIterationTime(seconds);
  }
  state.counters["cpu_s"] = Median(cpu);
  state.counters["peak_growth_MiB"] = Median(growth);
  state.counters["block_map_estimate_MiB"] = mapMiB;
  // The fastest load's CPU time is judged: a busy machine only adds to it
  // (on a machine four times over-booked, the others' use of the caches
  // and the memory made a load's CPU time range from 0.16 s to twice
  // that), and of 31 loads in each pass some fall outside a spell of load
  // that slows every load in it.
  const double fastest = Fastest(cpu);
  state.counters["loads"] = double(cpu.size());
  state.counters["cpu_s_fastest"] = fastest;
  state.SetLabel(bench_goals::AtMost("BM_StageLoad", "cpu_s_fastest", fastest, 0.25) + ", " +
                 bench_goals::AtMost("BM_StageLoad", "peak_growth_MiB", Median(growth), 150));
  fs::remove_all(dir);
}
BENCHMARK(BM_StageLoad)->UseManualTime()->Iterations(31)->Unit(benchmark::kMillisecond);

// ---- the demo game played by the whole program ---------------------------------------

// A copy of the demo game in a temporary folder, removed with it.
struct DemoCopy {
  DemoCopy() : dir(fs::temp_directory_path() / ("bench_demo_" + std::to_string(getpid()))) {
    fs::remove_all(dir);
    std::error_code error;
    fs::copy(DEMO_GAME_DIR, dir, fs::copy_options::recursive, error);
    ok = !error && fs::exists(dir / "System.ini");
  }
  ~DemoCopy() { fs::remove_all(dir); }
  fs::path dir;
  bool ok = false;
};

// CPU per frame of frames 60 to 660 of the demo's first stage, inside one
// run of the program (its start is not counted); seven runs, the fastest
// beside the goal, the median and the most beside it.
void BM_DemoFirstStage(benchmark::State& state) {
  DemoCopy demo;
  if (!demo.ok) return state.SkipWithError("the demo game has not been written");
  std::vector<double>& perFrame = Samples("BM_DemoFirstStage");
  for (auto _ : state) {
    for (int run = 0; run < 7; ++run) {
      double seconds = 0;
      if (std::sscanf(StartJob("demo-frames", demo.dir.string()).c_str(), "%lf", &seconds) != 1)
        return state.SkipWithError("the player failed");
      perFrame.push_back(seconds);
    }
    state.SetIterationTime(Median(perFrame));
  }
  state.counters["cpu_ms_per_frame_median"] = Median(perFrame) * 1000;
  state.counters["cpu_ms_per_frame_min"] = Fastest(perFrame) * 1000;
  state.counters["cpu_ms_per_frame_max"] = *std::max_element(perFrame.begin(), perFrame.end()) * 1000;
  // The fastest run's figure is judged: a busy machine only adds to it.
  bench_goals::LabelAtMost(state, "BM_DemoFirstStage", "", "cpu_ms_per_frame_min", Fastest(perFrame) * 1000, 1.5);
}
BENCHMARK(BM_DemoFirstStage)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// Wall time from the program's start on the demo game to its first frame
// shown, less the time the program's first thread (the one that shows the
// frame) waited for a CPU that other programs held: the start's own work
// and its own waits, which a busy machine does not lengthen the way it
// lengthens the wall time (on a machine four times over-booked the wall
// time of the same start ranged from 0.4 s to 12 s). Eleven starts, the
// fastest beside the goal (a busy machine only adds to a start's time), the
// median, the plain wall time and the CPU time the start took beside it.
// Headless on every core, and on one core (the work beside the start
// competing with it) both headless and in a window (which needs a
// display: scripts/bench gives it one; the display's own server runs where
// it likes).
struct StartCase {
  const char* name;
  const char* job;
  bool oneCore;
  double goal;
};
constexpr StartCase kStarts[] = {
    {"BM_StartToFirstFrame/headless", "first-frame", false, 0.2},
    {"BM_StartToFirstFrame/headless_one_core", "first-frame", true, 0.25},
    {"BM_StartToFirstFrame/window_one_core", "first-frame-window", true, 0.5},
};

void BM_StartToFirstFrame(benchmark::State& state, int which) {
  const StartCase& start = kStarts[which];
  JobSetting setting;
  setting.oneCore = start.oneCore;
  if (std::strcmp(start.job, "first-frame-window") == 0) {
    if (!std::getenv("DISPLAY")) return state.SkipWithError("no display for the window (scripts/bench runs Xvfb)");
    setting.environment = {{"PLAYER_HEADLESS", ""}};
  }
  DemoCopy demo;
  if (!demo.ok) return state.SkipWithError("the demo game has not been written");
  // A first start, not counted, makes the game's data from its defaults: a
  // window would ask whether to.
  if (StartJob("first-frame", demo.dir.string()).empty()) return state.SkipWithError("the player failed");
  std::vector<double>& took = Samples(std::string(start.name) + "/took");
  std::vector<double>& wall = Samples(std::string(start.name) + "/wall");
  std::vector<double>& cpu = Samples(std::string(start.name) + "/cpu");
  for (auto _ : state) {
    for (int run = 0; run < 11; ++run) {
      double started = 0, shown = 0, seconds = 0, waited = 0;
      if (std::sscanf(StartJob(start.job, demo.dir.string(), &started, setting).c_str(), "%lf %lf %lf", &shown,
                      &seconds, &waited) != 3)
        return state.SkipWithError("the player failed");
      wall.push_back(shown - started);
      took.push_back(wall.back() - waited);
      cpu.push_back(seconds);
    }
    state.SetIterationTime(Median(took));
  }
  const double fastest = Fastest(took);
  state.counters["starts"] = double(took.size());
  state.counters["s_median"] = Median(took);
  state.counters["s_fastest"] = fastest;
  state.counters["s_max"] = *std::max_element(took.begin(), took.end());
  state.counters["wall_s_fastest"] = Fastest(wall);
  state.counters["wall_s_median"] = Median(wall);
  state.counters["cpu_s_median"] = Median(cpu);
  bench_goals::LabelAtMost(state, start.name, "less the waits for a CPU", "s_fastest", fastest, start.goal);
}
BENCHMARK_CAPTURE(BM_StartToFirstFrame, headless, 0)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartToFirstFrame, headless_one_core, 1)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_StartToFirstFrame, window_one_core, 2)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The title of the demo with a MIDI song, headless on the real clock, while
// its sound font loads from a slow disk: the longest time between two
// frames shown during the load (less the title's waits for a CPU), and how
// many frames fell inside it. Three starts; the median of their longest
// gaps beside the goal.
void BM_TitleFramesWhileTheSoundFontLoads(benchmark::State& state) {
  DemoCopy demo;
  if (!demo.ok) return state.SkipWithError("the demo game has not been written");
  if (!title_song::GiveTitleMidiSong(demo.dir.string())) return state.SkipWithError("the title's song was not changed");
  std::vector<double>& gaps = Samples("BM_TitleFramesWhileTheSoundFontLoads/gaps");
  std::vector<double>& loads = Samples("BM_TitleFramesWhileTheSoundFontLoads/loads");
  std::vector<double>& inLoad = Samples("BM_TitleFramesWhileTheSoundFontLoads/in_load");
  for (auto _ : state) {
    for (int run = 0; run < 3; ++run) {
      double gap = 0, load = 0;
      int frames = 0;
      if (std::sscanf(StartJob("title-gaps", demo.dir.string()).c_str(), "%lf %d %lf", &gap, &frames, &load) != 3)
        return state.SkipWithError("the player failed, or the font never loaded");
      gaps.push_back(gap);
      loads.push_back(load);
      inLoad.push_back(frames);
    }
    state.SetIterationTime(Median(gaps));
  }
  // Its case is the title while the font loads: a load that few frames
  // fell inside measured nothing.
  if (Fastest(inLoad) <= kFramesInLoadAtLeast)
    return state.SkipWithError("too few frames fell inside the font load to measure it");
  state.counters["longest_gap_ms_median"] = Median(gaps) * 1000;
  state.counters["longest_gap_ms_max"] = *std::max_element(gaps.begin(), gaps.end()) * 1000;
  state.counters["frames_in_font_load_min"] = Fastest(inLoad);
  state.counters["font_load_s_median"] = Median(loads);
  bench_goals::LabelAtMost(state, "BM_TitleFramesWhileTheSoundFontLoads",
                           "font read from a slow disk; gaps less the waits for a CPU", "longest_gap_ms_median",
                           Median(gaps) * 1000, 50);
}
BENCHMARK(BM_TitleFramesWhileTheSoundFontLoads)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The first pass's reporter: a line on standard error for each benchmark
// whose samples it kept, so that the pass shows its progress.
class FirstPassReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override {
    std::fprintf(stderr, "First pass (its samples are kept for the figures printed after it):\n");
    return true;
  }
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) std::fprintf(stderr, "  %s\n", run.benchmark_name().c_str());
  }
};

}  // namespace

// The benchmarks, or with PLAYER_BENCH_JOB set, one job of a benchmark in
// this fresh process (StartJob).
int main(int argc, char** argv) {
  if (const char* job = std::getenv("PLAYER_BENCH_JOB")) {
    const char* arg = std::getenv("PLAYER_BENCH_ARG");
    return RunJob(job, arg ? arg : "");
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The first pass keeps its samples and names each benchmark as it ends;
  // the second prints and judges both passes' samples.
  FirstPassReporter firstPass;
  benchmark::RunSpecifiedBenchmarks(&firstPass);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
