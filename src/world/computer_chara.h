#pragma once
#include <cstdint>
#include <memory>

#include "world/chara.h"
#include "world/item.h"
#include "foundation/pool_allocator.h"

// Every chara of the stage that is not the player's hero: placed charas and
// summoned ones. It adds the item it drops when defeated, its active range
// and appearance state. The play scene keeps them in g_Charas and in its
// per-group lists.
//
// It overrides (in computer_chara.cpp) ScaleHitBoxes, OnMoveX, OnMoveY,
// GetDefeatItem, ClampX, ClampY (the root's clamps with mode 2), MoveX,
// MoveY, RunFlows and Jump; everything else is cChara's.
class cComputerChara : public cChara {
 public:
  cComputerChara() = default;

  // --- overrides (computer_chara.cpp) ----------------------------------------
  void ScaleHitBoxes(int scale) override;
  void OnMoveX() override;
  void OnMoveY() override;
  cItem* GetDefeatItem() override;
  int ClampX() override;
  int ClampY() override;
  int MoveX() override;
  int MoveY() override;
  int RunFlows(int deathOnly) override;
  void Jump(cFlowItemState& jumpState) override;

  // Set-up from a definition, with the carried item (may be null), the
  // start position, the spawn number and the summoner (may be null).
  void Setup(int serial, const cCharaDef& def, const cItem* item, double x, double y, int16_t spawnNo,
             cChara* parent = nullptr);
  // Places the chara on a stage cell.
  void PlaceAtCell(int col, int row);
  // Inside the active range: m_bActive, and the group flag of its link
  // group; 1 when active.
  int UpdateActive(cVector<char>& groups);
  // Takes part in this frame (active, its group activated, or falling).
  int UpdateAppearance(cVector<char>& groups);
  // The carried item's icon above the chara, frames 64-95 of every 96.
  void DrawPeriodicIcon(DDSURFACEDATA* dst);

  // The carried item, held apart from the chara since most charas carry
  // none: null until an item is given at set-up or the defeat asks for one
  // (then an empty item: graphic 0 / kind 0, which gives nothing).
  std::unique_ptr<cItem> m_DropItem;
  int32_t m_bShowDropIcon = 0;
  int32_t m_nIconFrame = 0;  // 0..95
  // m_bRangeIgnoreX, m_bRangeIgnoreY and m_bAppearedOnce live in cChara.
};

// The computer charas of the world (g_Charas): list nodes in the world pool
// (foundation/pool_allocator.h), so that the update's walks in list order
// read the charas' records one after another.
using cCharaList = cList<cComputerChara, cPoolAllocator<cComputerChara>>;

// The object's rectangle overlaps (l, t, r, b), edges included.
int RectsOverlap(const cGameObject& obj, double l, double t, double r, double b);
