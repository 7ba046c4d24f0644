#include <cmath>

#include "app/scene.h"
#include "foundation/det_math.h"
#include "records/ed_move.h"
#include "world/flow_state.h"
#include "foundation/random.h"
#include "records/stage/palette.h"
#include "records/stage/stage.h"
#include "records/system_data.h"
#include "world/aiming.h"
#include "world/chara.h"
#include "world/hero.h"
#include "world/play_world.h"
#include "world/shot.h"

// The volley engine of the shot command and of the block, chara and item
// summons: a formation lays out a volley around a chara and every object
// is created at its place with its velocity.
//
// A chara's place is its graphic's screen rectangle (L, T, R, B inclusive;
// W x H its graphic size) plus the scroll position (sx, sy): stage pixels.
// Every position is truncated toward zero; halves of sizes are shifts.

namespace {

// Degrees to radians as the formations have always turned them (a hair
// below pi / 180), and back.
constexpr double kDegToRad = 0.017453292519943278;
constexpr double kRadToDeg = 57.29577951308232;
constexpr double K = kHalfSqrt2;

// Base angle of a direction code: angle 0 flies left, 90 up, 180 right,
// 270 down.
int BaseAngle(int code) {
  switch (code) {
    case 3: return 180;
    case 6: return 90;
    case 7: return 270;
    case 8: return 45;
    case 9: return 315;
    case 10: return 135;
    case 11: return 225;
    default: return 0;
  }
}

bool IsDirectionCode(int code) { return code == 2 || code == 3 || (code >= 6 && code <= 11); }

// The velocity of speed s at angle a (degrees).
void SetVelocityAt(SPAWNREQUEST& r, double a, double s) {
  r.dVX = -det::Cos(a * kDegToRad) * s;
  r.dVY = -det::Sin(a * kDegToRad) * s;
}

// The place of a chara in the formulas.
struct Place {
  int L, T, R, B, W, H;
  double sx, sy;
};

Place PlaceOf(const cChara* c) {
  const cPlayWorld& world = *g_lpPlayWorld;
  return Place{c->m_rcScreen[0], c->m_rcScreen[1], c->m_rcScreen[2],       c->m_rcScreen[3],
               c->m_nFrameW,     c->m_nFrameH,     world.m_ScrollX.m_dPos, world.m_ScrollY.m_dPos};
}

// The four diagonal edge points of PlaceSpread.
int XMinus(const Place& p, int w) {
  return TruncToInt(p.L + p.sx + (p.W >> 1) + K * (1 - (p.W >> 1) - (w >> 1)) - (w >> 1));
}
int XPlus(const Place& p, int w) {
  return TruncToInt(p.L + p.sx + (p.W >> 1) + K * (p.R + (w >> 1) - (p.W >> 1) - p.L + 1) - (w >> 1));
}
int YMinus(const Place& p, int h) {
  return TruncToInt(p.T + p.sy + (p.H >> 1) - K * ((p.H >> 1) + (h >> 1)) - (h >> 1));
}
int YPlus(const Place& p, int h) {
  return TruncToInt(p.T + p.sy + (p.H >> 1) + K * (p.B + (h >> 1) - p.T - (p.H >> 1) + 1) - (h >> 1));
}

// The edge point of PlaceSpread without the offsets; false for a code
// outside the table (the position is left as it was).
bool EdgePoint(const Place& p, int code, int w, int h, int& x, int& y) {
  switch (code) {
    case 2:
    case 3:
      x = code == 2 ? TruncToInt(p.L + p.sx - w + 1) : TruncToInt(p.R + p.sx + 1);
      y = TruncToInt(p.T + p.sy + (p.H >> 1) - (h >> 1));
      return true;
    case 6:
    case 7:
      x = TruncToInt(p.L + p.sx + (p.W >> 1) - (w >> 1));
      y = code == 6 ? TruncToInt(p.T + p.sy - h) : TruncToInt(p.B + p.sy + 1);
      return true;
    case 8:
      x = XMinus(p, w);
      y = YMinus(p, h);
      return true;
    case 9:
      x = XMinus(p, w);
      y = YPlus(p, h);
      return true;
    case 10:
      x = XPlus(p, w);
      y = YMinus(p, h);
      return true;
    case 11:
      x = XPlus(p, w);
      y = YPlus(p, h);
      return true;
    default: return false;
  }
}

// The velocity of the line formations by direction code.
void LineVelocity(SPAWNREQUEST& r, int code) {
  const double s = r.dSpeed, ks = K * s;
  switch (code) {
    case 2:
      r.dVX = -s;
      r.dVY = 0;
      break;
    case 3:
      r.dVX = s;
      r.dVY = 0;
      break;
    case 6:
      r.dVX = 0;
      r.dVY = -s;
      break;
    case 7:
      r.dVX = 0;
      r.dVY = s;
      break;
    case 8:
      r.dVX = -ks;
      r.dVY = -ks;
      break;
    case 9:
      r.dVX = -ks;
      r.dVY = ks;
      break;
    case 10:
      r.dVX = ks;
      r.dVY = -ks;
      break;
    case 11:
      r.dVX = ks;
      r.dVY = ks;
      break;
    default: break;
  }
}

void AddOffsets(SPAWNREQUEST& r) {
  r.x0 += r.nOffsetX;
  r.y0 += r.nOffsetY;
}

// The reference chara of the lightning and surround formations (null:
// nothing is created).
cChara* ReferenceChara(cChara* shooter, const cEdShot& e) {
  switch (e.m_nFormBase) {
    case 0: return shooter->m_Targets[e.m_nAimTarget];
    case 1: return TheHero();
    case 2: return shooter;
    default: return nullptr;
  }
}

// The stage point of a chara's graphic centre plus the volley's offsets.
void CentrePlusOffsets(const Place& p, const SPAWNREQUEST& r, int& x, int& y) {
  x = TruncToInt(p.L + (p.W >> 1) + p.sx) + r.nOffsetX;
  y = TruncToInt(p.T + (p.H >> 1) + p.sy) + r.nOffsetY;
}

// The angle of a rotated form: aimed from the chara's centre or the
// direction's base angle, plus the volley's angle.
int RotationAngle(cChara* shooter, cEdShot& e, SPAWNREQUEST& r, const Place& p) {
  int a = BaseAngle(r.nDirection);
  if (e.m_bAim) {
    int x = 0, y = 0;
    CentrePlusOffsets(p, r, x, y);
    a = TargetAngle(x, y, shooter, e, r);
  }
  return a + r.nAngle;
}

// The flight angle of an angled line: aimed from the first object's
// centre, or the base angle; plus the volley's angle.
int FirstObjectAngle(cChara* shooter, cEdShot& e, SPAWNREQUEST& r) {
  const int a = e.m_bAim ? TargetAngle(r.x0 + (r.w >> 1), r.y0 + (r.h >> 1), shooter, e, r) : BaseAngle(r.nDirection);
  return a + r.nAngle;
}

}  // namespace

