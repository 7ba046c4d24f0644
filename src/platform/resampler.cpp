#include "platform/resampler.h"

#include <samplerate.h>
#include <speex/speex_resampler.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "platform/mix_rate.h"

namespace platform {
namespace {

// 97 dB of signal to noise over 90% of the band: beyond what 16-bit sound
// holds, at a fraction of the cost of the best converter.
constexpr int kConverter = SRC_SINC_MEDIUM_QUALITY;

// Sound effects are converted by a polyphase windowed-sinc filter of 64
// taps (80 dB stop band, 89 % of the band passed): a sound is converted
// when it is first played, so its cost counts, and this costs about a
// tenth of the streams' converter.
constexpr int kSoundQuality = 4;

// The frames converted from rate, aligned with the input (the filter's
// delay skipped) and with the tail the filter still held.
std::vector<float> ConvertSound(const float* in, size_t frames, int channels, int rate, size_t want) {
  int error = 0;
  SpeexResamplerState* st = speex_resampler_init(static_cast<spx_uint32_t>(channels), static_cast<spx_uint32_t>(rate),
                                                 kMixRate, kSoundQuality, &error);
  if (!st) return {};
  speex_resampler_skip_zeros(st);
  std::vector<float> out((want + 64) * channels, 0.0f);
  size_t made = 0;
  // Chunks keep the counts within the library's 32-bit lengths.
  constexpr size_t kChunk = 1 << 16;
  auto run = [&](const float* from, size_t count) {
    while (count > 0 && made < want + 64) {
      spx_uint32_t taken = static_cast<spx_uint32_t>(std::min(count, kChunk));
      spx_uint32_t room = static_cast<spx_uint32_t>(want + 64 - made);
      speex_resampler_process_interleaved_float(st, from, &taken, out.data() + made * channels, &room);
      made += room;
      if (from) from += static_cast<size_t>(taken) * channels;
      count -= taken;
      if (taken == 0 && room == 0) break;
    }
  };
  run(in, frames);
  // Silence through the filter's delay brings out the last of the sound.
  const std::vector<float> silence(static_cast<size_t>(speex_resampler_get_input_latency(st)) * 2 * channels, 0.0f);
  run(silence.data(), silence.size() / channels);
  speex_resampler_destroy(st);
  out.resize(want * channels, 0.0f);
  return out;
}

}  // namespace

size_t MixFramesOf(size_t frames, int rate) {
  if (rate == kMixRate || rate <= 0) return frames;
  return static_cast<size_t>(std::llround(frames * (static_cast<double>(kMixRate) / rate)));
}

std::vector<float> ResampleSoundToMixRate(const float* in, size_t frames, int channels, int rate) {
  if (rate == kMixRate || frames == 0) return std::vector<float>(in, in + frames * channels);
  // The length a sound has at the mixing rate is the exact one.
  return ConvertSound(in, frames, channels, rate, MixFramesOf(frames, rate));
}

namespace {

// Input frames the converter's filter reaches on either side of a point
// where it keeps the rate or raises it; where it lowers the rate the filter
// is that much longer in frames by the ratio.
constexpr double kFilterReach = 48;
// Frames beyond the filter's reach that a join also gives it.
constexpr size_t kMargin = 8;
// The sound around a join is drawn as a sum of windowed sincs on the grid
// of the lower rate, each reaching this many of its points either side.
constexpr int kJoinHalfWidth = 24;
constexpr double kJoinWindowBeta = 9.5;  // Kaiser: about 90 dB down outside the band
// The longest stretch (of a stream at kLowestStreamRate) on either side of
// a join that its sound is drawn from: the filter's reach, the frames that
// align the next stream's filter with the mixing rate's grid, the margin
// and the sincs' reach twice over.
constexpr double kLongestJoinSeconds = (kFilterReach + kMargin + 16.0 + 2 * kJoinHalfWidth + 4) / kLowestStreamRate;

// Frames of a stream at rate that its filter reaches beyond its first or
// last frame; none where it passes as it is.
size_t Reach(int rate) {
  if (rate == kMixRate) return 0;
  const double ratio = static_cast<double>(kMixRate) / rate;
  return static_cast<size_t>(std::ceil(kFilterReach / std::min(1.0, ratio))) + kMargin;
}

// Frames before a stream at rate lent to its filter from the stream before:
// at least its reach, and as many as make a whole number of frames at the
// mixing rate (or come nearest to one among the next few), so that the
// converter's output lies on the grid of the stream's own frames. lent:
// the frames at the mixing rate they make. None for a stream at the mixing
// rate, which passes as it is.
size_t HistoryFrames(int rate, size_t& lent) {
  lent = 0;
  if (rate == kMixRate) return 0;
  const size_t need = Reach(rate);
  const uint64_t q = static_cast<uint64_t>(rate) / std::gcd(kMixRate, rate);
  const uint64_t span = std::min<uint64_t>(q, std::max(16, rate / 40));
  uint64_t best = need, bestOff = rate;
  for (uint64_t f = need; f < need + span; ++f) {
    const uint64_t r = f * kMixRate % rate;
    const uint64_t off = std::min<uint64_t>(r, rate - r);
    if (off < bestOff) {
      best = f;
      bestOff = off;
    }
    if (off == 0) break;
  }
  lent = static_cast<size_t>((best * kMixRate + rate / 2) / rate);
  return static_cast<size_t>(best);
}

// Points of the lower rate's grid on either side of a join between streams
// at before and after that the sound there is drawn through: as far as the
// filters of both streams reach across it, and the sincs' reach twice over.
int JoinPoints(int before, int after) {
  size_t lent = 0;
  const double reach =
      std::max(static_cast<double>(Reach(before)) / before, static_cast<double>(HistoryFrames(after, lent)) / after);
  return static_cast<int>(std::ceil(reach * std::min(before, after))) + 2 * kJoinHalfWidth;
}

// Frames of a stream at rate that cover points of the grid of low.
size_t FramesOver(int points, int low, int rate) {
  return static_cast<size_t>(std::ceil(static_cast<double>(points) * rate / low)) + 1;
}

double Bessel0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 40; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

// The sound around a join, band-limited to the lower rate: a windowed sinc
// at every point of that rate's grid, weighted by the sound there. On the
// side of the lower rate the weights are its frames; on the other side
// they are what fits that stream's frames best (least squares), so the
// sound is drawn through the frames of both streams, each on its own grid,
// and holds up to near the lower rate's band edge.
class JoinSignal {
 public:
  // tail: the last frames (stereo) of the stream at before that ends at
  // the join; head: the first frames of the stream at after.
  JoinSignal(const std::vector<float>& tail, int before, const std::vector<float>& head, int after)
      : low_(std::min(before, after)), points_(JoinPoints(before, after)) {
    const bool lowFirst = before < after;
    const std::vector<float>& lowFrames = lowFirst ? tail : head;
    const std::vector<float>& highFrames = lowFirst ? head : tail;
    const int high = lowFirst ? after : before;
    const long lowCount = static_cast<long>(lowFrames.size() / 2), highCount = static_cast<long>(highFrames.size() / 2);
    // The weights of points -points_ .. points_ - 1: the lower rate's frames
    // where they are (the sound ends where they end), the rest to be found.
    weights_.assign(static_cast<size_t>(points_) * 4, 0.0);
    for (int k = -points_; k < points_; ++k) {
      if ((k < 0) != lowFirst) continue;
      const long frame = lowFirst ? lowCount + k : k;
      if (frame < 0 || frame >= lowCount) continue;
      for (int c = 0; c < 2; ++c) Weight(k, c) = lowFrames[static_cast<size_t>(frame) * 2 + c];
    }
    // The other stream's frames within reach of the found weights, about
    // four to a point of the lower grid.
    const int unknown = points_;
    const int firstUnknown = lowFirst ? 0 : -points_;
    const long stride = std::max<long>(1, high / (4L * low_));
    std::vector<double> gram(static_cast<size_t>(unknown) * unknown, 0.0);
    std::vector<double> rhs[2] = {std::vector<double>(unknown, 0.0), std::vector<double>(unknown, 0.0)};
    std::vector<double> row(unknown);
    for (long j = 0; j < highCount; j += stride) {
      const long frame = lowFirst ? j : highCount - 1 - j;
      const double t = lowFirst ? static_cast<double>(frame) / high : static_cast<double>(frame - highCount) / high;
      const double x = t * low_;
      if (std::fabs(x) > points_ - kJoinHalfWidth) break;
      double known[2] = {0, 0};
      std::fill(row.begin(), row.end(), 0.0);
      for (int k = static_cast<int>(std::floor(x)) - kJoinHalfWidth + 1;
           k <= static_cast<int>(std::floor(x)) + kJoinHalfWidth; ++k) {
        if (k < -points_ || k >= points_) continue;
        const double h = Kernel(x - k);
        const int u = k - firstUnknown;
        if (u >= 0 && u < unknown) {
          row[u] = h;
        } else {
          for (int c = 0; c < 2; ++c) known[c] += h * Weight(k, c);
        }
      }
      for (int a = 0; a < unknown; ++a) {
        if (row[a] == 0) continue;
        for (int b = 0; b < unknown; ++b) gram[static_cast<size_t>(a) * unknown + b] += row[a] * row[b];
        for (int c = 0; c < 2; ++c) rhs[c][a] += row[a] * (highFrames[static_cast<size_t>(frame) * 2 + c] - known[c]);
      }
    }
    // Weights that no frame reaches (the stream is shorter) stay near 0.
    double trace = 0;
    for (int a = 0; a < unknown; ++a) trace += gram[static_cast<size_t>(a) * unknown + a];
    const double ridge = 1e-9 * std::max(trace / unknown, 1e-3);
    for (int a = 0; a < unknown; ++a) gram[static_cast<size_t>(a) * unknown + a] += ridge;
    if (!Cholesky(gram, unknown)) return;
    for (int c = 0; c < 2; ++c) {
      Solve(gram, unknown, rhs[c]);
      for (int a = 0; a < unknown; ++a) Weight(firstUnknown + a, c) = rhs[c][a];
    }
  }

