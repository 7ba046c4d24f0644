#pragma once

// The game folder: finding it and entering it, and where the player's
// files go (the folder questions of the command line: app.h).

struct PlayerOptions;
// Steps of the start; each returns kGoOn (start_end.h) or the exit status.
// Started with no game folder and not inside one, as from a desktop menu:
// a stage file named alone names its game; otherwise the person chooses
// the game. Nothing is written in the folder started in.
int FindTheGame(PlayerOptions& options);
// The game folder is the current folder from here on: every path of the
// game is relative to it. The files of the options stay where the command
// line named them. A file of no game is not played as a stage of the
// folder the player happens to be in.
int EnterTheGameFolder(PlayerOptions& options);
// A game folder that cannot be written is played as it is; the player's
// files go to a folder of the game's own under the data home. A stage file
// named on the command line must be there (as named, or as the last of its
// numbered files, which is what the start plays).
int PlaceThePlayersFiles(const PlayerOptions& options);

// Logs where the player's files were moved from when this start moved them
// out of the place an earlier player kept them (once the report log is
// open); nothing when they were not moved.
void LogMovedDataHome();
