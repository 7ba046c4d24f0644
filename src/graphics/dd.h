#pragma once
#include <list>
#include <string>
#include <vector>

#include "graphics/softdev.h"
#include "graphics/wintypes.h"
#include "platform/messages.h"

// The flat drawing interface of the game.
//
// It runs on one of two renderers chosen once at DDInit: the page renderer
// (8-, 16- or 32-bit screens with a palette at 8 bits; its context is
// DDCONTEXT, reached through lpDDCon) or the scene renderer (16- or 32-bit,
// textures, render targets and vertex colours; its context is DTCONTEXT,
// reached through lpDTCon). Exactly one context exists while a renderer
// runs, and every operation picks its branch by testing lpDTCon. Both
// renderers draw in software into surfaces of our own memory (softdev.h
// holds the pixel rules); the finished frame goes to the display through
// the platform layer.
//
// Threads: the renderer is started and released by the start-up and
// shutdown, restored on the window thread while the game thread waits, and
// drawn on by one thread at a time; nothing here is locked.
//
// Rules this interface keeps beyond the devices' pixel rules:
// - Every non-zero result of DDCreateSurfaceFromFile is a failure
//   (DDCheckSurfaceError), including a mirror that could not be built and a
//   scene-device code; a surface whose vertex buffer cannot be made returns
//   that device code, never 0.
// - The page renderer's display has 8-, 16- (R5G6B5) and 32-bit (X8R8G8B8)
//   modes; a windowed start runs at the depth asked for. Its colour fill
//   clamps a rectangle to the surface on both sides before filling.
// - A vector of surfaces that grows moves its records; DDAddSurface keeps the
//   scene renderer's surface list pointing at the moved records.
// - A palette bitmap smaller than 16 x 24 leaves the entries as they were.
// - At 8 bits CopyBitmap copies only 8-bit bitmaps (one index a byte); any
//   other depth is logged and copies nothing.
// - The surface list and the slot table are walked with their indices
//   checked: a list entry outside the table ends DDLoadSurfaceTable (FALSE).

// ---- pixel formats, surfaces and their creation records --------------------

struct DDPIXELMASK {
  int32_t nRedShift, nGreenShift, nBlueShift, nAlphaShift;
  int32_t nRedMax, nGreenMax, nBlueMax, nAlphaMax;
};

// Memory types of scene-renderer textures.
enum { DTMEMORYTYPE_VIDEO_RT = 0, DTMEMORYTYPE_SYSTEM = 1, DTMEMORYTYPE_VIDEO_NORT = 2 };

struct DTDATA {
  int32_t nTexIndex;                        // 0 = the back buffer
  softdev::SceneSurface* lpSurface;          // level 0 of the texture, or the device back buffer
  softdev::SceneSurface* lpSystemSurface;    // system-memory twin of a render target
  softdev::VertexBuffer* lpVB;               // the surface's own 112-byte quad
  softdev::SceneTexture* lpTexture;
  softdev::SurfaceDesc SurfaceDesc;
  int32_t nMemoryType;
  BOOL bColorKey;
  BOOL bRenderTarget;
  BYTE* lpPalMap;
};

struct DDSDATA {
  softdev::PageSurface* lpDDS;
  BYTE* lpPalMap;
};

struct DDSURFACEDATA {
  DTDATA* lpDT;
  DDSDATA* lpDD;
  char szName[260];
  int32_t nWidth, nHeight;
  int32_t nTexWidth, nTexHeight;
  char szFileName[260];
  int32_t nMemoryType;  // page renderer: 0 video, 1 system
  int32_t nMirrorX, nMirrorY;
  DDSURFACEDATA* lpAlias;
  BOOL bLost;
};

struct DDFILEDATA {
  char szFileName[260];  // bitmap path, or "E" for an empty surface
  BOOL bColorKey;
  int32_t nDDMemoryType;
  int32_t nD3DMemoryType;
  DDSURFACEDATA* lpAlias;
  BOOL bPalMap;
  BOOL bOptional;
  int32_t nMirrorX, nMirrorY;
  int32_t nWidth, nHeight;
};

struct DDDRAWPARAM {
  DWORD dwDiffuse;
  int32_t nColorOp;
};

// ---- renderer contexts -----------------------------------------------------

struct DTCONTEXT {
  softdev::Format fmtBackBuffer = softdev::FMT_UNKNOWN;
  softdev::Format fmtTexture = softdev::FMT_UNKNOWN;
  softdev::PresentParams d3dpp;
  int32_t nAdapter = 0;
  int32_t DeviceType = 1;  // the hardware device
  softdev::Format fmtDisplay = softdev::FMT_UNKNOWN;
  softdev::SceneCaps d3dCaps{};
  BOOL bPow2 = 0, bSquareOnly = 0, bDynamicTextures = 0;
  BOOL bVirBackBuffer = 0;
  DDSURFACEDATA* lpCurrentRT = nullptr;
  BOOL bFlushing = 0;
  RGBTRIPLE rgbTransmit{}, rgbTransmitKey{};
  DWORD dwTransmitTexel = 0, dwTransmitARGB = 0;
  WORD wTransmit_16 = 0, wTransmitKey_16 = 0;
  BOOL bInScene = 0;
  DWORD dwDiffuse = 0xFFFFFFFF;
  int32_t nColorOp = 4;
  int32_t nAlphaOp = 2;
  int32_t nTextureCount = 1;
  int32_t nFontCount = 0;
  std::string strTextureErr;
};

