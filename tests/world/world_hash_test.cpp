#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "foundation/random.h"
#include "playerdata/save_data.h"
#include "world/world_hash.h"
#include "world_fixture.h"

namespace {

class WorldHashTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    SeedRandom(1234);
    cComputerChara& c = g_Charas.emplace_back();
    c.m_nSerial = 7;
    c.m_rcBody = {100, 200, 115, 223};
    c.m_Vars.assign(9, 0);
    c.m_FlowStates.resize(1);
    c.m_FlowStates[0].m_ItemStates.resize(2);
    world.m_Shots.emplace_back().m_nSerial = 9;
  }
  void TearDown() override {
    world.m_Shots.clear();
    g_Charas.clear();
    g_lpPlayWorld = nullptr;
    WorldTest::TearDown();
  }
};

// The hash reads the state without changing it, and each part of the state
// it covers changes it; put back, the hash is the one before.
TEST_F(WorldHashTest, EveryPartOfTheStateCountsDownToOneBit) {
  const uint64_t base = WorldHash();
  EXPECT_EQ(WorldHash(), base);
  cComputerChara& c = g_Charas.front();
  cShot& shot = world.m_Shots.front();
  auto nudge = [](double& v) {
    const double was = v;
    v = std::nextafter(v, 1e300);
    return [&v, was] { v = was; };
  };
  auto set = [](auto& v, int32_t to) {
    const auto was = v;
    v = static_cast<std::remove_reference_t<decltype(v)>>(to);
    return [&v, was] { v = was; };
  };
  struct Change {
    const char* what;
    std::function<std::function<void()>()> apply;  // gives the undo
  } changes[] = {
      {"position by one ulp", [&] { return nudge(c.m_rcBody.left); }},
      {"velocity", [&] { return nudge(c.m_dVY); }},
      {"inertia", [&] { return nudge(c.m_dInertiaX); }},
      {"HP", [&] { return set(c.m_nHP, 3); }},
      {"a status of the definition", [&] { return set(c.m_Def.m_Power, 5); }},
      {"a chara variable", [&] { return set(c.m_Vars[4], 1); }},
      {"a flow's command state", [&] { return nudge(c.m_FlowStates[0].m_ItemStates[1].m_dPhaseX); }},
      {"a flow running", [&] { return set(c.m_FlowStates[0].m_bRunning, 1); }},
      {"dead", [&] { return set(c.m_bDead, 1); }},
      {"a stage variable", [&] { return set(world.m_StageVars[999], -1); }},
      {"a common variable", [&] { return set(g_SaveData.m_Vars[0], 2); }},
      {"the score", [&] { return set(g_SaveData.m_nScore, 100); }},
      {"the scroll", [&] { return nudge(world.m_ScrollX.m_dPos); }},
      {"the time left", [&] { return set(world.m_nTimeRemaining, 99); }},
      {"a shot's wave", [&] { return nudge(shot.m_dWaveSin); }},
      {"a shot's life", [&] { return set(shot.m_nLifeLeft, 12); }},
      {"the generator", [&] {
         NextRandom();
         return [] { SeedRandom(1234); };
       }},
  };
  for (const Change& change : changes) {
    const auto undo = change.apply();
    EXPECT_NE(WorldHash(), base) << change.what;
    undo();
    EXPECT_EQ(WorldHash(), base) << change.what;
  }
}

// The order of the objects is part of the state: two charas swapped are
// another world.
TEST_F(WorldHashTest, TheOrderOfTheListsCounts) {
  g_Charas.emplace_back().m_nSerial = 8;
  const uint64_t before = WorldHash();
  g_Charas.back().m_nSerial = 7;
  g_Charas.front().m_nSerial = 8;
  EXPECT_NE(WorldHash(), before);
}

}  // namespace
