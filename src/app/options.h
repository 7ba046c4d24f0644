#pragma once

// The command line and its usage text (the options themselves: app.h).

// A count written on the command line or in an answers file: digits only,
// 0 to 1000000000. False for anything else.
bool ReadCount(const char* text, int& out);

struct PlayerOptions;
// The start's first step: the command line read; --help and --version
// answered. A game folder named on the command line must be one; nothing
// is written before this is known. kGoOn (start_end.h) or the exit status.
int ReadCommandLine(int argc, const char* const* argv, PlayerOptions& options);
