/*
 * Draws and measures Shift-JIS text on software surfaces for two renderers. Both drawing paths
 * share LayOut, which walks the bytes, fetches glyphs and hands covered pixels to a callback; the
 * callback does the clipping and writing. SurfaceDC needs a selected font and writes one solid
 * value, while SceneFont needs a begun SceneSprite and blends into the device's current render
 * target.
 */
#include "graphics/textdev.h"

#include <climits>

namespace textdev {
namespace {

// Calls put(x, y, coverage) for every covered pixel of the text drawn with
// its cell's top left at (x, y); returns the width.
template <class Put>
int LayOut(platform::GlyphFace& face, int x, int y, const char* text, int length, Put&& put) {
  int pen = 0;
  int i = 0;
  while (i < length) {
    int bytes = 1;
    // The decoder gets the bytes left and reports how many it used, so a two-byte character
    // advances i by two but yields one glyph.
    const unsigned code = platform::NextSjisChar(text + i, size_t(length - i), &bytes);
    const platform::GlyphImage& g = face.Glyph(code);
    // With x = 10, pen = 8 and left = 1, the glyph's first column lands at 19.
    const int gx = x + pen + g.left, gy = y + g.top;
    for (int row = 0; row < g.height; ++row) {
      const uint8_t* cov = g.coverage.data() + size_t(row) * size_t(g.width);
      for (int col = 0; col < g.width; ++col)
        if (cov[col]) put(gx + col, gy + row, cov[col]);
    }
    pen += g.advance;
    i += bytes;
  }
  return pen;
}

}  // namespace

std::unique_ptr<GdiFont> GdiFont::Create(int height, int width, const char* face) {
  auto font = std::unique_ptr<GdiFont>(new GdiFont);
  font->face_ = platform::GlyphFace::Open(face ? face : "", height, width, platform::GlyphMode::Mono);
  // Face() dereferences face_ unchecked, so a font without a face must never reach a caller.
  if (!font->face_) return nullptr;
  return font;
}

SurfaceDC::SurfaceDC(softdev::PageSurface* surface, const PALETTEENTRY* palette)
    : surface_(surface), palette_(palette) {}

GdiFont* SurfaceDC::SelectFont(GdiFont* font) {
  // The font is borrowed, not owned; the first call returns null.
  GdiFont* old = font_;
  font_ = font;
  return old;
}

uint32_t SurfaceDC::Pixel() const {
  const unsigned r = color_ & 255, g = (color_ >> 8) & 255, b = (color_ >> 16) & 255;
  switch (surface_->Pixels().GetFormat()) {
    // Red 255, green 128, blue 0 gives 31 << 11 | 32 << 5 | 0 = 0xFC00.
    case softdev::FMT_R5G6B5: return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
    case softdev::FMT_X8R8G8B8: return r << 16 | g << 8 | b;
    case softdev::FMT_P8: {
      if (!palette_) return 0;
      int best = 0;
      long bestDistance = LONG_MAX;
      for (int i = 0; i < 256; ++i) {
        const long dr = long(palette_[i].peRed) - long(r), dg = long(palette_[i].peGreen) - long(g),
                   db = long(palette_[i].peBlue) - long(b);
        const long d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
          bestDistance = d;
          best = i;
        }
      }
      return uint32_t(best);
    }
    default: return 0;
  }
}

BOOL SurfaceDC::TextOut(int x, int y, const char* text, int length) {
  if (!font_ || !surface_ || !text) return FALSE;
  softdev::PixelSurface& px = surface_->Pixels();
  // Computed once per call, as at 8 bits it searches the whole palette.
  const uint32_t value = Pixel();
  const int w = px.Width(), h = px.Height();
  LayOut(font_->Face(), x, y, text, length, [&](int px_, int py, uint8_t coverage) {
    // px_ is the pixel's column, px the surface; clipping here lets text start off the surface.
    if (coverage >= 128 && px_ >= 0 && py >= 0 && px_ < w && py < h) px.Set(px_, py, value);
  });
  return TRUE;
}

Extent SurfaceDC::GetTextExtent(const char* text, int length) {
  if (!font_ || !text) return {};
  return {font_->Face().TextWidth(std::string_view(text, size_t(length))), font_->Face().CellHeight()};
}

HRESULT SceneSprite::Begin(DWORD) {
  if (begun_) return softdev::ERR_INVALIDCALL;
  begun_ = true;
  return softdev::OK;
}

HRESULT SceneSprite::End() {
  if (!begun_) return softdev::ERR_INVALIDCALL;
  begun_ = false;
  return softdev::OK;
}

std::unique_ptr<SceneFont> SceneFont::Create(int height, const char* face) {
  auto font = std::unique_ptr<SceneFont>(new SceneFont);
  font->face_ = platform::GlyphFace::Open(face ? face : "", height, 0, platform::GlyphMode::Mono);
  if (!font->face_) return nullptr;
  return font;
}

int SceneFont::DrawText(SceneSprite* sprite, const char* text, int length, softdev::Rect* rect, DWORD format,
                        DWORD argb) {
  if (!text || !rect) return 0;
  // A negative length means null-terminated text; resolve it before the casts to size_t below.
  if (length < 0) length = int(std::char_traits<char>::length(text));
  // Handled before the sprite checks, so measuring works with a null sprite.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + face_->TextWidth(std::string_view(text, size_t(length)));
    rect->bottom = rect->top + face_->CellHeight();
    return face_->CellHeight();
  }
  if (!sprite || !sprite->Begun() || !sprite->Device()) return 0;
  softdev::SceneSurface* target = sprite->Device()->RenderTarget();
  if (!target) return 0;
  softdev::PixelSurface& px = target->Pixels();
  const softdev::Format fmt = px.GetFormat();
  const int w = px.Width(), h = px.Height();
  const uint32_t colorAlpha = argb >> 24;
  const uint32_t src[4] = {argb & 255, (argb >> 8) & 255, (argb >> 16) & 255, 0};
  LayOut(*face_, rect->left, rect->top, text, length, [&](int x, int y, uint8_t coverage) {
    if (x < 0 || y < 0 || x >= w || y >= h) return;
    // Rounded product: alpha 128 at coverage 255 gives (32640 + 127) / 255 = 128.
    const uint32_t a = (colorAlpha * coverage + 127) / 255;
    if (a == 0) return;
    const uint32_t d = softdev::ToArgb(fmt, px.Get(x, y));
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
      // The alpha channel uses a as its own source, so a = 128 over 255 stores (16384 + 32385 +
      // 127) / 255 = 191.
      const uint32_t s = c == 3 ? a : src[c];
      const uint32_t dc = (d >> (8 * c)) & 255;
      out |= ((s * a + dc * (255 - a) + 127) / 255) << (8 * c);
    }
    px.Set(x, y, softdev::FromArgb(fmt, out));
  });
  return face_->CellHeight();
}

}  // namespace textdev
