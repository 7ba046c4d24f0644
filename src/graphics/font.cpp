/*
 * Draws Shift-JIS text in either renderer, on a fixed grid or as whole lines spaced by the text
 * engine. Font::Create sets up the engine font, a work surface and, in fast mode, two glyph
 * sheets: one holds a cell for each byte value, the other two-byte characters that are added as
 * texts need them. Draw writes straight to a scene render target and otherwise goes through the
 * work surface; both ways lead to DrawString, which blits cached glyphs or calls DrawGlyph. The
 * sheets are filled by that same drawing code with the caches switched off, and Restore fills them
 * again after their memory was lost. Panels, formatted text and digit strips are built on top of
 * Draw.
 */
#include "graphics/font.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "foundation/globals.h"
#include "foundation/log.h"
#include "foundation/sjis_literal.h"
#include "foundation/text.h"

// First contents of the two-byte sheet, in cell order. BuildFullCache walks it two bytes at a
// time, so a single-byte character in it would misalign every pair after it.
const char* const kFontFullCacheChars =
    "０１２３４５６７８９ー～、。．！？「」（）｛｝・…※→↑↓←＋－＝○●×ＡＢＣＤ"_sj
    "ＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒ"_sj
    "ｓｔｕｖｗｘｙｚあいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみ"_sj
    "むめもやゆよらりるれろわをんがぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽぁ"_sj
    "ぃぅぇぉっゃゅょアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミ"_sj
    "ムメモヤユヨラリルレロワヲンガギグゲゴザジズゼゾダヂヅデトバビブベボヴパピプペポ"_sj
    "ァィゥェォッャュョ□■☆★％＆＜＞："_sj;

// Pointers to the fonts that were created, not owned by the list. Create adds a font and the
// destructor removes every entry for it, so creating a font twice leaves no stale pointer.
std::list<Font*> g_FontList;

namespace {

// Given as x or y of a panel, this value asks for centring, so it cannot be used there as a real
// position.
constexpr int kCentre = 10000;
constexpr unsigned kFullWidthSpace = 0x8140;

// Joins two bytes with the lead byte on top, 0x81 and 0x40 giving 0x8140. The casts keep bytes
// from 0x80 up from being sign-extended. Two bytes must be readable at ch.
unsigned CodeOf(const char* ch) {
  return unsigned(static_cast<unsigned char>(ch[0])) << 8 | static_cast<unsigned char>(ch[1]);
}

bool IsOpeningOrClosing(unsigned code) {
  static const unsigned full[] = {CodeOf("（"_sj), CodeOf("）"_sj), CodeOf("｛"_sj), CodeOf("｝"_sj)};
  return std::find(std::begin(full), std::end(full), code) != std::end(full);
}

// A surface has lpDT under the scene renderer or lpDD under the page renderer, so either one
// counts.
bool SurfaceExists(const DDSURFACEDATA* s) { return s && (s->lpDT || s->lpDD); }

// The text's lines (a text of n line breaks has n + 1 lines).
template <class Each>
void ForEachLine(const char* text, Each&& each) {
  // An empty text yields one empty line, and "a\n" yields "a" and an empty line. Searching by
  // bytes works because a line feed cannot be the second byte of a Shift-JIS character.
  const char* start = text;
  for (;;) {
    const char* end = std::strchr(start, '\n');
    if (!end) {
      each(std::string(start));
      return;
    }
    each(std::string(start, size_t(end - start)));
    start = end + 1;
  }
}

// Walks a text on the grid: each character other than a line break is
// handed over with its size in bytes and its pen offsets; every character
// advances one spacing, and a line break starts the next line.
template <class Each>
void WalkGrid(const char* text, int spacing, int lineHeight, Each&& each) {
  int column = 0, line = 0;
  for (const char* p = text; *p;) {
    const int bytes = IsDoubleByteChar(p) ? 2 : 1;
    if (bytes == 1 && *p == '\n') {
      column = 0;
      line += lineHeight;
    } else {
      each(p, bytes, column, line);
      column += spacing;
    }
    p += bytes;
  }
}

// A face name as the text engines take it: at most 31 bytes.
std::string EngineFace(const std::string& face) { return face.substr(0, std::min<size_t>(face.size(), 31)); }

}  // namespace

// ---- glyph caches ------------------------------------------------------------

FastFont::~FastFont() { DDFreeSurface(&Surface); }

