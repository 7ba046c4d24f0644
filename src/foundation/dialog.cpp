/*
 * Runs dialogs modally or modelessly and brings their messages to the wrapped controls. A window
 * property leads from a window back to its object, for the dialog procedure as for the keyboard
 * hook. A key goes from the hook, as a posted message, to HandleMessage, which turns it into
 * scrolling and, in a modal dialog, hands it to the controls. Opening a dialog empties its control
 * list, so controls must be added once OnInitDialog has run. The hook and the state of Ctrl are
 * shared between the dialogs.
 */
#include "foundation/dialog.h"

#include <atomic>

#include "foundation/msgbox.h"
#include "foundation/sjis_literal.h"
#include "platform/keyboard.h"

namespace {

using platform::WindowHandle;

// The thread's keyboard hook, and whether Ctrl is held as the hook saw it.
std::atomic<bool> g_bHooked{false};
std::atomic<bool> g_bCtrlHeld{false};

constexpr const char* kDialogProp = "DLG_CLASS";
constexpr const char* kScrollProp = "CTRL_SCROLL_CLASS";
constexpr const char* kHookProp = "cHook";

// Bit 31 of a key message's lParam is set on a release and clear on a press or repeat.
bool KeyUp(intptr_t lParam) { return (static_cast<uint32_t>(lParam) >> 31) & 1; }

}  // namespace

// ---- cControl ----

void cControl::Enable(int flag) { platform::EnableItem(m_hWnd, flag != 0); }

void cControl::Attach(cDialog* dialog, int id) {
  m_pOwner = dialog;
  m_hParent = dialog ? dialog->m_hWnd : WindowHandle{};
  m_nId = static_cast<uint16_t>(id);
  m_strTip.clear();
  m_hWnd = platform::GetDlgItem(m_hParent, id);
  UpdatePos();
}

// Subtracts the dialog's corner and frame from the item's desktop place: an item at screen x 130
// in a window at 100 with a frame of 8 gets m_nX 22. An item without a rectangle keeps its old
// position.
void cControl::UpdatePos() {
  platform::Rect r;
  if (!platform::GetItemRect(m_hWnd, r)) return;
  m_nScreenX = r.left;
  m_nScreenY = r.top;
  if (!m_pOwner) return;
  platform::Rect window;
  if (m_pOwner->m_hWnd) platform::GetWindowRect(m_pOwner->m_hWnd, window);
  m_nX = m_nScreenX - m_pOwner->m_nFrameLeft - window.left;
  m_nY = m_nScreenY - m_pOwner->m_nFrameTop - window.top;
}

void cControl::Resize(int width, int height) { platform::MoveDialogItem(m_hWnd, m_nX, m_nY, width, height); }

void cControl::SetText(const std::string& text) { platform::SetItemText(m_hWnd, text); }

void cControl::AddStyle(uint32_t bits) { platform::SetItemStyle(m_hWnd, platform::GetItemStyle(m_hWnd) | bits); }

void cControl::RemoveStyle(uint32_t bits) { platform::SetItemStyle(m_hWnd, platform::GetItemStyle(m_hWnd) & ~bits); }

// ---- cScroll ----

cScroll::~cScroll() {
  // The property points to this object and must not outlast it. WndProc clears the flag when the
  // window goes first.
  if (m_bSubclassed) platform::RemoveProp(m_hWnd, kScrollProp);
}

void cScroll::Attach(cDialog* dialog, const ScrollParams& params) {
  cControl::Attach(dialog, params.nId);
  m_hTarget = params.hTarget;
  m_nBar = params.nBar;
  m_nMin = params.nMin;
  m_nMax = params.nMax;
  m_nPage = params.nPage;
  m_bRedraw = params.bRedraw;
  platform::ScrollInfo info;
  info.min = m_nMin;
  info.max = m_nMax;
  info.page = m_nPage;
  platform::SetScrollInfo(BarWindow(), BarKind(), platform::SIF_RANGE | platform::SIF_PAGE, info, m_bRedraw != 0);
  m_bSubclassed = platform::SetProp(m_hWnd, kScrollProp, this) ? 1 : 0;
}

intptr_t cScroll::WndProc(WindowHandle hwnd, uint32_t msg, uintptr_t, intptr_t) {
  if (msg == platform::WM_DESTROY) {
    platform::RemoveProp(hwnd, kScrollProp);
    m_bSubclassed = 0;
  }
  // A right click on the bar opens nothing.
  return 0;
}

// ---- cHook and the keyboard hook ----

