/*
 * Gives charas their shared state and physics: set-up from a definition, body box, placement by
 * tile, jump speeds, landing and ceiling contact, HP and SP, and knock-back. Reset copies the
 * definition first, and the later set-up steps read from that copy. Blows reach ApplyImpact, which
 * stores a knock-back velocity; ApplyKnockbackY then works it into m_dVY, the speed that gravity,
 * landing and ceilings also change. Position changes end in ClampX or ClampY, which do nothing
 * here and take effect through a derived class such as the computer chara.
 */
#include <cmath>
#include <cstdint>

#include "world/flow_state.h"
#include "records/flow_vocab.h"
#include "records/database.h"
#include "records/stage/stage.h"
#include "world/chara.h"
#include "world/hero.h"
#include "world/item.h"
#include "world/play_world.h"
#include "world/shot.h"
#include "world/world_options.h"

namespace {
constexpr int kFlowGroups = 27;  // '-' then 'a'-'z'
constexpr int kCharaVars = 9;    // v1-v8 at 1-8
constexpr int kTargetSlots = 4;

double Gravity() { return g_Stage.m_dGravityPerUpdate; }
}  // namespace

// The stop value counts in hundredths and is spread over the squared update rate: a stop of 50
// with m_dUpdatesSquared at 4 gives 0.5 / 4 = 0.125.
double StopToFriction(int16_t stop) { return stop * 0.01 / g_Stage.m_dUpdatesSquared; }

// The lists get their full size here because target slots, groups and variables are used by index;
// SetTargetSlot, for one, does not check its slot.
cChara::cChara() {
  m_Targets.assign(kTargetSlots, nullptr);
  m_GroupBusy.assign(kFlowGroups, 0);
  m_GroupRelease.assign(kFlowGroups, 0);
  m_GroupStarted.assign(kFlowGroups, 0);
  m_Vars.assign(kCharaVars, 0);
}

cChara::~cChara() { Unlink(); }

// --- the chara's versions of the object's overrides ------------------------------

void cChara::AdjustScalePosition(int newScale, int oldScale, int flag) {
  if (newScale == oldScale) return;
  // The top moves by the growth of the part below it, so the anchor stays put. From scale 1 to 2
  // with a frame height of 32 and a frame offset of 4, rule A lifts the top by 28; the cell's
  // bottom was 28 below the top and is now 56 below it, the same place.
  const int d = WrapSub32(newScale, oldScale);
  // Rule A keeps the bottom of the graphic cell in place, rule B the bottom
  // of the body box.
  bool ruleA;
  // The caller's flag counts only while the project option is off; with it on,
  // bGiantAnchorHitBottom alone decides.
  if (!g_WorldOptions.bGiantAnchorByProject)
    ruleA = flag != 0;
  else
    ruleA = g_WorldOptions.bGiantAnchorHitBottom == 0;
  if (ruleA)
    m_rcBody.top -= WrapMul32(d, WrapSub32(m_nBaseFrameH, m_nBaseFrameY));
  else
    m_rcBody.top -= WrapMul32(d, m_nBaseHeight);
  ClampY();
}

void cChara::MoveCenterXTo(int x) {
  // Shifts the body by the distance still missing, so the body's offset from its screen centre
  // need not be known here.
  m_rcBody.left += WrapSub32(x, ScreenCentreX());
  ClampX();
}

void cChara::MoveCenterYTo(int y) {
  m_rcBody.top += WrapSub32(y, ScreenCentreY());
  ClampY();
}

void cChara::MoveCenterTo(int x, int y) {
  MoveCenterXTo(x);
  MoveCenterYTo(y);
}

void cChara::ArriveAt(int x, int y, cFlowItemState& moveState) {
  MoveCenterTo(x, y);
  moveState.m_dVX = moveState.m_dVY = 0.0;
}

// Only x is placed, yet the speed stops on both axes.
void cChara::ArriveAtX(int x, cFlowItemState& moveState) {
  MoveCenterXTo(x);
  moveState.m_dVX = moveState.m_dVY = 0.0;
}

