#include <algorithm>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/app.h"
#include "app/hooks.h"
#include "app/main_window.h"
#include "app/paths.h"
#include "app/scene.h"
#include "foundation/globals.h"
#include "foundation/log.h"
#include "foundation/msgbox.h"
#include "foundation/sjis_literal.h"
#include "foundation/text.h"
#include "foundation/thread.h"
#include "foundation/timer.h"
#include "graphics/dd.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/close_signal.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/first_frame.h"
#include "platform/image.h"
#include "platform/instance.h"
#include "platform/key_entry.h"
#include "platform/program.h"
#include "platform/window.h"
#include "records/record.h"

std::atomic<int> g_bActive{0};
std::atomic<int> g_bRunning{0};
RunLimits g_RunLimits;
std::FILE* g_WorldHashFile = nullptr;
std::FILE* g_PlayFactsFile = nullptr;

namespace {

platform::InstanceLock g_instance;

// Why this start failed (UTF-8), and whether the person stopped it.
std::string g_startFailure;
bool g_bStartCancelled = false;
// The dialogs that could not be shown before this start began.
int g_unshownBeforeStart = 0;
// The first fault the world's check of its kept hashes found, with its
// frame: the run ends with a failure.
std::string g_worldHashFault;

// The end of a start that did not come to run: the failure's line on
// standard error and a non-zero status; a start the person cancelled ends
// with 0. A signal that closed a box of the start is no choice of the
// person's: the start ends as failed, naming the signal, unless it had
// failed already (its box was open), which keeps its own line. A start
// that wrote no report log names none ("").
int EndFailedStart(const std::string& reportPath) {
  const std::string unanswered = WhyNobodyAnswered();
  if (g_bStartCancelled && unanswered.empty()) return 0;
  // A file the start stopped on names the file and its cause; that says
  // more than the step that failed.
  std::string line = StopFailure();
  if (line.empty()) line = g_startFailure;
  if (line.empty() && platform::CloseSignalled())
    line = "the game not started: " + InterruptedBy(platform::CloseSignalNumber());
  if (line.empty() && !unanswered.empty()) line = "the game not started: " + unanswered;
  if (line.empty()) line = "the game could not start";
  if (reportPath.empty())
    std::fprintf(stderr, "%s: %s\n", platform::kProgramName, line.c_str());
  else
    std::fprintf(stderr, "%s: %s (report log: %s)\n", platform::kProgramName, line.c_str(), reportPath.c_str());
  return 1;
}

// The end of a run that started: a run stopped on a file it could not go
// on without ends with that file's line and a non-zero status.
int EndRun(int exitCode, const std::string& reportPath) {
  const std::string stop = StopFailure();
  if (stop.empty()) return exitCode;
  std::fprintf(stderr, "%s: %s (report log: %s)\n", platform::kProgramName, stop.c_str(), reportPath.c_str());
  return exitCode != 0 ? exitCode : 1;
}

bool IsNativeFolder(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

// A plain argument that reads as a stage or replay file's name.
bool LooksLikeStageName(const std::string& arg) {
  std::string lower = arg;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find(".stg4") != std::string::npos || lower.find(".rpl4") != std::string::npos;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsSystemIni(const std::filesystem::path& file) { return EqualsNoCase(file.filename().string(), "System.ini"); }

// The stage file named on the command line is there: as named, or as the
// last of its numbered files (which is what the start plays). Before the
// first start a stage in data/ is still in default/, from which data/ is
// made.
bool StageFileIsThere(const std::string& gamePath) {
  auto there = [](const std::string& path) {
    std::string found;
    return platform::FileExists(path) || FindLastNumberedFile(found, path, g_FileKinds[FILEKIND_STAGE].c_str());
  };
  if (there(gamePath)) return true;
  bool absolute = false;
  std::vector<std::string> names = platform::SplitGamePath(gamePath, absolute);
  if (absolute || names.size() < 2 || !EqualsNoCase(names[0], "data") || platform::IsFolder("data")) return false;
  std::string pristine = "default";
  for (size_t i = 1; i < names.size(); ++i) pristine += "\\" + names[i];
  return there(pristine);
}

// A folder of the game's that an earlier player kept straight in the data
// home and this start moved; logged once the report log is open.
std::string g_movedDataHome;

// Started with no game folder and not inside one (from a desktop menu):
// the person chooses the game's System.ini or one of its stage files. The
// game folder (native form); "" when the choice was cancelled.
std::string AskForGameFolder() {
  platform::FileChooser desc;
  desc.title = "ゲームフォルダの選択 - Choose the game"_sj;
  // Short enough for its one line beside the buttons.
  desc.filter = "System.ini / *.stg4_* / *.rpl4_*";
  desc.patterns = "System.ini;*.stg4_*;*.rpl4_*";
  for (;;) {
    std::string folder;
    std::vector<std::string> names;
    if (!platform::ChooseFiles(desc, platform::WindowHandle{}, folder, names)) return "";
    std::string native;
    if (platform::ToNativePath(folder + "\\" + names[0], native))
      if (std::string game = GameFolderOfFile(native); !game.empty()) return game;
    MesBox(
        "ゲームのフォルダではありません。\nゲームのSystem.iniかステージファイルを選んで下さい。\n\nThis is not in a game's folder: choose the game's System.ini or one of its stage files."_sj,
        "ゲームフォルダの選択"_sj, platform::MB_OK);
    desc.folder = folder;
  }
}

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
      "既に起動しています。\n実行中のプログラムを閉じて再起動しますか？\n\nWould you like to restart the game?"_sj,
      "二重起動"_sj, platform::MB_YESNO);
  if (answer != platform::IDYES) {
    // A question nobody could answer leaves the running player as it is
    // and ends this start as failed.
    if (const std::string why = WhyNobodyAnswered(); !why.empty())
      SetStartFailure("the running player left running: " + why);
    SetStartCancelled();
    return false;
  }
  const int other = g_instance.OtherPid();
  // An instance that has not written its id yet has no window either: the
  // start goes on beside it.
  if (other == 0) return true;
  // The running player closes in order (its files written whole) when asked;
  // a busy machine can take seconds for that. Only what has not ended by
  // then is ended for certain.
  if (!platform::TerminateProcessById(other, 5000)) {
    SetStartFailure("the running player (process " + std::to_string(other) + ") could not be ended; end it first");
    MesBox("プログラムの終了に失敗しました。"_sj, "二重起動"_sj, platform::MB_OK);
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

// FNV-1a over the pixels of the last presented picture, with its size; 0
// before the first.
uint64_t PresentedPictureHash() {
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  if (!platform::GetLastPresentedFrame(pixels, w, h)) return 0;
  uint64_t hash = 0xCBF29CE484222325ull;
  auto add = [&hash](uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8) hash = (hash ^ ((word >> shift) & 0xFF)) * 0x100000001B3ull;
  };
  add(static_cast<uint32_t>(w));
  add(static_cast<uint32_t>(h));
  for (uint32_t pixel : pixels) add(pixel & 0xFFFFFF);
  return hash;
}

void WriteWorldHash(int frame) {
  if (!g_WorldHashFile) return;
  const uint64_t hash = g_ShellHooks.worldHash ? g_ShellHooks.worldHash() : 0;
  std::fprintf(g_WorldHashFile, "%d %016llx %016llx\n", frame, static_cast<unsigned long long>(hash),
               static_cast<unsigned long long>(PresentedPictureHash()));
  if (g_worldHashFault.empty() && g_ShellHooks.worldHashFault) {
    const std::string fault = g_ShellHooks.worldHashFault();
    if (!fault.empty()) g_worldHashFault = "frame " + std::to_string(frame) + ": " + fault;
  }
}

void WritePlayFacts(int frame) {
  if (!g_PlayFactsFile) return;
  const std::string facts = g_ShellHooks.playFacts ? g_ShellHooks.playFacts() : "";
  if (!facts.empty()) std::fprintf(g_PlayFactsFile, "%d %s\n", frame, facts.c_str());
}

void FrameShown() {
  // The game is on the screen: what its start held back goes on.
  if (g_nShownFrames == 0) platform::EndFirstFrameHold();
  ++g_nShownFrames;
  WriteShot(g_nShownFrames);
  WriteWorldHash(g_nShownFrames);
  WritePlayFacts(g_nShownFrames);
}

}  // namespace

void SetStartFailure(const std::string& utf8Line) { g_startFailure = utf8Line; }
std::string InterruptedBy(int signal) { return "interrupted by signal " + std::to_string(signal); }

std::string WhyNobodyAnswered() {
  if (platform::SignalLeftUnanswered()) return InterruptedBy(platform::CloseSignalNumber());
  if (platform::UnshownDialogs() == g_unshownBeforeStart) return "";
  return "the box \"" + platform::Cp932ToUtf8Lossy(platform::LastUnshownDialog()) +
         "\" could not be shown (no window could be opened for it)";
}
void SetStartCancelled() { g_bStartCancelled = true; }

std::string PlayerUsage(const std::string& gameFolder) {
  std::string text = std::string("usage: ") + platform::kProgramName + " [GAME_FOLDER] [STAGE_FILE] [options]\n" +
                     "Plays the game made with the kit that is in GAME_FOLDER.\n"
                     "  GAME_FOLDER        the game's folder (the one that holds data/ or default/,\n"
                     "                     bmp/ and System.ini); without it the current folder\n"
                     "  STAGE_FILE         a stage file to play at once, in the game folder\n"
                     "  --version          the program's version and the data version it reads\n"
                     "  --help             this text\n"
                     "\n";
  text += "The player's files (saves, replays, options, " + std::string(kReportLogName) + ") go to\n  " +
          PlayerFilesFolderFor(gameFolder) + "\n\n";
  text +=
      "Options for tests and the kit's editor:\n"
      "  --test-play        started by the editor for a test play\n"
      "  --headless         no window and no sound card (also PLAYER_HEADLESS=1)\n"
      "  --frames N         close the window after N frames\n"
      "  --fixed-clock      a clock that moves only with the frames\n"
      "  --input FILE       scripted keys: lines \"<frame> [key ...]\"\n"
      "  --answers FILE     scripted answers, one a line: a box's (yes, no, ok,\n"
      "                     cancel, its number, or \"signal N\": the box gets\n"
      "                     signal N) or a dialog's (\"button ID\", then\n"
      "                     \"ITEM=TEXT\" for the texts of its items)\n"
      "  --shots DIR        write presented frames as PNG into DIR\n"
      "  --shot-every K     only every K-th frame\n"
      "  --world-hash FILE  write the world hash of every shown frame into FILE\n"
      "  --play-facts FILE  write the hero's place, life and fight of every shown\n"
      "                     frame of play into FILE\n"
      "\n"
      "Keys: arrow keys move and choose; Z X C V A S D F are the buttons; Space\n"
      "pauses; F1 F2 save a replay; F3 enters the ranking; Escape closes;\n"
      "Ctrl+1 ... Ctrl+5 zoom; F10 or a right click opens the zoom menu.\n"
      "\n"
      "Exit status:\n"
      "  0  played and closed, or the choice of the game cancelled\n"
      "  1  the start failed (a line on standard error says why), among them\n"
      "     making data/ answered no and a signal at a box of the start\n"
      "  2  the command line cannot be used\n";
  return text;
}

bool IsGameFolder(const std::string& nativeFolder) {
  std::error_code error;
  const std::string folder = std::filesystem::absolute(nativeFolder.empty() ? "." : nativeFolder, error).string();
  const std::string game = platform::NativeToGamePath(folder);
  return platform::FileExists(game + "\\System.ini") || platform::IsFolder(game + "\\data") ||
         platform::IsFolder(game + "\\default");
}

std::string GameFolderOfFile(const std::string& nativeFile) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path file = fs::absolute(nativeFile, error).lexically_normal();
  if (IsSystemIni(file)) return file.parent_path().string();
  // A stage file lies in the game's data/stg4/ (a replay in
  // user_data/rpl4/), or in a folder of the game's that the person chose.
  fs::path folder = file.parent_path();
  for (int up = 0; up < 3 && !folder.empty(); ++up, folder = folder.parent_path()) {
    if (IsGameFolder(folder.string())) return folder.string();
    if (folder == folder.root_path()) break;
  }
  return "";
}