cHook::~cHook() {
  // Another cHook may have been set on this window since, and its property must stay.
  if (m_hWnd && platform::GetProp(m_hWnd, kHookProp) == this) platform::RemoveProp(m_hWnd, kHookProp);
}

bool cHook::Set(WindowHandle dialog, int suppressCtrl) {
  m_hWnd = dialog;
  m_bSuppressCtrl = suppressCtrl;
  platform::SetProp(dialog, kHookProp, this);
  // One hook serves all dialogs: a later one only sets its property, and KeyboardHookProc picks
  // the cHook of the active window.
  if (g_bHooked) return true;
  if (!platform::InstallKeyboardHook(KeyboardHookProc)) return false;
  g_bHooked = true;
  return true;
}

bool cHook::IsPassKey(int vk) {
  using namespace platform;
  switch (vk) {
    case VK_SPACE:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_DELETE: return true;
    default: return vk >= VK_F1 && vk <= VK_F1 + 7;
  }
}

// Returns 1 to swallow the key, 0 to let it go on. For a window with a cHook it returns 0, and the
// dialog learns of the key from a posted message.
intptr_t KeyboardHookProc(int code, uintptr_t vk, intptr_t lParam) {
  using namespace platform;
  constexpr int HC_NOREMOVE = 3;
  // HC_NOREMOVE means the message was only peeked at and stays in the queue; handling it would
  // count the key twice.
  if (code < 0 || code == HC_NOREMOVE) return 0;
  const WindowHandle active = GetActiveWindow();
  auto* hook = static_cast<cHook*>(GetProp(active, kHookProp));
  const int key = static_cast<int>(vk);
  if (!hook) {
    // Escape is kept from windows of their own unless the input method
    // is composing (it cancels the composition then).
    if (!HasInputContext(active)) {
      DebugBoxF("Err ImmGetContext");
      return 0;
    }
    if (key == VK_ESCAPE && GetComposition(active).empty()) return 1;
    return 0;
  }
  const bool composing = !GetComposition(hook->m_hWnd).empty();
  // Taken before a press of Ctrl is noted below, so the first press still reaches the dialog. With
  // suppression on, Ctrl down is posted, C down and C up are not, and Ctrl up is posted because
  // its release clears the flag first.
  const bool suppressed = hook->m_bSuppressCtrl && g_bCtrlHeld;
  if (KeyUp(lParam)) {
    if (key == VK_CONTROL) g_bCtrlHeld = false;
    if (!(hook->m_bSuppressCtrl && g_bCtrlHeld)) PostMessageTo(hook->m_hWnd, WM_KEYUP, vk, lParam);
    return 0;
  }
  // While a text is being composed, Return belongs to the input method.
  if (key == VK_RETURN && composing) return 0;
  if (key == VK_TAB) return 0;
  // Pass keys are posted even while Ctrl is suppressed; HandleMessage turns UM_PASSKEY into
  // WM_KEYDOWN. While composing they take the ordinary path below.
  if (cHook::IsPassKey(key) && !composing) {
    PostMessageTo(hook->m_hWnd, UM_PASSKEY, vk, lParam);
    return 0;
  }
  if (key == VK_CONTROL) g_bCtrlHeld = true;
  if (!suppressed) PostMessageTo(hook->m_hWnd, WM_KEYDOWN, vk, lParam);
  return 0;
}

void UnhookKeyboard() {
  platform::RemoveKeyboardHook();
  g_bHooked = false;
  // With the hook gone a release of Ctrl would go unseen and the flag would stay set.
  g_bCtrlHeld = false;
}

bool IsKeyboardHooked() { return g_bHooked; }

// ---- cCtrlGroup ----

void cCtrlGroup::Show(int flag) {
  for (cWindow* w : m_Windows)
    if (w && w->m_hWnd) platform::ShowWindow(w->m_hWnd, flag != 0);
  for (cControl* c : m_Controls)
    if (c && c->m_hWnd) platform::ShowItem(c->m_hWnd, flag != 0);
}

void cCtrlGroup::Enable(int flag) {
  for (cWindow* w : m_Windows) {
    if (!w) continue;
    if (flag)
      w->RemoveStyle(platform::WS_DISABLED);
    else
      w->AddStyle(platform::WS_DISABLED);
  }
  for (cControl* c : m_Controls) {
    if (!c || !c->m_hWnd) continue;
    if (flag)
      c->RemoveStyle(platform::WS_DISABLED);
    else
      c->AddStyle(platform::WS_DISABLED);
  }
}

// ---- cDialog ----

cDialog::cDialog() {
  m_HScrollParams.nBar = platform::SB_CTL;
  m_VScrollParams.nBar = platform::SB_CTL;
}