// Also resets an earlier filling, so the cell counter, the glyph list and the index start empty
// together. The result is that of the surface creation: 16 columns of 12 and 16 rows of 24 ask for
// 192 x 384 pixels.
BOOL FastFont::Create(int kind, int cellWidth, int cellHeight, int columns, int rows) {
  nKind = kind;
  nCellWidth = cellWidth;
  nCellHeight = cellHeight;
  nColumns = columns;
  nRows = rows;
  nCapacity = columns * rows;
  nCount = 0;
  Glyphs.clear();
  index_.clear();
  return DDCreateSurface(&Surface, columns * cellWidth, rows * cellHeight, 1, 0, 0, nullptr, 0);
}

// Only reserves the next free cell; the caller must draw the glyph into it. It answers 0 when the
// sheet is full and does not look for an existing entry, so callers check Find or DrawFull first.
int FastFont::AddGlyph(const char* ch) {
  if (nCount >= nCapacity) return 0;
  Glyph g{};
  g.szChar[0] = ch[0];
  g.szChar[1] = ch[1];
  g.nCell = nCount;
  // Cells fill row by row: number 35 on a sheet of 32 columns is column 3 of row 1.
  g.x = (nCount % nColumns) * nCellWidth;
  g.y = (nCount / nColumns) * nCellHeight;
  Glyphs.push_back(g);
  // The index keeps the address of the list element, so Glyphs must be a container that does not
  // move its elements when it grows.
  index_.emplace(CodeOf(ch), &Glyphs.back());
  ++nCount;
  return 1;
}

const FastFont::Glyph* FastFont::Find(const char* ch) const {
  auto it = index_.find(CodeOf(ch));
  return it == index_.end() ? nullptr : it->second;
}

// No lookup is needed, as the byte value itself is the cell number. With 16 columns 'A' (65) is
// column 1 of row 4, where BuildHalfCache put it.
int FastFont::DrawHalf(DDSURFACEDATA* dst, int x, int y, unsigned char code, int flag) {
  return DDBlt(dst, x, y, nCellWidth, nCellHeight, &Surface, (code % nColumns) * nCellWidth,
               (code / nColumns) * nCellHeight, flag);
}

// The result tells whether the character has a cell, not whether the blit worked; DrawString uses
// 0 as the sign to add the glyph.
int FastFont::DrawFull(DDSURFACEDATA* dst, int x, int y, const char* ch, int flag) {
  const Glyph* g = Find(ch);
  if (!g) return 0;
  DDBlt(dst, x, y, nCellWidth, nCellHeight, &Surface, g->x, g->y, flag);
  return 1;
}

// ---- creation ------------------------------------------------------------------

Font::~Font() {
  Release();
  g_FontList.remove(this);
}

void Font::FreeCaches() {
  delete m_lpFastFont_Half;
  delete m_lpFastFont_FullAdd;
  m_lpFastFont_Half = nullptr;
  m_lpFastFont_FullAdd = nullptr;
}

// Frees the drawing resources but leaves the font in g_FontList; only the destructor takes it out.
void Font::Release() {
  FreeCaches();
  DDFreeSurface(&Work);
  m_hFont.reset();
  m_lpFont.reset();
  m_lpSprite.reset();
}

