// Blits under both renderers, and the scene renderer's sprite batches.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "foundation/log.h"
#include "graphics/clip.h"
#include "graphics/dd.h"

cList<DDBATCH> g_BatchList;
DDBATCH* g_CurBatch = nullptr;
int32_t g_nCurBatch = -1;

namespace ddinternal {

// Writes four vertices of 28 bytes, 112 in all, in strip order: top left, bottom left, top right,
// bottom right. The half-pixel shift lines texels up with pixels: x = 10 and w = 32 give edges at
// 9.5 and 41.5.
void WriteQuad(BYTE* out, int x, int y, int w, int h, DWORD diffuse, float u0, float v0, float u1, float v1) {
  // The far corner summed wide: a quad near the ends of an int reaches past
  // the target, which the device clips.
  const float l = float(x) - 0.5f, t = float(y) - 0.5f;
  const float r = float(int64_t(x) + w) - 0.5f, b = float(int64_t(y) + h) - 0.5f;
  const softdev::QuadVertex v[4] = {
      {l, t, 0.0f, 1.0f, diffuse, u0, v0},
      {l, b, 0.0f, 1.0f, diffuse, u0, v1},
      {r, t, 0.0f, 1.0f, diffuse, u1, v0},
      {r, b, 0.0f, 1.0f, diffuse, u1, v1},
  };
  std::memcpy(out, v, sizeof v);
}

// The back buffer takes the ARGB form of the transparent value, any other target the texel form; 0
// without the scene renderer.
DWORD TransparentValueOf(const DDSURFACEDATA* target) {
  if (!lpDTCon) return 0;
  return target == &g_BackBuffer ? lpDTCon->dwTransmitARGB : lpDTCon->dwTransmitTexel;
}

// Both operations combine the texture (first argument) with the diffuse colour that WriteQuad put
// into the vertices.
void SetStage(int colorOp, int alphaOp) {
  using namespace softdev;
  lpDevice->SetTextureStageState(TSS_COLOROP, DWORD(colorOp));
  lpDevice->SetTextureStageState(TSS_COLORARG1, TA_TEXTURE);
  lpDevice->SetTextureStageState(TSS_COLORARG2, TA_DIFFUSE);
  lpDevice->SetTextureStageState(TSS_ALPHAOP, DWORD(alphaOp));
  lpDevice->SetTextureStageState(TSS_ALPHAARG1, TA_TEXTURE);
  lpDevice->SetTextureStageState(TSS_ALPHAARG2, TA_DIFFUSE);
}

namespace {

// The four texture coordinates of a source rectangle.
void TexCoords(const DDSURFACEDATA* src, int sx, int sy, int sw, int sh, float* u0, float* v0, float* u1, float* v1) {
  // Coordinates are fractions of the texture, not of the surface: a right edge at 640 in a texture
  // 1024 wide gives 0.625. The lower limit of 1 keeps a zero size from dividing by zero.
  const float tw = float(std::max(src->nTexWidth, 1)), th = float(std::max(src->nTexHeight, 1));
  *u0 = float(sx) / tw;
  *u1 = float(sx + sw) / tw;
  *v0 = float(sy) / th;
  *v1 = float(sy + sh) / th;
}

// Clears the part of a quad's rectangle that lies on the render target dst
// (a stretched quad is not cut to it) to the transparent value.
void ClearUnder(DDSURFACEDATA* dst, int x, int y, int w, int h) {
  if (!ddclip::CutToSurface(x, y, w, h, dst->nWidth, dst->nHeight)) return;
  const softdev::Rect r{x, y, x + w, y + h};
  lpDevice->Clear(&r, TransparentValueOf(dst));
}

softdev::SceneTexture* TextureOf(DDSURFACEDATA* sd) { return sd && sd->lpDT ? sd->lpDT->lpTexture : nullptr; }

// Queues a clipped quad blit into the open batch.
void Queue(DDBATCH* b, DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int sx, int sy, int sw,
           int sh, int flag) {
  DDBATCHITEM it{};
  // The order of the calls, which DDEndBatch uses to settle equal keys.
  it.nIndex = int32_t(b->Items.size());
  bool found = false;
  if (b->bSort) {
    // An earlier item of the same source hands its key on, so the sort brings the two together. If
    // that item was keyed by its rectangle, sx and sy must match as well.
    for (const DDBATCHITEM& q : b->Items) {
      if (q.lpSrc != src) continue;
      if (q.bRectOrder && (q.sx != sx || q.sy != sy)) continue;
      it.nKey = q.nKey;
      it.bRectOrder = q.bRectOrder;
      found = true;
      break;
    }
  }
  if (!found) {
    // A new key is the running number plus the base of a matching Order entry. With nSeq at 3, a
    // source registered second (base 200000) gets 200003, while an unregistered one gets 3 and so
    // draws before all registered ones. Register refuses overlapping entries, so at most one base
    // is added.
    int key = b->nSeq++;
    for (const DDBATCHORDER& o : b->Order) {
      if (o.lpSD != src) continue;
      if (!o.bRect) {
        key += o.nKey;
      } else if (o.sx == sx && o.sy == sy) {
        key += o.nKey;
        it.bRectOrder = 1;
      }
    }
    it.nKey = key;
  }
  it.lpDst = dst;
  it.lpSrc = src;
  it.x = x, it.y = y, it.w = w, it.h = h, it.sx = sx, it.sy = sy, it.sw = sw, it.sh = sh;
  it.nFlag = flag;
  // The drawing state is copied now because DDBltEx and DDStretchBltEx reset it as soon as the
  // blit returns, long before DDEndBatch draws the item.
  it.dwDiffuse = lpDTCon->dwDiffuse;
  it.nColorOp = lpDTCon->nColorOp;
  it.nAlphaOp = lpDTCon->nAlphaOp;
  it.nReserved = 0;
  b->Items.push_back(it);
}

}  // namespace

// Clips first, then either queues the quad in an open batch or draws it at once through the vertex
// buffer that belongs to the source.
void QuadBlt(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int sx, int sy, int sw, int sh,
             int flag) {
  if (!DDClipBlt(dst, &x, &y, &w, &h, src, &sx, &sy, &sw, &sh)) return;
  if (g_CurBatch && g_CurBatch->bOn) {
    Queue(g_CurBatch, dst, x, y, w, h, src, sx, sy, sw, sh, flag);
    return;
  }
  DTDATA* sdt = src->lpDT;
  if (!sdt->lpVB) return;
  uint8_t* vb = nullptr;
  if (sdt->lpVB->Lock(0, 112, &vb) != softdev::OK) return;
  float u0, v0, u1, v1;
  TexCoords(src, sx, sy, sw, sh, &u0, &v0, &u1, &v1);
  WriteQuad(vb, x, y, w, h, lpDTCon->dwDiffuse, u0, v0, u1, v1);
  sdt->lpVB->Unlock();
  if (!DDBeginScene() || !DDSetRenderTarget(0, dst)) return;
  // Flag 0 asks for a plain copy, so under a source with a colour key the area is first set to the
  // target's transparent value. This has to follow DDSetRenderTarget, since Clear works on the
  // target that is set.
  if (flag == 0 && sdt->bColorKey) ClearUnder(dst, x, y, w, h);
  SetStage(lpDTCon->nColorOp, lpDTCon->nAlphaOp);
  lpDevice->SetTexture(TextureOf(src));
  lpDevice->SetStreamSource(sdt->lpVB, 0, 28);
  lpDevice->SetFVF(softdev::FVF_QUAD);
  lpDevice->DrawPrimitive(softdev::PT_TRIANGLESTRIP, 0, 2);
  // Puts back the target the context holds as current, which the blit's own target had replaced.
  DDSetRenderTarget(0, lpDTCon->lpCurrentRT);
}

}  // namespace ddinternal

