#include <algorithm>
#include <cfloat>
#include <type_traits>
#include <vector>

#include "world/flow_state.h"
#include "records/flow_vocab.h"
#include "foundation/cursor.h"
#include "records/stage/item_def.h"
#include "records/stage/stage.h"
#include "world/contact_grid.h"
#include "world/chara.h"
#include "world/computer_chara.h"
#include "world/hero.h"
#include "world/item.h"
#include "world/shot.h"
#include "world/play_world.h"
#include "world/world_options.h"

// Objects meeting objects: defeats and the death scan, charas and shots of
// different groups touching each other, shots cancelling shots, charas
// against block charas (standing, riding, being pushed and crushed) and the
// hero picking up items. Results are PLAYRESULT values.

namespace {

// A block chara is pushed out of by 0.1 pixel at most this many times per
// direction when it has pushed a chara into the block map.
constexpr int kNudgeSteps = 15;
constexpr double kNudge = 0.1;

bool PassesBlocks(const cChara* c) { return c->m_bFlying && c->m_nBlockContact == 0; }
bool DiesOnBlocks(const cChara* c) { return c->m_bFlying && c->m_nBlockContact == 2; }
bool IsHero(const cChara* c) { return c->m_nOperator == 0; }

// A chara or shot takes part in group contact: with the stage's on-screen
// rule only while it overlapped the screen at the last evaluation.
bool InContactRange(const cGameObject& o) { return !g_Stage.m_bContactOption || o.m_bOnScreen; }

// Overlap depth of probe p into box q along one axis: measured from q's near
// edge when that edge lies inside p, else from q's far edge.
double DepthX(const DRect& p, const DRect& q) {
  if (q.left > p.left && q.left <= p.right) return p.right - q.left + 1;
  return q.right - p.left + 1;
}
double DepthY(const DRect& p, const DRect& q) {
  if (q.top > p.top && q.top <= p.bottom) return p.bottom - q.top + 1;
  return q.bottom - p.top + 1;
}

// The edge lines of a box that the side tests use. The short ones leave the
// corners out, so that a block chara merely touching a corner belongs to
// the other axis.
DRect LeftLine(const DRect& b) { return {b.left, b.top + 1, b.left, b.bottom - 1}; }
DRect RightLine(const DRect& b) { return {b.right, b.top + 1, b.right, b.bottom - 1}; }
DRect TopLine(const DRect& b) { return {b.left + 1, b.top, b.right - 1, b.top}; }
DRect BottomLine(const DRect& b) { return {b.left + 1, b.bottom, b.right - 1, b.bottom}; }

// The strip under a chara's feet: its width, from its bottom to 5 below.
DRect FeetStrip(const cChara* c) {
  const DRect& b = c->m_rcBody;
  return {b.left, b.bottom, b.right, b.bottom + 5};
}

// The block chara of list with that serial (removed ones excluded).
cComputerChara* FindInList(cCharaList& list, int serial) {
  for (cComputerChara& bc : list)
    if (!bc.m_bRemoved && bc.m_nSerial == serial) return &bc;
  return nullptr;
}

// A candidate position of one side of the block-chara test: the extreme
// value over the block charas that give it, and the block chara that gave
// it.
struct Candidate {
  bool set = false;
  double value = 0;
  cChara* from = nullptr;

  // Keeps the larger (keepLarger) or smaller value.
  void Offer(double v, cChara* bc, bool keepLarger) {
    if (!set || (keepLarger ? v > value : v < value)) {
      set = true;
      value = v;
      from = bc;
    }
  }
};

// The chara probed at another top: whether its corner tiles would hold a
// block it cannot pass, and whether it would overlap a block chara other
// than except. The chara is put back as it was: only its box moves.
struct ProbeResult {
  bool inBlock = false;
  bool onBlockChara = false;
};
ProbeResult ProbeAtY(cPlayWorld& world, cChara* c, double top, cCharaList& list, int exceptSerial) {
  const DRect body = c->m_rcBody;
  const TileRect tiles = c->m_rcTile;
  c->m_rcBody.top = top;
  c->UpdateBodyExtents();
  ProbeResult r;
  r.inBlock = c->CornerInBlock() != 0;
  r.onBlockChara = world.IsOnBlockChara(c, list, exceptSerial) != 0;
  c->m_rcBody = body;
  c->m_rcTile = tiles;
  return r;
}

// Moves a chara back by step while its corner tiles are inside a block, at
// most kNudgeSteps times, clamping after every step.
void Nudge(cChara* c, bool vertical, double step) {
  for (int i = 0; i < kNudgeSteps && c->CornerInBlock(); ++i) {
    if (vertical) {
      c->m_rcBody.top += step;
      c->ClampY();
    } else {
      c->m_rcBody.left += step;
      c->ClampX();
    }
  }
}

// Clears the contact flag however CheckGroupContacts ends.
struct ContactFlag {
  explicit ContactFlag(int32_t& f) : flag(f) { flag = 1; }
  ~ContactFlag() { flag = 0; }
  int32_t& flag;
};

DRect BoxOf(const cHitRect& r) { return r.Box(); }

// The group lists and grids of one CheckGroupContacts: per group the charas
// by their shot box and by their body box and the shots by their body box,
// each grid made when a walk first needs it. Changed says that a walk ran
// what may move or add objects (a defeat runs death flows, an item runs
// its commands): lists and grids are then taken anew when next used.
class ContactGrids {
 public:
  enum Kind { kCharaShotBoxes, kCharaBodies, kShotBodies };

  ContactGrids(cPlayWorld& world, cContactStore& store, bool broadPhase)
      : world_(world), store_(store), on_(broadPhase), ids(store.ids) {}

  void Changed() { ++generation_; }
  uint32_t Generation() const { return generation_; }
  bool On() const { return on_; }

