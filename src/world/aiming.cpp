#include "world/aiming.h"

#include <cmath>

#include "app/slots.h"
#include "foundation/det_math.h"
#include "records/ed_move.h"
#include "world/flow_state.h"
#include "world/status_ops.h"
#include "records/stage/stage.h"
#include "records/system_data.h"
#include "world/chara.h"
#include "world/play_world.h"
#include "world/world_options.h"

// Aiming, waves, judging ranges and the chara searches. Speeds are in
// pixels per sub-step, points in screen pixels unless said otherwise.

namespace {

constexpr double kPi = 3.14159265358979323846;

// The auto-scroll speed of an axis that takes part in the compensation:
// it scrolls by itself and does not stand at a bound; else 0.
double ScrollSpeed(const cScrollAxis& axis) { return axis.IsScrolling() ? axis.m_dSpeed : 0.0; }

// The direction code of a horizontal velocity: 2 right, 1 left, 0 none.
int DirCodeOf(double vx) { return vx > 0 ? 2 : (vx < 0 ? 1 : 0); }

// The lead on a target that moves with the scroll: the velocity of size U
// that meets a point moving by (qx, qy) per sub-step. Solves for the axis with the larger distance;
// false when the solve gives up (vx, vy keep what was solved so far).
bool LeadTarget(double& vx, double& vy, double dx, double dy, double qx, double qy) {
  const double u = std::sqrt(vx * vx + vy * vy);
  const double r2 = dx * dx * qy * qy + dy * dy * qx * qx - 2 * dx * dy * qx * qy;
  if (std::fabs(dy) >= std::fabs(dx)) {
    if (dy == 0) return false;
    const double a = dx * dx / (dy * dy) + 1;
    const double b = (2 * dx * dx * qy - 2 * dx * dy * qx) / (dy * dy);
    const double disc = b * b - 4 * a * (r2 / (dy * dy) - u * u);
    if (disc < 0) return false;
    const double r = (-b - std::sqrt(disc)) / (2 * a);
    vy = dy >= 0 ? -r : r;
    if (qy - vy == 0) return false;
    const double t = -dy / (qy - vy);
    if (t == 0) return false;
    vx = (dx + t * qx) / t;
  } else {
    const double a = dy * dy / (dx * dx) + 1;
    const double b = (2 * dy * dy * qx - 2 * dx * dy * qy) / (dx * dx);
    const double disc = b * b - 4 * a * (r2 / (dx * dx) - u * u);
    if (disc < 0) return false;
    const double r = (-b - std::sqrt(disc)) / (2 * a);
    vx = dx >= 0 ? -r : r;
    if (qx - vx == 0) return false;
    const double t = -dx / (qx - vx);
    if (t == 0) return false;
    vy = (dy + t * qy) / t;
  }
  return true;
}

// The move parameters of a movement command's state (null when it has none).
const cEdMove* MoveParams(const cFlowItemState& state) {
  return state.m_lpItem && state.m_lpItem->m_spMove ? state.m_lpItem->m_spMove.get() : nullptr;
}

}  // namespace

double PerSecond(double x) { return x / g_Stage.m_dUpdatesPerFrame / 60; }

namespace {
// Shared by WaveStep and WaveAccel: the angle of the phase before this
// sub-step, then the phase advanced and wrapped below 360 x N.
double WaveAngle(double degreesPerFrame, double& phase, double phaseStep, double phaseOffset, double& r) {
  const double n = g_Stage.m_dUpdatesPerFrame;
  r = degreesPerFrame * kPi / 180;
  const double theta = r * (phase / n + phaseOffset);
  phase += phaseStep;
  if (phase >= 360 * n) phase -= 360 * n;
  return theta;
}
}  // namespace

double WaveStep(double amplitude, double degreesPerFrame, double& phase, double phaseStep, double phaseOffset) {
  double r = 0;
  const double theta = WaveAngle(degreesPerFrame, phase, phaseStep, phaseOffset, r);
  return amplitude * r * det::Cos(theta) / g_Stage.m_dUpdatesPerFrame;
}

double WaveAccel(double amplitude, double degreesPerFrame, double& phase, double phaseStep, double phaseOffset) {
  double r = 0;
  const double theta = WaveAngle(degreesPerFrame, phase, phaseStep, phaseOffset, r);
  return -(amplitude * r * r * det::Sin(theta)) / g_Stage.m_dUpdatesSquared;
}

