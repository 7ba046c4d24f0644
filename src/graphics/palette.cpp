// The palette, the transparent colour in its forms, bitmaps copied into
// page-renderer surfaces, and the palette-index map.
//
// Copying a bitmap into a page surface (CopyBitmap) follows two rules:
// - a 16-bit screen and a 24- or 32-bit bitmap: a pixel equal to the
//   context's rgbTransmitKey becomes g_dwTransmit; any other pixel is scaled
//   byte * max / 255 (truncated) and, when that lands on g_dwTransmit, moved
//   off it by one (down when blue is at its maximum, else up);
// - every other case goes as through the system's bitmap copy: 8-bit values
//   are cut to the channel's bits (>> 3 for five bits, >> 2 for six), a
//   32-bit screen takes the colour with a zero fourth byte, and a 1- or
//   4-bit bitmap is read through its colour table.
// Mirror steps flip every cell of s pixels: position i reads s * (i / s + 1)
// - (i % s) - 1; in a last, partial cell the first position that falls past
// the image ends the row (or the column of rows).
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "foundation/log.h"
#include "foundation/msgbox.h"
#include "foundation/sjis_literal.h"
#include "foundation/text.h"
#include "graphics/dd.h"
#include "platform/image.h"

// Moves colours between 256-entry palettes, bitmap files and surface pixels for two renderers: a
// set lpDTCon means the scene renderer, a null one the page renderer. The palette and the
// transparent colour are read from image files, CopyBitmap writes pixels into page surfaces, and
// DDCreatePalMap goes the other way, searching g_Palette for the index behind a pixel. The
// conversions depend on g_nBpp and g_SurfaceMask, so renderer start-up has to come first. Set the
// transparent colour before copying true-colour bitmaps to a 16-bit screen, and fill g_Palette
// before building a map: both results keep the values of that moment.
PALETTEENTRY g_Palette[256];
PALETTEENTRY g_ScreenPalette[256];

namespace {

// With step 4, position 5 reads 4 * (1 + 1) - 1 - 1 = 6 and position 6 reads 5, so a second pass
// restores the order. A step of zero or less means no mirroring, which also keeps the division
// away from zero. The result can lie past the image, so callers must check it.
int MirrorPos(int i, int step) { return step > 0 ? step * (i / step + 1) - (i % step) - 1 : i; }

// 255 lands exactly on max, which a masked or shifted byte need not share with its neighbours: for
// max 31, 200 gives 6200 / 255 = 24, where a plain shift by three gives 25. The two conversions
// are therefore not interchangeable when pixels are compared for equality.
unsigned Scale(unsigned byte, int max) { return byte * unsigned(max) / 255; }

}  // namespace

// Gives an index back unchanged on an 8-bit screen. Otherwise the scene renderer gets a 32-bit
// ARGB value, even at 16 bits, while the page renderer gets a pixel in the screen's own layout.
DWORD PalNumToRGB(DWORD palNum) {
  if (lpDTCon) {
    if (palNum > 255) {
      DebugLogF("PalNumToRGB(DWORD dwPalNum) Err dwPalNum = %d", int(palNum));
      return 0;
    }
    if (g_nBpp == 8) return palNum;
    // Index 0 stands for transparency in the scene renderer, so its palette colour is not looked
    // at.
    if (palNum == 0) return lpDTCon->dwTransmitTexel;
    const PALETTEENTRY& e = g_Palette[palNum];
    // The top byte is set because DDIsTransparentPixel treats a 32-bit texel with a zero top byte
    // as transparent.
    return 0xFF000000u | (DWORD(e.peRed) << 16) | (DWORD(e.peGreen) << 8) | e.peBlue;
  }
  if (g_nBpp == 8) return palNum;
  // The page renderer wraps a large index instead of rejecting it: 256 reads entry 0.
  const PALETTEENTRY& e = g_Palette[palNum & 255];
  if (g_nBpp == 16) return DDPalToRGB16(&e);
  return (DWORD(e.peRed) << 16) | (DWORD(e.peGreen) << 8) | e.peBlue;
}

// Keeps the low bits of each component and does not scale, so entries must already hold channel
// values, as DDSetPalette_UnPal stores them for the page renderer at 16 bits. A red of 20 with a
// maximum of 31 stays 20, but a full-range 200 would become 200 & 31 = 8.
WORD DDPalToRGB16(const PALETTEENTRY* e) {
  if (lpDTCon) {
    DebugLogF("DDPalToRGB16はDirect3Dでは未対応"_sj);
    return 0;
  }
  const DDPIXELMASK& m = g_SurfaceMask;
  return WORD(((e->peRed & m.nRedMax) << m.nRedShift) | ((e->peGreen & m.nGreenMax) << m.nGreenShift) |
              ((e->peBlue & m.nBlueMax) << m.nBlueShift));
}

