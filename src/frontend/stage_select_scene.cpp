/*
 * Lets the player pick a challenge stage and shows the records beside the list. Init restores the
 * row and scroll position kept in g_SceneManager. Select moves the cursor, and a direction press
 * loads the new stage's key and ranking before the redraw. Rows count from 0 through the whole
 * list, while stage files and labels count from 1. StartStage loads the chosen file and leaves for
 * the play scene through the fade-out; cancel leaves for the title the same way.
 */
#include "frontend/stage_select_scene.h"

#include <algorithm>

#include "app/paths.h"
#include "app/slots.h"
#include "foundation/cursor.h"
#include "foundation/input.h"
#include "foundation/text.h"
#include "app/format.h"
#include "app/menu_scene_parts.h"
#include "app/menu_window.h"
#include "frontend/record_view.h"
#include "playerdata/ranking.h"
#include "playerdata/save_data.h"
#include "records/stage/stage_load.h"
#include "records/system_data.h"

MenuPos g_StageRankingPos = {292, 108};

namespace {

constexpr int kSelectSlots[] = {BMP_ACCESSORY, BMP_WINDOW};
constexpr int kListX = 32, kListY = 160, kRowStep = 32, kMaxRows = 10;

int PlayMode() { return g_SceneManager.m_nPlayMode; }

bool ChallengeRankingOn() { return RankingSwitchOf(PLAYMODE_CHALLENGE) != 0; }

}  // namespace

void ChallengeStageFileName(std::string& out, int n) {
  // For n = 3 the name after the folder is "03-1." and the stage extension.
  FormatString(out, "%s%02d-1.%s", g_PathTable[PATH_CHALLENGE_STAGE].c_str(), n, g_FileKinds[FILEKIND_STAGE].c_str());
}

// With 25 stages, top 0 gives 10 rows and top 20 gives 5. A top past the end gives 0 rows, not a
// negative number.
void CountStageRows(int top, int* count, int* rows) {
  *count = g_SystemData.m_bAllStagesOpen ? g_SystemData.m_nStageCount : g_SaveData.m_nReached;
  *rows = std::clamp(*count - top, 0, kMaxRows);
}

// ---- cStageSelectScene ---------------------------------------------------------

cStageSelectScene::cStageSelectScene() { m_Phases = {&cScene::CallFadeIn, &PhaseSelect, &cScene::CallFadeOut}; }

cStageSelectScene::~cStageSelectScene() {
  for (int slot : kSelectSlots) DDReleaseSurface(&g_BitmapSurfaces[slot]);
  ReleaseSceneSurfaces();
}

void cStageSelectScene::Init() {
  RequestScreenBgm(2);
  if (!DDLoadSurfaceTable(g_BitmapSurfaces, kSelectSlots, 2)) PostCloseToMain();
  g_MenuCursor.Reset();
  // Restored after Reset, which would otherwise discard it. SelectStage then needs this row, and
  // DrawScreen needs the ranking that SelectStage loads.
  g_MenuCursor.m_pCurrent->nRow = g_SceneManager.m_nSelCursor;
  m_nTop = g_SceneManager.m_nSelTop;
  SelectStage(g_MenuCursor.m_pCurrent->nRow + 1);
  ReleaseSceneSurfaces();
  if (!DDAddSurface(g_SceneSurfaces, g_SceneFiles, 640, 480, FALSE, 0, 0, nullptr))
    PostCloseToMain();
  else
    DrawScreen();
  m_nStep = 0;
}

void cStageSelectScene::CountRows() { CountStageRows(m_nTop, &m_nCount, &m_nRows); }

void cStageSelectScene::SelectStage(int n) {
  std::string name;
  ChallengeStageFileName(name, n);
  // Must come before LoadRanking, which is given the stage name and key held in g_SaveData.
  g_SaveData.SetStageFile(name.c_str(), 0, 0, 0);
  if (g_SceneManager.m_bRanking)
    LoadRanking(g_Ranking, PlayMode(), g_SaveData.m_strStageName.c_str(), g_SaveData.m_StageKey[0],
                g_SaveData.m_StageKey[1], g_SaveData.m_StageKey[2]);
}

int cStageSelectScene::StartStage() {
  const int index = g_MenuCursor.m_pCurrent->nRow;
  std::string name;
  ChallengeStageFileName(name, index + 1);
  // An empty list or a stage that does not load returns 0 before the save data or the next scene
  // is set here. m_nCount is current because Select counts the rows first.
  if (m_nCount <= 0 || !LoadStageFile(name.c_str(), 1, &g_StageSnapshot, &g_HeroDef, StageRoad::kInPlay)) return 0;
  cSaveData& save = g_SaveData;
  save.SetStageFile(g_Stage.m_strPath.c_str(), 0, 0, 0);
  save.m_nPart = 1;
  save.m_nStage = index + 1;
  SetStartLives(save, PLAYMODE_CHALLENGE, 0);
  save.m_bPartSet = 1;
  // Kept so that Init can reopen the list at the same place.
  g_SceneManager.m_nSelCursor = index;
  g_SceneManager.m_nSelTop = m_nTop;
  g_SceneManager.m_nNextScene = SCENEID_PLAY;
  g_SceneManager.m_nPrevScene = SCENEID_STAGESELECT;
  // Phase 2 is the fade-out; the scene number changes only when that has finished.
  m_nPhase = 2;
  return 1;
}

