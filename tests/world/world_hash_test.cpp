#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "behaviour/flow_cmds.h"
#include "crowd_world.h"
#include "foundation/random.h"
#include "support/test_support.h"
#include "frontend/scene_members.h"
#include "platform/clock.h"
#include "playerdata/save_data.h"
#include "world/chara.h"
#include "world/computer_chara.h"
#include "world/hero.h"
#include "world/item.h"
#include "world/shot.h"
#include "scene/play_scene.h"
#include "scene/play_scene_members.h"
#include "world/world_hash.h"
#include "world/world_members.h"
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
      {"the generator",
       [&] {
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

// --- every member listed --------------------------------------------------

// Where the members a list names lie in an object: each as an offset and a
// size (a record's fields from its own descriptions).
class LayoutVisitor {
 public:
  explicit LayoutVisitor(const void* object, size_t size)
      : begin_(reinterpret_cast<uintptr_t>(object)), end_(begin_ + size) {}
  template <class T>
  void operator()(const T& m) {
    Note(&m, sizeof(T));
  }
  template <class T>
  void Link(const T* const& p) {
    (*this)(p);
  }
  void Cell(const cBlockCell* const& p) { (*this)(p); }
  template <class R>
  void Fields(const R& record) {
    const RecordDescs descs = const_cast<R&>(record).Describe(g_nDataVersion);
    for (const FieldDesc& f : descs.fields) Note(f.data, static_cast<size_t>(f.size) * static_cast<size_t>(f.count));
    for (const StringDesc& t : descs.strings) (*this)(*t.data);
  }
  template <class R>
  void FieldsAndTexts(const R& record) {
    Fields(record);
  }
  template <class B>
  void Base(const B& base) {
    VisitMembers(*this, base);
  }
  template <class T>
  void Skip(const T& m) {
    (*this)(m);
  }
  void Scene(int) {}  // the scene's parts are the scene's list

  struct Range {
    size_t offset, size;
  };
  std::vector<Range> ranges;

 private:
  void Note(const void* at, size_t size) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(at);
    if (a >= begin_ && a + size <= end_) ranges.push_back({a - begin_, size});
  }
  uintptr_t begin_, end_;
};

// Every data member of each named type, its bases' flattened in, as the
// compiler laid them out: read from this test program's debug information
// by gdb (member_offsets.py), so that a member the lists do not name is
// seen wherever it lies, in padding too.
struct CompiledMember {
  size_t offset, size;
  std::string name;
};
std::map<std::string, std::vector<CompiledMember>> CompiledMembers(const std::vector<std::string>& types) {
  std::string names;
  for (const std::string& type : types) names += " " + type;
  // A file of this process's own: the tests that ask run side by side, and
  // the same tests of other builds share the temporary folder.
  const std::string out = testing::TempDir() + "member_offsets-" + std::to_string(getpid()) + ".txt";
  const std::string command = "gdb -batch -nx -iex 'set debuginfod enabled off' -ex 'python TYPES = \"" + names +
                              "\"' -x '" MEMBER_OFFSETS_SCRIPT "' /proc/" + std::to_string(getpid()) + "/exe >'" + out +
                              "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << ReadNativeFile(out);
  std::map<std::string, std::vector<CompiledMember>> members;
  std::istringstream lines(ReadNativeFile(out));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string type;
    CompiledMember m;
    if (words >> type >> m.offset >> m.size >> m.name) members[type].push_back(m);
  }
  std::remove(out.c_str());
  return members;
}

// The members of an object that no listed member covers: a member missing
// from its list. Empty when the list is whole.
template <class T>
std::string Unlisted(const T& object, const std::vector<CompiledMember>& compiled) {
  LayoutVisitor v(&object, sizeof(T));
  VisitMembers(v, object);
  std::string missing;
  for (const CompiledMember& m : compiled) {
    const bool covered = m.size == 0 || std::any_of(v.ranges.begin(), v.ranges.end(), [&](const auto& r) {
                           return r.offset <= m.offset && m.offset + m.size <= r.offset + r.size;
                         });
    if (!covered)
      missing += " " + m.name + " (bytes " + std::to_string(m.offset) + "-" + std::to_string(m.offset + m.size) + ")";
  }
  return missing;
}

