#pragma once
#include <cstdint>
#include <functional>
#include <string>

// What the shell asks of the parts of the program built above it: the
// fonts, the player's options and progress, the stage start of the title,
// the play scene and the dialogs of the front end. Each part fills its entry
// when it joins the program; an empty entry takes the behaviour noted
// beside it, so the shell runs (and is tested) on its own.

// The options the start-up reads from the player's option data.
struct StartOptions {
  int32_t nPaletteLevel = 0;  // 0-23
  int32_t bMusic = 1;
  int32_t nSoundVolume = 10;  // 0-10
};

class cBootData;

struct ShellHooks {
  // The start-up dialog over the renderer choice and the do-not-ask tick;
  // it saves "user_data\Boot.dat" on Start. 1 Start, 0 Cancel. Empty: the
  // shell's own dialog (start_dialog.h).
  std::function<int(cBootData& boot)> startDialog;
  // Loads "user_data\Option.dat" (a missing file leaves the defaults) and
  // gives the values the start-up needs. Empty: the defaults above.
  std::function<void(StartOptions&)> loadOptions;
  // The project settings (g_SystemData) have just been loaded: the parts
  // above take the rules they choose. Empty: nothing.
  std::function<void()> settingsLoaded;
  // Gives g_SaveData a fresh play progress. Empty: nothing.
  std::function<void()> freshProgress;
  // Starts a stage file (the title's free play); 1 when the stage is loaded.
  // Empty: the stage file is loaded into g_Stage with its hero.
  std::function<int(const std::string& path, int fromStartUp)> startStageFile;
  // Stage music: stores the number in the play progress and gives the loop
  // flag. Empty: loop.
  std::function<int(int number)> stageBgm;
  // Asks the play scene's nested wait loop to end (the window's close).
  // Empty: nothing.
  std::function<void()> quitPlayLoop;
  // The front end's dialogs, run on the window thread while the game side
  // waits: the name entry, and the file dialogs (0 open stage, 1 open
  // replay, 2 save replay; the chosen path in and out). 1 on OK. Empty: the
  // dialog is cancelled.
  std::function<int()> nameEntryDialog;
  std::function<int(int mode, std::string& path)> fileDialog;
  // Replay files (the front end's): load into the replay of the current
  // stage, propose a free name, save the current (0) or previous (1)
  // attempt. Empty: refused.
  std::function<int(const std::string& path)> loadReplay;
  std::function<int(std::string& name)> makeReplayName;
  std::function<int(int previous, const std::string& path)> saveReplay;
  // The world hash at the end of a frame (--world-hash). Empty: 0.
  std::function<uint64_t()> worldHash;
  // What the world's check of the hashes it keeps running found at the end
  // of a frame (--world-hash): "" when each equals the hash made anew from
  // what it sums. Empty: "".
  std::function<std::string()> worldHashFault;
  // What play shows of the hero and the fight at the end of a frame
  // (--play-facts), one line of "name=value" words; "" outside play.
  // Empty: "".
  std::function<std::string()> playFacts;
};

extern ShellHooks g_ShellHooks;
