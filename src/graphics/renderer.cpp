// Renderer contexts, start-up, release, present and the full-screen boxes.
#include <cstring>

#include "foundation/log.h"
#include "foundation/msgbox.h"
#include "foundation/sjis_literal.h"
#include "foundation/timer.h"
#include "graphics/dd.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/display.h"
#include "platform/files.h"

int32_t g_nDirect3D = 0;
int32_t g_bDDInit = 0;
BYTE g_bDDStarted = 0;
platform::WindowHandle g_hDDWnd{};
int32_t g_nScreenWidth = 0, g_nScreenHeight = 0;
int32_t g_nBpp = 0, g_nBytesPerPixel = 0;
int32_t g_bWindow = 0;
int32_t g_nBackBufferMode = 0;
std::atomic<int32_t> g_bVSync{0};
int32_t g_nRefreshRate = 0, g_bUseRefreshRate = 0;
DDSURFACEDATA* g_lpSurfaceTable = nullptr;
DDFILEDATA* g_lpFileTable = nullptr;
int32_t g_nTableCount = 0;
DWORD g_dwTransmit = 0;
softdev::PageDevice* g_lpDD = nullptr;
softdev::PagePalette* g_lpDDPalette = nullptr;
void* g_lpDDClipper = nullptr;
softdev::SceneSystem* g_lpD3D = nullptr;
softdev::SceneDevice* lpDevice = nullptr;
DTCONTEXT* lpDTCon = nullptr;
DDCONTEXT* lpDDCon = nullptr;
DDPIXELMASK g_SurfaceMask{}, g_BackBufferMask{};
DDSURFACEDATA g_PrimarySD{}, g_BackBuffer{}, g_VirBackBuffer{}, g_WorkSD{}, g_ScreenCopySD{};