std::string PlayerFilesFolderFor(const std::string& gameFolder) {
  if (gameFolder.empty() && !IsGameFolder(".")) {
    const std::string home = platform::DataHomeFolderFor(".");
    return "nowhere yet: no game folder is given and this folder holds no game. The\n"
           "  player asks for the game's folder; its files go there, or, where it cannot\n"
           "  be written, to\n  " +
           home.substr(0, home.rfind('/')) + "/<the game folder's name>-<a hash of its path>";
  }
  const std::string folder = gameFolder.empty() ? "." : gameFolder;
  std::error_code error;
  std::string full = std::filesystem::absolute(folder, error).lexically_normal().string();
  while (full.size() > 1 && full.back() == '/') full.pop_back();
  if (platform::IsWritableFolder(folder)) return full + " (the game folder)";
  return platform::DataHomeFolderFor(folder) + " (the game folder cannot be written)";
}

bool ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& out, std::string& error) {
  out = PlayerOptions{};
  std::vector<std::string> plain;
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
    } else if (arg == "--version") {
      out.version = true;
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
    } else if (arg == "--world-hash") {
      if (!value(out.worldHashFile)) return false;
    } else if (arg == "--play-facts") {
      if (!value(out.playFactsFile)) return false;
    } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
      error = "unknown option " + arg;
      return false;
    } else {
      plain.push_back(arg);
    }
  }
  if (plain.size() > 2) {
    error = "a second stage file: " + plain[2];
    return false;
  }
  std::error_code exists;
  const bool folderFirst =
      plain.size() == 2 ||
      (plain.size() == 1 &&
       (IsNativeFolder(plain[0]) || (!std::filesystem::exists(plain[0], exists) && !LooksLikeStageName(plain[0]))));
  if (folderFirst) out.gameFolder = plain[0];
  // The command line speaks UTF-8 (or raw Shift-JIS); the game's paths are
  // Shift-JIS.
  if (plain.size() > (folderFirst ? 1u : 0u)) out.stageFile = platform::NativeToGamePath(plain.back());
  return true;
}