  // n frames on the grid of rate from time first (seconds from the join).
  std::vector<float> Grid(double first, size_t n, int rate) const {
    std::vector<float> out(n * 2);
    for (size_t i = 0; i < n; ++i) {
      const double x = (first + static_cast<double>(i) / rate) * low_;
      double v[2] = {0, 0};
      for (int k = static_cast<int>(std::floor(x)) - kJoinHalfWidth + 1;
           k <= static_cast<int>(std::floor(x)) + kJoinHalfWidth; ++k) {
        if (k < -points_ || k >= points_) continue;
        const double h = Kernel(x - k);
        for (int c = 0; c < 2; ++c) v[c] += h * Weight(k, c);
      }
      out[i * 2] = static_cast<float>(v[0]);
      out[i * 2 + 1] = static_cast<float>(v[1]);
    }
    return out;
  }

 private:
  double& Weight(int k, int c) { return weights_[static_cast<size_t>(k + points_) * 2 + c]; }
  double Weight(int k, int c) const { return weights_[static_cast<size_t>(k + points_) * 2 + c]; }

  static double Kernel(double x) {
    const double r = x / kJoinHalfWidth;
    if (std::fabs(r) >= 1) return 0;
    const double sinc = std::fabs(x) < 1e-12 ? 1.0 : std::sin(M_PI * x) / (M_PI * x);
    return sinc * Bessel0(kJoinWindowBeta * std::sqrt(1 - r * r)) / Bessel0(kJoinWindowBeta);
  }
  // The lower triangle of the symmetric positive matrix a (n x n) becomes
  // its Cholesky factor.
  static bool Cholesky(std::vector<double>& a, int n) {
    for (int j = 0; j < n; ++j) {
      double d = a[static_cast<size_t>(j) * n + j];
      for (int k = 0; k < j; ++k) d -= a[static_cast<size_t>(j) * n + k] * a[static_cast<size_t>(j) * n + k];
      if (d <= 0) return false;
      d = std::sqrt(d);
      a[static_cast<size_t>(j) * n + j] = d;
      for (int i = j + 1; i < n; ++i) {
        double v = a[static_cast<size_t>(i) * n + j];
        for (int k = 0; k < j; ++k) v -= a[static_cast<size_t>(i) * n + k] * a[static_cast<size_t>(j) * n + k];
        a[static_cast<size_t>(i) * n + j] = v / d;
      }
    }
    return true;
  }
  static void Solve(const std::vector<double>& l, int n, std::vector<double>& b) {
    for (int i = 0; i < n; ++i) {
      for (int k = 0; k < i; ++k) b[i] -= l[static_cast<size_t>(i) * n + k] * b[k];
      b[i] /= l[static_cast<size_t>(i) * n + i];
    }
    for (int i = n - 1; i >= 0; --i) {
      for (int k = i + 1; k < n; ++k) b[i] -= l[static_cast<size_t>(k) * n + i] * b[k];
      b[i] /= l[static_cast<size_t>(i) * n + i];
    }
  }

