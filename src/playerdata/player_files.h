#pragma once
#include "app/paths.h"  // IWYU pragma: export

// Gives the shell the player data's parts of the start-up: reading the
// option file into g_OptionData (a missing or unreadable file leaves the
// defaults) with the values the start-up applies, and a fresh play progress
// for the project's stages.
void InstallPlayerDataHooks();
