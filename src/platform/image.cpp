/*
 * Decodes BMP data into BitmapImage buffers and moves 32-bit pixel arrays to and from image files
 * through SDL2_image. A bitmap passes through two stages: the header, colour table and pixel
 * extent are checked against the byte count first, and only then does SDL decode the same bytes.
 * The decoded surface goes to one of three copy routines, chosen by the file's bit depth and the
 * surface's format, which fill either the indices or the rgb values. LoadBitmapFile only gathers
 * the bytes and hands them to LoadBitmapMemory, so both entry points apply the same checks.
 * Nothing is kept between calls.
 */
#include "platform/image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace platform {
namespace {

// Reads little-endian values byte by byte, so p needs no alignment; the caller must have checked
// that the bytes exist.
uint32_t U16(const uint8_t* p) { return p[0] | (p[1] << 8); }
// The top byte is widened to unsigned before the shift, since a value of 128 or more would not fit
// in a signed int once moved up 24 bits.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }

// Returns false in every case, so that a check can set its reason and leave in one statement;
// error may be null.
bool Fail(std::string* error, const char* text) {
  if (error) *error = text;
  return false;
}

// Both limits apply: 8192 x 8192 is exactly 64 * 1024 * 1024 pixels and passes, while 16384 x
// 16384 keeps to the side limit but has four times too many pixels.
constexpr int kMaxSide = 16384;
constexpr long long kMaxPixels = 64LL * 1024 * 1024;

}  // namespace

namespace {

// What the file's headers say of the image.
struct BitmapHeader {
  uint32_t offBits = 0, headerSize = 0;
  // Wider than the file's 32-bit fields, so that negating a height of -2147483648 cannot overflow
  // before the size check rejects it.
  long long width = 0, rows = 0;
  bool topDown = false;
  uint32_t bitCount = 0, compression = 0, clrUsed = 0;
  bool Rle() const { return compression == 1 || compression == 2; }
};

// The file and image headers, checked: a known header of the file's
// length, a size within bounds, a bit count and compression that go
// together.
bool ReadBitmapHeader(const uint8_t* b, size_t size, BitmapHeader& hd, std::string* error) {
  // 18 bytes are the 14 of the file header plus the 4 that give the image header's own length,
  // which is all that is read before the next length check.
  if (!b || size < 18 || b[0] != 'B' || b[1] != 'M') return Fail(error, "not a bitmap file");
  hd.offBits = U32(b + 10);
  hd.headerSize = U32(b + 14);
  const uint32_t headerSize = hd.headerSize;
  if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 64 &&
      headerSize != 108 && headerSize != 124)
    return Fail(error, "unknown bitmap header");
  if (14ULL + headerSize > size) return Fail(error, "cut short: the bitmap header runs past the end of the file");
  const uint8_t* h = b + 14;
  long long height;
  // The 12-byte header has unsigned 16-bit sizes and no compression or colour count. Those two
  // keep their zeros, meaning uncompressed with a full table, and the height cannot be negative,
  // so such an image is never top-down.
  if (headerSize == 12) {
    hd.width = U16(h + 4);
    height = U16(h + 6);
    hd.bitCount = U16(h + 10);
  } else {
    hd.width = int32_t(U32(h + 4));
    height = int32_t(U32(h + 8));
    hd.bitCount = U16(h + 14);
    hd.compression = U32(h + 16);
    hd.clrUsed = U32(h + 32);
  }
  hd.topDown = height < 0;
  hd.rows = hd.topDown ? -height : height;
  const long long width = hd.width, rows = hd.rows;
  if (width <= 0 || rows <= 0 || width > kMaxSide || rows > kMaxSide || width * rows > kMaxPixels)
    return Fail(error, "bad bitmap size");
  const uint32_t bitCount = hd.bitCount, compression = hd.compression;
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) {
    if (error)
      *error = "a depth of " + std::to_string(bitCount) + " bits a pixel, which is not drawn (1, 4, 8, 16, 24 or 32)";
    return false;
  }
  // Run lengths are tied to their own depth (1 to 8 bits, 2 to 4 bits), and channel masks (3) to
  // 16 or 32 bits.
  if (!(compression == 0 || (compression == 1 && bitCount == 8) || (compression == 2 && bitCount == 4) ||
        (compression == 3 && (bitCount == 16 || bitCount == 32))))
    return Fail(error, "unsupported compression");
  if (hd.Rle() && hd.topDown) return Fail(error, "top-down bitmaps cannot be compressed");
  return true;
}

