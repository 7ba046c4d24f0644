/*
 * Writes the report log, the debug log, the once-only complaints about files and the system and
 * display reports. The report and debug state sits behind one mutex; report text passes through
 * OpenReport and CloseReport, which open the file anew for each block or, between HoldLog and
 * InitLog, collect it in memory. Nothing reaches the report until HoldLog or InitLog has set its
 * path. The cause of a stop is kept apart, under its own mutex.
 */
#include "foundation/log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>

#include "foundation/sjis_literal.h"
#include "foundation/text.h"
#include "platform/backend.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/program.h"

namespace {

// The mutex guards all the other fields. Helpers that take a LogState& expect the caller to hold
// it already.
struct LogState {
  std::mutex mutex;
  std::string reportPath;
  std::string debugPath;
  bool debugOn = false;
  // Whether the debug file has been opened under its present path: the first open replaces the
  // file, later ones append.
  bool debugStarted = false;
  std::set<std::string> reported;  // the files ReportUnusableFile and ReportDamagedFile have named
  // Lines of a log that is held: written into memory until InitLog.
  bool held = false;
  std::string heldText;
  char* heldBlock = nullptr;
  size_t heldBlockSize = 0;
};

// Never destroyed: threads and global destructors may still log at exit.
LogState& State() {
  static LogState* s = new LogState;
  return *s;
}

// Appends text and a line end to the open file.
void WriteLine(std::FILE* f, const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), f);
  std::fputc('\n', f);
}

// The report log opened at its end; while it is held, a block of memory.
std::FILE* OpenReport(LogState& s) {
  if (s.reportPath.empty()) return nullptr;
  // The stream allocates the block itself; pointer and size are dependable only after a flush or
  // close, and the block must be freed by hand.
  if (s.held) return open_memstream(&s.heldBlock, &s.heldBlockSize);
  // "r+" needs an existing file, so InitLog must have created it.
  std::FILE* f = platform::OpenFile(s.reportPath, "r+");
  if (f) std::fseek(f, 0, SEEK_END);
  return f;
}

void CloseReport(LogState& s, std::FILE* f) {
  // The close comes first because it completes heldBlock and its size. For a real file heldBlock
  // is null and nothing more is to do.
  std::fclose(f);
  if (!s.heldBlock) return;
  s.heldText.append(s.heldBlock, s.heldBlockSize);
  std::free(s.heldBlock);
  s.heldBlock = nullptr;
  s.heldBlockSize = 0;
}

int DebugLogLocked(LogState& s, const std::string& text) {
  if (!s.debugOn) return 0;
  std::FILE* f = platform::OpenFile(s.debugPath, s.debugStarted ? "a" : "w");
  s.debugStarted = true;
  if (!f) return 0;
  std::fseek(f, 0, SEEK_END);
  WriteLine(f, text);
  std::fclose(f);
  return 1;
}

// The report line and the debug line of LogAndDebug.
int ReportAndDebug(const std::string& text) {
  LogState& s = State();
  // One lock covers both lines, so the two logs keep the same order across threads. When the
  // report cannot be opened, the debug line is not written either.
  std::lock_guard lk(s.mutex);
  std::FILE* f = OpenReport(s);
  if (!f) return 0;
  WriteLine(f, text);
  DebugLogLocked(s, text);
  CloseReport(s, f);
  return 1;
}

// Appends a block of report lines in one open of the report log; more, when
// given, writes further into the open file.
int AppendReport(const std::string& text, const std::function<void(std::FILE*)>& more = {}) {
  LogState& s = State();
  std::lock_guard lk(s.mutex);
  std::FILE* f = OpenReport(s);
  if (!f) return 0;
  std::fwrite(text.data(), 1, text.size(), f);
  // Runs with the mutex held, so the callback must write to the given file directly: a call to Log
  // from here would lock the same mutex twice.
  if (more) more(f);
  CloseReport(s, f);
  return 1;
}

// Larger sizes stop at the 32-bit limit: 8 GB of memory is reported as 4096.000MB.
uint32_t Clamp32(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }
double MB(uint64_t bytes) { return static_cast<double>(bytes) / 1048576.0; }

}  // namespace

