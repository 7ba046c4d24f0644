#pragma once
#include <cstdint>

#include "platform/messages.h"

// The program's own requests to its main window, numbered from WM_USER and
// sent with SendMessage: the window's procedure serves them on the window
// thread (app/main_window.cpp), and the game side (the scenes, the scene
// manager) asks through the window handle of foundation/globals.h.
constexpr uint32_t UM_NAMEENTRY = platform::WM_USER + 1;
constexpr uint32_t UM_OPENSTAGE = platform::WM_USER + 2;
constexpr uint32_t UM_LOADREPLAY = platform::WM_USER + 3;
constexpr uint32_t UM_SAVEREPLAY = platform::WM_USER + 4;
// UM_SE (WM_USER + 5) comes with the sound requests of foundation/cursor.h.
constexpr uint32_t UM_BGM = platform::WM_USER + 6;
// The music system switched on (wParam 1, with the title songs) or off
// (wParam 0), as the player's music option asks; the answer is 1 when it
// changed. The music belongs to the window thread, which also stops it on
// close, so the option scene asks here instead of switching it itself.
constexpr uint32_t UM_MUSICSWITCH = platform::WM_USER + 7;
constexpr uint32_t UM_D3DRESTORE = platform::WM_USER + 100;
