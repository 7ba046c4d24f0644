// Surfaces: creation, files, the slot table, release, aliases and mirrors.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "foundation/globals.h"
#include "foundation/log.h"
#include "foundation/msgbox.h"
#include "foundation/sjis_literal.h"
#include "foundation/text.h"
#include "graphics/clip.h"
#include "graphics/dd.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/messages.h"

// Makes, fills and releases picture surfaces for two devices, and lpDTCon decides which: when it
// is set a surface keeps its texture in lpDT, otherwise a page surface in lpDD. The public create
// calls choose the path, the helpers allocate the record and then the pixels, and DDReleaseSurface
// frees whichever record it finds. A create does not free what a scene record already owns, so
// release comes first. This list holds bare pointers to scene surfaces with a texture of their
// own, so a listed record must keep its address, or be followed when it moves, until it is
// released.
std::list<DDSURFACEDATA*> g_D3DSurfaceList;

namespace {

// Cuts the name to 259 characters and ends it; a null source gives an empty name. The caller may
// pass the record's own szFileName, and strncpy must not be given the same memory twice, hence the
// early return.
void CopyName(char (&dst)[260], const char* src) {
  if (src == dst) return;
  std::strncpy(dst, src ? src : "", sizeof dst - 1);
  dst[sizeof dst - 1] = '\0';
}

// Why the last picture's texture could not be made, in the person's words
// ("" when the renderer gave no cause of its own).
std::string g_TextureCause;

// The texture of a picture could not be made: the size the scene renderer
// refuses, else the renderer's error.
std::string TextureCause(const platform::BitmapImage& bmp, int w, int h, HRESULT hr) {
  std::string cause;
  // The size tested is the adjusted one, which can pass the limit when the picture itself does
  // not. With a limit of 4096, a 5000 x 3000 picture rounded up to 8192 x 4096 reads "5000 x 3000
  // pixels (8192 x 4096 as a texture), larger than the 4096 x 4096 the scene renderer takes".
  if (w > lpDTCon->d3dCaps.maxTextureWidth || h > lpDTCon->d3dCaps.maxTextureHeight) {
    FormatString(cause, "%d x %d pixels", bmp.width, bmp.height);
    if (w != bmp.width || h != bmp.height)
      cause += " (" + std::to_string(w) + " x " + std::to_string(h) + " as a texture)";
    FormatString(cause, "%s, larger than the %d x %d the scene renderer takes", cause.c_str(),
                 lpDTCon->d3dCaps.maxTextureWidth, lpDTCon->d3dCaps.maxTextureHeight);
    return cause;
  }
  if (hr == softdev::ERR_OUTOFVIDEOMEMORY) return "out of video memory";
  FormatString(cause, "the scene renderer could not make its texture (error %x)", unsigned(hr));
  return cause;
}

// A texture that could not be made in system memory ends the program.
void TextureFatal() {
  // The box needs a text to show, but the close is posted with or without one.
  if (lpDTCon && !lpDTCon->strTextureErr.empty()) ErrBoxF("%s", lpDTCon->strTextureErr.c_str());
  PostCloseToMainWindow();
}

// Moving a vector of surfaces moves the records the scene renderer lists;
// the list follows them.
void FollowMovedRecords(const DDSURFACEDATA* oldBase, size_t count, DDSURFACEDATA* newBase) {
  // The old block may already be freed, so its addresses are compared and never read. An empty
  // vector may have no old block, and then nothing was listed from it.
  if (oldBase == newBase || !oldBase) return;
  for (auto& p : g_D3DSurfaceList) {
    for (size_t i = 0; i < count; ++i)
      if (p == oldBase + i) {
        // The position in the vector is what survives the move: a pointer to oldBase + 2 becomes
        // newBase + 2. Pointers outside the old block belong to other owners and stay.
        p = newBase + i;
        break;
      }
  }
}

// Memory type 1 asks for system memory at once; another type tries video memory first and falls
// back to system memory. Without g_lpDD both tries fail and the result is FALSE.
BOOL CreatePageSurface(DDSURFACEDATA* sd, int w, int h, BOOL colorKey, int memoryType) {
  DDAllocSurfaceRecord(sd);
  softdev::PageSurface* s = nullptr;
  HRESULT hr = g_lpDD ? g_lpDD->CreateSurface(w, h, memoryType == 1, &s) : softdev::ERR_GENERIC;
  if (hr != softdev::OK) {
    if (memoryType == 1) {
      LogAndDebug("CreateSurface System Err");
      return FALSE;
    }
    hr = g_lpDD ? g_lpDD->CreateSurface(w, h, true, &s) : softdev::ERR_GENERIC;
    if (hr != softdev::OK) {
      LogAndDebug("CreateSurface Video -> System Err");
      return FALSE;
    }
    // The record has to tell where the surface really ended up.
    memoryType = 1;
  }
  // The old surface goes only after the new one exists, so a failed create leaves the record with
  // what it had.
  delete sd->lpDD->lpDDS;
  sd->lpDD->lpDDS = s;
  if (colorKey == 1 && s->SetColorKey(g_dwTransmit) != softdev::OK) LogAndDebug("SetColorKey Err");
  // The sizes must be set before the fill below, because FillRectPage cuts its rectangle to them.
  sd->nWidth = sd->nTexWidth = w;
  sd->nHeight = sd->nTexHeight = h;
  sd->nMemoryType = memoryType;
  ddinternal::FillRectPage(sd, 0, 0, w, h, ddinternal::PageColorOf(0));
  return TRUE;
}

// The record of a new scene surface, both for an empty one and for one
// from a file: its names, memory type and colour key, no texture yet, and
// (unless it is an alias of another) a texture index and a vertex buffer.
// A restore keeps what the record has. OK, or the device's error.
HRESULT BeginSceneSurface(DDSURFACEDATA* sd, const char* name, const char* fileName, BOOL colorKey, int d3dMemoryType,
                          DDSURFACEDATA* alias, BOOL restore) {
  // Runs for a restore as well; it leaves an existing record alone.
  DDAllocSurfaceRecord(sd);
  if (restore) return softdev::OK;
  DTDATA* dt = sd->lpDT;
  std::strcpy(sd->szName, name);
  CopyName(sd->szFileName, fileName);
  dt->nMemoryType = d3dMemoryType;
  // These pointers are overwritten, not freed. A record that owns a texture has to be released
  // before a create that is not a restore.
  dt->lpSurface = nullptr;
  dt->lpSystemSurface = nullptr;
  dt->lpTexture = nullptr;
  dt->bColorKey = colorKey == 1;
  if (alias) return softdev::OK;
  // The index identifies this texture in g_D3DSurfaceList: DDReleaseSurface drops the entries that
  // carry the same one.
  dt->nTexIndex = lpDTCon->nTextureCount++;
  const HRESULT hr = lpDevice->CreateVertexBuffer(112, &dt->lpVB);
  if (hr != softdev::OK) LogAndDebug("CreateVertexBuffer Err %x", unsigned(hr));
  return hr;
}

BOOL CreateSceneSurface(DDSURFACEDATA* sd, int w, int h, BOOL colorKey, int ddMemoryType, int d3dMemoryType,
                        DDSURFACEDATA* alias, BOOL restore) {
  // "E" stands in the file name's place for a surface without a file, the same mark
  // DDLoadSurfaceTable looks for in the file table.
  if (BeginSceneSurface(sd, "OffScreen", "E", colorKey, d3dMemoryType, alias, restore) != softdev::OK) return FALSE;
  DTDATA* dt = sd->lpDT;
  // An alias gets sizes and a link but no pixels, and it is not put on the surface list.
  if (alias) {
    sd->lpAlias = alias;
    sd->nWidth = sd->nTexWidth = w;
    sd->nHeight = sd->nTexHeight = h;
    sd->nMemoryType = ddMemoryType;
    return TRUE;
  }
  // The texture may be larger than the surface asked for, so both sizes are kept. With
  // power-of-two textures, 640 x 480 asks for a 1024 x 512 texture while nWidth and nHeight stay
  // 640 and 480.
  const int askedW = w, askedH = h;
  DDAdjustTextureSize(&w, &h);
  // A size over the limit is only logged here; the device still gets to accept or refuse it.
  if (!DDCheckTextureSize(w, h)) LogAndDebug("上記の理由でテクスチャの描画が失敗する可能性があります。(空)"_sj);
  if (dt->nMemoryType == DTMEMORYTYPE_VIDEO_NORT) dt->nMemoryType = DTMEMORYTYPE_VIDEO_RT;
  if (dt->nMemoryType == DTMEMORYTYPE_VIDEO_RT) {
    dt->bRenderTarget = 1;
    softdev::SceneTexture* t = nullptr;
    HRESULT hr =
        lpDevice->CreateTexture(w, h, softdev::USAGE_RENDERTARGET, lpDTCon->fmtTexture, softdev::POOL_DEFAULT, &t);
    if (hr == softdev::ERR_OUTOFVIDEOMEMORY) {
      LogAndDebug("VRAM不足のためシステムメモリにテクスチャを作成します。(空)"_sj);
      // Changing the type sends control into the system memory block below, so a first create
      // tries again there instead of failing.
      dt->nMemoryType = DTMEMORYTYPE_SYSTEM;
    } else if (hr != softdev::OK) {
      return FALSE;
    } else {
      dt->lpTexture = t;
    }
  }
  // A texture in system memory is not made again by a restore; the record keeps the one it has.
  if (dt->nMemoryType == DTMEMORYTYPE_SYSTEM && !restore) {
    dt->bRenderTarget = 0;
    softdev::SceneTexture* t = nullptr;
    HRESULT hr =
        lpDevice->CreateTexture(w, h, softdev::USAGE_DYNAMIC, lpDTCon->fmtTexture, softdev::POOL_SYSTEMMEM, &t);
    if (hr != softdev::OK) {
      LogAndDebug("D3DXCreateTexture Err hr = %x", unsigned(hr));
      TextureFatal();
      return FALSE;
    }
    dt->lpTexture = t;
  }
  // Reached without a texture when the memory type matched neither block above.
  if (!dt->lpTexture) {
    LogAndDebug("GetSurfaceLevel Err hr = %x", unsigned(softdev::ERR_INVALIDCALL));
    return FALSE;
  }
  // This is level 0 of the texture, not a separate object: DDReleaseSurface deletes lpTexture and
  // leaves lpSurface alone.
  dt->lpSurface = dt->lpTexture->Level0();
  dt->SurfaceDesc = dt->lpTexture->GetLevelDesc();
  // A video memory render target also gets a system memory surface of the same size and format. It
  // takes the texture's real description, so it must come after the lines above, and a restore
  // keeps the existing one.
  if (dt->nMemoryType == DTMEMORYTYPE_VIDEO_RT && !restore) {
    HRESULT hr =
        lpDevice->CreateOffscreenPlainSurface(dt->SurfaceDesc.width, dt->SurfaceDesc.height, dt->SurfaceDesc.format,
                                              softdev::POOL_SYSTEMMEM, &dt->lpSystemSurface);
    if (hr != softdev::OK) {
      LogAndDebug("CreateOffscreenPlainSurface Err hr = %x", unsigned(hr));
      TextureFatal();
      return FALSE;
    }
  }
  sd->nWidth = askedW;
  sd->nHeight = askedH;
  sd->nTexWidth = dt->SurfaceDesc.width;
  sd->nTexHeight = dt->SurfaceDesc.height;
  // A new texture is cleared to the transparent colour by drawing to it, and the current target is
  // put back at once so that later drawing does not land here. If it cannot become the target, it
  // is left uncleared and the create still succeeds.
  if (DDSetRenderTarget(0, sd)) {
    lpDevice->Clear(nullptr, lpDTCon->dwTransmitARGB);
    DDSetRenderTarget(0, lpDTCon->lpCurrentRT);
  }
  // Listed last, so a surface that failed on the way is never in the list. A restored surface is
  // already there and would be listed twice.
  if (!restore) g_D3DSurfaceList.push_back(sd);
  return TRUE;
}

int CreatePageSurfaceFromFile(DDSURFACEDATA* sd, const char* file, BOOL colorKey, int bpp, int ddMemoryType,
                              BOOL palMap, int mirrorX, int mirrorY) {
  platform::BitmapImage bmp;
  std::string why;
  // The bitmap is read here for its size, which the surface needs before CopyBitmap can fill it
  // from the same file. The results are the codes DDCheckSurfaceError knows: 8 for a picture that
  // cannot be read or copied, 4 for a surface that cannot be made.
  if (!file || !platform::LoadBitmapFile(file, bmp, &why)) {
    DebugLog(file ? file : "");
    return 8;
  }
  if (!CreatePageSurface(sd, bmp.width, bmp.height, colorKey, ddMemoryType)) return 4;
  if (!CopyBitmap(sd, file, bpp, palMap, mirrorX, mirrorY)) return 8;
  sd->nMirrorX = mirrorX;
  sd->nMirrorY = mirrorY;
  sd->nWidth = sd->nTexWidth = bmp.width;
  sd->nHeight = sd->nTexHeight = bmp.height;
  // DDReloadSurface reads the picture again by this name.
  CopyName(sd->szFileName, file);
  sd->nMemoryType = ddMemoryType;
  return 0;
}

int CreateSceneSurfaceFromFile(DDSURFACEDATA* sd, const char* file, BOOL colorKey, int bpp, int ddMemoryType,
                               int d3dMemoryType, DDSURFACEDATA* alias, BOOL palMap, int mirrorX, int mirrorY,
                               BOOL restore) {
  // Cleared first, so that DDLoadSurfaceTable cannot report the cause of an earlier picture for
  // this one.
  g_TextureCause.clear();
  // The record is set up before the file is read, so even a failed load leaves one in sd that
  // DDReleaseSurface has to free.
  const HRESULT begun = BeginSceneSurface(sd, "OffScreenFromFile", file, colorKey, d3dMemoryType, alias, restore);
  if (begun != softdev::OK) return begun;  // a failure, never the success code
  DTDATA* dt = sd->lpDT;
  // Read whole here, so that a file that cannot be read fails now; the
  // texture's pixels are made from it when first drawn.
  auto read = std::make_shared<platform::BitmapImage>();
  if (!file || !platform::LoadBitmapFile(file, *read)) {
    if (file && *file) LogAndDebug("LoadImage Err %s", platform::ShownGamePath(file).c_str());
    return 8;
  }
  const std::shared_ptr<const platform::BitmapImage> image = std::move(read);
  const platform::BitmapImage& bmp = *image;
  // For an alias the file serves to give the size; no texture is made from it.
  if (alias) {
    sd->lpAlias = alias;
    sd->nWidth = sd->nTexWidth = bmp.width;
    sd->nHeight = sd->nTexHeight = bmp.height;
  } else {
    int w = bmp.width, h = bmp.height;
    DDAdjustTextureSize(&w, &h);
    if (!DDCheckTextureSize(w, h))
      LogAndDebug("上記の理由でテクスチャの描画が失敗する可能性があります。(%s)"_sj,
                  platform::ShownGamePath(file).c_str());
    const RGBTRIPLE& k = g_nBpp == 32 ? lpDTCon->rgbTransmit : lpDTCon->rgbTransmitKey;
    // Packs the transparent colour as opaque ARGB, alpha in the top byte: red 255, green 0, blue
    // 255 gives 0xFFFF00FF.
    const uint32_t key = 0xFF000000u | (uint32_t(k.rgbtRed) << 16) | (k.rgbtGreen << 8) | k.rgbtBlue;
    if (dt->nMemoryType == DTMEMORYTYPE_VIDEO_NORT) {
      DebugLogF(
          "DDCreateSurfaceFromFile Err DTMEMORYTYPE_VIDEO_NORTの指定は未対応です。DTMEMORYTYPE_VIDEO_RTでテクスチャを作成します。"_sj);
      dt->nMemoryType = DTMEMORYTYPE_VIDEO_RT;
    }
    if (dt->nMemoryType == DTMEMORYTYPE_VIDEO_RT) {
      // A texture made from a file goes to the managed pool without the render target usage,
      // although its memory type keeps the VIDEO_RT name.
      dt->bRenderTarget = 0;
      softdev::SceneTexture* t = nullptr;
      HRESULT hr = softdev::CreateTextureFromBitmap(lpDevice, image, w, h, 0, lpDTCon->fmtTexture,
                                                    softdev::POOL_MANAGED, key, &t);
      if (hr == softdev::ERR_OUTOFVIDEOMEMORY) {
        LogAndDebug("VRAM不足のためシステムメモリにテクスチャを作成します。(%s)"_sj,
                    platform::ShownGamePath(file).c_str());
        // As for an empty surface, this leads into the system memory block below.
        dt->nMemoryType = DTMEMORYTYPE_SYSTEM;
      } else if (hr != softdev::OK) {
        LogAndDebug("テクスチャの作成に失敗。(%s)"_sj, platform::ShownGamePath(file).c_str());
        g_TextureCause = TextureCause(bmp, w, h, hr);
        return hr;
      } else {
        // On a restore the record still holds the old texture, which is replaced here. On a first
        // create the pointer is null and the delete does nothing.
        delete dt->lpTexture;
        dt->lpTexture = t;
      }
    }
    if (dt->nMemoryType == DTMEMORYTYPE_SYSTEM && !restore) {
      softdev::SceneTexture* t = nullptr;
      HRESULT hr = softdev::CreateTextureFromBitmap(lpDevice, image, w, h, softdev::USAGE_DYNAMIC, lpDTCon->fmtTexture,
                                                    softdev::POOL_SYSTEMMEM, key, &t);
      if (hr != softdev::OK) {
        LogAndDebug("D3DXCreateTextureFromFileEx Err %x %s", unsigned(hr), platform::ShownGamePath(file).c_str());
        g_TextureCause = TextureCause(bmp, w, h, hr);
        TextureFatal();
        return hr;
      }
      dt->lpTexture = t;
    }
    if (!dt->lpTexture) return softdev::ERR_INVALIDCALL;
    dt->lpSurface = dt->lpTexture->Level0();
    dt->SurfaceDesc = dt->lpTexture->GetLevelDesc();
    sd->nWidth = bmp.width;
    sd->nHeight = bmp.height;
    sd->nTexWidth = dt->SurfaceDesc.width;
    sd->nTexHeight = dt->SurfaceDesc.height;
    // The mirrored picture is drawn from a plain second copy, loaded with both mirror steps 0 so
    // that this branch is not entered again. The copy is released whether or not the mirroring
    // worked, which also takes it off the surface list.
    if (mirrorX || mirrorY) {
      DDSURFACEDATA temp{};
      int r =
          DDCreateSurfaceFromFile(&temp, file, colorKey, bpp, ddMemoryType, d3dMemoryType, nullptr, palMap, 0, 0, 0);
      BOOL ok = r == 0 && CreateMirror(sd, &temp, mirrorX, mirrorY);
      DDReleaseSurface(&temp);
      if (!ok) {
        LogAndDebug("CreateMirror Err");
        return 1;
      }
    }
    if (!restore) g_D3DSurfaceList.push_back(sd);
  }
  return 0;
}

}  // namespace