bool LoadAnswers(const std::string& nativePath, std::string& error) {
  std::ifstream in(nativePath);
  if (!in) {
    error = "cannot read " + nativePath;
    return false;
  }
  std::vector<int> answers;
  std::vector<platform::DialogAnswer> dialogs;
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
    const std::string asWritten = line;
    for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    int answer = 0;
    if (line.rfind("button ", 0) == 0) {
      // The dialog answer: the item id pressed, after the texts its items
      // are given ("ID=TEXT", the text as written, without spaces).
      std::istringstream words(asWritten.substr(7));
      std::string word;
      platform::DialogAnswer dialog;
      bool good = static_cast<bool>(words >> word) && ReadInt(word.c_str(), dialog.button) && dialog.button > 0;
      while (good && words >> word) {
        const size_t eq = word.find('=');
        int item = 0;
        good = eq != std::string::npos && ReadInt(word.substr(0, eq).c_str(), item);
        if (good) dialog.texts.emplace_back(item, word.substr(eq + 1));
      }
      if (!good) {
        error = nativePath + ":" + std::to_string(number) + ": not a button: " + asWritten;
        return false;
      }
      dialogs.push_back(dialog);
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
    else if (int signal = 0; line.rfind("signal ", 0) == 0 && ReadInt(line.c_str() + 7, signal) && signal > 0)
      answer = platform::kSignalAnswer + signal;
    else if (!ReadInt(line.c_str(), answer)) {
      error = nativePath + ":" + std::to_string(number) + ": not an answer: " + line;
      return false;
    }
    answers.push_back(answer);
  }
  for (int a : answers) platform::PushBoxAnswer(a);
  for (const platform::DialogAnswer& d : dialogs) platform::PushDialogAnswer(d);
  return true;
}

