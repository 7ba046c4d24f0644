#pragma once
#include <cstdint>

// The audio output: one SDL audio device fed by the mixer (mixer.h). When
// no device can be opened, and always on the headless backend, a null sink
// takes its place: a thread that mixes as many frames as the game clock
// (clock.h) has moved on and discards them, so that everything that plays
// advances as it would on a device.
//
// The output is shared: every user acquires it and releases it again, and
// it closes with its last user.
namespace platform {

// False only when no output at all can be started.
bool AcquireAudio();
void ReleaseAudio();
bool IsAudioOpen();
// True while an SDL device plays in real time; false for the null sink and
// for manual mixing. Producers that may wait for other threads wait only
// briefly on a real device.
bool IsAudioRealTime();

// Manual mixing for tests: while it is set, an output that opens starts no
// device and no sink thread, and the caller mixes with RenderAudio.
void SetManualAudio(bool manual);
// Mixes frames stereo frames into out; manual mixing only (otherwise false).
bool RenderAudio(float* out, int frames);

// Fault injection for tests: while set, opening the output fails.
void SetAudioFailure(bool fail);

}  // namespace platform
