/*
 * Keeps pictures in plain memory and runs the calls of two display devices on them. Both devices
 * store pixels in PixelSurface and end at ShowSurface, the page device through Show, the scene
 * device through Present. Failure counters and the lost flag sit in one shared Faults object,
 * which calls on either device read and count down. A scene texture can put off its pixels:
 * CreateTextureFromBitmap hands over a conversion that runs when Pixels() or LockRect first needs
 * them. After a loss, a successful Reset clears the flag and puts the scene device's state back to
 * its start.
 */
#include "graphics/softdev.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "platform/display.h"
#include "platform/image.h"

namespace softdev {

// The 0 for an unknown format doubles as the test for an unusable one: texture and offscreen
// creation refuse it, and Get, Set and Fill do nothing with it.
int BytesPerPixel(Format f) {
  switch (f) {
    case FMT_P8: return 1;
    case FMT_R5G6B5:
    case FMT_A1R5G5B5: return 2;
    case FMT_X8R8G8B8:
    case FMT_A8R8G8B8: return 4;
    default: return 0;
  }
}

const char* FormatName(Format f) {
  switch (f) {
    case FMT_X8R8G8B8: return "X8R8G8B8";
    case FMT_A8R8G8B8: return "A8R8G8B8";
    case FMT_R5G6B5: return "R5G6B5";
    case FMT_A1R5G5B5: return "A1R5G5B5";
    case FMT_P8: return "P8";
    default: return "UNKNOWN";
  }
}

// A maximum of 0 marks a missing channel, so X8R8G8B8 has an alpha shift but no alpha. Full red in
// R5G6B5 is 31 << 11 = 0xF800.
Channels ChannelsOf(Format f) {
  switch (f) {
    case FMT_R5G6B5: return {11, 5, 0, 16, 31, 63, 31, 0};
    case FMT_A1R5G5B5: return {10, 5, 0, 15, 31, 31, 31, 1};
    case FMT_X8R8G8B8: return {16, 8, 0, 24, 255, 255, 255, 0};
    case FMT_A8R8G8B8: return {16, 8, 0, 24, 255, 255, 255, 255};
    default: return {0, 0, 0, 0, 0, 0, 0, 0};
  }
}

// ---- pixels -----------------------------------------------------------------

PixelSurface::PixelSurface(int width, int height, Format format)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), format_(format) {
  const int bpp = std::max(BytesPerPixel(format), 1);
  // Rows are padded to a multiple of four bytes: 5 pixels of 2 bytes are 10 bytes, and (10 + 3) &
  // ~3 gives 12. Code that walks rows has to step by the pitch, not by width times pixel size.
  pitch_ = (width_ * bpp + 3) & ~3;
  bits_.resize(size_t(pitch_) * size_t(height_));
}

uint32_t PixelSurface::Get(int x, int y) const {
  // A read outside the surface gives 0, which a caller cannot tell from a real pixel of value 0.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  const uint8_t* p = bits_.data() + size_t(y) * pitch_;
  switch (BytesPerPixel(format_)) {
    case 1: return p[x];
    case 2: return p[x * 2] | (p[x * 2 + 1] << 8);
    case 4: {
      uint32_t v;
      std::memcpy(&v, p + x * 4, 4);
      return v;
    }
    default: return 0;
  }
}

void PixelSurface::Set(int x, int y, uint32_t value) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  uint8_t* p = bits_.data() + size_t(y) * pitch_;
  switch (BytesPerPixel(format_)) {
    case 1: p[x] = uint8_t(value); break;
    case 2:
      p[x * 2] = uint8_t(value);
      p[x * 2 + 1] = uint8_t(value >> 8);
      break;
    case 4: std::memcpy(p + x * 4, &value, 4); break;
    default: break;
  }
}

bool PixelSurface::CopyFrom(const PixelSurface& o) {
  // Equal size and format also mean equal pitch and buffer length, so the buffer can be copied
  // whole, padding included.
  if (o.width_ != width_ || o.height_ != height_ || o.format_ != format_) return false;
  bits_ = o.bits_;
  return true;
}

