#pragma once
#include <cstdint>

#include "graphics/dd.h"
#include "records/stage/item_def.h"
#include "world/game_object.h"

// The world object of an item: a 32 x 32 picture on the block grid with a
// smaller body box that the hero touches to collect it. It carries its own
// copy of the item definition (picture, mark, size, touch kind and the item
// commands run when it is collected). Items live in g_Items; a computer
// chara carries one as its defeat item (m_DropItem); scratch items are set
// up for block items and shot items. Items hold no links, so they copy
// freely.
//
// It overrides (in item.cpp) ScaleHitBoxes (which does nothing) and
// AdjustScalePosition; everything else is the root's.
class cItem : public cGameObject {
 public:
  // A default definition, not carried.
  cItem() = default;

  // --- overrides (item.cpp) ---------------------------------------------------
  // An item has no hit rectangle besides its body box: nothing to rescale.
  void ScaleHitBoxes(int scale) override;
  // y moves up by the growth of the base height and frame offset, then
  // the item is held inside the block map.
  void AdjustScalePosition(int newScale, int oldScale, int flag) override;

  // Set-up from a definition (a size of 0 is written back as 1 there);
  // returns the result of expanding the loop commands of its command list.
  int Setup(int serial, cItemDef& def, int carried);
  // Places the item on a stage cell (10-cell margin added).
  void PlaceAtCell(int col, int row, int flag);
  // Draws the picture and the mark; frozen keeps the animation still.
  void Draw(DDSURFACEDATA* dst, int frozen);

  cItemDef m_Def;
  int32_t m_bCarried = 0;  // held by a chara or a block: present, never collected
};

// The item animation: cells 0 and 1 alternate every 15 ticks.
extern const ANIMSRCSTEP* const g_ItemAnime[];
