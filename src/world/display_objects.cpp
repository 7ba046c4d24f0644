// The display objects of the play screen: texts with their '#' variable
// escapes and pop-ups, animated effects, pictures, and the run states of
// the chara effects and of the screen effect.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "app/scene.h"
#include "app/settings.h"
#include "app/slots.h"
#include "foundation/globals.h"
#include "foundation/int32_math.h"
#include "foundation/random.h"
#include "foundation/text.h"
#include "playerdata/save_data.h"
#include "records/database.h"
#include "records/sequences.h"
#include "world/chara.h"
#include "world/play_world.h"
#include "world/world_options.h"

namespace {

// The font of messages.
constexpr int kMessageFont = 1;
constexpr int kMargin = 10;  // blocks of margin around the stage proper

// Scroll positions as the display objects read them (0 without a world).
double ScrollX() { return g_lpPlayWorld ? g_lpPlayWorld->m_ScrollX.m_dPos : 0.0; }
double ScrollY() { return g_lpPlayWorld ? g_lpPlayWorld->m_ScrollY.m_dPos : 0.0; }

// A counted-down display: mode 2 counts nDuration down, except while
// paused unless it counts while paused; 1 once it falls below 0.
int CountDown(int displayMode, int& duration, int countWhilePaused, int paused) {
  if (displayMode != 2) return 0;
  if (paused && !countWhilePaused) return 0;
  return --duration < 0 ? 1 : 0;
}

// A cell's place plus an offset (a screen place), summed as the game's
// 32-bit numbers are.
int CellPlace(int cell, int offset) { return WrapAdd32(WrapMul32(cell, 32), offset); }

// The stage-cell position of the kinds that place by stage cell.
int StageCellX(int cellX, int offsetX) {
  return WrapSub32(CellPlace(WrapAdd32(cellX, kMargin), offsetX), TruncToInt(ScrollX()));
}
int StageCellY(int cellY, int offsetY) {
  return WrapSub32(CellPlace(WrapAdd32(cellY, kMargin), offsetY), TruncToInt(ScrollY()));
}

// The place that centres a span of size on the screen's middle (mid) moved
// by offset.
int Centred(int offset, int size, int mid) { return WrapAdd32(WrapSub32(offset, size / 2), mid); }

// The places of texts and pictures that follow no chara: centred on the
// screen, at a screen cell, or at a stage cell (moving with the stage).
// False for a place that follows a chara.
enum Place { PLACE_CENTRE, PLACE_SCREEN_CELL, PLACE_STAGE_CELL, PLACE_FOLLOW };
bool PlaceOnScreen(Place place, int cellX, int cellY, int offsetX, int offsetY, int w, int h, int& x, int& y) {
  switch (place) {
    case PLACE_CENTRE:
      x = Centred(offsetX, w, 320);
      y = Centred(offsetY, h, 240);
      return true;
    case PLACE_SCREEN_CELL:
      x = CellPlace(cellX, offsetX);
      y = CellPlace(cellY, offsetY);
      return true;
    case PLACE_STAGE_CELL:
      x = StageCellX(cellX, offsetX);
      y = StageCellY(cellY, offsetY);
      return true;
    default: return false;
  }
}

// Anchoring shared by texts and pictures: a fixed display that follows
// something keeps the screen place where it first appeared; a free
// display placed on the screen keeps its first place on the stage (places
// and the view summed as doubles and cut as every world place is).
void Anchor(bool keepScreen, bool keepStage, int32_t& anchored, int32_t& ax, int32_t& ay, int& x, int& y) {
  if (keepScreen) {
    if (!anchored) {
      anchored = 1;
      ax = x;
      ay = y;
    }
    x = ax;
    y = ay;
  } else if (keepStage) {
    if (!anchored) {
      anchored = 1;
      ax = TruncToInt(x + ScrollX() + 0.5);
      ay = TruncToInt(y + ScrollY() + 0.5);
    }
    x = TruncToInt(ax - ScrollX());
    y = TruncToInt(ay - ScrollY());
  }
}

// The value of a '#' escape's variable, or false when it names none.
bool EscapeValue(bool common, bool stage, long long n, int& value) {
  if (n < 1 || n > 1000) return false;
  if (common) {
    auto& vars = g_SaveData.m_Vars;
    value = n < static_cast<long long>(vars.size()) ? vars[static_cast<size_t>(n)] : 0;
    return true;
  }
  if (stage) {
    // A number past the stage's list shows 0 instead of reporting a bad
    // index, which would close the game over a message.
    value = 0;
    if (g_lpPlayWorld && n < static_cast<long long>(g_lpPlayWorld->m_StageVars.size()))
      value = g_lpPlayWorld->m_StageVars[static_cast<size_t>(n)];
    return true;
  }
  return false;
}

std::string FormatEscape(int value, int width, bool plus, bool zeros) {
  const long long magnitude = std::llabs(static_cast<long long>(value));
  std::string digits = std::to_string(magnitude);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
  if (!zeros)
    for (size_t i = 0; i + 1 < digits.size() && digits[i] == '0'; ++i) digits[i] = ' ';
  if (value < 0) return "-" + digits;
  if (plus) return "+" + digits;
  return digits;
}

}  // namespace

