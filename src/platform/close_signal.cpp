#include "platform/close_signal.h"

#include <SDL.h>
#include <signal.h>

#include <atomic>

namespace platform {
namespace {

// Touched by the handler: lock-free atomics only.
std::atomic<int> g_signal{0};
std::atomic<bool> g_taken{false};
std::atomic<int> g_unanswered{0};
std::atomic<int> g_askedBy{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnCloseSignal(int sig, siginfo_t* info, void*) {
  // Who asked is noted before the signal itself, which the window thread
  // watches for.
  if (g_signal.load() == 0 && info && info->si_code == SI_QUEUE &&
      info->si_value.sival_int == kCloseAskedByAnotherStart)
    g_askedBy = static_cast<int>(info->si_pid);
  int none = 0;
  if (g_signal.compare_exchange_strong(none, sig)) return;
  // A second signal: the person means it; the default action ends us.
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void InstallCloseSignals() {
  // SDL would turn these signals into a quit event of its own.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  g_signal = 0;
  g_taken = false;
  g_unanswered = 0;
  g_askedBy = 0;
  struct sigaction sa {};
  sa.sa_sigaction = OnCloseSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART | SA_SIGINFO;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &sa, nullptr);
}

bool CloseSignalled() { return g_signal.load() != 0; }

int CloseSignalNumber() { return g_signal.load(); }

void NoteUnansweredBySignal() { ++g_unanswered; }

bool SignalLeftUnanswered() { return g_unanswered.load() != 0; }

int UnansweredBySignal() { return g_unanswered.load(); }

int CloseAskedByProcess() { return g_askedBy.load(); }

bool TakeCloseSignal(int* signal) {
  const int sig = g_signal.load();
  if (signal) *signal = sig;
  if (sig == 0) return false;
  return !g_taken.exchange(true);
}

}  // namespace platform
