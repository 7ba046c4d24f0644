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

// Interleaved float frames of a sound effect, channels channels at rate,
// converted whole to kMixRate; the result has MixFramesOf(frames, rate)
// frames. The filter costs a tenth of the streams' (64 taps, 80 dB stop
// band, 89 % of the band passed): an effect is converted when it is first
// played, so its cost counts there.
std::vector<float> ResampleSoundToMixRate(const float* in, size_t frames, int channels, int rate);

// The lowest rate a stream can be converted from.
constexpr int kLowestStreamRate = 173;

// A running conversion of stereo frames at kLowestStreamRate or more. The
// frames come from streams one after another (the streams of a chained
// song), each with its rate. Where the rate changes, the sound goes on as
// one: the filter of the stream that ends still sees the sound that follows
// and the filter of the one that begins the sound before it, each on its
// own rate's grid, so nothing dips or clicks at the join. The sound across
// the join is drawn through the frames of both streams, band-limited to the
// lower rate, so it holds up to near that rate's band edge. Each stream
// gives exactly MixFramesOf its frames, a last one shorter than the join's
// stretch included. The join is written out once the next stream covers
// the stretch its sound is drawn from (or the song ends).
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
  // Starts the converter on a stream of rate, with nothing before it.
  void BeginStream(int rate);
  // Runs the converter over frames frames of the running stream; appends
  // what comes out. counted: the frames belong to the stream (not sound
  // lent to its filter from the stream before or after).
  bool Run(const float* in, size_t frames, bool end, bool counted, std::vector<float>& out);
  // Ends the running stream at its exact length; future holds frames
  // of the sound that follows on its grid (none at the end of the song).
  void EndStream(const std::vector<float>& future, std::vector<float>& out);
  // Ends the stream before the join and begins the next one with the
  // frames that have come of it.
  void CompleteJoin(std::vector<float>& out);
  // Keeps the last frames of the running stream for the filter of the next.
  void KeepTail(const float* in, size_t frames);
  State* state_;
};

}  // namespace platform
