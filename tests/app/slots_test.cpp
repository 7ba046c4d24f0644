// The bitmap slots loaded from the demo game with the scene renderer: an
// alias slot draws from the surface of the slot it shares, which holds the
// same picture.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/scene.h"
#include "app/slots.h"
#include "graphics/dd.h"
#include "support/player_run.h"
#include "support/test_support.h"

namespace {

struct SlotSeen {
  bool scene = false;   // the scene renderer was running
  bool loaded = false;  // every slot's picture was loaded
  int aliases = 0;      // alias slots loaded
  std::vector<std::string> faults;
};
SlotSeen g_seen;
bool g_looked = false;

// Loads every slot and looks at them once, on the first frame of the title.
class SlotProbe : public cScene {
 public:
  SlotProbe() { m_Phases = {&Look}; }
  static void Look(cScene*) {
    DDFill(&g_BackBuffer, 0);
    if (g_looked) return;
    g_looked = true;
    g_seen.scene = lpDTCon != nullptr;
    int all[kBitmapSlotCount];
    for (int slot = 0; slot < kBitmapSlotCount; ++slot) all[slot] = slot;
    g_seen.loaded = DDLoadSurfaceTable(g_BitmapSurfaces, all, kBitmapSlotCount) != 0;
    for (int slot = 0; slot < kBitmapSlotCount; ++slot) {
      DDSURFACEDATA* own = &g_BitmapSurfaces[slot];
      DDSURFACEDATA* drawn = own;
      DDResolveAlias(&drawn);
      const int source = GetBitmapSlotAliasSource(slot);
      const std::string at = "slot " + std::to_string(slot) + ": ";
      if (source < 0) {
        if (drawn != own) g_seen.faults.push_back(at + "a slot of its own draws from another");
        continue;
      }
      if (!own->lpDT) continue;  // an optional picture the game lacks
      ++g_seen.aliases;
      if (drawn != &g_BitmapSurfaces[source])
        g_seen.faults.push_back(at + "does not draw from slot " + std::to_string(source));
      if (std::strcmp(g_BitmapSlots[slot].szFileName, g_BitmapSlots[source].szFileName) != 0)
        g_seen.faults.push_back(at + "names another picture than slot " + std::to_string(source));
      if (!g_BitmapSurfaces[source].lpDT || g_BitmapSurfaces[source].nWidth <= 0)
        g_seen.faults.push_back(at + "its source slot " + std::to_string(source) + " holds no picture");
    }
  }
};

TEST(BitmapSlots, EveryAliasSlotLoadedFromTheDemoDrawsFromItsSourcesSurface) {
  ScopedTempDir dir;
  if (!player_run::CopyDemoGame(DEMO_GAME_DIR, dir.path())) GTEST_SKIP() << "the demo game has not been written";
  player_run::UseOwnInstanceLock(dir.path());
  g_seen = SlotSeen{};
  g_looked = false;
  cSceneManager::RegisterScene(SCENEID_TITLE, [] { return std::make_unique<SlotProbe>(); });
  EXPECT_EQ(player_run::RunPlayer({"--headless", "--fixed-clock", "--frames", "2"}), 0);
  ASSERT_TRUE(g_looked);
  EXPECT_TRUE(g_seen.scene);
  EXPECT_TRUE(g_seen.loaded);
  EXPECT_GT(g_seen.aliases, 0);
  for (const std::string& fault : g_seen.faults) ADD_FAILURE() << fault;
}

}  // namespace
