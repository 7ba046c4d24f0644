/*
 * Shows the option menu and edits its values in place. Init lists the enabled entries and draws
 * them; Select then runs as phase 1, where m_nStep 0 puts the cursor on the first row, 1 moves it
 * and 2 edits a value. BeginEdit points m_pValue straight into g_OptionData, so EditValue changes
 * the live options and cancel has to put the old value back. FadeOut switches the music, saves the
 * options and hands over to the next scene.
 */
#include "frontend/option_scene.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/main_window.h"
#include "app/slots.h"
#include "foundation/cursor.h"
#include "foundation/globals.h"
#include "foundation/input.h"
#include "foundation/sound.h"
#include "foundation/text.h"
#include "app/menu_scene_parts.h"
#include "app/menu_window.h"
#include "app/format.h"
#include "playerdata/option_data.h"
#include "platform/messages.h"
#include "records/system_data.h"

std::function<void(int)> g_SetSeAttenuation = [](int attenuation) {
  for (size_t i = 0; i < g_SoundTable.size(); ++i) {
    DSSOUNDDATA& entry = g_SoundTable[static_cast<int>(i)];
    // An entry with a count of 0 is still treated as having one copy.
    for (int copy = 0; copy < std::max(entry.nCount, 1); ++copy) DSSetVolume(entry, copy, attenuation, 0);
  }
};

namespace {

constexpr int kOptionSlots[] = {BMP_ACCESSORY, BMP_WINDOW};
constexpr int kBtnDecide = 1;
constexpr int kBtnCancel = 2;

// Posting returns at once, so the scene runs on until the window handles the message and must cope
// with surfaces that failed to load.
void PostClose() { platform::PostMessageTo(g_hWnd.load(), platform::WM_CLOSE); }

}  // namespace

// With a range of 0 to 10, up from 10 gives 0 and down from 0 gives 10. With both bits set, 10
// wraps to 0 and back to 10.
int StepOptionValue(int value, int dirBits, int min, int max) {
  if (dirBits & DIR_UP) {
    ++value;
    if (value > max) value = min;
  }
  if (dirBits & DIR_DOWN) {
    --value;
    if (value < min) value = max;
  }
  return value;
}

bool OptionRange(int id, int* min, int* max) {
  // Indexed by option id, so the order must follow OPTIONID.
  static const int kMax[] = {cOptionData::kMaxPaletteLevel, 1, cOptionData::kMaxSeVolume, cOptionData::kMaxRankingMode};
  if (id < 0 || id > OPTION_RANKINGMODE) return false;
  *min = 0;
  *max = kMax[id];
  return true;
}

void ApplySeVolume(int volume) {
  // The clamp keeps the index inside the table: a volume of 12 takes the step of the maximum, a
  // negative one the step of 0.
  g_SetSeAttenuation(g_SoundVolumeSteps[std::clamp(volume, 0, cOptionData::kMaxSeVolume)]);
}

// ---- cOptionScene -------------------------------------------------------------

cOptionScene::cOptionScene() { m_Phases = {&cScene::CallFadeIn, &PhaseSelect, &cScene::CallFadeOut}; }

cOptionScene::~cOptionScene() {
  for (int slot : kOptionSlots) DDReleaseSurface(&g_BitmapSurfaces[slot]);
  ReleaseSceneSurfaces();
}

void cOptionScene::Init() {
  // Index 3 is this screen's entry in both lists; a shorter list falls back to 0.
  const int bgm = g_SystemData.m_ScreenBgm.size() > 3 ? g_SystemData.m_ScreenBgm[3] : 0;
  const int keep = g_SystemData.m_ScreenBgmKeep.size() > 3 ? g_SystemData.m_ScreenBgmKeep[3] : 0;
  g_SceneManager.RequestBgm(bgm, static_cast<uint8_t>(keep), 3);
  if (!DDLoadSurfaceTable(g_BitmapSurfaces, kOptionSlots, 2)) PostClose();
  g_MenuCursor.Reset();
  m_nCmdCount = 0;
  const cVector<cCmd>& cmds = g_SystemData.m_OptionMenu;
  // Rows hold command indexes, so disabled entries leave no gap: with 0, 2 and 5 enabled, row 1
  // means id 2. The limit is the size of m_CmdIds.
  for (size_t i = 0; i < cmds.size() && m_nCmdCount < kOptionCmdMax; ++i)
    if (cmds[static_cast<int>(i)].m_bEnabled) m_CmdIds[m_nCmdCount++] = static_cast<int32_t>(i);
  // One row must exist, because Select clamps the cursor row to m_nCmdCount - 1, which would be -1
  // for an empty list.
  if (m_nCmdCount == 0) m_CmdIds[m_nCmdCount++] = 0;
  ReleaseSceneSurfaces();
  if (!DDAddSurface(g_SceneSurfaces, g_SceneFiles, 640, 480, FALSE, 0, 0, nullptr))
    PostClose();
  else
    DrawScreen();
  m_nStep = 0;
}

