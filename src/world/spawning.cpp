// The creation of the placed charas and items of a stage, and the objects
// the summon commands put into the running stage: charas, items and blocks.
//
// The summon parameters are a command's cEdShot. Besides the block mode and
// the palette, a summon reads: m_nShotOptF (refuse a block that would cover
// the hero), m_nShotOptG (refuse a block that would cover a chara),
// m_bRange with m_nRange (a limited lifetime, in tenths of a second),
// m_nShotOptH (the summoned chara gives no score), m_bAttack (its attacks
// count as the summoner's) and m_nAttackFlowId (the flow ID handed on with
// them).
#include <algorithm>

#include "records/stage/stage.h"
#include "world/chara.h"
#include "world/computer_chara.h"
#include "world/hero.h"
#include "world/item.h"
#include "world/play_world.h"
#include "world/world_options.h"

namespace {

// Map cells of the placed stage begin after the 10-cell margin.
constexpr int kMargin = 10;

// The spawn offsets of instance n move the body and, unless the project
// keeps spawned charas' start positions, the start position too.
void ApplySpawnOffsets(cChara& chara, const cCharaDef& def, int n) {
  const double dx = def.GetSpawnOffsetX(n, def.m_Facing);
  const double dy = def.GetSpawnOffsetY(n, def.m_Facing);
  ShiftBody(chara, dx, dy);
  if (!g_WorldOptions.bSpawnKeepsStart) {
    chara.m_dStartX += dx;
    chara.m_dStartY += dy;
  }
}

// Instance n of a placement or summon, just set up at the end of list:
// shifted by its spawn offsets and clamped; an instance outside the block
// map is taken off the list again (false).
bool PlaceSpawned(cCharaList& list, cComputerChara& chara, const cCharaDef& def, int n) {
  ApplySpawnOffsets(chara, def, n);
  if (!chara.IsInsideStage(1)) {
    list.pop_back();
    return false;
  }
  chara.ClampX();
  chara.ClampY();
  return true;
}

// Edges touching count as overlapping.
bool BodyOverlaps(const cGameObject& object, double l, double t, double r, double b) {
  const DRect& body = object.m_rcBody;
  return body.left <= r && body.right >= l && body.top <= b && body.bottom >= t;
}

// An item just made at the end of its list, given its pixel offset from
// its definition: kept, clamped to the stage's outer edges, when it lies
// inside the stage; else taken off the list again. True when kept.
bool KeepItemInStage(cList<cItem>& list, cItem& item, const cItemDef& def) {
  ShiftBody(item, def.m_ItemValueA, def.m_ItemValueB);
  if (!item.IsInsideStage(1)) {
    list.pop_back();
    return false;
  }
  item.ClampStageX(CLAMPMODE_OUTER);
  item.ClampStageY(CLAMPMODE_OUTER);
  return true;
}

}  // namespace

double CellCentre(int n) { return ((n + kMargin) * 32) | 16; }

void ShiftBody(cGameObject& object, double dx, double dy) {
  object.m_rcBody.left += dx;
  object.m_rcBody.right += dx;
  object.m_rcBody.top += dy;
  object.m_rcBody.bottom += dy;
}

int GroupIndex(const cGameObject& object) {
  return (object.m_nGroup >= 0 && object.m_nGroup < kGroupCount) ? object.m_nGroup : -1;
}

void BuildContactSchedule(cVector<int32_t>& schedule, int n, int m) {
  if (n < 1) n = 1;
  // No checks, or as many as there are sub-steps or more: every sub-step
  // checks (the spread below would mark each one, a sub-step at a time
  // for each check).
  if (m <= 0 || m >= n) {
    schedule.assign(n, 1);
    return;
  }
  schedule.assign(n, 0);
  const double step = static_cast<double>(n) / m;
  double p = 0.0;
  int count = 0;
  do {
    schedule[static_cast<int>(p)] = 1;
    ++count;
    p += step;
  } while (static_cast<int>(p) < n);
  if (count < m) schedule[n - 1] = 1;
}

// ---- placed objects ------------------------------------------------------------

void cPlayWorld::CreateStageCharas(cCharaList& list, int cellX, int cellY, int32_t& serial, const cCharaDef& def,
                                   const cItem* item) {
  cCharaDef scratch;
  scratch = def;
  for (int i = 0; i <= scratch.m_Clones; ++i) {
    cComputerChara& chara = list.emplace_back();
    chara.Setup(serial, scratch, item, CellCentre(cellX), CellCentre(cellY), static_cast<int16_t>(i));
    chara.PlaceAtCell(cellX, cellY);
    if (!PlaceSpawned(list, chara, scratch, i)) continue;
    chara.UpdateScreenRect();
    ++serial;
  }
}

void cPlayWorld::CreateStageItem(cList<cItem>& list, int cellX, int cellY, int32_t& serial, const cItemDef& def) {
  cItemDef scratch;
  scratch = def;
  cItem& item = list.emplace_back();
  item.Setup(serial, scratch, 0);
  item.PlaceAtCell(cellX, cellY, 1);
  // A placed item's pixel offset is within its cell.
  if (!KeepItemInStage(list, item, scratch)) return;
  item.UpdateScreenRect();
  ++serial;
}

// ---- summons ---------------------------------------------------------------------