void cStageSelectScene::Select() {
  cInputState& in = g_Input[0];
  // MoveList needs the row counts of the current top, and the number of reached stages may differ
  // from the last count.
  CountRows();
  g_MenuCursor.MoveList(in.m_wDir, 1, &m_nTop, kListY, kRowStep, kListX, m_nRows, m_nCount, 1);
  PlayCursorSE(in.m_wDir, 3, 0);
  // Runs on a direction press even when the cursor could not move.
  if (in.m_wDir & (DIR_LEFT | DIR_RIGHT | DIR_UP | DIR_DOWN)) {
    SelectStage(g_MenuCursor.m_pCurrent->nRow + 1);
    DrawScreen();
  }
  if (in.m_wButton & BTN_DECIDE) {
    if (StartStage()) {
      RequestSE(kSoundDecide);
      return;
    }
    // After a refusal the method goes on to present the screen, so the list stays in use.
    RequestSE(kSoundRefuse);
    std::string name;
    ChallengeStageFileName(name, g_MenuCursor.m_pCurrent->nRow + 1);
    ReportStageNotTaken(name);
  } else if (in.m_wButton & BTN_CANCEL) {
    RequestSE(kSoundCancel);
    g_SceneManager.m_nNextScene = SCENEID_TITLE;
    g_SceneManager.m_nPrevScene = SCENEID_STAGESELECT;
    m_nPhase = 2;
    return;
  } else if (RecordViewButtons(PLAYMODE_CHALLENGE, m_HeldButtons)) {
    DrawScreen();
  }
  Present();
  const CursorPos& p = *g_MenuCursor.m_pCurrent;
  DrawAccessory(p.nX, p.nY, 32, 32, 0, 0);
}

void cStageSelectScene::DrawScreen() {
  if (g_SceneSurfaces.empty()) return;
  DDSURFACEDATA* screen = &g_SceneSurfaces[0];
  Font& large = g_Fonts[2];
  Font& medium = g_Fonts[1];
  large.DrawPanel(screen, 1, 1, 638, 478);
  const cVector<cCmd>& titleCmds = g_SystemData.m_TitleMenu;
  if (titleCmds.size() > TITLECMD_CHALLENGE) {
    const std::string& title = titleCmds[TITLECMD_CHALLENGE].m_Label;
    large.Draw(screen, 320 - 16 * CountChars(title.c_str()), 32, title.c_str());
  }
  const cSaveData& save = g_SaveData;
  if (g_SystemData.m_bSelectShowsTotal && save.m_nTotalScore > 0) {
    const std::string& label = TermText(4);
    // Width of label and digits in 16-pixel cells, halved below to centre the line. Five
    // characters and the score 1200 give 144, so the text starts at 320 - 72 = 248.
    const int w = 16 * (CountChars(label.c_str()) + CountDigits(save.m_nTotalScore));
    medium.DrawF(screen, 320 - w / 2, 88, "%s%d", label.c_str(), save.m_nTotalScore);
  }
  const bool best = g_SystemData.m_bSelectShowsHighScore != 0;
  if (save.m_nRecordView == 0 && best) large.DrawF(screen, 32, 128, "         %s", TermText(3).c_str());
  // Counted again because MoveList may have changed m_nTop since Select counted.
  CountRows();
  const std::string& stage = TermText(0);
  // The label's length sets the columns. With five characters from x 64, the label ends at 224 and
  // two digits reach 288, where the mark is drawn; the score follows at 352.
  const int g = CountChars(stage.c_str());
  for (int i = 0; i < m_nRows; ++i) {
    const int f = m_nTop + i;
    const int y = kListY + kRowStep * i;
    large.DrawF(screen, 64, y, "%s%d", stage.c_str(), f + 1);
    // A stage without a record shows its label and number only.
    if (f < 0 || static_cast<size_t>(f) >= save.m_StageRecords.size()) continue;
    const cIntPair& record = save.m_StageRecords[f];
    if (record.m_nFirst) DrawAccessory(32 * (g + 4), y, 32, 32, 96, 0, screen);
    if (best) large.DrawF(screen, 32 * g + 192, y, "%d", record.m_nSecond);
  }
  // Drawn last, so that the panel lies over the list.
  if (ChallengeRankingOn() && save.m_nRecordView)
    DrawRankingPanel(screen, g_StageRankingPos.x, g_StageRankingPos.y, g_Ranking.Panel(save.m_nRankingKind), -1);
}

void cStageSelectScene::Present() {
  PresentSceneScreen([](void* scene) { static_cast<cStageSelectScene*>(scene)->DrawScreen(); }, this);
}

void cStageSelectScene::FadeIn() {
  // As in the option scene, 8-bit colour needs the screen drawn again for each fade step.
  if (g_nBpp == 8) DrawScreen();
  Present();
  if (StepMenuFadeIn()) m_nPhase = 1;
}

void cStageSelectScene::FadeOut() {
  if (!StepMenuFadeOut()) return;
  DDFill(&g_BackBuffer, 16);
  // The cursor is shared by the menus, so it is cleared for the next scene. A started stage's row
  // is already in m_nSelCursor.
  g_MenuCursor.Reset();
  g_SceneManager.m_nPrevScene = SCENEID_STAGESELECT;
  g_SceneManager.m_nCurScene = g_SceneManager.m_nNextScene;
}
