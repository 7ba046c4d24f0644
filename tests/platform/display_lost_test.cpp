// The display going away, as the platform notes it: once, with the
// display's name; from then on no window opens on it and a box is told as
// not shown, naming the loss. (Ending a real X server under a whole run of
// the program: RealDisplayLoss in tests/app.)
#include <gtest/gtest.h>

#include <string>

#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/display_lost.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "support/test_support.h"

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