struct DDCONTEXT {
  RGBTRIPLE rgbTransmit{};
  RGBTRIPLE rgbTransmitKey{};
  int32_t nFontCount = 0;
};

// Texture-stage operations the interface uses.
enum { D3DTOP_DISABLE = 1, D3DTOP_SELECTARG1 = 2, D3DTOP_SELECTARG2 = 3, D3DTOP_MODULATE = 4, D3DTOP_ADD = 7 };

// ---- renderer globals (zero before DDInit) ---------------------------------

extern int32_t g_nDirect3D;
extern int32_t g_bDDInit;
extern BYTE g_bDDStarted;
extern platform::WindowHandle g_hDDWnd;
extern int32_t g_nScreenWidth, g_nScreenHeight;
extern int32_t g_nBpp, g_nBytesPerPixel;
extern int32_t g_bWindow;
extern int32_t g_nBackBufferMode;
extern int32_t g_bVSync;
extern int32_t g_nRefreshRate, g_bUseRefreshRate;
extern DDSURFACEDATA* g_lpSurfaceTable;
extern DDFILEDATA* g_lpFileTable;
extern int32_t g_nTableCount;
extern DWORD g_dwTransmit;
extern softdev::PageDevice* g_lpDD;
extern softdev::PagePalette* g_lpDDPalette;
extern void* g_lpDDClipper;
extern softdev::SceneSystem* g_lpD3D;
extern softdev::SceneDevice* lpDevice;
extern DTCONTEXT* lpDTCon;
extern DDCONTEXT* lpDDCon;
extern DDPIXELMASK g_SurfaceMask, g_BackBufferMask;

extern DDSURFACEDATA g_PrimarySD, g_BackBuffer, g_VirBackBuffer, g_WorkSD, g_ScreenCopySD;
extern std::list<DDSURFACEDATA*> g_D3DSurfaceList;

extern PALETTEENTRY g_Palette[256];
extern PALETTEENTRY g_ScreenPalette[256];
extern BYTE g_BlendTable[65536];

// ---- start-up, present, message boxes --------------------------------------

BOOL DDInit(int direct3D, platform::WindowHandle hwnd, int width, int height, int bpp, BOOL vsync, int windowed,
            int backBufferMode, int refreshRate, BOOL useRefreshRate, DDSURFACEDATA* surfaceTable,
            DDFILEDATA* fileTable, int tableCount, int reserved = 0);
void DDRelease();
void DDEnd();
BOOL DDCheckInitError(int code);
void DDSetVirBackBuffer(BOOL on);
void DDFlushVirBackBuffer(DDSURFACEDATA* dst, DDSURFACEDATA* src);
BOOL DDPresent(int rate, int b, int c);
BOOL DDSetDialogBoxMode(BOOL on);
int DDMesBox(const char* text, const char* caption, unsigned type);
void DDSetDefaultStates();
void DDGetMaskShift(DDPIXELMASK* mask);

// Scene and render target (scene renderer; the page renderer has none).
BOOL DDBeginScene();
void DDEndScene();
BOOL DDSetRenderTarget(int zero, DDSURFACEDATA* surface);
// Draw states of the quads that follow, until reset.
void DDSetDiffuse(DWORD argb);
void DDResetDiffuse();
void DDSetColorOp(int op);
void DDResetColorOp();
void DDSetAlphaOp(int op);
void DDResetAlphaOp();

// ---- surfaces --------------------------------------------------------------

void DDClearSurfaceData(DDSURFACEDATA* surface);
void DDAllocSurfaceRecord(DDSURFACEDATA* surface);
void DDResolveAlias(DDSURFACEDATA** surface);
BOOL DDRedirectBackBuffer(DDSURFACEDATA** surface);
BOOL DDCreateSurface(DDSURFACEDATA* surface, int w, int h, BOOL colorKey, int ddMemoryType, int d3dMemoryType,
                     DDSURFACEDATA* alias, BOOL restore);
// 0 success; 8 the bitmap cannot be loaded; 4 the page surface cannot be
// made; 1 the mirror cannot be built; a negative code from the scene device.
int DDCreateSurfaceFromFile(DDSURFACEDATA* surface, const char* file, BOOL colorKey, int bpp, int ddMemoryType,
                            int d3dMemoryType, DDSURFACEDATA* alias, BOOL palMap, int mirrorX, int mirrorY,
                            BOOL restore);