int AimVelocity(double& vx, double& vy, int& dirCode, cChara* target, double x0, double y0, double x1, double y1,
                double speed, int scrollFlag, int fixedDiagonal, int arriveTest) {
  const cPlayWorld& world = *g_lpPlayWorld;
  const double qx = ScrollSpeed(world.m_ScrollX), qy = ScrollSpeed(world.m_ScrollY);
  const bool compat = g_SystemData.m_bCompat214 != 0;
  vx = vy = 0;
  if (!fixedDiagonal && speed < 0) {
    // Away from the point, diagonally, whatever the angle.
    const double s = speed * kHalfSqrt2;
    vx = x1 <= x0 ? -s : s;
    vy = y1 <= y0 ? -s : s;
    dirCode = DirCodeOf(vx);
    if (compat) {
      vx += qx;
      vy += qy;
    } else if (target && ((target->m_bScrollSync && scrollFlag == 0) || (!target->m_bScrollSync && scrollFlag == 1))) {
      vx -= qx;
      vy -= qy;
    }
    return 0;
  }
  const double dx = x1 - x0, dy = y1 - y0;
  double d = std::sqrt(dx * dx + dy * dy);
  if (d == 0) d = 1;
  vx = speed * dx / d;
  vy = speed * dy / d;
  if (compat) {
    vx += qx;
    vy += qy;
  } else if (target) {
    if (!target->m_bScrollSync) {
      vx -= qx;
      vy -= qy;
    } else if (scrollFlag == 0 && (qx != 0 || qy != 0)) {
      if (!LeadTarget(vx, vy, dx, dy, qx, qy)) return 0;
    }
  }
  dirCode = DirCodeOf(vx);
  if (arriveTest && std::fabs(dx) <= std::fabs(speed) && std::fabs(dy) <= std::fabs(speed)) return 1;
  return 0;
}

// --- moves of the movement commands ---------------------------------------------------

int cGameObject::MoveToward(cFlowItemState& moveState, cChara* target, double x, double y, int scrollFlag,
                            int arriveTest) {
  int dir = 0;
  const int arrived = AimVelocity(moveState.m_dVX, moveState.m_dVY, dir, target, ScreenCentreX(), ScreenCentreY(), x, y,
                                  moveState.m_dSpeed, scrollFlag, 0, arriveTest);
  moveState.m_nFacingRequest = dir;
  if (!arrived) return 0;
  const cEdMove* move = MoveParams(moveState);
  if (move && move->m_bSnapToTarget) {
    if (!move->m_bInertia) {
      UpdateScreenRect();
      if (target) target->UpdateScreenRect();
    }
    ArriveAt(TruncToInt(x), TruncToInt(y), moveState);
  }
  return arrived;
}

namespace {
// The one-axis move of MoveTowardX / MoveTowardY: the velocity on that axis
// (toward the point) plus, under the old-version switch, the scroll a
// scroll-moving target is carried by; 1 on arrival.
int OneAxisMove(double centre, double point, double speed, double& v, const cScrollAxis& axis, cChara* target,
                int scrollFlag, int arriveTest) {
  v = centre >= point ? -speed : speed;
  if (g_SystemData.m_bCompat214 && scrollFlag == 0 && target && target->m_bScrollSync) v += ScrollSpeed(axis);
  return arriveTest && std::fabs(speed) > std::fabs(centre - point) ? 1 : 0;
}

// The snap of an arrived one-axis move, when the move asks for it.
template <class Snap>
void SnapOnArrival(cGameObject& self, cChara* target, const cFlowItemState& state, Snap snap) {
  const cEdMove* move = MoveParams(state);
  if (!move || !move->m_bSnapToTarget) return;
  if (!move->m_bInertia) {
    self.UpdateScreenRect();
    if (target) target->UpdateScreenRect();
  }
  snap();
}
}  // namespace

int cGameObject::MoveTowardX(cFlowItemState& moveState, cChara* target, double x, int scrollFlag, int arriveTest) {
  const int arrived = OneAxisMove(ScreenCentreX(), x, moveState.m_dSpeed, moveState.m_dVX, g_lpPlayWorld->m_ScrollX,
                                  target, scrollFlag, arriveTest);
  moveState.m_dVY = 0;
  moveState.m_nFacingRequest = moveState.m_dVX < 0 ? 1 : 2;
  if (arrived) SnapOnArrival(*this, target, moveState, [&] { ArriveAtX(TruncToInt(x), moveState); });
  return arrived;
}

int cGameObject::MoveTowardY(cFlowItemState& moveState, cChara* target, double y, int scrollFlag, int arriveTest) {
  const int arrived = OneAxisMove(ScreenCentreY(), y, moveState.m_dSpeed, moveState.m_dVY, g_lpPlayWorld->m_ScrollY,
                                  target, scrollFlag, arriveTest);
  moveState.m_dVX = 0;
  moveState.m_nFacingRequest = 0;
  if (arrived) SnapOnArrival(*this, target, moveState, [&] { ArriveAtY(TruncToInt(y), moveState); });
  return arrived;
}

void cGameObject::CentreOffset(int& x, int& y, const cFlowItemState& moveState) {
  const cEdMove* move = MoveParams(moveState);
  const bool lockX = move && move->m_bLockX, lockY = move && move->m_bLockY;
  const int cx = WrapAdd32(ScreenCentreX(), moveState.m_nTargetOffsetX);
  const int cy = WrapAdd32(ScreenCentreY(), moveState.m_nTargetOffsetY);
  if (lockX && lockY) {
    x = cx;
    return;
  }
  if (!lockX) x = cx;
  if (!lockY) y = cy;
}