namespace {

// The window's clipper stands for nothing here: the display shows whole
// frames. It is kept so that start and release pair up as the interface
// expects.
int g_clipperToken = 0;

// The fixed surfaces whose page-renderer objects are not made by
// DDCreateSurface (the primary and its attached back buffer).
void ReleasePageSurface(DDSURFACEDATA* sd, bool owned) {
  if (!sd->lpDD) return;
  if (owned) delete sd->lpDD->lpDDS;
  delete[] sd->lpDD->lpPalMap;
  delete sd->lpDD;
  sd->lpDD = nullptr;
}

void HideCursorUntilNegative() {
  while (platform::ShowCursorCount(false) >= 0) {
  }
}

void ShowCursorUntilShown() {
  while (platform::ShowCursorCount(true) < 0) {
  }
}

void SetMask(DDPIXELMASK* m, softdev::Format f) {
  softdev::Channels c = softdev::ChannelsOf(f);
  *m = DDPIXELMASK{c.rShift, c.gShift, c.bShift, c.aShift, c.rMax, c.gMax, c.bMax, c.aMax};
}

void InstallFullScreenBox() {
  SetFullScreenBox([](const std::string& text, const std::string& caption, unsigned type, int& result) {
    if (!g_bDDInit || g_bWindow) return false;
    result = DDMesBox(text.c_str(), caption.c_str(), type);
    return true;
  });
}

// Whether the scene renderer can run here: the driver's interface level
// and the video card's support.
bool SceneRendererSupported() {
  if (GetDDIVersion() < 9) {
    LogAndDebug("ビデオカードのドライバがDirectX9をサポートしていません！ %d"_sj, GetDDIVersion());
    return false;
  }
  if (softdev::TakeFault(softdev::GetFaults().direct3DCreate)) {
    LogAndDebug("ビデオカードがDirectX9をサポートしていません！"_sj);
    return false;
  }
  return true;
}

// V-sync in a window: the desktop is asked for 60 Hz; where it does not
// refresh at that rate v-sync is turned off. The report tells what the
// desktop did; a headless run has no desktop to tell of.
void AskDesktopForSixtyHertz() {
  const bool tell = !platform::IsHeadless();
  if (platform::ChangeDesktopRefreshRate(60, true) != 0) {
    if (tell) LogAndDebug("ChangeDisplaySettings != DISP_CHANGE_SUCCESSFUL");
  } else {
    int r = platform::ChangeDesktopRefreshRate(60, false);
    if (r != 0 && tell) LogAndDebug("ChangeDisplaySettings Err = %x", unsigned(r));
  }
  int rate = g_lpD3D->AdapterRefreshRate();
  if (tell) LogAndDebug("RefreshRate : %d", rate);
  if (rate != 60) {
    g_bVSync = 0;
    if (tell) LogAndDebug("リフレッシュレートの変更に失敗しました！垂直同期が無効になります！"_sj);
  }
}

// How frames are presented: in a window at the desktop's size and rate, or
// full screen at the screen's size and 60 Hz; with v-sync or at once.
void SetPresentation(softdev::PresentParams& pp) {
  if (g_bWindow) {
    pp.windowed = true;
    pp.backBufferWidth = pp.backBufferHeight = 0;
    pp.refreshRate = 0;
    if (g_bVSync) AskDesktopForSixtyHertz();
  } else {
    pp.windowed = false;
    pp.backBufferWidth = g_nScreenWidth;
    pp.backBufferHeight = g_nScreenHeight;
    pp.refreshRate = 60;
  }
  pp.presentationInterval = g_bVSync ? 0 : int(0x80000000u);
}

// The device's abilities, and the formats of the back buffer and the
// textures at the screen's depth; false for a depth with none.
bool ChooseSceneFormats(DTCONTEXT& c) {
  softdev::PresentParams& pp = c.d3dpp;
  c.nAdapter = 0;
  c.DeviceType = 1;
  c.d3dCaps = g_lpD3D->GetCaps();
  pp.swapEffect = c.d3dCaps.flipOrDiscard ? 1 : 3;
  c.bPow2 = c.d3dCaps.pow2;
  c.bSquareOnly = c.d3dCaps.squareOnly;
  c.bDynamicTextures = c.d3dCaps.dynamicTextures;
  switch (g_nBpp) {
    case 16:
      c.fmtBackBuffer = g_bWindow ? softdev::FMT_A1R5G5B5 : softdev::FMT_R5G6B5;
      c.fmtTexture = softdev::FMT_A1R5G5B5;
      SetMask(&g_BackBufferMask, c.fmtBackBuffer);
      break;
    case 32:
      c.fmtBackBuffer = softdev::FMT_X8R8G8B8;
      c.fmtTexture = softdev::FMT_A8R8G8B8;
      break;
    default: return false;
  }
  SetMask(&g_SurfaceMask, c.fmtTexture);
  pp.backBufferFormat = c.fmtBackBuffer;
  pp.backBufferCount = 1;
  pp.flags = 1;
  return true;
}

// The device, in hardware where it can be made so, else in software, with
// its default states.
bool CreateSceneDevice(DTCONTEXT& c) {
  bool hardware = true;
  if (g_lpD3D->CreateDevice(c.d3dpp, true, g_nScreenWidth, g_nScreenHeight, &lpDevice) != softdev::OK) {
    hardware = false;
    if (g_lpD3D->CreateDevice(c.d3dpp, false, g_nScreenWidth, g_nScreenHeight, &lpDevice) != softdev::OK) {
      DebugLogF("CreateDevice Err");
      return false;
    }
  }
  LogAndDebug(hardware ? "Device HAL-HARD" : "Device HAL-SOFT");
  LogAndDebug("%s", softdev::FormatName(c.fmtBackBuffer));
  c.fmtDisplay = c.fmtBackBuffer;
  DDSetDefaultStates();
  DDResetDiffuse();
  DDResetColorOp();
  DDResetAlphaOp();
  return true;
}

// The back buffer's record: the device's back buffer, the render target.
bool MakeSceneBackBuffer(DTCONTEXT& c) {
  DDSURFACEDATA& bb = g_BackBuffer;
  DDClearSurfaceData(&bb);
  DDAllocSurfaceRecord(&bb);
  bb.nWidth = bb.nTexWidth = g_nScreenWidth;
  bb.nHeight = bb.nTexHeight = g_nScreenHeight;
  bb.nMemoryType = 0;
  std::strcpy(bb.szName, "BackBuffer");
  bb.lpDT->nMemoryType = 0;
  bb.lpDT->nTexIndex = 0;
  bb.lpDT->bRenderTarget = 1;
  bb.lpDT->bColorKey = 0;
  HRESULT hr = lpDevice->CreateVertexBuffer(112, &bb.lpDT->lpVB);
  if (hr != softdev::OK) {
    LogAndDebug("Back CreateVertexBuffer Err %x", unsigned(hr));
    return false;
  }
  bb.lpDT->lpSurface = lpDevice->BackBuffer();
  bb.lpDT->SurfaceDesc = bb.lpDT->lpSurface->GetDesc();
  c.nTextureCount = 1;
  c.nFontCount = 0;
  return true;
}

// The virtual back buffer and the work surface, at the screen's size.
void MakeSceneWorkSurfaces(DTCONTEXT& c) {
  DDSetVirBackBuffer(FALSE);
  c.bFlushing = 0;
  DDCreateSurface(&g_VirBackBuffer, g_nScreenWidth, g_nScreenHeight, 0, 0, 0, nullptr, 0);
  std::strcpy(g_VirBackBuffer.szName, "VirBackBuffer");
  DDCreateSurface(&g_WorkSD, g_nScreenWidth, g_nScreenHeight, 0, 0, 0, nullptr, 0);
  std::strcpy(g_WorkSD.szName, "WorkSD");
}

// The scene renderer's start; FALSE on every failure.
BOOL StartScene(platform::WindowHandle) {
  if (!SceneRendererSupported()) return FALSE;
  g_lpD3D = new softdev::SceneSystem;
  lpDTCon = new DTCONTEXT;
  DTCONTEXT& c = *lpDTCon;
  SetPresentation(c.d3dpp);
  if (!ChooseSceneFormats(c) || !CreateSceneDevice(c) || !MakeSceneBackBuffer(c)) return FALSE;
  MakeSceneWorkSurfaces(c);
  if (!g_bWindow) HideCursorUntilNegative();
  return TRUE;
}

// Gives a fixed page surface its record.
void AttachPage(DDSURFACEDATA* sd, softdev::PageSurface* s, int w, int h, int memoryType) {
  DDAllocSurfaceRecord(sd);
  sd->lpDD->lpDDS = s;
  sd->nWidth = sd->nTexWidth = w;
  sd->nHeight = sd->nTexHeight = h;
  sd->nMemoryType = memoryType;
}

// The page renderer's start: the device at the screen's size and depth, the
// primary page with its back buffer (full screen: the page flipped behind
// it; windowed: a surface of its own, the client area being the screen
// size on a desktop at the depth the game asked for), the screen copy and
// the palette (windowed, the first and last ten entries stay the
// desktop's). 0, or the code of the step that failed.
int StartPage(int width, int height, int bpp, bool windowed) {
  g_PrimarySD.nWidth = g_BackBuffer.nWidth = g_ScreenCopySD.nWidth = width;
  g_PrimarySD.nHeight = g_BackBuffer.nHeight = g_ScreenCopySD.nHeight = height;
  if (softdev::TakeFault(softdev::GetFaults().directDrawCreate)) {
    LogAndDebug("DirectDrawCreateEx Err");
    return 1;
  }
  g_lpDD = new softdev::PageDevice;
  if (g_lpDD->SetDisplayMode(width, height, bpp) != softdev::OK) {
    LogAndDebug(windowed ? "SetCooperativeLevel Err" : "SetDisplayMode Err");
    return windowed ? 2 : 3;
  }
  softdev::PageSurface* primary = nullptr;
  const int backPages = windowed ? 0 : g_nBackBufferMode == 1 ? 1 : 2;
  if (g_lpDD->CreatePrimary(width, height, backPages, &primary) != softdev::OK) {
    LogAndDebug("Primary CreateSurface Err");
    return 4;
  }
  AttachPage(&g_PrimarySD, primary, width, height, 0);
  if (windowed) {
    if (!DDCreateSurface(&g_BackBuffer, width, height, 0, 0, 0, nullptr, 0)) return 4;
  } else {
    AttachPage(&g_BackBuffer, primary->Attached(), width, height, 0);
  }
  if (!DDCreateSurface(&g_ScreenCopySD, width, height, 0, 1, 1, nullptr, 0)) return 4;
  PALETTEENTRY pal[256];
  for (int i = 0; i < 256; ++i) {
    if (windowed && (i < 10 || i > 245))
      pal[i] = PALETTEENTRY{BYTE(i), 0, 0, PC_EXPLICIT};
    else
      pal[i] = PALETTEENTRY{BYTE(i), BYTE(i), 0, PC_RESERVED};
  }
  if (!windowed) pal[0].peBlue = 255;
  if (g_lpDD->CreatePalette(pal, &g_lpDDPalette) != softdev::OK) {
    LogAndDebug("CreatePalette Err");
    return 6;
  }
  if (bpp > 8) {
    DDGetMaskShift(&g_SurfaceMask);
  } else if (primary->SetPalette(g_lpDDPalette) != softdev::OK) {
    LogAndDebug("SetPalette Err");
    return 7;
  }
  if (windowed) {
    g_lpDDClipper = &g_clipperToken;
    ShowCursorUntilShown();
  } else {
    HideCursorUntilNegative();
  }
  return 0;
}

}  // namespace