// ---- effect run states ------------------------------------------------------------

namespace {

// Binds the form of definition number in the direction asked for (none
// when the number names no form) and keeps the run settings.
template <typename Form>
void BindForm(Form& state, const cVector<Form>& forward, const cVector<Form>& reversed, int number, int mode,
              int repeat, int backward) {
  const cVector<Form>& forms = backward ? reversed : forward;
  if (number <= 0 || number >= static_cast<int>(forms.size())) {
    state = Form();
    return;
  }
  state = forms[number];
  state.nNumber = static_cast<int16_t>(number);
  state.nRunMode = mode;
  state.bRepeat = repeat;
  state.bReversed = backward;
  state.nRestart = 0;
}

// The end of one step: a repeating effect, and the first half of a
// forward-then-back one, start again at once (0); otherwise 1.
template <typename Effect>
int EndOfStep(Effect& e, bool finished) {
  if (!finished) return 0;
  if (e.bRepeat || (e.nRunMode == 2 && !e.bReversed)) {
    e.Restart();
    return 0;
  }
  return 1;
}

}  // namespace

void cCharaEffect::Start(int n, int mode, int repeat) {
  BindForm<CharaEffectForm>(*this, g_CharaEffectFormsFwd, g_CharaEffectFormsRev, n, mode, repeat, mode == 1);
}

void cCharaEffect::Restart() {
  BindForm<CharaEffectForm>(*this, g_CharaEffectFormsFwd, g_CharaEffectFormsRev, nNumber, nRunMode, bRepeat,
                            nRunMode == 2 ? !bReversed : bReversed);
}

int cCharaEffect::Step() {
  bool finished;
  if (nStart == nEnd) {
    dCounter += dStep;
    finished = dCounter > nDuration;
  } else if (nEnd > nStart) {
    dValue += dStep;
    finished = dValue > nEnd;
  } else {
    dValue -= dStep;
    finished = dValue < nEnd;
  }
  return EndOfStep(*this, finished);
}

int cCharaEffect::Kind() const { return (nNumber && lpDef) ? lpDef->m_nKind : 0; }

void cScreenEffect::Start(int n, int mode, int repeat) {
  BindForm<ScrEffectForm>(*this, g_ScrEffectFormsFwd, g_ScrEffectFormsRev, n, mode, repeat, mode == 1);
  nState1 = nState2 = 0;
}

void cScreenEffect::Restart() {
  BindForm<ScrEffectForm>(*this, g_ScrEffectFormsFwd, g_ScrEffectFormsRev, nNumber, nRunMode, bRepeat,
                          nRunMode == 2 ? !bReversed : bReversed);
}

int cScreenEffect::Step(int start, int end, double step) {
  bool finished;
  if (bCounterMode) {
    dCounter += step;
    finished = dCounter > nDuration;
  } else if (end > start) {
    dValue += step;
    finished = TruncToInt(dValue) > end;
  } else {
    dValue -= step;
    finished = TruncToInt(dValue) < end;
  }
  return EndOfStep(*this, finished);
}

int cScreenEffect::Kind() const { return (nNumber && lpDef) ? lpDef->m_nKind : 0; }

// ---- texts --------------------------------------------------------------------------

