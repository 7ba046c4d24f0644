// The play scene's replay keys: F1 and F2 ask the main window to save the
// current or the previous attempt, and an empty recording is refused with
// a sound at most once a second.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "app/scene.h"
#include "foundation/cursor.h"
#include "foundation/globals.h"
#include "platform/keyboard.h"
#include "platform/keyboard_testing.h"
#include "platform/window.h"
#include "playerdata/player_data_fixture.h"
#include "playerdata/replay.h"
#include "records/system_data.h"
#include "scene/play_scene.h"
#include "scene/play_scene_testing.h"

namespace {

// The main window on the test's thread, as the game thread sees it: the
// sounds asked for and the save requests are noted and served.
class ReplayKeysTest : public PlayerDataTest {
 protected:
  void SetUp() override {
    PlayerDataTest::SetUp();
    ClearReplays();
    play_scene::testing::ResetReplayKeyLock();
    g_SceneManager.m_nTitleCmd = TITLECMD_FREE;
    window_ = platform::CreateWindowObject([this](platform::WindowHandle, uint32_t msg, uintptr_t wp, intptr_t) {
      if (msg == UM_SE) sounds_.push_back(static_cast<int>(wp));
      if (msg == UM_SAVEREPLAY) {
        saves_.push_back(static_cast<int>(wp));
        g_bRequestResult = 1;
        g_bRequestDone = 1;
      }
      return intptr_t{0};
    });
    g_hWnd = window_;
  }
  void TearDown() override {
    g_hWnd = platform::WindowHandle{};
    platform::DestroyWindowObject(window_);
    ClearReplays();
    g_SceneManager.m_nTitleCmd = 0;
    platform::ReleaseAllKeys();
    PlayerDataTest::TearDown();
  }
  platform::WindowHandle window_;
  std::vector<int> sounds_, saves_;
};

TEST_F(ReplayKeysTest, AnEmptyRecordingIsRefusedOnceASecondWhileTheKeyIsHeld) {
  platform::testing::SetKeyDown(platform::VK_F1, true);
  std::vector<int> refusedAt;
  for (int frame = 1; frame <= 130; ++frame) {
    const size_t before = sounds_.size();
    EXPECT_EQ(CheckReplayKeys(), 0);
    if (sounds_.size() != before) refusedAt.push_back(frame);
  }
  EXPECT_EQ(refusedAt, (std::vector<int>{1, 61, 121}));
  EXPECT_EQ(sounds_, (std::vector<int>{3, 3, 3}));
  EXPECT_TRUE(saves_.empty());
}

TEST_F(ReplayKeysTest, F1SavesTheCurrentAttemptAndF2ThePreviousOne) {
  g_Replay.Record(1, 0);
  g_PrevReplay.Record(2, 0);
  struct Case {
    bool f1, f2;
    int result;
    std::vector<int> saves;
  };
  const Case cases[] = {{false, false, 0, {}}, {true, false, 1, {0}}, {false, true, 1, {1}}, {true, true, 1, {0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.f1) + std::to_string(c.f2));
    saves_.clear();
    sounds_.clear();
    platform::testing::SetKeyDown(platform::VK_F1, c.f1);
    platform::testing::SetKeyDown(platform::VK_F1 + 1, c.f2);
    EXPECT_EQ(CheckReplayKeys(), c.result);
    EXPECT_EQ(saves_, c.saves);
    EXPECT_EQ(sounds_, c.result ? std::vector<int>{1} : std::vector<int>{});
  }
  // Nothing in replay play-back, nothing with the project's switch off.
  sounds_.clear();
  saves_.clear();
  g_SceneManager.m_nTitleCmd = TITLECMD_REPLAY;
  EXPECT_EQ(CheckReplayKeys(), 0);
  g_SceneManager.m_nTitleCmd = TITLECMD_FREE;
  g_SystemData.m_bReplayKeys = 0;
  EXPECT_EQ(CheckReplayKeys(), 0);
  g_PrevReplay.Clear();
  EXPECT_EQ(CheckReplayKeys(), 0);
  EXPECT_TRUE(sounds_.empty() && saves_.size() == 0) << "F2 on an empty recording with the switch off";
}

}  // namespace
