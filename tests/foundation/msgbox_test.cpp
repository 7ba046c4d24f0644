/*
 * Checks the message box helpers and the error log against the platform layer's record of shown
 * boxes. TakeShownBoxes returns that record and empties it, so each test drains it before the
 * calls it counts. The full-screen hook and g_hWnd outlive a test, so the tests that set them
 * reset them.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "foundation/globals.h"
#include "foundation/log.h"
#include "foundation/msgbox.h"
#include "foundation/sjis_literal.h"
#include "support/test_support.h"

TEST(MessageBoxes, FullScreenBoxTakesOverWhileItSaysSoAndErrorBoxesHaveTheirCaption) {
  platform::TakeShownBoxes();
  std::string seen;
  SetFullScreenBox([&](const std::string& text, const std::string& caption, unsigned, int& result) {
    if (text == "windowed") return false;  // not running full screen
    seen = caption + ":" + text;
    result = platform::IDCANCEL;
    return true;
  });
  EXPECT_EQ(MesBox("full", "c", platform::MB_OKCANCEL), platform::IDCANCEL);
  EXPECT_EQ(seen, "c:full");
  EXPECT_TRUE(platform::TakeShownBoxes().empty());
  // The hook declines this text by returning false, so the ordinary box is shown and answers IDOK.
  EXPECT_EQ(MesBox("windowed", "c", platform::MB_OKCANCEL), platform::IDOK);
  SetFullScreenBox(nullptr);

  EXPECT_EQ(ErrBoxF("%s %d", "x", 1), platform::IDOK);
  auto shown = platform::TakeShownBoxes();
  // The declined "windowed" box is at index 0 and the error box at index 1; "full" was handled by
  // the hook and left no record.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1].text, "x 1");
  EXPECT_EQ(shown[1].caption, "エラー"_sj);
}

TEST(MessageBoxes, DebugBoxOnlyWithTheDebugLogAndOutOfMemoryClosesTheWindow) {
  ScopedTempDir dir;
  platform::TakeShownBoxes();
  SetDebugLog(0, "RE_Veri.txt");
  EXPECT_EQ(DebugBoxF("%s", "never"), 0);
  EXPECT_TRUE(platform::TakeShownBoxes().empty());

  platform::WindowHandle w =
      platform::CreateWindowObject([](platform::WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
  g_hWnd = w;
  OutOfMemory();
  auto shown = platform::TakeShownBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "メモリが不足しています！"_sj);
  platform::Message m;
  // The close request arrives as a queued message, so g_hWnd must name a window before OutOfMemory
  // runs.
  ASSERT_TRUE(platform::PeekMessage(m, true));
  EXPECT_EQ(m.message, platform::WM_CLOSE);
  g_hWnd = platform::WindowHandle{};
  platform::DestroyWindowObject(w);
}

TEST(ReportLog, LogErrorWritesTheLineThenShowsTheBoxAndNothingWithoutALog) {
  ScopedTempDir dir;
  ASSERT_EQ(InitLog("Report_Game.txt"), 1);
  platform::TakeShownBoxes();
  EXPECT_EQ(LogError("%s の読み込みに失敗しました！"_sj, "x.wav"), 1);
  auto boxes = platform::TakeShownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "エラー"_sj);
  EXPECT_EQ(boxes[0].text, "x.wav の読み込みに失敗しました！"_sj);
  EXPECT_EQ(ReadNativeFile("Report_Game.txt"), boxes[0].text + "\n");
  std::remove("Report_Game.txt");
  // With the report file gone, LogError returns 0 and shows no box either.
  EXPECT_EQ(LogError("gone"), 0);
  EXPECT_TRUE(platform::TakeShownBoxes().empty());
}
