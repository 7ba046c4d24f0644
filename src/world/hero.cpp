#include "world/hero.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/app.h"
#include "foundation/int32_math.h"
#include "world/flow_state.h"
#include "records/flow_vocab.h"
#include "foundation/cursor.h"
#include "records/stage/stage.h"
#include "world/aiming.h"
#include "world/chara.h"
#include "world/play_world.h"
#include "world/world_options.h"

// The player's hero. Like every chara it acts through its flows; what it
// adds is the set-up from the stage's hero settings, a third hit rectangle
// for items, the view that follows it, its own motion with carried velocity
// and floor effects, the jump whose height the player controls by holding
// the key, the flying modes, the items it touches and the hit-box display.

namespace {

constexpr int kCell = 32;  // the hero's graphic cell
constexpr int kScaleSettleUpdates = 2;
// The jump off a block chara with the jump-while-jumping rule: 1.02 held
// in single precision (1.02f widened to double).
constexpr double kBlockCharaJumpBoost = 1.0199999809265137;
// The short hop: a jump key released before the full jump keeps this much
// of the rising speed.
constexpr double kShortHopFactor = 0.3;
constexpr int kFloorSpeed = FLOORKIND_SPEED;

int Param(const cFlowItem* command, int i) {
  if (!command || i >= static_cast<int>(command->m_vParam.size())) return 0;
  return command->m_vParam[i];
}

// The hit-box display settings of the stage: a style (entries 0-3) and a
// colour (entries 4-7) for each box type.
int BoxStyle(int type) { return g_Stage.m_HeroPartParams[type & 3]; }
int BoxColour(int type) { return g_Stage.m_HeroPartParams[4 + (type & 3)]; }

void LimitView(cScrollAxis& axis, double pos) {
  // Limited to [minimum, maximum - view]; a stage narrower than the view
  // keeps the view at its minimum.
  if (pos > axis.m_nMax - axis.m_nView) pos = axis.m_nMax - axis.m_nView;
  if (pos < axis.m_nMin) pos = axis.m_nMin;
  axis.m_dPos = pos;
}

}  // namespace

// --- set-up --------------------------------------------------------------------------------

void cHero::Setup(const cCharaDef& def, int serial, double x, double y) {
  Reset(&def, x, y, 0);
  if (m_Def.m_Giant == 0) m_Def.m_Giant = 1;
  int offX, offY, w, h;
  BodyBoxSize(offX, offY, w, h);
  cGameObject::Setup(serial, m_Def.m_Operator, m_Def.m_OperatorOption, m_Def.m_Faction, m_Def.m_GraphicNumber, nullptr,
                     0, offX, offY, w, h, kCell, kCell, 1, MOVEMODE_WALK, 0);
  m_lpInput = &g_Input[m_nPlayerNo];
  SetFlying(m_Def.m_MoveMode, 0, 0, 0);
  SetScale(m_Def.m_Giant, 1, 1);

  m_nFacing = m_Def.m_Facing;
  m_nPrevFacing = m_nFacing;
  m_bModeHold = m_bModeHoldRestore = 0;
  m_bJumpBlocked = 0;
  m_dFloorBrake = 4.0 / g_Stage.m_dUpdatesPerFrame;
  m_nFloorMode = 0;
  m_dFloorAmount = 0;
  m_nFloorTimer = 0;
  m_bNoJumpFloor = 0;
  m_nFloorJumpTime = 0;
  m_bJumpReady = 1;
  m_bJumpedThisUpdate = 0;
  m_bIgnoreDirKeys = m_bIgnoreButtons = 0;
  m_nHeroFrameCount = 0;
  m_QueuedItemCmds.clear();
  BuildHitBoxes();
  m_TouchingItems.clear();
  InstallFlows(this, m_Def.m_Flows, 0, 0);
}

void cHero::BodyBoxSize(int& offX, int& offY, int& w, int& h) {
  const bool flying = m_Def.m_MoveMode != MOVEMODE_WALK;
  w = flying ? g_Stage.m_nHeroBodyFlyW : g_Stage.m_nHeroBodyW;
  h = flying ? g_Stage.m_nHeroBodyFlyH : g_Stage.m_nHeroBodyH;
  const int bottom = flying ? g_Stage.m_bHeroBodyFlyBottom : g_Stage.m_bHeroBodyBottom;
  // The stage's sizes are 32-bit numbers: the offsets wrap as theirs do.
  offX = WrapSub32(kCell, w) >> 1;
  offY = bottom ? WrapSub32(kCell, h) : WrapSub32(kCell, h) >> 1;
}