void cText::ExpandEscapes(std::string& text) {
  size_t i = 0;
  while (i < text.size()) {
    if (IsDoubleByteChar(text.c_str() + i)) {
      i += 2;
      continue;
    }
    if (text[i] != '#') {
      ++i;
      continue;
    }
    size_t j = i + 1;
    long long number = -1;
    bool common = false, stage = false, format = false, plus = false, zeros = false;
    int width = 0;
    for (; j < text.size(); ++j) {
      const char c = text[j];
      if (!format) {
        if (c >= '0' && c <= '9')
          number = std::min((number < 0 ? 0 : number) * 10 + (c - '0'), 1000000LL);
        else if (c == 'C' || c == 'c')
          common = true;
        else if (c == 'S' || c == 's')
          stage = true;
        else if (c == '_')
          format = true;
        else
          break;
      } else {
        if (c >= '0' && c <= '9')
          width = c - '0';
        else if (c == 'P' || c == 'p')
          plus = true;
        else if (c == 'Z' || c == 'z')
          zeros = true;
        else
          break;
      }
    }
    size_t end = j;
    if (end < text.size() && text[end] == '.') ++end;
    int value = 0;
    if (!EscapeValue(common, stage, number, value)) {
      i = j;  // left as typed; scanning goes on after it
      continue;
    }
    const std::string shown = FormatEscape(value, width, plus, zeros);
    text.replace(i, end - i, shown);
    i += shown.size();
  }
}

void cText::Measure(const std::string& text, int& width, int& height) const {
  // The size the message font draws the text at: a grid font's half-width
  // characters take a whole spacing whether or not its glyph caches are on.
  const textdev::Extent e = g_Fonts[kMessageFont].Measure(text.c_str());
  width = e.cx + 2;
  height = e.cy + 2;
}

void cText::CreateSurface(int index) {
  BOOL ok;
  if (index >= static_cast<int>(Off_Msg.size())) {
    ok = DDAddSurfaceToList(Off_Msg, g_MsgFiles, nWidth, nHeight, 1, 0, 0, nullptr);
    lpSurface = &Off_Msg.back();
    lpSurfaceFile = &g_MsgFiles.back();
  } else {
    ok = DDInsertSurfaceToList(Off_Msg, g_MsgFiles, static_cast<unsigned>(index), nWidth, nHeight, 1, 0, 0, nullptr);
    lpSurface = &*std::next(Off_Msg.begin(), index);
    lpSurfaceFile = &*std::next(g_MsgFiles.begin(), std::min<size_t>(index, g_MsgFiles.size() - 1));
  }
  if (!ok) PostCloseToMainWindow();
}

void cText::Render(DDSURFACEDATA* surface) {
  if (!surface) return;
  if (lpDTCon || g_nBpp != 8) DDFill(surface, 0);
  Font& font = g_Fonts[kMessageFont];
  if (bPanel)
    font.DrawInBox(surface, 1, 1, nWidth - 2, nHeight - 2, strText.c_str(), 0);
  else
    font.Draw(surface, 1, 1, strText.c_str());
}

void cText::Setup(int kind, const char* text, int value1, int value2, int value3, int posKind, int cellX, int cellY,
                  int offsetX, int offsetY, int clamp, int fixed, int displayMode, int duration, int countWhilePaused,
                  int followSerial, int noZoom, int expand, int refresh, int refreshInterval, int panel, int extra1,
                  int extra2, int noSurface) {
  nKind = kind;
  strText = strSource = text ? text : "";
  nValue1 = value1;
  nValue2 = value2;
  nValue3 = value3;
  nPosKind = posKind;
  nCellX = cellX;
  nCellY = cellY;
  nOffsetX = offsetX;
  nOffsetY = offsetY;
  bClamp = clamp;
  bFixed = fixed;
  nDisplayMode = displayMode;
  nDuration = duration;
  bCountWhilePaused = countWhilePaused;
  nFollowSerial = followSerial;
  bExpand = expand;
  bRefresh = refresh;
  nRefreshInterval = refreshInterval;
  bPanel = panel;
  nExtra1 = extra1;
  nExtra2 = extra2;
  if (bExpand) ExpandEscapes(strText);
  if (nKind == 1) {
    Measure(strText, nWidth, nHeight);
  } else {
    nWidth = nHeight = 16;
  }
  dZoom = 0;
  bAnchored = 0;
  bZoomIn = (displayMode == 0 && !noZoom) ? 1 : 0;
  if (nKind == 1 && !noSurface) {
    CreateSurface(static_cast<int>(Off_Msg.size()));
    Render(lpSurface);
  }
}

