#pragma once
#include <cstdint>

#include "platform/audio_ogg.h"

// Ogg Vorbis songs through the player objects of the platform's Ogg player,
// one object per music channel.

// An Ogg song slot.
struct OGGFILE {
  char szPath[260];
  int32_t nVolume;  // percent
};

class cOggPlayer {
 public:
  ~cOggPlayer();
  // Starts the Ogg player; the error box "oggの初期化に失敗！" and 0 when
  // it cannot start.
  int Load();
  // One player object per channel; 0 (out of memory) when one cannot be made.
  int Create(int channels);
  int Play(int channel, OGGFILE* slot, int loop, int volume);
  void Stop();
  void SetVolume(int channel, float volume);
  void Release();

  platform::OggVoice** m_lpVoices = nullptr;
  int m_nChannels = 0;
  int m_nCurrent = -1;
  bool m_bLoaded = false;
  platform::OggVoiceFactory m_lpCreate = nullptr;

 private:
  void FreeVoices();
};
