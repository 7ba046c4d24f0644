/*
 * Holds what stage objects share: a body in fractional stage pixels, the map tiles it covers, and
 * the screen rectangle of its graphic. StepX and StepY limit the speed, move the left or top edge
 * and pass to ClampStageX or ClampStageY, which hold the body inside the chosen bounds and work
 * out the far edge and the tiles again. The screen rectangle does not follow by itself:
 * UpdateScreenRect or UpdateViewRect must run after a move or a scroll before the screen centre is
 * read. Current sizes are the base sizes times the scale, so Setup has to come before SetScale.
 */
#include "world/game_object.h"

#include <cmath>

#include "foundation/int32_math.h"
#include "records/stage/stage.h"
#include "records/stage_records.h"
#include "world/play_world.h"

namespace {

// Both axes are looked up through g_lpPlayWorld at each call, so a world must exist before an
// object is clamped, rescaled or tested against the screen.
const cScrollAxis& AxisX() { return g_lpPlayWorld->m_ScrollX; }
const cScrollAxis& AxisY() { return g_lpPlayWorld->m_ScrollY; }

// Pixels of the block map's margin along an axis (320).
int MarginPixels(const cScrollAxis& axis) { return axis.m_nMargin * kBlockSize; }

}  // namespace

cGameObject::cGameObject() = default;
cGameObject::cGameObject(const cGameObject& other) = default;
cGameObject& cGameObject::operator=(const cGameObject& other) = default;
cGameObject::~cGameObject() = default;

// --- the root's versions of the overridable calls -----------------------------

void cGameObject::CopyBase(const cGameObject& other) { cGameObject::operator=(other); }

void cGameObject::SetScale(int newScale, int oldScale, int flag) {
  // Every size is taken from its base value, so repeated changes do not build up: base width 32 at
  // scale 3 is 96, and back at scale 1 it is 32 again.
  if (newScale == oldScale) return;
  // Sizes from a stage file are not bounded: they multiply as the game's
  // 32-bit numbers do.
  m_nWidth = WrapMul32(newScale, m_nBaseWidth);
  m_nHeight = WrapMul32(newScale, m_nBaseHeight);
  m_nFrameX = WrapMul32(newScale, m_nBaseFrameX);
  m_nFrameY = WrapMul32(newScale, m_nBaseFrameY);
  m_nFrameW = WrapMul32(newScale, m_nBaseFrameW);
  m_nFrameH = WrapMul32(newScale, m_nBaseFrameH);
  m_nScale = newScale;
  // The new sizes must be in place by now, because the shift ends in ClampStageX, which works out
  // the right edge from m_nWidth.
  ShiftForScale(newScale, oldScale, flag);
  AdjustScalePosition(newScale, oldScale, flag);
  ScaleHitBoxes(newScale);
}

// The root has no hit rectangles of its own and places y by nothing; the
// move-to-centre operations belong to the charas.
void cGameObject::ScaleHitBoxes(int) {}
void cGameObject::AdjustScalePosition(int, int, int) {}
void cGameObject::OnMoveX() {}
void cGameObject::OnMoveY() {}
void cGameObject::MoveCenterTo(int, int) {}
void cGameObject::ArriveAt(int, int, cFlowItemState&) {}
void cGameObject::MoveCenterXTo(int) {}
void cGameObject::ArriveAtX(int, cFlowItemState&) {}
void cGameObject::MoveCenterYTo(int) {}
void cGameObject::ArriveAtY(int, cFlowItemState&) {}

// --- set-up ---------------------------------------------------------------------

void cGameObject::Setup(int serial, int op, int playerNo, int group, int graphic, const ANIMSRCSTEP* const* animTable,
                        int animNo, int frameX, int frameY, int width, int height, int frameW, int frameH, int facing,
                        int moveMode, int spawnNo) {
  // The body's position is not touched here; the caller places the object separately.
  m_nSerial = serial;
  m_nOperator = op;
  m_nPlayerNo = playerNo;
  m_nGroup = group;
  m_nGraphic = graphic;
  m_nFacing = facing;
  // Base and current values start out equal, which is what scale 1 means; SetScale later changes
  // the current ones only.
  m_nFrameX = m_nBaseFrameX = frameX;
  m_nFrameY = m_nBaseFrameY = frameY;
  m_nWidth = m_nBaseWidth = width;
  m_nHeight = m_nBaseHeight = height;
  m_nFrameW = m_nBaseFrameW = frameW;
  m_nFrameH = m_nBaseFrameH = frameH;
  m_nScale = 1;
  m_dVX = m_dVY = 0;
  m_dInertiaX = m_dInertiaY = 0;
  m_bPresent = 0;
  m_bOnScreen = 0;
  m_bAppearLatch = 0;
  m_nLifetime = kNoLifetime;
  // Without a table the animation stays as it was.
  if (animTable) {
    m_Anime.Create(animTable);
    m_Anime.Set(animNo, 1);
  }
  m_nSpawnNo = static_cast<int16_t>(spawnNo);
  SetMoveMode(moveMode);
}