// The names, split at commas, with the unlisted members of each type.
template <class... T>
std::string UnlistedMembers(const char* names) {
  std::vector<std::string> types;
  std::istringstream list(names);
  for (std::string name; std::getline(list, name, ',');) types.push_back(name.substr(name.find_first_not_of(' ')));
  EXPECT_EQ(types.size(), sizeof...(T));
  const auto compiled = CompiledMembers(types);
  std::string all;
  size_t i = 0;
  auto check = [&](const auto& object) {
    const std::string& name = types.at(i++);
    const auto found = compiled.find(name);
    if (found == compiled.end())
      all += name + ": no members in the debug information\n";
    else if (const std::string missing = Unlisted(object, found->second); !missing.empty())
      all += name + ":" + missing + "\n";
  };
  (check(*std::make_unique<T>()), ...);
  return all;
}

// Each object's list covers the whole object: a member added and not
// listed, wherever it lies, is a member no listed one covers.
TEST(WorldMembers, EveryMemberOfEveryObjectIsListed) {
  if (!HaveTool("gdb")) GTEST_SKIP() << "gdb is not installed";
  EXPECT_EQ(
      (UnlistedMembers<cHero, cComputerChara, cItem, cShot, cFlowState, cFlowItemState, cPlayWorld, cPlayScene,
                       cCharaDef, cItemDef, cEdShot, cEdMove, cCondItem, cFlowItem, cBlockCell, cSaveData, cCharaStatus,
                       cBestScore, cIntPair, DRect, TileRect, cHitRect, ANIMSTEP, cAnimSeq, HITIMMUNITY, CHARAGAUGE,
                       cAttachedAnime, cCharaEffect, HITBOX, CHARALINK, SHOTLINK, ANIMCUE, cScrollAxis, cScreenEffect,
                       WAITREQUEST, CursorPos, cTitleScene, cOptionScene, cWorldMapScene, cWorldMapMenuScene,
                       cStageSelectScene>(
          "cHero, cComputerChara, cItem, cShot, cFlowState, cFlowItemState, cPlayWorld, cPlayScene, cCharaDef, cItemDef, "
          "cEdShot, cEdMove, cCondItem, cFlowItem, cBlockCell, cSaveData, cCharaStatus, cBestScore, cIntPair, "
          "DRect, TileRect, cHitRect, ANIMSTEP, cAnimSeq, HITIMMUNITY, CHARAGAUGE, cAttachedAnime, "
          "cCharaEffect, HITBOX, CHARALINK, SHOTLINK, ANIMCUE, cScrollAxis, cScreenEffect, WAITREQUEST, "
          "CursorPos, cTitleScene, cOptionScene, cWorldMapScene, cWorldMapMenuScene, cStageSelectScene")),
      "")
      << "members missing from world_members.h, play_scene_members.h or scene_members.h";
}

}  // namespace

// The layout test itself finds a member that is not listed: at the end of
// an object, and in the padding before an aligned member, where it changes
// neither the object's size nor a listed member's place.
namespace layout_fixture {
struct AtTheEnd {
  int32_t a = 0, unlisted = 0;
};
struct InPadding {
  int8_t a = 0;
  int8_t unlisted = 0;
  double b = 0;
};
template <class V>
void VisitMembers(V& v, const AtTheEnd& o) {
  v(o.a);
}
template <class V>
void VisitMembers(V& v, const InPadding& o) {
  v(o.a), v(o.b);
}
}  // namespace layout_fixture

namespace {

TEST(WorldMembers, AMemberLeftOutOfItsListIsFoundWhereverItLies) {
  if (!HaveTool("gdb")) GTEST_SKIP() << "gdb is not installed";
  static_assert(sizeof(layout_fixture::InPadding) == 16, "the unlisted member lies in the padding");
  EXPECT_EQ((UnlistedMembers<layout_fixture::AtTheEnd, layout_fixture::InPadding>(
                "layout_fixture::AtTheEnd, layout_fixture::InPadding")),
            "layout_fixture::AtTheEnd: unlisted (bytes 4-8)\n"
            "layout_fixture::InPadding: unlisted (bytes 1-2)\n");
}

// --- every member counted in a running world --------------------------------

// The crowd stage played by the world update: the hero, walking and
// shooting charas of two groups, block charas and items.
struct RunningWorld : crowd::PlayedCrowd {
  RunningWorld() : PlayedCrowd(Plan()) {
    for (int i = 0; i < 200; ++i) scene->UpdateWorld();
  }
  static crowd::CrowdPlan Plan() {
    crowd::CrowdPlan plan;
    plan.charas = 60;
    plan.hp = 1000;
    plan.shooterEvery = 3;
    plan.blockCharaEvery = 10;
    plan.items = 8;
    plan.hitLevel = 2;
    return plan;
  }
};

template <class T>
void FlipTopByte(T& v) {
  static_assert(sizeof(T) == 4 || sizeof(T) == 8);
  if constexpr (std::is_floating_point_v<T>) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits ^= 0x4Full << 56;
    std::memcpy(&v, &bits, sizeof bits);
  } else {
    v = static_cast<T>(v ^ (T{0x5A} << (8 * sizeof(T) - 8)));
  }
}