// --- placements -----------------------------------------------------------------------

void PlaceSpread(SPAWNREQUEST& r, cEdShot&, cChara* chara) {
  EdgePoint(PlaceOf(chara), r.nDirection, r.w, r.h, r.x0, r.y0);
  AddOffsets(r);
}

void PlaceLineA(SPAWNREQUEST& r, cEdShot& e, cChara* chara) {
  const Place p = PlaceOf(chara);
  const int n = e.m_nCount, w = r.w, h = r.h;
  const int g = e.m_nFormParam[0] * 16, g2 = e.m_nFormParam[0] * 8;
  int ex = r.x0, ey = r.y0;
  EdgePoint(p, r.nDirection, w, h, ex, ey);
  const int kx = TruncToInt(K * (n - 1) * (g2 + (w >> 1)));
  const int ky = TruncToInt(K * (n - 1) * ((h >> 1) + g2));
  const int kdx = TruncToInt(K * (g + w)), kdy = TruncToInt(K * (g + h));
  switch (r.nDirection) {
    case 2:
    case 3:
      r.x0 = ex;
      r.y0 = TruncToInt(p.T + p.sy + (p.H >> 1) - (n - 1) * g2 - n * (h >> 1));
      r.nLineDX = 0;
      r.nLineDY = g + h;
      break;
    case 6:
    case 7:
      r.x0 = TruncToInt(p.L + p.sx + (p.W >> 1) - (n - 1) * g2 - n * (w >> 1));
      r.y0 = ey;
      r.nLineDX = g + w;
      r.nLineDY = 0;
      break;
    case 8:
      r.x0 = XMinus(p, w) - kx;
      r.y0 = YMinus(p, h) + ky;
      r.nLineDX = kdx;
      r.nLineDY = -kdy;
      break;
    case 9:
      r.x0 = XMinus(p, w) - kx;
      r.y0 = YPlus(p, h) - ky;
      r.nLineDX = kdx;
      r.nLineDY = kdy;
      break;
    case 10:
      r.x0 = XPlus(p, w) - kx;
      r.y0 = YMinus(p, h) + ky;
      r.nLineDX = kdx;
      r.nLineDY = kdy;
      break;
    case 11:
      r.x0 = XPlus(p, w) - kx;
      r.y0 = YPlus(p, h) - ky;
      r.nLineDX = kdx;
      r.nLineDY = -kdy;
      break;
    default: break;
  }
  LineVelocity(r, r.nDirection);
  AddOffsets(r);
}

