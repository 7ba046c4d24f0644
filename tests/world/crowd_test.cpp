// A crowded stage played with the broad phase of the contact tests and the
// kept block-chara list, against the same stage played with every walk
// over every pair: the world is the same at every check.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "behaviour/flow_cmds.h"
#include "crowd_world.h"
#include "playerdata/save_data.h"
#include "platform/clock.h"
#include "world/chara.h"
#include "world/computer_chara.h"
#include "world/hero.h"
#include "world/item.h"
#include "world/shot.h"
#include "scene/play_scene.h"

namespace {

// What the world holds now, in list order: every chara (hero first), shot
// and item with its place, motion and state, and the score.
std::vector<double> WorldState(const cPlayScene& scene) {
  std::vector<double> s;
  auto chara = [&s](const cChara& c) {
    s.insert(s.end(), {double(c.m_nSerial), c.m_rcBody.left, c.m_rcBody.top, c.m_dVX, c.m_dVY, double(c.m_nHP),
                       double(c.m_bDead), double(c.m_bRemoved), double(c.m_bOnChara), double(c.m_nRiddenSerial),
                       double(c.m_nInvincible)});
  };
  for (const cHero& h : g_Heroes) chara(h);
  for (const cComputerChara& c : g_Charas) chara(c);
  for (const cShot& shot : scene.m_Shots)
    s.insert(s.end(), {double(shot.m_nSerial), shot.m_rcBody.left, shot.m_rcBody.top, double(shot.m_bRemoved)});
  for (const cItem& item : g_Items) s.insert(s.end(), {double(item.m_nSerial), double(item.m_bRemoved)});
  s.push_back(double(g_SaveData.m_nScore));
  return s;
}

struct Played {
  std::vector<std::vector<double>> states;  // every 60 frames
  int charasDown = 0;                       // defeated or removed at the end
  int shotsFired = 0;
};

// Plays the crowd stage for 600 frames (allActive: every chara takes part,
// else only those on the screen).
Played Play(bool broadPhase, bool allActive = true) {
  crowd::CrowdPlan plan;
  plan.charas = 500;
  plan.allActive = allActive;
  plan.hp = 3;
  plan.shooterEvery = 7;
  plan.blockCharaEvery = 25;
  plan.items = 40;
  plan.hitLevel = 1;  // the plain walk is slow
  crowd::PlayedCrowd world(plan, broadPhase);
  cPlayScene* scene = world.scene.get();
  Played played;
  for (int frame = 1; frame <= 600; ++frame) {
    scene->UpdateWorld();
    if (frame % 60 == 0) played.states.push_back(WorldState(*scene));
  }
  for (const cComputerChara& c : g_Charas) played.charasDown += c.m_bDead || c.m_bRemoved;
  played.charasDown += 500 - static_cast<int>(g_Charas.size());
  played.shotsFired = scene->m_nShotSerial;
  return played;
}

}  // namespace

TEST(Crowd, BroadPhaseGivesTheWorldOfThePlainWalk) {
  const Played plain = Play(false);
  const Played fast = Play(true);
  ASSERT_EQ(plain.states.size(), fast.states.size());
  for (size_t i = 0; i < plain.states.size(); ++i)
    ASSERT_EQ(plain.states[i], fast.states[i]) << "frame " << (i + 1) * 60;
  // The stage did what it was made for: charas fought and died, shots flew.
  EXPECT_GT(plain.charasDown, 0);
  EXPECT_GT(plain.shotsFired, 0);
}

// Charas walk into the screen and out of it: those taking part come and go.
TEST(Crowd, OnScreenCharasStepAsInThePlainWalk) {
  const Played plain = Play(false, false);
  const Played fast = Play(true, false);
  ASSERT_EQ(plain.states.size(), fast.states.size());
  for (size_t i = 0; i < plain.states.size(); ++i)
    ASSERT_EQ(plain.states[i], fast.states[i]) << "frame " << (i + 1) * 60;
  EXPECT_GT(plain.charasDown, 0);
}
