#include "platform/resampler.h"

#include <samplerate.h>

#include <cmath>

#include "platform/mixer.h"

namespace platform {
namespace {

// 97 dB of signal to noise over 90% of the band: beyond what 16-bit sound
// holds, at a fraction of the cost of the best converter.
constexpr int kConverter = SRC_SINC_MEDIUM_QUALITY;

}  // namespace

std::vector<float> ResampleToMixRate(const float* in, size_t frames, int channels, int rate) {
  if (rate == kMixRate || frames == 0) return std::vector<float>(in, in + frames * channels);
  const double ratio = static_cast<double>(kMixRate) / rate;
  const size_t want = static_cast<size_t>(std::llround(frames * ratio));
  std::vector<float> out(want * channels + channels * 16);
  SRC_DATA data{};
  data.data_in = in;
  data.input_frames = static_cast<long>(frames);
  data.data_out = out.data();
  data.output_frames = static_cast<long>(out.size() / channels);
  data.src_ratio = ratio;
  if (src_simple(&data, kConverter, channels) != 0) return {};
  // The converter's count may differ from the exact length by a frame; the
  // length a sound has at the mixing rate is the exact one.
  out.resize(static_cast<size_t>(data.output_frames_gen) * channels);
  out.resize(want * channels, 0.0f);
  return out;
}

struct Resampler::State {
  SRC_STATE* src = nullptr;
  int rate = 0;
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
}

void Resampler::Process(const float* in, size_t frames, int rate, bool end, std::vector<float>& out) {
  State& s = *state_;
  if (!s.src || rate <= 0) return;
  const double ratio = static_cast<double>(kMixRate) / rate;
  // A new rate takes effect at once, not as a glide from the last one.
  if (rate != s.rate) {
    src_set_ratio(s.src, ratio);
    s.rate = rate;
  }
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
    if (src_process(s.src, &data) != 0) return;
    out.insert(out.end(), s.scratch.begin(), s.scratch.begin() + data.output_frames_gen * 2);
    data.data_in += data.input_frames_used * 2;
    data.input_frames -= data.input_frames_used;
    // Done once the input is taken and, at the end, nothing more comes out.
    if (data.input_frames == 0 && (!end || data.output_frames_gen == 0)) break;
    if (data.input_frames_used == 0 && data.output_frames_gen == 0) break;
  }
}

}  // namespace platform
