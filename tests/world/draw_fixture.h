#pragma once
// A headless renderer for the drawing tests of the world, with a palette
// of distinct colours, the bitmap slots as the game's surface table and
// readers of the screen.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "app/slots.h"
#include "graphics/dd.h"
#include "support/test_support.h"
#include "scene/play_scene.h"
#include "world_fixture.h"

// A headless renderer with a palette of distinct colours (palette number
// n is (n, 255 - n, 7n)) and palette 0 the transparent colour.
class DrawTest : public WorldTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    dir_ = std::make_unique<ScopedTempDir>();
    WorldTest::SetUp();
    for (int i = 0; i < 256; ++i)
      g_Palette[i] = PALETTEENTRY{static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 7), 0};
    std::memcpy(g_ScreenPalette, g_Palette, sizeof g_Palette);
    ASSERT_TRUE(DDInit(GetParam(), platform::WindowHandle{}, 640, 480, 32, 1, 0, 1, 60, 1, g_BitmapSurfaces,
                       g_BitmapSlots, kBitmapSlotCount));
    DDSetTransmit(g_Palette[0].peRed, g_Palette[0].peGreen, g_Palette[0].peBlue);
    // As the start-up does: the scene renderer shares the twin slots'
    // surfaces; the work surfaces of slots 64-71 exist.
    if (lpDTCon) LinkBitmapSlots();
    EnsureWorkSurfaces();
    SelectSurfaceSet();
  }
  void TearDown() override {
    for (auto& s : g_BitmapSurfaces) DDReleaseSurface(&s);
    DDRelease();
    InitBitmapSlots();
    WorldTest::TearDown();
    dir_.reset();
  }

  // A blank surface of a slot, filled with palette number colour.
  void MakeSlot(int slot, int w, int h, int colour) {
    ASSERT_TRUE(DDCreateSurface(&g_BitmapSurfaces[slot], w, h, 1, 0, 0, nullptr, 0));
    DDFill(&g_BitmapSurfaces[slot], colour);
  }
  // The first chara sheet with its copy twin (an alias under the scene
  // renderer), filled with colour.
  void MakeCharaSheet(int colour) {
    MakeSlot(4, 256, 480, colour);
    if (lpDTCon) {
      ASSERT_TRUE(DDCreateSurface(&g_BitmapSurfaces[22], 256, 480, 1, 1, 0, &g_BitmapSurfaces[4], 0));
    } else {
      ASSERT_TRUE(DDCreateSurface(&g_BitmapSurfaces[22], 256, 480, 1, 1, 0, nullptr, 0));
      DDFill(&g_BitmapSurfaces[22], colour);
    }
  }

  // The screen's pixel as 0x00RRGGBB.
  uint32_t Pixel(int x, int y) {
    cPixelLock lock;
    int pitch = 0;
    DDSURFACEDATA* screen = &g_BackBuffer;
    EXPECT_TRUE(lock.Lock(screen, &pitch));
    const BYTE* p = lock.m_lpBits + (static_cast<size_t>(y) * pitch + x) * lock.m_nBytes;
    return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
  }
  static uint32_t Colour(int n) {
    return (uint32_t(g_Palette[n].peRed) << 16) | (uint32_t(g_Palette[n].peGreen) << 8) | g_Palette[n].peBlue;
  }

  std::unique_ptr<ScopedTempDir> dir_;
};
