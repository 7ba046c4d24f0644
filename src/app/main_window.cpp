#include "app/main_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/app.h"
#include "app/hooks.h"
#include "app/paths.h"
#include "app/scene.h"
#include "app/settings.h"
#include "foundation/cursor.h"
#include "foundation/dialog.h"
#include "foundation/globals.h"
#include "foundation/log.h"
#include "foundation/msgbox.h"
#include "foundation/music.h"
#include "foundation/sjis_literal.h"
#include "foundation/sound.h"
#include "foundation/thread.h"
#include "graphics/dd.h"
#include "graphics/dd_composite.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/close_signal.h"
#include "platform/display.h"
#include "platform/display_lost.h"
#include "platform/keyboard.h"
#include "platform/window.h"
#include "platform/window_modes.h"
#include "records/database.h"
#include "records/stage/stage.h"
#include "records/stage/stage_load.h"
#include "records/system_data.h"

cGameWindow g_MainWindow;
std::atomic<int> g_bRequestDone{0};
std::atomic<int> g_bRequestResult{0};
std::atomic<int> g_bNameEntryDone{0};
int g_bZoomMenuAdded = 0;

namespace {

EditorSink& Sink() {
  static EditorSink sink = [](uint32_t dwData, int32_t value) {
    Log("Editor : dwData %u value %d", static_cast<unsigned>(dwData), static_cast<int>(value));
  };
  return sink;
}

// Around every dialog of a request: the renderer lets the dialog show and
// the workers stand still.
struct DialogScope {
  DialogScope() {
    DDSetDialogBoxMode(TRUE);
    SuspendThreads();
  }
  ~DialogScope() {
    DDSetDialogBoxMode(FALSE);
    ResumeThreads();
  }
};

void PostClose() { platform::PostMessageTo(g_hWnd.load(), platform::WM_CLOSE); }

void ServeNameEntry() {
  {
    DialogScope scope;
    if (g_ShellHooks.nameEntryDialog) g_ShellHooks.nameEntryDialog();
  }
  g_bNameEntryDone = 1;
}

// A file request: the dialog, then the load or save. The result is 1 only
// when the file was chosen and its load or save succeeded.
void ServeFileRequest(uint32_t msg, uintptr_t wParam) {
  int result = 0;
  std::string path;
  int chosen = 0;
  if (msg == UM_SAVEREPLAY) {
    // Without a free name there is nothing to offer: the request ends
    // unanswered instead of leaving the asker waiting.
    if (g_ShellHooks.makeReplayName && g_ShellHooks.makeReplayName(path)) {
      DialogScope scope;
      chosen = g_ShellHooks.fileDialog ? g_ShellHooks.fileDialog(2, path) : 0;
    }
  } else {
    DialogScope scope;
    chosen = g_ShellHooks.fileDialog ? g_ShellHooks.fileDialog(msg == UM_OPENSTAGE ? 0 : 1, path) : 0;
  }
  if (chosen) {
    int ok = 0;
    if (msg == UM_OPENSTAGE) {
      ok = g_ShellHooks.startStageFile ? g_ShellHooks.startStageFile(path, 0) : 0;
    } else if (msg == UM_LOADREPLAY) {
      ok = g_ShellHooks.loadReplay ? g_ShellHooks.loadReplay(path) : 0;
      if (ok) g_Stage.m_strPath = path;
    } else {
      ok = g_ShellHooks.saveReplay ? g_ShellHooks.saveReplay(wParam ? 1 : 0, path) : 0;
    }
    // A stage or replay that cannot be started ends the program; a replay
    // that could not be written was reported by the saver, and the game
    // goes on.
    if (!ok && msg == UM_OPENSTAGE) StopOnUnplayableStage(g_Stage.m_strPath);
    if (!ok && msg != UM_SAVEREPLAY) PostClose();
    result = ok ? 1 : 0;
  }
  g_bRequestResult = result;
  g_bRequestDone = 1;
}

void ServeSound(uintptr_t index) {
  if (g_SoundTable.empty()) return;
  // A bad index is reported by the table and entry 0 plays.
  DSPlay(g_SoundTable[static_cast<int>(index)], 0);
}

void PlayBgmRecord(int slot, int number, int loop) {
  const cBgmDef& bgm = g_Database.m_Bgms[number];
  g_Music.SetSong(slot, bgm.m_strFile.c_str(), bgm.m_nVolume);
  g_Music.Play(0, slot, loop, 0, 1);
}

void ServeBgm(uintptr_t kind, intptr_t lParam) {
  if (kind <= 3) {
    const int screen = static_cast<int>(kind);
    if (g_SystemData.m_ScreenBgm.empty()) return;
    const int number = g_SystemData.m_ScreenBgm[screen];
    if (number == 0) {
      g_Music.Stop();
      return;
    }
    const int loop = g_SystemData.m_ScreenBgmKeep.empty() ? 0 : g_SystemData.m_ScreenBgmKeep[screen];
    if (!g_Database.m_Bgms.empty()) PlayBgmRecord(screen, number, loop);
    return;
  }
  if (kind == 4) {
    const int number = static_cast<int>(lParam);
    const int loop = g_ShellHooks.stageBgm ? g_ShellHooks.stageBgm(number) : 1;
    if (g_Database.m_Bgms.empty()) return;
    const cBgmDef& bgm = g_Database.m_Bgms[number];
    g_Music.SetSong(4, bgm.m_strFile.c_str(), bgm.m_nVolume);
    if (number == 0)
      g_Music.Stop();
    else
      g_Music.Play(0, 4, loop, 0, 1);
  }
}

// The run's music slots (the title's songs until a scene sets its own).
OGGFILE g_OggSongs[5];
MUSICFILE g_MidiSongs[5];

}  // namespace

