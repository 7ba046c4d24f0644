// Drawing of the charas: the source cell of a graphic, the plain and the
// effect draws of the chara effects, the dying display, the HP and SP
// gauges over a chara, the mark, the 16 x 16 icons of graphic cells, and
// the search of a chara by its serial. Items and blocks draw their cells
// through the same source resolution.
#include <algorithm>
#include <cmath>

#include "app/scene.h"
#include "app/settings.h"
#include "app/slots.h"
#include "foundation/int32_math.h"
#include "graphics/dd_composite.h"
#include "graphics/dd_effects.h"
#include "records/database.h"
#include "records/stage/stage.h"
#include "records/system_data.h"
#include "world/chara.h"
#include "world/computer_chara.h"
#include "world/hero.h"
#include "world/play_world.h"
#include "world/world_options.h"

namespace {

constexpr double kSqrt2 = 1.4142135623730951;

// The surfaces chosen once per play scene for the renderer in use.
DDSURFACEDATA* g_lpMarkSheet = nullptr;
DDSURFACEDATA* g_lpEffectWork = nullptr;

DDSURFACEDATA* Slot(int n) { return &g_BitmapSurfaces[n]; }

bool VideoStretch() { return !lpDTCon && g_Settings.m_nDDVideoStretch != 0; }

bool HasPixels(const DDSURFACEDATA* s) { return s && (s->lpDT || s->lpDD) && s->nWidth > 0 && s->nHeight > 0; }

// The index of own-bitmap entry g's surfaces: 4g - 4 (drawing) or
// 4g - 2 (copy), plus the facing.
int OwnSurfaceIndex(int g, int copy, int face) { return WrapAdd32(WrapSub32(WrapMul32(4, g), 4 - copy), face); }

// The own-bitmap surface k of the chara bitmaps, or null.
DDSURFACEDATA* OwnSurface(int k) {
  if (k < 0 || k >= static_cast<int>(g_CharaBmpSurfaces.size())) return nullptr;
  return &g_CharaBmpSurfaces[k];
}

// The own cell scale of chara bitmap entry g (1 when it has none).
int OwnCellScale(int g, int& own) {
  own = 0;
  auto& list = g_Database.m_BmpCharaExcs;
  if (g < 0 || g >= static_cast<int>(list.size())) return 1;
  const cBmpCharaExc& e = list[g];
  if (!e.m_bWideCells || e.m_nCellUnits < 1 || e.m_nCellUnits > 16) return 1;
  own = 1;
  return e.m_nCellUnits;
}

// The cell of frame f in an own bitmap of cell scale s (rows of 16 / s
// cells of 32 s pixels).
void OwnCell(int f, int s, int& sx, int& sy) {
  const int perRow = 16 / s;
  f = std::max(f, 0);
  sx = (f % perRow) * 32 * s;
  sy = WrapMul32(f / perRow, 32 * s);
}

// The source place of cell number n in a sheet of `perColumn` cells to a
// column `columnWidth` pixels wide, each `cellHeight` tall: a cell number
// far up wraps as the game's numbers do.
int ColumnX(int n, int perColumn, int columnWidth) { return WrapMul32(n / perColumn, columnWidth); }
int RowY(int n, int perColumn, int cellHeight) { return (n % perColumn) * cellHeight; }

// The middle of a span: its place plus half its size, a 32-bit sum.
int Middle(int place, int size) { return WrapAdd32(place, size / 2); }

DDDRAWPARAM ParamOf(const cGraphicSource& src) {
  return DDDRAWPARAM{src.dwDiffuse, static_cast<int32_t>(src.dwColorOp)};
}

}  // namespace

void SelectSurfaceSet() {
  if (VideoStretch()) {
    g_lpMarkSheet = Slot(43);
    g_lpEffectWork = Slot(68);
  } else {
    g_lpMarkSheet = Slot(44);
    g_lpEffectWork = Slot(69);
  }
}

static DDSURFACEDATA* MarkSheet() {
  if (!g_lpMarkSheet) SelectSurfaceSet();
  return g_lpMarkSheet;
}

static DDSURFACEDATA* EffectWork() {
  if (!g_lpEffectWork) SelectSurfaceSet();
  return g_lpEffectWork;
}

