#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "app/scene.h"
#include "records/cmd.h"

class cSaveData;

// The title: the project's title picture and its menu of title commands,
// the story slot lists of new game and continue, and the starts of a stage
// file and of a new story.

struct MenuPos {
  int32_t x;
  int32_t y;
};
// Top-left corners of the title menu and of the slot list.
extern MenuPos g_TitleMenuPos;
extern MenuPos g_SlotListPos;

constexpr int kTitleCmdMax = 7;

// The list indices of the enabled title commands, in list order, into ids;
// their number. With none enabled, one row of id 0.
int BuildTitleCmdIds(const std::vector<cCmd>& cmds, int32_t* ids);
// The row the cursor opens on: the row whose id is titleCmd, else titleCmd
// itself (the cursor's grid wraps a row beyond the menu to row 0).
int TitleCursorRow(const int32_t* ids, int count, int titleCmd);
// Size of the menu surface: with the picture menu the GameMode picture's
// width + 32, else 32 x the widest enabled label + 34; 32 x rows + 2 high.
void TitleMenuSize(const std::vector<cCmd>& cmds, int rows, int bPicture, int pictureWidth, int* w, int* h);
// The lives at the start of a play of mode: both 999999 when unlimited is
// forced or the mode's unlimited flag is set; else the mode's lives and one
// less left.
void SetStartLives(cSaveData& save, int mode, int bForceUnlimited);

// Starts a stage file outside the world map and the stage select: a fresh
// progress, the stage loaded (with bNumbered its highest numbered variant),
// stage and part 1, the free-play lives (unlimited when the stage was named
// at start-up), and the stage's names from its path relative to the
// current folder. 1 when the stage is loaded; 0 when loading failed.
int StartStageFile(const char* path, int bNumbered);
// A new story: fresh progress, the hero on the world map's start cell, the
// story lives.
void StartNewGame();

class cTitleScene : public cScene {
 public:
  cTitleScene();
  ~cTitleScene() override;

  void Init() override;
  void FadeIn() override;
  void FadeOut() override;

  // The choice of slot index on a slot list (bNewGame: the new-game list,
  // else continue). Sets the progress and the next scene on success; the
  // system sound to play: decide when taken, refuse (a used slot for a new game,
  // a free or unreadable one to continue, a slot that fails to load).
  int DecideSlot(int index, int bNewGame);

  int32_t m_nCmdCount = 1;
  int32_t m_CmdIds[kTitleCmdMax] = {};
  int32_t m_nSlotTop = 0;
  int32_t m_nSlotRows = 0;

 private:
  static void PhaseSelectCommand(cScene* s) { static_cast<cTitleScene*>(s)->SelectCommand(); }
  static void PhaseSelectNewSlot(cScene* s) { static_cast<cTitleScene*>(s)->SelectSlot(1); }
  static void PhaseSelectLoadSlot(cScene* s) { static_cast<cTitleScene*>(s)->SelectSlot(0); }

  void SelectCommand();
  void SelectSlot(int bNewGame);
  void RunCommand(int id);
  void BuildMenuSurface();
  void DrawMenu();
  void DrawScreen();
  // Asks the window thread for a stage file and waits; 1 when one was
  // chosen and started.
  int OpenFile();
};
