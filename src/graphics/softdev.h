#pragma once
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "graphics/wintypes.h"
#include "platform/image.h"

// The two display devices the drawing interface runs on. Both are software
// objects of this program: every surface is a block of our own memory and
// the same calls give the same pixels on every machine. They keep the calls,
// result codes and behaviour that the drawing interface relies on, and hooks
// (Faults) to make them fail the way a real card can: a device that cannot
// be created, video memory that runs out, locks that fail, a lost device.
//
// Pixel rules of both devices (frozen by the image tests):
// - Formats: FMT_P8 (one byte, a palette index), FMT_R5G6B5, FMT_A1R5G5B5
//   (little-endian words), FMT_X8R8G8B8 and FMT_A8R8G8B8 (dwords, in memory
//   blue, green, red, alpha/X).
// - The "page" device (the one for 8-, 16- and 32-bit palettised or packed
//   screens) has surfaces in the display format: P8, R5G6B5 or X8R8G8B8.
//   Its colour fill refuses a rectangle that is inverted or leaves the
//   surface (ERR_INVALIDRECT) and draws nothing then.
// - The "scene" device (textures and render targets) has A1R5G5B5 or
//   A8R8G8B8 textures and an R5G6B5 (16-bit full screen), A1R5G5B5 (16-bit
//   window) or X8R8G8B8 (32-bit) back buffer.
// - Conversions the scene device makes itself (Clear, loading a bitmap file
//   into a texture, presenting) round: an 8-bit value c becomes the channel
//   value (c * max + 127) / 255, a channel value v becomes (v * 255 + max / 2)
//   / max, a 1-bit alpha is set for alpha >= 128, and an X byte is written as
//   0xFF. The drawing interface's own CPU loops keep their truncating
//   formulas.
// - A bitmap file becomes a texture as 0xFFRRGGBB per pixel; a pixel equal
//   to the colour key (0xFF000000 | rgb) becomes 0x00000000; then it is
//   converted to the texture format; texels outside the image (a texture
//   grown to a power of two) are 0.
// - Presenting turns the shown surface into 0x00RRGGBB: an 8-bit screen
//   through the entries of its palette object, packed formats by the
//   rounding expansion above.
namespace softdev {

enum Format : int32_t {
  FMT_UNKNOWN = 0,
  FMT_A8R8G8B8 = 21,
  FMT_X8R8G8B8 = 22,
  FMT_R5G6B5 = 23,
  FMT_A1R5G5B5 = 25,
  FMT_P8 = 41,
};

// Result codes.
constexpr HRESULT OK = 0;
constexpr HRESULT ERR_GENERIC = int32_t(0x80004005);
constexpr HRESULT ERR_OUTOFMEMORY = int32_t(0x8007000E);
constexpr HRESULT ERR_INVALIDCALL = int32_t(0x8876086C);
constexpr HRESULT ERR_OUTOFVIDEOMEMORY = int32_t(0x8876017C);
constexpr HRESULT ERR_DEVICELOST = int32_t(0x88760868);
constexpr HRESULT ERR_DEVICENOTRESET = int32_t(0x88760869);
constexpr HRESULT ERR_NOTAVAILABLE = int32_t(0x8876086A);
constexpr HRESULT ERR_INVALIDDATA = int32_t(0x88760B59);
constexpr HRESULT ERR_INVALIDRECT = int32_t(0x88760096);
constexpr HRESULT ERR_SURFACELOST = int32_t(0x887601C2);
constexpr HRESULT ERR_WASSTILLDRAWING = int32_t(0x8876021C);

int BytesPerPixel(Format f);
const char* FormatName(Format f);

struct Rect {
  int left, top, right, bottom;
};

// Channel layout of a packed format.
struct Channels {
  int rShift, gShift, bShift, aShift;
  int rMax, gMax, bMax, aMax;
};
Channels ChannelsOf(Format f);
// An 8-bit value to a channel of max, and back, rounding.
constexpr uint32_t DownRound(uint32_t c, uint32_t max) { return (c * max + 127) / 255; }
constexpr uint32_t UpRound(uint32_t v, uint32_t max) { return max ? (v * 255 + max / 2) / max : 0; }
// 0xAARRGGBB to the format, and back, by the rounding rules above. Inline,
// so that the drawing loops convert with constant channel sizes.
inline uint32_t FromArgb(Format f, uint32_t argb) {
  const uint32_t a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
  switch (f) {
    case FMT_A8R8G8B8: return argb;
    case FMT_X8R8G8B8: return 0xFF000000u | (argb & 0xFFFFFF);
    case FMT_R5G6B5: return (DownRound(r, 31) << 11) | (DownRound(g, 63) << 5) | DownRound(b, 31);
    case FMT_A1R5G5B5:
      return ((a >= 128 ? 1u : 0u) << 15) | (DownRound(r, 31) << 10) | (DownRound(g, 31) << 5) | DownRound(b, 31);
    default: return argb & 255;
  }
}
inline uint32_t ToArgb(Format f, uint32_t p) {
  switch (f) {
    case FMT_A8R8G8B8: return p;
    case FMT_X8R8G8B8: return 0xFF000000u | (p & 0xFFFFFF);
    case FMT_R5G6B5:
      return 0xFF000000u | (UpRound((p >> 11) & 31, 31) << 16) | (UpRound((p >> 5) & 63, 63) << 8) |
             UpRound(p & 31, 31);
    case FMT_A1R5G5B5:
      return ((p & 0x8000) ? 0xFF000000u : 0u) | (UpRound((p >> 10) & 31, 31) << 16) |
             (UpRound((p >> 5) & 31, 31) << 8) | UpRound(p & 31, 31);
    default: return p;
  }
}

// A block of pixels in one format.
// Storage that starts as zeros without writing them: the system hands out
// fresh memory zeroed, and a page of it is only made when first used, so a
// large surface costs nothing until it is drawn on.
template <class T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <class U>
  ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (void* p = std::calloc(n, sizeof(T))) return static_cast<T*>(p);
    throw std::bad_alloc();
  }
  void deallocate(T* p, size_t) noexcept { std::free(p); }
  // A new element is left as allocated (zero); others are made as usual.
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  friend bool operator==(const ZeroedAllocator&, const ZeroedAllocator&) { return true; }
};

