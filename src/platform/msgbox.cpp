#include "platform/msgbox.h"

#include <SDL.h>

#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/backend.h"
#include "platform/encoding.h"
#include "platform/messages.h"

namespace platform {
namespace {

std::mutex g_boxMutex;
std::deque<int> g_answers;
std::vector<ShownBox> g_shown;
std::deque<DialogAnswer> g_dialogAnswers;
std::vector<ShownDialog> g_shownDialogs;

int DefaultAnswer(unsigned type) {
  switch (type & 0xF) {
    case MB_YESNO:
    case MB_YESNOCANCEL:
      return IDYES;
    default:
      return IDOK;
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

// Every box is also told on standard error, in one line of UTF-8 with its
// answer: what a person saw (or a script answered) can be read afterwards.
void TellBox(const std::string& text, const std::string& caption, int answer) {
  std::string line = Cp932ToUtf8Lossy(text);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  std::fprintf(stderr, "[box] %s: %s -> %s\n", Cp932ToUtf8Lossy(caption).c_str(), line.c_str(), AnswerName(answer));
}

int ShowHeadless(const std::string& text, const std::string& caption, unsigned type) {
  std::lock_guard lk(g_boxMutex);
  int answer = DefaultAnswer(type);
  if (!g_answers.empty()) {
    answer = g_answers.front();
    g_answers.pop_front();
  }
  g_shown.push_back(ShownBox{text, caption, type, answer});
  return answer;
}

int ShowSdl(const std::string& text, const std::string& caption, unsigned type) {
  std::string utf8Text = Cp932ToUtf8Lossy(text);
  std::string utf8Caption = Cp932ToUtf8Lossy(caption);
  std::vector<SDL_MessageBoxButtonData> buttons;
  const unsigned kind = type & 0xF;
  const Uint32 enterKey = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
  const Uint32 escKey = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
  if (kind == MB_YESNO || kind == MB_YESNOCANCEL) {
    buttons.push_back({enterKey, IDYES, "Yes"});
    buttons.push_back({kind == MB_YESNO ? escKey : 0u, IDNO, "No"});
    if (kind == MB_YESNOCANCEL) buttons.push_back({escKey, IDCANCEL, "Cancel"});
  } else {
    buttons.push_back({enterKey | (kind == MB_OK ? escKey : 0u), IDOK, "OK"});
    if (kind == MB_OKCANCEL) buttons.push_back({escKey, IDCANCEL, "Cancel"});
  }
  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  if ((type & 0xF0) == MB_ICONERROR) flags = SDL_MESSAGEBOX_ERROR;
  if ((type & 0xF0) == MB_ICONWARNING) flags = SDL_MESSAGEBOX_WARNING;
  SDL_MessageBoxData data{};
  data.flags = flags;
  data.title = utf8Caption.c_str();
  data.message = utf8Text.c_str();
  data.numbuttons = static_cast<int>(buttons.size());
  data.buttons = buttons.data();
  int pressed = 0;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) {
    // No display to show it on: the terminal has it, with the default.
    return DefaultAnswer(type);
  }
  // Closing the box without a button counts as its escape answer.
  if (pressed < 0) return (kind == MB_OK) ? IDOK : (kind == MB_YESNO ? IDNO : IDCANCEL);
  return pressed;
}

}  // namespace

int ShowMessageBox(const std::string& text, const std::string& caption, unsigned type) {
  int result = 0;
  if (IsHeadless())
    result = ShowHeadless(text, caption, type);
  else
    RunOnUiThread([&] { result = ShowSdl(text, caption, type); });
  TellBox(text, caption, result);
  return result;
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

void PushDialogAnswer(const DialogAnswer& answer) {
  std::lock_guard lk(g_boxMutex);
  g_dialogAnswers.push_back(answer);
}

bool TakeDialogAnswer(DialogAnswer& answer) {
  std::lock_guard lk(g_boxMutex);
  answer = DialogAnswer{};
  if (g_dialogAnswers.empty()) return false;
  answer = g_dialogAnswers.front();
  g_dialogAnswers.pop_front();
  return true;
}

void RecordShownDialog(const ShownDialog& shown) {
  std::lock_guard lk(g_boxMutex);
  g_shownDialogs.push_back(shown);
  std::string line = "[dialog] " + Cp932ToUtf8Lossy(shown.caption) + ":";
  for (const auto& [id, text] : shown.texts) line += " " + std::to_string(id) + "=\"" + Cp932ToUtf8Lossy(text) + "\"";
  std::fprintf(stderr, "%s -> %ld\n", line.c_str(), static_cast<long>(shown.result));
}

std::vector<ShownDialog> TakeShownDialogs() {
  std::lock_guard lk(g_boxMutex);
  std::vector<ShownDialog> out;
  out.swap(g_shownDialogs);
  return out;
}

}  // namespace platform
