// The cost of reading a large stage: 500 x 100 placed blocks, 500 placed
// charas with flows of commands, a palette of 100 entries per list, read
// through the whole loading road (trailer check, the loader thread, the hero
// check, the snapshot) and, for comparison, by the record reader alone.
// Prints the time per load and the process's peak memory.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "records/stage/stage.h"
#include "records/stage/stage_load.h"

namespace {

constexpr const char* kStagePath = "bench.stg4";

// The temporary folder the stage is written in, removed as the program ends.
struct BenchFolder {
  ~BenchFolder() {
    if (path.empty()) return;
    std::error_code error;
    std::filesystem::current_path(std::filesystem::temp_directory_path(), error);
    std::filesystem::remove_all(path, error);
  }
  std::string path;
};

void WriteLargeStage() {
  static BenchFolder folder;
  if (!folder.path.empty()) return;
  std::string name = (std::filesystem::temp_directory_path() / "records-bench-XXXXXX").string();
  if (!mkdtemp(name.data()) || chdir(name.c_str()) != 0) std::abort();
  folder.path = name;
  cStageData stage;
  stage.m_nWidth = 500;
  stage.m_nHeight = 100;
  stage.m_PaletteBlocks.resize(100);
  stage.m_PaletteCharas.resize(100);
  stage.m_PaletteItems.resize(100);
  stage.m_PlacedBlocks.resize(500 * 100);
  for (int i = 0; i < 500 * 100; ++i) {
    cBlockDef& b = stage.m_PlacedBlocks[i];
    b.m_X = static_cast<int16_t>(i % 500);
    b.m_Y = static_cast<int16_t>(i / 500);
    b.m_GraphicNumber = static_cast<int16_t>(1 + i % 50);
  }
  cCharaDef chara;
  chara.m_GraphicNumber = 5;
  chara.m_Flows.resize(4);
  for (cFlow& flow : chara.m_Flows) {
    flow.m_cTrigger = 1;
    flow.m_vCond.resize(2);
    flow.m_vItem.resize(6);
    for (cFlowItem& item : flow.m_vItem) item.m_cKind = 1;
  }
  stage.m_PlacedCharas.assign(500, chara);
  stage.m_PlacedCharas[0].m_Operator = 0;
  stage.m_PlacedItems.resize(500);
  stage.m_Strings.resize(1000);
  if (!stage.SaveFile(kStagePath)) std::abort();
}

void ReportPeakMemory(benchmark::State& state) {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_LoadStageFile(benchmark::State& state) {
  WriteLargeStage();
  for (auto _ : state) {
    if (!LoadStageFile(kStagePath, 0, &g_StageSnapshot, &g_HeroDef)) state.SkipWithError("load failed");
  }
  state.counters["blocks"] = static_cast<double>(g_Stage.m_PlacedBlocks.size());
  state.counters["charas"] = static_cast<double>(g_Stage.m_PlacedCharas.size());
  ReportPeakMemory(state);
}
BENCHMARK(BM_LoadStageFile)->Unit(benchmark::kMillisecond);

void BM_StageRecordRead(benchmark::State& state) {
  WriteLargeStage();
  for (auto _ : state) {
    cStageData stage;
    if (!stage.LoadFile(kStagePath)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(stage.m_PlacedBlocks.data());
  }
  ReportPeakMemory(state);
}
BENCHMARK(BM_StageRecordRead)->Unit(benchmark::kMillisecond);

}  // namespace