void Font::Create(const char* face, int width, int height, int spacing, int lineHeight, int palNo, DDSURFACEDATA* panel,
                  int panelFrame, int panelFramePal, DDSURFACEDATA* letters, int fast) {
  m_lpszFace = face ? face : "";
  m_nWidth = width;
  m_nHeight = height;
  m_nSpacing = spacing;
  m_nLineHeight = lineHeight;
  m_nPalNo = palNo;
  const PALETTEENTRY& e = g_Palette[palNo & 255];
  m_lpPanel = panel;
  m_nPanelFrame = panelFrame;
  m_nPanelFramePal = panelFramePal;
  m_lpLetters = letters;
  m_bLetters = letters ? 1 : 0;
  if (lpDTCon) {
    // Scene text takes an opaque ARGB colour. While no colour depth is set, m_dwColor keeps its
    // previous value.
    if (g_nBpp) m_dwColor = 0xFF000000u | DWORD(e.peRed) << 16 | DWORD(e.peGreen) << 8 | e.peBlue;
    m_lpFont = textdev::SceneFont::Create(height, EngineFace(m_lpszFace).c_str());
    if (!m_lpFont) LogAndDebug("D3DXCreateFontIndirect Err %s", m_lpszFace.c_str());
    m_lpSprite = std::make_unique<textdev::SceneSprite>(lpDevice);
    // An existing work surface is kept, so creating the font again does not allocate a second one.
    if (!Work.lpDT) DDCreateSurface(&Work, g_BackBuffer.nWidth, g_BackBuffer.nHeight, 1, 0, 0, nullptr, 0);
    m_nID = lpDTCon->nFontCount++;
  } else {
    if (g_nBpp == 16) {
      const DDPIXELMASK& m = g_SurfaceMask;
      // At 16 bits the palette entry is taken as a value within the channel's range and widened to
      // 8 bits: 31 of 31 gives 255. A larger entry would spill into the neighbouring byte.
      const DWORD r = m.nRedMax ? e.peRed * 255u / unsigned(m.nRedMax) : 0,
                  g = m.nGreenMax ? e.peGreen * 255u / unsigned(m.nGreenMax) : 0,
                  b = m.nBlueMax ? e.peBlue * 255u / unsigned(m.nBlueMax) : 0;
      m_dwColor = r | g << 8 | b << 16;
    } else {
      // The GDI colour order has red in the lowest byte, the reverse of the scene colour above.
      m_dwColor = DWORD(e.peRed) | DWORD(e.peGreen) << 8 | DWORD(e.peBlue) << 16;
    }
    m_hFont = textdev::GdiFont::Create(height, width, EngineFace(m_lpszFace).c_str());
    if (!m_hFont) LogAndDebug("CreateFont Err %s", m_lpszFace.c_str());
    if (!Work.lpDD && !DDCreateSurface(&Work, g_BackBuffer.nWidth, g_BackBuffer.nHeight, 1, 0, 0, nullptr, 0)) {
      FatalLogF(g_hWnd.load(), "DDCreateSurface Font::Work");
      return;
    }
    if (lpDDCon) m_nID = lpDDCon->nFontCount++;
  }
  // Listed before the caches are built, so a font without caches, or one whose caches failed, is
  // still in the list. A missing work surface returns earlier and leaves the font out.
  g_FontList.push_back(this);

  m_bFast = fast;
  if (!fast) {
    FreeCaches();
    return;
  }
  // Both values are cell sizes and divisors below, so zero cannot be allowed through. The font
  // then stays usable without caches.
  if (!spacing || !lineHeight) {
    DebugLogF("※フォントクラスで文字間が未設定！"_sj);
    return;
  }
  FreeCaches();
  m_lpFastFont_Half = new FastFont;
  // 16 x 16 cells give every byte value its own place.
  if (!m_lpFastFont_Half->Create(0, spacing, lineHeight, 16, 16)) {
    FreeCaches();
    FatalLogF(g_hWnd.load(), "m_lpFastFont_Half Err");
    return;
  }
  int columns, rows;
  if (lpDTCon) {
    // The sheet stays within 1024 pixels and 32 cells each way: a spacing of 24 would allow 42
    // columns and is cut to 32, while 40 gives 25.
    columns = std::min(1024 / spacing, 32);
    rows = std::min(1024 / lineHeight, 32);
  } else {
    // Page-renderer text reaches the sheet through the work surface, which is as large as the back
    // buffer, so the sheet is kept within that size.
    columns = std::min(g_BackBuffer.nWidth / spacing, 32);
    rows = std::min(g_BackBuffer.nHeight / lineHeight, 30);
  }
  m_lpFastFont_FullAdd = new FastFont;
  // A cell larger than the limit gives 0 columns or rows. That is caught before Create, since
  // AddGlyph divides by the column count.
  if (columns <= 0 || rows <= 0 || !m_lpFastFont_FullAdd->Create(1, spacing, lineHeight, columns, rows)) {
    FreeCaches();
    FatalLogF(g_hWnd.load(), "m_lpFastFont_FullAdd Err");
    return;
  }
  BuildHalfCache();
  BuildFullCache(FALSE);
}

// ---- caches --------------------------------------------------------------------

void Font::DrawCacheText(FastFont* cache, const std::string& text) {
  DDFill(&cache->Surface, 0);
  const int letters = m_bLetters, fast = m_bFast;
  m_bLetters = 0;
  m_bFast = 0;
  Draw(&cache->Surface, 0, 0, text.c_str());
  m_bLetters = letters;
  m_bFast = fast;
}

void Font::BuildHalfCache() {
  if (!m_lpFastFont_Half) return;
  std::string text;
  // Row 0 is left empty: its codes include the terminating zero and the line feed, which cannot
  // stand in the text. The line break before each row moves the pen to row r, so 0x41 lands on row
  // 4, column 1.
  for (int r = 1; r < 16; ++r) {
    text += '\n';
    for (int c = 0; c < 16; ++c) text += char(r * 16 + c);
  }
  DrawCacheText(m_lpFastFont_Half, text);
}

