#pragma once
#include <cstddef>
#include <functional>

// For tests and benchmarks of the MIDI device (synth.h): the sound font as
// a slow disk gives it.
namespace platform::testing {

// Called on the reading thread before each piece of the sound font is read,
// with its size in bytes; a hook that sleeps is a slow disk. An empty hook
// reads at the disk's own speed.
void SetSoundFontReadHook(std::function<void(size_t bytes)> hook);

}  // namespace platform::testing
