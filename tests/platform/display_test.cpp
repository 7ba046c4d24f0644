// The presenting end of the platform: frames written as PNG files on the
// headless backend, and shown in a real window (under the virtual display of
// the test run). This test creates the bare window itself, so it speaks to
// SDL directly.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/display_testing.h"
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

// Pixels of each format a frame comes in and the colours they show: the
// bits that are not shown, the ends and the middle of each channel.
struct ShownPixel {
  platform::FrameFormat format;
  uint32_t pixel, shown;
};
const ShownPixel kShownPixels[] = {
    {platform::FrameFormat::Xrgb8888, 0xFF123456, 0x123456}, {platform::FrameFormat::Xrgb8888, 0x80FFFFFF, 0xFFFFFF},
    {platform::FrameFormat::Xrgb8888, 0x7F000000, 0x000000}, {platform::FrameFormat::Rgb565, 0xF800, 0xFF0000},
    {platform::FrameFormat::Rgb565, 0x07E0, 0x00FF00},       {platform::FrameFormat::Rgb565, 0x001F, 0x0000FF},
    {platform::FrameFormat::Rgb565, 0x0821, 0x080408},       {platform::FrameFormat::Rgb565, 0x8410, 0x848284},
    {platform::FrameFormat::Rgb565, 0x7BEF, 0x7B7D7B},       {platform::FrameFormat::Xrgb1555, 0x8000, 0x000000},
    {platform::FrameFormat::Xrgb1555, 0x7FFF, 0xFFFFFF},     {platform::FrameFormat::Xrgb1555, 0xFC00, 0xFF0000},
    {platform::FrameFormat::Xrgb1555, 0x03E0, 0x00FF00},     {platform::FrameFormat::Xrgb1555, 0x801F, 0x0000FF},
    {platform::FrameFormat::Xrgb1555, 0x0421, 0x080808},     {platform::FrameFormat::Xrgb1555, 0x4210, 0x848484},
    {platform::FrameFormat::Indexed8, 0, 0x0A0B0C},          {platform::FrameFormat::Indexed8, 1, 0xFFFFFF},
    {platform::FrameFormat::Indexed8, 128, 0x80FF01},        {platform::FrameFormat::Indexed8, 255, 0x123456},
};

// A frame of kFrameW x kFrameH pixels of one format, its rows further apart
// than they are long (the bytes between not shown), every pixel one of the
// table's: presented, it shows the table's colours.
constexpr int kFrameW = 61, kFrameH = 12;
struct FormatFrame {
  explicit FormatFrame(platform::FrameFormat format) {
    std::vector<ShownPixel> cases;
    for (const ShownPixel& c : kShownPixels)
      if (c.format == format) cases.push_back(c);
    const int bytes = format == platform::FrameFormat::Xrgb8888 ? 4 : format == platform::FrameFormat::Indexed8 ? 1 : 2;
    rows.pitch = size_t(kFrameW) * bytes + 24;
    rows.width = kFrameW;
    rows.height = kFrameH;
    rows.format = format;
    bits.assign(rows.pitch * kFrameH, 0xA5);
    for (int y = 0; y < kFrameH; ++y)
      for (int x = 0; x < kFrameW; ++x) {
        const ShownPixel& c = cases[size_t(x + y) % cases.size()];
        std::memcpy(bits.data() + size_t(y) * rows.pitch + size_t(x) * bytes, &c.pixel, size_t(bytes));
        shown.push_back(c.shown);
      }
    rows.bits = bits.data();
    for (int i = 0; i < 256; ++i) colours[i] = 0x010203u * uint32_t(i);
    for (const ShownPixel& c : cases)
      if (format == platform::FrameFormat::Indexed8) colours[c.pixel] = c.shown;
    rows.colours = colours;
  }
  platform::FrameRows rows;
  std::vector<uint8_t> bits;
  uint32_t colours[256];
  std::vector<uint32_t> shown;
};

// Presents the frame and reads the picture back (the kept frame, or the
// window): the table's colours.
void ExpectShown(const FormatFrame& frame, bool (*readBack)(std::vector<uint32_t>&, int&, int&)) {
  ASSERT_TRUE(platform::PresentFrame(frame.rows));
  std::vector<uint32_t> shown;
  int w = 0, h = 0;
  ASSERT_TRUE(readBack(shown, w, h));
  ASSERT_EQ(w, kFrameW);
  ASSERT_EQ(h, kFrameH);
  EXPECT_EQ(shown, frame.shown);
}

const platform::FrameFormat kFrameFormats[] = {platform::FrameFormat::Xrgb8888, platform::FrameFormat::Rgb565,
                                               platform::FrameFormat::Xrgb1555, platform::FrameFormat::Indexed8};

TEST_F(Display, EveryFormatIsKeptAsItsColours) {
  for (const bool wide : {true, false}) {
    platform::testing::SetWideFrameRows(wide);
    for (platform::FrameFormat format : kFrameFormats) {
      SCOPED_TRACE(std::string(wide ? "wide" : "narrow") + " rows, format " + std::to_string(int(format)));
      ExpectShown(FormatFrame(format), platform::GetLastPresentedFrame);
    }
  }
  platform::testing::SetWideFrameRows(true);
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

// The window shows each format's colours, as the kept frame has them.
TEST_F(RealDisplay, WindowShowsEveryFormatAsItsColours) {
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_Window* window = SDL_CreateWindow("display test", 0, 0, kFrameW, kFrameH, SDL_WINDOW_SHOWN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  platform::AttachDisplayWindow(window);
  for (platform::FrameFormat format : kFrameFormats) {
    SCOPED_TRACE(int(format));
    ExpectShown(FormatFrame(format), platform::ReadBackWindow);
  }
  platform::DetachDisplayWindow();
  SDL_DestroyWindow(window);
}
