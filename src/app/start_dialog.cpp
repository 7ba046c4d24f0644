/*
 * Builds and runs the modal start-up dialog over the caller's boot data. The constructor makes
 * controls that point straight at fields of that data, and OnInitDialog attaches them to the
 * window's items and swaps in English texts when the settings ask for it. OnCommand then ends the
 * dialog with 1 or 0, which RunStartDialog passes on. The boot data must outlive the dialog, since
 * both the dialog and its controls refer to it without owning it.
 */
#include "app/start_dialog.h"

#include "app/main_window.h"
#include "app/paths.h"
#include "app/settings.h"
#include "foundation/msgbox.h"
#include "foundation/sjis_literal.h"
#include "platform/dialog.h"
#include "platform/messages.h"
#include "platform/window.h"
#include "records/system_data.h"

namespace {

constexpr int kStartId = 1000;
constexpr int kCancelId = 1001;
constexpr int kDirect3DId = 1002;
constexpr int kDirectDrawId = 1003;
constexpr int kNoAskId = 1004;
constexpr int kNoteId = 1005;
constexpr int kGroupId = 1006;
constexpr int kIconId = 1075;
constexpr int kStartDialogId = 103;

void SetItem(platform::WindowHandle dialog, int id, const char* text) {
  platform::SetItemText(platform::GetDlgItem(dialog, id), text);
}

}  // namespace

void cCheckBox::WriteValue() {
  if (m_pValue) platform::SetButtonCheck(m_hWnd, *m_pValue);
}

// A control with no bound value is left alone, and one with no owner is read without the writing
// check.
void cCheckBox::ReadValue() {
  if (!m_pValue || (m_pOwner && m_pOwner->m_bWriting)) return;
  *m_pValue = platform::GetButtonCheck(m_hWnd);
}

// With a bound value of 1, the button whose own value is 1 gets checked and the one with 0 gets
// cleared. A value that matches neither, such as 2, leaves both clear.
void cRadioButton::WriteValue() {
  if (m_pValue) platform::SetButtonCheck(m_hWnd, *m_pValue == m_nValue ? 1 : 0);
}

void cRadioButton::ReadValue() {
  if (!m_pValue || (m_pOwner && m_pOwner->m_bWriting)) return;
  // An unchecked button leaves the shared value alone, so the order in which the group is read
  // does not matter.
  if (platform::GetButtonCheck(m_hWnd)) *m_pValue = m_nValue;
}

platform::DialogTemplate cStartDialog::Template() const {
  using platform::ItemKind;
  return {
      kStartDialogId,
      "",
      222,
      171,
      true,
      {
          {kIconId, ItemKind::Icon, "", 7, 7, 20, 21},
          {kStartId, ItemKind::DefaultButton, "ゲーム開始"_sj, 80, 105, 50, 25},
          {kCancelId, ItemKind::Button, "ゲーム中止"_sj, 80, 140, 50, 18},
          {kGroupId, ItemKind::GroupBox, "描画モード"_sj, 15, 15, 190, 55},
          {kDirect3DId, ItemKind::Radio, "Direct3D", 20, 30, 42, 10},
          {kDirectDrawId, ItemKind::Radio, "DirectDraw", 80, 30, 45, 10},
          {kNoteId, ItemKind::Static, "詳細な設定は環境設定ファイル「System.ini」で行って下さい。"_sj, 20, 50, 177, 12},
          {kNoAskId, ItemKind::CheckBox, "次回からこのダイアログを表示しない"_sj, 50, 85, 120, 10},
      }};
}

cStartDialog::cStartDialog(cBootData& boot) : m_Boot(boot) {
  SetupDialog(kStartDialogId, &g_MainWindow, 1, nullptr);
  // Roughly centred over the 640 x 480 screen, the pointer over Start.
  const int left = g_MainWindow.m_rcWindow.left + 320 - 187;
  // For a main window at (100, 50) this gives left 233 and top 154, and the pointer goes to (414,
  // 352).
  const int top = g_MainWindow.m_rcWindow.top + 240 - 136;
  SetStoredPos(left, top);
  platform::SetCursorPos(left + 181, top + 198);
  // Both buttons share m_nChoice: 1 stands for Direct3D and 0 for DirectDraw.
  m_Radios = {new cRadioButton(kDirect3DId, &m_Boot.m_nChoice, 1),
              new cRadioButton(kDirectDrawId, &m_Boot.m_nChoice, 0)};
  m_CheckBoxes = {new cCheckBox(kNoAskId, &m_Boot.m_bNoAsk)};
  m_Statics = {new cStaticText(kNoteId)};
}

// The three lists own their controls, which the constructor allocated.
cStartDialog::~cStartDialog() {
  for (cControl* c : m_Radios) delete c;
  for (cControl* c : m_CheckBoxes) delete c;
  for (cControl* c : m_Statics) delete c;
}

cCheckBox* cStartDialog::FindControl(std::vector<cCheckBox*>& list, int id) {
  for (cCheckBox* c : list)
    if (c->m_nBindId == id) return c;
  return nullptr;
}

void cStartDialog::OnInitDialog(uintptr_t wParam, intptr_t lParam) {
  cDialog::OnInitDialog(wParam, lParam);
  platform::SetItemText(m_hWnd, g_SystemData.m_Caption);
  for (cRadioButton* c : m_Radios) {
    c->Attach(this, c->m_nBindId);
    AddControl(c);
  }
  for (cCheckBox* c : m_CheckBoxes) {
    c->Attach(this, c->m_nBindId);
    AddControl(c);
  }
  for (cStaticText* c : m_Statics) {
    c->Attach(this, c->m_nBindId);
    AddControl(c);
  }
  UpdateControls();
  // The template's texts are Japanese, so they are replaced item by item here; the two renderer
  // names stay as they are.
  if (g_Settings.m_bEnglish) {
    SetItem(m_hWnd, kGroupId, "Drawing mode");
    SetItem(m_hWnd, kStartId, "Start");
    SetItem(m_hWnd, kCancelId, "Cancel");
    SetItem(m_hWnd, kNoteId, "Configure the detail settings at \"System.ini\".");
    if (cCheckBox* tick = FindControl(m_CheckBoxes, kNoAskId)) {
      SetItem(m_hWnd, tick->m_nBindId, "Do not ask this dialog again");
    } else {
      DebugBoxF("コントロールID 【%u】 が見つかりません！"_sj, static_cast<unsigned>(kNoAskId));
      // The close message goes to the main window, not to this dialog.
      platform::PostMessageTo(g_MainWindow.m_hWnd, platform::WM_CLOSE);
    }
  }
}

void cStartDialog::OnCommand(uintptr_t wParam, intptr_t lParam) {
  const int id = platform::LowWord(wParam);
  if (id == kStartId) {
    ReadControls();
    // A file that cannot be written is reported; the choice still holds
    // for this run.
    if (!m_Boot.SaveFile(g_PathTable[PATH_BOOT].c_str())) ReportUnsavedFile(g_PathTable[PATH_BOOT]);
    End(1);
    return;
  }
  if (id == kCancelId || id == platform::IDCANCEL) {
    End(0);
    return;
  }
  // Start and the cancel ids return above, so the base class gets only the other commands.
  cDialog::OnCommand(wParam, lParam);
}

int RunStartDialog(cBootData& boot) {
  cStartDialog dialog(boot);
  // Every result other than 1 counts as Cancel.
  return dialog.DoModal(0) == 1 ? 1 : 0;
}
