// The open and save file dialogs and the end confirmation.
#include "foundation/dialog.h"
#include "foundation/msgbox.h"
#include "foundation/sjis_literal.h"
#include "foundation/text.h"

namespace {

// A filter is a description and its patterns, each ended by a NUL; a
// filter without a NUL is both, its patterns taken from between its
// parentheses when it has them.
void SplitFilter(const std::string& filter, std::string& description, std::string& patterns) {
  // "Text", NUL, "*.txt", NUL gives the description "Text" and the pattern "*.txt"; "Text (*.txt)"
  // keeps its whole text as the description and takes "*.txt" from it.
  const size_t nul = filter.find('\0');
  if (nul != std::string::npos) {
    description = filter.substr(0, nul);
    const size_t end = filter.find('\0', nul + 1);
    // Without a second NUL, the rest of the string is the patterns.
    patterns = filter.substr(nul + 1, end == std::string::npos ? std::string::npos : end - nul - 1);
    return;
  }
  description = filter;
  // The first opening parenthesis is paired with the last closing one, so inner parentheses stay
  // in the patterns.
  const size_t open = filter.find('('), close = filter.rfind(')');
  patterns = (open != std::string::npos && close != std::string::npos && close > open)
                 ? filter.substr(open + 1, close - open - 1)
                 : filter;
}

platform::FileChooser Chooser(const std::string& filter, const std::string& folder, const std::string& title,
                              const std::string& defaultExtension) {
  platform::FileChooser desc;
  desc.title = title;
  desc.folder = folder;
  SplitFilter(filter, desc.filter, desc.patterns);
  desc.defaultExtension = defaultExtension;
  return desc;
}

}  // namespace

bool OpenFileDialog(platform::WindowHandle owner, std::string& buffer, int bufferSize, const std::string& filter,
                    const std::string& folder, const std::string& title, const std::string& defaultExtension,
                    int multiSelect, std::vector<std::string>* paths) {
  // Emptied before the dialog opens, so a cancelled or oversized choice leaves the caller an empty
  // buffer, not the previous one.
  buffer.clear();
  platform::FileChooser desc = Chooser(filter, folder, title, defaultExtension);
  desc.multiSelect = multiSelect != 0;
  std::string chosenFolder;
  std::vector<std::string> names;
  if (!platform::ChooseFiles(desc, owner, chosenFolder, names)) return false;
  std::vector<std::string> full;
  for (const std::string& name : names) {
    std::string path;
    FormatString(path, "%s\\%s", chosenFolder.c_str(), name.c_str());
    full.push_back(path);
  }
  std::string result;
  if (names.size() == 1) {
    result = full[0];
  } else {
    // Several names follow the folder, each ended by a NUL: folder "C:\a" with "x" and "y" gives
    // "C:\a", NUL, "x", NUL, "y", NUL. These 9 bytes need a bufferSize of 10, as the string's own
    // terminator is counted too.
    result = chosenFolder + '\0';
    for (const std::string& name : names) result += name + '\0';
  }
  // A choice that does not fit the caller's buffer is no choice.
  if (static_cast<int>(result.size()) + 1 > bufferSize) return false;
  buffer = result;
  // Appended to what the caller's list already holds, and only once the choice is known to fit.
  if (paths) paths->insert(paths->end(), full.begin(), full.end());
  return true;
}

bool SaveFileDialog(platform::WindowHandle owner, std::string& buffer, const std::string& folder,
                    const std::string& title, const std::string& filter, const std::string& defaultExtension,
                    int keepBuffer) {
  constexpr int kPathSize = 260;
  if (!keepBuffer) buffer.clear();
  platform::FileChooser desc = Chooser(filter, folder, title, defaultExtension);
  desc.save = true;
  desc.overwritePrompt = true;
  // A copy is cut down to the bare file name the dialog offers, so that with keepBuffer set a
  // cancelled dialog leaves the caller's path whole.
  std::string name = buffer;
  StripDirectory(name);
  desc.fileName = name;
  std::string chosenFolder;
  std::vector<std::string> names;
  if (!platform::ChooseFiles(desc, owner, chosenFolder, names) || names.empty()) return false;
  std::string path;
  FormatString(path, "%s\\%s", chosenFolder.c_str(), names[0].c_str());
  // The terminator counts, so the longest path accepted has 259 bytes; a longer one ends like a
  // cancelled dialog, with the buffer not replaced.
  if (static_cast<int>(path.size()) + 1 > kPathSize) return false;
  buffer = path;
  return true;
}

bool ConfirmExit(platform::WindowHandle, bool bEnglish) {
  const int answer = bEnglish ? MesBox("Would you like to quit?\n", "End confirmation", platform::MB_YESNO)
                              : MesBox("終了しますか？\n"_sj, "終了確認"_sj, platform::MB_YESNO);
  return answer == platform::IDYES;
}
