#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <vector>

#include <memory>

#include "app/app.h"
#include "app/scene.h"
#include "records/flow_vocab.h"
#include "foundation/cursor.h"
#include "foundation/globals.h"
#include "foundation/timer.h"
#include "playerdata/player_data_fixture.h"
#include "platform/messages.h"
#include "world/chara.h"
#include "world/computer_chara.h"
#include "world/hero.h"
#include "world/item.h"
#include "scene/play_scene.h"
#include "world/shot.h"
#include "world_fixture.h"

// Objects meeting objects: group contact (charas and shots of different
// groups), shots cancelling shots, the death scan, charas against block
// charas (standing, riding, side pushes, crushing) and item pick-up, on a
// small stage of one update per frame.

namespace {

struct Trigger {
  cChara* chara;
  int kind;
  cChara* source;
  int id;
  bool operator==(const Trigger&) const = default;
};
std::vector<Trigger> g_triggers;

class ContactTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    g_triggers.clear();
    g_TriggerObserver = [](cChara* chara, int kind, cChara* source, int id) {
      g_triggers.push_back({chara, kind, source, id});
    };
    window_ = platform::CreateWindowObject([this](platform::WindowHandle, uint32_t msg, uintptr_t wp, intptr_t) {
      if (msg == UM_SE) sounds.push_back(static_cast<int>(wp));
      return intptr_t{0};
    });
    g_hWnd = window_;
    g_Stage.m_bContactOption = 0;  // every object takes part, on screen or not
    world.m_nSubStep = 1;
  }
  void TearDown() override {
    world.m_Shots.clear();
    for (auto& group : world.m_GroupCharas) group.clear();
    for (auto& group : world.m_GroupShots) group.clear();
    g_Charas.clear();
    g_Heroes.clear();
    g_Items.clear();
    g_hWnd = platform::WindowHandle{};
    platform::DestroyWindowObject(window_);
    WorldTest::TearDown();
  }

  // A chara of group with a 16 x 24 body at (x, y), both hit rectangles on
  // its body, in its group's list.
  TestChara& Fighter(int group, double x, double y, int power, int hp, int op = 1) {
    TestChara& c = MakeChara(x, y, 16, 24, op);
    c.m_nSerial = NextSerial();
    c.m_nGroup = group;
    c.m_bPresent = 1;
    c.m_Def.m_Power = power;
    c.m_Def.m_MaxHP = hp;
    c.m_nHP = hp;
    FitRects(c);
    world.m_GroupCharas[group].push_back(&c);
    return c;
  }
  static void FitRects(cChara& c) {
    for (cHitRect* r : {&c.m_BodyRect, &c.m_ShotRect}) {
      r->left = c.m_rcBody.left;
      r->top = c.m_rcBody.top;
      r->right = c.m_rcBody.right;
      r->bottom = c.m_rcBody.bottom;
    }
  }
  // A 16 x 16 shot (or sword) of group at (x, y) in the scene's lists.
  cShot& Shot(int group, double x, double y, int power, int isShot = 1) {
    cShot& s = world.m_Shots.emplace_back();
    s.m_nSerial = NextSerial();
    s.m_nGroup = group;
    s.m_bShot = isShot;
    s.m_rcBody = DRect{x, y, x + 15, y + 15};
    s.m_rcHit.left = x;
    s.m_rcHit.top = y;
    s.m_rcHit.right = x + 15;
    s.m_rcHit.bottom = y + 15;
    s.m_EdShot.m_nPower = power;
    world.m_GroupShots[group].push_back(&s);
    return s;
  }
  // A present block chara of w x h at (x, y) in g_Charas, standing still.
  cComputerChara& Block(double x, double y, int w, int h) {
    cComputerChara& b = g_Charas.emplace_back();
    b.cGameObject::Setup(NextSerial(), 1, 0, 1, 1, nullptr, 0, 0, 0, w, h, w, h, 0, MOVEMODE_FLY_STOP, 0);
    b.m_Def.m_BlockChara = 1;
    b.m_bPresent = 1;
    b.m_rcBody.left = x;
    b.m_rcBody.top = y;
    b.UpdateBodyExtents();
    b.SavePosition();
    return b;
  }
  // One sub-step of a block chara's own motion.
  static void Move(cChara& b, double dx, double dy) {
    b.SavePosition();
    b.m_dVX = dx;
    b.m_dVY = dy;
    b.m_rcBody.left += dx;
    b.m_rcBody.top += dy;
    b.UpdateBodyExtents();
  }
  // One sub-step of a walking chara as the play scene moves it: carried by
  // what it rides, gravity, its steps, the block map, then the block charas.
  int WalkStep(cChara& c) {
    c.SavePosition();
    c.ClearContacts();
    c.m_dVX = 0;
    if (c.m_bOnChara) world.CarryRider(&c, g_Charas);
    c.ApplyCharaGravity();
    c.StepX(CLAMPMODE_OUTER);
    c.StepY(CLAMPMODE_OUTER);
    return world.HitBlockCharas(&c, g_Charas);
  }
  // The kinds raised on chara, in order.
  static std::vector<int> Kinds(const cChara* chara) {
    std::vector<int> kinds;
    for (const Trigger& t : g_triggers)
      if (t.chara == chara) kinds.push_back(t.kind);
    return kinds;
  }
  std::vector<int> TakeSounds() { return std::exchange(sounds, {}); }
  int NextSerial() { return ++serial_; }

  std::vector<int> sounds;

 private:
  platform::WindowHandle window_;
  int serial_ = 100;
};