// Sets flight and block contact together; a mode outside the list leaves both unchanged.
void cGameObject::SetMoveMode(int mode) {
  switch (mode) {
    case MOVEMODE_WALK:
      m_bFlying = 0;
      m_nBlockContact = 1;
      break;
    case MOVEMODE_FLY_PASS:
      m_bFlying = 1;
      m_nBlockContact = 0;
      break;
    case MOVEMODE_FLY_STOP:
      m_bFlying = 1;
      m_nBlockContact = 1;
      break;
    case MOVEMODE_FLY_DIE:
      m_bFlying = 1;
      m_nBlockContact = 2;
      break;
    default: break;
  }
}

// Takes over the look of another object only: body, motion and scale remain this object's own.
void cGameObject::CopyFrameBlock(const cGameObject& other) {
  m_nGraphic = other.m_nGraphic;
  m_Anime = other.m_Anime;
  CopyRects(other);
}

void cGameObject::CopyRects(const cGameObject& other) {
  for (int i = 0; i < 4; ++i) m_rcScreen[i] = other.m_rcScreen[i];
  // The base values come along with the current ones, so a later change of scale multiplies the
  // copied frame and not the old one.
  m_nFrameX = other.m_nFrameX;
  m_nFrameY = other.m_nFrameY;
  m_nFrameW = other.m_nFrameW;
  m_nFrameH = other.m_nFrameH;
  m_nBaseFrameX = other.m_nBaseFrameX;
  m_nBaseFrameY = other.m_nBaseFrameY;
  m_nBaseFrameW = other.m_nBaseFrameW;
  m_nBaseFrameH = other.m_nBaseFrameH;
}

// --- position and motion ----------------------------------------------------------

void cGameObject::UpdateBodyExtents() {
  // Edges are inclusive: left 64 and width 32 give right 95, so the body covers tile column 2
  // alone, while width 33 reaches 96 and column 3.
  m_rcBody.right = m_rcBody.left + m_nWidth - 1;
  m_rcBody.bottom = m_rcBody.top + m_nHeight - 1;
  m_rcTile.left = TruncToInt(m_rcBody.left) >> 5;
  m_rcTile.top = TruncToInt(m_rcBody.top) >> 5;
  m_rcTile.right = TruncToInt(m_rcBody.right) >> 5;
  m_rcTile.bottom = TruncToInt(m_rcBody.bottom) >> 5;
}

// Holds the body horizontally by the mode's bounds and returns where it stands. The upper bounds
// are exclusive: with a maximum of 640 and width 32, the last left edge that fits a whole pixel is
// 608, whose right edge is 639.
int cGameObject::ClampStageX(int mode) {
  const cScrollAxis& ax = AxisX();
  double& x = m_rcBody.left;
  const int w = m_nWidth;
  const int stageMin = ax.StageMin(), stageMax = ax.StageMax();
  int code = CLAMPX_INSIDE;
  auto outsideScroll = [&] { return x < ax.m_nMin || x + w - 1 >= ax.m_nMax; };
  switch (mode) {
    case CLAMPMODE_SCROLL:
      // A body moved back in this mode still returns CLAMPX_INSIDE, so the caller cannot tell from
      // the code that it was held.
      if (x < ax.m_nMin)
        x = ax.m_nMin;
      else if (x + w - 1 >= ax.m_nMax)
        x = ax.m_nMax - w;
      break;
    case CLAMPMODE_STAGE:
      if (x < stageMin)
        x = stageMin;
      else if (x + w - 1 >= stageMax)
        x = stageMax - w;
      else if (outsideScroll())
        code = CLAMPX_OUT_OF_SCROLL;
      break;
    case CLAMPMODE_OUTER:
      // The widest bounds are tested first, so the code names the farthest one crossed. Only the
      // map's own limits move the body; leaving the stage or the scroll range is just reported.
      if (x < 0) {
        x = 0;
        code = CLAMPX_HELD_AT_LIMIT;
      } else if (x + w - 1 >= ax.m_nPixelExtent) {
        x = ax.m_nPixelExtent - w;
        code = CLAMPX_HELD_AT_LIMIT;
      } else if (x < stageMin || x + w - 1 >= stageMax) {
        code = CLAMPX_OUT_OF_STAGE;
      } else if (outsideScroll()) {
        code = CLAMPX_OUT_OF_SCROLL;
      }
      break;
    default: break;
  }
  // Runs for every mode, even an unknown one. OnMoveX sees the new left and right edges, but still
  // the tile columns of the previous place.
  m_rcBody.right = x + w - 1;
  OnMoveX();
  m_rcTile.left = TruncToInt(x) >> 5;
  m_rcTile.right = TruncToInt(m_rcBody.right) >> 5;
  return code;
}

