/*
 * Keeps a window's geometry and mouse state in step with the platform window and turns its
 * messages into virtual calls. Setup records the wanted sizes and style, Create makes the window
 * from them, and UpdateStyle reads back what the window really has and lets UpdateFrameMetrics
 * derive the frame and usable area. Messages reach WndProc, which does nothing in the base, so a
 * derived class has to pass them on to HandleMessage. Most methods also work without a window, on
 * the stored rectangles alone. The button latches and the last pointer position are shared by all
 * windows.
 */
#include "foundation/window.h"

#include "foundation/log.h"
#include "foundation/sjis_literal.h"
#include "platform/encoding.h"
#include "platform/keyboard.h"

namespace {

// Shared by every window (window thread only).
int32_t g_bLeftLatch = 0, g_bRightLatch = 0;
// The held states at the end of the last cMouse::Update of whichever window ran it; releases are
// found by comparing with them.
int32_t g_bLeftBefore = 0, g_bRightBefore = 0;

// The last point the pointer was read at, used again when a read fails.
int g_nCursorX = 0, g_nCursorY = 0;

}  // namespace

// A button held over three updates with flags 7 gives pressed 1, 0, 0; the update that first finds
// it up gives released 1. Parts whose flag is missing keep their old values.
int cMouse::Update(int flags) {
  const int32_t leftBefore = g_bLeftBefore, rightBefore = g_bRightBefore;
  if (flags & 1) {
    bLeft = platform::IsKeyDown(platform::VK_LBUTTON) ? 1 : 0;
    bRight = platform::IsKeyDown(platform::VK_RBUTTON) ? 1 : 0;
  }
  if (flags & 2) {
    // The latch stays set while the button is held, so one press is reported once, even when
    // another window's update sees it next.
    auto press = [](int32_t held, int32_t& latch, int32_t& pressed) {
      pressed = 0;
      if (!held)
        latch = 0;
      else if (!latch)
        latch = pressed = 1;
    };
    press(bLeft, g_bLeftLatch, bLeftPressed);
    press(bRight, g_bRightLatch, bRightPressed);
  }
  if (flags & 4) {
    bLeftReleased = (leftBefore && !bLeft) ? 1 : 0;
    bRightReleased = (rightBefore && !bRight) ? 1 : 0;
  }
  // Stored whatever the flags, so a release that passes during a call without flag 4 is not
  // reported by a later one.
  g_bLeftBefore = bLeft;
  g_bRightBefore = bRight;
  return 1;
}

cWindow::cWindow() = default;

cWindow::~cWindow() = default;

// The handle is merely forgotten and no window is destroyed. The shared button latches and pointer
// position keep their values.
void cWindow::Reset() {
  // Everything but the virtual calls goes back to a new object's state.
  m_bDialog = 0;
  m_hWnd = {};
  m_nResourceId = 0;
  m_hParent = {};
  m_pUserData = nullptr;
  m_Mouse = m_PrevMouse = cMouse{};
  m_nAreaX = m_nAreaY = m_nAreaW = m_nAreaH = 0;
  m_nScreenMouseX = m_nScreenMouseY = 0;
  m_rcWanted = m_rcClient = m_rcMinTrack = m_rcMaxTrack = m_rcWindow = platform::Rect{};
  m_dwStyle = m_dwExStyle = 0;
  m_bMenu = m_bToolBar = m_bStatusBar = m_nScrollBars = 0;
  m_nFrameLeft = m_nFrameTop = m_nFrameRight = m_nFrameBottom = 0;
  m_nExtraWidth = m_nExtraHeight = m_nToolBarHeight = 0;
  m_bPlaced = m_bInCommand = m_bTrace = 0;
  m_strName.clear();
  m_nStoredX = m_nStoredY = kNoPosition;
  m_hCenterControl = m_hCenterWindow = {};
  m_bCenter = 0;
}

void cWindow::OnCommand(uintptr_t, intptr_t) {}
void cWindow::OnMouseMove(uintptr_t, intptr_t) {}
void cWindow::OnLButtonDown(uintptr_t, intptr_t) {}
void cWindow::OnRButtonDown(uintptr_t, intptr_t) {}
void cWindow::OnLButtonDblClk(uintptr_t, intptr_t) {}
void cWindow::OnRButtonDblClk(uintptr_t, intptr_t) {}
void cWindow::OnLButtonUp(uintptr_t, intptr_t) {}
void cWindow::OnRButtonUp(uintptr_t, intptr_t) {}