// --- chara against chara --------------------------------------------------------------

TEST_F(ContactTest, TwoGroupsTouchingHurtEachOtherOnceUntilTheirImmunityEnds) {
  TestChara& a = Fighter(1, 400, 400, 3, 10);
  TestChara& b = Fighter(2, 410, 400, 4, 10);
  TestChara& ally = Fighter(1, 390, 400, 5, 10);  // touches a only: same group
  TestChara& wall = Fighter(3, 404, 400, 9, 10);  // a block chara: never touches
  wall.m_Def.m_BlockChara = 1;

  EXPECT_EQ(world.CheckGroupContacts(), PLAYRESULT_NONE);
  EXPECT_EQ(a.m_nHP, 6);
  EXPECT_EQ(b.m_nHP, 7);
  EXPECT_EQ(ally.m_nHP, 10);
  EXPECT_EQ(wall.m_nHP, 10);
  EXPECT_EQ(Kinds(&a), (std::vector<int>{TRIGGER_HIT_CHARA, TRIGGER_DAMAGED}));
  EXPECT_EQ(Kinds(&b), (std::vector<int>{TRIGGER_HIT_CHARA, TRIGGER_DAMAGED}));
  EXPECT_EQ(TakeSounds(), std::vector<int>{7});
  EXPECT_EQ(world.m_bInContact, 0);

  // Immune to each other: no trigger, no damage, until the immunity of 30
  // frames has run out.
  g_triggers.clear();
  EXPECT_EQ(world.CheckGroupContacts(), PLAYRESULT_NONE);
  EXPECT_TRUE(g_triggers.empty());
  EXPECT_EQ(a.m_nHP, 6);
  for (int i = 0; i < 30; ++i) {
    a.TickInvincibility();
    b.TickInvincibility();
  }
  world.CheckGroupContacts();
  EXPECT_EQ(a.m_nHP, 2);
  EXPECT_EQ(b.m_nHP, 4);
}

TEST_F(ContactTest, AChildFightingForItsParentReportsTheTouchToTheParent) {
  TestChara& parent = Fighter(1, 600, 400, 0, 10);
  TestChara& child = Fighter(1, 400, 400, 2, 10);
  child.LinkToParent(&parent);
  child.m_bAttackForParent = 1;
  child.m_nParentFlowId = 5;
  TestChara& victim = Fighter(2, 405, 400, 0, 10);

  world.CheckGroupContacts();
  ASSERT_GE(g_triggers.size(), 3u);
  // The lower group's chara is touched first; the victim has no power:
  // the child is touched but not hurt.
  EXPECT_EQ(g_triggers[0], (Trigger{&child, TRIGGER_HIT_CHARA, &victim, 0}));
  EXPECT_EQ(g_triggers[1], (Trigger{&victim, TRIGGER_HIT_CHARA, &parent, 0}));
  EXPECT_EQ(g_triggers[2], (Trigger{&parent, TRIGGER_ATTACK_HIT, &victim, 5}));
  EXPECT_EQ(victim.m_nHP, 8);
  EXPECT_EQ(child.m_nHP, 10);
}

TEST_F(ContactTest, BodyHitTriggersFollowTheirOwnDamageOnlyWithTheOption) {
  for (int atOnce : {0, 1}) {
    SCOPED_TRACE(atOnce);
    g_WorldOptions.bBodyHitTriggersAtOnce = atOnce;
    TestChara& v = Fighter(1, 400 + atOnce * 100, 400, 1, 10);
    TestChara& x = Fighter(2, 405 + atOnce * 100, 400, 1, 10);
    // What the other chara's HP is when the first victim's damage trigger fires.
    static int otherHP;
    static cChara* first;
    static cChara* other;
    first = &v;
    other = &x;
    otherHP = -1;
    g_TriggerObserver = [](cChara* chara, int kind, cChara*, int) {
      if (chara == first && kind == TRIGGER_DAMAGED) otherHP = other->m_nHP;
    };
    world.CheckGroupContacts();
    EXPECT_EQ(otherHP, atOnce ? 10 : 9);
  }
}