// Reads a palette painted into an image, one pixel an entry, sixteen to a row. Entry 37 comes from
// x = 37 % 16 = 5, y = 8 + 37 / 16 = 10. On an 8-bit screen the loop changes nothing.
void DDSetPalette_UnPal(PALETTEENTRY* entries, DDSURFACEDATA* sd) {
  if (!entries || !sd) return;
  cPixelLock lock;
  int pitch = 0;
  if (!lock.Lock(sd, &pitch)) {
    if (lpDTCon) DebugLogF("DDSetPalette_UnPal Lock Err");
    return;
  }
  // The lock may have been redirected to another surface, so the size test has to use the record
  // it actually locked.
  const DDSURFACEDATA* s = lock.m_lpSD;
  // The block is 16 x 16 pixels at rows 8-23: a smaller bitmap keeps the
  // entries as they are.
  if (s->nWidth < 16 || s->nHeight < 24) {
    DebugLogF("DDSetPalette_UnPal Size Err (%d,%d)", s->nWidth, s->nHeight);
    return;
  }
  const DDPIXELMASK& m = g_SurfaceMask;
  for (int n = 0; n < 256; ++n) {
    const int x = n % 16, y = 8 + n / 16;
    PALETTEENTRY& e = entries[n];
    if (g_nBpp == 16) {
      WORD p;
      std::memcpy(&p, lock.m_lpBits + (size_t(y) * pitch + x) * 2, 2);
      const unsigned r = (p >> m.nRedShift) & m.nRedMax, g = (p >> m.nGreenShift) & m.nGreenMax,
                     b = (p >> m.nBlueShift) & m.nBlueMax;
      // The page renderer keeps the raw channel values, which DDPalToRGB16 can shift straight back
      // into the same pixel.
      if (!lpDTCon) {
        e.peRed = BYTE(r);
        e.peGreen = BYTE(g);
        e.peBlue = BYTE(b);
      } else if ((p >> m.nAlphaShift) & 1) {
        // Only pixels with the alpha bit set replace an entry. Channels are widened to 0-255 with
        // truncation, 16 becoming 16 * 255 / 31 = 131; DDCreatePalMap uses the same arithmetic, so
        // its equality test finds these colours again.
        e.peRed = BYTE(r * 255 / m.nRedMax);
        e.peGreen = BYTE(g * 255 / m.nGreenMax);
        e.peBlue = BYTE(b * 255 / m.nBlueMax);
      }
    } else if (g_nBpp == 32) {
      const BYTE* p = lock.m_lpBits + (size_t(y) * pitch + x) * 4;
      // A transparent pixel in the block leaves the entry it was given, for instance one just
      // taken from the file's colour table.
      if (lpDTCon && p[3] == 0) continue;
      e = PALETTEENTRY{p[2], p[1], p[0], p[3]};
    }
  }
}

// Once the bitmap loads the result is TRUE, even if the temporary surface cannot be made and the
// painted block is never read.
BOOL DDLoadPaletteFromFile(PALETTEENTRY* pal, const char* file) {
  if (!pal || !file) return FALSE;
  platform::BitmapImage bmp;
  if (!platform::LoadBitmapFile(file, bmp)) return FALSE;
  bool tableTaken = false;
  // The colour table is only a first layer here: DDSetPalette_UnPal runs afterwards and overwrites
  // the entries whose painted pixel is opaque.
  if (lpDTCon && bmp.bitCount == 8) {
    for (int i = 0; i < 256; ++i) {
      const uint32_t c = bmp.colors[i];
      pal[i] = PALETTEENTRY{BYTE(c >> 16), BYTE(c >> 8), BYTE(c), 0xFF};
    }
  }
  // Entries 0-9 and 246-255 are flagged PC_EXPLICIT and 10-245 PC_RESERVED, the same split that
  // the windowed start of the page renderer uses.
  if (!lpDTCon && g_nBpp == 8 && bmp.bitCount == 8) {
    for (int i = 0; i < 256; ++i) {
      const uint32_t c = bmp.colors[i];
      pal[i] =
          PALETTEENTRY{BYTE(c >> 16), BYTE(c >> 8), BYTE(c), BYTE((i < 10 || i > 245) ? PC_EXPLICIT : PC_RESERVED)};
    }
    tableTaken = true;
  }
  if (g_nBpp == 8) {
    // The palette object receives the caller's array whether or not the file had an 8-bit table to
    // replace it; without one, the old entries are sent again.
    if (lpDDCon && g_lpDDPalette) g_lpDDPalette->SetEntries(0, 256, pal);
  } else if (!tableTaken) {
    // Starting from a zeroed record lets the release below run on the failure path as well.
    DDSURFACEDATA temp{};
    if (DDCreateSurfaceFromFile(&temp, file, 0, g_nBpp, 1, 1, nullptr, 0, 0, 0, 0) == 0) DDSetPalette_UnPal(pal, &temp);
    DDReleaseSurface(&temp);
  }
  return TRUE;
}

