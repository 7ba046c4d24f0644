/*
 * Runs three message boxes against one queued answer, then reads back what was recorded.
 */
#include <gtest/gtest.h>

#include "platform/msgbox.h"

using namespace platform;

TEST(HeadlessMessageBox, AnswersFromTheScriptThenWithTheDefaultAndRecordsEachBox) {
  // Empties the record first, so boxes shown earlier cannot upset the count of three.
  TakeShownBoxes();
  PushBoxAnswer(IDNO);
  EXPECT_EQ(ShowMessageBox("q1", "c", MB_YESNO), IDNO);
  EXPECT_EQ(ShowMessageBox("q2", "c", MB_YESNO), IDYES);
  EXPECT_EQ(ShowMessageBox("\x83\x47\x83\x89\x81\x5B", "c", MB_OK), IDOK);
  auto shown = TakeShownBoxes();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].text, "q1");
  EXPECT_EQ(shown[0].answer, IDNO);
  EXPECT_EQ(shown[2].text, "\x83\x47\x83\x89\x81\x5B");
}