void cOptionScene::DrawScreen() {
  if (g_SceneSurfaces.empty()) return;
  DDSURFACEDATA* screen = &g_SceneSurfaces[0];
  g_Fonts[2].DrawPanel(screen, 1, 1, 638, 478);
  const cVector<cCmd>& titleCmds = g_SystemData.m_TitleMenu;
  if (titleCmds.size() > TITLECMD_OPTION) {
    const std::string& title = titleCmds[TITLECMD_OPTION].m_Label;
    // Centres the title: each character moves the start left by 16 pixels, half of its 32-pixel
    // cell. Six characters start at 320 - 96 = 224.
    g_Fonts[2].Draw(screen, 320 - 16 * CountChars(title.c_str()), 32, title.c_str());
  }
  const cVector<cCmd>& cmds = g_SystemData.m_OptionMenu;
  Font& font = g_Fonts[1];
  for (int i = 0; i < m_nCmdCount; ++i) {
    const int id = m_CmdIds[i];
    // The first row and the row height must match those given to MoveGrid in Select, or the cursor
    // would stand beside the wrong entry.
    const int y = 96 + 16 * i;
    if (id < static_cast<int>(cmds.size())) font.Draw(screen, 64, y, cmds[id].m_Label.c_str());
    std::string value;
    switch (id) {
      case OPTION_PALETTE: FormatNumber(value, g_OptionData.m_nPaletteLevel, 0, 0, 0); break;
      case OPTION_BGM: value = g_OptionData.m_bBgm ? "ON" : "OFF"; break;
      case OPTION_VOLUME: FormatNumber(value, g_OptionData.m_nSeVolume, 0, 0, 0); break;
      case OPTION_RANKINGMODE: {
        const auto& names = g_SystemData.m_RankingModeNames;
        const int mode = g_OptionData.m_nRankingMode;
        // A mode without a name leaves the value blank.
        if (mode >= 0 && mode < static_cast<int>(names.size())) value = names[mode];
        break;
      }
      case OPTION_NAME: {
        // The letter image may not hold the letters of a name.
        const int letters = font.m_bLetters;
        if (g_SystemData.m_bLetterImage) font.m_bLetters = 0;
        font.Draw(screen, 208, y, g_OptionData.m_strFixedName.c_str());
        font.m_bLetters = letters;
        // The name is already drawn, and the font is shared, so its flag is restored first. The
        // common draw below would use that restored flag.
        continue;
      }
      default: break;
    }
    font.Draw(screen, 208, y, value.c_str());
  }
}

void cOptionScene::Present() {
  PresentSceneScreen([](void* scene) { static_cast<cOptionScene*>(scene)->DrawScreen(); }, this);
}

void cOptionScene::FadeIn() {
  // In 8-bit colour the screen is redrawn at each fade step; otherwise the picture made by Init is
  // used.
  if (g_nBpp == 8) DrawScreen();
  Present();
  if (StepMenuFadeIn()) m_nPhase = 1;
}

void cOptionScene::FadeOut() {
  // Everything below waits for the end of the fade. Values have settled by then, so the music
  // switch and the saved file see the final options.
  if (!StepMenuFadeOut()) return;
  DDFill(&g_BackBuffer, 16);
  SyncTitleBgm();
  SaveOptionData();
  g_MenuCursor.Reset();
  g_SceneManager.m_nPrevScene = SCENEID_OPTION;
  g_SceneManager.m_nCurScene = g_SceneManager.m_nNextScene;
}

void cOptionScene::SyncTitleBgm() {
  // The music belongs to the window thread: it switches the music system and
  // says whether it changed; then the next music request plays again.
  const platform::WindowHandle window = g_hWnd.load();
  if (!platform::IsWindowObject(window)) return;
  // Sent rather than posted, because the answer is needed here.
  if (platform::SendMessageTo(window, UM_MUSICSWITCH, g_OptionData.m_bBgm == 1 ? 1 : 0, 0))
    g_SceneManager.m_nLastBgm = 0;
}

void cOptionScene::ApplyValue() {
  if (m_nItem == OPTION_PALETTE) LoadHbtPalette(g_OptionData.m_nPaletteLevel);
  if (m_nItem == OPTION_VOLUME) ApplySeVolume(g_OptionData.m_nSeVolume);
}