  // The group's charas that a walk can meet. With the broad phase on, only
  // those in contact range: every test of a walked chara asks for it, and
  // only UpdateAppearance sets the on-screen mark it reads (a chara made
  // while the check runs starts without it), so no chara outside the range
  // enters it before the check ends.
  bool InRangeOnly() const { return on_ && g_Stage.m_bContactOption; }
  const std::vector<cChara*>& Charas(int group) {
    if (!InRangeOnly()) return Take(store_.charas[group], world_.m_GroupCharas[group], charaTaken_[group]);
    std::vector<cChara*>& copy = store_.charas[group];
    if (charaTaken_[group] == generation_ + 1) return copy;
    charaTaken_[group] = generation_ + 1;
    copy.clear();
    for (cChara* c : world_.m_GroupCharas[group])
      if (InContactRange(*c)) copy.push_back(c);
    return copy;
  }
  const std::vector<cShot*>& Shots(int group) {
    return Take(store_.shots[group], world_.m_GroupShots[group], shotTaken_[group]);
  }

  // Whether a walk over the group should ask its grid: the first few walks
  // of a generation go over the whole list, which costs less than making
  // the grid when the other side has only a few members (the hero against
  // a crowd); with more walkers than that the grid is made at once.
  bool UseGrid(Kind kind, int group, size_t walkers) {
    if (!on_) return false;
    if (walkers > kPlainWalks) return true;
    uint32_t& walks = walks_[kind][group];
    if (walksGeneration_[kind][group] != generation_ + 1) {
      walksGeneration_[kind][group] = generation_ + 1;
      walks = 0;
    }
    return ++walks > kPlainWalks;
  }

  cContactGrid& Grid(Kind kind, int group) {
    cContactGrid& grid = store_.grids[kind][group];
    uint32_t& built = built_[kind][group];
    if (built == generation_ + 1) return grid;
    built = generation_ + 1;
    const int count =
        kind == kShotBodies ? static_cast<int>(Shots(group).size()) : static_cast<int>(Charas(group).size());
    grid.Begin(world_.m_ScrollX.m_nPixelExtent, world_.m_ScrollY.m_nPixelExtent, count);
    if (kind == kShotBodies) {
      for (const cShot* s : Shots(group)) grid.Add(s->m_rcBody);
    } else {
      for (const cChara* c : Charas(group)) grid.Add(BoxOf(kind == kCharaShotBoxes ? c->m_ShotRect : c->m_BodyRect));
    }
    grid.End();
    return grid;
  }

 private:
  template <class T>
  const std::vector<T*>& Take(std::vector<T*>& copy, const cList<T*>& list, uint32_t& taken) {
    if (taken == generation_ + 1) return copy;
    taken = generation_ + 1;
    copy.assign(list.begin(), list.end());
    return copy;
  }

  cPlayWorld& world_;
  cContactStore& store_;
  bool on_;
  uint32_t generation_ = 0;
  uint32_t charaTaken_[kGroupCount] = {}, shotTaken_[kGroupCount] = {};
  uint32_t built_[cContactStore::kGrids][kGroupCount] = {};
  static constexpr uint32_t kPlainWalks = 8;
  uint32_t walks_[cContactStore::kGrids][kGroupCount] = {};
  uint32_t walksGeneration_[cContactStore::kGrids][kGroupCount] = {};

 public:
  // The candidate numbers of the walk running now.
  std::vector<int>& ids;
};

// The walk of one box over one group's list: Next gives, in list order, the
// members whose grid cells meet the box (every member with the broad phase
// off, and in the first few walks over the group), nullptr at the end. After a change it asks again, from the member
// after the one given last, with the box as it is then. Walks run one after
// another, never nested: they share the grids' candidate list.
template <class T, class Box>
class ContactWalk {
 public:
  ContactWalk(ContactGrids& grids, ContactGrids::Kind kind, int group, size_t walkers, Box box)
      : grids_(grids), kind_(kind), group_(group), walkers_(walkers), box_(box) {
    Ask(0);
  }
  T* Next() {
    if (generation_ != grids_.Generation()) Ask(last_ + 1);
    if (at_ >= grids_.ids.size()) return nullptr;
    last_ = grids_.ids[at_++];
    return List()[static_cast<size_t>(last_)];
  }

 private:
  const std::vector<T*>& List() {
    if constexpr (std::is_same_v<T, cShot>)
      return grids_.Shots(group_);
    else
      return grids_.Charas(group_);
  }
  void Ask(int first) {
    generation_ = grids_.Generation();
    at_ = 0;
    std::vector<int>& ids = grids_.ids;
    ids.clear();
    const int n = static_cast<int>(List().size());
    if (!grids_.UseGrid(kind_, group_, walkers_)) {
      for (int i = first; i < n; ++i) ids.push_back(i);
      return;
    }
    grids_.Grid(kind_, group_).Query(box_(), first, ids);
  }

  ContactGrids& grids_;
  ContactGrids::Kind kind_;
  int group_;
  size_t walkers_;  // the members of the walking side's list
  Box box_;
  uint32_t generation_ = 0;
  size_t at_ = 0;
  int last_ = -1;
};

template <class T, class Box>
ContactWalk<T, Box> Walk(ContactGrids& grids, ContactGrids::Kind kind, int group, size_t walkers, Box box) {
  return ContactWalk<T, Box>(grids, kind, group, walkers, box);
}

}  // namespace

// --- defeats ----------------------------------------------------------------------------

int cPlayWorld::Defeat(cChara* chara) {
  if (IsHero(chara)) return PLAYRESULT_MISS;
  if (chara->m_bDead) return PLAYRESULT_NONE;
  return chara->Die();
}

