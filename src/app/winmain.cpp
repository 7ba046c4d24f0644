#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/main_window.h"
#include "app/scene.h"
#include "foundation/globals.h"
#include "foundation/log.h"
#include "foundation/msgbox.h"
#include "foundation/text.h"
#include "foundation/thread.h"
#include "graphics/dd.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/instance.h"
#include "platform/keyboard.h"
#include "platform/msgbox.h"
#include "platform/window.h"


std::atomic<int> g_bActive{0};
std::atomic<int> g_bRunning{0};
RunLimits g_RunLimits;

namespace {

platform::InstanceLock g_instance;

bool ReadInt(const char* text, int& out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!text[0] || *end || v < 0 || v > 1000000000) return false;
  out = static_cast<int>(v);
  return true;
}

// Single instance. False when this start must end.
bool TakeInstance() {
  const std::string path = platform::InstanceLock::DefaultPath();
  if (g_instance.Acquire(path)) return true;
  const int answer = MesBox(
      "既に起動しています。\n実行中のプログラムを閉じて再起動しますか？\n\nWould you like to restart the game?",
      "二重起動", platform::MB_YESNO);
  if (answer == platform::IDNO) return false;
  const int other = g_instance.OtherPid();
  // An instance that has not written its id yet has no window either: the
  // start goes on beside it.
  if (other == 0) return true;
  if (!platform::TerminateProcessById(other, 500)) {
    MesBox("プログラムの終了に失敗しました。", "二重起動", platform::MB_OK);
    return false;
  }
  g_instance.Acquire(path);
  return true;
}

// Frames shown by the game thread since the start, the main loop's and the
// nested loops' in one sequence: the numbers of the frame pictures.
int g_nShownFrames = 0;

void WriteShot(int frame) {
  if (g_RunLimits.shotsDir.empty() || g_RunLimits.shotEvery <= 0 || frame % g_RunLimits.shotEvery != 0) return;
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  if (!platform::GetLastPresentedFrame(pixels, w, h)) return;
  char name[32];
  std::snprintf(name, sizeof name, "/frame_%05d.png", frame);
  platform::SavePng(g_RunLimits.shotsDir + name, pixels.data(), w, h);
}

void FrameShown() { WriteShot(++g_nShownFrames); }

}  // namespace

const char* PlayerUsage() {
  return "usage: player [stage file] [options]\n"
         "  stage file         a stage to play at once (the stage of a test play)\n"
         "  --test-play        started by the editor for a test play\n"
         "  --headless         no window and no sound card (also PLAYER_HEADLESS=1)\n"
         "  --frames N         close the window after N frames\n"
         "  --fixed-clock      a clock that moves only with the frames\n"
         "  --input FILE       scripted keys: lines \"<frame> [key ...]\"\n"
         "  --answers FILE     scripted answers, one a line: a box's (yes, no, ok,\n"
         "                     cancel or its number) or a dialog's (\"button ID\")\n"
         "  --shots DIR        write presented frames as PNG into DIR\n"
         "  --shot-every K     only every K-th frame\n"
         "  --help             this text\n";
}

bool ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& out, std::string& error) {
  out = PlayerOptions{};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      into = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      out.help = true;
    } else if (arg == "--test-play") {
      out.testPlay = true;
    } else if (arg == "--headless") {
      out.headless = true;
    } else if (arg == "--fixed-clock") {
      out.fixedClock = true;
    } else if (arg == "--frames" || arg == "--shot-every") {
      if (!value(v)) return false;
      int n = 0;
      if (!ReadInt(v.c_str(), n) || (arg == "--shot-every" && n == 0)) {
        error = arg + ": not a count: " + v;
        return false;
      }
      (arg == "--frames" ? out.frames : out.shotEvery) = n;
    } else if (arg == "--input") {
      if (!value(out.inputFile)) return false;
    } else if (arg == "--answers") {
      if (!value(out.answersFile)) return false;
    } else if (arg == "--shots") {
      if (!value(out.shotsDir)) return false;
    } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
      error = "unknown option " + arg;
      return false;
    } else if (out.stageFile.empty()) {
      out.stageFile = arg;
    } else {
      error = "a second stage file: " + arg;
      return false;
    }
  }
  return true;
}

bool LoadAnswers(const std::string& nativePath, std::string& error) {
  std::ifstream in(nativePath);
  if (!in) {
    error = "cannot read " + nativePath;
    return false;
  }
  std::vector<int> answers;
  std::vector<int> buttons;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    size_t start = 0;
    while (start < line.size() && std::isspace(static_cast<unsigned char>(line[start]))) ++start;
    line.erase(0, start);
    if (line.empty()) continue;
    for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    int answer = 0;
    if (line.rfind("button ", 0) == 0) {
      // The dialog answer: the item id pressed.
      if (!ReadInt(line.c_str() + 7, answer) || answer <= 0) {
        error = nativePath + ":" + std::to_string(number) + ": not a button: " + line;
        return false;
      }
      buttons.push_back(answer);
      continue;
    }
    if (line == "yes")
      answer = platform::IDYES;
    else if (line == "no")
      answer = platform::IDNO;
    else if (line == "ok")
      answer = platform::IDOK;
    else if (line == "cancel")
      answer = platform::IDCANCEL;
    else if (!ReadInt(line.c_str(), answer)) {
      error = nativePath + ":" + std::to_string(number) + ": not an answer: " + line;
      return false;
    }
    answers.push_back(answer);
  }
  for (int a : answers) platform::PushBoxAnswer(a);
  for (int b : buttons) platform::PushDialogAnswer({{}, b});
  return true;
}