void cGraphicSource::Resolve(int objectType, int kind, int number, int frame, cGameObject* object, int extra) {
  const int facing = (objectType == 1 && object) ? (object->m_nFacing ? 1 : 0) : 0;
  bOwnScale = 0;
  nCellScale = 1;
  lpDraw = lpCopy = lpDrawOther = lpCopyOther = nullptr;
  sx = sy = 0;
  const int g = std::max(number, 0);
  switch (kind) {
    case 0:  // the block sheet: 15 cells to a 32-pixel column
      lpDraw = lpDrawOther = Slot(2);
      lpCopy = lpCopyOther = Slot(3);
      sx = ColumnX(g, 15, 32);
      sy = RowY(g, 15, 32);
      break;
    case 1: {  // the chara sheets: sheet g / 15, row g mod 15, one surface per facing
      const int sheet = g / 15;
      int face = facing;
      if (objectType == 1) {
        sx = WrapMul32(WrapAdd32(frame, extra), 32);
      } else if (frame >= 20) {
        face = 1;
        sx = WrapMul32(frame - 20, 32);
      } else {
        sx = WrapMul32(frame, 32);
      }
      sy = RowY(g, 15, 32);
      if (sheet < 8) {
        lpDraw = Slot(4 + 2 * sheet + face);
        lpDrawOther = Slot(4 + 2 * sheet + 1 - face);
        lpCopy = Slot(22 + 2 * sheet + face);
        lpCopyOther = Slot(22 + 2 * sheet + 1 - face);
      }
      // The plain sheet tells the size; its mirrored twin has the same.
      DDSURFACEDATA* sized = sheet < 8 ? Slot(4 + 2 * sheet) : nullptr;
      if (!HasPixels(sized) || sx < 0 || sy < 0 || sx >= sized->nWidth || sy >= sized->nHeight) {
        lpDraw = lpDrawOther = Slot(4);
        lpCopy = lpCopyOther = Slot(22);
        sx = sy = 0;
      }
      break;
    }
    case 2:  // the item sheet: 15 cells to a 64-pixel column
      lpDraw = lpDrawOther = Slot(40);
      lpCopy = lpCopyOther = Slot(41);
      sx = WrapAdd32(ColumnX(g, 15, 64), objectType == 2 ? WrapMul32(extra, 32) : 0);
      sy = RowY(g, 15, 32);
      break;
    case 3:  // the centred shot sheet: 30 cells to a 64-pixel column
      if (objectType == 1) {
        lpDraw = lpCopy = Slot(64 + facing);
        lpDrawOther = lpCopyOther = Slot(65 - facing);
      } else {
        lpDraw = lpCopy = lpDrawOther = lpCopyOther = Slot(64);
      }
      sx = ColumnX(g, 30, 64);
      sy = RowY(g, 30, 32);
      break;
    case 4: {  // the chara's own bitmap
      const int face = objectType == 1 ? facing : 0;
      lpDraw = OwnSurface(OwnSurfaceIndex(g, 0, face));
      lpDrawOther = OwnSurface(OwnSurfaceIndex(g, 0, 1 - face));
      lpCopy = OwnSurface(OwnSurfaceIndex(g, 2, face));
      lpCopyOther = OwnSurface(OwnSurfaceIndex(g, 2, 1 - face));
      const int f = objectType == 1 ? WrapAdd32(frame, extra) : frame;
      int own = 0;
      const int s = OwnCellScale(g, own);
      if (own) {
        bOwnScale = 1;
        nCellScale = s;
      }
      OwnCell(f, s, sx, sy);
      if (!lpDraw) {
        lpDraw = lpDrawOther = Slot(4);
        lpCopy = lpCopyOther = Slot(22);
        sx = sy = 0;
        bOwnScale = 0;
        nCellScale = 1;
      }
      break;
    }
    default:
      lpDraw = lpDrawOther = Slot(4);
      lpCopy = lpCopyOther = Slot(22);
      break;
  }
  if (VideoStretch()) {
    lpStretch = lpDraw;
    lpStretchOther = lpDrawOther;
  } else {
    lpStretch = lpCopy;
    lpStretchOther = lpCopyOther;
  }
}

void DrawGraphicCell(DDSURFACEDATA* dst, int x, int y, int kind, int number, int frame) {
  const int n = std::max(number, 0);
  switch (kind) {
    case 0:  // the block sheet has 32-pixel columns, as in Resolve
      DDStretchBlt(dst, x, y, 16, 16, Slot(3), ColumnX(n, 15, 32), RowY(n, 15, 32), 32, 32, 1);
      break;
    case 1:
      if (n / 15 < 8)
        DDStretchBlt(dst, x, y, 16, 16, Slot(22 + 2 * (n / 15)), WrapMul32(frame, 32), RowY(n, 15, 32), 32, 32, 1);
      break;
    case 2: DDBlt(dst, x, y, 16, 16, Slot(42), ColumnX(n, 15, 32), RowY(n, 15, 16), 1); break;
    case 3: DDStretchBlt(dst, x, y, 16, 16, Slot(64), ColumnX(n, 30, 64), RowY(n, 30, 32), 32, 32, 1); break;
    case 4: {
      DDSURFACEDATA* s = OwnSurface(OwnSurfaceIndex(n, 2, 0));
      if (!s) break;
      int own = 0;
      const int scale = OwnCellScale(n, own);
      int sx = 0, sy = 0;
      OwnCell(frame, scale, sx, sy);
      DDStretchBlt(dst, x, y, 16, 16, s, sx, sy, 32 * scale, 32 * scale, 1);
      break;
    }
    default: break;
  }
}

