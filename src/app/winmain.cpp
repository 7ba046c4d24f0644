#include <atomic>
#include <cstdio>
#include <string>

#include "app/app.h"
#include "app/game_folder.h"
#include "app/instance_lock.h"
#include "app/main_window.h"
#include "app/paths.h"
#include "app/start_end.h"
#include "foundation/globals.h"
#include "foundation/log.h"
#include "foundation/msgbox.h"
#include "foundation/sjis_literal.h"
#include "foundation/text.h"
#include "foundation/thread.h"
#include "platform/clock.h"
#include "platform/close_signal.h"
#include "platform/display_lost.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/program.h"
#include "platform/window.h"
#include "records/record.h"

// The run of the game: the report log, the one player at a time, the main
// window and the start-up, then the game thread and the window thread's
// loop until the window closes.

std::atomic<int> g_bActive{0};
std::atomic<int> g_bRunning{0};

int WinMain(const char* lpCmdLine, StartMode mode) {
  platform::SetUiThread();
  platform::EnsureMessageQueue();
  ClearStartFailure();
  ClearStopFailure();
  SetDebugLog(0, kDebugLogName);
  std::string report = kReportLogName;
  ToAbsolutePath(report);
  const std::string reportShown = platform::ShownGamePathUtf8(report);
  auto cannotWriteTheLog = [&] {
    std::fprintf(stderr, "%s: cannot write the report log %s; start the player in a folder it may write to\n",
                 platform::kProgramName, reportShown.c_str());
    return 1;
  };
  // The log may be a running player's: this start's lines wait in memory
  // until it is known to be the only player.
  if (!HoldLog(report)) return cannotWriteTheLog();
  Log("App : ver %d", static_cast<int>(kDataVersion));
  WriteSystemReport();
  LogMovedDataHome();
  g_bTestPlay = mode == StartMode::kTestPlay ? 1 : 0;
  if (!TakeInstance()) {
    ReleaseInstance();
    // The log is the running player's: this start's lines go nowhere.
    DropHeldLog();
    // No means this start is not wanted; a failure to end the other is one.
    return EndFailedStart("");
  }
  if (!InitLog(report)) {
    ReleaseInstance();
    return cannotWriteTheLog();
  }
  g_MainWindow.Setup(640, 480, 640, 480, 0, 0,
                     platform::WS_POPUP | platform::WS_CAPTION | platform::WS_SYSMENU | platform::WS_MINIMIZEBOX |
                         platform::WS_MAXIMIZEBOX,
                     0, 0, 0, 0, 0);
  if (!g_MainWindow.Create("", false)) {
    // A window not made for want of a display that went away is no error
    // of its own: the loss is what the start's end tells.
    if (!platform::DisplayLost()) {
      SetStartFailure("the window could not be made; the player needs a desktop (or --headless)");
      ErrBox("ウインドウが生成出来ません！"_sj);
    }
    ReleaseInstance();
    return EndFailedStart(reportShown);
  }
  g_MainWindow.Move(100, 100);
  g_MainWindow.CenterOnDesktop();
  if (g_bTestPlay) NotifyEditorStart();
  // A box of the start that a signal closed ends the start: nothing the
  // person was asked is taken as answered.
  if (!InitApp(lpCmdLine) || platform::CloseSignalled() || platform::DisplayLost() || !WhyNobodyAnswered().empty()) {
    ReleaseApp();
    if (g_bTestPlay) NotifyEditorEnd(0);
    g_MainWindow.Destroy();
    ReleaseInstance();
    return EndFailedStart(reportShown);
  }
  g_bRunning = 1;
  if (!thGame.Start(GameLoop, nullptr)) {
    LogError("ゲームスレッドを開始できません"_sj);
    ReleaseApp();
    g_MainWindow.Destroy();
    ReleaseInstance();
    SetStartFailure("the game thread could not be started");
    return EndFailedStart(reportShown);
  }
  while (!platform::PostThreadMessageTo(thGame.m_uThreadId, WM_THREADSTART)) platform::SleepMs(0);
  int exitCode = 0;
  for (;;) {
    platform::PumpWindowEvents();
    if (int sig = 0; platform::TakeCloseSignal(&sig)) {
      // Asked to end from outside: the close runs as after a yes to the
      // quit question (the window skips the question from now on).
      std::string line = "signal " + std::to_string(sig) + ": closing";
      if (const int by = platform::CloseAskedByProcess())
        line += ": another start of the player (process " + std::to_string(by) + ") asked it to";
      std::fprintf(stderr, "%s: %s\n", platform::kProgramName, line.c_str());
      Log("%s", line.c_str());
      DebugLog("close signal");
      platform::PostMessageTo(g_hWnd.load(), platform::WM_CLOSE);
    }
    if (platform::TakeDisplayLost()) {
      // The desktop went away under the game: the close runs as for a
      // signal, with nothing more asked of the display; the run's end
      // tells it.
      Log("%s: closing", platform::DisplayLostReason().c_str());
      platform::PostMessageTo(g_hWnd.load(), platform::WM_CLOSE);
    }
    platform::Message msg;
    if (platform::PeekMessage(msg, true)) {
      if (msg.message == platform::WM_QUIT) {
        exitCode = static_cast<int>(msg.wParam);
        break;
      }
      platform::DispatchMessage(msg);
      platform::SleepMs(1);
      continue;
    }
    if (!g_bActive) platform::WaitForMessage(10);
    platform::SleepMs(1);
  }
  g_bRunning = 0;
  ReleaseApp();
  ReleaseInstance();
  return EndRun(exitCode, reportShown);
}
