// libFuzzer target for the readers of the player's own files: the first byte
// of an input picks the reader (0 play progress, 1 ranking, 2 options), the
// rest is the file. A load must never crash, read past the end or allocate
// from a count the file cannot hold; a load that fails must leave the record
// as it was, and one that succeeds must save and load again to the same
// bytes. Built and run by run_player_files_fuzz.sh, which first has the
// target write its seeds (files saved by the classes themselves).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/option_data.h"
#include "frontend/ranking.h"
#include "frontend/save_data.h"
#include "records/record.h"
#include "records/fuzz/record_fuzz.h"
#include "records/system_data.h"

namespace {

using record_fuzz::WriteSeed;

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
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_SystemData.m_nStageCount = 2;
  record_fuzz::StartWithSeeds("PLAYER_FILES_FUZZ_SEEDS", "/tmp/player-files-fuzz-XXXXXX", WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return record_fuzz::CheckPickedLoadFile<cSaveData, cRanking, cOptionData>(data, size);
}