void PlaceLineB(SPAWNREQUEST& r, cEdShot& e, cChara* chara) {
  const Place p = PlaceOf(chara);
  const int w = r.w, h = r.h, g = e.m_nFormParam[0] * 16;
  const double behindLeft = p.L + p.sx + 1 - w, beyondRight = p.R + p.sx + 1;
  r.y0 = TruncToInt(p.B + p.sy - h + 1);
  r.nLineDX = 0;
  r.nLineDY = -(g + h);
  switch (r.nDirection) {
    case 2:
    case 8:
    case 9: r.x0 = TruncToInt(behindLeft); break;
    case 3:
    case 10:
    case 11: r.x0 = TruncToInt(beyondRight); break;
    case 6:
    case 7: r.x0 = TruncToInt(chara->m_nFacing == 1 ? beyondRight : behindLeft); break;
    default: break;
  }
  LineVelocity(r, r.nDirection);
  AddOffsets(r);
}

void PlaceCentre(SPAWNREQUEST& r, cEdShot&, cChara* chara) {
  const Place p = PlaceOf(chara);
  r.x0 = TruncToInt(p.L + (p.W >> 1) + p.sx - (r.w >> 1)) + r.nOffsetX;
  r.y0 = TruncToInt(p.T + (p.H >> 1) + p.sy - (r.h >> 1)) + r.nOffsetY;
}

void RotateAroundChara(SPAWNREQUEST& r, cChara* chara, double angle) {
  const Place p = PlaceOf(chara);
  const int w = r.w, h = r.h;
  const double phi = (angle + 225) * kDegToRad;
  const double rr = K * (p.B + (h >> 1) - p.T - (p.H >> 1) + 1);
  const double t = K * ((w >> 1) + p.R - p.L - (p.W >> 1) + 1);
  r.x0 = TruncToInt(p.L + (p.W >> 1) + p.sx + rr * det::Sin(phi) + t * det::Cos(phi) - (w >> 1));
  r.y0 = TruncToInt(p.T + (p.H >> 1) + p.sy + t * det::Sin(phi) - rr * det::Cos(phi) - (h >> 1));
}

void PlaceLineBAngled(SPAWNREQUEST& r, cEdShot& e, cChara* chara) {
  PlaceLineB(r, e, chara);
  SetVelocityAt(r, FirstObjectAngle(chara, e, r), r.dSpeed);
}

void PlaceLineAAngled(SPAWNREQUEST& r, cEdShot& e, cChara* chara) {
  if (!e.m_bRotateForm) {
    PlaceLineA(r, e, chara);
    SetVelocityAt(r, FirstObjectAngle(chara, e, r), r.dSpeed);
    return;
  }
  const Place p = PlaceOf(chara);
  const int n = e.m_nCount, w = r.w, h = r.h;
  const int g = e.m_nFormParam[0] * 16, g2 = e.m_nFormParam[0] * 8;
  int theta = RotationAngle(chara, e, r, p);
  RotateAroundChara(r, chara, theta);
  if (e.m_bAim) theta = TargetAngle(r.x0 + r.nOffsetX + (w >> 1), r.y0 + r.nOffsetY + (h >> 1), chara, e, r) + r.nAngle;
  // The line stands across the flight, centred on the rotated point.
  const double sn = det::Sin(theta * kDegToRad), cs = det::Cos(theta * kDegToRad);
  if ((sn >= 0 && cs >= 0) || (sn < 0 && cs < 0)) {
    r.x0 = TruncToInt(r.x0 - sn * (n - 1) * (g2 + (w >> 1)));
    r.y0 = TruncToInt(r.y0 + cs * (n - 1) * (g2 + (h >> 1)));
    r.nLineDX = TruncToInt(sn * (g + w));
    r.nLineDY = TruncToInt(cs * -(g + h));
  } else {
    r.x0 = TruncToInt(r.x0 + sn * (n - 1) * (g2 + (w >> 1)));
    r.y0 = TruncToInt(r.y0 - cs * (n - 1) * (g2 + (h >> 1)));
    r.nLineDX = TruncToInt(sn * -(g + w));
    r.nLineDY = TruncToInt(cs * (g + h));
  }
  AddOffsets(r);
  r.dVX = -cs * r.dSpeed;
  r.dVY = -sn * r.dSpeed;
}

