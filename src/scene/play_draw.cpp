// The play screen: background layers, pictures, the block map, the hero,
// items, charas and shots by depth, the front blocks and backgrounds,
// effects, texts, the screen effect, the status bar, the time, the hint
// line and the screen colour. Drawing also removes the display objects
// whose display has ended and the charas whose death effect is over.
#include <algorithm>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/scene.h"
#include "app/slots.h"
#include "foundation/cursor.h"
#include "foundation/int32_math.h"
#include "foundation/text.h"
#include "foundation/timer.h"
#include "playerdata/save_data.h"
#include "graphics/dd_composite.h"
#include "records/stage/stage.h"
#include "records/system_data.h"
#include "world/chara.h"
#include "world/computer_chara.h"
#include "world/hero.h"
#include "world/item.h"
#include "world/shot.h"
#include "scene/play_scene.h"
#include "world/world_options.h"

namespace {

constexpr int kScreenW = 640, kScreenH = 480;
constexpr int kDepthBack = 0, kDepthFront = 1;
constexpr int kZLayers = 8;
// Items carry no depth of their own: they take the middle layer, the
// depth a chara starts with.
constexpr int kItemZ = 3;
// The bitmap slots of the play screen's own pictures.
constexpr int kStatusBarSlot = 47;
constexpr int kAccessorySlot = 50;
constexpr int kSystemSlot = 52;
// Where the system picture keeps its 32 x 32 digits and its 16 x 16 status
// icons (one per status item, in item order), and where the accessory
// sheet keeps the status gauges (50 x 16: frame, HP fill, low fill, SP fill).
constexpr int kDigitRow = 128, kStatusIconRow = 160;
constexpr int kGaugeFrameRow = 128, kGaugeHpRow = 144, kGaugeLowRow = 160, kGaugeSpRow = 176;
constexpr int kStatusFont = 1, kSmallFont = 0;

DDSURFACEDATA* Screen() { return &g_BackBuffer; }

bool HasPixels(const DDSURFACEDATA& s) { return (s.lpDT || s.lpDD) && s.nWidth > 0 && s.nHeight > 0; }

// Non-negative remainder.
int Wrap(int v, int m) {
  if (m <= 0) return 0;
  v %= m;
  return v < 0 ? v + m : v;
}

}  // namespace

// ---- background layers ------------------------------------------------------------

void cPlayScene::ScrollBackgrounds() {
  if (m_nPhase == PLAYPHASE_PAUSE) return;
  for (size_t i = 0; i < g_Stage.m_Backgrounds.size(); ++i) {
    cBackground& layer = g_Stage.m_Backgrounds[i];
    const DDSURFACEDATA* image = i < 8 ? &g_BitmapSurfaces[BMP_BACK_FIRST + i] : nullptr;
    const int w = image ? image->nWidth : 0, h = image ? image->nHeight : 0;
    if (layer.m_bAutoScrollX) {
      layer.m_dOffsetX -= layer.m_dAutoSpeedX;
      if (layer.m_dOffsetX < 0)
        layer.m_dOffsetX += w;
      else if (layer.m_dOffsetX > w)
        layer.m_dOffsetX -= w;
    }
    if (layer.m_bAutoScrollY) {
      layer.m_dOffsetY -= layer.m_dAutoSpeedY;
      if (layer.m_dOffsetY < 0)
        layer.m_dOffsetY += h;
      else if (layer.m_dOffsetY > h)
        layer.m_dOffsetY -= h;
    }
  }
}