// Blocks are drawn from the block, chara, item, shot or own sheets as
// their definition says, with their mark over them.
static void DrawBlockCell(const cBlockDef& block, void* target, int x, int y) {
  auto* dst = static_cast<DDSURFACEDATA*>(target);
  cGraphicSource src;
  src.Resolve(0, block.m_GraphicKind, block.m_GraphicNumber, block.m_GraphicSub, nullptr, 0);
  const int size = 32 * src.nCellScale;
  if (size == 32)
    DDBlt(dst, x, y, 32, 32, src.lpDraw, src.sx, src.sy, 1);
  else
    DDStretchBlt(dst, x, y, 32, 32, src.lpStretch, src.sx, src.sy, size, size, 1);
  if (block.m_MarkShow == 1)
    DDBlt(dst, x, y, 32, 32, MarkSheet(), MarkSourceX(block.m_MarkNumber), MarkSourceY(block.m_MarkNumber), 1);
}

namespace {
struct BlockDrawerInstaller {
  BlockDrawerInstaller() { g_BlockDrawer = DrawBlockCell; }
} g_blockDrawerInstaller;
}  // namespace

cChara* FindCharaBySerial(int serial) {
  for (auto& hero : g_Heroes)
    if (!hero.m_bRemoved && hero.m_nSerial == serial) return &hero;
  for (auto& chara : g_Charas)
    if (!chara.m_bRemoved && chara.m_nSerial == serial) return &chara;
  return nullptr;
}

// ---- the chara's cell ----------------------------------------------------------

int cChara::GetGraphicNumber(cGraphicSource* source) {
  int n = m_Def.m_GraphicSub;
  auto& sets = g_Database.m_AnimeSets;
  const bool invincible = m_Def.m_Invincible != 0;
  if (m_Def.m_AnimeSet >= 0 && m_Def.m_AnimeSet < static_cast<int>(sets.size())) {
    const cAnimeSet& set = sets[m_Def.m_AnimeSet];
    // The set's offsets are the database's numbers: they add up as the
    // game's 32-bit numbers do.
    if (m_Def.m_MoveMode != 0) n = WrapAdd32(n, set.m_nCellOffset3);
    if (IsBlockChara()) n = WrapAdd32(n, set.m_nCellOffset2);
    if (invincible) n = WrapAdd32(n, set.m_nCellOffset1);
  }
  if (source) {
    const int colour = m_Def.m_InvincibleOption;
    if (invincible && lpDTCon && g_WorldOptions.bInvincibleColour && colour > 0 && colour < 10) {
      source->bDrawParams = 1;
      source->dwDiffuse = g_AnimColours[colour].dwDiffuse;
      source->dwColorOp = static_cast<uint32_t>(g_AnimColours[colour].nColorOp);
    } else {
      source->bDrawParams = 0;
    }
  }
  return n;
}