// ---- blits -----------------------------------------------------------------------

namespace {

softdev::PageSurface* PageOf(DDSURFACEDATA* sd) { return sd && sd->lpDD ? sd->lpDD->lpDDS : nullptr; }

}  // namespace

// Without lpDTCon the page surfaces do the blit and their result is returned. With it the result
// is always 0, so 0 does not tell whether anything was drawn.
int DDStretchBlt(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int sx, int sy, int sw, int sh,
                 int flag) {
  if (!lpDTCon) {
    if (!PageOf(dst) || !PageOf(src)) return 0;
    if (!DDClipBlt(dst, &x, &y, &w, &h, src, &sx, &sy, &sw, &sh)) return 0;
    const softdev::Rect dr{x, y, x + w, y + h}, sr{sx, sy, sx + sw, sy + sh};
    return PageOf(dst)->Blt(&dr, PageOf(src), &sr,
                            flag == 1 ? softdev::BLT_KEYSRC | softdev::BLT_WAIT : softdev::BLT_WAIT);
  }
  DDMirrorRect(src, &sx, &sy, &sw, &sh);
  if (!dst || !src) return 0;
  DDResolveAlias(&dst);
  DDResolveAlias(&src);
  // While flushing, the surfaces passed in are replaced: the copy always goes from g_VirBackBuffer
  // to g_BackBuffer, and the redirection is skipped.
  if (lpDTCon->bFlushing) {
    dst = &g_BackBuffer;
    src = &g_VirBackBuffer;
  } else {
    DDRedirectBackBuffer(&dst);
    DDRedirectBackBuffer(&src);
  }
  if (!dst->lpDT || !src->lpDT) return 0;
  // A quad needs a destination that can be a render target and a source outside system memory;
  // every other pair is copied by BltCpu.
  if (dst->lpDT->bRenderTarget && src->lpDT->nMemoryType != DTMEMORYTYPE_SYSTEM)
    ddinternal::QuadBlt(dst, x, y, w, h, src, sx, sy, sw, sh, flag);
  else
    ddinternal::BltCpu(dst, x, y, w, h, src, sx, sy, sw, sh, flag);
  return 0;
}

