#include "platform/program_icon.h"

#include <cmath>

namespace platform {
namespace {

// The icon's colours, 0xAARRGGBB.
enum : uint32_t {
  kClear = 0x00000000u,
  kOutline = 0xFF1B2440u,
  kTrail = 0xFFFFFFFFu,
  kSkyTop = 0xFF5FB4F0u,
  kSkyBottom = 0xFFBFE6FFu,
  kGrass = 0xFF4CB848u,
  kGrassEdge = 0xFF2E7D32u,
  kShadow = 0xFF2F8A34u,
  kSoil = 0xFF8D5A2Bu,
  kBody = 0xFFF26B1Du,
  kBodyLight = 0xFFFFB066u,
  kEyeWhite = 0xFFFFFFFFu,
};

uint32_t Mix(uint32_t a, uint32_t b, double t) {
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const double x = (a >> shift) & 0xFF, y = (b >> shift) & 0xFF;
    out |= static_cast<uint32_t>(std::lround(x + (y - x) * t)) << shift;
  }
  return out;
}

// Inside the rounded square the icon stands on (corner radius 6).
bool InTile(int x, int y) {
  const int n = kProgramIconSize, r = 6;
  const int cx = x < r ? r : x >= n - r ? n - 1 - r : x;
  const int cy = y < r ? r : y >= n - r ? n - 1 - r : y;
  const double dx = x - cx, dy = y - cy;
  return dx * dx + dy * dy <= (r + 0.5) * (r + 0.5);
}

}  // namespace

// A round hero in mid-jump over a meadow, its path behind it: the program
// plays jump-and-run games.
std::vector<uint32_t> ProgramIcon() {
  const int n = kProgramIconSize;
  std::vector<uint32_t> px(static_cast<size_t>(n) * n, kClear);
  auto at = [&](int x, int y) -> uint32_t& { return px[static_cast<size_t>(y) * n + x]; };
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      if (!InTile(x, y)) continue;
      uint32_t c = Mix(kSkyTop, kSkyBottom, y / double(n - 8));
      if (y == 24) c = kGrassEdge;
      if (y > 24) c = y < 28 ? kGrass : kSoil;
      at(x, y) = c;
    }
  }
  // Its shadow on the grass.
  for (int x = 14; x <= 21; ++x) at(x, 25) = kShadow;
  // The path of the jump: dots on an arc from the lower left.
  for (int i = 0; i < 5; ++i) {
    const int x = 4 + i * 2;
    const double t = (x - 4) / 12.0;
    const int y = static_cast<int>(std::lround(22 - 12 * t + 5 * t * t));
    at(x, y) = kTrail;
  }
  // The hero: a ball with an outline, a light side and an eye looking on.
  const double cx = 18.5, cy = 12.5, r = 7.2;
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = std::sqrt(dx * dx + dy * dy);
      if (d > r) continue;
      if (d > r - 1.2)
        at(x, y) = kOutline;
      else
        at(x, y) = (dx + dy < -5.5) ? kBodyLight : kBody;
    }
  }
  for (int y = 9; y <= 12; ++y)
    for (int x = 20; x <= 22; ++x) at(x, y) = kEyeWhite;
  at(22, 10) = at(22, 11) = kOutline;
  at(21, 10) = at(21, 11) = kOutline;
  // The tile's outline.
  std::vector<uint32_t> tile = px;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      if (!InTile(x, y)) continue;
      const bool edge = x == 0 || y == 0 || x == n - 1 || y == n - 1 || !InTile(x - 1, y) || !InTile(x + 1, y) ||
                        !InTile(x, y - 1) || !InTile(x, y + 1);
      if (edge) tile[static_cast<size_t>(y) * n + x] = kOutline;
    }
  return tile;
}

std::vector<uint32_t> ProgramIconAt(int size) {
  const int n = kProgramIconSize;
  const std::vector<uint32_t> icon = ProgramIcon();
  std::vector<uint32_t> out(static_cast<size_t>(size) * size);
  if (size * 2 == n) {
    // Four pixels to one: the mean of each channel, colours weighted by
    // their cover.
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        double a = 0, rgb[3] = {0, 0, 0};
        for (int k = 0; k < 4; ++k) {
          const uint32_t p = icon[static_cast<size_t>(2 * y + k / 2) * n + 2 * x + k % 2];
          const double alpha = (p >> 24) / 255.0;
          a += alpha;
          for (int c = 0; c < 3; ++c) rgb[c] += alpha * ((p >> (16 - 8 * c)) & 0xFF);
        }
        uint32_t p = static_cast<uint32_t>(std::lround(a / 4 * 255)) << 24;
        for (int c = 0; c < 3; ++c)
          if (a > 0) p |= static_cast<uint32_t>(std::lround(rgb[c] / a)) << (16 - 8 * c);
        out[static_cast<size_t>(y) * size + x] = p;
      }
    return out;
  }
  const int scale = size / n;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x)
      out[static_cast<size_t>(y) * size + x] = icon[static_cast<size_t>(y / scale) * n + x / scale];
  return out;
}

}  // namespace platform
