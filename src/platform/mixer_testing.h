#pragma once
#include <cstdint>
#include <functional>

#include "platform/mixer.h"

// For tests of the mixer (mixer.h): what a sound does, what the mixer holds
// and has done, a copy that fails, and a tap on what each source plays.
namespace platform::testing {

// What a copy of a sound does.
struct SoundBufferState {
  bool playing = false;
  uint32_t frame = 0;   // position in frames of the buffer's own format
  uint32_t frames = 0;  // length in frames
  PcmFormat format;
  uint64_t playSerial = 0;  // order of the last start among all buffers; 0 = never
  uint32_t playCount = 0;   // starts of this copy
};
SoundBufferState GetSoundBufferState(SoundBuffer* buffer);

// Copies alive (originals and duplicates).
int LiveSoundBuffers();
// Sounds converted to the mixing rate so far (a sound of up to a second is
// converted when it is first played, a longer one in the background from
// its making).
uint64_t SoundConversions();
// Returns once the background converter has nothing left to do.
void WaitForBackgroundConversions();
// After n more successful duplicates, DuplicateSoundBuffer fails; a
// negative n lets every duplicate succeed.
void FailSoundBufferCopiesAfter(int n);

// While a tap is set, every block the output mixes tells it, for each
// source, the block's first frame on the output's time line (MixedFrames),
// the source's name and the loudest sample the source added to the block
// (0 for silence). It is called on the output's thread under the mixer
// lock; an empty tap removes it.
using MixerTap = std::function<void(uint64_t frame, const char* source, float peak)>;
void SetMixerTap(MixerTap tap);

}  // namespace platform::testing