// Resets the fields without freeing anything, so a record that owns a texture or page surface must
// go through DDReleaseSurface first.
void DDClearSurfaceData(DDSURFACEDATA* sd) {
  if (sd) *sd = DDSURFACEDATA{};
}

// An existing record is kept, which lets a restore or a second create work on the same one. A new
// one starts with its members value-initialised.
void DDAllocSurfaceRecord(DDSURFACEDATA* sd) {
  if (lpDTCon) {
    if (!sd->lpDT) sd->lpDT = new DTDATA{};
  } else {
    if (!sd->lpDD) sd->lpDD = new DDSDATA{};
  }
}

void DDAdjustTextureSize(int* w, int* h) {
  if (!lpDTCon || !w || !h) return;
  auto pow2 = [](int v) {
    // Powers of two stay as they are, and so do zero and negative sizes, which the loop below
    // could not round.
    if (v <= 0 || (v & (v - 1)) == 0) return v;
    int top = 1;
    while (top * 2 <= v) top *= 2;
    // For 640 the loop stops at 512 and the result is 1024.
    return top * 2;
  };
  if (lpDTCon->bPow2) {
    *w = pow2(*w);
    *h = pow2(*h);
  }
  // Squaring comes after the rounding, so the larger side is already a power of two where that is
  // needed: 640 x 480 becomes 1024 x 512 and then 1024 x 1024.
  if (lpDTCon->bSquareOnly) *w = *h = std::max(*w, *h);
}

