#include "world/shot.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/scene.h"
#include "app/settings.h"
#include "app/slots.h"
#include "foundation/det_math.h"
#include "foundation/int32_math.h"
#include "records/database.h"
#include "records/stage/stage.h"
#include "records/system_data.h"
#include "world/aiming.h"
#include "world/chara.h"
#include "world/hero.h"
#include "world/play_world.h"

// Shots and swords. A shot flies on its own velocity along one of ten
// trajectories; a sword stands beside its owner and plays the frames of its
// sword type. Speeds are pixels per sub-step (N sub-steps per frame).

namespace {

const cScrollAxis& AxisX() { return g_lpPlayWorld->m_ScrollX; }
const cScrollAxis& AxisY() { return g_lpPlayWorld->m_ScrollY; }

// The frames of a sword type, or null when the database has no such type.
const cVector<cSwordTypeSub>* SwordFrames(int type) {
  auto& types = g_Database.m_SwordTypes;
  if (type < 0 || type >= static_cast<int>(types.size())) return nullptr;
  return &types[type].m_Frames;
}

// A chara an aiming or homing shot may turn to: set and not dead.
cChara* Living(cChara* c) { return c && !c->m_bDead && !c->m_bRemoved ? c : nullptr; }

// The chara of a group's list nearest to the shot (group held to 0-7).
cChara* NearestOfGroup(cShot* shot, int group) {
  cPlayWorld& world = *g_lpPlayWorld;
  if (group < 0 || group >= static_cast<int>(world.m_GroupCharas.size())) group = 0;
  return shot->FindNearestToCentre(world.m_GroupCharas[group]);
}

// The start of the aiming, homing and falling trajectories: the flight
// speed and, from the distance parameters, the ticks at which turning
// starts and (homing) stops. false once the trajectory has done its work.
bool BeginTrajectory(cShot* s, bool homing) {
  if (s->m_bMoveDone) return false;
  if (s->m_nTick == 0) {
    const cEdShot& p = s->m_EdShot;
    s->m_dMoveSpeed = (p.m_nSpeed + p.m_nSpeedStep * s->m_nSpawnNo) * 0.1 / g_Stage.m_dUpdatesPerFrame;
    // The sub-steps a flight over that many half blocks takes.
    auto ticksFor = [s](int hbl) { return s->m_dMoveSpeed == 0 ? 0 : TruncToInt(hbl * 16 / s->m_dMoveSpeed); };
    if (p.m_nMoveParam[0] != 0) s->m_nMoveStart = ticksFor(p.m_nMoveParam[0]);
    if (homing && p.m_nMoveParam[1] != 0) s->m_nMoveEnd = ticksFor(p.m_nMoveParam[1]);
  }
  return true;
}

// Kinds 1-3: one turn toward a chara when the start tick comes.
void AimOnce(cShot* s, cChara* (*choose)(cShot*)) {
  if (!BeginTrajectory(s, false)) return;
  if (s->m_nTick == s->m_nMoveStart) {
    s->UpdateScreenRect();
    if (cChara* c = choose(s)) {
      int dir = 0;
      AimVelocity(s->m_dBaseVX, s->m_dBaseVY, dir, c, s->ScreenCentreX(), s->ScreenCentreY(), c->ScreenCentreX(),
                  c->ScreenCentreY(), s->m_dMoveSpeed, s->m_bScrollSync, 1, 0);
      if (s->m_bAccel) s->SetSpeed(s->m_dInertiaX, s->m_dInertiaY, s->m_dBaseVX, s->m_dBaseVY);
    }
    s->m_bMoveDone = 1;
  }
  ++s->m_nTick;
}

// Kinds 4-7: turning toward a chara between the start and the end tick.
void Home(cShot* s, cChara* (*choose)(cShot*)) {
  if (!BeginTrajectory(s, true)) return;
  if (s->m_nTick >= s->m_nMoveEnd) {
    s->m_bMoveDone = 1;
  } else if (s->m_nTick >= s->m_nMoveStart) {
    s->UpdateScreenRect();
    if (cChara* c = choose(s)) s->AimAngle(c);
  }
  ++s->m_nTick;
}

cChara* ChooseHero(cShot*) { return TheHero(); }
cChara* ChooseNearestByParam2(cShot* s) { return NearestOfGroup(s, s->m_EdShot.m_nMoveParam[1]); }
cChara* ChooseNearestByParam3(cShot* s) { return NearestOfGroup(s, s->m_EdShot.m_nMoveParam[2]); }
cChara* ChooseTarget(cShot* s) { return Living(s->m_pTarget); }

void AimAtHero(cShot* s) { AimOnce(s, ChooseHero); }
void AimAtNearest(cShot* s) { AimOnce(s, ChooseNearestByParam2); }
void AimAtTarget(cShot* s) { AimOnce(s, ChooseTarget); }
void HomeOnHero(cShot* s) { Home(s, ChooseHero); }
void HomeOnNearest(cShot* s) { Home(s, ChooseNearestByParam3); }
void HomeOnTarget(cShot* s) { Home(s, ChooseTarget); }

// Kind 8: a sine swing across the initial direction of flight. The swing
// speed is added once in the first sub-step and then changed by its
// derivative, so the base velocity carries the swing.
void Wave(cShot* s) {
  cEdShot& p = s->m_EdShot;
  const double n = g_Stage.m_dUpdatesPerFrame;
  const double w = p.m_nMoveParam[1];
  if (s->m_nTick == 0) {
    p.m_nMoveParam[0] = static_cast<int16_t>(p.m_nMoveParam[0] * 16);
    s->m_nTick = 1;
    const double a = p.m_nMoveParam[2] + (s->m_nFacing == 0 ? 180 : 0);
    // A wave of speed 0 does not swing: its phase stays at 0 instead of
    // becoming a division by zero that would spoil the position.
    s->m_dWavePhase = w != 0 ? a / w * n : 0;
    const double u = WaveStep(p.m_nMoveParam[0], w, s->m_dWavePhase, 1, 0);
    double theta = det::Atan2(s->m_dBaseVY, s->m_dBaseVX);
    if (theta < 0) theta += 2 * 3.14159265358979323846;
    theta -= 3.14159265358979323846 / 2;
    s->m_dWaveSin = det::Sin(theta);
    s->m_dWaveCos = det::Cos(theta);
    s->m_dBaseVX += u * s->m_dWaveCos;
    s->m_dBaseVY += u * s->m_dWaveSin;
  } else {
    const double du = WaveAccel(p.m_nMoveParam[0], w, s->m_dWavePhase, 1, 0);
    // A component that would change its sign stops at 0.
    auto add = [](double& v, double d) {
      const double old = v;
      v += d;
      if ((old > 0 && v < 0) || (old < 0 && v > 0)) v = 0;
    };
    add(s->m_dBaseVX, du * s->m_dWaveCos);
    add(s->m_dBaseVY, du * s->m_dWaveSin);
  }
  if (s->m_bAccel) s->SetSpeed(s->m_dInertiaX, s->m_dInertiaY, s->m_dBaseVX, s->m_dBaseVY);
}

// Kind 9: from the start tick on, gravity acts on the shot.
void Fall(cShot* s) {
  if (!BeginTrajectory(s, false)) return;
  if (s->m_nTick >= s->m_nMoveStart) {
    s->m_dVY = s->m_dBaseVY;
    s->m_bFlying = 0;
    s->m_bMoveDone = 1;
  }
  ++s->m_nTick;
}

// Animation 0 (swords): three cells, then stop; animation 1 (shots): two
// cells in turn.
const ANIMSRCSTEP kSwordAnime[] = {{0, 7, 0}, {1, 7, 0}, {2, 7, 0}, {-4, 0, 0}};
const ANIMSRCSTEP kShotAnime[] = {{0, 8, 0}, {1, 8, 0}, {-2, 0, 0}};

}  // namespace