int SwitchMusic(int on) {
  if (!g_Music.m_bInit && on == 1) {
    g_Music.Release();
    std::memset(g_OggSongs, 0, sizeof g_OggSongs);
    std::memset(g_MidiSongs, 0, sizeof g_MidiSongs);
    std::snprintf(g_OggSongs[0].szPath, sizeof g_OggSongs[0].szPath, "%s", "bgm\\Title.ogg");
    std::snprintf(g_MidiSongs[0].szPath, sizeof g_MidiSongs[0].szPath, "%s", "bgm\\Title.mid");
    MUSICINIT init{1, g_OggSongs, g_MidiSongs, 5, g_Settings.m_nMidiDirectMusic};
    g_Music.Init(init);
    return 1;
  }
  if (g_Music.m_bInit && on == 0) {
    g_Music.Release();
    return 1;
  }
  return 0;
}

void SetEditorSink(EditorSink sink) { Sink() = std::move(sink); }
void NotifyEditorStart() { Sink()(1, 1); }
void NotifyEditorEnd(int value) { Sink()(0, value); }

int RequestFromWindow(uint32_t message, uintptr_t wParam) {
  std::atomic<int>& done = message == UM_NAMEENTRY ? g_bNameEntryDone : g_bRequestDone;
  done = 0;
  g_bRequestResult = 0;
  const platform::WindowHandle window = g_hWnd.load();
  if (!platform::IsWindowObject(window)) return 0;
  platform::SendMessageTo(window, message, wParam, 0);
  // The handler has run when the send returns; a window that went away
  // meanwhile answers nothing.
  while (!done && platform::IsWindowObject(g_hWnd.load())) platform::SleepMs(1);
  return message == UM_NAMEENTRY ? done.load() : g_bRequestResult.load();
}

namespace {

// What the desktop's frame adds around the client area (nothing before the
// window exists or without a window manager).
platform::Rect FrameOf(platform::WindowHandle hwnd) {
  platform::Rect frame;
  if (!hwnd || !platform::GetFrameExtents(hwnd, frame)) frame = platform::Rect{};
  return frame;
}

}  // namespace

int cGameWindow::CountZoomSteps() const {
  platform::Rect area;
  if (!platform::GetWorkArea(area)) return 1;
  // The window with its frame must fit the usable area of its screen.
  const platform::Rect frame = FrameOf(m_hWnd);
  const int frameW = frame.left + frame.right, frameH = frame.top + frame.bottom;
  int n = 5;
  while (n > 1 && !(n * 640 + frameW <= area.Width() && n * 480 + frameH <= area.Height())) --n;
  return n;
}

int cGameWindow::ZoomInEffect() {
  platform::Rect client;
  if (!GetClientRect(client)) return 1;
  // The picture is scaled into the window whole: the smaller of the two
  // ratios is the zoom it is shown at.
  return std::clamp(std::min(client.Width() / 640, client.Height() / 480), 1, 5);
}

