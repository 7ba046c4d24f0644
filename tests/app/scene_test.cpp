/*
 * Tests the scene manager, the game loop, the menu input and the colour animation by running them
 * call by call. Scene factories are registered for CountedScene, m_nCurScene selects one, and each
 * Frame is judged by the live scenes, the phases run and the messages RecordingWindow caught. The
 * palette tests start a renderer with DDInit, compare the global colour tables after a known
 * number of calls, and release it again. Scene registrations, counters and tables outlast a test,
 * so the tests set what they rely on first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/main_window.h"
#include "app/scene.h"
#include "app/slots.h"
#include "foundation/globals.h"
#include "foundation/input.h"
#include "foundation/sjis_literal.h"
#include "game_fixture.h"
#include "graphics/dd.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/thread.h"
#include "records/system_data.h"
#include "platform/msgbox.h"
#include "support/test_support.h"

namespace {

// A window object on the test thread that records what reaches it.
struct RecordingWindow {
  RecordingWindow() {
    // The procedure holds this object's address, so a RecordingWindow must stay where it was made
    // until its destructor has destroyed the window.
    hwnd = platform::CreateWindowObject([this](platform::WindowHandle, uint32_t msg, uintptr_t wParam, intptr_t) {
      seen.push_back({msg, wParam});
      return intptr_t{0};
    });
    g_hWnd = hwnd;
  }
  ~RecordingWindow() {
    g_hWnd = platform::WindowHandle{};
    platform::DestroyWindowObject(hwnd);
  }
  // Posted messages are delivered now.
  void Pump() {
    // Only posted messages need this; a sent one is in seen as soon as the sender returns.
    platform::Message m;
    while (platform::PeekMessage(m, true)) platform::DispatchMessage(m);
  }
  int Count(uint32_t msg) const {
    int n = 0;
    for (const auto& s : seen) n += s.first == msg;
    return n;
  }
  platform::WindowHandle hwnd;
  std::vector<std::pair<uint32_t, uintptr_t>> seen;
};

// The phase count is atomic because the GameLoop test polls it while another thread runs the
// phases. The live count is plain: that test does not read it while the thread runs, and deletes
// the scenes after Join.
int g_alive = 0;
std::atomic<int> g_phaseRuns{0};

// Counts itself from constructor to destructor, so g_alive shows whether the manager really
// deleted a scene and did not merely forget it.
class CountedScene : public cScene {
 public:
  explicit CountedScene(bool throwInInit = false) : m_bThrow(throwInInit) {
    ++g_alive;
    m_Phases = {[](cScene*) { ++g_phaseRuns; }};
  }
  ~CountedScene() override { --g_alive; }
  void Init() override {
    // Thrown after the constructor has counted the scene: such a scene exists and is in g_alive,
    // unlike one whose factory throws.
    if (m_bThrow) throw "初期化できません"_sj;
  }
  bool m_bThrow;
};

}  // namespace

// Follows 33 calls with step 16 between 0 and 255. Calls 0 to 14 rise to 240; call 15 would give
// 256, so the value stays and the direction turns; call 29 is back at 16; call 30 would reach 0,
// so it turns again and returns 1.
TEST(PingPongStep, RunsInsideTheBoundsAndReportsTheLowerTurnOnce) {
  int value = 0, direction = 0;
  std::vector<int> values, results;
  for (int i = 0; i < 33; ++i) {
    results.push_back(PingPongStep(&value, &direction, 16, 0, 255));
    values.push_back(value);
  }
  // Rises 16 .. 240, turns at the top, falls to 16, turns at the bottom.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(values[i], 16 * (i + 1)) << i;
  EXPECT_EQ(values[15], 240);
  // Direction 0 is rising: after the lower turn the value climbs again.
  EXPECT_EQ(direction == 0, true);
  EXPECT_EQ(values[16], 224);
  EXPECT_EQ(values[29], 16);
  EXPECT_EQ(values[30], 16);  // the lower turn puts the value back
  EXPECT_EQ(values[31], 32);
  int ones = 0;
  for (size_t i = 0; i < results.size(); ++i) {
    ones += results[i];
    if (results[i]) {
      EXPECT_EQ(i, 30u);
    }
  }
  EXPECT_EQ(ones, 1);
  // Any other direction value does nothing.
  int v = 50, d = 7;
  EXPECT_EQ(PingPongStep(&v, &d, 16, 0, 255), 0);
  EXPECT_EQ(v, 50);
}

// A request is dropped only if the number is the last one and both the last and the new request
// have keep set. The fifth step is sent because the one before had keep 0; the sixth is dropped
// although its kind differs. Number 0 is sent even when repeated.
TEST(SceneManager, RequestBgmLeavesAKeptSongAlone) {
  RecordingWindow window;
  cSceneManager manager;
  struct Step {
    int number, keep, kind;
    bool sent;
  } steps[] = {
      {5, 1, 4, true},  {5, 1, 4, false}, {5, 0, 4, true}, {5, 0, 4, true}, {5, 1, 4, true},
      {5, 1, 1, false}, {0, 1, 0, true},  {0, 1, 0, true}, {6, 1, 2, true}, {5, 1, 4, true},
  };
  int expected = 0;
  for (const Step& s : steps) {
    manager.RequestBgm(s.number, static_cast<uint8_t>(s.keep), s.kind);
    expected += s.sent;
    // Counted without Pump, so the request has to be sent to the window directly and not posted.
    ASSERT_EQ(window.Count(UM_BGM), expected) << s.number << " " << s.keep;
    if (s.sent) {
      EXPECT_EQ(window.seen.back().second, static_cast<uintptr_t>(s.kind));
    }
  }
  // The last request is remembered with its keep flag; the next comparison needs both.
  EXPECT_EQ(manager.m_nLastBgm, 5);
  EXPECT_EQ(manager.m_bLastBgmKeep, 1);
}

TEST(SceneManager, ScenesAreMadeOnFirstUseAndTheOthersDeleted) {
  RecordingWindow window;
  g_alive = 0;
  g_phaseRuns = 0;
  cSceneManager::RegisterScene(SCENEID_TITLE, [] { return std::make_unique<CountedScene>(); });
  cSceneManager::RegisterScene(SCENEID_STAGESELECT, [] { return std::make_unique<CountedScene>(); });
  cSceneManager::RegisterScene(SCENEID_OPTION, []() -> std::unique_ptr<cScene> { throw "作成できません"_sj; });
  cSceneManager::RegisterScene(SCENEID_WORLDMAP, [] { return std::make_unique<CountedScene>(true); });
  cSceneManager manager;

  // Choosing a scene only sets the id. The next Frame makes the scene, runs Init, moves to phase 0
  // and runs that phase, all in one call.
  manager.m_nCurScene = SCENEID_STAGESELECT;
  ASSERT_EQ(manager.Frame(), 1);
  EXPECT_NE(manager.GetScene(SCENEID_STAGESELECT), nullptr);
  EXPECT_EQ(manager.GetScene(SCENEID_STAGESELECT)->m_nPhase, 0);
  EXPECT_EQ(g_phaseRuns, 1);
  ASSERT_EQ(manager.Frame(), 1);
  EXPECT_EQ(g_phaseRuns, 2);
  // Still one after two frames: the second used the scene made by the first.
  EXPECT_EQ(g_alive, 1);

  // Back to the title: the stage select goes on the frame the title comes.
  manager.m_nCurScene = SCENEID_TITLE;
  ASSERT_EQ(manager.Frame(), 1);
  EXPECT_EQ(manager.GetScene(SCENEID_STAGESELECT), nullptr);
  EXPECT_NE(manager.GetScene(SCENEID_TITLE), nullptr);
  EXPECT_EQ(g_alive, 1);
  window.Pump();
  EXPECT_EQ(window.Count(platform::WM_CLOSE), 0);

  // A scene that cannot be made is never run: the others are gone, the
  // failure closes the window.
  manager.m_nCurScene = SCENEID_OPTION;
  // The count so far, against which both failing scenes below are checked: neither may run a
  // phase.
  const int runs = g_phaseRuns;
  // Frame returns 1 on a failure too. The failure shows only in the WM_CLOSE, which is posted and
  // so needs the Pump before counting.
  ASSERT_EQ(manager.Frame(), 1);
  EXPECT_EQ(manager.CountScenes(), 0);
  EXPECT_EQ(g_alive, 0);
  EXPECT_EQ(g_phaseRuns, runs);
  window.Pump();
  EXPECT_EQ(window.Count(platform::WM_CLOSE), 1);

  // A scene whose Init throws stays before its first phase and closes too.
  manager.m_nCurScene = SCENEID_WORLDMAP;
  ASSERT_EQ(manager.Frame(), 1);
  ASSERT_NE(manager.GetScene(SCENEID_WORLDMAP), nullptr);
  // -1 means that Init has not been completed; the scene is kept, but no phase may run on it.
  EXPECT_EQ(manager.GetScene(SCENEID_WORLDMAP)->m_nPhase, -1);
  EXPECT_EQ(g_phaseRuns, runs);
  window.Pump();
  // The count covers the whole test: one close from the factory that threw, one from this Init.
  EXPECT_EQ(window.Count(platform::WM_CLOSE), 2);

  // An id outside the six runs nothing and deletes everything.
  manager.m_nCurScene = 9;
  ASSERT_EQ(manager.Frame(), 1);
  // The scene whose Init threw is deleted here as well.
  EXPECT_EQ(manager.CountScenes(), 0);
  EXPECT_EQ(g_alive, 0);
}

TEST(LoadHbtPalette, ReadsTheBlendTableOfTheLevelAndFillsTheColourRows) {
  ScopedTempDir dir;
  // With nothing to load the answer is success, so 1 does not prove that a file was read.
  EXPECT_EQ(LoadHbtPalette(3), 1);  // no 8-bit page renderer: nothing to read
  appfx::WritePaletteBmp("bmp/plt/Palette.bmp");
  ASSERT_TRUE(DDInit(0, platform::WindowHandle{}, 640, 480, 8, 0, 0, 1, 60, 0, g_BitmapSurfaces, g_BitmapSlots,
                     kBitmapSlotCount, 0));
  // Empties the record of boxes, so the one found below comes from the missing table.
  platform::TakeShownBoxes();
  EXPECT_EQ(LoadHbtPalette(3), 0);
  const auto boxes = platform::TakeShownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "bmp/hbt/hbt03.dat の読み込みに失敗！"_sj);

  std::string table(65536, '\0');
  // Each byte is its index times 7, cut to 8 bits, so entry 1 of the loaded table must be 7.
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<char>(i * 7);
  std::filesystem::create_directories("bmp/hbt");
  WriteNativeFile("bmp/hbt/hbt03.dat", table);
  WriteNativeFile("bmp/hbt/hbt23.dat", table);
  ASSERT_EQ(LoadHbtPalette(3), 1);
  EXPECT_EQ(g_BlendTable[1], 7);
  EXPECT_EQ(g_Palette[15].peRed, 15);  // below the range: untouched
  // Places 16 to 207 form a ring of 192, and the red value tells which place a colour came from.
  // Place 16 takes 16 + 48 = 64 and 159 takes 207; 160 would take 208, which is past the end, so
  // it takes 16.
  EXPECT_EQ(g_Palette[16].peRed, 64);  // 48 places on
  EXPECT_EQ(g_Palette[159].peRed, 207);
  EXPECT_EQ(g_Palette[160].peRed, 16);  // wrapped round the range
  EXPECT_EQ(g_Palette[208].peRed, 208);

  // This level fills all twelve rows of 16 with the colours of the last row, 192 to 207; place 208
  // lies outside and keeps its own.
  ASSERT_EQ(LoadHbtPalette(23), 1);
  for (int k = 0; k < 12; ++k)
    for (int j = 0; j < 16; ++j) EXPECT_EQ(g_Palette[16 + k * 16 + j].peRed, 192 + j) << k << "," << j;
  EXPECT_EQ(g_Palette[208].peRed, 208);
  // The base palette has to follow the change, or the two tables would disagree.
  EXPECT_EQ(std::memcmp(g_BasePalette, g_Palette, sizeof g_BasePalette), 0);
  DDRelease();
}

TEST(GameLoop, RunsFramesOnlyWhileTheApplicationIsActiveAndEndsOnQuit) {
  g_alive = 0;
  g_phaseRuns = 0;
  cSceneManager::RegisterScene(SCENEID_TITLE, [] { return std::make_unique<CountedScene>(); });
  // Set before the thread starts, so the loop finds its scene on the first active frame.
  g_SceneManager.m_nCurScene = SCENEID_TITLE;
  g_bActive = 0;
  const int before = g_SceneManager.FrameCount();
  std::unique_ptr<platform::Thread> game = platform::Thread::Start(&GameLoop, nullptr);
  ASSERT_TRUE(game);
  while (!platform::PostThreadMessageTo(game->Id(), WM_THREADSTART)) platform::SleepMs(0);
  platform::SleepMs(100);
  // The thread has had 100 ms and made no frame, because g_bActive is 0.
  EXPECT_EQ(g_SceneManager.FrameCount(), before);
  g_bActive = 1;
  for (int i = 0; i < 2000 && g_phaseRuns < 5; ++i) platform::SleepMs(1);
  EXPECT_GE(g_phaseRuns, 5);
  g_bActive = 0;
  // Posted while inactive: the loop has to take WM_QUIT even when it runs no frames, or Join would
  // wait for ever.
  platform::PostThreadMessageTo(game->Id(), platform::WM_QUIT);
  game->Join();
  EXPECT_EQ(game->ExitCode(), 1u);
  // The manager is global, so its scene is deleted here, after Join, when no other thread uses it.
  g_SceneManager.DeleteScenes();
}

TEST(AnimatePalette, SceneRendererColoursRiseFallAndCycle) {
  ASSERT_TRUE(DDInit(1, platform::WindowHandle{}, 640, 480, 32, 0, 1, 1, 60, 0, g_BitmapSurfaces, g_BitmapSlots,
                     kBitmapSlotCount, 0));
  g_SystemData.m_nPaletteAnimStep = 16;
  ResetColourAnimation();
  AnimatePalette();  // formed from the start values, then stepped
  EXPECT_EQ(g_AnimColours[1].dwDiffuse, 0xFF000000u);
  // Each call shows the values left by the one before: the first shows 0 and steps to 16, the
  // second shows 16, which is 0x10.
  AnimatePalette();
  EXPECT_EQ(g_AnimColours[1].dwDiffuse, 0xFF101010u);
  EXPECT_EQ(g_AnimColours[1].nColorOp, 7);
  EXPECT_EQ(g_AnimColours[2].dwDiffuse, 0xFF101010u);
  EXPECT_EQ(g_AnimColours[2].nColorOp, 10);
  EXPECT_EQ(g_AnimColours[3].dwDiffuse, 0xFF100000u);
  EXPECT_EQ(g_AnimColours[6].dwDiffuse, 0xFF101000u);
  EXPECT_EQ(g_AnimColours[7].dwDiffuse, 0xFF100004u);
  EXPECT_EQ(g_AnimColours[8].dwDiffuse, 0xFF040010u);
  EXPECT_EQ(g_AnimColours[9].dwDiffuse, 0xFF100000u);  // red first
  // Call 32 shows the state after 31 steps. With step 16 the lower turn is the 31st and puts the
  // value back to 16, so the brightness is 0x10 again while the cycling colour has gone from red
  // to green.
  for (int call = 3; call <= 32; ++call) AnimatePalette();
  // The lower turn of the ninth value moved the cycle on to green.
  EXPECT_EQ(g_AnimColours[9].dwDiffuse, 0xFF001000u);
  EXPECT_EQ(g_AnimColours[1].dwDiffuse, 0xFF101010u);
  DDRelease();
  // The step set above is global and would change the speed in later tests.
  g_SystemData = cSystemData{};
}

TEST(AnimatePalette, PageRendererAt8BitsTurnsTheColourGroupsEverySixthCall) {
  ASSERT_TRUE(DDInit(0, platform::WindowHandle{}, 640, 480, 8, 0, 0, 1, 60, 0, g_BitmapSurfaces, g_BitmapSlots,
                     kBitmapSlotCount, 0));
  g_SystemData.m_bPaletteAnim = 1;
  ResetColourAnimation();
  // Red equals the index, so after a turn each entry tells where it came from.
  for (int i = 0; i < 256; ++i) g_BasePalette[i] = PALETTEENTRY{static_cast<BYTE>(i), 0, 0, 0};
  for (int call = 1; call <= 5; ++call) AnimatePalette();
  EXPECT_EQ(g_BasePalette[208].peRed, 208);
  AnimatePalette();
  // Eight groups of four fill 208 to 239. In each, the entries move down one place and the first
  // goes to the end: 208 gets 209 and 211 gets 208. The neighbours 207 and 240 stay.
  for (int group = 0; group < 8; ++group) {
    const int first = 208 + 4 * group;
    EXPECT_EQ(g_BasePalette[first].peRed, first + 1) << group;
    EXPECT_EQ(g_BasePalette[first + 3].peRed, first) << group;
  }
  EXPECT_EQ(g_BasePalette[207].peRed, 207);
  EXPECT_EQ(g_BasePalette[240].peRed, 240);
  g_SystemData.m_bPaletteAnim = 0;
  // Six calls are enough for another turn, which would bring 210 to place 208.
  for (int call = 1; call <= 6; ++call) AnimatePalette();
  EXPECT_EQ(g_BasePalette[208].peRed, 209);  // switched off: nothing turns
  DDRelease();
  g_SystemData = cSystemData{};
}

TEST(MenuSceneFrame, HeldDirectionsRepeatAndButtonsCountOncePerPress) {
  // A phase that notes what the menu sees each frame.
  struct Probe : cScene {
    Probe() {
      m_Phases.push_back([](cScene* s) {
        auto* p = static_cast<Probe*>(s);
        p->dirs.push_back(g_Input[0].m_wDir);
        p->buttons.push_back(g_Input[0].m_wButton);
      });
    }
    std::vector<int> dirs, buttons;
  } probe;
  // The player's input may not have been set up by an earlier test, and an entry 0 is needed.
  if (g_Input.empty()) g_Input.resize(1);
  cInputState& player = g_Input[0];
  player.Reset();
  // The first repeat comes 18 frames after the press and the next ones 6 apart: 0, 18, 24. Frame
  // 30 would be next, but the key is up by then.
  player.SetRepeat(18, 6);
  // Down held 30 frames with decide; a frame with nothing; then cancel
  // held 3 frames. The devices give the raw state again each frame.
  for (int frame = 0; frame < 34; ++frame) {
    // Written anew each frame because Run leaves its filtered state in the same fields; otherwise
    // the next frame would start from that.
    player.m_wDir = frame < 30 ? DIR_DOWN : 0;
    player.m_wButton = frame < 30 ? 1 : frame == 30 ? 0 : 2;
    probe.Run();
  }
  std::vector<int> downAt, decideAt, cancelAt;
  for (int i = 0; i < 34; ++i) {
    if (probe.dirs[i] & DIR_DOWN) downAt.push_back(i);
    if (probe.buttons[i] & 1) decideAt.push_back(i);
    if (probe.buttons[i] & 2) cancelAt.push_back(i);
  }
  // The frame index equals the position in the probe's lists, which needs the phase to run in the
  // very first Run.
  EXPECT_EQ(downAt, (std::vector<int>{0, 18, 24}));
  EXPECT_EQ(decideAt, std::vector<int>{0});
  EXPECT_EQ(cancelAt, std::vector<int>{31});
  // The player's state is shared, and a cancel is still held here.
  player.Reset();
}