// Starts the report file afresh, with the held lines at its head. If it cannot be opened the held
// lines are dropped and a held log loses its path; a log that was not held goes on in its earlier
// file.
int InitLog(const std::string& path) {
  LogState& s = State();
  std::lock_guard lk(s.mutex);
  std::FILE* f = platform::OpenFile(path, "w");
  const bool wasHeld = s.held;
  s.held = false;
  if (!f) {
    s.heldText.clear();
    if (wasHeld) s.reportPath.clear();
    return 0;
  }
  std::fwrite(s.heldText.data(), 1, s.heldText.size(), f);
  std::fclose(f);
  s.heldText.clear();
  // After a hold the names stay, as their lines have just been carried into this file; otherwise a
  // new log may name each file again.
  if (!wasHeld) s.reported.clear();
  s.reportPath = path;
  return 1;
}

int HoldLog(const std::string& path) {
  LogState& s = State();
  std::lock_guard lk(s.mutex);
  // Whether the file can be written, without changing it: one made only
  // to find that out is removed again.
  const bool there = platform::FileExists(path);
  std::FILE* f = platform::OpenFile(path, "a");
  if (!f) return 0;
  std::fclose(f);
  if (!there) platform::RemoveFile(path);
  s.reportPath = path;
  s.reported.clear();
  s.held = true;
  s.heldText.clear();
  return 1;
}

// Ends a hold without writing it out; report lines then go nowhere until HoldLog or InitLog sets a
// path again.
void DropHeldLog() {
  LogState& s = State();
  std::lock_guard lk(s.mutex);
  if (!s.held) return;
  s.held = false;
  s.heldText.clear();
  s.reportPath.clear();
}

int Log(const char* format, ...) {
  std::string text;
  FORMAT_VARARGS(text, format);
  return AppendReport(text + "\n");
}

int LogAndDebug(const char* format, ...) {
  std::string text;
  FORMAT_VARARGS(text, format);
  return ReportAndDebug(text);
}

// The cause comes in code page 932 and is converted, so that the whole line on stderr is UTF-8.
void TellFileOnTerminal(const std::string& gamePath, const std::string& what) {
  std::fprintf(stderr, "%s: %s: %s\n", platform::kProgramName, platform::ShownGamePathUtf8(gamePath).c_str(),
               platform::Cp932ToUtf8Lossy(what).c_str());
}

void ReportFileSetAside(const std::string& gamePath, const std::string& cause, const std::string& instead) {
  const std::string tail = cause + "; " + instead;
  // The texts go in as arguments, so a percent sign in a path or cause is not read as a format.
  Log("%s: %s", platform::ShownGamePath(gamePath).c_str(), tail.c_str());
  TellFileOnTerminal(gamePath, tail);
}

namespace {
struct StopState {
  std::mutex mutex;
  std::string line;
};
StopState& Stop() {
  static StopState* s = new StopState;
  return *s;
}
}  // namespace

void SetStopFailure(const std::string& gamePath, const std::string& utf8Cause) {
  const std::string shown = platform::ShownGamePathUtf8(gamePath);
  std::string line = shown.empty() ? utf8Cause : shown + ": " + utf8Cause;
  // One line, whatever the cause's text holds.
  std::replace(line.begin(), line.end(), '\n', ' ');
  StopState& s = Stop();
  std::lock_guard lk(s.mutex);
  // The first cause stays, since later failures often follow from it; it gives way only after
  // ClearStopFailure.
  if (s.line.empty()) s.line = std::move(line);
}

std::string StopFailure() {
  StopState& s = Stop();
  std::lock_guard lk(s.mutex);
  return s.line;
}

void ClearStopFailure() {
  StopState& s = Stop();
  std::lock_guard lk(s.mutex);
  s.line.clear();
}

namespace {

// Whether the file has not been named under that heading yet (and is now).
bool FirstReportOf(const std::string& heading, const std::string& name) {
  LogState& s = State();
  std::lock_guard lk(s.mutex);
  // The NUL keeps heading and name apart in the key, so a file can be reported once as unusable
  // and once as damaged.
  return s.reported.insert(heading + '\0' + name).second;
}

}  // namespace

bool ReportUnusableFile(const char* path, const char* why) {
  const std::string name = path ? path : "";
  // The lock is already released when this returns, which LogAndDebug needs, as it takes the same
  // mutex.
  if (!FirstReportOf("unusable", name)) return false;
  LogAndDebug("%s は使えません：%s"_sj, platform::ShownGamePath(name).c_str(), why);
  TellFileOnTerminal(name, "使えません："_sj + std::string(why));
  return true;
}

