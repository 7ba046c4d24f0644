#include "world/world_hash.h"

#include <cstring>
#include <list>

#include "world/flow_state.h"
#include "foundation/float_rules.h"
#include "foundation/random.h"
#include "playerdata/save_data.h"
#include "world/play_scene.h"

namespace {

// FNV-1a over the little-endian bytes of each value; doubles by their bits,
// so that a one-ulp difference counts.
class Hasher {
 public:
  void Int(int64_t v) { Bytes(static_cast<uint64_t>(v)); }
  void Real(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    Bytes(bits);
  }
  void Rect(const DRect& r) {
    Real(r.left);
    Real(r.top);
    Real(r.right);
    Real(r.bottom);
  }
  template <typename List>
  void Ints(const List& values) {
    Int(static_cast<int64_t>(values.size()));
    for (const auto& v : values) Int(v);
  }
  uint64_t value() const { return h_; }

 private:
  void Bytes(uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h_ ^= (v >> (8 * i)) & 0xFF;
      h_ *= 0x100000001B3ull;
    }
  }
  uint64_t h_ = 0xCBF29CE484222325ull;
};

int64_t SerialOf(const cGameObject* object) { return object ? object->m_nSerial : -1; }

void HashObject(Hasher& h, const cGameObject& o) {
  h.Int(o.m_nSerial);
  h.Int(o.m_bRemoved);
  h.Int(o.m_nLifetime);
  h.Int(o.m_nFacing);
  h.Int(o.m_nGroup);
  h.Int(o.m_nGraphic);
  h.Int(o.m_Anime.m_nAnim);
  h.Int(o.m_Anime.m_nStep);
  h.Int(o.m_Anime.m_nTick);
  h.Rect(o.m_rcBody);
  h.Real(o.m_dVX);
  h.Real(o.m_dVY);
  h.Real(o.m_dInertiaX);
  h.Real(o.m_dInertiaY);
  h.Real(o.m_dFriction);
  h.Int(o.m_nWidth);
  h.Int(o.m_nHeight);
  h.Int(o.m_nScale);
  h.Int(o.m_bFlying);
  h.Int(o.m_nBlockContact);
  h.Int(o.m_bPresent);
  h.Int(o.m_bOnScreen);
  h.Int(o.m_bAppearLatch);
}

void HashItemState(Hasher& h, const cFlowItemState& s) {
  h.Int(s.m_bDone);
  h.Int(s.m_nUseTime);
  h.Int(s.m_nRemaining);
  h.Int(s.m_cDirection);
  h.Int(s.m_nTargetOffsetX);
  h.Int(s.m_nTargetOffsetY);
  h.Real(s.m_dSpeed);
  h.Real(s.m_dMaxInertiaSpeed);
  h.Int(s.m_nAngle);
  h.Int(s.m_nMoveParam);
  h.Int(s.m_nStartAngle);
  h.Int(s.m_nEndAngle);
  h.Real(s.m_dVX);
  h.Real(s.m_dVY);
  h.Int(s.m_nFacingRequest);
  h.Int(s.m_nStepCount);
  h.Int(s.m_bStarted);
  h.Real(s.m_dPhaseX);
  h.Real(s.m_dPhaseY);
  h.Real(s.m_dMaxCarriedSpeed);
  h.Int(s.m_nPrevFacing);
}

void HashFlowState(Hasher& h, const cFlowState& f) {
  h.Int(f.m_nIndex);
  h.Int(f.m_nSerial);
  h.Int(f.m_bLatched);
  h.Int(f.m_bKeyHeld);
  h.Int(f.m_bKeyEdge);
  h.Int(f.m_bRunning);
  h.Int(f.m_bPaused);
  h.Int(f.m_bHalted);
  h.Int(f.m_bRemove);
  h.Int(f.m_nCurItem);
  h.Int(f.m_nStepCount);
  h.Int(f.m_nInputDir);
  h.Int(f.m_nRunCount);
  h.Int(static_cast<int64_t>(f.m_ItemStates.size()));
  for (const cFlowItemState& s : f.m_ItemStates) HashItemState(h, s);
}