const ANIMSRCSTEP* const g_ShotAnime[] = {kSwordAnime, kShotAnime, nullptr};

ShotTrajectory g_ShotTrajectories[kShotTrajectories] = {
    nullptr, AimAtHero, AimAtNearest, AimAtTarget, HomeOnHero, HomeOnNearest, HomeOnTarget, HomeOnNearest, Wave, Fall,
};

// --- set-up -----------------------------------------------------------------------------

void cShot::Setup(int serial, cChara* shooter, int commandKind, const cEdShot& edShot, const SPAWNREQUEST& request) {
  const double n = g_Stage.m_dUpdatesPerFrame;
  m_EdShot = edShot;
  if (m_EdShot.m_nScale == 0) m_EdShot.m_nScale = 1;
  const int facing = request.dVX > 0 ? 1 : (request.dVX < 0 ? 0 : shooter->m_nFacing);

  int w = 16, h = 16;
  m_bShot = commandKind != 12;
  if (!m_bShot) {
    const cVector<cSwordTypeSub>* frames = SwordFrames(m_EdShot.SwordType());
    if (frames && !frames->empty()) {
      w = (*frames)[0].m_nWidth;
      h = (*frames)[0].m_nHeight;
    }
  }
  m_nOwnerSerial = shooter->m_nSerial;
  cGameObject::Setup(serial, shooter->m_nOperator, shooter->m_nPlayerNo, m_EdShot.m_nGroup, m_EdShot.m_nGraphic,
                     g_ShotAnime, m_bShot ? 1 : 0, 0, 0, w, h, 16, 16, facing, MOVEMODE_FLY_PASS, request.nClone);
  if (m_EdShot.m_bOwnerGroup) {
    m_EdShot.m_nGroup = static_cast<int8_t>(shooter->m_nGroup);
    m_nGroup = shooter->m_nGroup;
  }

  m_rcHit.Clear();
  if (!m_bShot) {
    m_rcHit.Set(0, 0, w, h);
  } else {
    const bool player = shooter->m_nOperator == 0;
    const int hw = player ? g_Stage.m_nShotW : g_Stage.m_nEnemyShotW;
    const int hh = player ? g_Stage.m_nShotH : g_Stage.m_nEnemyShotH;
    m_rcHit.Set(8 - (hw >> 1), 8 - (hh >> 1), hw, hh);
  }
  SetScale(m_EdShot.m_nScale, 1, 1);

  m_rcBody.left = request.x;
  ClampShotX();
  m_rcBody.top = request.y;
  ClampStageY(CLAMPMODE_OUTER);

  m_dBaseVX = request.dVX / n;
  m_dBaseVY = request.dVY / n;
  if (m_EdShot.m_bAccel) {
    m_bAccel = 1;
    m_dAccel = (m_EdShot.m_nAccel + m_EdShot.m_nAccelStep * request.nClone) * 0.1 / n;
    SetSpeed(m_dInertiaX, m_dInertiaY, request.dVX, request.dVY);
  } else {
    m_bAccel = 0;
    m_dAccel = m_dInertiaX = m_dInertiaY = 0;
  }
  m_dVX = m_dVY = 0;
  m_bScrollSync = m_EdShot.m_bScrollSync;
  if (m_EdShot.m_bLife) m_nLifeLeft = TruncToInt(request.nLife * n * 6);

  if (m_EdShot.m_bRange) {
    const double d = std::max(request.nRange * 16.0 - m_nWidth, 0.0);
    const double s = std::fabs(request.dSpeed / n);
    if (d > 0 && s > 0) {
      m_nRangeLeft = TruncToInt(d / s);
    } else {
      m_nRangeLeft = TruncToInt(n);
      if (s > 0 && TruncToInt(n * s) > m_nWidth) m_nRangeLeft = TruncToInt(m_nWidth / s);
    }
    if (m_nRangeLeft < n) {
      // The range would be flown in less than a frame: the shot is slowed
      // so that it covers exactly the range in one frame. A volley without
      // a direction has nothing to slow and stands still.
      const double manhattan = std::fabs(request.dVX) + std::fabs(request.dVY);
      m_dBaseVX = manhattan != 0 ? (d / n) * request.dVX / manhattan : 0;
      m_dBaseVY = manhattan != 0 ? (d / n) * request.dVY / manhattan : 0;
      m_nRangeLeft = TruncToInt(n);
    }
  }

  m_nTick = m_nSwordFrame = m_nMoveStart = m_nMoveEnd = m_bMoveDone = 0;
  m_pTarget = nullptr;
  if (!shooter->m_Targets.empty()) m_pTarget = shooter->m_Targets[m_EdShot.m_nShotTarget];
  m_pOwner = shooter;
  m_bErasePending = 0;
  m_bAttack = m_EdShot.m_bAttack;
  m_nAttackFlowId = m_EdShot.m_nAttackFlowId;
}

