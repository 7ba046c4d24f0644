#pragma once

// For tests and benchmarks of the audio output (audio.h): whether it is
// open, mixing by hand, an output that fails to open, a device pulled out,
// notices told again.
namespace platform::testing {

// Whether an output is open (a device, the null sink or manual mixing).
bool IsAudioOpen();

// While set, an output that opens starts no device and no sink thread, and
// the caller mixes with RenderAudio (IsAudioManual, audio.h, tells it).
void SetManualAudio(bool manual);
// Mixes frames stereo frames into out; manual mixing only (otherwise false).
bool RenderAudio(float* out, int frames);

// While set, opening the output fails.
void SetAudioFailure(bool fail);
// The stand-in for pulling the device out and putting it back: while set,
// an open device counts as gone and none can be opened.
void SetAudioDeviceGone(bool gone);

// The notices told once a run may be told again.
void ForgetAudioNotices();

}  // namespace platform::testing