// Records the transparent colour in the forms the current renderer and depth compare against. The
// expected range differs: the scene renderer at 16 bits takes values already at channel size,
// while the page renderer scales full bytes.
void DDSetTransmit(BYTE red, BYTE green, BYTE blue) {
  if (lpDTCon) {
    DTCONTEXT& c = *lpDTCon;
    c.rgbTransmit = RGBTRIPLE{blue, green, red};
    DebugLogF(
        "SetTrans lpDTCon->rgbTransmit.rgbtRed = %d,lpDTCon->rgbTransmit.rgbtGreen = %d,lpDTCon->rgbTransmit.rgbtBlue = %d",
        red, green, blue);
    if (g_nBpp == 32) {
      // Transparent texels are all zero in this renderer, whatever colour was keyed; the keyed
      // colour itself is kept as an opaque ARGB value.
      c.dwTransmitTexel = 0;
      c.dwTransmitARGB = 0xFF000000u | (DWORD(red) << 16) | (DWORD(green) << 8) | blue;
      c.wTransmit_16 = 0;
      c.wTransmitKey_16 = 0;
      g_dwTransmit = 0;
    } else if (g_nBpp == 16) {
      const DDPIXELMASK& m = g_SurfaceMask;
      c.dwTransmitTexel = 0;
      c.dwTransmitARGB = 0xFF000000u | (DWORD(red) << 16) | (DWORD(green) << 8) | blue;
      c.wTransmit_16 = 0;
      // The components are masked, not scaled, which suits the channel-sized values the file
      // overload passes. The alpha bit is set, so the key describes an opaque pixel. This branch
      // leaves g_dwTransmit as the file overload stored it.
      c.wTransmitKey_16 = WORD(((blue & m.nBlueMax) << m.nBlueShift) | ((green & m.nGreenMax) << m.nGreenShift) |
                               ((red & m.nRedMax) << m.nRedShift) | ((m.nAlphaMax & 1) << m.nAlphaShift));
    }
    return;
  }
  if (g_nBpp == 32) {
    // The fourth byte stays zero to match what CopyBitmap writes, since DDIsTransparentPixel
    // compares all 32 bits.
    g_dwTransmit = (DWORD(red) << 16) | (DWORD(green) << 8) | blue;
    if (lpDDCon) lpDDCon->rgbTransmit = RGBTRIPLE{blue, green, red};
  } else if (g_nBpp == 16) {
    const DDPIXELMASK& m = g_SurfaceMask;
    // With a 5-6-5 mask, (255, 0, 255) becomes (31, 0, 31), that is 0xF81F.
    const unsigned r = Scale(red, m.nRedMax), g = Scale(green, m.nGreenMax), b = Scale(blue, m.nBlueMax);
    g_dwTransmit = (r << m.nRedShift) | (g << m.nGreenShift) | (b << m.nBlueShift);
    DebugLogF("※16bit色で　DDSetTransmit(BYTE cbRed,BYTE cbGreen,BYTE cbBlue)　は未対応！"_sj);
    DebugLogF("Tr %d RGB32(%d,%d,%d) -> RGB16(%d,%d,%d)", int(g_dwTransmit), red, green, blue,
              m.nRedMax ? int(r * 255 / m.nRedMax) : 0, m.nGreenMax ? int(g * 255 / m.nGreenMax) : 0,
              m.nBlueMax ? int(b * 255 / m.nBlueMax) : 0);
  }
}