intptr_t cWindow::WndProc(platform::WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

void cWindow::Init(int resourceId, platform::WindowHandle parent, void* userData) {
  m_nResourceId = resourceId;
  m_hParent = parent;
  m_pUserData = userData;
}

// Takes client sizes, not window sizes, and changes no existing window. With a client width of
// 640, scrollBars 2 and a scroll bar 17 wide, m_rcWanted is 640 wide, m_rcClient 657 and the
// usable area 640.
void cWindow::Setup(int clientWidth, int clientHeight, int minWidth, int minHeight, int maxWidth, int maxHeight,
                    uint32_t style, int menu, int toolBar, int statusBar, uint32_t exStyle, int scrollBars) {
  m_dwStyle = style;
  m_bMenu = menu;
  m_bToolBar = toolBar;
  m_bStatusBar = statusBar;
  m_dwExStyle = exStyle;
  m_nScrollBars = scrollBars;
  m_rcMinTrack = platform::Rect{0, 0, minWidth, minHeight};
  m_rcMaxTrack = platform::Rect{0, 0, maxWidth, maxHeight};
  // Scroll bars and bars of our own take their room from the client area.
  m_nExtraWidth = (scrollBars & 2) ? platform::GetSystemMetric(platform::SM_CXVSCROLL) : 0;
  m_nExtraHeight = (scrollBars & 1) ? platform::GetSystemMetric(platform::SM_CYHSCROLL) : 0;
  m_rcWanted = platform::Rect{0, 0, clientWidth, clientHeight};
  m_rcClient = platform::Rect{0, 0, clientWidth + m_nExtraWidth, clientHeight + m_nExtraHeight};
  m_nAreaX = 0;
  m_nAreaY = m_nToolBarHeight;
  m_nAreaW = clientWidth;
  m_nAreaH = clientHeight;
  // m_bDialog must be set before this call. A dialog's frame fields stay as they are until
  // UpdateFrameMetrics runs later, for instance from UpdateStyle.
  if (!m_bDialog) UpdateFrameMetrics();
}

// Derives the frame, the usable area and the window size from m_dwStyle and m_rcClient, which must
// be current. With a caption of 20 and a sizing frame of 4, the sides are 4, the top 24 and the
// bottom 4, so a 640x480 client gives a 648x508 window.
int cWindow::UpdateFrameMetrics() {
  using namespace platform;
  int left = 0, top = 0, right = 0, bottom = 0;
  // WS_CAPTION consists of two bits, one of them WS_DLGFRAME, so the whole mask is compared; a
  // plain dialog frame must not count as a caption.
  if ((m_dwStyle & WS_CAPTION) == WS_CAPTION) top += GetSystemMetric(SM_CYCAPTION);
  if (m_dwStyle & WS_THICKFRAME) {
    left += GetSystemMetric(SM_CXFRAME);
    right += GetSystemMetric(SM_CXFRAME);
    top += GetSystemMetric(SM_CYFRAME);
    bottom += GetSystemMetric(SM_CYFRAME);
  } else if (m_dwStyle & WS_DLGFRAME) {
    left += GetSystemMetric(SM_CXDLGFRAME);
    right += GetSystemMetric(SM_CXDLGFRAME);
    top += GetSystemMetric(SM_CYDLGFRAME);
    bottom += GetSystemMetric(SM_CYDLGFRAME);
  }
  if (m_dwStyle & WS_HSCROLL) bottom += GetSystemMetric(SM_CYHSCROLL);
  if (m_dwStyle & WS_VSCROLL) right += GetSystemMetric(SM_CXVSCROLL);
  int extraW = (m_nScrollBars & 2) ? GetSystemMetric(SM_CXVSCROLL) : 0;
  int extraH = (m_nScrollBars & 1) ? GetSystemMetric(SM_CYHSCROLL) : 0;
  // This system draws no tool bar or status bar: they take no room.
  m_nToolBarHeight = 0;
  if (m_bMenu) {
    // An existing dialog has its menu height measured as what remains of the window: with a window
    // height of 300, client 250, caption 20 and frame 3, the menu takes 300 - 250 - 20 - 6 = 24.
    if (m_bDialog && m_hWnd) {
      Rect window, client;
      if (platform::GetWindowRect(m_hWnd, window) && platform::GetClientRect(m_hWnd, client))
        top += window.Height() - client.Height() - GetSystemMetric(SM_CYCAPTION) - 2 * GetSystemMetric(SM_CYDLGFRAME);
    } else {
      top += GetSystemMetric(SM_CYMENU);
    }
  }
  m_nFrameLeft = left;
  m_nFrameTop = top;
  m_nFrameRight = right;
  m_nFrameBottom = bottom;
  m_nExtraWidth = extraW;
  m_nExtraHeight = extraH + m_nToolBarHeight;
  // The upper left corner stays; right and bottom are worked out anew from it.
  m_rcWindow.right = m_rcWindow.left + m_rcClient.Width() + left + right;
  m_rcWindow.bottom = m_rcWindow.top + m_rcClient.Height() + top + bottom;
  m_nAreaX = 0;
  m_nAreaY = m_nToolBarHeight;
  m_nAreaW = m_rcClient.Width() - extraW;
  m_nAreaH = m_rcClient.Height() - extraH - m_nToolBarHeight;
  return 1;
}

// The style and both rectangles are read back first because UpdateFrameMetrics calculates from
// them. Without a window nothing changes, the frame fields included.
void cWindow::UpdateStyle() {
  if (!m_hWnd) return;
  m_dwStyle = platform::GetWindowStyle(m_hWnd);
  platform::GetClientRect(m_hWnd, m_rcClient);
  platform::Rect window;
  if (platform::GetWindowRect(m_hWnd, window)) m_rcWindow = window;
  UpdateFrameMetrics();
}

// The style goes to the window before UpdateStyle, which would otherwise read the old one back
// over m_dwStyle. Without a window the bits just wait in m_dwStyle for Create.
void cWindow::AddStyle(uint32_t bits) {
  m_dwStyle |= bits;
  if (m_hWnd) platform::SetWindowStyle(m_hWnd, m_dwStyle);
  UpdateStyle();
}

void cWindow::RemoveStyle(uint32_t bits) {
  m_dwStyle &= ~bits;
  if (m_hWnd) platform::SetWindowStyle(m_hWnd, m_dwStyle);
  UpdateStyle();
}

// The track limits are kept as client sizes, while the answer is in window sizes. A minimum of
// 320x240 with 8 of frame across and 28 down becomes 328x268.
void cWindow::OnGetMinMaxInfo(platform::MinMaxInfo& info) {
  const int frameW = m_nFrameLeft + m_nFrameRight + m_nExtraWidth;
  const int frameH = m_nFrameTop + m_nFrameBottom + m_nExtraHeight;
  info.minTrackWidth = m_rcMinTrack.Width() + frameW;
  info.minTrackHeight = m_rcMinTrack.Height() + frameH;
  info.maxTrackWidth = m_rcMaxTrack.Width() + frameW;
  info.maxTrackHeight = m_rcMaxTrack.Height() + frameH;
}

void cWindow::GetPos(int& left, int& top) {
  if (m_hWnd) platform::GetWindowRect(m_hWnd, m_rcWindow);
  left = m_rcWindow.left;
  top = m_rcWindow.top;
}

bool cWindow::GetClientRect(platform::Rect& rect) {
  if (!m_hWnd) return false;
  return platform::GetClientRect(m_hWnd, rect);
}

// The target also becomes the stored position, so a later Place without a parent returns here. A
// WM_MOVE, in contrast, updates m_rcWindow alone.
void cWindow::Move(int x, int y) {
  if (m_hWnd) platform::MoveWindowTo(m_hWnd, x, y);
  m_nStoredX = x;
  m_nStoredY = y;
  const int w = m_rcWindow.Width(), h = m_rcWindow.Height();
  m_rcWindow = platform::Rect{x, y, x + w, y + h};
  UpdateStyle();
}

void cWindow::SetClientSize(int width, int height) {
  int x = 0, y = 0;
  GetPos(x, y);
  SetPosAndClientSize(x, y, width, height);
}

void cWindow::SetPosAndClientSize(int x, int y, int width, int height) {
  // The window is the client (with its scroll bars and bars) plus frames.
  if (m_hWnd) {
    platform::SetClientSize(m_hWnd, width + m_nExtraWidth, height + m_nExtraHeight);
    platform::MoveWindowTo(m_hWnd, x, y);
  }
  m_rcClient = platform::Rect{0, 0, width + m_nExtraWidth, height + m_nExtraHeight};
  // Just the corner counts here: UpdateFrameMetrics fills in right and bottom from m_rcClient.
  m_rcWindow = platform::Rect{x, y, x, y};
  UpdateStyle();
  // UpdateStyle returns at once without a window, so the sizes are derived directly.
  if (!m_hWnd) UpdateFrameMetrics();
}

// Tries the parent window, then the parent control, then the stored position. Centring adds half
// the difference of the client sizes to the parent's corner: a 400x300 client on an 800x600 one at
// (100, 100) goes to (300, 250).
void cWindow::Place() {
  int x = 0, y = 0;
  platform::Rect client = m_rcClient;
  GetClientRect(client);
  platform::Rect parent, parentClient;
  if (m_hCenterWindow && platform::GetWindowRect(m_hCenterWindow, parent)) {
    x = parent.left;
    y = parent.top;
    if (m_bCenter && platform::GetClientRect(m_hCenterWindow, parentClient)) {
      x += parentClient.Width() / 2 - client.Width() / 2;
      y += parentClient.Height() / 2 - client.Height() / 2;
    }
  } else if (m_hCenterControl && platform::GetWindowRect(m_hCenterControl, parent)) {
    x = parent.left;
    y = parent.top;
    if (m_bCenter && platform::GetClientRect(m_hCenterControl, parentClient)) {
      x += parentClient.Width() / 2 - client.Width() / 2;
      y += parentClient.Height() / 2 - client.Height() / 2;
    }
  } else {
    // One missing coordinate is enough to leave the window where it is.
    if (m_nStoredX == kNoPosition || m_nStoredY == kNoPosition) return;
    x = m_nStoredX;
    y = m_nStoredY;
  }
  platform::Rect work;
  // Keeps the window inside the work area: at x 900 and 300 wide, with the work area ending at
  // 1024, it moves to 724.
  if (platform::GetWorkArea(work)) {
    if (m_hWnd) platform::GetWindowRect(m_hWnd, m_rcWindow);
    const int w = m_rcWindow.Width(), h = m_rcWindow.Height();
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x + w >= work.right) x = work.right - w;
    if (y + h >= work.bottom) y = work.bottom - h;
  }
  Move(x, y);
}

