#pragma once
#include <atomic>
#include <list>
#include <string>
#include <vector>

#include "foundation/containers.h"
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
  int32_t nTexIndex;                       // 0 = the back buffer
  softdev::SceneSurface* lpSurface;        // level 0 of the texture, or the device back buffer
  softdev::SceneSurface* lpSystemSurface;  // system-memory twin of a render target
  softdev::VertexBuffer* lpVB;             // the surface's own 112-byte quad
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
// Presents wait for the display's refresh (no frame limiter). Set by DDInit
// and by the start-up's measure of what presenting does; read by the game
// thread's present while the window thread may change it.
extern std::atomic<int32_t> g_bVSync;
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
// Every scene blit and effect takes these two steps, most of them for a
// surface that has no alias and is not the back buffer: inline, so that
// those cost their tests alone.
inline void DDResolveAlias(DDSURFACEDATA** sd) {
  if (lpDTCon && sd && *sd && (*sd)->lpAlias) *sd = (*sd)->lpAlias;
}
inline BOOL DDRedirectBackBuffer(DDSURFACEDATA** sd) {
  if (lpDTCon && lpDTCon->bVirBackBuffer && sd && *sd == &g_BackBuffer) {
    *sd = &g_VirBackBuffer;
    return TRUE;
  }
  return FALSE;
}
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
// A picture the run cannot go on without could not be read or given its
// surface: the run's stop line names the file, what it is ("the picture",
// "the palette picture") and why (the cause given, else why the bitmap
// cannot be read); the report log and an error box say "%s の読み込みに失敗！"
// with the same cause.
void StopOnUnusablePicture(const char* file, const char* what, std::string cause = "");
BOOL DDCheckBitmapSize(BOOL* larger, const char* file, int w, int h);
BOOL DDReloadSurface(DDSURFACEDATA* surface, int bpp);
void DDReleaseSurface(DDSURFACEDATA* surface);
inline void DDFreeSurface(DDSURFACEDATA* surface) { DDReleaseSurface(surface); }
void DDReleaseSurfaceVector(std::vector<DDSURFACEDATA>& surfaces);
void DDReleaseSurfaceList(std::list<DDSURFACEDATA>& surfaces);
BOOL DDAddSurface(std::vector<DDSURFACEDATA>& surfaces, std::vector<DDFILEDATA>& records, int w, int h, BOOL colorKey,
                  int ddMemoryType, int d3dMemoryType, DDSURFACEDATA* alias);
BOOL DDAddSurfaceToList(std::list<DDSURFACEDATA>& surfaces, std::list<DDFILEDATA>& records, int w, int h, BOOL colorKey,
                        int ddMemoryType, int d3dMemoryType, DDSURFACEDATA* alias);
BOOL DDInsertSurfaceToList(std::list<DDSURFACEDATA>& surfaces, std::list<DDFILEDATA>& records, unsigned position, int w,
                           int h, BOOL colorKey, int ddMemoryType, int d3dMemoryType, DDSURFACEDATA* alias);
BOOL DDRemoveSurfaceFromList(std::list<DDSURFACEDATA>& surfaces, std::list<DDFILEDATA>& records,
                             DDSURFACEDATA* surface);
void DDAdjustTextureSize(int* w, int* h);
BOOL DDCheckTextureSize(int w, int h);
BOOL CreateMirror(DDSURFACEDATA* surface, DDSURFACEDATA* source, int mirrorX, int mirrorY);

// Source-rectangle mirroring of an alias surface, and blit clipping. The
// test for an alias is inline (most surfaces have none), the mirroring of
// the rectangle out of line.
namespace ddinternal {
void MirrorRectOf(const DDSURFACEDATA* surface, int* sx, int* sy, int* sw, int* sh);
}
inline void DDMirrorRect(DDSURFACEDATA* sd, int* sx, int* sy, int* sw, int* sh) {
  if (!lpDTCon || !sd || !sd->lpAlias) return;
  ddinternal::MirrorRectOf(sd, sx, sy, sw, sh);
}
BOOL DDClipBlt(DDSURFACEDATA* dst, int* x, int* y, int* w, int* h, DDSURFACEDATA* src, int* sx, int* sy, int* sw,
               int* sh);

