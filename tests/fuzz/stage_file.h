#pragma once
// What the stage-file targets share: a main window and message queue for
// the load to serve, seeds of whole stage files, and the load of the input
// by the road play takes, with its checks.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/globals.h"
#include "foundation/msgbox.h"
#include "platform/backend.h"
#include "platform/messages.h"
#include "platform/msgbox.h"
#include "records/database.h"
#include "records/stage/palette.h"
#include "records/stage/stage.h"
#include "records/stage/stage_load.h"
#include "records/system_data.h"

#include "fuzz/record_fuzz.h"

namespace stage_file {

inline void Check(bool ok) {
  if (!ok) std::abort();
}

// Stages with a hero: a small one with a flow and blocks, one with
// computer charas, items and a palette block, one of version 173 (no
// trailer test), and one declaring more blocks than a stage may hold.
inline void WriteSeeds(const std::string& folder) {
  cStageData stage;
  stage.m_nWidth = 30;
  stage.m_nHeight = 20;
  stage.m_PlacedCharas.resize(2);
  stage.m_PlacedCharas[0].m_Operator = 0;
  stage.m_PlacedCharas[0].m_GraphicNumber = 1;
  stage.m_PlacedCharas[0].m_MaxHP = 3;
  stage.m_PlacedCharas[1].m_Operator = 1;
  stage.m_PlacedCharas[1].m_Flows.resize(1);
  stage.m_PlacedCharas[1].m_Flows[0].m_cTrigger = 1;
  stage.m_PlacedBlocks.resize(3);
  if (stage.SaveFile("seed.stg4") != 1) std::abort();
  record_fuzz::WriteFile(folder + "/small", record_fuzz::ReadAll("seed.stg4"));
  stage.m_PlacedCharas.resize(5);
  for (int i = 2; i < 5; ++i) stage.m_PlacedCharas[i].m_Operator = 1;
  stage.m_PlacedItems.resize(2);
  stage.m_PaletteBlocks.resize(2);
  stage.m_PaletteItems[1].m_Commands.resize(1);
  if (stage.SaveFile("seed.stg4") != 1) std::abort();
  record_fuzz::WriteFile(folder + "/crowd", record_fuzz::ReadAll("seed.stg4"));
  g_nDataVersion = 173;
  if (stage.SaveFile("seed.stg4") != 1) std::abort();
  g_nDataVersion = kDataVersion;
  record_fuzz::WriteFile(folder + "/old173", record_fuzz::ReadAll("seed.stg4"));
  // A stage that declares far more blocks than a stage may hold (80 x
  // 1048576): refused before its block map is made.
  stage.m_nWidth = 80;
  stage.m_nHeight = 1048576;
  if (stage.SaveFile("seed.stg4") != 1) std::abort();
  record_fuzz::WriteFile(folder + "/huge", record_fuzz::ReadAll("seed.stg4"));
}

// The main window the load asks to close and the queue it serves; message
// boxes are answered at once.
inline void Start() {
  platform::SetHeadless(true);
  platform::EnsureMessageQueue();
  g_hWnd =
      platform::CreateWindowObject([](platform::WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
  SetFullScreenBox([](const std::string&, const std::string&, unsigned, int& result) {
    result = 1;
    return true;
  });
}

// Serves and forgets what the load left: messages and shown boxes.
inline void Drain() {
  platform::Message msg;
  while (platform::PeekMessage(msg, true)) platform::DispatchMessage(msg);
  platform::TakeShownBoxes();
}

// Loads the input (written as "input.stg4") as play loads a stage file,
// from fresh globals. 1 when g_Stage holds it; then the stage has a hero,
// hero is its placed definition and snapshot holds no definitions.
inline int LoadInput(const uint8_t* data, size_t size, cStageData& snapshot, cCharaDef& hero) {
  g_nDataVersion = kDataVersion;
  g_Stage.Reset();
  g_CommonPalette = cPalette();
  g_Database.ResetToDefaults();
  record_fuzz::WriteFile("input.stg4", std::string(reinterpret_cast<const char*>(data), size));
  const int loaded = LoadStageFile("input.stg4", 0, &snapshot, &hero);
  Drain();
  Check(loaded == 0 || loaded == 1);
  if (loaded) {
    Check(g_Stage.HasHero() == 1);
    Check(StageCellsInRange(g_Stage.m_nWidth, g_Stage.m_nHeight) == 1);
    Check(snapshot.m_PlacedCharas.empty() && snapshot.m_PlacedBlocks.empty() && snapshot.m_PaletteCharas.empty());
  }
  return loaded;
}

}  // namespace stage_file