// A first build takes the characters from kFontFullCacheChars and assigns their cells. A rebuild
// draws the characters already listed, in list order, so each returns to the cell its index entry
// points at, including those added while drawing.
void Font::BuildFullCache(BOOL rebuild) {
  FastFont* cache = m_lpFastFont_FullAdd;
  if (!cache) return;
  std::string chars;
  if (rebuild) {
    for (const FastFont::Glyph& g : cache->Glyphs) chars.append(g.szChar, 2);
  } else {
    chars = kFontFullCacheChars;
    for (size_t i = 0; i + 1 < chars.size() && cache->nCount < cache->nCapacity; i += 2)
      cache->AddGlyph(chars.c_str() + i);
  }
  std::string layout;
  int placed = 0;
  for (size_t i = 0; i + 1 < chars.size() && placed < cache->nCapacity; i += 2) {
    layout.append(chars, i, 2);
    ++placed;
    // Breaking after each full row makes the grid walk agree with AddGlyph's numbering: with 32
    // columns the 33rd character starts row 1.
    if (placed % cache->nColumns == 0) layout += '\n';
  }
  DrawCacheText(cache, layout);
}

// Draws one glyph just added by AddGlyph into its cell, leaving the other cells as they are.
void Font::RenderNewGlyph(const FastFont::Glyph& g) {
  DDSURFACEDATA* cell = &m_lpFastFont_FullAdd->Surface;
  if (lpDTCon) {
    // The glyph goes through the same placement as the cache's first build,
    // so that a rebuild after a lost device gives the same cell.
    DrawGlyph(cell, nullptr, g.x, g.y, g.szChar, 2);
    return;
  }
  if (!cell->lpDD || !cell->lpDD->lpDDS) return;
  const bool paletted = g_nBpp == 8 && g_lpDDPalette;
  // At 8 bits the screen palette may differ from g_Palette, for instance during a fade. The text
  // colour's entry is set to its real value before the device context receives the palette, and
  // the screen's value is put back after drawing.
  if (paletted) g_lpDDPalette->SetEntries(m_nPalNo & 255, 1, &g_Palette[m_nPalNo & 255]);
  textdev::SurfaceDC dc(cell->lpDD->lpDDS, g_lpDDPalette ? g_lpDDPalette->Entries() : nullptr);
  dc.SelectFont(m_hFont.get());
  dc.SetTransparentBackground();
  dc.SetTextColor(m_dwColor);
  DrawGlyph(cell, &dc, g.x, g.y, g.szChar, 2);
  if (paletted) g_lpDDPalette->SetEntries(m_nPalNo & 255, 1, &g_ScreenPalette[m_nPalNo & 255]);
}

// The scene renderer redraws only the sheets marked bLost, then clears the mark. The page renderer
// clears the lost flags of all three surfaces and redraws both sheets whether they were lost or
// not.
void Font::Restore() {
  if (lpDTCon) {
    if (m_lpFastFont_Half && m_lpFastFont_Half->Surface.bLost) {
      BuildHalfCache();
      m_lpFastFont_Half->Surface.bLost = 0;
    }
    if (m_lpFastFont_FullAdd && m_lpFastFont_FullAdd->Surface.bLost) {
      BuildFullCache(TRUE);
      m_lpFastFont_FullAdd->Surface.bLost = 0;
    }
    return;
  }
  auto restore = [](DDSURFACEDATA& s) {
    if (s.lpDD && s.lpDD->lpDDS && s.lpDD->lpDDS->lost) s.lpDD->lpDDS->lost = false;
  };
  restore(Work);
  if (m_lpFastFont_Half) {
    restore(m_lpFastFont_Half->Surface);
    BuildHalfCache();
  }
  if (m_lpFastFont_FullAdd) {
    restore(m_lpFastFont_FullAdd->Surface);
    BuildFullCache(TRUE);
  }
}

// ---- measuring -------------------------------------------------------------------

textdev::Extent Font::MeasureLines(const char* text) {
  textdev::Extent e;
  if (!text) return e;
  int lines = 0;
  ForEachLine(text, [&](const std::string& line) {
    e.cx = std::max(e.cx, CountChars(line.c_str()) * m_nSpacing);
    ++lines;
  });
  e.cy = lines * m_nLineHeight;
  return e;
}

