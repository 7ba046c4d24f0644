/*
 * Holds a first-in, first-out queue of scripted answers and a growing list of shown dialogs, both
 * guarded by one mutex, so different threads may fill and drain them.
 */
#include "platform/dialog_answers.h"

#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/encoding.h"

namespace platform {
namespace {

std::mutex g_m;
std::deque<DialogAnswer> g_answers;
std::vector<ShownDialog> g_shown;

}  // namespace

void PushDialogAnswer(const DialogAnswer& answer) {
  std::lock_guard lk(g_m);
  g_answers.push_back(answer);
}

bool TakeDialogAnswer(DialogAnswer& answer) {
  std::lock_guard lk(g_m);
  // Reset before the empty check, so a reused variable keeps no texts from an earlier answer.
  answer = DialogAnswer{};
  if (g_answers.empty()) return false;
  answer = g_answers.front();
  g_answers.pop_front();
  return true;
}

void RecordShownDialog(const ShownDialog& shown) {
  std::lock_guard lk(g_m);
  g_shown.push_back(shown);
  std::string line = "[dialog] " + Cp932ToUtf8Lossy(shown.caption) + ":";
  if (!shown.reads.empty()) {
    std::fprintf(stderr, "%s %s\n", line.c_str(), Cp932ToUtf8Lossy(shown.reads).c_str());
    return;
  }
  // Caption "T", item 3 holding "A" and result 1 print as: [dialog] T: 3="A" -> 1
  for (const auto& [id, text] : shown.texts) line += " " + std::to_string(id) + "=\"" + Cp932ToUtf8Lossy(text) + "\"";
  std::fprintf(stderr, "%s -> %ld\n", line.c_str(), static_cast<long>(shown.result));
}

std::vector<ShownDialog> TakeShownDialogs() {
  std::lock_guard lk(g_m);
  std::vector<ShownDialog> out;
  // The swap empties the record, so each dialog is handed out once.
  out.swap(g_shown);
  return out;
}

void ForgetDialogAnswers() {
  std::lock_guard lk(g_m);
  g_answers.clear();
  g_shown.clear();
}

}  // namespace platform
