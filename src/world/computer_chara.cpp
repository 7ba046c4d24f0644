#include "world/computer_chara.h"

#include "world/flow_state.h"
#include "foundation/cursor.h"
#include "records/stage/stage.h"
#include "world/chara.h"
#include "world/item.h"
#include "world/play_world.h"
#include "world/world_options.h"

// Every chara of the stage that the player does not steer: placed and
// summoned charas. Besides the chara it holds the item it leaves to the
// hero when defeated and its active range; it moves within the whole block
// map and reports leaving it, so that the play scene can remove it.

namespace {

constexpr int kCell = 32;

// The jump command waits this many frames for a chara that cannot jump yet.
constexpr int kJumpWaitFrames = 4;

// The periodic icon of the carried item: a cycle of 96 frames, shown from
// frame 64 on.
constexpr int kIconShowFrom = 64;
constexpr int kIconCycle = 96;

}  // namespace

// --- set-up -------------------------------------------------------------------------------

void cComputerChara::Setup(int serial, const cCharaDef& def, const cItem* item, double x, double y, int16_t spawnNo,
                           cChara* parent) {
  Reset(&def, x, y, spawnNo);
  if (m_Def.m_Giant == 0) m_Def.m_Giant = 1;

  // The object's hit area in its 32 x 32 cell.
  const bool block = IsBlockChara();
  const bool flying = m_Def.m_MoveMode != MOVEMODE_WALK;
  int offX = 0, offY = 0, w = kCell, h = kCell;
  if (!block) {
    w = flying ? g_Stage.m_nCharaBodyFlyW : g_Stage.m_nCharaBodyW;
    h = flying ? g_Stage.m_nCharaBodyFlyH : g_Stage.m_nCharaBodyH;
    const int bottom = flying ? g_Stage.m_bCharaBodyFlyBottom : g_Stage.m_bCharaBodyBottom;
    // The stage's sizes are 32-bit numbers: the offsets wrap as theirs do.
    offX = WrapSub32(kCell, w) >> 1;
    offY = bottom ? WrapSub32(kCell, h) : WrapSub32(kCell, h) >> 1;
  }
  cGameObject::Setup(serial, m_Def.m_Operator, m_Def.m_OperatorOption, m_Def.m_Faction, m_Def.m_GraphicNumber, nullptr,
                     0, offX, offY, w, h, kCell, kCell, m_Def.m_Facing, m_Def.m_MoveMode, spawnNo);

  // Body-hit and shot rectangles.
  if (block) {
    m_BodyRect.Set(0, 0, kCell, kCell);
    m_ShotRect.Set(0, 0, kCell, kCell);
  } else {
    const cStageData& stage = g_Stage;
    SetBodyBoxOfKind(m_Def.m_BodyBox, {{stage.m_bCharaSizeBottom, stage.m_nCharaSizeW, stage.m_nCharaSizeH},
                                       {stage.m_bCharaSizeFlyBottom, stage.m_nCharaSizeFlyW, stage.m_nCharaSizeFlyH},
                                       {0, stage.m_nCharaShotHitW, stage.m_nCharaShotHitH},
                                       {0, stage.m_nEnemyShotW, stage.m_nEnemyShotH},
                                       {0, m_nFrameW, m_nFrameH}});
    const int sw = g_Stage.m_nCharaShotHitW, sh = g_Stage.m_nCharaShotHitH;
    m_ShotRect.Set(WrapSub32(kCell / 2 - sw / 2, offX), WrapSub32(kCell / 2 - sh / 2, offY), sw, sh);
  }

  SetScale(m_Def.m_Giant, 1, 1);
  m_nFloorJumpTime = 0;
  m_nIconFrame = 0;

  if (item) {
    m_DropItem = std::make_unique<cItem>(*item);
    // The item shows its icon over the carrier as it pops it up over the
    // hero when taken: by its pop-up flag.
    m_bShowDropIcon = item->m_Def.m_Popup != 0;
  } else {
    // An item without a graphic is no item: nothing is given at the defeat.
    m_DropItem.reset();
    m_bShowDropIcon = 0;
  }

  const int range = m_Def.m_ActiveRange;
  m_bRangeIgnoreX = range == 2 || range == 3;
  m_bRangeIgnoreY = range == 1 || range == 3;
  m_bAppearedOnce = 0;

  if (parent) LinkToParent(parent);

  // Walking or flying until the first flow run picks the animation.
  const int anime = m_bFlying ? 0 : 1;
  if (anime < static_cast<int>(m_Anime.m_Anims.size())) m_Anime.Set(anime, 1);
  InstallFlows(this, m_Def.m_Flows, 0, 0);
}