void cShot::SetSpeed(double& outX, double& outY, double vx, double vy) {
  if (vx != 0 && vy != 0) {
    const double l = std::sqrt(vx * vx + vy * vy);
    outX = PerSecond(vx / l * m_dAccel);
    outY = PerSecond(vy / l * m_dAccel);
  } else if (vx != 0) {
    outX = vx > 0 ? PerSecond(m_dAccel) : -PerSecond(m_dAccel);
    outY = 0;
  } else if (vy != 0) {
    outX = 0;
    outY = vy > 0 ? PerSecond(m_dAccel) : -PerSecond(m_dAccel);
  } else {
    outX = outY = 0;
  }
}

// --- overrides ------------------------------------------------------------------------

void cShot::ScaleHitBoxes(int scale) {
  m_rcHit.Scale(scale);
  ClampShotX();
  ClampStageY(CLAMPMODE_OUTER);
}

void cShot::AdjustScalePosition(int newScale, int oldScale, int) {
  if (newScale == oldScale) return;
  m_rcBody.top -= WrapMul32(WrapSub32(newScale, oldScale), m_nBaseHeight >> 1);
  ClampStageY(CLAMPMODE_OUTER);
}

void cShot::OnMoveX() { m_rcHit.PlaceX(TruncToInt(m_rcBody.left)); }