void cText::Release() {
  if (nKind == 1 && lpSurface) DDRemoveSurfaceFromList(Off_Msg, g_MsgFiles, lpSurface);
  lpSurface = nullptr;
  lpSurfaceFile = nullptr;
}

// A finished text gives its surface back; the drawing then removes it.
static int FinishText(cText& t) {
  t.Release();
  return 1;
}

int cText::Draw(DDSURFACEDATA* dst, int paused) {
  if (CountDown(nDisplayMode, nDuration, bCountWhilePaused, paused)) return FinishText(*this);

  const int frame = g_lpPlayWorld ? g_lpPlayWorld->m_nFrameCount : 0;
  if (bRefresh && nRefreshInterval != 0 && frame % nRefreshInterval == 0 && nKind == 1 && bExpand) {
    std::string fresh = strSource;
    ExpandEscapes(fresh);
    if (fresh != strText) {
      strText = fresh;
      int w = 0, h = 0;
      Measure(strText, w, h);
      if ((w != nWidth || h != nHeight) && lpSurface) {
        int index = 0;
        for (auto it = Off_Msg.begin(); it != Off_Msg.end() && &*it != lpSurface; ++it) ++index;
        Release();
        nWidth = w;
        nHeight = h;
        CreateSurface(index);
      }
      Render(lpSurface);
    }
  }

  int x = 0, y = 0;
  const Place place = nPosKind == 0   ? PLACE_CENTRE
                      : nPosKind == 7 ? PLACE_SCREEN_CELL
                      : nPosKind == 8 ? PLACE_STAGE_CELL
                                      : PLACE_FOLLOW;
  if (!PlaceOnScreen(place, nCellX, nCellY, nOffsetX, nOffsetY, nWidth, nHeight, x, y)) {
    cChara* c = FindCharaBySerial(nFollowSerial);
    if (!c) return FinishText(*this);
    const int cx = TruncToInt(c->X() - ScrollX()), cy = TruncToInt(c->Y() - ScrollY());
    // The chara's place, sizes and offsets and the text's own: 32-bit sums.
    x = WrapSub32(Centred(nOffsetX, nWidth, WrapAdd32(cx, c->m_nFrameW / 2)), c->m_nFrameX);
    const int below = WrapAdd32(WrapSub32(cy, c->m_nFrameY), nOffsetY);
    if (nPosKind == 1 || nPosKind == 4)
      y = WrapSub32(below, nHeight);
    else if (nPosKind == 2 || nPosKind == 5)
      y = WrapAdd32(WrapAdd32(below, c->m_nFrameH), 1);
    else
      y = Centred(below, nHeight, c->m_nFrameH / 2);
  }
  const bool screenKind = nPosKind == 0 || nPosKind == 7;
  Anchor(!screenKind && bFixed, screenKind && !bFixed, bAnchored, nAnchorX, nAnchorY, x, y);

  if (bClamp) {
    if (x < 0)
      x = 0;
    else if (WrapAdd32(x, nWidth) > 638)
      x = WrapSub32(640, nWidth);
    if (y <= 19)
      y = 20;
    else if (WrapAdd32(y, nHeight) > 478)
      y = WrapSub32(480, nHeight);
  }

  if (nKind == 1) {
    if (lpSurface && lpSurface->bLost) {
      Render(lpSurface);
      lpSurface->bLost = 0;
    }
    if (strText.empty() || !lpSurface) return 0;
    if (bZoomIn) {
      dZoom += 1;
      const double z = dZoom * 0.1;
      if (dZoom < 10) {
        if (bPanel) {
          const int w = static_cast<int>(nWidth * z), h = static_cast<int>(nHeight * z);
          g_Fonts[kMessageFont].DrawPanel(dst, Centred(x, w, nWidth / 2), Centred(y, h, nHeight / 2), w, h);
        }
        return 0;
      }
    }
    DDBlt(dst, x, y, nWidth, nHeight, lpSurface, 0, 0, 1);
  } else if (nKind == 2 || nKind == 3) {
    y = WrapSub32(y, WrapSub32(30, nDuration) / 4);
    if (nKind == 2)
      DrawGraphicCell(dst, x, y, nValue1, nValue2, nValue3);
    else
      DDBlt(dst, x, y, 16, 16, &g_BitmapSurfaces[50], 0, 48, 1);
  }
  return 0;
}

