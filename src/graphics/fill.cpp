// Fills of rectangles and whole surfaces, single pixels and the scene
// renderer's fill batch.
#include <algorithm>
#include <cstring>

#include "foundation/log.h"
#include "foundation/sjis_literal.h"
#include "graphics/clip.h"
#include "graphics/dd.h"

// State shared by the batch functions and DDFillRectColor. While bOn is set, quad fills are queued
// in Fills instead of drawn. The vertex data and the two buffers belong to the one run that
// DDEndFillBatch is drawing and are null between runs.
DDFILLBATCH g_FillBatch;

namespace {

// The fill colour of a palette number in 16-bit form, truncating each byte
// to its channel (alpha included).
WORD Pack16(DWORD argb, const DDPIXELMASK& m, bool doubleGreen) {
  // Scales a byte to the channel range, rounding down: 128 for a maximum of 31 gives 128 * 31 /
  // 255 = 15.
  auto ch = [](DWORD byte, int max) { return DWORD(byte * DWORD(max) / 255); };
  const DWORD a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
  // With doubleGreen the green is scaled to half its range and then doubled, so its lowest bit
  // stays 0. For a maximum of 63, byte 255 becomes 31 and then 62, not 63.
  DWORD gv = ch(g, doubleGreen ? m.nGreenMax / 2 : m.nGreenMax);
  if (doubleGreen) gv *= 2;
  return WORD(((ch(r, m.nRedMax) & m.nRedMax) << m.nRedShift) | ((gv & m.nGreenMax) << m.nGreenShift) |
              ((ch(b, m.nBlueMax) & m.nBlueMax) << m.nBlueShift) |
              (m.nAlphaMax ? (ch(a, m.nAlphaMax) & m.nAlphaMax) << m.nAlphaShift : 0));
}

// A system-memory texture: the colour stored as it stands.
void FillCpu(DDSURFACEDATA* sd, int x, int y, int w, int h, DWORD color) {
  cPixelLock lock;
  int pitch = 0;
  if (!lock.Lock(sd, &pitch)) return;
  // Clipping and the back-buffer test use the surface the lock reports, which need not be the one
  // passed in.
  DDSURFACEDATA* s = lock.m_lpSD;
  if (!ddclip::CutToSurface(x, y, w, h, s->nWidth, s->nHeight)) return;
  const int x0 = x, y0 = y, x1 = x + w, y1 = y + h;
  if (lock.m_nBpp == 16) {
    // The full-screen back buffer has its own channel layout, so the same colour packs to a
    // different word there than on other surfaces.
    const bool back = DDIsFullscreenBackBuffer(s);
    const WORD v = back ? Pack16(color, g_BackBufferMask, true) : Pack16(color, g_SurfaceMask, false);
    for (int yy = y0; yy < y1; ++yy) {
      // The pitch counts pixels, not bytes, because it is added to a pointer already cast to the
      // pixel type.
      WORD* row = reinterpret_cast<WORD*>(lock.m_lpBits) + size_t(yy) * pitch;
      std::fill(row + x0, row + x1, v);
    }
  } else if (lock.m_nBpp == 32) {
    for (int yy = y0; yy < y1; ++yy) {
      DWORD* row = reinterpret_cast<DWORD*>(lock.m_lpBits) + size_t(yy) * pitch;
      std::fill(row + x0, row + x1, color);
    }
  }
}

// The stage of a fill quad: the texture factor, colour and alpha.
void FactorStage(DWORD color) {
  using namespace softdev;
  // Both operations select argument 2, the texture factor, so neither a texture nor the vertex
  // colour affects the quad.
  lpDevice->SetRenderState(RS_TEXTUREFACTOR, color);
  lpDevice->SetTextureStageState(TSS_COLOROP, TOP_SELECTARG2);
  lpDevice->SetTextureStageState(TSS_COLORARG2, TA_TFACTOR);
  lpDevice->SetTextureStageState(TSS_ALPHAOP, TOP_SELECTARG2);
  lpDevice->SetTextureStageState(TSS_ALPHAARG2, TA_TFACTOR);
}

// Each pointer is nulled after its delete, so this may be called again at any time; batch begin,
// batch end and release all rely on that.
void FreeFillBuffers() {
  delete[] g_FillBatch.lpVertexData;
  g_FillBatch.lpVertexData = nullptr;
  delete g_FillBatch.lpVB;
  g_FillBatch.lpVB = nullptr;
  delete g_FillBatch.lpIB;
  g_FillBatch.lpIB = nullptr;
}

}  // namespace