void cShot::OnMoveY() { m_rcHit.PlaceY(TruncToInt(m_rcBody.top)); }

// --- the sub-step ---------------------------------------------------------------------------

int cShot::Update() {
  if (!m_bShot) return FollowOwner();
  const cScrollAxis& ax = AxisX();
  const cScrollAxis& ay = AxisY();
  // The velocity of this sub-step starts from the auto-scroll a shot moves with.
  if (g_SystemData.m_bCompat214 || !m_bScrollSync) {
    m_dVX = 0;
    if (m_bFlying) m_dVY = 0;
  } else {
    m_dVX = ax.m_bAtBound ? 0 : ax.m_dSpeed;
    if (m_bFlying) m_dVY = ay.m_bAtBound ? 0 : ay.m_dSpeed;
  }
  const int kind = m_EdShot.m_nMoveType;
  if (kind > 0 && kind < kShotTrajectories && g_ShotTrajectories[kind]) g_ShotTrajectories[kind](this);
  if (m_bAccel) {
    m_dBaseVX += m_dInertiaX;
    if (m_bFlying)
      m_dBaseVY += m_dInertiaY;
    else
      m_dVY += m_dInertiaY;
  }
  // A falling shot keeps its vy from sub-step to sub-step: gravity adds up.
  m_dVX += m_dBaseVX;
  if (m_bFlying) m_dVY += m_dBaseVY;

  if (m_EdShot.m_bLife) {
    if (m_nLifeLeft <= 0) return 1;
    --m_nLifeLeft;
  }
  if (m_dVX != 0) m_nFacing = m_dVX > 0 ? 1 : 0;

  if (m_EdShot.m_bRange) {
    if (m_nRangeLeft > 0) {
      --m_nRangeLeft;
      return 0;
    }
    if (!m_EdShot.m_bStopAtRange) return 1;
    // At its range the shot stands for good (carried by the scroll when it
    // moves with it).
    m_dBaseVX = m_dBaseVY = 0;
    m_EdShot.m_nMoveType = 0;
    if (m_bScrollSync) {
      if (!ax.m_bAtBound) m_dVX = ax.m_dSpeed;
      if (m_bFlying && !ay.m_bAtBound) m_dVY = ay.m_dSpeed;
    } else {
      m_dVX = m_dVY = 0;
    }
  }
  return 0;
}

int cShot::StepX() {
  if (m_dInertiaX != 0) m_dVX += m_dInertiaX;
  if (m_dVX != 0) {
    const double limit = g_Stage.m_dSpeedLimitPerUpdate;
    m_dVX = std::max(-limit, std::min(limit, m_dVX));
    m_rcBody.left += m_dVX;
    ClampShotX();
  }
  return 0;
}

int cShot::StepY() {
  if (m_dInertiaY != 0) m_dVY += m_dInertiaY;
  if (m_dVY != 0) {
    cGameObject::StepY(CLAMPMODE_OUTER);
    ClampStageY(CLAMPMODE_OUTER);
  }
  return 0;
}

int cShot::ClampShotX() {
  const int extent = AxisX().m_nPixelExtent;
  double& x = m_rcBody.left;
  int code = 0;
  if (m_nWidth < kMapMarginPixels) {
    if (x < 0) {
      x = 0;
      code = CLAMPX_HELD_AT_LIMIT;
    } else if (x + m_nWidth - 1 >= extent) {
      x = extent - m_nWidth;
      code = CLAMPX_HELD_AT_LIMIT;
    }
  }
  m_rcBody.right = x + m_nWidth - 1;
  OnMoveX();
  m_rcTile.left = TruncToInt(x) >> 5;
  m_rcTile.right = TruncToInt(m_rcBody.right) >> 5;
  return code;
}

