// The display going away, as the platform notes it: once, with the
// display's name; from then on no window opens on it and a box is told as
// not shown, naming the loss. (Ending a real X server under a whole run of
// the program: RealDisplayLoss in tests/app.)
#include <SDL.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/display_lost.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "platform/window_sdl.h"
#include "platform/window_x11.h"
#include "platform/window_x11_testing.h"
#include "support/test_support.h"
// Last: Xlib's headers name common words as macros.
#include <SDL_syswm.h>
#include <X11/Xlibint.h>

TEST(DisplayLost, IsNotedOnceWithTheFirstNameAndTakenOnce) {
  platform::ForgetDisplayLost();
  EXPECT_FALSE(platform::DisplayLost());
  EXPECT_EQ(platform::DisplayLostReason(), "");
  EXPECT_FALSE(platform::TakeDisplayLost());
  platform::NoteDisplayLost(":518");
  platform::NoteDisplayLost(":9");
  EXPECT_TRUE(platform::DisplayLost());
  EXPECT_EQ(platform::DisplayLostReason(), "the display :518 went away");
  EXPECT_TRUE(platform::TakeDisplayLost());
  EXPECT_FALSE(platform::TakeDisplayLost());
  platform::ForgetDisplayLost();
  EXPECT_FALSE(platform::DisplayLost());
}

// On a display that went away (noted here while its server still runs, so
// that the rest of the test program keeps its display), a window is not
// made, and a box is answered by nobody: it ends with its "no" answer and is
// told as not shown for that reason.
TEST(DisplayLost, NoWindowOpensAndABoxIsToldNotShown) {
  ScopedXDisplay display("800x600x24");
  if (!display.ok()) GTEST_SKIP() << "no display of the test's own (Xvfb)";
  platform::SetHeadless(false);
  platform::ForgetDisplayLost();
  platform::NoteDisplayLost(display.name().c_str());
  const std::string reason = "the display " + display.name() + " went away";
  std::string error;
  platform::WindowLayout shape;
  EXPECT_FALSE(platform::OpenWindow(
      shape, [](platform::WindowHandle, uint32_t, uintptr_t, intptr_t) { return intptr_t{0}; }, &error));
  EXPECT_EQ(error, reason);
  const int unshown = platform::UnshownDialogs();
  testing::internal::CaptureStderr();
  const int answer = platform::ShowMessageBox("question", "caption", platform::MB_YESNO);
  const std::string said = testing::internal::GetCapturedStderr();
  platform::ForgetDisplayLost();
  platform::SetHeadless(true);
  EXPECT_EQ(answer, platform::IDNO);
  EXPECT_EQ(platform::UnshownDialogs(), unshown + 1);
  EXPECT_EQ(said, "[box] caption: question -> not shown: " + reason + "\n");
}

