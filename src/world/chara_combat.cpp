#include <climits>
#include <cstdint>

#include "world/flow_state.h"
#include "records/flow_vocab.h"
#include "playerdata/save_data.h"
#include "records/stage/stage.h"
#include "records/system_data.h"
#include "world/chara.h"
#include "world/hero.h"
#include "world/item.h"
#include "world/play_world.h"
#include "world/shot.h"

// The fighting side of a chara: invincibility after a hit and the
// per-attacker immunity that keeps one touch from hitting every sub-step,
// damage from another chara's body or from a shot, the hit triggers, death
// with its score and defeat item, the animations that flows attach to a
// chara, and the flow run that the hero and the computer charas share.

namespace {

constexpr int kMaxDamage = 999999;
constexpr int kMaxScore = 999999;

int ClampInt(int64_t v, int lo, int hi) { return static_cast<int>(v < lo ? lo : (v > hi ? hi : v)); }

// The damage of a blow of power p against defence def: a positive power is
// reduced by the defence and held to 0..999999; a power of 0 or below is
// used as it is (a negative power heals).
int Damage(int32_t power, int32_t defence) {
  if (power > 0) return ClampInt(static_cast<int64_t>(power) - defence, 0, kMaxDamage);
  // -INT_MIN does not exist; the heal is capped by the HP maximum anyway.
  return power == INT_MIN ? INT_MIN + 1 : power;
}

// Times of the stage settings are in frames; the world counts sub-steps.
int HitSetting(const cChara* chara, int heroFrames, int charaFrames) {
  const int frames = chara->m_nOperator == 0 ? heroFrames : charaFrames;
  return frames * g_Stage.m_nUpdatesPerFrame;
}

}  // namespace

// --- invincibility and immunity ------------------------------------------------------

void cChara::StartInvincibility() {
  m_nInvincible = HitSetting(this, g_Stage.m_nHeroInvincible, g_Stage.m_nCharaInvincible);
}

void cChara::StartHitImmunity(int key) {
  StartInvincibility();
  m_HitImmunity.push_back(HITIMMUNITY{key, HitSetting(this, g_Stage.m_nHeroHitImmunity, g_Stage.m_nCharaHitImmunity)});
}

void cChara::TickInvincibility() {
  if (m_nInvincible > 0)
    --m_nInvincible;
  else
    m_nInvincible = 0;
  // An entry lasts exactly its countdown in sub-steps.
  for (auto it = m_HitImmunity.begin(); it != m_HitImmunity.end();) {
    if (it->nCountdown <= 1) {
      it = m_HitImmunity.erase(it);
    } else {
      --it->nCountdown;
      ++it;
    }
  }
}

bool cChara::IsImmuneTo(int key) const {
  if (IsInvincible()) return true;
  for (const HITIMMUNITY& entry : m_HitImmunity)
    if (entry.nKey == key) return true;
  return false;
}

// --- damage ----------------------------------------------------------------------------

int cChara::TakeBodyHit(cChara* attacker) {
  const int d = Damage(attacker->m_Def.m_Power, m_Def.m_Defence);
  const int dead = ChangeHP(-d, 0, 1);
  if (attacker->m_Def.m_HitEffect != 0) {
    g_lpPlayWorld->m_Effects.emplace_back().PlaceAtOverlap(attacker->m_Def.m_HitEffect, m_BodyRect,
                                                           attacker->m_BodyRect, attacker->m_Def.m_Giant);
  }
  ImpactFromChara(attacker);
  return dead;
}

int cChara::TakeShotHit(cShot* shot) {
  const int d = Damage(shot->m_EdShot.m_nPower, m_Def.m_Defence);
  const int dead = ChangeHP(-d, 0, 1);
  if (shot->m_EdShot.m_nHitEffect != 0) {
    g_lpPlayWorld->m_Effects.emplace_back().PlaceAtOverlap(shot->m_EdShot.m_nHitEffect, m_ShotRect, shot->m_rcHit,
                                                           shot->m_nScale);
  }
  ImpactFromShot(shot);
  return dead;
}

// --- hit triggers ------------------------------------------------------------------------

