/*
 * Runs the title screen as a small state machine and holds the helpers that put g_SaveData into
 * its starting state. m_nPhase indexes m_Phases: 0 fades in, 1 runs the command menu, 2 and 3 run
 * the slot list for new game and for continue, 4 fades out. RunCommand and DecideSlot set
 * g_SceneManager.m_nNextScene before they choose phase 4, and FadeOut then hands over to that
 * scene. The menu is drawn into the first scene surface and copied from there to the back buffer.
 */
#include "frontend/title_scene.h"

#include <algorithm>
#include <cstring>

#include "app/app.h"
#include "app/main_window.h"
#include "app/slots.h"
#include "foundation/cursor.h"
#include "foundation/globals.h"
#include "foundation/input.h"
#include "foundation/text.h"
#include "app/menu_window.h"
#include "playerdata/save_data.h"
#include "frontend/slot_list.h"
#include "platform/messages.h"
#include "records/stage/stage_load.h"
#include "records/system_data.h"
#include "records/world_map.h"

MenuPos g_TitleMenuPos = {192, 240};
MenuPos g_SlotListPos = {160, 160};

namespace {

// Init loads and the destructor releases by this table; the count 4 passed in Init has to match
// its length.
constexpr int kTitleSlots[] = {BMP_TITLE, BMP_GAMEMODE, BMP_ACCESSORY, BMP_WINDOW};
constexpr int kBtnDecide = 1;
constexpr int kBtnCancel = 2;

void PostClose() { platform::PostMessageTo(g_hWnd.load(), platform::WM_CLOSE); }

// A mode outside the project's table reads as 0, so a short or empty table needs no check by the
// callers.
int ModeValue(const cVector<int32_t>& values, int mode) {
  return mode >= 0 && mode < static_cast<int>(values.size()) ? values[mode] : 0;
}

int RankingSwitch(int mode) {
  const auto& r = g_SystemData.m_Rankings;
  return mode >= 0 && mode < static_cast<int>(r.size()) ? r[mode].m_bOn : 0;
}

int SurfaceWidth(const DDSURFACEDATA& s) { return s.nWidth; }

}  // namespace

// The count is at least 1 whatever the project enables, which keeps the bounds of the clamp in
// SelectCommand valid. With commands 0, 2 and 5 enabled, ids becomes {0, 2, 5}.
int BuildTitleCmdIds(const std::vector<cCmd>& cmds, int32_t* ids) {
  int count = 0;
  for (size_t i = 0; i < cmds.size() && count < kTitleCmdMax; ++i)
    if (cmds[i].m_bEnabled) ids[count++] = static_cast<int32_t>(i);
  if (count == 0) ids[count++] = 0;
  return count;
}

// With ids {0, 2, 5}, command 2 gives row 1, while the unlisted command 3 gives 3.
int TitleCursorRow(const int32_t* ids, int count, int titleCmd) {
  for (int n = 0; n < count; ++n)
    if (ids[n] == titleCmd) return n;
  return titleCmd;
}

// A widest label of 5 characters and 3 rows give 194 x 98; the 2 extra pixels are the one-pixel
// margin DrawMenu leaves around the frame.
void TitleMenuSize(const std::vector<cCmd>& cmds, int rows, int bPicture, int pictureWidth, int* w, int* h) {
  if (bPicture) {
    *w = pictureWidth + 32;
  } else {
    int chars = 0;
    for (const cCmd& cmd : cmds)
      if (cmd.m_bEnabled) chars = std::max(chars, CountChars(cmd.m_Label.c_str()));
    *w = 32 * chars + 34;
  }
  *h = 32 * rows + 2;
}

// A start value of 3 gives m_nLives 3 and m_nLivesLeft 2, as the life in play is not among those
// left. The unlimited value goes into both fields undiminished, because other code compares with
// kUnlimitedLives exactly.
void SetStartLives(cSaveData& save, int mode, int bForceUnlimited) {
  if (bForceUnlimited || ModeValue(g_SystemData.m_UnlimitedLives, mode)) {
    save.m_nLives = save.m_nLivesLeft = kUnlimitedLives;
  } else {
    save.m_nLives = ModeValue(g_SystemData.m_StartLives, mode);
    save.m_nLivesLeft = save.m_nLives - 1;
  }
}