void cComputerChara::PlaceAtCell(int col, int row) {
  const cPlayWorld& world = *g_lpPlayWorld;
  // The cell's place plus the frame offset, the game's 32-bit sums.
  m_rcBody.left = WrapAdd32(WrapMul32(WrapAdd32(col, world.m_ScrollX.m_nMargin), kCell), m_nBaseFrameX) + 0.5;
  m_rcBody.top = WrapAdd32(WrapMul32(WrapAdd32(row, world.m_ScrollY.m_nMargin), kCell), m_nBaseFrameY);
  CentreXForScale(m_nScale, 1);
  ClampX();
  ClampY();
}

// --- overrides ----------------------------------------------------------------------------

cItem* cComputerChara::GetDefeatItem() {
  if (!m_DropItem) m_DropItem = std::make_unique<cItem>();
  return m_DropItem.get();
}

void cComputerChara::ScaleHitBoxes(int scale) {
  if (IsBlockChara()) {
    // A block chara is solid over its whole body.
    for (cHitRect* r : {&m_BodyRect, &m_ShotRect}) {
      r->nOffsetX = r->nOffsetY = 0;
      r->nWidth = m_nWidth;
      r->nHeight = m_nHeight;
    }
  } else {
    m_BodyRect.Scale(scale);
    m_ShotRect.Scale(scale);
  }
  ClampX();
  ClampY();
}

void cComputerChara::OnMoveX() {
  const int x = TruncToInt(m_rcBody.left);
  m_BodyRect.PlaceX(x);
  m_ShotRect.PlaceX(x);
}

void cComputerChara::OnMoveY() {
  const int y = TruncToInt(m_rcBody.top);
  m_BodyRect.PlaceY(y);
  m_ShotRect.PlaceY(y);
}

int cComputerChara::ClampX() { return ClampStageX(CLAMPMODE_OUTER); }

int cComputerChara::ClampY() { return ClampStageY(CLAMPMODE_OUTER); }

int cComputerChara::MoveX() {
  // A knocked-back chara moves by the blow alone.
  if (m_dKnockbackVX != 0) {
    m_dVX = m_dKnockbackVX;
  } else if (m_dInertiaX != 0) {
    ApplyFriction(m_dInertiaX, m_bFrictionX);
    m_dVX += m_dInertiaX;
  }
  const int code = StepX(CLAMPMODE_OUTER);
  ClampX();
  // Held at the edge of the block map: it has left the stage.
  return code == CLAMPX_HELD_AT_LIMIT ? CLAMPX_REMOVE : code;
}

int cComputerChara::MoveY() {
  ApplyKnockbackY();
  if (m_dKnockbackVY == 0 && m_bFlying && m_dInertiaY != 0) {
    ApplyFriction(m_dInertiaY, m_bFrictionY);
    m_dVY += m_dInertiaY;
  }
  const int code = StepY(CLAMPMODE_OUTER);
  ClampY();
  if (m_bFlying) {
    if (code == CLAMPY_HELD_AT_TOP || code == CLAMPY_HELD_AT_BOTTOM) return CLAMPY_REMOVE;
  } else if (code == CLAMPY_HELD_AT_BOTTOM || code == CLAMPY_BELOW_STAGE) {
    return CLAMPY_FELL_OUT;
  }
  return code;
}

int cComputerChara::RunFlows(int deathOnly) {
  cPlayWorld& world = *g_lpPlayWorld;
  BeginFlowRun(0);
  if (m_nScaleSettle > 0) --m_nScaleSettle;

  if (StepFlowStates(deathOnly, 1)) return 1;

  world.m_lpCurChara = nullptr;
  world.m_lpCurFlowState = nullptr;
  world.m_lpCurItemState = nullptr;
  FinishFlowRemovals();
  ApplyBasicAnimeRequest();
  return m_nHP <= 0 ? 1 : 0;
}

