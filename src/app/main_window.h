#pragma once
#include <atomic>
#include <cstdint>
#include <functional>

#include "app/user_messages.h"  // IWYU pragma: export (the requests this window serves)
#include "foundation/window.h"
#include "platform/messages.h"

// The main window: its procedure serves the window's own life (close with
// confirmation, placement save, stopping the worker threads), the display
// chores of the window thread (zoom, full screen, device restore) and the
// requests the game side sends with SendMessage (dialogs, sounds, music).

// The message a starter posts to a new thread until its queue exists.
constexpr uint32_t WM_THREADSTART = platform::WM_APP;
// The window menu's zoom items (100% to 500%).
constexpr uint32_t WM_SYSCOMMAND = 0x0112;

// The program's window. The framework's cMainWindow gives the geometry and
// the window itself; this adds the program's procedure.
class cGameWindow : public cMainWindow {
 public:
  intptr_t WndProc(platform::WindowHandle hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) override;

  // Zoom n (1-5): client n x 640 by n x 480, the horizontal centre kept and
  // the window kept inside the usable area.
  void Zoom(int n);
  // The close sequence of WM_CLOSE.
  void Close();
  // The zoom steps the usable area of the window's screen has room for,
  // the window's frame included (1 at least).
  int CountZoomSteps() const;
  // The zoom the picture is shown at in the window as it is now (which the
  // desktop may have sized otherwise than asked): 1-5.
  int ZoomInEffect();
  // The zoom menu (F10 or a right click in a window with zoom steps): a
  // small modal dialog with a button for each step, those that do not fit
  // greyed, the one in effect the default. The chosen step, or 0 when it
  // was closed.
  int ChooseZoom();
};
extern cGameWindow g_MainWindow;

// Flags shared between the threads (the window thread sets, the asking
// thread clears and polls).
extern std::atomic<int> g_bRequestDone;
extern std::atomic<int> g_bRequestResult;
extern std::atomic<int> g_bNameEntryDone;
extern int g_bZoomMenuAdded;

// Sends a dialog request and waits for its done flag; the result flag.
int RequestFromWindow(uint32_t message, uintptr_t wParam = 0);

// The music system brought in line with the music option (window thread):
// started with one channel, the title songs and five song slots when it is
// off and on is 1, released when it runs and on is 0. 1 when it changed.
int SwitchMusic(int on);

// Editor notifications of a test play: {dwData, value}. There is no editor
// on this system: the records go to this sink, which logs them unless a
// test replaces it.
using EditorSink = std::function<void(uint32_t dwData, int32_t value)>;
void SetEditorSink(EditorSink sink);
void NotifyEditorStart();
void NotifyEditorEnd(int value);
