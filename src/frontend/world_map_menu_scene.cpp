/*
 * Runs the story's pause menu as phases indexed by m_nPhase: 0 fade in, 1 command menu, 2 save, 3
 * auto save, 4 back to the map, 5 to the title, 6 fade out. SelectCommand turns a command id into
 * its phase by adding 2, pushes a cursor level and sets m_nStep to 0; BackToCommands undoes this.
 * The confirmations share TwoLineChoice, which handles one frame and reports whether a row was
 * decided. Writes go through SaveInto and SetAutoSave, which restore the old progress field when
 * the write fails.
 */
#include "frontend/world_map_menu_scene.h"

#include <algorithm>
#include <string>

#include "app/slots.h"
#include "foundation/cursor.h"
#include "foundation/input.h"
#include "foundation/text.h"
#include "app/format.h"
#include "app/menu_scene_parts.h"
#include "app/menu_window.h"
#include "playerdata/save_data.h"
#include "frontend/slot_list.h"
#include "records/system_data.h"

MenuPos g_PauseMenuPos = {264, 192};
MenuPos g_SaveListPos = {152, 160};

namespace {

// Init passes the length 2 by hand, so it has to follow a change of this table.
constexpr int kMenuSlots[] = {BMP_WINDOW, BMP_ACCESSORY};
constexpr int kTotalScoreY = 260;
// Term texts of the confirmations: save (12-13), auto save on/off (14-15),
// the missing slot (16), back to the title (17-18).
constexpr int kSaveText = 12, kAutoSaveText = 14, kNoSlotText = 16, kTitleText = 17;
constexpr int kSaveConfirmY = 400, kChoiceY = 224, kNoSlotY = 232;
// Both are negative so that they cannot be taken for a row; callers test for a decided row with
// choice >= 0.
constexpr int kChoosing = -1, kCancelled = -2;

void DrawCursorAt(const CursorPos& p, int sx) { DrawAccessory(p.nX, p.nY, 16, 16, sx, 0); }

}  // namespace

// The ids double as phase offsets, which is why entries from the fifth on are not looked at: they
// would have no phase. Commands 0 and 3 enabled give {0, 3}.
int BuildPauseCmdIds(const cVector<cCmd>& cmds, int32_t* ids) {
  int count = 0;
  for (int i = 0; i < kPauseCmdMax && static_cast<size_t>(i) < cmds.size(); ++i)
    if (cmds[i].m_bEnabled) ids[count++] = i;
  if (count == 0) ids[count++] = 0;
  return count;
}

cWorldMapMenuScene::cWorldMapMenuScene() {
  // Phases 2 to 5 must stay in the order of the command ids 0 to 3, because SelectCommand computes
  // the phase from the id.
  m_Phases = {&cScene::CallFadeIn, &PhaseSelectCommand, &PhaseSaveToSlot,    &PhaseAutoSave,
              &PhaseBackToMap,     &PhaseToTitle,       &cScene::CallFadeOut};
}

cWorldMapMenuScene::~cWorldMapMenuScene() {
  for (int slot : kMenuSlots) DDReleaseSurface(&g_BitmapSurfaces[slot]);
  ReleaseSceneSurfaces();
}

void cWorldMapMenuScene::Init() {
  // The world map's music goes on.
  RequestScreenBgm(1);
  if (!DDLoadSurfaceTable(g_BitmapSurfaces, kMenuSlots, 2)) PostCloseToMain();
  m_nCmdCount = BuildPauseCmdIds(g_SystemData.m_WorldMapMenu, m_CmdIds);
  g_MenuCursor.Reset();
}

int cWorldMapMenuScene::SaveInto(int index) {
  // The file records the slot it is in.
  const int32_t before = g_SaveData.m_nSlot;
  g_SaveData.m_nSlot = index;
  if (g_SaveData.SaveSlot(index)) return 1;
  g_SaveData.m_nSlot = before;
  return 0;
}

