// The presenting end of the platform: frames written as PNG files on the
// headless backend, and shown in a real window (under the virtual display of
// the test run). This test creates the bare window itself, so it speaks to
// SDL directly.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/image.h"
#include "support/hidden_windows.h"
#include "support/test_support.h"

// Every test starts in a fresh folder.
class Display : public testing::Test {
 protected:
  void SetUp() override { dir_ = std::make_unique<ScopedTempDir>(); }
  void TearDown() override { dir_.reset(); }
  std::unique_ptr<ScopedTempDir> dir_;
};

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

// A real window, on a display of the test's own.
class RealDisplay : public Display {
 protected:
  void SetUp() override {
    Display::SetUp();
    platform::SetHeadless(false);
    if (!display_.ok()) GTEST_SKIP() << "no display of the test's own (Xvfb)";
    videoUp_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!videoUp_ || std::string(SDL_GetCurrentVideoDriver()) == "dummy") GTEST_SKIP() << "no display";
  }
  // The video subsystem ends with the test: its connection is to this
  // test's own X server, which ends with it, and the next test must connect
  // to its own.
  void TearDown() override {
    if (videoUp_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    platform::SetHeadless(true);
    Display::TearDown();
  }
  bool videoUp_ = false;
  ScopedXDisplay display_{"1280x1024x24"};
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