void PlaceSpreadAngled(SPAWNREQUEST& r, cEdShot& e, cChara* chara) {
  if (!e.m_bRotateForm) {
    PlaceSpread(r, e, chara);
    return;
  }
  RotateAroundChara(r, chara, RotationAngle(chara, e, r, PlaceOf(chara)));
  AddOffsets(r);
}

namespace {

// A lightning that flies straight (across or up and down) starts at the
// screen's edge it flies away from, level with the reference chara's
// middle; each line follows the one before by a shot's size and the gap.
void PlaceStraightLightning(SPAWNREQUEST& r, const Place& p, int lineGap) {
  const int w = r.w, h = r.h;
  const double speed = r.dSpeed;
  if (r.nDirection == 2 || r.nDirection == 3) {
    const bool fromRight = r.nDirection == 2;
    r.x0 = fromRight ? TruncToInt(p.sx + kScreenWidth - w) : TruncToInt(p.sx);
    r.y0 = TruncToInt(p.sy + p.T + (p.H >> 1) - (h >> 1));
    r.nLineDX = fromRight ? -(w + lineGap) : w + lineGap;
    r.nLineDY = 0;
    r.dVX = fromRight ? -speed : speed;
    r.dVY = 0;
  } else {
    const bool fromBottom = r.nDirection == 6;
    r.x0 = TruncToInt(p.sx + p.L + (p.W >> 1) - (w >> 1));
    r.y0 = fromBottom ? TruncToInt(p.sy + kScreenHeight - h) : TruncToInt(p.sy);
    r.nLineDX = 0;
    r.nLineDY = fromBottom ? -(h + lineGap) : h + lineGap;
    r.dVX = 0;
    r.dVY = fromBottom ? -speed : speed;
  }
}

// A lightning that flies on a diagonal starts where the diagonal through
// the reference chara's middle leaves the screen behind its flight: on the
// screen's side edge when that is the nearer, else on its top or bottom.
void PlaceSlantingLightning(SPAWNREQUEST& r, const Place& p, int lineGap) {
  const int w = r.w, h = r.h;
  const bool fromRight = r.nDirection == 8 || r.nDirection == 9;
  const bool fromBottom = r.nDirection == 8 || r.nDirection == 10;
  const int midX = p.L + (p.W >> 1), midY = p.T + (p.H >> 1);
  // The middle's distances from the side edge and from the top or bottom
  // edge the lightning starts at.
  const int toSide = fromRight ? kScreenWidth - midX : midX;
  const int toEnd = fromBottom ? kScreenHeight - midY : midY;
  const bool sideIsNearer = toSide < toEnd;
  if (fromRight)
    r.x0 = TruncToInt(sideIsNearer ? p.sx + kScreenWidth - w : p.sx + midX + toEnd - w);
  else
    r.x0 = TruncToInt(sideIsNearer ? p.sx : p.sx + toSide - toEnd);
  if (fromBottom)
    r.y0 = TruncToInt(sideIsNearer ? p.sy + midY + toSide - h : p.sy + kScreenHeight - h);
  else
    r.y0 = TruncToInt(sideIsNearer ? p.sy + midY - toSide : p.sy);
  const int stepX = TruncToInt(K * (w + lineGap)), stepY = TruncToInt(K * (h + lineGap));
  const double axisSpeed = K * r.dSpeed;
  r.nLineDX = fromRight ? -stepX : stepX;
  r.nLineDY = fromBottom ? -stepY : stepY;
  r.dVX = fromRight ? -axisSpeed : axisSpeed;
  r.dVY = fromBottom ? -axisSpeed : axisSpeed;
}

// Lightning in two or more columns: the columns stand side by side across
// the flight, columnStep apart, the first moved back by firstColumnBack so
// that they stand about the line placed.
void SpreadLightningColumns(SPAWNREQUEST& r, int columns, int columnStep, int firstColumnBack) {
  r.nColumnDX = r.nColumnDY = 0;
  if (columns < 2) return;
  const int slantStep = TruncToInt(K * columnStep), slantBack = TruncToInt(K * firstColumnBack);
  switch (r.nDirection) {
    case 2:
    case 3:
      r.nColumnDY = columnStep;
      r.y0 -= firstColumnBack;
      break;
    case 6:
    case 7:
      r.nColumnDX = columnStep;
      r.x0 -= firstColumnBack;
      break;
    case 8:
    case 11:
      r.nColumnDX = slantStep;
      r.nColumnDY = -slantStep;
      r.x0 -= slantBack;
      r.y0 += slantBack;
      break;
    case 9:
    case 10:
      r.nColumnDX = slantStep;
      r.nColumnDY = slantStep;
      r.x0 -= slantBack;
      r.y0 -= slantBack;
      break;
    default: break;
  }
}

}  // namespace

