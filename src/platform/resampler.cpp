#include "platform/resampler.h"

#include <samplerate.h>
#include <speex/speex_resampler.h>

#include <algorithm>
#include <cmath>

#include "platform/mixer.h"

namespace platform {
namespace {

// 97 dB of signal to noise over 90% of the band: beyond what 16-bit sound
// holds, at a fraction of the cost of the best converter.
constexpr int kConverter = SRC_SINC_MEDIUM_QUALITY;
constexpr double kMaxRatio = 256;  // the most one pass of the converter takes

}  // namespace

namespace {

std::vector<float> Convert(const float* in, size_t frames, int channels, double ratio) {
  const size_t room = static_cast<size_t>(std::ceil(frames * ratio)) + 16;
  std::vector<float> out(room * channels);
  SRC_DATA data{};
  data.data_in = in;
  data.input_frames = static_cast<long>(frames);
  data.data_out = out.data();
  data.output_frames = static_cast<long>(room);
  data.src_ratio = ratio;
  if (src_simple(&data, kConverter, channels) != 0) return {};
  out.resize(static_cast<size_t>(data.output_frames_gen) * channels);
  return out;
}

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

std::vector<float> ResampleToMixRate(const float* in, size_t frames, int channels, int rate) {
  if (rate == kMixRate || frames == 0) return std::vector<float>(in, in + frames * channels);
  const double ratio = static_cast<double>(kMixRate) / rate;
  const size_t want = MixFramesOf(frames, rate);
  std::vector<float> out;
  if (ratio > kMaxRatio) {
    // Beyond what one pass converts: up by 16 first.
    const std::vector<float> step = Convert(in, frames, channels, 16.0);
    out = Convert(step.data(), step.size() / channels, channels, ratio / 16.0);
  } else {
    out = Convert(in, frames, channels, ratio);
  }
  // The converter's count may differ from the exact length by a frame; the
  // length a sound has at the mixing rate is the exact one.
  out.resize(want * channels, 0.0f);
  return out;
}

std::vector<float> ResampleSoundToMixRate(const float* in, size_t frames, int channels, int rate) {
  if (rate == kMixRate || frames == 0) return std::vector<float>(in, in + frames * channels);
  // The length a sound has at the mixing rate is the exact one.
  return ConvertSound(in, frames, channels, rate, MixFramesOf(frames, rate));
}

struct Resampler::State {
  SRC_STATE* src = nullptr;
  int rate = 0;  // of the running stream; 0 before one starts
  int sourceChannels = 0;
  size_t framesIn = 0, framesOut = 0;  // of the running stream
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
  if (state_->src) src_reset(state_->src);
  state_->rate = 0;
  state_->framesIn = state_->framesOut = 0;
}

bool Resampler::Run(const float* in, size_t frames, bool end, std::vector<float>& out) {
  State& s = *state_;
  if (s.rate == kMixRate) {  // a stream at the mixing rate passes as it is
    if (frames > 0) out.insert(out.end(), in, in + frames * 2);
    s.framesIn += frames;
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
  s.framesIn += frames;
  for (;;) {
    data.data_out = s.scratch.data();
    data.output_frames = static_cast<long>(s.scratch.size() / 2);
    if (src_process(s.src, &data) != 0) return false;
    out.insert(out.end(), s.scratch.begin(), s.scratch.begin() + data.output_frames_gen * 2);
    s.framesOut += static_cast<size_t>(data.output_frames_gen);
    data.data_in += data.input_frames_used * 2;
    data.input_frames -= data.input_frames_used;
    // Done once the input is taken and, at the end, nothing more comes out.
    if (data.input_frames == 0 && (!end || data.output_frames_gen == 0)) break;
    if (data.input_frames_used == 0 && data.output_frames_gen == 0) break;
  }
  return true;
}

void Resampler::EndStream(std::vector<float>& out) {
  State& s = *state_;
  const size_t before = out.size();
  Run(nullptr, 0, true, out);
  // The converter's count may differ from the exact length by a frame or
  // two: the stream ends at its exact length, as converted whole.
  const size_t want = MixFramesOf(s.framesIn, s.rate);
  if (s.framesOut < want) {
    out.resize(out.size() + (want - s.framesOut) * 2, 0.0f);
  } else {
    const size_t cut = std::min(s.framesOut - want, (out.size() - before) / 2);
    out.resize(out.size() - cut * 2);
  }
  Reset();
}

void Resampler::Process(const float* in, size_t frames, int rate, int sourceChannels, bool end, std::vector<float>& out) {
  State& s = *state_;
  if (!s.src || rate <= 0) return;
  // Another stream: the one before ends here, whole.
  if (s.rate != 0 && (rate != s.rate || sourceChannels != s.sourceChannels)) EndStream(out);
  if (s.rate == 0) {
    src_set_ratio(s.src, static_cast<double>(kMixRate) / rate);
    s.rate = rate;
    s.sourceChannels = sourceChannels;
  }
  if (!Run(in, frames, false, out)) return;
  if (end) EndStream(out);
}

}  // namespace platform