void PixelSurface::Fill(const Rect& r, uint32_t value) {
  // Row by row: the first row's pixel doubled by copies, then the first
  // row copied to the others. Pixels outside the surface are left out.
  const int bpp = BytesPerPixel(format_);
  const int x0 = std::max(r.left, 0), x1 = std::min(r.right, width_);
  const int y0 = std::max(r.top, 0), y1 = std::min(r.bottom, height_);
  if (bpp == 0 || x0 >= x1 || y0 >= y1) return;
  const size_t bytes = size_t(x1 - x0) * size_t(bpp);
  auto row = [&](int y) { return bits_.data() + size_t(y) * size_t(pitch_) + size_t(x0) * size_t(bpp); };
  uint8_t* first = row(y0);
  if (bpp == 1) {
    for (int y = y0; y < y1; ++y) std::memset(row(y), int(value & 255), bytes);
    return;
  }
  // Where wchar_t has two bytes, four-byte pixels take the doubling path below instead.
  if (bpp == 4 && sizeof(wchar_t) == 4) {
    // The C library's fill of four-byte units, as fast as its memset; a
    // fill of whole rows is one call.
    const wchar_t unit = static_cast<wchar_t>(value);
    if (x0 == 0 && x1 == width_ && size_t(pitch_) == bytes) {
      std::wmemset(reinterpret_cast<wchar_t*>(first), unit, bytes / 4 * size_t(y1 - y0));
      return;
    }
    for (int y = y0; y < y1; ++y) std::wmemset(reinterpret_cast<wchar_t*>(row(y)), unit, bytes / 4);
    return;
  }
  std::memcpy(first, &value, size_t(bpp));  // the pixel's low bytes, little-endian
  // The filled part doubles on each pass and n never exceeds it, so source and target do not
  // overlap. A row of 10 two-byte pixels (20 bytes) starts with 2 and grows by copies of 2, 4, 8
  // and 4.
  for (size_t done = size_t(bpp); done < bytes;) {
    const size_t n = std::min(done, bytes - done);
    std::memcpy(first + done, first, n);
    done += n;
  }
  for (int y = y0 + 1; y < y1; ++y) std::memcpy(row(y), first, bytes);
}

// ---- faults -------------------------------------------------------------------

Faults& GetFaults() {
  // The object is never deleted, so calls made while the program shuts down still find it.
  static Faults* f = new Faults;
  return *f;
}

void ResetFaults() { GetFaults() = Faults{}; }

bool TakeFault(int& counter) {
  // A counter of 2 fails two calls and lets the third through. Callers test their arguments first
  // with ||, so a call refused for those does not use up a planned failure.
  if (counter <= 0) return false;
  --counter;
  return true;
}

// ---- page device ----------------------------------------------------------------

PagePalette::PagePalette(const PALETTEENTRY* entries) {
  // A given table must hold 256 entries; without one the palette stays all zero.
  if (entries) std::copy(entries, entries + 256, entries_.begin());
}

HRESULT PagePalette::SetEntries(int start, int count, const PALETTEENTRY* entries) {
  // The range may end exactly at 256: start 250 takes 6 entries but not 7. A refused call changes
  // nothing.
  if (!entries || start < 0 || count < 0 || start + count > 256) return ERR_INVALIDCALL;
  std::copy(entries, entries + count, entries_.begin() + start);
  return OK;
}

HRESULT PagePalette::GetEntries(int start, int count, PALETTEENTRY* entries) const {
  if (!entries || start < 0 || count < 0 || start + count > 256) return ERR_INVALIDCALL;
  std::copy(entries_.begin() + start, entries_.begin() + start + count, entries);
  return OK;
}

PageSurface::PageSurface(std::shared_ptr<int> liveCount, int width, int height, Format format, bool systemMemory,
                         bool primary)
    : live_(std::move(liveCount)), pixels_(width, height, format), systemMemory_(systemMemory), primary_(primary) {
  // The counter is shared with the PageDevice by shared_ptr, so a surface that outlives the device
  // can still count itself out in the destructor.
  ++*live_;
}

PageSurface::~PageSurface() { --*live_; }

HRESULT PageSurface::SetColorKey(uint32_t key) {
  // A flag of its own tells whether there is a key, because 0 is a valid key value.
  hasKey_ = true;
  key_ = key;
  return OK;
}

