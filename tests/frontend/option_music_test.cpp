// The music option switches the music system on the window thread, the one
// that also plays and stops the music, while the game thread waits.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/main_window.h"
#include "app/scene.h"
#include "foundation/globals.h"
#include "foundation/music.h"
#include "playerdata/option_data.h"
#include "frontend/option_scene.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace {

class OptionMusic : public testing::Test {
 protected:
  void SetUp() override {
    g_Music.Release();
    g_OptionData.Reset();
    hwnd_ = platform::CreateWindowObject([](platform::WindowHandle h, uint32_t msg, uintptr_t wp, intptr_t lp) {
      return g_MainWindow.WndProc(h, msg, wp, lp);
    });
    g_hWnd = hwnd_;
  }
  void TearDown() override {
    g_hWnd = platform::WindowHandle{};
    platform::DestroyWindowObject(hwnd_);
    g_Music.Release();
    g_OptionData.Reset();
  }
  // The option scene's close on a game thread; this thread is the window
  // thread: it serves the requests and meanwhile stops the music, as the
  // window's close does. True when the game side finished.
  bool CloseOptionsFromGameThread() {
    std::atomic<bool> finished{false};
    std::thread game([&] {
      cOptionScene::SyncTitleBgm();
      finished = true;
    });
    for (int i = 0; i < 5000 && !finished; ++i) {
      platform::Message m;
      while (platform::PeekMessage(m, true)) platform::DispatchMessage(m);
      g_Music.Stop();
      platform::SleepMs(1);
    }
    game.join();
    return finished;
  }
  platform::WindowHandle hwnd_;
};

}  // namespace

TEST_F(OptionMusic, TheOptionStartsAndReleasesTheMusicSystemThroughTheWindow) {
  // Each row: the option, whether the system runs before and after, and
  // whether the next music request is made to play again.
  struct Case {
    int32_t bBgm;
    int32_t before, after;
    bool forgetsLastBgm;
  };
  const Case cases[] = {
      {1, 0, 1, true},   // turned on: the title songs
      {1, 1, 1, false},  // on and running: left alone
      {0, 1, 0, true},   // turned off: released
      {0, 0, 0, false},  // off and released: left alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "music " << c.bBgm << ", running " << c.before);
    ASSERT_EQ(g_Music.m_bInit, c.before);
    g_OptionData.m_bBgm = c.bBgm;
    g_SceneManager.m_nLastBgm = 7;
    ASSERT_TRUE(CloseOptionsFromGameThread());
    EXPECT_EQ(g_Music.m_bInit, c.after);
    EXPECT_EQ(g_SceneManager.m_nLastBgm, c.forgetsLastBgm ? 0 : 7);
  }
  g_SceneManager.m_nLastBgm = 0;
}

TEST_F(OptionMusic, WithoutAWindowTheMusicIsLeftAlone) {
  g_hWnd = platform::WindowHandle{};
  g_OptionData.m_bBgm = 1;
  g_SceneManager.m_nLastBgm = 7;
  cOptionScene::SyncTitleBgm();
  EXPECT_EQ(g_Music.m_bInit, 0);
  EXPECT_EQ(g_SceneManager.m_nLastBgm, 7);
  g_SceneManager.m_nLastBgm = 0;
}

TEST_F(OptionMusic, TheTitleSongsAreTheOnesStarted) {
  ASSERT_EQ(SwitchMusic(1), 1);
  ASSERT_NE(g_Music.m_lpOggFiles, nullptr);
  ASSERT_NE(g_Music.m_lpMidiFiles, nullptr);
  EXPECT_STREQ(g_Music.m_lpOggFiles[0].szPath, "bgm\\Title.ogg");
  EXPECT_STREQ(g_Music.m_lpMidiFiles[0].szPath, "bgm\\Title.mid");
  EXPECT_EQ(g_Music.m_Kinds.size(), 5u);
}
