// Recovery after lost video memory: the scene device lost, not resettable
// for a while, then reset on a window thread while the caller waits; the
// page renderer's lost surfaces; and the next frame drawn whole after both.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "fixtures.h"
#include "foundation/sjis_literal.h"
#include "graphics/dd_composite.h"
#include "graphics/dd_effects.h"
#include "graphics/font.h"
#include "platform/display.h"
#include "platform/messages.h"

using fx::GraphicsTest;

namespace {

// A 32 x 32 block: a border, a diagonal and a transparent corner.
uint32_t BlockPixel(int x, int y) {
  if (x < 6 && y < 6) return 0;
  if (x == 0 || y == 0 || x == 31 || y == 31) return 255;
  if (x == y) return 30;
  return uint32_t(100 + x / 8 + (y / 8) * 4);
}

void SetRecord(DDFILEDATA& r, const char* file, int ddMemory, int d3dMemory, int mirrorX = 0, int w = 0, int h = 0) {
  r = DDFILEDATA{};
  std::strcpy(r.szFileName, file);
  r.bColorKey = 1;
  r.nDDMemoryType = ddMemory;
  r.nD3DMemoryType = d3dMemory;
  r.nMirrorX = mirrorX;
  r.nWidth = w;
  r.nHeight = h;
}

// A renderer with a slot table of every kind of surface the restore meets:
// 0 a file in video memory, 1 its mirror image (made from the file again),
// 2 an empty video surface (a render target under the scene renderer),
// 3 an empty system-memory surface, 4 a file in system memory; and a font
// with glyph caches.
class Slots {
 public:
  static constexpr int kCount = 5;
  explicit Slots(const fx::Mode& m) : mode(m) {}
  ~Slots() {
    font.reset();
    DDRelease();
  }
  ::testing::AssertionResult Begin() {
    fx::WriteIndexedBmp("bmp/Block.bmp", 32, 32, BlockPixel);
    SetRecord(files[0], "bmp\\Block.bmp", 0, 0);
    SetRecord(files[1], "bmp\\Block.bmp", 0, 0, 16);
    SetRecord(files[2], "E", 0, 0, 0, 64, 32);
    SetRecord(files[3], "E", 1, 1, 0, 64, 32);
    SetRecord(files[4], "bmp\\Block.bmp", 1, 1);
    if (!fx::Start(mode, table, files, kCount)) return ::testing::AssertionFailure() << "no start";
    if (auto r = fx::UsePaletteBmp(); !r) return r;
    const int list[kCount] = {0, 1, 2, 3, 4};
    if (!DDLoadSurfaceTable(table, list, kCount)) return ::testing::AssertionFailure() << "table";
    font = std::make_unique<Font>();
    font->Create("ＭＳ ゴシック"_sj, 0, 16, 16, 16, 241, nullptr, 1, 240, nullptr, 1);
    if (!font->m_lpFastFont_Half || !font->m_lpFastFont_FullAdd) return ::testing::AssertionFailure() << "font";
    DrawOwnSurfaces();
    return ::testing::AssertionSuccess();
  }
  // What the owners of the empty surfaces draw into them.
  void DrawOwnSurfaces() {
    for (int i : {2, 3}) {
      DDFill(&table[i], DWORD(60 + i * 40));
      DDFillRect(&table[i], 4, 4, 20, 10, 200);
      table[i].bLost = 0;
    }
  }
  void DrawFrame() {
    DDFill(&g_BackBuffer, 250);
    for (int i = 0; i < kCount; ++i) {
      const int w = table[i].nWidth;
      DDBlt(&g_BackBuffer, 20 + i * 80, 40, w, 32, &table[i], 0, 0, 1);
      DDStretchBlt(&g_BackBuffer, 20 + i * 80, 100, w * 2, 64, &table[i], 0, 0, w, 32, 1);
    }
    font->Draw(&g_BackBuffer, 20, 200, "漢字の復旧 ABC 123"_sj);
  }
  // Draws and presents a frame and keeps every slot's pixels; the frame.
  std::vector<uint32_t> Snapshot() {
    DrawFrame();
    const std::vector<uint32_t> frame = Present();
    for (int i = 0; i < kCount; ++i) pixels[i] = fx::ReadSurface(&table[i]);
    return frame;
  }
  // Presents the back buffer; the frame shown, or empty when nothing was.
  std::vector<uint32_t> Present() {
    const int before = platform::PresentedFrameCount();
    if (lpDTCon) {
      if (!DDPresent(60, 0, 0)) return {};
    } else {
      g_PrimarySD.lpDD->lpDDS->Flip();
    }
    std::vector<uint32_t> frame;
    int w = 0, h = 0;
    if (platform::PresentedFrameCount() == before || !platform::GetLastPresentedFrame(frame, w, h)) return {};
    return frame;
  }

