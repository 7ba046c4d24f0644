#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "graphics/dd.h"

// Small pieces the story and challenge menu scenes share: the project's
// term texts, the per-mode ranking switch, the screen music, the close of
// the main window, the pictures of the Accessory sheet, the single presses
// of the view buttons, and the ranking table and results panel the menus
// and the play scene draw.

// Menu buttons of player 1 (the button word).
enum : int { BTN_DECIDE = 1, BTN_CANCEL = 2, BTN_VIEW = 4, BTN_KIND = 8 };

// Term text n of the project ("" when the project has fewer).
const std::string& TermText(int n);
// The ranking switch of a play mode (0 for a mode the project lacks).
int RankingSwitchOf(int mode);
// The music of front-end screen n (0 title, 1 world map, 2 stage select,
// 3 option) with its keep flag.
void RequestScreenBgm(int screen);
// Asks the main window to close (a scene that cannot get its pictures).
void PostCloseToMain();
// A w x h cell of the Accessory sheet at (sx, sy), drawn with its
// transparent colour at (x, y) of dst (the back buffer when null).
void DrawAccessory(int x, int y, int w, int h, int sx, int sy, DDSURFACEDATA* dst = nullptr);
// The view buttons (3 and 4) act once a press: the bits of mask that are
// down now and were up on the frame before. held keeps the bits between
// frames.
int PressedOnce(int buttons, int mask, int32_t& held);
// The scene's screen surface (g_SceneSurfaces element 0) over the back
// buffer, drawn again by redraw first when it was lost; then the colour
// animation.
void PresentSceneScreen(void (*redraw)(void*), void* scene);

// The kinds of result a stage ranks: score, time left, clear time (kind 2,
// shown as minutes:seconds.hundredths), HP left and SP left.
inline constexpr int kResultKinds = 5;
inline constexpr int kClearTimeKind = 2;

// A ranking table as the panel shows it: the kind (-1: nothing to show),
// each entry (place = index + 1; an unused one is left blank) and whether
// the current play mode ranks more than one kind (the hint that the kinds
// can be switched).
struct RankingPanel {
  struct Entry {
    bool used = false;
    std::string name;
    int32_t value = 0;
  };
  int kind = -1;
  std::vector<Entry> entries;
  bool kindsSwitchable = false;
};
// The table on surface at (x, y), 272 x 352: the panel, the title with the
// kind's name, place, name and value of every entry that holds a result
// (clear times as minutes:seconds.hundredths, other values right-aligned
// on the best one's digits), the hint when the kinds can be switched, and
// the marker on cursorRow unless it is -1. Nothing for kind -1.
void DrawRankingPanel(DDSURFACEDATA* surface, int x, int y, const RankingPanel& panel, int cursorRow);

// The lines of the stage-clear results panel: the value of each kind,
// whether its line shows, and the widths the panel is laid out by.
struct ResultsLayout {
  int32_t values[kResultKinds] = {};
  bool shown[kResultKinds] = {};
  int lines = 0;
  int labelChars = 1;  // widest label shown, at least 1
  int digits = 0;      // widest value shown, at least 8 with the clear time
};
// The panel at (x, y): each shown line's label and value, and beside the
// panel one marker, stacked downward, for every place in positions (one
// per kind) other than -1. Nothing when no line shows.
void DrawResults(DDSURFACEDATA* surface, int x, int y, const ResultsLayout& layout, const int* positions);
