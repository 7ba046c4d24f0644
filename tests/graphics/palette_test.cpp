/*
 * Checks how palette numbers, transparent colours and bitmap pixels turn into device values under
 * the modes of fx::kModes. Tests that need a picture write it with MakeBmp, start a mode, load the
 * file and compare globals, palette entries or surface pixels with values worked out by hand. The
 * renderers keep their state in globals such as g_Palette, g_dwTransmit, lpDDCon and lpDTCon, so
 * DDRelease stands between two starts in one test and TearDown covers the last. Refusals are
 * looked up in the debug log.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "fixtures.h"
#include "foundation/log.h"
#include "foundation/sjis_literal.h"

using fx::GraphicsTest;

class Palette : public GraphicsTest {};

TEST_F(Palette, PaletteNumbersBecomeDeviceColoursPerRenderer) {
  ASSERT_TRUE(fx::Start(fx::kModes[4]));
  g_Palette[0] = {1, 2, 3, 0};
  // Set once and read again after later starts: g_Palette keeps its entries across DDRelease and
  // DDInit, and the checks on entry 5 below depend on that.
  g_Palette[5] = {10, 20, 30, 0};
  EXPECT_EQ(PalNumToRGB(5), 0xFF0A141Eu);
  EXPECT_EQ(PalNumToRGB(0), 0u);  // the transparent texel, whatever entry 0 holds
  // 300 is past the last entry, 255: the result is 0 and the number goes to the log.
  EXPECT_EQ(PalNumToRGB(300), 0u);
  EXPECT_TRUE(fx::Contains(fx::ReadLines("RE_Veri.txt"), "PalNumToRGB(DWORD dwPalNum) Err dwPalNum = 300"));
  EXPECT_EQ(DDPalToRGB16(&g_Palette[5]), 0);
  DDRelease();

  ASSERT_TRUE(fx::Start(fx::kModes[3]));
  EXPECT_EQ(PalNumToRGB(5), 0xFF0A141Eu);  // still ARGB8888 at 16 bits
  DDRelease();

  ASSERT_TRUE(fx::Start(fx::kModes[1]));
  g_Palette[7] = {31, 63, 31, 0};
  // Masking 255 to five bits gives 31 and green 3 stays 3, so the word is 31 << 11 | 3 << 5 | 31 =
  // 0xF87F. Scaling would have turned green 3 into 0.
  g_Palette[8] = {255, 3, 255, 0};  // native values are masked, not scaled
  EXPECT_EQ(PalNumToRGB(7), 0xFFFFu);
  EXPECT_EQ(PalNumToRGB(8), 0xF87Fu);
  DDRelease();

  ASSERT_TRUE(fx::Start(fx::kModes[2]));
  EXPECT_EQ(PalNumToRGB(5), 0x0A141Eu);
  DDRelease();
  ASSERT_TRUE(fx::Start(fx::kModes[0]));
  // At 8 bits the device colour is the palette number itself.
  EXPECT_EQ(PalNumToRGB(5), 5u);
}

TEST_F(Palette, TransparentColourFromThreeBytesInEveryForm) {
  ASSERT_TRUE(fx::Start(fx::kModes[2]));
  DDSetTransmit(255, 0, 255);
  EXPECT_EQ(g_dwTransmit, 0x00FF00FFu);
  DDSetTransmit(255, 0, 0);
  EXPECT_EQ(g_dwTransmit, 0x00FF0000u);
  EXPECT_EQ(lpDDCon->rgbTransmit.rgbtRed, 255);
  DDRelease();

  ASSERT_TRUE(fx::Start(fx::kModes[1]));
  DDSetTransmit(255, 0, 255);
  EXPECT_EQ(g_dwTransmit, 0xF81Fu);
  DDSetTransmit(128, 128, 128);  // 128 * 31 / 255 = 15, 128 * 63 / 255 = 31
  EXPECT_EQ(g_dwTransmit, (15u << 11) | (31u << 5) | 15u);
  // 31727 is 15 * 2048 + 31 * 32 + 15, and the second triple is that word scaled back up: 15 * 255
  // / 31 = 123, 31 * 255 / 63 = 125.
  EXPECT_TRUE(fx::Contains(fx::ReadLines("RE_Veri.txt"), "Tr 31727 RGB32(128,128,128) -> RGB16(123,125,123)"));
  DDRelease();

  ASSERT_TRUE(fx::Start(fx::kModes[4]));
  // A leftover value, so that the 0 expected below shows that the call really writes g_dwTransmit.
  g_dwTransmit = 77;
  DDSetTransmit(255, 0, 255);
  EXPECT_EQ(lpDTCon->dwTransmitARGB, 0xFFFF00FFu);
  EXPECT_EQ(lpDTCon->dwTransmitTexel, 0u);
  EXPECT_EQ(g_dwTransmit, 0u);
  DDRelease();

  ASSERT_TRUE(fx::Start(fx::kModes[3]));
  DDSetTransmit(31, 0, 31);  // taken as native channel values
  // Alpha bit, red 31 and blue 31: 0x8000 | 31 << 10 | 31 = 0xFC1F. The ARGB form holds the same
  // channels unscaled, 31 being 0x1F.
  EXPECT_EQ(lpDTCon->wTransmitKey_16, 0xFC1Fu);
  EXPECT_EQ(lpDTCon->dwTransmitARGB, 0xFF1F001Fu);
}

TEST_F(Palette, SixteenBitCopyKeysTheTransparentColourAndNudgesCollisions) {
  ASSERT_TRUE(fx::Start(fx::kModes[1]));
  lpDDCon->rgbTransmitKey = RGBTRIPLE{255, 0, 255};  // blue, green, red
  g_dwTransmit = 0xF81F;
  fx::BmpPlan sp;
  sp.width = 4;
  sp.height = 1;
  sp.bitCount = 24;
  // The key itself; a near magenta whose green 3 * 63 / 255 truncates to 0 and so lands on the
  // key; a red of 8 that truncates to 0; and an ordinary colour for the second copy.
  const uint32_t px[4] = {0xFF00FF, 0xFF03FF, 0x08FF00, 0x804020};
  sp.pixel = [&](int x, int) { return px[x]; };
  fx::WriteFile("k.bmp", fx::MakeBmp(sp));
  DDSURFACEDATA s{};
  ASSERT_EQ(DDCreateSurfaceFromFile(&s, "k.bmp", 1, 16, 0, 0, nullptr, 0, 0, 0, 0), 0);
  softdev::PixelSurface& p = s.lpDD->lpDDS->Pixels();
  EXPECT_EQ(p.Get(0, 0), 0xF81Fu);  // the key
  // Counting up from blue 31 would carry into green, 0xF81F + 1 being 0xF820, so this collision
  // moves down.
  EXPECT_EQ(p.Get(1, 0), 0xF81Eu);  // lands on the key with blue at its maximum: one down
  EXPECT_EQ(p.Get(2, 0), (0u << 11) | (63u << 5) | 0u);
  EXPECT_EQ(p.Get(3, 0), (uint32_t(0x80 * 31 / 255) << 11) | (uint32_t(0x40 * 63 / 255) << 5) | (0x20 * 31 / 255));
  EXPECT_TRUE(s.lpDD->lpDDS->HasColorKey());
  EXPECT_EQ(s.lpDD->lpDDS->ColorKey(), 0xF81Fu);

  // The key is moved onto the fourth pixel and the same file copied again. Blue goes from 3 to 4,
  // which keeps an opaque pixel from being taken as transparent.
  g_dwTransmit = (15u << 11) | (15u << 5) | 3u;  // 0x804020 lands here; blue not at maximum: one up
  ASSERT_TRUE(CopyBitmap(&s, "k.bmp", 16, 0, 0, 0));
  EXPECT_EQ(p.Get(3, 0), g_dwTransmit + 1);
  DDReleaseSurface(&s);
}

TEST_F(Palette, EightBitCopyNeedsAnEightBitBitmapOfTheSurfaceSize) {
  ASSERT_TRUE(fx::Start(fx::kModes[0]));
  fx::BmpPlan sp;
  sp.width = 20;
  sp.height = 20;
  sp.bitCount = 8;
  sp.colors.assign(256, 0);
  sp.pixel = [](int x, int y) { return uint32_t(x + y); };
  fx::WriteFile("big.bmp", fx::MakeBmp(sp));
  // This bitmap has the surface's size, which leaves its depth as the one reason to refuse it.
  sp.width = sp.height = 16;
  sp.bitCount = 4;
  sp.colors.assign(16, 0);
  sp.pixel = [](int x, int) { return uint32_t(x & 15); };
  fx::WriteFile("four.bmp", fx::MakeBmp(sp));

  DDSURFACEDATA s{};
  ASSERT_TRUE(DDCreateSurface(&s, 16, 16, 0, 0, 0, nullptr, 0));
  // The 9 is a marker: neither bitmap is 9 throughout, so a copy would show in the final loop.
  // Both refusals still return true, and the log and the untouched pixels tell them apart from a
  // copy.
  ASSERT_EQ(s.lpDD->lpDDS->ColorFill(nullptr, 9), softdev::OK);
  EXPECT_TRUE(CopyBitmap(&s, "big.bmp", 8, 0, 0, 0));
  EXPECT_TRUE(fx::Contains(fx::ReadLines("RE_Veri.txt"), "CopyBitmap Err big.bmp Surface(16,16) Bmp(20,20)"));
  EXPECT_FALSE(s.lpDD->lpDDS->IsLocked());
  EXPECT_TRUE(CopyBitmap(&s, "four.bmp", 8, 0, 0, 0));
  EXPECT_TRUE(fx::Contains(fx::ReadLines("RE_Veri.txt"), "CopyBitmap Err four.bmp Bpp(4)"));
  softdev::PixelSurface& p = s.lpDD->lpDDS->Pixels();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(p.Get(x, y), 9u);
  DDReleaseSurface(&s);
}

TEST_F(Palette, MirrorStepsFlipEachCellInPlace) {
  fx::BmpPlan sp;
  sp.width = 96;
  sp.height = 2;
  sp.bitCount = 8;
  // A grey ramp: index n has the colour n * 0x010101, so the 32-bit half of the test can tell from
  // a colour which source pixel it came from.
  for (int i = 0; i < 256; ++i) sp.colors.push_back(uint32_t(i) * 0x010101);
  sp.pixel = [](int x, int y) { return uint32_t(x + y * 100); };
  fx::WriteFile("cells.bmp", fx::MakeBmp(sp));
  ASSERT_TRUE(fx::Start(fx::kModes[0]));
  DDSURFACEDATA s{};
  ASSERT_EQ(DDCreateSurfaceFromFile(&s, "cells.bmp", 0, 8, 0, 0, nullptr, 0, 32, 0, 0), 0);
  softdev::PixelSurface& p = s.lpDD->lpDDS->Pixels();
  // Each 32-pixel cell is reversed within itself: x = 0 shows 31, and x = 40 shows 32 + 31 - 8 =
  // 55.
  for (int x = 0; x < 96; ++x) ASSERT_EQ(p.Get(x, 0), uint32_t((x / 32) * 32 + 31 - x % 32)) << x;
  EXPECT_EQ(p.Get(0, 1), 131u);
  EXPECT_EQ(s.nMirrorX, 32);
  DDReleaseSurface(&s);
  DDRelease();

  ASSERT_TRUE(fx::Start(fx::kModes[2]));  // through the system copy at 32 bits, both axes
  ASSERT_EQ(DDCreateSurfaceFromFile(&s, "cells.bmp", 0, 32, 0, 0, nullptr, 0, 32, 2, 0), 0);
  softdev::PixelSurface& q = s.lpDD->lpDDS->Pixels();
  // With cells of 32 x 2 the top-left pixel comes from (31, 1), which is 31 + 100 = 131, and the
  // bottom-right one of the last cell from (64, 0), which is 64.
  EXPECT_EQ(q.Get(0, 0), 131u * 0x010101);
  EXPECT_EQ(q.Get(95, 1), 64u * 0x010101);
  DDReleaseSurface(&s);
}

TEST_F(Palette, PaletteBitmapReadsIntoEveryRenderersForm) {
  fx::WriteFile("pal.bmp", fx::MakePaletteBmp());
  PALETTEENTRY pal[256];

  ASSERT_TRUE(fx::Start(fx::kModes[0]));  // 8 bits: the colour table, flags by position
  ASSERT_TRUE(DDLoadPaletteFromFile(pal, "pal.bmp"));
  EXPECT_EQ(pal[3].peRed, (fx::PaletteColor(3) >> 16) & 255);
  EXPECT_EQ(pal[3].peFlags, PC_EXPLICIT);
  EXPECT_EQ(pal[100].peFlags, PC_RESERVED);
  PALETTEENTRY shown[256];
  g_lpDDPalette->GetEntries(0, 256, shown);
  // Loading at 8 bits also sets the palette object, flags included, without a SetEntries call by
  // the test.
  EXPECT_EQ(std::memcmp(shown, pal, sizeof pal), 0);
  DDRelease();

  ASSERT_TRUE(fx::Start(fx::kModes[1]));  // 16 bits: native values from the block
  // Fills the entries with a marker, so that the flags the 16-bit load leaves alone can be
  // recognised.
  std::memset(pal, 0xEE, sizeof pal);
  ASSERT_TRUE(DDLoadPaletteFromFile(pal, "pal.bmp"));
  for (int n : {1, 77, 255}) {
    const uint32_t c = fx::PaletteColor(n);
    // Entry 77 is 0x2187B2, so red 33 >> 3 = 4 and green 135 >> 2 = 33.
    EXPECT_EQ(pal[n].peRed, ((c >> 16) & 255) >> 3) << n;
    EXPECT_EQ(pal[n].peGreen, ((c >> 8) & 255) >> 2) << n;
    EXPECT_EQ(pal[n].peFlags, 0xEE) << n;  // left as it was
  }
  DDRelease();

  ASSERT_TRUE(fx::Start(fx::kModes[2]));
  ASSERT_TRUE(DDLoadPaletteFromFile(pal, "pal.bmp"));
  EXPECT_EQ(pal[77].peBlue, fx::PaletteColor(77) & 255);
  // The flags still held 0xEE from the 16-bit load, so 0 shows that this mode does write them.
  EXPECT_EQ(pal[77].peFlags, 0);
  DDRelease();

  // Scene renderer at 16 bits: the table first, then the block scaled back
  // up to 0-255, except where the block is transparent.
  ASSERT_TRUE(fx::Start(fx::kModes[3]));
  lpDTCon->rgbTransmitKey = RGBTRIPLE{0xFF, 0x00, 0xFF};  // entry 0's magenta loads transparent
  ASSERT_TRUE(DDLoadPaletteFromFile(pal, "pal.bmp"));
  // The transparent block texel would give red 0; 255 shows that entry 0 kept its colour-table
  // value.
  EXPECT_EQ(pal[0].peRed, 255);
  EXPECT_EQ(pal[0].peFlags, 0xFF);
  const uint32_t c = fx::PaletteColor(77);
  // Red 33 rounds to 4 in five bits and comes back as 4 * 255 / 31 = 32, so the trip through the
  // texture costs one step here.
  const unsigned r5 = (((c >> 16) & 255) * 31 + 127) / 255;
  EXPECT_EQ(pal[77].peRed, r5 * 255 / 31);
  DDRelease();

  ASSERT_TRUE(fx::Start(fx::kModes[4]));
  ASSERT_TRUE(DDLoadPaletteFromFile(pal, "pal.bmp"));
  EXPECT_EQ(pal[77].peRed, (c >> 16) & 255);
  EXPECT_EQ(pal[77].peFlags, 0xFF);  // the texel's alpha
  EXPECT_FALSE(DDLoadPaletteFromFile(pal, "missing.bmp"));
}

// Ten rows cannot hold the block that starts at row 8 and needs sixteen, and a 24-bit file has no
// colour table to fall back on. The load still reports success, so the marker 0x5A is what proves
// that nothing was written.
TEST_F(Palette, APaletteBitmapTooSmallForTheBlockKeepsTheEntries) {
  fx::BmpPlan sp;
  sp.width = 16;
  sp.height = 10;
  sp.bitCount = 24;
  sp.pixel = [](int, int) { return 0x123456u; };
  fx::WriteFile("small.bmp", fx::MakeBmp(sp));
  ASSERT_TRUE(fx::Start(fx::kModes[2]));
  PALETTEENTRY pal[256];
  std::memset(pal, 0x5A, sizeof pal);
  ASSERT_TRUE(DDLoadPaletteFromFile(pal, "small.bmp"));
  for (auto& e : pal) ASSERT_EQ(e.peRed, 0x5A);
}

TEST_F(Palette, TransparentColourFromTheBitmapsTopLeftPixel) {
  fx::WriteFile("pal.bmp", fx::MakePaletteBmp());
  fx::BmpPlan sp;
  sp.width = 2;
  sp.height = 2;
  sp.bitCount = 24;
  // Rows are stored from the bottom up, so the first pixel in the data is black; a reader that
  // took it for the top-left one would fail here.
  sp.pixel = [](int x, int y) { return x == 0 && y == 0 ? 0x10FF20u : 0u; };
  fx::WriteFile("tl.bmp", fx::MakeBmp(sp));

  ASSERT_TRUE(fx::Start(fx::kModes[2]));
  ASSERT_TRUE(DDSetTransmit("tl.bmp"));
  EXPECT_EQ(g_dwTransmit, 0x10FF20u);
  EXPECT_EQ(lpDDCon->rgbTransmit.rgbtGreen, 0xFF);
  EXPECT_FALSE(DDSetTransmit("none.bmp"));
  EXPECT_TRUE(fx::Contains(fx::ReadLines("RE_Veri.txt"), "none.bmp 作成失敗！"_sj));
  DDRelease();

  ASSERT_TRUE(fx::Start(fx::kModes[1]));
  ASSERT_TRUE(DDSetTransmit("tl.bmp"));
  // 16 * 31 / 255 truncates to 1 and 32 * 31 / 255 to 3. The scene renderer below rounds the same
  // channels to 2 and 4.
  EXPECT_EQ(g_dwTransmit, (1u << 11) | (63u << 5) | 3u);  // truncating scale
  DDRelease();

  ASSERT_TRUE(fx::Start(fx::kModes[4]));
  ASSERT_TRUE(DDSetTransmit("tl.bmp"));
  EXPECT_EQ(lpDTCon->dwTransmitARGB, 0xFF10FF20u);
  DDRelease();

  // Scene renderer, 16 bits: the first word, alpha bit included; an 8-bit
  // bitmap's colour-table entry 0 becomes the loading key; the forms are
  // then made from the word's five-bit channels.
  ASSERT_TRUE(fx::Start(fx::kModes[3]));
  // The order of these calls matters: each load uses the key left by the one before, so the same
  // file gives an opaque word first and 0 the second time.
  ASSERT_TRUE(DDSetTransmit("pal.bmp"));
  EXPECT_EQ(g_dwTransmit, 0xFC1Fu);  // opaque magenta: the key was still black
  EXPECT_EQ(lpDTCon->dwTransmitARGB, 0xFF1F001Fu);
  EXPECT_EQ(lpDTCon->rgbTransmitKey.rgbtRed, 0xFF);
  EXPECT_EQ(lpDTCon->rgbTransmitKey.rgbtGreen, 0x00);
  ASSERT_TRUE(DDSetTransmit("pal.bmp"));  // now the magenta key makes the top-left texel transparent
  EXPECT_EQ(g_dwTransmit, 0u);
  ASSERT_TRUE(DDSetTransmit("tl.bmp"));
  const WORD w = WORD(0x8000 | (2u << 10) | (31u << 5) | 4u);
  EXPECT_EQ(g_dwTransmit, w);
  EXPECT_EQ(lpDTCon->dwTransmitARGB, 0xFF021F04u);  // almost black
  EXPECT_TRUE(fx::Contains(fx::ReadLines("RE_Veri.txt"), "SetTrans(filename) lpDTCon->wTransmit_16 = (0)"));
}

TEST_F(Palette, PaletteMapNamesTheFirstMatchingEntry) {
  fx::BmpPlan sp;
  sp.width = 3;
  sp.height = 1;
  sp.bitCount = 24;
  const uint32_t px[3] = {0x102030, 0xFFFFFF, 0x445566};
  sp.pixel = [&](int x, int) { return px[x]; };
  fx::WriteFile("m.bmp", fx::MakeBmp(sp));
  for (int m : {2, 4}) {
    SCOPED_TRACE(fx::kModes[m].name);
    ASSERT_TRUE(fx::Start(fx::kModes[m]));
    // Entries 4 and 9 are equal on purpose, and the map must name the lower one.
    g_Palette[4] = {0x10, 0x20, 0x30, 0};
    g_Palette[9] = {0x10, 0x20, 0x30, 0};
    g_Palette[200] = {0xFF, 0xFF, 0xFF, 0};
    DDSURFACEDATA s{};
    ASSERT_EQ(DDCreateSurfaceFromFile(&s, "m.bmp", 0, 32, 0, 0, nullptr, 1, 0, 0, 0), 0);
    BYTE* map = m == 2 ? s.lpDD->lpPalMap : s.lpDT->lpPalMap;
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map[0], 4);
    EXPECT_EQ(map[1], 200);
    // 0 is also a valid entry number, so the map alone does not tell a missing colour from a match
    // with entry 0.
    EXPECT_EQ(map[2], 0);  // no entry matches
    DDReleaseSurface(&s);
    DDRelease();
  }
}

// A transparent colour that is not the same with red and blue exchanged:
// both 16-bit screens take it from the palette bitmap's first colour and
// key exactly it in a 24-bit picture, while the colour with red and blue
// exchanged is drawn like any other.
TEST_F(Palette, SixteenBitScreensKeyTheTransparentColourAndNotItsRedBlueMirror) {
  // Magenta reads the same with red and blue exchanged, so the tests that use it cannot notice a
  // swapped channel order; this key can.
  const uint32_t key = 0x2860D0, mirror = 0xD06028, green = 0x40A040;
  fx::BmpPlan pal;
  pal.width = 16;
  pal.height = 24;
  pal.bitCount = 8;
  for (int i = 0; i < 256; ++i) pal.colors.push_back(i == 0 ? key : fx::PaletteColor(i));
  pal.pixel = [](int x, int y) -> uint32_t { return y < 8 ? 0u : uint32_t((y - 8) * 16 + x); };
  fx::WriteFile("pal.bmp", fx::MakeBmp(pal));
  fx::BmpPlan sprite;
  sprite.width = 4;
  sprite.height = 1;
  sprite.bitCount = 24;
  const uint32_t px[4] = {key, mirror, green, key};
  sprite.pixel = [&](int x, int) { return px[x]; };
  fx::WriteFile("sprite.bmp", fx::MakeBmp(sprite));
  for (int m : {1, 3}) {
    SCOPED_TRACE(fx::kModes[m].name);
    ASSERT_TRUE(fx::Start(fx::kModes[m]));
    // Has to come before the sprite is loaded, because loading compares its pixels with the key.
    ASSERT_TRUE(DDSetTransmit("pal.bmp"));
    DDSURFACEDATA src{}, dst{};
    ASSERT_EQ(DDCreateSurfaceFromFile(&src, "sprite.bmp", 1, 16, 0, 0, nullptr, 0, 0, 0, 0), 0);
    ASSERT_TRUE(DDCreateSurface(&dst, 4, 1, 0, 1, 0, nullptr, 0));
    {
      cPixelLock lock;
      int pitch = 0;
      ASSERT_TRUE(lock.Lock(&dst, &pitch));
      for (int x = 0; x < 4; ++x) std::memcpy(lock.m_lpBits + x * 2, "\x10\xC2", 2);  // a grey
    }
    // The background is read back instead of written down, as the same 16-bit word is a different
    // colour in each pixel format.
    const uint32_t back = fx::ReadSurface(&dst)[0];
    DDBlt(&dst, 0, 0, 4, 1, &src, 0, 0, 1);
    const std::vector<uint32_t> out = fx::ReadSurface(&dst);
    // Allows 8 per channel, about one five-bit step: blue 0x28 = 40 truncates to 4 of 31 and reads
    // back as 32, exactly 8 away. The key and its mirror differ by 168 in red and blue, so they
    // cannot pass for each other.
    auto near = [](uint32_t a, uint32_t b) {
      for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > 8) return false;
      return true;
    };
    EXPECT_EQ(out[0], back) << std::hex << out[0];
    EXPECT_TRUE(near(out[1], mirror)) << std::hex << out[1];
    EXPECT_TRUE(near(out[2], green)) << std::hex << out[2];
    EXPECT_EQ(out[3], back) << std::hex << out[3];
    DDReleaseSurface(&src);
    DDReleaseSurface(&dst);
    DDRelease();
  }
}
