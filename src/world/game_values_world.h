#pragma once
#include "world/game_values.h"

// The numbers of the stage being played, as status conditions, status
// operations and code statements see them: the common variables of the play
// progress, the stage variables and system values of the play world
// (g_lpPlayWorld), and the statuses of the charas. The play scene points
// g_lpGameValues at WorldGameValues() while a stage runs and back at null
// when it ends.
cGameValues* WorldGameValues();