// Works as ClampStageX does, except that the codes also tell which side was crossed.
int cGameObject::ClampStageY(int mode) {
  const cScrollAxis& ax = AxisY();
  double& y = m_rcBody.top;
  const int h = m_nHeight;
  const int stageMin = ax.StageMin(), stageMax = ax.StageMax();
  int code = CLAMPY_INSIDE;
  switch (mode) {
    case CLAMPMODE_SCROLL:
      if (y < ax.m_nMin)
        y = ax.m_nMin;
      else if (y + h - 1 >= ax.m_nMax)
        y = ax.m_nMax - h;
      break;
    case CLAMPMODE_STAGE:
      if (y < stageMin)
        y = stageMin;
      else if (y + h - 1 >= stageMax)
        y = stageMax - h;
      else if (y < ax.m_nMin)
        code = CLAMPY_ABOVE_SCROLL;
      else if (y + h - 1 >= ax.m_nMax)
        code = CLAMPY_BELOW_SCROLL;
      break;
    case CLAMPMODE_OUTER:
      // An object as tall as the margin or taller is never held at the
      // top or bottom limit.
      if (y < 0) {
        // With the margin of 320, a body 319 high at -5 is put back to 0; one 320 high stays at -5
        // and the code remains CLAMPY_INSIDE, as the later tests are skipped.
        if (h < MarginPixels(ax)) {
          y = 0;
          code = CLAMPY_HELD_AT_TOP;
        }
      } else if (y + h - 1 >= ax.m_nPixelExtent) {
        if (h < MarginPixels(ax)) {
          y = ax.m_nPixelExtent - h;
          code = CLAMPY_HELD_AT_BOTTOM;
        }
      } else if (y < stageMin) {
        code = CLAMPY_ABOVE_STAGE;
      } else if (y + h - 1 >= stageMax) {
        code = CLAMPY_BELOW_STAGE;
      } else if (y < ax.m_nMin) {
        code = CLAMPY_ABOVE_SCROLL;
      } else if (y + h - 1 >= ax.m_nMax) {
        code = CLAMPY_BELOW_SCROLL;
      }
      break;
    default: break;
  }
  m_rcBody.bottom = y + h - 1;
  OnMoveY();
  m_rcTile.top = TruncToInt(y) >> 5;
  m_rcTile.bottom = TruncToInt(m_rcBody.bottom) >> 5;
  return code;
}

namespace {
double LimitSpeed(double v) {
  const double limit = g_Stage.m_dSpeedLimitPerUpdate;
  if (v > limit) return limit;
  if (v < -limit) return -limit;
  return v;
}
}  // namespace

int cGameObject::StepX(int mode) {
  // The limited speed is stored back, so any excess is lost for later steps too. Being held by the
  // clamp does not stop the velocity here.
  m_dVX = LimitSpeed(m_dVX);
  m_rcBody.left += m_dVX;
  return ClampStageX(mode);
}

int cGameObject::StepY(int mode) {
  m_dVY = LimitSpeed(m_dVY);
  m_rcBody.top += m_dVY;
  return ClampStageY(mode);
}

void cGameObject::ApplyGravity() {
  // Changes the velocity only; the fall and its speed limit come with the next StepY.
  if (!m_bFlying) m_dVY += g_Stage.m_dGravityPerUpdate;
}

void cGameObject::ApplyFriction(double& v, int enabled) {
  if (enabled) MoveToward0(v, m_dFriction);
}

