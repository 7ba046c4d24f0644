#pragma once
#include <functional>
#include <string>

#include "platform/msgbox.h"  // IWYU pragma: export

// Message boxes of the game. While the renderer runs full screen it shows
// them itself (it registers a full-screen box with SetFullScreenBox);
// otherwise they are the platform's boxes. Error boxes have the caption
// "エラー".

// fn returns true and sets result when it showed the box.
using FullScreenBox =
    std::function<bool(const std::string& text, const std::string& caption, unsigned type, int& result)>;
void SetFullScreenBox(FullScreenBox fn);

int MesBox(const std::string& text, const std::string& caption, unsigned type);
int ErrBox(const std::string& text);
int ErrBoxF(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Shown only while the debug log is on.
int DebugBoxF(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "メモリが不足しています！", then the main window is asked to close.
void OutOfMemory();

// The text as LogAndDebug writes it, then in an error box; 0 and no box
// when the report log could not be written.
int LogError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The reason a file could not be used, as a line under a box's text:
// "\n(<cause>)"; "" without a cause.
std::string CauseLine(const std::string& cause);
// A file of the player's (a save, the options, a ranking...) that could not
// be written: the report log and an error box say so and where the file
// lies; the old file, written whole or not at all, stays as it was.
void ReportUnsavedFile(const std::string& gamePath);