// --- judging ranges of the distance conditions ---------------------------------------

void cGameObject::JudgeRange(int& left, int& right, int pos, int size, int lenLeft, int lenRight, int fromEdges) {
  const int half = size >> 1;
  const int centre = pos + half;
  if (fromEdges && lenLeft == 0 && lenRight == 0) {
    left = pos;
    right = pos + 2 * half;
    return;
  }
  left = lenLeft != 0 ? centre - half - lenLeft : centre;
  right = lenRight != 0 ? centre + half + lenRight : centre;
}

int cGameObject::InJudgeRange(int pos, int size, int targetLeft, int targetRight, int targetOffset, int lenLeft,
                              int lenRight, int fromEdges, int vertical, cGameObject* target) {
  int left = 0, right = 0;
  JudgeRange(left, right, pos, size, lenLeft, lenRight, fromEdges);
  const int bodyLeft = targetLeft + targetOffset;
  int bodyRight = targetRight - targetOffset;
  // A body standing on the bottom of its graphic is judged to the graphic's
  // bottom, unless the project judges the body's own bottom. A body whose
  // last row is the graphic's last but one still counts as standing there.
  if (!g_WorldOptions.bJudgeBodyBottom && vertical && target &&
      target->m_nHeight + target->m_nFrameY + 1 >= target->m_nFrameH)
    bodyRight = targetRight;
  return bodyLeft <= right && left <= bodyRight ? 1 : 0;
}

// --- searches ---------------------------------------------------------------------------

int CharaPasses(cChara* chara, const CharaFilter& f) {
  if (!chara || chara->m_bDead || chara->m_bRemoved) return 0;
  if (f.bCharaId && chara->m_Def.m_CharaId != f.nCharaId) return 0;
  if (f.nExcludeSerial >= 0 && chara->m_nSerial == f.nExcludeSerial) return 0;
  if (f.bInvincible1 && chara->m_Def.m_Invincible == 1) return 0;
  if (f.bInvincible2 && chara->m_Def.m_Invincible == 2) return 0;
  if (f.bBlockChara && chara->IsBlockChara()) return 0;
  if (f.bVarCompare) {
    const int v = f.nVar >= 0 && f.nVar < static_cast<int>(chara->m_Vars.size()) ? chara->m_Vars[f.nVar] : 0;
    if (!CompareValues(v, f.nValue, f.nCompare)) return 0;
  }
  return 1;
}

cChara* FindChara(cList<cChara*>& list, const CharaFilter& filter) {
  for (cChara* chara : list)
    if (CharaPasses(chara, filter)) return chara;
  return nullptr;
}

cChara* FindLinkedChara(cVector<CHARALINK>& links, int kind, int group, int anyGroup, const CharaFilter& filter) {
  for (auto it = links.rbegin(); it != links.rend(); ++it) {
    if (it->nKind != kind || !CharaPasses(it->lpChara, filter)) continue;
    if (!anyGroup && it->lpChara->m_nGroup != group) continue;
    return it->lpChara;
  }
  return nullptr;
}

cChara* FindNearestChara(double x, double y, cList<cChara*>& list, int mode, const CharaFilter& filter) {
  // onScreen: 1 on screen only, 0 off screen only, -1 either.
  auto nearest = [&](int onScreen) -> cChara* {
    cChara* best = nullptr;
    double bestDistance = 0;
    for (cChara* chara : list) {
      if (!CharaPasses(chara, filter) || !chara->m_bPresent) continue;
      if (onScreen >= 0 && (chara->m_bOnScreen != 0) != (onScreen == 1)) continue;
      const double d = std::fabs(chara->ScreenCentreY() - y) + std::fabs(chara->ScreenCentreX() - x);
      if (!best || d < bestDistance) {
        best = chara;
        bestDistance = d;
      }
    }
    return best;
  };
  switch (mode) {
    case 0:
      if (cChara* c = nearest(1)) return c;
      return nearest(0);
    case 1: return nearest(-1);
    case 2: return nearest(1);
    default: return nullptr;
  }
}

cChara* FindNearestFrom(double x, double y, cList<cChara*>& list) {
  CharaFilter filter;
  filter.bInvincible2 = 1;
  return FindNearestChara(x, y, list, g_Stage.m_bContactOption ? 2 : 0, filter);
}

cChara* cGameObject::FindNearestToCentre(cList<cChara*>& list) {
  return FindNearestFrom(ScreenCentreX(), ScreenCentreY(), list);
}

// --- shot images ------------------------------------------------------------------------

int ShotImageNumber(int image, int alternate) {
  if (lpDTCon) return image;
  auto loaded = [](int slot) {
    if (slot < 0 || slot >= kBitmapSlotCount) return false;
    const DDSURFACEDATA& s = g_BitmapSurfaces[slot];
    return (s.lpDT || s.lpDD) && s.nWidth > 0;
  };
  if (alternate == 0) return loaded(image) ? image : image + 18;
  return loaded(image + 18) ? image + 18 : image;
}
