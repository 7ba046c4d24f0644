#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/messages.h"

// A MIDI stream device over the synthesizer (synth.h). Its owner queues
// blocks of timed events; the device plays them one after another, timing
// each event by its delta in ticks, the division and the current tempo, and
// tells the owner's callback thread (a thread message) when it reaches an
// event marked for a callback and when it is done with a block. A stream
// opens paused; Restart plays, Pause holds the position, Stop returns every
// block and forgets the position.
//
// A callback thread ends its handling of each position message with
// AcknowledgeMidiCallback. When the device has played everything queued
// while a callback is still being handled, it waits for that handling (on a
// real-time output only briefly), so the blocks that the callback queues
// follow the earlier ones without a gap. An offline output waits so too
// while the stream is stopped, as the callback may start it again.
namespace platform {

// Block flags.
constexpr uint32_t MHDR_DONE = 0x1;
constexpr uint32_t MHDR_PREPARED = 0x2;
constexpr uint32_t MHDR_INQUEUE = 0x4;

// Event words: the type in bits 24-29, flags in the top bits.
constexpr uint32_t MEVT_F_CALLBACK = 0x40000000;
constexpr uint32_t MEVT_F_LONG = 0x80000000;
constexpr uint32_t MEVT_SHORTMSG = 0x00000000;
constexpr uint32_t MEVT_TEMPO = 0x01000000;
constexpr uint32_t MEVT_NOP = 0x02000000;
constexpr uint32_t MEVT_LONGMSG = 0x80000000;

// Thread messages to the callback thread: wParam the stream, lParam the block.
constexpr uint32_t MM_MOM_DONE = 0x3C9;
constexpr uint32_t MM_MOM_POSITIONCB = 0x3CA;

constexpr uint32_t MIDI_MAPPER = 0xFFFFFFFF;

// Results.
constexpr uint32_t MMSYSERR_NOERROR = 0;
constexpr uint32_t MMSYSERR_BADDEVICEID = 2;
constexpr uint32_t MMSYSERR_INVALHANDLE = 5;
constexpr uint32_t MMSYSERR_NODRIVER = 6;
constexpr uint32_t MMSYSERR_INVALPARAM = 11;
constexpr uint32_t MIDIERR_UNPREPARED = 64;
constexpr uint32_t MIDIERR_STILLPLAYING = 65;

// One block of events. The events are records of {delta ticks, stream id
// 0, event word} and, for a long event, its bytes padded to 4.
struct MidiBlock {
  char* lpData = nullptr;
  uint32_t dwBufferLength = 0;
  uint32_t dwBytesRecorded = 0;
  uintptr_t dwUser = 0;
  std::atomic<uint32_t> dwFlags{0};
  MidiBlock* lpNext = nullptr;
  uintptr_t reserved = 0;
  uint32_t dwOffset = 0;  // of the event that caused the last position message
  uintptr_t dwReserved[8] = {};
};

struct MidiStreamEvent {
  uint32_t dwDeltaTime;
  uint32_t dwStreamID;
  uint32_t dwEvent;
  uint32_t dwParms[1];
};

struct MidiStreamDevice;
using MidiStreamHandle = MidiStreamDevice*;

uint32_t OpenMidiStream(MidiStreamHandle* out, uint32_t deviceId, ThreadId callbackThread);
uint32_t CloseMidiStream(MidiStreamHandle stream);
// Ticks per quarter note, or a time-code division (top bit set).
uint32_t SetMidiStreamDivision(MidiStreamHandle stream, uint32_t division);
uint32_t PrepareMidiBlock(MidiStreamHandle stream, MidiBlock* block);
uint32_t UnprepareMidiBlock(MidiStreamHandle stream, MidiBlock* block);
uint32_t QueueMidiBlock(MidiStreamHandle stream, MidiBlock* block);
uint32_t RestartMidiStream(MidiStreamHandle stream);
uint32_t PauseMidiStream(MidiStreamHandle stream);
uint32_t StopMidiStream(MidiStreamHandle stream);
// Stops and releases every note.
uint32_t ResetMidiOutput(MidiStreamHandle stream);
void AcknowledgeMidiCallback(MidiStreamHandle stream);

std::string MidiErrorText(uint32_t code);

}  // namespace platform
