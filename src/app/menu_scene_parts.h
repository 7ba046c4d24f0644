#pragma once
#include <cstdint>
#include <string>

#include "graphics/dd.h"

// Small pieces the story and challenge menu scenes share: the project's
// term texts, the per-mode ranking switch, the screen music, the close of
// the main window, the pictures of the Accessory sheet and the single
// presses of the view buttons.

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