namespace {

// What a step of the start returns when the start goes on; any other value
// is the exit status the start ends with.
constexpr int kGoOn = -1;

// The command line read; --help and --version answered. A game folder
// named on the command line must be one; nothing is written before this
// is known.
int ReadCommandLine(int argc, const char* const* argv, PlayerOptions& options) {
  std::string error;
  const char* const name = platform::kProgramName;
  if (!ParsePlayerOptions(argc, argv, options, error)) {
    // One line that stays in sight; the options are a command away.
    std::fprintf(stderr, "%s: %s (see %s --help)\n", name, error.c_str(), name);
    return 2;
  }
  if (options.help) {
    std::fputs(PlayerUsage(options.gameFolder).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s %s\ndata version %d\n", name, platform::ProgramVersion(), static_cast<int>(g_nDataVersion));
    return 0;
  }
  if (!options.gameFolder.empty() && !IsNativeFolder(options.gameFolder)) {
    std::error_code exists;
    std::fprintf(stderr, "%s: %s: %s\n", name,
                 std::filesystem::exists(options.gameFolder, exists) ? "not a folder" : "no such folder",
                 options.gameFolder.c_str());
    return 1;
  }
  return kGoOn;
}

// A start that cannot show its window to anybody ends before it writes
// anything or asks anything: its boxes would wait where nobody sees them.
int CheckSomebodySees(const PlayerOptions& options) {
  if (options.headless) platform::SetHeadless(true);
  if (std::string why; !platform::IsHeadless() && !platform::CanShowWindows(&why)) {
    auto named = [](const char* variable) {
      const char* value = std::getenv(variable);
      return std::string(variable) + (value && *value ? "=" + std::string(value) : " unset");
    };
    std::fprintf(stderr, "%s: no display could be opened (%s, %s: %s); --headless runs the player without one\n",
                 platform::kProgramName, named("DISPLAY").c_str(), named("WAYLAND_DISPLAY").c_str(), why.c_str());
    return 1;
  }
  return kGoOn;
}

// The answers a test gives the boxes and dialogs of the run.
int TakeAnswers(const PlayerOptions& options) {
  std::string error;
  if (!options.answersFile.empty() && !LoadAnswers(options.answersFile, error)) {
    std::fprintf(stderr, "%s: %s\n", platform::kProgramName, error.c_str());
    return 2;
  }
  return kGoOn;
}

// Started with no game folder and not inside one, as from a desktop menu:
// a stage file named alone names its game; otherwise the person chooses
// the game. Nothing is written in the folder started in.
int FindTheGame(PlayerOptions& options) {
  if (!options.gameFolder.empty() || IsGameFolder(".")) return kGoOn;
  std::string stage;
  if (!options.stageFile.empty() && platform::ToNativePath(options.stageFile, stage)) {
    options.gameFolder = GameFolderOfFile(stage);
    std::error_code error;
    const std::filesystem::path file = std::filesystem::absolute(stage, error);
    // A game's System.ini names only its folder.
    if (!options.gameFolder.empty())
      options.stageFile = IsSystemIni(file) ? "" : platform::NativeToGamePath(file.string());
  } else if (options.stageFile.empty()) {
    options.gameFolder = AskForGameFolder();
    if (options.gameFolder.empty()) {
      // Cancelled: the person chose to play nothing.
      const std::string why = WhyNobodyAnswered();
      if (why.empty()) return 0;
      std::fprintf(stderr, "%s: no game chosen: %s\n", platform::kProgramName, why.c_str());
      return 1;
    }
  }
  return kGoOn;
}

// The game folder is the current folder from here on: every path of the
// game is relative to it. The files of the options stay where the command
// line named them. A file of no game is not played as a stage of the
// folder the player happens to be in.
int EnterTheGameFolder(PlayerOptions& options) {
  const char* const name = platform::kProgramName;
  if (!options.gameFolder.empty()) {
    for (std::string* file : {&options.inputFile, &options.shotsDir}) {
      std::error_code error;
      if (!file->empty()) *file = std::filesystem::absolute(*file, error).string();
    }
  }
  if (!options.gameFolder.empty() && ::chdir(options.gameFolder.c_str()) != 0) {
    std::fprintf(stderr, "%s: cannot enter the game folder %s\n", name, options.gameFolder.c_str());
    return 1;
  }
  if (std::string native; !options.stageFile.empty() && platform::ToNativePath(options.stageFile, native) &&
                          GameFolderOfFile(native).empty()) {
    std::fprintf(stderr, "%s: not in a game folder: %s\n", name,
                 platform::Cp932ToUtf8Lossy(platform::ShownGamePath(options.stageFile)).c_str());
    return 1;
  }
  return kGoOn;
}

// A game folder that cannot be written is played as it is; the player's
// files go to a folder of the game's own under the data home. A stage file
// named on the command line must be there (as named, or as the last of its
// numbered files, which is what the start plays).
int PlaceThePlayersFiles(const PlayerOptions& options) {
  const char* const name = platform::kProgramName;
  RegisterPlayerFileNames();
  platform::SetPlayerFilesFolder("");
  const bool readOnly = !platform::IsWritableFolder(".");
  const std::string home = readOnly ? platform::DataHomeFolderFor(".") : "";
  platform::SetPlayerFilesFolder(home);
  if (!options.stageFile.empty() && !StageFileIsThere(options.stageFile)) {
    std::fprintf(stderr, "%s: no such stage file: %s\n", name,
                 platform::Cp932ToUtf8Lossy(platform::ShownGamePath(options.stageFile)).c_str());
    platform::SetPlayerFilesFolder("");
    return 1;
  }
  if (readOnly) {
    g_movedDataHome = platform::MoveEarlierDataHomeFolder(".");
    std::error_code made;
    std::filesystem::create_directories(home, made);
    if (made) {
      std::fprintf(stderr, "%s: the game folder cannot be written, and neither can %s: %s\n", name, home.c_str(),
                   made.message().c_str());
      return 2;
    }
  }
  return kGoOn;
}

// The clock, the frame gates and the keys of this run, and the folder its
// pictures are written to.
int PrepareTheRunsInput(const PlayerOptions& options) {
  const char* const name = platform::kProgramName;
  if (options.fixedClock)
    platform::SetFixedClock(0);
  else
    platform::UseRealClock();
  // The frame gates start with this run's clock.
  ResetTimers();
  // Every start counts its input frames from 0 and holds no key: a script
  // line is meant for that frame of this run, whatever ran before it in the
  // process.
  platform::ResetKeyScript();
  std::string error;
  if (!options.inputFile.empty() && !platform::LoadKeyScriptFile(options.inputFile, &error)) {
    std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    return 2;
  }
  if (!options.shotsDir.empty() && !platform::MakeNativeFolder(options.shotsDir)) {
    std::fprintf(stderr, "%s: cannot make the folder %s\n", name, options.shotsDir.c_str());
    return 2;
  }
  return kGoOn;
}

void CloseRunLists() {
  for (std::FILE** list : {&g_WorldHashFile, &g_PlayFactsFile}) {
    if (*list) std::fclose(*list);
    *list = nullptr;
  }
}

// The lists of world hashes and play facts the run writes.
int OpenRunLists(const PlayerOptions& options) {
  for (auto [path, list] :
       {std::pair{&options.worldHashFile, &g_WorldHashFile}, std::pair{&options.playFactsFile, &g_PlayFactsFile}}) {
    if (!path->empty() && !(*list = std::fopen(path->c_str(), "w"))) {
      std::fprintf(stderr, "%s: cannot write %s\n", platform::kProgramName, path->c_str());
      CloseRunLists();
      return 2;
    }
  }
  return kGoOn;
}

// The game played within the run's limits; a world hash that is not the
// world's fails the run.
int PlayTheGame(const PlayerOptions& options) {
  g_worldHashFault.clear();
  g_RunLimits.frames = options.frames;
  g_RunLimits.shotsDir = options.shotsDir;
  g_RunLimits.shotEvery = options.shotEvery;
  // Work that can wait (the sound font, music decoded far ahead) leaves the
  // processor to the start until its first frame is shown.
  platform::HoldWorkUntilFirstFrame();
  int code = WinMain(options.stageFile.c_str(), options.testPlay ? 5 : 1);
  platform::EndFirstFrameHold();
  // The limits are this run's: a game loop run later in the process (a
  // test's) plays without them.
  g_RunLimits = RunLimits();
  CloseRunLists();
  if (!g_worldHashFault.empty()) {
    std::fprintf(stderr, "%s: the world hash is not the world's: %s\n", platform::kProgramName,
                 g_worldHashFault.c_str());
    if (code == 0) code = 1;
  }
  return code;
}

}  // namespace

int PlayerMain(int argc, const char* const* argv) {
  // The first step: a signal at any later moment of the start is noted,
  // closes the start's boxes and dialogs and ends the start in order.
  platform::InstallCloseSignals();
  g_unshownBeforeStart = platform::UnshownDialogs();
  PlayerOptions options;
  int end = kGoOn;
  auto then = [&end](const auto& step) {
    if (end == kGoOn) end = step();
    // A signal that came during a step ends the start before the next.
    if (end == kGoOn && platform::CloseSignalled()) {
      CloseRunLists();
      std::fprintf(stderr, "%s: the game not started: %s\n", platform::kProgramName,
                   InterruptedBy(platform::CloseSignalNumber()).c_str());
      end = 1;
    }
  };
  then([&] { return ReadCommandLine(argc, argv, options); });
  then([&] { return CheckSomebodySees(options); });
  then([&] { return TakeAnswers(options); });
  then([&] { return FindTheGame(options); });
  then([&] { return EnterTheGameFolder(options); });
  then([&] { return PlaceThePlayersFiles(options); });
  then([&] { return PrepareTheRunsInput(options); });
  then([&] { return OpenRunLists(options); });
  return end == kGoOn ? PlayTheGame(options) : end;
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
    if (g_RunLimits.frames > 0 && frames == g_RunLimits.frames) {
      // The run has had its frames: the window is asked to close, and while
      // the window thread serves the close (which may take it many frames'
      // time on a busy machine) no frame more is run, so a run asked for N
      // frames ends after exactly N whatever the load.
      platform::PostMessageTo(g_hWnd.load(), platform::WM_CLOSE);
      while (platform::GetMessage(msg)) {
      }
      DebugLog("GameLoop WM_QUIT!");
      return 1;
    }
  }
}

