#include "platform/display_lost.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/program.h"

namespace platform {
namespace {

// Written once by the first note (on whatever thread Xlib reports it) and
// read by any: lock-free atomics and a name that is complete before the
// flag says so. Nothing here is destroyed at the process's exit, so the
// grace timer never meets a destroyed object.
std::atomic<int> g_state{0};  // 0 there, 1 being noted, 2 lost
std::atomic<bool> g_taken{false};
std::atomic<unsigned> g_generation{0};
char g_name[128];
// The fault handlers before the loss's (a sanitizer's), for a test that
// forgets the loss.
struct sigaction g_before[2];
constexpr int kFaults[2] = {SIGSEGV, SIGBUS};

// Ends the process at once with the loss's line (async-signal-safe: the
// line is put together by hand and written with one write).
[[noreturn]] void EndNow(const char* after) {
  char line[320];
  size_t n = 0;
  for (const char* part : {kProgramName, ": the display ", static_cast<const char*>(g_name), " went away", after, "\n"})
    for (; *part && n < sizeof line; ++part) line[n++] = *part;
  if (::write(STDERR_FILENO, line, n) < 0) ::_exit(1);
  ::_exit(1);
}

void EndAfterGrace(unsigned generation) {
  std::this_thread::sleep_for(std::chrono::milliseconds(kDisplayLostGraceMs));
  if (g_generation.load() != generation || g_state.load() != 2) return;
  EndNow("; the game could not close in order");
}

// The library read what a display that went away never answered: the
// process ends as the loss ends it, not as a crash.
void OnFaultWithoutTheDisplay(int sig) {
  if (g_state.load() == 2) EndNow("; the game ended at once");
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

void NoteDisplayLost(const char* displayName) {
  int there = 0;
  if (!g_state.compare_exchange_strong(there, 1)) return;
  std::snprintf(g_name, sizeof g_name, "%s", displayName && *displayName ? displayName : "(unnamed)");
  g_state.store(2);
  struct sigaction sa {};
  sa.sa_handler = OnFaultWithoutTheDisplay;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESETHAND;
  for (int i = 0; i < 2; ++i) sigaction(kFaults[i], &sa, &g_before[i]);
  std::thread(EndAfterGrace, g_generation.load()).detach();
}

bool DisplayLost() { return g_state.load() == 2; }

std::string DisplayLostReason() {
  if (!DisplayLost()) return "";
  return std::string("the display ") + g_name + " went away";
}

bool TakeDisplayLost() { return DisplayLost() && !g_taken.exchange(true); }

void ForgetDisplayLost() {
  ++g_generation;
  g_taken = false;
  if (g_state.exchange(0) == 2)
    for (int i = 0; i < 2; ++i) sigaction(kFaults[i], &g_before[i], nullptr);
}

}  // namespace platform
