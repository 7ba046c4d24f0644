#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

// Program entry, start-up and shutdown.

// Process-wide state of the shell.
extern int32_t g_bTestPlay;          // started by the editor for a test play (kept by the flow loader)
extern std::atomic<int> g_bActive;   // the application has the focus; both loops idle while 0
extern std::atomic<int> g_bRunning;  // start-up succeeded and the game thread runs
extern int g_bAppWindowed;           // 1 when WindowMode is not 0
extern int g_nAppBpp;                // colour depth chosen for the renderer
extern int g_bStartedFromFile;       // a stage file was started at start-up
extern int g_bTitleAfterFileStart;   // that stage returns to the title and offers no ranking

// The command line: [GAME_FOLDER] [STAGE_FILE] [options]. Of two plain
// arguments the first is the game folder (native form) and the second a
// stage file, in game form (converted from the command line's UTF-8). A
// single one is the game folder when it names a folder, or names nothing
// and does not read as a stage file's name (".stg4" or ".rpl4" in it);
// otherwise it is the stage file. Our own options begin with "--".
struct PlayerOptions {
  std::string gameFolder;
  std::string stageFile;
  bool testPlay = false;      // --test-play: started by the editor
  bool headless = false;      // --headless
  int frames = 0;             // --frames N: close after N frames (0: never)
  bool fixedClock = false;    // --fixed-clock
  std::string inputFile;      // --input FILE: scripted keys per frame
  std::string answersFile;    // --answers FILE: scripted box and dialog answers
  std::string shotsDir;       // --shots DIR: presented frames as PNG
  int shotEvery = 1;          // --shot-every k
  std::string worldHashFile;  // --world-hash FILE: the world hash of every frame
  std::string playFactsFile;  // --play-facts FILE: the hero and the fight, every frame
  bool help = false;          // --help
  bool version = false;       // --version
};
// False with the reason in error when an option is unknown or lacks its value.
bool ParsePlayerOptions(int argc, const char* const* argv, PlayerOptions& out, std::string& error);
// The --help text; it names the folder the player's files go to for the
// game folder given (native form, "" for the current folder).
std::string PlayerUsage(const std::string& gameFolder = "");
// The folder the player's files go to for that game folder, with the reason.
std::string PlayerFilesFolderFor(const std::string& gameFolder);
// Whether a folder (native form) holds a game: System.ini, data/ or
// default/ in it.
bool IsGameFolder(const std::string& nativeFolder);
// The game folder a chosen file names (native form): the folder of a
// System.ini, or the nearest folder above a stage file that holds a game;
// "" when there is none.
std::string GameFolderOfFile(const std::string& nativeFile);
// Reads an answers file: one answer per line (yes, no, ok, cancel or a
// number), '#' starts a comment. False when a line cannot be read.
bool LoadAnswers(const std::string& nativePath, std::string& error);

// The program: options applied, then WinMain; the exit code.
int PlayerMain(int argc, const char* const* argv);
// How the game is started: played by the person, or a test play the kit's
// editor started (it is told when the game starts and ends).
enum class StartMode { kPlay, kTestPlay };
// lpCmdLine: the stage file to start (or ""). Returns the exit code: the
// WM_QUIT code; 1 when the start failed, 0 when the person stopped it (the
// restart question, the start-up dialog).
int WinMain(const char* lpCmdLine, StartMode mode);
// The game thread's procedure.
unsigned GameLoop(void* unused);

bool InitApp(const char* lpCmdLine);
void ReleaseApp();

// A start that fails ends with a non-zero exit status and one line on
// standard error (UTF-8) that says what failed and what to do. The step
// that fails sets the line (without the program's name); a step without its
// own line leaves the general one. A start the person cancels is no failure.
void SetStartFailure(const std::string& utf8Line);
// What a start that a signal stopped says of its cause ("interrupted by
// signal 15").
std::string InterruptedBy(int signal);
// Why a box or dialog of this start went unanswered: a signal closed it
// ("interrupted by signal 15") or its window could not be opened (the box
// named); "" when every one was answered.
std::string WhyNobodyAnswered();

// Whether the display paces the frames: presents are measured (at the start
// and when the window goes to another display) and v-sync is trusted only
// when they came at the frame rate; otherwise the frame limiter paces.
// Sets g_bVSync (Direct3D) or g_bSelfPace (DirectDraw) and logs the rate.
void DecideFramePacing(bool atStart);
void SetStartCancelled();

// Screen-mode check of the start-up, from g_Settings: fills g_bAppWindowed,
// g_nAppBpp and writes back the depth and v-sync. 0 with the error box.
int CheckScreenMode(int desktopBpp);

// The run's own limits (command line): frames until the window is asked to
// close (0 never) and the frame shots.
struct RunLimits {
  int frames = 0;
  std::string shotsDir;
  int shotEvery = 1;
};
// --world-hash: the open list of frame hashes, null without the option.
// One line a shown frame, numbered as the frame pictures: "<frame> <hash>
// <picture>", the world hash (ShellHooks::worldHash) and a hash of the
// last presented picture's pixels, each in 16 hex digits. --play-facts:
// the same for the facts of play, "<frame> <facts>" (ShellHooks::playFacts).
extern std::FILE* g_WorldHashFile;
extern std::FILE* g_PlayFactsFile;
extern RunLimits g_RunLimits;