// Chooses one of five routes: the page renderer's fill, a pixel fill for a surface that is no
// render target, a device clear for the transparent value, the batch queue, or a quad drawn at
// once. The return value says nothing about success on the scene renderer, where it is 0 on each
// path.
int DDFillRectColor(DDSURFACEDATA* sd, int x, int y, int w, int h, DWORD color) {
  if (!lpDTCon) return ddinternal::FillRectPage(sd, x, y, w, h, color);
  if (!sd) return 0;
  // The alias is resolved before the back-buffer redirect, and the texture data is read after
  // both, so every later test looks at the surface really drawn to.
  DDResolveAlias(&sd);
  DDRedirectBackBuffer(&sd);
  DTDATA* dt = sd->lpDT;
  if (!dt) return 0;
  if (!dt->bRenderTarget) {
    FillCpu(sd, x, y, w, h, color);
    return 0;
  }
  if (!ddclip::CutToSurface(x, y, w, h, sd->nWidth, sd->nHeight)) return 0;
  // Clear writes the value into the pixels as it stands, alpha included, whereas a quad would pass
  // through the blend state.
  if (dt->bColorKey && (g_nBpp == 16 || g_nBpp == 32) && color == ddinternal::TransparentValueOf(sd)) {
    if (DDBeginScene() && DDSetRenderTarget(0, sd)) {
      const softdev::Rect r{x, y, x + w, y + h};
      lpDevice->Clear(&r, color);
      // Puts the current target back, since later drawing expects lpCurrentRT to be set.
      DDSetRenderTarget(0, lpDTCon->lpCurrentRT);
    }
    return 0;
  }
  // The queued rectangle is already clipped. The queue keeps only a pointer to the surface, so the
  // surface must live until DDEndFillBatch.
  if (g_FillBatch.bOn) {
    g_FillBatch.Fills.push_back(DDFILLITEM{sd, x, y, w, h, color});
    return 0;
  }
  if (!dt->lpVB) return 0;
  uint8_t* vb = nullptr;
  // 112 bytes are the four vertices of one quad at the 28-byte stride used below.
  if (dt->lpVB->Lock(0, 112, &vb) != softdev::OK) return 0;
  ddinternal::WriteQuad(vb, x, y, w, h, color, 0, 0, 0, 0);
  dt->lpVB->Unlock();
  if (!DDBeginScene() || !DDSetRenderTarget(0, sd)) return 0;
  FactorStage(color);
  // No texture is needed, because FactorStage takes colour and alpha from the texture factor.
  lpDevice->SetTexture(nullptr);
  lpDevice->SetStreamSource(dt->lpVB, 0, 28);
  lpDevice->SetFVF(softdev::FVF_QUAD);
  lpDevice->DrawPrimitive(softdev::PT_TRIANGLESTRIP, 0, 2);
  DDSetRenderTarget(0, lpDTCon->lpCurrentRT);
  return 0;
}

// The palette number is turned into a colour differently for each renderer: ARGB for the scene
// renderer, the page renderer's own pixel form otherwise. The two results are not interchangeable.
int DDFillRect(DDSURFACEDATA* sd, int x, int y, int w, int h, DWORD palNum) {
  if (lpDTCon) return DDFillRectColor(sd, x, y, w, h, PalNumToRGB(palNum));
  return ddinternal::FillRectPage(sd, x, y, w, h, ddinternal::PageColorOf(palNum));
}

int DDFill(DDSURFACEDATA* sd, DWORD palNum) {
  if (!sd) return 0;
  return DDFillRect(sd, 0, 0, sd->nWidth, sd->nHeight, palNum);
}

int DDFillColor(DDSURFACEDATA* sd, DWORD color) {
  if (!sd) return 0;
  return DDFillRectColor(sd, 0, 0, sd->nWidth, sd->nHeight, color);
}

void DDPSet(DDSURFACEDATA* sd, int x, int y, DWORD palNum) {
  // A point off the surface is cut away by the fill.
  if (!sd) return;
  // A point takes the full route of a fill, so on a scene render target each one costs a quad, or
  // an entry in the queue while a batch is on.
  DDFillRect(sd, x, y, 1, 1, palNum);
}

// Fills still queued from a batch that was not ended are dropped here without being drawn.
void DDBeginFillBatch() {
  g_FillBatch.bOn = 1;
  FreeFillBuffers();
  g_FillBatch.Fills.clear();
}