void PlaceLightning(SPAWNREQUEST& r, cEdShot& e, cChara*, cChara* reference) {
  const Place p = PlaceOf(reference);
  const int columns = e.m_nFormParam[1];
  const int columnStep = e.m_nFormParam[2] * 16;
  // The columns stand about the middle: an odd number with one on it, an
  // even number with the middle half a step from the two nearest.
  const int halfSpread = ((columns - 1) >> 1) * columnStep;
  const int firstColumnBack = (columns & 1) ? halfSpread : halfSpread + e.m_nFormParam[2] * 8;
  // Successive lines adjoin in projects of the oldest versions.
  const int lineGap = g_SystemData.m_bCompat555 ? 0 : e.m_nFormParam[0] * 16;
  switch (r.nDirection) {
    case 2:
    case 3:
    case 6:
    case 7: PlaceStraightLightning(r, p, lineGap); break;
    case 8:
    case 9:
    case 10:
    case 11: PlaceSlantingLightning(r, p, lineGap); break;
    default: break;
  }
  SpreadLightningColumns(r, columns, columnStep, firstColumnBack);
  AddOffsets(r);
}

void PlaceLightningAngled(SPAWNREQUEST& r, cEdShot& e, cChara* shooter, cChara* reference) {
  PlaceLightning(r, e, shooter, reference);
  SetVelocityAt(r, BaseAngle(r.nDirection) + r.nAngle, r.dSpeed);
}

// --- aiming ----------------------------------------------------------------------------

int TargetAngle(int x, int y, cChara* shooter, cEdShot& edShot, SPAWNREQUEST& request) {
  cChara* target = shooter->m_Targets[edShot.m_nAimTarget];
  if (!target) return shooter->m_nFacing == 1 ? 180 : 0;
  const cPlayWorld& world = *g_lpPlayWorld;
  const double sx = world.m_ScrollX.m_dPos, sy = world.m_ScrollY.m_dPos;
  const int tx = target->ScreenCentreX(), ty = target->ScreenCentreY();
  const bool scrolling = world.m_ScrollX.IsScrolling() || world.m_ScrollY.IsScrolling();
  if (!scrolling || edShot.m_bScrollSync || !target->m_bScrollSync) {
    // The scroll, the target's and the shot's places: 32-bit sums.
    const double dy = WrapSub32(WrapAdd32(TruncToInt(sy), ty), y);
    const double dx = WrapSub32(WrapAdd32(TruncToInt(sx), tx), x);
    return TruncToInt(det::Atan2(dy, dx) * kRadToDeg + 180 + 0.5);
  }
  // The view scrolls, the target moves with it and the shot does not: the
  // shot is led onto the point where it meets the target, at the speed it
  // will fly with, and the volley takes the speed that gets it there.
  const double n = g_Stage.m_dUpdatesPerFrame;
  const double speed = (edShot.m_nSpeed + edShot.m_nSpeedStep * request.nClone) * 0.1 / n;
  double vx = 0, vy = 0;
  int dir = 0;
  AimVelocity(vx, vy, dir, target, WrapSub32(x, TruncToInt(sx)), WrapSub32(y, TruncToInt(sy)), tx, ty, speed, 0, 1, 0);
  request.dSpeed = std::sqrt(vx * vx + vy * vy) * n;
  return TruncToInt(det::Atan2(vy, vx) * kRadToDeg + 180);
}

