// libFuzzer target for the readers of the player's own files: the first byte
// of an input picks the reader (modulo 4: 0 play progress, 1 ranking, 2
// options, 3 replay), the rest is the file. A load must never crash, read past the end or allocate
// from a count the file cannot hold; a load that fails must leave the record
// as it was, and one that succeeds must save and load again to the same
// bytes. The target writes its own seeds (files saved by the classes
// themselves).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "playerdata/option_data.h"
#include "playerdata/ranking.h"
#include "playerdata/replay.h"
#include "playerdata/save_data.h"
#include "records/record.h"
#include "records/stage/stage.h"
#include "records/system_data.h"

#include "fuzz/record_fuzz.h"

namespace {

using record_fuzz::ReadAll;
using record_fuzz::WriteSeed;

// A replay file is read into four records at once, so it has a check of its
// own with the same rules as the others.
// The stage's load-time copy is the stage as a load leaves it (normalized).
int SaveReplayTo(cReplay& replay, cStageData& stage, cSaveData& progress, const char* path) {
  stage.Normalize();
  cStageData snapshot = stage;
  return SaveReplayFile(replay, path, stage, snapshot, progress);
}

void CheckReplayFile() {
  cReplay replay;
  cStageData stage, snapshot;
  cSaveData progress;
  if (!SaveReplayTo(replay, stage, progress, "before.dat")) std::abort();
  if (!LoadReplayFile(replay, "input.dat", stage, snapshot, progress)) {
    if (!SaveReplayTo(replay, stage, progress, "after.dat")) std::abort();
    if (ReadAll("before.dat") != ReadAll("after.dat")) std::abort();
    return;
  }
  if (!SaveReplayFile(replay, "first.dat", stage, snapshot, progress)) std::abort();
  cReplay replayAgain;
  cStageData stageAgain, snapshotAgain;
  cSaveData progressAgain;
  if (!LoadReplayFile(replayAgain, "first.dat", stageAgain, snapshotAgain, progressAgain)) std::abort();
  if (!SaveReplayFile(replayAgain, "second.dat", stageAgain, snapshotAgain, progressAgain)) std::abort();
  if (ReadAll("first.dat") != ReadAll("second.dat")) std::abort();
}

void WriteReplaySeed(const std::string& folder) {
  cStageData stage;
  stage.m_PlacedCharas.resize(1);
  stage.m_PlacedCharas[0].m_Operator = 0;
  stage.m_PlacedCharas[0].m_GraphicNumber = 1;
  cReplay replay;
  for (int i = 0; i < 5; ++i) replay.Record(static_cast<int16_t>(i / 2), static_cast<int16_t>(i % 2));
  cSaveData progress;
  progress.ResetProgress(2);
  progress.m_Flags.resize(4);
  progress.m_Vars.resize(4);
  if (!SaveReplayTo(replay, stage, progress, "seed.tmp")) std::abort();
  record_fuzz::WriteFile(folder + "/replay", std::string(1, 3) + ReadAll("seed.tmp"));
}

void WriteSeeds(const std::string& folder) {
  cSaveData progress;
  progress.ResetProgress(2);
  progress.SetStageFile("data\\stg4\\c01-1.stg4", 1, 2, 3);
  progress.m_CharaStatus[0].m_Def.m_Flows.resize(1);
  progress.m_CharaStatus[0].m_Def.m_Flows[0].m_cTrigger = 1;
  progress.AddBestScore("a.", "a.", 0, 0, 0, 10);
  progress.m_Flags.resize(4);  // short lists keep the seed small
  progress.m_Vars.resize(4);
  WriteSeed(folder, "progress", 0, progress);
  cRanking ranking;
  ranking.m_Tables[0].Insert("abc", 5);
  WriteSeed(folder, "ranking", 1, ranking);
  cOptionData options;
  WriteSeed(folder, "options", 2, options);
  WriteReplaySeed(folder);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_SystemData.m_nStageCount = 2;
  record_fuzz::StartWithSeeds("/tmp/player-files-fuzz-XXXXXX", WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0 && data[0] % 4 == 3) {
    if (record_fuzz::WriteInput(data, size)) CheckReplayFile();
    return 0;
  }
  return record_fuzz::CheckPickedLoadFile<cSaveData, cRanking, cOptionData>(data, size);
}
