/*
 * Measures, places and draws the small menu windows, and holds the surface release and fade steps
 * that menu scenes share. Width is counted in characters by one function for each sort of window,
 * which both the centring and the drawing call use, so the two agree as long as they get the same
 * entries. The fades work on the shared screen and base palettes.
 */
#include "app/menu_window.h"

#include <algorithm>

#include "app/scene.h"
#include "app/slots.h"
#include "foundation/text.h"
#include "graphics/dd_composite.h"
#include "records/system_data.h"

int CmdWindowChars(const std::vector<cCmd>& cmds) {
  int w = 0;
  for (const cCmd& cmd : cmds)
    if (cmd.m_bEnabled) w = std::max(w, CountChars(cmd.m_Label.c_str()));
  return w;
}

void DrawCmdWindow(DDSURFACEDATA* surface, int x, int y, const std::vector<cCmd>& cmds) {
  const int n = cCmd::GetCmdCount(cmds);
  const int w = CmdWindowChars(cmds);
  if (w == 0) return;
  Font& font = g_Fonts[1];
  font.DrawPanel(surface, x, y, 16 * (w + 1), 16 * n);
  for (int j = 0; j < n; ++j) {
    // GetCmdNum reports a missing entry and gives entry 0.
    const int index = cCmd::GetCmdNum(j, cmds);
    if (index < 0 || index >= static_cast<int>(cmds.size())) continue;
    font.Draw(surface, x + 16, y + 16 * j, cmds[index].m_Label.c_str());
  }
}

int GetCmdWindowX(int centreX, const std::vector<cCmd>& cmds) {
  const int w = CmdWindowChars(cmds);
  // For 5 characters around 320 the panel is 96 wide and starts at 272; the extra cell is the same
  // one DrawCmdWindow adds.
  return w == 0 ? centreX : centreX - 16 * (w + 1) / 2;
}

std::string FormatTextWindow(int first, int count, int bCursorColumn, int* cells) {
  std::string text;
  int c = 0;
  for (int i = 0; i < count; ++i) {
    const std::string& line = g_SystemData.m_Texts[first + i];
    c = std::max(c, CountChars(line.c_str()));
    if (bCursorColumn) text += ' ';
    text += line;
    text += '\n';
  }
  // The count above leaves out the leading space, so the cursor column is added here once: a
  // widest line of 7 characters gives 8 cells, a box 128 wide.
  if (cells) *cells = c + (bCursorColumn ? 1 : 0);
  return text;
}

int GetTextWindowX(int centreX, int first, int count, int bCursorColumn) {
  int c = 0;
  FormatTextWindow(first, count, bCursorColumn, &c);
  return centreX - 16 * c / 2;
}

void DrawTextWindow(DDSURFACEDATA* /*surface*/, int x, int y, int first, int count, int bCursorColumn) {
  if (count <= 0) return;
  int c = 0;
  const std::string text = FormatTextWindow(first, count, bCursorColumn, &c);
  // The text goes in as an argument of "%s", so a percent sign in a project's text is drawn and
  // not read as a format.
  g_Fonts[1].DrawInBoxF(&g_BackBuffer, x, y, 16 * c, 16 * count, "%s", text.c_str());
}

void ReleaseSceneSurfaces() {
  // The surfaces are released while the list still holds them; the file list is emptied with it so
  // that both start again from element 0.
  DDReleaseSurfaceVector(g_SceneSurfaces);
  g_SceneSurfaces.clear();
  g_SceneFiles.clear();
}

bool StepMenuFadeIn() {
  return DDFadeIn(g_ScreenPalette, 0, 255, 0, 0, 0, g_SceneManager.m_nFadeSpeed, g_BasePalette, FALSE) != 0;
}

bool StepMenuFadeOut() {
  return DDFadeOut(g_ScreenPalette, 0, 255, 0, 0, 0, g_SceneManager.m_nFadeSpeed, g_BasePalette, FALSE) != 0;
}
