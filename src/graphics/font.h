#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

#include "graphics/dd.h"
#include "graphics/textdev.h"

// Shift-JIS text on surfaces under both renderers.
//
// A font lays its text out proportionally (the text engine's own advances,
// lines a fixed line height apart) or on a grid (every character, single-
// or double-byte, one spacing wide). A grid font can keep glyph caches: a
// surface of 16 x 16 cells, one per single-byte code, and a surface whose
// cells collect double-byte characters, first the 258 of the built-in list
// and then each new character the first time it is drawn, so that text
// drawn every frame costs blits. Fonts are entered in g_FontList at every
// creation; after a lost device or lost surfaces Font::Restore rebuilds the
// caches from what they hold, so learned characters keep their cells.
//
// Texts are formatted and measured without fixed buffers: DrawF,
// DrawInBoxF and MeasureLines take texts of any length.

// A glyph cache: a surface of columns x rows cells of one size.
struct FastFont {
  struct Glyph {
    char szChar[4];  // lead byte, trail byte, NUL, spare
    int32_t nCell;
    int32_t x, y;  // the cell's place in the glyph surface
  };
  int32_t nKind = 0;  // 0 single-byte cache, 1 double-byte cache
  int32_t nCellWidth = 0, nCellHeight = 0;
  int32_t nColumns = 0, nRows = 0;
  int32_t nCapacity = 0;
  DDSURFACEDATA Surface{};
  std::list<Glyph> Glyphs;
  int32_t nCount = 0;

  ~FastFont();
  // Creates the glyph surface; FALSE when it cannot be made.
  BOOL Create(int kind, int cellWidth, int cellHeight, int columns, int rows);
  // 0 when full; else the character takes the next cell; 1.
  int AddGlyph(const char* ch);
  int DrawHalf(DDSURFACEDATA* dst, int x, int y, unsigned char code, int flag);
  // 0 when the character has no cell; else its cell is blitted; 1.
  int DrawFull(DDSURFACEDATA* dst, int x, int y, const char* ch, int flag);
  const Glyph* Find(const char* ch) const;

 private:
  // Cell of each character (lead << 8 | trail), beside the list.
  std::unordered_map<unsigned, const Glyph*> index_;
};

class Font {
 public:
  Font() = default;
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  void Create(const char* face, int width, int height, int spacing, int lineHeight, int palNo, DDSURFACEDATA* panel,
              int panelFrame, int panelFramePal, DDSURFACEDATA* letters, int fast);
  int Draw(DDSURFACEDATA* dst, int x, int y, const char* text, int noLetters = 0);
  int DrawF(DDSURFACEDATA* dst, int x, int y, const char* format, ...) __attribute__((format(printf, 5, 6)));
  void DrawPanel(DDSURFACEDATA* dst, int x, int y, int w, int h);
  int DrawInBox(DDSURFACEDATA* dst, int x, int y, int w, int h, const char* text, int margin);
  // The colour is not applied: the box and text take the font's colours.
  int DrawInBoxColor(DDSURFACEDATA* dst, int x, int y, int w, int h, const char* text, int margin, DWORD color);
  int DrawInBoxF(DDSURFACEDATA* dst, int x, int y, int w, int h, const char* format, ...)
      __attribute__((format(printf, 7, 8)));
  // Extents of a text: widest line and lines x line height. GetTextExtent
  // through the text engine, MeasureLines on the grid.
  textdev::Extent GetTextExtent(textdev::SurfaceDC* dc, const char* text);
  textdev::Extent MeasureLines(const char* text);
  // The extents the text is drawn at: on the grid when the font has a
  // spacing (every character one spacing wide, with or without the glyph
  // caches), else through the text engine.
  textdev::Extent Measure(const char* text);
  void Restore();
  // Frees the caches, the work surface and the engine objects.
  void Release();

  int32_t m_nID = 0;
  std::unique_ptr<textdev::GdiFont> m_hFont;
  std::unique_ptr<textdev::SceneFont> m_lpFont;
  std::unique_ptr<textdev::SceneSprite> m_lpSprite;
  std::string m_lpszFace;  // kept as a copy
  int32_t m_nWidth = 0, m_nHeight = 0;
  int32_t m_nSpacing = 0;
  int32_t m_nLineHeight = 0;
  int32_t m_nPalNo = 0;
  DWORD m_dwColor = 0;
  int32_t m_bCenter = 0;
  DDSURFACEDATA Work{};
  DDSURFACEDATA* m_lpPanel = nullptr;
  int32_t m_nPanelFrame = 0;
  int32_t m_nPanelFramePal = 0;
  DDSURFACEDATA* m_lpLetters = nullptr;
  int32_t m_bLetters = 0;
  int32_t m_bFast = 0;
  FastFont* m_lpFastFont_Half = nullptr;
  FastFont* m_lpFastFont_FullAdd = nullptr;

  void BuildHalfCache();
  void BuildFullCache(BOOL rebuild);
  int DrawLetters(DDSURFACEDATA* dst, int x, int y, const char* text);

 private:
  bool CachesOn() const { return m_bFast && m_lpFastFont_Half && m_lpFastFont_FullAdd; }
  void FreeCaches();
  void DrawString(DDSURFACEDATA* target, textdev::SurfaceDC* dc, int x, int y, DDSURFACEDATA* cacheDst, int cacheX,
                  int cacheY, const char* text, BOOL letters);
  void DrawGlyph(DDSURFACEDATA* target, textdev::SurfaceDC* dc, int x, int y, const char* ch, int length);
  void DrawSceneText(int x, int y, const char* text, int length);
  // Scene renderer, outside a begun sprite: begins the scene, targets the
  // surface and begins the sprite (1); 0 when a sprite is already begun;
  // -1 when the scene cannot begin. EndOwnSprite undoes a 1.
  int BeginOwnSprite(DDSURFACEDATA* target);
  void EndOwnSprite();
  void RenderNewGlyph(const FastFont::Glyph& g);
  // Draws a cache's text into its glyph surface with letters and caches
  // off.
  void DrawCacheText(FastFont* cache, const std::string& text);
  int BoxText(DDSURFACEDATA* dst, int x, int y, int w, int h, const char* text, int margin, bool marginInWidth);
};

// The built-in double-byte characters the double-byte cache starts with.
extern const char* const kFontFullCacheChars;

// Every font, in creation order (an entry per Font::Create).
extern std::list<Font*> g_FontList;

// What a font is made from: face, sizes, colour and panel (296 bytes).
struct FONTSPEC {
  char szFace[256];
  int32_t nWidth;
  int32_t nHeight;
  int32_t nSpacing;
  int32_t nLineHeight;
  int32_t nColor;        // palette number of the text
  int32_t nPanelSlot;    // bitmap slot of the panel image
  int32_t nPanelParam1;  // outline thickness of a panel
  int32_t nPanelParam2;  // palette number of that outline
  int32_t nLetterSlot;   // bitmap slot of the letter image
  int32_t nCacheMode;
};
static_assert(sizeof(FONTSPEC) == 296);

// Font::Create for count fonts; panel and letter images come from the
// renderer's surface table (a slot outside it gives none). 1.
int CreateFonts(Font* fonts, const FONTSPEC* descs, int count);
// A strip of the digits 0-9 per font, each spacing wide. 1.
int CreateDigitSurfaces(DDSURFACEDATA* surfaces, const DDFILEDATA* records, int count, Font* fonts,
                        const FONTSPEC* descs);
int DrawDigitStrip(DDSURFACEDATA* surface, Font* font);