int WinMain(const char* lpCmdLine, int nCmdShow) {
  platform::SetUiThread();
  platform::EnsureMessageQueue();
  g_startFailure.clear();
  g_bStartCancelled = false;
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
  Log("App : ver %s", "881");
  WriteSystemReport();
  if (!g_movedDataHome.empty()) {
    Log("Player files : moved from %s (where earlier players kept them)",
        platform::ShownGamePath(platform::NativeToGamePath(g_movedDataHome)).c_str());
    g_movedDataHome.clear();
  }
  g_bTestPlay = nCmdShow == 5 ? 1 : 0;
  if (!TakeInstance()) {
    g_instance.Release();
    // The log is the running player's: this start's lines go nowhere.
    DropHeldLog();
    // No means this start is not wanted; a failure to end the other is one.
    return EndFailedStart("");
  }
  if (!InitLog(report)) {
    g_instance.Release();
    return cannotWriteTheLog();
  }
  g_MainWindow.Setup(640, 480, 640, 480, 0, 0,
                     platform::WS_POPUP | platform::WS_CAPTION | platform::WS_SYSMENU | platform::WS_MINIMIZEBOX |
                         platform::WS_MAXIMIZEBOX,
                     0, 0, 0, 0, 0);
  if (!g_MainWindow.Create("", false)) {
    SetStartFailure("the window could not be made; the player needs a desktop (or --headless)");
    ErrBox("ウインドウが生成出来ません！"_sj);
    g_instance.Release();
    return EndFailedStart(reportShown);
  }
  g_MainWindow.Move(100, 100);
  g_MainWindow.CenterOnDesktop();
  if (g_bTestPlay) NotifyEditorStart();
  // A box of the start that a signal closed ends the start: nothing the
  // person was asked is taken as answered.
  if (!InitApp(lpCmdLine, nCmdShow) || platform::CloseSignalled() || !WhyNobodyAnswered().empty()) {
    ReleaseApp();
    if (g_bTestPlay) NotifyEditorEnd(0);
    g_MainWindow.Destroy();
    g_instance.Release();
    return EndFailedStart(reportShown);
  }
  g_bRunning = 1;
  if (!thGame.Start(GameLoop, nullptr)) {
    LogError("ゲームスレッドを開始できません"_sj);
    ReleaseApp();
    g_MainWindow.Destroy();
    g_instance.Release();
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
      std::fprintf(stderr, "%s: signal %d: closing\n", platform::kProgramName, sig);
      DebugLog("close signal");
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
  g_instance.Release();
  return EndRun(exitCode, reportShown);
}