void cComputerChara::Jump(cFlowItemState& state) {
  const cFlowItem* command = state.m_lpItem;
  const int sound = command ? command->m_sSound : 0;
  auto leave = [&] {
    m_dVY = state.m_dSpeed;
    m_bJumping = m_bJumped = 1;
    m_bOnChara = 0;
  };
  if (g_WorldOptions.bSimpleJumpRule) {
    if (m_bInAir || m_bJumpBlocked || m_bKnockedBack || m_bFloorContact) return;
    state.m_bStarted = 1;
    RequestUserSE(sound);
    leave();
    return;
  }
  // The command ends once the chara is back on the ground.
  auto endOnGround = [&] {
    m_bJumpBlocked = 0;
    m_bKnockedBack = 0;
    state.m_nRemaining = 0;
  };
  if (state.m_bStarted) {
    if (IsOnGround()) endOnGround();
    return;
  }
  const bool busy = g_WorldOptions.bJumpFloorContactRule ? m_bFloorContact != 0 : m_bJumping != 0;
  if (m_bInAir || m_bJumpBlocked || m_bKnockedBack || busy) {
    // A chara that cannot jump yet is waited for; after four frames the
    // command gives up without a jump.
    if (state.m_nStepCount >= kJumpWaitFrames * g_Stage.m_nUpdatesPerFrame) {
      state.m_bStarted = 1;
      endOnGround();
    }
    return;
  }
  state.m_bStarted = 1;
  if (!(command && command->m_bSoundOnScreen && !m_bOnScreen)) RequestUserSE(sound);
  leave();
}

// --- active range and appearance ----------------------------------------------------------------

int cComputerChara::UpdateActive(cVector<char>& groups) {
  if (IsOnScreenAxes(m_bRangeIgnoreX, m_bRangeIgnoreY)) {
    m_bActive = 1;
    if (m_Def.m_GroupFlagOn) groups[m_Def.m_GroupFlag] = 1;
    return 1;
  }
  m_bActive = 0;
  return 0;
}

int cComputerChara::UpdateAppearance(cVector<char>& groups) {
  // A chara in mid-jump or falling after it once took part goes on, so that
  // it does not freeze in the air at the edge of its range.
  const bool takesPart = m_bActive || (m_Def.m_GroupFlagOn && groups[m_Def.m_GroupFlag]) ||
                         (!m_bFlying && (m_bJumping || (m_bAppearedOnce && m_bInAir)));
  if (!takesPart) return 0;
  m_bAppearedOnce = 1;
  if (m_Def.m_AppearRule == 1) m_bRangeIgnoreX = m_bRangeIgnoreY = 1;
  cGameObject::UpdateScreenRect();
  return 1;
}

// --- drawing ----------------------------------------------------------------------------------------

void cComputerChara::DrawPeriodicIcon(DDSURFACEDATA* dst) {
  if (!m_bShowDropIcon || !m_DropItem || !m_bOnScreen || m_Def.m_Transparent || m_DropItem->m_Def.m_Hidden) return;
  ++m_nIconFrame;
  if (m_nIconFrame >= kIconShowFrom) {
    const cItem& item = *m_DropItem;
    // Above the chara's middle: its place and sizes, summed in 32 bits.
    const int x = WrapSub32(WrapAdd32(m_rcScreen[0], m_nFrameW / 2), item.m_nFrameW / 4);
    const int y = WrapSub32(m_rcScreen[1], item.m_nFrameH / 2);
    DrawGraphicCell(dst, x, y, item.m_Def.m_GraphicKind, item.m_nGraphic, item.m_Def.m_GraphicSub);
  }
  if (m_nIconFrame >= kIconCycle) m_nIconFrame = 0;
}

int RectsOverlap(const cGameObject& obj, double l, double t, double r, double b) {
  const DRect& box = obj.m_rcBody;
  return box.left <= r && box.right >= l && box.top <= b && box.bottom >= t;
}
