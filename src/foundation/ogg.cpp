/*
 * Keeps one voice object per channel, made by a factory that Load obtains from the platform. The
 * calls build on each other: Load, Create, then Play, with Release dropping voices and factory
 * together. m_nCurrent holds the channel last started, or -1, so that Stop reaches just that
 * voice.
 */
#include "foundation/ogg.h"

#include <cstring>
#include <new>
#include <string>

#include "foundation/msgbox.h"
#include "foundation/sjis_literal.h"

cOggPlayer::~cOggPlayer() { Release(); }

int cOggPlayer::Load() {
  if (!m_bLoaded) {
    m_lpCreate = platform::LoadOggPlayer();
    m_bLoaded = m_lpCreate != nullptr;
  }
  if (!m_lpCreate) {
    ErrBoxF("oggの初期化に失敗！"_sj);
    return 0;
  }
  return 1;
}

void cOggPlayer::FreeVoices() {
  if (!m_lpVoices) return;
  for (int i = 0; i < m_nChannels; ++i) {
    // Entries can be null when Create ran out of memory partway.
    if (m_lpVoices[i]) m_lpVoices[i]->Delete();
  }
  delete[] m_lpVoices;
  m_lpVoices = nullptr;
  m_nChannels = 0;
  m_nCurrent = -1;
}

int cOggPlayer::Create(int channels) {
  FreeVoices();
  if (!m_lpCreate || channels < 0) return 0;
  m_lpVoices = new (std::nothrow) platform::OggVoice*[channels]();
  if (!m_lpVoices) {
    OutOfMemory();
    return 0;
  }
  // Set before the loop, so that FreeVoices also finds the voices of a Create that stopped
  // halfway.
  m_nChannels = channels;
  for (int i = 0; i < channels; ++i) {
    m_lpVoices[i] = m_lpCreate();
    if (!m_lpVoices[i]) {
      OutOfMemory();
      return 0;
    }
  }
  return 1;
}

int cOggPlayer::Play(int channel, OGGFILE* slot, int loop, int volume) {
  // An empty slot is turned down before Stop, so the current song plays on; a later failure leaves
  // it stopped.
  if (!slot || slot->szPath[0] == '\0') return 0;
  Stop();
  if (!m_lpVoices || channel < 0 || channel >= m_nChannels) return 0;
  platform::OggVoice* voice = m_lpVoices[channel];
  voice->Close();
  const std::string path(slot->szPath, strnlen(slot->szPath, sizeof slot->szPath));
  if (!voice->Load(path.c_str())) {
    m_nCurrent = -1;
    return 0;
  }
  // A song at full volume is set to full explicitly, so that it never keeps
  // the lower volume of the song before it.
  voice->SetVolume(volume < 100 ? static_cast<float>(volume * 0.01) : 1.0f);
  // Any nonzero loop asks for 2147483647 repeats, in practice endless.
  voice->SetLoopCount(loop ? 0x7FFFFFFF : 0);
  voice->Play();
  m_nCurrent = channel;
  return 1;
}

void cOggPlayer::Stop() {
  if (m_nCurrent >= 0 && m_lpVoices && m_nCurrent < m_nChannels) m_lpVoices[m_nCurrent]->Stop();
  m_nCurrent = -1;
}

void cOggPlayer::SetVolume(int channel, float volume) {
  if (m_lpVoices && channel >= 0 && channel < m_nChannels) m_lpVoices[channel]->SetVolume(volume);
}

// Voices are deleted while the player that made them is still loaded. Create then returns 0 until
// Load runs again.
void cOggPlayer::Release() {
  FreeVoices();
  if (m_bLoaded) platform::UnloadOggPlayer();
  m_bLoaded = false;
  m_lpCreate = nullptr;
}