void cOptionScene::BeginEdit(int id) {
  // Same order as OPTIONID. OptionRange turns away other ids before the array is indexed.
  int32_t* values[] = {&g_OptionData.m_nPaletteLevel, &g_OptionData.m_bBgm, &g_OptionData.m_nSeVolume,
                       &g_OptionData.m_nRankingMode};
  if (!OptionRange(id, &m_nMin, &m_nMax)) return;
  m_nItem = id;
  m_pValue = values[id];
  m_nSavedValue = *m_pValue;
  m_nStep = 2;
}

int cOptionScene::EditValue(int dirBits, int buttons) {
  if (!m_pValue) return 0;
  if (dirBits & (DIR_UP | DIR_DOWN)) {
    // Up and down each apply their own step.
    if (dirBits & DIR_UP) {
      *m_pValue = StepOptionValue(*m_pValue, DIR_UP, m_nMin, m_nMax);
      ApplyValue();
    }
    if (dirBits & DIR_DOWN) {
      *m_pValue = StepOptionValue(*m_pValue, DIR_DOWN, m_nMin, m_nMax);
      ApplyValue();
    }
    // One redraw covers both steps.
    DrawScreen();
  }
  // Decide is tested before cancel, so pressing both keeps the value. Nothing needs storing, as
  // the option itself was changed.
  if (buttons & kBtnDecide) return 0;
  if (buttons & kBtnCancel) {
    *m_pValue = m_nSavedValue;
    // The palette or volume is already in effect, so restoring the number alone would not undo it.
    ApplyValue();
    DrawScreen();
    return 0;
  }
  return 1;
}

void cOptionScene::Select() {
  cInputState& in = g_Input[0];
  // Step 0 runs on into step 1 within the same call.
  if (m_nStep == 0) {
    *g_MenuCursor.m_pCurrent = CursorPos{0, 0, 0, 0};
    m_nStep = 1;
  }
  if (m_nStep == 1) {
    g_MenuCursor.MoveGrid(in.m_wDir, 48, 96, 0, 16, 1, m_nCmdCount);
    PlayCursorSE(in.m_wDir, 2, 0);
    if (in.m_wButton & kBtnDecide) {
      RequestSE(kSoundDecide);
      const int row = std::clamp<int>(g_MenuCursor.m_pCurrent->nRow, 0, m_nCmdCount - 1);
      const int id = m_CmdIds[row];
      // Ids 0 to 3 are edited in place, 4 opens the name dialog, and a higher id returns to the
      // title.
      if (id <= OPTION_RANKINGMODE) {
        BeginEdit(id);
        // The menu row becomes m_pPrevious, from which the editing step draws its marks, until Pop
        // brings it back.
        g_MenuCursor.Push(0);
      } else if (id == OPTION_NAME) {
        m_nItem = id;
        // The name is edited in a dialog on the window thread, so m_nStep stays 1. The redraw
        // picks up the name as it is now.
        RequestFromWindow(UM_NAMEENTRY);
        DrawScreen();
        Present();
      } else {
        g_SceneManager.m_nNextScene = SCENEID_TITLE;
        m_nStep = 0;
        m_nPhase = 2;
      }
      return;
    }
    if (in.m_wButton & kBtnCancel) {
      RequestSE(kSoundCancel);
      g_SceneManager.m_nNextScene = SCENEID_TITLE;
      m_nStep = 0;
      m_nPhase = 2;
      return;
    }
    Present();
    const CursorPos& p = *g_MenuCursor.m_pCurrent;
    DDBlt(&g_BackBuffer, p.nX, p.nY, 16, 16, &g_BitmapSurfaces[BMP_ACCESSORY], 64, 0, 1);
    return;
  }
  // Editing.
  PlayCursorSE(in.m_wDir, 2, 0);
  const int decided = in.m_wButton & kBtnDecide;
  // Decide wins here as it does in EditValue, so the sound matches what happened to the value.
  const int cancelled = !decided && (in.m_wButton & kBtnCancel);
  if (!EditValue(in.m_wDir, in.m_wButton)) {
    RequestSE(cancelled && !decided ? kSoundCancel : kSoundDecide);
    g_MenuCursor.Pop(1);
    m_nStep = 1;
    return;
  }
  Present();
  const CursorPos& p = *g_MenuCursor.m_pPrevious;
  DDBlt(&g_BackBuffer, p.nX, p.nY, 16, 16, &g_BitmapSurfaces[BMP_ACCESSORY], 80, 0, 1);
  // The value text starts at x 208, so this 16-pixel mark stands directly to its left.
  DDBlt(&g_BackBuffer, 192, p.nY, 16, 16, &g_BitmapSurfaces[BMP_ACCESSORY], 64, 0, 1);
}