// --- creating one object ---------------------------------------------------------------

int SpawnCommandObject(cList<cShot>* shots, SPAWNREQUEST& request, cChara* shooter, cFlowItemState* itemState,
                       cEdShot& edShot) {
  cPlayWorld& world = *g_lpPlayWorld;
  const int kind = itemState && itemState->m_lpItem ? itemState->m_lpItem->FlowKind() : (shots ? 11 : 0);
  switch (kind) {
    case 11: world.AddShot(shooter, 11, edShot, request); break;
    case 13: {
      const auto& blocks = edShot.m_nPalette == 0 ? g_CommonPalette.m_Blocks : g_Stage.m_PaletteBlocks;
      world.PutBlock(request.x, request.y, edShot, blocks[edShot.m_nPaletteNo]);
      break;
    }
    case 14: {
      const int facing = edShot.m_bReverseFacing ? !shooter->m_nFacing : shooter->m_nFacing;
      const auto& charas = edShot.m_nPalette == 0 ? g_CommonPalette.m_Charas : g_Stage.m_PaletteCharas;
      const cCharaDef& def = charas[edShot.m_nPaletteNo];
      const int group = edShot.m_nGroupMode == 0   ? def.m_Faction
                        : edShot.m_nGroupMode == 1 ? shooter->m_Def.m_Faction
                                                   : edShot.m_nGroup;
      world.SummonCharas(g_Charas, request.x, request.y, group, facing, edShot, def, world.m_nObjectSerial, shooter);
      break;
    }
    case 15: {
      const auto& items = edShot.m_nPalette == 0 ? g_CommonPalette.m_Items : g_Stage.m_PaletteItems;
      SummonItem(g_Items, request.x, request.y, edShot, items[edShot.m_nPaletteNo], world.m_nItemSerial);
      break;
    }
    default: break;  // a sword (12) is not made by a formation
  }
  return 0;
}

// --- formations ----------------------------------------------------------------------------