class PixelSurface {
 public:
  PixelSurface(int width, int height, Format format);
  int Width() const { return width_; }
  int Height() const { return height_; }
  Format GetFormat() const { return format_; }
  int Pitch() const { return pitch_; }  // bytes a row
  uint8_t* Bits() { return bits_.data(); }
  const uint8_t* Bits() const { return bits_.data(); }
  uint32_t Get(int x, int y) const;
  void Set(int x, int y, uint32_t value);
  // Whole copy of another surface of the same size and format.
  bool CopyFrom(const PixelSurface& other);
  // Fills a rectangle (already inside the surface) with a pixel value.
  void Fill(const Rect& r, uint32_t value);

 private:
  int width_, height_;
  Format format_;
  int pitch_;
  std::vector<uint8_t, ZeroedAllocator<uint8_t>> bits_;
};

// Failure hooks and the properties a real card would report. Tests set
// them; the program never does. Counters count down: the next n calls fail.
struct Faults {
  int directDrawCreate = 0;
  int direct3DCreate = 0;
  int createDevice = 0;           // each device-creation attempt takes one
  bool outOfVideoMemory = false;  // video memory and default/managed pools are full
  int textureCreate = 0;          // any texture creation fails (not a memory shortage)
  int surfaceCreate = 0;          // any page-device surface creation fails
  int vertexBuffer = 0;
  int vertexBufferLock = 0;
  int lock = 0;  // LockRect / Lock
  int getRenderTargetData = 0;
  int unlock = 0;
  // The device is lost: Present answers ERR_DEVICELOST and shows nothing
  // until a Reset succeeds, which clears the flag.
  bool deviceLost = false;
  int stillLost = 0;  // TestCooperativeLevel of a lost device answers ERR_DEVICELOST, not NOTRESET
  int reset = 0;      // Reset fails
  int setDialogBoxMode = 0;
  int beginScene = 0;
  int setRenderTarget = 0;
  // Capabilities of the scene device.
  bool pow2 = false;
  bool squareOnly = false;
  int maxTextureWidth = 4096;
  int maxTextureHeight = 4096;
  bool flipOrDiscard = true;
  bool dynamicTextures = true;
};
Faults& GetFaults();
void ResetFaults();
// Takes one from a counter; true when the call is to fail.
bool TakeFault(int& counter);