// Turns a strength and a direction into starting velocities. The strength is shared out by the sum
// of the absolute parts, not by the vector's length: strength 7 along (1, 3) gives 1.75 and 5.25.
// Strength 0 leaves both velocities alone, while a direction of zero clears them.
void cGameObject::KnockbackVelocity(double& vx, double& vy, int strength, double dirX, double dirY) {
  if (strength == 0) return;
  const double s = std::fabs(dirX) + std::fabs(dirY);
  if (s == 0) {
    vx = vy = 0;
    return;
  }
  const double n = g_Stage.m_dUpdatesPerFrame;
  // The starting speed that, losing 1/N per sub-step, carries the chara
  // about 16 x |k| pixels.
  auto component = [n](double k) {
    if (k == 0) return 0.0;
    // Solves v(nv + 1) / 2 = 16k, the sum of a speed that falls by 1/n each step. For n = 1 and k
    // = 1.75 the root is 15 and v is 7: 7 + 6 + ... + 1 = 28 = 16 x 1.75.
    const double v = (std::sqrt(1 + 128 * n * std::fabs(k)) - 1) / (2 * n);
    return k < 0 ? -v : v;
  };
  vx = component(strength * dirX / s);
  vy = component(strength * dirY / s);
}

void cGameObject::CentreXForScale(int newScale, int oldScale) {
  // Half of the growth goes to the left, so the middle stays put: base width 32 from scale 1 to 3
  // moves the left edge by 32 while the width grows by 64. The right edge and tiles are stale
  // until the clamp.
  m_rcBody.left -= WrapMul32(WrapSub32(newScale, oldScale), m_nBaseWidth >> 1);
}

void cGameObject::ShiftForScale(int newScale, int oldScale, int) {
  CentreXForScale(newScale, oldScale);
  ClampStageX(CLAMPMODE_OUTER);
}

// --- screen -----------------------------------------------------------------------

void cGameObject::UpdateScreenRect() {
  const cScrollAxis& ax = AxisX();
  const cScrollAxis& ay = AxisY();
  const double x = m_rcBody.left, y = m_rcBody.top;
  const double sx = ax.m_dPos, sy = ay.m_dPos;
  int left, top;
  // The branches differ in when fractions are dropped, which can shift the graphic by a pixel.
  // With x 10.5, scroll 20 and no frame offset, a walker gets -9.5 and so -9, a flyer on a still
  // axis 10 - 20 = -10.
  if (!m_bFlying) {
    left = TruncToInt(x - m_nFrameX - TruncToInt(sx));
  } else if (!ax.IsScrolling()) {
    left = WrapSub32(WrapSub32(TruncToInt(x), TruncToInt(sx)), m_nFrameX);
  } else if (m_bScrollSync) {
    // Subtracting before truncating keeps an object that moves with the scroll steady: 100.5 -
    // 20.2 and 101.0 - 20.7 both give 80, where truncating first would give 80, then 81.
    left = WrapSub32(TruncToInt(x - sx), m_nFrameX);
  } else {
    left = TruncToInt(x - m_nFrameX - TruncToInt(sx));
  }
  if (!m_bFlying) {
    top = TruncToInt(y - m_nFrameY - TruncToInt(sy));
  } else if (!ay.IsScrolling()) {
    top = WrapSub32(WrapSub32(TruncToInt(y), TruncToInt(sy)), m_nFrameY);
  } else {
    // The fraction is dropped before one is added: y 100 against a scroll of 20.3 gives 79.7, then
    // 79, then 80. m_bScrollSync plays no part on this axis.
    top = WrapAdd32(WrapSub32(TruncToInt(y - sy), m_nFrameY), 1);
  }
  SetScreenPlace(left, top);
}

void cGameObject::UpdateViewRect() {
  // Fills the same rectangle as UpdateScreenRect, so the later call wins; here each axis chooses
  // by its auto-scroll flag alone, whether the object flies or not.
  const cScrollAxis& ax = AxisX();
  const cScrollAxis& ay = AxisY();
  const double x = m_rcBody.left, y = m_rcBody.top;
  // A place on the stage, the scroll and the frame offset are each the
  // game's 32-bit numbers: their difference wraps as theirs does.
  const int left = ax.m_bAutoScroll ? WrapSub32(WrapSub32(TruncToInt(x), TruncToInt(ax.m_dPos)), m_nFrameX)
                                    : TruncToInt(x - ax.m_dPos - m_nFrameX);
  const int top = ay.m_bAutoScroll ? WrapSub32(WrapSub32(TruncToInt(y), TruncToInt(ay.m_dPos)), m_nFrameY)
                                   : TruncToInt(y - ay.m_dPos - m_nFrameY);
  SetScreenPlace(left, top);
}