cDialog::~cDialog() {
  if (!m_hWnd || !platform::IsDialog(m_hWnd)) return;
  if (m_bModeless)
    platform::DestroyDialog(m_hWnd);
  else
    platform::EndDialog(m_hWnd, 0);
}

void cDialog::Init(int resourceId, cWindow* parent, void* userData) {
  m_pParent = parent;
  m_bSubclassed = 0;
  cWindow::Init(resourceId, parent ? parent->m_hWnd : WindowHandle{}, userData);
}

void cDialog::SetupDialog(int resourceId, cWindow* parent, int dialogFlag, void* userData) {
  m_bDialog = dialogFlag;
  m_bModeless = 0;
  m_nGroupFlags = 0;
  m_bFocusToCanvas = 0;
  m_bWriting = 0;
  Init(resourceId, parent, userData);
}

platform::DialogTemplate cDialog::Template() const { return platform::DialogTemplate{}; }

// Blocks until the dialog ends; returns 0 at once when a window exists already. The user data must
// be a cCtrlGroup or null here and a cDialogList or null for a modeless dialog, as the casts go by
// the mode alone.
intptr_t cDialog::DoModal(int flags) {
  if (m_hWnd) return 0;
  // With no window this only resets the result and drops the controls of an earlier run.
  End(0);
  m_bModeless = 0;
  m_nGroupFlags = flags;
  // Noted before this dialog can install the hook: the one that found none takes it down at the
  // end, while a dialog opened inside another leaves the outer one's hook in place.
  const bool hooked = IsKeyboardHooked();
  auto* group = static_cast<cCtrlGroup*>(m_pUserData);
  if (group && (flags & 2)) group->Show(0);
  if (group && (flags & 4)) group->Enable(0);
  const intptr_t result = platform::RunModalDialog(
      Template(), m_hParent,
      [this](WindowHandle h, uint32_t m, uintptr_t w, intptr_t l) {
        // The dialog is found through its property once it has one.
        auto* self = static_cast<cDialog*>(platform::GetProp(h, kDialogProp));
        return (self ? self : this)->WndProc(h, m, w, l);
      },
      reinterpret_cast<intptr_t>(this), [this](WindowHandle h) { m_hWnd = h; });
  m_hWnd = {};
  if (group && (flags & 2)) group->Show(1);
  if (group && (flags & 4)) group->Enable(1);
  if (!hooked) UnhookKeyboard();
  return result;
}

bool cDialog::CreateModeless() {
  if (m_hWnd) return false;
  End(0);
  m_bModeless = 1;
  m_nGroupFlags = 0;
  platform::OpenModelessDialog(
      Template(), m_hParent,
      [this](WindowHandle h, uint32_t m, uintptr_t w, intptr_t l) {
        auto* self = static_cast<cDialog*>(platform::GetProp(h, kDialogProp));
        return (self ? self : this)->WndProc(h, m, w, l);
      },
      reinterpret_cast<intptr_t>(this), [this](WindowHandle h) { m_hWnd = h; });
  return static_cast<bool>(m_hWnd);
}

// The message is handled before it is answered, so derived dialogs see a close or destroy while
// the window still exists. WM_CLOSE ends the dialog with result 0.
intptr_t cDialog::WndProc(WindowHandle hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  const int handled = HandleMessage(hwnd, msg, wParam, lParam);
  if (msg == platform::WM_DESTROY) return 1;
  if (msg == platform::WM_CLOSE) {
    End(0);
    return 1;
  }
  return handled;
}

// The list is emptied before PlaceScrollBars adds the bars to it, so a derived dialog must add its
// controls after calling this. m_hWnd must be set by then, which HandleMessage does just before.
void cDialog::OnInitDialog(uintptr_t, intptr_t) {
  m_Controls.clear();
  if (m_bModeless && m_pUserData) static_cast<cDialogList*>(m_pUserData)->push_back(this);
  if (!m_bSubclassed) {
    platform::SetProp(m_hWnd, kDialogProp, this);
    m_bSubclassed = 1;
  }
  UpdateStyle();
  PlaceScrollBars();
  Place();
  // The second argument suppresses keys held with Ctrl: on for modeless dialogs, off for modal
  // ones. A failed hook is reported and the dialog opens all the same.
  if (!m_Hook.Set(m_hWnd, m_bModeless)) ErrBoxF("KeyboardHookに失敗!"_sj);
  UpdateMouse(0, 7);
  m_PrevMouse = m_Mouse;
}