cComputerChara& AShooter() {
  for (cComputerChara& c : g_Charas)
    if (!c.m_bRemoved && !c.m_bDead && !c.IsBlockChara() && c.m_Def.m_Flows[0].m_vItem.size() > 1) return c;
  return g_Charas.front();
}

// For every kind of object a member, a high byte and a field of its record
// (where it has one), changed in a running world: the hash of the frame
// that follows differs from the hash of the same frame played unchanged.
TEST(WorldHashCoverage, AChangedMemberChangesTheNextFramesHash) {
  uint64_t unchanged = 0;
  {
    RunningWorld w;
    w.scene->UpdateWorld();
    unchanged = WorldHash();
  }
  {
    RunningWorld w;  // the fixture plays alike every time
    w.scene->UpdateWorld();
    ASSERT_EQ(WorldHash(), unchanged);
  }
  struct Change {
    const char* what;
    std::function<void(cPlayScene&)> apply;
  };
  const Change changes[] = {
      // The hero.
      {"hero: a chara variable", [](cPlayScene&) { g_Heroes.front().m_Vars[2] = 5; }},
      {"hero: high byte of the start x", [](cPlayScene&) { FlipTopByte(g_Heroes.front().m_dStartX); }},
      {"hero: a status of its definition", [](cPlayScene&) { g_Heroes.front().m_Def.m_Score = 9; }},
      {"hero: a queued flow change",
       [](cPlayScene&) {
         cFlowItem change;  // adds a flow
         change.m_vParam = {0, 0};
         change.m_vFlow.push_back(crowd::Flow(TRIGGER_ALWAYS, {crowd::Wait(3)}));
         g_Heroes.front().m_QueuedItemCmds.push_back(change);
       }},
      {"hero: an arrangement waiting",
       [](cPlayScene&) {
         g_Heroes.front().m_Arranges.push_back({1, 2, 3});
       }},
      // A computer chara and what it holds.
      {"chara: the summon extra", [](cPlayScene&) { AShooter().m_nSummonExtra = 4; }},
      {"chara: high byte of the next flow serial", [](cPlayScene&) { FlipTopByte(AShooter().m_nNextFlowSerial); }},
      {"chara: a flag of its definition", [](cPlayScene&) { AShooter().m_Def.m_Transparent = 1; }},
      {"chara: a hit immunity",
       [](cPlayScene&) {
         AShooter().m_HitImmunity.push_back({4321, 1000});
       }},
      {"chara: a defeat item",
       [](cPlayScene&) {
         cComputerChara& c = AShooter();
         c.m_DropItem = std::make_unique<cItem>();
         c.m_DropItem->m_Def.m_Sound = 3;
       }},
      {"chara: an attached animation", [](cPlayScene&) { AShooter().m_Animes.emplace_back().nCountdown = 500; }},
      {"chara: a target", [](cPlayScene&) { AShooter().m_Targets[2] = &g_Charas.back(); }},
      // Its flow state and command state.
      {"flow state: high byte of the run count",
       [](cPlayScene&) { FlipTopByte(AShooter().m_FlowStates[0].m_nRunCount); }},
      {"command state: the homing delay line",
       [](cPlayScene&) { AShooter().m_FlowStates[0].m_ItemStates[0].m_PosQueue.emplace_back(1.0, 2.0); }},
      {"command state: high byte of the target offset",
       [](cPlayScene&) { FlipTopByte(AShooter().m_FlowStates[0].m_ItemStates[0].m_nTargetOffsetX); }},
      // A shot.
      {"shot: the attack flag", [](cPlayScene& s) { s.m_Shots.front().m_bAttack = 1; }},
      {"shot: high byte of the owner", [](cPlayScene& s) { FlipTopByte(s.m_Shots.front().m_nOwnerSerial); }},
      {"shot: a field of its command", [](cPlayScene& s) { s.m_Shots.front().m_EdShot.m_nHitEffect = 7; }},
      // An item.
      {"item: the spawn number", [](cPlayScene&) { g_Items.back().m_nSpawnNo = 3; }},
      {"item: high byte of the player", [](cPlayScene&) { FlipTopByte(g_Items.back().m_nPlayerNo); }},
      {"item: a field of its definition", [](cPlayScene&) { g_Items.back().m_Def.m_Sound = 5; }},
      // The world, the play scene and the block map.
      {"world: the erase switch of the items", [](cPlayScene& s) { s.m_bEraseItems = 1; }},
      {"world: high byte of a stage variable", [](cPlayScene& s) { FlipTopByte(s.m_StageVars[3]); }},
      {"play scene: the phase", [](cPlayScene& s) { s.m_nPhase = PLAYPHASE_PAUSE; }},
      {"play scene: the phase's step", [](cPlayScene& s) { s.m_nStep += 3; }},
      {"play scene: a miss's follow-up pending", [](cPlayScene& s) { s.m_bMissFollowUp = 1; }},
      {"play scene: the banner count", [](cPlayScene& s) { s.m_nBannerCount = 8; }},
      {"block map: a cell's floor value",
       [](cPlayScene& s) {
         const int index = s.CellIndex(12, 2);
         g_BlockMap[index].m_FloorValue = 3;
         SyncBlockHit(index);
       }},
      {"block map: high byte of a cell's floor value",
       [](cPlayScene& s) {
         const int index = s.CellIndex(12, 2);
         FlipTopByte(g_BlockMap[index].m_FloorValue);
         SyncBlockHit(index);
       }},
      {"block map: a cell's appearance latch",
       [](cPlayScene& s) {
         cBlockCell& cell = g_BlockMap[s.CellIndex(12, 2)];
         cell.m_CondMet = 1;
         BlockCellWritten(cell);
       }},
      // The progress and the front end.
      {"progress: the map position", [](cPlayScene&) { g_SaveData.m_nMapX += 1; }},
      {"progress: high byte of the chosen stage", [](cPlayScene&) { FlipTopByte(g_SaveData.m_nStage); }},
      {"progress: a carried status", [](cPlayScene&) { g_SaveData.m_CharaStatus.emplace_back().m_Def.m_Power = 2; }},
      {"progress: the save slot", [](cPlayScene&) { g_SaveData.m_nSlot = 4; }},
      {"menu cursor", [](cPlayScene&) { g_MenuCursor.Push(0); }},
      {"scene manager: the title command", [](cPlayScene&) { g_SceneManager.m_nTitleCmd += 1; }},
  };
  const cSaveData progress = g_SaveData;
  const cCursor cursor = g_MenuCursor;
  const int32_t titleCmd = g_SceneManager.m_nTitleCmd;
  for (const Change& change : changes) {
    RunningWorld w;
    ASSERT_FALSE(w.scene->m_Shots.empty());
    ASSERT_FALSE(g_Items.empty());
    change.apply(*w.scene);
    w.scene->UpdateWorld();
    EXPECT_NE(WorldHash(), unchanged) << change.what;
    g_SaveData = progress;
    g_MenuCursor = cursor;
    g_SceneManager.m_nTitleCmd = titleCmd;
  }
}