// Loads the image into a temporary surface and takes its top-left pixel as the transparent colour,
// so the key has already been through the same conversion as other images at this depth.
BOOL DDSetTransmit(const char* file) {
  DDSURFACEDATA temp{};
  int r = DDCreateSurfaceFromFile(&temp, file, 0, g_nBpp, 1, 1, nullptr, 0, 0, 0, 0);
  if (!DDCheckSurfaceError(r)) {
    DebugLogF("%s 作成失敗！"_sj, file ? file : "");
    DDReleaseSurface(&temp);
    return FALSE;
  }
  BOOL ok = TRUE;
  {
    // The lock sits in its own block so that its lifetime ends before the temporary surface is
    // released.
    cPixelLock lock;
    int pitch = 0;
    if (!lock.Lock(&temp, &pitch)) {
      DebugLogF("Lock 失敗！"_sj);
      ok = FALSE;
    } else if (lpDTCon) {
      if (g_nBpp == 16) {
        WORD w;
        std::memcpy(&w, lock.m_lpBits, 2);
        g_dwTransmit = w;
        platform::BitmapImage bmp;
        if (!platform::LoadBitmapFile(file, bmp)) {
          ok = FALSE;
        } else {
          // For an 8-bit bitmap the key is entry 0 of the colour table, whatever index the
          // top-left pixel has. Other depths leave rgbTransmitKey alone.
          if (bmp.bitCount == 8) {
            const uint32_t c = bmp.colors[0];
            lpDTCon->rgbTransmitKey = RGBTRIPLE{BYTE(c), BYTE(c >> 8), BYTE(c >> 16)};
          }
          const DDPIXELMASK& m = g_SurfaceMask;
          // These are channel values, not full bytes: in a 1-5-5-5 layout 0x7C1F gives (31, 0,
          // 31), which the masking in the called overload keeps intact.
          DDSetTransmit(BYTE((w >> m.nRedShift) & m.nRedMax), BYTE((w >> m.nGreenShift) & m.nGreenMax),
                        BYTE((w >> m.nBlueShift) & m.nBlueMax));
          DebugLogF("SetTrans(filename) lpDTCon->wTransmit_16 = (%x)", lpDTCon->wTransmit_16);
        }
      } else if (g_nBpp == 32) {
        // Pixels lie in memory as blue, green, red, so the bytes are passed in reverse.
        DDSetTransmit(lock.m_lpBits[2], lock.m_lpBits[1], lock.m_lpBits[0]);
      }
    } else {
      if (g_nBpp == 8) {
        // On an 8-bit screen the key is a palette index, not a colour.
        g_dwTransmit = lock.m_lpBits[0];
      } else if (g_nBpp == 16) {
        WORD w;
        std::memcpy(&w, lock.m_lpBits, 2);
        g_dwTransmit = w;
        // The colour that 24- and 32-bit bitmaps are keyed on is the top-left
        // pixel's own, as every other depth and renderer keys on it; the
        // 16-bit word cannot give it back exactly.
        platform::BitmapImage bmp;
        if (lpDDCon && platform::LoadBitmapFile(file, bmp) && bmp.width > 0 && bmp.height > 0) {
          const uint32_t c = bmp.Rgb(0);
          lpDDCon->rgbTransmitKey = RGBTRIPLE{BYTE(c), BYTE(c >> 8), BYTE(c >> 16)};
        }
      } else if (g_nBpp == 32) {
        std::memcpy(&g_dwTransmit, lock.m_lpBits, 4);
        if (lpDDCon) lpDDCon->rgbTransmit = RGBTRIPLE{lock.m_lpBits[0], lock.m_lpBits[1], lock.m_lpBits[2]};
      }
    }
  }
  DDReleaseSurface(&temp);
  return ok;
}