int cPlayWorld::ScanDeaths(int& clearStage) {
  if (cHero* hero = TheHero(); hero && hero->m_nHP <= 0) {
    RequestSE(kSoundMiss);
    if (hero->Die() == 1) clearStage = 1;
    return 1;
  }
  for (cComputerChara& chara : g_Charas) {
    if (chara.m_bRemoved) continue;
    if (chara.m_bVanish) {
      RemoveChara(&chara);
      continue;
    }
    if (chara.m_nHP > 0) continue;
    const int result = Defeat(&chara);
    if (result == PLAYRESULT_CLEAR) clearStage = 1;
    if (!g_WorldOptions.bKeepDefeatedCharas || result == PLAYRESULT_CLEAR) {
      RemoveChara(&chara);
    } else {
      // It stays, dying, until its death effect has been drawn to the end;
      // every scan that finds it plays the sound again.
      RequestSE(kSoundDefeat);
    }
    if (result != PLAYRESULT_NONE) return 1;
  }
  return 0;
}

// --- group contact ----------------------------------------------------------------------

namespace {

// The steps of one group contact check, over the grids of that check. A
// step that ends the play gives its result (PLAYRESULT_NONE, 0, otherwise).
class GroupContacts {
 public:
  GroupContacts(cPlayWorld& world, ContactGrids& grids) : world_(world), grids_(grids) {}

  // Shots against the charas of the other groups, on the sub-steps of the
  // contact schedule. The stage keeps no switch of its own for this: its
  // contact checks per frame make the schedule, and a stage that checks on
  // every update schedules every sub-step.
  bool OnContactSchedule() const {
    const int step = world_.m_nSubStep - 1;
    return step < 0 || step >= static_cast<int>(world_.m_ContactSchedule.size()) || world_.m_ContactSchedule[step];
  }
  int ShotsAgainstCharas() {
    for (int g = 0; g < kGroupCount; ++g)
      for (int h = 0; h < kGroupCount; ++h) {
        if (h == g) continue;
        for (cShot* shot : world_.m_GroupShots[g])
          if (const int r = ShotAgainstGroup(shot, h, world_.m_GroupShots[g].size())) return r;
      }
    return PLAYRESULT_NONE;
  }

  // Shots that asked to be erased.
  void EraseShotsAsked() {
    for (cShot& shot : world_.m_Shots)
      if (shot.m_bErasePending) world_.RemoveShot(&shot);
  }

  // Chara against chara of two different groups.
  int CharasAgainstCharas() {
    for (int i = 0; i < kGroupCount; ++i) {
      for (int j = i + 1; j < kGroupCount; ++j) {
        if (grids_.InRangeOnly()) {
          // Only the charas in range can meet (ContactGrids::Charas).
          if (grids_.Charas(j).empty()) continue;
          const std::vector<cChara*>& walkers = grids_.Charas(i);
          for (size_t k = 0; k < walkers.size(); ++k)
            if (const int r = CharaAgainstGroup(walkers[k], j, walkers.size())) return r;
        } else {
          for (cChara* v : world_.m_GroupCharas[i])
            if (const int r = CharaAgainstGroup(v, j, world_.m_GroupCharas[i].size())) return r;
        }
      }
    }
    return PLAYRESULT_NONE;
  }

  // Shots cancelling shots of another group.
  void ShotsAgainstShots() {
    for (int j = 0; j < kGroupCount; ++j) {
      for (cShot* p : world_.m_GroupShots[j]) {
        if (p->m_bRemoved) continue;
        bool pEnded = false;
        for (int k = j + 1; k < kGroupCount; ++k) {
          auto walk = Walk<cShot>(grids_, ContactGrids::kShotBodies, k, world_.m_GroupShots[j].size(),
                                  [p] { return p->m_rcBody; });
          while (cShot* w = walk.Next())
            if (!w->m_bRemoved && p->m_rcBody.Overlaps(w->m_rcBody) && CancelShots(p, w)) pEnded = true;
        }
        if (pEnded) world_.RemoveShot(p);
      }
    }
  }

 private:
  // A shot of a group of walkers members against the charas of group h.
  int ShotAgainstGroup(cShot* shot, int h, size_t walkers) {
    if (shot->m_bRemoved || shot->m_bErasePending || !InContactRange(*shot)) return PLAYRESULT_NONE;
    bool ended = false;
    auto walk =
        Walk<cChara>(grids_, ContactGrids::kCharaShotBoxes, h, walkers, [shot] { return BoxOf(shot->m_rcHit); });
    while (cChara* chara = walk.Next())
      if (const int r = ShotAgainstChara(shot, chara, ended)) return r;
    if (ended) world_.RemoveShot(shot);
    return PLAYRESULT_NONE;
  }

  // A shot that can hurt: one with power, impact or an item.
  static bool Effective(const cEdShot& ed) { return ed.m_nPower != 0 || ed.m_nImpact != 0 || ed.m_nItemPalette != 0; }

  // Whether the shot meets the chara: its box, a chara in play and in
  // range, not yet hit by it, and (for a shot that can hurt) not invincible.
  static bool ShotMeets(const cShot* shot, const cChara* chara) {
    // The box first: of these tests (which only read) it is the one that
    // most often fails.
    if (!chara->m_ShotRect.Overlaps(shot->m_rcHit)) return false;
    if (chara->m_bRemoved || !chara->m_bPresent || chara->m_bDead || chara->m_Def.m_Invincible == 2) return false;
    if (!InContactRange(*chara)) return false;
    if (shot->HasHit(chara->m_nSerial)) return false;
    // A shot that can hurt passes over a chara that is invincible now.
    return !(Effective(shot->m_EdShot) && chara->IsInvincible());
  }

  int ShotAgainstChara(cShot* shot, cChara* chara, bool& ended) {
    if (!ShotMeets(shot, chara)) return PLAYRESULT_NONE;
    const cEdShot& ed = shot->m_EdShot;
    const bool effective = Effective(ed);
    FireTriggerFrom(chara, TRIGGER_HIT_SHOT, shot->m_pOwner, 0);
    if (shot->m_pOwner && shot->m_bAttack)
      FireTriggerFrom(shot->m_pOwner, TRIGGER_ATTACK_HIT, chara, shot->m_nAttackFlowId);
    if (effective || !g_WorldOptions.bHarmlessShotsNoDamage)
      if (const int r = ShotHurts(shot, chara, effective)) return r;
    // A sword never ends on a hit; a shot ends unless it passes through
    // what it hit, and then remembers it.
    bool passes = true;
    if (shot->m_bShot) passes = chara->IsBlockChara() ? ed.m_bPassBlockCharas != 0 : ed.m_bPassCharas != 0;
    if (passes)
      shot->m_HitCharas.push_back(chara->m_nSerial);
    else
      ended = true;
    return GiveShotItem(ed);
  }