// Centres the whole window, frame included, on the full desktop and not the work area: 648x508 on
// 1024x768 goes to (188, 130). Through Move this also becomes the stored position.
void cWindow::CenterOnDesktop() {
  platform::Rect desktop;
  if (!platform::GetDesktopRect(desktop)) return;
  if (m_hWnd) platform::GetWindowRect(m_hWnd, m_rcWindow);
  Move(desktop.left + (desktop.Width() - m_rcWindow.Width()) / 2,
       desktop.top + (desktop.Height() - m_rcWindow.Height()) / 2);
}

int cWindow::UpdateMouse(int acceptOutside, int flags) {
  int sx = g_nCursorX, sy = g_nCursorY;
  if (platform::GetCursorPos(sx, sy)) {
    g_nCursorX = sx;
    g_nCursorY = sy;
  } else {
    DebugLogF("GetCursorPos失敗！"_sj);
  }
  int x = sx, y = sy;
  if (m_hWnd) platform::ScreenToClient(m_hWnd, x, y);
  x -= m_nAreaX;
  y -= m_nAreaY;
  // Leaving here keeps the shared latches untouched too, so a button pressed outside and still
  // held when the pointer enters counts as a press then, and one released outside is reported at
  // the next accepted update.
  if (!acceptOutside && (x < 0 || y < 0 || x >= m_nAreaW || y >= m_nAreaH)) return 0;
  m_PrevMouse = m_Mouse;
  m_Mouse.x = x;
  m_Mouse.y = y;
  m_nScreenMouseX = m_rcWindow.left + x;
  m_nScreenMouseY = m_rcWindow.top + m_nFrameTop + m_nToolBarHeight + y;
  m_Mouse.Update(flags);
  return 1;
}

