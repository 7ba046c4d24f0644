#include "platform/synth_stream.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/audio.h"
#include "platform/mixer.h"
#include "platform/synth.h"

namespace platform {

struct MidiStreamDevice : MidiEventSource {
  std::mutex m;
  std::condition_variable cv;
  ThreadId callbackThread = 0;
  uint32_t division = 96;
  uint32_t tempo = 500000;  // microseconds per quarter note
  bool running = false;
  bool closing = false;
  bool notesOff = false;
  int pendingCallbacks = 0;
  std::deque<MidiBlock*> queue;
  // The bank each channel selects, as far as the queued blocks go: read
  // when a block is queued, to prepare its programs.
  std::mutex scanLock;
  uint8_t scanBank[16] = {};
  // The event at the head of the queue once it is timed.
  bool timed = false;
  uint32_t offset = 0;  // in the block at the head
  int64_t framesToEvent = 0;
  unsigned __int128 remainder = 0;

  int FramesToNextEvent(int limit) override;
  void SendDueEvents() override;
  void Advance(int frames) override;

  // With the lock held.
  bool TimeNextEvent();
  void FinishHead();
  void Flush();
  void PreparePrograms(const MidiBlock* block);
  void Post(uint32_t msg, MidiBlock* block) {
    PostThreadMessageTo(callbackThread, msg, reinterpret_cast<uintptr_t>(this), reinterpret_cast<intptr_t>(block));
  }
};

namespace {

bool EventAt(const MidiBlock* b, uint32_t offset, uint32_t& delta, uint32_t& word, uint32_t& size) {
  if (offset + 12 > b->dwBytesRecorded) return false;
  std::memcpy(&delta, b->lpData + offset, 4);
  std::memcpy(&word, b->lpData + offset + 8, 4);
  size = 12;
  if (word & MEVT_F_LONG) {
    const uint32_t len = word & 0x00FFFFFF;
    const uint32_t padded = (len + 3) & ~3u;
    if (padded > b->dwBytesRecorded - offset - 12) return false;
    size += padded;
  }
  return true;
}

}  // namespace

// Loads the instruments that the block's program changes select before the
// block plays (on the queuing thread): a drum channel's from the drum kits,
// the others' from the bank their last bank select chose.
void MidiStreamDevice::PreparePrograms(const MidiBlock* b) {
  std::lock_guard lk(scanLock);
  uint32_t delta, word, size;
  for (uint32_t at = 0; EventAt(b, at, delta, word, size); at += size) {
    if ((word & MEVT_F_LONG) || (word & 0x3F000000) != MEVT_SHORTMSG) continue;
    const int status = word & 0xFF, ch = status & 0x0F, d1 = (word >> 8) & 0x7F, d2 = (word >> 16) & 0x7F;
    if ((status & 0xF0) == 0xB0 && d1 == 0) scanBank[ch] = static_cast<uint8_t>(d2);
    if ((status & 0xF0) == 0xC0) PrepareMidiProgram(ch == 9 ? 128 : scanBank[ch], d1);
  }
}

void MidiStreamDevice::FinishHead() {
  MidiBlock* b = queue.front();
  queue.pop_front();
  b->dwFlags.store((b->dwFlags.load() & ~MHDR_INQUEUE) | MHDR_DONE, std::memory_order_release);
  offset = 0;
  timed = false;
  Post(MM_MOM_DONE, b);
}

// Times the event at the head of the queue; blocks with nothing left (or a
// damaged event) are returned on the way. False when nothing is queued.
bool MidiStreamDevice::TimeNextEvent() {
  while (!timed) {
    if (queue.empty()) return false;
    uint32_t delta, word, size;
    if (!EventAt(queue.front(), offset, delta, word, size)) {
      FinishHead();
      continue;
    }
    unsigned __int128 num;
    unsigned __int128 den;
    if (division & 0x8000) {
      // Time code: frames per second times ticks per frame (29 is 29.97).
      const int fps = -static_cast<int8_t>(division >> 8);
      const uint32_t tpf = division & 0xFF;
      num = static_cast<unsigned __int128>(delta) * kMixRate * (fps == 29 ? 100 : 1) + remainder;
      den = static_cast<unsigned __int128>(fps == 29 ? 2997 : (fps > 0 ? fps : 30)) * (tpf ? tpf : 1);
    } else {
      num = static_cast<unsigned __int128>(delta) * tempo * kMixRate + remainder;
      den = static_cast<unsigned __int128>(division) * 1000000u;
    }
    framesToEvent = static_cast<int64_t>(num / den);
    remainder = num % den;
    timed = true;
  }
  return true;
}

int MidiStreamDevice::FramesToNextEvent(int limit) {
  std::unique_lock lk(m);
  if (notesOff) return 0;
  const bool realTime = IsAudioRealTime();
  // A stopped stream whose owner is still answering a callback may be
  // started again by it (a song that loops): an offline render waits for
  // that answer as well, so the restart sounds at the same frame whatever
  // the callback thread's timing.
  if (!running && (realTime || pendingCallbacks == 0 || closing)) return limit;
  if (!running || !TimeNextEvent()) {
    if (pendingCallbacks == 0 || closing) return limit;
    // Everything queued has played while the owner is still answering a
    // callback: its next blocks belong right here.
    const auto wait = realTime ? std::chrono::milliseconds(3) : std::chrono::milliseconds(2000);
    cv.wait_for(lk, wait, [&] { return pendingCallbacks == 0 || closing || (running && !queue.empty()); });
    if (notesOff) return 0;
    if (!running || !TimeNextEvent()) return limit;
  }
  return framesToEvent < limit ? static_cast<int>(framesToEvent) : limit;
}

void MidiStreamDevice::SendDueEvents() {
  std::lock_guard lk(m);
  if (notesOff) {
    SynthAllNotesOff();
    notesOff = false;
  }
  while (running && TimeNextEvent() && framesToEvent <= 0) {
    MidiBlock* b = queue.front();
    uint32_t delta, word, size;
    EventAt(b, offset, delta, word, size);
    const uint32_t type = word & 0x3F000000;
    if (word & MEVT_F_LONG) {
      SynthLongMessage(reinterpret_cast<const uint8_t*>(b->lpData + offset + 12), word & 0x00FFFFFF);
    } else if (type == MEVT_SHORTMSG) {
      SynthShortMessage(word & 0x00FFFFFF);
    } else if (type == MEVT_TEMPO) {
      if ((word & 0x00FFFFFF) != 0) tempo = word & 0x00FFFFFF;
    }
    const uint32_t at = offset;
    offset += size;
    timed = false;
    if (word & MEVT_F_CALLBACK) {
      b->dwOffset = at;
      if (PostThreadMessageTo(callbackThread, MM_MOM_POSITIONCB, reinterpret_cast<uintptr_t>(this),
                              reinterpret_cast<intptr_t>(b))) {
        ++pendingCallbacks;
      }
    }
    if (offset >= b->dwBytesRecorded) FinishHead();
  }
}

void MidiStreamDevice::Advance(int frames) {
  std::lock_guard lk(m);
  if (running && timed) framesToEvent -= frames;
}

void MidiStreamDevice::Flush() {
  while (!queue.empty()) FinishHead();
  timed = false;
  offset = 0;
  remainder = 0;
  tempo = 500000;
  notesOff = true;
  cv.notify_all();
}

uint32_t OpenMidiStream(MidiStreamHandle* out, uint32_t deviceId, ThreadId callbackThread) {
  *out = nullptr;
  if (deviceId != MIDI_MAPPER && deviceId != 0) return MMSYSERR_BADDEVICEID;
  if (!OpenSynth()) return MMSYSERR_NODRIVER;
  auto* d = new MidiStreamDevice;
  d->callbackThread = callbackThread;
  AttachMidiSource(d);
  *out = d;
  return MMSYSERR_NOERROR;
}

uint32_t CloseMidiStream(MidiStreamHandle d) {
  if (!d) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard lk(d->m);
    if (!d->queue.empty()) return MIDIERR_STILLPLAYING;
    d->closing = true;
    d->cv.notify_all();
  }
  DetachMidiSource(d);
  delete d;
  CloseSynth();
  return MMSYSERR_NOERROR;
}

