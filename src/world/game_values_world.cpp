/*
 * Adapts the cGameValues interface to the live game data. Calls arrive through the one object
 * WorldGameValues hands out and go straight to the progress record, the stage record, the play
 * world or the chara passed in. The adapter keeps no game values of its own, so a change made
 * elsewhere shows at the next read. Paths that need the play world test g_lpPlayWorld first and
 * fall back to 0, false or no action.
 */
#include "world/game_values_world.h"

#include "playerdata/save_data.h"
#include "records/stage/stage.h"
#include "world/chara.h"
#include "world/hero.h"
#include "world/play_world.h"

namespace {

// A variable or status that has no place to live (no play world) reads 0
// and takes what is written without effect.
int32_t g_nNowhere = 0;

class cWorldGameValues : public cGameValues {
 public:
  // Any kind other than GAMEVAR_COMMON is taken as a stage variable. The common case comes first
  // because it needs no play world.
  int32_t& Variable(int kind, int index) override {
    if (kind == GAMEVAR_COMMON) return g_SaveData.m_Vars[index];
    // The assignment yields g_nNowhere itself, so the caller gets a writable reference that has
    // just been zeroed. If a caller stores 5 through it, the next call sets it back to 0 before
    // anyone reads it.
    if (!g_lpPlayWorld) return g_nNowhere = 0;
    return g_lpPlayWorld->m_StageVars[index];
  }

  cChara* Target(cChara* chara, int slot) override { return chara->m_Targets[slot]; }
  cChara* Hero() override { return TheHero(); }
  bool IsPlayerOperated(cChara* chara) override { return chara->m_nOperator == 0; }
  bool IsInvincible(cChara* chara) override { return chara->m_Def.m_Invincible != 0; }

  int32_t GetStatus(cChara* chara, int status, int varIndex) override {
    const cCharaDef& d = chara->m_Def;
    switch (status) {
      case STATUS_VAR: return chara->m_Vars[varIndex];
      case STATUS_HP: return chara->m_nHP;
      case STATUS_SP: return chara->m_nSP;
      case STATUS_MAX_HP: return d.m_MaxHP;
      case STATUS_MAX_SP: return d.m_MaxSP;
      case STATUS_CHARA_ID: return d.m_CharaId;
      case STATUS_Z: return d.m_Z;
      case STATUS_MARK: return d.m_MarkNumber;
      case STATUS_SIGHT: return d.m_Sight;
      case STATUS_POWER: return d.m_Power;
      case STATUS_IMPACT: return d.m_Impact;
      case STATUS_DEFENCE: return d.m_Defence;
      case STATUS_IMPACT_DEF: return d.m_ImpactResist;
      case STATUS_STOP: return d.m_Stop;
      case STATUS_SCORE: return d.m_Score;
      default: return 0;
    }
  }

  // The casts cut a value to the width of its member, so callers must hold it to range beforehand.
  // For example, 200 stored as the sight status becomes -56.
  void SetStatus(cChara* chara, int status, int varIndex, int32_t value) override {
    cCharaDef& d = chara->m_Def;
    switch (status) {
      case STATUS_VAR: chara->m_Vars[varIndex] = value; break;
      case STATUS_HP: chara->m_nHP = value; break;
      case STATUS_SP: chara->m_nSP = value; break;
      case STATUS_MAX_HP: d.m_MaxHP = value; break;
      case STATUS_MAX_SP: d.m_MaxSP = value; break;
      case STATUS_CHARA_ID: d.m_CharaId = static_cast<int8_t>(value); break;
      case STATUS_Z: d.m_Z = static_cast<int8_t>(value); break;
      case STATUS_MARK: d.m_MarkNumber = static_cast<int16_t>(value); break;
      case STATUS_SIGHT: d.m_Sight = static_cast<int8_t>(value); break;
      case STATUS_POWER: d.m_Power = value; break;
      case STATUS_IMPACT: d.m_Impact = static_cast<int8_t>(value); break;
      case STATUS_DEFENCE: d.m_Defence = value; break;
      case STATUS_IMPACT_DEF: d.m_ImpactResist = static_cast<int8_t>(value); break;
      case STATUS_STOP: d.m_Stop = static_cast<int16_t>(value); break;
      case STATUS_SCORE: d.m_Score = value; break;
      default: break;
    }
  }

