#pragma once
#include <string>
#include <vector>

#include "graphics/dd.h"
#include "records/cmd.h"

// The small windows of the menus: a panel listing the enabled entries of a
// command list, a panel of consecutive term texts of the project, and the x
// that centres either on a column. They draw with the medium font; sizes
// are in 16-pixel character cells.

// The largest character count of the enabled labels (0 when none is
// enabled).
int CmdWindowChars(const std::vector<cCmd>& cmds);
// The panel (16 (w + 1) x 16 n) at (x, y) and each enabled label at
// (x + 16, y + 16 row). Nothing when no label has a character.
void DrawCmdWindow(DDSURFACEDATA* surface, int x, int y, const std::vector<cCmd>& cmds);
// centreX - 16 (w + 1) / 2, or centreX when w is 0.
int GetCmdWindowX(int centreX, const std::vector<cCmd>& cmds);

// The text of a term-text window: lines first .. first + count - 1, each
// ended by "\n" and, with the cursor column, led by a space. cells receives
// the box width in character cells (the widest line, one more with the
// cursor column).
std::string FormatTextWindow(int first, int count, int bCursorColumn, int* cells);
// centreX - 16 c / 2, c the cells of FormatTextWindow.
int GetTextWindowX(int centreX, int first, int count, int bCursorColumn);
// The window at (x, y) on the back buffer (whatever surface is given), box
// 16 c x 16 count; nothing when count is 0.
void DrawTextWindow(DDSURFACEDATA* surface, int x, int y, int first, int count, int bCursorColumn);

// Releases the menu scenes' own surfaces and empties their lists, so that a
// scene's first surface is again element 0.
void ReleaseSceneSurfaces();

// One step of the menu scenes' fade from or to black at the scene
// manager's fade speed; true on the step that ends it.
bool StepMenuFadeIn();
bool StepMenuFadeOut();