int StartStageFile(const char* path, int bNumbered) {
  std::string buffer = path ? path : "";
  // At most 259 characters are kept, so the path with its terminating zero fits into 260 bytes.
  if (buffer.size() >= 260) buffer.resize(259);
  // The reset comes before the load, so the progress is already reset when 0 is returned.
  g_SaveData.ResetProgress(g_SystemData.m_nStageCount);
  if (!LoadStageFile(buffer.c_str(), bNumbered, &g_StageSnapshot, &g_HeroDef)) return 0;
  g_SaveData.m_nStage = 1;
  g_SaveData.m_nPart = 1;
  SetStartLives(g_SaveData, PLAYMODE_FREE, g_bStartedFromFile);
  // Made relative after the load: the loader gets the path as it was given, the progress the
  // relative one.
  ToRelativePath(buffer);
  g_SaveData.SetStageFile(buffer.c_str(), 0, 0, 0);
  return 1;
}

// The reset has to come first, since the lines after it fill in fields of the fresh progress.
void StartNewGame() {
  g_SaveData.ResetProgress(g_SystemData.m_nStageCount);
  g_SaveData.m_nMapX = g_WorldMap.m_nStartX;
  g_SaveData.m_nMapY = g_WorldMap.m_nStartY;
  g_SaveData.m_nRound = 0;
  SetStartLives(g_SaveData, PLAYMODE_STORY, 0);
}

// ---- cTitleScene --------------------------------------------------------------

cTitleScene::cTitleScene() {
  // The order fixes the phase numbers that the methods below assign to m_nPhase; a phase put in
  // between shifts the later ones.
  m_Phases = {&cScene::CallFadeIn, &PhaseSelectCommand, &PhaseSelectNewSlot, &PhaseSelectLoadSlot,
              &cScene::CallFadeOut};
}

cTitleScene::~cTitleScene() {
  for (int slot : kTitleSlots) DDReleaseSurface(&g_BitmapSurfaces[slot]);
  ReleaseSceneSurfaces();
}

void cTitleScene::Init() {
  // Entry 0 of both lists belongs to this screen; an empty list counts as 0.
  const int bgm = g_SystemData.m_ScreenBgm.empty() ? 0 : g_SystemData.m_ScreenBgm[0];
  const int keep = g_SystemData.m_ScreenBgmKeep.empty() ? 0 : g_SystemData.m_ScreenBgmKeep[0];
  g_SceneManager.RequestBgm(bgm, static_cast<uint8_t>(keep), 0);
  // The close is only posted, so Init still runs to its end after a failed load.
  if (!DDLoadSurfaceTable(g_BitmapSurfaces, kTitleSlots, 4)) PostClose();
  g_MenuCursor.Reset();
  m_nCmdCount = BuildTitleCmdIds(g_SystemData.m_TitleMenu, m_CmdIds);
  // After a start from a file the cursor opens on the first row instead of the last command.
  // Clearing g_bStartedFromFile ends the forced unlimited lives in StartStageFile.
  if (g_bTitleAfterFileStart) {
    g_MenuCursor.m_pCurrent->nRow = 0;
    g_bTitleAfterFileStart = 0;
    g_bStartedFromFile = 0;
  } else {
    g_MenuCursor.m_pCurrent->nRow = TitleCursorRow(m_CmdIds, m_nCmdCount, g_SceneManager.m_nTitleCmd);
  }
  // The pictures must be loaded by now. DrawMenu puts the strip 32 pixels into the menu, so its
  // middle falls on x 320: a width of 256 gives x 160, and the strip covers 192 to 448.
  if (g_SystemData.m_bCenterTitleMenu) g_TitleMenuPos.x = 288 - SurfaceWidth(g_BitmapSurfaces[BMP_GAMEMODE]) / 2;
  BuildMenuSurface();
  m_nStep = 0;
}

void cTitleScene::BuildMenuSurface() {
  // Releasing first makes the menu surface number 0, the index DrawMenu and DrawScreen use.
  ReleaseSceneSurfaces();
  int w = 0, h = 0;
  TitleMenuSize(g_SystemData.m_TitleMenu, m_nCmdCount, g_SystemData.m_bCenterTitleMenu,
                SurfaceWidth(g_BitmapSurfaces[BMP_GAMEMODE]), &w, &h);
  if (!DDAddSurface(g_SceneSurfaces, g_SceneFiles, w, h, TRUE, 0, 0, nullptr)) {
    PostClose();
    return;
  }
  DrawMenu();
}

