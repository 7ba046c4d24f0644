// Appearance conditions of blocks, charas and items, and what the block
// under a chara's feet does to it (jump, no-jump, speed and conveyor floors,
// and the item a block carries).
#include <cstddef>
#include <functional>

#include "foundation/cursor.h"
#include "records/stage/item_def.h"
#include "records/stage/stage.h"
#include "world/chara.h"
#include "world/computer_chara.h"
#include "world/hero.h"
#include "world/item.h"
#include "world/shot.h"
#include "world/play_world.h"
#include "world/world_hash.h"

namespace {

// The appearance test of every kind of object: an empty list always shows;
// a once-list that held before keeps showing; otherwise the conditions are
// evaluated now, and when they hold the met flag is set.
template <class Flag>
int TestAppearance(cPlayWorld& world, cVector<cCondItem>& conds, int mode, int once, Flag& met, cChara* subject) {
  if (conds.empty()) return 1;
  if (once && met) return 1;
  if (!subject) return 0;
  if (!world.CheckConditions(mode, conds, subject)) return 0;
  met = 1;
  return 1;
}

// The block items are collected by the hero; blocks and items test their
// conditions on it.
cChara* ConditionSubject() { return TheHero(); }

// A block definition asks whether it shows: a cell of the block map keeps
// its own met flag; any other definition is tested without one.
int BlockShows(cBlockDef& block) {
  if (!g_lpPlayWorld) return 1;
  if (!g_BlockMap.empty()) {
    const char* first = reinterpret_cast<const char*>(static_cast<const cBlockDef*>(&g_BlockMap[0]));
    const char* address = reinterpret_cast<const char*>(&block);
    const std::ptrdiff_t offset = address - first;
    if (std::less_equal<const char*>()(first, address) && offset >= 0 &&
        offset % static_cast<std::ptrdiff_t>(sizeof(cBlockCell)) == 0 &&
        offset / static_cast<std::ptrdiff_t>(sizeof(cBlockCell)) < static_cast<std::ptrdiff_t>(g_BlockMap.size())) {
      cBlockCell& cell = g_BlockMap[static_cast<int>(offset / static_cast<std::ptrdiff_t>(sizeof(cBlockCell)))];
      if (static_cast<cBlockDef*>(&cell) == &block) return g_lpPlayWorld->CheckBlockAppearance(cell);
    }
  }
  int32_t met = 0;
  return TestAppearance(*g_lpPlayWorld, block.m_Conds, block.m_CondMode, 0, met, ConditionSubject());
}

}  // namespace

void InstallBlockAppearanceCheck() { g_BlockAppearanceCheck = &BlockShows; }

int cPlayWorld::CheckBlockAppearance(cBlockCell& cell) {
  const int32_t met = cell.m_CondMet;
  const int shows =
      TestAppearance(*this, cell.m_Conds, cell.m_CondMode, cell.m_CondOnce, cell.m_CondMet, ConditionSubject());
  if (cell.m_CondMet != met) BlockCellWritten(cell);
  return shows;
}

int cPlayWorld::CheckCharaAppearance(cChara& chara) {
  return TestAppearance(*this, chara.m_Def.m_Conds, chara.m_Def.m_CondMode, chara.m_Def.m_CondOnce,
                        chara.m_bAppearLatch, &chara);
}

int cPlayWorld::CheckItemAppearance(cItem& item) {
  return TestAppearance(*this, item.m_Def.m_Conds, item.m_Def.m_CondMode, item.m_Def.m_CondOnce, item.m_bAppearLatch,
                        ConditionSubject());
}

bool cPlayWorld::ActiveCharasCurrent() const { return m_ActiveCharasOf == CurrentCharaListKey(); }

void cPlayWorld::UpdateAppearance() {
  if (cHero* hero = TheHero()) {
    hero->m_bPresent = 1;
    hero->m_bOnScreen = 1;
  }
  m_LinkFlags.assign(60, 0);
  EachChara([this](cComputerChara& chara) {
    if (chara.m_bRemoved) return;
    if (CheckCharaAppearance(chara)) {
      chara.m_bPresent = 1;
      chara.m_bOnScreen = chara.IsOnScreen();
      chara.UpdateActive(m_LinkFlags);
    } else {
      chara.m_bPresent = 0;
      chara.m_bOnScreen = 0;
    }
  });
  // Charas of a link group that one of them activated take part together.
  m_ActiveCharas.clear();
  EachChara([this](cComputerChara& chara) {
    if (chara.m_bRemoved) return;
    chara.m_bActive = chara.m_bPresent ? chara.UpdateAppearance(m_LinkFlags) : 0;
    if (chara.m_bActive) m_ActiveCharas.push_back(&chara);
  });
  m_ActiveCharasLast = g_Charas.empty() ? g_Charas.end() : std::prev(g_Charas.end());
  m_ActiveCharasOf = CurrentCharaListKey();
  for (cItem& item : g_Items) {
    if (item.m_bRemoved) continue;
    if (CheckItemAppearance(item)) {
      item.m_bPresent = 1;
      item.m_bOnScreen = item.IsOnScreen();
    } else {
      item.m_bPresent = 0;
      item.m_bOnScreen = 0;
    }
  }
  for (cShot& shot : m_Shots) {
    if (shot.m_bRemoved) continue;
    shot.m_bPresent = 1;
    shot.m_bOnScreen = shot.IsOnScreen();
  }
}