  // The shot's damage on the chara: a defeat, or the hit sound and (from a
  // shot that can hurt) invincibility.
  int ShotHurts(cShot* shot, cChara* chara, bool effective) {
    const int dead = chara->TakeShotHit(shot);
    chara->FireShotHitTriggers(shot);
    if (dead) {
      if (!IsHero(chara)) RequestSE(kSoundDefeat);
      const int result = world_.Defeat(chara);
      grids_.Changed();
      return result;
    }
    RequestSE(kSoundHit);
    if (effective) chara->StartInvincibility();
    return PLAYRESULT_NONE;
  }

  // The item a shot carries, given to the hero on each hit.
  int GiveShotItem(const cEdShot& ed) {
    if (ed.m_nItemPalette == 0) return PLAYRESULT_NONE;
    cItemDef* def = FindItemDef(ed.m_nItemPalette, ed.m_nItemNo);
    if (!def) return PLAYRESULT_NONE;
    cItem item;
    item.Setup(0, *def, 0);
    item.m_bPresent = 1;
    const int result = ApplyItemTouch(&item, TheHero());
    grids_.Changed();
    return result;
  }

  // (The range first: with the contact range on it leaves out the charas off
  // the screen, the most of a large stage, by the record's first fields.)
  static bool TakesPart(const cChara* c) {
    return InContactRange(*c) && !c->m_bRemoved && c->m_bPresent && !c->m_bDead && !c->IsBlockChara();
  }
  static bool Hurts(const cChara* c) { return c->m_Def.m_Power != 0 || c->m_Def.m_Impact != 0; }

  // The hit trigger on victim from attacker, or from the attacker's parent
  // when the attacker fights for it (the parent then learns whom it hit).
  static void Touch(cChara* victim, cChara* attacker) {
    cChara* parent = attacker->m_lpParent;
    if (parent && attacker->m_bAttackForParent) {
      FireTriggerFrom(victim, TRIGGER_HIT_CHARA, parent, 0);
      FireTriggerFrom(parent, TRIGGER_ATTACK_HIT, victim, attacker->m_nParentFlowId);
    } else {
      FireTriggerFrom(victim, TRIGGER_HIT_CHARA, attacker, 0);
    }
  }

  // One chara of a group of walkers members against the charas of group j.
  int CharaAgainstGroup(cChara* v, int j, size_t walkers) {
    // A chara out of the contacts meets none of the other group.
    if (!TakesPart(v)) return PLAYRESULT_NONE;
    auto walk = Walk<cChara>(grids_, ContactGrids::kCharaBodies, j, walkers, [v] { return BoxOf(v->m_BodyRect); });
    while (cChara* x = walk.Next()) {
      // v may have died against an earlier x.
      if (!TakesPart(v)) break;
      if (!v->m_BodyRect.Overlaps(x->m_BodyRect) || !TakesPart(x)) continue;
      if (const int r = CharasMeet(v, x)) return r;
    }
    return PLAYRESULT_NONE;
  }

  // Two charas that touch: the triggers of each that is not immune to the
  // other, the body hits (their triggers at once after each hit or after
  // both, as the world option says), and the outcome for each.
  int CharasMeet(cChara* v, cChara* x) {
    const bool a = !v->IsImmuneTo(x->m_nSerial);
    const bool b = !x->IsImmuneTo(v->m_nSerial);
    if (a) Touch(v, x);
    if (b) Touch(x, v);
    const bool vHit = a && Hurts(x);
    const bool xHit = b && Hurts(v);
    int vDead = 0, xDead = 0;
    if (g_WorldOptions.bBodyHitTriggersAtOnce) {
      if (vHit) {
        vDead = v->TakeBodyHit(x);
        v->FireBodyHitTriggers(x);
      }
      if (xHit) {
        xDead = x->TakeBodyHit(v);
        x->FireBodyHitTriggers(v);
      }
    } else {
      if (vHit) vDead = v->TakeBodyHit(x);
      if (xHit) xDead = x->TakeBodyHit(v);
      if (vHit) v->FireBodyHitTriggers(x);
      if (xHit) x->FireBodyHitTriggers(v);
    }
    if (vHit || xHit) RequestSE(kSoundHit);
    if (vHit)
      if (const int r = SettleBodyHit(v, vDead, x)) return r;
    if (xHit)
      if (const int r = SettleBodyHit(x, xDead, v)) return r;
    return PLAYRESULT_NONE;
  }

  // The outcome for one victim: a defeat, or immunity to its attacker.
  int SettleBodyHit(cChara* victim, int dead, cChara* attacker) {
    if (!dead) {
      victim->StartHitImmunity(attacker->m_nSerial);
      return PLAYRESULT_NONE;
    }
    if (!IsHero(victim)) RequestSE(kSoundDefeat);
    const int result = world_.Defeat(victim);
    grids_.Changed();
    return result;
  }

  // Two overlapping shots of different groups: a cancellable one ends
  // against any; when both are, the weaker ends (both at equal strength).
  // Ends w at once; true when p ends.
  bool CancelShots(cShot* p, cShot* w) {
    const bool pc = p->m_EdShot.m_bCancellable != 0;
    const bool wc = w->m_EdShot.m_bCancellable != 0;
    if (!pc && !wc) return false;
    bool endP = pc, endW = wc;
    if (pc && wc) {
      const int ps = p->m_EdShot.m_nStrength, ws = w->m_EdShot.m_nStrength;
      endP = ps <= ws;
      endW = ws <= ps;
    }
    if (endW) world_.RemoveShot(w);
    return endP;
  }