namespace {

// Spawns the n objects of a line from (x0, y0) by the line step.
void SpawnLine(cList<cShot>* shots, cChara* shooter, cFlowItemState* state, cEdShot& e, SPAWNREQUEST& r) {
  r.x = r.x0;
  r.y = r.y0;
  for (int i = 0; i < e.m_nCount; ++i) {
    SpawnCommandObject(shots, r, shooter, state, e);
    r.x += r.nLineDX;
    r.y += r.nLineDY;
  }
}

void FormationLineA(cList<cShot>* shots, cChara* shooter, cFlowItemState* state, cEdShot& e, SPAWNREQUEST& r) {
  if (r.nAngle != 0 || e.m_bAim)
    PlaceLineAAngled(r, e, shooter);
  else
    PlaceLineA(r, e, shooter);
  SpawnLine(shots, shooter, state, e, r);
}

void FormationLineB(cList<cShot>* shots, cChara* shooter, cFlowItemState* state, cEdShot& e, SPAWNREQUEST& r) {
  if (r.nAngle != 0 || e.m_bAim)
    PlaceLineBAngled(r, e, shooter);
  else
    PlaceLineB(r, e, shooter);
  SpawnLine(shots, shooter, state, e, r);
}

void FormationSpread(cList<cShot>* shots, cChara* shooter, cFlowItemState* state, cEdShot& e, SPAWNREQUEST& r) {
  if (r.nAngle != 0 || e.m_bAim)
    PlaceSpreadAngled(r, e, shooter);
  else
    PlaceSpread(r, e, shooter);
  const int n = e.m_nCount;
  const double c = e.m_bAim ? TargetAngle(r.x0 + (r.w >> 1), r.y0 + (r.h >> 1), shooter, e, r)
                            : static_cast<double>(BaseAngle(r.nDirection));
  const double b = e.m_nFormParam[0];
  double a = c + r.nAngle - ((n & 1) ? b * (n >> 1) : b * ((n >> 1) - 0.5));
  r.x = r.x0;
  r.y = r.y0;
  for (int i = 0; i < n; ++i) {
    SetVelocityAt(r, a, r.dSpeed);
    SpawnCommandObject(shots, r, shooter, state, e);
    a += b;
  }
}

void FormationLightning(cList<cShot>* shots, cChara* shooter, cFlowItemState* state, cEdShot& e, SPAWNREQUEST& r) {
  cChara* reference = ReferenceChara(shooter, e);
  if (!reference) return;
  if (r.nAngle == 0)
    PlaceLightning(r, e, shooter, reference);
  else
    PlaceLightningAngled(r, e, shooter, reference);
  int x = r.x0, y = r.y0;
  for (int line = 0; line < e.m_nCount; ++line) {
    SPAWNREQUEST column = r;
    column.x = x;
    column.y = y;
    for (int c = 0; c < e.m_nFormParam[1]; ++c) {
      SpawnCommandObject(shots, column, shooter, state, e);
      column.x += column.nColumnDX;
      column.y += column.nColumnDY;
    }
    x += r.nLineDX;
    y += r.nLineDY;
  }
}

void FormationBurst(cList<cShot>* shots, cChara* shooter, cFlowItemState* state, cEdShot& e, SPAWNREQUEST& r) {
  PlaceCentre(r, e, shooter);
  const int n = e.m_nCount;
  double a = BaseAngle(r.nDirection) + r.nAngle;
  r.x = r.x0;
  r.y = r.y0;
  for (int i = 0; i < n; ++i) {
    SetVelocityAt(r, a, r.dSpeed);
    SpawnCommandObject(shots, r, shooter, state, e);
    a += 360.0 / n;
  }
}

void FormationSurround(cList<cShot>* shots, cChara* shooter, cFlowItemState* state, cEdShot& e, SPAWNREQUEST& r) {
  cChara* reference = ReferenceChara(shooter, e);
  if (!reference) return;
  const Place p = PlaceOf(reference);
  r.x0 = TruncToInt(p.L + (p.W >> 1) + p.sx - (r.w >> 1) + r.nOffsetX);
  r.y0 = TruncToInt(p.T + (p.H >> 1) + p.sy - (r.h >> 1) + r.nOffsetY);
  const double rho = e.m_nFormParam[0] * 16;
  const int n = e.m_nCount;
  double a = BaseAngle(r.nDirection) + r.nAngle;
  for (int i = 0; i < n; ++i) {
    r.x = TruncToInt(rho * det::Cos(a * kDegToRad) + 0.5) + r.x0;
    r.y = TruncToInt(rho * det::Sin(a * kDegToRad) + 0.5) + r.y0;
    SetVelocityAt(r, a, r.dSpeed);
    SpawnCommandObject(shots, r, shooter, state, e);
    a += 360.0 / n;
  }
}

// The direction code of the command for the shooter's facing. A mode
// outside the list (or an input direction that maps to none) fires to the
// front, so that a volley always has a place and a direction.
int CommandDirection(const cEdShot& e, cChara* shooter) {
  const bool right = shooter->m_nFacing == 1;
  int code = e.m_nDirMode;
  switch (e.m_nDirMode) {
    case 0: code = right ? 3 : 2; break;
    case 1: code = right ? 2 : 3; break;
    case 4: code = right ? 7 : 6; break;
    case 5: code = right ? 6 : 7; break;
    case 12: {
      const cFlowState* flow = g_lpPlayWorld->m_lpCurFlowState;
      code = MapDirectionMode(flow ? flow->m_nInputDir : 0, 1, shooter->m_nFacing, g_SceneManager.m_nTitleCmd);
      break;
    }
    default: break;
  }
  return IsDirectionCode(code) ? code : (right ? 3 : 2);
}

// The volley angle of repetition i: the command's angle (plus its step per
// repetition), mirrored for a shooter facing right, then spread at random.
int VolleyAngle(const cEdShot& e, cChara* shooter, int i) {
  int angle = e.m_nAngle + e.m_nAngleStep * i;
  if (e.m_bMirrorAngle && shooter->m_nFacing == 1) angle = 360 - angle;
  if (e.m_nSpread != 0) angle += RandRange(-e.m_nSpread, e.m_nSpread);
  return angle;
}

// One volley of a summon: repetition 0 at speed 1 and angle 0.
void SummonVolley(cChara* shooter, cFlowItemState* state, cEdShot& e, int size) {
  SPAWNREQUEST r;
  r.nClone = 0;
  r.dSpeed = 1.0;
  r.nAngle = 0;
  r.w = r.h = size;
  r.nOffsetX = e.CalcOffsetX(0, shooter->m_nFacing);
  r.nOffsetY = e.CalcOffsetY(0, shooter->m_nFacing);
  r.nDirection = CommandDirection(e, shooter);
  if (e.m_nFormation >= 0 && e.m_nFormation < kShotFormations && g_ShotFormations[e.m_nFormation])
    g_ShotFormations[e.m_nFormation](nullptr, shooter, state, e, r);
}

// An entry of the common or the stage palette exists.
template <class T>
bool InPalette(const cVector<T>& common, const cVector<T>& stage, const cEdShot& e) {
  const cVector<T>& list = e.m_nPalette == 0 ? common : stage;
  return e.m_nPaletteNo >= 0 && e.m_nPaletteNo < static_cast<int>(list.size());
}

}  // namespace