// The width is tested first and the first side over its limit ends the check, so a picture too
// large both ways logs one message. A size equal to the limit passes.
BOOL DDCheckTextureSize(int w, int h) {
  if (!lpDTCon) return TRUE;
  if (w > lpDTCon->d3dCaps.maxTextureWidth) {
    LogAndDebug("このビデオカードでは横幅%dを超える画像はサポートされていません！"_sj,
                lpDTCon->d3dCaps.maxTextureWidth);
    return FALSE;
  }
  if (h > lpDTCon->d3dCaps.maxTextureHeight) {
    LogAndDebug("このビデオカードでは縦幅%dを超える画像はサポートされていません！"_sj,
                lpDTCon->d3dCaps.maxTextureHeight);
    return FALSE;
  }
  return TRUE;
}

BOOL DDCreateSurface(DDSURFACEDATA* sd, int w, int h, BOOL colorKey, int ddMemoryType, int d3dMemoryType,
                     DDSURFACEDATA* alias, BOOL restore) {
  if (!sd) return FALSE;
  if (lpDTCon) return CreateSceneSurface(sd, w, h, colorKey, ddMemoryType, d3dMemoryType, alias, restore);
  // The page path has no use for the scene memory type, the alias or the restore flag.
  return CreatePageSurface(sd, w, h, colorKey, ddMemoryType);
}

