/*
 * Binds a MIDI synthesizer library at run time and plays songs through it. GgsLoad fills a table
 * of entry points, the wrappers cast a slot to its signature and call it, and cGgsPlayer drives
 * the wrappers. The table, library handle and cGgs4 instance are shared globals without a lock.
 * GgsLoad must come before GgsOpenDevice, since until then every slot is null.
 */
#include "foundation/midi_library.h"

#include <string>

#include "foundation/midi.h"
#include "foundation/text.h"
#include "platform/audio_library.h"

namespace {

enum Entry {
  kOpenDevice,
  kCloseDevice,
  kAddDlsW,
  kAddDlsA,
  kPlay,
  kStop,
  kPause,
  kRestart,
  kSetMasterTempo,
  kSetMasterVolume,
  kSetMasterPitch,
  kGetPlayerStatus,
  kAddListFromFileW,
  kAddListFromFileA,
  kAddListFromMemory,
  kDeleteListItem,
  kClearList,
  kEnumList,
  kGetSmfInformation,
  kEntryCount
};

// Indexed by Entry, so both lists must keep the same order: a swapped pair would call one function
// through another's signature.
const char* const kEntryNames[kEntryCount] = {
    "GGS4OpenDevice",
    "GGS4CloseDevice",
    "GGS4AddDlsW",
    "GGS4AddDlsA",
    "GGS4Play",
    "GGS4Stop",
    "GGS4Pause",
    "GGS4Restart",
    "GGS4SetMasterTempo",
    "GGS4SetMasterVolume",
    "GGS4SetMasterPitch",
    "GGS4GetPlayerStatus",
    "GGS4AddListFromFileW",
    "GGS4AddListFromFileA",
    "GGS4AddListFromMemory",
    "GGS4DeleteListItem",
    "GGS4ClearList",
    "GGS4EnumList",
    "GGS4GetSmfInformation",
};

platform::LibraryHandle g_hGgsModule = nullptr;
void* g_GgsEntries[kEntryCount] = {};
cGgs4* g_lpGgs = nullptr;

// The compiler cannot check Fn against the library's real signature. The result may be null, so
// callers test it before calling.
template <class Fn>
Fn EntryAs(Entry e) {
  return reinterpret_cast<Fn>(g_GgsEntries[e]);
}

}  // namespace

cGgs4* cGgs4::Instance() {
  if (!g_lpGgs) g_lpGgs = new cGgs4;
  return g_lpGgs;
}

bool cGgs4::Exists() { return g_lpGgs != nullptr; }

void cGgs4::Destroy() {
  delete g_lpGgs;
  g_lpGgs = nullptr;
}

int GgsLoad() {
  // 0 means loaded, also on a repeated call; 1 means the library could not be opened.
  if (g_hGgsModule) return 0;
  const std::string path = platform::LibraryFolder() + "GuruGuruSMF4.dll";
  g_hGgsModule = platform::OpenLibrary(path);
  if (!g_hGgsModule) return 1;
  for (int i = 0; i < kEntryCount; ++i) g_GgsEntries[i] = platform::LibrarySymbol(g_hGgsModule, kEntryNames[i]);
  return 0;
}

int GgsUnload() {
  if (cGgs4::Exists()) {
    // Needs the entry table, so it runs before the library is closed.
    GgsCloseDevice();
    cGgs4::Destroy();
  }
  if (!g_hGgsModule) return 0;
  const bool ok = platform::CloseLibrary(g_hGgsModule);
  g_hGgsModule = nullptr;
  // Cleared slots make later wrapper calls do nothing or return kGgsMissingEntry instead of
  // jumping into a closed library.
  for (void*& e : g_GgsEntries) e = nullptr;
  return ok ? 1 : 0;
}

int GgsOpenDevice(int deviceId, uintptr_t window) {
  // Created before the device is opened, so GgsUnload calls GgsCloseDevice even after a failed
  // open.
  cGgs4::Instance();
  auto fn = EntryAs<int (*)(int, uintptr_t)>(kOpenDevice);
  return fn ? fn(deviceId, window) : kGgsMissingEntry;
}

void GgsCloseDevice() {
  if (auto fn = EntryAs<void (*)()>(kCloseDevice)) fn();
}

int GgsAddListFromFileA(const char* path, int option, int songId) {
  auto fn = EntryAs<int (*)(const char*, int, int)>(kAddListFromFileA);
  return fn ? fn(path, option, songId) : kGgsMissingEntry;
}

int GgsPlay(int option, int songId, int seek, int fadeInTime, int keyShift) {
  auto fn = EntryAs<int (*)(int, int, int, int, int)>(kPlay);
  return fn ? fn(option, songId, seek, fadeInTime, keyShift) : kGgsMissingEntry;
}

void GgsStop(int fadeOutTime) {
  if (auto fn = EntryAs<void (*)(int)>(kStop)) fn(fadeOutTime);
}

void GgsPause() {
  if (auto fn = EntryAs<void (*)()>(kPause)) fn();
}

void GgsSetMasterVolume(int volume) {
  if (auto fn = EntryAs<void (*)(int)>(kSetMasterVolume)) fn(volume);
}

void GgsGetPlayerStatus(GGSPLAYERSTATUS* status) {
  if (auto fn = EntryAs<void (*)(GGSPLAYERSTATUS*, int)>(kGetPlayerStatus)) fn(status, sizeof(GGSPLAYERSTATUS));
}

int cGgsPlayer::Open(int directMusic) {
  if (GgsLoad() != 0) return 0;
  if (GgsOpenDevice(directMusic ? -1100 : -1, 0) != 0) return 0;
  m_nSongId = 0;
  m_nMasterVolume = 0;
  return 1;
}

int cGgsPlayer::Play(int channel, const char* path, int loop, int volume) {
  // Runs before the checks below, so a refused path still pauses the current song.
  Stop(1);
  std::string ext;
  GetExtension(ext, path);
  if (!IsMidiFileExtension(ext)) return 0;
  if (GgsAddListFromFileA(path, 0, channel) != 0) return 0;
  // The product is truncated before the offset: volume 0 gives -127, and 50 gives 63 - 127 = -64.
  m_nMasterVolume = -127 + static_cast<int>(volume * 1.27);
  GgsSetMasterVolume(m_nMasterVolume);
  GgsPlay(loop ? 1 : 0, channel, 0, 0, 0);
  m_nSongId = channel;
  return 1;
}

void cGgsPlayer::Stop(int pause) {
  GGSPLAYERSTATUS status{};
  GgsGetPlayerStatus(&status);
  if (pause) {
    GgsPause();
  } else {
    GgsStop(0);
  }
}
