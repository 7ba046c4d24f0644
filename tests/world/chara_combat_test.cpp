#include "chara_fixture.h"
#include "playerdata/save_data.h"
#include "records/database.h"

namespace {

class CharaCombatTest : public CharaTest {
 protected:
  void SetUp() override {
    CharaTest::SetUp();
    g_TriggerObserver = [](cChara* chara, int kind, cChara* source, int id) {
      fired.push_back({chara, kind, source, id});
      raised.push_back({chara, kind});
    };
    fired.clear();
    // The hit effects the tests name are in the Effect list.
    g_Database.m_Effects.resize(10);
  }
  void TearDown() override {
    g_Database.ResetToDefaults();
    CharaTest::TearDown();
  }

  struct Fired {
    cChara* chara;
    int kind;
    cChara* source;
    int id;
    bool operator==(const Fired&) const = default;
  };
  static std::vector<Fired> fired;
};
std::vector<CharaCombatTest::Fired> CharaCombatTest::fired;

TEST_F(CharaCombatTest, BodyHitDamageHealsEffectsAndImpact) {
  struct Case {
    int power, def, hp, hpAfter, dead;
  } cases[] = {
      {30, 10, 50, 30, 0},  // power less defence
      {10, 15, 50, 50, 0},  // the defence swallows it all
      {-5, 99, 50, 55, 0},  // a negative power heals, whatever the defence
      {-5, 0, 58, 60, 0},   // up to the maximum
      {70, 0, 50, 0, 1},    // dead
      {2147483647, -2147483647, 50, 0, 1},
      {-2147483647 - 1, 0, 50, 60, 0},
  };
  for (const Case& c : cases) {
    cCharaDef attackerDef = Def();
    attackerDef.m_Power = c.power;
    attackerDef.m_Impact = 4;
    attackerDef.m_HitEffect = 9;
    cCharaDef targetDef = Def();
    targetDef.m_Defence = c.def;
    targetDef.m_MaxHP = 60;
    cComputerChara& attacker = MakeComputer(attackerDef, 4, 5);
    cComputerChara& target = MakeComputer(targetDef, 5, 5);
    target.m_nHP = c.hp;
    attacker.m_dVX = 1;
    world.m_Effects.clear();

    EXPECT_EQ(target.TakeBodyHit(&attacker), c.dead) << c.power << " vs " << c.def;
    EXPECT_EQ(target.m_nHP, c.hpAfter) << c.power << " vs " << c.def;
    // The hit effect and the knock-back come with every hit.
    ASSERT_EQ(world.m_Effects.size(), 1u);
    EXPECT_EQ(world.m_Effects.back().nNumber, 9);
    EXPECT_EQ(target.m_bKnockedBack, 1);
    EXPECT_GT(target.m_dKnockbackVX, 0);
    g_Charas.clear();
  }
}

TEST_F(CharaCombatTest, HitTriggersGoToTheVictimAndToAParentOrShotOwner) {
  cCharaDef def = Def();
  def.m_Power = 10;
  def.m_Impact = 2;
  cComputerChara& parent = MakeComputer(def, 2, 5);
  cComputerChara& child = MakeComputer(def, 3, 5);
  cComputerChara& victim = MakeComputer(Def(), 4, 5);

  victim.FireBodyHitTriggers(&child);
  EXPECT_EQ(fired, (std::vector<Fired>{{&victim, TRIGGER_DAMAGED, &child, 0}, {&victim, TRIGGER_IMPACTED, &child, 0}}));

  // An attack made for its parent names the parent and tells it.
  fired.clear();
  child.LinkToParent(&parent);
  child.m_bAttackForParent = 1;
  child.m_nParentFlowId = 5;
  victim.FireBodyHitTriggers(&child);
  EXPECT_EQ(fired, (std::vector<Fired>{{&victim, TRIGGER_DAMAGED, &parent, 0},
                                       {&parent, TRIGGER_ATTACK_DAMAGED, &victim, 5},
                                       {&victim, TRIGGER_IMPACTED, &parent, 0},
                                       {&parent, TRIGGER_ATTACK_IMPACTED, &victim, 5}}));

  // A power of 0 raises no damage trigger.
  fired.clear();
  child.m_Def.m_Power = 0;
  child.m_bAttackForParent = 0;
  victim.FireBodyHitTriggers(&child);
  EXPECT_EQ(fired, (std::vector<Fired>{{&victim, TRIGGER_IMPACTED, &child, 0}}));

  // A shot reports to its owner only when it is made to.
  cShot shot;
  shot.m_EdShot.m_nPower = 3;
  shot.m_pOwner = &parent;
  shot.m_nAttackFlowId = 2;
  fired.clear();
  victim.FireShotHitTriggers(&shot);
  EXPECT_EQ(fired, (std::vector<Fired>{{&victim, TRIGGER_DAMAGED, &parent, 0}}));
  fired.clear();
  shot.m_bAttack = 1;
  shot.m_EdShot.m_nImpact = -1;
  victim.FireShotHitTriggers(&shot);
  EXPECT_EQ(fired, (std::vector<Fired>{{&victim, TRIGGER_DAMAGED, &parent, 0},
                                       {&parent, TRIGGER_ATTACK_DAMAGED, &victim, 2},
                                       {&victim, TRIGGER_IMPACTED, &parent, 0},
                                       {&parent, TRIGGER_ATTACK_IMPACTED, &victim, 2}}));
  shot.m_pOwner = nullptr;
}

TEST_F(CharaCombatTest, ShotHitUsesTheShotsPowerEffectAndImpact) {
  cCharaDef def = Def();
  def.m_Defence = 2;
  def.m_MaxHP = 20;
  cComputerChara& target = MakeComputer(def, 4, 5);
  cShot shot;
  shot.m_EdShot.m_nPower = 7;
  shot.m_EdShot.m_nHitEffect = 4;
  shot.m_EdShot.m_nImpact = 3;
  shot.m_dVX = -2;
  EXPECT_EQ(target.TakeShotHit(&shot), 0);
  EXPECT_EQ(target.m_nHP, 15);
  ASSERT_EQ(world.m_Effects.size(), 1u);
  EXPECT_EQ(world.m_Effects.back().nNumber, 4);
  EXPECT_LT(target.m_dKnockbackVX, 0);
}

// N = 2: the settings in frames last twice as many sub-steps.
TEST_F(CharaCombatTest, ImmunityPerAttackerAndInvincibility) {
  MakeStage(20, 15, 2);
  g_Stage.m_nCharaHitImmunity = 30;
  g_Stage.m_nCharaInvincible = 0;
  cComputerChara& ch = MakeComputer(Def(), 4, 5);
  ch.StartHitImmunity(11);
  int refused = 0;
  while (ch.IsImmuneTo(11) && refused < 1000) {
    EXPECT_FALSE(ch.IsImmuneTo(12));  // another attacker hits at once
    ch.TickInvincibility();
    ++refused;
  }
  EXPECT_EQ(refused, 60);
  EXPECT_TRUE(ch.m_HitImmunity.empty());

  // Entries are appended; one of countdown 1 goes at the next tick.
  ch.m_HitImmunity = {{1, 1}, {2, 3}};
  ch.TickInvincibility();
  ASSERT_EQ(ch.m_HitImmunity.size(), 1u);
  EXPECT_EQ(ch.m_HitImmunity.front().nKey, 2);
  EXPECT_EQ(ch.m_HitImmunity.front().nCountdown, 2);

  // With an invincibility setting, nobody hits during it; the hero uses the
  // hero's settings.
  g_Stage.m_nCharaInvincible = 5;
  g_Stage.m_nHeroInvincible = 7;
  ch.StartHitImmunity(11);
  EXPECT_EQ(ch.m_nInvincible, 10);
  EXPECT_TRUE(ch.IsImmuneTo(12));
  cHero& hero = MakeHero(Def(), 2, 5);
  hero.StartInvincibility();
  EXPECT_EQ(hero.m_nInvincible, 14);
  hero.m_nInvincible = 0;
  hero.TickInvincibility();
  EXPECT_EQ(hero.m_nInvincible, 0);
}

TEST_F(CharaCombatTest, DeathGivesTheScoreUnlinksAndStartsTheDeathEffect) {
  struct Case {
    int score, getsc, after;
  } cases[] = {{200, -500, 0}, {100, 250, 350}, {999990, 100, 999999}};
  for (const Case& c : cases) {
    cCharaDef def = Def();
    def.m_Score = c.getsc;
    cComputerChara& ch = MakeComputer(def, 4, 5);
    cComputerChara& other = MakeComputer(Def(), 6, 5);
    other.LinkToParent(&ch);
    g_SaveData.m_nScore = c.score;
    raised.clear();
    EXPECT_EQ(ch.Die(), 0);
    EXPECT_EQ(g_SaveData.m_nScore, c.after) << c.score << " + " << c.getsc;
    EXPECT_EQ(TakeTriggers(&ch), std::vector<int>{TRIGGER_DEATH});
    EXPECT_EQ(ch.m_bDead, 1);
    EXPECT_EQ(other.m_lpParent, nullptr);
    EXPECT_TRUE(ch.m_BackLinks.empty());
    g_Charas.clear();
  }

  // A death while the stage is being cleared leaves the chara as it is.
  cComputerChara& ch = MakeComputer(Def(), 4, 5);
  cComputerChara& other = MakeComputer(Def(), 6, 5);
  other.LinkToParent(&ch);
  world.m_nStageResult = PLAYRESULT_CLEAR;
  EXPECT_EQ(ch.Die(), 1);
  EXPECT_EQ(ch.m_bDead, 0);
  EXPECT_EQ(other.m_lpParent, &ch);
  world.m_nStageResult = 0;
}

TEST_F(CharaCombatTest, AttachedAnimationChoice) {
  cComputerChara& ch = MakeComputer(Def(), 4, 5);
  auto anime = [](int value, int countdown, int show = 1) {
    cAttachedAnime a;
    a.anime.m_Anims.assign(1, AnimSteps{ANIMSTEP{value, 100, 0}, ANIMSTEP{-2, 0, 0}});
    a.nCountdown = countdown;
    a.bShow = show;
    return a;
  };
  struct Case {
    std::vector<int> countdowns;
    int shown;
  } cases[] = {
      {{5, -3, -1}, 2},   // nearest command, then the one that reached it last
      {{-1, -2, -5}, 1},  // -5 is not above -2
      {{3, 8}, 0},
      {{0, 4}, 0},
  };
  for (const Case& c : cases) {
    ch.m_Animes.clear();
    for (size_t i = 0; i < c.countdowns.size(); ++i) ch.m_Animes.push_back(anime(100 + int(i), c.countdowns[i]));
    EXPECT_EQ(ch.StepAnimes(1), 100 + c.shown) << c.shown;
  }
  // An entry without the show flag only when nothing else is; a paused one never.
  ch.m_Animes.clear();
  ch.m_Animes.push_back(anime(7, 5, 0));
  ch.m_Animes.push_back(anime(8, 9));
  EXPECT_EQ(ch.StepAnimes(1), 8);
  ch.m_Animes.back().bPaused = 1;
  EXPECT_EQ(ch.StepAnimes(1), 7);
  ch.m_Animes.front().bPaused = 1;
  EXPECT_EQ(ch.StepAnimes(1), ch.m_Anime.GetValue());

  // Advancing counts the running entries down and drops ended sequences.
  ch.m_Animes.clear();
  ch.m_Animes.push_back(anime(1, 3));
  cAttachedAnime ending = anime(2, 3);
  ending.anime.m_Anims.assign(1, AnimSteps{ANIMSTEP{2, 1, 0}, ANIMSTEP{-4, 0, 0}});
  ch.m_Animes.push_back(ending);
  ch.StepAnimes(0);
  ch.StepAnimes(0);
  ASSERT_EQ(ch.m_Animes.size(), 1u);
  EXPECT_EQ(ch.m_Animes.front().nCountdown, 1);

  // Stopping a flow pauses its entries, or drops those already past their command.
  ch.m_Animes.clear();
  cAttachedAnime a = anime(1, -1), b = anime(2, -5), other = anime(3, -5);
  a.nKey = b.nKey = 4;
  a.nLength = b.nLength = 3;
  other.nKey = 6;
  other.nAnime = 3;
  ch.m_Animes = {a, b, other};
  ch.StopFlowAnimes(4);
  ASSERT_EQ(ch.m_Animes.size(), 2u);
  EXPECT_EQ(ch.m_Animes.front().bPaused, 1);
  EXPECT_EQ(ch.m_Animes.back().bPaused, 0);
  ch.ResumeFlowAnimes(4);
  EXPECT_EQ(ch.m_Animes.front().bPaused, 0);
  ch.RemoveAnime(3);
  ch.RemoveFlowAnimes(4);
  EXPECT_TRUE(ch.m_Animes.empty());
}

// Which class overrides which call, and the codes each returns: the
// base chara does nothing, the hero clamps to the view and the stage, the
// computer chara to the whole block map and reports leaving it.
TEST_F(CharaCombatTest, OverridesOfEachClass) {
  cComputerChara& computer = MakeComputer(Def(), 0, 5);
  cHero& hero = MakeHero(Def(), 0, 5);
  cChara base;
  base.Setup(99, 1, 0, 1, 1, nullptr, 0, 8, 8, 16, 24, 32, 32, 1, MOVEMODE_WALK, 0);
  struct Slot {
    const char* name;
    cChara* chara;
    int (*call)(cChara*);
    int expect;
  };
  auto atLeftLimit = [](cChara* c) {
    c->m_rcBody.left = 2;
    c->m_dVX = -6;
    c->m_dKnockbackVX = 0;
    c->m_dInertiaX = 0;
    return c->MoveX();
  };
  auto clampLeft = [](cChara* c) {
    c->m_rcBody.left = 2;
    const int code = c->ClampX();
    return code * 1000 + TruncToInt(c->m_rcBody.left);
  };
  auto clampTop = [](cChara* c) {
    c->m_rcBody.top = 2;
    const int code = c->ClampY();
    return code * 1000 + TruncToInt(c->m_rcBody.top);
  };
  auto defeatItem = [](cChara* c) { return c->GetDefeatItem() != nullptr ? 1 : 0; };
  auto run = [](cChara* c) { return c->RunFlows(0); };
  const Slot slots[] = {
      {"MoveX", &base, atLeftLimit, 0},
      {"MoveX", &hero, atLeftLimit, 0},
      {"MoveX", &computer, atLeftLimit, CLAMPX_REMOVE},
      {"ClampX", &base, clampLeft, 2},
      {"ClampX", &hero, clampLeft, CLAMPX_INSIDE * 1000 + 320},
      {"ClampX", &computer, clampLeft, CLAMPX_OUT_OF_STAGE * 1000 + 2},
      {"ClampY", &base, clampTop, 2},
      {"ClampY", &hero, clampTop, CLAMPY_INSIDE * 1000 + 320},
      {"ClampY", &computer, clampTop, CLAMPY_ABOVE_STAGE * 1000 + 2},
      {"GetDefeatItem", &base, defeatItem, 0},
      {"GetDefeatItem", &hero, defeatItem, 0},
      {"GetDefeatItem", &computer, defeatItem, 1},
      {"RunFlows", &base, run, 0},
      {"RunFlows", &hero, run, 0},
      {"RunFlows", &computer, run, 0},
  };
  for (const Slot& s : slots) {
    EXPECT_EQ(s.call(s.chara), s.expect) << s.name << " of "
                                         << (s.chara == &base   ? "cChara"
                                             : s.chara == &hero ? "cHero"
                                                                : "cComputerChara");
  }

  // MoveY: a walking hero and a computer chara at the bottom of the map.
  for (cChara* c : {static_cast<cChara*>(&hero), static_cast<cChara*>(&computer)}) {
    c->m_rcBody.top = world.m_ScrollY.m_nPixelExtent - 10;
    c->m_dVY = 6;
    EXPECT_EQ(c->MoveY(), CLAMPY_FELL_OUT);
  }
  base.m_dVY = 6;
  EXPECT_EQ(base.MoveY(), 0);

  // OnMoveX and ScaleHitBoxes: the hero places three rectangles, the
  // computer chara two, the base chara none.
  for (cChara* c : {static_cast<cChara*>(&hero), static_cast<cChara*>(&computer), static_cast<cChara*>(&base)}) {
    c->m_BodyRect.Set(3, 4, 10, 12);
    c->m_BodyRect.left = -1;
    c->m_rcBody.left = 400.9;
    c->OnMoveX();
    c->ScaleHitBoxes(2);
  }
  EXPECT_EQ(hero.m_BodyRect.left, 400 + 6);
  EXPECT_EQ(hero.m_BodyRect.nWidth, 20);
  EXPECT_EQ(hero.m_ItemRect.left, 400 + hero.m_ItemRect.nOffsetX);
  EXPECT_EQ(computer.m_BodyRect.nWidth, 20);
  EXPECT_EQ(computer.m_BodyRect.left, 400 + 6);
  EXPECT_EQ(base.m_BodyRect.left, -1);
  EXPECT_EQ(base.m_BodyRect.nWidth, 10);

  // Jump: the base chara ignores the command; the hero and the computer
  // chara standing on a block chara leave it (the hero on the frame's last
  // sub-step, here the only one).
  cFlowItem command;
  command.m_cKind = FLOWCMD_JUMP;
  command.m_vParam = {0, 0, 2, 0, 0};
  for (cChara* c : {static_cast<cChara*>(&hero), static_cast<cChara*>(&computer), static_cast<cChara*>(&base)}) {
    cFlowItemState state;
    state.m_lpItem = &command;
    state.m_dSpeed = -4;
    state.m_nUseTime = 30;
    world.m_nSubStep = 1;
    world.m_lpCurFlowState = nullptr;
    c->m_bInAir = c->m_bJumping = c->m_bJumped = c->m_bKnockedBack = c->m_bJumpBlocked = c->m_bFloorContact = 0;
    c->m_bOnChara = 1;
    c->m_dVY = 0;
    c->Jump(state);
    EXPECT_EQ(c->m_dVY, c == &base ? 0 : -4);
    EXPECT_EQ(c->m_bOnChara, c == &base ? 1 : 0);
  }

  // CopyFrom: a copy of the hero takes the hero's own members too, and no
  // links.
  cHero probe;
  hero.m_nHeroFrameCount = 12;
  hero.m_TouchingItems = {3};
  hero.m_Targets[1] = &computer;
  static_cast<cChara&>(probe).CopyFrom(hero);
  EXPECT_EQ(probe.m_nHeroFrameCount, 12);
  EXPECT_EQ(probe.m_TouchingItems, hero.m_TouchingItems);
  EXPECT_EQ(probe.m_ItemRect.nWidth, hero.m_ItemRect.nWidth);
  EXPECT_EQ(probe.m_Targets[1], nullptr);
  hero.m_Targets[1] = nullptr;
}

}  // namespace