void HashChara(Hasher& h, cChara& c) {
  HashObject(h, c);
  for (cChara* target : c.m_Targets) h.Int(SerialOf(target));
  h.Int(SerialOf(c.m_lpParent));
  h.Int(c.m_nNextFlowSerial);
  h.Int(static_cast<int64_t>(c.m_FlowStates.size()));
  for (const cFlowState& f : c.m_FlowStates) HashFlowState(h, f);
  h.Ints(c.m_GroupBusy);
  // The statuses (HP, SP and those of the definition a status operation
  // may change), then the chara variables.
  const cCharaDef& d = c.m_Def;
  for (int64_t status : {int64_t{c.m_nHP}, int64_t{c.m_nSP}, int64_t{d.m_MaxHP}, int64_t{d.m_MaxSP},
                         int64_t{d.m_CharaId}, int64_t{d.m_Z}, int64_t{d.m_MarkNumber}, int64_t{d.m_Sight},
                         int64_t{d.m_Power}, int64_t{d.m_Impact}, int64_t{d.m_Defence}, int64_t{d.m_ImpactResist},
                         int64_t{d.m_Stop}, int64_t{d.m_Score}})
    h.Int(status);
  h.Ints(c.m_Vars);
  h.Real(c.m_dKnockbackVX);
  h.Real(c.m_dKnockbackVY);
  h.Int(c.m_bKnockedBack);
  h.Int(c.m_bHoldGravity);
  h.Int(c.m_nWallSide);
  h.Int(c.m_bInAir);
  h.Int(c.m_bJumped);
  h.Int(c.m_bJumping);
  h.Int(c.m_nContactState);
  h.Int(c.m_bFloorContact);
  h.Int(c.m_bDead);
  h.Int(c.m_nDyingFrames);
  h.Int(c.m_bHitLeft);
  h.Int(c.m_bHitRight);
  h.Int(c.m_bHitTop);
  h.Int(c.m_bHitBottom);
  h.Int(c.m_bOnChara);
  h.Int(c.m_nRiddenSerial);
  h.Int(c.m_nInvincible);
  h.Int(static_cast<int64_t>(c.m_HitImmunity.size()));
  h.Int(c.m_bVanish);
  h.Int(c.m_bHidden);
  h.Int(c.m_bActive);
  h.Int(c.m_nFloorTimer);
  h.Int(c.m_nFloorMode);
  h.Real(c.m_dFloorAmount);
  h.Int(c.m_nScaleSettle);
}

void HashShot(Hasher& h, const cShot& s) {
  HashObject(h, s);
  h.Int(s.m_nOwnerSerial);
  h.Int(SerialOf(s.m_pTarget));
  h.Int(s.m_bShot);
  h.Int(s.m_nRangeLeft);
  h.Int(s.m_nLifeLeft);
  h.Int(s.m_nTick);
  h.Int(s.m_nSwordFrame);
  h.Real(s.m_dAccel);
  h.Real(s.m_dMoveSpeed);
  h.Real(s.m_dBaseVX);
  h.Real(s.m_dBaseVY);
  h.Int(s.m_bMoveDone);
  h.Real(s.m_dWavePhase);
  h.Real(s.m_dWaveSin);
  h.Real(s.m_dWaveCos);
  h.Ints(s.m_HitCharas);
  h.Int(s.m_bErasePending);
}

}  // namespace

uint64_t WorldHash() {
  Hasher h;
  h.Int(RandomState());
  h.Int(g_SaveData.m_nScore);
  h.Int(g_SaveData.m_nLivesLeft);
  h.Ints(g_SaveData.m_Vars);
  cPlayWorld* w = g_lpPlayWorld;
  h.Int(w != nullptr);
  if (!w) return h.value();

  h.Int(w->m_nFrameCount);
  h.Int(w->m_nSubStepTotal);
  h.Int(w->m_nTimeRemaining);
  h.Int(w->m_nPlayTime);
  h.Int(w->m_nPlayFrames);
  h.Int(w->m_nStageResult);
  h.Int(w->m_nObjectSerial);
  h.Int(w->m_nItemSerial);
  h.Int(w->m_nShotSerial);
  h.Int(w->m_nSeed);
  h.Ints(w->m_StageVars);
  h.Ints(w->m_ToggledCells);
  for (const cScrollAxis* axis : {&w->m_ScrollX, &w->m_ScrollY}) {
    h.Real(axis->m_dPos);
    h.Real(axis->m_dSpeed);
    h.Int(axis->m_nMin);
    h.Int(axis->m_nMax);
    h.Int(axis->m_bAutoScroll);
  }

  h.Int(static_cast<int64_t>(g_Heroes.size()));
  for (cHero& hero : g_Heroes) {
    HashChara(h, hero);
    h.Int(hero.m_bJumpReady);
    h.Int(hero.m_nHeroFrameCount);
  }
  h.Int(static_cast<int64_t>(g_Charas.size()));
  for (cComputerChara& chara : g_Charas) {
    HashChara(h, chara);
    h.Int(chara.m_bAppearedOnce);
  }
  h.Int(static_cast<int64_t>(g_Items.size()));
  for (const cItem& item : g_Items) {
    HashObject(h, item);
    h.Int(item.m_bCarried);
  }
  h.Int(static_cast<int64_t>(w->m_Shots.size()));
  for (const cShot& shot : w->m_Shots) HashShot(h, shot);
  return h.value();
}