BOOL DDCheckInitError(int code) {
  const char* name = nullptr;
  switch (code) {
    case 1: name = "CREATEEX_ERR"; break;
    case 2: name = "SETCOOPLEVEL_ERR"; break;
    case 3: name = "SETDISPLAYMODE_ERR"; break;
    case 4: name = "CREATESURFACE_ERR"; break;
    case 5: name = "GETATTACHEDSURFACE_ERR"; break;
    case 6: name = "CREATEPALETTE_ERR"; break;
    case 7: name = "SETPALETTE_ERR"; break;
    case 10: name = "CLIPPER_ERR"; break;
    case 11: name = "SETHWND_ERR"; break;
    case 12: name = "SETCLIPPER_ERR"; break;
    default: return TRUE;
  }
  DebugLog(name);
  return FALSE;
}

BOOL DDInit(int direct3D, platform::WindowHandle hwnd, int width, int height, int bpp, BOOL vsync, int windowed,
            int backBufferMode, int refreshRate, BOOL useRefreshRate, DDSURFACEDATA* surfaceTable,
            DDFILEDATA* fileTable, int tableCount, int) {
  g_nDirect3D = direct3D ? 1 : 0;
  g_hDDWnd = hwnd;
  g_nScreenWidth = width;
  g_nScreenHeight = height;
  g_nBpp = bpp;
  g_nBytesPerPixel = bpp / 8;
  g_bVSync = vsync;
  g_bWindow = windowed;
  g_nBackBufferMode = backBufferMode;
  g_nRefreshRate = refreshRate;
  g_bUseRefreshRate = useRefreshRate;
  g_lpSurfaceTable = surfaceTable;
  g_lpFileTable = fileTable;
  g_nTableCount = tableCount;
  // A headless run presents to no display: it has no v-sync to tell of.
  if (!platform::IsHeadless()) LogAndDebug("VSync : %d", vsync);
  if (direct3D) {
    if (g_bDDStarted) DDRelease();
    if (!StartScene(hwnd)) return FALSE;
  } else {
    if (windowed == 0) {
      if (g_bDDStarted) DDEnd();
      lpDDCon = new DDCONTEXT;
      if (!DDCheckInitError(StartPage(width, height, bpp, false))) return FALSE;
    } else if (windowed == 1) {
      if (g_bDDStarted) DDRelease();
      lpDDCon = new DDCONTEXT;
      if (!DDCheckInitError(StartPage(width, height, bpp, true))) return FALSE;
    } else {
      return FALSE;
    }
  }
  g_bDDInit = 1;
  g_bDDStarted = 1;
  InstallFullScreenBox();
  return TRUE;
}

