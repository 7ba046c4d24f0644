#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/window.h"

// Dialog windows, their controls, window properties, the thread keyboard
// hook and the input-method composition.
//
// A dialog is made from a template (its caption, size and items) and run
// modally on the window thread: RunModalDialog opens it, sends
// WM_INITDIALOG to the dialog procedure, and serves the thread's messages
// until EndDialog. The procedure hears WM_COMMAND (the item id in the low
// word, the notification in the high word: BN_CLICKED when a button is
// pressed, EN_UPDATE when an edit's text changed, EN_KILLFOCUS, the list
// notifications), WM_CLOSE from the close box (unanswered, it becomes
// IDCANCEL), the mouse, and the keys that a keyboard hook posts to it. The
// keys themselves go to the item that has the focus: an edit takes text
// through the desktop's text input (with the input method's composition
// shown in place), converts it to Shift-JIS and refuses characters that
// Shift-JIS cannot hold; Tab moves the focus, Enter presses the default
// button, Escape is IDCANCEL; the arrow keys move the focus between
// buttons, and a letter marked with '&' in a button's text ("はい(&Y)")
// presses that button (the '&' is not shown). A dialog over a full-screen
// owner stays above it. Every other window of the thread gets no
// keys or mouse while the dialog runs.
//
// Every item is a window object of its own (GetDlgItem); texts are
// Shift-JIS. Dialogs and their items are used on the window thread only;
// the window properties, the hook, the active window and the composition
// may be read from any thread.
//
// Headless: nothing is shown. The dialog gets WM_INITDIALOG, then is
// logged with the texts of its items (dialog_answers.h: TakeShownDialogs) and
// answered from the script (PushDialogAnswer): the scripted texts are put
// into their items as if typed (each edit hears EN_UPDATE), then the
// scripted button is pressed (the default button when the script names
// none). A dialog that is still open after that ends with IDCANCEL.
namespace platform {

constexpr uint32_t WM_SETREDRAW = 0x000B;
constexpr uint32_t WM_NOTIFY = 0x004E;
constexpr uint32_t WM_INITDIALOG = 0x0110;
constexpr uint32_t WM_HSCROLL = 0x0114;
constexpr uint32_t WM_VSCROLL = 0x0115;

// Notifications in the high word of WM_COMMAND's wParam.
constexpr int BN_CLICKED = 0;
constexpr int LBN_SELCHANGE = 1;
constexpr int LBN_DBLCLK = 2;
constexpr int EN_KILLFOCUS = 0x200;
constexpr int EN_UPDATE = 0x400;

// Item styles that change what an item does.
constexpr uint32_t WS_DISABLED = 0x08000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;

// Scroll bars: the bar kinds and the scroll requests of WM_HSCROLL and
// WM_VSCROLL (low word of wParam; the bar item's handle in lParam).
enum : int { SB_HORZ = 0, SB_VERT = 1, SB_CTL = 2 };
enum : int {
  SB_LINEUP = 0,
  SB_LINEDOWN = 1,
  SB_PAGEUP = 2,
  SB_PAGEDOWN = 3,
  SB_THUMBPOSITION = 4,
  SB_THUMBTRACK = 5,
  SB_TOP = 6,
  SB_BOTTOM = 7,
  SB_ENDSCROLL = 8,
};
enum : uint32_t { SIF_RANGE = 1, SIF_PAGE = 2, SIF_POS = 4, SIF_TRACKPOS = 16, SIF_ALL = 23 };
struct ScrollInfo {
  int min = 0, max = 0, page = 0, pos = 0, trackPos = 0;
};

enum class ItemKind {
  Static,
  Icon,
  Edit,
  Button,
  DefaultButton,
  CheckBox,
  Radio,
  GroupBox,
  ScrollBar,
  ListBox,
  Canvas
};

// Positions and sizes in dialog units (a quarter of the average character
// width across, an eighth of the character height down).
struct DialogItem {
  int id = 0;
  ItemKind kind = ItemKind::Static;
  std::string text;
  int x = 0, y = 0, width = 0, height = 0;
};
struct DialogTemplate {
  int resourceId = 0;
  std::string caption;
  int width = 0, height = 0;
  bool visible = true;
  std::vector<DialogItem> items;
};
// Dialog units to pixels.
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);
// The pixels a static item needs for the text (Shift-JIS), its lines
// broken at '\n' only.
void MeasureDialogText(const std::string& sjis, int& width, int& height);

// Runs the dialog; the result EndDialog gave. A dialog whose window cannot
// be opened (a desktop that refuses it) is not run and nothing in it is
// answered: it ends at once with IDCANCEL (2), and is counted in
// UnshownDialogs; one whose display goes away while it runs ends so too
// (display_lost.h). initParam arrives as lParam of WM_INITDIALOG.
// opened, when given, is called with the dialog's handle as soon as it
// exists (before WM_INITDIALOG).
intptr_t RunModalDialog(const DialogTemplate& shape, WindowHandle owner, WindowProc proc, intptr_t initParam,
                        const std::function<void(WindowHandle)>& opened = {});