HRESULT PageSurface::Lock(uint8_t** bits, int* pitch) {
  if (lost) return ERR_SURFACELOST;
  if (locked_ || TakeFault(GetFaults().lock)) return ERR_WASSTILLDRAWING;
  locked_ = true;
  if (bits) *bits = pixels_.Bits();
  if (pitch) *pitch = pixels_.Pitch();
  return OK;
}

HRESULT PageSurface::Unlock() {
  if (!locked_) return ERR_INVALIDCALL;
  // The lock is released before the planned failure is tested, so an Unlock that reports
  // ERR_GENERIC still leaves the surface unlocked.
  locked_ = false;
  if (TakeFault(GetFaults().unlock)) return ERR_GENERIC;
  return OK;
}

HRESULT PageSurface::ColorFill(const Rect* r, uint32_t color) {
  if (lost) return ERR_SURFACELOST;
  if (locked_) return ERR_WASSTILLDRAWING;
  Rect all{0, 0, pixels_.Width(), pixels_.Height()};
  Rect rc = r ? *r : all;
  // An empty rectangle (left equal to right) passes and fills nothing. One that sticks out is
  // refused here, though Fill itself would clip it.
  if (rc.left < 0 || rc.top < 0 || rc.right > all.right || rc.bottom > all.bottom || rc.left > rc.right ||
      rc.top > rc.bottom)
    return ERR_INVALIDRECT;
  pixels_.Fill(rc, color);
  return OK;
}

HRESULT PageSurface::Flip() {
  if (!primary_ || !attached_) return ERR_INVALIDCALL;
  if (lost) return ERR_SURFACELOST;
  // The chain's pictures change places, none copied: the front takes the
  // back buffer's, the back buffer the third's (or the old front's), the
  // third the old front's.
  std::swap(pixels_, attached_->pixels_);
  if (third_) std::swap(attached_->pixels_, *third_);
  Show();
  return OK;
}

HRESULT PageSurface::SetPalette(PagePalette* p) {
  // The palette is kept as a plain pointer: it is not owned and must outlive its use here. Setting
  // it does not redraw; the next Show uses it.
  palette_ = p;
  return OK;
}

bool PageSurface::Show() { return ShowSurface(pixels_, palette_ ? palette_->Entries() : nullptr); }

HRESULT PageDevice::SetDisplayMode(int width, int height, int bpp) {
  // The size is checked but not stored. The mode sets the format for surfaces made afterwards;
  // existing ones keep theirs.
  if (width <= 0 || height <= 0) return ERR_INVALIDCALL;
  switch (bpp) {
    case 8: format_ = FMT_P8; break;
    case 16: format_ = FMT_R5G6B5; break;
    case 32: format_ = FMT_X8R8G8B8; break;
    default: return ERR_INVALIDCALL;  // no 24-bit modes on this display
  }
  bpp_ = bpp;
  return OK;
}

HRESULT PageDevice::CreateSurface(int width, int height, bool systemMemory, PageSurface** out) {
  *out = nullptr;
  if (width <= 0 || height <= 0) return ERR_INVALIDCALL;
  if (TakeFault(GetFaults().surfaceCreate)) return ERR_GENERIC;
  // The shortage applies to video memory alone, so a caller can still fall back to a system-memory
  // surface.
  if (!systemMemory && GetFaults().outOfVideoMemory) return ERR_OUTOFVIDEOMEMORY;
  *out = new PageSurface(live_, width, height, format_, systemMemory, false);
  return OK;
}

HRESULT PageDevice::CreatePrimary(int width, int height, int backBuffers, PageSurface** primary) {
  *primary = nullptr;
  if (TakeFault(GetFaults().surfaceCreate)) return ERR_GENERIC;
  auto* p = new PageSurface(live_, width, height, format_, false, true);
  // The back buffer is a PageSurface of its own and counts as alive, and the primary's destructor
  // does not delete it. The third picture is bare pixels owned by the primary, so a chain with two
  // back buffers adds 2 to LiveSurfaces, not 3.
  if (backBuffers > 0) p->SetAttached(new PageSurface(live_, width, height, format_, false, false));
  if (backBuffers > 1) p->third_ = std::make_unique<PixelSurface>(width, height, format_);
  *primary = p;
  return OK;
}