void DDRelease() {
  if (g_lpDD) {
    for (int i = 0; g_lpSurfaceTable && i < g_nTableCount; ++i) DDReleaseSurface(&g_lpSurfaceTable[i]);
    g_lpDDClipper = nullptr;
    delete g_lpDDPalette;
    g_lpDDPalette = nullptr;
    // The full-screen back buffer belongs to the primary's flip chain.
    const bool attached =
        g_PrimarySD.lpDD && g_BackBuffer.lpDD && g_PrimarySD.lpDD->lpDDS->Attached() == g_BackBuffer.lpDD->lpDDS;
    ReleasePageSurface(&g_BackBuffer, true);
    if (attached) g_PrimarySD.lpDD->lpDDS->SetAttached(nullptr);
    ReleasePageSurface(&g_PrimarySD, true);
    DDReleaseSurface(&g_ScreenCopySD);
    const int left = g_lpDD->LiveSurfaces();
    delete g_lpDD;
    g_lpDD = nullptr;
    if (left != 0) platform::ShowMessageBox("解放漏れがあります"_sj, "DirectDraw", platform::MB_ICONERROR);
  }
  if (g_lpD3D) {
    for (int i = 0; g_lpSurfaceTable && i < g_nTableCount; ++i) DDReleaseSurface(&g_lpSurfaceTable[i]);
    DDReleaseSurface(&g_WorkSD);
    DDReleaseSurface(&g_VirBackBuffer);
    DDReleaseSurface(&g_BackBuffer);  // its surface is the device's own
    delete lpDevice;
    lpDevice = nullptr;
    delete g_lpD3D;
    g_lpD3D = nullptr;
  }
  DDReleaseBatches();
  DDReleaseFillBatch();
  // A context of a start that failed early is freed here too.
  delete lpDTCon;
  lpDTCon = nullptr;
  delete lpDDCon;
  lpDDCon = nullptr;
  g_D3DSurfaceList.clear();
  g_bDDInit = 0;
  g_bDDStarted = 0;
  SetFullScreenBox(nullptr);
}