// Ends the dialog's loop with result; false for a window that is no
// running dialog.
bool EndDialog(WindowHandle dialog, intptr_t result);
// A modeless dialog: made, initialised (and logged when headless), and
// served by the thread's own message loop until DestroyDialog.
WindowHandle OpenModelessDialog(const DialogTemplate& shape, WindowHandle owner, WindowProc proc, intptr_t initParam,
                                const std::function<void(WindowHandle)>& opened = {});
bool DestroyDialog(WindowHandle dialog);
// The modal dialogs whose window could not be opened since the program
// began, and the caption (Shift-JIS) of the latest of them.
int UnshownDialogs();
std::string LastUnshownDialog();
bool IsDialog(WindowHandle hwnd);

WindowHandle GetDlgItem(WindowHandle dialog, int id);
int GetDlgCtrlID(WindowHandle item);
// Adds an item at run time (the dialog's own scroll bars); pixels of the
// client area.
WindowHandle AddDialogItem(WindowHandle dialog, int id, ItemKind kind, int x, int y, int width, int height);
bool MoveDialogItem(WindowHandle item, int x, int y, int width, int height);
// The item's rectangle on the desktop.
bool GetItemRect(WindowHandle item, Rect& rect);
// Caption of a dialog or text of an item.
bool SetItemText(WindowHandle hwnd, const std::string& sjis);
bool GetItemText(WindowHandle hwnd, std::string& sjis);
uint32_t GetItemStyle(WindowHandle item);
bool SetItemStyle(WindowHandle item, uint32_t style);
bool EnableItem(WindowHandle item, bool enable);
bool ShowItem(WindowHandle item, bool show);
// Edit selection in bytes; the end may be beyond the text (taken as its end).
bool GetEditSel(WindowHandle item, int& start, int& end);
bool SetEditSel(WindowHandle item, int start, int end);
int GetButtonCheck(WindowHandle item);
bool SetButtonCheck(WindowHandle item, int check);
bool SetListItems(WindowHandle item, const std::vector<std::string>& entries);
int GetListSel(WindowHandle item);  // -1 without a selection
bool SetListSel(WindowHandle item, int index);
bool SetFocusItem(WindowHandle item);
WindowHandle GetFocusItem(WindowHandle dialog);
// The scroll bar of an item (SB_CTL) or one of a window's own bars.
bool SetScrollInfo(WindowHandle hwnd, int bar, uint32_t mask, const ScrollInfo& info, bool redraw);
bool GetScrollInfo(WindowHandle hwnd, int bar, ScrollInfo& info);

// Named values attached to any window object; removed with the window's
// dialog or by RemoveProp.
bool SetProp(WindowHandle hwnd, const std::string& name, void* value);
void* GetProp(WindowHandle hwnd, const std::string& name);
void* RemoveProp(WindowHandle hwnd, const std::string& name);

// The thread keyboard hook of the window thread: called for every key
// change of a desktop window before the key is delivered (code 0, the
// virtual key, lParam as in WM_KEYDOWN with bit 31 set for a release); a
// non-zero answer swallows the key. One hook at a time.
using KeyboardHook = std::function<intptr_t(int code, uintptr_t vk, intptr_t lParam)>;
bool InstallKeyboardHook(KeyboardHook hook);
void RemoveKeyboardHook();
bool HasKeyboardHook();
// Runs the hook as the desktop would (tests, and the window layer); 0 when
// none is installed.
intptr_t CallKeyboardHook(int code, uintptr_t vk, intptr_t lParam);
// The window that takes the keys of window: the item of its dialog that has
// the focus, else window itself.
WindowHandle KeyTarget(WindowHandle window);

// The window with the keyboard focus (the dialog while one runs); tests of
// the headless backend may set it.
WindowHandle GetActiveWindow();
void SetActiveWindow(WindowHandle hwnd);

// The input method: every window has an input context here; the
// composition is the text being composed (UTF-8), empty when none.
bool HasInputContext(WindowHandle hwnd);
// Whether the desktop's text input (the input method) is on: only while an
// edit of a dialog has the focus; otherwise keys are plain keys.
bool IsTextInputOn();
std::string GetComposition(WindowHandle hwnd);
void SetComposition(WindowHandle hwnd, const std::string& utf8);

// The file chooser of the open and save dialogs: lists the folders and the
// files of a folder that match the patterns ("*.stg4_*;*.rpl4_*"; a
// pattern without a dot, "stg4_*", is taken as an extension pattern),
// chosen by keyboard or mouse or by typing names. Paths are game paths.
struct FileChooser {
  std::string title;
  std::string folder;            // where it opens; empty: the current folder
  std::string filter;            // the filter's description, shown beside the list
  std::string patterns;          // ';'-separated
  std::string fileName;          // the name field's first text
  std::string defaultExtension;  // added to a typed name without one
  bool save = false;
  bool multiSelect = false;  // several names, each in double quotes
  bool overwritePrompt = false;
};
// The chosen folder (absolute game path) and names; false on cancel.
bool ChooseFiles(const FileChooser& desc, WindowHandle owner, std::string& folder, std::vector<std::string>& names);
// The ids of the chooser's items, for scripts: the name field and the list.
enum : int { kChooserNameId = 1152, kChooserListId = 1120, kChooserFolderId = 1088 };

}  // namespace platform
