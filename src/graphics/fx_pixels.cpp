// The pieces the effect blits share: the lock pair, the draw parameter's
// addition and the textured-quad path of the scene renderer.
#include "graphics/fx_pixels.h"

namespace fxpix {

namespace {

void Fill(View& v, const cPixelLock& lock, int pitch) {
  v.bits = lock.m_lpBits;
  v.pitch = pitch;
  v.bytes = lock.m_nBytes;
  v.sd = lock.m_lpSD;
  v.width = lock.m_lpSD->nWidth;
  v.height = lock.m_lpSD->nHeight;
  // Never more than the memory the lock hands out.
  if (v.width > pitch) v.width = pitch;
}

}  // namespace

BOOL LockPair::Lock(DDSURFACEDATA* d, DDSURFACEDATA* s) {
  int dp = 0, sp = 0;
  if (!dstLock_.Lock(d, &dp)) return FALSE;
  // The source is only read: a scene render target's pixels need not be
  // copied back at the release.
  if (!srcLock_.Lock(s, &sp, true)) {
    dstLock_.Unlock();
    return FALSE;
  }
  Fill(dst, dstLock_, dp);
  Fill(src, srcLock_, sp);
  return TRUE;
}

Addition MakeAddition(const DDDRAWPARAM* param) {
  Addition a;
  if (!param || param->nColorOp != D3DTOP_ADD) return a;
  const DDPIXELMASK& m = g_SurfaceMask;
  const DWORD c = param->dwDiffuse;
  a.on = true;
  a.add = Rgb{int(((c >> 16) & 255) * DWORD(m.nRedMax) / 255), int(((c >> 8) & 255) * DWORD(m.nGreenMax) / 255),
              int((c & 255) * DWORD(m.nBlueMax) / 255)};
  return a;
}

void PrepareScene(DDSURFACEDATA** dst, DDSURFACEDATA** src, int* sx, int* sy, int* mw, int* mh) {
  DDMirrorRect(*src, sx, sy, mw, mh);
  DDResolveAlias(dst);
  DDResolveAlias(src);
  DDRedirectBackBuffer(dst);
  DDRedirectBackBuffer(src);
}

bool UseQuad(const DDSURFACEDATA* dst, const DDSURFACEDATA* src) {
  return dst && src && dst->lpDT && src->lpDT && dst->lpDT->bRenderTarget &&
         src->lpDT->nMemoryType != DTMEMORYTYPE_SYSTEM;
}

QuadResult DrawQuadPath(DDSURFACEDATA* dst, DDSURFACEDATA* src, const softdev::QuadVertex v[4],
                        const std::function<void()>& states, const std::function<void()>& draw) {
  DTDATA* sdt = src->lpDT;
  if (!sdt || !sdt->lpVB || !lpDevice) return kQuadNotDrawn;
  uint8_t* vb = nullptr;
  if (sdt->lpVB->Lock(0, 112, &vb) != softdev::OK) return kQuadNotDrawn;
  std::memcpy(vb, v, 112);
  sdt->lpVB->Unlock();
  if (!DDBeginScene() || !DDSetRenderTarget(0, dst)) return kQuadNotDrawn;
  states();
  lpDevice->SetTexture(sdt->lpTexture);
  lpDevice->SetStreamSource(sdt->lpVB, 0, 28);
  lpDevice->SetFVF(softdev::FVF_QUAD);
  if (draw)
    draw();
  else
    lpDevice->DrawPrimitive(softdev::PT_TRIANGLESTRIP, 0, 2);
  return DDSetRenderTarget(0, lpDTCon->lpCurrentRT) ? kQuadDrawn : kQuadRestoreFailed;
}

}  // namespace fxpix
