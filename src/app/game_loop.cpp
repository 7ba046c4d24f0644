#include <atomic>
#include <cstdint>

#include "app/app.h"
#include "app/run_lists.h"
#include "app/scene.h"
#include "foundation/globals.h"
#include "foundation/log.h"
#include "graphics/dd.h"
#include "platform/clock.h"
#include "platform/messages.h"

// The game thread: a frame of the scenes at a time while the application is
// active, within the run's frame limit.
unsigned GameLoop(void*) {
  int frames = 0;
  RestartFrameCount();
  g_SceneManager.m_pFrameShown = &FrameShown;
  int waitsAfterLimit = 0;
  for (;;) {
    platform::Message msg;
    if (platform::PeekMessage(msg, true)) {
      if (msg.message == platform::WM_QUIT) {
        DebugLog("GameLoop WM_QUIT!");
        return 1;
      }
      continue;
    }
    if (!g_bActive) {
      platform::SleepMs(1);
      continue;
    }
    // A run of N frames plays exactly N: while the close it asked for is on
    // its way no further frame is played (how many would slip in depends on
    // the threads, and a scripted run must end the same every time). A
    // close that was refused lets play go on after about two seconds.
    if (g_RunLimits.frames > 0 && frames >= g_RunLimits.frames && waitsAfterLimit < 2000) {
      ++waitsAfterLimit;
      platform::SleepMs(1);
      continue;
    }
    // A fixed clock moves one frame's time for the scene renderer's limiter;
    // the page renderer's frame gate moves it itself.
    if (platform::IsClockFixed() && lpDTCon) {
      const int fps = g_SceneManager.m_nFps > 0 ? g_SceneManager.m_nFps : 60;
      platform::AdvanceClock(static_cast<uint64_t>((1000 + fps - 1) / fps));
    }
    if (!g_SceneManager.Frame()) {
      platform::PostMessageTo(g_hWnd.load(), platform::WM_CLOSE);
      return 1;
    }
    ++frames;
    if (g_RunLimits.frames > 0 && frames == g_RunLimits.frames) {
      // The run has had its frames: the window is asked to close, and while
      // the window thread serves the close (which may take it many frames'
      // time on a busy machine) no frame more is run, so a run asked for N
      // frames ends after exactly N whatever the load.
      platform::PostMessageTo(g_hWnd.load(), platform::WM_CLOSE);
      while (platform::GetMessage(msg)) {
      }
      DebugLog("GameLoop WM_QUIT!");
      return 1;
    }
  }
}