  cPlayWorld& world_;
  ContactGrids& grids_;
};

}  // namespace

int cPlayWorld::CheckGroupContacts() {
  ContactFlag inContact(m_bInContact);
  ContactGrids grids(*this, m_ContactStore, m_bBroadPhase != 0);
  GroupContacts contacts(*this, grids);
  if (contacts.OnContactSchedule())
    if (const int r = contacts.ShotsAgainstCharas()) return r;
  contacts.EraseShotsAsked();
  if (const int r = contacts.CharasAgainstCharas()) return r;
  contacts.ShotsAgainstShots();
  return PLAYRESULT_NONE;
}

// --- block charas ---------------------------------------------------------------------------

cPlayWorld::BlockCharaList cPlayWorld::BlockCharasOf(cCharaList& list) {
  BlockCharaList result;
  if (m_bBlockCharasKept && &list == &g_Charas) {
    result.kept = &m_BlockCharas;
    return result;
  }
  for (cComputerChara& c : list)
    if (c.IsBlockChara()) result.found.push_back(&c);
  return result;
}

void cPlayWorld::KeepBlockCharas() {
  m_bBlockCharasKept = 1;
  const CharaListKey now = CurrentCharaListKey();
  if (now == m_BlockCharasOf) return;
  m_BlockCharasOf = now;
  m_BlockCharas.clear();
  for (cComputerChara& c : g_Charas)
    if (c.IsBlockChara()) m_BlockCharas.push_back(&c);
}

void cPlayWorld::DropBlockCharas() { m_bBlockCharasKept = 0; }

int cPlayWorld::IsOnBlockChara(cChara* chara, cCharaList& list, int key) {
  if (PassesBlocks(chara)) return 0;
  for (cComputerChara* block : BlockCharasOf(list)) {
    cComputerChara& bc = *block;
    if (&bc == chara || !bc.IsPresentBlockChara() || bc.m_nSerial == key) continue;
    if (chara->m_rcBody.Overlaps(bc.m_rcBody)) return 1;
  }
  return 0;
}

int cPlayWorld::OverlapsBlockChara(cChara* chara, cCharaList& list) {
  if (PassesBlocks(chara)) return 0;
  for (cComputerChara* block : BlockCharasOf(list)) {
    cComputerChara& bc = *block;
    if (&bc == chara || !bc.IsPresentBlockChara()) continue;
    if (chara->m_rcBody.Overlaps(bc.m_rcBody)) return 1;
  }
  return 0;
}

int cPlayWorld::IsOnRiddenChara(cChara* chara) {
  cComputerChara* ridden = FindInList(g_Charas, chara->m_nRiddenSerial);
  return ridden && ridden != chara && ridden->IsPresentBlockChara() && ridden->m_rcBody.Overlaps(FeetStrip(chara));
}

cChara* cPlayWorld::FindBlockCharaBelow(cChara* chara) {
  const DRect strip = FeetStrip(chara);
  for (cComputerChara* block : BlockCharasOf(g_Charas)) {
    cComputerChara& bc = *block;
    if (&bc == chara || !bc.IsPresentBlockChara()) continue;
    if (bc.m_rcBody.Overlaps(strip)) return &bc;
  }
  return nullptr;
}

int cPlayWorld::IsEnclosedByBlockCharas(cChara* chara, const DRect& startBox) {
  if (PassesBlocks(chara)) return 0;
  const DRect& b = chara->m_rcBody;
  const double now[4][2] = {{b.left, b.top}, {b.right, b.top}, {b.left, b.bottom - 1}, {b.right, b.bottom - 1}};
  const double then[4][2] = {{startBox.left, startBox.top},
                             {startBox.right, startBox.top},
                             {startBox.left, startBox.bottom - 1},
                             {startBox.right, startBox.bottom - 1}};
  auto held = [&](double x, double y) {
    for (cComputerChara* block : BlockCharasOf(g_Charas)) {
      cComputerChara& bc = *block;
      if (&bc == chara || !bc.IsPresentBlockChara()) continue;
      if (bc.m_rcBody.Overlaps(DRect{x, y, x, y})) return true;
    }
    return false;
  };
  for (int i = 0; i < 4; ++i)
    if (!held(now[i][0], now[i][1]) && !held(then[i][0], then[i][1])) return 0;
  return 1;
}

int cPlayWorld::CarryRider(cChara* chara, cCharaList& list) {
  if (chara->m_bFlying) return 0;
  cComputerChara* ridden = FindInList(list, chara->m_nRiddenSerial);
  if (!ridden) return 0;
  chara->m_dVX += ridden->m_rcBody.left - chara->m_RiddenBox.left;
  if (ridden->m_bFlying || !g_WorldOptions.bCarryYOnlyInAir || ridden->m_bInAir)
    chara->m_dVY = ridden->m_rcBody.top - chara->m_RiddenBox.top;
  if (IsHero(chara)) FireTriggerFrom(ridden, TRIGGER_RIDDEN_BY_HERO, chara, 0);
  FireTriggerFrom(ridden, TRIGGER_RIDDEN_BY_CHARA, chara, 0);
  return 0;
}

void cPlayWorld::PushOutOfBlockCharas(cChara* chara, cCharaList& list, int vertical) {
  Candidate first, second;  // top / left, bottom / right
  for (cComputerChara* block : BlockCharasOf(list)) {
    cComputerChara& bc = *block;
    if (&bc == chara || !bc.IsPresentBlockChara()) continue;
    const DRect& box = chara->m_rcBody;
    const DRect& q = bc.m_rcBody;
    if (!box.Overlaps(q)) continue;
    if (vertical) {
      if (TopLine(box).Overlaps(q)) {
        chara->m_bHitTop = 1;
        first.Offer(q.bottom + 1, &bc, true);
      }
      if (BottomLine(box).Overlaps(q)) {
        chara->m_bHitBottom = 1;
        second.Offer(q.top - chara->m_nHeight, &bc, false);
      }
    } else {
      if (LeftLine(box).Overlaps(q)) {
        chara->m_bHitLeft = 1;
        first.Offer(q.right + 1, &bc, true);
      }
      if (RightLine(box).Overlaps(q)) {
        chara->m_bHitRight = 1;
        second.Offer(q.left - chara->m_nWidth, &bc, false);
      }
    }
  }
  for (const Candidate* c : {&first, &second}) {
    if (!c->set) continue;
    if (vertical) {
      chara->m_rcBody.top = c->value;
      chara->ClampY();
    } else {
      chara->m_rcBody.left = c->value;
      if (!chara->m_bOnChara || c->from->m_nSerial != chara->m_nRiddenSerial) chara->m_bPushedByChara = 1;
      chara->ClampX();
    }
  }
}