void cChara::FireBodyHitTriggers(cChara* attacker) {
  // An attack made for a parent is reported to the parent, which learns
  // whom its child hit.
  auto fire = [&](int kind, int parentKind) {
    cChara* parent = attacker->m_lpParent;
    if (parent && attacker->m_bAttackForParent) {
      FireTriggerFrom(this, kind, parent, 0);
      FireTriggerFrom(parent, parentKind, this, attacker->m_nParentFlowId);
    } else {
      FireTriggerFrom(this, kind, attacker, 0);
    }
  };
  if (attacker->m_Def.m_Power != 0) fire(TRIGGER_DAMAGED, TRIGGER_ATTACK_DAMAGED);
  if (attacker->m_Def.m_Impact != 0) fire(TRIGGER_IMPACTED, TRIGGER_ATTACK_IMPACTED);
}

void cChara::FireShotHitTriggers(cShot* shot) {
  auto fire = [&](int kind, int ownerKind) {
    FireTriggerFrom(this, kind, shot->m_pOwner, 0);
    if (shot->m_pOwner && shot->m_bAttack) FireTriggerFrom(shot->m_pOwner, ownerKind, this, shot->m_nAttackFlowId);
  };
  if (shot->m_EdShot.m_nPower != 0) fire(TRIGGER_DAMAGED, TRIGGER_ATTACK_DAMAGED);
  if (shot->m_EdShot.m_nImpact != 0) fire(TRIGGER_IMPACTED, TRIGGER_ATTACK_IMPACTED);
}

// --- death -----------------------------------------------------------------------------------

int cChara::Die() {
  FireTrigger(this, TRIGGER_DEATH);
  RunFlows(1);
  g_SaveData.m_nScore = ClampInt(static_cast<int64_t>(g_SaveData.m_nScore) + m_Def.m_Score, 0, kMaxScore);

  int itemResult = PLAYRESULT_NONE;
  if (cItem* item = GetDefeatItem()) {
    if (cHero* hero = TheHero()) itemResult = ApplyItemTouch(item, hero);
  }
  // A death that clears the stage leaves the chara as it is: the clear
  // takes over from here.
  if (g_lpPlayWorld->m_nStageResult == PLAYRESULT_CLEAR || itemResult == PLAYRESULT_CLEAR) return 1;

  Unlink();
  m_bDead = 1;
  if (m_Def.m_DeathEffect != 0)
    m_CharaEffect.Start(m_Def.m_DeathEffect, m_Def.m_DeathEffectMode, 0);
  else
    m_CharaEffect.Clear();
  return 0;
}

// --- attached animations ------------------------------------------------------------------

void cChara::RemoveFlowAnimes(int key) {
  m_Animes.remove_if([key](const cAttachedAnime& a) { return a.nKey == key; });
}

void cChara::RemoveAnime(int anime) {
  m_Animes.remove_if([anime](const cAttachedAnime& a) { return a.nAnime == anime; });
}

void cChara::StopFlowAnimes(int key) {
  for (auto it = m_Animes.begin(); it != m_Animes.end();) {
    if (it->nKey != key) {
      ++it;
    } else if (static_cast<int64_t>(it->nCountdown) + it->nLength - 1 < 0) {
      // Its command has already run out: nothing is left to resume.
      it = m_Animes.erase(it);
    } else {
      it->bPaused = 1;
      ++it;
    }
  }
}

void cChara::ResumeFlowAnimes(int key) {
  for (cAttachedAnime& a : m_Animes)
    if (a.nKey == key) a.bPaused = 0;
}

int cChara::StepAnimes(int noAdvance) {
  constexpr int kSequenceEnd = -4;
  if (!noAdvance) {
    m_Anime.Update();
    for (auto it = m_Animes.begin(); it != m_Animes.end();) {
      if (it->bPaused) {
        ++it;
      } else if (it->anime.Update() == kSequenceEnd) {
        it = m_Animes.erase(it);
      } else {
        --it->nCountdown;
        ++it;
      }
    }
  }
  // The shown entry: among the entries that compete for the cell, the one
  // whose command is nearest (smallest countdown) until one has reached its
  // command; from then on the one that reached it last. An entry that does
  // not compete is shown only when nothing else is.
  int best = INT_MAX;
  const cAttachedAnime* chosen = nullptr;
  bool found = false;
  for (const cAttachedAnime& a : m_Animes) {
    if (a.bPaused) continue;
    if (found) {
      if (a.nCountdown <= 0 && best <= 0 && a.nCountdown > best) {
        best = a.nCountdown;
        chosen = &a;
      }
    } else if (a.bShow) {
      if (a.nCountdown <= 0 && best <= 0) {
        best = a.nCountdown;
        chosen = &a;
        found = true;
      } else if (a.nCountdown < best) {
        best = a.nCountdown;
        chosen = &a;
      }
    } else if (!chosen) {
      best = INT_MAX;
      chosen = &a;
    }
  }
  return chosen ? chosen->anime.GetValue() : m_Anime.GetValue();
}