int DDCreateSurfaceFromFile(DDSURFACEDATA* sd, const char* file, BOOL colorKey, int bpp, int ddMemoryType,
                            int d3dMemoryType, DDSURFACEDATA* alias, BOOL palMap, int mirrorX, int mirrorY,
                            BOOL restore) {
  if (!sd) return 8;
  int r;
  if (lpDTCon) {
    r = CreateSceneSurfaceFromFile(sd, file, colorKey, bpp, ddMemoryType, d3dMemoryType, alias, palMap, mirrorX,
                                   mirrorY, restore);
  } else {
    r = CreatePageSurfaceFromFile(sd, file, colorKey, bpp, ddMemoryType, palMap, mirrorX, mirrorY);
  }
  // On failure the mirror steps, memory type and palette map below are left untouched.
  if (r != 0) return r;
  sd->nMirrorX = mirrorX;
  sd->nMirrorY = mirrorY;
  sd->nMemoryType = ddMemoryType;
  if (lpDTCon) {
    // A reference to the record's own pointer, so that setting it to null below changes the record
    // and a later release does not free the map twice.
    BYTE*& sceneMap = sd->lpDT->lpPalMap;
    if (palMap && g_nBpp != 8 && !sd->lpAlias) {
      DDCreatePalMap(&sceneMap, sd);
    } else {
      delete[] sceneMap;
      sceneMap = nullptr;
    }
  }
  return 0;
}

