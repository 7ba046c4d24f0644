// Drawing inside the two software devices: the page device's copies and the
// scene device's quad pipeline. The loops work on whole rows with the pixel
// formats fixed at compile time.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "graphics/softdev.h"
#include "graphics/softdev_testing.h"
#include "platform/display.h"
#include "platform/display_testing.h"
#include "platform/cpu.h"

namespace softdev {

// ---- the page device's blits ---------------------------------------------------

namespace {

bool RectInside(const Rect& r, int w, int h) {
  return r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h && r.left <= r.right && r.top <= r.bottom;
}

// Row loops come in two widths: 16-byte vectors everywhere, and 32-byte
// vectors compiled for AVX2 where the processor has it (asked once at
// start-up, or again by testing::SetWideRows). Both give the same pixels.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SOFTDEV_WIDE __attribute__((target("avx2")))
#else
#define SOFTDEV_WIDE
#endif
#define SOFTDEV_INLINE inline __attribute__((always_inline))
bool wideRows = platform::CpuHasAvx2();

// Copies one row of n pixels of bpp bytes, n at least VB bytes; keyed
// rows skip pixels whose colour bits equal the key. VB bytes at a time by
// masks (the compiler's vector extension); a row that does not end on a
// whole vector takes its last VB bytes again (a keyed copy of a pixel
// already copied writes the same pixel).
// Pixels t over pixels o where t's are not the key: the keyed ones of t
// become o's.
template <typename V, typename T>
SOFTDEV_INLINE void KeyedOver(V& t, const V& o, T key, T mask) {
  t = (t & mask) == key ? o : t;
}

template <typename T, int VB>
SOFTDEV_INLINE void CopyRowKeyedAs(uint8_t* dst, const uint8_t* src, int n, T key, T mask) {
  typedef T V __attribute__((vector_size(VB)));
  constexpr int L = int(VB / sizeof(T));
  auto vector = [&](int i) {
    V t, o;
    std::memcpy(&t, src + size_t(i) * sizeof(T), VB);
    std::memcpy(&o, dst + size_t(i) * sizeof(T), VB);
    KeyedOver(t, o, key, mask);
    std::memcpy(dst + size_t(i) * sizeof(T), &t, VB);
  };
  int i = 0;
  for (; i + L <= n; i += L) vector(i);
  if (i < n) vector(n - L);
}

// Copies h rows of n pixels as CopyRowKeyedAs does, rows pitch bytes
// apart on each side; rows shorter than a vector take half vectors, down
// to 8 bytes, then pixels one by one.
template <typename T, int VB>
SOFTDEV_INLINE void CopyRectKeyedAs(uint8_t* dst, size_t dpitch, const uint8_t* src, size_t spitch, int n, int h, T key,
                                    T mask) {
  constexpr int L = int(VB / sizeof(T));
  if (n >= L) {
    for (int j = 0; j < h; ++j) CopyRowKeyedAs<T, VB>(dst + size_t(j) * dpitch, src + size_t(j) * spitch, n, key, mask);
  } else if constexpr (VB > 8 && L > 2) {
    CopyRectKeyedAs<T, VB / 2>(dst, dpitch, src, spitch, n, h, key, mask);
  } else {
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < n; ++i) {
        T p;
        std::memcpy(&p, src + size_t(j) * spitch + size_t(i) * sizeof(T), sizeof(T));
        if ((p & mask) != key) std::memcpy(dst + size_t(j) * dpitch + size_t(i) * sizeof(T), &p, sizeof(T));
      }
  }
}

template <typename T>
SOFTDEV_WIDE void CopyRectKeyedWide(uint8_t* dst, size_t dpitch, const uint8_t* src, size_t spitch, int n, int h, T key,
                                    T mask) {
  CopyRectKeyedAs<T, 32>(dst, dpitch, src, spitch, n, h, key, mask);
}

template <typename T>
void CopyRectKeyedNarrow(uint8_t* dst, size_t dpitch, const uint8_t* src, size_t spitch, int n, int h, T key, T mask) {
  CopyRectKeyedAs<T, 16>(dst, dpitch, src, spitch, n, h, key, mask);
}

template <typename T>
void CopyRectKeyedT(uint8_t* dst, size_t dpitch, const uint8_t* src, size_t spitch, int n, int h, T key, T mask) {
  if (wideRows)
    CopyRectKeyedWide<T>(dst, dpitch, src, spitch, n, h, key, mask);
  else
    CopyRectKeyedNarrow<T>(dst, dpitch, src, spitch, n, h, key, mask);
}

// The pixel type of a page surface of Bpp bytes, and the bits of it that a
// colour key compares: the colour, without the X byte of a 32-bit pixel.
template <int Bpp>
using PagePixel = std::conditional_t<Bpp == 1, uint8_t, std::conditional_t<Bpp == 2, uint16_t, uint32_t>>;
template <int Bpp>
constexpr PagePixel<Bpp> kColourBits = Bpp == 4 ? 0xFFFFFFu : PagePixel<Bpp>(~0u);

template <int Bpp>
void CopyRectKeyed(uint8_t* d, size_t dpitch, const uint8_t* s, size_t spitch, int n, int h, uint32_t key) {
  CopyRectKeyedT<PagePixel<Bpp>>(d, dpitch, s, spitch, n, h, PagePixel<Bpp>(key) & kColourBits<Bpp>, kColourBits<Bpp>);
}

// The columns of a nearest stretch of sw source columns to w: destination
// column k takes source column floor(k * sw / w), counted from the source
// rectangle's left. For the wide loops a destination row is also cut into
// groups of 16 bytes that cover it: in pairs, one vector of 32 bytes each,
// when the row is that long (the last pair ending on the row's end, over
// the one before where the row is not a whole number of them), else single
// groups at the row's start and end. A group whose pixels all lie within
// the 16 bytes that start at its first one's source pixel has the shuffle
// that picks them from those bytes. Made once for a pair of widths and
// kept (a game stretches its sprites to the same sizes frame after frame).
struct StretchColumns {
  int w = -1, sw = -1;
  std::vector<int> cols;         // a source column for each destination column
  int unit = 0;                  // bytes a vector takes: 32 (pairs of groups), 16 (single groups), 0 (no groups)
  std::vector<int> at;           // for each group: the byte where it starts in the destination row
  std::vector<int> from;         // for each group: the byte of its first pixel's source, from the rectangle's left
  std::vector<uint8_t> shuffle;  // 16 for each group
  std::vector<uint8_t> fits;     // for each group: its pixels lie within its 16 source bytes
  bool allFit = false;
};

template <int Bpp>
const StretchColumns& ColumnsOf(int w, int sw) {
  thread_local StretchColumns c;
  if (c.w == w && c.sw == sw) return c;
  c.w = w;
  c.sw = sw;
  c.cols.resize(size_t(w));
  // floor(k * sw / w) stepped without dividing.
  for (int k = 0, q = 0, r = 0; k < w; ++k) {
    c.cols[size_t(k)] = q;
    q += sw / w;
    r += sw % w;
    if (r >= w) {
      r -= w;
      ++q;
    }
  }
  const int bytes = w * Bpp;
  c.unit = bytes >= 32 ? 32 : bytes >= 16 ? 16 : 0;
  c.at.clear();
  for (int v = 0; c.unit && v < bytes; v += c.unit) {
    const int start = std::min(v, bytes - c.unit);
    for (int half = 0; half < c.unit; half += 16) c.at.push_back(start + half);
  }
  constexpr int P = 16 / Bpp;
  const size_t groups = c.at.size();
  c.from.assign(groups, 0);
  c.shuffle.assign(groups * 16, 0);
  c.fits.assign(groups, 0);
  c.allFit = groups > 0;
  for (size_t g = 0; g < groups; ++g) {
    const int* col = c.cols.data() + c.at[g] / Bpp;
    c.from[g] = col[0] * Bpp;
    c.fits[g] = (col[P - 1] - col[0] + 1) * Bpp <= 16;
    c.allFit = c.allFit && c.fits[g];
    if (!c.fits[g]) continue;
    for (int i = 0; i < P; ++i)
      for (int b = 0; b < Bpp; ++b) c.shuffle[g * 16 + size_t(i * Bpp + b)] = uint8_t((col[i] - col[0]) * Bpp + b);
  }
  return c;
}

// Where a stretch reads and writes: the destination's and the source's
// rectangles at their top left, their pitches and heights, the column
// table, where each group's 16 source bytes start and their shuffles (the
// table's own, or moved to end on the source row's end), and storage of a
// row.
struct StretchJob {
  uint8_t* d;
  size_t dpitch;
  const uint8_t* s;
  size_t spitch;
  int h, sh;
  const StretchColumns& columns;
  const int* from;
  const uint8_t* shuffle;
  uint8_t* gathered;
};

// The groups' source bytes and shuffles for a source rectangle whose left
// is `left` bytes into rows of `row` bytes (at least 16): a group whose 16
// bytes would pass the row's end takes the 16 that end on it instead, its
// shuffle reaching as much further in. Its pixels lie within the row, so
// they are still among those bytes. The table's own where every group's
// bytes lie within the row: the last group's first source pixel is the
// rightmost (the groups ending on a row's end start before the one ahead of
// them, so the others do not go in order).
void PlaceGroups(StretchJob& job, int left, int row) {
  const StretchColumns& c = job.columns;
  job.from = c.from.data();
  job.shuffle = c.shuffle.data();
  if (c.from.empty() || left + c.from.back() + 16 <= row) return;
  thread_local std::vector<int> from;
  thread_local std::vector<uint8_t> shuffle;
  from = c.from;
  shuffle = c.shuffle;
  for (size_t g = 0; g < from.size(); ++g) {
    const int past = left + from[g] + 16 - row;
    if (past <= 0) continue;
    from[g] -= past;
    for (size_t i = g * 16; i < g * 16 + 16; ++i) shuffle[i] = uint8_t(shuffle[i] + past);
  }
  job.from = from.data();
  job.shuffle = shuffle.data();
}

// The pixels of a source row (row, at the source rectangle's left) that the
// destination columns take, side by side into out, one at a time.
template <int Bpp>
inline void GatherPixels(uint8_t* out, const uint8_t* row, const StretchJob& job) {
  using T = PagePixel<Bpp>;
  const T* s = reinterpret_cast<const T*>(row);
  T* o = reinterpret_cast<T*>(out);
  const int* const cols = job.columns.cols.data();
  const int w = job.columns.w;
#pragma GCC unroll 8
  for (int k = 0; k < w; ++k) o[k] = s[cols[k]];
}

// The destination rows of a nearest stretch of sh source rows to h, run by
// run: each run is the rows that take one source row, floor(j * sh / h)
// counted from the source rectangle's top.
class RowRuns {
 public:
  RowRuns(int h, int sh) : h_(h), step_(sh / h), rest_(sh % h) {}
  // The next run (its first row, its length, its source row); false past
  // the last row.
  bool Next(int* first, int* count, int* source) {
    if (j_ >= h_) return false;
    *first = j_;
    *source = sy_;
    const int from = sy_;
    do Step();
    while (j_ < h_ && sy_ == from);
    *count = j_ - *first;
    return true;
  }
  // One row on; the source row of the next.
  int Step() {
    ++j_;
    sy_ += step_;
    ry_ += rest_;
    if (ry_ >= h_) {
      ry_ -= h_;
      ++sy_;
    }
    return sy_;
  }

