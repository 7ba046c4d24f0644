#pragma once
#include <string>

#include "foundation/dialog.h"

// The dialogs the game side asks the window thread for: the ranking name
// entry and the stage and replay file dialogs.

constexpr int kNameMaxChars = 3;
// Cuts a Shift-JIS name after its first maxChars characters (a double-byte
// character is never split); 1 when it was cut.
int LimitNameChars(std::string& name, int maxChars);

// The name being entered: the option's fixed ranking name when the option
// scene asks (the title command is the option), else the play scene's
// ranking entry (null when there is none).
std::string* NameEntryTarget();

// The ranking name entry (dialog 102): one edit bound to the name, at most
// three characters. OK stores the edit's text (empty allowed) and ends with
// 1; any other end leaves the name and ends with 0.
class cNameDialog : public cDialog {
 public:
  explicit cNameDialog(std::string* target);
  void OnInitDialog(uintptr_t wParam, intptr_t lParam) override;
  void OnCommand(uintptr_t wParam, intptr_t lParam) override;
  // The edit with its label and OK.
  platform::DialogTemplate Template() const override;

  std::string* m_pTarget;
  std::string m_strText;  // the edit's text until OK
  cEdit m_Edit;
};
// Runs the name entry on the window thread; the dialog's result.
int RunNameDialog();

// What a file dialog mode (0 open stage, 1 open replay, 2 save replay)
// shows: the title, the folder it opens on, the filter (description, NUL,
// patterns, NUL) and the default extension.
struct FileDialogSetup {
  std::string title;
  std::string folder;
  std::string filter;
  std::string defaultExtension;
};
FileDialogSetup MakeFileDialogSetup(int mode, int bEnglish);
// Runs the dialog of mode (path: the proposed name of mode 2); 1 with the
// chosen path in path, 0 with path empty.
int RunFileDialog(int mode, std::string& path);