  const fx::Mode& mode;
  DDSURFACEDATA table[kCount]{};
  DDFILEDATA files[kCount]{};
  std::unique_ptr<Font> font;
  std::vector<uint32_t> pixels[kCount];
};

bool Uniform(const std::vector<uint32_t>& px) {
  for (uint32_t p : px)
    if (p != px.front()) return false;
  return true;
}

// A window on a thread of its own that serves the restore request, as the
// main window does for the game thread.
class RestoreWindow {
 public:
  static constexpr uint32_t kRestore = platform::WM_USER + 100;
  RestoreWindow() {
    thread_ = std::thread([this] {
      platform::EnsureMessageQueue();
      owner_ = platform::CurrentThreadId();
      window_ = platform::CreateWindowObject(
          [this](platform::WindowHandle hwnd, uint32_t msg, uintptr_t, intptr_t) -> intptr_t {
            if (msg == kRestore) {
              servedOn = platform::CurrentThreadId();
              return DDRestoreSurface();
            }
            if (msg == platform::WM_CLOSE) {
              platform::DestroyWindowObject(hwnd);
              platform::PostQuitMessage(0);
            }
            return 0;
          });
      ready_ = true;
      platform::Message m;
      while (platform::GetMessage(m)) platform::DispatchMessage(m);
    });
    while (!ready_) std::this_thread::yield();
  }
  ~RestoreWindow() {
    platform::PostMessageTo(window_, platform::WM_CLOSE);
    thread_.join();
  }
  intptr_t Send() { return platform::SendMessageTo(window_, kRestore); }
  platform::ThreadId Owner() const { return owner_; }
  std::atomic<platform::ThreadId> servedOn{0};

 private:
  std::thread thread_;
  std::atomic<bool> ready_{false};
  platform::ThreadId owner_ = 0;
  platform::WindowHandle window_{};
};

}  // namespace

class Restore : public GraphicsTest {};