HRESULT PageDevice::CreatePalette(const PALETTEENTRY* entries, PagePalette** out) {
  *out = new PagePalette(entries);
  return OK;
}

// ---- scene device -----------------------------------------------------------------

SceneSurface::SceneSurface(int width, int height, Format format, Pool pool, DWORD usage, Fill later)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(later ? 0 : width, later ? 0 : height, format),
      pool_(pool),
      usage_(usage),
      later_(std::move(later)) {}

void SceneSurface::MakePixels() {
  const Fill fill = std::move(later_);
  // Cleared before fill runs, so a fill that asks for Pixels() again does not start over; a
  // moved-from std::function is not guaranteed to be empty.
  later_ = nullptr;
  // The new block starts as zeros, so whatever fill leaves unwritten stays 0.
  pixels_ = PixelSurface(width_, height_, pixels_.GetFormat());
  fill(pixels_);
}

// The size comes from width_ and height_ because pixels_ is 0 by 0 until it is made; asking for
// the description does not make it.
SurfaceDesc SceneSurface::GetDesc() const { return SurfaceDesc{pixels_.GetFormat(), usage_, pool_, width_, height_}; }

HRESULT SceneSurface::LockRect(uint8_t** bits, int* pitch) {
  if (locked_ || TakeFault(GetFaults().lock)) return ERR_INVALIDCALL;
  locked_ = true;
  // Fetched after the refusals, so a failed lock does not set off a put-off conversion.
  PixelSurface& px = Pixels();
  if (bits) *bits = px.Bits();
  if (pitch) *pitch = px.Pitch();
  return OK;
}

HRESULT SceneSurface::UnlockRect() {
  if (!locked_) return ERR_INVALIDCALL;
  locked_ = false;
  if (TakeFault(GetFaults().unlock)) return ERR_INVALIDCALL;
  return OK;
}

SceneTexture::SceneTexture(int width, int height, Format format, Pool pool, DWORD usage, SceneSurface::Fill later)
    : level0_(width, height, format, pool, usage, std::move(later)) {}

HRESULT VertexBuffer::Lock(int offset, int bytes, uint8_t** out) {
  // The pointer handed out leads straight into data_, which leaves Unlock nothing to write back.
  // On failure *out is left untouched.
  if (offset < 0 || bytes < 0 || offset + bytes > Size() || TakeFault(GetFaults().vertexBufferLock))
    return ERR_INVALIDCALL;
  *out = data_.data() + offset;
  return OK;
}

HRESULT VertexBuffer::Unlock() { return OK; }

SceneDevice::SceneDevice(const PresentParams& pp, bool)
    : pp_(pp),
      backBuffer_(pp.backBufferWidth, pp.backBufferHeight, pp.backBufferFormat, POOL_DEFAULT, USAGE_RENDERTARGET),
      target_(&backBuffer_) {}

HRESULT SceneDevice::CreateTexture(int width, int height, DWORD usage, Format format, Pool pool, SceneTexture** out,
                                   SceneSurface::Fill later) {
  *out = nullptr;
  const Faults& f = GetFaults();
  // The size limits come from the Faults settings. The pow2 and squareOnly settings are reported
  // by GetCaps but not enforced here.
  if (width <= 0 || height <= 0 || width > f.maxTextureWidth || height > f.maxTextureHeight ||
      BytesPerPixel(format) == 0)
    return ERR_INVALIDCALL;
  if (TakeFault(GetFaults().textureCreate)) return ERR_INVALIDCALL;
  // Managed textures count as video memory too; a shortage spares just POOL_SYSTEMMEM.
  if (pool != POOL_SYSTEMMEM && f.outOfVideoMemory) return ERR_OUTOFVIDEOMEMORY;
  *out = new SceneTexture(width, height, format, pool, usage, std::move(later));
  return OK;
}

HRESULT SceneDevice::CreateOffscreenPlainSurface(int width, int height, Format format, Pool pool, SceneSurface** out) {
  *out = nullptr;
  if (width <= 0 || height <= 0 || BytesPerPixel(format) == 0) return ERR_INVALIDCALL;
  // Shares the textureCreate counter with CreateTexture, so a planned failure hits whichever call
  // comes first.
  if (TakeFault(GetFaults().textureCreate)) return ERR_INVALIDCALL;
  *out = new SceneSurface(width, height, format, pool, 0);
  return OK;
}