void cChara::ArriveAtY(int y, cFlowItemState& moveState) {
  MoveCenterYTo(y);
  moveState.m_dVX = moveState.m_dVY = 0.0;
}

void cChara::CopyFrom(const cChara& other) {
  // Copying onto itself must stop here, or the resets below would wipe the chara's own links.
  if (&other == this) return;
  operator=(other);
  // The copy shares none of the original's links.
  m_Targets.assign(kTargetSlots, nullptr);
  // The other charas hold no back link to the copy, so a pointer kept here would not be cleared
  // when they go. Links this chara had before the call are dropped without telling the other side;
  // Unlink has to come first if there are such links.
  m_lpParent = nullptr;
  m_BackLinks.clear();
  m_ShotLinks.clear();
  RelinkFlowStates(this);
}

// The base chara has no defeat item, clamps nothing and neither moves, runs
// flows nor jumps: the hero and the computer charas supply these.
cItem* cChara::GetDefeatItem() { return nullptr; }
int cChara::ClampX() { return 0; }
int cChara::ClampY() { return 0; }
int cChara::MoveX() { return 0; }
int cChara::MoveY() { return 0; }
int cChara::RunFlows(int) { return 0; }
void cChara::Jump(cFlowItemState&) {}

// --- set-up -----------------------------------------------------------------------------

void cChara::Reset(const cCharaDef* def, double startX, double startY, int16_t spawnNo) {
  m_nSpawnNo = spawnNo;
  // Clears only this side of the links. A chara that others still point at needs Unlink before
  // Reset, since the lists that lead to them are lost here.
  m_BackLinks.clear();
  m_ShotLinks.clear();
  m_Targets.assign(kTargetSlots, nullptr);
  m_lpParent = nullptr;
  m_nNextFlowSerial = 0;

  m_GroupBusy.assign(kFlowGroups, 0);
  m_GroupRelease.assign(kFlowGroups, 0);
  m_GroupStarted.assign(kFlowGroups, 0);
  m_bGroupReleasePending = 0;
  m_bFlowRemovalPending = 0;

  m_dStartX = startX;
  m_dStartY = startY;
  m_bAnimeRequest = m_nAnimeRequest = m_nAnimeRequestPriority = 0;
  m_dKnockbackVX = m_dKnockbackVY = m_dPrevKnockbackVY = 0;
  m_bKnockedBack = 0;
  m_bHoldGravity = 0;
  m_nWallSide = -1;
  // A chara counts as airborne until Land clears this, so a computer chara cannot jump before its
  // first landing.
  m_bInAir = 1;
  m_bJumped = m_bJumping = m_bJumpBlocked = 0;
  m_nContactState = 0;
  m_bFloorContact = 0;
  m_lpFloorCell = m_lpLandingCell = m_lpPrevLandingCell = nullptr;
  m_nScaleSettle = 0;
  m_bLockScreenX = m_bLockScreenY = m_nLockScreenX = m_nLockScreenY = 0;
  m_bDead = 0;
  m_nDyingFrames = 0;
  m_bHitLeft = m_bHitRight = m_bHitTop = m_bHitBottom = 0;
  m_bPushedByChara = m_bOnChara = 0;
  m_nRiddenSerial = 0;
  m_RiddenBox.Clear();
  m_bNoJumpFloor = m_nFloorTimer = m_nFloorMode = m_nBlockItemLock = 0;
  m_dFloorAmount = 0;
  m_bWarpMark1 = m_bWarpMark2 = 0;
  m_SavedPos.Clear();
  m_HPGauge = CHARAGAUGE();
  m_SPGauge = CHARAGAUGE();
  m_nHP = m_nSP = 0;
  m_Vars.assign(kCharaVars, 0);

  // Without a definition the chara keeps its present m_Def, which the lines below still read, but
  // HP and SP stay 0.
  if (def) {
    m_Def = *def;
    m_nHP = m_Def.m_MaxHP;
    m_nSP = m_Def.m_MaxSP;
  }

  m_bVanish = 0;
  m_bHidden = 0;
  m_bScrollSync = m_Def.m_ScrollSync;
  m_nSightDots = HblToDot(m_Def.m_Sight);
  m_dFriction = StopToFriction(m_Def.m_Stop);

  m_CharaEffect.Clear();
  if (m_Def.m_CharaEffect != 0)
    m_CharaEffect.Start(m_Def.m_CharaEffect, m_Def.m_CharaEffectMode, m_Def.m_CharaEffectRepeat);

  m_nInvincible = 0;
  m_HitImmunity.clear();
  // Must be forced: m_Def already holds this set number, so an unforced call would return without
  // building the animation lists.
  SetBasicAnimeSet(m_Def.m_AnimeSet, 1);
  m_Animes.clear();
  m_bAttackForParent = 0;
  m_nParentFlowId = 0;
}