namespace {

// The flying chara's meeting with the block charas (stopped by them or
// dying on them); 2 when a chara that dies on blocks touched one.
int HitBlockCharasFlying(cPlayWorld& world, cChara* c, cCharaList& list) {
  Candidate left, right, top, bottom;
  bool contact = false;
  for (cComputerChara* block : world.BlockCharasOf(list)) {
    cComputerChara& bc = *block;
    if (&bc == c || !bc.IsPresentBlockChara()) continue;
    const DRect& box = c->m_rcBody;
    const DRect& q = bc.m_rcBody;
    if (!box.Overlaps(q)) continue;
    if (DepthX(box, q) <= DepthY(box, q)) {
      if (LeftLine(box).Overlaps(q)) {
        c->m_bHitLeft = 1;
        left.Offer(q.right + 1, &bc, true);
        contact = true;
      }
      if (RightLine(box).Overlaps(q)) {
        c->m_bHitRight = 1;
        right.Offer(q.left - c->m_nWidth, &bc, false);
        contact = true;
      }
    } else {
      if (TopLine(box).Overlaps(q)) {
        c->m_bHitTop = 1;
        top.Offer(q.bottom + 1, &bc, true);
        contact = true;
      }
      if (BottomLine(box).Overlaps(q)) {
        c->m_bHitBottom = 1;
        bottom.Offer(q.top - c->m_nHeight, &bc, false);
        contact = true;
      }
    }
  }
  if (contact) FireTrigger(c, TRIGGER_HIT_BLOCK_CHARA);
  if (DiesOnBlocks(c)) return (left.set || right.set || top.set || bottom.set) ? 2 : 0;

  // Each side, in the order left, right, top, bottom: taken when the block
  // chara presses on it (or the chara moves into it); otherwise the chara
  // slides off along the other axis. sign: -1 left or top, +1 right or
  // bottom.
  auto apply = [&](const Candidate& side, bool horizontal, int sign, int32_t& flag) {
    if (!side.set) return;
    const double bcV = horizontal ? side.from->m_dVX : side.from->m_dVY;
    const double ownV = horizontal ? c->m_dVX : c->m_dVY;
    (horizontal ? c->m_dInertiaX : c->m_dInertiaY) = 0;
    if (sign * bcV <= 0 || sign * ownV > 0) {
      if (horizontal) {
        c->m_rcBody.left = side.value;
        c->m_bPushedByChara = 1;
        c->ClampX();
      } else {
        c->m_rcBody.top = side.value;
        c->ClampY();
      }
    } else {
      flag = 0;
      world.PushOutOfBlockCharas(c, list, horizontal ? 1 : 0);
    }
  };
  apply(left, true, -1, c->m_bHitLeft);
  apply(right, true, 1, c->m_bHitRight);
  apply(top, false, -1, c->m_bHitTop);
  apply(bottom, false, 1, c->m_bHitBottom);
  return 0;
}

// The hit on a block chara's underside: the chara stops rising and moves
// with the block chara above it.
void UndersideHit(cPlayWorld& world, cChara* c, const Candidate& under, bool recheck) {
  c->m_dInertiaY = 0;
  c->m_bJumped = 1;
  c->m_bJumping = 1;
  c->m_bJumpBlocked = 1;
  if (!g_WorldOptions.bKeepKnockbackUnderBlockChara) c->m_dKnockbackVY = 0;
  c->m_dVY = under.from->m_dVY;
  c->m_rcBody.top = under.value;
  c->ClampY();
  if (recheck) world.RecheckBlocksY(c);
}

// The first present block chara that the upper half of the chara overlaps
// gives the underside hit (without the block recheck); true when one did.
bool UpperHalfUnderside(cPlayWorld& world, cChara* c, cCharaList& list) {
  const DRect& box = c->m_rcBody;
  const DRect upper{box.left, box.top, box.right, box.top + c->m_nHeight / 2};
  for (cComputerChara* block : world.BlockCharasOf(list)) {
    cComputerChara& bc = *block;
    if (&bc == c || !bc.IsPresentBlockChara()) continue;
    if (!upper.Overlaps(bc.m_rcBody) || DepthX(upper, bc.m_rcBody) == 0) continue;
    Candidate under;
    under.Offer(bc.m_rcBody.bottom + 1, &bc, true);
    UndersideHit(world, c, under, false);
    return true;
  }
  return false;
}

}  // namespace

namespace {

// A walking chara against the block charas, step by step: the boxes it
// meets them with (taken where it stands at the start), the place each
// side offers, what was applied of them, and the nudges and riding that
// follow.
class WalkerAgainstBlockCharas {
 public:
  WalkerAgainstBlockCharas(cPlayWorld& world, cChara* c, cCharaList& list)
      : world_(world),
        c_(c),
        list_(list),
        n_(g_Stage.m_dUpdatesPerFrame),
        startBox_(c->m_rcBody),
        w_(c->m_nWidth),
        h_(c->m_nHeight),
        upper_{startBox_.left, startBox_.top, startBox_.right, startBox_.top + h_ / 2},
        feet_{startBox_.left + 1, startBox_.bottom - h_ / 3, startBox_.right - 1, startBox_.bottom},
        saved_(c->m_SavedPos),
        sweep_{saved_.left, startBox_.top, saved_.right, startBox_.bottom},
        upperRightLine_{startBox_.right, startBox_.top, startBox_.right, startBox_.top + h_ / 2},
        upperLeftLine_{startBox_.left, startBox_.top, startBox_.left, startBox_.top + h_ / 2},
        fullRightLine_{startBox_.right, startBox_.top, startBox_.right, startBox_.bottom},
        fullLeftLine_{startBox_.left, startBox_.top, startBox_.left, startBox_.bottom},
        loose_(g_WorldOptions.bBlockCharaLandingLoose != 0) {}

