#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/messages.h"
#include "platform/sysinfo.h"

// The report log (always on) and the debug log (off unless switched on).
// Every call opens the file, appends one line and closes it again, under one
// lock, so lines of different threads never mix. A text is written exactly
// as formatted: a '%' in it is never formatted a second time. Lines end
// with "\n".

#define PLAYER_PRINTF(f, a) __attribute__((format(printf, f, a)))

// Creates the report log anew (truncating an old one); the lines held
// since HoldLog are its first lines. 0 when it cannot be written.
int InitLog(const std::string& path);
// A start that does not yet know whether it is the only player: the log
// at path may be another player's. Its lines are kept in memory until
// InitLog writes them (the start is the only one) or DropHeldLog forgets
// them (it is not). 0, and nothing held, when path cannot be written; the
// file is not changed either way.
int HoldLog(const std::string& path);
void DropHeldLog();
int Log(const char* format, ...) PLAYER_PRINTF(1, 2);
int LogAndDebug(const char* format, ...) PLAYER_PRINTF(1, 2);
// A picture, sound or song the player cannot use: one line in the report
// log and the debug log names the file and why, once per file for the
// report log's life (InitLog starts it afresh), and the same on standard
// error (TellFileOnTerminal). False when the file was named already.
bool ReportUnusableFile(const char* path, const char* why);
// A file the run goes on without, or uses in part: one line on standard
// error, "<file>: <what>", the file as the person reads the game path and
// the text (Shift-JIS) in UTF-8.
void TellFileOnTerminal(const std::string& gamePath, const std::string& what);
// Why a sound or song file cannot be opened, in the game's own words.
const char* WhyFileNotOpened(const char* path);
// A file the player uses in part (a song or sound cut short plays up to its
// cut): one line the same way, naming the file and what is wrong with it.
bool ReportDamagedFile(const char* path, const char* what);

// A file of the player's that the start cannot use (damaged, or there and
// unreadable) and goes on without: one line in the report log and on
// standard error names the file, the cause (ASCII) and what is used
// instead: "user_data/KeyConfig.dat: permission denied; the default keys
// are used".
void ReportFileSetAside(const std::string& gamePath, const std::string& cause, const std::string& instead);

// A run that stops on a file it cannot go on without (a damaged picture,
// palette or stage, or memory that could not be had for one) ends with a
// non-zero exit status and one line on standard error, in UTF-8, that names
// the file and the cause: "<file>: <cause>", the file as the person reads
// the game path (UTF-8, '/'); without a file (memory that could not be had
// for what has no file) the line is the cause. The box and the report log line are the
// caller's; this keeps the line. The first stop of a run is the one kept.
void SetStopFailure(const std::string& gamePath, const std::string& utf8Cause);
// The line kept ("" when the run has not stopped on a file), and its reset
// at the start of a run.
std::string StopFailure();
void ClearStopFailure();

// The first debug-log write of a run (or after the log was given another
// name) replaces the file; later writes append.
void SetDebugLog(int enable, const std::string& path);
bool IsDebugLogOn();
int DebugLog(const std::string& text);
int DebugLogMsg(const std::string& text);
int DebugLogF(const char* format, ...) PLAYER_PRINTF(1, 2);
// DebugLogF, then WM_CLOSE to the window whether or not the log is on.
void FatalLogF(platform::WindowHandle window, const char* format, ...) PLAYER_PRINTF(2, 3);

// The start-up system report. The probes are gathered first, so tests can
// give their own values.
struct SystemReport {
  std::string os;
  std::string cpuVendor;
  std::string cpuBrand;
  double cpuHz = 0;
  uint64_t memTotal = 0, memFree = 0, virTotal = 0, virFree = 0;
  long long diskFree = 0;
  int displayWidth = 0, displayHeight = 0;
  platform::SystemFontInfo font;
};
SystemReport GatherSystemReport();
int WriteSystemReport();
int WriteSystemReport(const SystemReport& report);

// The display report that the renderer writes once it runs.
struct DisplayReport {
  bool headless = false;  // no display: no mode, no video memory, no refresh rate
  bool windowed = true;
  int bpp = 0;
  bool hasDirectDraw = false;  // the VRAM and refresh lines need it
  double vramTotalMB = 0, vramFreeMB = 0;
  unsigned refreshRate = 0;
  bool direct3D = false;
};
int WriteDisplayReport(const DisplayReport& report, int formatTable);
// The adapter part of the display report. This system has no diagnostics
// provider for it, so it writes nothing and returns 0.
int WriteDxDiagReport(std::FILE* file, int formatTable);

struct CPUINFO {
  char szBrand[256];
  char szVendor[256];
  double dClock;
};
void GetCpuName(CPUINFO& info);
// The clock of a windowed start is counted over at least this long.
constexpr uint32_t kCpuClockMeasureMs = 20;
double MeasureCpuClock();
int GetDiskFreeBytes(const char* folder);
// The system's name for the report, and the version numbers it answers as.
void GetWindowsVersion(std::string* text, int* major, int* minor);
bool IsWindowsVersionAtLeast(int major, int minor);
int GetDDIVersion();
