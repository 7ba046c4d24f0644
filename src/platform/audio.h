#pragma once
#include <cstdint>
#include <string>

// The audio output: one SDL audio device fed by the mixer (mixer.h). When
// no device can be opened, and always on the headless backend, a null sink
// takes its place: a thread that mixes as many frames as the game clock
// (clock.h) has moved on and discards them, so that everything that plays
// advances as it would on a device.
//
// With a real backend the output keeps watch over its device: a device that
// goes away is closed and the null sink carries on in its place, and a
// device is tried again after a second, then less and less often, so that
// a device that comes back is opened and plays. Without a device at the
// start the null sink plays until the output closes.
//
// The output is shared: every user acquires it and releases it again, and
// it closes with its last user.
namespace platform {

// False only when no output at all can be started.
bool AcquireAudio();
void ReleaseAudio();
// True while an SDL device plays in real time; false for the null sink and
// for manual mixing. Producers that may wait for other threads wait only
// briefly on a real device.
bool IsAudioRealTime();
// True while the open output is mixed by hand (audio_testing.h): nothing
// plays unless the caller mixes.
bool IsAudioManual();

// What the sound system has to tell the person, for the program's log. The
// handler is called on any thread; detail is UTF-8 (an SDL error, a path).
enum class AudioNotice {
  NoDevice,     // no device could be opened: the null sink plays (once a run)
  DeviceLost,   // the device went away: the null sink plays
  DeviceBack,   // a device was opened again after it went away
  NoSoundFont,  // the MIDI device has no sound font: MIDI is silent (once a run)
};
using AudioNoticeHandler = void (*)(AudioNotice notice, const std::string& detail);
void SetAudioNoticeHandler(AudioNoticeHandler handler);
// For the sound parts of this layer.
void NotifyAudio(AudioNotice notice, const std::string& detail);

}  // namespace platform
