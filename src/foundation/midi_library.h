#pragma once
#include <cstdint>

// The binding to the outside MIDI player library "GuruGuruSMF4.dll", loaded
// from the program's folder when one lies there, and the player that the
// music manager uses when the library opens a device. Each wrapper calls its
// entry when the library has it; a missing entry gives 15 where the call has
// a result and does nothing otherwise.

constexpr int kGgsMissingEntry = 15;

// The player status the library fills (20 bytes); state 1 while playing.
struct GGSPLAYERSTATUS {
  int32_t nState;
  int32_t nReserved[4];
};

// The binding object: made on first use, deleted by GgsUnload.
class cGgs4 {
 public:
  static cGgs4* Instance();
  static bool Exists();
  static void Destroy();
};

int GgsLoad();
int GgsUnload();
int GgsOpenDevice(int deviceId, uintptr_t window);
void GgsCloseDevice();
int GgsAddListFromFileA(const char* path, int option, int songId);
int GgsPlay(int option, int songId, int seek, int fadeInTime, int keyShift);
void GgsStop(int fadeOutTime);
void GgsPause();
void GgsSetMasterVolume(int volume);
void GgsGetPlayerStatus(GGSPLAYERSTATUS* status);

class cGgsPlayer {
 public:
  int Open(int directMusic);
  int Play(int channel, const char* path, int loop, int volume);
  void Stop(int pause);

  int32_t m_nSongId = 0;
  int32_t m_nMasterVolume = 0;
};