int PlayerMain(int argc, const char* const* argv) {
  PlayerOptions options;
  std::string error;
  if (!ParsePlayerOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "player: %s\n%s", error.c_str(), PlayerUsage());
    return 2;
  }
  if (options.help) {
    std::fputs(PlayerUsage(), stdout);
    return 0;
  }
  if (options.headless) platform::SetHeadless(true);
  if (options.fixedClock)
    platform::SetFixedClock(0);
  else
    platform::UseRealClock();
  // Every start counts its input frames from 0 and holds no key: a script
  // line is meant for that frame of this run, whatever ran before it in the
  // process.
  platform::ResetKeyScript();
  if (!options.inputFile.empty() && !platform::LoadKeyScriptFile(options.inputFile, &error)) {
    std::fprintf(stderr, "player: %s\n", error.c_str());
    return 2;
  }
  if (!options.answersFile.empty() && !LoadAnswers(options.answersFile, error)) {
    std::fprintf(stderr, "player: %s\n", error.c_str());
    return 2;
  }
  if (!options.shotsDir.empty() && !platform::MakeNativeFolder(options.shotsDir)) {
    std::fprintf(stderr, "player: cannot make the folder %s\n", options.shotsDir.c_str());
    return 2;
  }
  g_RunLimits.frames = options.frames;
  g_RunLimits.shotsDir = options.shotsDir;
  g_RunLimits.shotEvery = options.shotEvery;
  return WinMain(options.stageFile.c_str(), options.testPlay ? 5 : 1);
}

unsigned GameLoop(void*) {
  int frames = 0;
  g_nShownFrames = 0;
  g_SceneManager.m_pFrameShown = &FrameShown;
  int waitsAfterLimit = 0;
  for (;;) {
    platform::Message msg;
    if (platform::PeekMessage(msg, true)) {
      if (msg.message == platform::WM_QUIT) {
        DebugLog("GameLoop WM_QUIT!");
        return 1;
      }
      continue;
    }
    if (!g_bActive) {
      platform::SleepMs(1);
      continue;
    }
    // A run of N frames plays exactly N: while the close it asked for is on
    // its way no further frame is played (how many would slip in depends on
    // the threads, and a scripted run must end the same every time). A
    // close that was refused lets play go on after about two seconds.
    if (g_RunLimits.frames > 0 && frames >= g_RunLimits.frames && waitsAfterLimit < 2000) {
      ++waitsAfterLimit;
      platform::SleepMs(1);
      continue;
    }
    // A fixed clock moves one frame's time for the scene renderer's limiter;
    // the page renderer's frame gate moves it itself.
    if (platform::IsClockFixed() && lpDTCon) {
      const int fps = g_SceneManager.m_nFps > 0 ? g_SceneManager.m_nFps : 60;
      platform::AdvanceClock(static_cast<uint64_t>((1000 + fps - 1) / fps));
    }
    if (!g_SceneManager.Frame()) {
      platform::PostMessageTo(g_hWnd.load(), platform::WM_CLOSE);
      return 1;
    }
    ++frames;
    if (g_RunLimits.frames > 0 && frames == g_RunLimits.frames) platform::PostMessageTo(g_hWnd.load(), platform::WM_CLOSE);
  }
}

int WinMain(const char* lpCmdLine, int nCmdShow) {
  platform::SetUiThread();
  platform::EnsureMessageQueue();
  SetDebugLog(0, "RE_Veri.txt");
  std::string report = "Report_Game.txt";
  ToAbsolutePath(report);
  if (!InitLog(report)) return 0;
  Log("App : ver %s", "881");
  WriteSystemReport();
  g_bTestPlay = nCmdShow == 5 ? 1 : 0;
  if (!TakeInstance()) {
    g_instance.Release();
    return 0;
  }
  g_MainWindow.Setup(640, 480, 640, 480, 0, 0,
                     platform::WS_POPUP | platform::WS_CAPTION | platform::WS_SYSMENU | platform::WS_MINIMIZEBOX |
                         platform::WS_MAXIMIZEBOX,
                     0, 0, 0, 0, 0);
  if (!g_MainWindow.Create("", false)) {
    ErrBox("ウインドウが生成出来ません！");
    g_instance.Release();
    return 0;
  }
  g_MainWindow.Move(100, 100);
  g_MainWindow.CenterOnDesktop();
  if (g_bTestPlay) NotifyEditorStart();
  if (!InitApp(lpCmdLine, nCmdShow)) {
    ReleaseApp();
    if (g_bTestPlay) NotifyEditorEnd(0);
    g_MainWindow.Destroy();
    g_instance.Release();
    return 0;
  }
  g_bRunning = 1;
  if (!thGame.Start(GameLoop, nullptr)) {
    LogError("ゲームスレッドを開始できません");
    ReleaseApp();
    g_MainWindow.Destroy();
    g_instance.Release();
    return 0;
  }
  while (!platform::PostThreadMessageTo(thGame.m_uThreadId, WM_THREADSTART)) platform::SleepMs(0);
  int exitCode = 0;
  for (;;) {
    platform::PumpWindowEvents();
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
  g_instance.Release();
  return exitCode;
}
