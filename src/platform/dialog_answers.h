#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The answers of dialogs (dialog.h) and message boxes (msgbox.h), and on
// the headless backend the script that gives them for the person and the
// record of the dialogs shown.
namespace platform {

// The answers a box gives and the ids of the buttons that give them; they
// keep the values the game code passes around.
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

// Dialogs answer on the headless backend from the same script as the boxes
// (msgbox.h: PushBoxAnswer): texts typed into items (Shift-JIS, by item
// id), then the button pressed (0: the default button). Every dialog shown
// is recorded with the texts of its items as it was shown and its result.
struct DialogAnswer {
  std::vector<std::pair<int, std::string>> texts;
  int button = 0;
};
struct ShownDialog {
  std::string caption;
  std::vector<std::pair<int, std::string>> texts;
  intptr_t result = 0;
  // The dialog as a person reads it when it is answered (Shift-JIS): its
  // texts, the fields' contents in quotes, buttons and boxes in brackets,
  // then the button that ended it; "" when not made.
  std::string reads;
};
void PushDialogAnswer(const DialogAnswer& answer);
// The next scripted answer; false (and the default answer) when none is left.
bool TakeDialogAnswer(DialogAnswer& answer);
void RecordShownDialog(const ShownDialog& shown);
std::vector<ShownDialog> TakeShownDialogs();
// Drops the dialogs' answers not yet taken and the record of what was shown
// (msgbox.h: ForgetBoxScript drops the boxes' too).
void ForgetDialogAnswers();

}  // namespace platform
