// libFuzzer target for the bitmap readers: the input is a bitmap file after
// its first byte, which picks the renderer mode (modulo 5: the page
// renderer at 8, 16 or 32 bits, the scene renderer at 16 or 32) and the
// palette mapping and mirror of the surface. The reader must never crash or
// read past the file; a refused file leaves the image empty, a read one has
// one pixel (and, up to 8 bits, one colour index) per place, and the file
// reader agrees with the memory reader. The surface, palette and
// transparent-colour loaders then take the same file: each loads it or
// reports a failure, and leaves nothing locked.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/slots.h"
#include "graphics/dd.h"
#include "platform/backend.h"
#include "platform/image.h"
#include "platform/msgbox.h"

#include "fuzz/record_fuzz.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void Put(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 255);
}

// A width x height bitmap of bits per pixel (a colour table of 2^bits
// entries up to 8 bits), bottom-up unless topDown; rle8 stores 8 bits as
// runs. Pixel (x, y) is x + 3y, masked to the pixel size.
std::string MakeBmp(int width, int height, int bits, bool topDown = false, bool rle8 = false) {
  const int colors = bits <= 8 ? 1 << bits : 0;
  std::string pixels;
  for (int row = 0; row < height; ++row) {
    const int y = topDown ? row : height - 1 - row;
    std::string r;
    uint32_t acc = 0;
    int filled = 0;
    for (int x = 0; x < width; ++x) {
      const uint32_t v = static_cast<uint32_t>(x + 3 * y) * 0x010305u;
      if (rle8) {
        r += '\1';
        r += static_cast<char>(v & 255);
      } else if (bits < 8) {
        acc = (acc << bits) | (v & ((1u << bits) - 1));
        filled += bits;
        if (filled == 8) r += static_cast<char>(acc), acc = 0, filled = 0;
      } else {
        Put(r, v, bits / 8);
      }
    }
    if (filled) r += static_cast<char>(acc << (8 - filled));
    if (rle8) {
      r += std::string("\0\0", 2);
    } else {
      r.resize((r.size() + 3) / 4 * 4, '\0');
    }
    pixels += r;
  }
  if (rle8) pixels += std::string("\0\1", 2);
  std::string file = "BM";
  const uint32_t offset = 14 + 40 + 4 * colors;
  Put(file, offset + static_cast<uint32_t>(pixels.size()), 4);
  Put(file, 0, 4);
  Put(file, offset, 4);
  Put(file, 40, 4);
  Put(file, static_cast<uint32_t>(width), 4);
  Put(file, static_cast<uint32_t>(topDown ? -height : height), 4);
  Put(file, 1, 2);
  Put(file, static_cast<uint32_t>(bits), 2);
  Put(file, rle8 ? 1 : 0, 4);
  Put(file, static_cast<uint32_t>(pixels.size()), 4);
  Put(file, 2835, 4);
  Put(file, 2835, 4);
  Put(file, static_cast<uint32_t>(colors), 4);
  Put(file, 0, 4);
  for (int i = 0; i < colors; ++i) Put(file, static_cast<uint32_t>(i * 0x030507), 4);
  return file + pixels;
}

void WriteSeeds(const std::string& folder) {
  struct Seed {
    const char* name;
    char mode;
    std::string bytes;
  } seeds[] = {
      {"bits1", 0, MakeBmp(9, 3, 1)},   {"bits4", 1, MakeBmp(7, 5, 4, true)},
      {"bits8", 2, MakeBmp(16, 4, 8)},  {"rle8", 3, MakeBmp(12, 3, 8, false, true)},
      {"bits24", 4, MakeBmp(5, 6, 24)}, {"bits32", 2, MakeBmp(4, 4, 32, true)},
  };
  for (const Seed& s : seeds) record_fuzz::WriteFile(folder + "/" + s.name, std::string(1, s.mode) + s.bytes);
}

struct Mode {
  int direct3D, bpp;
};
constexpr Mode kModes[5] = {{0, 8}, {0, 16}, {0, 32}, {1, 16}, {1, 32}};

void CheckImage(const platform::BitmapImage& bmp, bool ok) {
  if (!ok) {
    Check(bmp.width == 0 && bmp.height == 0 && bmp.rgb.empty() && bmp.indices.empty());
    return;
  }
  Check(bmp.width > 0 && bmp.height > 0);
  const size_t n = static_cast<size_t>(bmp.width) * static_cast<size_t>(bmp.height);
  Check(bmp.bitCount <= 8 ? bmp.indices.size() == n && bmp.rgb.empty() : bmp.rgb.size() == n && bmp.indices.empty());
  Check(bmp.colorCount >= 0 && bmp.colorCount <= 256);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  record_fuzz::StartWithSeeds("/tmp/bitmap-fuzz-XXXXXX", WriteSeeds);
  platform::SetHeadless(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  platform::BitmapImage fromMemory;
  const bool ok = platform::LoadBitmapMemory(data + 1, size - 1, fromMemory);
  CheckImage(fromMemory, ok);
  if (!record_fuzz::WriteInput(data, size)) return 0;
  platform::BitmapImage fromFile;
  Check(platform::LoadBitmapFile("input.dat", fromFile) == ok);
  Check(fromFile.rgb == fromMemory.rgb && fromFile.indices == fromMemory.indices);

  const Mode& mode = kModes[data[0] % 5];
  const int palMap = (data[0] >> 3) & 1;
  const int mirrorX = (data[0] >> 4) & 1;
  // The renderer is started anew only when the mode changes: a start costs
  // more than the loads.
  static const Mode* started = nullptr;
  if (started != &mode) {
    if (started) DDRelease();
    if (!DDInit(mode.direct3D, platform::WindowHandle{}, 640, 480, mode.bpp, 1, 0, 1, 60, 1, g_BitmapSurfaces,
                g_BitmapSlots, kBitmapSlotCount))
      std::abort();
    started = &mode;
  }
  DDSURFACEDATA surface{};
  const int result = DDCreateSurfaceFromFile(&surface, "input.dat", 1, g_nBpp, 0, 0, nullptr, palMap, mirrorX, 0, 0);
  if (result == 0) {
    Check(ok && surface.nWidth > 0 && surface.nHeight == fromFile.height);
    Check(!(surface.lpDD && surface.lpDD->lpDDS->IsLocked()));
  }
  DDReleaseSurface(&surface);
  PALETTEENTRY palette[256] = {};
  DDLoadPaletteFromFile(palette, "input.dat");
  DDSetTransmit("input.dat");
  platform::TakeShownBoxes();
  return 0;
}