// TRUE only for 0; other codes are logged. The scene path can return a device error or 1 for a
// failed mirror, and those print as hexadecimal through the default case.
BOOL DDCheckSurfaceError(int code) {
  switch (code) {
    case 0: return TRUE;
    case 4: DebugLog("CREATESURFACE_ERR"); break;
    case 8: DebugLog("LOADIMAGE_ERR"); break;
    case 9: DebugLog("SETCOLORKEY_ERR"); break;
    default: DebugLogF("SURFACE_ERR %x", unsigned(code)); break;
  }
  return FALSE;
}

BOOL DDLoadSurfaceTable(DDSURFACEDATA* table, const int* list, int count) {
  if (!table || !list) return FALSE;
  for (int k = 0; k < count; ++k) {
    // A table is many pictures, long to load on a busy machine: the thread
    // asked to end gives the rest up (nothing to tell, the program closes).
    if (platform::QuitPosted()) return FALSE;
    // One index serves both tables: row i of g_lpFileTable describes table[i]. The table passed in
    // therefore needs room for each index below g_nTableCount. A bad index ends the load, with the
    // surfaces made so far left in place.
    const int i = list[k];
    if (i < 0 || i >= g_nTableCount || !g_lpFileTable) {
      DebugLogF("DDLoadSurfaceTable Err %d", i);
      return FALSE;
    }
    // The slot may hold an earlier picture, whose texture the create below would overwrite without
    // freeing.
    DDReleaseSurface(&table[i]);
    const DDFILEDATA& rec = g_lpFileTable[i];
    if (std::strcmp(rec.szFileName, "E") != 0) {
      int r = DDCreateSurfaceFromFile(&table[i], rec.szFileName, rec.bColorKey, g_nBpp, rec.nDDMemoryType,
                                      rec.nD3DMemoryType, rec.lpAlias, rec.bPalMap, rec.nMirrorX, rec.nMirrorY, 0);
      // The check runs first so that a failed optional picture is still logged; the load then goes
      // on to the next entry.
      if (!DDCheckSurfaceError(r) && !rec.bOptional) {
        // A bitmap that reads and still gets no surface: the renderer's
        // cause, else the memory the surface could not have.
        std::string cause;
        // For 8 the cause stays empty, which makes StopOnUnusablePicture ask the bitmap reader why
        // the file failed.
        if (r != 8) cause = g_TextureCause.empty() ? "its surface could not be made (out of memory)" : g_TextureCause;
        StopOnUnusablePicture(rec.szFileName, "the picture", cause);
        return FALSE;
      }
    } else {
      if (!DDCreateSurface(&table[i], rec.nWidth, rec.nHeight, rec.bColorKey, rec.nDDMemoryType, rec.nD3DMemoryType,
                           rec.lpAlias, 0) &&
          !rec.bOptional) {
        OutOfMemory();
        return FALSE;
      }
    }
  }
  return TRUE;
}

void StopOnUnusablePicture(const char* file, const char* what, std::string cause) {
  // The caller's cause wins, then the reader's reason, and last the fixed text below, so the
  // message is never without a cause.
  if (cause.empty()) cause = platform::WhyBitmapUnreadable(file ? file : "");
  // A bitmap that reads and still could not be copied to its surface.
  if (cause.empty()) cause = "it could not be copied to its surface";
  SetStopFailure(file ? file : "", std::string(what) + " cannot be used: " + cause);
  std::string text;
  FormatString(text, "%s の読み込みに失敗！%s"_sj, platform::ShownGamePath(file ? file : "").c_str(),
               CauseLine(cause).c_str());
  LogAndDebug("%s", text.c_str());
  ErrBox(text);
}

BOOL DDCheckBitmapSize(BOOL* larger, const char* file, int w, int h) {
  // With the scene renderer no size is checked and *larger is not written, so the caller must have
  // set it beforehand.
  if (lpDTCon) return TRUE;
  platform::BitmapImage bmp;
  if (!file || !platform::LoadBitmapFile(file, bmp)) {
    if (larger) *larger = FALSE;
    return FALSE;
  }
  // Being larger on one side is enough; an equal size does not count.
  if (larger) *larger = bmp.width > w || bmp.height > h;
  return TRUE;
}

BOOL DDReloadSurface(DDSURFACEDATA* sd, int bpp) {
  if (lpDTCon || !sd || !sd->lpDD) return TRUE;
  // Whether a palette map is wanted is not stored on its own: a map already in the record means
  // the picture was loaded with one.
  return CopyBitmap(sd, sd->szFileName, bpp, sd->lpDD->lpPalMap != nullptr, sd->nMirrorX, sd->nMirrorY);
}

