#pragma once
#include <cstdint>

// The numbers of the game as flows see them: the variables, the statuses of
// the charas and the system values of the stage being played. Status
// conditions, status operations and code statements read and change them
// only through cGameValues, which the play scene implements over its charas,
// its own members and the play progress. Tests implement it over plain
// numbers.

class cChara;

// Variable kinds.
enum GameVarKind : int32_t {
  GAMEVAR_COMMON = 0,  // the common variables of the play progress (g_SaveData)
  GAMEVAR_STAGE = 1,   // the stage variables of the play scene (m_StageVars)
};

// The statuses of a chara, by the numbers of the status tables of the
// conditions and operations.
enum CharaStatus : int32_t {
  STATUS_VAR = 0,          // chara variable n (element n of m_Vars)
  STATUS_HP = 1,           // current HP, int32
  STATUS_SP = 2,           // current SP, int32
  STATUS_MAX_HP = 3,       // mhp, int32
  STATUS_MAX_SP = 4,       // msp, int32
  STATUS_CHARA_ID = 5,     // cid, byte
  STATUS_Z = 6,            // Z order, byte
  STATUS_MARK = 7,         // mark number, int16
  STATUS_SIGHT = 8,        // sight range in half blocks, byte
  STATUS_POWER = 9,        // body-hit power, int32
  STATUS_IMPACT = 10,      // body-hit impact, signed byte
  STATUS_DEFENCE = 11,     // defence, int32
  STATUS_IMPACT_DEF = 12,  // impact defence, byte
  STATUS_STOP = 13,        // stop tendency, int16
  STATUS_SCORE = 14,       // score given when defeated, int32
  STATUS_COUNT = 15,
};

// The system values.
enum SystemValue : int32_t {
  SYSVAL_TIME = 0,      // seconds left of the time limit (m_nTimeRemaining)
  SYSVAL_SCROLL_X = 1,  // the stage's horizontal auto-scroll speed setting, 1/10 dot per frame
  SYSVAL_SCROLL_Y = 2,  // the vertical one
  SYSVAL_SCORE = 3,     // the score of the play progress
  SYSVAL_LIVES = 4,     // lives left of the play progress; 999999 unlimited
  SYSVAL_COUNT = 5,
};

class cGameValues {
 public:
  virtual ~cGameValues() = default;

  // ---- Variables -------------------------------------------------------------
  // Common (GAMEVAR_COMMON) or stage (GAMEVAR_STAGE) variable index, read and
  // written through the reference. The callers pass only these two kinds.
  // Index-tested like every game vector: a bad index is logged as
  // "err V[%d] ( %d , %d )", the main window is asked to close and variable 0
  // stands in (cVector does exactly this).
  virtual int32_t& Variable(int kind, int index) = 0;

  // ---- Charas ----------------------------------------------------------------
  // Target slot (0-3, element of the chara's m_Targets; slot 0 is target 1),
  // null when the slot is empty. Index-tested as above for a bad slot.
  virtual cChara* Target(cChara* chara, int slot) = 0;
  // The player's hero (element 0 of g_Heroes), null when there is none.
  virtual cChara* Hero() = 0;
  // The chara is steered by a player (a hero), not by the computer.
  virtual bool IsPlayerOperated(cChara* chara) = 0;
  // The chara's invincible state flag (the state flag of its definition that
  // cChara::ChangeHP tests; not the countdown after a hit) is not 0.
  virtual bool IsInvincible(cChara* chara) = 0;

  // Status (CharaStatus) of the chara; varIndex is the chara-variable number
  // for STATUS_VAR (element varIndex of m_Vars, index-tested as above) and
  // unused otherwise. Byte and int16 members are read with sign extension.
  // A status outside 0-14 is not asked for.
  virtual int32_t GetStatus(cChara* chara, int status, int varIndex) = 0;
  // Stores the value in that member at the member's width, and nothing more:
  // no gauge, no friction, no death check (the callers pass values already
  // held to the member's range and do what follows themselves).
  virtual void SetStatus(cChara* chara, int status, int varIndex, int32_t value) = 0;

  // cChara::ChangeHP(delta, force 1, animate): HP moves by delta, held to
  // 0 .. maximum HP, even while the chara is invincible; with animate the
  // HP gauge shows the change.
  virtual void ChangeHP(cChara* chara, int32_t delta, int animate) = 0;
  // cChara::ChangeSP(delta, animate): the same for SP.
  virtual void ChangeSP(cChara* chara, int32_t delta, int animate) = 0;
  // cChara::StartHPGauge(delta) and cChara::StartSPGauge(delta): the gauge
  // shows a change of delta that has already been applied.
  virtual void StartHPGauge(cChara* chara, int32_t delta) = 0;
  virtual void StartSPGauge(cChara* chara, int32_t delta) = 0;
  // The chara's sight status changed: m_nSightDots = HblToDot(sight), and
  // the play scene rebuilds its limited-vision overlay
  // (CreateVisionSurfaces).
  virtual void SightChanged(cChara* chara) = 0;
  // The chara's stop tendency was read or changed: its friction becomes
  // StopToFriction(stop).
  virtual void StopChanged(cChara* chara) = 0;
  // The play scene's death check is to run in this sub-step
  // (m_bCheckDeaths = 1).
  virtual void RequestDeathCheck() = 0;

  // ---- System values ---------------------------------------------------------
  // System value (SystemValue), as stored: the seconds left even when the
  // stage has no time limit, lives of 999999 as 999999.
  virtual int32_t GetSystemValue(int index) = 0;
  // Stores the value. For the two scroll speeds the scroll axis of that
  // direction then takes the new speed with the stage's auto-scroll switch
  // of that direction (cScrollAxis::SetSpeed).
  virtual void SetSystemValue(int index, int32_t value) = 0;
  // The stage has a time limit (m_bNoTimeLimit is 0).
  virtual bool HasTimeLimit() = 0;
};

// The numbers of the stage being played: set by the play scene while it
// runs, null otherwise (conditions then fail, operations and statements do
// nothing).
extern cGameValues* g_lpGameValues;