// The scene device is lost while a frame is presented and stays lost for
// two requests (which fail, the second without doing anything more); the
// third, served on the window thread while this one waits, resets it. File
// surfaces are loaded again, the others come back empty with bLost set (a
// system-memory texture keeping its pixels), the font caches are rebuilt,
// and once the owners redraw, the next frame is the frame before the loss.
TEST_F(Restore, LostSceneDeviceIsResetAndTheNextFrameIsWhole) {
  for (const fx::Mode& m : {fx::kModes[3], fx::kModes[4]}) {
    SCOPED_TRACE(m.name);
    Slots s(m);
    ASSERT_TRUE(s.Begin());
    const std::vector<uint32_t> before = s.Snapshot();
    ASSERT_FALSE(before.empty());
    const auto& pixels = s.pixels;

    // A request while nothing is lost keeps every surface.
    softdev::SceneTexture* kept = s.table[0].lpDT->lpTexture;
    EXPECT_TRUE(DDRestoreSurface());
    EXPECT_EQ(s.table[0].lpDT->lpTexture, kept);
    EXPECT_EQ(fx::ReadSurface(&s.table[2]), pixels[2]);
    EXPECT_EQ(s.table[2].bLost, 0);

    softdev::GetFaults().deviceLost = true;
    softdev::GetFaults().stillLost = 2;
    s.DrawFrame();
    EXPECT_TRUE(s.Present().empty());  // nothing reaches the screen
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_FALSE(DDRestoreSurface());
      for (int i : {0, 1, 2}) EXPECT_EQ(s.table[i].lpDT->lpTexture, nullptr) << i;
      for (int i : {3, 4}) EXPECT_NE(s.table[i].lpDT->lpTexture, nullptr) << i;
    }
    EXPECT_TRUE(fx::Contains(fx::ReadLines("RE_Veri.txt"), "復旧失敗…リセット可能な状態ではありません…"_sj));
    // The game goes on drawing meanwhile, onto and from released surfaces.
    s.DrawFrame();
    DDBlt(&s.table[2], 0, 0, 32, 32, &s.table[4], 0, 0, 1);
    DDBlt(&s.table[3], 0, 0, 32, 32, &s.table[0], 0, 0, 1);
    DDBltBlur(&s.table[2], 0, 0, 16, 16, 2, 2, &s.table[0], 0, 0, 1, nullptr);
    DDBltBlur(&s.table[3], 0, 0, 16, 16, 2, 2, &s.table[2], 0, 0, 1, nullptr);
    DDFadeOut(g_ScreenPalette, 0, 255, 0, 0, 0, 90.0, g_Palette, TRUE);
    EXPECT_TRUE(s.Present().empty());

    {
      RestoreWindow window;
      EXPECT_EQ(window.Send(), TRUE);
      EXPECT_EQ(window.servedOn.load(), window.Owner());
      EXPECT_NE(window.Owner(), platform::CurrentThreadId());
    }
    EXPECT_TRUE(fx::Contains(fx::ReadLines("RE_Veri.txt"), "Restore Out"));
    EXPECT_FALSE(softdev::GetFaults().deviceLost);
    for (int i : {0, 1, 4}) {
      EXPECT_EQ(fx::ReadSurface(&s.table[i]), pixels[i]) << i;
      EXPECT_EQ(s.table[i].bLost, 0) << i;
    }
    EXPECT_EQ(s.table[2].bLost, 1);
    EXPECT_TRUE(Uniform(fx::ReadSurface(&s.table[2])));  // transparent until redrawn
    EXPECT_NE(fx::ReadSurface(&s.table[2]), pixels[2]);
    EXPECT_EQ(s.table[3].bLost, 1);
    EXPECT_EQ(fx::ReadSurface(&s.table[3]), pixels[3]);  // system memory keeps its pixels
    EXPECT_EQ(g_BackBuffer.lpDT->lpSurface, lpDevice->BackBuffer());
    EXPECT_EQ(s.font->m_lpFastFont_FullAdd->Surface.bLost, 0);  // the font rebuilt its caches

    s.DrawOwnSurfaces();
    s.DrawFrame();
    const std::vector<uint32_t> after = s.Present();
    EXPECT_EQ(after, before);
    fx::ExpectMatchesGolden(std::string("restore_") + m.name, after, 640, 480);
  }
}

// A reset that fails leaves the device lost and the request fails; the
// next one succeeds.
TEST_F(Restore, FailedResetIsTriedAgain) {
  Slots s(fx::kModes[4]);
  ASSERT_TRUE(s.Begin());
  softdev::GetFaults().deviceLost = true;
  softdev::GetFaults().reset = 1;
  EXPECT_FALSE(DDRestoreSurface());
  EXPECT_TRUE(softdev::GetFaults().deviceLost);
  EXPECT_TRUE(DDRestoreSurface());
  EXPECT_NE(s.table[0].lpDT->lpTexture, nullptr);
  // The other renderer's restore only logs.
  EXPECT_TRUE(DDRestore());
  EXPECT_TRUE(fx::Contains(fx::ReadLines("RE_Veri.txt"), "D3DではDDRestoreは未対応"_sj));
}

