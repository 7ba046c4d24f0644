#pragma once

namespace platform {

// The rate of the audio output in frames per second: the mixer (mixer.h)
// mixes at it and the resampler (resampler.h) converts every sound to it.
constexpr int kMixRate = 44100;

}  // namespace platform
