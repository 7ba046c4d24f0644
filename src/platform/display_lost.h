#pragma once
#include <string>

// The display going away under the program: its X server ended (a desktop
// that logs out, a remote display that dropped) or the library lost its
// display by itself (a Wayland compositor that ended). Xlib would end the
// process from the window thread at once, while the game, sound and loader
// threads still run; instead the loss is noted, the desktop's windows are
// taken as gone from then on (nothing more is asked of the display, a box
// opened now is not shown), and the window thread closes the program in
// order, as it does for a close signal, ending with status 1.
namespace platform {

// Notes that the display named (as the program reached it, ":0") went
// away; the first note is kept. Safe on any thread, within Xlib's handler.
void NoteDisplayLost(const char* displayName);
// True once the display went away in this run.
bool DisplayLost();
// "the display :0 went away"; empty while it is there.
std::string DisplayLostReason();
// True only the first time it is asked after the display went away: the
// window thread acts on it once.
bool TakeDisplayLost();

// Last resorts, for the moment the display goes away in the middle of one
// of the library's calls, which then goes on with what the display never
// answered: a run whose window thread cannot close the program in order
// (stuck waiting for the display) is ended this long after the loss, and
// a fault after the loss ends the run at once; either with the loss's line
// and status 1 (the player's files are written whole by their writers in
// any case, each replacing its file in one step).
constexpr int kDisplayLostGraceMs = 30000;

// Tests: forgets the loss (and stops its grace timer).
void ForgetDisplayLost();

}  // namespace platform
