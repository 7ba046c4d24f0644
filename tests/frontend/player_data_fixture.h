#pragma once
#include <string>

#include "playerdata/option_data.h"
#include "playerdata/player_files.h"
#include "playerdata/ranking.h"
#include "playerdata/save_data.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "records/stage_fixture.h"
#include "records/world_map.h"

// The local time of the tests' saves: 2017/01/30 12:34.
inline void FixLocalTime() {
  platform::LocalTime t;
  t.year = 2017;
  t.month = 1;
  t.day = 30;
  t.hour = 12;
  t.minute = 34;
  platform::SetFixedLocalTime(t);
}

// Tests of the player's own files: a fresh current folder with the user_data
// folders, default project settings and world map, and a fixed clock.
class PlayerDataTest : public StageRecordTest {
 protected:
  void SetUp() override {
    StageRecordTest::SetUp();
    ResetPlayerGlobals();
    for (const char* folder : {"user_data", "user_data\\story", "user_data\\challenge", "user_data\\free"})
      platform::MakeFolder(folder);
    FixLocalTime();
  }
  void TearDown() override {
    platform::ClearFixedLocalTime();
    ResetPlayerGlobals();
    StageRecordTest::TearDown();
  }
  static void ResetPlayerGlobals() {
    g_SystemData.ResetToDefaults();
    g_WorldMap = cWorldMap();
    g_SaveData.ResetProgress(0);
    g_SaveSlots.assign(kSaveSlots, cSaveSlotInfo());
    g_OptionData.Reset();
    g_Ranking.Reset();
  }

  // A small stage with a hero, as a stage file at path.
  static void WriteHeroStage(const char* path) {
    cStageData stage;
    stage.m_nWidth = 20;
    stage.m_Backgrounds.resize(2);
    stage.m_PlacedCharas.resize(2);
    stage.m_PlacedCharas[1].m_Operator = 0;
    stage.m_PlacedCharas[1].m_GraphicNumber = 3;
    stage.m_PlacedBlocks.resize(4);
    ASSERT_EQ(stage.SaveFile(path), 1);
  }

  static std::string SlotPath(int n) {
    std::string name;
    StorySlotFileName(name, n);
    std::string native;
    platform::ToNativePath(name, native);
    return native;
  }
};
