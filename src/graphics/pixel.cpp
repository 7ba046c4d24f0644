// Pixel access: the lock of either renderer, the transparency test, the
// 16-bit back-buffer repack and the 8-bit blend table.
#include <cstdio>
#include <cstring>

#include "foundation/log.h"
#include "foundation/msgbox.h"
#include "foundation/sjis_literal.h"
#include "graphics/dd.h"
#include "platform/files.h"

// Gives pixel loops one way to reach surface memory under either renderer, plus the tests and
// conversions they apply to each pixel. cPixelLock::Lock goes through DDLock for page surfaces and
// locks scene surfaces itself, remembering the surface in m_lpSD; Unlock uses that record to undo
// the right kind of lock. The pointer and pitch hold only between the two calls, and both depend
// on lpDTCon and g_nBpp staying the same meanwhile.
BYTE g_BlendTable[65536];

// Under the scene renderer this returns TRUE without locking or filling anything, so callers must
// rule that case out first. The pitch it reports is in bytes.
BOOL DDLock(DDSURFACEDATA* sd, DDSURFACEDESC2* desc, BYTE** bits, int bpp) {
  if (lpDTCon) {
    DebugLogF("D3DではDDLockは未対応"_sj);
    return TRUE;
  }
  if (!sd || !sd->lpDD || !sd->lpDD->lpDDS) return FALSE;
  uint8_t* p = nullptr;
  int pitch = 0;
  if (sd->lpDD->lpDDS->Lock(&p, &pitch) != softdev::OK) return FALSE;
  if (desc) {
    desc->dwSize = 124;
    desc->dwWidth = DWORD(sd->lpDD->lpDDS->Pixels().Width());
    desc->dwHeight = DWORD(sd->lpDD->lpDDS->Pixels().Height());
    desc->lPitch = pitch;
    desc->lpSurface = p;
  }
  if (bits && (bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32)) *bits = p;
  return TRUE;
}

// Drops a lock still held, then takes the new one. The members are set only on success, so Unlock
// after a failure does nothing. The pitch is returned in pixels: 2560 bytes at 32 bits give 640.
BOOL cPixelLock::Lock(DDSURFACEDATA* sd, int* pitchInPixels, bool readOnly) {
  Unlock();
  m_bReadOnly = readOnly;
  if (!sd) return FALSE;
  const int bytes = g_nBpp / 8;
  if (bytes <= 0) return FALSE;
  if (!lpDTCon) {
    DDSURFACEDESC2 desc{};
    BYTE* bits = nullptr;
    if (!DDLock(sd, &desc, &bits, g_nBpp) || !bits) return FALSE;
    // A surface whose pixels are narrower than the screen depth is not
    // handed out: the per-pixel loops would run past its rows.
    if (softdev::BytesPerPixel(sd->lpDD->lpDDS->Pixels().GetFormat()) != bytes) {
      sd->lpDD->lpDDS->Unlock();
      return FALSE;
    }
    m_lpSD = sd;
    m_lpBits = bits;
    m_nBpp = g_nBpp;
    m_nBytes = bytes;
    if (pitchInPixels) *pitchInPixels = desc.lPitch / bytes;
    return TRUE;
  }
  // Both calls may swap sd for another record; m_lpSD must keep the swapped one, as that is what
  // has to be unlocked.
  DDResolveAlias(&sd);
  DDRedirectBackBuffer(&sd);
  DTDATA* dt = sd->lpDT;
  if (!dt || !dt->lpSurface) return FALSE;
  uint8_t* bits = nullptr;
  int pitch = 0;
  // The back buffer is locked directly although it is a render target. Other render targets are
  // first copied into their system surface, and the caller works on that copy.
  if (!dt->bRenderTarget || sd == &g_BackBuffer) {
    if (dt->lpSurface->LockRect(&bits, &pitch) < 0) {
      DebugBoxF("FAILED( lpSD->lpDT->lpSurface->LockRect(&(lock), NULL, 0) )");
      return FALSE;
    }
  } else {
    if (!dt->lpSystemSurface || lpDevice->GetRenderTargetData(dt->lpSurface, dt->lpSystemSurface) < 0) {
      DebugLogF("FAILED( lpDevice->GetRenderTargetData(lpSD->lpDT->lpSurface,lpSD->lpDT->lpSystemSurface) )");
      return FALSE;
    }
    if (dt->lpSystemSurface->LockRect(&bits, &pitch) < 0) {
      DebugLogF("FAILED( lpSD->lpDT->lpSystemSurface->LockRect(&lock, NULL, 0) )");
      return FALSE;
    }
  }
  m_lpSD = sd;
  m_lpBits = bits;
  m_nBpp = g_nBpp;
  m_nBytes = bytes;
  if (pitchInPixels) *pitchInPixels = pitch / bytes;
  return TRUE;
}

