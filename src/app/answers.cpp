/*
 * Reads a script of answers line by line and hands them to the platform layer, box answers and
 * dialog answers in separate lists. Each line loses its comment and outer blanks, then is matched
 * without regard to case. Nothing is pushed until the whole file has parsed, so a bad line returns
 * false with no answer queued.
 */
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/options.h"
#include "platform/files.h"
#include "platform/msgbox.h"

// The answers file a test gives the boxes and dialogs of a run.

bool LoadAnswers(const std::string& nativePath, std::string& error) {
  // Cleared first so that an old error code is not reported as the reason the open failed.
  errno = 0;
  std::ifstream in(nativePath);
  if (!in) {
    const int why = errno;
    error = "cannot read the answers file " + nativePath + (why ? ": " + platform::ReadFailureOf(why) : "");
    return false;
  }
  std::vector<int> answers;
  std::vector<platform::DialogAnswer> dialogs;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // The cut comes before any parsing, so a dialog text cannot contain '#'.
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    size_t start = 0;
    while (start < line.size() && std::isspace(static_cast<unsigned char>(line[start]))) ++start;
    line.erase(0, start);
    if (line.empty()) continue;
    // Kept before lowercasing because dialog texts must retain their case.
    const std::string asWritten = line;
    for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    int answer = 0;
    if (line.rfind("button ", 0) == 0) {
      // The dialog answer: the item id pressed, after the texts its items
      // are given ("ID=TEXT", the text as written, without spaces).
      std::istringstream words(asWritten.substr(7));
      std::string word;
      platform::DialogAnswer dialog;
      bool good = static_cast<bool>(words >> word) && ReadCount(word.c_str(), dialog.button) && dialog.button > 0;
      while (good && words >> word) {
        // Only the first '=' splits: "12=a=b" gives item 12 the text "a=b", and "12=" gives it an
        // empty text.
        const size_t eq = word.find('=');
        int item = 0;
        good = eq != std::string::npos && ReadCount(word.substr(0, eq).c_str(), item);
        if (good) dialog.texts.emplace_back(item, word.substr(eq + 1));
      }
      if (!good) {
        error = nativePath + ":" + std::to_string(number) + ": not a button: " + asWritten;
        return false;
      }
      dialogs.push_back(dialog);
      continue;
    }
    // "signal 15" is stored as kSignalAnswer + 15; a line that matches no word must read as a
    // plain number.
    if (line == "yes")
      answer = platform::IDYES;
    else if (line == "no")
      answer = platform::IDNO;
    else if (line == "ok")
      answer = platform::IDOK;
    else if (line == "cancel")
      answer = platform::IDCANCEL;
    else if (int signal = 0; line.rfind("signal ", 0) == 0 && ReadCount(line.c_str() + 7, signal) && signal > 0)
      answer = platform::kSignalAnswer + signal;
    else if (!ReadCount(line.c_str(), answer)) {
      error = nativePath + ":" + std::to_string(number) + ": not an answer: " + line;
      return false;
    }
    answers.push_back(answer);
  }
  // Order is kept within each list, but how boxes and dialogs alternated in the file is lost.
  for (int a : answers) platform::PushBoxAnswer(a);
  for (const platform::DialogAnswer& d : dialogs) platform::PushDialogAnswer(d);
  return true;
}