  // Every block chara the body overlaps offers a place: to stand on, under
  // it, or beside it. True when any did.
  bool GatherOffers() {
    for (cComputerChara* block : world_.BlockCharasOf(list_)) {
      cComputerChara& bc = *block;
      if (&bc == c_ || !bc.IsPresentBlockChara()) continue;
      if (startBox_.Overlaps(bc.m_rcBody)) Meet(bc);
    }
    return contact_;
  }

  // Under a block chara, pressed from both sides, or standing on one.
  void ApplyUnderOrStand() {
    if (under_.set && !stand_.set) {
      ApplyUnder();
    } else if (left_.set && right_.set && !stand_.set) {
      // Pressed from both sides with nothing to stand on: no side push.
      left_.set = right_.set = false;
      c_->m_bHitLeft = c_->m_bHitRight = 0;
      appliedUnder_ = UpperHalfUnderside(world_, c_, list_);
    } else if (stand_.set && !(left_.set && right_.set)) {
      ApplyStand();
    }
  }

  // The side pushes left; pushed from both sides with nothing to stand on,
  // the chara goes back to where it stood and may meet an underside.
  void ApplySides() {
    appliedLeft_ = ApplySide(left_);
    appliedRight_ = ApplySide(right_);
    if (appliedLeft_ && appliedRight_ && !stand_.set) {
      c_->m_rcBody.left = startBox_.left;
      c_->ClampX();
      if (UpperHalfUnderside(world_, c_, list_)) appliedUnder_ = true;
    }
  }

  // Crushed between block charas, or between one and the block map.
  bool Crushed() const {
    if (c_->m_bHitLeft && c_->m_bHitRight) return true;
    if (c_->m_bHitTop && c_->m_bHitBottom) return true;
    return world_.IsEnclosedByBlockCharas(c_, startBox_);
  }

  // Pushed into the block map: back towards the block chara that pushed.
  void NudgeOutOfBlocks() {
    if (g_WorldOptions.bNudgeByContactFlags) {
      if (c_->m_bHitLeft) Nudge(c_, false, -kNudge);
      if (c_->m_bHitRight) Nudge(c_, false, kNudge);
      if (c_->m_bHitTop) Nudge(c_, true, -kNudge);
      if (c_->m_bHitBottom) Nudge(c_, true, kNudge);
    } else {
      if (appliedLeft_) Nudge(c_, false, -kNudge);
      if (appliedRight_) Nudge(c_, false, kNudge);
      if (appliedUnder_) Nudge(c_, true, -kNudge);
      if (appliedStand_) Nudge(c_, true, kNudge);
    }
  }

  // Riding: still on the ridden block chara, moved over to another, or off.
  void FollowRidden() {
    if (!c_->m_bOnChara || stand_.set) return;
    cChara* below = nullptr;
    if (c_->m_dKnockbackVY < 0) {
      c_->StopAgainstChara(0);
    } else if (world_.IsOnRiddenChara(c_)) {
      c_->m_RiddenBox = FindInList(g_Charas, c_->m_nRiddenSerial)->m_rcBody;
    } else if ((below = world_.FindBlockCharaBelow(c_)) != nullptr) {
      c_->m_nRiddenSerial = below->m_nSerial;
      c_->m_RiddenBox = below->m_rcBody;
      c_->m_bFloorContact = 0;
      c_->m_bKnockedBack = 0;
    } else {
      c_->StopAgainstChara(0);
    }
  }

 private:
  // One block chara the body overlaps: the upper half meets it from below
  // (landing when it came down onto it, under it, or beside it), the lower
  // part stands on it or meets it beside, by the shallower depth.
  void Meet(cComputerChara& bc) {
    const DRect& q = bc.m_rcBody;
    const DRect& b0 = bc.m_SavedPos;
    const DRect& s = saved_;
    if (upper_.Overlaps(q)) {
      if (c_->m_dVY > 2 / n_ && sweep_.Overlaps(b0) && s.top < b0.top && (loose_ || s.bottom < b0.bottom)) {
        OfferStand(bc);
      } else if ((DepthX(upper_, q) - DepthY(upper_, q) > 0.4 / n_ && startBox_.bottom > q.bottom &&
                  (loose_ || startBox_.top > q.top)) ||
                 (sweep_.Overlaps(b0) && s.top > b0.top && !s.Overlaps(q))) {
        under_.Offer(q.bottom + 1, &bc, true);
        if (bc.m_dVY > 0) c_->m_bHitTop = 1;
        if (c_->m_bOnChara && c_->m_dVY < 0) c_->m_bHitBottom = 1;
        contact_ = true;
      } else if (c_->m_dVX >= 0) {
        if (upperRightLine_.Overlaps(q))
          OfferRight(bc);
        else if (upperLeftLine_.Overlaps(q))
          OfferLeft(bc);
      } else {
        if (upperLeftLine_.Overlaps(q))
          OfferLeft(bc);
        else if (upperRightLine_.Overlaps(q))
          OfferRight(bc);
      }
    } else if (DepthY(startBox_, q) <= DepthX(startBox_, q)) {
      if (feet_.Overlaps(q)) OfferStand(bc);
    } else {
      if (fullRightLine_.Overlaps(q)) OfferRight(bc);
      if (fullLeftLine_.Overlaps(q)) OfferLeft(bc);
    }
  }
  void OfferStand(cComputerChara& bc) {
    const double y = bc.m_rcBody.top - h_;
    if (!stand_.set || y < stand_.value) {
      c_->m_nRiddenSerial = bc.m_nSerial;
      c_->m_RiddenBox = bc.m_rcBody;
    }
    stand_.Offer(y, &bc, false);
    if (bc.m_dVY < 0) c_->m_bHitBottom = 1;
    contact_ = true;
  }
  void OfferRight(cComputerChara& bc) {
    c_->m_bHitRight = 1;
    right_.Offer(bc.m_rcBody.left - w_ - 0.5, &bc, false);
    contact_ = true;
  }
  void OfferLeft(cComputerChara& bc) {
    c_->m_bHitLeft = 1;
    left_.Offer(bc.m_rcBody.right + 1.5, &bc, true);
    contact_ = true;
  }