// ---- blits -----------------------------------------------------------------
//
// The last argument of every blit is the flag: 1 = pixels of the transparent
// colour are not drawn, 0 = everything is copied.
//
// Page renderer: the rectangles are clipped (DDClipBlt), then the page
// device copies (same size: BltFast, scaled: Blt, nearest pixel); the result
// is the device's (0 when it drew) and 0 when nothing was left to draw. The
// draw-parameter pair of the Ex forms is ignored.
//
// Scene renderer: the source rectangle of an alias surface is mirrored
// (DDMirrorRect), aliases are resolved and the back buffer redirected; when
// the destination is a render target and the source is not a system-memory
// texture the blit is a quad (clipped by DDClipBlt, queued when a sprite
// batch collects, else drawn at once under the draw states: vertex colour
// dwDiffuse, colour op nColorOp, alpha op nAlphaOp, source-alpha blending;
// a keyed source blitted with flag 0 first clears the destination rectangle
// to the target's transparent value). Otherwise it is a pixel copy on the
// CPU (ddinternal::BltCpu), which ignores draw states and batches. The
// result is 0.
int DDBlt(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int sx, int sy, int flag);
int DDStretchBlt(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int sx, int sy, int sw, int sh,
                 int flag);
// Scene renderer: dwDiffuse and nColorOp from the pair for this one blit,
// then both reset; a null pair blits with the current states.
int DDBltEx(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int sx, int sy, int flag,
            const DDDRAWPARAM* param);
int DDStretchBltEx(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int sx, int sy, int sw, int sh,
                   int flag, const DDDRAWPARAM* param);

// ---- sprite batches (scene renderer; the page renderer ignores them) ---------

struct DDBATCHITEM {
  int32_t nIndex;  // position in Items when queued
  int32_t nKey;    // sort key
  DDSURFACEDATA* lpDst;
  DDSURFACEDATA* lpSrc;
  int32_t x, y, w, h, sx, sy, sw, sh;
  int32_t nFlag;
  DWORD dwDiffuse;
  int32_t nColorOp, nAlphaOp;
  int32_t nReserved;  // always 0
  BOOL bRectOrder;    // the key came from a cell registration
};

struct DDBATCHORDER {
  DDSURFACEDATA* lpSD;
  BOOL bRect;
  int32_t sx, sy;
  int32_t nKey;
};

struct DDBATCH {
  BOOL bOn = 1;  // 1 collects; 0 lets blits draw at once while the batch stays open
  std::vector<DDBATCHITEM> Items;
  BYTE* lpVertexData = nullptr;
  softdev::VertexBuffer* lpVB = nullptr;
  softdev::IndexBuffer* lpIB = nullptr;
  int32_t nSeq = 0;
  BOOL bSort = 0;
  std::vector<DDBATCHORDER> Order;
};

constexpr int DD_MAX_BATCHES = 100;
extern cList<DDBATCH> g_BatchList;  // the last one is the open batch
extern DDBATCH* g_CurBatch;         // null when none is open
extern int32_t g_nCurBatch;         // its number (count - 1)

// Opens a batch (at most 100 nest; a further one opens nothing). With sort
// set, quads are drawn ordered by key: the keys of the registrations that
// match their source, quads of one source kept together in the first one's
// place, then arrival.
void DDBeginBatch(BOOL sort);
void DDSuspendBatch();
void DDResumeBatch();
// Registrations (sorting batch only): the whole surface, or the cell whose
// source rectangle starts at (sx, sy); the n-th registration's key is
// n x 100000.
void DDSetBatchOrder(DDSURFACEDATA* surface);
void DDSetBatchOrderRect(DDSURFACEDATA* surface, int sx, int sy);
// Draws the open batch in runs of consecutive quads sharing source,
// destination and states, and closes it; the enclosing batch is open again.
void DDEndBatch();
// Frees every batch still open (at exit).
void DDReleaseBatches();

// ---- fills -------------------------------------------------------------------
//
// Page renderer: a colour fill of the rectangle clipped to the surface on
// every side (a rectangle that is inverted or wholly outside is refused);
// the result is the device's. Scene renderer: a render target gets a Clear
// when the colour is its transparent value and the surface is keyed, a
// queued fill while the fill batch is on, else a coloured quad blended by
// the colour's alpha; a system-memory texture gets the colour stored as it
// is. The result is 0.
int DDFillRect(DDSURFACEDATA* surface, int x, int y, int w, int h, DWORD palNum);
int DDFill(DDSURFACEDATA* surface, DWORD palNum);
// color: ARGB under the scene renderer, a pixel value under the page one.
int DDFillRectColor(DDSURFACEDATA* surface, int x, int y, int w, int h, DWORD color);
int DDFillColor(DDSURFACEDATA* surface, DWORD color);
// One pixel; nothing outside the surface.
void DDPSet(DDSURFACEDATA* surface, int x, int y, DWORD palNum);