// With a spacing set the size is plain arithmetic and needs no engine. Otherwise the page renderer
// measures through a device context on the work surface, and the scene renderer passes none so
// that its own font is asked.
textdev::Extent Font::Measure(const char* text) {
  if (m_nSpacing) return MeasureLines(text);
  if (!lpDTCon && Work.lpDD && Work.lpDD->lpDDS) {
    textdev::SurfaceDC dc(Work.lpDD->lpDDS, g_lpDDPalette ? g_lpDDPalette->Entries() : nullptr);
    dc.SelectFont(m_hFont.get());
    return GetTextExtent(&dc, text);
  }
  return GetTextExtent(nullptr, text);
}

textdev::Extent Font::GetTextExtent(textdev::SurfaceDC* dc, const char* text) {
  textdev::Extent e;
  if (!text) return e;
  int lines = 0;
  ForEachLine(text, [&](const std::string& line) {
    ++lines;
    // An empty line adds to the height but not to the width.
    if (line.empty()) return;
    int w = 0;
    if (dc) {
      w = dc->GetTextExtent(line.data(), int(line.size())).cx;
    } else if (m_lpFont) {
      softdev::Rect r{0, 0, 0, 0};
      // DT_CALCRECT only computes the rectangle; nothing is drawn.
      m_lpFont->DrawText(m_lpSprite.get(), line.data(), int(line.size()), &r, textdev::DT_CALCRECT, m_dwColor);
      w = r.right;
    }
    e.cx = std::max(e.cx, w);
  });
  e.cy = lines * m_nLineHeight;
  return e;
}

// ---- drawing -----------------------------------------------------------------------

void Font::DrawSceneText(int x, int y, const char* text, int length) {
  if (!m_lpFont) return;
  // The rectangle is empty on purpose: with DT_NOCLIP only its top left corner matters.
  softdev::Rect r{x, y, x, y};
  m_lpFont->DrawText(m_lpSprite.get(), text, length, &r, textdev::DT_NOCLIP, m_dwColor);
}

// Answers 1 when it began the sprite and the caller must call EndOwnSprite, 0 when there is no
// sprite or an outer caller has already begun it, and -1 when the scene could not start and
// nothing may be drawn.
int Font::BeginOwnSprite(DDSURFACEDATA* target) {
  if (!m_lpSprite || m_lpSprite->Begun()) return 0;
  if (!DDBeginScene()) return -1;
  DDSetRenderTarget(0, target);
  m_lpSprite->Begin(textdev::SPRITE_ALPHABLEND | textdev::SPRITE_SORT_TEXTURE);
  return 1;
}

void Font::EndOwnSprite() {
  // The sprite ends while the text's target is still set; switching first could send its output to
  // the wrong surface.
  m_lpSprite->End();
  DDSetRenderTarget(0, lpDTCon->lpCurrentRT);
}

// Places one character in its grid cell, by the same formulas for both renderers. Centred text is
// measured and set about the middle of the cell; otherwise a single byte is nudged in and a
// two-byte character sits at the corner.
void Font::DrawGlyph(DDSURFACEDATA* target, textdev::SurfaceDC* dc, int x, int y, const char* ch, int length) {
  const int sp = m_nSpacing, lh = m_nLineHeight;
  if (!lpDTCon) {
    if (!dc) return;
    if (m_bCenter) {
      const textdev::Extent e = dc->GetTextExtent(ch, length);
      // In a cell 24 wide, a glyph 12 wide starts at x + 12 - 6, which is x + 6.
      dc->TextOut(x + (sp >> 1) - (e.cx >> 1), y + (lh >> 1) - (e.cy >> 1), ch, length);
    } else if (length == 1) {
      // With spacing 16 and line height 32 the shift is 2 to the right and 1 down.
      dc->TextOut(x + (sp >> 3), y + (lh >> 4) - 1, ch, 1);
    } else {
      dc->TextOut(x, y, ch, length);
    }
    return;
  }
  if (!m_lpFont || !m_lpSprite) return;
  // Outside a begun sprite (the cached drawing, and a new glyph of the
  // cache) the glyph sets up its own scene, target and sprite.
  const int own = BeginOwnSprite(target);
  if (own < 0) return;
  if (m_bCenter) {
    softdev::Rect r{0, 0, 0, 0};
    m_lpFont->DrawText(nullptr, ch, length, &r, textdev::DT_CALCRECT, m_dwColor);
    DrawSceneText(x + (sp >> 1) - (r.right >> 1), y + (lh >> 1) - (r.bottom >> 1), ch, length);
  } else if (length == 1) {
    DrawSceneText(x + (sp >> 3), y + (lh >> 4) - 1, ch, 1);
  } else {
    DrawSceneText(x, y, ch, length);
  }
  // Ends only a sprite begun here, so a string drawn inside Draw's sprite stays in one sprite to
  // its end.
  if (own > 0) EndOwnSprite();
}