void cHero::SetFlying(int mode, int scale, int holdPos, int restorePos) {
  const int wasFlying = m_bFlying;
  const int oldMode = m_Def.m_MoveMode;
  m_Def.m_MoveMode = static_cast<int8_t>(mode);
  SetMoveMode(mode);
  if (holdPos) {
    m_bModeHold = 1;
    m_ModeHoldPos = m_rcBody;
  }
  if (mode != oldMode) {
    m_nScaleSettle = kScaleSettleUpdates;
    if (restorePos) m_bModeHoldRestore = 1;
  }
  if (wasFlying && !m_bFlying) m_dVX = m_dVY = m_dInertiaX = m_dInertiaY = 0;
  if (m_bFlying && !g_WorldOptions.bFlyKeepsGround) {
    m_bInAir = 1;
    m_bFloorContact = g_Stage.m_nUpdatesPer8Frames;
  }

  // The body box of the new posture.
  const int k = scale ? m_nScale : 1;
  int offX, offY, w, h;
  BodyBoxSize(offX, offY, w, h);
  m_nBaseFrameX = offX;
  m_nBaseFrameY = offY;
  m_nBaseWidth = w;
  m_nBaseHeight = h;
  m_nBaseFrameW = m_nBaseFrameH = kCell;
  m_nFrameX = WrapMul32(k, offX);
  m_nFrameY = WrapMul32(k, offY);
  m_nWidth = WrapMul32(k, w);
  m_nHeight = WrapMul32(k, h);
  m_nFrameW = m_nFrameH = WrapMul32(k, kCell);
  UpdateBodyExtents();

  // The body-hit rectangle by the definition's hit-area kind (at scale 1;
  // scaled below with the others).
  m_nFrameX = offX;
  m_nFrameY = offY;
  const cStageData& stage = g_Stage;
  SetBodyBoxOfKind(m_Def.m_BodyBox, {{stage.m_bHeroSizeBottom, stage.m_nHeroSizeW, stage.m_nHeroSizeH},
                                     {stage.m_bHeroSizeFlyBottom, stage.m_nHeroSizeFlyW, stage.m_nHeroSizeFlyH},
                                     {0, stage.m_nHeroSmallW, stage.m_nHeroSmallH},
                                     {0, stage.m_nShotW, stage.m_nShotH},
                                     {0, kCell, kCell}});
  m_nFrameX = WrapMul32(k, offX);
  m_nFrameY = WrapMul32(k, offY);
  // The shot and item rectangles are centred on the cell.
  auto centred = [&](cHitRect& r, int rw, int rh) {
    r.Set(WrapSub32(kCell / 2 - rw / 2, offX), WrapSub32(kCell / 2 - rh / 2, offY), rw, rh);
  };
  centred(m_ShotRect, g_Stage.m_nHeroShotHitW, g_Stage.m_nHeroShotHitH);
  centred(m_ItemRect, g_Stage.m_nItemW, g_Stage.m_nItemH);
  if (scale) {
    m_BodyRect.Scale(k);
    m_ShotRect.Scale(k);
    m_ItemRect.Scale(k);
  }
  OnMoveX();
  OnMoveY();
  BuildHitBoxes();
}

int cHero::HoldModeChangePosition() {
  if (m_nScaleSettle <= 0) return 0;
  if (m_bModeHold && m_bModeHoldRestore) {
    m_rcBody = m_ModeHoldPos;
    m_bModeHoldRestore = 0;
  }
  return 1;
}

void cHero::BuildHitBoxes() {
  // Carried over so that a rebuild does not restart the colour cycle.
  const int cycle = m_HitBoxes.empty() ? 0 : m_HitBoxes[0].nCycle;
  m_HitBoxes.clear();
  auto add = [&](int type, int x, int y, int w, int h) {
    m_HitBoxes.push_back(HITBOX{type, BoxStyle(type), BoxColour(type), x, y, w, h, cycle});
  };
  add(0, m_nFrameX, m_nFrameY, m_nWidth, m_nHeight);
  add(2, m_ItemRect.nOffsetX, m_ItemRect.nOffsetY, m_ItemRect.nWidth, m_ItemRect.nHeight);
  add(1, m_BodyRect.nOffsetX, m_BodyRect.nOffsetY, m_BodyRect.nWidth, m_BodyRect.nHeight);
  add(3, m_ShotRect.nOffsetX, m_ShotRect.nOffsetY, m_ShotRect.nWidth, m_ShotRect.nHeight);
  // Largest first, so that the smaller boxes stay visible over it.
  std::stable_sort(m_HitBoxes.begin(), m_HitBoxes.end(), [](const HITBOX& a, const HITBOX& b) {
    return static_cast<int64_t>(a.nWidth) * a.nHeight > static_cast<int64_t>(b.nWidth) * b.nHeight;
  });
}

