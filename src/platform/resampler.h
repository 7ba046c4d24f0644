#pragma once
#include <cstddef>
#include <vector>

// Sample-rate conversion to the mixing rate with a band-limited (windowed
// sinc) filter, so that a sound at another rate keeps its tone and gains no
// images of it. Sound buffers are converted once, when they are made; music
// streams through a Resampler as it is decoded.
namespace platform {

// Interleaved float frames of channels channels at rate, converted whole to
// kMixRate; the result has round(frames * kMixRate / rate) frames.
std::vector<float> ResampleToMixRate(const float* in, size_t frames, int channels, int rate);

// A running conversion of one stereo stream whose rate may change between
// calls (the streams of a chained song).
class Resampler {
 public:
  Resampler();
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // Forgets what it holds (a new song).
  void Reset();
  // Converts frames stereo frames at rate and appends what is ready to
  // out; end flushes what the filter still holds (the song is over).
  void Process(const float* in, size_t frames, int rate, bool end, std::vector<float>& out);

 private:
  struct State;
  State* state_;
};

}  // namespace platform
