#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

// For tests and benchmarks of the MIDI device (synth.h): the sound font as
// a slow disk gives it, and the record of what reached the device.
namespace platform::testing {

// While held, a sound font that is to load waits before it loads (a slow
// disk that the test lets go of).
void HoldSoundFontLoad(bool hold);

// Called on the reading thread before each piece of the sound font is read,
// with its size in bytes; a hook that sleeps is a slow disk. An empty hook
// reads at the disk's own speed.
void SetSoundFontReadHook(std::function<void(size_t bytes)> hook);

// The record of what reached the device: each message with the output
// frame (MixedFrames time line, mixer.h) at which it sounded.
struct MidiLogEntry {
  uint64_t frame = 0;
  uint32_t message = 0;       // short messages; 0 for long ones
  std::vector<uint8_t> data;  // long messages
};
void SetMidiLog(bool on);
std::vector<MidiLogEntry> TakeMidiLog();

}  // namespace platform::testing
