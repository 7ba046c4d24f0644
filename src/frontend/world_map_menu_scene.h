#pragma once
#include <cstdint>

#include "app/scene.h"
#include "frontend/title_scene.h"

// The world-map menu of the story, opened by cancel on the world map: the
// project's pause commands (0 save, 1 auto save, 2 back to the map, 3 to
// the title); saving into a story slot, the auto-save switch, the way back
// to the map and, after a confirmation, to the title. It shows the total
// score.

extern MenuPos g_PauseMenuPos;
extern MenuPos g_SaveListPos;

constexpr int kPauseCmdMax = 4;

// The list indices of the enabled pause commands (only the four the menu
// knows), in list order, into ids; their number. With none enabled, one
// row of id 0.
int BuildPauseCmdIds(const cVector<cCmd>& cmds, int32_t* ids);

class cWorldMapMenuScene : public cScene {
 public:
  cWorldMapMenuScene();
  ~cWorldMapMenuScene() override;

  void Init() override;
  void FadeIn() override;
  void FadeOut() override;

  // Saves the progress into slot index: 1 when written, and the slot is
  // then the progress's slot for later auto saves; 0 when the write failed
  // (the progress keeps its slot and the slot list its summary).
  int SaveInto(int index);
  // The auto-save choice: on writes the slot at once (the file records auto
  // save on); 0 when that write failed, and auto save stays as it was.
  int SetAutoSave(int bOn);

  int32_t m_nCmdCount = 1;
  int32_t m_CmdIds[kPauseCmdMax] = {};
  int32_t m_nSlotTop = 0;
  int32_t m_nSlotRows = 0;

 private:
  static void PhaseSelectCommand(cScene* s) { static_cast<cWorldMapMenuScene*>(s)->SelectCommand(); }
  static void PhaseSaveToSlot(cScene* s) { static_cast<cWorldMapMenuScene*>(s)->SaveToSlot(); }
  static void PhaseAutoSave(cScene* s) { static_cast<cWorldMapMenuScene*>(s)->AutoSave(); }
  static void PhaseBackToMap(cScene* s) { static_cast<cWorldMapMenuScene*>(s)->BackToMap(); }
  static void PhaseToTitle(cScene* s) { static_cast<cWorldMapMenuScene*>(s)->ToTitle(); }

  void SelectCommand();
  void SaveToSlot();
  void AutoSave();
  void BackToMap();
  void ToTitle();
  // Back to the command menu from a sub-menu.
  void BackToCommands();
  void DrawScreen();
  void DrawMenu();
  void DrawTotalScore();
};