int DDBlt(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int sx, int sy, int flag) {
  if (lpDTCon) return DDStretchBlt(dst, x, y, w, h, src, sx, sy, w, h, flag);
  if (!PageOf(dst) || !PageOf(src)) return 0;
  // The source size starts equal to the destination's. BltFast takes only a destination point, so
  // the clipped size reaches it through sr alone.
  int sw = w, sh = h;
  if (!DDClipBlt(dst, &x, &y, &w, &h, src, &sx, &sy, &sw, &sh)) return 0;
  const softdev::Rect sr{sx, sy, sx + sw, sy + sh};
  return PageOf(dst)->BltFast(
      x, y, PageOf(src), &sr,
      (flag == 1 ? softdev::BLTFAST_SRCCOLORKEY : softdev::BLTFAST_NOCOLORKEY) | softdev::BLTFAST_WAIT);
}

// Applies the diffuse colour and colour operation of param to this one blit. Without the scene
// renderer or without param it is a plain DDBlt.
int DDBltEx(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int sx, int sy, int flag,
            const DDDRAWPARAM* param) {
  if (!lpDTCon || !param) return DDBlt(dst, x, y, w, h, src, sx, sy, flag);
  DDSetDiffuse(param->dwDiffuse);
  DDSetColorOp(param->nColorOp);
  const int r = DDBlt(dst, x, y, w, h, src, sx, sy, flag);
  DDResetDiffuse();
  DDResetColorOp();
  return r;
}

// The stretching counterpart of DDBltEx, with the same set and reset around the blit.
int DDStretchBltEx(DDSURFACEDATA* dst, int x, int y, int w, int h, DDSURFACEDATA* src, int sx, int sy, int sw, int sh,
                   int flag, const DDDRAWPARAM* param) {
  if (!lpDTCon || !param) return DDStretchBlt(dst, x, y, w, h, src, sx, sy, sw, sh, flag);
  DDSetDiffuse(param->dwDiffuse);
  DDSetColorOp(param->nColorOp);
  const int r = DDStretchBlt(dst, x, y, w, h, src, sx, sy, sw, sh, flag);
  DDResetDiffuse();
  DDResetColorOp();
  return r;
}

