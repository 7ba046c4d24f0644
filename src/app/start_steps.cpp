#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "app/game_folder.h"
#include "app/options.h"
#include "app/run_lists.h"
#include "app/start_end.h"
#include "foundation/timer.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/close_signal.h"
#include "platform/display_lost.h"
#include "platform/first_frame.h"
#include "platform/key_entry.h"
#include "platform/program.h"

// The start's steps in their order, from the command line to the game
// played; each step ends the start with its exit status or lets it go on.

namespace {

// A start that cannot show its window to anybody ends before it writes
// anything or asks anything: its boxes would wait where nobody sees them.
int CheckSomebodySees(const PlayerOptions& options) {
  if (options.headless) platform::SetHeadless(true);
  // A display that went away while the library opened it is told as a
  // loss at any later step is, as the step ends (PlayerMain).
  if (std::string why; !platform::IsHeadless() && !platform::CanShowWindows(&why) && !platform::DisplayLost()) {
    auto named = [](const char* variable) {
      const char* value = std::getenv(variable);
      return std::string(variable) + (value && *value ? "=" + std::string(value) : " unset");
    };
    std::fprintf(stderr, "%s: no display could be opened (%s, %s: %s); --headless runs the player without one\n",
                 platform::kProgramName, named("DISPLAY").c_str(), named("WAYLAND_DISPLAY").c_str(), why.c_str());
    return 1;
  }
  return kGoOn;
}

// The answers a test gives the boxes and dialogs of the run.
int TakeAnswers(const PlayerOptions& options) {
  std::string error;
  if (!options.answersFile.empty() && !LoadAnswers(options.answersFile, error)) {
    std::fprintf(stderr, "%s: %s\n", platform::kProgramName, error.c_str());
    return 2;
  }
  return kGoOn;
}

// The keys of this run, read before anything is asked: a key script that
// cannot be read ends the start before a dialog is shown.
int TakeTheRunsKeys(const PlayerOptions& options) {
  // Every start counts its input frames from 0 and holds no key: a script
  // line is meant for that frame of this run, whatever ran before it in the
  // process.
  platform::ResetKeyScript();
  std::string error;
  if (!options.inputFile.empty() && !platform::LoadKeyScriptFile(options.inputFile, &error)) {
    std::fprintf(stderr, "%s: %s\n", platform::kProgramName, error.c_str());
    return 2;
  }
  return kGoOn;
}

// The clock and the frame gates of this run.
int PrepareTheRunsInput(const PlayerOptions& options) {
  if (options.fixedClock)
    platform::SetFixedClock(0);
  else
    platform::UseRealClock();
  // The frame gates start with this run's clock.
  ResetTimers();
  return kGoOn;
}

// The game played within the run's limits; a world hash that is not the
// world's fails the run.
int PlayTheGame(const PlayerOptions& options) {
  ClearWorldHashFault();
  g_RunLimits.frames = options.frames;
  g_RunLimits.shotsDir = options.shotsDir;
  g_RunLimits.shotEvery = options.shotEvery;
  // Work that can wait (the sound font, music decoded far ahead) leaves the
  // processor to the start until its first frame is shown.
  platform::HoldWorkUntilFirstFrame();
  int code = WinMain(options.stageFile.c_str(), options.testPlay ? StartMode::kTestPlay : StartMode::kPlay);
  platform::EndFirstFrameHold();
  // The limits are this run's: a game loop run later in the process (a
  // test's) plays without them.
  g_RunLimits = RunLimits();
  CloseRunLists();
  if (!WorldHashFault().empty()) {
    std::fprintf(stderr, "%s: the world hash is not the world's: %s\n", platform::kProgramName,
                 WorldHashFault().c_str());
    if (code == 0) code = 1;
  }
  return code;
}

}  // namespace

int PlayerMain(int argc, const char* const* argv) {
  // The first step: a signal at any later moment of the start is noted,
  // closes the start's boxes and dialogs and ends the start in order.
  platform::InstallCloseSignals();
  CountDialogsUnshownBeforeStart();
  PlayerOptions options;
  int end = kGoOn;
  auto then = [&end](const auto& step) {
    if (end == kGoOn) end = step();
    // A signal that came during a step ends the start before the next.
    if (end == kGoOn && platform::CloseSignalled()) {
      CloseRunLists();
      std::fprintf(stderr, "%s: the game not started: %s\n", platform::kProgramName,
                   InterruptedBy(platform::CloseSignalNumber()).c_str());
      end = 1;
    }
    // So does the display going away.
    if (end == kGoOn && platform::DisplayLost()) {
      CloseRunLists();
      std::fprintf(stderr, "%s: the game not started: %s\n", platform::kProgramName,
                   platform::DisplayLostReason().c_str());
      end = 1;
    }
  };
  then([&] { return ReadCommandLine(argc, argv, options); });
  then([&] { return CheckSomebodySees(options); });
  then([&] { return TakeAnswers(options); });
  then([&] { return TakeTheRunsKeys(options); });
  then([&] { return OpenRunOutputs(options); });
  then([&] { return FindTheGame(options); });
  then([&] { return EnterTheGameFolder(options); });
  then([&] { return PlaceThePlayersFiles(options); });
  then([&] { return PrepareTheRunsInput(options); });
  if (end != kGoOn) {
    CloseRunLists();
    return end;
  }
  return PlayTheGame(options);
}