void DDEnd() { DDRelease(); }

void DDSetVirBackBuffer(BOOL on) {
  if (!lpDTCon) return;
  if (lpDTCon->bVirBackBuffer && !on && g_VirBackBuffer.lpDT && g_VirBackBuffer.lpDT->lpSurface)
    DDFlushVirBackBuffer(&g_BackBuffer, &g_VirBackBuffer);
  lpDTCon->bVirBackBuffer = on;
  lpDTCon->lpCurrentRT = on ? &g_BackBuffer : &g_VirBackBuffer;
  if (lpDTCon->lpCurrentRT->lpDT && lpDTCon->lpCurrentRT->lpDT->lpSurface) DDSetRenderTarget(0, lpDTCon->lpCurrentRT);
}

void DDFlushVirBackBuffer(DDSURFACEDATA* dst, DDSURFACEDATA* src) {
  if (!lpDTCon || !dst || !src || !dst->lpDT || !src->lpDT || !src->lpDT->lpSurface) return;
  lpDTCon->bFlushing = 1;
  DDSetAlphaOp(D3DTOP_DISABLE);
  // While flushing the quad goes from the virtual back buffer to the back
  // buffer whatever it was given; alpha op DISABLE makes it opaque.
  DDBlt(dst, 0, 0, src->nWidth, src->nHeight, src, 0, 0, 0);
  DDResetAlphaOp();
  lpDTCon->bFlushing = 0;
}

BOOL DDPresent(int rate, int b, int c) {
  if (!lpDTCon) return TRUE;
  if (lpDTCon->bVirBackBuffer) DDFlushVirBackBuffer(&g_BackBuffer, &g_VirBackBuffer);
  // The display paces the presents only at the rate it was measured at:
  // a stage at another frame rate is paced by the limiter.
  if (!g_bVSync || rate != g_nRefreshRate) {
    while (!LimitFrameRate(rate, b, c)) platform::SleepMs(1);
  }
  DDEndScene();
  if (lpDevice->Present() == softdev::ERR_DEVICELOST) {
    if (!g_bWindow) platform::MinimizeDisplayWindow();
    return FALSE;
  }
  return TRUE;
}

BOOL DDSetDialogBoxMode(BOOL on) {
  if (g_bWindow) return TRUE;
  if (lpDTCon) {
    if (on) {
      DDEndScene();
      if (!lpDevice || lpDevice->SetDialogBoxMode(true) != softdev::OK) {
        DebugLogF("D3D_OK != lpDevice->SetDialogBoxMode(TRUE)");
        return FALSE;
      }
      platform::ShowCursorCount(true);
    } else {
      HideCursorUntilNegative();
      if (!lpDevice || lpDevice->SetDialogBoxMode(false) != softdev::OK) return FALSE;
    }
  } else {
    if (on) {
      if (!g_lpDD) return FALSE;
      platform::ShowCursorCount(true);
    } else {
      HideCursorUntilNegative();
    }
  }
  return TRUE;
}

