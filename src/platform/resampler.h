#pragma once
#include <cstddef>
#include <vector>

// Sample-rate conversion to the mixing rate with a band-limited (windowed
// sinc) filter, so that a sound at another rate keeps its tone and gains no
// images of it. Sound buffers are converted once, when they are first
// played (or in the background, long ones); music streams through a
// Resampler as it is decoded.
namespace platform {

// The length at kMixRate of frames frames at rate: round(frames * kMixRate / rate).
size_t MixFramesOf(size_t frames, int rate);

// Interleaved float frames of channels channels at rate, converted whole to
// kMixRate; the result has MixFramesOf(frames, rate) frames.
std::vector<float> ResampleToMixRate(const float* in, size_t frames, int channels, int rate);
// The same for sound effects, with a filter of a tenth of the cost (64
// taps, 80 dB stop band, 89 % of the band passed): an effect is converted
// when it is first played, so its cost counts there.
std::vector<float> ResampleSoundToMixRate(const float* in, size_t frames, int channels, int rate);

// The lowest rate a stream can be converted from.
constexpr int kLowestStreamRate = 173;

// A running conversion of stereo frames at kLowestStreamRate or more. The
// frames come from streams one after another (the streams of a chained
// song), each with its rate and its own channel count (folded into stereo
// before they come here): where the stream changes, the one before is
// flushed and ended as if it had been converted whole, so each stream
// gives exactly MixFramesOf its frames and none bleeds into the next.
class Resampler {
 public:
  Resampler();
  ~Resampler();
  Resampler(const Resampler&) = delete;
  Resampler& operator=(const Resampler&) = delete;

  // Forgets what it holds (a new song).
  void Reset();
  // Converts frames stereo frames at rate of a stream of sourceChannels
  // channels and appends what is ready to out; end flushes what the filter
  // still holds (the song is over).
  void Process(const float* in, size_t frames, int rate, int sourceChannels, bool end, std::vector<float>& out);

 private:
  struct State;
  // Runs the converter over frames frames; appends what comes out.
  bool Run(const float* in, size_t frames, bool end, std::vector<float>& out);
  // Flushes the running stream into out, with its exact length, and
  // readies the converter for the next.
  void EndStream(std::vector<float>& out);
  State* state_;
};

}  // namespace platform