  void ApplyUnder() {
    if (under_.from->m_dVY < 0) {
      // Pushed up from below by a rising block chara: only into free space.
      const ProbeResult probe = ProbeAtY(world_, c_, under_.value, list_, under_.from->m_nSerial);
      if (probe.inBlock || probe.onBlockChara) return;
    }
    UndersideHit(world_, c_, under_, true);
    appliedUnder_ = true;
  }

  void ApplyStand() {
    if (stand_.from->m_dVY > 0 && ProbeAtY(world_, c_, stand_.value, list_, 0).inBlock) {
      // A block chara moving down takes the chara along only when it would
      // not end up inside the block map.
      c_->m_bOnChara = 0;
      return;
    }
    c_->m_dInertiaY = 0;
    if (!c_->m_bOnChara) {
      c_->m_bOnChara = 1;
      if (IsHero(c_)) FireTriggerFrom(stand_.from, TRIGGER_RIDDEN_BY_HERO, c_, 0);
      FireTriggerFrom(stand_.from, TRIGGER_RIDDEN_BY_CHARA, c_, 0);
    }
    c_->m_rcBody.top = stand_.value;
    c_->ClampY();
    c_->m_dVY = 0;
    c_->m_bFloorContact = 0;
    c_->m_bInAir = 0;
    c_->m_bJumped = 0;
    c_->m_bJumping = 0;
    c_->m_bKnockedBack = 0;
    if (!IsHero(c_))
      c_->m_bJumpBlocked = 0;
    else
      c_->m_bNoJumpFloor = 0;
    appliedStand_ = true;
  }

  // A push by the block chara ridden is no push.
  bool ApplySide(const Candidate& side) {
    if (!side.set) return false;
    c_->m_dInertiaX = 0;
    if (!c_->m_bOnChara || side.from->m_nSerial != c_->m_nRiddenSerial) c_->m_bPushedByChara = 1;
    c_->m_rcBody.left = side.value;
    c_->ClampX();
    return true;
  }

  cPlayWorld& world_;
  cChara* c_;
  cCharaList& list_;
  const double n_;
  const DRect startBox_;
  const int w_, h_;
  const DRect upper_, feet_;
  const DRect saved_;  // where the chara stood before this sub-step's motion
  const DRect sweep_;
  const DRect upperRightLine_, upperLeftLine_, fullRightLine_, fullLeftLine_;
  const bool loose_;
  Candidate stand_, under_, left_, right_;
  bool contact_ = false;
  bool appliedLeft_ = false, appliedRight_ = false, appliedUnder_ = false, appliedStand_ = false;
};

}  // namespace

int cPlayWorld::HitBlockCharas(cChara* chara, cCharaList& list) {
  if (PassesBlocks(chara)) return 0;
  if (chara->m_bFlying) return HitBlockCharasFlying(*this, chara, list);
  WalkerAgainstBlockCharas walker(*this, chara, list);
  if (walker.GatherOffers()) FireTrigger(chara, TRIGGER_HIT_BLOCK_CHARA);
  walker.ApplyUnderOrStand();
  walker.ApplySides();
  if (chara->m_bOnChara) {
    FireTrigger(chara, TRIGGER_ON_BLOCK_CHARA);
    if (IsHero(chara)) chara->m_bNoJumpFloor = 0;
  }
  if (walker.Crushed()) return 2;
  walker.NudgeOutOfBlocks();
  walker.FollowRidden();
  return 0;
}

// --- items --------------------------------------------------------------------------------

int cPlayWorld::TouchItems(cHero* hero) {
  for (cItem& item : g_Items) {
    if (item.m_bRemoved || !item.m_bPresent || item.m_bCarried || item.m_Def.m_PickupKind == 2) continue;
    if (hero->m_ItemRect.Overlaps(item.m_rcBody)) {
      FireTrigger(hero, TRIGGER_HIT_ITEM);
      if (item.m_Def.m_PickupKind == 1) {
        // Acts again only after the hero has left it.
        if (!hero->IsNotTouching(item.m_nSerial)) continue;
        hero->m_TouchingItems.push_back(item.m_nSerial);
      }
      const int result = ApplyItemTouch(&item, hero);
      if (item.m_Def.m_PickupKind == 0) RemoveItem(&item);
      if (result != PLAYRESULT_NONE) return result;
    } else if (item.m_Def.m_PickupKind == 1) {
      hero->RemoveTouching(item.m_nSerial);
    }
  }
  return PLAYRESULT_NONE;
}

int ApplyItemTouch(cItem* item, cChara* chara) {
  if (!item || item->m_nGraphic == 0 || item->m_Def.m_PickupKind == 2 || !item->m_bPresent) return PLAYRESULT_NONE;
  cHero* hero = TheHero();
  if (!hero || chara != hero) return PLAYRESULT_NONE;
  // The item's own picture pops up above the hero.
  if (item->m_Def.m_Popup)
    hero->PopupText(item->m_Def.m_GraphicKind, item->m_Def.m_GraphicNumber, item->m_Def.m_GraphicSub);
  RequestUserSE(item->m_Def.m_Sound);
  return hero->RunItemCommands(item->m_Def.m_Commands);
}