int cShot::HitsBlock() {
  if (m_EdShot.m_bPassBlocks == 1) return 0;
  if (m_nWidth <= kBlockSize) return CornerInBlock();
  // A wide body is tested every 32 pixels, its far edges included.
  cPlayWorld& world = *g_lpPlayWorld;
  const int x = TruncToInt(m_rcBody.left), y = TruncToInt(m_rcBody.top);
  auto offsets = [](int size) {
    std::vector<int> out;
    const int last = WrapSub32(size, 1);
    // Steps of a block up to the far edge (stepping no further than it).
    for (int o = 0; o < last; o += std::min(kBlockSize, last - o)) out.push_back(o);
    out.push_back(last);
    return out;
  };
  const std::vector<int> cols = offsets(m_nWidth);
  for (int row : offsets(m_nHeight)) {
    for (int col : cols) {
      if (world.CellHit(world.CellIndex(WrapAdd32(x, col) >> 5, WrapAdd32(y, row) >> 5), m_nGroup) != 0) return 1;
    }
  }
  return 0;
}

void cShot::AimAngle(cChara* chara) {
  double vx = 0, vy = 0;
  int dir = 0;
  AimVelocity(vx, vy, dir, chara, ScreenCentreX(), ScreenCentreY(), chara->ScreenCentreX(), chara->ScreenCentreY(),
              m_dMoveSpeed, m_bScrollSync, 1, 0);
  // Without acceleration the flight turns at once; with it the shot turns
  // once at the start and then curves along its acceleration.
  if (!m_bAccel || m_nTick == m_nMoveStart) {
    m_dBaseVX = vx;
    m_dBaseVY = vy;
  }
  if (m_bAccel) SetSpeed(m_dInertiaX, m_dInertiaY, vx, vy);
}

bool cShot::HasHit(int serial) const {
  for (int32_t s : m_HitCharas)
    if (s == serial) return true;
  return false;
}

// --- the sword ---------------------------------------------------------------------------------

int cShot::FollowOwner() {
  cChara* owner = FindCharaBySerial(m_nOwnerSerial);
  if (!owner) return 1;
  const cVector<cSwordTypeSub>* frames = SwordFrames(m_EdShot.SwordType());
  if (!frames || frames->empty()) return 1;
  owner->UpdateScreenRect();
  m_nFacing = owner->m_nFacing;
  const cSwordTypeSub& f = (*frames)[m_nSwordFrame];
  const int scale = m_nScale;
  if (m_nTick == 0) {
    m_nBaseFrameW = m_nBaseWidth = m_rcHit.nBaseWidth = f.m_nWidth;
    m_nBaseFrameH = m_nBaseHeight = m_rcHit.nBaseHeight = f.m_nHeight;
    // A sword frame's sizes and offsets from the database are not bounded:
    // scaled, they multiply as the game's 32-bit numbers do.
    m_nFrameW = m_nWidth = m_rcHit.nWidth = WrapMul32(scale, f.m_nWidth);
    m_nFrameH = m_nHeight = m_rcHit.nHeight = WrapMul32(scale, f.m_nHeight);
  }
  const int w = m_nWidth, h = m_nHeight;
  const int left = owner->m_rcScreen[0], top = owner->m_rcScreen[1];
  const int right = owner->m_rcScreen[2], bottom = owner->m_rcScreen[3];
  const int width = owner->m_nFrameW, height = owner->m_nFrameH;
  const double sx = AxisX().m_dPos, sy = AxisY().m_dPos;
  // The owner's middle: its place plus half its size, as 32-bit sums.
  const int middleX = WrapAdd32(left, width >> 1), middleY = WrapAdd32(top, height >> 1);
  const bool ownerRight = owner->m_nFacing == 1;
  double& x = m_rcBody.left;
  double& y = m_rcBody.top;
  switch (f.m_nPosition) {
    case 0:  // in front
      x = ownerRight ? right + sx + 1 : left + sx - w;
      y = middleY + sy - (h >> 1);
      break;
    case 1:  // behind, facing away
      m_nFacing = ownerRight ? 0 : 1;
      x = ownerRight ? left + sx - w : right + sx + 1;
      y = middleY + sy - (h >> 1);
      break;
    case 2:  // above
      x = middleX + sx - (w >> 1);
      y = top + sy - h;
      break;
    case 3:  // below
      x = middleX + sx - (w >> 1);
      y = bottom + sy + 1;
      break;
    default: break;
  }
  const int offsetX = WrapMul32(f.m_nOffsetX, scale), offsetY = WrapMul32(f.m_nOffsetY, scale);
  if (ownerRight && f.m_bFlipX)
    x -= offsetX;
  else
    x += offsetX;
  if (ownerRight && f.m_bFlipY)
    y -= offsetY;
  else
    y += offsetY;
  ClampShotX();
  ClampStageY(CLAMPMODE_OUTER);
  ++m_nTick;
  // The frame's duration in sub-steps, a product of the database's and the
  // stage's numbers, wraps as the game's do.
  if (m_nTick > WrapMul32(WrapMul32(f.m_nDuration, g_Stage.m_nUpdatesPerFrame), 6)) {
    m_nTick = 0;
    if (++m_nSwordFrame >= static_cast<int>(frames->size())) return 1;
  }
  return 0;
}