namespace {

// The chara's giant scale.
int GiantOf(const cChara* c) { return std::max(c->m_nScale, 1); }

// Whether the cell is drawn scaled (the scaled drawing rule).
bool IsScaled(const cChara* c, const cGraphicSource* src) {
  const int s = GiantOf(c);
  return src->bOwnScale ? s != src->nCellScale : s > 1;
}

// The size of the source cell: the base cell times the sheet's own scale.
int CellW(const cChara* c, const cGraphicSource* src) {
  return WrapMul32(std::max(c->m_nBaseFrameW, 1), src->nCellScale);
}
int CellH(const cChara* c, const cGraphicSource* src) {
  return WrapMul32(std::max(c->m_nBaseFrameH, 1), src->nCellScale);
}

// The chara's drawn rectangle.
struct DrawRect {
  int x, y, w, h;
};
DrawRect RectOf(const cChara* c) { return {c->m_rcScreen[0], c->m_rcScreen[1], c->m_nFrameW, c->m_nFrameH}; }

// Draws the cell by the scaled drawing rule into (x, y, w, h).
void PlainDraw(cChara* c, DDSURFACEDATA* dst, cGraphicSource* src, int x, int y, int w, int h) {
  const DDDRAWPARAM param = ParamOf(*src);
  const DDDRAWPARAM* p = src->bDrawParams ? &param : nullptr;
  if (IsScaled(c, src) || w != CellW(c, src) || h != CellH(c, src))
    DDStretchBltEx(dst, x, y, w, h, src->lpStretch, src->sx, src->sy, CellW(c, src), CellH(c, src), 1, p);
  else
    DDBltEx(dst, x, y, w, h, src->lpDraw, src->sx, src->sy, 1, p);
}

// The pixels an effect works on: the copy sheet for an unscaled chara
// under the page renderer, otherwise the cell copied into the effect work
// surface at its drawn size.
struct EffectSource {
  DDSURFACEDATA* surface;
  int sx, sy;
};

// The page renderer's way of a pixel effect: an unscaled chara straight from
// its copy sheet. The scene renderer copies every cell into the effect work
// surface first, except that the project option bEffectsViaWorkSurface
// sends burst and the kinds 12-16 the page renderer's way.
bool PageEffectPath(const cChara* c) {
  if (!lpDTCon) return true;
  const int kind = c->m_CharaEffect.Kind();
  return g_WorldOptions.bEffectsViaWorkSurface && (kind == 1 || (kind >= 12 && kind <= 16));
}

EffectSource PrepareEffectSource(cChara* c, cGraphicSource* src) {
  if (PageEffectPath(c) && !IsScaled(c, src)) return {src->lpCopy, src->sx, src->sy};
  c->CopyCellTo(EffectWork(), src);
  return {EffectWork(), 0, 0};
}

// Keeps an open sprite batch from collecting while an effect copies
// through a work surface.
struct BatchPause {
  BatchPause() { DDSuspendBatch(); }
  ~BatchPause() { DDResumeBatch(); }
};

int ParamOfDef(const cChara* c, int i) { return c->m_CharaEffect.lpDef ? c->m_CharaEffect.lpDef->m_Params[i] : 0; }

int Advance(cChara* c, int noAdvance) { return noAdvance ? 0 : c->m_CharaEffect.Step(); }

// Kinds 6 and 14: a counter toggles the blink flag at the interval (the
// definition's start value) and restarts.
void StepBlink(cChara* c, int noAdvance) {
  if (noAdvance) return;
  cCharaEffect& e = c->m_CharaEffect;
  if (++e.nPhase >= ParamOfDef(c, 1)) {
    e.bBlink = !e.bBlink;
    e.nPhase = 0;
  }
}

// Kinds 1-5, 7, 8, 10, 12, 13, 15, 16: draw from the effect's source with
// the given blit, the batch paused and the draw pair set around it.
template <typename Blit>
int PixelEffect(cChara* c, DDSURFACEDATA* dst, cGraphicSource* src, int noAdvance, int draw, Blit blit) {
  if (draw && dst) {
    BatchPause pause;
    const EffectSource es = PrepareEffectSource(c, src);
    const DrawRect r = RectOf(c);
    const DDDRAWPARAM param = ParamOf(*src);
    if (src->bDrawParams) {
      DDSetDiffuse(param.dwDiffuse);
      DDSetColorOp(param.nColorOp);
    }
    blit(es, r, GiantOf(c) > 1 || IsScaled(c, src) ? GiantOf(c) : 1, src->bDrawParams ? &param : nullptr);
    if (src->bDrawParams) {
      DDResetDiffuse();
      DDResetColorOp();
    }
  }
  return Advance(c, noAdvance);
}

int EffectPlain(cChara* c, DDSURFACEDATA* dst, cGraphicSource* src, int, int draw) {
  if (draw && dst) {
    const DrawRect r = RectOf(c);
    PlainDraw(c, dst, src, r.x, r.y, r.w, r.h);
  }
  return 0;
}

int EffectBurst(cChara* c, DDSURFACEDATA* dst, cGraphicSource* src, int noAdvance, int draw) {
  const double v = c->m_CharaEffect.dValue;
  return PixelEffect(c, dst, src, noAdvance, draw, [&](const EffectSource& es, const DrawRect& r, int s, auto) {
    DDBltBurst(dst, r.x, r.y, r.w, r.h, es.surface, es.sx, es.sy, TruncToInt(v * s), 1);
  });
}

int SplitEffect(cChara* c, DDSURFACEDATA* dst, cGraphicSource* src, int noAdvance, int draw, BOOL columns) {
  const double v = c->m_CharaEffect.dValue;
  const int parts = std::max(ParamOfDef(c, 3), 1);
  return PixelEffect(c, dst, src, noAdvance, draw, [&](const EffectSource& es, const DrawRect& r, int s, auto) {
    const int band = WrapSub32(WrapAdd32(r.h, parts), 1) / parts;
    DDBltSplit(dst, r.x, r.y, r.w, r.h, band, WrapSub32(0, TruncToInt(v * s)), es.surface, es.sx, es.sy, 1, columns);
  });
}
int EffectSplitX(cChara* c, DDSURFACEDATA* d, cGraphicSource* s, int n, int dr) {
  return SplitEffect(c, d, s, n, dr, FALSE);
}
int EffectSplitY(cChara* c, DDSURFACEDATA* d, cGraphicSource* s, int n, int dr) {
  return SplitEffect(c, d, s, n, dr, TRUE);
}

int WaveEffect(cChara* c, DDSURFACEDATA* dst, cGraphicSource* src, int noAdvance, int draw, BOOL columns) {
  cCharaEffect& e = c->m_CharaEffect;
  const double v = e.dValue;
  const int waves = ParamOfDef(c, 3), thickness = ParamOfDef(c, 4);
  const int result =
      PixelEffect(c, dst, src, noAdvance, draw, [&](const EffectSource& es, const DrawRect& r, int s, auto) {
        DDBltWave(dst, r.x, r.y, r.w, r.h, waves, v * s, e.nPhase, WrapMul32(thickness, s), es.surface, es.sx, es.sy, 1,
                  columns);
      });
  if (!noAdvance && ++e.nPhase >= 360) e.nPhase = 0;
  return result;
}
int EffectWaveX(cChara* c, DDSURFACEDATA* d, cGraphicSource* s, int n, int dr) {
  return WaveEffect(c, d, s, n, dr, FALSE);
}
int EffectWaveY(cChara* c, DDSURFACEDATA* d, cGraphicSource* s, int n, int dr) {
  return WaveEffect(c, d, s, n, dr, TRUE);
}

int EffectBlink(cChara* c, DDSURFACEDATA* dst, cGraphicSource* src, int noAdvance, int draw) {
  if (draw && dst && c->m_CharaEffect.bBlink) {
    const DrawRect r = RectOf(c);
    PlainDraw(c, dst, src, r.x, r.y, r.w, r.h);
  }
  StepBlink(c, noAdvance);
  return Advance(c, noAdvance);
}

// Kind 8 (and 7 outside the page renderer's giants): the cell turned by v
// degrees about its centre; a scaled chara is first copied at its drawn
// size and turned from there.
int EffectRotate(cChara* c, DDSURFACEDATA* dst, cGraphicSource* src, int noAdvance, int draw) {
  const double v = c->m_CharaEffect.dValue;
  return PixelEffect(c, dst, src, noAdvance, draw, [&](const EffectSource& es, const DrawRect& r, int, auto) {
    DDBltRotate(dst, Middle(r.x, r.w), Middle(r.y, r.h), r.w, r.h, r.w / 2, r.h / 2, TruncToInt(v), es.surface, es.sx,
                es.sy, 1);
  });
}

// Kind 7 under the page renderer turns a scaled chara at its own cell size
// into a square of the work surface, then stretches that square to the
// chara's size about its centre (faster for giants); otherwise as kind 8.
int EffectRotateA(cChara* c, DDSURFACEDATA* dst, cGraphicSource* src, int noAdvance, int draw) {
  if (lpDTCon || !IsScaled(c, src)) return EffectRotate(c, dst, src, noAdvance, draw);
  if (draw && dst) {
    const DrawRect r = RectOf(c);
    const int cw = CellW(c, src), ch = CellH(c, src);
    const int side = TruncToInt(std::max(cw, ch) * kSqrt2);
    const int target = TruncToInt(WrapMul32(GiantOf(c), std::max(c->m_nBaseFrameW, 1)) * kSqrt2);
    DDSURFACEDATA* work = EffectWork();
    DDFillRect(work, 0, 0, side, side, 0);
    DDBltRotate(work, side / 2, side / 2, cw, ch, cw / 2, ch / 2, TruncToInt(c->m_CharaEffect.dValue), src->lpCopy,
                src->sx, src->sy, 1);
    DDStretchBlt(dst, WrapSub32(Middle(r.x, r.w), target / 2), WrapSub32(Middle(r.y, r.h), target / 2), target, target,
                 work, 0, 0, side, side, 1);
  }
  return Advance(c, noAdvance);
}

int EffectTurn(cChara* c, DDSURFACEDATA* dst, cGraphicSource* src, int noAdvance, int draw) {
  if (draw && dst) {
    const DrawRect r = RectOf(c);
    DDSURFACEDATA* front = IsScaled(c, src) ? src->lpStretch : src->lpDraw;
    DDSURFACEDATA* back = IsScaled(c, src) ? src->lpStretchOther : src->lpDrawOther;
    DDBltTurn(dst, r.x, r.y, r.w, r.h, front, src->sx, src->sy, back, src->sx, src->sy, CellW(c, src), CellH(c, src), 1,
              TruncToInt(c->m_CharaEffect.dValue), 0);
  }
  return Advance(c, noAdvance);
}

int EffectCircle(cChara* c, DDSURFACEDATA* dst, cGraphicSource* src, int noAdvance, int draw) {
  const double v = c->m_CharaEffect.dValue;
  const int step = std::max(ParamOfDef(c, 3), 1);
  return PixelEffect(c, dst, src, noAdvance, draw, [&](const EffectSource& es, const DrawRect& r, int s, auto) {
    DDBltCircle(dst, Middle(r.x, r.w), Middle(r.y, r.h), r.w / 2, r.h / 2, TruncToInt(v * s), WrapMul32(step, s),
                es.surface, Middle(es.sx, r.w), Middle(es.sy, r.h), 1);
  });
}

// Kind 11: the cell grown about its centre.
int EffectZoom(cChara* c, DDSURFACEDATA* dst, cGraphicSource* src, int noAdvance, int draw) {
  if (draw && dst) {
    const DrawRect r = RectOf(c);
    const double v = c->m_CharaEffect.dValue;
    const int e = IsScaled(c, src) ? TruncToInt((v - 32) * GiantOf(c)) / 2 : TruncToInt(v - 32);
    const DDDRAWPARAM param = ParamOf(*src);
    DDStretchBltEx(dst, WrapSub32(r.x, e / 2), WrapSub32(r.y, e / 2), WrapAdd32(r.w, e), WrapAdd32(r.h, e),
                   src->lpStretch, src->sx, src->sy, CellW(c, src), CellH(c, src), 1,
                   src->bDrawParams ? &param : nullptr);
  }
  return Advance(c, noAdvance);
}

// Kind 12: a lens about the chara's centre moved by (p3, p4) x s. The cell
// is copied into the middle of a cleared square of the work surface so
// that the lens reads nothing of the neighbouring cells.
int EffectLens(cChara* c, DDSURFACEDATA* dst, cGraphicSource* src, int noAdvance, int draw) {
  if (draw && dst) {
    BatchPause pause;
    const DrawRect r = RectOf(c);
    const int s = GiantOf(c);
    const int ox = WrapMul32(ParamOfDef(c, 3), s), oy = WrapMul32(ParamOfDef(c, 4), s);
    DDSURFACEDATA* work = EffectWork();
    // The size of a 32-bit number (the lowest one has none larger: it stays).
    auto size = [](int v) { return v < 0 ? WrapSub32(0, v) : v; };
    int radius = TruncToInt(WrapAdd32(std::max(size(ox), size(oy)), r.w / 2) * kSqrt2);
    radius = std::min(radius, std::min(work->nWidth, work->nHeight) / 2);
    // The lens reads the whole square about its centre, and near the rim
    // (its sphere's radius cut to a whole number) anywhere past it: the
    // whole work surface is cleared, so nothing an earlier draw left there
    // shows through.
    DDFillRect(work, 0, 0, work->nWidth, work->nHeight, 0);
    DDStretchBlt(work, WrapSub32(WrapSub32(radius, ox), r.w / 2), WrapSub32(WrapSub32(radius, oy), r.h / 2), r.w, r.h,
                 src->lpStretch, src->sx, src->sy, CellW(c, src), CellH(c, src), 0);
    const DDDRAWPARAM param = ParamOf(*src);
    DDBltLens(dst, WrapAdd32(Middle(r.x, r.w), ox), WrapAdd32(Middle(r.y, r.h), oy), radius,
              TruncToInt(c->m_CharaEffect.dValue), work, radius, radius, 1, 0, src->bDrawParams ? &param : nullptr);
  }
  return Advance(c, noAdvance);
}

int EffectTint(cChara* c, DDSURFACEDATA* dst, cGraphicSource* src, int noAdvance, int draw) {
  const int level = TruncToInt(c->m_CharaEffect.dValue);
  const int colour = ParamOfDef(c, 3);
  return PixelEffect(c, dst, src, noAdvance, draw, [&](const EffectSource& es, const DrawRect& r, int, auto p) {
    DDBltTint(dst, r.x, r.y, r.w, r.h, es.surface, es.sx, es.sy, 1, g_Palette, g_BlendTable, colour, level, p);
  });
}

int EffectHalf(cChara* c, DDSURFACEDATA* dst, cGraphicSource* src, int noAdvance, int draw) {
  const int shown = !c->m_CharaEffect.bBlink;
  PixelEffect(c, dst, src, 1, draw && shown, [&](const EffectSource& es, const DrawRect& r, int, auto) {
    DDBltHalf(dst, r.x, r.y, r.w, r.h, es.surface, es.sx, es.sy, 1, g_BlendTable);
  });
  StepBlink(c, noAdvance);
  return Advance(c, noAdvance);
}

int EffectMosaic(cChara* c, DDSURFACEDATA* dst, cGraphicSource* src, int noAdvance, int draw) {
  const double v = c->m_CharaEffect.dValue;
  return PixelEffect(c, dst, src, noAdvance, draw, [&](const EffectSource& es, const DrawRect& r, int s, auto p) {
    DDBltMosaic(dst, r.x, r.y, r.w, r.h, std::max(TruncToInt(v * s), 1), es.surface, es.sx, es.sy, 1, p);
  });
}

int EffectBlur(cChara* c, DDSURFACEDATA* dst, cGraphicSource* src, int noAdvance, int draw) {
  const double v = c->m_CharaEffect.dValue;
  return PixelEffect(c, dst, src, noAdvance, draw, [&](const EffectSource& es, const DrawRect& r, int s, auto p) {
    if (!lpDTCon && g_nBpp == 8) {
      // An 8-bit page screen cannot blur: a tint toward colour 31 stands in.
      DDBltTint(dst, r.x, r.y, r.w, r.h, es.surface, es.sx, es.sy, 1, g_Palette, g_BlendTable, 31, TruncToInt(v), p);
    } else {
      const int k = TruncToInt(v * s);
      DDBltBlur(dst, r.x, r.y, r.w, r.h, k, k, es.surface, es.sx, es.sy, 1, p);
    }
  });
}

}  // namespace