void cDialog::PlaceScrollBars() {
  using namespace platform;
  if (!m_hWnd) return;
  for (int bar = 0; bar < 2; ++bar) {
    // Bit 0 is the horizontal bar, bit 1 the vertical. They lie just outside the area: for 300 x
    // 200 at (10, 20) they start at (10, 220) and (310, 20).
    if (!(m_nScrollBars & (1 << bar))) continue;
    cScroll& s = bar == 0 ? m_HScroll : m_VScroll;
    ScrollParams& p = bar == 0 ? m_HScrollParams : m_VScrollParams;
    const int x = bar == 0 ? m_nAreaX : m_nAreaX + m_nAreaW;
    const int y = bar == 0 ? m_nAreaY + m_nAreaH : m_nAreaY;
    const int w = bar == 0 ? m_nAreaW : GetSystemMetric(SM_CXVSCROLL);
    const int h = bar == 0 ? GetSystemMetric(SM_CYHSCROLL) : m_nAreaH;
    // Made once per window: a later WM_SIZE only moves the bar, and OnDestroy clears the handle so
    // that the next window gets a new one.
    if (!s.m_hWnd) {
      // Item 0 of the dialog: made here, as the template has none.
      WindowHandle item = AddDialogItem(m_hWnd, 0, ItemKind::ScrollBar, x, y, w, h);
      p.nId = 0;
      p.hTarget = {};
      p.nBar = SB_CTL;
      // Item 0 may be there twice: attach to this one by its handle.
      s.m_pOwner = this;
      s.m_hParent = m_hWnd;
      s.m_nId = 0;
      s.m_hWnd = item;
      s.m_hTarget = {};
      s.m_nBar = SB_CTL;
      s.m_nMin = s.m_nMax = s.m_nPage = 0;
      ScrollInfo zero;
      SetScrollInfo(item, SB_CTL, SIF_RANGE | SIF_PAGE | SIF_POS, zero, true);
      s.m_bSubclassed = SetProp(item, kScrollProp, &s) ? 1 : 0;
      s.UpdatePos();
      m_Controls.push_back(&s);
    }
    MoveDialogItem(s.m_hWnd, x, y, w, h);
  }
}

void cDialog::ScrollBy(WindowHandle bar, int bars, int request) {
  using namespace platform;
  ScrollInfo s;
  if (!GetScrollInfo(bar, SB_CTL, s)) return;
  int pos = s.pos;
  // The left and right requests have the same numbers as up and down, so one switch serves both
  // bars.
  switch (request) {
    case SB_LINEUP: pos -= 1; break;
    case SB_LINEDOWN: pos += 1; break;
    case SB_PAGEUP: pos -= s.page; break;
    case SB_PAGEDOWN: pos += s.page; break;
    case SB_THUMBTRACK: pos = s.trackPos; break;
    case SB_TOP: pos = s.min; break;
    case SB_BOTTOM: pos = s.max; break;
    default: break;
  }
  (void)bars;
  const int before = s.pos;
  s.pos = pos;
  SetScrollInfo(bar, SB_CTL, SIF_POS, s, true);
  // The bar may hold the position inside its range, so its own answer is compared. A line up at 0
  // asks for -1; if 0 comes back, OnScrolled is not called.
  GetScrollInfo(bar, SB_CTL, s);
  if (s.pos != before) OnScrolled();
}

