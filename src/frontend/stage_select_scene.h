#pragma once
#include <cstdint>
#include <string>

#include "app/scene.h"
#include "frontend/title_scene.h"

// The stage select of the challenge mode: the numbered challenge stages
// with their clear marks and best scores, the total score, optionally the
// ranking of the stage under the cursor; decide starts the stage, cancel
// returns to the title. The cursor index is the 0-based stage index; the
// scene manager keeps it and the scroll between visits.

extern MenuPos g_StageRankingPos;

// The file of challenge stage n (1-based): "data\stg4\c" + n in two digits
// + "-1." + the stage file kind.
void ChallengeStageFileName(std::string& out, int n);
// The stages listed (all the project's stages with its all-stages switch,
// else those reached) and the rows shown from top (at most 10, never more
// than are left below the top, never below 0).
void CountStageRows(int top, int* count, int* rows);

class cStageSelectScene : public cScene {
 public:
  cStageSelectScene();
  ~cStageSelectScene() override;

  void Init() override;
  void FadeIn() override;
  void FadeOut() override;

  // The progress names stage n (1-based) and, with rankings on, its ranking
  // is loaded.
  void SelectStage(int n);
  // Starts the stage at the cursor: 1 with the progress set for it (stage
  // file, stage number, part 1, the challenge lives) and the play scene
  // chosen; 0 when its file cannot be loaded (the progress is unchanged).
  int StartStage();
  void CountRows();
  // The list screen into the screen surface.
  void DrawScreen();

  int32_t m_nTop = 0;
  int32_t m_nCount = 0;
  int32_t m_nRows = 0;
  int32_t m_HeldButtons = 0;  // the view buttons down on the frame before

 private:
  static void PhaseSelect(cScene* s) { static_cast<cStageSelectScene*>(s)->Select(); }

  void Select();
  void Present();
};
