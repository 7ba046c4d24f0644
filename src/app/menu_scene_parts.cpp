#include "app/menu_scene_parts.h"

#include "foundation/globals.h"
#include "app/scene.h"
#include "foundation/cursor.h"
#include "foundation/input.h"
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
  const int pressed = now & ~held;
  held = now;
  return pressed;
}

void PresentSceneScreen(void (*redraw)(void*), void* scene) {
  if (g_SceneSurfaces.empty()) return;
  DDSURFACEDATA* screen = &g_SceneSurfaces[0];
  if (screen->bLost) {
    redraw(scene);
    screen->bLost = 0;
  }
  DDBlt(&g_BackBuffer, 0, 0, 640, 480, screen, 0, 0, 0);
  AnimatePalette();
}