void cPlayWorld::SummonCharas(cCharaList& list, int x, int y, int group, int facing, const cEdShot& params,
                              const cCharaDef& def, int32_t& serial, cChara* summoner) {
  for (int i = 0; i <= def.m_Clones; ++i) {
    cCharaDef scratch;
    scratch = def;
    scratch.m_Facing = static_cast<int8_t>(facing);
    scratch.m_Faction = static_cast<int8_t>(group);
    if (params.m_nShotOptH) scratch.m_Score = 0;
    cComputerChara& chara = list.emplace_back();
    chara.Setup(serial, scratch, nullptr, x + 16, y + 16, static_cast<int16_t>(i), summoner);
    chara.m_rcBody.left = x + chara.m_nFrameX;
    chara.m_rcBody.top = y + chara.m_nFrameY;
    chara.m_rcBody.right = chara.m_rcBody.left + chara.m_nWidth - 1;
    chara.m_rcBody.bottom = chara.m_rcBody.top + chara.m_nHeight - 1;
    if (!PlaceSpawned(list, chara, scratch, i)) continue;
    // Out of the blocks: a pixel up, else a pixel left, else up and left;
    // a chara still inside a wall is not created.
    if (IsBlocked(&chara)) {
      ShiftBody(chara, 0, -1);
      chara.ClampY();
      chara.UpdateScreenRect();
      if (IsBlocked(&chara)) {
        ShiftBody(chara, -1, 1);
        chara.ClampX();
        chara.ClampY();
        if (IsBlocked(&chara)) {
          ShiftBody(chara, 0, -1);
          chara.ClampY();
          if (IsBlocked(&chara)) {
            list.pop_back();
            continue;
          }
        }
      }
    }
    chara.LinkToParent(summoner);
    if (params.m_bRange) chara.m_nLifetime = params.m_nRange * SubSteps() * 6;
    chara.m_bAttackForParent = params.m_bAttack;
    chara.m_nParentFlowId = params.m_nAttackFlowId;
    chara.m_nSummonExtra = params.m_nAttackFlowId;
    if (const int g = GroupIndex(chara); g >= 0) m_GroupCharas[g].push_back(&chara);
    if (m_bBlockCharasKept && &list == &g_Charas && chara.IsBlockChara()) m_BlockCharas.push_back(&chara);
    ++serial;
  }
}

void SummonItem(cList<cItem>& list, int x, int y, const cEdShot& params, const cItemDef& def, int32_t& serial) {
  cItemDef scratch;
  scratch = def;
  cItem& item = list.emplace_back();
  item.Setup(serial, scratch, 0);
  item.m_rcBody.left = x + item.m_nFrameX;
  item.m_rcBody.top = y + item.m_nFrameY;
  item.m_rcBody.right = item.m_rcBody.left + item.m_nWidth - 1;
  item.m_rcBody.bottom = item.m_rcBody.top + item.m_nHeight - 1;
  if (!KeepItemInStage(list, item, scratch)) return;
  if (params.m_bRange) item.m_nLifetime = params.m_nRange * SubSteps() * 6;
  ++serial;
}

int cPlayWorld::CheckBlockOverlap(int cell, int cx, int cy, const cEdShot& params) {
  cBlockCell& block = g_BlockMap[cell];
  const double l = cx * 32.0, t = cy * 32.0;
  const double r = l + 32 - 0.1, b = t + 32 - 0.1;
  auto covers = [&](cChara& object) {
    if (block.GetHit(object.m_nGroup) == 0) return false;
    if (!g_WorldOptions.bEveryObjectCoversBlock && object.m_nBlockContact == 0) return false;
    return BodyOverlaps(object, l, t, r, b);
  };
  if (cHero* hero = TheHero(); hero && !hero->m_bDead && covers(*hero)) {
    hero->m_nBlockOverlap = 2;
    if (params.m_nShotOptF) return 1;
  }
  for (cComputerChara& chara : g_Charas) {
    if (chara.m_bRemoved || !chara.m_bPresent || chara.m_bDead || !covers(chara)) continue;
    chara.m_nBlockOverlap = 2;
    if (params.m_nShotOptG) return 1;
  }
  return 0;
}

void cPlayWorld::PutBlock(double x, double y, const cEdShot& params, const cBlockDef& block) {
  const int cx = static_cast<int>(x + 16.5) >> 5;
  const int cy = static_cast<int>(y + 16.5) >> 5;
  if (cx < 0 || cy < 0 || cx >= m_ScrollX.m_nPitch || cy >= m_ScrollY.m_nSize) return;
  const int index = CellIndex(cx, cy);
  if (index < 0 || index >= static_cast<int>(g_BlockMap.size())) return;
  cBlockCell& cell = g_BlockMap[index];
  const bool shows = cell.m_GraphicNumber != 0 && CheckBlockAppearance(cell);
  if (g_WorldOptions.bAlwaysProtectBlocks ? cell.m_Protected != 0 : (shows && cell.m_Protected != 0)) return;

  auto clear = [&] {
    cell = cBlockCell(g_Stage.m_PaletteBlocks[0]);
    cell.m_CondMet = 0;
    SyncBlockHit(index);
  };
  // The put of mode 0: 1 when the block stands.
  auto put = [&] {
    if (!params.m_nShotOptF && !params.m_nShotOptG) {
      cell = cBlockCell(block);
      cell.m_CondMet = 0;
      SyncBlockHit(index);
      CheckBlockOverlap(index, cx, cy, params);
      return 1;
    }
    const cBlockCell old = cell;
    cell = cBlockCell(block);
    cell.m_CondMet = 0;
    SyncBlockHit(index);
    if (CheckBlockOverlap(index, cx, cy, params)) {
      cell = old;
      SyncBlockHit(index);
      return 0;
    }
    return 1;
  };

  switch (params.m_nBlockMode) {
    case 1: clear(); break;
    case 2:
      // A formation that meets a cell twice switches it once.
      if (std::find(m_ToggledCells.begin(), m_ToggledCells.end(), index) != m_ToggledCells.end()) return;
      if (shows) {
        clear();
        m_ToggledCells.push_back(index);
      } else if (put()) {
        m_ToggledCells.push_back(index);
      }
      break;
    default: put(); break;
  }
}
