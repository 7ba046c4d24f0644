#pragma once
#include <cstdint>

#include "foundation/containers.h"
#include "foundation/midi.h"
#include "foundation/midi_library.h"
#include "foundation/ogg.h"

// The background music. Songs stand in numbered slots; the extension of a
// slot's file decides its kind: Ogg Vorbis through cOggPlayer, or a
// Standard MIDI File through the outside MIDI library when it opened a
// device at Init, else through the own stream player. One song plays per
// channel; an Ogg song stops the MIDI one and the other way round.
// Window thread only.

// A MIDI song slot.
struct MUSICFILE {
  char szPath[260];
  int32_t nReserved;
  int32_t nVolume;  // percent
};

struct MUSICINIT {
  int nChannels;
  OGGFILE* lpOggFiles;
  MUSICFILE* lpMidiFiles;
  int nSlots;
  int bDirectMusic;
};

enum : int32_t { MUSICKIND_NONE = 0, MUSICKIND_OGG = 1, MUSICKIND_MIDI = 2 };

class cMusic {
 public:
  ~cMusic();
  int Init(const MUSICINIT& init);
  int SetChannels(int channels);
  int SetSong(int slot, const char* path, int volume);
  int Play(int channel, int slot, int loop, int midiStopMode, int force);
  void Stop();
  int Release();

  int32_t m_bInit = 0;
  cOggPlayer m_Ogg;
  OGGFILE* m_lpOggFiles = nullptr;
  int32_t m_bGgs = 0;
  cGgsPlayer m_Ggs;
  cMidiPlayer m_Midi;
  MUSICFILE* m_lpMidiFiles = nullptr;
  int32_t m_nCurSong = -1;
  cVector<int32_t> m_Kinds;
  cVector<int32_t> m_States;
  // The stream player's output device is held from Init to Release, so a
  // new song does not start the synthesizer again.
  bool m_bMidiDevice = false;

 private:
  bool PlayOgg(int channel, int slot, int loop);
  bool PlayMidi(int channel, int slot, int loop);
  void StopMidi(int mode);
  // A song that could not start: the report log says why, once per file.
  void ReportUnplayableSong(int slot, int kind);
};

extern cMusic g_Music;