HRESULT SceneDevice::CreateVertexBuffer(int bytes, VertexBuffer** out) {
  *out = nullptr;
  if (bytes <= 0 || TakeFault(GetFaults().vertexBuffer)) return ERR_OUTOFVIDEOMEMORY;
  *out = new VertexBuffer(bytes);
  return OK;
}

HRESULT SceneDevice::BeginScene() {
  if (inScene_ || TakeFault(GetFaults().beginScene)) return ERR_INVALIDCALL;
  inScene_ = true;
  return OK;
}

HRESULT SceneDevice::EndScene() {
  if (!inScene_) return ERR_INVALIDCALL;
  inScene_ = false;
  return OK;
}

HRESULT SceneDevice::SetRenderTarget(SceneSurface* s) {
  if (!s || TakeFault(GetFaults().setRenderTarget)) return ERR_INVALIDCALL;
  // Offscreen plain surfaces are made with usage 0 and so are refused as targets. A refusal keeps
  // the old target, so target_ stays non-null, which Clear relies on.
  if (s != &backBuffer_ && !(s->GetDesc().usage & USAGE_RENDERTARGET)) return ERR_INVALIDCALL;
  target_ = s;
  return OK;
}

HRESULT SceneDevice::Clear(const Rect* r, uint32_t argb) {
  PixelSurface& px = target_->Pixels();
  Rect rc{0, 0, px.Width(), px.Height()};
  // Unlike ColorFill of the page device, a rectangle that sticks out is clipped: left -10 becomes
  // 0. One wholly outside draws nothing and still gives OK.
  if (r) {
    rc.left = std::max(rc.left, r->left);
    rc.top = std::max(rc.top, r->top);
    rc.right = std::min(rc.right, r->right);
    rc.bottom = std::min(rc.bottom, r->bottom);
  }
  if (rc.left < rc.right && rc.top < rc.bottom) px.Fill(rc, FromArgb(px.GetFormat(), argb));
  return OK;
}

HRESULT SceneDevice::GetRenderTargetData(SceneSurface* src, SceneSurface* dst) {
  if (!src || !dst || TakeFault(GetFaults().getRenderTargetData)) return ERR_INVALIDCALL;
  // CopyFrom neither scales nor converts, so a difference in size or format ends as
  // ERR_INVALIDCALL.
  return dst->Pixels().CopyFrom(src->Pixels()) ? OK : ERR_INVALIDCALL;
}

HRESULT SceneDevice::UpdateSurface(SceneSurface* src, SceneSurface* dst) {
  if (!src || !dst) return ERR_INVALIDCALL;
  return dst->Pixels().CopyFrom(src->Pixels()) ? OK : ERR_INVALIDCALL;
}

HRESULT SceneDevice::Present() {
  if (GetFaults().deviceLost) return ERR_DEVICELOST;
  ShowSurface(backBuffer_.Pixels(), nullptr);
  return OK;
}

HRESULT SceneDevice::TestCooperativeLevel() const {
  Faults& f = GetFaults();
  if (!f.deviceLost) return OK;
  // With stillLost at 2, two calls answer ERR_DEVICELOST and the third ERR_DEVICENOTRESET, the
  // answer DDRestoreSurface needs before it calls Reset.
  return TakeFault(f.stillLost) ? ERR_DEVICELOST : ERR_DEVICENOTRESET;
}

HRESULT SceneDevice::Reset(const PresentParams& pp) {
  // A failed Reset returns before anything changes, so the device stays lost and the call can be
  // repeated.
  if (TakeFault(GetFaults().reset)) return ERR_INVALIDCALL;
  GetFaults().deviceLost = false;
  pp_ = pp;
  // The back buffer is cleared in place, not made again, so the address given by BackBuffer()
  // stays the same.
  backBuffer_.Pixels().Fill(Rect{0, 0, backBuffer_.Pixels().Width(), backBuffer_.Pixels().Height()}, 0);
  target_ = &backBuffer_;
  inScene_ = false;
  renderStates_ = {};
  samplerStates_ = {};
  // Must match the initial value of stage_ in the class. Indexed by state, it means colour =
  // texture times diffuse and alpha = texture alpha.
  stage_ = {0, 4, 2, 0, 2, 2, 0, 0};
  // Texture, stream and index buffer are let go, not freed; their owners have to set them again
  // before drawing.
  texture_ = nullptr;
  stream_ = nullptr;
  streamOffset_ = stride_ = 0;
  indices_ = nullptr;
  fvf_ = 0;
  return OK;
}