void cPlayScene::DrawBackgrounds(DDSURFACEDATA* dst, int depth) {
  auto& layers = g_Stage.m_Backgrounds;
  const bool anyShown = std::any_of(layers.begin(), layers.end(), [](const cBackground& b) { return b.m_bVisible; });
  if (depth == kDepthBack && !anyShown) {
    DDFill(dst, 16);
    return;
  }
  int drawn = 0;
  for (size_t i = 0; i < layers.size(); ++i) {
    const cBackground& layer = layers[i];
    if (!layer.m_bVisible || layer.m_nLayer != depth) continue;
    if (layer.m_bFill) {
      DDFill(dst, layer.m_nFillColor);
      ++drawn;
      continue;
    }
    if (i >= 8) continue;
    DDSURFACEDATA* image = &g_BitmapSurfaces[BMP_BACK_FIRST + i];
    if (!HasPixels(*image)) continue;
    const int w = image->nWidth, h = image->nHeight;
    double fx = WrapSub32(TruncToInt(m_ScrollX.m_dPos + 0.5), 320) * layer.m_dRatioX;
    double fy = WrapSub32(TruncToInt(m_ScrollY.m_dPos), 320) * layer.m_dRatioY;
    if (layer.m_bAutoScrollX) fx += layer.m_dOffsetX;
    if (layer.m_bAutoScrollY) fy += layer.m_dOffsetY;
    const int sx = Wrap(TruncToInt(fx), w), sy = Wrap(TruncToInt(fy), h);
    // The first layer drawn behind the game covers the screen; every
    // later one shows what lies under its transparent colour.
    const int flag = (depth == kDepthBack && drawn == 0) ? 0 : 1;
    DDBeginBatch(FALSE);
    int rows = 0;
    for (int y = -sy; y < kScreenH && rows < 1000; y += h, ++rows) {
      int tiles = 0;
      for (int x = -sx; x < kScreenW && tiles < 1000; x += w, ++tiles) DDBlt(dst, x, y, w, h, image, 0, 0, flag);
    }
    DDEndBatch();
    ++drawn;
  }
  if (depth == kDepthBack && drawn == 0) DDFill(dst, 16);
}

// ---- blocks -----------------------------------------------------------------------

void cPlayScene::DrawBlocks(DDSURFACEDATA* dst, int layer) {
  if (g_BlockMap.empty()) return;
  const int sx = TruncToInt(m_ScrollX.m_dPos), sy = TruncToInt(m_ScrollY.m_dPos);
  const int col0 = sx >> 5, row0 = sy >> 5;
  DDBeginBatch(FALSE);
  DDSetBatchOrder(&g_BitmapSurfaces[2]);
  for (int r = 0; r < 16; ++r) {
    const int row = row0 + r;
    if (row < 0 || row >= m_ScrollY.m_nSize) continue;
    for (int c = 0; c < 21; ++c) {
      const int col = col0 + c;
      if (col < 0 || col >= m_ScrollX.m_nSize) continue;
      const int index = CellIndex(col, row);
      if (index < 0 || index >= static_cast<int>(g_BlockMap.size())) continue;
      cBlockCell& cell = g_BlockMap[index];
      if (cell.m_GraphicNumber == 0 || cell.m_Layer != layer || cell.m_Hidden) continue;
      if (!cell.m_Conds.empty() && g_BlockAppearanceCheck && !g_BlockAppearanceCheck(cell)) continue;
      cell.Draw(dst, 32 * c - (sx & 31), 32 * r - (sy & 31));
    }
  }
  DDEndBatch();
}

// ---- pictures ---------------------------------------------------------------------

void cPlayScene::DrawPictures(DDSURFACEDATA* dst, int depth, int frozen) {
  auto surface = g_PictureSurfaces.begin();
  auto file = g_PictureFiles.begin();
  for (auto it = m_Pictures.begin(); it != m_Pictures.end();) {
    DDSURFACEDATA* s = surface != g_PictureSurfaces.end() ? &*surface : nullptr;
    if (it->nLayer != depth || !s) {
      ++it;
      if (surface != g_PictureSurfaces.end()) ++surface;
      if (file != g_PictureFiles.end()) ++file;
      continue;
    }
    if (it->Draw(dst, s, frozen)) {
      DDReleaseSurface(s);
      it = m_Pictures.erase(it);
      surface = g_PictureSurfaces.erase(surface);
      if (file != g_PictureFiles.end()) file = g_PictureFiles.erase(file);
    } else {
      ++it;
      ++surface;
      if (file != g_PictureFiles.end()) ++file;
    }
  }
}

// ---- objects ----------------------------------------------------------------------

void cPlayScene::DrawHero(int frozen) {
  cHero* hero = TheHero();
  if (!hero) return;
  DDSURFACEDATA* dst = Screen();
  hero->UpdateScreenRect();
  if (!hero->m_bDead) {
    hero->DrawHitBoxes(dst, frozen);
    hero->DrawGauges(dst);
  } else if (hero->DrawDying(dst, frozen) && !frozen) {
    // The death effect ends in a frame of play; the frozen frames that
    // follow (the retry menu, the game over) show the ended effect and ask
    // for nothing more.
    FollowUpMiss();
  }
}

