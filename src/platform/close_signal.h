#pragma once
// The signals that ask the program to end: SIGTERM (the session closing, a
// kill), SIGINT (Ctrl+C in the terminal) and SIGHUP (the terminal going
// away). The first one is only noted: the window thread sees it and closes
// the program in order, as its close box would after the quit question was
// answered yes, so the player's files are written whole. A second one ends
// the process at once (the signal's own default action).
namespace platform {

// Installs the handlers and forgets earlier signals (a program run starts
// with none): the program's first step, so that no moment of a start is
// left to the signals' default action. SDL is told to leave these signals
// alone.
void InstallCloseSignals();
// True once a close signal has arrived in this run.
bool CloseSignalled();
// The signal that arrived first; 0 when none.
int CloseSignalNumber();
// A box or dialog went unanswered because a close signal came while it was
// open; SignalLeftUnanswered tells whether one did in this run, and
// UnansweredBySignal how many did.
void NoteUnansweredBySignal();
bool SignalLeftUnanswered();
int UnansweredBySignal();
// The signal that arrived first (0 when none); true only the first time it
// is asked after the signal came: the window thread acts on it once.
bool TakeCloseSignal(int* signal = nullptr);
// The value another start of this program queues with the SIGTERM that asks
// the running one to close (TerminateProcessById), and the id of the
// process that sent the first signal when it came so (0 otherwise).
constexpr int kCloseAskedByAnotherStart = 0x53544152;
int CloseAskedByProcess();

}  // namespace platform