namespace {

intptr_t NoProc(platform::WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

// A window of the program on a display of the test's own, and the X
// connection the library holds it on.
struct RealWindow {
  ScopedXDisplay display{"800x600x24"};
  platform::WindowHandle window;
  Display* x = nullptr;

  bool Open() {
    platform::SetHeadless(false);
    platform::ForgetDisplayLost();
    platform::WindowLayout shape;
    shape.clientWidth = 64;
    shape.clientHeight = 48;
    shape.visible = false;
    window = platform::OpenWindow(shape, NoProc);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(platform::GetSdlWindow(window), &info)) return false;
    x = info.info.x11.display;
    return x != nullptr;
  }
  ~RealWindow() {
    // Forgotten first, so that the window and the library's video end.
    platform::ForgetDisplayLost();
    if (window) platform::CloseWindow(window);
    platform::SetHeadless(true);
  }
};

// Whether a call of the library on the connection, from a thread of its
// own, comes back: nothing of the library's is held for another thread.
// (A call held for ever is left behind when the test gives up on it.)
bool AnotherThreadGetsThrough(Display* x) {
  auto back = std::make_shared<std::atomic<bool>>(false);
  std::thread([x, back] {
    XSync(x, False);
    back->store(true);
  }).detach();
  for (int i = 0; i < 3000 && !back->load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return back->load();
}

// Xlib meeting the connection broken in one of its calls, which hold the
// display while they run.
void BreakInACall(Display* x) {
  LockDisplay(x);
  _XIOError(x);
  UnlockDisplay(x);
}

Display* g_reading = nullptr;
bool g_readOn = false;

// The library's reading of the desktop's events meets the break in one of
// Xlib's calls.
int BreakInTheReading(SDL_Event*) {
  BreakInACall(g_reading);
  g_readOn = true;
  return 0;
}

// The reading meets the break while Xlib waits for an event it looks for
// (XIfEvent, which holds the display until the event comes).
int BreakInAnEventWait(SDL_Event*) {
  XEvent queued{};
  queued.xclient.type = ClientMessage;
  queued.xclient.format = 32;
  XPutBackEvent(g_reading, &queued);
  XEvent found;
  XIfEvent(
      g_reading, &found,
      [](Display* x, XEvent*, XPointer) -> Bool {
        _XIOError(x);
        return True;
      },
      nullptr);
  g_readOn = true;
  return 0;
}

struct BreakWhileReading {
  const char* where;
  int (*read)(SDL_Event*);
};

}  // namespace

// The pump of the desktop's events is left where the library meets the
// connection broken, never to go on with what it had read from a display
// that went away; and nothing of the library's is held after it: another
// thread's call on the connection gets through (fails at once).
TEST(DisplayLost, ThePumpIsLeftAtTheBreakHoldingNothingOfTheLibrarys) {
  for (const BreakWhileReading& row : {BreakWhileReading{"in a call", BreakInTheReading},
                                       BreakWhileReading{"in a wait for an event", BreakInAnEventWait}}) {
    SCOPED_TRACE(row.where);
    RealWindow w;
    if (!w.display.ok()) GTEST_SKIP() << "no display of the test's own (Xvfb)";
    ASSERT_TRUE(w.Open());
    g_reading = w.x;
    g_readOn = false;
    platform::testing::ReadDesktopEventsWith(row.read);
    SDL_Event e;
    const bool got = platform::PollDesktopEvent(e);
    platform::testing::ReadDesktopEventsWith(nullptr);
    EXPECT_FALSE(got);
    EXPECT_FALSE(g_readOn) << "the library's reading went on after the break";
    EXPECT_EQ(platform::DisplayLostReason(), "the display " + w.display.name() + " went away");
    EXPECT_TRUE(AnotherThreadGetsThrough(w.x)) << "a call on the connection waits on what the pump left held";
  }
}

// A call of any thread that meets the break goes on (every request failing
// at once) and leaves the display to the others: Xlib keeps it for that
// thread for good unless it is given back.
TEST(DisplayLost, ACallThatMeetsTheBreakLeavesTheConnectionToTheOthers) {
  RealWindow w;
  if (!w.display.ok()) GTEST_SKIP() << "no display of the test's own (Xvfb)";
  ASSERT_TRUE(w.Open());
  Display* x = w.x;
  std::thread([x] { BreakInACall(x); }).join();
  EXPECT_TRUE(platform::DisplayLost());
  EXPECT_TRUE(AnotherThreadGetsThrough(x)) << "a call on the connection waits on the thread that met the break";
}

// The connection the library opens to tell whether windows can be shown is
// watched before the first window: the display going away then is noted
// and the program goes on to close in order, as after its first window.
TEST(DisplayLost, BeforeTheFirstWindowTheLossIsNotedAndTheProgramGoesOn) {
  ScopedXDisplay display("800x600x24");
  if (!display.ok()) GTEST_SKIP() << "no display of the test's own (Xvfb)";
  platform::SetHeadless(false);
  platform::ForgetDisplayLost();
  std::string why;
  ASSERT_TRUE(platform::CanShowWindows(&why)) << why;
  display.End();
  platform::WindowLayout shape;
  shape.clientWidth = 64;
  shape.clientHeight = 48;
  shape.visible = false;
  platform::OpenWindow(shape, NoProc);
  EXPECT_EQ(platform::DisplayLostReason(), "the display " + display.name() + " went away");
  // What the library made on the display that went away is left as it is,
  // as the program leaves it.
  platform::SetHeadless(true);
}
