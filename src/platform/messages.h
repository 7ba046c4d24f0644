#pragma once
#include <cstdint>
#include <functional>

// Window and thread messages.
//
// Every thread may own one message queue; it is created by the thread's
// first call of a message function (or EnsureMessageQueue), and a post to a
// thread that has none yet fails, so a starter posts until it succeeds.
// A window object belongs to the thread that created it: its procedure only
// ever runs on that thread. A message sent from another thread waits in the
// owner's queue until the owner serves it (in GetMessage, PeekMessage,
// WaitForMessage, SleepMs or while it waits for a send of its own) and
// blocks the sender until the procedure has returned. When the owner ends,
// every send still waiting on it returns 0.
namespace platform {

using ThreadId = uint32_t;

struct WindowHandle {
  uint32_t id = 0;
  explicit operator bool() const { return id != 0; }
  friend bool operator==(WindowHandle a, WindowHandle b) { return a.id == b.id; }
};

// Message numbers the game relies on keep their values.
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_USER = 0x0400;

// Messages of the window layer (window.h): what the desktop tells a window.
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_ACTIVATE = 0x0006;
constexpr uint32_t WM_SETFOCUS = 0x0007;
constexpr uint32_t WM_KILLFOCUS = 0x0008;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_SHOWWINDOW = 0x0018;
constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
constexpr uint32_t WM_GETMINMAXINFO = 0x0024;
constexpr uint32_t WM_DISPLAYCHANGE = 0x007E;  // the window went to another display
constexpr uint32_t WM_GETTEXT = 0x000D;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
// wParam of WM_SIZE.
constexpr uintptr_t SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2;
// Mouse-button flags in wParam of the mouse messages.
constexpr uintptr_t MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008,
                    MK_MBUTTON = 0x0010;

// Two 16-bit halves in one message parameter (x or width low, y or height
// high), and the signed halves back.
constexpr intptr_t MakeLParam(int low, int high) {
  return static_cast<intptr_t>(static_cast<uint32_t>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}
constexpr int LowWord(uintptr_t v) { return static_cast<int>(v & 0xFFFF); }
constexpr int HighWord(uintptr_t v) { return static_cast<int>((v >> 16) & 0xFFFF); }
constexpr int SignedLow(uintptr_t v) { return static_cast<int16_t>(v & 0xFFFF); }
constexpr int SignedHigh(uintptr_t v) { return static_cast<int16_t>((v >> 16) & 0xFFFF); }
constexpr uint32_t WM_APP = 0x8000;

struct Message {
  WindowHandle hwnd;
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};

using WindowProc = std::function<intptr_t(WindowHandle, uint32_t, uintptr_t, intptr_t)>;

ThreadId CurrentThreadId();
void EnsureMessageQueue();
bool HasMessageQueue(ThreadId thread);

WindowHandle CreateWindowObject(WindowProc proc);
// Sends WM_DESTROY to the window and forgets it; false for an unknown handle.
bool DestroyWindowObject(WindowHandle hwnd);
bool IsWindowObject(WindowHandle hwnd);

// A null or unknown window, or a thread without a queue, makes a post fail.
bool PostMessageTo(WindowHandle hwnd, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);
bool PostThreadMessageTo(ThreadId thread, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);
void PostQuitMessage(int exitCode);
// Runs the window procedure on its own thread and returns its result; 0 for
// an unknown window or when the owner ends first.
intptr_t SendMessageTo(WindowHandle hwnd, uint32_t msg, uintptr_t wParam = 0, intptr_t lParam = 0);

// Waits for the next posted message; false when it is WM_QUIT.
bool GetMessage(Message& msg);
bool PeekMessage(Message& msg, bool remove);
// True when a WM_QUIT waits among the calling thread's posted messages; no
// message is taken or served. Long work of a worker thread asks it between
// its steps, so that a close is answered before the work is done.
bool QuitPosted();
// Waits at most timeoutMs for a posted message; true when one is there.
bool WaitForMessage(uint32_t timeoutMs);
intptr_t DispatchMessage(const Message& msg);

// The window thread serves requests that must run there (message boxes,
// dialogs). RunOnUiThread runs fn there and waits for it; on the window
// thread itself, or while that thread has no queue, it runs fn at once.
void SetUiThread();
bool IsUiThread();
void RunOnUiThread(const std::function<void()>& fn);

namespace detail {
struct SuspendGate;
// Serves the sends waiting for the calling thread and holds it while it is
// suspended; every wait of the platform layer calls it.
void ServeWhileWaiting();
void AttachSuspendGate(SuspendGate* gate);
}  // namespace detail

}  // namespace platform