// Clearing m_lpSD before the work makes a second call harmless.
void cPixelLock::Unlock() {
  if (!m_lpSD) return;
  DDSURFACEDATA* sd = m_lpSD;
  m_lpSD = nullptr;
  m_lpBits = nullptr;
  if (!lpDTCon) {
    if (sd->lpDD && sd->lpDD->lpDDS) sd->lpDD->lpDDS->Unlock();
    return;
  }
  UnlockScene(sd);
}

void cPixelLock::UnlockScene(DDSURFACEDATA* sd) {
  DTDATA* dt = sd->lpDT;
  if (!dt) return;
  if (sd == &g_BackBuffer) {
    if (dt->lpSurface->UnlockRect() != softdev::OK)
      DebugLogF("Back :: D3D_OK != m_lpSD->lpDT->lpSurface->UnlockRect();");
  } else if (!dt->bRenderTarget) {
    if (dt->lpSurface->UnlockRect() != softdev::OK) DebugLogF("D3D_OK != m_lpSD->lpDT->lpSurface->UnlockRect();");
  } else {
    if (dt->lpSystemSurface->UnlockRect() != softdev::OK) {
      DebugLogF("D3D_OK != m_lpSD->lpDT->lpSystemSurface->UnlockRect();");
      return;
    }
    // Changes to the system copy reach the render target only here; after a read-only lock they
    // are dropped, which saves the copy back.
    if (!m_bReadOnly && lpDevice->UpdateSurface(dt->lpSystemSurface, dt->lpSurface) < 0)
      DebugBoxF("FAILED( lpDevice->UpdateSurface(m_lpSD->lpDT->lpSystemSurface, NULL, m_lpSD->lpDT->lpSurface, NULL)");
  }
}

BOOL DDIsFullscreenBackBuffer(const DDSURFACEDATA* sd) { return sd == &g_BackBuffer && g_bWindow == 0; }

// The scene renderer does not load the table and reports success, so TRUE does not mean it was
// filled.
BOOL DDLoadBlendTable(BYTE* table, const char* path) {
  if (lpDTCon) return TRUE;
  if (!table || !path) return FALSE;
  std::FILE* f = platform::OpenFile(path, "rb");
  if (!f) return FALSE;
  // A short file fills what it holds; the rest keeps its old values.
  const size_t read = std::fread(table, 1, 65536, f);
  (void)read;
  std::fclose(f);
  return TRUE;
}

BOOL DDIsTransparentPixel(DWORD pixel) {
  if (lpDTCon) {
    // The scene renderer decides by alpha alone; the page renderer below compares with
    // g_dwTransmit.
    if (g_nBpp == 16) return ((pixel >> g_SurfaceMask.nAlphaShift) & 1) == 0;
    return (pixel >> 24) == 0;
  }
  if (g_nBpp == 8) return (pixel & 255) == g_dwTransmit;
  if (g_nBpp == 16) return (pixel & 0xFFFF) == g_dwTransmit;
  // All 32 bits count here, so the pixel's fourth byte must equal the key's.
  return pixel == g_dwTransmit;
}

// Doubling green turns a 5-bit value into a 6-bit one. From 1-5-5-5 to 5-6-5, 0x7FFF has channels
// 31, 31, 31 and becomes 31, 62, 31, or 0xFFDF. The alpha bit is dropped.
WORD DDRepackToBackBuffer16(WORD p) {
  const DDPIXELMASK& s = g_SurfaceMask;
  const DDPIXELMASK& b = g_BackBufferMask;
  const unsigned r = (p >> s.nRedShift) & s.nRedMax, g = (p >> s.nGreenShift) & s.nGreenMax,
                 bl = (p >> s.nBlueShift) & s.nBlueMax;
  return WORD(((r & b.nRedMax) << b.nRedShift) | (((g * 2) & b.nGreenMax) << b.nGreenShift) |
              ((bl & b.nBlueMax) << b.nBlueShift));
}
