/*
 * Runs the start-up dialog without a user and checks what it shows, where it stands and what it
 * saves. A test queues the closing button with PushDialogAnswer, and DoModal then runs the dialog
 * through OnInitDialog to that answer; subclasses override OnInitDialog to look at the controls or
 * set them. Button 1000 is Start and gives 1, while 1001 is Cancel and gives 0. The main window's
 * place and the language are globals, put back after use.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/start_dialog.h"
#include "foundation/sjis_literal.h"
#include "game_fixture.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "app/main_window.h"
#include "support/test_support.h"

namespace {

// The start-up dialog with the player's clicks made once it is shown; it
// notes the check states the stored data put into the buttons.
class ClickedStartDialog : public cStartDialog {
 public:
  // A click is a control id and the check state to give it. It sets that one button, so a case
  // that changes the drawing mode lists both radio buttons.
  ClickedStartDialog(cBootData& boot, std::vector<std::pair<int, int>> clicks)
      : cStartDialog(boot), clicks_(std::move(clicks)) {}
  // The order matters: the base class first puts the stored data into the buttons, then their
  // states are noted, and only then are the clicks made. Noted later, shownChecks would hold the
  // clicks instead of the stored choice.
  void OnInitDialog(uintptr_t wParam, intptr_t lParam) override {
    cStartDialog::OnInitDialog(wParam, lParam);
    for (int id : {1002, 1003, 1004}) shownChecks.push_back(platform::GetButtonCheck(platform::GetDlgItem(m_hWnd, id)));
    for (const auto& [id, check] : clicks_) platform::SetButtonCheck(platform::GetDlgItem(m_hWnd, id), check);
  }
  std::vector<int> shownChecks;

 private:
  std::vector<std::pair<int, int>> clicks_;
};

// A stored choice of 1 is Direct3D and 0 is DirectDraw. With an empty file text the test also
// expects the boot data to be unchanged.
struct StartCase {
  const char* name;
  int32_t storedChoice, storedNoAsk;
  std::vector<std::pair<int, int>> clicks;
  int button;
  int result;
  std::vector<int> shownChecks;  // Direct3D, DirectDraw, the tick
  std::string file;              // empty: not written
};

}  // namespace

TEST(StartDialog, ShowsTheStoredChoiceAndSavesWhatIsTickedOnStartOnly) {
  // The numbers 881, 2, 0, 1, 0 in little-endian bytes: DirectDraw chosen and the tick set.
  const std::string ddNoAsk("\x71\x03\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00", 20);
  // In "back to Direct3D", stored 0 and 1 show as {0, 1, 1}; the clicks turn that into Direct3D
  // without the tick, and Start writes 881, 2, 1, 0, 0.
  const StartCase cases[] = {
      {"first start, Start", 1, 0, {}, 1000, 1, {1, 0, 0}, appfx::Le32({881, 2, 1, 0, 0})},
      {"DirectDraw and the tick", 1, 0, {{1002, 0}, {1003, 1}, {1004, 1}}, 1000, 1, {1, 0, 0}, ddNoAsk},
      {"stored DirectDraw is shown", 0, 0, {}, 1000, 1, {0, 1, 0}, appfx::Le32({881, 2, 0, 0, 0})},
      {"back to Direct3D, tick cleared",
       0,
       1,
       {{1002, 1}, {1003, 0}, {1004, 0}},
       1000,
       1,
       {0, 1, 1},
       appfx::Le32({881, 2, 1, 0, 0})},
      {"Cancel keeps everything", 1, 0, {{1003, 1}, {1002, 0}}, 1001, 0, {1, 0, 0}, ""},
      {"close box", 1, 0, {}, platform::IDCANCEL, 0, {1, 0, 0}, ""},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    std::filesystem::create_directory("user_data");
    cBootData boot;
    boot.m_nChoice = c.storedChoice;
    boot.m_bNoAsk = c.storedNoAsk;
    // Queued before DoModal, which takes it as the button that closes the dialog.
    platform::PushDialogAnswer({{}, c.button});
    ClickedStartDialog dialog(boot, c.clicks);
    EXPECT_EQ(dialog.DoModal(0), c.result);
    EXPECT_EQ(dialog.shownChecks, c.shownChecks);
    if (c.file.empty()) {
      EXPECT_FALSE(std::filesystem::exists("user_data/Boot.dat"));
      // The clicks changed the buttons, but without Start they don't reach the boot data.
      EXPECT_EQ(boot.m_nChoice, c.storedChoice);
      EXPECT_EQ(boot.m_bNoAsk, c.storedNoAsk);
    } else {
      EXPECT_EQ(appfx::Bytes("user_data/Boot.dat"), c.file);
    }
  }
  platform::TakeShownDialogs();
}

TEST(StartDialog, StandsOverTheMainWindowWithThePointerOnStart) {
  ScopedTempDir dir;
  std::filesystem::create_directory("user_data");
  const platform::Rect savedMain = g_MainWindow.m_rcWindow;
  g_MainWindow.m_rcWindow = platform::Rect{200, 100, 840, 580};
  // Away from the expected place, so that the check below sees the pointer really move.
  platform::SetHeadlessCursorPos(0, 0);
  struct Placed : cStartDialog {
    using cStartDialog::cStartDialog;
    void OnInitDialog(uintptr_t wParam, intptr_t lParam) override {
      cStartDialog::OnInitDialog(wParam, lParam);
      shown = m_rcWindow;
    }
    platform::Rect shown;
  };
  cBootData boot;
  platform::PushDialogAnswer({{}, 1001});
  Placed dialog(boot);
  int cx = 0, cy = 0;
  // Read before DoModal: creating the dialog is enough to move the pointer, to 181, 198 from the
  // dialog's corner at 333, 204.
  platform::GetCursorPos(cx, cy);
  EXPECT_EQ(cx, 333 + 181);
  EXPECT_EQ(cy, 204 + 198);
  dialog.DoModal(0);
  EXPECT_EQ(dialog.shown.left, 333);
  EXPECT_EQ(dialog.shown.top, 204);
  g_MainWindow.m_rcWindow = savedMain;
  platform::TakeShownDialogs();
}

TEST(StartDialog, EnglishReplacesTheCaptionsButNotTheRadioButtons) {
  ScopedTempDir dir;
  std::filesystem::create_directory("user_data");
  // Drops dialogs recorded earlier, as the count of two below depends on it.
  platform::TakeShownDialogs();
  // Japanese runs first, so shown[0] holds the Japanese captions and shown[1] the English ones.
  for (int english : {0, 1}) {
    g_Settings.m_bEnglish = english;
    cBootData boot;
    platform::PushDialogAnswer({{}, 1001});
    EXPECT_EQ(RunStartDialog(boot), 0);
  }
  g_Settings.m_bEnglish = 0;
  const auto shown = platform::TakeShownDialogs();
  ASSERT_EQ(shown.size(), 2u);
  // A control that is not in the record gives "(missing)", which fails the comparison with a
  // readable message.
  auto text = [](const platform::ShownDialog& d, int id) {
    for (const auto& [item, t] : d.texts)
      if (item == id) return t;
    return std::string("(missing)");
  };
  EXPECT_EQ(text(shown[0], 1000), "ゲーム開始"_sj);
  EXPECT_EQ(text(shown[0], 1004), "次回からこのダイアログを表示しない"_sj);
  const std::pair<int, const char*> english[] = {
      {1006, "Drawing mode"},
      {1000, "Start"},
      {1001, "Cancel"},
      {1005, "Configure the detail settings at \"System.ini\"."},
      {1004, "Do not ask this dialog again"},
      {1002, "Direct3D"},
      {1003, "DirectDraw"},
  };
  for (const auto& [id, want] : english) EXPECT_EQ(text(shown[1], id), want) << id;
}