CharaEffectHandler g_CharaEffectHandlers[kCharaEffectKinds] = {
    EffectPlain, EffectBurst,   EffectSplitX, EffectSplitY, EffectWaveX,  EffectWaveY,
    EffectBlink, EffectRotateA, EffectRotate, EffectTurn,   EffectCircle, EffectZoom,
    EffectLens,  EffectTint,    EffectHalf,   EffectMosaic, EffectBlur,
};

// Runs the handler of the running chara effect; the effect number becomes
// 0 when it reports the end.
static int RunCharaEffect(cChara* c, DDSURFACEDATA* dst, cGraphicSource* src, int noAdvance, int draw) {
  const int kind = c->m_CharaEffect.nNumber ? c->m_CharaEffect.Kind() : 0;
  int ended;
  if (c->m_CharaEffect.nNumber && (kind < 1 || kind >= kCharaEffectKinds)) {
    // An effect of a kind outside 1-16 draws the chara plainly until its
    // time has run out, so that a death effect of such a kind ends too.
    EffectPlain(c, dst, src, noAdvance, draw);
    ended = Advance(c, noAdvance);
  } else {
    ended = g_CharaEffectHandlers[kind](c, dst, src, noAdvance, draw);
  }
  if (ended) c->m_CharaEffect.Clear();
  return ended;
}