// The handle is stored before anything else, since the mouse update and the handlers work through
// m_hWnd.
int cWindow::HandleMessage(platform::WindowHandle hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  using namespace platform;
  m_hWnd = hwnd;
  // A command arriving while OnCommand still runs, as from a nested message loop, is dropped.
  if (msg == WM_COMMAND && m_bInCommand) return 0;
  if (m_bTrace && msg != WM_GETTEXT)
    DebugLogF("%s | msg:%s | wp:%u(%u,%u) | lp:%d(%d,%d)", m_strName.c_str(), GetMessageName(msg),
              static_cast<unsigned>(wParam), static_cast<unsigned>(HighWord(wParam)),
              static_cast<unsigned>(LowWord(wParam)), static_cast<int>(lParam),
              SignedHigh(static_cast<uintptr_t>(lParam)), SignedLow(static_cast<uintptr_t>(lParam)));
  if (!m_bPlaced) {
    // Set before the window is moved and sized, so messages which that brings back here do not
    // start the placement again.
    m_bPlaced = 1;
    if (m_bToolBar || m_bStatusBar) {
      UpdateFrameMetrics();
      if (m_nStoredX != kNoPosition && m_nStoredY != kNoPosition) Move(m_nStoredX, m_nStoredY);
      if (m_rcWanted.Width() > 0 && m_rcWanted.Height() > 0) SetClientSize(m_rcWanted.Width(), m_rcWanted.Height());
    }
  }
  // Runs before the dispatch so that handlers find m_Mouse current. The pressed and released flags
  // last until the next message that finds the pointer inside the usable area.
  UpdateMouse(0, 7);
  switch (msg) {
    case WM_DESTROY: m_hWnd = {}; return 1;
    case WM_MOVE: {
      Rect window;
      if (platform::GetWindowRect(hwnd, window)) m_rcWindow = window;
      return 0;
    }
    case WM_SIZE: UpdateStyle(); return 1;
    case WM_ACTIVATEAPP: return 1;
    case WM_PAINT: OnPaint(); return 1;
    case WM_GETMINMAXINFO:
      if (lParam) OnGetMinMaxInfo(*reinterpret_cast<MinMaxInfo*>(lParam));
      return 1;
    case WM_COMMAND:
      // OnCommand may call EndCommand itself to let further commands in before it returns.
      m_bInCommand = 1;
      OnCommand(wParam, lParam);
      EndCommand();
      return 1;
    case WM_MOUSEMOVE: OnMouseMove(wParam, lParam); return 1;
    case WM_LBUTTONDOWN: OnLButtonDown(wParam, lParam); return 1;
    case WM_LBUTTONUP: OnLButtonUp(wParam, lParam); return 1;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(wParam, lParam); return 1;
    case WM_RBUTTONDOWN: OnRButtonDown(wParam, lParam); return 1;
    case WM_RBUTTONUP: OnRButtonUp(wParam, lParam); return 1;
    case WM_RBUTTONDBLCLK: OnRButtonDblClk(wParam, lParam); return 1;
    default: return 0;
  }
}