// Hands the rows of a surface to the display in the surface's own format
// (shown as 0x00RRGGBB by the rules above; palette = 256 entries for P8).
bool ShowSurface(const PixelSurface& s, const PALETTEENTRY* palette);

// ---- the page device -------------------------------------------------------

class PagePalette {
 public:
  explicit PagePalette(const PALETTEENTRY* entries);
  HRESULT SetEntries(int start, int count, const PALETTEENTRY* entries);
  HRESULT GetEntries(int start, int count, PALETTEENTRY* entries) const;
  const PALETTEENTRY* Entries() const { return entries_.data(); }

 private:
  std::array<PALETTEENTRY, 256> entries_{};
};

class PageSurface {
 public:
  PageSurface(std::shared_ptr<int> liveCount, int width, int height, Format format, bool systemMemory, bool primary);
  ~PageSurface();
  PageSurface(const PageSurface&) = delete;
  PageSurface& operator=(const PageSurface&) = delete;

  PixelSurface& Pixels() { return pixels_; }
  bool SystemMemory() const { return systemMemory_; }
  HRESULT SetColorKey(uint32_t key);
  bool HasColorKey() const { return hasKey_; }
  uint32_t ColorKey() const { return key_; }
  // Locks the whole surface: its first pixel and the bytes a row.
  HRESULT Lock(uint8_t** bits, int* pitch);
  HRESULT Unlock();
  bool IsLocked() const { return locked_; }
  // Colour fill of a rectangle (null = whole surface).
  HRESULT ColorFill(const Rect* r, uint32_t color);
  // Same-size copy of src's rectangle (null = all of it) to (x, y). With
  // BLTFAST_SRCCOLORKEY, source pixels equal to the source's colour key
  // (colour bits only; a source without a key copies everything) are
  // skipped. A rectangle that is inverted or leaves either surface is
  // refused (ERR_INVALIDRECT). A blit onto a primary shows it.
  HRESULT BltFast(int x, int y, PageSurface* src, const Rect* srcRect, DWORD flags);
  // Scaled copy of src's rectangle onto the destination rectangle (null =
  // whole surfaces): nearest pixel, source column sx + floor(k * sw / w),
  // rows likewise; BLT_KEYSRC skips keyed pixels as above. Rectangles are
  // checked like BltFast's. Overlapping rectangles of one surface copy as if
  // through a temporary copy.
  HRESULT Blt(const Rect* dstRect, PageSurface* src, const Rect* srcRect, DWORD flags);
  // Primary of a flip chain: the back buffer becomes the front and is shown;
  // with two back buffers the second moves up to the first and the old
  // front goes to the end of the chain.
  HRESULT Flip();
  PageSurface* Attached() const { return attached_; }
  void SetAttached(PageSurface* s) { attached_ = s; }
  int BackBufferCount() const { return attached_ ? (third_ ? 2 : 1) : 0; }
  HRESULT SetPalette(PagePalette* p);
  PagePalette* Palette() const { return palette_; }
  // Shows the surface on the display.
  bool Show();
  bool lost = false;

 private:
  std::shared_ptr<int> live_;
  PixelSurface pixels_;
  bool systemMemory_;
  bool primary_;
  bool hasKey_ = false;
  uint32_t key_ = 0;
  bool locked_ = false;
  PageSurface* attached_ = nullptr;      // primary: the back buffer it flips with
  std::unique_ptr<PixelSurface> third_;  // primary: the second back buffer
  PagePalette* palette_ = nullptr;
  friend class PageDevice;
};