 private:
  int h_, step_, rest_, j_ = 0, sy_ = 0, ry_ = 0;
};

// The pixels of each source row the destination takes are gathered side by
// side once, into job.gathered; the destination rows that take that source
// row are then copied from them as an unstretched rectangle is, VB bytes at
// a time.
template <int Bpp, int VB, void (*Gather)(uint8_t*, const uint8_t*, const StretchJob&)>
inline void StretchGathered(const StretchJob& job, bool keyed, uint32_t key) {
  using T = PagePixel<Bpp>;
  const T k = T(key) & kColourBits<Bpp>;
  const int w = job.columns.w;
  RowRuns runs(job.h, job.sh);
  for (int j, n, sy; runs.Next(&j, &n, &sy);) {
    Gather(job.gathered, job.s + size_t(sy) * job.spitch, job);
    uint8_t* d = job.d + size_t(j) * job.dpitch;
    if (keyed)
      CopyRectKeyedAs<T, VB>(d, job.dpitch, job.gathered, 0, w, n, k, kColourBits<Bpp>);
    else
      for (int i = 0; i < n; ++i) std::memcpy(d + size_t(i) * job.dpitch, job.gathered, size_t(w) * Bpp);
  }
}

template <int Bpp>
__attribute__((flatten)) void StretchRowsNarrow(const StretchJob& job, bool keyed, uint32_t key) {
  StretchGathered<Bpp, 16, GatherPixels<Bpp>>(job, keyed, key);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SOFTDEV_WIDE_INLINE __attribute__((target("avx2"), always_inline)) inline

// A source row gathered as GatherPixels does, by the groups' shuffles
// where their pixels fit in 16 bytes, one pixel at a time elsewhere (the
// groups cover the row, over each other where they must: their pixels are
// the same).
template <int Bpp>
SOFTDEV_WIDE inline void GatherRowShuffled(uint8_t* out, const uint8_t* row, const StretchJob& job) {
  const StretchColumns& c = job.columns;
  const int groups = int(c.at.size());
  if (groups == 0) return GatherPixels<Bpp>(out, row, job);
  // Read through locals: the stores through out could otherwise be the
  // tables' own pointers, read again after every one.
  using T = PagePixel<Bpp>;
  const T* const s = reinterpret_cast<const T*>(row);
  T* const o = reinterpret_cast<T*>(out);
  const int* const cols = c.cols.data();
  const int* const at = c.at.data();
  const uint8_t* const fits = c.fits.data();
  const int* const from = job.from;
  const uint8_t* const shuffle = job.shuffle;
  for (int g = 0; g < groups; ++g) {
    if (fits[g]) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + from[g]));
      const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffle + size_t(g) * 16));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at[g]), _mm_shuffle_epi8(v, m));
    } else {
      const int first = at[g] / Bpp;
#pragma GCC unroll 16
      for (int i = 0; i < 16 / Bpp; ++i) o[first + i] = s[cols[first + i]];
    }
  }
}