const char* WhyFileNotOpened(const char* path) {
  // Probes the path anew, so the answer describes the file as it is now, not at the moment the
  // open failed.
  switch (platform::ProbeRead(path ? path : "")) {
    case platform::ReadFailure::kFolder: return "ファイルではなくフォルダです"_sj;
    case platform::ReadFailure::kNotFound: return "ファイルが見つかりません"_sj;
    case platform::ReadFailure::kDenied: return "ファイルを読む権限がありません"_sj;
    case platform::ReadFailure::kNotPlainFile:
      return "普通のファイルではありません（パイプ、ソケットまたはデバイス）"_sj;
    default: return "ファイルを読み込めません"_sj;
  }
}

bool ReportDamagedFile(const char* path, const char* what) {
  const std::string name = path ? path : "";
  if (!FirstReportOf("damaged", name)) return false;
  LogAndDebug("%s は壊れています：%s"_sj, platform::ShownGamePath(name).c_str(), what);
  TellFileOnTerminal(name, "壊れています："_sj + std::string(what));
  return true;
}

void SetDebugLog(int enable, const std::string& path) {
  LogState& s = State();
  std::lock_guard lk(s.mutex);
  s.debugOn = enable != 0;
  // A log under another name is a new file: its first write replaces it.
  if (path != s.debugPath) s.debugStarted = false;
  s.debugPath = path;
}

bool IsDebugLogOn() {
  LogState& s = State();
  std::lock_guard lk(s.mutex);
  return s.debugOn;
}

int DebugLog(const std::string& text) {
  LogState& s = State();
  std::lock_guard lk(s.mutex);
  return DebugLogLocked(s, text);
}

int DebugLogMsg(const std::string& text) { return DebugLog(text); }

int DebugLogF(const char* format, ...) {
  // Saves the formatting when the log is off. DebugLog checks again under the lock, since another
  // thread may switch it in between.
  if (!IsDebugLogOn()) return 0;
  std::string text;
  FORMAT_VARARGS(text, format);
  return DebugLog(text);
}

// Asks the window to close even when the debug log is off. The message is only posted, so the
// caller carries on and must be ready for that.
void FatalLogF(platform::WindowHandle window, const char* format, ...) {
  if (IsDebugLogOn()) {
    std::string text;
    FORMAT_VARARGS(text, format);
    DebugLog(text);
  }
  platform::PostMessageTo(window, platform::WM_CLOSE, 0, 0);
}

SystemReport GatherSystemReport() {
  SystemReport r;
  GetWindowsVersion(&r.os, nullptr, nullptr);
  CPUINFO cpu;
  GetCpuName(cpu);
  r.cpuVendor = cpu.szVendor;
  r.cpuBrand = cpu.szBrand;
  r.cpuHz = cpu.dClock;
  platform::MemoryInfo m = platform::GetMemoryInfo();
  r.memTotal = m.totalPhys;
  r.memFree = m.availPhys;
  r.virTotal = m.totalVirtual;
  r.virFree = m.availVirtual;
  r.diskFree = GetDiskFreeBytes(nullptr);
  platform::GetDesktopSize(r.displayWidth, r.displayHeight);
  r.font = platform::GetSystemFont();
  return r;
}

int WriteSystemReport() { return WriteSystemReport(GatherSystemReport()); }

// The lines are gathered into one text and appended in one go, so that those of other threads
// cannot fall between them.
int WriteSystemReport(const SystemReport& r) {
  std::string text, line;
  FormatString(line, "OS : %s\n", r.os.c_str());
  text += line;
  // Hertz become whole megahertz, cut off rather than rounded: 2893700000 is shown as 2893.
  FormatString(line, "CPU : %s %s %d\n", r.cpuVendor.c_str(), r.cpuBrand.c_str(), static_cast<int>(r.cpuHz * 0.000001));
  text += line;
  // The byte counts are unsigned 32-bit values, as the report always had them.
  FormatString(line, "Mem Total : %.3fMB\n", MB(Clamp32(r.memTotal)));
  text += line;
  // "%3.f" gives whole megabytes at least three characters wide, where "%.3f" gives three
  // decimals.
  FormatString(line, "Mem Free : %3.fMB\n", MB(Clamp32(r.memFree)));
  text += line;
  FormatString(line, "Vir Total : %.3fMB\n", MB(Clamp32(r.virTotal)));
  text += line;
  FormatString(line, "Vir Free : %3.fMB\n", MB(Clamp32(r.virFree)));
  text += line;
  long long disk = std::clamp<long long>(r.diskFree, 0, 2147483647LL);
  FormatString(line, "HD Free : %3.fMB\n", MB(static_cast<uint64_t>(disk)));
  text += line;
  FormatString(line, "Display : (%d,%d)\n", r.displayWidth, r.displayHeight);
  text += line;
  FormatString(line, "System Font : %s (%d,%d) %u\n", r.font.face.c_str(), r.font.width, r.font.height,
               r.font.pitchAndFamily);
  text += line;
  return AppendReport(text);
}