void cTitleScene::DrawMenu() {
  if (g_SceneSurfaces.empty()) return;
  DDSURFACEDATA* menu = &g_SceneSurfaces[0];
  const std::vector<cCmd>& cmds = g_SystemData.m_TitleMenu;
  if (g_SystemData.m_bCenterTitleMenu) {
    DDFill(menu, 0);
    DDSURFACEDATA* strip = &g_BitmapSurfaces[BMP_GAMEMODE];
    // The picture has a band of 32 pixels for each command id, not for each row shown: id 5 is
    // taken from y 160 even when it stands in row 2.
    for (int n = 0; n < m_nCmdCount; ++n) DDBlt(menu, 32, 32 * n, strip->nWidth, 32, strip, 0, 32 * m_CmdIds[n], 0);
    return;
  }
  DDBltFrame(menu, 1, 1, menu->nWidth - 2, menu->nHeight - 2, &g_BitmapSurfaces[BMP_WINDOW], 1, 240);
  for (int n = 0; n < m_nCmdCount; ++n) {
    const int id = m_CmdIds[n];
    if (id >= 0 && id < static_cast<int>(cmds.size())) g_Fonts[2].Draw(menu, 32, 32 * n, cmds[id].m_Label.c_str());
  }
}

void cTitleScene::DrawScreen() {
  DDBlt(&g_BackBuffer, 0, 0, 640, 480, &g_BitmapSurfaces[BMP_TITLE], 0, 0, 0);
  if (!g_SceneSurfaces.empty()) {
    DDSURFACEDATA* menu = &g_SceneSurfaces[0];
    // A lost surface has to be drawn anew before it is copied.
    if (menu->bLost) {
      DrawMenu();
      menu->bLost = 0;
    }
    DDBlt(&g_BackBuffer, g_TitleMenuPos.x, g_TitleMenuPos.y, menu->nWidth, menu->nHeight, menu, 0, 0, 1);
  }
  AnimatePalette();
}

void cTitleScene::FadeIn() {
  if (g_nBpp == 8) DrawMenu();
  DrawScreen();
  if (StepMenuFadeIn()) m_nPhase = 1;
}

void cTitleScene::FadeOut() {
  // Called once a frame until the fade is done; the scene changes on that last frame.
  if (!StepMenuFadeOut()) return;
  DDFill(&g_BackBuffer, 16);
  g_MenuCursor.Reset();
  g_SceneManager.m_nCurScene = g_SceneManager.m_nNextScene;
  g_SceneManager.m_nPrevScene = SCENEID_TITLE;
}

void cTitleScene::SelectCommand() {
  cInputState& in = g_Input[0];
  g_MenuCursor.MoveGrid(in.m_wDir, g_TitleMenuPos.x, g_TitleMenuPos.y, 0, 32, 1, m_nCmdCount);
  PlayCursorSE(in.m_wDir, 2, 0);
  if (!(in.m_wButton & kBtnDecide)) {
    DrawScreen();
    const CursorPos& p = *g_MenuCursor.m_pCurrent;
    DDBlt(&g_BackBuffer, p.nX, p.nY, 32, 32, &g_BitmapSurfaces[BMP_ACCESSORY], 0, 0, 1);
    return;
  }
  RequestSE(kSoundDecide);
  // TitleCursorRow may have opened the cursor on a row beyond the menu, so the row is clamped
  // before it indexes m_CmdIds.
  const int row = std::clamp<int>(g_MenuCursor.m_pCurrent->nRow, 0, m_nCmdCount - 1);
  // Remembered so that Init can put the cursor back on this command at the next visit.
  g_SceneManager.m_nTitleCmd = m_CmdIds[row];
  RunCommand(m_CmdIds[row]);
}