// Offsets are taken from the body's corner, with the box centred on a 32-dot cell. Frame offsets 6
// and 4 with a 12 x 28 box give x = 16 - 6 - 6 = 4; y is 32 - 4 - 28 = 0 when it rests on the
// bottom and 16 - 4 - 14 = -2 when centred.
void cChara::SetBodyBox(int bottom, int width, int height) {
  // The frame offsets and the stage's sizes are 32-bit numbers.
  const int offX = WrapSub32(WrapSub32(16, m_nFrameX), width >> 1);
  const int offY =
      bottom ? WrapSub32(WrapSub32(32, m_nFrameY), height) : WrapSub32(WrapSub32(16, m_nFrameY), height >> 1);
  m_BodyRect.Set(offX, offY, width, height);
}

// Kind 0 depends on m_bFlying, and the offsets on the frame, so both must be settled before the
// call. Kinds other than 0, 1 and 2 take the last size.
void cChara::SetBodyBoxOfKind(int kind, const BodyBoxSizes& sizes) {
  const BodyBoxSize& size = kind == 0   ? (m_bFlying ? sizes.flying : sizes.onFoot)
                            : kind == 1 ? sizes.small
                            : kind == 2 ? sizes.shot
                                        : sizes.other;
  SetBodyBox(size.bottom, size.width, size.height);
}

// Rebuilds the basic animation lists from the database; set must be a valid index there. A frame
// duration of 2 becomes 12 display frames.
void cChara::SetBasicAnimeSet(int16_t set, int force) {
  if (!force && set == m_Def.m_AnimeSet) return;
  m_Def.m_AnimeSet = set;
  const cAnimeSet& animeSet = g_Database.m_AnimeSets[set];
  m_Anime.m_Anims.clear();
  for (const cAnime& anime : animeSet.m_Animes) {
    AnimSteps steps;
    // A frame's duration from the database becomes display frames as the
    // game's 32-bit numbers multiply.
    for (const cAnimeFrame& frame : anime.m_Frames)
      steps.push_back(ANIMSTEP{frame.m_nCell, WrapMul32(frame.m_nDuration, 6), 1});
    // This closing step also gives an animation without frames one step.
    steps.push_back(ANIMSTEP{-2, 0, 1});
    m_Anime.m_Anims.push_back(steps);
  }
  // The new lists may be shorter than the old ones, so the old step number cannot be kept.
  m_Anime.m_nStep = 0;
  m_Anime.m_nTick = 0;
}

// Target slot 0 goes to the hero, whoever the parent is. If the parent is the hero, both links
// stand side by side in the hero's list, told apart by kind. An unchanged link is simply added
// again, which AddBackLink ignores.
void cChara::LinkToParent(cChara* parent) {
  cChara* hero = TheHero();
  if (m_Targets[0] && m_Targets[0] != hero) m_Targets[0]->RemoveBackLink(this, 0);
  m_Targets[0] = hero;
  if (hero) hero->AddBackLink(this, 0);
  if (m_lpParent && m_lpParent != parent) m_lpParent->RemoveBackLink(this, kLinkParent);
  m_lpParent = parent;
  if (parent) parent->AddBackLink(this, kLinkParent);
}

// --- jumps ------------------------------------------------------------------------------