// Draws the queue in its original order, one vertex buffer for each run of neighbouring fills with
// the same surface. Fills on A, A, B, A make three runs of 2, 1 and 1; merging the separate A runs
// would change the drawing order. Without a device the queue is just emptied.
int DDEndFillBatch() {
  std::vector<DDFILLITEM>& f = g_FillBatch.Fills;
  for (size_t i = 0; lpDevice && lpDTCon && i < f.size();) {
    size_t j = i + 1;
    while (j < f.size() && f[j].lpSD == f[i].lpSD) ++j;
    const int n = int(j - i);
    const int bytes = n * 112;
    DDSURFACEDATA* sd = f[i].lpSD;
    // The quads are first built in system memory and copied into the vertex buffer once it is
    // locked; three fills take 336 bytes.
    g_FillBatch.lpVertexData = new BYTE[size_t(bytes)];
    for (int k = 0; k < n; ++k) {
      const DDFILLITEM& it = f[i + size_t(k)];
      ddinternal::WriteQuad(g_FillBatch.lpVertexData + size_t(k) * 112, it.x, it.y, it.w, it.h, it.dwColor, 0, 0,
                            float(it.w), float(it.h));
    }
    uint8_t* vp = nullptr;
    uint16_t* ip = nullptr;
    // A failure here is logged and costs only this run; the loop goes on with the next surface.
    if (lpDevice->CreateVertexBuffer(bytes, &g_FillBatch.lpVB) != softdev::OK) {
      FreeFillBuffers();
      LogAndDebug("CreateVertexBuffer Err");
    } else if (g_FillBatch.lpVB->Lock(0, bytes, &vp) == softdev::OK &&
               lpDevice->CreateIndexBuffer(n * 8, &g_FillBatch.lpIB) == softdev::OK &&
               g_FillBatch.lpIB->Lock(&ip) == softdev::OK) {
      std::memcpy(vp, g_FillBatch.lpVertexData, size_t(bytes));
      for (int k = 0; k < 4 * n; ++k) ip[k] = uint16_t(k);
      if (DDBeginScene() && DDSetRenderTarget(0, sd)) {
        using namespace softdev;
        // The colour comes from the vertices here, unlike in FactorStage, because each quad of the
        // run carries its own colour and the texture factor holds only one.
        lpDevice->SetTextureStageState(TSS_COLOROP, TOP_SELECTARG2);
        lpDevice->SetTextureStageState(TSS_COLORARG2, TA_DIFFUSE);
        lpDevice->SetTextureStageState(TSS_ALPHAOP, TOP_DISABLE);
        lpDevice->SetTexture(g_WorkSD.lpDT ? g_WorkSD.lpDT->lpTexture : nullptr);
        lpDevice->SetStreamSource(g_FillBatch.lpVB, 0, 28);
        lpDevice->SetIndices(g_FillBatch.lpIB);
        lpDevice->SetFVF(FVF_QUAD);
        // Each fill is a strip of its own, starting at vertex and index 4 * k. One strip through
        // all the vertices would add triangles joining neighbouring rectangles.
        for (int k = 0; k < n; ++k) lpDevice->DrawIndexedPrimitive(PT_TRIANGLESTRIP, 0, 4 * k, 4, 4 * k, 2);
        DDSetRenderTarget(0, lpDTCon->lpCurrentRT);
      }
    }
    FreeFillBuffers();
    i = j;
  }
  g_FillBatch.bOn = 0;
  f.clear();
  return 0;
}

// Besides dropping undrawn fills, shrink_to_fit asks for the queue's memory back, which the clear
// in DDEndFillBatch keeps for the next batch.
void DDReleaseFillBatch() {
  FreeFillBuffers();
  g_FillBatch.Fills.clear();
  g_FillBatch.Fills.shrink_to_fit();
  g_FillBatch.bOn = 0;
}

// ---- palette-less colour operations --------------------------------------------------

