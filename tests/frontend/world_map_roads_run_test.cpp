// The demo game's world map played headless: the roads between its lands
// open only as the story goes on. A stage not cleared stops the hero, and
// the gate to the storm tower is a wall until the rune hall is cleared and
// the best scores reach what the gate asks.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "playerdata/save_data.h"
#include "platform/files.h"
#include "playerdata/player_data_fixture.h"
#include "records/world_map.h"
#include "support/player_run.h"

namespace fs = std::filesystem;

namespace {

class WorldMapRoadsRun : public DemoGameRun {
 protected:
  WorldMapRoadsRun() : DemoGameRun(DEMO_GAME_DIR) {}
};

// The score the gate's open node asks for.
int GateScore() {
  for (const cWorldMapObject& object : g_WorldMap.m_Objects)
    if (object.m_nX == 25 && object.m_nY == 10) return object.m_Nodes[0].m_nNeedScore;
  return -1;
}

// Continue from a slot with the hero at (x, y), the first flags stages
// cleared and the best score best: on the map two steps up, then cancel
// (which closes a node menu that opened at once and puts the hero back, or
// opens the map's menu) and cancel again. The cell the progress holds at the
// end is where the hero got to.
TEST_F(WorldMapRoadsRun, ClosedRoadsHoldTheHeroUntilTheirFlagOrScore) {
  ASSERT_EQ(g_WorldMap.LoadFile("default\\WorldMap.dat"), 1);
  const int gate = GateScore();
  ASSERT_GT(gate, 0);
  struct Case {
    const char* what;
    int x, y, flags, best;
    int endY;
    const char* golden;  // the map before the steps
  };
  const Case cases[] = {
      {"the mine not cleared stops the road", 18, 17, 1, 4000, 17, nullptr},
      {"the mine cleared is passed", 18, 17, 2, 4000, 15, nullptr},
      {"the gate is shut before the rune hall", 25, 11, 3, gate, 11, nullptr},
      {"the gate is shut below its score", 25, 11, 4, gate - 1, 11, "world_map_gate_closed"},
      {"the gate opens with both", 25, 11, 4, gate, 9, "world_map_gate_open"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("user_data");
    fs::remove_all("shots");
    for (const char* folder : {"user_data", "user_data\\story"}) platform::MakeFolder(folder);
    ASSERT_EQ(g_WorldMap.LoadFile("default\\WorldMap.dat"), 1);
    cSaveData save;
    save.ResetProgress(5);
    save.m_nMapX = c.x;
    save.m_nMapY = c.y;
    save.m_nMapDir = 1;
    for (int flag = 1; flag <= c.flags; ++flag) save.m_Flags[flag] = 1;
    save.AddBestScore("data\\stg4\\c01.", "data\\stg4\\c01.", 0, 0, 0, c.best);
    save.m_nSlot = 0;
    save.m_nLives = 3;
    save.m_nLivesLeft = 2;
    ASSERT_EQ(save.SaveFile("user_data\\story\\Story01.dat"), 1);

    ResetFrontEnd();
    WriteNativeFile("keys.txt", "0\n20 DOWN\n21\n26 Z\n27\n40 Z\n41\n80 UP\n81\n90 UP\n91\n110 X\n111\n150 X\n151\n");
    fs::create_directory("shots");
    ASSERT_EQ(player_run::RunPlayer({"--headless", "--fixed-clock", "--frames", "190", "--input", "keys.txt", "--shots",
                                     "shots", "--shot-every", "75"}),
              0);
    EXPECT_EQ(g_SaveData.m_nMapX, c.x);
    EXPECT_EQ(g_SaveData.m_nMapY, c.endY);
    if (c.golden) player_run::ExpectFrameMatches(Shot(75), FRONTEND_GOLDEN_DIR, c.golden);
  }
}

}  // namespace