// ---- sprite batches --------------------------------------------------------------

namespace {

// The last batch on the list is the current one; an empty list gives -1 and null. Has to run after
// each change of the list, or g_CurBatch would point at a removed batch.
void MakeCurrent() {
  g_nCurBatch = int32_t(g_BatchList.size()) - 1;
  g_CurBatch = g_nCurBatch >= 0 ? &g_BatchList[g_nCurBatch] : nullptr;
}

// The pointers are set to null so that a second call does nothing: DrawRun frees after each run
// and DDEndBatch once more.
void FreeBuffers(DDBATCH& b) {
  delete[] b.lpVertexData;
  b.lpVertexData = nullptr;
  delete b.lpVB;
  b.lpVB = nullptr;
  delete b.lpIB;
  b.lpIB = nullptr;
}

// A run is drawn with one target, one texture and one stage setup, so items that differ in any of
// these cannot share it. A different diffuse colour also starts a new run.
bool SameRun(const DDBATCHITEM& a, const DDBATCHITEM& b) {
  return a.lpSrc == b.lpSrc && a.lpDst == b.lpDst && a.dwDiffuse == b.dwDiffuse && a.nFlag == b.nFlag &&
         a.nColorOp == b.nColorOp && a.nAlphaOp == b.nAlphaOp && a.nReserved == b.nReserved;
}

// Draws items [first, first + n) as one run.
void DrawRun(DDBATCH& b, const DDBATCHITEM* items, int n) {
  // SameRun made source, target, flag and operations equal across the run, so the first item
  // speaks for all.
  DDSURFACEDATA* src = items[0].lpSrc;
  DDSURFACEDATA* dst = items[0].lpDst;
  const int bytes = n * 112;
  b.lpVertexData = new BYTE[size_t(bytes)];
  for (int k = 0; k < n; ++k) {
    const DDBATCHITEM& it = items[k];
    float u0 = float(it.sx) / float(std::max(src->nTexWidth, 1));
    float u1 = float(it.sx + it.sw) / float(std::max(src->nTexWidth, 1));
    float v0 = float(it.sy) / float(std::max(src->nTexHeight, 1));
    float v1 = float(it.sy + it.sh) / float(std::max(src->nTexHeight, 1));
    ddinternal::WriteQuad(b.lpVertexData + size_t(k) * 112, it.x, it.y, it.w, it.h, it.dwDiffuse, u0, v0, u1, v1);
  }
  // Frees the vertex data and both buffers on every way out, the early returns included.
  struct Release {
    DDBATCH& b;
    ~Release() { FreeBuffers(b); }
  } release{b};
  if (lpDevice->CreateVertexBuffer(bytes, &b.lpVB) != softdev::OK) {
    LogAndDebug("CreateVertexBuffer Err");
    return;
  }
  uint8_t* vp = nullptr;
  if (b.lpVB->Lock(0, bytes, &vp) != softdev::OK) return;
  std::memcpy(vp, b.lpVertexData, size_t(bytes));
  b.lpVB->Unlock();
  // Four 16-bit indices, 8 bytes, for each quad.
  if (lpDevice->CreateIndexBuffer(n * 8, &b.lpIB) != softdev::OK) return;
  uint16_t* ip = nullptr;
  if (b.lpIB->Lock(&ip) != softdev::OK) return;
  for (int i = 0; i < 4 * n; ++i) ip[i] = uint16_t(i);
  b.lpIB->Unlock();
  if (!DDBeginScene() || !DDSetRenderTarget(0, dst)) return;
  // All areas are cleared before the first quad is drawn; clearing between the draws would wipe
  // earlier quads of the run where items overlap.
  if (items[0].nFlag == 0 && src->lpDT->bColorKey)
    for (int k = 0; k < n; ++k) ddinternal::ClearUnder(dst, items[k].x, items[k].y, items[k].w, items[k].h);
  ddinternal::SetStage(items[0].nColorOp, items[0].nAlphaOp);
  lpDevice->SetTexture(src->lpDT->lpTexture);
  lpDevice->SetStreamSource(b.lpVB, 0, 28);
  lpDevice->SetIndices(b.lpIB);
  lpDevice->SetFVF(softdev::FVF_QUAD);
  // Each quad is a strip of its own, so neighbours are not joined: quad 2 uses vertices and
  // indices 8 to 11 for its two triangles.
  for (int k = 0; k < n; ++k) lpDevice->DrawIndexedPrimitive(softdev::PT_TRIANGLESTRIP, 0, 4 * k, 4, 4 * k, 2);
  DDSetRenderTarget(0, lpDTCon->lpCurrentRT);
}

}  // namespace