// --- overrides ------------------------------------------------------------------------------

void cHero::ScaleHitBoxes(int scale) {
  m_BodyRect.Scale(scale);
  m_ShotRect.Scale(scale);
  m_ItemRect.Scale(scale);
  ClampX();
  ClampY();
}

void cHero::OnMoveX() {
  const int x = TruncToInt(m_rcBody.left);
  for (cHitRect* r : {&m_BodyRect, &m_ShotRect, &m_ItemRect}) r->PlaceX(x);
}

void cHero::OnMoveY() {
  const int y = TruncToInt(m_rcBody.top);
  for (cHitRect* r : {&m_BodyRect, &m_ShotRect, &m_ItemRect}) r->PlaceY(y);
}

void cHero::CopyFrom(const cChara& other) {
  cChara::CopyFrom(other);
  const cHero* hero = dynamic_cast<const cHero*>(&other);
  if (!hero || hero == this) return;
  m_bJumpReady = hero->m_bJumpReady;
  m_dFloorBrake = hero->m_dFloorBrake;
  m_bJumpedThisUpdate = hero->m_bJumpedThisUpdate;
  m_bIgnoreDirKeys = hero->m_bIgnoreDirKeys;
  m_bIgnoreButtons = hero->m_bIgnoreButtons;
  m_nPrevFacing = hero->m_nPrevFacing;
  m_bModeHold = hero->m_bModeHold;
  m_ModeHoldPos = hero->m_ModeHoldPos;
  m_bModeHoldRestore = hero->m_bModeHoldRestore;
  m_TouchingItems = hero->m_TouchingItems;
  m_nHeroFrameCount = hero->m_nHeroFrameCount;
  m_ItemRect = hero->m_ItemRect;
  m_HitBoxes = hero->m_HitBoxes;
  m_QueuedItemCmds = hero->m_QueuedItemCmds;
  m_Arranges = hero->m_Arranges;
  m_lpInput = hero->m_lpInput;
  m_lpVision = hero->m_lpVision;
}

int cHero::ClampX() {
  cScrollAxis& axis = g_lpPlayWorld->m_ScrollX;
  // The view follows the hero unless the stage scrolls by itself.
  if (!axis.m_bAutoScroll) LimitView(axis, m_rcBody.left - (kScreenWidth / 2 - (m_nWidth >> 1)));
  return ClampStageX(m_bFlying ? CLAMPMODE_SCROLL : CLAMPMODE_STAGE);
}

int cHero::ClampY() {
  cScrollAxis& axis = g_lpPlayWorld->m_ScrollY;
  if (!axis.m_bAutoScroll) LimitView(axis, m_rcBody.top - (kScreenHeight / 2 - (m_nHeight >> 1)));
  return ClampStageY(m_bFlying ? CLAMPMODE_SCROLL : CLAMPMODE_STAGE);
}

void cHero::UpdateScreenRect() { UpdateViewRect(); }

int cHero::MoveX() {
  if (m_dKnockbackVX != 0) {
    m_dVX = m_dKnockbackVX;
  } else if (m_dInertiaX != 0) {
    ApplyFriction(m_dInertiaX, m_bFrictionX);
    if (m_nFloorMode == kFloorSpeed && m_nFloorTimer > 0) {
      // A speed floor brakes (factor below 1) or drives (above 1) the
      // carried velocity; friction may just have brought it to 0.
      const double d = PerSecond(m_dFloorBrake) * (m_dFloorAmount - 1);
      double& c = m_dInertiaX;
      if (c > 0) {
        c += d;
        if (c < 0) c = 0;
      } else {
        c -= d;
        if (c > 0) c = 0;
      }
    }
    m_dVX += m_dInertiaX;
  }
  StepX(CLAMPMODE_OUTER);
  ClampX();
  return 0;
}

int cHero::MoveY() {
  ApplyKnockbackY();
  if (m_dKnockbackVY == 0 && m_bFlying) {
    ApplyFriction(m_dInertiaY, m_bFrictionY);
    m_dVY += m_dInertiaY;
  }
  int code = StepY(m_bFlying ? CLAMPMODE_SCROLL : CLAMPMODE_OUTER);
  ClampY();
  if (!m_bFlying && (code == CLAMPY_BELOW_STAGE || code == CLAMPY_HELD_AT_BOTTOM)) code = CLAMPY_FELL_OUT;
  return code;
}

// --- flows -------------------------------------------------------------------------------------------

