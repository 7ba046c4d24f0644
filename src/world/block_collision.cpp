#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>

#include "foundation/log.h"
#include "platform/sysinfo.h"
#include "world/flow_state.h"
#include "records/flow_vocab.h"
#include "records/stage/stage.h"
#include "world/hero.h"
#include "world/chara.h"
#include "world/play_world.h"
#include "world/world_hash.h"
#include "world/world_options.h"

// The block map and the tests of a chara against it. The map has a margin of
// 10 cells on every side and rows of a power-of-two pitch; a pixel position
// becomes a cell by truncating it and shifting right by 5. Hit kinds are
// signed bytes: 0 passable, 1 solid, 2 deadly (kills the hero, solid for a
// computer chara); the strongest cell of a span is the one of the highest
// kind. Every test returns 0, or 2 when the chara dies (for the hero a
// miss).

namespace {

// The chara passes through blocks: no test applies to it.
bool PassesBlocks(const cChara* c) { return c->m_bFlying && c->m_nBlockContact == 0; }
// The chara flies and dies on touching a solid block.
bool DiesOnBlocks(const cChara* c) { return c->m_bFlying && c->m_nBlockContact == 2; }
// A kind that stops the chara: solid, or deadly for a computer chara.
bool Stops(const cChara* c, int kind) {
  return kind == BLOCKHIT_SOLID || (kind == BLOCKHIT_DEADLY && c->m_nOperator != 0);
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

int Left(const cChara* c) { return TruncToInt(c->m_rcBody.left); }
int Top(const cChara* c) { return TruncToInt(c->m_rcBody.top); }
int Right(const cChara* c) { return TruncToInt(c->m_rcBody.right); }
int Bottom(const cChara* c) { return TruncToInt(c->m_rcBody.bottom); }

void FireBlockTriggers(cChara* c, int third) {
  FireTrigger(c, TRIGGER_HIT_BLOCK);
  FireTrigger(c, TRIGGER_BLOCK_SIDE);
  FireTrigger(c, third);
}

}  // namespace

int8_t cPlayWorld::CellHitOfRecord(int index, int group) {
  if (index < 0 || index >= static_cast<int>(g_BlockMap.size())) return 0;
  return g_BlockMap[index].GetHit(group);
}

namespace {
void SyncHitOnly(int index) {
  if (g_BlockHits.size() != g_BlockMap.size() || index < 0 || index >= static_cast<int>(g_BlockMap.size())) return;
  const cBlockCell& cell = g_BlockMap[index];
  const int kind = cell.m_HitKind, pass = cell.m_PassGroup + 1;
  const bool fits = cell.m_Conds.empty() && kind >= 0 && kind < 16 && pass >= 0 && pass < 15;
  g_BlockHits[index] = fits ? static_cast<uint8_t>(kind | pass << 4) : kBlockHitAskCell;
}
}  // namespace

void SyncBlockHit(int index) {
  BlockCellWritten(index);
  SyncHitOnly(index);
}

void SyncBlockHits() {
  BlockMapHashRebuilt();
  g_BlockHits.assign(g_BlockMap.size(), 0);
  for (int i = 0; i < static_cast<int>(g_BlockMap.size()); ++i) SyncHitOnly(i);
}

namespace {
cBlockCell* CellAt(int index) {
  if (index < 0 || index >= static_cast<int>(g_BlockMap.size())) return nullptr;
  return &g_BlockMap[index];
}
}  // namespace

// --- stage geometry ---------------------------------------------------------------------

int BlockMapShift(int stageWidth) {
  // Counted in 64 bits, so that no width a damaged file holds overflows;
  // at most 30, whose pitch still fits an int (the map of so wide a stage
  // cannot be made, and the stage is refused).
  uint64_t v = static_cast<uint64_t>(std::max<int64_t>(0, static_cast<int64_t>(stageWidth) + 19));
  int bits = 0;
  while (v) {
    ++bits;
    v >>= 1;
  }
  return std::min(bits, 30);
}

namespace {
// One axis along a stage size of size blocks. The stored pixel extent is the
// editor's; one smaller than the stage itself (0 in stages that never set
// it) would hold every object inside the first screen, so the stage's own
// width in pixels stands in for it.
void SetupAxis(cScrollAxis& axis, int number, int view, int size, int pixelExtent, int shift, int pitch) {
  axis.m_nAxis = number;
  axis.m_nView = view;
  axis.m_nMargin = kMapMargin;
  axis.m_nSize = size + 2 * kMapMargin;
  axis.m_nShift = shift;
  axis.m_nPitch = pitch;
  axis.m_nPixelExtent = (pixelExtent < size * kBlockSize ? size * kBlockSize : pixelExtent) + kScreenWidth;
  axis.m_nBaseMin = kMapMarginPixels;
  axis.m_nBaseMax = (size + kMapMargin) * kBlockSize;
  if (axis.m_nBaseMax < 0) axis.m_nBaseMax = 0;
}
}  // namespace

void cPlayWorld::SetupScrollAxes() {
  const cStageData& st = g_Stage;
  const int shift = BlockMapShift(st.m_nWidth);
  SetupAxis(m_ScrollX, 0, kScreenWidth, st.m_nWidth, st.m_nPixelLimitX, shift, 1 << shift);
  m_ScrollX.SetSpeed(st.m_nScrollKindX, st.m_nAutoScrollSpeedX);
  m_ScrollX.SetBounds(st.m_nScrollLimitLeft, st.m_nScrollLimitRight, st.m_bScrollLimitLeft, st.m_bScrollLimitRight);
  const int rows = st.m_nHeight + 2 * kMapMargin;
  SetupAxis(m_ScrollY, 1, kScreenHeight, st.m_nHeight, st.m_nPixelLimitY, 0, rows);
  m_ScrollY.SetSpeed(st.m_nScrollKindY, st.m_nAutoScrollSpeedY);
  m_ScrollY.SetBounds(st.m_nScrollLimitTop, st.m_nScrollLimitBottom, st.m_bScrollLimitTop, st.m_bScrollLimitBottom);
}

namespace {
// The bytes the heap takes for a block of n bytes: its size word beside it,
// rounded up to the heap's alignment, and at least the smallest block.
uint64_t HeapBlockBytes(uint64_t n) {
  constexpr uint64_t word = sizeof(size_t), align = alignof(std::max_align_t);
  return std::max<uint64_t>(4 * word, (n + word + align - 1) / align * align);
}

// The heap bytes a placed block's copy in the map takes beside its cell:
// a text longer than a string holds in itself, its conditions, and more
// inherit flags than every cell has.
uint64_t PlacedBlockBytes(const cBlockDef& block) {
  uint64_t bytes = 0;
  if (block.m_Text.size() > std::string().capacity()) bytes += HeapBlockBytes(block.m_Text.size() + 1);
  if (!block.m_Conds.empty()) bytes += HeapBlockBytes(block.m_Conds.size() * sizeof(cCondItem));
  if (block.m_InheritFlags.size() > static_cast<size_t>(cBlockDef::kInheritGroups))
    bytes += HeapBlockBytes(block.m_InheritFlags.size());
  return bytes;
}
}  // namespace

uint64_t BlockMapBytes(uint64_t cells) {
  const uint64_t size = g_BlockMap.size(), added = cells > size ? cells - size : 0;
  const bool moves = cells > g_BlockMap.capacity();
  // Every cell made anew holds its inherit flags on the heap; its record
  // takes memory of its own where the map outgrows its storage (within it,
  // the storage of cells made before).
  uint64_t bytes = added * (HeapBlockBytes(cBlockDef::kInheritGroups) + (moves ? sizeof(cBlockCell) : 0));
  // The block tests' byte and the cell's hash, made anew beside the old
  // ones when the map outgrows them.
  if (cells > g_BlockHits.capacity()) bytes += cells * (sizeof(uint8_t) + sizeof(uint64_t));
  for (const cBlockDef& block : g_Stage.m_PlacedBlocks) bytes += PlacedBlockBytes(block);
  // A map beyond its storage first moves its present cells into storage of
  // its exact size, the old held beside the new until they have moved.
  if (moves) bytes = std::max<uint64_t>(bytes, size * sizeof(cBlockCell));
  return bytes;
}

namespace {
// What the rest of a play needs beside the block map.
constexpr uint64_t kPlayReserve = uint64_t{64} << 20;
}  // namespace

bool BlockMapFits(uint64_t cells, uint64_t room) {
  const uint64_t need = BlockMapBytes(cells);
  return need <= room && room - need >= kPlayReserve;
}

int cPlayWorld::BuildBlockMap() {
  const int rows = g_Stage.m_nHeight + 2 * kMapMargin;
  if (rows <= 0 || m_ScrollX.m_nPitch <= 0) {
    g_BlockMap.clear();
    g_BlockHits.clear();
    return 1;
  }
  // A map that would not fit is refused before it is made: made, it would
  // take the memory as its cells are filled and the system would end the
  // process without a word.
  const uint64_t cells = static_cast<uint64_t>(rows) * static_cast<uint64_t>(m_ScrollX.m_nPitch);
  const uint64_t room = platform::MemoryHeadroom();
  if (!BlockMapFits(cells, room)) {
    Log("Block map: %llu cells need %llu MB, %llu MB can be had; not made", static_cast<unsigned long long>(cells),
        static_cast<unsigned long long>(BlockMapBytes(cells) >> 20), static_cast<unsigned long long>(room >> 20));
    return 0;
  }
  try {
    // Storage of the exact size: grown by resizing, the map would take
    // room for twice its present size.
    g_BlockMap.reserve(static_cast<size_t>(cells));
    g_BlockMap.resize(static_cast<size_t>(cells));
  } catch (const std::bad_alloc&) {
    return 0;
  }
  // Every cell emptied, including its met flag: a block put anew has not
  // yet met its appearance conditions (a "once" block is not kept from an
  // earlier attempt).
  for (cBlockCell& cell : g_BlockMap) {
    cell.m_GraphicNumber = 0;
    cell.m_HitKind = 0;
    cell.m_Protected = 0;
    cell.m_CondMet = 0;
  }
  for (const cBlockDef& block : g_Stage.m_PlacedBlocks) {
    const int col = block.m_X + kMapMargin, row = block.m_Y + kMapMargin;
    if (col < 0 || col >= m_ScrollX.m_nPitch || row < 0 || row >= rows) continue;
    const int index = CellIndex(col, row);
    static_cast<cBlockDef&>(g_BlockMap[index]) = block;
    g_BlockMap[index].m_CondMet = 0;
  }
  try {
    SyncBlockHits();
  } catch (const std::bad_alloc&) {
    g_BlockHits.clear();  // the records answer
  }
  return 1;
}

// --- cell searches ---------------------------------------------------------------------

int cPlayWorld::FindBlockCell(cChara* chara, int x1, int y1, int x2, int y2) {
  const int lx = m_ScrollX.m_nPixelExtent, ly = m_ScrollY.m_nPixelExtent;
  x1 = Clamp(x1, 0, lx - 1);
  x2 = Clamp(x2, 0, lx - 1);
  y1 = Clamp(y1, 0, ly - 1);
  if (y2 < 0) y2 = 0;
  const int samples = chara->m_nScale + 1;
  const int group = chara->m_nGroup;
  if (x1 == x2) {
    // Down the span, a later cell replacing the best only when stronger.
    int best = CellIndex(x1 >> 5, y1 >> 5);
    int bestKind = CellHit(best, group);
    int y = y1;
    for (int i = 1; i < samples; ++i) {
      y = WrapAdd32(y, WrapSub32(chara->m_nBaseHeight, 1));
      if (y > ly - 1) y = ly - 1;
      const int index = CellIndex(x1 >> 5, y >> 5);
      const int kind = CellHit(index, group);
      if (kind > bestKind) {
        best = index;
        bestKind = kind;
      }
    }
    return best;
  }
  if (y2 > ly - 1) y2 = ly - 1;
  if (y1 != y2) return 0;
  // Across the span; among equally strong cells the one nearest its middle.
  const int middle = (x1 + x2) >> 1;
  int best = CellIndex(x1 >> 5, y1 >> 5);
  int bestKind = CellHit(best, group);
  int bestDistance = std::abs(x1 - middle);
  int x = x1;
  for (int i = 1; i < samples; ++i) {
    x = WrapAdd32(x, WrapSub32(chara->m_nBaseWidth, 1));
    if (x > lx - 1) x = lx - 1;
    const int index = CellIndex(x >> 5, y1 >> 5);
    const int kind = CellHit(index, group);
    const int distance = std::abs(x - middle);
    if (kind > bestKind || (kind == bestKind && distance < bestDistance)) {
      best = index;
      bestKind = kind;
      bestDistance = distance;
    }
  }
  return best;
}

int cPlayWorld::FindFootCell(cChara* chara) {
  const int lx = m_ScrollX.m_nPixelExtent;
  const int scale = chara->m_nScale;
  const int count = (scale & 1) ? scale + 2 : scale + 1;
  const int step = chara->m_nWidth / (count - 1);
  const int left = Left(chara), right = Right(chara), row = Bottom(chara) >> 5;
  const int middle = (left + right) >> 1;
  int best = -1, bestKind = 0, bestDistance = 0;
  int x = left;
  for (int i = 0; i < count; ++i) {
    const int sx = (i == count - 1) ? right : x;
    const int cx = sx > lx - 1 ? lx - 1 : sx;
    const int index = CellIndex(cx >> 5, row);
    const int kind = CellHit(index, chara->m_nGroup);
    const int distance = std::abs(cx - middle);
    if (best < 0 || kind > bestKind || (kind == bestKind && distance < bestDistance)) {
      best = index;
      bestKind = kind;
      bestDistance = distance;
    }
    x += step;
  }
  return best;
}

int cPlayWorld::FindCornerCell(int col1, int row1, int col2, int row2, int group) {
  const int cells[4] = {CellIndex(col1, row1), CellIndex(col2, row1), CellIndex(col1, row2), CellIndex(col2, row2)};
  int best = cells[0];
  int bestKind = CellHit(best, group);
  for (int i = 1; i < 4; ++i) {
    const int kind = CellHit(cells[i], group);
    if (kind > bestKind) {
      best = cells[i];
      bestKind = kind;
    }
  }
  return best;
}

// --- sides -----------------------------------------------------------------------------------

int cPlayWorld::HitBlockLeft(cChara* chara) {
  if (PassesBlocks(chara)) return 0;
  const int kind = CellHit(FindBlockCell(chara, Left(chara), Top(chara), Left(chara), Bottom(chara)), chara->m_nGroup);
  if (Stops(chara, kind)) {
    if (DiesOnBlocks(chara)) return 2;
    chara->m_bHitLeft = 1;
    chara->m_dInertiaX = 0;
    // The left edge moves to the start of the next column; the fraction stays.
    chara->m_rcBody.left += 32 - (Left(chara) & 31);
    chara->ClampX();
    chara->m_nWallSide = 0;
    FireBlockTriggers(chara, TRIGGER_BLOCK_LEFT);
    return 0;
  }
  return kind == BLOCKHIT_DEADLY ? 2 : 0;
}

int cPlayWorld::HitBlockRight(cChara* chara) {
  if (PassesBlocks(chara)) return 0;
  const int kind =
      CellHit(FindBlockCell(chara, Right(chara), Top(chara), Right(chara), Bottom(chara)), chara->m_nGroup);
  if (Stops(chara, kind)) {
    if (DiesOnBlocks(chara)) return 2;
    chara->m_bHitRight = 1;
    chara->m_dInertiaX = 0;
    // The right edge moves to the last pixel of the previous column.
    chara->m_rcBody.left -= (Right(chara) & 31) + 1;
    chara->ClampX();
    chara->m_nWallSide = 1;
    FireBlockTriggers(chara, TRIGGER_BLOCK_RIGHT);
    return 0;
  }
  return kind == BLOCKHIT_DEADLY ? 2 : 0;
}

int cPlayWorld::HitBlocksX(cChara* chara) {
  if (PassesBlocks(chara)) return 0;
  if (!chara->m_bFlying || DiesOnBlocks(chara)) {
    if (chara->m_dVX > 0) {
      if (HitBlockRight(chara) == 2) return 2;
      return HitBlockLeft(chara);
    }
    if (HitBlockLeft(chara) == 2) return 2;
    return HitBlockRight(chara);
  }
  return RecheckBlocksX(chara);
}

int cPlayWorld::RecheckBlocksX(cChara* chara) {
  if (PassesBlocks(chara)) return 0;
  const int right = HitBlockRight(chara);
  const int left = HitBlockLeft(chara);
  return (right == 2 || left == 2) ? 2 : 0;
}

// --- ceiling and floor ----------------------------------------------------------------------------

int cPlayWorld::HitBlockAbove(cChara* chara) {
  if (PassesBlocks(chara)) return 0;
  const int kind = CellHit(FindBlockCell(chara, Left(chara), Top(chara), Right(chara), Top(chara)), chara->m_nGroup);
  if (Stops(chara, kind)) {
    if (DiesOnBlocks(chara)) return 2;
    chara->HitCeiling();
    return 0;
  }
  return kind == BLOCKHIT_DEADLY ? 2 : 0;
}

namespace {
// The chara may land: it does not rise, it flies, or the project lets
// rising charas land.
bool MayLand(const cChara* c) { return c->m_dVY >= 0 || c->m_bFlying || g_WorldOptions.bLandWhileRising; }
}  // namespace

int cPlayWorld::HitBlockBelow(cChara* chara) {
  if (PassesBlocks(chara)) return 0;
  const int index = FindBlockCell(chara, Left(chara), Bottom(chara), Right(chara), Bottom(chara));
  chara->m_lpFloorCell = CellAt(index);
  const int kind = CellHit(index, chara->m_nGroup);
  const bool hero = chara->m_nOperator == 0;
  if (kind == BLOCKHIT_NONE) {
    chara->m_lpFloorCell = nullptr;
    chara->m_bFloorContact += 1;
    if (chara->m_bFloorContact >= g_Stage.m_nUpdatesPer8Frames && (!hero || !chara->m_bOnChara)) {
      chara->m_bInAir = 1;
      if (cHero* h = dynamic_cast<cHero*>(chara)) h->m_bJumpReady = 1;
    }
    return 0;
  }
  if (kind == BLOCKHIT_DEADLY) {
    chara->m_lpLandingCell = chara->m_lpFloorCell;
    if (hero) return 2;
  }
  if (!Stops(chara, kind)) return 0;
  if (DiesOnBlocks(chara)) return 2;
  if (MayLand(chara)) {
    if (hero) chara->m_lpFloorCell = CellAt(FindFootCell(chara));
    chara->m_lpLandingCell = chara->m_lpFloorCell;
    chara->Land();
  }
  return 0;
}

int cPlayWorld::HitBlocksY(cChara* chara) {
  if (PassesBlocks(chara)) return 0;
  chara->m_lpFloorCell = nullptr;
  if (!chara->m_bFlying || DiesOnBlocks(chara)) {
    if (chara->m_dVY > 0) {
      if (HitBlockBelow(chara) == 2) return 2;
      return HitBlockAbove(chara);
    }
    if (HitBlockAbove(chara) == 2) return 2;
    return HitBlockBelow(chara);
  }
  const int below = HitBlockBelow(chara);
  const int above = HitBlockAbove(chara);
  return (below == 2 || above == 2) ? 2 : 0;
}

int cPlayWorld::RecheckBlocksY(cChara* chara) {
  if (PassesBlocks(chara)) return 0;
  const int index = FindBlockCell(chara, Left(chara), Bottom(chara), Right(chara), Bottom(chara));
  const int kind = CellHit(index, chara->m_nGroup);
  const bool hero = chara->m_nOperator == 0;
  auto setFloor = [&] {
    chara->m_lpFloorCell = CellAt(hero ? FindFootCell(chara) : index);
    chara->m_lpLandingCell = chara->m_lpFloorCell;
  };
  if (kind == BLOCKHIT_DEADLY) {
    setFloor();
    if (hero) return 2;
  }
  if (Stops(chara, kind)) {
    if (DiesOnBlocks(chara)) return 2;
    if (!MayLand(chara)) return 0;
    setFloor();
    chara->Land();
  }
  return HitBlockAbove(chara);
}

// --- floor stick and view holds ---------------------------------------------------------------------

void cPlayWorld::StickToFloor(cChara* chara) {
  const double n = g_Stage.m_dUpdatesPerFrame;
  if (g_WorldOptions.bNoFloorStick) {
    if (chara->m_dVY >= 0) chara->m_dVY += 1.0;
    return;
  }
  if (chara->m_dVY < 0 || chara->m_dVY > 1 / n || chara->m_bOnChara || chara->m_bInAir) return;
  // A floor that continues up to 4 pixels lower keeps a walking chara on it.
  const int row = Bottom(chara) + 4;
  const int index = FindBlockCell(chara, TruncToInt(chara->m_rcBody.left + chara->m_dVX), row,
                                  TruncToInt(chara->m_rcBody.right + chara->m_dVX), row);
  if (CellHit(index, chara->m_nGroup) != 0) chara->m_dVY = 7 / n;
}

int cPlayWorld::KeepInViewX(cChara* chara) {
  if (!m_ScrollX.m_bAutoScroll && !chara->m_bFlying) return 0;
  chara->UpdateViewRect();
  if (WrapAdd32(chara->m_rcScreen[0], chara->m_nFrameX) < 0) {
    chara->m_bHitLeft = 1;
    chara->m_rcBody.left = m_ScrollX.m_dPos;
    chara->ClampX();
  } else if (WrapAdd32(WrapSub32(chara->m_rcScreen[2], chara->m_nFrameX), 1) >= kScreenWidth) {
    chara->m_bHitRight = 1;
    chara->m_rcBody.left = m_ScrollX.m_dPos + kScreenWidth - chara->m_nWidth - 1;
    chara->ClampX();
  }
  return 0;
}

int cPlayWorld::KeepInViewY(cChara* chara) {
  if (!m_ScrollY.m_bAutoScroll && !chara->m_bFlying) return 0;
  chara->UpdateViewRect();
  if (WrapAdd32(chara->m_rcScreen[1], chara->m_nFrameY) < 0) {
    chara->m_bHitTop = 1;
    chara->m_rcBody.top = m_ScrollY.m_dPos;
    chara->ClampY();
  } else if (WrapAdd32(WrapSub32(chara->m_rcScreen[3], chara->m_nFrameY), 1) >= kScreenHeight) {
    chara->m_bHitBottom = 1;
    chara->m_rcBody.top = m_ScrollY.m_dPos + kScreenHeight - chara->m_nHeight - 1;
    chara->ClampY();
    // Crushed against the bottom of the screen.
    if (!chara->m_bFlying) return 2;
  }
  return 0;
}

int cPlayWorld::IsBlocked(cChara* chara) {
  if (PassesBlocks(chara)) return 0;
  const TileRect& t = chara->m_rcTile;
  if (CellHit(FindCornerCell(t.left, t.top, t.right, t.bottom, chara->m_nGroup), chara->m_nGroup) != 0) return 1;
  return OverlapsBlockChara(chara, g_Charas) ? 1 : 0;
}