int cChara::StepCharaEffect(int noAdvance) {
  cGraphicSource src;
  return RunCharaEffect(this, nullptr, &src, noAdvance, 0);
}

void cChara::CopyCellTo(DDSURFACEDATA* work, cGraphicSource* source) {
  DDStretchBlt(work, 0, 0, m_nFrameW, m_nFrameH, source->lpStretch, source->sx, source->sy, CellW(this, source),
               CellH(this, source), 0);
}

void cChara::CopyCellPlainTo(DDSURFACEDATA* work, cGraphicSource* source) {
  const DDDRAWPARAM param = ParamOf(*source);
  DDBltEx(work, 0, 0, CellW(this, source), CellH(this, source), source->lpCopy, source->sx, source->sy, 0,
          source->bDrawParams ? &param : nullptr);
}

void cChara::Draw(DDSURFACEDATA* dst, int noAdvance) {
  const int v = StepAnimes(noAdvance);
  if (m_bHidden || m_Def.m_Transparent) {
    StepCharaEffect(noAdvance);
    return;
  }
  UpdateScreenRect();
  if (m_bLockScreenX) {
    m_rcScreen[0] = m_nLockScreenX;
    m_rcScreen[2] = FarEdge(m_nLockScreenX, m_nFrameW);
  }
  if (m_bLockScreenY) {
    m_rcScreen[1] = m_nLockScreenY;
    m_rcScreen[3] = FarEdge(m_nLockScreenY, m_nFrameH);
  }
  cGraphicSource src;
  const int extra = GetGraphicNumber(&src);
  src.Resolve(1, m_Def.m_GraphicKind, m_nGraphic, v, this, extra);
  RunCharaEffect(this, dst, &src, noAdvance, 1);
  if (m_Def.m_MarkShow == 1) {
    const int m = m_Def.m_MarkNumber;
    if (GiantOf(this) > 1)
      DDStretchBlt(dst, m_rcScreen[0], m_rcScreen[1], m_nFrameW, m_nFrameH, MarkSheet(), MarkSourceX(m), MarkSourceY(m),
                   std::max(m_nBaseFrameW, 1), std::max(m_nBaseFrameH, 1), 1);
    else
      DDBlt(dst, m_rcScreen[0], m_rcScreen[1], 32, 32, MarkSheet(), MarkSourceX(m), MarkSourceY(m), 1);
  }
}