ShotFormation g_ShotFormations[kShotFormations] = {
    FormationLineA, FormationLineB, FormationSpread, FormationLightning, FormationBurst, FormationSurround, nullptr,
};

// --- the commands ----------------------------------------------------------------------------

void RunShotCommand(cList<cShot>& shots, cChara* shooter, cFlowItemState* itemState, cEdShot& edShot) {
  SPAWNREQUEST r;
  r.w = r.h = edShot.m_nScale * 16;
  r.nDirection = CommandDirection(edShot, shooter);
  // The computer charas' screen rectangles are brought up to date (the
  // hero's is kept by its own update).
  if (shooter->m_nOperator == 1) shooter->UpdateScreenRect();
  for (int slot : {static_cast<int>(edShot.m_nAimTarget), static_cast<int>(edShot.m_nShotTarget)}) {
    cChara* t = shooter->m_Targets[slot];
    if (t && t->m_nOperator == 1) t->UpdateScreenRect();
  }
  r.dSpeed = edShot.m_nSpeed * 0.1;
  r.nAngle = VolleyAngle(edShot, shooter, 0);
  r.nRange = edShot.m_nRange;
  r.nLife = edShot.m_nLife;
  for (int i = 0; i <= edShot.m_nClones; ++i) {
    r.nClone = static_cast<int16_t>(i);
    r.nOffsetX = edShot.CalcOffsetX(i, shooter->m_nFacing);
    r.nOffsetY = edShot.CalcOffsetY(i, shooter->m_nFacing);
    if (edShot.m_nFormation >= 0 && edShot.m_nFormation < kShotFormations && g_ShotFormations[edShot.m_nFormation])
      g_ShotFormations[edShot.m_nFormation](&shots, shooter, itemState, edShot, r);
    // The next repetition; its random spread is drawn even after the last.
    r.dSpeed += edShot.m_nSpeedStep * 0.1;
    r.nAngle = VolleyAngle(edShot, shooter, i + 1);
    r.nRange += edShot.m_nRangeStep;
    r.nLife += edShot.m_nLifeStep;
  }
}

void RunCharaSummonCommand(cChara* shooter, cFlowItemState* itemState, cEdShot& edShot) {
  shooter->UpdateScreenRect();
  if (!InPalette(g_CommonPalette.m_Charas, g_Stage.m_PaletteCharas, edShot)) return;
  const cCharaDef& def =
      (edShot.m_nPalette == 0 ? g_CommonPalette.m_Charas : g_Stage.m_PaletteCharas)[edShot.m_nPaletteNo];
  if (def.m_Operator != 1) return;
  SummonVolley(shooter, itemState, edShot, def.m_Giant * 32);
}

void RunItemSummonCommand(cChara* shooter, cFlowItemState* itemState, cEdShot& edShot) {
  shooter->UpdateScreenRect();
  if (!InPalette(g_CommonPalette.m_Items, g_Stage.m_PaletteItems, edShot)) return;
  const cItemDef& def =
      (edShot.m_nPalette == 0 ? g_CommonPalette.m_Items : g_Stage.m_PaletteItems)[edShot.m_nPaletteNo];
  SummonVolley(shooter, itemState, edShot, def.m_Size * 32);
}

void RunBlockSummonCommand(cChara* shooter, cFlowItemState* itemState, cEdShot& edShot) {
  shooter->UpdateScreenRect();
  if (!InPalette(g_CommonPalette.m_Blocks, g_Stage.m_PaletteBlocks, edShot)) return;
  if (edShot.m_nBlockMode == 2) g_lpPlayWorld->m_ToggledCells.clear();
  SummonVolley(shooter, itemState, edShot, 32);
}