// ---- effects ----------------------------------------------------------------------

// The definition of effect n; a bad number is reported by the list's
// index test and entry 0 is used.
static cEffectDef& EffectDef(int n) { return g_Database.m_Effects[n]; }

// The effect number an effect runs: a number outside the Effect list is
// reported by the list's index test and entry 0 stands in for it.
static int ValidEffectNumber(int n) {
  EffectDef(n);
  return n >= 0 && n < static_cast<int>(g_Database.m_Effects.size()) ? n : 0;
}

void cEffect::StartAnime(int number) {
  anime.m_Anims.clear();
  if (number >= 0 && number < static_cast<int>(g_EffectSequences.size()))
    anime.m_Anims.push_back(g_EffectSequences[number]);
  anime.m_nAnim = 0;
  anime.m_nStep = 0;
  anime.m_nTick = 0;
}

void cEffect::Create(int number, double x, double y, int width, int height, int runWhilePaused) {
  number = ValidEffectNumber(number);
  nNumber = number;
  dX = x;
  dY = y;
  nWidth = width;
  nHeight = height;
  bRunWhilePaused = runWhilePaused;
  bScaled = width != EffectDef(number).m_nCellWidth ? 1 : 0;
  StartAnime(number);
}

void cEffect::PlaceAtOverlap(int number, const cHitRect& a, const cHitRect& b, int scale) {
  number = ValidEffectNumber(number);
  const cEffectDef& def = EffectDef(number);
  nNumber = number;
  int j = 1;
  if (def.m_bScalable && scale > 1) {
    bScaled = 1;
    // The cell's sizes come from the database: scaled, they multiply as the
    // game's 32-bit numbers do.
    nWidth = WrapMul32(scale, def.m_nCellWidth);
    nHeight = WrapMul32(scale, def.m_nCellHeight);
    j = scale;
  } else {
    bScaled = 0;
    nWidth = def.m_nCellWidth;
    nHeight = def.m_nCellHeight;
  }
  int l = 0, t = 0, r = 0, btm = 0;
  if (a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom) {
    l = TruncToInt(std::max(a.left, b.left));
    t = TruncToInt(std::max(a.top, b.top));
    r = TruncToInt(std::min(a.right, b.right));
    btm = TruncToInt(std::min(a.bottom, b.bottom));
  }
  // The overlap's middle less half the cell, as the game's 32-bit sums.
  auto middle = [](int from, int to, int size) {
    return WrapSub32(WrapAdd32(from, WrapAdd32(WrapSub32(to, from), 1) / 2), size / 2);
  };
  dX = middle(l, r, nWidth);
  dY = middle(t, btm, nHeight);
  dX += RandRange(WrapMul32(-4, j), WrapMul32(4, j));
  dY += RandRange(WrapMul32(-4, j), WrapMul32(4, j));
  StartAnime(number);
}

int cEffect::Draw(DDSURFACEDATA* dst, int paused) {
  const cEffectDef& def = EffectDef(nNumber);
  if (def.m_Frames.empty() || anime.m_Anims.empty()) return 1;
  const int v = (paused && !bRunWhilePaused) ? anime.GetValue() : anime.Update();
  if (v == -4) return 1;
  const int k = 2 * nNumber - 2;
  if (k < 0 || k + 1 >= static_cast<int>(g_EffectSurfaces.size())) return 0;
  const int x = TruncToInt(dX - ScrollX()), y = TruncToInt(dY - ScrollY());
  const int sx = WrapMul32(v, def.m_nCellWidth);
  if (!bScaled) {
    DDBlt(dst, x, y, def.m_nCellWidth, def.m_nCellHeight, &g_EffectSurfaces[k], sx, 0, 1);
  } else {
    const bool stretchFromVideo = !lpDTCon && g_Settings.m_nDDVideoStretch != 0;
    DDStretchBlt(dst, x, y, nWidth, nHeight, &g_EffectSurfaces[stretchFromVideo ? k : k + 1], sx, 0, def.m_nCellWidth,
                 def.m_nCellHeight, 1);
  }
  return 0;
}

