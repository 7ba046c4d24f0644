/*
 * Serves the menu scenes with checked lookups into the project's system data and with drawing that
 * works from prepared values. A text, ranking switch or music number the project lacks comes back
 * as an empty text or 0, so a scene can ask without knowing how much a project defines. The
 * ranking and results panels share font 1, a grid of 16-pixel cells and the marker cell of the
 * Accessory sheet; their kinds, order and widths are settled by the caller beforehand. A scene's
 * own screen stays in a surface that is copied to the back buffer and redrawn when it was lost.
 */
#include "app/menu_scene_parts.h"

#include "app/format.h"
#include "app/settings.h"
#include "foundation/globals.h"
#include "foundation/sjis_literal.h"
#include "foundation/text.h"
#include "app/scene.h"
#include "app/slots.h"
#include "platform/messages.h"
#include "records/system_data.h"

const std::string& TermText(int n) {
  static const std::string empty;
  const cVector<std::string>& texts = g_SystemData.m_Texts;
  return n >= 0 && static_cast<size_t>(n) < texts.size() ? texts[n] : empty;
}

int RankingSwitchOf(int mode) {
  const auto& rankings = g_SystemData.m_Rankings;
  return mode >= 0 && static_cast<size_t>(mode) < rankings.size() ? rankings[mode].m_bOn : 0;
}

void RequestScreenBgm(int screen) {
  const auto& bgm = g_SystemData.m_ScreenBgm;
  const auto& keep = g_SystemData.m_ScreenBgmKeep;
  // A negative screen becomes a huge size_t, so the one comparison rejects both ends. Each list is
  // checked against its own size, as the two may differ in length.
  const int number = static_cast<size_t>(screen) < bgm.size() ? bgm[screen] : 0;
  const int flag = static_cast<size_t>(screen) < keep.size() ? keep[screen] : 0;
  g_SceneManager.RequestBgm(number, static_cast<uint8_t>(flag), screen);
}

void PostCloseToMain() { platform::PostMessageTo(g_hWnd.load(), platform::WM_CLOSE); }

void DrawAccessory(int x, int y, int w, int h, int sx, int sy, DDSURFACEDATA* dst) {
  DDBlt(dst ? dst : &g_BackBuffer, x, y, w, h, &g_BitmapSurfaces[BMP_ACCESSORY], sx, sy, 1);
}

int PressedOnce(int buttons, int mask, int32_t& held) {
  const int now = buttons & mask;
  // With mask 12, held 4 and both buttons down, now is 12 and pressed is 8: the button still held
  // from before is dropped. held is replaced after this line, since the test needs the earlier
  // state.
  const int pressed = now & ~held;
  held = now;
  return pressed;
}

void PresentSceneScreen(void (*redraw)(void*), void* scene) {
  if (g_SceneSurfaces.empty()) return;
  DDSURFACEDATA* screen = &g_SceneSurfaces[0];
  // The redraw has to come before the copy below, or the lost picture would reach the back buffer.
  // A scene whose content changes must redraw its surface itself, because this flag alone triggers
  // redraw here.
  if (screen->bLost) {
    redraw(scene);
    screen->bLost = 0;
  }
  DDBlt(&g_BackBuffer, 0, 0, 640, 480, screen, 0, 0, 0);
  AnimatePalette();
}

void DrawRankingPanel(DDSURFACEDATA* surface, int x, int y, const RankingPanel& panel, int cursorRow) {
  const int kind = panel.kind;
  if (kind < 0) return;
  Font& font = g_Fonts[1];
  font.DrawPanel(surface, x + 1, y + 1, 270, 350);
  // Term texts 5 to 9 name the five kinds in the order of their numbers; DrawResults relies on the
  // same offset.
  const std::string& label = TermText(5 + kind);
  font.DrawF(surface, x, y, g_Settings.m_bEnglish ? "Ranking     %s" : "ランキング    %s"_sj, label.c_str());
  // Values line up on their last digit, one column per digit of the best;
  // clear times always take eight columns.
  const auto& entries = panel.entries;
  const int width = kind == kClearTimeKind ? 8 : entries.empty() ? 1 : CountDigits(entries[0].value);
  const int count = static_cast<int>(entries.size());
  for (int i = 0; i < count; ++i) {
    const RankingPanel::Entry& e = entries[i];
    if (!e.used) continue;
    const int row = y + 16 * (i + 1);
    font.DrawF(surface, x + 16, row, "%d", i + 1);
    font.DrawF(surface, x + 64, row, "%s", e.name.c_str());
    if (kind == kClearTimeKind) {
      std::string time;
      FormatTime(time, e.value);
      font.Draw(surface, x + 144, row, time.c_str());
    } else {
      // With a best value of 12345 the width is 5 and that value starts at x + 144; 987 has d = 2
      // and starts at x + 176, so both end in the same cell. Entry 0 must therefore hold the
      // longest value, or a longer one would start further left, towards the name.
      const int d = CountDigits(e.value) - 1;
      font.DrawF(surface, x + 16 * (width - d + 8), row, "%d", e.value);
    }
  }
  if (panel.kindsSwitchable) {
    const std::string& hint = TermText(25);
    // x + 136 is the middle of the 272-pixel table and 8 pixels are half a character: a hint of
    // ten characters starts at x + 56.
    font.Draw(surface, x + 136 - 8 * CountChars(hint.c_str()), y + 16 + 16 * count, hint.c_str());
  }
  if (cursorRow != -1) DrawAccessory(x, y + 16 + 16 * cursorRow, 16, 16, 16, 48, surface);
}

void DrawResults(DDSURFACEDATA* surface, int x, int y, const ResultsLayout& layout, const int* positions) {
  if (layout.lines == 0) return;
  Font& font = g_Fonts[1];
  const int l = layout.labelChars;
  // The three extra cells are the left margin, the gap between label and value, and the right
  // margin. With 4 label characters and 8 digits the panel is 240 wide and the value runs from x +
  // 96 to x + 224.
  font.DrawPanel(surface, x, y, 16 * (layout.digits + l + 3), 16 * layout.lines);
  int row = 0;
  for (int k = 0; k < kResultKinds; ++k) {
    if (!layout.shown[k]) continue;
    // row moves on for shown kinds alone, so hidden ones leave no gap: with kinds 0 and 2 shown,
    // their lines are at y and y + 16.
    const int line = y + 16 * row++;
    font.Draw(surface, x + 16, line, TermText(5 + k).c_str());
    std::string value;
    if (k == kClearTimeKind)
      FormatTime(value, layout.values[k]);
    else
      FormatString(value, "%d", layout.values[k]);
    font.Draw(surface, x + 32 + 16 * l, line, value.c_str());
  }
  int marker = 0;
  // The markers count up on their own, apart from the lines: places in kinds 1 and 3 give markers
  // at y and y + 16. A null positions draws none.
  for (int k = 0; positions && k < kResultKinds; ++k)
    if (positions[k] != -1) DrawAccessory(x, y + 16 * marker++, 16, 16, 16, 48, surface);
}
