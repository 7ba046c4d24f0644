// The demo game's training ground played through the whole program,
// headless, with scripted keys: its items of every touch kind and what
// their commands do, read from the world as each frame leaves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "playerdata/player_data_fixture.h"
#include "world/hero.h"
#include "world/item.h"
#include "scene/play_scene.h"
#include "world/shot.h"

namespace fs = std::filesystem;

namespace {

class ItemTourRun : public DemoGameRun {
 protected:
  ItemTourRun() : DemoGameRun(DEMO_GAME_DIR) {}
};

// Item pictures of the training ground (cells of the item sheet).
constexpr int kWell = 6, kSign = 7, kCharm = 8;

// What one frame of play left in the world.
struct Look {
  int frame = 0;
  int visits = 0;  // stage variable 2, the spring's count
  int score = 0;
  int heroX = 0, heroY = 0;  // top left of the hero's body, in blocks of the map
  size_t heroFlows = 0;
  bool well = false, sign = false, charm = false;    // still in the world
  std::vector<std::pair<double, double>> heroShots;  // own velocities of the hero's shots
};

// The hero jumps onto the row of blocks, crosses the bonus block and drops
// down past the spring to the sign post; he walks back onto the spring and
// stands firing until the thorn bulb and the ink drop are gone (the drop
// carried a spark); he walks over the spring, back onto it and on to the
// fan charm, fires the charm's fan upwards and walks on to the lamp post.
TEST_F(ItemTourRun, EachTouchKindAndItemCommandDoesItsPart) {
  StartAtStage("Training");
  if (HasFatalFailure()) return;

  std::vector<Look> looks;
  WatchWorld([&](int frame) {
    const cHero* hero = TheHero();
    if (!g_lpPlayScene || !hero) return;
    Look look;
    look.frame = frame;
    look.visits = g_lpPlayScene->m_StageVars[2];
    look.score = g_SaveData.m_nScore;
    look.heroX = static_cast<int>(hero->m_rcBody.left) / 32 - 10;
    look.heroY = static_cast<int>(hero->m_rcBody.top) / 32 - 10;
    look.heroFlows = hero->m_FlowStates.size();
    for (const cItem& item : g_Items) {
      if (item.m_bRemoved) continue;
      look.well |= item.m_nGraphic == kWell;
      look.sign |= item.m_nGraphic == kSign;
      look.charm |= item.m_nGraphic == kCharm;
    }
    for (const cShot& shot : g_lpPlayScene->m_Shots)
      if (!shot.m_bRemoved && shot.m_nOperator == 0 && shot.m_bShot)
        look.heroShots.push_back({shot.m_dBaseVX, shot.m_dBaseVY});
    looks.push_back(look);
  });
  WriteNativeFile("keys.txt",
                  "0\n175 Z\n190 RIGHT Z\n200 RIGHT\n240 LEFT\n285 RIGHT\n287 X\n420 RIGHT X\n460 LEFT X\n"
                  "476 RIGHT X\n590 UP\n591\n600 RIGHT\n670\n");
  fs::create_directory("shots");
  ASSERT_EQ(player_run::RunPlayer({"--headless", "--fixed-clock", "--frames", "720", "--input", "keys.txt", "--shots",
                                   "shots", "--shot-every", "10", "--world-hash", "world.txt"}),
            0);
  ASSERT_FALSE(looks.empty());
  player_run::ExpectFrameMatches(Shot(260), FRONTEND_GOLDEN_DIR, "training_spring");
  player_run::ExpectFrameMatches(Shot(600), FRONTEND_GOLDEN_DIR, "training_charm");

  // The spring stays and counts each time the hero comes onto it anew:
  // walking back onto it, over it and back onto it again, one count each,
  // never one a frame while he stands in it.
  int counts = 0, oddCounts = 0, gone = 0;
  for (size_t i = 1; i < looks.size(); ++i) {
    const int more = looks[i].visits - looks[i - 1].visits;
    counts += more;
    oddCounts += more < 0 || more > 1;
    gone += !looks[i].well || !looks[i].sign;
  }
  EXPECT_EQ(counts, 3);
  EXPECT_EQ(oddCounts, 0);
  EXPECT_EQ(gone, 0);
  // He walked past the sign post, which nobody takes (it stayed, above).
  EXPECT_TRUE(std::any_of(looks.begin(), looks.end(), [](const Look& l) { return l.heroX == 27; }));

  // The charm goes when taken and leaves the hero one more flow; Up then
  // fires three sparks upwards, 30 degrees apart (a level shot's vertical
  // speed is a rounding remainder, not quite 0).
  auto taken = std::find_if(looks.begin(), looks.end(), [](const Look& l) { return !l.charm; });
  ASSERT_NE(taken, looks.end());
  EXPECT_EQ(taken->heroFlows, looks.front().heroFlows + 1);
  auto fired = std::find_if(taken, looks.end(), [](const Look& l) {
    return std::any_of(l.heroShots.begin(), l.heroShots.end(), [](const auto& v) { return v.second < -0.1; });
  });
  ASSERT_NE(fired, looks.end());
  std::vector<double> angles;
  for (const auto& [vx, vy] : fired->heroShots)
    if (vy < -0.1) angles.push_back(std::atan2(-vy, vx) * 180 / std::numbers::pi);
  std::sort(angles.begin(), angles.end());
  ASSERT_EQ(angles.size(), 3u);
  EXPECT_NEAR(angles[0], 60, 0.5);
  EXPECT_NEAR(angles[1], 90, 0.5);
  EXPECT_NEAR(angles[2], 120, 0.5);

  // Standing on the bonus block (on top of the row of blocks) he gets its
  // spark; beaten, the ink drop gives its own points and the spark it
  // carried in one go. With the thorn bulb, three visits to the spring and
  // the lamp post the score is complete.
  bool onBlock = false, dropped = false;
  for (size_t i = 1; i < looks.size(); ++i) {
    const int more = looks[i].score - looks[i - 1].score;
    onBlock |= more == 100 && looks[i].heroY == 9;
    dropped |= more == 100 + 100;
  }
  EXPECT_TRUE(onBlock);
  EXPECT_TRUE(dropped);
  EXPECT_EQ(looks.back().score, 100 + 3 * 10 + 300 + 100 + 100 + 1000);
}

}  // namespace
