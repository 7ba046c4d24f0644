// The presenting end: frames written as PNG files on the headless backend,
// and shown in a real window (under the virtual display of the test run).
// This test creates the bare window itself, so it speaks to SDL directly.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "fixtures.h"
#include "platform/backend.h"
#include "platform/display.h"
#include "platform/image.h"
#include "support/hidden_windows.h"

using fx::GraphicsTest;

class Display : public GraphicsTest {};

TEST_F(Display, HeadlessFramesAreWrittenAsPngFilesWhenAsked) {
  const uint32_t px[8] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0, 0x123456, 0x808080, 0xFEDCBA};
  const int before = platform::PresentedFrameCount();
  ASSERT_TRUE(platform::PresentFrame(px, 4, 2));  // no folder: kept in memory only
  platform::SetFrameDumpFolder(dir_->path());
  ASSERT_TRUE(platform::PresentFrame(px, 4, 2));
  platform::SetFrameDumpFolder("");
  char name[32];
  std::snprintf(name, sizeof name, "/frame_%05d.png", before + 2);
  std::vector<uint32_t> back;
  int w = 0, h = 0;
  ASSERT_TRUE(platform::LoadPng(dir_->path() + name, back, w, h));
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(back, std::vector<uint32_t>(px, px + 8));
  std::snprintf(name, sizeof name, "/frame_%05d.png", before + 1);
  EXPECT_FALSE(std::filesystem::exists(dir_->path() + name));
}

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

// A real window: run with the Real* suites, one at a time after the rest.
class RealDisplay : public Display {
 protected:
  void SetUp() override {
    Display::SetUp();
    platform::SetHeadless(false);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 || std::string(SDL_GetCurrentVideoDriver()) == "dummy") {
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
      GTEST_SKIP() << "no display";
    }
  }
  void TearDown() override {
    platform::SetHeadless(true);
    Display::TearDown();
  }
};

TEST_F(RealDisplay, WindowShowsTheFrameScaledToItsSize) {
  // The software renderer: the virtual display's GL driver keeps caches
  // that the leak checker would report.
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_Window* window = SDL_CreateWindow("display test", 0, 0, 320, 240, SDL_WINDOW_SHOWN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  platform::AttachDisplayWindow(window);
  std::vector<uint32_t> px(160 * 120);
  for (int y = 0; y < 120; ++y)
    for (int x = 0; x < 160; ++x) px[size_t(y) * 160 + x] = x < 80 ? 0xFF0000u : 0x0000FFu;
  ASSERT_TRUE(platform::PresentFrame(px.data(), 160, 120));
  std::vector<uint32_t> shown;
  int w = 0, h = 0;
  ASSERT_TRUE(platform::ReadBackWindow(shown, w, h));
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 240);
  EXPECT_EQ(shown[size_t(120) * 320 + 10], 0xFF0000u);
  EXPECT_EQ(shown[size_t(120) * 320 + 158], 0xFF0000u);  // pixel 79 doubled
  EXPECT_EQ(shown[size_t(120) * 320 + 161], 0x0000FFu);
  EXPECT_EQ(shown[size_t(239) * 320 + 319], 0x0000FFu);
  platform::DetachDisplayWindow();
  SDL_DestroyWindow(window);
  // The video subsystem stays up: shutting it down unloads the display's
  // libraries, whose process-long caches would then be reported as leaks.
}

// The game's window is given its renderer when the display is attached,
// while it is still hidden: shown afterwards and presented into, it is
// never made anew (hidden and shown again), which would blink and take
// the keyboard focus away.
TEST_F(RealDisplay, AWindowShownAfterTheAttachIsNotShownAgainByItsFirstFrame) {
  SDL_Window* window = SDL_CreateWindow("display test", 0, 0, 320, 240, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  platform::AttachDisplayWindow(window);
  HiddenWindowCount hidden;
  SDL_ShowWindow(window);
  const std::vector<uint32_t> px(160 * 120, 0x336699u);
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_TRUE(platform::PresentFrame(px.data(), 160, 120));
    SDL_PumpEvents();
  }
  EXPECT_EQ(hidden.count(), 0);
  platform::DetachDisplayWindow();
  SDL_DestroyWindow(window);
}

// The software renderer cannot wait for the display: asked for v-sync,
// the library would sleep out a refresh of its own reckoning at every
// present, the pacing measurement at start-up among them. Whether v-sync
// is asked before the window is attached or after, the presents come at
// their own rate, nowhere near the refresh.
TEST_F(RealDisplay, SoftwarePresentsAreNotPacedAtTheRefreshWhenVSyncIsAsked) {
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_DisplayMode mode{};
  const double refresh = SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60.0;
  for (const bool askedFirst : {true, false}) {
    SCOPED_TRACE(askedFirst ? "v-sync asked before the attach" : "v-sync asked after the attach");
    platform::SetPresentVSync(false);
    SDL_Window* window = SDL_CreateWindow("display test", 0, 0, 320, 240, SDL_WINDOW_SHOWN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    if (askedFirst) platform::SetPresentVSync(true);
    platform::AttachDisplayWindow(window);
    if (!askedFirst) platform::SetPresentVSync(true);
    const std::vector<uint32_t> px(160 * 120, 0x336699u);
    ASSERT_TRUE(platform::PresentFrame(px.data(), 160, 120));
    const double rate = platform::MeasurePresentRate();
    EXPECT_GT(std::abs(rate - refresh), refresh * 0.1) << rate << " presents a second";
    platform::SetPresentVSync(false);
    platform::DetachDisplayWindow();
    SDL_DestroyWindow(window);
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