double cChara::JumpSpeedForDots(double height) {
  const double g = Gravity();
  // Solves the climb as a sum of updates in which gravity acts before the move; up is negative.
  // For gravity 1 and height 10 the root is 9 and v = -5, and the chara rises 4 + 3 + 2 + 1 = 10
  // dots.
  double v = (-g - std::sqrt(g * (g + 8 * height))) * 0.5;
  // Operator 0 alone gets the reduced speed: at a stage gravity of 2 the factor is 0.99 - 0.05 =
  // 0.94.
  if (g_WorldOptions.bHeroJumpGravityFix && m_nOperator == 0) v *= 0.99 - 0.025 * g_Stage.m_dGravity;
  return v;
}

// Heights count in half blocks of 16 dots, so 3 means 48 dots.
double cChara::JumpSpeedForHeight(int8_t hbl) { return JumpSpeedForDots(hbl * 16); }

int cChara::JumpTimeForHeight(int8_t hbl) {
  const double g = Gravity();
  // Without gravity a jump never turns; the shortest time stands for it.
  if (g == 0) return 1;
  const double v = JumpSpeedForHeight(hbl);
  const int n = g_Stage.m_nUpdatesPerFrame;
  // v is negative, so -v / g is the number of updates up to the turn, and one frame's worth is
  // added. The result is in units of six frames, at least 1 for a rising jump: with n = 2 and v /
  // g = -50, u is 52, which makes 26 frames and 26 / 6 + 1 = 5.
  const int u = TruncToInt(n - v / g);
  return u / n / 6 + 1;
}

// --- placement by tile ------------------------------------------------------------------------

void cChara::SetCellX(int col) {
  // Column 3 with a margin of 5 and a frame offset of 6 gives 8 * 32 + 6 + 0.5 = 262.5.
  m_rcBody.left = (col + g_lpPlayWorld->m_ScrollX.m_nMargin) * 32 + m_nBaseFrameX + 0.5;
  CentreXForScale(m_nScale, 1);
  ClampX();
}

void cChara::SetCellY(int row, int flag) {
  m_rcBody.top = (row + g_lpPlayWorld->m_ScrollY.m_nMargin) * 32 + m_nBaseFrameY;
  // The top was just computed for scale 1, so the shift is that of a growth from 1 to the present
  // scale. Repeated calls do not add up, because the top is set afresh each time.
  AdjustScalePosition(m_nScale, 1, flag);
  ClampY();
}

void cChara::SetCellPos(int col, int row, int flag) {
  SetCellX(col);
  SetCellY(row, flag);
}

// --- gravity, ground, landing -----------------------------------------------------------------

void cChara::ApplyCharaGravity() {
  // An upward knock-back suspends gravity until it has run out.
  if (m_bFlying || m_bOnChara || m_bHoldGravity || m_dKnockbackVY < 0) return;
  m_dVY += Gravity();
}

bool cChara::IsOnGround() {
  if (m_lpFloorCell && m_lpFloorCell->GetHit(m_nGroup) != 0) return true;
  return m_bOnChara != 0;
}

// A bottom at 100.4 is 4 dots past the boundary at 96, so the body rises by 5 to 95.4. A bottom
// exactly on the boundary still rises by 1.
void cChara::Land() {
  m_dVY = 0;
  m_dInertiaY = 0;
  m_bHitBottom = 1;
  m_bFloorContact = 0;
  m_bInAir = 0;
  m_bJumping = 0;
  m_bJumped = 0;
  m_bKnockedBack = 0;
  // For operator 0 the jump block outlasts the landing.
  if (m_nOperator != 0) m_bJumpBlocked = 0;
  // The bottom moves just above the 32-pixel boundary it crossed.
  m_rcBody.top -= (TruncToInt(m_rcBody.bottom) & 31) + 1;
  ClampY();
  // The triggers come last, so what they set off finds the landed state and the final position.
  FireTrigger(this, TRIGGER_HIT_BLOCK);
  FireTrigger(this, TRIGGER_BLOCK_VERTICAL);
  FireTrigger(this, TRIGGER_BLOCK_BELOW);
}

