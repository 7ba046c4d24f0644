#pragma once
#include "foundation/containers.h"
#include "playerdata/save_data.h"
#include "graphics/dd.h"

// The story slot list of the menus: rows of 16 pixels with the slot number
// and, for a used slot, its save time.

// "%04d/%02d/%02d %02d:%02d\n" of the slot's save time; a used slot that
// cannot be read shows question marks instead of a time.
std::string FormatSaveTime(const cSaveSlotInfo& slot);
// The medium font's panel at (x, y), 320 x 16 rows; 1-pixel lines of
// palette number 240 between the rows; row i shows slot top + i (the list
// ends where the slots end).
void DrawSaveSlots(DDSURFACEDATA* surface, int x, int y, cVector<cSaveSlotInfo>& slots, int top, int rows);