int cPlayScene::DrawChara(cChara* chara, int frozen) {
  DDSURFACEDATA* dst = Screen();
  if (chara->m_bDead) {
    chara->UpdateScreenRect();
    return chara->DrawDying(dst, frozen);
  }
  if (chara->IsOnScreen()) {
    chara->UpdateScreenRect();
    if (chara->m_Def.m_Transparent) {
      chara->StepAnimes(frozen);
      chara->StepCharaEffect(frozen);
      chara->DrawGauges(dst);
    } else {
      chara->Draw(dst, frozen);
      chara->DrawGauges(dst);
      if (auto* computer = dynamic_cast<cComputerChara*>(chara)) computer->DrawPeriodicIcon(dst);
    }
  } else if (chara->m_bActive) {
    chara->StepAnimes(frozen);
    chara->StepCharaEffect(frozen);
  }
  return 0;
}

// ---- status bar and time ------------------------------------------------------------

void cPlayScene::DrawStatus(DDSURFACEDATA* dst) {
  if (!m_bShowStatus) return;
  auto& items = g_SystemData.m_StatusItems;
  const int count = std::min(static_cast<int>(items.size()), 5);
  int shown = 0, total = 0;
  int widths[5] = {};
  for (int i = 0; i < count; ++i) {
    const cStatusItem& item = items[i];
    if (!item.m_bShow) continue;
    // The label's and the value's columns are the game's 32-bit numbers:
    // widths, gaps and places are their wrapping sums.
    const int head = item.m_bIcon ? 16 : WrapMul32(16, CountChars(item.m_Label.c_str()));
    const int body = (i == 2 || i == 3) ? 50 : WrapMul32(16, item.m_nDigits);
    widths[i] = WrapAdd32(head, body);
    total = WrapAdd32(total, widths[i]);
    ++shown;
  }
  if (shown == 0) return;
  const int gap = WrapSub32(638, total) / (shown + 1);
  DDBlt(dst, 0, 0, 640, 20, &g_BitmapSurfaces[kStatusBarSlot], 0, 0, 1);
  Font& font = g_Fonts[kStatusFont];
  const cHero* hero = TheHero();
  int x = gap;
  const int y = 3;
  bool first = true;
  for (int i = 0; i < count; ++i) {
    const cStatusItem& item = items[i];
    if (!item.m_bShow) continue;
    int vx = x;
    if (item.m_bIcon) {
      DDBlt(dst, x, y, 16, 16, &g_BitmapSurfaces[kSystemSlot], 16 * i, kStatusIconRow, 1);
      vx = WrapAdd32(x, 16);
    }
    switch (i) {
      case 0:
      case 1: {
        const int value = i == 0 ? g_SaveData.m_nScore : g_SaveData.m_nStageScore;
        if (item.m_bIcon)
          font.DrawF(dst, vx, y, "%d", value);
        else
          font.DrawF(dst, x, y, "%s%d", item.m_Label.c_str(), value);
        break;
      }
      case 2:
      case 3: {
        if (!item.m_bIcon) {
          font.DrawF(dst, x, y, "%s", item.m_Label.c_str());
          vx = WrapAdd32(x, WrapMul32(16, CountChars(item.m_Label.c_str())));
        }
        const int value = hero ? (i == 2 ? hero->m_nHP : hero->m_nSP) : 0;
        const int maximum = hero ? (i == 2 ? hero->m_Def.m_MaxHP : hero->m_Def.m_MaxSP) : 0;
        const int fill = maximum != 0 ? static_cast<int>(static_cast<int64_t>(value) * 50 / maximum) : 0;
        DDSURFACEDATA* sheet = &g_BitmapSurfaces[kAccessorySlot];
        DDBlt(dst, vx, y, 50, 16, sheet, 0, kGaugeFrameRow, 1);
        const int row = CheckStatusThreshold(i, value, maximum) ? kGaugeLowRow : (i == 2 ? kGaugeHpRow : kGaugeSpRow);
        if (fill > 0) DDBlt(dst, vx, y, std::min(fill, 50), 16, sheet, 0, row, 1);
        if (item.m_bNumber) g_Fonts[kSmallFont].DrawF(dst, WrapAdd32(vx, 2), 6, "%d", value);
        break;
      }
      default: {
        const int lives = g_SaveData.m_nLivesLeft;
        if (item.m_bIcon) {
          if (lives == 999999)
            font.Draw(dst, vx, y, "-");
          else
            font.DrawF(dst, vx, y, "%d", lives);
        } else if (lives == 999999) {
          font.DrawF(dst, x, y, "%s-", item.m_Label.c_str());
        } else {
          font.DrawF(dst, x, y, "%s%d", item.m_Label.c_str(), lives);
        }
        break;
      }
    }
    // The first item is followed by its width and twice the gap, every
    // later one by its width and one gap.
    x = WrapAdd32(x, WrapAdd32(widths[i], first ? WrapMul32(2, gap) : gap));
    first = false;
  }
}