// Has nothing to do for the scene renderer or an empty name and reports success. Otherwise it
// loads the file, writes its pixels, then records size, mirror steps and name in the surface
// record.
BOOL CopyBitmap(DDSURFACEDATA* sd, const char* file, int bpp, BOOL palMap, int mirrorX, int mirrorY) {
  if (lpDTCon || !file || !*file) return TRUE;
  if (!sd || !sd->lpDD || !sd->lpDD->lpDDS) return FALSE;
  platform::BitmapImage bmp;
  if (!platform::LoadBitmapFile(file, bmp)) return FALSE;
  DDSURFACEDESC2 desc{};
  BYTE* bits = nullptr;
  // From here to the Unlock below no path may return early, or the surface would stay locked.
  // Loading the file first keeps that failure outside the locked stretch.
  if (!DDLock(sd, &desc, &bits, bpp)) return FALSE;
  const int surfW = int(desc.dwWidth), surfH = int(desc.dwHeight);
  const int width = std::min(bmp.width, surfW), height = std::min(bmp.height, surfH);
  // For every destination pixel the source pixel it takes, or -1 to end.
  auto each = [&](auto&& put) {
    for (int i = 0; i < height; ++i) {
      const int si = MirrorPos(i, mirrorY);
      if (si >= bmp.height) break;
      for (int j = 0; j < width; ++j) {
        // For a 10-pixel row and step 4, position 8 reads 4 * 3 - 0 - 1 = 11, past the end, so the
        // row stops after eight pixels and the rest of the destination is untouched.
        const int sj = MirrorPos(j, mirrorX);
        if (sj >= bmp.width) break;
        put(j, i, size_t(si) * bmp.width + sj);
      }
    }
  };
  softdev::PixelSurface& px = sd->lpDD->lpDDS->Pixels();
  const softdev::Format fmt = px.GetFormat();
  if (bpp == 8) {
    // Indices are copied only at matching sizes. A mismatch is logged, yet the function goes on to
    // update the record and return TRUE.
    if (surfW != bmp.width || surfH != bmp.height) {
      DebugLogF("CopyBitmap Err %s Surface(%d,%d) Bmp(%d,%d)", file, surfW, surfH, bmp.width, bmp.height);
    } else if (bmp.bitCount != 8 || fmt != softdev::FMT_P8) {
      // Only 8-bit bitmaps hold one palette index a byte.
      DebugLogF("CopyBitmap Err %s Bpp(%d)", file, bmp.bitCount);
      std::string why;
      FormatString(why, "%dビットの画像は8ビット色の画面では表示できません（256色の画像にしてください）"_sj,
                   bmp.bitCount);
      ReportUnusableFile(file, why.c_str());
    } else {
      each([&](int x, int y, size_t s) { px.Set(x, y, bmp.indices[s]); });
    }
  } else if (bpp == 16 && fmt != softdev::FMT_P8 && softdev::BytesPerPixel(fmt) == 2 &&
             (bmp.bitCount == 24 || bmp.bitCount == 32)) {
    const DDPIXELMASK& m = g_SurfaceMask;
    // The key is compared with the bitmap's full bytes before any scaling, so a colour that merely
    // rounds to the same 16-bit word does not turn transparent.
    const RGBTRIPLE key = lpDDCon ? lpDDCon->rgbTransmitKey : RGBTRIPLE{};
    each([&](int x, int y, size_t s) {
      const uint32_t c = bmp.Rgb(s);
      const BYTE r = BYTE(c >> 16), g = BYTE(c >> 8), b = BYTE(c);
      DWORD out;
      if (b == key.rgbtBlue && g == key.rgbtGreen && r == key.rgbtRed) {
        out = g_dwTransmit;
      } else {
        out = (Scale(r, m.nRedMax) << m.nRedShift) | (Scale(g, m.nGreenMax) << m.nGreenShift) |
              (Scale(b, m.nBlueMax) << m.nBlueShift);
        // With key 0xF81F, the pixel (255, 3, 255) also scales to 0xF81F because 3 * 63 / 255 is
        // 0; blue is full, so it becomes 0xF81E. Adding one there would carry out of the blue
        // bits.
        if (out == g_dwTransmit) out = Scale(b, m.nBlueMax) == unsigned(m.nBlueMax) ? out - 1 : out + 1;
      }
      px.Set(x, y, out & 0xFFFF);
    });
  } else if (fmt == softdev::FMT_R5G6B5 || fmt == softdev::FMT_X8R8G8B8) {
    // The system's bitmap copy.
    const softdev::Channels ch = softdev::ChannelsOf(fmt);
    // Counts the channel's bits from its maximum, 31 giving five, and keeps that many top bits of
    // the byte.
    auto cut = [](unsigned v, int max) {
      int bits = 0;
      while ((max >> bits) & 1) ++bits;
      return v >> (8 - bits);
    };
    each([&](int x, int y, size_t s) {
      const uint32_t c = bmp.Rgb(s);
      if (fmt == softdev::FMT_X8R8G8B8) {
        px.Set(x, y, c & 0xFFFFFF);
      } else {
        px.Set(x, y,
               (cut((c >> 16) & 255, ch.rMax) << ch.rShift) | (cut((c >> 8) & 255, ch.gMax) << ch.gShift) |
                   (cut(c & 255, ch.bMax) << ch.bShift));
      }
    });
  }
  sd->lpDD->lpDDS->Unlock();
  // The record takes the bitmap's size even when the copy was clipped to a smaller surface;
  // DDCreatePalMap allows for this when it limits its rows.
  sd->nWidth = bmp.width;
  sd->nHeight = bmp.height;
  sd->nMirrorX = mirrorX;
  sd->nMirrorY = mirrorY;
  if (file != sd->szFileName) {  // a reload passes the surface's own name
    std::strncpy(sd->szFileName, file, sizeof sd->szFileName - 1);
    sd->szFileName[sizeof sd->szFileName - 1] = '\0';
  }
  // Other depths need the map to recover indices; when none is wanted, the old one is freed so it
  // cannot describe the previous image.
  if (palMap && bpp != 8) return DDCreatePalMap(&sd->lpDD->lpPalMap, sd);
  delete[] sd->lpDD->lpPalMap;
  sd->lpDD->lpPalMap = nullptr;
  return TRUE;
}

