#pragma once
#include <cstdint>

#include "foundation/containers.h"
#include "platform/messages.h"
#include "platform/mixer.h"

// Sound effects: short PCM WAV files played through the mixer of the
// platform layer. Every entry of the sound table holds the buffer loaded
// from its file and duplicates of it that share its samples, so that a
// sound can overlap itself: each play request takes the next copy in turn
// and starts it from the beginning.
//
// The entries are played from the window thread (UM_SE) and from the game
// thread (menu cursors, the option scene's volume), so every function here
// runs under one lock.

// One entry of the sound table. Loaded when lpBuffers is non-null.
struct DSSOUNDDATA {
  char szName[260];                   // the file path
  platform::SoundBuffer** lpBuffers;  // [0] the loaded buffer, [1 ..] its duplicates
  int32_t nCount;                     // copies
  int32_t nNext;                      // the copy the next request plays
};

// The file record beside each entry (272 bytes).
struct SOUNDFILE {
  char szPath[260];
  int32_t nCopies;
  int32_t nVolume;  // hundredths of a decibel: 0 full, -10000 silent
  int32_t nReserved;
};
static_assert(sizeof(SOUNDFILE) == 272);

// The "fmt " chunk of a WAV file.
#pragma pack(push, 1)
struct WAVEFORMATEX {
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

constexpr uint16_t WAVE_FORMAT_PCM = 1;

// What DSReadWave reads: the format and the sample data (malloc'ed).
struct WAVEREAD {
  WAVEFORMATEX wfx;
  uint8_t pad[2];
  uint8_t* lpData;
  int32_t nSize;
};

// Play flag: loop the sound until it is stopped.
constexpr uint32_t DSBPLAY_LOOPING = 1;

// Index 0-16: the 17 system sounds; 16 + n: entry n of the sound database.
extern cVector<DSSOUNDDATA> g_SoundTable;
extern cVector<SOUNDFILE> g_SoundFiles;

// The volume steps of the option screen for the option values 0 to 10.
extern const int32_t g_SoundVolumeSteps[11];

// Has what the audio output tells (no device, a device lost or back, no
// sound font for MIDI) written to the report log and the debug log, one
// line each; play goes on silent meanwhile. DS_Init and cMusic::Init call it.
void LogAudioNotices();

bool DS_Init(platform::WindowHandle window, int samplesPerSec, int bitsPerSample, int channels);
void DSRelease();
bool DSIsStarted();

int DSLoadSoundTable(cVector<DSSOUNDDATA>& table, cVector<SOUNDFILE>& files, int volume);
bool DSLoadSound(DSSOUNDDATA& entry, const char* path, int copies, int volume);
bool DSCreateBuffer(platform::SoundBuffer** out, const char* path);
bool DSDuplicateBuffer(platform::SoundBuffer** out, platform::SoundBuffer* source);
void DSFreeSound(DSSOUNDDATA& entry);

void DSPlay(DSSOUNDDATA& entry, uint32_t flags);
int DSSetVolume(DSSOUNDDATA& entry, int copy, int volume, int relative);
int DSGetVolume(DSSOUNDDATA& entry, int copy);

bool DSReadWave(const char* path, WAVEREAD* out);
void DSFreeWave(WAVEREAD* wave);
