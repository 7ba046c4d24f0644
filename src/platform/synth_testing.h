#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// For tests and benchmarks of the MIDI device (synth.h): another sound
// font, what the device holds, the sound font as a slow disk gives it, and
// the record of what reached the device.
namespace platform::testing {

// Names the sound font the device loads when it next opens (SoundFontPath);
// empty names the default again.
void SetSoundFontPath(const std::string& path);

bool IsSynthOpen();
// Whether the open device has its sound font; waits until the load has
// ended either way.
bool SynthHasSoundFont();
// Whether the synthesizer and its sound font are in; never waits.
bool IsSynthReady();
// Whether the instrument of a program is loaded (PrepareMidiProgram); waits
// until the sound font has loaded.
bool IsMidiProgramPrepared(int bank, int program);

// While held, a sound font that is to load waits before it loads, and one
// that loads waits before the piece it reads next (a slow disk that the
// test lets go of); a device that closes stops waiting.
void HoldSoundFontLoad(bool hold);

// Called on the reading thread before each piece of the sound font is read,
// with its size in bytes and the bytes of the same read after it; a hook
// that sleeps is a slow disk. An empty hook reads at the disk's own speed.
void SetSoundFontReadHook(std::function<void(size_t bytes, size_t rest)> hook);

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