// Switching off writes nothing, so the slot file keeps its old flag until the next save. Switching
// on needs a slot to write to; AutoSave therefore does not offer the choice while m_nSlot is -1.
int cWorldMapMenuScene::SetAutoSave(int bOn) {
  if (!bOn) {
    g_SaveData.m_bAutoSave = 0;
    return 1;
  }
  // The flag first, so that the slot written says auto save is on.
  const int32_t before = g_SaveData.m_bAutoSave;
  g_SaveData.m_bAutoSave = 1;
  if (g_SaveData.SaveSlot(g_SaveData.m_nSlot)) return 1;
  g_SaveData.m_bAutoSave = before;
  return 0;
}

// ---- drawing -------------------------------------------------------------------

void cWorldMapMenuScene::DrawScreen() {
  DDFillRect(&g_BackBuffer, 0, 0, 640, 480, 16);
  DrawMenu();
  DrawTotalScore();
  AnimatePalette();
}

void cWorldMapMenuScene::DrawMenu() {
  const cVector<cCmd>& cmds = g_SystemData.m_WorldMapMenu;
  int chars = 0;
  // The width follows the labels shown, not the disabled ones. The size check covers an empty
  // command list, whose single row of id 0 has no entry.
  for (int row = 0; row < m_nCmdCount; ++row)
    if (static_cast<size_t>(m_CmdIds[row]) < cmds.size())
      chars = std::max(chars, CountChars(cmds[m_CmdIds[row]].m_Label.c_str()));
  const int x = g_PauseMenuPos.x, y = g_PauseMenuPos.y;
  // The one cell beyond the widest label is the cursor's column, and so the labels start 16 pixels
  // in. Six characters and 4 rows give a frame of 112 x 64.
  DDBltFrame(&g_BackBuffer, x, y, 16 * (chars + 1), 16 * m_nCmdCount, &g_BitmapSurfaces[BMP_WINDOW], 1, 240);
  for (int row = 0; row < m_nCmdCount; ++row)
    if (static_cast<size_t>(m_CmdIds[row]) < cmds.size())
      g_Fonts[1].Draw(&g_BackBuffer, x + 16, y + 16 * row, cmds[m_CmdIds[row]].m_Label.c_str());
}

void cWorldMapMenuScene::DrawTotalScore() {
  const int total = g_SaveData.m_nTotalScore;
  // A total of 0 is not shown, even with the project's switch on.
  if (!g_SystemData.m_bMapMenuShowsTotal || total <= 0) return;
  const std::string& label = TermText(4);
  // Label and number are centred on x 320 as one text: 4 characters and the total 12345 make 9
  // cells, so w is 144 and x is 248.
  const int w = 16 * (CountChars(label.c_str()) + CountDigits(total));
  const int x = 320 - w / 2;
  g_Fonts[1].DrawPanel(&g_BackBuffer, x, kTotalScoreY, w, 16);
  g_Fonts[1].DrawF(&g_BackBuffer, x, kTotalScoreY, "%s%d", label.c_str(), total);
}

// ---- phases --------------------------------------------------------------------

void cWorldMapMenuScene::FadeIn() {
  DrawScreen();
  // The cursor is drawn at the first row by hand, since MoveGrid, which places it, first runs in
  // phase 1.
  DrawAccessory(g_PauseMenuPos.x, g_PauseMenuPos.y, 16, 16, 64, 0);
  if (StepMenuFadeIn()) m_nPhase = 1;
}

void cWorldMapMenuScene::FadeOut() {
  if (!StepMenuFadeOut()) return;
  DDFill(&g_BackBuffer, 16);
  // The world map reads this: coming from the menu, it does not start the stage of an impassable
  // node by itself.
  g_SceneManager.m_nPrevScene = SCENEID_WORLDMAPMENU;
  g_SceneManager.m_nCurScene = g_SceneManager.m_nNextScene;
  // Init runs again when the menu is opened next time.
  m_nPhase = -1;
}

