#pragma once
#include <memory>

#include "graphics/softdev.h"
#include "graphics/wintypes.h"
#include "platform/glyphs.h"

// The text engines of the two renderers, as the Font class calls them.
//
// Page renderer: a font object made from a face name and a cell size, and
// the text calls of a surface's device context: TextOut with a transparent
// background in one colour, and the extent of a text. Glyphs are drawn
// monochrome (hinted, coverage 0 or 255). The colour (0x00BBGGRR) reaches
// the surface the way the system's drawing does: channels cut to their bits
// at 16 bits (>> 3, >> 2), as they stand at 32 bits, and at 8 bits the
// nearest entry of the current palette (the first of equally near ones).
//
// Scene renderer: a font object of a cell height, drawn through a sprite
// into the device's current render target. Glyphs are monochrome as well
// (the fonts are made with the default quality, which gives unsmoothed
// glyphs at the sizes the game uses, and anti-aliased edges would be cut by
// the one-bit alpha of 16-bit glyph caches); each pixel is blended by its
// coverage times the colour's alpha with the device's blending, (s a + d (255 - a) + 127) / 255 on all four channels,
// converted to the target's format by the device's rounding.
namespace textdev {

struct Extent {
  int cx = 0, cy = 0;
};

// ---- page renderer ---------------------------------------------------------

class GdiFont {
 public:
  // Null when no face (not even a stand-in) can be opened.
  static std::unique_ptr<GdiFont> Create(int height, int width, const char* face);
  platform::GlyphFace& Face() { return *face_; }

 private:
  std::unique_ptr<platform::GlyphFace> face_;
};

class SurfaceDC {
 public:
  // palette: the 256 entries shown at 8 bits (null at other depths).
  SurfaceDC(softdev::PageSurface* surface, const PALETTEENTRY* palette);
  GdiFont* SelectFont(GdiFont* font);
  void SetTextColor(DWORD colorRef) { color_ = colorRef; }
  void SetTransparentBackground() { transparent_ = true; }
  // Draws length bytes of text with the cell's top left at (x, y); the
  // pen moves by each character's advance. FALSE without a font.
  BOOL TextOut(int x, int y, const char* text, int length);
  Extent GetTextExtent(const char* text, int length);

 private:
  softdev::PageSurface* surface_;
  const PALETTEENTRY* palette_;
  GdiFont* font_ = nullptr;
  DWORD color_ = 0;
  bool transparent_ = false;
  uint32_t Pixel() const;
};

// ---- scene renderer ----------------------------------------------------------

constexpr DWORD DT_NOCLIP = 0x100;
constexpr DWORD DT_CALCRECT = 0x400;
constexpr DWORD SPRITE_ALPHABLEND = 0x10;
constexpr DWORD SPRITE_SORT_TEXTURE = 0x20;

// The sprite a font draws through; it draws into the device's render
// target while begun.
class SceneSprite {
 public:
  explicit SceneSprite(softdev::SceneDevice* device) : device_(device) {}
  HRESULT Begin(DWORD flags);
  HRESULT End();
  bool Begun() const { return begun_; }
  softdev::SceneDevice* Device() const { return device_; }
  HRESULT OnLostDevice() {
    begun_ = false;
    return softdev::OK;
  }
  HRESULT OnResetDevice() { return softdev::OK; }

 private:
  softdev::SceneDevice* device_;
  bool begun_ = false;
};

class SceneFont {
 public:
  static std::unique_ptr<SceneFont> Create(int height, const char* face);
  // DT_CALCRECT: rect's right and bottom become left + width and top +
  // cell height, nothing is drawn. Otherwise draws at rect's top left
  // through the begun sprite (nothing without one). The height of the text.
  int DrawText(SceneSprite* sprite, const char* text, int length, softdev::Rect* rect, DWORD format, DWORD argb);
  HRESULT OnLostDevice() { return softdev::OK; }
  HRESULT OnResetDevice() { return softdev::OK; }
  platform::GlyphFace& Face() { return *face_; }

 private:
  std::unique_ptr<platform::GlyphFace> face_;
};

}  // namespace textdev