TEST_F(ContactTest, AStompHurtsTheCharaBelowAndKnocksItDown) {
  TestChara& hero = Fighter(0, 400, 380, 2, 10, 0);
  hero.m_Def.m_Impact = 4;
  hero.m_dVY = 9;  // falling fast: its fall is the direction of the blow
  TestChara& enemy = Fighter(1, 400, 400, 0, 10);

  EXPECT_EQ(world.CheckGroupContacts(), PLAYRESULT_NONE);
  EXPECT_EQ(enemy.m_nHP, 8);
  EXPECT_EQ(hero.m_nHP, 10);
  EXPECT_GT(enemy.m_dKnockbackVY, 0);
  EXPECT_EQ(enemy.m_dKnockbackVX, 0);
  // The hero learns whom it touched (its flows bounce it).
  EXPECT_EQ(Kinds(&hero), std::vector<int>{TRIGGER_HIT_CHARA});
}

TEST_F(ContactTest, ADefeatByTouchIsReportedAtOnceAndTheHerosDefeatIsAMiss) {
  TestChara& hero = Fighter(0, 400, 400, 1, 1, 0);
  TestChara& enemy = Fighter(1, 405, 400, 0, 1);
  EXPECT_EQ(world.CheckGroupContacts(), PLAYRESULT_NONE);
  EXPECT_TRUE(enemy.m_bDead);
  EXPECT_EQ(TakeSounds(), (std::vector<int>{7, 9}));

  TestChara& killer = Fighter(2, 405, 400, 5, 10);
  EXPECT_EQ(world.CheckGroupContacts(), PLAYRESULT_MISS);
  EXPECT_EQ(hero.m_nHP, 0);
  EXPECT_FALSE(hero.m_bDead);  // the scene lets the hero die
  EXPECT_EQ(killer.m_nHP, 9);
  EXPECT_EQ(world.m_bInContact, 0);
}

// --- shots against charas ----------------------------------------------------------------

TEST_F(ContactTest, AShotHurtsACharaOfAnotherGroupAndEnds) {
  TestChara& target = Fighter(2, 400, 400, 0, 10);
  cShot& own = Shot(2, 402, 402, 3);  // its own group's shot passes
  cShot& shot = Shot(1, 404, 404, 3);

  world.CheckGroupContacts();
  EXPECT_EQ(target.m_nHP, 7);
  EXPECT_EQ(Kinds(&target), (std::vector<int>{TRIGGER_HIT_SHOT, TRIGGER_DAMAGED}));
  EXPECT_EQ(TakeSounds(), std::vector<int>{7});
  EXPECT_TRUE(shot.m_bRemoved);
  EXPECT_FALSE(own.m_bRemoved);
}

TEST_F(ContactTest, PiercingShotsAndSwordsHitEachCharaOnceInTheirLife) {
  for (int sword : {0, 1}) {
    SCOPED_TRACE(sword);
    const double x = 400 + sword * 200;
    TestChara& first = Fighter(2, x, 400, 0, 10);
    TestChara& second = Fighter(2, x + 8, 400, 0, 10);
    cShot& s = Shot(1, x + 4, 404, 1, sword ? 0 : 1);
    s.m_EdShot.m_bPassCharas = 1;
    world.CheckGroupContacts();
    world.CheckGroupContacts();
    EXPECT_EQ(first.m_nHP, 9);
    EXPECT_EQ(second.m_nHP, 9);
    EXPECT_FALSE(s.m_bRemoved);
  }
}