// FALSE for every non-zero result of DDCreateSurfaceFromFile.
BOOL DDCheckSurfaceError(int code);
BOOL DDLoadSurfaceTable(DDSURFACEDATA* table, const int* list, int count);
BOOL DDCheckBitmapSize(BOOL* larger, const char* file, int w, int h);
BOOL DDReloadSurface(DDSURFACEDATA* surface, int bpp);
void DDReleaseSurface(DDSURFACEDATA* surface);
inline void DDFreeSurface(DDSURFACEDATA* surface) { DDReleaseSurface(surface); }
void DDReleaseSurfaceVector(std::vector<DDSURFACEDATA>& surfaces);
void DDReleaseSurfaceList(std::list<DDSURFACEDATA>& surfaces);
BOOL DDAddSurface(std::vector<DDSURFACEDATA>& surfaces, std::vector<DDFILEDATA>& records, int w, int h, BOOL colorKey,
                  int ddMemoryType, int d3dMemoryType, DDSURFACEDATA* alias);
BOOL DDAddSurfaceToList(std::list<DDSURFACEDATA>& surfaces, std::list<DDFILEDATA>& records, int w, int h,
                        BOOL colorKey, int ddMemoryType, int d3dMemoryType, DDSURFACEDATA* alias);
BOOL DDInsertSurfaceToList(std::list<DDSURFACEDATA>& surfaces, std::list<DDFILEDATA>& records, unsigned position,
                           int w, int h, BOOL colorKey, int ddMemoryType, int d3dMemoryType, DDSURFACEDATA* alias);
BOOL DDRemoveSurfaceFromList(std::list<DDSURFACEDATA>& surfaces, std::list<DDFILEDATA>& records,
                             DDSURFACEDATA* surface);
void DDAdjustTextureSize(int* w, int* h);
BOOL DDCheckTextureSize(int w, int h);
BOOL CreateMirror(DDSURFACEDATA* surface, DDSURFACEDATA* source, int mirrorX, int mirrorY);

// Source-rectangle mirroring of an alias surface, and blit clipping.
void DDMirrorRect(DDSURFACEDATA* surface, int* sx, int* sy, int* sw, int* sh);
BOOL DDClipBlt(DDSURFACEDATA* dst, int* x, int* y, int* w, int* h, DDSURFACEDATA* src, int* sx, int* sy, int* sw,
               int* sh);

// ---- palette and transparent colour ----------------------------------------

DWORD PalNumToRGB(DWORD palNum);
WORD DDPalToRGB16(const PALETTEENTRY* entry);
BOOL DDLoadPaletteFromFile(PALETTEENTRY* pal, const char* file);
BOOL DDSetTransmit(const char* file);
void DDSetTransmit(BYTE red, BYTE green, BYTE blue);
BOOL CopyBitmap(DDSURFACEDATA* surface, const char* file, int bpp, BOOL palMap, int mirrorX, int mirrorY);
BOOL DDCreatePalMap(BYTE** map, DDSURFACEDATA* surface);
void DDSetPalette_UnPal(PALETTEENTRY* entries, DDSURFACEDATA* surface);

// ---- pixel access ----------------------------------------------------------

// The lock of a page-renderer surface, as the page device describes it.
struct DDSURFACEDESC2 {
  DWORD dwSize;
  DWORD dwWidth, dwHeight;
  int32_t lPitch;
  void* lpSurface;
};
BOOL DDLock(DDSURFACEDATA* surface, DDSURFACEDESC2* desc, BYTE** bits, int bpp);

// Makes a surface addressable memory under either renderer; the release
// unlocks. Pixel (x, y) is at m_lpBits + (y * pitch + x) * m_nBytes.
class cPixelLock {
 public:
  cPixelLock() = default;
  ~cPixelLock() { Unlock(); }
  cPixelLock(const cPixelLock&) = delete;
  cPixelLock& operator=(const cPixelLock&) = delete;
  BOOL Lock(DDSURFACEDATA* surface, int* pitchInPixels);
  void Unlock();

  DDSURFACEDATA* m_lpSD = nullptr;
  BYTE* m_lpBits = nullptr;
  int32_t m_nBpp = 32;
  int32_t m_nBytes = 4;
};

BOOL DDIsFullscreenBackBuffer(const DDSURFACEDATA* surface);
BOOL DDLoadBlendTable(BYTE* table, const char* path);
// Whether a source pixel counts as transparent (see the effects' flag 1).
BOOL DDIsTransparentPixel(DWORD pixel);
// A pixel in g_SurfaceMask form made fit for the full-screen 16-bit back
// buffer: red and blue kept, the five-bit green doubled, no alpha.
WORD DDRepackToBackBuffer16(WORD pixel);

// Helpers the later drawing parts share.
namespace ddinternal {
// Page renderer: the colour fill of a rectangle (left and top at least 0,
// right and bottom at most the surface's size) with a device colour.
int FillRectPage(DDSURFACEDATA* surface, int x, int y, int w, int h, DWORD color);
// Scene renderer: the pixel-copy path of a blit (no clipping: pixels outside
// either surface are skipped).
void BltCpu(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int sx, int sy, int sw, int sh,
            int flag);
// The device colour of palette number 0 of a page-renderer surface.
DWORD PageColorOf(DWORD palNum);
}  // namespace ddinternal