BOOL DDFade_UnPal(DDSURFACEDATA* dst, int level, int red, int green, int blue, DDSURFACEDATA* src) {
  if (lpDTCon) {
    DebugLogF("D3DではDDFade_UnPalは未対応"_sj);
    return TRUE;
  }
  if (!dst || !src) return TRUE;
  cPixelLock dl, sl;
  int dp = 0, sp = 0;
  if (!dl.Lock(dst, &dp)) return TRUE;
  if (!sl.Lock(src, &sp)) return TRUE;
  const DWORD fr = DWORD(red) & 255, fg = DWORD(green) & 255, fb = DWORD(blue) & 255;
  // The two weights add up to 256, so the shift by 8 restores the scale: at level 128 toward
  // black, 200 becomes 100. The level must lie in 0 .. 256, since a value outside would wrap in
  // the unsigned arithmetic.
  const DWORD L = DWORD(level), IL = DWORD(256 - level);
  // The source must be as large as the destination; a smaller one gives
  // only the part they share.
  const int w = std::min(dst->nWidth, src->nWidth), h = std::min(dst->nHeight, src->nHeight);
  if (dl.m_nBpp == 16) {
    const DDPIXELMASK& m = g_SurfaceMask;
    // The channel is widened to 8 bits, mixed and narrowed again, rounding down each time. At
    // level 128 toward black, 31 of 31 becomes 255, then 127, then 15.
    auto fade = [&](DWORD c, int max, DWORD f) {
      const DWORD c8 = c * 255 / DWORD(max);
      return ((c8 * L + f * IL) >> 8) * DWORD(max) / 255;
    };
    for (int y = 0; y < h; ++y) {
      const WORD* s = reinterpret_cast<const WORD*>(sl.m_lpBits) + size_t(y) * sp;
      WORD* d = reinterpret_cast<WORD*>(dl.m_lpBits) + size_t(y) * dp;
      for (int x = 0; x < w; ++x) {
        const DWORD p = s[x];
        const DWORD r = fade((p >> m.nRedShift) & m.nRedMax, m.nRedMax, fr);
        const DWORD g = fade((p >> m.nGreenShift) & m.nGreenMax, m.nGreenMax, fg);
        const DWORD b = fade((p >> m.nBlueShift) & m.nBlueMax, m.nBlueMax, fb);
        d[x] = WORD((r << m.nRedShift) | (g << m.nGreenShift) | (b << m.nBlueShift));
      }
    }
  } else if (dl.m_nBpp == 32) {
    for (int y = 0; y < h; ++y) {
      const DWORD* s = reinterpret_cast<const DWORD*>(sl.m_lpBits) + size_t(y) * sp;
      DWORD* d = reinterpret_cast<DWORD*>(dl.m_lpBits) + size_t(y) * dp;
      for (int x = 0; x < w; ++x) {
        const DWORD p = s[x];
        const DWORD r = (((p >> 16) & 255) * L + fr * IL) >> 8;
        const DWORD g = (((p >> 8) & 255) * L + fg * IL) >> 8;
        const DWORD b = ((p & 255) * L + fb * IL) >> 8;
        // The top byte stays the destination's own; only the three colour channels are taken from
        // the mix.
        d[x] = (d[x] & 0xFF000000u) | (r << 16) | (g << 8) | b;
      }
    }
  }
  sl.Unlock();
  dl.Unlock();
  return TRUE;
}

// Draws the whole source image over the whole destination, multiplied by a colour and an alpha.
// The rectangle parameters are unnamed and have no effect, and 1 is returned on every path.
int DDChangeColorEx(DDSURFACEDATA* dst, int, int, int, int, DDSURFACEDATA* src, int alpha, BYTE red, BYTE green,
                    BYTE blue) {
  if (!lpDTCon) {
    DebugLogF(
        "DDrawでは DDChangeColor(DDSURFACEDATA *lpDstSD,int x,int y,int nWidth,int nHeight,int nAlpha,BYTE bRed,BYTE "_sj
        "bGreen,BYTE bBlue) は未対応"_sj);
    return 1;
  }
  if (!dst || !src) return 1;
  DDResolveAlias(&dst);
  DDResolveAlias(&src);
  DDRedirectBackBuffer(&dst);
  DDRedirectBackBuffer(&src);
  if (!dst->lpDT || !src->lpDT || !src->lpDT->lpVB) return 1;
  uint8_t* vb = nullptr;
  if (src->lpDT->lpVB->Lock(0, 112, &vb) != softdev::OK) return 1;
  // The alpha parameter works as a transparency: 0 gives a vertex alpha of 255, and 64 gives 191.
  const DWORD diffuse = (((255u - DWORD(alpha)) & 255u) << 24) | (DWORD(red) << 16) | (DWORD(green) << 8) | blue;
  const int W = dst->nWidth, H = dst->nHeight;
  // The texture can be larger than the picture in it, so the far corner is a fraction: 640 pixels
  // of a 1024-wide texture end at 0.625. The lower bound of 1 prevents a division by zero.
  ddinternal::WriteQuad(vb, 0, 0, W, H, diffuse, 0, 0, float(W) / float(std::max(src->nTexWidth, 1)),
                        float(H) / float(std::max(src->nTexHeight, 1)));
  src->lpDT->lpVB->Unlock();
  if (!DDBeginScene() || !DDSetRenderTarget(0, dst)) return 1;
  ddinternal::SetStage(D3DTOP_MODULATE, D3DTOP_MODULATE);
  lpDevice->SetTexture(src->lpDT->lpTexture);
  lpDevice->SetStreamSource(src->lpDT->lpVB, 0, 28);
  lpDevice->SetFVF(softdev::FVF_QUAD);
  lpDevice->DrawPrimitive(softdev::PT_TRIANGLESTRIP, 0, 2);
  DDSetRenderTarget(0, lpDTCon->lpCurrentRT);
  return 1;
}

// The surface is passed as both source and destination, so its own picture is drawn back onto it
// through the colour.
int DDChangeColor(DDSURFACEDATA* dst, int x, int y, int w, int h, int alpha, BYTE red, BYTE green, BYTE blue) {
  return DDChangeColorEx(dst, x, y, w, h, dst, alpha, red, green, blue);
}