// Takes two destinations: target with x and y for text drawn by the engine, cacheDst with cacheX
// and cacheY for blits from the sheets. When Draw uses the work surface, engine text goes there at
// (0, 0) while cached glyphs go directly to the final surface.
void Font::DrawString(DDSURFACEDATA* target, textdev::SurfaceDC* dc, int x, int y, DDSURFACEDATA* cacheDst, int cacheX,
                      int cacheY, const char* text, BOOL letters) {
  DDBeginBatch(1);
  // Without a spacing there is no grid: the engine sets each line as a whole, and caches and
  // letter sheet play no part.
  if (!m_nSpacing) {
    int line = 0;
    ForEachLine(text, [&](const std::string& s) {
      if (lpDTCon) {
        const int own = BeginOwnSprite(target);
        if (own >= 0) DrawSceneText(x, y + line, s.data(), int(s.size()));
        if (own > 0) EndOwnSprite();
      } else if (dc) {
        dc->TextOut(x, y + line, s.data(), int(s.size()));
      }
      line += m_nLineHeight;
    });
    DDEndBatch();
    return;
  }

  const bool cached = CachesOn() && cacheDst;
  // For this face, uncentred brackets are moved right by a quarter of the spacing, 6 pixels at 24.
  // Cached brackets need no shift when blitted, because the first build of the sheets draws them
  // through the uncached path, which applies it.
  const bool shiftBrackets = !m_bCenter && m_lpszFace == "ＭＳ Ｐゴシック"_sj;
  const bool lettersOn = letters && SurfaceExists(m_lpLetters);
  const int sp = m_nSpacing;
  WalkGrid(text, sp, m_nLineHeight, [&](const char* p, int bytes, int column, int line) {
    if (bytes == 2) {
      const unsigned code = CodeOf(p);
      // Blanks draw nothing and take no cell; WalkGrid still advances the pen past them.
      if (code == kFullWidthSpace) return;
      const int offset = shiftBrackets && IsOpeningOrClosing(code) ? sp >> 2 : 0;
      if (!cached) {
        DrawGlyph(target, dc, x + column + offset, y + line, p, 2);
        return;
      }
      FastFont* full = m_lpFastFont_FullAdd;
      if (full->DrawFull(cacheDst, cacheX + column, cacheY + line, p, 1)) return;
      // On a miss the character gets a cell, is rendered into it and is blitted from there, so the
      // next use finds it. Once the sheet is full, further new characters are drawn directly every
      // time.
      if (full->AddGlyph(p)) {
        RenderNewGlyph(full->Glyphs.back());
        full->DrawFull(cacheDst, cacheX + column, cacheY + line, p, 1);
      } else {
        DrawGlyph(target, dc, x + column, y + line, p, 2);
      }
      return;
    }
    const unsigned char c = static_cast<unsigned char>(*p);
    // Lower-case letters are left blank when the letter sheet replaces them; DrawLetters puts them
    // in on a walk of its own.
    if (c == ' ' || (lettersOn && c >= 'a' && c <= 'z')) return;
    const int offset = shiftBrackets && (c == '(' || c == ')' || c == '{' || c == '}') ? sp >> 2 : 0;
    if (cached)
      m_lpFastFont_Half->DrawHalf(cacheDst, cacheX + column, cacheY + line, c, 1);
    else
      DrawGlyph(target, dc, x + column + offset, y + line, p, 1);
  });
  DDEndBatch();
}

// Draws only the single-byte letters a to z, from one row of cells as large as the grid: with
// spacing 24, 'c' is taken from x = 48. The walk is the same as DrawString's, so the letters fall
// into the gaps left there.
int Font::DrawLetters(DDSURFACEDATA* dst, int x, int y, const char* text) {
  if (!m_bLetters || !SurfaceExists(m_lpLetters) || !m_nSpacing || !text) return 0;
  DDBeginBatch(0);
  WalkGrid(text, m_nSpacing, m_nLineHeight, [&](const char* p, int bytes, int column, int line) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (bytes == 1 && c >= 'a' && c <= 'z')
      DDBlt(dst, x + column, y + line, m_nSpacing, m_nLineHeight, m_lpLetters, (c - 'a') * m_nSpacing, 0, 1);
  });
  DDEndBatch();
  return 1;
}