// The block map's running hash against the sum made from its cells, the
// check every run with a world hash makes each frame: equal in a running
// world, apart after a write to a cell that was not taken in, equal again
// once it is.
TEST(WorldHashCoverage, ACellWrittenWithoutNoticeSetsTheRunningHashApart) {
  RunningWorld w;
  EXPECT_EQ(BlockMapHash(), BlockMapHashOfCells());
  const int index = w.scene->CellIndex(12, 2);
  const auto floor = g_BlockMap[index].m_FloorValue;
  g_BlockMap[index].m_FloorValue = 3;
  EXPECT_NE(BlockMapHash(), BlockMapHashOfCells());
  SyncBlockHit(index);
  EXPECT_EQ(BlockMapHash(), BlockMapHashOfCells());
  // A map built anew keeps the floor values of cells no block is put in:
  // the next test's world gets the cell as it was.
  g_BlockMap[index].m_FloorValue = floor;
  SyncBlockHit(index);
}

// The front end's scenes count through the hook the front end fills.
TEST(WorldHashCoverage, TheFrontEndsSceneStateCounts) {
  cWorldMapScene map;
  cStateHash before;
  VisitCurrentScene(before, &map);
  map.m_nHeroFrame += 1;
  cStateHash after;
  VisitCurrentScene(after, &map);
  EXPECT_NE(after.value(), before.value());
  cTitleScene title;
  cStateHash t0;
  VisitCurrentScene(t0, &title);
  FlipTopByte(title.m_nSlotTop);
  cStateHash t1;
  VisitCurrentScene(t1, &title);
  EXPECT_NE(t1.value(), t0.value());
}

}  // namespace
