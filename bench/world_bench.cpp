// Costs of play at scale: the world update of a generated stage with many
// charas, the load of a large stage (CPU time and peak memory), and the
// demo game's first stage played by the whole program. Every figure is
// printed next to its goal.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>

#include "behaviour/flow_cmds.h"
#include "platform/backend.h"
#include "records/stage/stage_load.h"
#include "tests/world/crowd_stage.h"
#include "world/play_scene.h"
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

// World update per frame at hit level 10 with every chara taking part.
void BM_WorldUpdate(benchmark::State& state) {
  crowd::CrowdPlan plan;
  plan.charas = int(state.range(0));
  CrowdWorld world(plan);
  for (int i = 0; i < 5; ++i) world.Frame();
  for (auto _ : state) world.Frame();
  state.counters["charas"] = double(g_Charas.size());
  state.counters["shots_fired"] = world.scene->m_nShotSerial;
  if (plan.charas == 2000) state.SetLabel("goal: <= 8 ms per frame");
  if (plan.charas == 500) state.SetLabel("goal: 2000 costs <= 4.5x this");
}
BENCHMARK(BM_WorldUpdate)->Arg(10)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// The same 2000 placed, only those on the screen taking part.
void BM_WorldUpdateOnScreen(benchmark::State& state) {
  crowd::CrowdPlan plan;
  plan.charas = 2000;
  plan.allActive = false;
  CrowdWorld world(plan);
  for (int i = 0; i < 5; ++i) world.Frame();
  int active = 0;
  for (auto _ : state) world.Frame();
  for (const cComputerChara& c : g_Charas) active += c.m_bActive;
  state.counters["active"] = active;
  state.SetLabel("goal: <= 2 ms per frame");
}
BENCHMARK(BM_WorldUpdateOnScreen)->Unit(benchmark::kMillisecond);

// CPU time of this thread: a busy machine changes it less than wall time.
double Seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The growth of the update from 500 to 2000 charas, measured in one run: the
// same frames of play at both sizes (frames 5 to 44 of a fresh stage), each
// size measured nine times in turn and its fastest taken, so that another
// program's burst on the machine does not count as growth.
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
  double small = 1e9, large = 1e9;
  for (auto _ : state) {
    for (int round = 0; round < 9; ++round) {
      large = std::min(large, perFrame(2000));
      small = std::min(small, perFrame(500));
    }
  }
  state.counters["ms_500"] = small * 1e3;
  state.counters["ms_2000"] = large * 1e3;
  state.counters["growth_500_to_2000"] = large / small;
  state.SetLabel("goal: <= 4.5 (linear 4)");
}
BENCHMARK(BM_WorldUpdateGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);

// The world hash beside the update of the 2000-chara world: the same frames
// played with and without a hash after each (the program takes the hash
// once a frame only when asked for a hash list; otherwise nothing of it
// runs, the block map's running hash being kept only at cell writes), each
// measured nine times in turn and its fastest taken.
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
  double plain = 1e9, with = 1e9, hash = 1e9;
  for (auto _ : state) {
    for (int round = 0; round < 9; ++round) {
      plain = std::min(plain, perFrame(false).first);
      const auto [frame, hashing] = perFrame(true);
      with = std::min(with, frame);
      hash = std::min(hash, hashing);
    }
  }
  state.counters["ms_update"] = plain * 1e3;
  state.counters["ms_update_and_hash"] = with * 1e3;
  state.counters["ms_hash"] = hash * 1e3;
  state.counters["hash_share"] = hash / plain;
  state.SetLabel("goal: hash_share <= 0.20");
}
BENCHMARK(BM_WorldHashBesideUpdate)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- stage load ----------------------------------------------------------------------

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Loads and sets up a 500 x 100-block stage with 2000 charas in a child
// process: its CPU time and its peak memory above what it started with.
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
  double cpu = 0, peakMiB = 0;
  for (auto _ : state) {
    const long before = ResidentKiB();
    const pid_t child = fork();
    if (child == 0) {
      platform::SetHeadless(true);
      InstallFlowCommands();
      auto scene = std::make_unique<cPlayScene>();
      if (!LoadStageFile(path.c_str(), 0, &g_StageSnapshot, &g_HeroDef)) _exit(2);
      scene->SetStage(1, 1);
      _exit(g_Charas.size() == 2000 ? 0 : 3);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return state.SkipWithError("the child failed to load");
    const double seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    cpu += seconds;
    peakMiB = double(usage.ru_maxrss - before) / 1024.0;
    state.SetIterationTime(seconds);
  }
  state.counters["cpu_s"] = cpu / double(state.iterations());
  state.counters["peak_MiB"] = peakMiB;
  state.SetLabel("goal: <= 0.25 s CPU, <= 150 MiB");
  fs::remove_all(dir);
}
BENCHMARK(BM_StageLoad)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- the demo's first stage ------------------------------------------------------------

// CPU time of the player program playing the demo's first stage for frames
// frames, headless on the fixed clock, in the copied game folder dir.
double PlayerCpu(const fs::path& dir, int frames) {
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(2);
    setenv("PLAYER_INSTANCE_LOCK", (dir / "player.lock").c_str(), 1);
    setenv("PLAYER_HEADLESS", "1", 1);
    const std::string n = std::to_string(frames);
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execl(PLAYER_PROGRAM, "player", "default\\stg4\\c01-1.stg4_000", "--headless", "--fixed-clock", "--frames",
          n.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  if (!WIFEXITED(status)) return -1;
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_DemoFirstStage(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("bench_demo_" + std::to_string(getpid()));
  fs::remove_all(dir);
  std::error_code error;
  fs::copy(DEMO_GAME_DIR, dir, fs::copy_options::recursive, error);
  if (error || !fs::exists(dir / "System.ini")) return state.SkipWithError("the demo game has not been written");
  const int shortRun = 60, longRun = 660;
  double perFrame = 0;
  for (auto _ : state) {
    const double a = PlayerCpu(dir, shortRun), b = PlayerCpu(dir, longRun);
    if (a < 0 || b < 0) return state.SkipWithError("the player failed");
    perFrame = (b - a) / (longRun - shortRun);
    state.SetIterationTime(perFrame);
  }
  state.counters["cpu_ms_per_frame"] = perFrame * 1000;
  state.SetLabel("goal: <= 1.5 ms CPU per frame");
  fs::remove_all(dir);
}
BENCHMARK(BM_DemoFirstStage)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