namespace {

constexpr int kZoomMenuId = 110;
constexpr int kZoomStepId = 1100;  // + the step (1-5)

// The zoom menu: one button per step, those that do not fit greyed; a step
// ends the dialog with its button id (the step alone would meet IDCANCEL
// at 2).
class cZoomMenu : public cDialog {
 public:
  cZoomMenu(cWindow* owner, int steps, int current) : m_nSteps(steps), m_nCurrent(current) {
    SetupDialog(kZoomMenuId, owner, 1, nullptr);
  }
  platform::DialogTemplate Template() const override {
    using platform::ItemKind;
    platform::DialogTemplate t;
    t.resourceId = kZoomMenuId;
    t.caption = g_Settings.m_bEnglish ? "Zoom" : "表示倍率"_sj;
    t.width = 80;
    t.height = 10 + 18 * 5;
    for (int n = 1; n <= 5; ++n)
      t.items.push_back({kZoomStepId + n, n == m_nCurrent ? ItemKind::DefaultButton : ItemKind::Button,
                         std::to_string(n * 100) + "%", 15, 5 + 18 * (n - 1), 50, 14});
    return t;
  }
  void OnInitDialog(uintptr_t wParam, intptr_t lParam) override {
    cDialog::OnInitDialog(wParam, lParam);
    for (int n = m_nSteps + 1; n <= 5; ++n) platform::EnableItem(platform::GetDlgItem(m_hWnd, kZoomStepId + n), false);
  }
  void OnCommand(uintptr_t wParam, intptr_t lParam) override {
    const int id = platform::LowWord(wParam);
    if (id > kZoomStepId && id <= kZoomStepId + m_nSteps) {
      End(id);
      return;
    }
    if (id == platform::IDCANCEL) {
      End(0);
      return;
    }
    cDialog::OnCommand(wParam, lParam);
  }

 private:
  int m_nSteps, m_nCurrent;
};

}  // namespace

int cGameWindow::ChooseZoom() {
  const int steps = CountZoomSteps();
  cZoomMenu menu(this, steps, ZoomInEffect());
  const intptr_t id = menu.DoModal(0);
  return id > kZoomStepId && id <= kZoomStepId + steps ? static_cast<int>(id - kZoomStepId) : 0;
}

void cGameWindow::Zoom(int n) {
  if (n < 1 || n > 5) return;
  const int w = n * 640, h = n * 480;
  platform::Rect client;
  if (!GetClientRect(client)) return;
  int left = 0, top = 0;
  GetPos(left, top);
  int x = left + client.Width() / 2 - w / 2;
  int y = top;
  platform::Rect area;
  if (platform::GetWorkArea(area)) {
    // The window is kept inside with its frame.
    const platform::Rect frame = FrameOf(m_hWnd);
    const int outerW = w + frame.left + frame.right, outerH = h + frame.top + frame.bottom;
    if (x < area.left)
      x = area.left;
    else if (x + outerW > area.right)
      x = area.right - outerW;
    if (y < area.top)
      y = area.top;
    else if (y + outerH > area.bottom)
      y = area.bottom - outerH;
  }
  SetPosAndClientSize(x, y, w, h);
}

void cGameWindow::Close() {
  // A close asked for by a signal was meant: no question (and the game
  // thread's scene, which it may be changing now, is not looked at). Nobody
  // would see a question on a display that went away.
  const bool unasked = platform::CloseSignalled() || platform::DisplayLost();
  if (!unasked && !g_bStartedFromFile && !g_bTestPlay && g_bAppWindowed &&
      g_SceneManager.m_nCurScene != SCENEID_TITLE) {
    SuspendThreads();
    const int yes = ConfirmExit(m_hWnd, g_Settings.m_bEnglish != 0) ? 1 : 0;
    ResumeThreads();
    if (!yes) return;
  }
  // The window's place as it is closed: stored for the next start only
  // from a real screen (a headless run's desktop is imaginary), not from a
  // display that went away, nor while minimised or made full screen (the
  // place it had before stays).
  if (g_Settings.m_nWindowMode != 0 && g_bRunning && !platform::DisplayLost()) {
    int x = 0, y = 0;
    GetPos(x, y);
    platform::Rect client;
    if (!platform::IsWindowMinimized(m_hWnd) && !platform::IsWindowFullScreen(m_hWnd) && GetClientRect(client)) {
      g_WindowData.Set(x, y, client.Width(), client.Height(), platform::IsWindowMaximized(m_hWnd) ? 1 : 0);
      if (!platform::IsHeadless() && !g_WindowData.SaveFile(g_PathTable[PATH_WINDOW].c_str()))
        ReportUnsavedFile(g_PathTable[PATH_WINDOW]);
    }
  }
  if (thPause.m_hThread && !thPause.m_hThread->HasEnded()) {
    // A wait loop of the play scene runs: it is asked to end, and its end
    // asks for the close again.
    DebugLog("WM_CLOSE thPause.m_hThread");
    if (g_ShellHooks.quitPlayLoop) g_ShellHooks.quitPlayLoop();
    platform::PostThreadMessageTo(thPause.m_uThreadId, platform::WM_QUIT);
    return;
  }
  DebugLog("WM_CLOSE 成功！"_sj);
  g_Music.Stop();
  thLoadStage.Exit();
  thPause.Exit();
  thRanking.Exit();
  DebugLog("thPause.Exit()");
  thGame.Exit();
  DebugLog("thGame.Exit()");
  platform::DetachDisplayWindow();
  Destroy();
}