int cChara::DrawDying(DDSURFACEDATA* dst, int noAdvance) {
  cGraphicSource src;
  const int extra = GetGraphicNumber(&src);
  src.Resolve(1, m_Def.m_GraphicKind, m_nGraphic, 0, this, extra);
  if (m_nOperator != 0) {
    if (!m_CharaEffect.nNumber) return 1;
    return RunCharaEffect(this, dst, &src, noAdvance, 1);
  }
  if (m_CharaEffect.nNumber) {
    RunCharaEffect(this, dst, &src, noAdvance, 1);
    return 0;
  }
  if (!noAdvance) ++m_nDyingFrames;
  const int rate = g_Stage.m_nFrameRate > 0 ? g_Stage.m_nFrameRate : 60;
  return m_nDyingFrames > rate ? 1 : 0;
}

// ---- gauges ---------------------------------------------------------------------

// One gauge bar over the chara: the empty bar, the filled part, and the
// part that changed; then the gauge's countdown and change move on.
static void DrawGauge(cChara* c, DDSURFACEDATA* dst, CHARAGAUGE& g, int value, int maximum, int item, int column,
                      int dy) {
  if (g.nCountdown == 0 || c->m_bDead) return;
  DDSURFACEDATA* sheet = Slot(50);
  const int tall = sheet->nHeight > 208;
  const int r0 = tall ? 208 : 128, d = tall ? 2 : 16;
  const int x = WrapSub32(Middle(c->m_rcScreen[0], c->m_nFrameW), 25), y = WrapSub32(c->m_rcScreen[1], dy);
  const int bar = std::clamp(g.nBar, 0, 50);
  DDBlt(dst, x, y, 50, 2, sheet, column, r0, 1);
  if (bar > 0)
    DDBlt(dst, x, y, bar, 2, sheet, column, CheckStatusThreshold(item, value, maximum) ? r0 + 2 * d : r0 + d, 1);
  if (g.dChange >= 0) {
    const int m = std::min(TruncToInt(g.dChange), bar);
    if (m > 0) DDBlt(dst, WrapAdd32(x, bar - m), y, m, 2, sheet, column, r0 + 4 * d, 1);
  } else {
    const int m = std::min(TruncToInt(-g.dChange), 50 - bar);
    if (m > 0) DDBlt(dst, WrapAdd32(x, bar), y, m, 2, sheet, column, r0 + 3 * d, 1);
  }
  --g.nCountdown;
  if (g.nCountdown >= 60) {
    // The change shrinks toward 0 by its step, never past it.
    const double next = g.dChange - g.dStep;
    g.dChange = g.dChange > 0 ? std::max(next, 0.0) : std::min(next, 0.0);
  } else {
    g.dChange = 0;
  }
}

void cChara::DrawHPGauge(DDSURFACEDATA* dst) { DrawGauge(this, dst, m_HPGauge, m_nHP, m_Def.m_MaxHP, 2, 0, 3); }

void cChara::DrawSPGauge(DDSURFACEDATA* dst) { DrawGauge(this, dst, m_SPGauge, m_nSP, m_Def.m_MaxSP, 3, 64, 7); }