// Flags of the page device's blits.
constexpr DWORD BLTFAST_NOCOLORKEY = 0x0, BLTFAST_SRCCOLORKEY = 0x1, BLTFAST_WAIT = 0x10;
constexpr DWORD BLT_WAIT = 0x1000000, BLT_KEYSRC = 0x8000;

class PageDevice {
 public:
  HRESULT SetDisplayMode(int width, int height, int bpp);
  Format DisplayFormat() const { return format_; }
  int DisplayBpp() const { return bpp_; }
  // A surface in the display format; ERR_OUTOFVIDEOMEMORY for video memory
  // while it is short.
  HRESULT CreateSurface(int width, int height, bool systemMemory, PageSurface** out);
  HRESULT CreatePrimary(int width, int height, int backBuffers, PageSurface** primary);
  HRESULT CreatePalette(const PALETTEENTRY* entries, PagePalette** out);
  // Surfaces still alive (they keep the device referenced). A surface may
  // outlive the device; it then only frees its memory.
  int LiveSurfaces() const { return *live_; }

 private:
  Format format_ = FMT_X8R8G8B8;
  int bpp_ = 32;
  std::shared_ptr<int> live_ = std::make_shared<int>(0);
};

// ---- the scene device ------------------------------------------------------

enum Pool : int32_t { POOL_DEFAULT = 0, POOL_MANAGED = 1, POOL_SYSTEMMEM = 2 };
constexpr DWORD USAGE_RENDERTARGET = 0x1;
constexpr DWORD USAGE_DYNAMIC = 0x200;
constexpr DWORD USAGE_WRITEONLY = 0x8;

struct SurfaceDesc {
  Format format = FMT_UNKNOWN;
  DWORD usage = 0;
  Pool pool = POOL_DEFAULT;
  int width = 0;
  int height = 0;
};

// The pixels of a surface that makes them later (fill) are made by fill
// the first time they are asked for, through Pixels() or a lock; until
// then the surface holds no pixel memory.
class SceneSurface {
 public:
  using Fill = std::function<void(PixelSurface&)>;
  SceneSurface(int width, int height, Format format, Pool pool, DWORD usage, Fill later = {});
  PixelSurface& Pixels() {
    if (later_) MakePixels();
    return pixels_;
  }
  bool PixelsMade() const { return !later_; }
  SurfaceDesc GetDesc() const;
  HRESULT LockRect(uint8_t** bits, int* pitch);
  HRESULT UnlockRect();
  bool IsLocked() const { return locked_; }

 private:
  void MakePixels();
  int width_, height_;
  PixelSurface pixels_;
  Pool pool_;
  DWORD usage_;
  Fill later_;
  bool locked_ = false;
};

class SceneTexture {
 public:
  SceneTexture(int width, int height, Format format, Pool pool, DWORD usage, SceneSurface::Fill later = {});
  SceneSurface* Level0() { return &level0_; }
  SurfaceDesc GetLevelDesc() const { return level0_.GetDesc(); }

 private:
  SceneSurface level0_;
};

class VertexBuffer {
 public:
  explicit VertexBuffer(int bytes) : data_(size_t(bytes)) {}
  HRESULT Lock(int offset, int bytes, uint8_t** out);
  HRESULT Unlock();
  const uint8_t* Data() const { return data_.data(); }
  int Size() const { return int(data_.size()); }

 private:
  std::vector<uint8_t> data_;
};

class IndexBuffer {
 public:
  explicit IndexBuffer(int bytes) : data_(size_t(bytes > 0 ? bytes / 2 : 0)) {}
  HRESULT Lock(uint16_t** out);
  HRESULT Unlock() { return OK; }
  const uint16_t* Data() const { return data_.data(); }
  int Count() const { return int(data_.size()); }

 private:
  std::vector<uint16_t> data_;
};

// The vertex the drawing interface writes (position with reciprocal w,
// diffuse colour, one pair of texture coordinates): 28 bytes.
constexpr DWORD FVF_QUAD = 0x144;
struct QuadVertex {
  float x, y, z, rhw;
  DWORD diffuse;
  float u, v;
};
static_assert(sizeof(QuadVertex) == 28);