// A text whose pen starts so far off its surface that the text cannot reach
// it: the pen's sums past there would leave an int. Only a place far out
// is measured.
static bool FarOff(Font& font, const DDSURFACEDATA* dst, int x, int y, const char* text) {
  // Positions within about 16.7 million pixels skip the measuring, so ordinary text pays only for
  // four comparisons.
  constexpr int kNear = 1 << 24;
  if (x > -kNear && x < kNear && y > -kNear && y < kNear) return false;
  const textdev::Extent size = font.Measure(text);
  // The sums are made in 64 bits because x + size.cx could itself leave an int.
  return int64_t{x} + size.cx <= 0 || x >= dst->nWidth || int64_t{y} + size.cy <= 0 || y >= dst->nHeight;
}

// Answers 0 when the text could not be drawn, and 1 otherwise, also for a text wholly off the
// surface. The letter sheet is used only if the font has one and noLetters is 0.
int Font::Draw(DDSURFACEDATA* dst, int x, int y, const char* text, int noLetters) {
  if (!dst || !text) return 0;
  const BOOL letters = !noLetters && m_bLetters;
  if (lpDTCon) {
    DDResolveAlias(&dst);
    DDRedirectBackBuffer(&dst);
  }
  if (FarOff(*this, dst, x, y, text)) return 1;
  if (lpDTCon) {
    // A render target takes the text directly.
    if (dst->lpDT && dst->lpDT->bRenderTarget) {
      // Without caches one sprite spans the whole string, and DrawGlyph finds it already begun.
      // With caches the glyphs are blits, and the few drawn directly open their own sprite.
      if (!m_bFast) {
        if (!DDBeginScene()) return 0;
        DDSetRenderTarget(0, dst);
        if (m_lpSprite) m_lpSprite->Begin(textdev::SPRITE_ALPHABLEND | textdev::SPRITE_SORT_TEXTURE);
      }
      DrawString(dst, nullptr, x, y, dst, x, y, text, letters);
      // The sprite is closed before the letters, which are blits and not sprite text.
      if (!m_bFast && m_lpSprite) m_lpSprite->End();
      if (letters) DrawLetters(dst, x, y, text);
      if (!m_bFast) DDSetRenderTarget(0, lpDTCon->lpCurrentRT);
      return 1;
    }
  }

  // Anything else is drawn through the work surface.
  std::unique_ptr<textdev::SurfaceDC> dc;
  if (!lpDTCon && Work.lpDD && Work.lpDD->lpDDS) {
    dc = std::make_unique<textdev::SurfaceDC>(Work.lpDD->lpDDS, g_lpDDPalette ? g_lpDDPalette->Entries() : nullptr);
    dc->SelectFont(m_hFont.get());
    dc->SetTransparentBackground();
    dc->SetTextColor(m_dwColor);
  }
  if (!lpDTCon && !dc) return 0;
  const textdev::Extent size = m_nSpacing ? MeasureLines(text) : GetTextExtent(dc.get(), text);
  // Only the area the text covers is cleared, and the final blit copies just that area. Its flag 1
  // leaves out the transparent background.
  DDFillRect(&Work, 0, 0, size.cx, size.cy, 0);
  bool sprite = false;
  if (lpDTCon && !m_bFast) {
    if (!DDBeginScene()) return 0;
    DDSetRenderTarget(0, &Work);
    if (m_lpSprite)
      sprite = m_lpSprite->Begin(textdev::SPRITE_ALPHABLEND | textdev::SPRITE_SORT_TEXTURE) == softdev::OK;
  }
  DrawString(&Work, dc.get(), 0, 0, dst, x, y, text, letters);
  if (lpDTCon) {
    if (sprite) m_lpSprite->End();
    if (!m_bFast) DDSetRenderTarget(0, lpDTCon->lpCurrentRT);
    // The scene renderer adds the letters to the work surface before the blit; the page renderer
    // puts them on the destination after it.
    if (letters) DrawLetters(&Work, 0, 0, text);
  }
  // The device context must be released first, since DirectDraw does not blit a surface while one
  // is held on it.
  dc.reset();
  DDBlt(dst, x, y, size.cx, size.cy, &Work, 0, 0, 1);
  if (!lpDTCon && letters) DrawLetters(dst, x, y, text);
  return 1;
}

int Font::DrawF(DDSURFACEDATA* dst, int x, int y, const char* format, ...) {
  std::string text;
  FORMAT_VARARGS(text, format);
  return Draw(dst, x, y, text.c_str(), 0);
}

// ---- panels --------------------------------------------------------------------------