int DDMesBox(const char* text, const char* caption, unsigned type) {
  if (!DDSetDialogBoxMode(TRUE)) {
    DebugLogF("DDMesBox 失敗! %s, %s"_sj, text, caption);
    return 0;
  }
  platform::ShowMessageBox(text, caption, type);
  DDSetDialogBoxMode(FALSE);
  return 1;
}

void DDSetDefaultStates() {
  if (!lpDevice) return;
  using namespace softdev;
  lpDevice->SetRenderState(RS_CULLMODE, 1);  // no culling
  lpDevice->SetRenderState(RS_ZENABLE, 0);
  lpDevice->SetRenderState(RS_ALPHABLENDENABLE, 1);
  lpDevice->SetRenderState(RS_SRCBLEND, 5);               // source alpha
  lpDevice->SetRenderState(RS_DESTBLEND, 6);              // inverse source alpha
  lpDevice->SetRenderState(RS_DIFFUSEMATERIALSOURCE, 1);  // vertex colour 1
  lpDevice->SetRenderState(RS_COLORVERTEX, 1);
  for (int s = 0; s < 2; ++s) {
    lpDevice->SetSamplerState(s, SAMP_ADDRESSU, 1);  // wrap
    lpDevice->SetSamplerState(s, SAMP_ADDRESSV, 1);
    lpDevice->SetSamplerState(s, SAMP_MINFILTER, 1);  // point
    lpDevice->SetSamplerState(s, SAMP_MAGFILTER, 1);
  }
}

void DDGetMaskShift(DDPIXELMASK* mask) {
  if (!mask || !g_lpDD) return;
  softdev::Channels c = softdev::ChannelsOf(g_lpDD->DisplayFormat());
  mask->nRedShift = c.rShift;
  mask->nGreenShift = c.gShift;
  mask->nBlueShift = c.bShift;
  mask->nRedMax = c.rMax;
  mask->nGreenMax = c.gMax;
  mask->nBlueMax = c.bMax;
}

// ---- scene and draw states ----------------------------------------------------

BOOL DDBeginScene() {
  if (!lpDevice || !lpDTCon) return FALSE;
  if (lpDTCon->bInScene) return TRUE;
  HRESULT hr = lpDevice->BeginScene();
  if (hr != softdev::OK) {
    LogAndDebug("BeginScene Err %x", unsigned(hr));
    return FALSE;
  }
  lpDTCon->bInScene = 1;
  return TRUE;
}

void DDEndScene() {
  if (!lpDevice || !lpDTCon || !lpDTCon->bInScene) return;
  lpDevice->EndScene();
  lpDTCon->bInScene = 0;
}

namespace {

// Out of the switch's way: the switch runs for every quad, the failure
// (with its path made fit to show) almost never.
[[gnu::cold, gnu::noinline]] void LogRenderTargetError(HRESULT hr, const DDSURFACEDATA* surface) {
  LogAndDebug("SetRenderTarget Err %x (%s)", unsigned(hr), platform::ShownGamePath(surface->szFileName).c_str());
}

}  // namespace

BOOL DDSetRenderTarget(int, DDSURFACEDATA* surface) {
  if (!lpDevice || !surface || !surface->lpDT || !surface->lpDT->bRenderTarget) return FALSE;
  HRESULT hr = lpDevice->SetRenderTarget(surface->lpDT->lpSurface);
  if (hr != softdev::OK) {
    LogRenderTargetError(hr, surface);
    return FALSE;
  }
  return TRUE;
}

void DDSetDiffuse(DWORD argb) {
  if (lpDTCon) lpDTCon->dwDiffuse = argb;
}
void DDResetDiffuse() { DDSetDiffuse(0xFFFFFFFF); }
void DDSetColorOp(int op) {
  if (lpDTCon) lpDTCon->nColorOp = op;
}
void DDResetColorOp() { DDSetColorOp(D3DTOP_MODULATE); }
void DDSetAlphaOp(int op) {
  if (lpDTCon) lpDTCon->nAlphaOp = op;
}
void DDResetAlphaOp() { DDSetAlphaOp(D3DTOP_SELECTARG1); }