int cDialog::HandleMessage(WindowHandle hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  using namespace platform;
  const int result = cWindow::HandleMessage(hwnd, msg, wParam, lParam);
  if (m_bFocusToCanvas && m_Canvas.m_hWnd) {
    WindowHandle focus = GetFocusItem(hwnd);
    if ((m_HScroll.m_hWnd && focus == m_HScroll.m_hWnd) || (m_VScroll.m_hWnd && focus == m_VScroll.m_hWnd))
      SetFocusItem(m_Canvas.m_hWnd);
  }
  switch (msg) {
    case WM_DESTROY: OnDestroy(); break;
    case WM_SIZE:
      UpdateStyle();
      PlaceScrollBars();
      break;
    case WM_NOTIFY:
      for (cControl* c : m_Controls)
        if (c->OnNotify(wParam, lParam)) break;
      break;
    case WM_INITDIALOG:
      m_hWnd = hwnd;
      OnInitDialog(wParam, lParam);
      break;
    case WM_KEYDOWN: {
      // The bar's handle goes along as lParam because the scroll branch below moves a bar only for
      // its own handle. Home and End page sideways.
      const intptr_t h = static_cast<intptr_t>(m_HScroll.m_hWnd.id), v = static_cast<intptr_t>(m_VScroll.m_hWnd.id);
      switch (static_cast<int>(wParam)) {
        case VK_PRIOR: PostMessageTo(hwnd, WM_VSCROLL, SB_PAGEUP, v); break;
        case VK_NEXT: PostMessageTo(hwnd, WM_VSCROLL, SB_PAGEDOWN, v); break;
        case VK_END: PostMessageTo(hwnd, WM_HSCROLL, SB_PAGEDOWN, h); break;
        case VK_HOME: PostMessageTo(hwnd, WM_HSCROLL, SB_PAGEUP, h); break;
        case VK_LEFT: PostMessageTo(hwnd, WM_HSCROLL, SB_LINEUP, h); break;
        case VK_UP: PostMessageTo(hwnd, WM_VSCROLL, SB_LINEUP, v); break;
        case VK_RIGHT: PostMessageTo(hwnd, WM_HSCROLL, SB_LINEDOWN, h); break;
        case VK_DOWN: PostMessageTo(hwnd, WM_VSCROLL, SB_LINEDOWN, v); break;
        default: break;
      }
      if (!m_bModeless)
        for (cControl* c : m_Controls) c->OnKeyDown(static_cast<int>(wParam), lParam, g_bCtrlHeld ? 1 : 0);
      break;
    }
    case WM_HSCROLL:
    case WM_VSCROLL: {
      // The dialog's own bar moves first, so the controls find it at its new position. Other bars'
      // messages go to the controls alone.
      const cScroll& own = msg == WM_HSCROLL ? m_HScroll : m_VScroll;
      if (own.m_hWnd && static_cast<uint32_t>(lParam) == own.m_hWnd.id)
        ScrollBy(own.m_hWnd, msg == WM_HSCROLL ? 0 : 1, LowWord(wParam));
      for (cControl* c : m_Controls)
        if (c->OnScroll(wParam, lParam)) break;
      break;
    }
    case UM_PASSKEY: SendMessageTo(hwnd, WM_KEYDOWN, wParam, lParam); break;
    default: break;
  }
  return result;
}

void cDialog::OnCommand(uintptr_t wParam, intptr_t) {
  using namespace platform;
  const int id = LowWord(wParam), code = HighWord(wParam);
  for (cControl* c : m_Controls) {
    // Ids may repeat (both scroll bars have 0), so a match that does not take the code leaves the
    // search running.
    if (c->m_nId != id) continue;
    const int type = c->m_nType;
    if (type == CTRL_EDIT2 || type == CTRL_EDIT) {
      if (code == EN_UPDATE) {
        c->OnChange();
        break;
      }
      if (code == EN_KILLFOCUS) {
        c->OnKillFocus();
        break;
      }
    } else if (type == CTRL_LIST7 && code == 1) {
      c->OnChange();
      break;
    } else if (type == CTRL_LIST8 && (code == 1 || code == 5)) {
      if (code == 1)
        c->OnChange();
      else
        c->OnKillFocus();
      break;
    }
  }
  for (cControl* c : m_Controls)
    if (c->m_nType == CTRL_LIST8) {
      SendMessageTo(c->m_hWnd, WM_SETREDRAW, 0, 0);
      c->OnRedraw();
    }
}

void cDialog::UpdateControls() {
  // cEdit::ReadText returns at once while this is set, so a read during the writing cannot change
  // the bound string.
  m_bWriting = 1;
  for (cControl* c : m_Controls) c->WriteValue();
  m_bWriting = 0;
}

void cDialog::ReadControls() {
  for (cControl* c : m_Controls) c->ReadValue();
}

void cDialog::RefreshLists() {
  for (cControl* c : m_Controls)
    if (c->m_nType == CTRL_LIST8) c->Refresh();
}

void cDialog::OnDestroy() {
  // The bars were items of this window.
  m_HScroll.m_hWnd = {};
  m_VScroll.m_hWnd = {};
  if (m_bModeless) {
    // An ended modeless dialog leaves its owner's open list.
    if (m_pUserData) static_cast<cDialogList*>(m_pUserData)->remove(this);
    return;
  }
  auto* group = static_cast<cCtrlGroup*>(m_pUserData);
  if (!group) return;
  if (m_nGroupFlags & 2) group->Show(1);
  if (m_nGroupFlags & 4) group->Enable(1);
}

void cDialog::End(intptr_t result) {
  m_nResult = result;
  // Emptied before the window closes, so the messages of closing find no controls.
  m_Controls.clear();
  if (!m_hWnd) return;
  if (m_bModeless)
    platform::DestroyDialog(m_hWnd);
  else
    platform::EndDialog(m_hWnd, result);
}
