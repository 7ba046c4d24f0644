#pragma once
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "foundation/containers.h"
#include "foundation/window.h"
#include "platform/dialog.h"

// Dialogs on the window framework: cDialog runs a dialog template modally
// (or modelessly), keeps a list of wrapped child controls and routes keys
// through a thread keyboard hook (cHook). Controls: cEdit binds a string,
// cScroll a scroll bar, cCanvas a drawing area. cCtrlGroup hides or
// disables a group of windows while a modal dialog runs. Beside them the
// open and save file dialogs and the end confirmation.

class cDialog;

// ---- edit texts ----

// The limits of an edit: texts in bytes, or in characters in double-byte
// mode ("\n" counts nothing there).
struct EditRules {
  int textLimit = 4096;
  int perLine = 1024;
  int lines = 32;
  int doubleByte = 0;
};
struct EditText {
  std::string text;
  int selStart = 0, selEnd = 0;
};
// What an edit holds of a longer text: textLimit bytes, or in double-byte
// mode at most 2 x textLimit - 1 bytes, never ending inside a character.
void CutEditText(std::string& text, const EditRules& rules);
// The edit's rules applied to a changed text: long lines wrapped with
// "\r\n", a line too many refused (the previous text comes back), and a
// backspace that would join a full line to the one above it refused.
// initialising: the first pass at attach (a refused text is shortened
// instead); backspaceDown: the change came from a held Backspace key.
EditText EditOnChange(const EditText& now, const std::string& previous, const EditRules& rules, bool initialising,
                      bool backspaceDown);

// The text of a dialog item, with at most bufferSize - 1 bytes (cut at a
// character boundary); returns its length.
int GetDlgItemString(platform::WindowHandle dialog, int id, std::string& out, int bufferSize);
int SetDlgItemString(platform::WindowHandle dialog, int id, const std::string& text);

// ---- controls ----

enum : int { CTRL_EDIT2 = 2, CTRL_EDIT = 3, CTRL_CANVAS = 4, CTRL_LIST7 = 7, CTRL_LIST8 = 8, CTRL_PLAIN = 11 };

class cControl {
 public:
  cControl() = default;
  virtual ~cControl() = default;
  cControl(const cControl&) = delete;
  cControl& operator=(const cControl&) = delete;

  virtual void Enable(int flag);
  virtual void WriteValue() {}
  virtual void ReadValue() {}
  virtual void OnChange() {}
  virtual int OnNotify(uintptr_t /*wParam*/, intptr_t /*lParam*/) { return 0; }
  virtual int OnScroll(uintptr_t /*wParam*/, intptr_t /*lParam*/) { return 0; }
  virtual void Slot7() {}
  virtual void Refresh() {}
  virtual void OnKillFocus() {}
  virtual void OnRedraw() {}
  virtual void OnKeyDown(int /*vk*/, intptr_t /*lParam*/, int /*ctrlHeld*/) {}

  void Attach(cDialog* dialog, int id);
  void UpdatePos();
  void Resize(int width, int height);
  void SetText(const std::string& text);
  void AddStyle(uint32_t bits);
  void RemoveStyle(uint32_t bits);

  platform::WindowHandle m_hWnd;
  cDialog* m_pOwner = nullptr;
  platform::WindowHandle m_hParent;
  uint16_t m_nId = 0;
  int m_nType = CTRL_PLAIN;
  int m_nScreenX = 0, m_nScreenY = 0;  // on the desktop
  int m_nX = 0, m_nY = 0;              // in the dialog's client area
  std::string m_strTip;                // no tooltip is made: always empty
};

struct EditAttach {
  int nId = 0;
  std::string* pText = nullptr;
  int nTextLimit = 0;  // 0 takes the default
  int nPerLine = 0;
  int nLines = 0;
  int bDoubleByte = 0;
  int32_t nReserved[4] = {};
};

class cEdit : public cControl {
 public:
  cEdit() { m_nType = CTRL_EDIT; }
  void WriteValue() override { WriteText(); }
  void ReadValue() override { ReadText(); }
  void OnChange() override;

  void Attach(cDialog* dialog, const EditAttach& attach);
  void WriteText();
  void ReadText();
  EditRules Rules() const;

  std::string* m_pText = nullptr;
  int m_nTextLimit = 4096;
  int m_bDoubleByte = 0;
  int m_nPerLine = 1024;
  int m_nLines = 32;
  int m_bInitialising = 0;
  std::string m_strPrevious;
  int m_nSelStart = 0, m_nSelEnd = 0;
  int m_bInChange = 0;
  EditAttach m_Attach;
};

struct ScrollParams {
  int nId = 0;
  platform::WindowHandle hTarget;  // null: the scroll-bar item itself
  int nBar = platform::SB_CTL;
  int32_t nReserved1 = 0;
  int nMin = 0, nMax = 0, nPage = 0;
  int bRedraw = 1;
  int32_t nReserved2 = 0;
};

