#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What the X display of DISPLAY shows and says of its windows.

// What the screen shows in a rectangle, row after row as 0x00RRGGBB; empty
// when the display cannot be read or the rectangle is not wholly on the
// screen.
std::vector<uint32_t> ScreenPixels(int x, int y, int width, int height);
// The size of the screen; false without a display.
bool ScreenSize(int& width, int& height);
// Writes the whole screen as a PNG file.
bool SaveScreen(const std::string& nativePath);

// A window's client area on the screen (inside any frame a window manager
// put around it).
bool ClientOnScreen(unsigned long window, int& x, int& y, int& width, int& height);
// The window a window is transient for (0 for none).
unsigned long TransientFor(unsigned long window);
// The window's type as the desktop is told it ("_NET_WM_WINDOW_TYPE_DIALOG";
// empty for none).
std::string WindowType(unsigned long window);
// Whether a window manager runs on the display (its check window is there).
bool WindowManagerRuns();
// Whether the window manager shows a window now: a window of the caller's
// own is shown (and asked for again while it is not) until it is, or until
// seconds have passed; the window goes after. A manager names its check
// window before it is ready to show windows, and openbox never shows one
// asked for in between.
bool WindowManagerShowsAWindow(double seconds);
// The names of the atoms in a window's atom-list property (as
// "_NET_WM_STATE" or "_NET_WM_ALLOWED_ACTIONS"); empty for none.
std::vector<std::string> AtomList(unsigned long window, const char* property);
// Asks the window manager to minimise the window (as its minimise button
// does) and waits until seconds have passed or the window has been unmapped
// and mapped again, and `also` (another window, 0 for none) is mapped too;
// whether it was minimised and came back.
bool MinimisedAndBack(unsigned long window, unsigned long also, double seconds);
// The screen's root window.
unsigned long RootWindowId();
// Asks the window manager to make the window full screen, or no longer
// (a _NET_WM_STATE request for _NET_WM_STATE_FULLSCREEN, as the manager's
// own menu, a key of its own or a pager asks it).
void AskManagerForFullScreen(unsigned long window, bool on);
// What the window asks of a window manager in its Motif hints
// (_MOTIF_WM_HINTS): which of functions and decorations it states (flags)
// and the two sets; false when it sets none.
struct MotifHints {
  unsigned long flags = 0, functions = 0, decorations = 0;
};
bool ReadMotifHints(unsigned long window, MotifHints& hints);
// What a window manager's frame adds on each side of the window
// (_NET_FRAME_EXTENTS); all 0 without a frame.
void FrameExtents(unsigned long window, int& left, int& right, int& top, int& bottom);
// Whether the root window names a window manager's check window, whether or
// not that window is there (a manager that was killed leaves the name).
bool RootNamesACheckWindow();

// A connection to the display, held while the object lives: a server
// without clients starts afresh (its properties gone), which a killed
// manager's last words on the root would not outlive otherwise.
class HeldXConnection {
 public:
  HeldXConnection();
  ~HeldXConnection();
  HeldXConnection(const HeldXConnection&) = delete;
  HeldXConnection& operator=(const HeldXConnection&) = delete;

 private:
  struct _XDisplay* display_;
};
