/*
 * Checks how DirectDraw-style surfaces are created, loaded from bitmaps, clipped, blitted,
 * mirrored, filled and released. Tests write their own bitmap files, start a renderer from
 * fx::kModes, call the DD functions, then read pixels, globals, log files and message boxes back.
 * Mode 2 keeps its surfaces in lpDD, while modes 3 and 4 keep theirs in lpDT. Failures are
 * provoked through the switches of softdev::GetFaults(). Surfaces, palettes and g_D3DSurfaceList
 * are global state, so a test that starts several modes calls DDRelease before the next start.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "fixtures.h"
#include "foundation/globals.h"
#include "foundation/log.h"
#include "foundation/sjis_literal.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/msgbox.h"

using fx::GraphicsTest;

namespace {

// A picture drawn by code: colour bands, a diagonal and a block of the
// transparent magenta in its top-left corner.
uint32_t Picture(int x, int y) {
  // The corner is tested before the diagonal, so (0,0), (2,1) and (4,2) are magenta although they
  // satisfy x == y * 2.
  if (x < 6 && y < 5) return 0xFF00FF;
  if (x == y * 2) return 0xFFFFFF;
  static const uint32_t bands[4] = {0xE03020, 0x20C040, 0x3050F0, 0xF0D020};
  // Each band is 6 pixels wide, so a 24-pixel row shows all four once. At (10,10) the band is 10 /
  // 6 = 1, which gives 0x20C040; later tests rely on that pixel.
  return bands[(x / 6) & 3];
}

// The same picture as palette indices into fx::PaletteColor.
int PictureIndex(int x, int y) {
  // The order of the tests has to match Picture, or the 8-bit file would show another shape than
  // the deeper ones.
  if (x < 6 && y < 5) return 0;
  if (x == y * 2) return 255;
  // The four bands become indices 10, 50, 90 and 130, well clear of 0 for the corner and 255 for
  // the diagonal.
  return 10 + ((x / 6) & 3) * 40;
}

// Tests that load bmp/Pic*.bmp or bmp/Palette.bmp call this first. Each depth gets its own pixel
// rule, because the low depths store indices and the high ones store colours.
void WriteSlotFiles() {
  fx::WriteFile("bmp/Palette.bmp", fx::MakePaletteBmp());
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    fx::BmpPlan sp;
    sp.width = 24;
    sp.height = 16;
    sp.bitCount = bits;
    if (bits == 1) {
      sp.colors = {0x000000, 0xFFFF00};
      // Adjacent pixels alternate between the two colours, so a bit order or row padding mistake
      // shows up at once.
      sp.pixel = [](int x, int y) { return uint32_t((x + y) & 1); };
    } else if (bits == 4) {
      // The 16 colours are every sixteenth palette entry: 0, 16, 32 and so on up to 240.
      for (int i = 0; i < 16; ++i) sp.colors.push_back(fx::PaletteColor(i * 16));
      sp.pixel = [](int x, int y) { return uint32_t((x / 2 + y) & 15); };
    } else if (bits == 8) {
      for (int i = 0; i < 256; ++i) sp.colors.push_back(fx::PaletteColor(i));
      sp.pixel = [](int x, int y) { return uint32_t(PictureIndex(x, y)); };
      // Only the 8-bit plan asks for this row order, so the set of files covers both.
      sp.topDown = true;
    } else {
      sp.pixel = Picture;
      // True for the 16-bit file alone; the 24 and 32-bit files share the same pixel rule without
      // it.
      sp.bitfields565 = bits == 16;
    }
    fx::WriteFile("bmp/Pic" + std::to_string(bits) + ".bmp", fx::MakeBmp(sp));
  }
}

// The record is wiped before it is filled, so bOptional and every other field fall back to zero.
// Set such fields after this call, as the callers do. The name must fit in szFileName with its
// terminator.
void SetRecord(DDFILEDATA& r, const char* file, int key = 1, int w = 0, int h = 0) {
  r = DDFILEDATA{};
  std::strcpy(r.szFileName, file);
  r.bColorKey = key;
  r.nWidth = w;
  r.nHeight = h;
}

}  // namespace

class Surfaces : public GraphicsTest {};

// The shell's table loaded in every mode: bitmaps of each depth, an empty
// slot and an optional slot whose file is missing, shown side by side.
TEST_F(Surfaces, SlotTableOfEveryDepthInEveryMode) {
  WriteSlotFiles();
  DDSURFACEDATA table[9] = {};
  DDFILEDATA files[9];
  SetRecord(files[0], "bmp\\Palette.bmp", 0);
  const char* names[6] = {"bmp\\Pic1.bmp",  "bmp\\Pic4.bmp",  "bmp\\Pic8.bmp",
                          "bmp\\Pic16.bmp", "bmp\\Pic24.bmp", "bmp\\Pic32.bmp"};
  for (int i = 0; i < 6; ++i) SetRecord(files[1 + i], names[i]);
  // The name "E" marks a slot without a picture. Its size comes from the record, which is why 24
  // by 16 is given here and checked after the load.
  SetRecord(files[7], "E", 1, 24, 16);
  SetRecord(files[8], "bmp\\Missing.bmp");
  files[8].bOptional = 1;
  const int list[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
  for (const fx::Mode& m : fx::kModes) {
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(fx::Start(m, table, files, 9));
    ASSERT_TRUE(DDLoadPaletteFromFile(g_Palette, "bmp\\Palette.bmp"));
    // Both palettes must agree before the load, since entry 0 is later changed in both together.
    std::memcpy(g_ScreenPalette, g_Palette, sizeof g_Palette);
    // Paletted and Direct3D modes take the transparent colour from the palette file; the other
    // modes are given magenta directly.
    if (m.bpp == 8 || m.direct3D) {
      ASSERT_TRUE(DDSetTransmit("bmp\\Palette.bmp"));
    } else {
      if (lpDDCon) lpDDCon->rgbTransmitKey = RGBTRIPLE{0xFF, 0, 0xFF};
      DDSetTransmit(255, 0, 255);
    }
    if (lpDTCon && m.bpp == 16) lpDTCon->rgbTransmitKey = RGBTRIPLE{0xFF, 0, 0xFF};
    // Palette number 0 stands for the transparent colour of empty surfaces.
    g_Palette[0] = g_ScreenPalette[0] = {0x40, 0x40, 0x40, 0};
    // The palette, the transparent key and entry 0 are set before this call because the loaded and
    // empty surfaces take their colours from them.
    ASSERT_TRUE(DDLoadSurfaceTable(table, list, 9));
    EXPECT_EQ(table[8].lpDD, nullptr);
    EXPECT_EQ(table[8].lpDT != nullptr, m.direct3D == 1);  // record made, no texture
    // The scene renderer keeps the record's name for an empty slot, while the page renderer leaves
    // it blank.
    EXPECT_STREQ(table[7].szFileName, m.direct3D ? "E" : "");
    EXPECT_EQ(table[7].nWidth, 24);
    // Seven pictures of 24 pixels and six gaps of 2 make 168 + 12 = 180. Slot s starts at (s - 1)
    // * 26, so slot 7 covers columns 156 to 179.
    const int W = 24 * 7 + 6 * 2, H = 16;
    std::vector<uint32_t> sheet(size_t(W) * H, 0x808080);
    // Slot 0 is the palette file and slot 8 has no picture, so neither goes on the sheet.
    for (int s = 1; s <= 7; ++s) {
      ASSERT_EQ(table[s].nWidth, 24) << s;
      auto px = fx::ReadSurface(&table[s]);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) sheet[size_t(y) * W + (s - 1) * 26 + x] = px[size_t(y) * 24 + x];
    }
    fx::ExpectMatchesGolden(std::string("slots_") + m.name, sheet, W, H);
    DDRelease();
    // DDRelease has to clear the caller's table as well, because the next mode loads into the same
    // array.
    for (auto& t : table) EXPECT_EQ(t.lpDT == nullptr && t.lpDD == nullptr, true);
  }
}

TEST_F(Surfaces, AMissingSlotStopsTheLoadUnlessItIsOptional) {
  WriteSlotFiles();
  DDSURFACEDATA table[3] = {};
  DDFILEDATA files[3];
  SetRecord(files[0], "bmp\\Gone.bmp");
  SetRecord(files[1], "bmp\\Pic24.bmp");
  SetRecord(files[2], "bmp\\Pic32.bmp");
  // One page mode and one scene mode, so the surface of a loaded slot may sit in either lpDD or
  // lpDT.
  for (int m : {2, 4}) {
    SCOPED_TRACE(fx::kModes[m].name);
    // Empties boxes left from earlier work, so that the single box counted below belongs to this
    // load.
    platform::TakeShownBoxes();
    ASSERT_TRUE(fx::Start(fx::kModes[m], table, files, 3));
    const int list[3] = {0, 1, 2};
    EXPECT_FALSE(DDLoadSurfaceTable(table, list, 3));
    auto shown = platform::TakeShownBoxes();
    ASSERT_EQ(shown.size(), 1u);
    // The record names the file with a backslash, but the player is shown the path with a forward
    // slash.
    EXPECT_EQ(shown[0].text, "bmp/Gone.bmp の読み込みに失敗！\n(not found)"_sj);
    EXPECT_EQ(shown[0].caption, "エラー"_sj);
    EXPECT_FALSE(table[1].lpDT || table[1].lpDD);  // the load stopped there
    // The same table is loaded again without a new start. A failed load must therefore leave it in
    // a state that can be retried.
    files[0].bOptional = 1;
    EXPECT_TRUE(DDLoadSurfaceTable(table, list, 3));
    EXPECT_TRUE(platform::TakeShownBoxes().empty());
    EXPECT_TRUE(table[2].lpDT || table[2].lpDD);
    // Put back because the records are shared by both modes, and the next pass expects the first
    // load to fail again.
    files[0].bOptional = 0;
    DDRelease();
  }
}

// A thread asked to end (its close under way) gives a table up before its
// next picture, with nothing told: no box, no failure of a file.
TEST_F(Surfaces, AThreadAskedToEndGivesTheTableUpUntold) {
  WriteSlotFiles();
  DDSURFACEDATA table[2] = {};
  DDFILEDATA files[2];
  SetRecord(files[0], "bmp\\Pic24.bmp");
  SetRecord(files[1], "bmp\\Pic32.bmp");
  const int list[2] = {0, 1};
  // Done before any post, so that the quit has a queue to land in.
  platform::EnsureMessageQueue();
  for (int m : {2, 4}) {
    SCOPED_TRACE(fx::kModes[m].name);
    platform::TakeShownBoxes();
    ClearStopFailure();
    ASSERT_TRUE(fx::Start(fx::kModes[m], table, files, 2));
    // The quit is waiting before the load begins, so not even slot 0 may be filled.
    ASSERT_TRUE(platform::PostThreadMessageTo(platform::CurrentThreadId(), platform::WM_QUIT));
    EXPECT_FALSE(DDLoadSurfaceTable(table, list, 2));
    EXPECT_FALSE(table[0].lpDT || table[0].lpDD);
    EXPECT_TRUE(platform::TakeShownBoxes().empty());
    EXPECT_EQ(StopFailure(), "");
    // The quit taken, the same table loads whole.
    platform::Message msg;
    // Takes messages off the queue up to and including the quit, or until it is empty. With the
    // quit still there, the second load would give up as the first did.
    while (platform::PeekMessage(msg, true) && msg.message != platform::WM_QUIT) {
    }
    EXPECT_TRUE(DDLoadSurfaceTable(table, list, 2));
    EXPECT_TRUE(table[1].lpDT || table[1].lpDD);
    DDRelease();
  }
}

TEST_F(Surfaces, TextureSizesFollowTheCardsRules) {
  // Both rules apply together: 100 by 40 rounds up to 128 by 64, then the shorter side grows to
  // 128. The surface still reports the 100 by 40 it was asked for.
  softdev::GetFaults().pow2 = true;
  softdev::GetFaults().squareOnly = true;
  ASSERT_TRUE(fx::Start(fx::kModes[4]));
  DDSURFACEDATA s{};
  ASSERT_TRUE(DDCreateSurface(&s, 100, 40, 0, 0, 0, nullptr, 0));
  EXPECT_EQ(s.nTexWidth, 128);
  EXPECT_EQ(s.nTexHeight, 128);
  EXPECT_EQ(s.nWidth, 100);
  EXPECT_EQ(s.nHeight, 40);
  int w = 64, h = 3;
  // The sizes are changed in place. A width of 64 is already a power of two and stays; 3 becomes
  // 4, then 64 to make the texture square.
  DDAdjustTextureSize(&w, &h);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 64);
  DDReleaseSurface(&s);
  DDRelease();

  // The power-of-two and square rules are dropped first, so the width limit is the only rule left.
  // A width of 65 is the smallest that breaks it.
  softdev::ResetFaults();
  softdev::GetFaults().maxTextureWidth = 64;
  ASSERT_TRUE(fx::Start(fx::kModes[4]));
  EXPECT_FALSE(DDCheckTextureSize(65, 10));
  EXPECT_TRUE(fx::Contains(fx::ReadLines("Report_Game.txt"),
                           "このビデオカードでは横幅64を超える画像はサポートされていません！"_sj));
}

TEST_F(Surfaces, EmptySceneSurfacesAndTheirFailures) {
  ASSERT_TRUE(fx::Start(fx::kModes[4]));
  DDSetTransmit(0x11, 0x22, 0x33);
  DDSURFACEDATA rt{}, sys{}, vram{};
  ASSERT_TRUE(DDCreateSurface(&rt, 8, 8, 1, 0, 2, nullptr, 0));  // type 2 is made as a render target
  EXPECT_EQ(rt.lpDT->nMemoryType, 0);
  EXPECT_EQ(rt.lpDT->bRenderTarget, 1);
  EXPECT_EQ(rt.lpDT->lpSurface->Pixels().Get(3, 3), 0xFF112233u);  // cleared to the opaque transparent colour
  EXPECT_STREQ(rt.szName, "OffScreen");
  ASSERT_TRUE(DDCreateSurface(&sys, 8, 8, 0, 0, 1, nullptr, 0));
  EXPECT_EQ(sys.lpDT->bRenderTarget, 0);
  EXPECT_EQ(sys.lpDT->lpSystemSurface, nullptr);
  EXPECT_EQ(sys.lpDT->lpSurface->Pixels().Get(3, 3), 0u);  // new system textures are zero

  softdev::GetFaults().outOfVideoMemory = true;
  ASSERT_TRUE(DDCreateSurface(&vram, 8, 8, 0, 0, 0, nullptr, 0));
  EXPECT_EQ(vram.lpDT->nMemoryType, 1);
  EXPECT_EQ(vram.lpDT->bRenderTarget, 0);
  EXPECT_EQ(vram.lpDT->lpSystemSurface, nullptr);
  EXPECT_TRUE(
      fx::Contains(fx::ReadLines("Report_Game.txt"), "VRAM不足のためシステムメモリにテクスチャを作成します。(空)"_sj));
  softdev::GetFaults().outOfVideoMemory = false;
  // The three surfaces made here plus the two the renderer lists for itself, g_VirBackBuffer and
  // g_WorkSD. The count returns to 2 at the end once the three are released.
  EXPECT_EQ(g_D3DSurfaceList.size(), 5u);

  // A render target that fails for another reason: FALSE, nothing shown.
  DDSURFACEDATA bad{};
  softdev::GetFaults().textureCreate = 1;
  EXPECT_FALSE(DDCreateSurface(&bad, 8, 8, 0, 0, 0, nullptr, 0));
  EXPECT_TRUE(platform::TakeShownBoxes().empty());
  DDReleaseSurface(&bad);

  // A system texture that cannot be made ends the program.
  platform::WindowHandle w =
      platform::CreateWindowObject([](platform::WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
  // The window gives the close message somewhere to go; without it the WM_CLOSE check below would
  // have no target.
  g_hWnd = w;
  // The box shows this text as it stands, so the test sets it instead of relying on what the start
  // left there.
  lpDTCon->strTextureErr = "テクスチャの作成に失敗しました！"_sj;
  softdev::GetFaults().textureCreate = 1;
  EXPECT_FALSE(DDCreateSurface(&bad, 8, 8, 0, 0, 1, nullptr, 0));
  auto shown = platform::TakeShownBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "テクスチャの作成に失敗しました！"_sj);
  platform::Message msg;
  ASSERT_TRUE(platform::PeekMessage(msg, true));
  EXPECT_EQ(msg.message, platform::WM_CLOSE);
  // Cleared before the window is destroyed, so the global never names a window that is gone.
  g_hWnd = platform::WindowHandle{};
  platform::DestroyWindowObject(w);
  DDReleaseSurface(&bad);

  for (auto* s : {&rt, &sys, &vram}) DDReleaseSurface(s);
  EXPECT_EQ(g_D3DSurfaceList.size(), 2u);
}

// Under the scene renderer a picture of the table is read when its slot is
// loaded but its texture's pixels are made only when it is first drawn or
// read: the pictures a screen never draws cost no conversion. What is drawn
// is the picture, colour key and all.
TEST_F(Surfaces, TablePicturesAreMadeWhenFirstDrawn) {
  WriteSlotFiles();
  for (int m : {3, 4}) {
    SCOPED_TRACE(fx::kModes[m].name);
    DDSURFACEDATA table[3] = {};
    DDFILEDATA files[3];
    SetRecord(files[0], "bmp\\Pic24.bmp");
    SetRecord(files[1], "bmp\\Pic8.bmp");
    SetRecord(files[2], "bmp\\Pic32.bmp");
    ASSERT_TRUE(fx::Start(fx::kModes[m], table, files, 3));
    ASSERT_TRUE(fx::UsePaletteBmp());
    lpDTCon->rgbTransmitKey = RGBTRIPLE{0xFF, 0, 0xFF};
    const int list[3] = {0, 1, 2};
    ASSERT_TRUE(DDLoadSurfaceTable(table, list, 3));
    for (const DDSURFACEDATA& t : table) {
      ASSERT_TRUE(t.lpDT && t.lpDT->lpSurface);
      EXPECT_EQ(t.nWidth, 24);  // its size is known before its pixels
      EXPECT_EQ(t.nHeight, 16);
      EXPECT_FALSE(t.lpDT->lpSurface->PixelsMade());
    }
    // Taken before the blit, because transparent pixels are later compared with what lay beneath
    // them.
    const std::vector<uint32_t> before = fx::ReadSurface(&g_BackBuffer);
    // Only table[1] is drawn, so the other two slots show whether making pixels for one picture
    // touches its neighbours.
    DDBlt(&g_BackBuffer, 4, 8, 24, 16, &table[1], 0, 0, 1);
    EXPECT_TRUE(table[1].lpDT->lpSurface->PixelsMade());
    EXPECT_FALSE(table[0].lpDT->lpSurface->PixelsMade());
    EXPECT_FALSE(table[2].lpDT->lpSurface->PixelsMade());
    const std::vector<uint32_t> screen = fx::ReadSurface(&g_BackBuffer);
    // Exact colours are compared in mode 4 alone, since 16-bit modes round each channel.
    for (int y = 0; y < 16 && m == 4; ++y)
      for (int x = 0; x < 24; ++x) {
        // The back buffer is 640 wide and the picture was drawn at (4,8), so its pixel (0,0) is at
        // 8 * 640 + 4 = 5124.
        const size_t at = size_t(y + 8) * 640 + x + 4;
        const int index = PictureIndex(x, y);
        // The transparent colour leaves what was there.
        EXPECT_EQ(screen[at], index == 0 ? before[at] : fx::PaletteColor(index)) << x << "," << y;
      }
    // A lock asks for the pixels too.
    const uint32_t read = fx::ReadSurface(&table[2])[size_t(10) * 24 + 10];
    // Green 0xC0 is 192, and 192 * 31 / 255 is about 23.3, so step 23. Scaled back, 23 * 255 / 31
    // is 189, or 0xBD.
    EXPECT_EQ(read, m == 4 ? 0x20C040u : 0x20BD41u);  // 5 bits a channel at 16
    EXPECT_TRUE(table[2].lpDT->lpSurface->PixelsMade());
    DDRelease();
  }
}

// A picture that cannot be read is still refused when its slot is loaded,
// not when it is first drawn: missing, cut short, or not a bitmap at all.
TEST_F(Surfaces, AnUnreadableTablePictureStopsTheLoadAtOnce) {
  WriteSlotFiles();
  std::string whole;
  {
    fx::BmpPlan sp;
    sp.width = 24;
    sp.height = 16;
    sp.pixel = Picture;
    whole = fx::MakeBmp(sp);
  }
  // The front half is a well-formed start of a file, so this case differs from the text file,
  // which is wrong from its first byte.
  fx::WriteFile("bmp/Short.bmp", whole.substr(0, whole.size() / 2));
  fx::WriteFile("bmp/Text.bmp", "not a picture");
  for (const char* file : {"bmp\\Gone.bmp", "bmp\\Short.bmp", "bmp\\Text.bmp"}) {
    for (int m : {3, 4}) {
      SCOPED_TRACE(std::string(file) + " " + fx::kModes[m].name);
      platform::TakeShownBoxes();
      DDSURFACEDATA table[2] = {};
      DDFILEDATA files[2];
      // A good picture comes first, so the failure happens in the middle of a table and not on its
      // first slot.
      SetRecord(files[0], "bmp\\Pic24.bmp");
      SetRecord(files[1], file);
      ASSERT_TRUE(fx::Start(fx::kModes[m], table, files, 2));
      const int list[2] = {0, 1};
      EXPECT_FALSE(DDLoadSurfaceTable(table, list, 2));
      const auto shown = platform::TakeShownBoxes();
      ASSERT_EQ(shown.size(), 1u);
      const std::string shownPath = platform::ShownGamePath(file);
      // rfind with position 0 is a starts-with test. Only the beginning is compared because the
      // reason in brackets depends on how the file is unreadable.
      EXPECT_EQ(shown[0].text.rfind(shownPath + " の読み込みに失敗！\n("_sj, 0), 0u) << shown[0].text;
      EXPECT_TRUE(fx::Contains(fx::ReadLines("Report_Game.txt"), "LoadImage Err " + shownPath));
      DDRelease();
    }
  }
}

TEST_F(Surfaces, FileSurfacesUnderTheSceneRenderer) {
  WriteSlotFiles();
  ASSERT_TRUE(fx::Start(fx::kModes[4]));
  DDSetTransmit(255, 0, 255);
  DDSURFACEDATA s{};
  // Success is 0 here, the opposite of DDCreateSurface, which returns TRUE. Pass the result to
  // DDCheckSurfaceError to get a BOOL.
  ASSERT_EQ(DDCreateSurfaceFromFile(&s, "bmp\\Pic24.bmp", 1, 32, 1, 0, nullptr, 0, 0, 0, 0), 0);
  EXPECT_STREQ(s.szName, "OffScreenFromFile");
  EXPECT_EQ(s.lpDT->bRenderTarget, 0);
  EXPECT_EQ(s.lpDT->SurfaceDesc.pool, softdev::POOL_MANAGED);
  EXPECT_EQ(s.nMemoryType, 1);                           // as asked
  EXPECT_EQ(s.lpDT->lpSurface->Pixels().Get(0, 0), 0u);  // the key loads transparent
  // (10,10) lies in the second band and off the diagonal, which passes x = 20 on that row, so it
  // has the plain band colour with full alpha.
  EXPECT_EQ(s.lpDT->lpSurface->Pixels().Get(10, 10), 0xFF20C040u);

  // A vertex buffer that cannot be made is a failure.
  DDSURFACEDATA v{};
  softdev::GetFaults().vertexBuffer = 1;
  const int r = DDCreateSurfaceFromFile(&v, "bmp\\Pic24.bmp", 1, 32, 0, 0, nullptr, 0, 0, 0, 0);
  EXPECT_NE(r, 0);
  EXPECT_FALSE(DDCheckSurfaceError(r));
  DDReleaseSurface(&v);

  // Out of video memory: a system texture, the file's name in the log.
  softdev::GetFaults().outOfVideoMemory = true;
  DDSURFACEDATA o{};
  ASSERT_EQ(DDCreateSurfaceFromFile(&o, "bmp\\Pic24.bmp", 1, 32, 0, 0, nullptr, 0, 0, 0, 0), 0);
  EXPECT_EQ(o.lpDT->nMemoryType, 1);
  EXPECT_TRUE(fx::Contains(fx::ReadLines("Report_Game.txt"),
                           "VRAM不足のためシステムメモリにテクスチャを作成します。(bmp/Pic24.bmp)"_sj));
  softdev::GetFaults().outOfVideoMemory = false;

  // Code 8 is the one DDCheckSurfaceError logs as LOADIMAGE_ERR.
  EXPECT_EQ(DDCreateSurfaceFromFile(&v, "bmp\\None.bmp", 1, 32, 0, 0, nullptr, 0, 0, 0, 0), 8);
  EXPECT_TRUE(fx::Contains(fx::ReadLines("Report_Game.txt"), "LoadImage Err bmp/None.bmp"));
  DDReleaseSurface(&v);
  DDReleaseSurface(&o);
  DDReleaseSurface(&s);
}

TEST_F(Surfaces, SceneMirrorFlipsEachCellAndAliasesOwnNothing) {
  fx::BmpPlan sp;
  sp.width = 96;
  sp.height = 4;
  sp.bitCount = 24;
  // Green is 2x + 1 and blue is y, so in 32 bits each pixel tells its own column and row. The
  // largest green is 191, which still fits a byte.
  sp.pixel = [](int x, int y) { return uint32_t(x * 2 + 1) << 8 | uint32_t(y); };
  fx::WriteFile("cells.bmp", fx::MakeBmp(sp));
  for (int m : {3, 4}) {
    SCOPED_TRACE(fx::kModes[m].name);
    ASSERT_TRUE(fx::Start(fx::kModes[m]));
    DDSURFACEDATA plain{}, mirrored{};
    ASSERT_EQ(DDCreateSurfaceFromFile(&plain, "cells.bmp", 0, m == 3 ? 16 : 32, 0, 0, nullptr, 0, 0, 0, 0), 0);
    ASSERT_EQ(DDCreateSurfaceFromFile(&mirrored, "cells.bmp", 0, m == 3 ? 16 : 32, 0, 0, nullptr, 0, 32, 0, 0), 0);
    auto& a = plain.lpDT->lpSurface->Pixels();
    auto& b = mirrored.lpDT->lpSurface->Pixels();
    // Each 32-pixel cell is reversed within itself and cells keep their places. Column 0 comes
    // from 31, and column 40 from 32 + 31 - 8 = 55.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 96; ++x) ASSERT_EQ(b.Get(x, y), a.Get((x / 32) * 32 + 31 - x % 32, y)) << x << "," << y;
    EXPECT_EQ(g_D3DSurfaceList.size(), 4u);  // the temporary copy is gone again

    DDSURFACEDATA alias{};
    // Naming mirrored as the source makes an alias: it gets a record but no texture, and is not
    // added to g_D3DSurfaceList.
    ASSERT_TRUE(DDCreateSurface(&alias, 32, 4, 0, 0, 0, &mirrored, 0));
    EXPECT_EQ(alias.lpDT->lpTexture, nullptr);
    EXPECT_EQ(alias.lpDT->nTexIndex, 0);
    EXPECT_EQ(g_D3DSurfaceList.size(), 4u);
    DDSURFACEDATA* resolved = &alias;
    // The pointer itself is replaced, so callers pass the address of a local pointer and go on
    // with the real surface.
    DDResolveAlias(&resolved);
    EXPECT_EQ(resolved, &mirrored);
    // The alias goes first. Its release must leave the source's texture alone, since mirrored is
    // still in use.
    DDReleaseSurface(&alias);
    EXPECT_NE(mirrored.lpDT->lpTexture, nullptr);
    EXPECT_EQ(g_D3DSurfaceList.size(), 4u);
    DDReleaseSurface(&mirrored);
    DDReleaseSurface(&plain);
    DDRelease();
  }
}

TEST_F(Surfaces, MirrorRectanglesOfAnAlias) {
  ASSERT_TRUE(fx::Start(fx::kModes[4]));
  DDSURFACEDATA alias{};
  alias.lpAlias = &g_WorkSD;
  alias.nMirrorX = 32;
  // A piece inside one 32-pixel cell is reflected in that cell and read backwards. Start 70 is 6
  // into the cell at 64, so it becomes 96 - 6 = 90 with width -10. A piece 64 wide spans two cells
  // and is left as it is.
  struct Row {
    int sx, sw, wantSx, wantSw;
  } rows[] = {{64, 32, 96, -32}, {70, 10, 90, -10}, {0, 64, 0, 64}};
  for (auto r : rows) {
    int sx = r.sx, sy = 0, sw = r.sw, sh = 8;
    DDMirrorRect(&alias, &sx, &sy, &sw, &sh);
    EXPECT_EQ(sx, r.wantSx);
    EXPECT_EQ(sw, r.wantSw);
    EXPECT_EQ(sh, 8);
  }
}

TEST_F(Surfaces, PageSurfacesAreKeyedFilledAndFallBackToSystemMemory) {
  ASSERT_TRUE(fx::Start(fx::kModes[2]));
  DDSetTransmit(255, 0, 255);
  // Set before the surface is made, because a new page surface is filled with palette number 0.
  g_Palette[0] = {1, 2, 3, 0};
  DDSURFACEDATA s{}, t{};
  ASSERT_TRUE(DDCreateSurface(&s, 5, 4, 1, 0, 0, nullptr, 0));
  EXPECT_TRUE(s.lpDD->lpDDS->HasColorKey());
  EXPECT_EQ(s.lpDD->lpDDS->ColorKey(), 0xFF00FFu);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) ASSERT_EQ(s.lpDD->lpDDS->Pixels().Get(x, y), PalNumToRGB(0));
  EXPECT_EQ(s.nMemoryType, 0);
  softdev::GetFaults().outOfVideoMemory = true;
  ASSERT_TRUE(DDCreateSurface(&t, 5, 4, 0, 0, 0, nullptr, 0));
  EXPECT_EQ(t.nMemoryType, 1);
  EXPECT_FALSE(t.lpDD->lpDDS->HasColorKey());
  DDReleaseSurface(&t);
  // The call below asks for system memory outright, so there is no other memory to fall back on
  // and the failure reaches the caller.
  softdev::GetFaults().surfaceCreate = 1;
  EXPECT_FALSE(DDCreateSurface(&t, 5, 4, 0, 1, 0, nullptr, 0));
  EXPECT_TRUE(fx::Contains(fx::ReadLines("Report_Game.txt"), "CreateSurface System Err"));
  DDReleaseSurface(&t);
  DDReleaseSurface(&s);

  // Neither TRUE nor FALSE, so the checks below prove that the call wrote an answer.
  BOOL larger = -1;
  fx::WriteFile("p.bmp", fx::MakeBmp({30, 10, 24, false, false, false, {}, [](int, int) { return 0u; }}));
  // The file is 30 by 10 against a limit of 20 by 20; one side over the limit is enough.
  EXPECT_TRUE(DDCheckBitmapSize(&larger, "p.bmp", 20, 20));
  EXPECT_EQ(larger, TRUE);
  // A file that cannot be read returns FALSE and also resets the answer, which was TRUE from the
  // call before.
  EXPECT_FALSE(DDCheckBitmapSize(&larger, "q.bmp", 20, 20));
  EXPECT_EQ(larger, FALSE);
}

TEST_F(Surfaces, VectorsAndListsOfSurfaces) {
  ASSERT_TRUE(fx::Start(fx::kModes[4]));
  std::vector<DDSURFACEDATA> v;
  std::vector<DDFILEDATA> vr;
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(DDAddSurface(v, vr, 4 + i, 4, 1, 0, 1, nullptr));  // grows and moves
  EXPECT_EQ(vr[3].bColorKey, 1);
  EXPECT_EQ(vr[3].nD3DMemoryType, 1);
  EXPECT_EQ(g_D3DSurfaceList.size(), 22u);
  // The global list holds pointers to the elements. When the vector moves its storage they must be
  // renewed, so each has to lie inside the present array.
  for (auto* p : g_D3DSurfaceList)
    if (p != &g_VirBackBuffer && p != &g_WorkSD) {
      ASSERT_TRUE(p >= v.data() && p < v.data() + v.size());
    }
  DDReleaseSurfaceVector(v);
  EXPECT_EQ(g_D3DSurfaceList.size(), 2u);
  // Release frees what the surfaces hold but does not erase the elements.
  EXPECT_EQ(v.size(), 20u);

  std::list<DDSURFACEDATA> l;
  std::list<DDFILEDATA> lr;
  ASSERT_TRUE(DDAddSurfaceToList(l, lr, 4, 4, 0, 0, 1, nullptr));
  ASSERT_TRUE(DDAddSurfaceToList(l, lr, 5, 4, 0, 0, 1, nullptr));
  // Index 1 puts the new surface before the present second one, turning widths 4, 5 into 4, 6, 5.
  ASSERT_TRUE(DDInsertSurfaceToList(l, lr, 1, 6, 4, 0, 0, 1, nullptr));
  ASSERT_TRUE(DDInsertSurfaceToList(l, lr, unsigned(-1), 7, 4, 0, 0, 1, nullptr));  // past the end: appended
  std::vector<int> widths;
  for (auto& s : l) widths.push_back(s.nWidth);
  EXPECT_EQ(widths, (std::vector<int>{4, 6, 5, 7}));
  DDSURFACEDATA* second = &*std::next(l.begin());
  // The surface is found by its address, and its record is removed from the parallel list so the
  // two stay in step.
  EXPECT_TRUE(DDRemoveSurfaceFromList(l, lr, second));
  EXPECT_EQ(l.size(), 3u);
  EXPECT_EQ(lr.size(), 3u);
  DDSURFACEDATA stranger{};
  EXPECT_FALSE(DDRemoveSurfaceFromList(l, lr, &stranger));
  DDReleaseSurfaceList(l);
  EXPECT_EQ(g_D3DSurfaceList.size(), 2u);
}

TEST_F(Surfaces, SurfaceErrorsAreEveryNonZeroCode) {
  // Codes 4, 8 and 9 have names in the log; other failures are written in lower-case hex. A null
  // log means there is nothing to look for.
  const struct {
    int code;
    BOOL ok;
    const char* log;
  } rows[] = {{0, TRUE, nullptr},          {4, FALSE, "CREATESURFACE_ERR"},
              {8, FALSE, "LOADIMAGE_ERR"}, {9, FALSE, "SETCOLORKEY_ERR"},
              {1, FALSE, "SURFACE_ERR 1"}, {int(0x8876086C), FALSE, "SURFACE_ERR 8876086c"}};
  for (auto r : rows) {
    EXPECT_EQ(DDCheckSurfaceError(r.code), r.ok) << r.code;
    if (r.log) {
      EXPECT_TRUE(fx::Contains(fx::ReadLines("RE_Veri.txt"), r.log)) << r.log;
    }
  }
}

TEST_F(Surfaces, ReloadTakesThePictureFromItsFileAgain) {
  WriteSlotFiles();
  ASSERT_TRUE(fx::Start(fx::kModes[2]));
  DDSURFACEDATA s{};
  // The mirror step of 12 splits the 24-pixel picture into two cells, so a reload that forgot the
  // step would give different pixels.
  ASSERT_EQ(DDCreateSurfaceFromFile(&s, "bmp\\Pic24.bmp", 1, 32, 0, 0, nullptr, 0, 12, 0, 0), 0);
  const auto before = fx::ReadSurface(&s);
  // Paints over the picture, so the comparison below can pass only if the reload really replaced
  // the pixels.
  ASSERT_EQ(s.lpDD->lpDDS->ColorFill(nullptr, 0x123456), softdev::OK);
  ASSERT_TRUE(DDReloadSurface(&s, 32));
  EXPECT_EQ(fx::ReadSurface(&s), before);  // mirror steps kept
  DDReleaseSurface(&s);
}

TEST_F(Surfaces, PageFillsClampBothEdgesAndRefuseWhatLiesOutside) {
  ASSERT_TRUE(fx::Start(fx::kModes[2]));
  DDSURFACEDATA s{};
  ASSERT_TRUE(DDCreateSurface(&s, 16, 8, 0, 0, 0, nullptr, 0));
  auto& px = s.lpDD->lpDDS->Pixels();
  // Columns -4 to 5 are asked for and 0 to 5 remain, so pixel 5 is set and pixel 6 is not.
  EXPECT_EQ(ddinternal::FillRectPage(&s, -4, 0, 10, 1, 7), softdev::OK);
  EXPECT_EQ(px.Get(5, 0), 7u);
  EXPECT_EQ(px.Get(6, 0), 0u);
  // Starting left of the surface and reaching past its right edge.
  EXPECT_EQ(ddinternal::FillRectPage(&s, -4, 2, 40, 1, 9), softdev::OK);
  EXPECT_EQ(px.Get(0, 2), 9u);
  EXPECT_EQ(px.Get(15, 2), 9u);
  // Column 20 is past the width of 16, so nothing is left to fill and an error is returned instead
  // of OK.
  EXPECT_EQ(ddinternal::FillRectPage(&s, 20, 0, 4, 4, 5), softdev::ERR_INVALIDRECT);
  // A size at the end of an int reaches past the surface; it never wraps
  // round to its other side.
  constexpr int kMax = 0x7fffffff;
  // 2 + kMax does not fit in an int, so the right edge has to be limited without forming that sum
  // as an int.
  EXPECT_EQ(ddinternal::FillRectPage(&s, 2, 4, kMax, 1, 3), softdev::OK);
  EXPECT_EQ(px.Get(1, 4), 0u);
  EXPECT_EQ(px.Get(15, 4), 3u);
  EXPECT_EQ(ddinternal::FillRectPage(&s, 0, kMax - 1, 4, 4, 5), softdev::ERR_INVALIDRECT);
  DDReleaseSurface(&s);
}

TEST_F(Surfaces, BlitRectanglesAreClippedAsEachRendererDoes) {
  constexpr int kMax = 0x7fffffff;
  // Written this way because the literal 0x80000000 would not have type int.
  constexpr int kMin = -kMax - 1;
  // Inputs come first, then the expected result, whose zeros are not compared when ok is FALSE. In
  // the scaled page case, 16 of 64 target columns are cut, which is 16 / 64 * 32 = 8 source
  // columns, so sx becomes 8 and sw 24.
  struct Row {
    int mode;
    int x, y, w, h, sx, sy, sw, sh;
    BOOL ok;
    int wx, wy, ww, wh, wsx, wsy, wsw, wsh;
  } rows[] = {
      // same size: the source is clamped first, a negative x moves the source on
      {2, -10, 0, 32, 32, 0, 0, 32, 32, TRUE, 0, 0, 22, 32, 10, 0, 22, 32},
      {4, -10, 0, 32, 32, 0, 0, 32, 32, TRUE, 0, 0, 22, 32, 10, 0, 22, 32},
      // a negative sx is cut without moving x
      {2, 100, 0, 32, 32, -5, 0, 32, 32, TRUE, 100, 0, 27, 32, 0, 0, 27, 32},
      // the right edge of the destination
      {2, 620, 0, 32, 32, 0, 0, 32, 32, TRUE, 620, 0, 20, 32, 0, 0, 20, 32},
      // scaled, page renderer: the destination is clipped by trunc(-x / w * sw)
      {2, -16, 0, 64, 64, 0, 0, 32, 32, TRUE, 0, 0, 48, 64, 8, 0, 24, 32},
      // scaled, scene renderer: the destination is left to the device
      {4, -16, 0, 64, 64, 0, 0, 32, 32, TRUE, -16, 0, 64, 64, 0, 0, 32, 32},
      // a mirrored source interval keeps its direction
      {4, 0, 0, 64, 32, 32, 0, -32, 32, TRUE, 0, 0, 64, 32, 32, 0, -32, 32},
      {2, 0, 0, 0, 32, 0, 0, 32, 32, FALSE, 0, 0, 0, 32, 0, 0, 32, 32},
      {2, 700, 0, 64, 64, 0, 0, 32, 32, FALSE, 0, 0, 0, 0, 0, 0, 0, 0},
      // at the ends of an int: cut, never wrapped back onto either surface
      {2, kMax - 5, 0, 32, 32, 0, 0, 32, 32, FALSE, 0, 0, 0, 0, 0, 0, 0, 0},
      {2, kMin + 3, 0, 32, 32, 0, 0, 32, 32, FALSE, 0, 0, 0, 0, 0, 0, 0, 0},
      {2, 0, 0, 32, 32, kMax - 5, 0, 32, 32, FALSE, 0, 0, 0, 0, 0, 0, 0, 0},
      {2, 0, 0, kMax, 32, 0, 0, kMax, 32, TRUE, 0, 0, 32, 32, 0, 0, 32, 32},
      {2, kMin, 0, 64, 64, 0, 0, 32, 32, FALSE, 0, 0, 0, 0, 0, 0, 0, 0},
      {2, kMax - 10, 0, 64, 64, 0, 0, 32, 32, FALSE, 0, 0, 0, 0, 0, 0, 0, 0},
      {4, 0, 0, 64, 64, kMax - 5, 0, 32, 32, FALSE, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << fx::kModes[r.mode].name << " x=" << r.x << " sx=" << r.sx << " sw=" << r.sw);
    ASSERT_TRUE(fx::Start(fx::kModes[r.mode]));
    // Clipping needs only the sizes, so the source has no pixels behind it.
    DDSURFACEDATA src{};
    src.nWidth = 32;
    src.nHeight = 32;
    // DDClipBlt writes its results through these pointers, so it works on copies and the row keeps
    // its inputs for the messages.
    int x = r.x, y = r.y, w = r.w, h = r.h, sx = r.sx, sy = r.sy, sw = r.sw, sh = r.sh;
    EXPECT_EQ(DDClipBlt(&g_BackBuffer, &x, &y, &w, &h, &src, &sx, &sy, &sw, &sh), r.ok);
    if (r.ok) {
      EXPECT_EQ((std::vector<int>{x, y, w, h, sx, sy, sw, sh}),
                (std::vector<int>{r.wx, r.wy, r.ww, r.wh, r.wsx, r.wsy, r.wsw, r.wsh}));
    }
    DDRelease();
  }
}

// Blits whose place is near the ends of an int, onto the screen and onto
// a surface the scene renderer copies pixel by pixel: nothing lands, and
// a blit at the screen's edge still draws its part.
TEST_F(Surfaces, BlitsAtTheEndsOfAnIntDrawOnlyWhatIsOnTheSurface) {
  constexpr int kMax = 0x7fffffff;
  constexpr int kMin = -kMax - 1;
  // The first four keep their size and the last two are scaled from 32 to 64, so both blit paths
  // meet the extreme positions.
  struct Blit {
    int x, y, w, h, sx, sy, sw, sh;
  } blits[] = {
      {kMax - 5, 0, 32, 32, 0, 0, 32, 32}, {kMin + 3, 0, 32, 32, 0, 0, 32, 32},  {0, kMax - 5, 32, 32, 0, 0, 32, 32},
      {0, 0, 32, 32, kMax - 5, 0, 32, 32}, {kMax - 10, 0, 64, 64, 0, 0, 32, 32}, {kMin, 0, 64, 64, 0, 0, 32, 32},
  };
  for (int m : {2, 4}) {
    SCOPED_TRACE(fx::kModes[m].name);
    ASSERT_TRUE(fx::Start(fx::kModes[m]));
    ASSERT_TRUE(fx::UsePaletteBmp());
    DDSURFACEDATA src{}, work{};
    ASSERT_TRUE(DDCreateSurface(&src, 32, 32, 0, 0, 0, nullptr, 0));
    ASSERT_TRUE(DDCreateSurface(&work, 64, 48, 0, 0, 0, nullptr, 0));
    // The source is filled with 7 and the targets with 3, so a stray pixel is visible in the
    // comparison.
    DDFill(&src, 7);
    for (DDSURFACEDATA* dst : {&g_BackBuffer, &work}) {
      DDFill(dst, 3);
      // Taken once for the whole list, since none of these blits may change the target.
      const std::vector<uint32_t> before = fx::ReadSurface(dst);
      for (const Blit& b : blits) {
        SCOPED_TRACE(testing::Message() << "x=" << b.x << " y=" << b.y << " sx=" << b.sx << " w=" << b.w);
        if (b.w == b.sw && b.h == b.sh)
          DDBlt(dst, b.x, b.y, b.w, b.h, &src, b.sx, b.sy, 0);
        else
          DDStretchBlt(dst, b.x, b.y, b.w, b.h, &src, b.sx, b.sy, b.sw, b.sh, 0);
        EXPECT_EQ(fx::ReadSurface(dst), before);
      }
      // At the right edge the part on the surface is drawn.
      DDBlt(dst, dst->nWidth - 2, 0, 32, 32, &src, 0, 0, 0);
      const std::vector<uint32_t> after = fx::ReadSurface(dst);
      // The blit starts two columns from the right edge, so the last column of row 0 changes and
      // the third from last keeps its colour.
      EXPECT_NE(after[size_t(dst->nWidth) - 1], before[size_t(dst->nWidth) - 1]);
      EXPECT_EQ(after[size_t(dst->nWidth) - 3], before[size_t(dst->nWidth) - 3]);
    }
    // The test's own surfaces are released while the renderer that made them is still running.
    DDReleaseSurface(&work);
    DDReleaseSurface(&src);
    DDRelease();
  }
}
