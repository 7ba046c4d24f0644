/*
 * Checks how the page renderer (lpDDCon) and the scene renderer (lpDTCon) start, present, show
 * message boxes and shut down. fx::Start takes a mode, and the tests then read the global
 * contexts, surfaces, pixel masks and palette that the start has filled in. Failures are provoked
 * by armed faults or by a depth the renderer does not have, and are checked in Report_Game.txt and
 * RE_Veri.txt. DDRelease comes between two starts, even when the first was refused.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "fixtures.h"
#include "foundation/log.h"
#include "foundation/msgbox.h"
#include "foundation/sjis_literal.h"
#include "platform/display.h"
#include "platform/display_testing.h"
#include "platform/msgbox.h"
#include "support/test_support.h"

using fx::GraphicsTest;

namespace {
// Expects the shifts for red, green, blue and alpha, then the maxima in the same order; {11, 5, 0,
// 0, 31, 63, 31, 0} is 5-6-5 without alpha. Only as many values as the list holds are compared, so
// a short list checks less and one over eight would read past got.
bool MaskIs(const DDPIXELMASK& m, std::initializer_list<int> v) {
  const int got[8] = {m.nRedShift, m.nGreenShift, m.nBlueShift, m.nAlphaShift,
                      m.nRedMax,   m.nGreenMax,   m.nBlueMax,   m.nAlphaMax};
  return std::equal(v.begin(), v.end(), got);
}
}  // namespace

class StartUp : public GraphicsTest {};

TEST_F(StartUp, EveryModeStartsWithOneContextAndItsFormats) {
  // The lists do not own their numbers. The arrays behind them live as long as rows, so a Row
  // copied out to something longer-lived would dangle.
  struct Row {
    fx::Mode mode;
    std::initializer_list<int> surfaceMask, backMask;
  };
  // In full screen the 16-bit scene mode has two layouts, 1-5-5-5 for surfaces and 5-6-5 for the
  // back buffer, while in a window both are 1-5-5-5. All zeros means that the start sets no mask.
  const Row rows[] = {
      {fx::kModes[0], {0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {fx::kModes[1], {11, 5, 0, 0, 31, 63, 31, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {fx::kModes[2], {16, 8, 0, 0, 255, 255, 255, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {fx::kModes[3], {10, 5, 0, 15, 31, 31, 31, 1}, {11, 5, 0, 16, 31, 63, 31, 0}},
      {fx::kModes[4], {16, 8, 0, 24, 255, 255, 255, 255}, {0, 0, 0, 0, 0, 0, 0, 0}},
      {{"d3d16w", 1, 16, 1}, {10, 5, 0, 15, 31, 31, 31, 1}, {10, 5, 0, 15, 31, 31, 31, 1}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.mode.name);
    // Cleared before each start; otherwise a row of zeros would be compared with masks left by the
    // row before.
    g_SurfaceMask = g_BackBufferMask = DDPIXELMASK{};
    ASSERT_TRUE(fx::Start(r.mode));
    EXPECT_EQ(g_bDDInit, 1);
    EXPECT_EQ(g_nBytesPerPixel, r.mode.bpp / 8);
    EXPECT_TRUE(MaskIs(g_SurfaceMask, r.surfaceMask));
    EXPECT_TRUE(MaskIs(g_BackBufferMask, r.backMask));
    if (r.mode.direct3D) {
      ASSERT_NE(lpDTCon, nullptr);
      EXPECT_EQ(lpDDCon, nullptr);
      EXPECT_STREQ(g_BackBuffer.szName, "BackBuffer");
      // Texture indices follow the order back buffer 0, virtual back buffer 1, work surface 2,
      // which accounts for the count of 3.
      EXPECT_EQ(g_BackBuffer.lpDT->nTexIndex, 0);
      EXPECT_EQ(g_BackBuffer.lpDT->bRenderTarget, 1);
      EXPECT_STREQ(g_VirBackBuffer.szName, "VirBackBuffer");
      EXPECT_STREQ(g_WorkSD.szName, "WorkSD");
      EXPECT_EQ(g_VirBackBuffer.lpDT->nTexIndex, 1);
      EXPECT_EQ(g_WorkSD.lpDT->nTexIndex, 2);
      EXPECT_EQ(lpDTCon->nTextureCount, 3);
      EXPECT_EQ(g_WorkSD.nWidth, 640);
      EXPECT_EQ(g_WorkSD.nHeight, 480);
      EXPECT_EQ(g_VirBackBuffer.lpDT->bRenderTarget, 1);
      EXPECT_NE(g_VirBackBuffer.lpDT->lpSystemSurface, nullptr);
      EXPECT_EQ(lpDTCon->dwDiffuse, 0xFFFFFFFFu);
      EXPECT_EQ(lpDTCon->nColorOp, 4);
      EXPECT_EQ(lpDTCon->nAlphaOp, 2);
      EXPECT_EQ(lpDTCon->lpCurrentRT, &g_VirBackBuffer);
      EXPECT_EQ(lpDevice->GetRenderState(softdev::RS_ALPHABLENDENABLE), 1u);
      EXPECT_EQ(lpDevice->GetSamplerState(1, softdev::SAMP_MAGFILTER), 1u);
      EXPECT_EQ(g_D3DSurfaceList.size(), 2u);
    } else {
      EXPECT_EQ(lpDTCon, nullptr);
      ASSERT_NE(lpDDCon, nullptr);
      ASSERT_NE(g_PrimarySD.lpDD, nullptr);
      ASSERT_NE(g_BackBuffer.lpDD, nullptr);
      EXPECT_EQ(g_ScreenCopySD.nMemoryType, 1);
      EXPECT_EQ(g_BackBuffer.nWidth, 640);
      const int frames = platform::PresentedFrameCount();
      // Presenting here succeeds without adding a frame, so callers need not ask which renderer is
      // running.
      EXPECT_EQ(DDPresent(60, 0, 0), TRUE);  // nothing to do under this renderer
      EXPECT_EQ(platform::PresentedFrameCount(), frames);
    }
    DDRelease();
    EXPECT_EQ(lpDTCon, nullptr);
    EXPECT_EQ(lpDDCon, nullptr);
    EXPECT_EQ(g_bDDInit, 0);
    EXPECT_TRUE(platform::TakeShownBoxes().empty()) << "nothing left unreleased";
  }
}

TEST_F(StartUp, PageRendererPalettesFullScreenAndWindowed) {
  ASSERT_TRUE(fx::Start(fx::kModes[0]));
  PALETTEENTRY e[256];
  ASSERT_EQ(g_lpDDPalette->GetEntries(0, 256, e), softdev::OK);
  EXPECT_EQ(e[0].peBlue, 255);
  EXPECT_EQ(e[7].peRed, 7);
  EXPECT_EQ(e[7].peGreen, 7);
  EXPECT_EQ(e[7].peBlue, 0);
  EXPECT_EQ(e[7].peFlags, PC_RESERVED);
  EXPECT_EQ(g_PrimarySD.lpDD->lpDDS->Palette(), g_lpDDPalette);
  DDRelease();

  // In a window the first and last ten entries are PC_EXPLICIT. Such an entry holds a hardware
  // palette index in its low word, with peGreen as the high byte, so green must be 0 to keep the
  // index below 256. The loop tests the edges of both ranges, and entry 10 is the first free one.
  ASSERT_TRUE(fx::Start({"dd8w", 0, 8, 1}));
  ASSERT_EQ(g_lpDDPalette->GetEntries(0, 256, e), softdev::OK);
  for (int i : {0, 9, 246, 255}) {
    EXPECT_EQ(e[i].peFlags, PC_EXPLICIT) << i;
    EXPECT_EQ(e[i].peGreen, 0) << i;
  }
  EXPECT_EQ(e[10].peFlags, PC_RESERVED);
  EXPECT_EQ(e[10].peGreen, 10);
}

// The scene renderer has formats for 16 and 32 bits only: another depth is
// refused without a line in either log, where a depth it has is started
// and its device told.
TEST_F(StartUp, SceneRendererRefusesOtherDepthsSilently) {
  EXPECT_FALSE(fx::Start({"d3d24", 1, 24, 0}));
  EXPECT_TRUE(fx::ReadLines("Report_Game.txt").empty());
  EXPECT_TRUE(fx::ReadLines("RE_Veri.txt").empty());
  DDRelease();
  ASSERT_TRUE(fx::Start(fx::kModes[4]));
  EXPECT_TRUE(fx::Contains(fx::ReadLines("Report_Game.txt"), "Device HAL-HARD"));
}

// The v-sync a window asks for is kept only on a desktop that refreshes at
// 60 Hz or can be switched to it; the choice is the renderer's state and
// its presentation interval (a headless run tells nothing of the desktop).
TEST_F(StartUp, WindowedVSyncOnADesktopStuckAt75HzFallsBackToTheFrameLimiter) {
  // The immediate interval has just bit 31 set, which the cast turns into a negative int.
  constexpr int kImmediate = int(0x80000000u), kEveryRefresh = 0;
  // The fields are depth, refresh rate and whether the rate may be switched. They must be set
  // before the start, which reads them and may change the rate.
  platform::testing::SetDesktopMode({32, 75, false});
  ASSERT_TRUE(fx::Start({"d3d32w", 1, 32, 1}));
  EXPECT_EQ(platform::GetDesktopMode().refreshRate, 75);
  EXPECT_EQ(g_bVSync.load(), 0);
  EXPECT_EQ(lpDTCon->d3dpp.presentationInterval, kImmediate);
  DDRelease();

  // A desktop that may switch is switched to 60 and keeps vertical sync.
  platform::testing::SetDesktopMode({32, 75, true});
  ASSERT_TRUE(fx::Start({"d3d32w", 1, 32, 1}));
  EXPECT_EQ(platform::GetDesktopMode().refreshRate, 60);
  EXPECT_EQ(g_bVSync.load(), 1);
  EXPECT_EQ(lpDTCon->d3dpp.presentationInterval, kEveryRefresh);
}

TEST_F(StartUp, DeviceCreationFailureFallsBackToThePageRenderer) {
  // One failure uses up the first attempt, and the second succeeds as HAL-SOFT; without a fault
  // the log says HAL-HARD. With the counter at 2 below, both attempts fail and the start is
  // refused.
  softdev::GetFaults().createDevice = 1;
  ASSERT_TRUE(fx::Start(fx::kModes[4]));
  EXPECT_TRUE(fx::Contains(fx::ReadLines("Report_Game.txt"), "Device HAL-SOFT"));
  DDRelease();

  softdev::GetFaults().createDevice = 2;
  EXPECT_FALSE(fx::Start(fx::kModes[4]));
  EXPECT_TRUE(fx::Contains(fx::ReadLines("RE_Veri.txt"), "CreateDevice Err"));
  DDRelease();
  EXPECT_EQ(lpDTCon, nullptr);
  // The page renderer comes from this separate call, made after the refused start has been
  // released.
  ASSERT_TRUE(fx::Start(fx::kModes[0]));
  EXPECT_EQ(lpDTCon, nullptr);
  EXPECT_NE(lpDDCon, nullptr);
}

TEST_F(StartUp, PageStartFailuresAreNamedAndRefused) {
  softdev::GetFaults().directDrawCreate = 1;
  EXPECT_FALSE(fx::Start(fx::kModes[2]));
  EXPECT_TRUE(fx::Contains(fx::ReadLines("RE_Veri.txt"), "CREATEEX_ERR"));
  DDRelease();
  // The creation fault is used up by now, so this start gets further and fails at setting the
  // 24-bit display mode instead.
  EXPECT_FALSE(fx::Start({"dd24", 0, 24, 0}));
  EXPECT_TRUE(fx::Contains(fx::ReadLines("RE_Veri.txt"), "SETDISPLAYMODE_ERR"));
}

TEST_F(StartUp, PresentShowsTheBackBufferAndReportsALostDevice) {
  for (int m : {3, 4}) {
    SCOPED_TRACE(fx::kModes[m].name);
    ASSERT_TRUE(fx::Start(fx::kModes[m]));
    // Clear acts on the current render target, so the back buffer has to be selected first for the
    // colours to reach the screen.
    ASSERT_TRUE(DDSetRenderTarget(0, &g_BackBuffer));
    softdev::Rect r{10, 20, 30, 40};
    lpDevice->Clear(nullptr, 0xFF000000);
    // Green 0x80 is 128, which six bits keep as 32 of 63; scaled back to 255 that is 130, or 0x82.
    // Red 0xFF and blue 0 come through unchanged.
    lpDevice->Clear(&r, 0xFFFF8000);
    const int frames = platform::PresentedFrameCount();
    EXPECT_EQ(DDPresent(60, 0, 0), TRUE);
    EXPECT_EQ(platform::PresentedFrameCount(), frames + 1);
    std::vector<uint32_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(platform::GetLastPresentedFrame(px, w, h));
    ASSERT_EQ(w, 640);
    // The 16-bit back buffer holds the colour with six bits of green.
    EXPECT_EQ(px[size_t(20) * 640 + 10], m == 3 ? 0xFF8200u : 0xFF8000u);
    // The rectangle's right and bottom edges are exclusive: (29, 39) is the last coloured pixel
    // and (29, 40) is black again.
    EXPECT_EQ(px[size_t(39) * 640 + 29], m == 3 ? 0xFF8200u : 0xFF8000u);
    EXPECT_EQ(px[size_t(40) * 640 + 29], 0u);

    // This fault is a flag, not a counter, so it stays until cleared; it is cleared here before
    // the release. The FALSE from DDPresent is how a caller learns of the loss.
    softdev::GetFaults().deviceLost = true;
    EXPECT_EQ(DDPresent(60, 0, 0), FALSE);
    softdev::GetFaults().deviceLost = false;
    DDRelease();
  }
}

TEST_F(StartUp, VirtualBackBufferIsFlushedOpaqueOnPresentAndWhenSwitchedOff) {
  ASSERT_TRUE(fx::Start(fx::kModes[4]));
  DDSetVirBackBuffer(TRUE);
  // With the virtual buffer on, lpCurrentRT names g_BackBuffer, and with it off g_VirBackBuffer.
  // Callers get the surface to draw to from DDRedirectBackBuffer, which replaces their pointer in
  // place.
  EXPECT_EQ(lpDTCon->lpCurrentRT, &g_BackBuffer);
  DDSURFACEDATA* target = &g_BackBuffer;
  EXPECT_TRUE(DDRedirectBackBuffer(&target));
  EXPECT_EQ(target, &g_VirBackBuffer);
  {
    // The scope has to close before DDPresent, since unlocking is what writes the pixel to the
    // surface that gets flushed.
    cPixelLock lock;  // the lock of the back buffer reaches the virtual one
    int pitch = 0;
    ASSERT_TRUE(lock.Lock(&g_BackBuffer, &pitch));
    EXPECT_EQ(lock.m_lpSD, &g_VirBackBuffer);
    const uint32_t half = 0x80123456;  // alpha is dropped by the opaque flush
    std::memcpy(lock.m_lpBits + (5 * size_t(pitch) + 7) * 4, &half, 4);
  }
  EXPECT_EQ(DDPresent(60, 0, 0), TRUE);
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  ASSERT_TRUE(platform::GetLastPresentedFrame(px, w, h));
  EXPECT_EQ(px[5 * 640 + 7], 0x123456u);
  // The half-transparent 0x80123456 arrives with its colour unblended and its alpha forced to
  // 0xFF.
  EXPECT_EQ(g_BackBuffer.lpDT->lpSurface->Pixels().Get(7, 5), 0xFF123456u);
  EXPECT_EQ(lpDTCon->nAlphaOp, 2);  // reset after the flush
  EXPECT_EQ(lpDTCon->bFlushing, 0);
  DDSetVirBackBuffer(FALSE);
  EXPECT_EQ(lpDTCon->lpCurrentRT, &g_VirBackBuffer);
}

TEST_F(StartUp, MessageBoxesInAWindowAndInFullScreen) {
  ASSERT_TRUE(fx::Start({"d3d32w", 1, 32, 1}));
  EXPECT_EQ(DDMesBox("text", "cap", platform::MB_OK), 1);
  auto shown = platform::TakeShownBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "text");
  DDRelease();

  ASSERT_TRUE(fx::Start(fx::kModes[4]));
  // MesBox is called here rather than DDMesBox, and the result is the same: 1 for OK and one box
  // shown.
  EXPECT_EQ(MesBox("full", "c", platform::MB_OK), 1);  // the game's boxes go through the renderer
  EXPECT_EQ(platform::TakeShownBoxes().size(), 1u);
  EXPECT_LT(platform::ShowCursorCount(false), 0);
  // Balances the call with false above, which was made to read the count.
  platform::ShowCursorCount(true);
  // If the device refuses dialog box mode, no box appears, the result is 0 instead of a button,
  // and the text and caption go to the log.
  softdev::GetFaults().setDialogBoxMode = 1;
  EXPECT_EQ(DDMesBox("lost", "c", platform::MB_OK), 0);
  EXPECT_TRUE(platform::TakeShownBoxes().empty());
  EXPECT_TRUE(fx::Contains(fx::ReadLines("RE_Veri.txt"), "DDMesBox 失敗! lost, c"_sj));
}

TEST_F(StartUp, ReleasingWithASurfaceStillAliveReportsTheLeak) {
  ASSERT_TRUE(fx::Start(fx::kModes[2]));
  DDSURFACEDATA leaked{};
  ASSERT_TRUE(DDCreateSurface(&leaked, 8, 8, 0, 0, 0, nullptr, 0));
  // The surface is left alive on purpose. The release still finishes and reports the leak in a
  // single box.
  DDRelease();
  auto shown = platform::TakeShownBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "解放漏れがあります"_sj);
  EXPECT_EQ(shown[0].caption, "DirectDraw");
  DDReleaseSurface(&leaked);  // still safe after the device is gone
  EXPECT_EQ(leaked.lpDD, nullptr);
}
