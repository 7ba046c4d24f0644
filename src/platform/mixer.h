#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/mix_rate.h"  // IWYU pragma: export

// The mixer of the one audio output. It plays sound buffers (short PCM
// sounds, each in its own format, converted to the mixing rate with a
// band-limited filter when they are made) and sources that
// produce their own samples (the music streams). It is locked: sounds are
// started from the window thread and the game thread while the output mixes
// on its own thread.
//
// The output is stereo 32-bit float at kMixRate frames per second.
namespace platform {

// Volumes are in hundredths of a decibel: 0 is full, -10000 silence.
constexpr int32_t kVolumeMin = -10000;
constexpr int32_t kVolumeMax = 0;
// The linear gain of a volume: 10^(mB / 2000); exactly 0 at -10000.
float GainOfVolume(int32_t mB);

// The format of PCM sample data: unsigned 8-bit or signed 16-bit
// little-endian samples, 1 or 2 interleaved channels.
struct PcmFormat {
  uint32_t rate = 0;
  uint16_t channels = 0;
  uint16_t bits = 0;
};
bool IsPlayablePcm(const PcmFormat& format);

// One playing copy of a sound. Copies made by DuplicateSoundBuffer share
// the sample data of their original and keep their own position, volume and
// state.
struct SoundBuffer;

// Null for a format the mixer cannot play or data shorter than one frame.
SoundBuffer* CreateSoundBuffer(const PcmFormat& format, const void* data, size_t bytes);
SoundBuffer* DuplicateSoundBuffer(SoundBuffer* source);
void ReleaseSoundBuffer(SoundBuffer* buffer);  // null is ignored

void PlaySoundBuffer(SoundBuffer* buffer, bool loop);
void StopSoundBuffer(SoundBuffer* buffer);
// Position in bytes of the sample data (rounded down to a frame).
void SetSoundBufferPosition(SoundBuffer* buffer, uint32_t bytePosition);
// Clamped to -10000 .. 0; returns the volume set.
int32_t SetSoundBufferVolume(SoundBuffer* buffer, int32_t mB);
int32_t GetSoundBufferVolume(SoundBuffer* buffer);

// A source of samples mixed into the output: the music streams. Mix adds
// frames stereo frames into out (interleaved L, R). It runs on the output's
// thread under the mixer lock.
class MixerSource {
 public:
  virtual ~MixerSource() = default;
  virtual void Mix(float* out, int frames) = 0;
  // What the source plays ("ogg", "midi"), for the mixer tap (mixer_testing.h).
  virtual const char* Name() const = 0;
};
// A removed source is no longer mixed once RemoveMixerSource returns.
void AddMixerSource(MixerSource* source);
void RemoveMixerSource(MixerSource* source);

// Mixes the next frames of the output into out (overwritten). Called by the
// audio output (audio.h) only.
void MixOutput(float* out, int frames);
// Frames mixed since the program started: the time line of the output.
uint64_t MixedFrames();
// Stops every sound buffer (the output closes).
void StopAllSoundBuffers();

}  // namespace platform