// Texture-stage states, operations and arguments of stage 0.
enum TextureStageState {
  TSS_COLOROP = 1,
  TSS_COLORARG1 = 2,
  TSS_COLORARG2 = 3,
  TSS_ALPHAOP = 4,
  TSS_ALPHAARG1 = 5,
  TSS_ALPHAARG2 = 6
};
enum TextureOp {
  TOP_DISABLE = 1,
  TOP_SELECTARG1 = 2,
  TOP_SELECTARG2 = 3,
  TOP_MODULATE = 4,
  TOP_ADD = 7,
  TOP_BLENDFACTORALPHA = 14
};
enum TextureArg { TA_DIFFUSE = 0, TA_TEXTURE = 2, TA_TFACTOR = 3 };
constexpr int PT_TRIANGLESTRIP = 5;

struct SceneCaps {
  bool pow2, squareOnly, dynamicTextures, flipOrDiscard;
  int maxTextureWidth, maxTextureHeight;
};

struct PresentParams {
  int backBufferWidth = 0, backBufferHeight = 0;
  Format backBufferFormat = FMT_UNKNOWN;
  int backBufferCount = 1;
  int swapEffect = 0;  // 1 discard, 3 copy
  bool windowed = true;
  int refreshRate = 0;
  DWORD flags = 0;
  int presentationInterval = 0;  // 0 default (vertical sync), 0x80000000 immediate
};

// Render states, texture-stage states and sampler states the interface sets.
enum RenderState {
  RS_ZENABLE = 7,
  RS_SRCBLEND = 19,
  RS_DESTBLEND = 20,
  RS_CULLMODE = 22,
  RS_ALPHABLENDENABLE = 27,
  RS_TEXTUREFACTOR = 60,
  RS_COLORVERTEX = 141,
  RS_DIFFUSEMATERIALSOURCE = 145
};
enum SamplerState { SAMP_ADDRESSU = 1, SAMP_ADDRESSV = 2, SAMP_MAGFILTER = 5, SAMP_MINFILTER = 6 };