uint32_t SetMidiStreamDivision(MidiStreamHandle d, uint32_t division) {
  if (!d) return MMSYSERR_INVALHANDLE;
  if ((division & 0xFFFF) == 0 || division > 0xFFFF) return MMSYSERR_INVALPARAM;
  std::lock_guard lk(d->m);
  d->division = division;
  return MMSYSERR_NOERROR;
}

uint32_t PrepareMidiBlock(MidiStreamHandle d, MidiBlock* b) {
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!b || !b->lpData) return MMSYSERR_INVALPARAM;
  b->dwFlags.fetch_or(MHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

uint32_t UnprepareMidiBlock(MidiStreamHandle d, MidiBlock* b) {
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!b) return MMSYSERR_INVALPARAM;
  if (b->dwFlags.load() & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  b->dwFlags.fetch_and(~MHDR_PREPARED);
  return MMSYSERR_NOERROR;
}

uint32_t QueueMidiBlock(MidiStreamHandle d, MidiBlock* b) {
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!b || !b->lpData || b->dwBytesRecorded > b->dwBufferLength) return MMSYSERR_INVALPARAM;
  if (!(b->dwFlags.load() & MHDR_PREPARED)) return MIDIERR_UNPREPARED;
  if (b->dwFlags.load() & MHDR_INQUEUE) return MIDIERR_STILLPLAYING;
  d->PreparePrograms(b);
  std::lock_guard lk(d->m);
  b->dwFlags.store((b->dwFlags.load() & ~MHDR_DONE) | MHDR_INQUEUE, std::memory_order_release);
  d->queue.push_back(b);
  d->cv.notify_all();
  return MMSYSERR_NOERROR;
}

