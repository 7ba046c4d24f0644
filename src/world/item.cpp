#include "world/item.h"

#include "app/settings.h"
#include "app/slots.h"
#include "foundation/int32_math.h"
#include "world/flow_state.h"
#include "records/stage/block_def.h"
#include "records/stage/stage.h"
#include "world/chara.h"
#include "world/play_world.h"

// The item object: set-up from its definition, placement on a stage cell,
// the giant-size position and the drawing of its picture and mark.

namespace {
const ANIMSRCSTEP kItemAnime[] = {{0, 15, 1}, {1, 15, 1}, {-2, 0, 0}};

constexpr int kMarkSlot = 43;         // the mark sheet drawn at its own size
constexpr int kMarkStretchSlot = 44;  // its copy for stretching without video stretch
}  // namespace

const ANIMSRCSTEP* const g_ItemAnime[] = {kItemAnime, nullptr};

int cItem::Setup(int serial, cItemDef& def, int carried) {
  if (def.m_Size == 0) def.m_Size = 1;
  m_Def = def;
  const int w = g_Stage.m_nItemW, h = g_Stage.m_nItemH;
  cGameObject::Setup(serial, 0, 0, 0, m_Def.m_GraphicNumber, g_ItemAnime, 0, 16 - (w >> 1), 16 - (h >> 1), w, h, 32, 32,
                     0, MOVEMODE_FLY_PASS, 0);
  m_bScrollSync = 0;
  m_bCarried = carried;
  if (carried)
    m_bPresent = 1;
  else
    SetScale(m_Def.m_Size, 1, 1);
  // Expanding stops once no loop command is left.
  ExpandLoops(m_Def.m_Commands);
  return 0;
}

void cItem::PlaceAtCell(int col, int row, int flag) {
  const int margin = g_lpPlayWorld->m_ScrollX.m_nMargin;
  // The cell's place plus the frame offset, the game's 32-bit sums.
  m_rcBody.left = WrapAdd32(WrapMul32(WrapAdd32(col, margin), 32), m_nBaseFrameX) + 0.5;
  m_rcBody.top = WrapAdd32(WrapMul32(WrapAdd32(row, margin), 32), m_nBaseFrameY);
  ShiftForScale(m_Def.m_Size, 1, flag);
  ClampStageX(CLAMPMODE_OUTER);
  ClampStageY(CLAMPMODE_OUTER);
}

void cItem::ScaleHitBoxes(int) {}

void cItem::AdjustScalePosition(int newScale, int oldScale, int) {
  if (newScale == oldScale) return;
  m_rcBody.top -= WrapMul32(WrapSub32(newScale, oldScale), WrapAdd32(m_nBaseHeight, m_nBaseFrameY));
  ClampStageY(CLAMPMODE_OUTER);
}

void cItem::Draw(DDSURFACEDATA* dst, int frozen) {
  if (m_Def.m_Hidden) return;
  const int k = frozen ? m_Anime.GetValue() : m_Anime.Update();
  cGraphicSource src;
  src.Resolve(2, m_Def.m_GraphicKind, m_nGraphic, m_Def.m_GraphicSub, this, k);
  UpdateScreenRect();
  const int x = m_rcScreen[0], y = m_rcScreen[1];
  // The drawn size from the screen rectangle's edges, 32-bit sums.
  const int w = WrapAdd32(WrapSub32(m_rcScreen[2], m_rcScreen[0]), 1);
  const int h = WrapAdd32(WrapSub32(m_rcScreen[3], m_rcScreen[1]), 1);
  const int size = m_Def.m_Size;
  const int s0 = src.nCellScale;
  const bool stretch = src.bOwnScale ? s0 != size : size > 1;
  if (stretch)
    DDStretchBlt(dst, x, y, w, h, src.lpStretch, src.sx, src.sy, WrapMul32(m_nBaseFrameW, s0),
                 WrapMul32(m_nBaseFrameH, s0), 1);
  else
    DDBlt(dst, x, y, w, h, src.lpDraw, src.sx, src.sy, 1);

  if (m_Def.m_MarkShow == 1) {
    const int n = m_Def.m_MarkNumber;
    if (size <= 1) {
      DDBlt(dst, x, y, 32, 32, &g_BitmapSurfaces[kMarkSlot], MarkSourceX(n), MarkSourceY(n), 1);
    } else {
      // The sheet the play scene stretches marks from: the video memory
      // sheet when the card stretches, else its copy.
      const bool video = !lpDTCon && g_Settings.m_nDDVideoStretch != 0;
      DDSURFACEDATA* sheet = &g_BitmapSurfaces[video ? kMarkSlot : kMarkStretchSlot];
      DDStretchBlt(dst, x, y, w, h, sheet, MarkSourceX(n), MarkSourceY(n), 32, 32, 1);
    }
  }
}