void cChara::HitCeiling() {
  m_bJumped = 1;
  m_bJumping = 1;
  m_bHitTop = 1;
  // Refuses a computer chara's new jump until it is back on the ground.
  m_bJumpBlocked = 1;
  m_dVY = 0;
  m_dInertiaY = 0;
  if (!g_WorldOptions.bKeepKnockbackOnCeiling) m_dKnockbackVY = 0;
  // Moves the top down to the next 32-dot boundary: 90 moves by 6 to 96. A top exactly on a
  // boundary moves a whole cell.
  m_rcBody.top += 32 - (TruncToInt(m_rcBody.top) & 31);
  ClampY();
  FireTrigger(this, TRIGGER_HIT_BLOCK);
  FireTrigger(this, TRIGGER_BLOCK_VERTICAL);
  FireTrigger(this, TRIGGER_BLOCK_ABOVE);
}

void cChara::StopAgainstChara(int pushed) {
  m_bOnChara = 0;
  // During a knock-back m_dVY contains the blow's share, which ApplyKnockbackY later takes out
  // again, so it must not be zeroed here.
  if (m_dKnockbackVY == 0) m_dVY = 0;
  if (pushed) m_bPushedByChara = 1;
}

void cChara::ClearContacts() { m_bHitLeft = m_bHitRight = m_bHitTop = m_bHitBottom = 0; }

void cChara::SavePosition() { m_SavedPos = m_rcBody; }

void cChara::RestorePosition() { m_rcBody = m_SavedPos; }

// --- HP and SP ---------------------------------------------------------------------------------

namespace {
// value + delta held to 0..maximum (a gain cut to what is missing); the
// change actually applied goes back in delta, so that a gauge never shows
// more than the bar held.
int32_t ApplyChange(int32_t value, int32_t maximum, int& delta) {
  if (delta > 0 && delta > static_cast<int64_t>(maximum) - value) delta = static_cast<int>(maximum - value);
  // Summed in 64 bits so that a huge loss cannot wrap round. With 90 of 100, a gain of 30 comes
  // back as 10 and a loss of 120 as -90.
  int64_t v = static_cast<int64_t>(value) + delta;
  if (v < 0) v = 0;
  if (v > maximum) v = maximum;
  delta = static_cast<int>(v - value);
  return static_cast<int32_t>(v);
}

void StartGauge(CHARAGAUGE& gauge, int value, int maximum, int delta) {
  // A change that had no effect leaves a running gauge as it is.
  if (delta == 0) return;
  gauge.nCountdown = 120;
  // Expects the value after the change and scales it to a bar of 50. At 60 of 100 after a loss of
  // 20, the bar is 30, the change -10 and the step a sixtieth of that. A maximum of 0 gives an
  // empty bar instead of a division by zero.
  gauge.nBar = maximum != 0 ? static_cast<int>(static_cast<int64_t>(value) * 50 / maximum) : 0;
  gauge.dChange = maximum != 0 ? delta * 50.0 / maximum : 0.0;
  gauge.dStep = gauge.dChange * (1.0 / 60);
}
}  // namespace

// Returns 1 when HP has run out, in which case no gauge starts.
int cChara::ChangeHP(int delta, int force, int animate) {
  // An invincible definition stops losses but lets gains through; force overrides it.
  if (!force && delta <= 0 && m_Def.m_Invincible) return 0;
  m_nHP = ApplyChange(m_nHP, m_Def.m_MaxHP, delta);
  if (m_nHP <= 0) {
    m_nHP = 0;
    return 1;
  }
  if (animate) StartHPGauge(delta);
  return 0;
}

void cChara::ChangeSP(int delta, int animate) {
  m_nSP = ApplyChange(m_nSP, m_Def.m_MaxSP, delta);
  if (animate) StartSPGauge(delta);
}

void cChara::StartHPGauge(int delta) { StartGauge(m_HPGauge, m_nHP, m_Def.m_MaxHP, delta); }

void cChara::StartSPGauge(int delta) { StartGauge(m_SPGauge, m_nSP, m_Def.m_MaxSP, delta); }

// --- knock-back --------------------------------------------------------------------------------