// The base runs first so that OnCreate finds m_hWnd set. The result is the base's alone: WM_CREATE
// gives 0 although OnCreate has run.
int cMainWindow::HandleMessage(platform::WindowHandle hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  int handled = cWindow::HandleMessage(hwnd, msg, wParam, lParam);
  if (msg == platform::WM_CREATE) OnCreate(wParam, lParam);
  return handled;
}

// Setup has to come first: the size is taken from m_rcClient, which includes the room for scroll
// bars.
bool cMainWindow::Create(const std::string& caption, bool visible) {
  platform::WindowLayout shape;
  shape.caption = caption;
  shape.visible = visible;
  shape.clientWidth = m_rcClient.Width();
  shape.clientHeight = m_rcClient.Height();
  shape.style = m_dwStyle;
  std::string error;
  platform::WindowHandle hwnd = platform::OpenWindow(
      shape,
      [this](platform::WindowHandle h, uint32_t msg, uintptr_t wp, intptr_t lp) { return WndProc(h, msg, wp, lp); },
      &error);
  if (!hwnd) {
    std::string text("?");
    platform::Utf8ToCp932(error, text);
    LogAndDebug("ウィンドウを作成できません: %s"_sj, text.c_str());
    return false;
  }
  m_hWnd = hwnd;
  // Replaces the requested geometry with what the window actually received.
  UpdateStyle();
  return true;
}

void cMainWindow::Destroy() {
  if (m_hWnd) platform::CloseWindow(m_hWnd);
  // Cleared here as well as on WM_DESTROY, because a derived WndProc need not pass that message to
  // HandleMessage.
  m_hWnd = {};
}