void cWorldMapMenuScene::SelectCommand() {
  cInputState& in = g_Input[0];
  g_MenuCursor.MoveGrid(in.m_wDir, g_PauseMenuPos.x, g_PauseMenuPos.y, 0, 16, 1, m_nCmdCount);
  PlayCursorSE(in.m_wDir, 2, 0);
  if (in.m_wButton & BTN_DECIDE) {
    RequestSE(kSoundDecide);
    const int row = std::clamp<int>(g_MenuCursor.m_pCurrent->nRow, 0, m_nCmdCount - 1);
    // Id 3, to the title, gives phase 5. The clamp keeps the row inside the filled part of
    // m_CmdIds.
    m_nPhase = m_CmdIds[row] + 2;
    m_nStep = 0;
    g_MenuCursor.Push(0);
    return;
  }
  if (in.m_wButton & BTN_CANCEL) {
    RequestSE(kSoundCancel);
    // Cancel goes the same way as the command back to the map.
    m_nPhase = 4;
    m_nStep = 0;
    return;
  }
  DrawScreen();
  DrawCursorAt(*g_MenuCursor.m_pCurrent, 64);
}

// Pops the one level pushed by SelectCommand. A caller with a further level open, such as the save
// confirmation, has to pop that one first.
void cWorldMapMenuScene::BackToCommands() {
  g_MenuCursor.Pop(1);
  m_nStep = 0;
  m_nPhase = 1;
}

// One frame of a choice between term texts first and first + 1 in a window
// centred on 320 at y; over the slot list from top (rows of it, with its
// cursor) when rows is above 0. The row decided, kCancelled, or kChoosing
// while neither button is pressed (the frame is then drawn).
static int TwoLineChoice(int first, int y, int top, int rows) {
  cInputState& in = g_Input[0];
  const int x = GetTextWindowX(320, first, 2, 1);
  g_MenuCursor.MoveGrid(in.m_wDir, x, y, 0, 16, 1, 2);
  PlayCursorSE(in.m_wDir, 2, 0);
  // No sound here, unlike on cancel: the sound of a decision depends on what the caller makes of
  // it, for example a refused save.
  if (in.m_wButton & BTN_DECIDE) return g_MenuCursor.m_pCurrent->nRow == 0 ? 0 : 1;
  if (in.m_wButton & BTN_CANCEL) {
    RequestSE(kSoundCancel);
    return kCancelled;
  }
  DDFillRect(&g_BackBuffer, 0, 0, 640, 480, 16);
  if (rows > 0) {
    DrawSaveSlots(&g_BackBuffer, g_SaveListPos.x, g_SaveListPos.y, g_SaveSlots, top, rows);
    // The list's cursor is the level below the confirmation's; it is drawn with another image to
    // show that it is not the active one.
    if (g_MenuCursor.m_pPrevious) DrawCursorAt(*g_MenuCursor.m_pPrevious, 80);
  }
  DrawTextWindow(&g_BackBuffer, x, y, first, 2, 1);
  DrawCursorAt(*g_MenuCursor.m_pCurrent, 64);
  return kChoosing;
}