int WriteDisplayReport(const DisplayReport& r, int formatTable) {
  std::string text, line;
  if (r.headless)
    text += "Mode : Headless (no window, no display)\n";
  else
    text += r.windowed ? "Mode : Window\n" : "Mode : Fullscreen\n";
  FormatString(line, "Bpp : %d\n", r.bpp);
  text += line;
  if (r.hasDirectDraw && !r.headless) {
    FormatString(line, "VRAM Total : %.3fMB\n", r.vramTotalMB);
    text += line;
    FormatString(line, "VRAM Free : %.3fMB\n", r.vramFreeMB);
    text += line;
    FormatString(line, "RR : %u\n", r.refreshRate);
    text += line;
  }
  if (!r.direct3D) return AppendReport(text);
  // The further lines go into the same open file, directly after the text, before the lock is
  // released.
  return AppendReport(text, [&](std::FILE* f) { WriteDxDiagReport(f, formatTable); });
}

int WriteDxDiagReport(std::FILE*, int) { return 0; }

double MeasureCpuClock() {
  // Counted from the program's load over at least 20 ms: good to a small
  // fraction of a percent, and the start-up has mostly spent that already.
  // A headless start takes the kernel's figure.
  return platform::GetCpuClockHz(platform::IsHeadless() ? 0 : kCpuClockMeasureMs);
}

void GetCpuName(CPUINFO& info) {
  std::memset(&info, 0, sizeof(info));
  std::string vendor, brand;
  platform::GetCpuIdTexts(vendor, brand);
  // One byte less than the field is copied, so that the zero left by memset always ends a text
  // that had to be cut.
  std::strncpy(info.szVendor, vendor.c_str(), sizeof(info.szVendor) - 1);
  std::strncpy(info.szBrand, brand.c_str(), sizeof(info.szBrand) - 1);
  info.dClock = MeasureCpuClock();
}

// The result is an int, so more than 2147483647 free bytes are given as that number. A negative
// answer becomes 0 and cannot be told from a full disk.
int GetDiskFreeBytes(const char* folder) {
  long long bytes = platform::FreeDiskBytes(folder ? folder : "");
  if (bytes < 0) return 0;
  return static_cast<int>(std::min<long long>(bytes, 2147483647LL));
}

// The system answers as version 6.1, the oldest on which every feature the
// game asks for is there.
void GetWindowsVersion(std::string* text, int* major, int* minor) {
  if (major) *major = 6;
  if (minor) *minor = 1;
  // With no text wanted the system is not queried at all, which keeps IsWindowsVersionAtLeast
  // cheap.
  if (!text) return;
  platform::OsInfo os = platform::GetOsInfo();
  int build = 0;
  if (!os.name.empty()) {
    int a = 0, b = 0, c = 0;
    // Skips the first word and takes the third number as the build: "Linux 6.8.12" gives 12. A
    // name with fewer numbers leaves it 0.
    std::sscanf(os.name.c_str(), "%*s %d.%d.%d", &a, &b, &c);
    build = c;
  }
  FormatString(*text, "%s %s PID %d Build %d", os.name.c_str(), os.version.c_str(), 2, build);
}

bool IsWindowsVersionAtLeast(int major, int minor) {
  int ma = 0, mi = 0;
  GetWindowsVersion(nullptr, &ma, &mi);
  // The minor number counts only when the major ones are equal: against 6.1, 5.9 and 6.0 give true
  // and 6.2 gives false.
  return ma > major || (ma == major && mi >= minor);
}

int GetDDIVersion() {
  if (IsWindowsVersionAtLeast(6, 0)) return 9;
  return 99999;  // no diagnostics provider to ask
}
