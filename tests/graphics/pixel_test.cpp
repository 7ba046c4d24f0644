/*
 * Exercises direct CPU access to surface pixels: locks through cPixelLock, the transparency test,
 * the 16-bit repack, ddinternal::BltCpu and blend table loading. Tests start a renderer, make
 * small surfaces, write or copy pixels and read them back from the software device's own pixel
 * store. Faults are armed through softdev::GetFaults() just before the call that should hit them,
 * and the results show in return values, RE_Veri.txt and the message boxes. Where a test starts
 * several renderers, DDRelease comes between the starts.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "fixtures.h"
#include "foundation/log.h"
#include "foundation/sjis_literal.h"
#include "platform/msgbox.h"

using fx::GraphicsTest;

class PixelAccess : public GraphicsTest {};

namespace {
// The pitch counts pixels, not bytes, so the whole offset is scaled by m_nBytes: with pitch 7 at
// 32 bits, pixel (6, 2) is at (2 * 7 + 6) * 4 = 80. Copying the first m_nBytes of v takes its low
// bytes on a little-endian machine. Nothing checks the bounds.
void PutPixel(cPixelLock& l, int pitch, int x, int y, uint32_t v) {
  std::memcpy(l.m_lpBits + (size_t(y) * pitch + x) * l.m_nBytes, &v, size_t(l.m_nBytes));
}
}  // namespace

TEST_F(PixelAccess, LockReachesTheSurfacesPixelsUnderEveryModeAndDepth) {
  for (const fx::Mode& m : fx::kModes) {
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(fx::Start(m));
    DDSURFACEDATA s{};
    ASSERT_TRUE(DDCreateSurface(&s, 7, 3, 0, 1, 1, nullptr, 0));
    cPixelLock lock;
    // Before a lock the object reports 32 bits and 4 bytes; Lock replaces both with the depth of
    // the running mode.
    EXPECT_EQ(lock.m_nBpp, 32);
    EXPECT_EQ(lock.m_nBytes, 4);
    int pitch = 0;
    ASSERT_TRUE(lock.Lock(&s, &pitch));
    EXPECT_EQ(lock.m_nBpp, m.bpp);
    EXPECT_EQ(lock.m_nBytes, m.bpp / 8);
    EXPECT_GE(pitch, 7);
    PutPixel(lock, pitch, 6, 2, 0x5A);
    lock.Unlock();
    EXPECT_EQ(lock.m_lpBits, nullptr);
    // The surface struct starts zeroed, so a non-null lpDT tells that the scene renderer made it;
    // otherwise the pixels hang on lpDD.
    const softdev::PixelSurface& px = s.lpDT ? s.lpDT->lpSurface->Pixels() : s.lpDD->lpDDS->Pixels();
    EXPECT_EQ(px.Get(6, 2) & 0xFF, 0x5Au);
    DDReleaseSurface(&s);
    DDRelease();
  }
}

TEST_F(PixelAccess, RenderTargetsAreLockedThroughTheirSystemTwin) {
  ASSERT_TRUE(fx::Start(fx::kModes[4]));
  DDSURFACEDATA rt{};
  ASSERT_TRUE(DDCreateSurface(&rt, 4, 4, 0, 0, 0, nullptr, 0));
  {
    // The scope matters: the destructor unlocks and writes the system copy back to the card, which
    // the check after the brace relies on.
    cPixelLock lock;
    int pitch = 0;
    ASSERT_TRUE(lock.Lock(&rt, &pitch));
    EXPECT_EQ(lock.m_lpBits, rt.lpDT->lpSystemSurface->Pixels().Bits());
    PutPixel(lock, pitch, 1, 1, 0xFF00FF00u);
    EXPECT_NE(rt.lpDT->lpSurface->Pixels().Get(1, 1), 0xFF00FF00u);  // not on the card until unlocked
  }
  EXPECT_EQ(rt.lpDT->lpSurface->Pixels().Get(1, 1), 0xFF00FF00u);

  // An alias locks what it stands for.
  DDSURFACEDATA alias{};
  // Passing &rt makes the new surface an alias, and Lock then records rt itself in m_lpSD. The
  // alias is released before the surface it stands for.
  ASSERT_TRUE(DDCreateSurface(&alias, 4, 4, 0, 0, 0, &rt, 0));
  cPixelLock lock;
  int pitch = 0;
  ASSERT_TRUE(lock.Lock(&alias, &pitch));
  EXPECT_EQ(lock.m_lpSD, &rt);
  lock.Unlock();
  DDReleaseSurface(&alias);
  DDReleaseSurface(&rt);
}

TEST_F(PixelAccess, LockAndWriteBackFailuresAreReportedAndUnlockWhatWasLocked) {
  ASSERT_TRUE(fx::Start(fx::kModes[4]));
  DDSURFACEDATA rt{}, tex{};
  ASSERT_TRUE(DDCreateSurface(&rt, 4, 4, 0, 0, 0, nullptr, 0));
  ASSERT_TRUE(DDCreateSurface(&tex, 4, 4, 0, 0, 1, nullptr, 0));
  int pitch = 0;
  {
    cPixelLock lock;
    // Locking a render target first reads it back into its system surface, so this fault stops the
    // lock before there are pixels to hand out.
    softdev::GetFaults().getRenderTargetData = 1;
    EXPECT_FALSE(lock.Lock(&rt, &pitch));
    EXPECT_TRUE(
        fx::Contains(fx::ReadLines("RE_Veri.txt"),
                     "FAILED( lpDevice->GetRenderTargetData(lpSD->lpDT->lpSurface,lpSD->lpDT->lpSystemSurface) )"));
    softdev::GetFaults().lock = 1;
    EXPECT_FALSE(lock.Lock(&tex, &pitch));
    auto boxes = platform::TakeShownBoxes();  // shown while the debug log is on
    // Two locks have failed but one box is shown: the failed read-back above reached only the log.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "FAILED( lpSD->lpDT->lpSurface->LockRect(&(lock), NULL, 0) )");
  }
  {
    // Destination locked, source fails: leaving the scope unlocks the first.
    cPixelLock dst, src;
    ASSERT_TRUE(dst.Lock(&rt, &pitch));
    softdev::GetFaults().lock = 1;
    EXPECT_FALSE(src.Lock(&tex, &pitch));
  }
  EXPECT_FALSE(rt.lpDT->lpSystemSurface->IsLocked());
  {
    cPixelLock lock;
    ASSERT_TRUE(lock.Lock(&tex, &pitch));
    // Armed after the lock succeeds, so the destructor's unlock meets it. A destructor returns
    // nothing, which leaves the log as the place to see the failure.
    softdev::GetFaults().unlock = 1;
  }
  EXPECT_TRUE(fx::Contains(fx::ReadLines("RE_Veri.txt"), "D3D_OK != m_lpSD->lpDT->lpSurface->UnlockRect();"));
  DDSURFACEDESC2 desc{};
  // A known non-null start value makes an untouched pointer distinguishable from one that was set
  // to null.
  BYTE* bits = reinterpret_cast<BYTE*>(&desc);
  EXPECT_EQ(DDLock(&tex, &desc, &bits, 32), TRUE);
  EXPECT_EQ(bits, reinterpret_cast<BYTE*>(&desc));  // untouched under this renderer
  EXPECT_TRUE(fx::Contains(fx::ReadLines("RE_Veri.txt"), "D3DではDDLockは未対応"_sj));
  DDReleaseSurface(&tex);
  DDReleaseSurface(&rt);
  DDRelease();

  ASSERT_TRUE(fx::Start(fx::kModes[2]));
  ASSERT_TRUE(DDCreateSurface(&tex, 4, 4, 0, 0, 0, nullptr, 0));
  cPixelLock lock;
  softdev::GetFaults().lock = 1;
  EXPECT_FALSE(lock.Lock(&tex, &pitch));
  // The fault counter of 1 was used up by the failed call, and the same lock object can be used
  // again after a failure.
  EXPECT_TRUE(lock.Lock(&tex, &pitch));
  lock.Unlock();
  EXPECT_FALSE(tex.lpDD->lpDDS->IsLocked());
  DDReleaseSurface(&tex);
}

TEST_F(PixelAccess, TransparentSourcePixelsPerRendererAndDepth) {
  // Modes 0 to 2 compare the whole pixel with g_dwTransmit. Modes 3 and 4 look at alpha instead:
  // 0x7FFF lacks the top bit and is transparent although the key is 0, and 0x01000000 counts as
  // opaque with an alpha of just 1.
  const struct {
    int mode;
    DWORD transmit, pixel;
    BOOL transparent;
  } rows[] = {
      {0, 3, 3, TRUE},
      {0, 3, 4, FALSE},
      {1, 0xF81F, 0xF81F, TRUE},
      {1, 0xF81F, 0xF81E, FALSE},
      {2, 0xFF00FF, 0xFF00FF, TRUE},
      {2, 0xFF00FF, 0xFE00FF, FALSE},
      {3, 0, 0x7FFF, TRUE},
      {3, 0, 0x8000, FALSE},
      {4, 0, 0x00FFFFFF, TRUE},
      {4, 0, 0x01000000, FALSE},
  };
  for (auto r : rows) {
    SCOPED_TRACE(fx::kModes[r.mode].name);
    ASSERT_TRUE(fx::Start(fx::kModes[r.mode]));
    g_dwTransmit = r.transmit;
    EXPECT_EQ(DDIsTransparentPixel(r.pixel), r.transparent) << std::hex << r.pixel;
    DDRelease();
  }
}

TEST_F(PixelAccess, SixteenBitCopiesIntoTheFullScreenBackBufferAreRepacked) {
  ASSERT_TRUE(fx::Start(fx::kModes[3]));
  EXPECT_TRUE(DDIsFullscreenBackBuffer(&g_BackBuffer));
  EXPECT_FALSE(DDIsFullscreenBackBuffer(&g_VirBackBuffer));
  // Alpha 1, red 21, green 17, blue 9 in 1-5-5-5 form is 0xD629. The back buffer is 5-6-5, so
  // alpha is dropped, red moves up one bit and green doubles to 34, giving 0xAC49.
  const WORD a1 = WORD(0x8000 | (21 << 10) | (17 << 5) | 9);
  EXPECT_EQ(DDRepackToBackBuffer16(a1), WORD((21 << 11) | (34 << 5) | 9));

  DDSURFACEDATA src{};
  ASSERT_TRUE(DDCreateSurface(&src, 4, 2, 1, 0, 1, nullptr, 0));
  src.lpDT->lpSurface->Pixels().Set(0, 0, a1);
  src.lpDT->lpSurface->Pixels().Set(1, 0, 0x7FFF);  // no alpha bit: transparent
  ddinternal::BltCpu(&g_BackBuffer, 10, 10, 4, 2, &src, 0, 0, 4, 2, 1);
  const auto& bb = g_BackBuffer.lpDT->lpSurface->Pixels();
  EXPECT_EQ(bb.Get(10, 10), (21u << 11) | (34u << 5) | 9u);
  EXPECT_EQ(bb.Get(11, 10), 0u);  // skipped with flag 1

  // While the virtual back buffer stands in, the texture format is kept.
  DDSetVirBackBuffer(TRUE);
  // The last argument is 0 here, so the pixel without alpha is copied too. The call still names
  // g_BackBuffer, but the pixels land in g_VirBackBuffer.
  ddinternal::BltCpu(&g_BackBuffer, 0, 0, 4, 2, &src, 0, 0, 4, 2, 0);
  EXPECT_EQ(g_VirBackBuffer.lpDT->lpSurface->Pixels().Get(0, 0), a1);
  EXPECT_EQ(g_VirBackBuffer.lpDT->lpSurface->Pixels().Get(1, 0), 0x7FFFu);
  DDSetVirBackBuffer(FALSE);
  DDReleaseSurface(&src);
  DDRelease();

  // In a window the 16-bit back buffer has the same 1-5-5-5 layout as textures, so the repacking
  // case does not apply.
  ASSERT_TRUE(fx::Start({"d3d16w", 1, 16, 1}));
  EXPECT_FALSE(DDIsFullscreenBackBuffer(&g_BackBuffer));
}

TEST_F(PixelAccess, CpuCopySamplesScaledAndMirroredSources) {
  ASSERT_TRUE(fx::Start(fx::kModes[4]));
  DDSURFACEDATA src{}, dst{};
  ASSERT_TRUE(DDCreateSurface(&src, 4, 1, 0, 0, 1, nullptr, 0));
  ASSERT_TRUE(DDCreateSurface(&dst, 8, 1, 0, 0, 1, nullptr, 0));
  for (int x = 0; x < 4; ++x) src.lpDT->lpSurface->Pixels().Set(x, 0, 0xFF000000u | uint32_t(x + 1));
  ddinternal::BltCpu(&dst, 0, 0, 8, 1, &src, 0, 0, 4, 1, 0);  // doubled
  std::vector<uint32_t> got;
  for (int x = 0; x < 8; ++x) got.push_back(dst.lpDT->lpSurface->Pixels().Get(x, 0) & 0xFF);
  EXPECT_EQ(got, (std::vector<uint32_t>{1, 1, 2, 2, 3, 3, 4, 4}));
  // A negative width walks the source leftwards from its right edge: start 4 with width -4 samples
  // 3, 2, 1, 0, so x = 4 itself is not read.
  ddinternal::BltCpu(&dst, 0, 0, 4, 1, &src, 4, 0, -4, 1, 0);  // mirrored
  got.clear();
  for (int x = 0; x < 4; ++x) got.push_back(dst.lpDT->lpSurface->Pixels().Get(x, 0) & 0xFF);
  EXPECT_EQ(got, (std::vector<uint32_t>{4, 3, 2, 1}));
  // Targets 5 to 8 pair with sources -2 to 1. Only target 7 with source 0 lies inside both
  // surfaces, so 5 and 6 keep 3 and 4 from the doubled copy and 7 becomes 1.
  ddinternal::BltCpu(&dst, 5, 0, 4, 1, &src, -2, 0, 4, 1, 0);  // outside either surface: skipped
  got.clear();
  for (int x = 4; x < 8; ++x) got.push_back(dst.lpDT->lpSurface->Pixels().Get(x, 0) & 0xFF);
  EXPECT_EQ(got, (std::vector<uint32_t>{3, 3, 4, 1}));
  DDReleaseSurface(&src);
  DDReleaseSurface(&dst);
}

TEST_F(PixelAccess, BlendTablesAreReadOnlyUnderThePageRenderer) {
  std::string half(1000, '\x07');
  fx::WriteFile("bmp/hbt/hbtA.dat", half);
  static BYTE table[65536];
  std::memset(table, 0x55, sizeof table);
  ASSERT_TRUE(fx::Start(fx::kModes[4]));
  // The file exists, yet the scene renderer reports success without reading it; the 0x55 fill
  // proves the table was not written.
  EXPECT_TRUE(DDLoadBlendTable(table, "bmp\\hbt\\hbtA.dat"));
  EXPECT_EQ(table[0], 0x55);
  DDRelease();

  ASSERT_TRUE(fx::Start(fx::kModes[0]));
  // No hbtB.dat was written, so the page renderer fails and leaves the table alone.
  EXPECT_FALSE(DDLoadBlendTable(table, "bmp\\hbt\\hbtB.dat"));
  EXPECT_EQ(table[0], 0x55);
  EXPECT_TRUE(DDLoadBlendTable(table, "bmp\\hbt\\hbtA.dat"));
  EXPECT_EQ(table[999], 7);
  EXPECT_EQ(table[1000], 0x55);  // a short file leaves the rest as it was
}