// The page renderer loses its screen and video surfaces in the middle of a
// fade: the table's file surfaces are loaded again, the empty one gets
// bLost, system memory is left alone, the palette shows the fade's screen
// palette again, and after the owners redraw the next frame is whole.
TEST_F(Restore, LostPageSurfacesComeBackAndTheNextFrameIsWhole) {
  for (const fx::Mode& m : {fx::kModes[0], fx::kModes[2]}) {
    SCOPED_TRACE(m.name);
    Slots s(m);
    ASSERT_TRUE(s.Begin());
    const std::vector<uint32_t> before = s.Snapshot();
    ASSERT_FALSE(before.empty());
    const auto& pixels = s.pixels;

    // Nothing lost: nothing done.
    EXPECT_TRUE(DDRestore());
    EXPECT_EQ(s.table[2].bLost, 0);

    if (m.bpp == 8) {
      for (int i = 0; i < 2; ++i) DDFadeOut(g_ScreenPalette, 0, 255, 0, 0, 0, 30.0, g_Palette, FALSE);
      ASSERT_NE(g_ScreenPalette[100].peRed, g_Palette[100].peRed);  // half-way
    }
    // The loss: video memory comes back with other contents, and the
    // palette object forgets its entries.
    auto lose = [](DDSURFACEDATA* sd) {
      softdev::PageSurface* p = sd->lpDD->lpDDS;
      p->lost = true;
      p->Pixels().Fill(softdev::Rect{0, 0, p->Pixels().Width(), p->Pixels().Height()}, 0x5A);
    };
    for (DDSURFACEDATA* sd : {&g_PrimarySD, &g_BackBuffer, &s.table[0], &s.table[1], &s.table[2],
                              &s.font->m_lpFastFont_Half->Surface, &s.font->m_lpFastFont_FullAdd->Surface})
      lose(sd);
    PALETTEENTRY grey[256];
    std::memset(grey, 0x77, sizeof grey);
    g_lpDDPalette->SetEntries(0, 256, grey);

    EXPECT_TRUE(DDRestore());
    EXPECT_FALSE(g_PrimarySD.lpDD->lpDDS->lost);
    EXPECT_FALSE(g_BackBuffer.lpDD->lpDDS->lost);
    for (int i = 0; i < 256; ++i) {
      const PALETTEENTRY& e = g_lpDDPalette->Entries()[i];
      if (m.bpp == 8) {
        ASSERT_EQ(e.peRed, g_ScreenPalette[i].peRed) << i;
        ASSERT_EQ(e.peBlue, g_ScreenPalette[i].peBlue) << i;
      } else {
        ASSERT_EQ(e.peRed, 0x77) << i;  // only the 8-bit screen has its palette set
      }
    }
    if (m.bpp == 8) {
      // The fade ends; the screen palette is the base again.
      EXPECT_TRUE(DDFadeOut(g_ScreenPalette, 0, 255, 0, 0, 0, 30.0, g_Palette, TRUE));
      std::memcpy(g_ScreenPalette, g_Palette, sizeof g_Palette);
      g_lpDDPalette->SetEntries(0, 256, g_ScreenPalette);
    }
    for (int i : {0, 1}) {
      EXPECT_EQ(fx::ReadSurface(&s.table[i]), pixels[i]) << i;
      EXPECT_EQ(s.table[i].bLost, 0) << i;
    }
    EXPECT_EQ(s.table[2].bLost, 1);
    EXPECT_EQ(s.table[4].bLost, 0);
    EXPECT_EQ(fx::ReadSurface(&s.table[4]), pixels[4]);
    s.DrawOwnSurfaces();
    s.DrawFrame();
    const std::vector<uint32_t> after = s.Present();
    EXPECT_EQ(after, before);
    fx::ExpectMatchesGolden(std::string("restore_") + m.name, after, 640, 480);
  }
}