// The colour table (of an image of 8 bits or fewer) into out, and the
// pixel data checked to lie inside the file.
bool ReadColorsAndCheckPixels(const uint8_t* b, size_t size, const BitmapHeader& hd, BitmapImage& out,
                              std::string* error) {
  size_t tablePos = 14 + hd.headerSize;
  // Longer headers hold the masks within themselves. Compression 3 never comes with 8 bits or
  // fewer, so this shift matters only to the bounds check below, not to where a colour table is
  // read.
  if (hd.compression == 3 && hd.headerSize == 40) tablePos += 12;  // the three channel masks
  if (tablePos > size) return Fail(error, "channel masks past the end of the file");
  if (hd.bitCount <= 8) {
    // A count of 0 means the full table for the depth, such as 16 colours for 4 bits. The limit
    // below also keeps the writes within the 256 entries of out.colors.
    uint32_t count = hd.clrUsed ? hd.clrUsed : (1u << hd.bitCount);
    if (count > (1u << hd.bitCount)) return Fail(error, "colour table too long");
    // Entries are blue, green, red, with a fourth padding byte except after the 12-byte header.
    const size_t entry = hd.headerSize == 12 ? 3 : 4;
    if (tablePos + count * entry > size)
      return Fail(error, "cut short: the colour table runs past the end of the file");
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* e = b + tablePos + i * entry;
      out.colors[i] = (uint32_t(e[2]) << 16) | (e[1] << 8) | e[0];
    }
    out.colorCount = int(count);
  }
  if (hd.offBits >= size) return Fail(error, "cut short: the pixel data begin past the end of the file");
  // Run-length data have no size that follows from the width and height, so only their start is
  // checked here.
  if (!hd.Rle()) {
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so
    // 16 bytes for 15 of colour.
    const unsigned long long rowBytes = ((unsigned long long)hd.width * hd.bitCount + 31) / 32 * 4;
    if (hd.offBits + rowBytes * hd.rows > size)
      return Fail(error, "cut short: the pixel data end before the image does");
  }
  return true;
}

// An indexed image: the indices and their colours. False when SDL did not
// keep it indexed.
bool TakeIndexedPixels(SDL_Surface* s, BitmapImage& out) {
  // Files of 1 and 4 bits must also arrive as one byte per pixel, because the copy below takes a
  // whole byte as each index.
  if (s->format->BytesPerPixel != 1) return false;
  out.indices.resize(size_t(out.width) * size_t(out.height));
  SDL_LockSurface(s);
  for (int y = 0; y < out.height; ++y) {
    // Rows are copied one at a time because the surface's pitch may be larger than the width.
    const uint8_t* src = static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch;
    std::memcpy(&out.indices[size_t(y) * out.width], src, size_t(out.width));
  }
  SDL_UnlockSurface(s);
  return true;
}

// A 16-bit channel widened to eight bits by repeating its top bits.
uint32_t WidenChannel(uint32_t v, uint32_t mask, int shift) {
  // Counts the channel's bits, then repeats the value until at least 8 bits are filled and drops
  // the surplus low ones. With 5 bits, 16 becomes 10000 10000 (528, total 10), and 528 >> 2 is
  // 132; 31 becomes 255, so full intensity stays full. A channel without a mask gives 0.
  const uint32_t max = mask >> shift;
  if (max == 0) return 0;
  int bits = 0;
  while ((max >> bits) & 1) ++bits;
  v = (v & mask) >> shift;
  if (bits >= 8) return v >> (bits - 8);
  uint32_t out = 0;
  for (int have = 0; have < 8; have += bits) out = (out << bits) | v;
  const int total = ((8 + bits - 1) / bits) * bits;
  return (out >> (total - 8)) & 255;
}

// A 16-bit image, its channels as its masks say.
void TakeRgb16Pixels(SDL_Surface* s, BitmapImage& out) {
  const SDL_PixelFormat* f = s->format;
  out.rgb.resize(size_t(out.width) * size_t(out.height));
  SDL_LockSurface(s);
  for (int y = 0; y < out.height; ++y) {
    const uint8_t* src = static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch;
    for (int x = 0; x < out.width; ++x) {
      const uint32_t v = src[x * 2] | (src[x * 2 + 1] << 8);
      out.rgb[size_t(y) * out.width + x] = (WidenChannel(v, f->Rmask, f->Rshift) << 16) |
                                           (WidenChannel(v, f->Gmask, f->Gshift) << 8) |
                                           WidenChannel(v, f->Bmask, f->Bshift);
    }
  }
  SDL_UnlockSurface(s);
}

// Any other image, converted by SDL to 24-bit colour. False when it could
// not be converted.
bool TakeConvertedPixels(SDL_Surface* s, BitmapImage& out) {
  // Despite its name, SDL2's RGB888 takes 32 bits per pixel with an unused top byte, which is why
  // rows are read as uint32_t and masked.
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB888, 0);
  if (!c) return false;
  out.rgb.resize(size_t(out.width) * size_t(out.height));
  SDL_LockSurface(c);
  for (int y = 0; y < out.height; ++y) {
    const uint32_t* src =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(c->pixels) + size_t(y) * c->pitch);
    for (int x = 0; x < out.width; ++x) out.rgb[size_t(y) * out.width + x] = src[x] & 0xFFFFFF;
  }
  SDL_UnlockSurface(c);
  SDL_FreeSurface(c);
  return true;
}

}  // namespace

