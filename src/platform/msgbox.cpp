#include "platform/msgbox.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "platform/backend.h"
#include "platform/close_signal.h"
#include "platform/dialog.h"
#include "platform/display_lost.h"
#include "platform/encoding.h"
#include "platform/messages.h"
#include "platform/window.h"

namespace platform {
namespace {

std::mutex g_boxMutex;
std::deque<int> g_answers;
std::vector<ShownBox> g_shown;

int DefaultAnswer(unsigned type) {
  switch (type & 0xF) {
    case MB_YESNO:
    case MB_YESNOCANCEL: return IDYES;
    default: return IDOK;
  }
}

const char* AnswerName(int answer) {
  switch (answer) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "none";
  }
}

// How a box ended: answered (by the person or the script), closed by a
// close signal while it was open, or never shown.
struct Ending {
  int answer = 0;
  int signal = 0;     // the signal that closed it
  bool shown = true;  // false: its window could not be opened
};

// Every box is also told on standard error, in one line of UTF-8 with how
// it ended: what a person saw (or a script answered) can be read
// afterwards, and a box nobody answered is not told as answered.
void TellBox(const std::string& text, const std::string& caption, const Ending& end) {
  std::string line = Cp932ToUtf8Lossy(text);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  std::string how = AnswerName(end.answer);
  if (!end.shown && DisplayLost())
    how = "not shown: " + DisplayLostReason();
  else if (!end.shown)
    how = "not shown: no window could be opened for it";
  else if (end.signal != 0)
    how = "closed by signal " + std::to_string(end.signal);
  std::fprintf(stderr, "[box] %s: %s -> %s\n", Cp932ToUtf8Lossy(caption).c_str(), line.c_str(), how.c_str());
}

// The answer of a box that nobody answered: Cancel where it has one, else
// No, or OK in a box with OK alone.
int Unanswered(unsigned type) {
  const unsigned kind = type & 0xF;
  if (kind == MB_OKCANCEL || kind == MB_YESNOCANCEL) return IDCANCEL;
  return kind == MB_OK ? IDOK : IDNO;
}

Ending ShowHeadless(const std::string& text, const std::string& caption, unsigned type) {
  std::lock_guard lk(g_boxMutex);
  Ending end;
  end.answer = DefaultAnswer(type);
  if (!g_answers.empty()) {
    end.answer = g_answers.front();
    g_answers.pop_front();
  }
  if (end.answer > kSignalAnswer) ::raise(end.answer - kSignalAnswer);
  if (CloseSignalled()) {
    end.answer = Unanswered(type);
    end.signal = CloseSignalNumber();
    NoteUnansweredBySignal();
  }
  g_shown.push_back(ShownBox{text, caption, type, end.answer});
  return end;
}

// A box of our own dialog framework, drawn with the Japanese font: the text
// over a row of buttons, the first one the default. Enter presses the
// button with the focus, the arrow keys move it, the marked letters press
// Yes and No; Escape and the close box answer Cancel, or OK in a box with
// OK alone, and do nothing in a Yes/No box.
Ending ShowDrawn(const std::string& text, const std::string& caption, unsigned type) {
  struct Button {
    int id;
    const char* label;
  };
  std::vector<Button> buttons;
  const unsigned kind = type & 0xF;
  if (kind == MB_YESNO || kind == MB_YESNOCANCEL) {
    buttons = {{IDYES, "はい(&Y)"}, {IDNO, "いいえ(&N)"}};
    if (kind == MB_YESNOCANCEL) buttons.push_back({IDCANCEL, "キャンセル"});
  } else {
    buttons = {{IDOK, "OK"}};
    if (kind == MB_OKCANCEL) buttons.push_back({IDCANCEL, "キャンセル"});
  }
  const bool cancels = kind == MB_OKCANCEL || kind == MB_YESNOCANCEL;
  // Laid out in pixels, then given in dialog units (2/3 of a pixel).
  constexpr int kMargin = 18, kButtonW = 84, kButtonH = 24, kGap = 9;
  auto units = [](int px) { return (px * 2 + 2) / 3; };
  int textW = 0, textH = 0;
  MeasureDialogText(text, textW, textH);
  const int rowW = static_cast<int>(buttons.size()) * (kButtonW + kGap) - kGap;
  const int width = std::max({textW + 2 * kMargin, rowW + 2 * kMargin, 180});
  const int height = kMargin + textH + kMargin + kButtonH + kMargin;
  DialogTemplate shape;
  shape.caption = caption;
  shape.width = units(width);
  shape.height = units(height);
  shape.items.push_back(
      {kBoxTextId, ItemKind::Static, text, units(kMargin), units(kMargin), units(textW + 3), units(textH + 3)});
  int x = (width - rowW) / 2;
  for (size_t i = 0; i < buttons.size(); ++i) {
    // This file's texts are UTF-8; the dialog's are Shift-JIS.
    std::string label;
    Utf8ToCp932(buttons[i].label, label);
    shape.items.push_back({buttons[i].id, i == 0 ? ItemKind::DefaultButton : ItemKind::Button, label, units(x),
                           units(height - kMargin - kButtonH), units(kButtonW), units(kButtonH)});
    x += kButtonW + kGap;
  }
  WindowHandle owner = GetActiveWindow();
  if (!IsWindowObject(owner)) owner = GetMainWindow();
  const int unshownBefore = UnshownDialogs(), unansweredBefore = UnansweredBySignal();
  const intptr_t answer = RunModalDialog(
      shape, owner,
      [&](WindowHandle box, uint32_t msg, uintptr_t wp, intptr_t) {
        if (msg != WM_COMMAND) return intptr_t{0};
        int id = static_cast<int>(wp & 0xFFFF);
        if (id == IDCANCEL && !cancels) {
          if (kind != MB_OK) return intptr_t{1};  // a Yes/No box is answered by its buttons
          id = IDOK;
        }
        EndDialog(box, id);
        return intptr_t{1};
      },
      0);
  Ending end;
  end.answer = static_cast<int>(answer);
  end.shown = UnshownDialogs() == unshownBefore;
  if (UnansweredBySignal() != unansweredBefore) end.signal = CloseSignalNumber();
  // A box ended from outside (the program asked to end) or never shown
  // took no button.
  if (!end.shown || end.signal != 0) end.answer = Unanswered(type);
  return end;
}

}  // namespace

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned type) {
  Ending end;
  if (IsHeadless())
    end = ShowHeadless(text, caption, type);
  else
    RunOnUiThread([&] { end = ShowDrawn(text, caption, type); });
  TellBox(text, caption, end);
  return end.answer;
}

void PushBoxAnswer(int answer) {
  std::lock_guard lk(g_boxMutex);
  g_answers.push_back(answer);
}

std::vector<ShownBox> TakeShownBoxes() {
  std::lock_guard lk(g_boxMutex);
  std::vector<ShownBox> out;
  out.swap(g_shown);
  return out;
}

void ForgetBoxScript() {
  std::lock_guard lk(g_boxMutex);
  g_answers.clear();
  g_shown.clear();
  ForgetDialogAnswers();
}

}  // namespace platform
