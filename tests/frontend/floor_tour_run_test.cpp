// The demo game's training ground played through the whole program,
// headless, with scripted keys: its floors of every kind and the bridge
// that appears on a condition, read from the world as each frame leaves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "playerdata/player_data_fixture.h"
#include "world/hero.h"
#include "scene/play_scene.h"

namespace fs = std::filesystem;

namespace {

class FloorTourRun : public DemoGameRun {
 protected:
  FloorTourRun() : DemoGameRun(DEMO_GAME_DIR) {}
};

// Columns of the training ground's floors, west of the hero's start.
constexpr int kBridge = 4, kLeftBelt = 8, kRightBelt = 11, kTar = 14, kBog = 17, kPlain = 20;
bool Within(int column, int first, int count) { return column >= first && column < first + count; }

// What one frame of play left in the world.
struct Look {
  int frame = 0;
  double x = 0, y = 0;  // top left of the hero's body, in pixels of the stage
  int column = 0;       // the column under the middle of his body
  int visits = 0;       // stage variable 2, the spring's count
  bool bridge = false;  // the crystal bridge over the thorn pit is there
};

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The hero jumps where he starts, walks east onto the spring (which lets
// the crystal bridge appear) and back west: over plain ground and the bog,
// stops on the tar and tries to jump, walks onto the belt that runs east
// and stands on it, walks on to the belt that runs west and stands on it,
// then walks over the bridge onto the spring pad.
TEST_F(FloorTourRun, EachFloorKindAndTheBridgeThatAppears) {
  StartAtStage("Training");
  if (HasFatalFailure()) return;

  std::vector<Look> looks;
  WatchWorld([&](int frame) {
    const cHero* hero = TheHero();
    if (!g_lpPlayScene || !hero) return;
    Look look;
    look.frame = frame;
    look.x = hero->m_rcBody.left - 320;
    look.y = hero->m_rcBody.top - 320;
    look.column = static_cast<int>((hero->m_rcBody.left + hero->m_rcBody.right) / 2) / 32 - 10;
    look.visits = g_lpPlayScene->m_StageVars[2];
    look.bridge = g_lpPlayScene->CheckBlockAppearance(g_BlockMap[g_lpPlayScene->CellIndex(kBridge + 10, 12 + 10)]);
    looks.push_back(look);
  });
  constexpr int kJump = 180, kWest = 257, kTarJump = 395, kEastBelt = 450, kWestBelt = 548, kOnToPad = 590;
  WriteNativeFile("keys.txt",
                  "0\n180 Z\n200\n220 RIGHT\n252\n257 LEFT\n390\n395 Z\n410\n415 LEFT\n450\n"
                  "475 LEFT\n548\n590 LEFT\n");
  fs::create_directory("shots");
  ASSERT_EQ(player_run::RunPlayer({"--headless", "--fixed-clock", "--frames", "740", "--input", "keys.txt", "--shots",
                                   "shots", "--shot-every", "10", "--world-hash", "world.txt"}),
            0);
  ASSERT_GT(looks.size(), 700u);
  player_run::ExpectFrameMatches(Shot(570), FRONTEND_GOLDEN_DIR, "training_floors");
  const double ground = looks.front().y;
  auto lowestY = [&](int from, int to) {
    double y = ground;
    for (const Look& l : looks)
      if (l.frame >= from && l.frame < to) y = std::min(y, l.y);
    return y;
  };
  // Steps of the hero between frames in [from, to) while he stands over
  // the given columns.
  auto steps = [&](int from, int to, int first, int count) {
    std::vector<double> dx;
    for (size_t i = 1; i < looks.size(); ++i)
      if (looks[i].frame >= from && looks[i].frame < to && Within(looks[i].column, first, count) &&
          Within(looks[i - 1].column, first, count))
        dx.push_back(looks[i].x - looks[i - 1].x);
    return dx;
  };

  // The bridge is not there until the spring has been visited, then stays;
  // the hero walks over it and does not fall into the pit.
  int before = 0, after = 0, wrong = 0, fell = 0, crossed = 0;
  for (const Look& l : looks) {
    (l.visits ? after : before) += 1;
    wrong += l.bridge != (l.visits > 0);
    if (Within(l.column, kBridge, 3)) ++crossed, fell += l.y > ground + 2;
  }
  EXPECT_GT(before, 0);
  EXPECT_GT(after, 0);
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(crossed, 10);
  EXPECT_EQ(fell, 0);

  // The spring pad throws him twelve half blocks high, far above a jump of
  // his own; on the tar the jump key does nothing.
  const double ownJump = ground - lowestY(kJump, kWest);
  const double padJump = ground - lowestY(kOnToPad, 740);
  EXPECT_GT(ownJump, 64);
  EXPECT_NEAR(padJump, 12 * 16, 4);
  ASSERT_TRUE(std::any_of(looks.begin(), looks.end(),
                          [&](const Look& l) { return l.frame == kTarJump && Within(l.column, kTar, 2); }));
  EXPECT_NEAR(lowestY(kTarJump, kTarJump + 20), ground, 2);

  // Walking west, the bog halves his pace.
  const double plainPace = Median(steps(kWest, kTarJump, kPlain, 3));
  const double bogPace = Median(steps(kWest, kTarJump, kBog, 3));
  EXPECT_NEAR(plainPace, -3, 0.01);
  EXPECT_NEAR(bogPace, plainPace / 2, 0.01);

  // Standing still on a belt he is carried two pixels a frame its way.
  const std::vector<double> east = steps(kEastBelt, kEastBelt + 25, kRightBelt, 2);
  const std::vector<double> west = steps(kWestBelt, kOnToPad, kLeftBelt, 2);
  EXPECT_GE(east.size(), 8u);
  EXPECT_GE(west.size(), 8u);
  EXPECT_NEAR(Median(east), 2, 0.01);
  EXPECT_NEAR(Median(west), -2, 0.01);
}

}  // namespace
