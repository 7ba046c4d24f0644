#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "behaviour/flow_cmds.h"
#include "crowd_world.h"
#include "foundation/random.h"
#include "frontend/scene_members.h"
#include "platform/clock.h"
#include "playerdata/save_data.h"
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

// --- every member listed --------------------------------------------------

// Where the members a list names lie in an object: each as an offset, a
// size and an alignment (a record's fields from its own descriptions).
class LayoutVisitor {
 public:
  explicit LayoutVisitor(const void* object, size_t size)
      : begin_(reinterpret_cast<uintptr_t>(object)), end_(begin_ + size) {}
  template <class T>
  void operator()(const T& m) {
    Note(&m, sizeof(T), alignof(T));
  }
  template <class T>
  void Link(const T* const& p) {
    (*this)(p);
  }
  void Cell(const cBlockCell* const& p) { (*this)(p); }
  template <class R>
  void Fields(const R& record) {
    const RecordDescs descs = const_cast<R&>(record).Describe(g_nDataVersion);
    for (const FieldDesc& f : descs.fields)
      Note(f.data, static_cast<size_t>(f.size) * static_cast<size_t>(f.count), static_cast<size_t>(f.size));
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

  struct Range {
    size_t offset, size, align;
  };
  std::vector<Range> ranges;

 private:
  void Note(const void* at, size_t size, size_t align) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(at);
    if (a >= begin_ && a + size <= end_) ranges.push_back({a - begin_, size, align});
  }
  uintptr_t begin_, end_;
};

size_t RoundUp(size_t n, size_t align) { return (n + align - 1) / align * align; }

// The bytes of an object that no listed member covers and that are not the
// padding before an aligned member or at the end: a member missing from
// the list. Empty when the list is whole.
template <class T>
std::string Unlisted(const T& object) {
  LayoutVisitor v(&object, sizeof(T));
  VisitMembers(v, object);
  std::sort(v.ranges.begin(), v.ranges.end(),
            [](const auto& a, const auto& b) { return a.offset < b.offset; });
  std::string gaps;
  size_t cursor = std::is_polymorphic_v<T> ? sizeof(void*) : 0;
  for (const LayoutVisitor::Range& r : v.ranges) {
    if (r.offset < cursor) {
      cursor = std::max(cursor, r.offset + r.size);
      continue;
    }
    if (r.offset != RoundUp(cursor, r.align))
      gaps += " bytes " + std::to_string(cursor) + "-" + std::to_string(r.offset);
    cursor = r.offset + r.size;
  }
  if (RoundUp(cursor, alignof(T)) != sizeof(T))
    gaps += " bytes " + std::to_string(cursor) + "-" + std::to_string(sizeof(T)) + " at the end";
  return gaps;
}

template <class... T>
void ExpectEveryMemberListed(const char* names) {
  std::vector<std::string> found;
  (found.push_back(Unlisted(*std::make_unique<T>())), ...);
  std::string all;
  size_t i = 0;
  std::string list = names;
  for (const std::string& gaps : found) {
    const size_t comma = list.find(',');
    const std::string name = list.substr(0, comma);
    list = comma == std::string::npos ? "" : list.substr(comma + 1);
    if (!gaps.empty()) all += name + ":" + gaps + "\n";
    ++i;
  }
  EXPECT_EQ(all, "") << "members missing from world_members.h or scene_members.h";
}

// Each object's list covers the whole object: a member added and not
// listed leaves bytes that no listed member covers.
TEST(WorldMembers, EveryMemberOfEveryObjectIsListed) {
  ExpectEveryMemberListed<cHero, cComputerChara, cItem, cShot, cFlowState, cFlowItemState, cPlayWorld,
                          cCharaDef, cItemDef, cEdShot, cEdMove, cCondItem, cFlowItem, cBlockCell, cSaveData,
                          cCharaStatus, cBestScore, cIntPair>(
      "cHero, cComputerChara, cItem, cShot, cFlowState, cFlowItemState, cPlayWorld, cCharaDef, cItemDef, cEdShot, "
      "cEdMove, cCondItem, cFlowItem, cBlockCell, cSaveData, cCharaStatus, cBestScore, cIntPair");
  ExpectEveryMemberListed<DRect, TileRect, cHitRect, ANIMSTEP, cAnimSeq, HITIMMUNITY, CHARAGAUGE, cAttachedAnime,
                          cCharaEffect, HITBOX, CHARALINK, SHOTLINK, ANIMCUE, cScrollAxis, cScreenEffect,
                          WAITREQUEST, CursorPos>(
      "DRect, TileRect, cHitRect, ANIMSTEP, cAnimSeq, HITIMMUNITY, CHARAGAUGE, cAttachedAnime, cCharaEffect, "
      "HITBOX, CHARALINK, SHOTLINK, ANIMCUE, cScrollAxis, cScreenEffect, WAITREQUEST, CursorPos");
  ExpectEveryMemberListed<cTitleScene, cOptionScene, cWorldMapScene, cWorldMapMenuScene, cStageSelectScene>(
      "cTitleScene, cOptionScene, cWorldMapScene, cWorldMapMenuScene, cStageSelectScene");
}

// The layout test itself finds a member that is not listed.
struct TwoInts {
  int32_t a = 0, b = 0;
};
template <class V>
void VisitMembers(V& v, const TwoInts& o) {
  v(o.a);
}
TEST(WorldMembers, AMemberLeftOutOfItsListIsFound) {
  EXPECT_EQ(Unlisted(TwoInts()), " bytes 4-8 at the end");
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
      {"hero: an arrangement waiting", [](cPlayScene&) { g_Heroes.front().m_Arranges.push_back({1, 2, 3}); }},
      // A computer chara and what it holds.
      {"chara: the summon extra", [](cPlayScene&) { AShooter().m_nSummonExtra = 4; }},
      {"chara: high byte of the next flow serial", [](cPlayScene&) { FlipTopByte(AShooter().m_nNextFlowSerial); }},
      {"chara: a flag of its definition", [](cPlayScene&) { AShooter().m_Def.m_Transparent = 1; }},
      {"chara: a hit immunity", [](cPlayScene&) { AShooter().m_HitImmunity.push_back({4321, 1000}); }},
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
      {"progress: a carried status",
       [](cPlayScene&) { g_SaveData.m_CharaStatus.emplace_back().m_Def.m_Power = 2; }},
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
