/*
 * Turns two buttons into changes of the record view and ranking kind in g_SaveData and tells the
 * caller whether its picture is out of date.
 */
#include "frontend/record_view.h"

#include "app/menu_scene_parts.h"
#include "app/scene.h"
#include "foundation/cursor.h"
#include "foundation/input.h"
#include "playerdata/ranking.h"
#include "playerdata/save_data.h"

bool RecordViewButtons(int switchMode, int32_t& held) {
  // held carries the button state between calls, so a caller must pass the same variable each
  // time.
  const int pressed = g_Input.empty() ? 0 : PressedOnce(g_Input[0].m_wButton, BTN_VIEW | BTN_KIND, held);
  const bool on = RankingSwitchOf(switchMode) != 0;
  const int mode = g_SceneManager.m_nPlayMode;
  bool redraw = false;
  if (pressed & BTN_VIEW) {
    if (on) {
      RequestSE(kSoundViewSwitched);
      g_SaveData.m_nRecordView = g_SaveData.m_nRecordView ? 0 : 1;
      redraw = true;
    } else if (g_SaveData.m_nRecordView) {
      g_SaveData.m_nRecordView = 0;
      redraw = true;
    }
  }
  if ((pressed & BTN_KIND) && on) {
    if (CountRankingKinds(mode) >= 2) {
      RequestSE(kSoundViewSwitched);
      g_SaveData.NextRankingKind(mode, 1);
    }
    // Asked for even when there was no second kind to step to.
    redraw = true;
  }
  return redraw;
}