int cHero::RunFlows(int deathOnly) {
  cPlayWorld& world = *g_lpPlayWorld;
  BeginFlowRun(1);
  m_bIgnoreDirKeys = m_bIgnoreButtons = 0;
  m_bJumpedThisUpdate = 0;
  if (m_nScaleSettle > 0 && --m_nScaleSettle == 0) m_bModeHoldRestore = 0;

  if (StepFlowStates(deathOnly, 0)) return 1;

  world.m_lpCurChara = nullptr;
  world.m_lpCurFlowState = nullptr;
  world.m_lpCurItemState = nullptr;
  // Flow changes that items asked for while the flows ran.
  cFlowItems queued;
  queued.swap(m_QueuedItemCmds);
  for (cFlowItem& command : queued) RunFlowChangeCommand(this, &command, 1);
  FinishFlowRemovals();
  ++m_nHeroFrameCount;
  ApplyBasicAnimeRequest();
  if (!m_bJumpedThisUpdate) {
    // No jump command ran: the key counts as released.
    m_nFloorJumpTime = 0;
    m_bJumpReady = 1;
    m_bJumpBlocked = 0;
  }
  return m_nHP <= 0 ? 1 : 0;
}

void cHero::Jump(cFlowItemState& state) {
  if (m_bFlying || m_bJumpedThisUpdate) return;
  const cFlowItem* command = state.m_lpItem;
  const int n = g_Stage.m_nUpdatesPerFrame;
  const double nd = g_Stage.m_dUpdatesPerFrame;
  const int mode = Param(command, 0);
  const cFlowState* flow = g_lpPlayWorld->m_lpCurFlowState;
  const bool hasKeyCond = flow && !flow->m_KeyConds.empty() && flow->m_KeyConds.back();

  // The key.
  bool held = true;
  if (mode != 0) {
    held = !hasKeyCond || (m_lpInput && IsKeyCondHeld(*m_lpInput, *flow->m_KeyConds.back()));
    if (mode == 2) {
      // The height grows with the running speed between s3 and s1.
      const double s1 = Param(command, 1) / (10 * nd);
      const double s3 = Param(command, 3) / (10 * nd);
      const int h2 = Param(command, 2), h4 = Param(command, 4);
      const double v = std::fabs(m_dInertiaX);
      int height;
      if (v >= s1)
        height = h2;
      else if (v > s3)
        height = TruncToInt((h2 - h4) * v / s1 + h4);
      else
        height = h4;
      state.m_dSpeed = JumpSpeedForDots(height * 16);
    }
  }

  // Held: count, establish or start.
  bool release = !held;
  if (held && m_bNoJumpFloor) release = true;
  if (held && !release) {
    ++m_nFloorJumpTime;
    const bool onChara = m_bOnChara != 0;
    const bool mayJump = (!m_bJumped || onChara) && m_bJumpReady && !m_bJumpBlocked;
    const bool jumpWhileJumping = g_WorldOptions.bJumpWhileJumping != 0;
    if (m_nFloorJumpTime >= state.m_nUseTime && mayJump && (m_dVY < 0 || onChara)) {
      m_bJumped = 1;
      m_bJumpReady = 0;
    } else if (!m_bInAir && m_nFloorJumpTime <= n && mayJump && !m_bKnockedBack && !state.m_bStarted &&
               (jumpWhileJumping || !m_bJumping)) {
      if (jumpWhileJumping) m_bJumping = 1;
      bool leaves = false;
      if (!onChara) {
        m_dVY = state.m_dSpeed;
        leaves = true;
      } else if (g_lpPlayWorld->m_nSubStep == n) {
        // Off a block chara only on the last sub-step of the frame, once
        // the rider has been carried for the whole frame.
        m_bOnChara = 0;
        m_dVY = jumpWhileJumping ? state.m_dSpeed * kBlockCharaJumpBoost : state.m_dSpeed;
        leaves = true;
      }
      if (leaves) {
        m_bJumping = 1;
        state.m_bStarted = 1;
        RequestUserSE(command ? command->m_sSound : 0);
      }
    }
  }

  // Released (or on a floor that forbids jumping).
  if (release) {
    if (m_nFloorJumpTime >= 1 && m_nFloorJumpTime < state.m_nUseTime && !m_bJumped && !m_bJumpBlocked &&
        !m_bNoJumpFloor && !m_bKnockedBack) {
      m_bOnChara = 0;
      if (m_dVY < 0) m_dVY *= kShortHopFactor;
      m_bJumped = 1;
    }
    m_nFloorJumpTime = 0;
    m_bJumpReady = 1;
    m_bJumpBlocked = 0;
  }

  // Back on the ground.
  if (IsOnGround() && m_dVY >= 0 && (!hasKeyCond || !held)) {
    m_nFloorJumpTime = 0;
    m_bJumpBlocked = 0;
    m_bKnockedBack = 0;
    m_bJumpReady = 1;
    if (!hasKeyCond)
      state.m_bStarted = 0;
    else
      state.m_nRemaining = 0;
  }
  m_bJumpedThisUpdate = 1;
}