// Replaces *map with one byte a pixel holding its palette index. The map belongs to the caller's
// pointer and must come from new[], or be null. If the lock fails the old map is kept.
BOOL DDCreatePalMap(BYTE** map, DDSURFACEDATA* sd) {
  if (!map || !sd) return FALSE;
  cPixelLock lock;
  int pitch = 0;
  if (!lock.Lock(sd, &pitch)) {
    OutOfMemory();
    return FALSE;
  }
  const bool keyed = lpDTCon && lock.m_lpSD->lpDT && lock.m_lpSD->lpDT->bColorKey;
  BYTE* const previousMap = *map;
  delete[] previousMap;
  // Map rows are as long as the surface pitch in pixels, not the image width: with a pitch of 128,
  // pixel (3, 2) is at 2 * 128 + 3 = 259. The map starts zeroed, so places not visited read as
  // index 0.
  const int height = std::max(sd->nHeight, 0), width = std::min(sd->nWidth, pitch);
  *map = new BYTE[size_t(height) * size_t(std::max(pitch, 1))]();
  const DDPIXELMASK& m = g_SurfaceMask;
  // Remembers the answer for each distinct pixel value, so the palette is searched once a colour
  // instead of once a pixel.
  std::unordered_map<DWORD, BYTE> seen;
  auto match = [&](DWORD p) -> BYTE {
    // A zero texel on a colour-keyed surface is transparent and must give index 0, even if another
    // entry happens to be black.
    if (lpDTCon && g_nBpp == 16 && keyed && p == 0) return 0;
    auto it = seen.find(p);
    if (it != seen.end()) return it->second;
    // A colour missing from the palette also gives 0, so 0 alone does not prove a match. Of
    // duplicate entries the lowest index wins.
    BYTE found = 0;
    for (int i = 0; i < 256; ++i) {
      const PALETTEENTRY& e = g_Palette[i];
      bool eq;
      if (g_nBpp == 16 && lpDTCon) {
        eq = ((p >> m.nRedShift) & m.nRedMax) * 255 / m.nRedMax == e.peRed &&
             ((p >> m.nGreenShift) & m.nGreenMax) * 255 / m.nGreenMax == e.peGreen &&
             ((p >> m.nBlueShift) & m.nBlueMax) * 255 / m.nBlueMax == e.peBlue;
      } else if (g_nBpp == 16) {
        eq = p == DDPalToRGB16(&e);
      } else {
        // The top byte is ignored, so alpha plays no part in the match.
        eq = ((p >> 16) & 255) == e.peRed && ((p >> 8) & 255) == e.peGreen && (p & 255) == e.peBlue;
      }
      if (eq) {
        found = BYTE(i);
        break;
      }
    }
    seen.emplace(p, found);
    return found;
  };
  if (g_nBpp == 16 || g_nBpp == 32) {
    const int bytes = g_nBpp / 8;
    // nHeight may come from a bitmap taller than the surface, so the real surface height bounds
    // the reads.
    const int rows = std::min(height, lock.m_lpSD->lpDT ? lock.m_lpSD->lpDT->SurfaceDesc.height
                                                        : lock.m_lpSD->lpDD->lpDDS->Pixels().Height());
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < width; ++x) {
        // Clearing p first matters at 16 bits, where only two of its four bytes are filled.
        DWORD p = 0;
        std::memcpy(&p, lock.m_lpBits + (size_t(y) * pitch + x) * bytes, size_t(bytes));
        (*map)[size_t(y) * pitch + x] = match(p);
      }
  }
  return TRUE;
}