int cPlayWorld::ApplyFloorEffect(cChara* chara) {
  if (!chara || chara->m_bFlying) return PLAYRESULT_NONE;
  int result = PLAYRESULT_NONE;
  const int n = SubSteps();
  cBlockCell* floor = chara->m_lpFloorCell;
  // The block is read once per frame (the timer lasts the frame's N
  // sub-steps) and its effect applied on every sub-step of that frame.
  if (floor && chara->m_nFloorTimer == 0 && floor->GetHit(chara->m_nGroup) != 0) {
    const int kind = floor->m_FloorKind;
    switch (kind) {
      case FLOORKIND_JUMP:
        RequestSE(kSoundJumpFloor);
        chara->m_dVY = chara->JumpSpeedForHeight(static_cast<int8_t>(floor->m_FloorValue));
        // The jump-hold counter covers the jump up to its apex (the updates
        // a jump command of that height lasts), so the hero's jump counts
        // as held through it.
        chara->m_nFloorJumpTime = chara->JumpTimeForHeight(static_cast<int8_t>(floor->m_FloorValue)) * 6 * n;
        chara->m_bJumping = 1;
        chara->m_bJumped = 1;
        chara->m_bOnChara = 0;
        if (floor->m_ItemPalette != 0) result = TouchBlockItem(chara);
        break;
      case FLOORKIND_NOJUMP: chara->m_bNoJumpFloor = 1; break;
      case FLOORKIND_SPEED:
        chara->m_nFloorMode = FLOORKIND_SPEED;
        chara->m_dFloorAmount = floor->m_FloorValue * 0.01;
        chara->m_nFloorTimer = n;
        break;
      case FLOORKIND_LEFT:
      case FLOORKIND_RIGHT:
        chara->m_nFloorMode = kind;
        chara->m_dFloorAmount = floor->m_FloorValue * 0.1 / SubStepsD();
        chara->m_nFloorTimer = n;
        break;
      default: break;
    }
    if (kind != FLOORKIND_NOJUMP) chara->m_bNoJumpFloor = 0;
  }
  if (chara->m_nFloorTimer != 0) {
    switch (chara->m_nFloorMode) {
      case FLOORKIND_SPEED: chara->m_dVX *= chara->m_dFloorAmount; break;
      case FLOORKIND_LEFT:
        chara->m_dVX -= chara->m_dFloorAmount;
        if (chara->m_dInertiaX > 0) chara->m_dInertiaX = 0;
        break;
      case FLOORKIND_RIGHT:
        chara->m_dVX += chara->m_dFloorAmount;
        if (chara->m_dInertiaX < 0) chara->m_dInertiaX = 0;
        break;
      default: break;
    }
    if (--chara->m_nFloorTimer == 0) StickToFloor(chara);
  }
  return result;
}

int cPlayWorld::TouchBlockItem(cChara* chara) {
  if (!chara || chara->m_bFlying) return PLAYRESULT_NONE;
  cBlockCell* floor = chara->m_lpFloorCell;
  bool touched = false;
  if (floor && chara->m_nBlockItemLock == 0 && floor->GetHit(chara->m_nGroup) != 0) {
    if (cItemDef* def = FindItemDef(floor->m_ItemPalette, floor->m_ItemIndex)) {
      cItem item;
      item.Setup(0, *def, 0);
      // The item stands on a block that shows: it is there to be taken.
      item.m_bPresent = 1;
      const int result = ApplyItemTouch(&item, TheHero());
      if (result != PLAYRESULT_NONE) return result;
      // One touch a second while the chara stays on the block.
      chara->m_nBlockItemLock = SubSteps() * 60;
      touched = true;
    }
  }
  if (!touched && chara->m_nBlockItemLock != 0) {
    if (chara->m_bInAir) {
      chara->m_nBlockItemLock = 0;
    } else {
      if (chara->m_nBlockItemLock > 0) --chara->m_nBlockItemLock;
      // A new floor under the feet since the sub-step began.
      if (floor && chara->m_lpLandingCell != chara->m_lpPrevLandingCell) {
        chara->m_nBlockItemLock = 0;
        StickToFloor(chara);
      }
    }
  }
  return PLAYRESULT_NONE;
}