// One vector of a stretched row, VB bytes at out: its groups of 16 bytes
// each loaded from their source bytes in row and shuffled; keyed, the
// destination's own pixel is kept where the source's colour bits are the
// key.
template <int Bpp, int VB, bool Keyed>
SOFTDEV_WIDE_INLINE void StretchVector(uint8_t* out, const uint8_t* row, const int* from, const uint8_t* shuffle,
                                       PagePixel<Bpp> key) {
  typedef PagePixel<Bpp> V __attribute__((vector_size(VB)));
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + from[0]));
  V t;
  if constexpr (VB == 32) {
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + from[1]));
    t = V(_mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1),
                              _mm256_loadu_si256(reinterpret_cast<const __m256i*>(shuffle))));
  } else {
    t = V(_mm_shuffle_epi8(lo, _mm_loadu_si128(reinterpret_cast<const __m128i*>(shuffle))));
  }
  if constexpr (Keyed) {
    V o;
    std::memcpy(&o, out, VB);
    KeyedOver(t, o, key, kColourBits<Bpp>);
  }
  std::memcpy(out, &t, VB);
}

// Stretches every destination row straight from its source row, VB bytes
// at a time: the whole vectors from the row's start, then the one that
// ends on its end where the row is not a whole number of them. Every group
// must fit.
template <int Bpp, int VB, bool Keyed>
SOFTDEV_WIDE_INLINE void StretchShuffled(const StretchJob& job, uint32_t key) {
  const PagePixel<Bpp> k = PagePixel<Bpp>(key) & kColourBits<Bpp>;
  // Read through locals: the stores through the rows could otherwise be
  // the tables' own pointers, read again after every one.
  const int* const from = job.from;
  const uint8_t* const shuffle = job.shuffle;
  const int groups = int(job.columns.at.size());
  const int bytes = job.columns.w * Bpp;
  const int whole = bytes / VB * (VB / 16);  // the groups of the whole vectors
  RowRuns rows(job.h, job.sh);
  const uint8_t* s = job.s;
  uint8_t* d = job.d;
  for (int j = 0; j < job.h; ++j) {
    for (int g = 0; g < whole; g += VB / 16)
      StretchVector<Bpp, VB, Keyed>(d + g * 16, s, from + g, shuffle + g * 16, k);
    if (whole < groups) StretchVector<Bpp, VB, Keyed>(d + bytes - VB, s, from + whole, shuffle + size_t(whole) * 16, k);
    s = job.s + size_t(rows.Step()) * job.spitch;
    d += job.dpitch;
  }
}

template <int Bpp>
SOFTDEV_WIDE __attribute__((flatten)) void StretchRowsWide(const StretchJob& job, bool keyed, uint32_t key) {
  const StretchColumns& c = job.columns;
  if (!c.allFit) return StretchGathered<Bpp, 32, GatherRowShuffled<Bpp>>(job, keyed, key);
  if (c.unit == 32) {
    if (keyed)
      StretchShuffled<Bpp, 32, true>(job, key);
    else
      StretchShuffled<Bpp, 32, false>(job, key);
  } else {
    if (keyed)
      StretchShuffled<Bpp, 16, true>(job, key);
    else
      StretchShuffled<Bpp, 16, false>(job, key);
  }
}
#endif

// Nearest stretch: destination pixel (k, j) takes source pixel
// (sr.left + floor(k * sw / w), sr.top + floor(j * sh / h)).
template <int Bpp>
void StretchRows(PixelSurface& dst, const Rect& dr, const PixelSurface& src, const Rect& sr, bool keyed, uint32_t key) {
  using T = PagePixel<Bpp>;
  const int w = dr.right - dr.left;
  const StretchColumns& columns = ColumnsOf<Bpp>(w, sr.right - sr.left);
  thread_local std::vector<T> row;
  if (row.size() < size_t(w)) row.resize(size_t(w));
  StretchJob job{dst.Bits() + size_t(dr.top) * dst.Pitch() + size_t(dr.left) * Bpp,
                 size_t(dst.Pitch()),
                 src.Bits() + size_t(sr.top) * src.Pitch() + size_t(sr.left) * Bpp,
                 size_t(src.Pitch()),
                 dr.bottom - dr.top,
                 sr.bottom - sr.top,
                 columns,
                 nullptr,
                 nullptr,
                 reinterpret_cast<uint8_t*>(row.data())};
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  // The groups read 16 bytes of a source row: the row must have them.
  if (wideRows && src.Width() * Bpp >= 16) {
    PlaceGroups(job, sr.left * Bpp, src.Width() * Bpp);
    return StretchRowsWide<Bpp>(job, keyed, key);
  }
#endif
  StretchRowsNarrow<Bpp>(job, keyed, key);
}

}  // namespace

namespace testing {

void SetWideRows(bool wide) {
  wideRows = wide && platform::CpuHasAvx2();
  platform::testing::SetWideFrameRows(wide);
}

}  // namespace testing

bool ShowSurface(const PixelSurface& s, const PALETTEENTRY* palette) {
  // The rows go to the display in the surface's own format; a palette
  // screen takes its colours along.
  platform::FrameRows frame;
  frame.bits = s.Bits();
  frame.pitch = size_t(s.Pitch());
  frame.width = s.Width();
  frame.height = s.Height();
  uint32_t colours[256];
  switch (s.GetFormat()) {
    case FMT_X8R8G8B8:
    case FMT_A8R8G8B8: frame.format = platform::FrameFormat::Xrgb8888; break;
    case FMT_R5G6B5: frame.format = platform::FrameFormat::Rgb565; break;
    case FMT_A1R5G5B5: frame.format = platform::FrameFormat::Xrgb1555; break;
    case FMT_P8:
      frame.format = platform::FrameFormat::Indexed8;
      for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& e = palette ? palette[i] : PALETTEENTRY{0, 0, 0, 0};
        colours[i] = (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
      }
      frame.colours = colours;
      break;
    default: {  // nothing to show: black
      const std::vector<uint32_t> black(size_t(s.Width()) * size_t(s.Height()));
      return platform::PresentFrame(black.data(), s.Width(), s.Height());
    }
  }
  return platform::PresentFrame(frame);
}

HRESULT PageSurface::BltFast(int x, int y, PageSurface* src, const Rect* srcRect, DWORD flags) {
  if (!src) return ERR_INVALIDCALL;
  Rect sr = srcRect ? *srcRect : Rect{0, 0, src->pixels_.Width(), src->pixels_.Height()};
  const Rect dr{x, y, x + (sr.right - sr.left), y + (sr.bottom - sr.top)};
  return Blt(&dr, src, &sr, (flags & BLTFAST_SRCCOLORKEY) ? BLT_KEYSRC : 0);
}