void Font::DrawPanel(DDSURFACEDATA* dst, int x, int y, int w, int h) {
  if (!m_lpPanel) return;
  // Centring is relative to the panel surface's own size, not to dst: a panel 640 wide and a box
  // of 200 give x = 220.
  if (x == kCentre) x = m_lpPanel->nWidth / 2 - w / 2;
  if (y == kCentre) y = m_lpPanel->nHeight / 2 - h / 2;
  DDBltFrame(dst, x, y, w, h, m_lpPanel, m_nPanelFrame, DWORD(m_nPanelFramePal));
}

// Draws the panel and then the text over it. A width or height of 0 is replaced by the text's
// measured size; with marginInWidth the margin is added once, so a text 100 wide with margin 8
// gets a box of 108.
int Font::BoxText(DDSURFACEDATA* dst, int x, int y, int w, int h, const char* text, int margin, bool marginInWidth) {
  if (!text) return 0;
  if (w == 0 || h == 0) {
    const textdev::Extent size = Measure(text);
    if (w == 0) w = (marginInWidth ? margin : 0) + size.cx;
    if (h == 0) h = size.cy;
  }
  DrawPanel(dst, x, y, w, h);
  if (m_lpPanel) {
    // DrawPanel centred only its own copies of x and y, so the same sum is repeated here to place
    // the text on the panel.
    if (x == kCentre) x = m_lpPanel->nWidth / 2 - w / 2;
    if (y == kCentre) y = m_lpPanel->nHeight / 2 - h / 2;
  }
  return Draw(dst, x + margin, y, text, 0);
}

int Font::DrawInBox(DDSURFACEDATA* dst, int x, int y, int w, int h, const char* text, int margin) {
  return BoxText(dst, x, y, w, h, text, margin, true);
}

// The last parameter is unnamed and unused, so the result equals that of DrawInBox.
int Font::DrawInBoxColor(DDSURFACEDATA* dst, int x, int y, int w, int h, const char* text, int margin, DWORD) {
  return BoxText(dst, x, y, w, h, text, margin, true);
}

int Font::DrawInBoxF(DDSURFACEDATA* dst, int x, int y, int w, int h, const char* format, ...) {
  std::string text;
  FORMAT_VARARGS(text, format);
  return BoxText(dst, x, y, w, h, text.c_str(), 0, false);
}

// ---- the game's fonts ------------------------------------------------------------------

int CreateFonts(Font* fonts, const FONTSPEC* descs, int count) {
  // A slot number outside the surface table gives null, which Create takes as no panel or no
  // letter sheet.
  auto slot = [](int n) -> DDSURFACEDATA* {
    return g_lpSurfaceTable && n >= 0 && n < g_nTableCount ? &g_lpSurfaceTable[n] : nullptr;
  };
  for (int i = 0; i < count; ++i) {
    const FONTSPEC& s = descs[i];
    // The name may fill its array without a terminating zero, so its length is bounded by the
    // array size.
    const std::string face(s.szFace, strnlen(s.szFace, sizeof s.szFace));
    fonts[i].Create(face.c_str(), s.nWidth, s.nHeight, s.nSpacing, s.nLineHeight, s.nColor, slot(s.nPanelSlot),
                    s.nPanelParam1, s.nPanelParam2, slot(s.nLetterSlot), s.nCacheMode);
  }
  return 1;
}

// With the font's spacing as the cell width, digit d starts at d * spacing, the even layout
// DDDrawNumber reads its cells from.
int DrawDigitStrip(DDSURFACEDATA* surface, Font* font) {
  if (!surface || !font) return 0;
  DDFillRect(surface, 0, 0, surface->nWidth, surface->nHeight, 0);
  return font->Draw(surface, 0, 0, "0123456789");
}

// The arrays run in parallel: entry i of each describes the same strip. The fonts must already be
// created, as each strip is drawn right after its surface is made; a spacing of 12 gives a strip
// 120 wide.
int CreateDigitSurfaces(DDSURFACEDATA* surfaces, const DDFILEDATA* records, int count, Font* fonts,
                        const FONTSPEC* descs) {
  for (int i = 0; i < count; ++i) {
    const DDFILEDATA& r = records[i];
    DDCreateSurface(&surfaces[i], 10 * descs[i].nSpacing, descs[i].nLineHeight, r.bColorKey, r.nDDMemoryType,
                    r.nD3DMemoryType, r.lpAlias, 0);
    DrawDigitStrip(&surfaces[i], &fonts[i]);
  }
  return 1;
}
