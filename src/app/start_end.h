#pragma once
#include <string>

// How a start ends: the line a start that failed leaves on standard error
// and the exit status of a start or a run. The failure's line itself is set
// by the step that fails (SetStartFailure, app.h).

// What a step of the start returns when the start goes on; any other value
// is the exit status the start ends with.
constexpr int kGoOn = -1;

// The dialogs that could not be shown before this start began are not
// this start's: only one that fails later leaves a box of it unanswered.
void CountDialogsUnshownBeforeStart();
// This start has not failed yet and was not cancelled (a start that runs
// again in the process begins with neither).
void ClearStartFailure();
// The end of a start that did not come to run: the failure's line on
// standard error and a non-zero status; a start the person cancelled ends
// with 0. reportPath: the report log named in the line ("": none).
int EndFailedStart(const std::string& reportPath);
// The end of a run that started: a run stopped on a file it could not go
// on without ends with that file's line and a non-zero status; a run whose
// display went away (closed in order all the same) with a line that names
// the display and status 1.
int EndRun(int exitCode, const std::string& reportPath);