HRESULT PageSurface::Blt(const Rect* dstRect, PageSurface* src, const Rect* srcRect, DWORD flags) {
  if (!src) return ERR_INVALIDCALL;
  if (lost || src->lost) return ERR_SURFACELOST;
  if (locked_ || src->locked_) return ERR_WASSTILLDRAWING;
  PixelSurface& dp = pixels_;
  const Rect dr = dstRect ? *dstRect : Rect{0, 0, dp.Width(), dp.Height()};
  const Rect sr = srcRect ? *srcRect : Rect{0, 0, src->pixels_.Width(), src->pixels_.Height()};
  if (!RectInside(dr, dp.Width(), dp.Height()) || !RectInside(sr, src->pixels_.Width(), src->pixels_.Height()))
    return ERR_INVALIDRECT;
  if (dp.GetFormat() != src->pixels_.GetFormat()) return ERR_INVALIDCALL;
  const int w = dr.right - dr.left, h = dr.bottom - dr.top;
  const int sw = sr.right - sr.left, sh = sr.bottom - sr.top;
  if (w == 0 || h == 0 || sw == 0 || sh == 0) return OK;
  const bool keyed = (flags & BLT_KEYSRC) && src->hasKey_;
  const uint32_t key = src->key_;
  const int bpp = BytesPerPixel(dp.GetFormat());
  // A copy within one surface reads from a copy of the source rectangle.
  PixelSurface* from = &src->pixels_;
  std::optional<PixelSurface> temp;
  Rect fr = sr;
  if (src == this) {
    temp.emplace(sw, sh, dp.GetFormat());
    for (int j = 0; j < sh; ++j)
      std::memcpy(temp->Bits() + size_t(j) * temp->Pitch(),
                  dp.Bits() + size_t(sr.top + j) * dp.Pitch() + size_t(sr.left) * bpp, size_t(sw) * bpp);
    from = &*temp;
    fr = Rect{0, 0, sw, sh};
  }
  if (w == sw && h == sh) {
    uint8_t* d = dp.Bits() + size_t(dr.top) * dp.Pitch() + size_t(dr.left) * bpp;
    const uint8_t* s = from->Bits() + size_t(fr.top) * from->Pitch() + size_t(fr.left) * bpp;
    const size_t dpitch = size_t(dp.Pitch()), spitch = size_t(from->Pitch());
    if (!keyed) {
      for (int j = 0; j < h; ++j) std::memcpy(d + size_t(j) * dpitch, s + size_t(j) * spitch, size_t(w) * bpp);
    } else if (bpp == 1) {
      CopyRectKeyed<1>(d, dpitch, s, spitch, w, h, key);
    } else if (bpp == 2) {
      CopyRectKeyed<2>(d, dpitch, s, spitch, w, h, key);
    } else {
      CopyRectKeyed<4>(d, dpitch, s, spitch, w, h, key);
    }
  } else if (bpp == 1) {
    StretchRows<1>(dp, dr, *from, fr, keyed, key);
  } else if (bpp == 2) {
    StretchRows<2>(dp, dr, *from, fr, keyed, key);
  } else {
    StretchRows<4>(dp, dr, *from, fr, keyed, key);
  }
  if (primary_) Show();
  return OK;
}

// ---- the scene device's quad pipeline --------------------------------------------

HRESULT IndexBuffer::Lock(uint16_t** out) {
  if (!out || TakeFault(GetFaults().vertexBufferLock)) return ERR_INVALIDCALL;
  *out = data_.data();
  return OK;
}

HRESULT SceneDevice::CreateIndexBuffer(int bytes, IndexBuffer** out) {
  *out = nullptr;
  if (bytes <= 0 || TakeFault(GetFaults().vertexBuffer)) return ERR_OUTOFVIDEOMEMORY;
  *out = new IndexBuffer(bytes);
  return OK;
}

HRESULT SceneDevice::DrawPrimitive(int type, int startVertex, int primitiveCount) {
  if (type != PT_TRIANGLESTRIP || primitiveCount != 2 || !stream_ || fvf_ != FVF_QUAD || stride_ != 28)
    return ERR_INVALIDCALL;
  const int at = streamOffset_ + startVertex * 28;
  if (startVertex < 0 || at + 4 * 28 > stream_->Size()) return ERR_INVALIDCALL;
  QuadVertex v[4];
  std::memcpy(v, stream_->Data() + at, sizeof v);
  return DrawQuad(v);
}

HRESULT SceneDevice::DrawIndexedPrimitive(int type, int baseVertex, int, int, int startIndex, int primitiveCount) {
  if (type != PT_TRIANGLESTRIP || primitiveCount != 2 || !stream_ || !indices_ || fvf_ != FVF_QUAD || stride_ != 28)
    return ERR_INVALIDCALL;
  if (startIndex < 0 || startIndex + 4 > indices_->Count()) return ERR_INVALIDCALL;
  QuadVertex v[4];
  for (int i = 0; i < 4; ++i) {
    const int at = streamOffset_ + (baseVertex + indices_->Data()[startIndex + i]) * 28;
    if (at < 0 || at + 28 > stream_->Size()) return ERR_INVALIDCALL;
    std::memcpy(&v[i], stream_->Data() + at, 28);
  }
  return DrawQuad(v);
}