  // The 1 is the force argument, which lets the change through even for an invincible chara.
  void ChangeHP(cChara* chara, int32_t delta, int animate) override { chara->ChangeHP(delta, 1, animate); }
  void ChangeSP(cChara* chara, int32_t delta, int animate) override { chara->ChangeSP(delta, animate); }
  void StartHPGauge(cChara* chara, int32_t delta) override { chara->StartHPGauge(delta); }
  void StartSPGauge(cChara* chara, int32_t delta) override { chara->StartSPGauge(delta); }

  void SightChanged(cChara* chara) override {
    // Set for every chara, before the test below, since the overlay work concerns the hero alone.
    chara->m_nSightDots = HblToDot(chara->m_Def.m_Sight);
    cHero* hero = TheHero();
    // With no hero, a real chara differs from null and the method returns before hero is
    // dereferenced.
    if (chara != hero || !hero->m_lpVision) return;
    // The overlay is built again for the new radius; the circle is cut
    // through a scratch surface of this file's own.
    static DDSURFACEDATA scratch = [] {
      // Runs once, on the first rebuild; later rebuilds reuse the same descriptor.
      DDSURFACEDATA s;
      DDClearSurfaceData(&s);
      return s;
    }();
    CreateVisionSurfaces(hero->m_lpVision, &scratch);
  }

  void StopChanged(cChara* chara) override { chara->m_dFriction = StopToFriction(chara->m_Def.m_Stop); }

  void RequestDeathCheck() override {
    if (g_lpPlayWorld) g_lpPlayWorld->m_bCheckDeaths = 1;
  }

  int32_t GetSystemValue(int index) override {
    switch (index) {
      case SYSVAL_TIME: return g_lpPlayWorld ? g_lpPlayWorld->m_nTimeRemaining : 0;
      case SYSVAL_SCROLL_X: return g_Stage.m_nAutoScrollSpeedX;
      case SYSVAL_SCROLL_Y: return g_Stage.m_nAutoScrollSpeedY;
      case SYSVAL_SCORE: return g_SaveData.m_nScore;
      case SYSVAL_LIVES: return g_SaveData.m_nLivesLeft;
      default: return 0;
    }
  }

  void SetSystemValue(int index, int32_t value) override {
    switch (index) {
      case SYSVAL_TIME:
        if (g_lpPlayWorld) g_lpPlayWorld->m_nTimeRemaining = value;
        break;
      case SYSVAL_SCROLL_X:
        // The stage record is written even without a play world, and GetSystemValue reads it back
        // from there; a running scroll axis must also be told, as it is set separately.
        g_Stage.m_nAutoScrollSpeedX = value;
        if (g_lpPlayWorld) g_lpPlayWorld->m_ScrollX.SetSpeed(g_Stage.m_nScrollKindX, value);
        break;
      case SYSVAL_SCROLL_Y:
        g_Stage.m_nAutoScrollSpeedY = value;
        if (g_lpPlayWorld) g_lpPlayWorld->m_ScrollY.SetSpeed(g_Stage.m_nScrollKindY, value);
        break;
      case SYSVAL_SCORE: g_SaveData.m_nScore = value; break;
      case SYSVAL_LIVES: g_SaveData.m_nLivesLeft = value; break;
      default: break;
    }
  }

  // Without a play world the answer is false.
  bool HasTimeLimit() override { return g_lpPlayWorld && !g_lpPlayWorld->m_bNoTimeLimit; }
};

}  // namespace

cGameValues* WorldGameValues() {
  // Built on the first call and kept until the program ends, so callers may hold the pointer and
  // must not delete it.
  static cWorldGameValues values;
  return &values;
}