// --- the flow run of the hero and the computer charas -------------------------------------

void cChara::BeginFlowRun(int heroCompat) {
  cPlayWorld& world = *g_lpPlayWorld;
  world.m_lpCurChara = this;
  world.m_lpCurItemState = nullptr;
  // A death check asked for by an earlier run has been made by now.
  world.m_bCheckDeaths = 0;
  m_bHoldGravity = 0;
  m_bFrictionX = m_bFrictionY = 1;
  m_bHidden = 0;
  m_bAnimeRequest = m_nAnimeRequest = m_nAnimeRequestPriority = 0;
  RunFlowAnimCues(this);
  auto scrollSpeed = [](const cScrollAxis& axis) { return axis.m_bAtBound ? 0.0 : axis.m_dSpeed; };
  if (g_SystemData.m_bCompat214) {
    // Old games: a flying hero drifts with the scroll, nothing else does.
    if (heroCompat && m_bFlying) {
      m_dVX = scrollSpeed(world.m_ScrollX);
      m_dVY = scrollSpeed(world.m_ScrollY);
      return;
    }
    m_dVX = 0;
    if (m_bFlying) m_dVY = 0;
    return;
  }
  if (m_bScrollSync) {
    m_dVX = scrollSpeed(world.m_ScrollX);
    if (m_bFlying) m_dVY = scrollSpeed(world.m_ScrollY);
  } else {
    m_dVX = 0;
    if (m_bFlying) m_dVY = 0;
  }
}

int cChara::StepFlowStates(int deathOnly, int stopOnVanish) {
  auto count = [this] { return static_cast<int>(m_FlowStates.size()); };
  for (int i = 0; i < count(); ++i) {
    cFlowState& state = m_FlowStates[i];
    if (!state.m_bRunning) continue;
    if (state.m_ItemStates.empty()) {
      // A flow without commands ends as soon as it is looked at.
      state.StopFlow(this);
      continue;
    }
    if (state.m_bPaused || state.m_bHalted) continue;
    const int trigger = state.Trigger();
    if (deathOnly && trigger != TRIGGER_DEATH) continue;
    const int serial = state.m_nSerial;
    const int finished = state.StepFlow();
    // A command may have changed this chara's flow list: the state is found
    // again by its serial; when it is gone, the state now at its place is
    // the next one.
    if (i >= count() || m_FlowStates[i].m_nSerial != serial) {
      int j = 0;
      while (j < count() && m_FlowStates[j].m_nSerial != serial) ++j;
      if (j < count()) {
        i = j;
      } else {
        --i;
      }
    }
    if (finished && i >= 0 && i < count() && m_FlowStates[i].m_nSerial == serial) m_FlowStates[i].StopFlow(this);
    if (stopOnVanish && m_bVanish) return 1;
    if (!deathOnly && trigger != TRIGGER_DEATH && m_nHP <= 0) return 1;
  }
  return 0;
}

void cChara::FinishFlowRemovals() {
  if (m_bFlowRemovalPending) {
    for (int i = 0; i < static_cast<int>(m_FlowStates.size());) {
      if (m_FlowStates[i].m_bRemove)
        RemoveFlow(this, i);
      else
        ++i;
    }
    m_bFlowRemovalPending = 0;
  }
  if (m_bGroupReleasePending) {
    for (size_t g = 0; g < m_GroupRelease.size() && g < m_GroupBusy.size(); ++g) {
      if (m_GroupRelease[g]) {
        m_GroupBusy[g] = 0;
        m_GroupRelease[g] = 0;
      }
    }
    m_bGroupReleasePending = 0;
  }
}

void cChara::ApplyBasicAnimeRequest() {
  // Every step of a basic animation is locked, so the change is forced;
  // asking for the animation that runs keeps it running.
  // An animation set without that animation keeps what runs.
  int anime = -1;
  if (m_bAnimeRequest)
    anime = m_nAnimeRequest;
  else if (m_dInertiaX == 0 && m_dInertiaY == 0)
    anime = m_bFlying ? 2 : 0;
  if (anime >= 0 && anime < static_cast<int>(m_Anime.m_Anims.size())) m_Anime.Change(anime, 1);
}