void DDReleaseSurface(DDSURFACEDATA* sd) {
  if (!sd) return;
  if (sd->lpDT) {
    DTDATA* dt = sd->lpDT;
    // An alias owns just its small record. The texture belongs to the surface it names, so nothing
    // else may be deleted here.
    if (sd->lpAlias) {
      delete dt;
      sd->lpDT = nullptr;
      return;
    }
    delete dt->lpTexture;
    delete dt->lpVB;
    delete dt->lpSystemSurface;
    const int index = dt->nTexIndex;
    // Must run before dt is deleted. The test reads the record behind the listed pointers, so a
    // listed surface that was destroyed or moved unnoticed would be read through a dead address.
    g_D3DSurfaceList.remove_if([&](DDSURFACEDATA* p) { return p == sd || (p->lpDT && p->lpDT->nTexIndex == index); });
    delete[] dt->lpPalMap;
    delete dt;
    // Null pointers make a second release of the same surface do nothing.
    sd->lpDT = nullptr;
  }
  if (sd->lpDD) {
    delete sd->lpDD->lpDDS;
    delete[] sd->lpDD->lpPalMap;
    delete sd->lpDD;
    sd->lpDD = nullptr;
  }
}

// The elements stay in the vector, emptied of what they owned; clearing it is left to the caller.
void DDReleaseSurfaceVector(std::vector<DDSURFACEDATA>& v) {
  for (auto& s : v) DDReleaseSurface(&s);
}

void DDReleaseSurfaceList(std::list<DDSURFACEDATA>& l) {
  for (auto& s : l) DDReleaseSurface(&s);
}

namespace {
// The size given to the add and insert calls is not written to the record; only the surface gets
// it.
DDFILEDATA MakeRecord(BOOL colorKey, int ddMemoryType, int d3dMemoryType, DDSURFACEDATA* alias) {
  DDFILEDATA r{};
  r.bColorKey = colorKey;
  r.nDDMemoryType = ddMemoryType;
  r.nD3DMemoryType = d3dMemoryType;
  r.lpAlias = alias;
  return r;
}
}  // namespace

BOOL DDAddSurface(std::vector<DDSURFACEDATA>& surfaces, std::vector<DDFILEDATA>& records, int w, int h, BOOL colorKey,
                  int ddMemoryType, int d3dMemoryType, DDSURFACEDATA* alias) {
  // Taken before push_back, which may move the whole vector. The surface list must be corrected
  // straight afterwards, before anything walks it.
  const DDSURFACEDATA* oldBase = surfaces.data();
  const size_t oldCount = surfaces.size();
  surfaces.push_back(DDSURFACEDATA{});
  FollowMovedRecords(oldBase, oldCount, surfaces.data());
  // Surfaces and records are matched by position, so they grow together. When the create below
  // fails, both new entries remain.
  records.push_back(MakeRecord(colorKey, ddMemoryType, d3dMemoryType, alias));
  return DDCreateSurface(&surfaces.back(), w, h, colorKey, ddMemoryType, d3dMemoryType, alias, 0);
}

BOOL DDAddSurfaceToList(std::list<DDSURFACEDATA>& surfaces, std::list<DDFILEDATA>& records, int w, int h, BOOL colorKey,
                        int ddMemoryType, int d3dMemoryType, DDSURFACEDATA* alias) {
  // List nodes keep their address, so unlike the vector version nothing has to be followed here.
  surfaces.push_back(DDSURFACEDATA{});
  records.push_back(MakeRecord(colorKey, ddMemoryType, d3dMemoryType, alias));
  return DDCreateSurface(&surfaces.back(), w, h, colorKey, ddMemoryType, d3dMemoryType, alias, 0);
}

BOOL DDInsertSurfaceToList(std::list<DDSURFACEDATA>& surfaces, std::list<DDFILEDATA>& records, unsigned position, int w,
                           int h, BOOL colorKey, int ddMemoryType, int d3dMemoryType, DDSURFACEDATA* alias) {
  // A position at or past the end of either list appends instead, since std::next must not run
  // past the end.
  if (position >= surfaces.size() || position >= records.size())
    return DDAddSurfaceToList(surfaces, records, w, h, colorKey, ddMemoryType, d3dMemoryType, alias);
  auto s = surfaces.insert(std::next(surfaces.begin(), position), DDSURFACEDATA{});
  records.insert(std::next(records.begin(), position), MakeRecord(colorKey, ddMemoryType, d3dMemoryType, alias));
  return DDCreateSurface(&*s, w, h, colorKey, ddMemoryType, d3dMemoryType, alias, 0);
}

BOOL DDRemoveSurfaceFromList(std::list<DDSURFACEDATA>& surfaces, std::list<DDFILEDATA>& records,
                             DDSURFACEDATA* surface) {
  size_t pos = 0;
  for (auto it = surfaces.begin(); it != surfaces.end(); ++it, ++pos) {
    if (&*it != surface) continue;
    // The release has to come before the erase: it takes the surface's address off
    // g_D3DSurfaceList while the node still exists.
    DDReleaseSurface(&*it);
    surfaces.erase(it);
    // The record at the same position goes too, so that later pairs still match; the test covers a
    // shorter record list.
    if (pos < records.size()) records.erase(std::next(records.begin(), pos));
    return TRUE;
  }
  return FALSE;
}

