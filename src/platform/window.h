#pragma once
#include <cstdint>
#include <string>

#include "platform/messages.h"

// Desktop windows.
//
// OpenWindow makes a window object (messages.h) on the calling thread, which
// becomes the window thread, and on the real backend a desktop window of
// that client size. What happens to the desktop window arrives as messages
// to the window object's procedure, posted in the order it happened:
// keys (WM_KEYDOWN/WM_KEYUP, wParam the virtual key), mouse moves and
// buttons (lParam the client point), WM_MOVE, WM_SIZE, WM_SETFOCUS,
// WM_KILLFOCUS, WM_ACTIVATEAPP, WM_SHOWWINDOW, WM_PAINT, WM_DISPLAYCHANGE
// (the window went to another display, wParam its number), and WM_CLOSE when
// the user closes the window (the window stays until CloseWindow). The key
// and mouse-button state of keyboard.h and the joysticks of joystick.h are
// kept up to date by the same event pass.
//
// Geometry is in desktop coordinates. A window rectangle is the outer one
// (client area plus the frame the desktop draws around it); a client
// rectangle starts at 0, 0. Places and sizes are the ones the window has on
// the screen: a window manager may give a window another size than the one
// asked for, or keep its own (a kiosk or tiling manager), and the window
// then works with the size it got.
//
// On the headless backend no desktop window exists: the window object, its
// geometry and its messages behave the same on an imaginary desktop
// (SetHeadlessDesktop), without a frame.
//
// All of these are called on the window thread.
namespace platform {

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Window styles that change what the desktop window is (the rest are kept
// for the program but change nothing here).
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_DLGFRAME = 0x00400000;
constexpr uint32_t WS_VSCROLL = 0x00200000;
constexpr uint32_t WS_HSCROLL = 0x00100000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t WS_THICKFRAME = 0x00040000;  // the user may resize the window
constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;

struct WindowLayout {
  std::string caption;  // Shift-JIS
  int clientWidth = 640;
  int clientHeight = 480;
  uint32_t style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  bool visible = true;
  // A dialog or box: the desktop is told so whether or not its owner shows.
  // Under any window manager it keeps its own size (a kiosk manager would
  // give a plain window the whole screen), has no minimise or maximise of
  // its own, and comes back at once when the manager minimises it anyway:
  // where no taskbar is, nothing else would bring it (and the game window
  // minimised with it) back. Without a shown owner it stands in the middle
  // of the screen.
  bool dialog = false;
  // The window a dialog belongs to: when it shows, the dialog is transient
  // for it, kept over it by any window manager, and has no taskbar entry
  // of its own.
  WindowHandle owner;
};

// The window's minimum and maximum outer sizes, asked of its procedure with
// WM_GETMINMAXINFO (lParam points at this) when the window is made and when
// its style changes; a zero size leaves that limit off.
struct MinMaxInfo {
  int minTrackWidth = 0, minTrackHeight = 0;
  int maxTrackWidth = 0, maxTrackHeight = 0;
};

// Makes the window: WM_GETMINMAXINFO and WM_CREATE reach the procedure
// before it returns. A null handle when the desktop window cannot be made
// (no display); the reason is in *error.
WindowHandle OpenWindow(const WindowLayout& shape, WindowProc proc, std::string* error = nullptr);

// Whether windows can be shown to a person (real backend): false when no
// display could be opened, and the library's fallback drivers, which show
// nothing (offscreen, dummy), are the only ones that start. A driver named
// by SDL_VIDEODRIVER is taken as asked. Starts the video of the windows;
// why holds the library's own words when nothing started at all.
bool CanShowWindows(std::string* why = nullptr);
// WM_DESTROY, then the desktop window goes.
bool CloseWindow(WindowHandle hwnd);
// A window of ours that had the keyboard (a dialog, a box) has closed: the
// window under it is raised and takes the keyboard back, and the program
// stays the active one (WM_ACTIVATEAPP 1 and WM_SETFOCUS are posted to it).
// A desktop without a window manager gives the focus to no window by
// itself.
void TakeFocusBack(WindowHandle hwnd);

bool GetWindowRect(WindowHandle hwnd, Rect& rect);
bool GetClientRect(WindowHandle hwnd, Rect& rect);
// What the frame adds on each side (left, top, right, bottom sizes).
bool GetFrameExtents(WindowHandle hwnd, Rect& frame);
bool ClientToScreen(WindowHandle hwnd, int& x, int& y);
bool ScreenToClient(WindowHandle hwnd, int& x, int& y);
// Moves the window's outer top-left corner to x, y.
bool MoveWindowTo(WindowHandle hwnd, int x, int y);
// Asks for the client size and waits briefly for the desktop's answer.
bool SetClientSize(WindowHandle hwnd, int width, int height);
uint32_t GetWindowStyle(WindowHandle hwnd);
// Changes the style; the window becomes resizable with WS_THICKFRAME and
// asks for its limits again.
bool SetWindowStyle(WindowHandle hwnd, uint32_t style);
bool SetWindowCaption(WindowHandle hwnd, const std::string& caption);
bool ShowWindow(WindowHandle hwnd, bool show);

// The desktop of the display the main window is on (the first display
// before it exists), and the part of it that windows may use (without
// panels and docks).
bool GetDesktopRect(Rect& rect);
bool GetWorkArea(Rect& rect);
// The usable part of the display that holds the desktop point x, y; of the
// main window's display when no display holds it (a display that is gone).
bool GetWorkAreaAt(int x, int y, Rect& rect);
// The mouse pointer in desktop coordinates.
bool GetCursorPos(int& x, int& y);
// Moves the mouse pointer to x, y on the desktop (the headless pointer when
// headless).
bool SetCursorPos(int x, int y);

// Sizes of the desktop's window parts, by the system's metric numbers.
enum : int {
  SM_CXVSCROLL = 2,
  SM_CYHSCROLL = 3,
  SM_CYCAPTION = 4,
  SM_CXDLGFRAME = 7,
  SM_CYDLGFRAME = 8,
  SM_CYMENU = 15,
  SM_CXFRAME = 32,
  SM_CYFRAME = 33,
};
int GetSystemMetric(int index);

// The first window made that is still open: the program's main window.
WindowHandle GetMainWindow();

// Window thread: turns the desktop's pending events into messages; every
// key event goes to EnterKey.
void PumpWindowEvents();
// The window thread's GetMessage: waits for the next posted message while
// it serves sends and turns desktop events into messages; false on WM_QUIT.
bool GetWindowThreadMessage(Message& msg);

// Headless: the imaginary desktop (default 1920 x 1080, work area without
// the bottom 40 rows) and mouse pointer.
void SetHeadlessDesktop(const Rect& desktop, const Rect& workArea);
void SetHeadlessCursorPos(int x, int y);

// The key entry (key_entry.h tells what it does; key_entry.cpp defines it),
// which the event pass calls with every key event of the desktop.
void EnterKey(WindowHandle window, int scancode, bool down, bool repeat, bool control);

}  // namespace platform
