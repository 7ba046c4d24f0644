#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The MIDI output device: a General MIDI software synthesizer (FluidSynth
// with the General MIDI sound font) mixed into the audio output. MIDI
// streams (synth_stream.h) attach to it as sources of timed events; while
// it renders, it asks them how long until their next event, renders up to
// that frame and lets them send what is due, so every event sounds at its
// own frame of the output.
namespace platform {

constexpr char kGeneralMidiSoundFont[] = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

// The sound font the device loads when it opens: kGeneralMidiSoundFont
// unless a test named another one (synth_testing.h).
std::string SoundFontPath();

class MidiEventSource {
 public:
  virtual ~MidiEventSource() = default;
  // Frames of output until the next event is due: 0 for now, at most limit
  // (limit when nothing is due within it).
  virtual int FramesToNextEvent(int limit) = 0;
  // Sends the events due now (SynthShortMessage, SynthLongMessage).
  virtual void SendDueEvents() = 0;
  // The output moved on by frames.
  virtual void Advance(int frames) = 0;
};

// Opens the device with its first user (and the audio output with it);
// false when the audio output cannot start. The synthesizer is made and its
// sound font loads beside whatever the caller does next, once a start's
// first frame is shown (first_frame.h); sources attached before it is in
// stand still until it is. A missing sound font leaves a device that takes
// every event and sounds nothing; that is told once
// (AudioNotice::NoSoundFont, audio.h). The font is read in pieces: a close
// while it loads (or a close signal) stops the load at the next piece, so
// a large font on a slow disk never holds a close.
bool OpenSynth();
void CloseSynth();

// Loads the instrument of a program (bank 128: the drum kits) from the
// sound font ahead of its program change and keeps it loaded while the
// device is open; a program the font lacks falls back as the synthesizer
// does (bank 0, or the standard drum kit). Called on the thread that queues
// the events (never the output's), so that a program change in play only
// selects what is already in memory and the audio callback never waits on a
// sound-font load. MIDI streams call it for every block they are given.
// Asked for while the font still loads, the program is prepared once it is
// in, before the device renders anything.
void PrepareMidiProgram(int bank, int program);

void AttachMidiSource(MidiEventSource* source);
void DetachMidiSource(MidiEventSource* source);  // not called back once this returns

// For event sources, from SendDueEvents only (the output's thread).
// A short message: status | data1 << 8 | data2 << 16.
void SynthShortMessage(uint32_t message);
// A system-exclusive message, status byte included.
void SynthLongMessage(const uint8_t* data, size_t size);
// Releases every sounding note on every channel.
void SynthAllNotesOff();

}  // namespace platform