BOOL CreateMirror(DDSURFACEDATA* sd, DDSURFACEDATA* src, int mirrorX, int mirrorY) {
  // Only a horizontal mirror on the scene renderer does any work. The other cases count as success
  // and leave the surface as it is.
  if (!lpDTCon || mirrorX == 0 || mirrorY != 0) return TRUE;
  if (!sd || !src || mirrorX < 0) return FALSE;
  if (DDSetRenderTarget(0, sd)) {
    lpDevice->Clear(nullptr, lpDTCon->dwTransmitTexel);
    DDSetRenderTarget(0, lpDTCon->lpCurrentRT);
  }
  // Whole cells are flipped one by one, each in its own place. A width of 100 with a step of 32
  // gives 3 cells, and the last 4 columns keep the clear colour.
  const int cells = src->nWidth / mirrorX;
  // The negative source width makes BltCpu read backwards from the cell's right edge. With a step
  // of 32, cell 1 starts at source edge 64, so column 32 receives column 63 and column 63 receives
  // column 32.
  for (int i = 0; i < cells; ++i)
    ddinternal::BltCpu(sd, i * mirrorX, 0, mirrorX, src->nHeight, src, (i + 1) * mirrorX, 0, -mirrorX, src->nHeight, 0);
  return TRUE;
}

// ---- mirrored source rectangles and clipping ------------------------------------

void ddinternal::MirrorRectOf(const DDSURFACEDATA* sd, int* sx, int* sy, int* sw, int* sh) {
  // Turns a rectangle in the plain picture into one that reads the same pixels from a surface
  // whose cells are flipped. A negative length means reading backwards from the start edge.
  auto axis = [](int step, int* s, int* len) {
    if (step <= 0) return;
    // A whole cell is read from its far edge: start 32, length 32 becomes start 64, length -32. A
    // part is also moved within its cell: with step 32, start 36 and length 8 become start 60,
    // length -8, which reads columns 59 down to 52. Rectangles longer than a cell are left alone.
    if (*len == step) {
      *s += *len;
      *len = -*len;
    } else if (*len < step) {
      *s = *s + step - 2 * (*s % step);
      *len = -*len;
    }
  };
  axis(sd->nMirrorX, sx, sw);
  axis(sd->nMirrorY, sy, sh);
}

BOOL DDClipBlt(DDSURFACEDATA* dst, int* x, int* y, int* w, int* h, DDSURFACEDATA* src, int* sx, int* sy, int* sw,
               int* sh) {
  // The destination must have a positive size, while a negative source size is a mirrored one. On
  // FALSE the rectangles may already be partly changed, so the caller must not draw with them.
  if (!dst || !src || *w <= 0 || *h <= 0 || *sw == 0 || *sh == 0) return FALSE;
  if (*sw == *w && *sh == *h) {
    // The source is cut to its surface first, the place kept; then the
    // destination. A place left of (above) the destination cuts that side
    // only: the far side is the device's to refuse or clip.
    auto cutAxis = [](int* d, int* s, int* len, int dLimit, int sLimit) {
      const ddclip::Span onSrc = ddclip::OnAxis(*s, *len, sLimit);
      if (onSrc.Empty()) return false;
      const int64_t from = *s + onSrc.lo;
      // Both ends shorten together: place -10, source 0 and length 50 become place 0, source 10
      // and length 40.
      const ddclip::Span onDst = ddclip::OnAxis(*d, onSrc.Length(), *d < 0 ? INT32_MAX : dLimit);
      if (onDst.Empty()) return false;
      *d = int(*d + onDst.lo);
      *s = int(from + onDst.lo);
      *len = onDst.Length();
      return true;
    };
    if (!cutAxis(x, sx, sw, dst->nWidth, src->nWidth) || !cutAxis(y, sy, sh, dst->nHeight, src->nHeight)) return FALSE;
    *w = *sw;
    *h = *sh;
    return TRUE;
  }
  // Scaled: clamp the source interval (taken in increasing order) and scale
  // the destination by what is left.
  auto clampAxis = [](int* s, int* len, int limit, int* dlen) {
    const bool reversed = *len < 0;
    // Worked out in 64 bits, since negating the lowest int or adding two large ones would
    // overflow.
    const int64_t given = reversed ? -int64_t(*len) : *len;
    const int64_t first = reversed ? int64_t(*s) + *len : *s;
    const ddclip::Span on = ddclip::OnAxis(first, given, limit);
    if (on.Empty()) return false;
    // With a source 100 wide, start 80 and length 40 keep 20 columns, so a destination width of 80
    // becomes 40. The reversed form, start 120 and length -40, covers the same columns and becomes
    // start 100, length -20.
    const int64_t a = first + on.lo, b = first + on.hi;
    *dlen = int(double(*dlen) * double(b - a) / double(given));
    if (reversed) {
      *s = int(b);
      *len = int(a - b);
    } else {
      *s = int(a);
      *len = int(b - a);
    }
    return true;
  };
  if (!lpDTCon && (*sw < 0 || *sh < 0)) return FALSE;  // the page device has no mirrored source rectangles
  if (!clampAxis(sx, sw, src->nWidth, w) || !clampAxis(sy, sh, src->nHeight, h)) return FALSE;
  if (lpDTCon) {
    *w = std::abs(*w);
    *h = std::abs(*h);
  } else {
    // The destination cut to its surface, the source by the same share.
    auto clipDst = [](int* d, int* dlen, int* s, int* slen, int limit) {
      if (*dlen <= 0) return false;
      const ddclip::Span on = ddclip::OnAxis(*d, *dlen, limit);
      if (on.Empty()) return false;
      // Decided before the near cut below changes *dlen, which on.hi is measured against.
      const bool farCut = on.hi < *dlen;
      if (on.lo > 0) {
        // Place -10, width 40 and source width 20 lose 10 columns of the destination and so 5 of
        // the source, leaving place 0, width 30 and source width 15.
        const int cut = int(double(on.lo) / *dlen * *slen);
        *s += cut;
        *slen -= cut;
        *dlen -= int(on.lo);
        *d = 0;
        if (*slen <= 0) return false;
      }
      if (farCut) {
        *slen = int(double(on.Length()) / *dlen * *slen);
        *dlen = on.Length();
      }
      return true;
    };
    if (!clipDst(x, w, sx, sw, dst->nWidth) || !clipDst(y, h, sy, sh, dst->nHeight)) return FALSE;
  }
  // The scaling rounds down and can leave nothing: a source 1 pixel wide, stretched over 80 and
  // cut to 40, ends at width 0.
  return *w > 0 && *h > 0 && *sw != 0 && *sh != 0;
}