// --- drawing -------------------------------------------------------------------------------------

void cShot::Draw(DDSURFACEDATA* dst, int frozen) {
  if (m_EdShot.m_bHidden) return;
  const int k = frozen ? m_Anime.GetValue() : m_Anime.Update();
  const bool videoStretch = !lpDTCon && g_Settings.m_nDDVideoStretch != 0;
  const int x = m_rcScreen[0], y = m_rcScreen[1];
  if (m_bShot) {
    const int slot = 20 + (m_nFacing == 1 ? 1 : 0);
    const int sx = WrapMul32(WrapAdd32(k, WrapMul32(m_nGraphic / 30, 2)), 16), sy = (m_nGraphic % 30) * 16;
    if (m_nScale > 1) {
      const int from = videoStretch ? slot : ShotImageNumber(slot, 1);
      DDStretchBlt(dst, x, y, m_nFrameW, m_nFrameH, &g_BitmapSurfaces[from], sx, sy, 16, 16, 1);
    } else {
      DDBlt(dst, x, y, 16, 16, &g_BitmapSurfaces[slot], sx, sy, 1);
    }
    return;
  }
  // A sword type n has four images from (n - 1) x 4: left and its system
  // copy, right and its system copy.
  const int type = m_EdShot.SwordType();
  const cVector<cSwordTypeSub>* frames = SwordFrames(type);
  if (type < 1 || !frames || m_nSwordFrame >= static_cast<int>(frames->size())) return;
  const cSwordTypeSub& f = (*frames)[m_nSwordFrame];
  const size_t index = (type - 1) * 4 + (m_nFacing == 1 ? 2 : 0);
  if (index + 1 >= g_SwordSurfaces.size()) return;
  if (m_nScale > 1) {
    DDSURFACEDATA* src = &g_SwordSurfaces[videoStretch ? index : index + 1];
    DDStretchBlt(dst, x, y, m_nFrameW, m_nFrameH, src, f.m_nSrcX, f.m_nSrcY, f.m_nWidth, f.m_nHeight, 1);
  } else {
    DDBlt(dst, x, y, f.m_nWidth, f.m_nHeight, &g_SwordSurfaces[index], f.m_nSrcX, f.m_nSrcY, 1);
  }
}

// --- the play scene's shot list -------------------------------------------------------------------

cShot* cPlayWorld::AddShot(cChara* shooter, int commandKind, const cEdShot& edShot, const SPAWNREQUEST& request) {
  cShot& shot = m_Shots.emplace_back();
  shot.Setup(m_nShotSerial, shooter, commandKind, edShot, request);
  m_GroupShots[shot.m_nGroup].push_back(&shot);
  ++m_nShotSerial;
  // Only the trajectories that follow the target keep it.
  const int kind = shot.m_EdShot.m_nMoveType;
  if (shot.m_bShot && (kind == 3 || kind == 6) && shot.m_pTarget)
    shot.m_pTarget->AddShotLink(&shot, 0);
  else
    shot.m_pTarget = nullptr;
  if (shot.m_pOwner) shot.m_pOwner->AddShotLink(&shot, kLinkParent);
  return &shot;
}

void cPlayWorld::StepShots(int firstSubStep) {
  for (cShot& shot : m_Shots) {
    if (shot.m_bRemoved) continue;
    if (shot.Update()) {
      RemoveShot(&shot);
      continue;
    }
    shot.ApplyGravity();
    shot.StepY();
    shot.StepX();
    if (firstSubStep && shot.m_bShot) {
      const cIntRecord8& area = g_Stage.m_OffScreenRules[shot.m_nOperator == 0 ? 3 : 4];
      if (shot.OffScreenBy(area)) {
        RemoveShot(&shot);
        continue;
      }
    }
    if (shot.HitsBlock()) RemoveShot(&shot);
  }
}