  int low_;
  int points_;
  std::vector<double> weights_;  // stereo, points -points_ .. points_ - 1
};

}  // namespace

struct Resampler::State {
  SRC_STATE* src = nullptr;
  int rate = 0;                        // of the running stream; 0 before one starts
  size_t framesIn = 0, framesOut = 0;  // of the running stream
  size_t skip = 0;                     // frames still to drop that came of sound lent from the stream before
  std::vector<float> tail;             // the running stream's last frames
  bool joining = false;                // the stream changed; the join waits for frames of the next
  int nextRate = 0;
  std::vector<float> head;  // the next stream's frames meanwhile
  std::vector<float> scratch;
};

Resampler::Resampler() : state_(new State) {
  int error = 0;
  state_->src = src_new(kConverter, 2, &error);
}

Resampler::~Resampler() {
  if (state_->src) src_delete(state_->src);
  delete state_;
}

void Resampler::Reset() {
  State& s = *state_;
  if (s.src) src_reset(s.src);
  s.rate = 0;
  s.framesIn = s.framesOut = s.skip = 0;
  s.tail.clear();
  s.joining = false;
  s.nextRate = 0;
  s.head.clear();
}

void Resampler::BeginStream(int rate) {
  Reset();
  src_set_ratio(state_->src, static_cast<double>(kMixRate) / rate);
  state_->rate = rate;
}

bool Resampler::Run(const float* in, size_t frames, bool end, bool counted, std::vector<float>& out) {
  State& s = *state_;
  if (counted) s.framesIn += frames;
  if (s.rate == kMixRate) {  // a stream at the mixing rate passes as it is
    if (frames > 0) out.insert(out.end(), in, in + frames * 2);
    s.framesOut += frames;
    return true;
  }
  const double ratio = static_cast<double>(kMixRate) / s.rate;
  s.scratch.resize(static_cast<size_t>(std::ceil((frames + 64) * ratio)) * 2 + 64);
  static const float kNothing[2] = {};
  SRC_DATA data{};
  data.data_in = frames > 0 ? in : kNothing;
  data.input_frames = static_cast<long>(frames);
  data.src_ratio = ratio;
  data.end_of_input = end ? 1 : 0;
  for (;;) {
    data.data_out = s.scratch.data();
    data.output_frames = static_cast<long>(s.scratch.size() / 2);
    if (src_process(s.src, &data) != 0) return false;
    const size_t made = static_cast<size_t>(data.output_frames_gen);
    const size_t dropped = std::min(s.skip, made);
    s.skip -= dropped;
    out.insert(out.end(), s.scratch.begin() + static_cast<std::ptrdiff_t>(dropped * 2),
               s.scratch.begin() + static_cast<std::ptrdiff_t>(made * 2));
    s.framesOut += made - dropped;
    data.data_in += data.input_frames_used * 2;
    data.input_frames -= data.input_frames_used;
    // Done once the input is taken and, at the end, nothing more comes out.
    if (data.input_frames == 0 && (!end || data.output_frames_gen == 0)) break;
    if (data.input_frames_used == 0 && data.output_frames_gen == 0) break;
  }
  return true;
}

void Resampler::EndStream(const std::vector<float>& future, std::vector<float>& out) {
  State& s = *state_;
  const size_t before = out.size();
  if (s.rate != kMixRate) Run(future.data(), future.size() / 2, true, false, out);
  // The converter's count may differ from the exact length by a frame or
  // two, and what it made of the sound lent after the end is not the
  // stream's: the stream ends at its exact length.
  const size_t want = MixFramesOf(s.framesIn, s.rate);
  if (s.framesOut < want) {
    out.resize(out.size() + (want - s.framesOut) * 2, 0.0f);
  } else {
    const size_t cut = std::min(s.framesOut - want, (out.size() - before) / 2);
    out.resize(out.size() - cut * 2);
  }
  const bool joining = s.joining;
  const int nextRate = s.nextRate;
  std::vector<float> head;
  head.swap(s.head);
  Reset();
  s.joining = joining;
  s.nextRate = nextRate;
  s.head.swap(head);
}

void Resampler::CompleteJoin(std::vector<float>& out) {
  State& s = *state_;
  const int before = s.rate, after = s.nextRate;
  const JoinSignal sound(s.tail, before, s.head, after);
  // The stream that ends: its filter runs on over the sound after the join.
  EndStream(sound.Grid(0, Reach(before), before), out);
  std::vector<float> head;
  head.swap(s.head);
  const size_t headFrames = head.size() / 2;
  BeginStream(after);
  if (after != kMixRate) {
    // The stream that begins: its filter starts on the sound before the
    // join, and what that makes is dropped.
    const size_t lent = HistoryFrames(after, s.skip);
    const std::vector<float> history = sound.Grid(-static_cast<double>(lent) / after, lent, after);
    Run(history.data(), lent, false, false, out);
  }
  if (headFrames > 0 && Run(head.data(), headFrames, false, true, out)) KeepTail(head.data(), headFrames);
}

void Resampler::KeepTail(const float* in, size_t frames) {
  State& s = *state_;
  const size_t keep = static_cast<size_t>(std::ceil(kLongestJoinSeconds * s.rate)) + 1;
  s.tail.insert(s.tail.end(), in, in + frames * 2);
  if (s.tail.size() > keep * 4) s.tail.erase(s.tail.begin(), s.tail.end() - static_cast<std::ptrdiff_t>(keep * 2));
}

void Resampler::Process(const float* in, size_t frames, int rate, bool end, std::vector<float>& out) {
  State& s = *state_;
  if (!s.src || rate <= 0) return;
  const int current = s.joining ? s.nextRate : s.rate;
  if (rate != current) {
    if (s.joining) CompleteJoin(out);
    if (s.rate == 0) {
      BeginStream(rate);
    } else {
      s.joining = true;
      s.nextRate = rate;
      s.head.clear();
    }
  }
  if (s.joining) {
    if (frames > 0) s.head.insert(s.head.end(), in, in + frames * 2);
    // The join waits until the next stream covers the stretch its sound is
    // drawn from.
    const size_t wanted = FramesOver(JoinPoints(s.rate, s.nextRate), std::min(s.rate, s.nextRate), s.nextRate);
    if (end || s.head.size() / 2 >= wanted) CompleteJoin(out);
  } else if (frames > 0 && Run(in, frames, false, true, out)) {
    KeepTail(in, frames);
  }
  if (end) {
    EndStream({}, out);
    Reset();
  }
}

}  // namespace platform