// A defeat runs the defeated chara's death flows, which can move charas
// or add them: the walk of the shot that defeated it goes on over the
// charas as they are then. Here the death brings another chara of the
// group into the shot (from far away, or made anew at the end of the
// list), and the same shot hurts it in the same check, whether the walk
// asks the broad phase's grid (nine shots walking) or goes over the list.
TEST_F(ContactTest, AShotsWalkGoesOnOverTheCharasAsADefeatLeftThem) {
  struct Case {
    const char* name;
    bool grid;
    bool added;
  } cases[] = {{"moved, grid", true, false},
               {"moved, plain walk", false, false},
               {"added, grid", true, true},
               {"added, plain walk", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    world.m_bBroadPhase = c.grid ? 1 : 0;
    TestChara& first = Fighter(2, 400, 400, 0, 1);
    TestChara* brought = c.added ? nullptr : &Fighter(2, 1000, 900, 0, 5);
    cShot& shot = Shot(1, 404, 404, 1);
    shot.m_EdShot.m_bPassCharas = 1;
    for (int k = 0; k < 8; ++k) Shot(1, 100 + 40 * k, 100, 1);
    static std::function<void(cChara*, int)> onTrigger;
    onTrigger = [&](cChara* chara, int kind) {
      if (chara != &first || kind != TRIGGER_DEATH) return;
      if (c.added) {
        brought = &Fighter(2, 402, 402, 0, 5);
      } else {
        brought->m_rcBody.left = 402;
        brought->m_rcBody.top = 402;
        brought->UpdateBodyExtents();
        FitRects(*brought);
      }
    };
    g_TriggerObserver = [](cChara* chara, int kind, cChara*, int) { onTrigger(chara, kind); };
    world.CheckGroupContacts();
    EXPECT_TRUE(first.m_bDead);
    ASSERT_NE(brought, nullptr);
    EXPECT_EQ(brought->m_nHP, 4);
    world.m_Shots.clear();
    for (auto& group : world.m_GroupCharas) group.clear();
    for (auto& group : world.m_GroupShots) group.clear();
  }
}

TEST_F(ContactTest, AShotEndsOnABlockCharaUnlessItPassesBlockCharas) {
  for (int passes : {0, 1}) {
    SCOPED_TRACE(passes);
    TestChara& block = Fighter(2, 400 + passes * 200, 400, 0, 10);
    block.m_Def.m_BlockChara = 1;
    cShot& s = Shot(1, 404 + passes * 200, 404, 1);
    s.m_EdShot.m_bPassCharas = 1;
    s.m_EdShot.m_bPassBlockCharas = static_cast<int8_t>(passes);
    world.CheckGroupContacts();
    EXPECT_EQ(s.m_bRemoved, passes ? 0 : 1);
  }
}

TEST_F(ContactTest, InvincibleCharasAndHarmlessShots) {
  // item: the shot carries an item (of no definition here, so only the
  // carrying counts): such a shot can hurt even without power.
  struct Case {
    int invincibleKind, invincibleNow, power, item, harmlessOption;
    bool triggered, hurt, sound;
  };
  const Case cases[] = {
      {0, 1, 3, 0, 0, false, false, false},  // a harmful shot passes over an invincible chara
      {0, 1, 0, 0, 0, true, false, true},    // a harmless one still hits it
      {0, 1, 0, 0, 1, true, false, false},   // and with the option it is no hit at all
      {0, 1, 0, 1, 0, false, false, false},  // one carrying an item is not harmless
      {0, 0, 0, 1, 1, true, false, true},    // and hits even with the option
      {2, 0, 3, 0, 0, false, false, false},  // shots pass through this chara
      {1, 0, 3, 0, 0, true, false, true},    // shots hit this one, but it takes no damage
      {0, 0, 3, 0, 0, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.invincibleKind << c.invincibleNow << c.power << c.item << c.harmlessOption);
    g_WorldOptions.bHarmlessShotsNoDamage = c.harmlessOption;
    TestChara& target = Fighter(2, 400, 400, 0, 10);
    target.m_Def.m_Invincible = static_cast<int8_t>(c.invincibleKind);
    target.m_nInvincible = c.invincibleNow ? 10 : 0;
    cShot& shot = Shot(1, 404, 404, c.power);
    shot.m_EdShot.m_nItemPalette = static_cast<int8_t>(c.item ? 2 : 0);
    g_triggers.clear();
    world.CheckGroupContacts();
    EXPECT_EQ(!Kinds(&target).empty(), c.triggered);
    EXPECT_EQ(target.m_nHP < 10, c.hurt);
    EXPECT_EQ(!TakeSounds().empty(), c.sound);
    // Next case on a clean field.
    target.m_bRemoved = 1;
    for (cShot& s : world.m_Shots) s.m_bRemoved = 1;
  }
}

TEST_F(ContactTest, ShotsMeetCharasOnlyOnScheduledSubSteps) {
  TestChara& target = Fighter(2, 400, 400, 0, 10);
  Shot(1, 404, 404, 1);
  world.m_ContactSchedule = {0, 1};
  world.m_nSubStep = 1;
  world.CheckGroupContacts();
  EXPECT_EQ(target.m_nHP, 10);
  world.m_nSubStep = 2;
  world.CheckGroupContacts();
  EXPECT_EQ(target.m_nHP, 9);
}

TEST_F(ContactTest, WithTheOnScreenRuleOnlyObjectsOnScreenTouch) {
  g_Stage.m_bContactOption = 1;
  TestChara& a = Fighter(1, 400, 400, 1, 10);
  TestChara& b = Fighter(2, 405, 400, 1, 10);
  a.m_bOnScreen = 1;
  world.CheckGroupContacts();
  EXPECT_EQ(a.m_nHP, 10);
  b.m_bOnScreen = 1;
  world.CheckGroupContacts();
  EXPECT_EQ(a.m_nHP, 9);
}

// --- shots against shots --------------------------------------------------------------------

TEST_F(ContactTest, CancellableShotsEndByStrength) {
  struct Case {
    int pCancel, pStrength, wCancel, wStrength;
    int pEnds, wEnds;
  };
  const Case cases[] = {
      {1, 3, 1, 5, 1, 0}, {1, 5, 1, 3, 0, 1}, {1, 4, 1, 4, 1, 1},
      {1, 9, 0, 0, 1, 0}, {0, 0, 1, 9, 0, 1}, {0, 0, 0, 0, 0, 0},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(i);
    const double x = 400 + 40 * i++;
    cShot& p = Shot(1, x, 400, 0);
    cShot& w = Shot(2, x + 4, 404, 0);
    p.m_EdShot.m_bCancellable = static_cast<int8_t>(c.pCancel);
    p.m_EdShot.m_nStrength = static_cast<int8_t>(c.pStrength);
    w.m_EdShot.m_bCancellable = static_cast<int8_t>(c.wCancel);
    w.m_EdShot.m_nStrength = static_cast<int8_t>(c.wStrength);
    world.CheckGroupContacts();
    EXPECT_EQ(p.m_bRemoved, c.pEnds);
    EXPECT_EQ(w.m_bRemoved, c.wEnds);
  }
}

TEST_F(ContactTest, AnEndedShotStillCancelsTheOtherShotsItMeets) {
  cShot& p = Shot(1, 400, 400, 0);
  cShot& w1 = Shot(2, 404, 404, 0);
  cShot& w2 = Shot(3, 406, 400, 0);
  cShot& erased = Shot(4, 600, 600, 0);
  erased.m_bErasePending = 1;
  p.m_EdShot.m_bCancellable = w1.m_EdShot.m_bCancellable = w2.m_EdShot.m_bCancellable = 1;
  world.CheckGroupContacts();
  EXPECT_TRUE(p.m_bRemoved);
  EXPECT_TRUE(w1.m_bRemoved);
  EXPECT_TRUE(w2.m_bRemoved);
  EXPECT_TRUE(erased.m_bRemoved);
}

// --- the death scan --------------------------------------------------------------------------

TEST_F(ContactTest, TheDeathScanRemovesVanishedAndDefeatedCharas) {
  for (int keep : {0, 1}) {
    SCOPED_TRACE(keep);
    g_WorldOptions.bKeepDefeatedCharas = keep;
    g_Charas.clear();
    cComputerChara& gone = g_Charas.emplace_back();
    gone.m_nOperator = 1;
    gone.m_nHP = 5;
    gone.m_bVanish = 1;
    cComputerChara& beaten = g_Charas.emplace_back();
    beaten.m_nOperator = 1;
    beaten.m_nHP = 0;
    g_triggers.clear();
    TakeSounds();

    int clear = 0;
    EXPECT_EQ(world.ScanDeaths(clear), 0);
    EXPECT_EQ(clear, 0);
    EXPECT_TRUE(gone.m_bRemoved);
    EXPECT_TRUE(Kinds(&gone).empty());  // vanishing is no defeat
    EXPECT_TRUE(beaten.m_bDead);
    EXPECT_EQ(Kinds(&beaten), std::vector<int>{TRIGGER_DEATH});
    EXPECT_EQ(beaten.m_bRemoved, keep ? 0 : 1);
    EXPECT_EQ(TakeSounds(), keep ? std::vector<int>{9} : std::vector<int>{});
    // A kept chara is found again by the next scan, which plays the sound again.
    world.ScanDeaths(clear);
    EXPECT_EQ(TakeSounds(), keep ? std::vector<int>{9} : std::vector<int>{});
  }
}

TEST_F(ContactTest, TheHeroAtNoHPStopsPlay) {
  cHero& hero = g_Heroes.emplace_back();
  hero.m_nOperator = 0;
  hero.m_nHP = 0;
  int clear = 0;
  EXPECT_EQ(world.ScanDeaths(clear), 1);
  EXPECT_EQ(clear, 0);
  EXPECT_TRUE(hero.m_bDead);
  EXPECT_EQ(TakeSounds(), std::vector<int>{8});
}

// --- block charas --------------------------------------------------------------------------

TEST_F(ContactTest, AFallingCharaWhoseUpperHalfReachesABlockCharaStandsOnlyWhenFast) {
  for (double vy : {3.0, 1.5}) {
    SCOPED_TRACE(vy);
    g_Charas.clear();
    charas.clear();
    g_triggers.clear();
    cComputerChara& lift = Block(400, 500, 64, 16);
    TestChara& hero = MakeChara(420, 490 - vy, 16, 24, 0);
    hero.SavePosition();
    hero.m_rcBody.top = 490;
    hero.UpdateBodyExtents();
    hero.m_dVY = vy;

    EXPECT_EQ(world.HitBlockCharas(&hero, g_Charas), 0);
    if (vy > 2) {
      EXPECT_EQ(hero.Y(), 476);
      EXPECT_TRUE(hero.m_bOnChara);
      EXPECT_EQ(hero.m_dVY, 0);
      EXPECT_EQ(hero.m_nRiddenSerial, lift.m_nSerial);
      EXPECT_EQ(Kinds(&lift), (std::vector<int>{TRIGGER_RIDDEN_BY_HERO, TRIGGER_RIDDEN_BY_CHARA}));
      EXPECT_EQ(Kinds(&hero), (std::vector<int>{TRIGGER_HIT_BLOCK_CHARA, TRIGGER_ON_BLOCK_CHARA}));
    } else {
      // Too slow to land: pushed aside by the upper half's right edge.
      EXPECT_FALSE(hero.m_bOnChara);
      EXPECT_EQ(hero.Y(), 490);
      EXPECT_EQ(hero.X(), 400 - 16 - 0.5);
      EXPECT_TRUE(hero.m_bPushedByChara);
      EXPECT_EQ(Kinds(&hero), std::vector<int>{TRIGGER_HIT_BLOCK_CHARA});
    }
  }
}

TEST_F(ContactTest, ALiftCarriesTheHeroUpAndCrushesItUnderABlockChara) {
  cComputerChara& lift = Block(400, 500, 64, 16);
  Block(400, 400, 64, 16);  // the block chara the lift rises to
  TestChara& hero = MakeChara(420, 440, 16, 24, 0);

  // Frame, x, y and riding after each sub-step: the fall under gravity 1
  // (held to 6 pixels per update from frame 7 on), the landing on the
  // rising lift at frame 7 by the feet, then the lift's motion of (+1, -2)
  // per frame carried over.
  const std::tuple<int, double, double, int> golden[] = {
      {1, 420, 441, 0}, {2, 420, 443, 0}, {3, 420, 446, 0}, {4, 420, 450, 0},  {5, 420, 455, 0},  {6, 420, 461, 0},
      {7, 420, 462, 1}, {8, 421, 460, 1}, {9, 422, 458, 1}, {10, 423, 456, 1}, {11, 424, 454, 1}, {12, 425, 452, 1},
  };
  int frame = 0;
  for (const auto& [f, x, y, riding] : golden) {
    ++frame;
    Move(lift, 1, -2);
    ASSERT_EQ(WalkStep(hero), 0) << "frame " << frame;
    EXPECT_EQ(hero.X(), x) << "frame " << f;
    EXPECT_EQ(hero.Y(), y) << "frame " << f;
    EXPECT_EQ(hero.m_bOnChara, riding) << "frame " << f;
  }
  // Riding on: the hero's top reaches the upper block chara's bottom (415)
  // at frame 31, where it is crushed between the two.
  int crushedAt = 0;
  while (!crushedAt && frame < 40) {
    ++frame;
    Move(lift, 1, -2);
    if (WalkStep(hero) == 2)
      crushedAt = frame;
    else
      EXPECT_EQ(hero.Y(), lift.Y() - 24) << "frame " << frame;
  }
  EXPECT_EQ(crushedAt, 31);
}

TEST_F(ContactTest, PressedFromBothSides) {
  // Walls overlapping the upper half from the left and the right.
  Block(406, 380, 16, 26);
  Block(434, 380, 16, 26);
  TestChara& c = MakeChara(420, 400, 16, 24);
  c.SavePosition();
  // Nothing to stand on: no side push; the upper-half underside hit puts
  // it under the walls, and it is not crushed.
  EXPECT_EQ(world.HitBlockCharas(&c, g_Charas), 0);
  EXPECT_EQ(c.X(), 420);
  EXPECT_EQ(c.Y(), 406);
  EXPECT_FALSE(c.m_bHitLeft || c.m_bHitRight);

  // Standing on a block chara between the same walls: crushed.
  Block(400, 423, 64, 16);
  c.m_rcBody.top = 400;
  c.UpdateBodyExtents();
  c.SavePosition();
  c.ClearContacts();
  EXPECT_EQ(world.HitBlockCharas(&c, g_Charas), 2);
}

TEST_F(ContactTest, ABlockCharaComingDownCrushesACharaOnTheGround) {
  for (int onGround : {0, 1}) {
    SCOPED_TRACE(onGround);
    g_Charas.clear();
    cComputerChara& press = Block(410, 386, 40, 16);
    Move(press, 0, 4);
    TestChara& c = MakeChara(420, 400, 16, 24);
    c.SavePosition();
    c.m_bHitBottom = onGround;  // landed on the block map in this sub-step
    EXPECT_EQ(world.HitBlockCharas(&c, g_Charas), onGround ? 2 : 0);
    // Under its underside, moving down with it.
    EXPECT_EQ(c.Y(), 406);
    EXPECT_EQ(c.m_dVY, 4);
    EXPECT_TRUE(c.m_bHitTop);
  }
}

TEST_F(ContactTest, PushedIntoTheBlockMapTheCharaIsNudgedBackTowardsThePusher) {
  PutBlock(4, 2);  // a wall from pixel 448 on
  PutBlock(4, 3);
  for (int byFlags : {0, 1}) {
    SCOPED_TRACE(byFlags);
    g_WorldOptions.bNudgeByContactFlags = byFlags;
    g_Charas.clear();
    cComputerChara& pusher = Block(404.25, 390, 25, 40);
    Move(pusher, 4, 0);
    TestChara& c = MakeChara(420, 400, 16, 24);
    c.SavePosition();
    EXPECT_EQ(world.HitBlockCharas(&c, g_Charas), 0);
    // Pushed to 433.75, then back by tenths until its right edge leaves the wall.
    EXPECT_NEAR(c.X(), 432.95, 1e-9);
    EXPECT_TRUE(c.m_bHitLeft);
    EXPECT_TRUE(c.m_bPushedByChara);
  }
}

TEST_F(ContactTest, AFlyingCharaAgainstABlockChara) {
  for (int mode : {MOVEMODE_FLY_PASS, MOVEMODE_FLY_STOP, MOVEMODE_FLY_DIE}) {
    SCOPED_TRACE(mode);
    g_Charas.clear();
    Block(434, 395, 32, 32);
    TestChara& c = MakeChara(420, 400, 16, 16, 1, mode);
    c.m_dVX = 2;
    const int result = world.HitBlockCharas(&c, g_Charas);
    EXPECT_EQ(result, mode == MOVEMODE_FLY_DIE ? 2 : 0);
    EXPECT_EQ(c.X(), mode == MOVEMODE_FLY_STOP ? 434 - 16 : 420);
    EXPECT_EQ(c.m_bHitRight, mode == MOVEMODE_FLY_PASS ? 0 : 1);
  }
}

// The depth of an overlap on one axis is measured from the block chara's
// near edge only when that edge lies inside the chara, past its own edge;
// an edge level with the chara's is measured from the far side. The
// shallower axis decides the side met.
TEST_F(ContactTest, ABlockCharaLevelWithAFlyersEdgeIsMetByTheShallowerAxis) {
  struct Case {
    const char* name;
    double bx, by;
    int bw, bh;
    double x, y;  // where the flyer ends
    int hitLeft, hitRight, hitTop, hitBottom;
  } cases[] = {
      // Across 32 deep, down 20: it stands on the block chara.
      {"left edges level", 400, 404, 32, 32, 400, 380, 0, 0, 0, 1},
      // Across 12 deep, down 8: it meets the block chara above it.
      {"top edges level", 404, 400, 32, 8, 400, 408, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_Charas.clear();
    Block(c.bx, c.by, c.bw, c.bh);
    TestChara& flyer = MakeChara(400, 400, 16, 24, 1, MOVEMODE_FLY_STOP);
    EXPECT_EQ(world.HitBlockCharas(&flyer, g_Charas), 0);
    EXPECT_EQ(flyer.m_bHitLeft, c.hitLeft);
    EXPECT_EQ(flyer.m_bHitRight, c.hitRight);
    EXPECT_EQ(flyer.m_bHitTop, c.hitTop);
    EXPECT_EQ(flyer.m_bHitBottom, c.hitBottom);
    EXPECT_EQ(flyer.X(), c.x);
    EXPECT_EQ(flyer.m_rcBody.top, c.y);
  }
}

TEST_F(ContactTest, ARiderMovesOverToTheNextBlockCharaOrStopsRiding) {
  cComputerChara& first = Block(400, 500, 32, 16);
  cComputerChara& second = Block(432, 500, 32, 16);
  TestChara& c = MakeChara(420, 476, 16, 24);
  c.m_bOnChara = 1;
  c.m_nRiddenSerial = first.m_nSerial;
  c.m_RiddenBox = first.m_rcBody;

  // The first slides away to the left: the rider is over the second now.
  Move(first, -20, 0);
  c.SavePosition();
  world.HitBlockCharas(&c, g_Charas);
  EXPECT_TRUE(c.m_bOnChara);
  EXPECT_EQ(c.m_nRiddenSerial, second.m_nSerial);

  // The second sinks out of reach: riding ends.
  Move(second, 0, 10);
  c.SavePosition();
  world.HitBlockCharas(&c, g_Charas);
  EXPECT_FALSE(c.m_bOnChara);
}

TEST_F(ContactTest, OverlapTestsLeaveOutTheCharaItselfAndTheKey) {
  cComputerChara& a = Block(400, 400, 32, 32);
  TestChara& c = MakeChara(410, 410, 16, 16);
  EXPECT_EQ(world.OverlapsBlockChara(&a, g_Charas), 0);
  EXPECT_EQ(world.OverlapsBlockChara(&c, g_Charas), 1);
  EXPECT_EQ(world.IsOnBlockChara(&c, g_Charas, a.m_nSerial), 0);
  EXPECT_EQ(world.IsBlocked(&c), 1);
  c.SetMoveMode(MOVEMODE_FLY_PASS);
  EXPECT_EQ(world.OverlapsBlockChara(&c, g_Charas), 0);
}

// --- items ------------------------------------------------------------------------------------

class ItemContactTest : public ContactTest {
 protected:
  void SetUp() override {
    ContactTest::SetUp();
    g_Stage.m_nItemW = g_Stage.m_nItemH = 16;
    hero = &g_Heroes.emplace_back();
    hero->m_nOperator = 0;
    hero->m_Def.m_MaxHP = hero->m_nHP = 10;
    PlaceHero(400);
  }
  void PlaceHero(double x) {
    hero->m_ItemRect.left = x;
    hero->m_ItemRect.top = 400;
    hero->m_ItemRect.right = x + 15;
    hero->m_ItemRect.bottom = 423;
  }
  // A present item touching the hero whose touch plays sound n.
  cItem& Item(int kind, int sound, int carried = 0) {
    cItemDef def;
    def.m_GraphicNumber = 1;
    def.m_Popup = 0;
    def.m_Sound = static_cast<int16_t>(sound);
    def.m_PickupKind = static_cast<int8_t>(kind);
    cItem& item = g_Items.emplace_back();
    item.Setup(NextSerial(), def, carried);
    item.m_bPresent = 1;
    item.m_rcBody = DRect{404, 404, 419, 419};
    return item;
  }
  cHero* hero = nullptr;
};

TEST_F(ItemContactTest, AKindZeroItemActsOnceAndDisappears) {
  cItem& item = Item(0, 3);
  EXPECT_EQ(world.TouchItems(hero), PLAYRESULT_NONE);
  EXPECT_EQ(TakeSounds(), std::vector<int>{16 + 3});
  EXPECT_EQ(Kinds(hero), std::vector<int>{TRIGGER_HIT_ITEM});
  EXPECT_TRUE(item.m_bRemoved);
  g_triggers.clear();
  world.TouchItems(hero);
  EXPECT_TRUE(TakeSounds().empty());
  EXPECT_TRUE(g_triggers.empty());
}

TEST_F(ItemContactTest, AKindOneItemActsAgainOnlyAfterTheHeroHasLeftIt) {
  cItem& item = Item(1, 4);
  world.TouchItems(hero);
  world.TouchItems(hero);  // staying on it: touched, not acting
  EXPECT_EQ(TakeSounds(), std::vector<int>{16 + 4});
  EXPECT_EQ(Kinds(hero), (std::vector<int>{TRIGGER_HIT_ITEM, TRIGGER_HIT_ITEM}));
  EXPECT_FALSE(item.m_bRemoved);

  PlaceHero(500);
  world.TouchItems(hero);
  EXPECT_TRUE(hero->m_TouchingItems.empty());
  PlaceHero(400);
  world.TouchItems(hero);
  EXPECT_EQ(TakeSounds(), std::vector<int>{16 + 4});
}

TEST_F(ItemContactTest, ItemsOfNoContactAndCarriedItemsAreNeverTouched) {
  Item(2, 5);
  Item(0, 6, 1);
  world.TouchItems(hero);
  EXPECT_TRUE(TakeSounds().empty());
  EXPECT_TRUE(g_triggers.empty());
}

TEST_F(ItemContactTest, AShotCarryingAnItemGivesItsTouchToTheHero) {
  cItemDef& def = g_Stage.m_PaletteItems.emplace_back();
  def.m_GraphicNumber = 1;
  def.m_Popup = 0;
  def.m_Sound = 7;
  TestChara& target = Fighter(2, 400, 400, 0, 10);
  cShot& s = Shot(1, 404, 404, 0);
  s.m_EdShot.m_nItemPalette = 2;
  s.m_EdShot.m_nItemNo = static_cast<int16_t>(g_Stage.m_PaletteItems.size() - 1);
  world.CheckGroupContacts();
  EXPECT_EQ(TakeSounds(), (std::vector<int>{7, 16 + 7}));
  EXPECT_EQ(target.m_nHP, 10);
}

// --- the scene's part: the stage clear a death asks for -----------------------------------

class ContactSceneTest : public PlayerDataTest {
 protected:
  void SetUp() override {
    PlayerDataTest::SetUp();
    platform::MakeFolder("data");
    g_SceneManager.m_nTitleCmd = TITLECMD_NEWGAME;
    g_SceneManager.m_nPlayMode = PLAYMODE_STORY;
    g_bStartedFromFile = 0;
    g_bTestPlay = 0;
    CountEvery(0, 0);
    scene = std::make_unique<cPlayScene>();
    scene->m_nPhase = PLAYPHASE_PLAY;
  }
  void TearDown() override {
    g_Charas.clear();
    g_Heroes.clear();
    scene.reset();
    g_WorldOptions = WorldOptions();
    PlayerDataTest::TearDown();
  }
  std::unique_ptr<cPlayScene> scene;
};

TEST_F(ContactSceneTest, ADefeatThatClearsTheStageRunsTheClearAndRemovesTheCharaAtOnce) {
  g_WorldOptions.bKeepDefeatedCharas = 1;
  cComputerChara& boss = g_Charas.emplace_back();
  boss.m_nOperator = 1;
  boss.m_nHP = 0;
  // Its death flow asked for the stage clear.
  scene->m_nStageResult = PLAYRESULT_CLEAR;
  EXPECT_EQ(scene->CheckDeaths(), 1);
  EXPECT_EQ(scene->m_nPhase, PLAYPHASE_CLEAR);
  EXPECT_TRUE(boss.m_bRemoved);
}

TEST_F(ContactSceneTest, TheHerosDefeatLetsTheHeroDie) {
  cHero& hero = g_Heroes.emplace_back();
  hero.m_nOperator = 0;
  EXPECT_EQ(scene->HandleDefeat(&hero, g_Charas), PLAYRESULT_MISS);
  EXPECT_TRUE(hero.m_bDead);
  EXPECT_EQ(scene->m_nPhase, PLAYPHASE_PLAY);
}

}  // namespace
