// The graphics layer's presenting end: the page flip of the back buffers
// through the palette object, and a frame of every screen mode as it is
// presented.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixtures.h"
#include "platform/display.h"

using fx::GraphicsTest;

class Display : public GraphicsTest {};

TEST_F(Display, PageFlipShowsTheBackBufferThroughThePaletteObject) {
  ASSERT_TRUE(fx::Start(fx::kModes[0]));
  PALETTEENTRY e[256] = {};
  e[9] = {200, 100, 50, PC_RESERVED};
  ASSERT_EQ(g_lpDDPalette->SetEntries(0, 256, e), softdev::OK);
  ASSERT_EQ(ddinternal::FillRectPage(&g_BackBuffer, 0, 0, 640, 480, 9), softdev::OK);
  ASSERT_EQ(g_PrimarySD.lpDD->lpDDS->Flip(), softdev::OK);
  std::vector<uint32_t> frame;
  int w = 0, h = 0;
  ASSERT_TRUE(platform::GetLastPresentedFrame(frame, w, h));
  EXPECT_EQ(frame[100], 0xC86432u);
  // A fade changes the entries, not the pixels: the next flip shows it.
  e[0] = {1, 2, 3, 0};
  g_lpDDPalette->SetEntries(0, 1, e);
  ASSERT_EQ(g_PrimarySD.lpDD->lpDDS->Flip(), softdev::OK);  // the old front (all palette 0 fill) comes back
  ASSERT_TRUE(platform::GetLastPresentedFrame(frame, w, h));
  EXPECT_EQ(frame[100], 0x010203u);
}

TEST_F(Display, FlipChainsOfOneAndTwoBackBuffers) {
  for (int mode : {1, 0, 2}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(DDInit(0, platform::WindowHandle{}, 640, 480, 32, 1, 0, mode, 60, 1, nullptr, nullptr, 0));
    softdev::PageSurface* front = g_PrimarySD.lpDD->lpDDS;
    EXPECT_EQ(front->BackBufferCount(), mode == 1 ? 1 : 2);
    // Frames 1, 2, 3 drawn into the back buffer: each flip shows the last.
    for (DWORD frame = 1; frame <= 3; ++frame) {
      ASSERT_EQ(ddinternal::FillRectPage(&g_BackBuffer, 0, 0, 640, 480, frame), softdev::OK);
      ASSERT_EQ(front->Flip(), softdev::OK);
      EXPECT_EQ(front->Pixels().Get(5, 5), frame);
    }
    // What the back buffer holds after a flip: the frame before (one back
    // buffer) or the one before that (two).
    EXPECT_EQ(g_BackBuffer.lpDD->lpDDS->Pixels().Get(5, 5), mode == 1 ? 2u : 1u);
    DDRelease();
  }
}

// One frame of blocks in the 256 palette colours, drawn through the lock
// into the back buffer and presented, in every mode.
TEST_F(Display, PresentedFramesOfEveryMode) {
  for (const fx::Mode& m : fx::kModes) {
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(fx::Start(m));
    for (int i = 0; i < 256; ++i) {
      const uint32_t c = fx::PaletteColor(i);
      g_Palette[i] = {BYTE(c >> 16), BYTE(c >> 8), BYTE(c), 0};
      if (m.bpp == 16 && !m.direct3D)  // native channel values on this screen
        g_Palette[i] = {BYTE((c >> 16 & 255) >> 3), BYTE((c >> 8 & 255) >> 2), BYTE((c & 255) >> 3), 0};
    }
    if (m.bpp == 8) g_lpDDPalette->SetEntries(0, 256, g_Palette);
    {
      cPixelLock lock;
      int pitch = 0;
      ASSERT_TRUE(lock.Lock(&g_BackBuffer, &pitch));
      const DDPIXELMASK& k = g_SurfaceMask;
      for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
          const int n = (x / 40 + (y / 30) * 16) & 255;
          BYTE* p = lock.m_lpBits + (size_t(y) * pitch + x) * lock.m_nBytes;
          DWORD v = m.direct3D ? PalNumToRGB(n) | 0xFF000000u : PalNumToRGB(n);
          if (m.bpp == 16 && m.direct3D) {  // ARGB to the texture format, truncating, then repacked
            const PALETTEENTRY& e = g_Palette[n];
            WORD w = WORD(1u << k.nAlphaShift | (e.peRed * 31 / 255) << k.nRedShift |
                          (e.peGreen * 31 / 255) << k.nGreenShift | (e.peBlue * 31 / 255) << k.nBlueShift);
            v = DDIsFullscreenBackBuffer(&g_BackBuffer) ? DDRepackToBackBuffer16(w) : w;
          }
          std::memcpy(p, &v, size_t(lock.m_nBytes));
        }
    }
    fx::ExpectPresentedFrameMatchesGolden(std::string("frame_") + m.name);
    DDRelease();
  }
}

// Every pixel value of the 16-bit formats, and every palette number, is
// shown as its colour; rows of an odd width take the vector loops and the
// pixels after them.
TEST_F(Display, EveryPixelValueIsShownAsItsColour) {
  PALETTEENTRY palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = {BYTE(i * 7), BYTE(255 - i), BYTE(i * 13), 0};
  for (softdev::Format f : {softdev::FMT_R5G6B5, softdev::FMT_A1R5G5B5, softdev::FMT_P8}) {
    SCOPED_TRACE(f);
    softdev::PixelSurface s(257, 256, f);
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 257; ++x) s.Set(x, y, uint32_t(y * 257 + x) & (f == softdev::FMT_P8 ? 0xFFu : 0xFFFFu));
    ASSERT_TRUE(softdev::ShowSurface(s, palette));
    std::vector<uint32_t> frame;
    int w = 0, h = 0;
    ASSERT_TRUE(platform::GetLastPresentedFrame(frame, w, h));
    ASSERT_EQ(w, 257);
    int wrong = 0;
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 257; ++x) {
        const uint32_t v = s.Get(x, y);
        const PALETTEENTRY& e = palette[v & 255];
        const uint32_t want = f == softdev::FMT_P8 ? uint32_t(e.peRed) << 16 | uint32_t(e.peGreen) << 8 | e.peBlue
                                                   : softdev::ToArgb(f, v) & 0xFFFFFF;
        if (frame[size_t(y) * 257 + x] != want && wrong++ == 0)
          ADD_FAILURE() << "value " << v << " shown as " << std::hex << frame[size_t(y) * 257 + x] << ", not " << want;
      }
    EXPECT_EQ(wrong, 0);
  }
}
