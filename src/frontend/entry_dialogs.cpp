/*
 * Runs the modal dialogs in which the player types a ranking name or picks a stage or replay file.
 * RunNameDialog finds the string to edit, and cNameDialog works on its own copy of it, so nothing
 * reaches the caller's string until OK. The three-character limit is applied after edit updates
 * and once more on OK. RunFileDialog turns a mode number into texts and patterns through
 * MakeFileDialogSetup and passes them to the open or save dialog.
 */
#include "frontend/entry_dialogs.h"

#include "app/app.h"
#include "app/main_window.h"
#include "app/scene.h"
#include "app/settings.h"
#include "foundation/globals.h"
#include "foundation/sjis_literal.h"
#include "playerdata/option_data.h"
#include "platform/messages.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "records/record.h"
#include "scene/play_scene.h"

namespace {

constexpr int kEditId = 1003;
constexpr int kOkId = 1000;
constexpr int kCancelId = 1001;
constexpr int kLabelId = 1007;
constexpr int kIconId = 1075;
constexpr int kNameDialogId = 102;
constexpr int kPathSize = 260;

// These two ranges open a double-byte Shift-JIS character. The gap between them includes the
// single-byte katakana, which count as one character of one byte.
bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace

int LimitNameChars(std::string& name, int maxChars) {
  size_t i = 0;
  // A lead byte at the very end has no partner and counts as one byte, so i never passes the size.
  // "ABCD" with maxChars 3 stops at i = 3 and is cut; three double-byte characters reach i = 6,
  // the size, and stay whole.
  for (int n = 0; i < name.size() && n < maxChars; ++n)
    i += (IsLeadByte(static_cast<unsigned char>(name[i])) && i + 1 < name.size()) ? 2 : 1;
  if (i >= name.size()) return 0;
  name.resize(i);
  return 1;
}

std::string* NameEntryTarget() {
  if (g_SceneManager.m_nTitleCmd == TITLECMD_OPTION) return &g_OptionData.m_strFixedName;
  return g_pRankingEntryName;
}

// ---- cNameDialog ----------------------------------------------------------------

platform::DialogTemplate cNameDialog::Template() const {
  using platform::ItemKind;
  return {kNameDialogId,
          "",
          110,
          65,
          true,
          {
              {kIconId, ItemKind::Icon, "", 7, 7, 20, 21},
              {kEditId, ItemKind::Edit, "", 75, 12, 24, 14},
              {kOkId, ItemKind::DefaultButton, "OK", 30, 35, 50, 18},
              {kLabelId, ItemKind::Static, "登録名(3文字まで)"_sj, 15, 15, 56, 16},
          }};
}

cNameDialog::cNameDialog(std::string* target) : m_pTarget(target) {
  if (m_pTarget) m_strText = *m_pTarget;
  SetupDialog(kNameDialogId, nullptr, 1, nullptr);
  int x = 240, y = 220;
  // In windowed mode the window's corner is added: with the corner at (100, 50) the dialog goes to
  // (340, 270) and the mouse pointer to (420, 335).
  if (g_bAppWindowed) {
    x += g_MainWindow.m_rcWindow.left;
    y += g_MainWindow.m_rcWindow.top;
  }
  SetStoredPos(x, y);
  platform::SetCursorPos(x + 80, y + 65);
}

void cNameDialog::OnInitDialog(uintptr_t wParam, intptr_t lParam) {
  cDialog::OnInitDialog(wParam, lParam);
  EditAttach attach;
  attach.nId = kEditId;
  attach.pText = &m_strText;
  // Three characters are at most six bytes; the character count is kept
  // on every change below.
  attach.nTextLimit = 2 * kNameMaxChars;
  m_Edit.Attach(this, attach);
  AddControl(&m_Edit);
  UpdateControls();
  const platform::WindowHandle edit = platform::GetDlgItem(m_hWnd, kEditId);
  platform::SetFocusItem(edit);
  // Selects the whole old name, so the first key typed replaces it.
  platform::SetEditSel(edit, 0, 2147483647);
  if (g_Settings.m_bEnglish) platform::SetItemText(platform::GetDlgItem(m_hWnd, kLabelId), "     Name");
}

void cNameDialog::OnCommand(uintptr_t wParam, intptr_t lParam) {
  if (!AllowCommand()) return;
  const int id = platform::LowWord(wParam);
  if (id == kOkId) {
    ReadControls();
    // The edit's own limit counts bytes and would let six single-byte letters through, so the
    // characters are counted again before the name is stored.
    LimitNameChars(m_strText, kNameMaxChars);
    if (m_pTarget) *m_pTarget = m_strText;
    End(1);
    return;
  }
  if (id == kCancelId || id == platform::IDCANCEL) {
    End(0);
    return;
  }
  cDialog::OnCommand(wParam, lParam);
  if (id == kEditId && platform::HighWord(wParam) == platform::EN_UPDATE) {
    const platform::WindowHandle edit = platform::GetDlgItem(m_hWnd, kEditId);
    std::string text;
    platform::GetItemText(edit, text);
    // The text is written back only when it was cut. If that write raises another update, the next
    // pass finds three characters, returns 0 and the exchange ends. The caret is then put at the
    // end so typing can go on there.
    if (LimitNameChars(text, kNameMaxChars)) {
      platform::SetItemText(edit, text);
      platform::SetEditSel(edit, static_cast<int>(text.size()), static_cast<int>(text.size()));
    }
  }
}

int RunNameDialog() {
  std::string* target = NameEntryTarget();
  if (!target) return 0;
  cNameDialog dialog(target);
  return dialog.DoModal(0) == 1 ? 1 : 0;
}

// ---- file dialogs ---------------------------------------------------------------

FileDialogSetup MakeFileDialogSetup(int mode, int bEnglish) {
  using namespace std::string_literals;
  FileDialogSetup desc;
  const std::string version = std::to_string(g_nDataVersion);
  switch (mode) {
    case 0:
      desc.title = bEnglish ? "load stage file" : "ステージファイルの読み込み"_sj;
      desc.folder = "data\\stg4\\";
      // The s suffix keeps the NULs inside the string; as a plain literal it would end at the
      // first one and lose the patterns.
      desc.filter = "StageFile ( *.stg4_*;*.rpl4_* )\0*.stg4_*;*.rpl4_*\0"s;
      break;
    case 1:
      desc.title = bEnglish ? "load replay file" : "リプレイファイルの読み込み"_sj;
      desc.folder = "user_data\\rpl4";
      desc.filter = "ReplayFile ( *.rpl4_* )\0*.rpl4_*\0"s;
      break;
    default:
      desc.title = bEnglish ? "save replay file" : "リプレイファイルの保存"_sj;
      desc.folder = "user_data\\rpl4\\";
      // The NULs are added as single characters, since appending the literal "\0" would add
      // nothing. With data version 7 the pattern is "*.rpl4_7" and the default extension "rpl4_7".
      desc.filter = "ReplayFile ( *.rpl4_" + version + " )" + '\0' + "*.rpl4_" + version + '\0';
      desc.defaultExtension = "rpl4_" + version;
      break;
  }
  return desc;
}

int RunFileDialog(int mode, std::string& path) {
  const FileDialogSetup desc = MakeFileDialogSetup(mode, g_Settings.m_bEnglish);
  const platform::WindowHandle owner = g_hWnd.load();
  bool chosen = false;
  if (mode == 2) {
    chosen = SaveFileDialog(owner, path, desc.folder, desc.title, desc.filter, desc.defaultExtension, 1);
  } else {
    chosen = OpenFileDialog(owner, path, kPathSize, desc.filter, desc.folder, desc.title, "", 0, nullptr);
  }
  if (!chosen) path.clear();
  return chosen ? 1 : 0;
}
