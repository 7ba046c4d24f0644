// libFuzzer target for the stage, common palette and world map readers: the
// first byte of an input picks the reader (0 stage, 1 palette, 2 world map),
// the rest is the file. A load must never crash or read past the end; a load
// that fails must leave the record as it was, and one that succeeds must save
// and load again to the same bytes. The target writes its own seeds (the
// files of a small stage, palette and map saved by the classes themselves).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "records/record.h"
#include "records/stage/palette.h"
#include "records/stage/stage.h"
#include "records/world_map.h"

#include "fuzz/record_fuzz.h"

namespace {

using record_fuzz::WriteSeed;

void WriteSeeds(const std::string& folder) {
  cStageData stage;
  stage.m_nWidth = 30;
  stage.m_nHeight = 20;
  stage.m_PaletteCharas.resize(3);
  stage.m_PaletteCharas[2].m_Flows.resize(1);
  stage.m_PaletteCharas[2].m_Flows[0].m_cTrigger = 1;
  stage.m_PaletteItems[1].m_Commands.resize(1);
  stage.m_PlacedBlocks.resize(2);
  stage.m_PlacedBlocks[1].m_Conds.resize(1);
  stage.m_PlacedCharas.resize(1);
  stage.m_PlacedItems.resize(1);
  stage.m_Strings.resize(2);
  WriteSeed(folder, "stage", 0, stage);
  cPalette palette;
  palette.m_Blocks.resize(3);
  palette.m_Charas[0].m_Conds.resize(1);
  WriteSeed(folder, "palette", 1, palette);
  cWorldMap map;
  map.m_TileKinds.resize(2);
  map.m_Objects.resize(1);
  map.SetSize(3, 2);
  WriteSeed(folder, "worldmap", 2, map);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  record_fuzz::StartWithSeeds("/tmp/stage-fuzz-XXXXXX", WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return record_fuzz::CheckPickedLoadFile<cStageData, cPalette, cWorldMap>(data, size);
}