void cPlayScene::DrawTime(DDSURFACEDATA* dst, int warning) {
  if (m_bNoTimeLimit) return;
  DDDrawNumber(dst, 272, 24, 32, 32, &g_BitmapSurfaces[kSystemSlot], 0, kDigitRow, 1, m_nTimeRemaining, 3, FALSE);
  if (warning && m_nTimeRemaining > 0 && m_nTimeRemaining <= g_Stage.m_nTimeWarning && CountEvery(2, 60))
    RequestSE(kSoundTimeWarning);
}

// ---- the chara pass -----------------------------------------------------------------

namespace {

// Under the scene renderer the charas of a pass are drawn in one batch sorted
// by a fixed order of their pictures' surfaces, so that the quads of one
// sheet go out together; games made before that drawing (or that turn the
// fixed order off) draw their charas one blit at a time.
bool SortedCharaBatch() { return lpDTCon && !g_WorldOptions.bNoFixedBatchOrder; }

// Opens the chara batch with the fixed order: the chara sheets and their
// twins, the charas' own bitmaps, the swords, the effects. The open batch,
// or null when no batch could be opened.
DDBATCH* OpenCharaBatch() {
  DDBATCH* outer = g_CurBatch;
  DDBeginBatch(TRUE);
  if (g_CurBatch == outer || !g_CurBatch) return nullptr;
  for (int slot = 4; slot < 40; ++slot) DDSetBatchOrder(&g_BitmapSurfaces[slot]);
  for (DDSURFACEDATA& s : g_CharaBmpSurfaces) DDSetBatchOrder(&s);
  for (DDSURFACEDATA& s : g_SwordSurfaces) DDSetBatchOrder(&s);
  for (DDSURFACEDATA& s : g_EffectSurfaces) DDSetBatchOrder(&s);
  return g_CurBatch;
}

bool Overlap(const DDBATCHITEM& a, const DDBATCHITEM& b) {
  return a.lpDst == b.lpDst && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Whether the sort would draw a quad queued from first on before an
// earlier quad it overlaps (a later chara under an earlier one, or a chara's
// own pieces out of order).
bool SortBreaksOverlap(const DDBATCH& batch, size_t first) {
  for (size_t n = first; n < batch.Items.size(); ++n)
    for (size_t e = 0; e < n; ++e)
      if (batch.Items[n].nKey < batch.Items[e].nKey && Overlap(batch.Items[n], batch.Items[e])) return true;
  return false;
}

// Draws what the batch held before the quads queued from first on and
// starts a new chara batch with those quads, kept in the order they came.
DDBATCH* SplitCharaBatch(DDBATCH* batch, size_t first) {
  std::vector<DDBATCHITEM> tail(batch->Items.begin() + static_cast<std::ptrdiff_t>(first), batch->Items.end());
  batch->Items.resize(first);
  DDEndBatch();
  DDBATCH* next = OpenCharaBatch();
  if (!next) return nullptr;
  for (DDBATCHITEM& item : tail) {
    item.nIndex = item.nKey = next->nSeq++;
    item.bRectOrder = 0;
    next->Items.push_back(item);
  }
  return next;
}

}  // namespace

void cPlayScene::DrawCharaPass(int frozen, int z) {
  DDBATCH* batch = SortedCharaBatch() ? OpenCharaBatch() : nullptr;
  const bool opened = batch != nullptr;
  for (cComputerChara& chara : g_Charas) {
    if (chara.m_bRemoved || (z >= 0 && chara.m_Def.m_Z != z)) continue;
    // An absent chara is not drawn; a dying one plays its death effect to
    // the end, so that the drawing can take it away.
    if (!chara.m_bPresent && !chara.m_bDead) continue;
    const size_t first = batch ? batch->Items.size() : 0;
    if (DrawChara(&chara, frozen)) RemoveChara(&chara);
    // The sorted batch must draw the same picture as the charas drawn one
    // by one: where its order would put overlapping quads the other way
    // round, what came before is drawn first.
    if (batch && g_CurBatch == batch && SortBreaksOverlap(*batch, first)) batch = SplitCharaBatch(batch, first);
  }
  if (opened && batch && g_CurBatch == batch) DDEndBatch();
}

// ---- the frame ----------------------------------------------------------------------

void cPlayScene::DrawFrame(int play, int frozen, int timeWarning, int hint) {
  DDSURFACEDATA* dst = Screen();
  if (g_BitmapSurfaces[64].bLost || g_BitmapSurfaces[65].bLost) {
    BuildShotSheet();
    g_BitmapSurfaces[64].bLost = g_BitmapSurfaces[65].bLost = 0;
  }
  if (m_ScreenEffect.nNumber) DDSetVirBackBuffer(1);

  ScrollBackgrounds();
  DrawBackgrounds(dst, kDepthBack);
  if (!play && m_nPhase == PLAYPHASE_PAUSE && g_SystemData.m_bPauseHidesStage) {
    DrawBackgrounds(dst, kDepthFront);
    UpdateScreenColor(frozen);
    return;
  }
  DrawPictures(dst, kDepthBack, frozen);
  DrawBlocks(dst, 0);

  const int passes = g_Stage.m_bDrawByLayer ? kZLayers : 1;
  cHero* hero = TheHero();
  for (int z = 0; z < passes; ++z) {
    auto inPass = [&](int objectZ) { return passes == 1 || objectZ == z; };
    if (hero && inPass(hero->m_Def.m_Z)) DrawHero(frozen);

    DDBeginBatch(FALSE);
    for (cItem& item : g_Items) {
      if (item.m_bRemoved || !item.m_bPresent || !inPass(kItemZ) || item.m_Def.m_Hidden || !item.IsOnScreen()) continue;
      item.UpdateScreenRect();
      item.Draw(dst, frozen);
    }
    DDEndBatch();

    DrawCharaPass(frozen, passes == 1 ? -1 : z);

    DDBeginBatch(FALSE);
    for (cShot& shot : m_Shots) {
      if (shot.m_bRemoved || !inPass(shot.m_EdShot.m_nZ) || !shot.IsOnScreen()) continue;
      shot.UpdateScreenRect();
      shot.Draw(dst, frozen);
    }
    DDEndBatch();
  }

  DrawBlocks(dst, 1);
  DrawBackgrounds(dst, kDepthFront);
  if (hero) hero->DrawVision(dst);
  DrawPictures(dst, kDepthFront, frozen);

  DDBeginBatch(FALSE);
  for (auto it = m_Effects.begin(); it != m_Effects.end();) it = it->Draw(dst, frozen) ? m_Effects.erase(it) : ++it;
  DDEndBatch();
  for (auto it = m_Texts.begin(); it != m_Texts.end();) it = it->Draw(dst, frozen) ? m_Texts.erase(it) : ++it;

  RunScreenEffect(frozen);
  DrawStatus(dst);
  DrawTime(dst, timeWarning);

  if (hint) {
    const int text = g_bStartedFromFile ? 27 : (g_bTestPlay ? 26 : -1);
    if (text >= 0 && text < static_cast<int>(g_SystemData.m_Texts.size())) {
      const std::string& line = g_SystemData.m_Texts[text];
      g_Fonts[1].Draw(dst, WrapSub32(320, WrapMul32(8, CountChars(line.c_str()))), 456, line.c_str());
    }
  }
  AnimatePalette();
  UpdateScreenColor(frozen);
}
