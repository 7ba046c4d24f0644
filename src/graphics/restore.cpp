// Recovery after the renderer lost its video memory: the scene device's
// reset and the page renderer's lost surfaces.
#include <cstring>
#include <vector>

#include "foundation/log.h"
#include "foundation/sjis_literal.h"
#include "graphics/dd_composite.h"
#include "graphics/font.h"
#include "platform/display.h"

namespace {

// A name of just "E" counts as no file, like an empty one. Such a surface takes the path by size
// in RemakeSurface and is flagged bLost in DDRestore instead of being reloaded.
bool HasFile(const DDSURFACEDATA* sd) { return sd->szFileName[0] != '\0' && std::strcmp(sd->szFileName, "E") != 0; }

// Frees what a reset of the scene device frees: every texture outside
// system memory. Vertex buffers and system twins stay.
void ReleaseVideoTextures() {
  for (DDSURFACEDATA* sd : g_D3DSurfaceList) {
    DTDATA* dt = sd ? sd->lpDT : nullptr;
    if (!dt || dt->nMemoryType == DTMEMORYTYPE_SYSTEM) continue;
    delete dt->lpTexture;
    // The null makes a repeated pass harmless: DDRestoreSurface comes through here again after a
    // failed attempt, and deleting a null pointer does nothing.
    dt->lpTexture = nullptr;
    dt->lpSurface = nullptr;
  }
}

void LoseFontDeviceObjects() {
  for (Font* font : g_FontList) {
    if (!font) continue;
    if (font->m_lpFont) {
      const HRESULT hr = font->m_lpFont->OnLostDevice();
      if (hr != softdev::OK) DebugLogF("lpFont->OnLostDevice hr = %d", int(hr));
    }
    if (font->m_lpSprite) {
      const HRESULT hr = font->m_lpSprite->OnLostDevice();
      if (hr != softdev::OK) DebugLogF("lpFont->OnLostDevice hr = %d", int(hr));
    }
  }
}

// Makes one listed surface again in place.
void RemakeSurface(DDSURFACEDATA* sd) {
  DTDATA* dt = sd->lpDT;
  if (!dt) return;
  if (HasFile(sd)) {
    // The name is copied out first because the call gets sd itself to rebuild, and its file
    // argument should not point into that same record.
    const std::string file = sd->szFileName;
    const int r = DDCreateSurfaceFromFile(sd, file.c_str(), dt->bColorKey, g_nBpp, sd->nMemoryType, dt->nMemoryType,
                                          sd->lpAlias, 0, sd->nMirrorX, sd->nMirrorY, TRUE);
    if (r != 0) DebugLogF("Err");
    return;
  }
  if (!DDCreateSurface(sd, sd->nWidth, sd->nHeight, dt->bColorKey, sd->nMemoryType, dt->nMemoryType, sd->lpAlias, TRUE))
    DebugLogF("Err");
  // Set whether or not the creation worked: with no file to load from, the old picture is gone and
  // has to be drawn again.
  sd->bLost = 1;
}

void RestoreFonts() {
  for (Font* font : g_FontList)
    if (font) font->Restore();
}

bool IsLost(DDSURFACEDATA* sd) { return sd && sd->lpDD && sd->lpDD->lpDDS && sd->lpDD->lpDDS->lost; }

void RestorePage(DDSURFACEDATA* sd) { sd->lpDD->lpDDS->lost = false; }

}  // namespace

BOOL DDRestoreSurface() {
  if (!lpDTCon || !lpDevice) {
    DebugLogF("DDではDDRestoreSurfaceは未対応"_sj);
    return TRUE;
  }
  DebugLogF("Restore In");
  const HRESULT level = lpDevice->TestCooperativeLevel();
  if (level == softdev::OK) {
    // Nothing was lost (a re-activation that kept the device).
    DebugLogF("Restore Out");
    return TRUE;
  }
  // Release comes before the check of level, so it also happens while the device cannot be reset
  // yet. After a FALSE the textures stay gone until a later call gets through Reset and remakes
  // them.
  ReleaseVideoTextures();
  LoseFontDeviceObjects();
  // The back buffer belongs to the device, so its pointer is dropped here and not deleted; it is
  // fetched again after Reset.
  if (g_BackBuffer.lpDT) g_BackBuffer.lpDT->lpSurface = nullptr;
  if (level != softdev::ERR_DEVICENOTRESET) {
    DebugLogF("復旧失敗…リセット可能な状態ではありません…"_sj);
    return FALSE;
  }
  if (lpDevice->Reset(lpDTCon->d3dpp) != softdev::OK) return FALSE;
  lpDTCon->bInScene = 0;
  DDSetDefaultStates();
  if (g_BackBuffer.lpDT) {
    g_BackBuffer.lpDT->lpSurface = lpDevice->BackBuffer();
    g_BackBuffer.lpDT->SurfaceDesc = g_BackBuffer.lpDT->lpSurface->GetDesc();
  }
  // Making a mirrored surface adds and removes a helper surface of the
  // list; walk a copy.
  const std::vector<DDSURFACEDATA*> listed(g_D3DSurfaceList.begin(), g_D3DSurfaceList.end());
  for (DDSURFACEDATA* sd : listed)
    if (sd) RemakeSurface(sd);
  RestoreFonts();
  if (!g_bWindow) platform::RestoreDisplayWindow();
  DebugLogF("Restore Out");
  return TRUE;
}

BOOL DDRestore() {
  if (lpDTCon) {
    DebugLogF("D3DではDDRestoreは未対応"_sj);
    return TRUE;
  }
  // The primary stands for the whole set: while it is not lost, the back buffer and the table are
  // not looked at.
  if (!IsLost(&g_PrimarySD)) return TRUE;
  RestorePage(&g_PrimarySD);
  if (IsLost(&g_BackBuffer)) RestorePage(&g_BackBuffer);
  for (int i = 0; g_lpSurfaceTable && i < g_nTableCount; ++i) {
    DDSURFACEDATA* sd = &g_lpSurfaceTable[i];
    if (!IsLost(sd)) continue;
    RestorePage(sd);
    // For other memory types clearing the lost flag is enough; type 0 also needs its picture back,
    // from its file or through bLost.
    if (sd->nMemoryType != 0) continue;
    if (HasFile(sd))
      DDReloadSurface(sd, g_nBpp);
    else
      sd->bLost = 1;
  }
  if (g_nBpp == 8 && g_lpDDPalette) g_lpDDPalette->SetEntries(0, 256, g_ScreenPalette);
  RestoreFonts();
  return TRUE;
}