uint32_t RestartMidiStream(MidiStreamHandle d) {
  if (!d) return MMSYSERR_INVALHANDLE;
  std::lock_guard lk(d->m);
  d->running = true;
  d->cv.notify_all();
  return MMSYSERR_NOERROR;
}

uint32_t PauseMidiStream(MidiStreamHandle d) {
  if (!d) return MMSYSERR_INVALHANDLE;
  std::lock_guard lk(d->m);
  d->running = false;
  d->notesOff = true;
  d->cv.notify_all();
  return MMSYSERR_NOERROR;
}

uint32_t StopMidiStream(MidiStreamHandle d) {
  if (!d) return MMSYSERR_INVALHANDLE;
  std::lock_guard lk(d->m);
  d->running = false;
  d->Flush();
  return MMSYSERR_NOERROR;
}

uint32_t ResetMidiOutput(MidiStreamHandle d) {
  if (!d) return MMSYSERR_INVALHANDLE;
  std::lock_guard lk(d->m);
  d->running = false;
  d->Flush();
  d->pendingCallbacks = 0;
  return MMSYSERR_NOERROR;
}

void AcknowledgeMidiCallback(MidiStreamHandle d) {
  if (!d) return;
  std::lock_guard lk(d->m);
  if (d->pendingCallbacks > 0) --d->pendingCallbacks;
  d->cv.notify_all();
}

std::string MidiErrorText(uint32_t code) {
  switch (code) {
    case MMSYSERR_NOERROR: return "";
    case MMSYSERR_BADDEVICEID: return "The MIDI device id is out of range.";
    case MMSYSERR_INVALHANDLE: return "The MIDI stream handle is invalid.";
    case MMSYSERR_NODRIVER: return "No MIDI output device is available.";
    case MMSYSERR_INVALPARAM: return "An invalid parameter was passed to the MIDI stream.";
    case MIDIERR_UNPREPARED: return "The MIDI block was not prepared.";
    case MIDIERR_STILLPLAYING: return "The MIDI stream still holds queued blocks.";
    default: return "Unknown MIDI stream error " + std::to_string(code) + ".";
  }
}

}  // namespace platform