// --- items ---------------------------------------------------------------------------------------------

int cHero::IsNotTouching(int serial) const {
  return std::find(m_TouchingItems.begin(), m_TouchingItems.end(), serial) == m_TouchingItems.end();
}

void cHero::RemoveTouching(int serial) { m_TouchingItems.remove(serial); }

int cHero::RunItemCommands(cFlowItems& commands) {
  g_lpPlayWorld->m_bItemMessageChained = 0;
  for (cFlowItem& command : commands) {
    if (command.m_cKind != ITEMCMD_ARRANGE) {
      ApplyHeroArranges(&command, this);
      m_Arranges.clear();
    }
    int result = 0;
    if (command.m_cKind >= 0 && command.m_cKind < kItemCmdKinds && g_ItemCmdExec[command.m_cKind])
      result = g_ItemCmdExec[command.m_cKind](this, &command);
    if (m_nHP <= 0) return PLAYRESULT_MISS;
    if (result != 0) return result;
  }
  return m_nHP <= 0 ? PLAYRESULT_MISS : PLAYRESULT_NONE;
}

void cHero::PopupText(int value, int x, int y) {
  // The three values are those of the graphic cell shown; it rises above
  // the hero for 30 frames.
  constexpr int kPopupKind = 2, kAboveChara = 1, kTimed = 2, kFrames = 30;
  g_lpPlayWorld->m_Texts.emplace_back().Setup(kPopupKind, "", value, x, y, kAboveChara, 0, 0, 0, 0, 0, 0, kTimed,
                                              kFrames, 0, m_nSerial, 0, 0, 0, 0, 0, 0, 0, 1);
}

// --- drawing -------------------------------------------------------------------------------------------

void cHero::DrawHitBoxes(DDSURFACEDATA* dst, int noAdvance) {
  Draw(dst, noAdvance);
  const bool cycle = !(g_nAppBpp == 8 && g_WorldOptions.bHitBoxColour8);
  for (HITBOX& box : m_HitBoxes) {
    if (box.nStyle == 0) continue;
    // A box's place and size are the author's numbers, which wrap as the
    // game's do.
    const int x = WrapAdd32(m_rcScreen[0], box.x);
    const int y = WrapAdd32(m_rcScreen[1], box.y);
    const int colour = WrapAdd32(box.nColour, cycle ? box.nCycle / 8 : 0);
    if (box.nStyle == 2) {
      DDFillRect(dst, x, y, box.nWidth, box.nHeight, colour);
    } else {
      DDFillRect(dst, x, y, box.nWidth, 1, colour);
      DDFillRect(dst, x, WrapSub32(WrapAdd32(y, box.nHeight), 1), box.nWidth, 1, colour);
      DDFillRect(dst, x, y, 1, box.nHeight, colour);
      DDFillRect(dst, WrapSub32(WrapAdd32(x, box.nWidth), 1), y, 1, box.nHeight, colour);
    }
    if (!noAdvance) box.nCycle = (box.nCycle + 1) & 31;
  }
}

void cHero::DrawVision(DDSURFACEDATA* dst) {
  const int mode = m_Def.m_VisionKind;
  if (mode == 0 || !m_lpVision) return;
  const int bw = m_lpVision->nWidth, bh = m_lpVision->nHeight;
  // The hero's place and size and the sight distance are 32-bit numbers:
  // the window's corner is their wrapping sum.
  int left = WrapSub32(WrapSub32(bw / 2, m_nFrameW / 2), m_rcScreen[0]);
  if (mode == 2 || mode == 4) {
    // The window looks ahead of the hero.
    const int sign = FacingSign();
    left = WrapAdd32(left, WrapSub32(WrapMul32(sign, m_nFrameW / 2), WrapMul32(sign, m_nSightDots)));
  }
  int top = WrapSub32(WrapSub32(bh / 2, m_nFrameH / 2), m_rcScreen[1]);
  // An overlay smaller than the screen is shown from its corner instead of
  // from outside it.
  left = std::max(0, std::min(left, bw - kScreenWidth));
  top = std::max(0, std::min(top, bh - kScreenHeight));
  DDBlt(dst, 0, 0, kScreenWidth, kScreenHeight, m_lpVision, left, top, 1);
}
