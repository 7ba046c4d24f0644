// The demo game's challenge stages played through the whole program,
// headless, with scripted keys: each run opens the challenge list from the
// title, takes one stage on and plays what that stage is about.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <string>

#include "playerdata/save_data.h"
#include "platform/files.h"
#include "playerdata/player_data_fixture.h"
#include "records/system_data.h"
#include "records/world_map.h"
#include "support/player_run.h"
#include "world/hero.h"
#include "scene/play_scene.h"
#include "world/shot.h"

namespace fs = std::filesystem;

namespace {

class StageTourRun : public DemoGameRun {
 protected:
  StageTourRun() : DemoGameRun(DEMO_GAME_DIR) {}
  // Challenge stage n (1-based), reached in the list by a record that has
  // every stage open, started at frame 60; its play begins near frame 200.
  // keys go on from there; every tenth frame is written into shots/.
  static void PlayChallenge(int stage, const std::string& keys, int frames) {
    g_SystemData.ResetToDefaults();
    ASSERT_EQ(g_SystemData.LoadFile("default\\System.dat"), 1);
    ASSERT_EQ(g_WorldMap.LoadFile("default\\WorldMap.dat"), 1);
    for (const char* folder : {"user_data", "user_data\\challenge"}) platform::MakeFolder(folder);
    cSaveData record;
    record.ResetProgress(g_SystemData.m_nStageCount);
    record.m_nReached = g_SystemData.m_nStageCount;
    ASSERT_EQ(record.SaveFile("user_data\\challenge\\Challenge.dat"), 1);

    // Two presses of Down reach "Challenge" on the title; Down in the list
    // moves to the stage.
    std::string script = "0\n20 DOWN\n21\n26 DOWN\n27\n32 Z\n33\n";
    for (int i = 1; i < stage; ++i)
      script += std::to_string(50 + 4 * i) + " DOWN\n" + std::to_string(51 + 4 * i) + "\n";
    script += "80 Z\n81\n" + keys;
    WriteNativeFile("keys.txt", script);
    fs::create_directory("shots");
    ASSERT_EQ(
        player_run::RunPlayer({"--headless", "--fixed-clock", "--frames", std::to_string(frames), "--input", "keys.txt",
                               "--shots", "shots", "--shot-every", "10", "--world-hash", "world.txt"}),
        0);
  }
  static void ExpectFrameMatches(int frame, const std::string& name) {
    player_run::ExpectFrameMatches(Shot(frame), FRONTEND_GOLDEN_DIR, name);
  }
};

// The rune hall played for its place in the rankings: the lamp post reached,
// F3 on the clear screen asks for a name and enters the score between the
// two already ranked; the ranking shows in play until decide, and decide
// again goes back to the list, where C shows the stage's ranking with the
// new name in second place.
TEST_F(StageTourRun, AChallengeClearIsRankedAndShownInTheList) {
  cRanking ranking;
  ranking.m_Tables[0].Insert("ann", 12000);
  ranking.m_Tables[0].Insert("bob", 950);
  platform::MakeFolder("user_data");
  platform::MakeFolder("user_data\\challenge");
  ASSERT_EQ(SaveRanking(ranking, PLAYMODE_CHALLENGE, "data\\stg4\\c04.", 0, 0, 0), 1);
  platform::DialogAnswer name;
  name.texts = {{1003, "rin"}};
  platform::PushDialogAnswer(name);
  PlayChallenge(4, "300 RIGHT\n740 F3\n741\n800 Z\n801\n840 Z\n841\n920 C\n921\n", 1000);

  // The frames of the ranking shown in play are written too: the list with
  // the ranking is the 1040th written.
  ExpectFrameMatches(1040, "stage_select_ranking_entered");
  EXPECT_EQ(g_SceneManager.m_nCurScene, SCENEID_STAGESELECT);
  ASSERT_EQ(LoadRanking(ranking, PLAYMODE_CHALLENGE, "data\\stg4\\c04.", 0, 0, 0), 1);
  const cVector<cRankingEntry>& scores = ranking.m_Tables[0].m_Entries;
  EXPECT_EQ(scores[0].m_strName, "ann");
  EXPECT_EQ(scores[1].m_strName, "rin");
  EXPECT_EQ(scores[1].m_nScore, 1000);
  EXPECT_EQ(scores[2].m_strName, "bob");
  EXPECT_EQ(scores[3].m_bUsed, 0);
}

// The mine, lit only round the hero: he stops under the crusher, which
// comes down on him (a life goes); on the next try he passes under it on
// its way up, waits at the lava for the lift, rides it across (the sparks
// over the lava are only reached so) and walks on to the lamp post.
TEST_F(StageTourRun, TheMineCrushesThenTheLiftCarriesTheHeroAcross) {
  PlayChallenge(2, "262 RIGHT\n326\n615 RIGHT\n794\n896 RIGHT\n908\n1052 RIGHT\n1420 Z\n1421\n", 1460);

  ExpectFrameMatches(350, "mine_crusher");
  ExpectFrameMatches(1020, "mine_lift");
  EXPECT_EQ(g_SceneManager.m_nCurScene, SCENEID_STAGESELECT);
  EXPECT_EQ(g_SaveData.m_nLivesLeft, 1);  // the crusher took one
  ASSERT_GE(g_SaveData.m_StageRecords.size(), 2u);
  EXPECT_EQ(g_SaveData.m_StageRecords[1].m_nFirst, 1);  // cleared
  // Three sparks over the lava, one more and the lamp post.
  EXPECT_EQ(g_SaveData.m_StageRecords[1].m_nSecond, 1400);
}

// The rune hall: the hero runs right through it. Each rune he touches
// counts itself by code into a stage variable and says the count in a
// message; at three the door goes, and only then the lamp post behind it
// is reached.
TEST_F(StageTourRun, TheRunesCountedByCodeOpenTheDoor) {
  PlayChallenge(4, "300 RIGHT\n760 Z\n761\n", 800);

  ExpectFrameMatches(400, "rune_hall_message");
  ExpectFrameMatches(470, "rune_hall_open");
  EXPECT_EQ(g_SceneManager.m_nCurScene, SCENEID_STAGESELECT);
  EXPECT_EQ(g_SaveData.m_nLivesLeft, 2);
  ASSERT_GE(g_SaveData.m_StageRecords.size(), 4u);
  EXPECT_EQ(g_SaveData.m_StageRecords[3].m_nFirst, 1);
  EXPECT_EQ(g_SaveData.m_StageRecords[3].m_nSecond, 1000);
}

// A storm shot of a thundercloud as the world held it, frame by frame.
struct ShotTrace {
  int formation = 0, path = 0, born = 0;
  struct At {
    int frame;
    double x, y, vx, vy;      // position and own velocity
    double headX, headY;      // the velocity against the view (which may be scrolling)
    double toHeroX, toHeroY;  // from the shot's centre to the hero's
    bool turned, flying;
  };
  std::vector<At> at;
};

// The angle in degrees between two directions.
double AngleBetween(double ax, double ay, double bx, double by) {
  const double d = std::abs(std::atan2(ay, ax) - std::atan2(by, bx)) * 180 / std::numbers::pi;
  return d > 180 ? 360 - d : d;
}

// The shots of a formation born in one frame, in their order of creation.
std::vector<const ShotTrace*> FirstVolley(const std::map<int, ShotTrace>& shots, int formation) {
  std::vector<const ShotTrace*> volley;
  for (const auto& [serial, shot] : shots) {
    if (shot.formation != formation) continue;
    if (!volley.empty() && shot.born != volley[0]->born) break;
    volley.push_back(&shot);
  }
  return volley;
}

// The cloud tower scrolls by itself while the hero flies with the blaster
// held; storm clouds send wisps at him in a line, in a fan and in a ring
// round him. Further on thunderclouds fire storm feathers, each cloud two
// kinds in turn: fans that turn on him, a waving column and one that homes,
// lightning from the top of the screen and a burst, feathers that home on
// him, two that drop and two that turn on him, and a ring round him. When
// the view stops at the end he flies on to the lamp post.
TEST_F(StageTourRun, TheSkyScrollsAndWispsComeInFormations) {
  std::map<int, ShotTrace> shots;
  WatchWorld([&](int frame) {
    const cHero* hero = TheHero();
    if (!g_lpPlayScene || !hero) return;
    const double scroll = g_lpPlayScene->m_ScrollX.IsScrolling() ? g_lpPlayScene->m_ScrollX.m_dSpeed : 0;
    const double heroX = (hero->m_rcBody.left + hero->m_rcBody.right) / 2;
    const double heroY = (hero->m_rcBody.top + hero->m_rcBody.bottom) / 2;
    for (const cShot& shot : g_lpPlayScene->m_Shots) {
      if (shot.m_bRemoved || shot.m_nOperator != 1) continue;
      ShotTrace& trace = shots[shot.m_nSerial];
      if (trace.at.empty()) {
        trace.formation = shot.m_EdShot.m_nFormation;
        trace.path = shot.m_EdShot.m_nMoveType;
        trace.born = frame;
      }
      const double x = shot.m_rcBody.left, y = shot.m_rcBody.top;
      trace.at.push_back({frame, x, y, shot.m_dBaseVX, shot.m_dBaseVY, shot.m_dBaseVX - scroll, shot.m_dBaseVY,
                          heroX - (x + 8), heroY - (y + 8), shot.m_bMoveDone != 0, shot.m_bFlying != 0});
    }
  });
  // Past the ring he dodges the feathers that turn on him and the
  // lightning, and flies down to the lamp post's height as the view stops.
  PlayChallenge(3,
                "290 X\n1250 RIGHT X\n1300 X\n1325 DOWN X\n1345 X\n1570 LEFT X\n1595 X\n1810 UP X\n1850 X\n"
                "1945 DOWN X\n1965 X\n2045 LEFT X\n2070 X\n2320 UP X\n2340 X\n2440 DOWN X\n2472 X\n"
                "2475 RIGHT X\n2640\n2660 Z\n2661\n",
                2740);

  // A fan from one point: three feathers 25 degrees apart, the middle one
  // straight ahead.
  ExpectFrameMatches(1310, "sky_fan");
  const std::vector<const ShotTrace*> fan = FirstVolley(shots, 2);
  ASSERT_EQ(fan.size(), 3u);
  const ShotTrace::At& f0 = fan[0]->at[0];
  const ShotTrace::At& f1 = fan[1]->at[0];
  const ShotTrace::At& f2 = fan[2]->at[0];
  EXPECT_NEAR(AngleBetween(f0.vx, f0.vy, f1.vx, f1.vy), 25, 0.5);
  EXPECT_NEAR(AngleBetween(f1.vx, f1.vy, f2.vx, f2.vy), 25, 0.5);
  EXPECT_EQ(f1.vy, 0);
  EXPECT_LT(f1.vx, 0);
  // A column rising from the cloud's feet, one feather above the other,
  // each waving up and down as it flies left.
  const std::vector<const ShotTrace*> column = FirstVolley(shots, 1);
  ASSERT_EQ(column.size(), 3u);
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(column[i]->at[0].x, column[0]->at[0].x);
    EXPECT_EQ(column[i]->at[0].y, column[0]->at[0].y - 32 * i);
  }
  const ShotTrace* wave = nullptr;
  for (const ShotTrace* shot : column)
    if (!wave || shot->at.size() > wave->at.size()) wave = shot;
  EXPECT_EQ(wave->path, 8);
  int swings = 0, backwards = 0;
  for (size_t i = 2; i < wave->at.size(); ++i) {
    const double before = wave->at[i - 1].y - wave->at[i - 2].y, now = wave->at[i].y - wave->at[i - 1].y;
    swings += (before < 0) != (now < 0);
    backwards += wave->at[i].x >= wave->at[i - 1].x;
  }
  EXPECT_GE(swings, 4);
  EXPECT_EQ(backwards, 0);
  // Lightning: three bolts side by side from the top of the screen, the
  // middle one over the hero.
  const std::vector<const ShotTrace*> bolts = FirstVolley(shots, 3);
  ASSERT_EQ(bolts.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const ShotTrace::At& first = bolts[i]->at[0];
    EXPECT_EQ(first.x, bolts[0]->at[0].x + 48 * i);
    EXPECT_LT(first.y - 320, 16);  // the stage's margin is ten blocks
    EXPECT_GT(first.vy, 0);
    EXPECT_EQ(first.vx, 0);
  }
  EXPECT_NEAR(bolts[1]->at[0].toHeroX, 0, 12);
  // A burst: eight feathers from the cloud's middle, 45 degrees apart.
  const std::vector<const ShotTrace*> burst = FirstVolley(shots, 4);
  ASSERT_EQ(burst.size(), 8u);
  for (size_t i = 1; i < 8; ++i) {
    const ShotTrace::At& a = burst[i - 1]->at[0];
    const ShotTrace::At& b = burst[i]->at[0];
    EXPECT_NEAR(AngleBetween(a.vx, a.vy, b.vx, b.vy), 45, 0.5) << i;
    EXPECT_NEAR(std::hypot(b.x - burst[0]->at[0].x, b.y - burst[0]->at[0].y), 0, 4) << i;
  }
  // A ring of six round the hero, six half blocks out, each flying at him;
  // it fades half way.
  const std::vector<const ShotTrace*> ring = FirstVolley(shots, 5);
  ASSERT_EQ(ring.size(), 6u);
  double centreX = 0, centreY = 0;
  for (const ShotTrace* shot : ring) {
    const ShotTrace::At& first = shot->at[0];
    const ShotTrace::At& last = shot->at.back();
    centreX += first.toHeroX / 6;
    centreY += first.toHeroY / 6;
    EXPECT_NEAR(std::hypot(first.toHeroX, first.toHeroY), 96, 12);
    EXPECT_LT(AngleBetween(first.vx, first.vy, first.toHeroX, first.toHeroY), 10);
    EXPECT_GT(std::hypot(last.toHeroX, last.toHeroY), 40);
  }
  EXPECT_LT(std::hypot(centreX, centreY), 12);
  // The first feather of each path as it flew.
  std::map<int, const ShotTrace*> firstOf;
  for (const auto& [serial, shot] : shots) firstOf.emplace(shot.path, &shot);
  // Feathers that turn once, when they have flown five (the fans) or three
  // half blocks, on the hero, on the nearest of his group or on the cloud's
  // target (the hero too): at the turn they head for him, as he moves with
  // the view.
  for (int path : {1, 2, 3}) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(firstOf.count(path));
    const std::vector<ShotTrace::At>& at = firstOf[path]->at;
    auto turn = std::find_if(at.begin(), at.end(), [](const ShotTrace::At& a) { return a.turned; });
    ASSERT_NE(turn, at.end());
    EXPECT_GT(turn - at.begin(), 3);
    EXPECT_LT(AngleBetween(turn->headX, turn->headY, turn->toHeroX, turn->toHeroY), 10) << "frame " << turn->frame;
  }
  // Feathers that home on the hero, on the nearest of his group or on the
  // cloud's target: fired to the left, they fly towards him (behind or
  // above them) all the while they home.
  for (int path : {4, 5, 6}) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(firstOf.count(path));
    int homed = 0, astray = 0, firstAstray = 0;
    for (const ShotTrace::At& a : firstOf[path]->at) {
      if (a.turned) break;
      ++homed;
      if (AngleBetween(a.headX, a.headY, a.toHeroX, a.toHeroY) < 10 && AngleBetween(a.vx, a.vy, -1, 0) > 10) continue;
      if (!astray++) firstAstray = a.frame;
    }
    EXPECT_GT(homed, 10);
    EXPECT_EQ(astray, 0) << "first at frame " << firstAstray;
  }
  // Two that drop, in a line across their flight a half block apart, once
  // they have flown three half blocks, faster and faster.
  ASSERT_TRUE(firstOf.count(9));
  const ShotTrace* drop = firstOf[9];
  const ShotTrace* other = nullptr;
  for (const auto& [serial, shot] : shots)
    if (&shot != drop && shot.path == 9 && shot.born == drop->born) other = &shot;
  ASSERT_TRUE(other);
  EXPECT_EQ(other->at[0].x, drop->at[0].x);
  EXPECT_EQ(std::abs(other->at[0].y - drop->at[0].y), 32);
  ASSERT_TRUE(drop->at[0].flying);
  auto fall = std::find_if(drop->at.begin(), drop->at.end(), [](const ShotTrace::At& a) { return !a.flying; });
  ASSERT_GE(drop->at.end() - fall, 6);
  const double firstDrop = fall[1].y - fall[0].y, laterDrop = fall[5].y - fall[4].y;
  EXPECT_GT(laterDrop, firstDrop + 1);

  ExpectFrameMatches(620, "sky_line");
  ExpectFrameMatches(880, "sky_ring");
  // The view moved on by itself while the hero held no direction.
  EXPECT_FALSE(SameFrame(Shot(940), Shot(1000)));
  EXPECT_EQ(g_SceneManager.m_nCurScene, SCENEID_STAGESELECT);
  ASSERT_GE(g_SaveData.m_StageRecords.size(), 3u);
  EXPECT_EQ(g_SaveData.m_StageRecords[2].m_nFirst, 1);
  // The lamp post, the sparks on the way and wisps shot down.
  EXPECT_GT(g_SaveData.m_StageRecords[2].m_nSecond, 1400);
  EXPECT_EQ(g_SaveData.m_nLivesLeft, 2);
}

// The storm tower: its warning picture as the stage starts; the hero walks
// up to the owl firing and stands his ground. The owl's gauge shows its
// hits, the imps it calls round itself fall to the blaster too, and its fall
// waves the screen under the message before the tower is cleared.
TEST_F(StageTourRun, TheOwlCallsImpsAndItsFallClearsTheTower) {
  PlayChallenge(5, "290 RIGHT X\n500 X\n1040\n1060 Z\n1061\n", 1100);

  ExpectFrameMatches(240, "tower_warning");
  ExpectFrameMatches(500, "tower_gauge");
  ExpectFrameMatches(640, "tower_imp");
  ExpectFrameMatches(830, "tower_fall");
  ASSERT_GE(g_SaveData.m_StageRecords.size(), 5u);
  EXPECT_EQ(g_SaveData.m_StageRecords[4].m_nFirst, 1);
  // The owl and the two imps it called.
  EXPECT_EQ(g_SaveData.m_StageRecords[4].m_nSecond, 5100);
  EXPECT_EQ(g_SaveData.m_nLivesLeft, 2);
}

}  // namespace