class SceneDevice {
 public:
  SceneDevice(const PresentParams& pp, bool windowed);
  SceneSurface* BackBuffer() { return &backBuffer_; }
  // A texture whose pixels are made by later the first time they are asked
  // for (all zero when later is empty).
  HRESULT CreateTexture(int width, int height, DWORD usage, Format format, Pool pool, SceneTexture** out,
                        SceneSurface::Fill later = {});
  HRESULT CreateOffscreenPlainSurface(int width, int height, Format format, Pool pool, SceneSurface** out);
  HRESULT CreateVertexBuffer(int bytes, VertexBuffer** out);
  HRESULT BeginScene();
  HRESULT EndScene();
  bool InScene() const { return inScene_; }
  HRESULT SetRenderTarget(SceneSurface* s);
  SceneSurface* RenderTarget() const { return target_; }
  // Clears a rectangle of the render target (null = all of it) to an ARGB
  // colour, clipped to the target.
  HRESULT Clear(const Rect* r, uint32_t argb);
  HRESULT GetRenderTargetData(SceneSurface* src, SceneSurface* dst);
  HRESULT UpdateSurface(SceneSurface* src, SceneSurface* dst);
  HRESULT Present();
  // OK while the device works; a lost device answers ERR_DEVICELOST while
  // the display is still taken, then ERR_DEVICENOTRESET.
  HRESULT TestCooperativeLevel() const;
  // A lost device made to work again: the back buffer cleared, render
  // target, texture, streams and states back to their start. The program
  // frees the default-pool textures first and makes them again after.
  HRESULT Reset(const PresentParams& pp);
  HRESULT SetDialogBoxMode(bool on);
  void SetRenderState(int state, DWORD value) { renderStates_[size_t(state) & 255] = value; }
  DWORD GetRenderState(int state) const { return renderStates_[size_t(state) & 255]; }
  void SetSamplerState(int sampler, int state, DWORD value) {
    samplerStates_[size_t(sampler) & 1][size_t(state) & 15] = value;
  }
  DWORD GetSamplerState(int sampler, int state) const {
    return samplerStates_[size_t(sampler) & 1][size_t(state) & 15];
  }
  // The fixed-function quad pipeline. Only the calls the drawing interface
  // makes are served: a triangle strip of two triangles whose four vertices
  // (top left, bottom left, top right, bottom right) span an axis-aligned
  // rectangle. Its pixels:
  // - Coverage: pixel centres with the top-left rule; corners at x - 0.5
  //   and x + w - 0.5 cover exactly the columns x .. x + w - 1.
  // - Point sampling with wrapping: the texel of column k of a quad w wide
  //   whose texture coordinates span texels s0 .. s1 is
  //   s0 + floor((2k + 1) (s1 - s0) / 2w), in integers (s1 < s0 mirrors).
  //   No texture bound: every texel is opaque white. Texels are expanded
  //   to 8 bits a channel by the rounding rule.
  // - Stage 0 operations DISABLE (the diffuse colour or alpha), SELECTARG1,
  //   SELECTARG2, MODULATE (a * b / 255 rounded), ADD (saturating) and
  //   BLENDFACTORALPHA (by the texture factor's alpha); arguments TEXTURE,
  //   DIFFUSE and TFACTOR. The diffuse colour of the first vertex holds for
  //   the whole quad.
  // - Blending (when enabled) by source alpha on all four channels:
  //   (s a + d (255 - a) + 127) / 255; the result is converted to the
  //   target's format by the rounding rule (an X byte is 0xFF).
  void SetTexture(SceneTexture* t) { texture_ = t; }
  void SetTextureStageState(int state, DWORD value) { stage_[size_t(state) & 7] = value; }
  DWORD GetTextureStageState(int state) const { return stage_[size_t(state) & 7]; }
  void SetStreamSource(VertexBuffer* vb, int offset, int stride) {
    stream_ = vb;
    streamOffset_ = offset;
    stride_ = stride;
  }
  void SetIndices(IndexBuffer* ib) { indices_ = ib; }
  void SetFVF(DWORD fvf) { fvf_ = fvf; }
  HRESULT CreateIndexBuffer(int bytes, IndexBuffer** out);
  HRESULT DrawPrimitive(int type, int startVertex, int primitiveCount);
  HRESULT DrawIndexedPrimitive(int type, int baseVertex, int minIndex, int numVertices, int startIndex,
                               int primitiveCount);

 private:
  PresentParams pp_;
  SceneSurface backBuffer_;
  SceneSurface* target_;
  bool inScene_ = false;
  std::array<DWORD, 256> renderStates_{};
  std::array<std::array<DWORD, 16>, 2> samplerStates_{};
  std::array<DWORD, 8> stage_{0, 4, 2, 0, 2, 2, 0, 0};
  SceneTexture* texture_ = nullptr;
  VertexBuffer* stream_ = nullptr;
  int streamOffset_ = 0, stride_ = 0;
  IndexBuffer* indices_ = nullptr;
  DWORD fvf_ = 0;
  HRESULT DrawQuad(const QuadVertex* v);
};

class SceneSystem {
 public:
  SceneCaps GetCaps() const;
  // Refresh rate of the adapter's current display mode.
  int AdapterRefreshRate() const;
  // A windowed device whose back-buffer size is 0 takes the client size.
  HRESULT CreateDevice(const PresentParams& pp, bool hardwareVertexProcessing, int clientWidth, int clientHeight,
                       SceneDevice** out);
};

// A bitmap made into a texture (the rules above): w, h the texture size,
// key the ARGB colour key (0 = none). The texture is made at once; its
// pixels are converted from the bitmap when they are first drawn or read.
HRESULT CreateTextureFromBitmap(SceneDevice* device, std::shared_ptr<const platform::BitmapImage> bmp, int w, int h,
                                DWORD usage, Format format, Pool pool, uint32_t key, SceneTexture** out);

}  // namespace softdev
