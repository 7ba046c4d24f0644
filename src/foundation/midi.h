#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "foundation/containers.h"
#include "foundation/smf.h"
#include "platform/synth_stream.h"
#include "platform/thread.h"

// The MIDI stream player. A cMidiStream feeds the merged image of its file
// (smf.h) to a MIDI stream device in blocks of timed events through two
// buffers that its callback thread refills whenever the device reaches the
// last event of a block; at the End of Track it rewinds and, when looping,
// plays again at once. cMidiPlayer holds one stream per music channel.
//
// The window thread and the callback thread share a stream's read
// position, buffer index and state under the stream's lock.

class cMidiStream : public cSmfFile {
 public:
  static constexpr int kBufferCount = 2;
  static constexpr int kBufferSize = 24000;

  explicit cMidiStream(const char* path);
  ~cMidiStream() override;

  void Open();
  // value and unused are not looked at; loop plays the song endlessly.
  void Play(int value, int unused, int loop);
  // pause 0 stops and rewinds; 1 pauses a playing stream.
  void Stop(int pause);
  int State();  // 0 stopped, 1 playing, 2 paused

  // The text of a device error, in a buffer of the calling thread; the
  // code 0 leaves the buffer as it was.
  static const char* GetErrorText(uint32_t code);

  // Fills one buffer from the read position; returns the image bytes used.
  int FillBuffer(platform::MidiBlock& block);
  // The callback thread's handling of a position message.
  void OnPositionCallback(platform::MidiBlock* block);

  int m_nNextBuffer = 0;
  platform::MidiStreamHandle m_hStream = nullptr;
  platform::MidiBlock* m_lpHeaders = nullptr;
  uint8_t m_nBuffers = kBufferCount;
  int m_nBufferSize = kBufferSize;
  int m_nReadPos = kSmfHeaderBytes;
  int m_nState = 0;
  std::unique_ptr<platform::Thread> m_hThread;
  int m_bLoop = 0;

 private:
  void QueueNextBlock();
  void StopLocked(int pause);
  void PlayLocked(int loop);
  void LogDeviceError(const char* what, uint32_t code);

  std::recursive_mutex m_Lock;
  bool m_bClosing = false;
};

unsigned MidiStreamThreadProc(void* stream);

// The extensions of Standard MIDI Files: "mid", and "midi" and "kar" (a
// karaoke song is a Standard MIDI File) in either case.
bool IsMidiFileExtension(const std::string& ext);

class cMidiPlayer {
 public:
  ~cMidiPlayer();
  int Play(int channel, const char* path, int loop);
  void StopAll(int pause);
  // Destroys every stream (their callback threads end with them).
  void DestroyAll();

  cVector<cMidiStream*> m_Streams;
  cVector<int> m_Values;
  // Why the last song Play refused could not be read ("" when it was).
  std::string m_strRefusal;
};
