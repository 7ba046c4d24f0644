#include "app/start_end.h"

#include <cstdio>
#include <string>

#include "app/app.h"
#include "foundation/log.h"
#include "platform/close_signal.h"
#include "platform/dialog.h"
#include "platform/display_lost.h"
#include "platform/encoding.h"
#include "platform/program.h"

namespace {

// Why this start failed (UTF-8), and whether the person stopped it.
std::string g_startFailure;
bool g_bStartCancelled = false;
// The dialogs that could not be shown before this start began.
int g_unshownBeforeStart = 0;

}  // namespace

void SetStartFailure(const std::string& utf8Line) { g_startFailure = utf8Line; }
std::string InterruptedBy(int signal) { return "interrupted by signal " + std::to_string(signal); }

std::string WhyNobodyAnswered() {
  if (platform::SignalLeftUnanswered()) return InterruptedBy(platform::CloseSignalNumber());
  // A box whose display went away was seen by nobody after.
  if (platform::DisplayLost()) return platform::DisplayLostReason();
  if (platform::UnshownDialogs() == g_unshownBeforeStart) return "";
  return "the box \"" + platform::Cp932ToUtf8Lossy(platform::LastUnshownDialog()) +
         "\" could not be shown (no window could be opened for it)";
}
void SetStartCancelled() { g_bStartCancelled = true; }

void CountDialogsUnshownBeforeStart() { g_unshownBeforeStart = platform::UnshownDialogs(); }

void ClearStartFailure() {
  g_startFailure.clear();
  g_bStartCancelled = false;
}

// A signal that closed a box of the start is no choice of the person's:
// the start ends as failed, naming the signal, unless it had failed already
// (its box was open), which keeps its own line.
int EndFailedStart(const std::string& reportPath) {
  const std::string unanswered = WhyNobodyAnswered();
  if (g_bStartCancelled && unanswered.empty()) return 0;
  // A file the start stopped on names the file and its cause; that says
  // more than the step that failed.
  std::string line = StopFailure();
  // What failed once the display had gone away failed for want of it.
  if (line.empty() && platform::DisplayLost()) line = "the game not started: " + platform::DisplayLostReason();
  if (line.empty()) line = g_startFailure;
  if (line.empty() && platform::CloseSignalled())
    line = "the game not started: " + InterruptedBy(platform::CloseSignalNumber());
  if (line.empty() && !unanswered.empty()) line = "the game not started: " + unanswered;
  if (line.empty()) line = "the game could not start";
  // The report log, when the start made one, says that a signal or the
  // display's going away ended it.
  if (platform::TakeDisplayLost()) Log("%s: the start ends", platform::DisplayLostReason().c_str());
  if (platform::CloseSignalled()) Log("the game not started: %s", InterruptedBy(platform::CloseSignalNumber()).c_str());
  if (reportPath.empty())
    std::fprintf(stderr, "%s: %s\n", platform::kProgramName, line.c_str());
  else
    std::fprintf(stderr, "%s: %s (report log: %s)\n", platform::kProgramName, line.c_str(), reportPath.c_str());
  return 1;
}

int EndRun(int exitCode, const std::string& reportPath) {
  // The run closed in order because its display went away: that is the
  // one thing to tell, whatever failed for want of the display.
  if (platform::DisplayLost()) {
    std::fprintf(stderr, "%s: the game closed: %s (report log: %s)\n", platform::kProgramName,
                 platform::DisplayLostReason().c_str(), reportPath.c_str());
    return 1;
  }
  const std::string stop = StopFailure();
  if (stop.empty()) return exitCode;
  std::fprintf(stderr, "%s: %s (report log: %s)\n", platform::kProgramName, stop.c_str(), reportPath.c_str());
  return exitCode != 0 ? exitCode : 1;
}