bool LoadBitmapMemory(const void* data, size_t size, BitmapImage& out, std::string* error) {
  out = BitmapImage{};
  const uint8_t* b = static_cast<const uint8_t*>(data);
  BitmapHeader hd;
  // This must come before SDL sees the data: the sizes kept in hd are what the decoded surface is
  // compared with and what the buffers are sized by.
  if (!ReadBitmapHeader(b, size, hd, error) || !ReadColorsAndCheckPixels(b, size, hd, out, error)) return false;

  SDL_RWops* rw = SDL_RWFromConstMem(data, int(size));
  if (!rw) return Fail(error, "out of memory");
  // The 1 makes SDL close rw itself, on failure as well, so it must not be closed again here.
  SDL_Surface* s = SDL_LoadBMP_RW(rw, 1);
  if (!s) {
    if (error) *error = SDL_GetError();
    out = BitmapImage{};
    return false;
  }
  // The copy routines loop over out.width and out.height, so a surface of another size must not
  // reach them. SDL delivers the top row first for either file order, so no row is flipped here.
  bool ok = s->w == hd.width && s->h == hd.rows;
  out.width = int(hd.width);
  out.height = int(hd.rows);
  out.bitCount = int(hd.bitCount);
  if (ok && hd.bitCount <= 8) {
    ok = TakeIndexedPixels(s, out);
  } else if (ok && hd.bitCount == 16 && s->format->BytesPerPixel == 2) {
    TakeRgb16Pixels(s, out);
  } else if (ok) {
    ok = TakeConvertedPixels(s, out);
  }
  SDL_FreeSurface(s);
  if (!ok) {
    out = BitmapImage{};
    return Fail(error, "bitmap decoded to an unexpected form");
  }
  return true;
}

bool LoadBitmapFile(std::string_view gamePath, BitmapImage& out, std::string* error) {
  out = BitmapImage{};
  std::FILE* f = OpenFile(gamePath, "rb");
  if (!f) {
    if (error) *error = WhyUnreadable(gamePath);
    return false;
  }
  // Read whole in one piece where the file tells its length; no more than
  // any image we accept could need.
  constexpr size_t kMost = size_t(kMaxPixels) * 4 + 65536;
  std::vector<uint8_t> bytes;
  struct stat st {};
  // The size is only a hint for the reservation, capped at the limit; the loop below reads until
  // the data end, whatever fstat said.
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode)) bytes.reserve(std::min(size_t(st.st_size) + 1, kMost + 1));
  uint8_t buf[65536];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) {
    bytes.insert(bytes.end(), buf, buf + got);
    // The limit is tested after each block, so up to one block more than kMost may be held. The
    // bytes read so far still go to the decoder.
    if (bytes.size() > kMost) break;
  }
  // Taken before fclose, which may change errno.
  const int readError = std::ferror(f) ? errno : 0;
  std::fclose(f);
  if (readError) {
    if (error) *error = ReadFailureOf(readError);
    return false;
  }
  return LoadBitmapMemory(bytes.data(), bytes.size(), out, error);
}

namespace {

bool WritePng(const std::string& nativePath, std::vector<uint32_t>& argb, int width, int height) {
  // The surface borrows argb's memory instead of copying it, so the vector must stay alive and
  // unresized until the surface is freed.
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return false;
  const bool ok = IMG_SavePNG(s, nativePath.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

}  // namespace

bool SavePng(const std::string& nativePath, const uint32_t* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0) return false;
  // A copy, because the alpha is forced to opaque in place and the caller's pixels are const.
  std::vector<uint32_t> copy(pixels, pixels + size_t(width) * height);
  for (auto& p : copy) p |= 0xFF000000u;
  return WritePng(nativePath, copy, width, height);
}

bool SavePngWithAlpha(const std::string& nativePath, const uint32_t* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0) return false;
  std::vector<uint32_t> copy(pixels, pixels + size_t(width) * height);
  return WritePng(nativePath, copy, width, height);
}

// The outputs are written only after loading and conversion succeed, so a false result leaves them
// as they were. Any alpha in the file is dropped.
bool LoadPng(const std::string& nativePath, std::vector<uint32_t>& pixels, int& width, int& height) {
  SDL_Surface* s = IMG_Load(nativePath.c_str());
  if (!s) return false;
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB888, 0);
  SDL_FreeSurface(s);
  if (!c) return false;
  width = c->w;
  height = c->h;
  pixels.resize(size_t(width) * height);
  SDL_LockSurface(c);
  for (int y = 0; y < height; ++y) {
    const uint32_t* src =
        reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(c->pixels) + size_t(y) * c->pitch);
    for (int x = 0; x < width; ++x) pixels[size_t(y) * width + x] = src[x] & 0xFFFFFF;
  }
  SDL_UnlockSurface(c);
  SDL_FreeSurface(c);
  return true;
}

std::string WhyBitmapUnreadable(std::string_view gamePath) {
  BitmapImage image;
  std::string why;
  // Decodes the whole image to find out. The fallback text keeps an empty result for success
  // alone.
  return LoadBitmapFile(gamePath, image, &why) ? "" : why.empty() ? "unreadable" : why;
}

}  // namespace platform