void cChara::ApplyImpact(int8_t imp, double dx, double dy) {
  if (imp == 0) return;
  int strength = imp;
  const int resist = m_Def.m_ImpactResist;
  // Resistance pulls the strength towards 0 but not past it, and 20 is the limit either way: with
  // a resistance of 3, an impact of 8 becomes 5, -8 becomes -5 and 2 becomes 0. A blow resisted
  // down to 0 still goes on below and marks the chara as knocked back; only an impact of 0 changes
  // nothing.
  if (strength < 0) {
    strength += resist;
    if (strength < -20) strength = -20;
    if (strength > 0) strength = 0;
  } else {
    strength -= resist;
    if (strength < 0) strength = 0;
    if (strength > 20) strength = 20;
  }
  KnockbackVelocity(m_dKnockbackVX, m_dKnockbackVY, strength, dx, dy);
  // A carried velocity against the blow is stopped.
  constexpr double eps = 1e-8;
  // Both speeds must be clearly non-zero, so a rounding remnant does not count as opposing.
  auto opposed = [](double a, double b) { return (a > eps && b < -eps) || (a < -eps && b > eps); };
  if (opposed(m_dInertiaX, m_dKnockbackVX)) m_dInertiaX = 0;
  if (opposed(m_dInertiaY, m_dKnockbackVY)) m_dInertiaY = 0;
  if (opposed(m_dVY, m_dKnockbackVY)) m_dVY = 0;
  // Keeps a computer chara from jumping until it lands.
  m_bKnockedBack = 1;
}

void cChara::ImpactFromChara(cChara* attacker) {
  const double n = g_Stage.m_dUpdatesPerFrame;
  // The limit is the speed gained in 8 frames of falling: with 2 updates per frame and gravity
  // 0.25 it is 4. Below it, a walking attacker's vertical speed is ignored and the blow stays
  // level.
  const bool fallsFast = attacker->m_dVY >= 8 * n * Gravity();
  const double dy = (attacker->m_bFlying || fallsFast) ? attacker->m_dVY : 0.0;
  ApplyImpact(attacker->m_Def.m_Impact, attacker->m_dVX, dy);
}

void cChara::ImpactFromShot(cShot* shot) {
  // A shot at rest has no direction of its own, so its facing gives a level one.
  if (shot->m_dVX == 0 && shot->m_dVY == 0)
    ApplyImpact(shot->m_EdShot.m_nImpact, shot->FacingSign(), 0);
  else
    ApplyImpact(shot->m_EdShot.m_nImpact, shot->m_dVX, shot->m_dVY);
}

// The step per call is 1 divided by the updates per frame, so a frame's calls together make up 1.
void cChara::DecayKnockbackX() { MoveToward0(m_dKnockbackVX, 1.0 / g_Stage.m_dUpdatesPerFrame); }

void cChara::DecayKnockbackY() { MoveToward0(m_dKnockbackVY, 1.0 / g_Stage.m_dUpdatesPerFrame); }

void cChara::ApplyKnockbackY() {
  if (m_dKnockbackVY != 0) {
    if (m_bFlying) {
      m_dVY += m_dKnockbackVY;
    } else if (m_dKnockbackVY > 0 && IsOnGround()) {
      // The ground absorbs a downward blow.
      m_dKnockbackVY = 0;
    } else if (g_WorldOptions.bAlwaysApplyKnockbackY ||
               1.0 / g_Stage.m_dUpdatesPerFrame >= m_dPrevKnockbackVY - m_dVY) {
      // m_dVY still holds the previous share, so that is exchanged for the new one: -5 with shares
      // -5 and then -4.5 becomes -4.5. Unless the option forces it, this is skipped for a chara
      // rising faster than the old share by more than one decay step, so the blow does not slow
      // it.
      m_dVY = m_dVY - m_dPrevKnockbackVY + m_dKnockbackVY;
    }
  }
  // Recorded even when the knock-back is 0 or was not applied, so the next blow starts from the
  // right share.
  m_dPrevKnockbackVY = m_dKnockbackVY;
}
