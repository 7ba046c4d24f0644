#pragma once
#include <string>
#include <vector>

#include "platform/dialog_answers.h"  // IWYU pragma: export

// Message boxes. Texts and captions are Shift-JIS. The real backend shows a
// modal dialog of our own (dialog.h), drawn with the Japanese font, over the
// active window on the window thread (a box asked for on another thread is
// run there while the asker waits); the headless backend shows nothing,
// answers from a script (or with the box's default button) and keeps a
// record of what it was asked to show. Either way the box's text and how
// it ended go to standard error as one line of UTF-8: its answer, or that a
// close signal closed it, or that it could not be shown. A box closed by a
// signal or whose window cannot be opened is answered by nobody: it gives
// Cancel where it has one, else No, or OK in a box with OK alone.
namespace platform {

// Box types keep the values the game code passes around; a box answers
// with the ids of dialog_answers.h (IDOK ...).
enum : unsigned {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_ICONERROR = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_ICONWARNING = 0x30,
  MB_ICONINFORMATION = 0x40,
};

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned type);
// The item id of a box's text (its buttons have the ids of their answers).
constexpr int kBoxTextId = 0xFFFF;

struct ShownBox {
  std::string text;
  std::string caption;
  unsigned type;
  int answer;
};
// Headless: the next answers, in order; when none is left a box answers
// with its first button (OK or Yes). kSignalAnswer + a signal's number
// answers nothing: the box gets that signal while it is open, as from a
// terminal. A box open when the program is asked to end (close_signal.h)
// goes unanswered either way, as the real one does.
constexpr int kSignalAnswer = 0x10000;
void PushBoxAnswer(int answer);
std::vector<ShownBox> TakeShownBoxes();

// Drops the answers not yet taken and the record of what was shown: the
// headless boxes and dialogs start over (each test of a test program).
void ForgetBoxScript();

}  // namespace platform