void cGameObject::SetScreenPlace(int left, int top) {
  m_rcScreen[0] = left;
  m_rcScreen[1] = top;
  m_rcScreen[2] = FarEdge(left, m_nFrameW);
  m_rcScreen[3] = FarEdge(top, m_nFrameH);
}

// Reads the stored rectangle, so it is only as fresh as the last screen update; an odd frame size
// rounds its half down.
int cGameObject::ScreenCentreX() const { return WrapAdd32(m_rcScreen[0], m_nFrameW >> 1); }
int cGameObject::ScreenCentreY() const { return WrapAdd32(m_rcScreen[1], m_nFrameH >> 1); }

int cGameObject::IsOnScreen() const { return IsOnScreenAxes(0, 0); }

int cGameObject::IsOnScreenAxes(int ignoreX, int ignoreY) const {
  const double sx = AxisX().m_dPos, sy = AxisY().m_dPos;
  // Tests the body and not the graphic, so no screen update is needed first. Touching the first
  // pixel column counts as on screen; starting at the scroll position plus kScreenWidth does not.
  if (!ignoreX && !(m_rcBody.right >= sx && sx + kScreenWidth > m_rcBody.left)) return 0;
  if (!ignoreY && !(m_rcBody.bottom >= sy && sy + kScreenHeight > m_rcBody.top)) return 0;
  return 1;
}

int cGameObject::IsInsideStage(int whole) const {
  const cScrollAxis& ax = AxisX();
  const cScrollAxis& ay = AxisY();
  if (whole) {
    // The whole map includes its margins; the other test uses the stage's own, narrower bounds.
    // Either way the entire body must fit.
    return m_rcBody.left >= 0 && m_rcBody.right < ax.m_nPixelExtent && m_rcBody.top >= 0 &&
           m_rcBody.bottom < ay.m_nPixelExtent;
  }
  return m_rcBody.left >= ax.StageMin() && m_rcBody.right < ax.StageMax() && m_rcBody.top >= ay.StageMin() &&
         m_rcBody.bottom < ay.StageMax();
}

int cGameObject::OffScreenBy(const cIntRecord8& rule) const {
  // Relies on the stored flag, which must be current; the position is not compared with the screen
  // when it is set.
  if (m_bOnScreen) return 0;
  const cScrollAxis& ax = AxisX();
  const cScrollAxis& ay = AxisY();
  const double sx = ax.m_dPos, sy = ay.m_dPos;
  const DRect& b = m_rcBody;
  // {left on, right on, top on, bottom on, left, right, top, bottom margin in blocks}
  // The margins are the stage's numbers: in pixels they wrap at 32 bits.
  auto pixels = [](int blocks) { return WrapMul32(blocks, kBlockSize); };
  // Each side counts only if switched on. With a scroll of 100 and a left margin of 2 blocks the
  // line is at 36, and a body whose right edge is 36 or less is off.
  if (rule.m_nValue0 && TruncToInt(sx - pixels(rule.m_nValue4)) >= b.right) return 1;
  if (rule.m_nValue1 && TruncToInt(sx + pixels(rule.m_nValue5) + kScreenWidth) <= b.left) return 1;
  if (rule.m_nValue3 && TruncToInt(pixels(rule.m_nValue7) + sy + kScreenHeight) <= b.top) return 1;
  if (rule.m_nValue2 && TruncToInt(sy - pixels(rule.m_nValue6)) >= b.bottom) return 1;
  // Applies whatever the switches say. A body held at the map's limit by CLAMPMODE_OUTER counts as
  // off, since its left edge is 0 or its right edge the extent minus 1.
  if (b.left <= 0 || b.right >= ax.m_nPixelExtent - 1) return 1;
  if (b.top <= 0 || b.bottom >= ay.m_nPixelExtent - 1) return 1;
  return 0;
}

// --- block map ------------------------------------------------------------------------

int cGameObject::CornerInBlock() {
  cPlayWorld& world = *g_lpPlayWorld;
  // Uses the stored tiles, so a clamp or UpdateBodyExtents must follow any move first. Only the
  // corner cells are looked at: for a body three tiles high, a block beside its middle row is not
  // noticed.
  const int corners[4][2] = {{m_rcTile.left, m_rcTile.top},
                             {m_rcTile.left, m_rcTile.bottom},
                             {m_rcTile.right, m_rcTile.top},
                             {m_rcTile.right, m_rcTile.bottom}};
  for (const auto& c : corners) {
    if (world.CellHit(world.CellIndex(c[0], c[1]), m_nGroup) != 0) return 1;
  }
  return 0;
}