class cScroll : public cControl {
 public:
  cScroll() { m_nType = CTRL_PLAIN; }
  ~cScroll() override;
  void Attach(cDialog* dialog, const ScrollParams& params);
  // The bar the parameters name: the target window's, or the item's own.
  platform::WindowHandle BarWindow() const { return m_hTarget ? m_hTarget : m_hWnd; }
  int BarKind() const { return m_hTarget ? m_nBar : platform::SB_CTL; }
  intptr_t WndProc(platform::WindowHandle hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);

  platform::WindowHandle m_hTarget;
  int m_nBar = platform::SB_CTL;
  int m_nMin = 0, m_nMax = 0, m_nPage = 0;
  int m_bRedraw = 1;
  int m_bSubclassed = 0;
};

// A drawing area of a dialog.
class cCanvas : public cControl {
 public:
  cCanvas() { m_nType = CTRL_CANVAS; }
};

// ---- keys ----

constexpr uint32_t UM_PASSKEY = 2024;  // a pass key, posted by the keyboard hook

class cHook {
 public:
  virtual ~cHook();
  bool Set(platform::WindowHandle dialog, int suppressCtrl);
  static bool IsPassKey(int vk);

  platform::WindowHandle m_hWnd;
  int m_bSuppressCtrl = 0;
};

// The thread keyboard hook of the dialogs.
intptr_t KeyboardHookProc(int code, uintptr_t vk, intptr_t lParam);
void UnhookKeyboard();
bool IsKeyboardHooked();

// ---- groups ----

class cCtrlGroup {
 public:
  void Show(int flag);
  void Enable(int flag);
  std::list<cWindow*> m_Windows;
  std::list<cControl*> m_Controls;
};

// ---- the dialog ----

// The open modeless dialogs of an owner (the user data of a modeless
// dialog).
using cDialogList = std::list<cDialog*>;

class cDialog : public cWindow {
 public:
  cDialog();
  ~cDialog() override;

  void OnCommand(uintptr_t wParam, intptr_t lParam) override;
  // The dialog procedure: cWindow's procedure, then the answers of a dialog.
  intptr_t WndProc(platform::WindowHandle hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
  int HandleMessage(platform::WindowHandle hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
  virtual void RefreshLists();
  virtual void OnScrolled() {}  // a scroll bar of the dialog moved
  virtual void OnInitDialog(uintptr_t wParam, intptr_t lParam);

  void Init(int resourceId, cWindow* parent, void* userData);
  // What the derived dialogs call: dialogFlag is cWindow's m_bDialog.
  void SetupDialog(int resourceId, cWindow* parent, int dialogFlag, void* userData);
  // flags: 2 hide, 4 disable the group given as user data while it runs.
  intptr_t DoModal(int flags);
  // Opens the dialog modelessly: it lives on the thread's own message loop
  // and joins the open list given as user data until it ends. False when a
  // window exists already or none can be made.
  bool CreateModeless();
  void UpdateControls();
  void ReadControls();
  void OnDestroy();
  void End(intptr_t result);
  void AddControl(cControl* control) { m_Controls.push_back(control); }
  // The template the dialog is made from: each dialog gives its own (by
  // default an empty one).
  virtual platform::DialogTemplate Template() const;

  int m_bModeless = 0;
  int m_nGroupFlags = 0;  // bit 1 hide, bit 2 disable the owner's group
  intptr_t m_nResult = 0;
  int m_bSubclassed = 0;
  cWindow* m_pParent = nullptr;
  cHook m_Hook;
  cCanvas m_Canvas;
  cScroll m_HScroll, m_VScroll;
  ScrollParams m_HScrollParams, m_VScrollParams;
  int m_bWriting = 0;
  cVector<cControl*> m_Controls;
  int m_bFocusToCanvas = 0;

 private:
  void PlaceScrollBars();
  void ScrollBy(platform::WindowHandle bar, int bars, int request);
};

// ---- file dialogs and the end confirmation ----

// Zeroes the buffer, lets the player choose and fills it: one path, or for
// a multiple choice the folder and the names, each ended by a NUL. With an
// out list each chosen path is appended to it ("%s\%s" for a multiple
// choice). False on cancel (the list is left as it was).
bool OpenFileDialog(platform::WindowHandle owner, std::string& buffer, int bufferSize, const std::string& filter,
                    const std::string& folder, const std::string& title, const std::string& defaultExtension,
                    int multiSelect, std::vector<std::string>* paths);
bool SaveFileDialog(platform::WindowHandle owner, std::string& buffer, const std::string& folder,
                    const std::string& title, const std::string& filter, const std::string& defaultExtension,
                    int keepBuffer);
// "終了しますか？\n" / "終了確認" (English: "Would you like to quit?\n" /
// "End confirmation"); true on Yes.
bool ConfirmExit(platform::WindowHandle window, bool bEnglish);
