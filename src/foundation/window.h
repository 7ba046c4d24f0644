#pragma once
#include <cstdint>
#include <string>

#include "platform/messages.h"
#include "platform/window.h"

// The program's own window framework: cWindow is the base of the main
// window and of every dialog. It keeps the geometry the program works in
// (the wanted client size, track sizes, the frame from the style, the
// usable area below a tool bar and inside scroll bars, the placement) and
// the mouse state, and turns window messages into virtual calls.

// The mouse state of a window, in coordinates of its usable area. The
// press latches and the previous held states are shared by all windows.
struct cMouse {
  int32_t x = 0;
  int32_t y = 0;
  int32_t nReserved1 = 0;
  int32_t nReserved2 = 0;
  int32_t bLeft = 0;  // held
  int32_t bRight = 0;
  int32_t bLeftPressed = 0;  // pressed this update (once per press)
  int32_t bRightPressed = 0;
  int32_t bLeftReleased = 0;  // released since the previous update
  int32_t bRightReleased = 0;

  // flags: 1 read the held states, 2 the presses, 4 the releases. Returns 1.
  int Update(int flags);
};

// The position that means "not stored".
constexpr int kNoPosition = -1000;

class cWindow {
 public:
  cWindow();
  virtual ~cWindow();
  cWindow(const cWindow&) = delete;
  cWindow& operator=(const cWindow&) = delete;

  virtual void Slot1() {}
  virtual void OnCommand(uintptr_t wParam, intptr_t lParam);
  virtual void OnMouseMove(uintptr_t wParam, intptr_t lParam);
  virtual void OnLButtonDown(uintptr_t wParam, intptr_t lParam);
  virtual void OnRButtonDown(uintptr_t wParam, intptr_t lParam);
  virtual void OnLButtonDblClk(uintptr_t wParam, intptr_t lParam);
  virtual void OnRButtonDblClk(uintptr_t wParam, intptr_t lParam);
  virtual void OnLButtonUp(uintptr_t wParam, intptr_t lParam);
  virtual void OnRButtonUp(uintptr_t wParam, intptr_t lParam);
  // What the window's procedure calls; the base handles nothing.
  virtual intptr_t WndProc(platform::WindowHandle hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);
  // Keeps the geometry current and dispatches; 1 when handled.
  virtual int HandleMessage(platform::WindowHandle hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam);
  virtual void Slot12() {}
  virtual void OnPaint() {}

  // Back to the state of a new object, before a window is made again.
  void Reset();
  void Init(int resourceId, platform::WindowHandle parent, void* userData);
  void Setup(int clientWidth, int clientHeight, int minWidth, int minHeight, int maxWidth, int maxHeight,
             uint32_t style, int menu, int toolBar, int statusBar, uint32_t exStyle, int scrollBars);
  int UpdateFrameMetrics();
  void UpdateStyle();
  void AddStyle(uint32_t bits);
  void RemoveStyle(uint32_t bits);
  void OnGetMinMaxInfo(platform::MinMaxInfo& info);

  void GetPos(int& left, int& top);
  bool GetClientRect(platform::Rect& rect);
  void Move(int x, int y);
  void SetClientSize(int width, int height);
  void SetPosAndClientSize(int x, int y, int width, int height);
  void Place();
  void CenterOnDesktop();

  int AllowCommand() { return 1; }
  void EndCommand() { m_bInCommand = 0; }

  // Reads the mouse into m_Mouse; 0 (and nothing changed) when it is
  // outside the usable area and outside points are not accepted.
  int UpdateMouse(int acceptOutside, int flags);

  // Where the window should go: a stored position, or centred on a parent
  // window or a parent control (used by Place).
  void SetStoredPos(int x, int y) {
    m_nStoredX = x;
    m_nStoredY = y;
  }
  void SetCenterParent(platform::WindowHandle window, platform::WindowHandle control, int center) {
    m_hCenterWindow = window;
    m_hCenterControl = control;
    m_bCenter = center;
  }
  void SetTrace(int on, const std::string& name) {
    m_bTrace = on;
    m_strName = name;
  }

  int m_bDialog = 0;
  platform::WindowHandle m_hWnd;
  int m_nResourceId = 0;
  platform::WindowHandle m_hParent;
  void* m_pUserData = nullptr;

  cMouse m_Mouse;
  cMouse m_PrevMouse;

  // The usable client area: origin (below a tool bar) and size.
  int32_t m_nAreaX = 0, m_nAreaY = 0, m_nAreaW = 0, m_nAreaH = 0;
  int32_t m_nScreenMouseX = 0, m_nScreenMouseY = 0;

  platform::Rect m_rcWanted;    // wanted client size
  platform::Rect m_rcClient;    // current client rectangle
  platform::Rect m_rcMinTrack;  // minimum client size
  platform::Rect m_rcMaxTrack;  // maximum client size
  platform::Rect m_rcWindow;    // current window rectangle

  uint32_t m_dwStyle = 0;
  int32_t m_bMenu = 0;
  int32_t m_bToolBar = 0;
  int32_t m_bStatusBar = 0;
  uint32_t m_dwExStyle = 0;
  int32_t m_nScrollBars = 0;  // bit 0 horizontal, bit 1 vertical

  // What the frame adds on each side, and what scroll bars and bars take
  // from the client area.
  int32_t m_nFrameLeft = 0, m_nFrameTop = 0, m_nFrameRight = 0, m_nFrameBottom = 0;
  int32_t m_nExtraWidth = 0, m_nExtraHeight = 0;
  int32_t m_nToolBarHeight = 0;

  int32_t m_bPlaced = 0;
  int32_t m_bInCommand = 0;
  int32_t m_bTrace = 0;
  std::string m_strName;

  int32_t m_nStoredX = kNoPosition, m_nStoredY = kNoPosition;
  platform::WindowHandle m_hCenterControl;
  platform::WindowHandle m_hCenterWindow;
  int32_t m_bCenter = 0;
};

// The main window: the framework's handling, then its own start on
// WM_CREATE.
class cMainWindow : public cWindow {
 public:
  int HandleMessage(platform::WindowHandle hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) override;
  virtual void OnCreate(uintptr_t /*wParam*/, intptr_t /*lParam*/) {}

  // Makes the desktop window from the geometry of Setup, with the caption
  // (Shift-JIS); its messages go to WndProc. False when it cannot be made.
  // A window made hidden waits for ShowWindow.
  bool Create(const std::string& caption, bool visible = true);
  // Destroys it (WM_DESTROY reaches the window first).
  void Destroy();
};

// The name of a window message, or its number in decimal.
const char* GetMessageName(uint32_t message);