void cTitleScene::RunCommand(int id) {
  cSceneManager& sm = g_SceneManager;
  auto setMode = [&](int mode) {
    sm.m_nPlayMode = mode;
    sm.m_bRanking = RankingSwitch(mode);
  };
  switch (id) {
    case TITLECMD_NEWGAME:
    case TITLECMD_CONTINUE:
      setMode(PLAYMODE_STORY);
      // The slot list gets a cursor level of its own; SelectSlot pops it on cancel, which brings
      // back the command row.
      g_MenuCursor.Push(0);
      m_nStep = 0;
      m_nPhase = id == TITLECMD_NEWGAME ? 2 : 3;
      break;
    case TITLECMD_CHALLENGE:
      setMode(PLAYMODE_CHALLENGE);
      // Without challenge progress that can be loaded, the stage select starts from a fresh one.
      if (!g_SaveData.LoadChallenge()) g_SaveData.ResetProgress(g_SystemData.m_nStageCount);
      sm.m_nNextScene = SCENEID_STAGESELECT;
      m_nPhase = 4;
      break;
    case TITLECMD_FREE:
      setMode(PLAYMODE_FREE);
      // When no stage was started the phase stays 1 and the menu simply goes on; the replay
      // command works the same way.
      if (OpenFile()) {
        sm.m_nNextScene = SCENEID_PLAY;
        m_nPhase = 4;
      }
      break;
    case TITLECMD_REPLAY:
      setMode(PLAYMODE_REPLAY);
      if (RequestFromWindow(UM_LOADREPLAY)) {
        sm.m_nNextScene = SCENEID_PLAY;
        m_nPhase = 4;
      }
      break;
    case TITLECMD_OPTION:
      sm.m_nNextScene = SCENEID_OPTION;
      m_nPhase = 4;
      break;
    case TITLECMD_EXIT: PostClose(); break;
    default: break;
  }
}

int cTitleScene::OpenFile() { return RequestFromWindow(UM_OPENSTAGE) ? 1 : 0; }

int cTitleScene::DecideSlot(int index, int bNewGame) {
  if (index < 0 || index >= static_cast<int>(g_SaveSlots.size())) return kSoundRefuse;
  const cSaveSlotInfo& slot = g_SaveSlots[index];
  if (bNewGame) {
    // Refusals come before the progress is touched, and they leave phase and step alone, so the
    // list stays open.
    if (slot.m_bUsed) return kSoundRefuse;
    StartNewGame();
    g_SaveData.m_bAutoSave = 1;
    g_SaveData.m_nSlot = index;
  } else {
    if (!slot.m_bUsed || slot.m_bUnreadable) return kSoundRefuse;
    if (!g_SaveData.LoadSlot(index)) return kSoundRefuse;
  }
  g_SceneManager.m_nNextScene = SCENEID_WORLDMAP;
  m_nPhase = 4;
  return kSoundDecide;
}

void cTitleScene::SelectSlot(int bNewGame) {
  if (m_nStep == 0) {
    // Without slot choice a new game skips the list and leaves on its first frame. Step 0 is
    // otherwise the one-time setup, and step 1 runs in the same frame.
    if (bNewGame && !g_SystemData.m_bChooseSlot) {
      StartNewGame();
      g_SceneManager.m_nNextScene = SCENEID_WORLDMAP;
      m_nPhase = 4;
      return;
    }
    ScanSaveSlots(g_SaveSlots);
    *g_MenuCursor.m_pCurrent = CursorPos{0, 0, 0, 0};
    m_nSlotTop = 0;
    m_nStep = 1;
  }
  cInputState& in = g_Input[0];
  const int count = static_cast<int>(g_SaveSlots.size());
  m_nSlotRows = std::min(10, count);
  g_MenuCursor.MoveList(in.m_wDir, 1, &m_nSlotTop, g_SlotListPos.y, 16, g_SlotListPos.x, m_nSlotRows, count, 0);
  PlayCursorSE(in.m_wDir, 3, 0);
  if (in.m_wButton & kBtnDecide) {
    // DecideSlot makes the change of phase itself; here its result is just the sound to play.
    RequestSE(DecideSlot(g_MenuCursor.m_pCurrent->nRow, bNewGame));
    return;
  }
  if (in.m_wButton & kBtnCancel) {
    RequestSE(kSoundCancel);
    g_MenuCursor.Pop(1);
    m_nPhase = 1;
    m_nStep = 0;
    return;
  }
  DDBlt(&g_BackBuffer, 0, 0, 640, 480, &g_BitmapSurfaces[BMP_TITLE], 0, 0, 0);
  AnimatePalette();
  DrawSaveSlots(&g_BackBuffer, g_SlotListPos.x, g_SlotListPos.y, g_SaveSlots, m_nSlotTop, m_nSlotRows);
  const CursorPos& p = *g_MenuCursor.m_pCurrent;
  DDBlt(&g_BackBuffer, p.nX, p.nY, 16, 16, &g_BitmapSurfaces[BMP_ACCESSORY], 64, 0, 1);
}