// ---- pictures ---------------------------------------------------------------------

void cPicture::Setup(int posKind, int number, int cellX, int cellY, int offsetX, int offsetY, int width, int height,
                     int fixed, int layer, int percent, int displayMode, int duration, int countWhilePaused,
                     int followSerial, int extra1, int extra2) {
  nPosKind = posKind;
  nNumber = number;
  nCellX = cellX;
  nCellY = cellY;
  nOffsetX = offsetX;
  nOffsetY = offsetY;
  nWidth = static_cast<int>(std::round(WrapMul32(width, percent) / 100.0));
  nHeight = static_cast<int>(std::round(WrapMul32(height, percent) / 100.0));
  bScaled = percent != 100 ? 1 : 0;
  bFixed = fixed;
  nLayer = layer;
  nDisplayMode = displayMode;
  nDuration = duration;
  bCountWhilePaused = countWhilePaused;
  nFollowSerial = followSerial;
  nExtra1 = extra1;
  nExtra2 = extra2;
  bAnchored = 0;
  double x = 0, y = 0;
  if (nPosKind == 1 || nPosKind == 2) FollowPosition(x, y);
}

void cPicture::FollowPosition(double& x, double& y) {
  if (cChara* c = FindCharaBySerial(nFollowSerial)) {
    dFollowX = c->X() - c->m_nFrameX + c->m_nFrameW / 2.0;
    dFollowY = c->Y() - c->m_nFrameY + c->m_nFrameH / 2.0;
  }
  x = dFollowX - nWidth / 2.0 + nOffsetX;
  y = dFollowY - nHeight / 2.0 + nOffsetY;
}

int cPicture::Draw(DDSURFACEDATA* dst, DDSURFACEDATA* surface, int paused) {
  if (CountDown(nDisplayMode, nDuration, bCountWhilePaused, paused)) return 1;
  int x = 0, y = 0;
  const Place place = nPosKind == 0   ? PLACE_CENTRE
                      : nPosKind == 3 ? PLACE_SCREEN_CELL
                      : nPosKind == 4 ? PLACE_STAGE_CELL
                                      : PLACE_FOLLOW;
  if (!PlaceOnScreen(place, nCellX, nCellY, nOffsetX, nOffsetY, nWidth, nHeight, x, y)) {
    double fx = 0, fy = 0;
    if (g_WorldOptions.bPictureFollowEachFrame) {
      FollowPosition(fx, fy);
    } else {
      fx = dFollowX - nWidth / 2.0 + nOffsetX;
      fy = dFollowY - nHeight / 2.0 + nOffsetY;
    }
    x = TruncToInt(fx - ScrollX());
    y = TruncToInt(fy - ScrollY());
  }
  const bool screenKind = nPosKind == 0 || nPosKind == 3;
  Anchor(!screenKind && bFixed, screenKind && !bFixed, bAnchored, nAnchorX, nAnchorY, x, y);
  if (!surface) return 0;
  if (bScaled)
    DDStretchBlt(dst, x, y, nWidth, nHeight, surface, 0, 0, surface->nWidth, surface->nHeight, 1);
  else
    DDBlt(dst, x, y, nWidth, nHeight, surface, 0, 0, 1);
  return 0;
}

// ---- screen colour ------------------------------------------------------------------

void cScreenColor::Start(const int32_t* params) {
  const int back = params[4];
  if (back) {
    const bool nothingToUndo = lpDTCon ? !bRunning : (g_nBpp == 8 && !bChanged);
    if (nothingToUndo) return;
  }
  std::copy(rgb, rgb + 3, prevRgb);
  nPrevStrength = nStrength;
  nPrevBrightness = nBrightness;
  for (int i = 0; i < 3; ++i) rgb[i] = static_cast<uint8_t>(params[i]);
  nStrength = params[3];
  bBackToNormal = back;
  nDuration = WrapMul32(params[5], 6);
  bFlash = params[6];
  nFlashCount = params[7];
  bRunning = 1;
  nCounter = 0;
  nFlashCounter = 0;
  if (!back) {
    nBrightness = 0;
    bChanged = 1;
  } else {
    std::copy(prevRgb, prevRgb + 3, rgb);
    nStrength = nPrevStrength;
    nBrightness = nPrevBrightness;
  }
}