intptr_t cGameWindow::WndProc(platform::WindowHandle hwnd, uint32_t msg, uintptr_t wParam, intptr_t lParam) {
  using namespace platform;
  m_hWnd = hwnd;
  if (!g_bZoomMenuAdded && lpDTCon && g_bAppWindowed) {
    // The zoom steps the usable area has room for: Ctrl+1 .. Ctrl+n.
    g_bZoomMenuAdded = 1;
    // A headless run has no window to zoom.
    if (!IsHeadless()) Log("Zoom : 100%% - %d00%% (Ctrl+1 - Ctrl+%d, F10)", CountZoomSteps(), CountZoomSteps());
  }
  HandleMessage(hwnd, msg, wParam, lParam);
  switch (msg) {
    case WM_DISPLAYCHANGE:
      // Another display may refresh at another rate.
      if (g_bRunning) DecideFramePacing(false);
      return 0;
    case WM_DESTROY:
      DebugLog("WM_DESTROY");
      m_hWnd = {};
      g_hWnd = WindowHandle{};
      // After a failed start the window goes without a message loop to end
      // and the editor has been told already.
      if (!g_bRunning) return 0;
      if (g_bTestPlay) NotifyEditorEnd(1);
      PostQuitMessage(0);
      return 0;
    case WM_CLOSE: Close(); return 0;
    case WM_SHOWWINDOW:
      // Showing the program's window makes it the active one (a desktop
      // without a window manager, and the headless one, hand out no focus).
      if (wParam) g_bActive = 1;
      return 0;
    case WM_ACTIVATEAPP:
      if (!g_bActive && wParam && lpDTCon && !g_bWindow) SendMessageTo(hwnd, UM_D3DRESTORE);
      g_bActive = wParam ? 1 : 0;
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_ESCAPE) {
        PostMessageTo(hwnd, WM_CLOSE);
      } else if (g_bZoomMenuAdded && wParam >= '1' && wParam <= '5' && (lParam & kKeyControlHeld)) {
        const int n = static_cast<int>(wParam - '0');
        if (n <= CountZoomSteps()) SendMessageTo(hwnd, WM_SYSCOMMAND, static_cast<uintptr_t>(n));
      } else if (g_bZoomMenuAdded && wParam == VK_F1 + 9) {
        if (const int n = ChooseZoom()) SendMessageTo(hwnd, WM_SYSCOMMAND, static_cast<uintptr_t>(n));
      }
      return 0;
    case WM_RBUTTONUP:
      if (g_bZoomMenuAdded)
        if (const int n = ChooseZoom()) SendMessageTo(hwnd, WM_SYSCOMMAND, static_cast<uintptr_t>(n));
      return 0;
    case WM_SYSCOMMAND: {
      const int id = LowWord(wParam);
      if (id >= 1 && id <= 5) Zoom(id);
      return 0;
    }
    case UM_NAMEENTRY: ServeNameEntry(); return 0;
    case UM_OPENSTAGE:
    case UM_LOADREPLAY:
    case UM_SAVEREPLAY: ServeFileRequest(msg, wParam); return 0;
    case UM_SE: ServeSound(wParam); return 0;
    case UM_BGM: ServeBgm(wParam, lParam); return 0;
    case UM_MUSICSWITCH: return SwitchMusic(wParam ? 1 : 0);
    case UM_D3DRESTORE:
      DebugLog("UM_D3DRESTORE");
      DDRestoreSurface();
      return 0;
    default: return 0;
  }
}