// Batches nest: the new one takes the blits until DDEndBatch removes it and the one before becomes
// current again. Does nothing when DD_MAX_BATCHES are already open.
void DDBeginBatch(BOOL sort) {
  if (!lpDTCon || int(g_BatchList.size()) >= DD_MAX_BATCHES) return;
  DDBATCH b;
  b.bSort = sort;
  g_BatchList.push_back(std::move(b));
  MakeCurrent();
}

// Until DDResumeBatch, quad blits are drawn at once, and so ahead of the items already queued,
// which wait for DDEndBatch.
void DDSuspendBatch() {
  if (g_CurBatch) g_CurBatch->bOn = 0;
}

void DDResumeBatch() {
  if (g_CurBatch) g_CurBatch->bOn = 1;
}

namespace {

// Fixes the drawing place of a source in the current sorted batch. Call it before the first blit
// of that source, because later items take over the key of an earlier one.
void Register(DDSURFACEDATA* sd, bool rect, int sx, int sy) {
  if (!lpDTCon || !g_CurBatch || !g_CurBatch->bOn || !g_CurBatch->bSort || !sd) return;
  DDResolveAlias(&sd);
  for (const DDBATCHORDER& o : g_CurBatch->Order) {
    if (o.lpSD != sd) continue;
    // An entry for the whole surface rules out any further one for it, and any entry rules out a
    // later whole one; rectangles coexist when their corners differ.
    if (!rect || !o.bRect || (o.sx == sx && o.sy == sy)) return;
  }
  // Bases are 100000, 200000 and so on in order of registration, which leaves room for the running
  // numbers between them.
  const int key = int(g_CurBatch->Order.size() + 1) * 100000;
  g_CurBatch->Order.push_back(DDBATCHORDER{sd, rect ? 1 : 0, sx, sy, key});
}

}  // namespace

void DDSetBatchOrder(DDSURFACEDATA* surface) { Register(surface, false, 0, 0); }
void DDSetBatchOrderRect(DDSURFACEDATA* surface, int sx, int sy) { Register(surface, true, sx, sy); }

void DDEndBatch() {
  if (!lpDTCon || !g_CurBatch) return;
  DDBATCH& b = *g_CurBatch;
  if (b.bSort)
    std::sort(b.Items.begin(), b.Items.end(), [](const DDBATCHITEM& l, const DDBATCHITEM& r) {
      // std::sort does not keep equal elements in order, so nIndex decides and blits with the same
      // key overlap as they were called.
      return l.nKey != r.nKey ? l.nKey < r.nKey : l.nIndex < r.nIndex;
    });
  const size_t n = b.Items.size();
  // Cuts the items into the longest runs of equal state. Unsorted sources A, A, B, A make three
  // runs; sorted by key they make two, if nothing else differs.
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && SameRun(b.Items[i], b.Items[j])) ++j;
    if (lpDevice) DrawRun(b, &b.Items[i], int(j - i));
    i = j;
  }
  FreeBuffers(b);
  // b refers to the element removed here, so it must not be used past this point.
  g_BatchList.pop_back();
  MakeCurrent();
}

// Drops all open batches without drawing what they hold; MakeCurrent then sets g_CurBatch to null.
void DDReleaseBatches() {
  for (DDBATCH& b : g_BatchList) FreeBuffers(b);
  g_BatchList.clear();
  MakeCurrent();
}