void cWorldMapMenuScene::SaveToSlot() {
  cInputState& in = g_Input[0];
  const int count = static_cast<int>(g_SaveSlots.size());
  // Step 0 sets the list up, step 1 moves in it, step 2 asks for confirmation.
  if (m_nStep == 0) {
    // The list opens with the progress's slot at the top (the first slot
    // when it has none).
    ScanSaveSlots(g_SaveSlots);
    // The slot -1 of a progress without one becomes 0. The inner max keeps the upper bound from
    // falling below the lower when there are no slots.
    const int index = std::clamp<int>(g_SaveData.m_nSlot, 0, std::max(count - 1, 0));
    *g_MenuCursor.m_pCurrent = CursorPos{0, index, 0, 0};
    m_nSlotRows = std::min(10, count);
    // The top stops where the last page is full: with 30 slots and index 25 it is 20, and the
    // cursor stands on the sixth line shown.
    m_nSlotTop = std::clamp(index, 0, std::max(count - m_nSlotRows, 0));
    m_nStep = 1;
  }
  if (m_nStep == 1) {
    g_MenuCursor.MoveList(in.m_wDir, 1, &m_nSlotTop, g_SaveListPos.y, 16, g_SaveListPos.x, m_nSlotRows, count, 1);
    PlayCursorSE(in.m_wDir, 3, 0);
    if (in.m_wButton & BTN_DECIDE) {
      RequestSE(kSoundDecide);
      g_MenuCursor.Push(0);
      // The question opens on the row that does not save, so pressing decide twice overwrites
      // nothing.
      g_MenuCursor.m_pCurrent->nRow = 1;
      m_nStep = 2;
      return;
    }
    if (in.m_wButton & BTN_CANCEL) {
      RequestSE(kSoundCancel);
      BackToCommands();
      return;
    }
    DDFillRect(&g_BackBuffer, 0, 0, 640, 480, 16);
    DrawSaveSlots(&g_BackBuffer, g_SaveListPos.x, g_SaveListPos.y, g_SaveSlots, m_nSlotTop, m_nSlotRows);
    DrawCursorAt(*g_MenuCursor.m_pCurrent, 64);
    return;
  }
  const int choice = TwoLineChoice(kSaveText, kSaveConfirmY, m_nSlotTop, m_nSlotRows);
  if (choice == kChoosing) return;
  if (choice == 0) {
    // A slot that could not be written is refused; the list keeps showing
    // what the slot holds.
    RequestSE(SaveInto(g_MenuCursor.m_pPrevious ? g_MenuCursor.m_pPrevious->nRow : 0) ? kSoundSaved : kSoundRefuse);
  } else if (choice == 1) {
    // A cancel gets no sound here, as TwoLineChoice has already played it.
    RequestSE(kSoundDecide);
  }
  // This must follow SaveInto, whose slot number is read from the list's cursor in m_pPrevious.
  // Whatever the answer was, the list is shown again.
  g_MenuCursor.Pop(1);
  m_nStep = 1;
}

void cWorldMapMenuScene::AutoSave() {
  cInputState& in = g_Input[0];
  if (m_nStep == 0) {
    *g_MenuCursor.m_pCurrent = CursorPos{0, g_SaveData.m_bAutoSave ? 0 : 1, 0, 0};
    // The cursor opens on the present setting, row 0 for on. A progress without a slot goes to the
    // message in step 2 instead.
    m_nStep = g_SaveData.m_nSlot == -1 ? 2 : 1;
  }
  if (m_nStep == 2) {
    // No slot to save into yet: only the message.
    const int x = GetTextWindowX(320, kNoSlotText, 1, 0);
    if (in.m_wButton & (BTN_DECIDE | BTN_CANCEL)) {
      RequestSE(in.m_wButton & BTN_DECIDE ? kSoundDecide : kSoundCancel);
      BackToCommands();
      return;
    }
    DDFillRect(&g_BackBuffer, 0, 0, 640, 480, 16);
    DrawTextWindow(&g_BackBuffer, x, kNoSlotY, kNoSlotText, 1, 0);
    return;
  }
  const int choice = TwoLineChoice(kAutoSaveText, kChoiceY, 0, 0);
  if (choice == kChoosing) return;
  // Row 0 asks for on, row 1 for off; a refusal can come from a failed write when switching on.
  // Either way the command menu follows.
  if (choice >= 0) RequestSE(SetAutoSave(choice == 0) ? kSoundDecide : kSoundRefuse);
  BackToCommands();
}

void cWorldMapMenuScene::BackToMap() {
  m_nStep = 0;
  g_SceneManager.m_nNextScene = SCENEID_WORLDMAP;
  m_nPhase = 6;
}

void cWorldMapMenuScene::ToTitle() {
  if (m_nStep == 0) {
    *g_MenuCursor.m_pCurrent = CursorPos{0, 1, 0, 0};
    m_nStep = 1;
  }
  // The question opens on row 1, which stays in the menu. Leaving by row 0 saves nothing here.
  const int choice = TwoLineChoice(kTitleText, kChoiceY, 0, 0);
  if (choice == kChoosing) return;
  if (choice >= 0) RequestSE(kSoundDecide);
  if (choice == 0) {
    g_SceneManager.m_nNextScene = SCENEID_TITLE;
    m_nPhase = 6;
    return;
  }
  BackToCommands();
}