namespace {

SOFTDEV_INLINE uint32_t Mul8(uint32_t a, uint32_t b) {
  const uint32_t x = a * b + 128;
  return (x + (x >> 8)) >> 8;
}

// What a stage computes for one pixel.
struct Stage {
  int colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
  uint32_t diffuse, factor;
};

SOFTDEV_INLINE uint32_t ArgOf(int arg, uint32_t texel, const Stage& st) {
  switch (arg & 0xF) {
    case TA_TEXTURE: return texel;
    case TA_TFACTOR: return st.factor;
    default: return st.diffuse;
  }
}

SOFTDEV_INLINE uint32_t Op(int op, uint32_t a, uint32_t b, uint32_t factorAlpha) {
  switch (op) {
    case TOP_SELECTARG1: return a;
    case TOP_SELECTARG2: return b;
    case TOP_MODULATE: return Mul8(a, b);
    case TOP_ADD: return std::min<uint32_t>(a + b, 255);
    case TOP_BLENDFACTORALPHA: return Mul8(a, factorAlpha) + Mul8(b, 255 - factorAlpha);
    default: return a;
  }
}

// The stage's output colour (ARGB) for a texel.
SOFTDEV_INLINE uint32_t Combine(const Stage& st, uint32_t texel) {
  const uint32_t fa = st.factor >> 24;
  uint32_t out = 0;
  if (st.colorOp == TOP_DISABLE) {
    out = st.diffuse & 0xFFFFFF;
  } else {
    const uint32_t a1 = ArgOf(st.colorArg1, texel, st), a2 = ArgOf(st.colorArg2, texel, st);
    for (int sh = 0; sh <= 16; sh += 8)
      out |= std::min<uint32_t>(Op(st.colorOp, (a1 >> sh) & 255, (a2 >> sh) & 255, fa), 255) << sh;
  }
  uint32_t alpha;
  if (st.alphaOp == TOP_DISABLE) {
    alpha = st.diffuse >> 24;
  } else {
    alpha = std::min<uint32_t>(
        Op(st.alphaOp, ArgOf(st.alphaArg1, texel, st) >> 24, ArgOf(st.alphaArg2, texel, st) >> 24, fa), 255);
  }
  return out | (alpha << 24);
}

bool UsesTexture(const Stage& st) {
  auto uses = [](int op, int a1, int a2) {
    if (op == TOP_DISABLE) return false;
    if (op == TOP_SELECTARG1) return (a1 & 0xF) == TA_TEXTURE;
    if (op == TOP_SELECTARG2) return (a2 & 0xF) == TA_TEXTURE;
    return (a1 & 0xF) == TA_TEXTURE || (a2 & 0xF) == TA_TEXTURE;
  };
  return uses(st.colorOp, st.colorArg1, st.colorArg2) || uses(st.alphaOp, st.alphaArg1, st.alphaArg2);
}

// The stage passes the texel through unchanged.
bool PassesTexel(const Stage& st) {
  const bool colour = (st.colorOp == TOP_SELECTARG1 && (st.colorArg1 & 0xF) == TA_TEXTURE) ||
                      (st.colorOp == TOP_MODULATE && (st.diffuse & 0xFFFFFF) == 0xFFFFFF &&
                       ((st.colorArg1 & 0xF) == TA_TEXTURE) != ((st.colorArg2 & 0xF) == TA_TEXTURE) &&
                       ((st.colorArg1 & 0xF) == TA_DIFFUSE || (st.colorArg2 & 0xF) == TA_DIFFUSE));
  const bool alpha = (st.alphaOp == TOP_SELECTARG1 && (st.alphaArg1 & 0xF) == TA_TEXTURE) ||
                     (st.alphaOp == TOP_MODULATE && (st.diffuse >> 24) == 255 &&
                      ((st.alphaArg1 & 0xF) == TA_TEXTURE) != ((st.alphaArg2 & 0xF) == TA_TEXTURE) &&
                      ((st.alphaArg1 & 0xF) == TA_DIFFUSE || (st.alphaArg2 & 0xF) == TA_DIFFUSE));
  return colour && alpha;
}

// Reading a texel as ARGB and writing a pixel of a target format.
template <Format F>
SOFTDEV_INLINE uint32_t Read(const uint8_t* row, int x) {
  if constexpr (F == FMT_A8R8G8B8) {
    uint32_t v;
    std::memcpy(&v, row + size_t(x) * 4, 4);
    return v;
  } else if constexpr (F == FMT_X8R8G8B8) {
    uint32_t v;
    std::memcpy(&v, row + size_t(x) * 4, 4);
    return v | 0xFF000000u;
  } else {
    uint16_t v;
    std::memcpy(&v, row + size_t(x) * 2, 2);
    return ToArgb(F, v);
  }
}

template <Format F>
SOFTDEV_INLINE void Write(uint8_t* row, int x, uint32_t argb) {
  if constexpr (F == FMT_A8R8G8B8) {
    std::memcpy(row + size_t(x) * 4, &argb, 4);
  } else if constexpr (F == FMT_X8R8G8B8) {
    argb |= 0xFF000000u;
    std::memcpy(row + size_t(x) * 4, &argb, 4);
  } else {
    const uint16_t v = uint16_t(FromArgb(F, argb));
    std::memcpy(row + size_t(x) * 2, &v, 2);
  }
}

// Source-over by the source's alpha a, every channel (alpha too)
// (s * a + d * (255 - a) + 127) / 255, two channels at a time in the 16-bit
// halves of a word: x / 255 is (x + 1 + (x >> 8)) >> 8 for every x up to
// 65534, and the sums stay below 65408, so no half carries into the other.
SOFTDEV_INLINE uint32_t BlendArgb(uint32_t s, uint32_t d) {
  const uint32_t a = s >> 24, ia = 255 - a;
  auto div255 = [](uint32_t x) { return ((x + 0x00010001u + ((x >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu; };
  const uint32_t rb = (s & 0x00FF00FFu) * a + (d & 0x00FF00FFu) * ia + 0x007F007Fu;
  const uint32_t ag = ((s >> 8) & 0x00FF00FFu) * a + ((d >> 8) & 0x00FF00FFu) * ia + 0x007F007Fu;
  return div255(rb) | (div255(ag) << 8);
}

template <Format DF>
SOFTDEV_INLINE void Put(uint8_t* row, int x, uint32_t s, bool blend) {
  if (!blend) {
    Write<DF>(row, x, s);
    return;
  }
  const uint32_t a = s >> 24;
  if (a == 255) {
    Write<DF>(row, x, s);
  } else if (a != 0) {
    Write<DF>(row, x, BlendArgb(s, Read<DF>(row, x)));
  }
}

struct Span {
  int x0, x1, y0, y1;     // covered pixels [x0, x1) x [y0, y1)
  std::vector<int> cols;  // texel column of every covered column
  std::vector<int> rows;  // texel row of every covered row
  bool contiguous;        // cols are cols[0], cols[0] + 1, ...
};

// Source-over of a group of eight ARGB texels of which some alpha lies
// between 0 and 255, in the vector's lanes, each lane as BlendArgb, then a
// select of texel or pixel for the lanes of alpha 255 or 0. An X8 target
// keeps its fourth byte at 0xFF.
template <bool XTarget, int VB>
SOFTDEV_INLINE void BlendGroup32(uint32_t* d, const uint32_t* s) {
  typedef uint32_t V __attribute__((vector_size(VB)));
  constexpr int L = VB / 4;
  for (int h = 0; h < 8 / L; ++h) {
    V t, o;
    std::memcpy(&t, s + h * L, VB);
    std::memcpy(&o, d + h * L, VB);
    const V a = t >> 24, ia = 255u - a;
    const V under = XTarget ? o | 0xFF000000u : o;
    const V rb = (t & 0x00FF00FFu) * a + (under & 0x00FF00FFu) * ia + 0x007F007Fu;
    const V ag = ((t >> 8) & 0x00FF00FFu) * a + ((under >> 8) & 0x00FF00FFu) * ia + 0x007F007Fu;
    V mixed = (((rb + 0x00010001u + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu) |
              ((((ag + 0x00010001u + ((ag >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu) << 8);
    if (XTarget) mixed |= 0xFF000000u;
    const V opaque = V(a == 255u), clear = V(a == 0u);
    const V v = (t & opaque) | (o & clear) | (mixed & ~(opaque | clear));
    std::memcpy(d + h * L, &v, VB);
  }
}

// The same, called out of the row loop: inlined there, its sums took the
// registers of the loop's all-opaque-or-clear groups, the usual sprite's.
template <bool XTarget>
SOFTDEV_WIDE __attribute__((noinline)) void BlendGroup32Wide(uint32_t* d, const uint32_t* s) {
  BlendGroup32<XTarget, 32>(d, s);
}

template <bool XTarget>
__attribute__((noinline)) void BlendGroup32Narrow(uint32_t* d, const uint32_t* s) {
  BlendGroup32<XTarget, 16>(d, s);
}

// Whether some lane of v has a top byte other than zero, and the lanes of
// t laid over the pixels at d where mask is all ones (its lanes are all
// ones or all zeros), by AVX2's test and byte blend. They are compiled for
// AVX2 and inlined into the wide row loops, whose functions are too.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define SOFTDEV_LANE_TESTS 1
SOFTDEV_WIDE inline bool AnyTopByteWide(const __m256i& v) {
  return !_mm256_testz_si256(v, _mm256_set1_epi32(int(0xFF000000u)));
}

SOFTDEV_WIDE inline void LayLanesWide(uint32_t* d, const __m256i& t, const __m256i& mask) {
  __m256i* const at = reinterpret_cast<__m256i*>(d);
  _mm256_storeu_si256(at, _mm256_blendv_epi8(_mm256_loadu_si256(at), t, mask));
}
#else
#define SOFTDEV_LANE_TESTS 0
#endif

// Source-over of P texels (a multiple of eight) whose alphas are all 0 or
// 255, the usual sprite's: a select of texels and pixels, the same
// whatever mix of the two they hold (no branch on the mix). False, with
// nothing written, when some alpha lies between: a texel's alpha is 0 or
// 255 when its top byte equals its sign spread over the word.
template <int VB, int P>
SOFTDEV_INLINE bool OverOpaqueOrClear(uint32_t* d, const uint32_t* s) {
  typedef uint32_t V __attribute__((vector_size(VB)));
  typedef int32_t Signed __attribute__((vector_size(VB)));
  constexpr int L = VB / 4;
  V t[P / L], full[P / L], partial = V{};
  for (int h = 0; h < P / L; ++h) {
    std::memcpy(&t[h], s + h * L, VB);
    full[h] = V(Signed(t[h]) >> 31);
    partial |= t[h] ^ full[h];
  }
  if constexpr (VB == 32 && SOFTDEV_LANE_TESTS) {
    if (__builtin_expect(AnyTopByteWide(__m256i(partial)), 0)) return false;
    for (int h = 0; h < P / L; ++h) LayLanesWide(d + h * L, __m256i(t[h]), __m256i(full[h]));
  } else {
    uint64_t half[VB / 8];
    std::memcpy(half, &partial, VB);
    uint64_t folded = 0;
    for (uint64_t w : half) folded |= w;
    if (__builtin_expect((folded & 0xFF000000FF000000u) != 0, 0)) return false;
    for (int h = 0; h < P / L; ++h) {
      V o;
      std::memcpy(&o, d + h * L, VB);
      const V v = (t[h] & full[h]) | (o & ~full[h]);
      std::memcpy(d + h * L, &v, VB);
    }
  }
  return true;
}

// Source-over of a row of ARGB texels, sixteen at a time, then eight:
// texels whose alphas are all 0 or 255 are laid by OverOpaqueOrClear; of
// sixteen that are not, each eight is tested again, and a group of eight
// with any other alpha is blended in the vector's lanes (BlendGroup32),
// out of the loop. An X8 target keeps its fourth byte at 0xFF.
template <bool XTarget, int VB>
SOFTDEV_INLINE void OverRow32(uint32_t* d, const uint32_t* s, int n) {
  auto blend = [&](int k) {
    if constexpr (VB == 32)
      BlendGroup32Wide<XTarget>(d + k, s + k);
    else
      BlendGroup32Narrow<XTarget>(d + k, s + k);
  };
  int k = 0;
  for (; k + 16 <= n; k += 16)
    if (!OverOpaqueOrClear<VB, 16>(d + k, s + k)) {
      if (!OverOpaqueOrClear<VB, 8>(d + k, s + k)) blend(k);
      if (!OverOpaqueOrClear<VB, 8>(d + k + 8, s + k + 8)) blend(k + 8);
    }
  if (k + 8 <= n) {
    if (!OverOpaqueOrClear<VB, 8>(d + k, s + k)) blend(k);
    k += 8;
  }
  for (; k < n; ++k) {
    const uint32_t t = s[k], a = t >> 24;
    if (a == 255)
      d[k] = t;
    else if (a != 0)
      d[k] = XTarget ? BlendArgb(t, d[k] | 0xFF000000u) | 0xFF000000u : BlendArgb(t, d[k]);
  }
}

// An A1R5G5B5 texel (or a vector of them) made the R5G6B5 target's word
// in place; other targets take it as it is. Green of five bits g becomes
// 2g + (g >> 4), what rounding up to eight bits and down to six gives:
// shifting red and green up by one makes green 2g, and its top bit lands
// again as the lowest green bit.
template <Format DF, class T>
SOFTDEV_INLINE void To565(T& t) {
  if constexpr (DF == FMT_R5G6B5) t = T(((t & 0x7FE0) << 1) | ((t >> 4) & 0x20) | (t & 31));
}

// A1R5G5B5 texels with their alpha bit set, onto a 16-bit target: copied,
// or converted to R5G6B5 by the rounding rule (red and blue keep their five
// bits; green goes up to eight bits and down to six). VB bytes at a time
// (the compiler's vector extension).
template <Format DF, int VB>
SOFTDEV_INLINE void KeyRow16(uint16_t* d, const uint16_t* s, int n) {
  typedef uint16_t V __attribute__((vector_size(VB)));
  constexpr int L = VB / 2;
  int k = 0;
  for (; k + L <= n; k += L) {
    V t, o;
    std::memcpy(&t, s + k, VB);
    std::memcpy(&o, d + k, VB);
    const V opaque = -(t >> 15);  // 0xFFFF where the alpha bit is set
    To565<DF>(t);
    const V v = (t & opaque) | (o & ~opaque);
    std::memcpy(d + k, &v, VB);
  }
  for (; k < n; ++k)
    if (s[k] & 0x8000) {
      uint32_t t = s[k];
      To565<DF>(t);
      d[k] = uint16_t(t);
    }
}

// The texels of one row at the given columns, side by side, in storage
// kept from row to row.
template <typename T>
const T* Gathered(const T* texels, const int* cols, int n) {
  thread_local std::vector<T> row;
  row.resize(size_t(n));
  for (int k = 0; k < n; ++k) row[size_t(k)] = texels[cols[k]];
  return row.data();
}

// The stage's output as four tables of 256: every channel of the output
// (alpha too) depends on the same channel of the texel alone, so the table
// of a channel is what the stage makes of each value of it. Made once for a
// quad of many pixels.
struct CombineTable {
  uint8_t channel[4][256];
  void Make(const Stage& st) {
    const Stage stage = st;  // a copy that no store to the table can be
    for (uint32_t v = 0; v < 256; ++v) {
      const uint32_t out = Combine(stage, v * 0x01010101u);
      for (int c = 0; c < 4; ++c) channel[c][v] = uint8_t(out >> (8 * c));
    }
  }
  SOFTDEV_INLINE uint32_t Of(uint32_t t) const {
    return uint32_t(channel[0][t & 255]) | uint32_t(channel[1][(t >> 8) & 255]) << 8 |
           uint32_t(channel[2][(t >> 16) & 255]) << 16 | uint32_t(channel[3][t >> 24]) << 24;
  }
};

// A row of texels that pass through unchanged laid over its target row:
// ARGB texels blended over a 32-bit target, A1R5G5B5 texels keyed onto a
// 16-bit one.
template <Format DF, int VB>
SOFTDEV_INLINE void PassRow(uint32_t* d, const uint32_t* s, int n) {
  OverRow32<DF == FMT_X8R8G8B8, VB>(d, s, n);
}

template <Format DF, int VB>
SOFTDEV_INLINE void PassRow(uint16_t* d, const uint16_t* s, int n) {
  KeyRow16<DF, VB>(d, s, n);
}

// Every row of a span whose texels of type T pass through unchanged, by
// PassRow: the texels of a stretched row gathered first. The surfaces'
// addresses are read once (a store through a row could otherwise be one
// of their own fields).
template <Format DF, int VB, typename T>
SOFTDEV_INLINE void PassRows(PixelSurface& target, const PixelSurface& tex, const Span& sp) {
  uint8_t* const bits = target.Bits() + size_t(sp.x0) * sizeof(T);
  const size_t pitch = size_t(target.Pitch()), texPitch = size_t(tex.Pitch());
  const uint8_t* const texBits = tex.Bits();
  const int* const rows = sp.rows.data();
  const int* const cols = sp.cols.data();
  const int n = sp.x1 - sp.x0;
  if (sp.contiguous) {
    const uint8_t* const first = texBits + size_t(cols[0]) * sizeof(T);
    for (int y = sp.y0; y < sp.y1; ++y)
      PassRow<DF, VB>(reinterpret_cast<T*>(bits + size_t(y) * pitch),
                      reinterpret_cast<const T*>(first + size_t(rows[y - sp.y0]) * texPitch), n);
  } else {
    // A row stretched taller takes the texel row above again: the texels
    // gathered for it serve again.
    const T* gathered = nullptr;
    for (int y = sp.y0; y < sp.y1; ++y) {
      const int row = rows[y - sp.y0];
      if (!gathered || row != rows[y - sp.y0 - 1])
        gathered = Gathered(reinterpret_cast<const T*>(texBits + size_t(row) * texPitch), cols, n);
      PassRow<DF, VB>(reinterpret_cast<T*>(bits + size_t(y) * pitch), gathered, n);
    }
  }
}

template <Format DF, Format TF, int VB>
SOFTDEV_INLINE void DrawSpanAs(PixelSurface& target, const PixelSurface* tex, const Span& sp, const Stage& st,
                               bool blend) {
  const bool sample = tex && UsesTexture(st);
  const bool pass = sample && PassesTexel(st);
  const int n = sp.x1 - sp.x0;
  const int* cols = sp.cols.data();
  if (!sample) {
    const uint32_t c = Combine(st, 0xFFFFFFFFu);
    if (!blend || c >> 24 == 255) {
      // An opaque colour: the surface's own fill of the span's rectangle.
      target.Fill(Rect{sp.x0, sp.y0, sp.x1, sp.y1}, FromArgb(DF, c));
    } else if (c >> 24 != 0) {
      for (int y = sp.y0; y < sp.y1; ++y) {
        uint8_t* d = target.Bits() + size_t(y) * target.Pitch();
        for (int x = sp.x0; x < sp.x1; ++x) Put<DF>(d, x, c, blend);
      }
    }
    return;
  }
  if (pass && blend) {
    // The texel passes through unchanged: whole-row loops.
    if constexpr (TF == FMT_A8R8G8B8 && (DF == FMT_A8R8G8B8 || DF == FMT_X8R8G8B8)) {
      PassRows<DF, VB, uint32_t>(target, *tex, sp);
      return;
    }
    if constexpr (TF == FMT_A1R5G5B5 && (DF == FMT_A1R5G5B5 || DF == FMT_R5G6B5)) {
      PassRows<DF, VB, uint16_t>(target, *tex, sp);
      return;
    }
  }
  // The table is made only for a quad of many pixels; its storage is
  // left as it is until then.
  CombineTable made;
  const CombineTable* table = nullptr;
  if (!pass && int64_t(n) * (sp.y1 - sp.y0) >= 2048) {
    made.Make(st);
    table = &made;
  }
  // The surfaces' addresses and the stage, read once (a store through a
  // row could otherwise be one of them).
  uint8_t* const bits = target.Bits() + size_t(sp.x0) * BytesPerPixel(DF);
  const size_t pitch = size_t(target.Pitch()), texPitch = size_t(tex->Pitch());
  const uint8_t* const texBits = tex->Bits();
  const int* const rows = sp.rows.data();
  const Stage stage = st;
  for (int y = sp.y0; y < sp.y1; ++y) {
    uint8_t* const row = bits + size_t(y) * pitch;
    const uint8_t* const s = texBits + size_t(rows[y - sp.y0]) * texPitch;
    if (table) {
      if constexpr ((TF == FMT_A8R8G8B8 || TF == FMT_X8R8G8B8) && (DF == FMT_A8R8G8B8 || DF == FMT_X8R8G8B8)) {
        if (blend) {
          // The row's stage outputs side by side, then laid over the row.
          thread_local std::vector<uint32_t> combined;
          combined.resize(size_t(n));
          for (int k = 0; k < n; ++k) combined[size_t(k)] = table->Of(Read<TF>(s, cols[k]));
          OverRow32<DF == FMT_X8R8G8B8, VB>(reinterpret_cast<uint32_t*>(row), combined.data(), n);
          continue;
        }
      }
      // Blending or not chosen once for the row, not at every pixel.
      if (blend)
        for (int k = 0; k < n; ++k) Put<DF>(row, k, table->Of(Read<TF>(s, cols[k])), true);
      else
        for (int k = 0; k < n; ++k) Put<DF>(row, k, table->Of(Read<TF>(s, cols[k])), false);
      continue;
    }
    if (pass)
      for (int k = 0; k < n; ++k) Put<DF>(row, k, Read<TF>(s, cols[k]), blend);
    else
      for (int k = 0; k < n; ++k) Put<DF>(row, k, Combine(stage, Read<TF>(s, cols[k])), blend);
  }
}

template <Format DF, Format TF>
SOFTDEV_WIDE void DrawSpanWide(PixelSurface& target, const PixelSurface* tex, const Span& sp, const Stage& st,
                               bool blend) {
  DrawSpanAs<DF, TF, 32>(target, tex, sp, st, blend);
}

template <Format DF, Format TF>
void DrawSpan(PixelSurface& target, const PixelSurface* tex, const Span& sp, const Stage& st, bool blend) {
  if (wideRows)
    DrawSpanWide<DF, TF>(target, tex, sp, st, blend);
  else
    DrawSpanAs<DF, TF, 16>(target, tex, sp, st, blend);
}

template <Format DF>
void DrawSpanFor(PixelSurface& target, const PixelSurface* tex, const Span& sp, const Stage& st, bool blend) {
  const Format tf = tex ? tex->GetFormat() : FMT_A8R8G8B8;
  switch (tf) {
    case FMT_A1R5G5B5: DrawSpan<DF, FMT_A1R5G5B5>(target, tex, sp, st, blend); break;
    case FMT_R5G6B5: DrawSpan<DF, FMT_R5G6B5>(target, tex, sp, st, blend); break;
    case FMT_X8R8G8B8: DrawSpan<DF, FMT_X8R8G8B8>(target, tex, sp, st, blend); break;
    default: DrawSpan<DF, FMT_A8R8G8B8>(target, tex, sp, st, blend); break;
  }
}

inline int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

inline int Wrap(int v, int size) {
  v %= size;
  return v < 0 ? v + size : v;
}

// Texel index of each of n covered pixels of an edge pair spanning texels
// s0 .. s1 over len pixels, starting first pixels into the quad:
// s0 + floor((2k + 1)(s1 - s0) / 2len), stepped without dividing. When
// the texels match the pixels one to one inside the texture, the indices
// are first + s0, first + s0 + 1, ... and the answer is true.
bool Sample(std::vector<int>& out, int first, int n, int len, int s0, int s1, int size) {
  out.resize(size_t(std::max(n, 0)));
  if (n <= 0) return false;
  if (int64_t(s1) - s0 == len && int64_t(s0) + first >= 0 && int64_t(s0) + first + n <= size) {
    // Four indices a store (a quad takes this for every row and column).
    typedef int V __attribute__((vector_size(16)));
    V v = V{0, 1, 2, 3} + (s0 + first);
    int k = 0;
    for (; k + 4 <= n; k += 4, v += 4) std::memcpy(&out[size_t(k)], &v, sizeof v);
    for (; k < n; ++k) out[size_t(k)] = s0 + first + k;
    return true;
  }
  const int64_t den = 2 * int64_t(len), span = int64_t(s1) - s0;
  const int64_t num = (2 * int64_t(first) + 1) * span;
  int64_t q = FloorDiv(num, den), r = num - q * den;
  const int64_t step = 2 * span, sq = FloorDiv(step, den), sr = step - sq * den;
  for (int k = 0; k < n; ++k) {
    const int64_t v = s0 + q;
    out[size_t(k)] = v >= 0 && v < size ? int(v) : Wrap(int(v % size), size);
    q += sq;
    r += sr;
    if (r >= den) {
      r -= den;
      ++q;
    }
  }
  return false;
}

}  // namespace

HRESULT SceneDevice::DrawQuad(const QuadVertex* v) {
  // Top left, bottom left, top right, bottom right of an axis-aligned
  // rectangle.
  if (v[0].x != v[1].x || v[2].x != v[3].x || v[0].y != v[2].y || v[1].y != v[3].y) return ERR_INVALIDCALL;
  PixelSurface& target = target_->Pixels();
  const PixelSurface* tex = texture_ ? &texture_->Level0()->Pixels() : nullptr;
  float xa = v[0].x, xb = v[2].x, ya = v[0].y, yb = v[1].y;
  float ua = v[0].u, ub = v[2].u, va = v[0].v, vb = v[1].v;
  if (xa > xb) {
    std::swap(xa, xb);
    std::swap(ua, ub);
  }
  if (ya > yb) {
    std::swap(ya, yb);
    std::swap(va, vb);
  }
  // Covered pixel centres: ceil(edge) on both sides (top-left rule). An
  // edge far off the target (a quad placed near the ends of an int) is
  // held to a billion pixels, so that it and the quad's size are ints. The
  // edges are in order, so four tests find the quads that need no holding
  // (every quad on or near a surface).
  constexpr float kFar = 1.0e9f;
  if (!(xa >= -kFar && xb <= kFar && ya >= -kFar && yb <= kFar)) {
    for (float* e : {&xa, &xb, &ya, &yb}) *e = std::clamp(*e, -kFar, kFar);
  }
  const int qx0 = int(std::ceil(xa)), qx1 = int(std::ceil(xb));
  const int qy0 = int(std::ceil(ya)), qy1 = int(std::ceil(yb));
  // The column and row tables are kept from quad to quad.
  thread_local Span sp;
  sp.x0 = std::max(qx0, 0);
  sp.x1 = std::min(qx1, target.Width());
  sp.y0 = std::max(qy0, 0);
  sp.y1 = std::min(qy1, target.Height());
  if (sp.x0 >= sp.x1 || sp.y0 >= sp.y1) return OK;
  Stage st{int(stage_[TSS_COLOROP]),
           int(stage_[TSS_COLORARG1]),
           int(stage_[TSS_COLORARG2]),
           int(stage_[TSS_ALPHAOP]),
           int(stage_[TSS_ALPHAARG1]),
           int(stage_[TSS_ALPHAARG2]),
           v[0].diffuse,
           GetRenderState(RS_TEXTUREFACTOR)};
  sp.contiguous = false;
  if (tex) {
    const int tw = tex->Width(), th = tex->Height();
    const int s0 = int(std::lround(double(ua) * tw)), s1 = int(std::lround(double(ub) * tw));
    const int t0 = int(std::lround(double(va) * th)), t1 = int(std::lround(double(vb) * th));
    sp.contiguous = Sample(sp.cols, sp.x0 - qx0, sp.x1 - sp.x0, qx1 - qx0, s0, s1, tw);
    Sample(sp.rows, sp.y0 - qy0, sp.y1 - sp.y0, qy1 - qy0, t0, t1, th);
    if (!sp.contiguous) {
      sp.contiguous = true;
      for (size_t k = 1; k < sp.cols.size(); ++k)
        if (sp.cols[k] != sp.cols[0] + int(k)) {
          sp.contiguous = false;
          break;
        }
    }
  }
  const bool blend = GetRenderState(RS_ALPHABLENDENABLE) != 0;
  switch (target.GetFormat()) {
    case FMT_A8R8G8B8: DrawSpanFor<FMT_A8R8G8B8>(target, tex, sp, st, blend); break;
    case FMT_X8R8G8B8: DrawSpanFor<FMT_X8R8G8B8>(target, tex, sp, st, blend); break;
    case FMT_R5G6B5: DrawSpanFor<FMT_R5G6B5>(target, tex, sp, st, blend); break;
    case FMT_A1R5G5B5: DrawSpanFor<FMT_A1R5G5B5>(target, tex, sp, st, blend); break;
    default: return ERR_INVALIDCALL;
  }
  return OK;
}

}  // namespace softdev
