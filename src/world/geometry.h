#pragma once
#include <climits>
#include <cmath>
#include <cstdint>

#include "foundation/int32_math.h"
#include "records/stage/block_def.h"  // IWYU pragma: keep (BLOCKHIT, FLOORKIND, cBlockCell for every object)

// Small records and helpers shared by every object of the stage.
//
// Units: stage pixels as doubles. The block map has a margin of 10 blocks
// (320 pixels) on every side, so the stage proper starts at pixel 320 on
// both axes. Right and bottom edges are inclusive (right = x + width - 1).

constexpr int kBlockSize = 32;         // pixels per block ("bl")
constexpr int kHalfBlock = 16;         // pixels per half block ("hbl")
constexpr int kMapMargin = 10;         // margin of the block map in blocks
constexpr int kMapMarginPixels = 320;  // the same in pixels
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr int32_t kNoLifetime = 2147483647;        // m_nLifetime of an object without a limit
constexpr double kHalfSqrt2 = 0.7071067811865476;  // 1/sqrt(2): diagonal speeds
constexpr int kGroupCount = 8;                     // groups (factions) 0-7

// Truncation of a double toward zero as the x86 conversion instruction does
// it: NaN, infinities and values outside the int32 range give INT_MIN
// instead of undefined behaviour. Every "trunc"
// and every (int) cast of a world coordinate goes through it, so that a
// replay gives the same integers everywhere.
inline int32_t TruncToInt(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return INT_MIN;
  return static_cast<int32_t>(v);
}

// The far edge (right or bottom, inclusive) of a span of size pixels from
// start, summed as the game's 32-bit numbers are.
inline int32_t FarEdge(int32_t start, int32_t size) { return WrapSub32(WrapAdd32(start, size), 1); }

// Moves v toward 0 by step without passing 0 (friction, knock-back decay).
inline void MoveToward0(double& v, double step) {
  if (v > 0) {
    v -= step;
    if (v < 0) v = 0;
  } else if (v < 0) {
    v += step;
    if (v > 0) v = 0;
  }
}

// Four doubles: a box in stage pixels, bounds inclusive.
struct DRect {
  double left = 0, top = 0, right = 0, bottom = 0;

  void Clear() { left = top = right = bottom = 0; }
  // Neither box lies wholly beside or above the other; touching edges
  // overlap.
  bool Overlaps(const DRect& o) const {
    return !(left > o.right || o.left > right) && !(top > o.bottom || o.top > bottom);
  }
};

// Tile columns and rows covered by a body box: trunc(coordinate) >> 5.
struct TileRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// A hit rectangle of a chara, shot or item: its place in stage pixels, its
// offset and size inside the object's graphic cell at the current scale, and
// the same offset and size at scale 1.
struct cHitRect {
  double left = 0, top = 0, right = 0, bottom = 0;
  int32_t nOffsetX = 0, nOffsetY = 0, nWidth = 0, nHeight = 0;
  int32_t nBaseOffsetX = 0, nBaseOffsetY = 0, nBaseWidth = 0, nBaseHeight = 0;

  void Clear() { *this = cHitRect(); }
  DRect Box() const { return DRect{left, top, right, bottom}; }
  bool Overlaps(const cHitRect& o) const { return Box().Overlaps(o.Box()); }
  bool Overlaps(const DRect& o) const { return Box().Overlaps(o); }
  // Offset and size (current and base) set to one value each.
  void Set(int32_t offsetX, int32_t offsetY, int32_t width, int32_t height) {
    nOffsetX = nBaseOffsetX = offsetX;
    nOffsetY = nBaseOffsetY = offsetY;
    nWidth = nBaseWidth = width;
    nHeight = nBaseHeight = height;
  }
  // Places the rectangle by its offset from an object's truncated x (y),
  // added as the game's 32-bit numbers are.
  void PlaceX(int x) {
    left = WrapAdd32(x, nOffsetX);
    right = left + nWidth - 1;
  }
  void PlaceY(int y) {
    top = WrapAdd32(y, nOffsetY);
    bottom = top + nHeight - 1;
  }
  // Current offset and size = scale x the base values.
  void Scale(int scale) {
    nOffsetX = WrapMul32(nBaseOffsetX, scale);
    nOffsetY = WrapMul32(nBaseOffsetY, scale);
    nWidth = WrapMul32(nBaseWidth, scale);
    nHeight = WrapMul32(nBaseHeight, scale);
  }
};

// How an object meets blocks (cGameObject::SetMoveMode).
enum MOVEMODE : int32_t {
  MOVEMODE_WALK = 0,      // flying off, stopped by blocks
  MOVEMODE_FLY_PASS = 1,  // flying, passes through blocks
  MOVEMODE_FLY_STOP = 2,  // flying, stopped by blocks
  MOVEMODE_FLY_DIE = 3,   // flying, dies on touching a solid block
};

// Which limits cGameObject::ClampStageX and ClampStageY hold a position to.
enum CLAMPMODE : int32_t {
  CLAMPMODE_SCROLL = 0,  // the scroll bounds
  CLAMPMODE_STAGE = 1,   // the stage proper
  CLAMPMODE_OUTER = 2,   // the whole block map
};

// Result codes of the horizontal clamp.
enum CLAMPX : int32_t {
  CLAMPX_INSIDE = 0,
  CLAMPX_OUT_OF_SCROLL = 1,
  CLAMPX_OUT_OF_STAGE = 2,
  CLAMPX_HELD_AT_LIMIT = 3,
  CLAMPX_REMOVE = 4,  // cComputerChara::MoveX: held at the limit, to be removed
};

// Result codes of the vertical clamp (and of MoveY).
enum CLAMPY : int32_t {
  CLAMPY_INSIDE = 0,
  CLAMPY_ABOVE_SCROLL = 1,
  CLAMPY_ABOVE_STAGE = 2,
  CLAMPY_HELD_AT_TOP = 3,
  CLAMPY_BELOW_SCROLL = 4,
  CLAMPY_BELOW_STAGE = 5,
  CLAMPY_HELD_AT_BOTTOM = 6,
  CLAMPY_FELL_OUT = 7,  // MoveY: a walking chara fell out of the stage
  CLAMPY_REMOVE = 8,    // cComputerChara::MoveY: a flying chara left at the top or bottom
};