// ---- the pixel-copy blit and the page colour fill --------------------------------

namespace ddinternal {

void BltCpu(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int sx, int sy, int sw, int sh,
            int flag) {
  if (!dst || !src || w <= 0 || h <= 0) return;
  cPixelLock dl, sl;
  int dpitch = 0, spitch = 0;
  if (!dl.Lock(dst, &dpitch)) return;
  if (!sl.Lock(src, &spitch)) return;
  // From here the sizes come from the records the locks hold, which are the ones the bits and
  // pitches belong to.
  DDSURFACEDATA* d = dl.m_lpSD;
  DDSURFACEDATA* s = sl.m_lpSD;
  const bool repack = g_nBpp == 16 && DDIsFullscreenBackBuffer(d);
  // Only the cells that land on the destination (and, at the same size, on
  // the source) are walked: a rectangle near the ends of an int is cut,
  // never wrapped onto the surfaces nor walked pixel by pixel.
  const bool same = sw == w && sh == h;
  const ddclip::Cells on = same ? ddclip::OnBoth(x, y, w, h, d->nWidth, d->nHeight, sx, sy, s->nWidth, s->nHeight)
                                : ddclip::OnSurface(x, y, w, h, d->nWidth, d->nHeight);
  for (int64_t j = on.rows.lo; j < on.rows.hi; ++j) {
    const int dy = int(y + j);
    // Multiplying before dividing keeps the fraction: 2 source rows over 4 destination rows give
    // 0, 0, 1, 1.
    const int64_t syy = sy + (same ? j : j * sh / h);
    if (!ddclip::Holds(syy, s->nHeight)) continue;
    for (int64_t k = on.cols.lo; k < on.cols.hi; ++k) {
      const int dx = int(x + k);
      int64_t sxx;
      if (same) {
        sxx = sx + k;
      } else {
        const int64_t off = k * sw / w;
        if (sw > 0) {
          if (off < 0 || off >= sw) continue;
          sxx = sx + off;
        } else {
          if (off <= sw || off > 0) continue;
          // A reversed source ends just before sx, hence the extra 1. With sw -2 and w 4, off runs
          // 0, 0, -1, -1 and the columns read are sx-1, sx-1, sx-2, sx-2.
          sxx = sx + off - 1;
        }
      }
      if (!ddclip::Holds(sxx, s->nWidth)) continue;
      if (g_nBpp == 16) {
        WORD p;
        // The pitch counts pixels, so the whole offset is multiplied by the pixel size.
        std::memcpy(&p, sl.m_lpBits + (size_t(syy) * spitch + sxx) * 2, 2);
        // Tested before the repacking, which changes the bits the test looks at. Any other flag
        // copies transparent pixels too, as CreateMirror needs.
        if (flag == 1 && DDIsTransparentPixel(p)) continue;
        if (repack) p = DDRepackToBackBuffer16(p);
        std::memcpy(dl.m_lpBits + (size_t(dy) * dpitch + dx) * 2, &p, 2);
      } else if (g_nBpp == 32) {
        DWORD p;
        std::memcpy(&p, sl.m_lpBits + (size_t(syy) * spitch + sxx) * 4, 4);
        if (flag == 1 && DDIsTransparentPixel(p)) continue;
        std::memcpy(dl.m_lpBits + (size_t(dy) * dpitch + dx) * 4, &p, 4);
      }
    }
  }
  sl.Unlock();
  dl.Unlock();
}

int FillRectPage(DDSURFACEDATA* sd, int x, int y, int w, int h, DWORD color) {
  if (!sd || !sd->lpDD || !sd->lpDD->lpDDS) return softdev::ERR_INVALIDCALL;
  // A rectangle reaching past either side fills the part inside; one with
  // nothing inside is refused.
  if (!ddclip::CutToSurface(x, y, w, h, sd->nWidth, sd->nHeight)) return softdev::ERR_INVALIDRECT;
  // Right and bottom lie just outside the rectangle. After the cut it is inside the surface, so
  // the sums cannot overflow.
  softdev::Rect r{x, y, x + w, y + h};
  return sd->lpDD->lpDDS->ColorFill(&r, color);
}

DWORD PageColorOf(DWORD palNum) {
  switch (g_nBpp) {
    // At 8 bits the pixel is the palette index itself. The other depths look the colour up, and
    // the mask keeps the index within 256 entries.
    case 8: return palNum;
    case 16: return DDPalToRGB16(&g_Palette[palNum & 255]);
    default: {
      const PALETTEENTRY& e = g_Palette[palNum & 255];
      // Packs red, green and blue downwards with the top byte 0: 255, 128, 0 gives 0x00FF8000.
      return (DWORD(e.peRed) << 16) | (e.peGreen << 8) | e.peBlue;
    }
  }
}

}  // namespace ddinternal