HRESULT SceneDevice::SetDialogBoxMode(bool) { return TakeFault(GetFaults().setDialogBoxMode) ? ERR_INVALIDCALL : OK; }

SceneCaps SceneSystem::GetCaps() const {
  const Faults& f = GetFaults();
  return SceneCaps{f.pow2, f.squareOnly, f.dynamicTextures, f.flipOrDiscard, f.maxTextureWidth, f.maxTextureHeight};
}

int SceneSystem::AdapterRefreshRate() const { return platform::GetDesktopMode().refreshRate; }

HRESULT SceneSystem::CreateDevice(const PresentParams& pp, bool, int clientWidth, int clientHeight, SceneDevice** out) {
  *out = nullptr;
  if (TakeFault(GetFaults().createDevice)) return ERR_NOTAVAILABLE;
  PresentParams p = pp;
  // Width and height are filled in separately: 0 by 480 with a client 640 wide becomes 640 by 480.
  // A full-screen request with a 0 is refused below, as is a window whose client size is 0.
  if (p.windowed && p.backBufferWidth == 0) p.backBufferWidth = clientWidth;
  if (p.windowed && p.backBufferHeight == 0) p.backBufferHeight = clientHeight;
  if (p.backBufferWidth <= 0 || p.backBufferHeight <= 0) return ERR_INVALIDCALL;
  *out = new SceneDevice(p, p.windowed);
  return OK;
}

HRESULT CreateTextureFromBitmap(SceneDevice* device, std::shared_ptr<const platform::BitmapImage> bmp, int w, int h,
                                DWORD usage, Format format, Pool pool, uint32_t key, SceneTexture** out) {
  *out = nullptr;
  // Runs later, when the pixels are first needed. The captured shared_ptr keeps the bitmap alive
  // until then, and the texture shows what the bitmap holds at that moment.
  auto convert = [bmp, key, format](PixelSurface& px) {
    auto texel = [&](uint32_t rgb) {
      const uint32_t argb = 0xFF000000u | rgb;
      // Texels carry alpha 0xFF, so a key without it, such as 0x0000FF00, matches nothing. A key
      // of 0xFF000000 turns black pixels into 0.
      return FromArgb(format, key && argb == key ? 0 : argb);
    };
    // An indexed bitmap converts its colour table once.
    const bool indexed = !bmp->indices.empty();
    std::array<uint32_t, 256> table{};
    if (indexed)
      for (size_t i = 0; i < table.size(); ++i) table[i] = texel(bmp->colors[i]);
    const int bpp = BytesPerPixel(format);
    // The smaller size wins: a larger texture keeps zeros to the right and below, a smaller one
    // cuts the image off.
    const int rows = std::min(bmp->height, px.Height()), columns = std::min(bmp->width, px.Width());
    for (int y = 0; y < rows; ++y) {
      // Bitmap rows lie width entries apart without padding, while the texture's rows follow its
      // pitch.
      const size_t from = size_t(y) * size_t(bmp->width);
      uint8_t* to = px.Bits() + size_t(y) * size_t(px.Pitch());
      for (int x = 0; x < columns; ++x, to += bpp) {
        const uint32_t value = indexed ? table[bmp->indices[from + x]] : texel(bmp->rgb[from + x]);
        if (bpp == 4) {
          std::memcpy(to, &value, 4);
        } else {
          // Low byte first, as PixelSurface::Get reads it: 0xF800 is stored as 00 F8.
          for (int b = 0; b < bpp; ++b) to[b] = uint8_t(value >> (8 * b));
        }
      }
    }
  };
  return device->CreateTexture(w, h, usage, format, pool, out, std::move(convert));
}

}  // namespace softdev