struct DDFILLITEM {
  DDSURFACEDATA* lpSD;
  int32_t x, y, w, h;
  DWORD dwColor;
};
struct DDFILLBATCH {
  BOOL bOn = 0;
  std::vector<DDFILLITEM> Fills;
  BYTE* lpVertexData = nullptr;
  softdev::VertexBuffer* lpVB = nullptr;
  softdev::IndexBuffer* lpIB = nullptr;
};
extern DDFILLBATCH g_FillBatch;
// Scene renderer: fills into render targets are collected until the end,
// then drawn in runs of one surface. Pairs do not nest.
void DDBeginFillBatch();
int DDEndFillBatch();
// Frees the fill batch's buffers (at exit).
void DDReleaseFillBatch();

// ---- framed images ---------------------------------------------------------------

// An outline of thickness t inside the rectangle, as four fills in one fill
// batch.
void DDDrawFrame(DDSURFACEDATA* surface, int x, int y, int w, int h, int thickness, DWORD palNum);
// The image's (0, 0, w, h) at (x, y) with the transparent colour, then an
// outline of thickness t around it.
void DDBltFrame(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int thickness, DWORD palNum);

// ---- palette-less colour operations -------------------------------------------

// Page renderer at 16 and 32 bits: every pixel of dst becomes src's pixel
// at the same place faded toward (red, green, blue) by level (256 = the
// source, 0 = the colour). Always TRUE.
BOOL DDFade_UnPal(DDSURFACEDATA* dst, int level, int red, int green, int blue, DDSURFACEDATA* src);
// Scene renderer: the whole of dst drawn over by src through a quad of
// vertex colour ((255 - alpha) << 24 | rgb), colour and alpha MODULATE.
// x, y, w and h are not used. Always 1.
int DDChangeColor(DDSURFACEDATA* dst, int x, int y, int w, int h, int alpha, BYTE red, BYTE green, BYTE blue);
int DDChangeColorEx(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int alpha, BYTE red, BYTE green,
                    BYTE blue);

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
// unlocks. Pixel (x, y) is at m_lpBits + (y * pitch + x) * m_nBytes. A
// lock for reading only leaves a scene render target as it is at the
// release (its pixels are not copied back).
class cPixelLock {
 public:
  cPixelLock() = default;
  ~cPixelLock() { Unlock(); }
  cPixelLock(const cPixelLock&) = delete;
  cPixelLock& operator=(const cPixelLock&) = delete;
  BOOL Lock(DDSURFACEDATA* surface, int* pitchInPixels, bool readOnly = false);
  void Unlock();

  DDSURFACEDATA* m_lpSD = nullptr;
  BYTE* m_lpBits = nullptr;
  int32_t m_nBpp = 32;
  int32_t m_nBytes = 4;
  bool m_bReadOnly = false;

 private:
  // The scene renderer's part of Unlock, kept apart from the page
  // renderer's few steps.
  [[gnu::noinline]] void UnlockScene(DDSURFACEDATA* sd);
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
// The four corners (top left, bottom left, top right, bottom right) of a
// quad over [x, x + w) x [y, y + h) in the 28-byte vertex form, with
// texture coordinates u0 .. u1, v0 .. v1.
void WriteQuad(BYTE* out, int x, int y, int w, int h, DWORD diffuse, float u0, float v0, float u1, float v1);
// The value a render target shows where it is transparent (an ARGB colour
// for Clear): the key colour on the back buffer, texel 0 on a texture.
DWORD TransparentValueOf(const DDSURFACEDATA* target);
// Scene renderer: the quad blit after clipping (queued or drawn).
void QuadBlt(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int sx, int sy, int sw, int sh,
             int flag);
// Sets stage 0 to the given colour and alpha operations on texture and
// diffuse.
void SetStage(int colorOp, int alphaOp);
}  // namespace ddinternal
