#include "platform/audio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio_testing.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/mixer.h"

namespace platform {
namespace {

enum class Output { None, Device, NullSink, Manual };

// How often the keeper looks at an open device, and how long it waits
// before it tries to open a lost one again: a second, then twice as long
// after every failed try, up to 16 seconds (a try that fails may have the
// sound system print to the terminal).
constexpr auto kWatchInterval = std::chrono::milliseconds(100);
constexpr uint64_t kFirstRetryMs = 1000;
constexpr uint64_t kLongestRetryMs = 16000;

struct AudioState {
  std::mutex lock;  // users, acquiring and releasing
  int users = 0;
  std::atomic<bool> manual{false};
  std::atomic<bool> fail{false};
  std::atomic<bool> gone{false};
  std::atomic<int> outputKind{0};  // Output, readable without a lock

  // The keeper thread runs while a device or the null sink is the output;
  // it alone opens and closes the device after the first open.
  std::thread keeper;
  std::mutex keeperLock;
  std::condition_variable keeperWake;
  // Set under keeperLock (so that the keeper's wait cannot miss it), read
  // without it too while the keeper mixes.
  std::atomic<bool> keeperStop{false};
  SDL_AudioDeviceID device = 0;  // the keeper's (or AcquireAudio's before it starts)
  bool sdlAudio = false;         // SDL's audio part is started (until the output closes)

  std::mutex noticeLock;
  AudioNoticeHandler handler = nullptr;
  bool toldNoDevice = false;
  bool toldNoSoundFont = false;
};

AudioState& State() {
  static AudioState* s = new AudioState;
  return *s;
}

void SetOutput(AudioState& s, Output o) { s.outputKind.store(static_cast<int>(o), std::memory_order_release); }

void DeviceCallback(void*, Uint8* stream, int len) {
  MixOutput(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float) * 2));
}

// The ALSA library writes every failure of its own to standard error
// ("ALSA lib ..."), eight lines for a missing sound card, each time a
// device is tried. The player says itself that it plays without sound, so
// the library's lines are held back: its error handler is one that writes
// nothing. The library is the one SDL loads; without it there is nothing
// to hold back.
void WriteNoAlsaError(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaErrors() {
  using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
  static const bool silenced = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa) return false;
    auto setHandler = reinterpret_cast<int (*)(ErrorHandler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (!setHandler) return false;
    setHandler(WriteNoAlsaError);
    return true;
  }();
  (void)silenced;
}

// Opens the SDL device; 0 with the reason in error when it cannot.
SDL_AudioDeviceID OpenDevice(AudioState& s, std::string& error) {
  if (s.gone.load()) {
    error = "the device is gone";
    return 0;
  }
  SilenceAlsaErrors();
  if (!s.sdlAudio) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      error = SDL_GetError();
      return 0;
    }
    s.sdlAudio = true;
  }
  SDL_AudioSpec want{};
  want.freq = kMixRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = DeviceCallback;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts the mix to whatever the device plays,
  // its rate included, with its own audio stream.
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    error = SDL_GetError();
    return 0;
  }
  SDL_PauseAudioDevice(device, 0);
  return device;
}

// Stops SDL's audio part when it was started.
void StopSdlAudio(AudioState& s) {
  if (s.sdlAudio) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  s.sdlAudio = false;
}

bool DeviceLost(AudioState& s, SDL_AudioDeviceID device) {
  return s.gone.load() || SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED;
}

// The keeper: with a device, it watches for the device going away; without
// one, it is the null sink, mixing what the clock owes (a clock that jumps
// far ahead is not caught up beyond one second per pass, so a jump never
// stalls it) and, once a device was lost, trying to open one now and then.
void KeeperLoop(AudioState* s, uint64_t startMs) {
  constexpr int kChunk = 1024;
  std::vector<float> scratch(kChunk * 2);
  uint64_t mixed = 0;
  bool retry = false;
  uint64_t retryMs = kFirstRetryMs, nextTry = 0;
  std::unique_lock lk(s->keeperLock);
  while (!s->keeperStop) {
    if (s->device != 0) {
      if (DeviceLost(*s, s->device)) {
        SDL_CloseAudioDevice(s->device);
        s->device = 0;
        SetOutput(*s, Output::NullSink);
        startMs = NowMs();
        mixed = 0;
        retry = true;
        retryMs = kFirstRetryMs;
        nextTry = NowMs() + retryMs;
        NotifyAudio(AudioNotice::DeviceLost, "");
        continue;
      }
      s->keeperWake.wait_for(lk, kWatchInterval);
      continue;
    }
    const uint64_t now = NowMs();
    if (retry && now >= nextTry) {
      std::string error;
      if (SDL_AudioDeviceID d = OpenDevice(*s, error)) {
        s->device = d;
        SetOutput(*s, Output::Device);
        NotifyAudio(AudioNotice::DeviceBack, "");
        continue;
      }
      retryMs = std::min(retryMs * 2, kLongestRetryMs);
      nextTry = now + retryMs;
    }
    if (now < startMs) startMs = now;  // the clock was switched
    const uint64_t owed = (now - startMs) * kMixRate / 1000;
    if (owed > mixed + kMixRate) mixed = owed - kMixRate;
    lk.unlock();
    while (mixed < owed && !s->keeperStop) {
      const int n = static_cast<int>(std::min<uint64_t>(kChunk, owed - mixed));
      MixOutput(scratch.data(), n);
      mixed += n;
    }
    lk.lock();
    s->keeperWake.wait_for(lk, std::chrono::milliseconds(5));
  }
}

}  // namespace

bool AcquireAudio() {
  AudioState& s = State();
  std::lock_guard lk(s.lock);
  if (s.users > 0) {
    ++s.users;
    return true;
  }
  if (s.fail.load()) return false;
  if (s.manual.load()) {
    SetOutput(s, Output::Manual);
  } else {
    const bool wantDevice = !IsHeadless();
    std::string error;
    s.device = wantDevice ? OpenDevice(s, error) : 0;
    if (wantDevice && s.device == 0) {
      NotifyAudio(AudioNotice::NoDevice, error);
      // Without a device at the start none is tried again, so SDL's audio
      // part would only keep its watch on the sound cards running (a thread
      // that lists them every few seconds, and that the close waits for).
      StopSdlAudio(s);
    }
    SetOutput(s, s.device ? Output::Device : Output::NullSink);
    s.keeperStop = false;
    s.keeper = std::thread(KeeperLoop, &s, NowMs());  // the sink owes frames from this moment on
  }
  s.users = 1;
  return true;
}

void ReleaseAudio() {
  AudioState& s = State();
  std::lock_guard lk(s.lock);
  if (s.users == 0 || --s.users > 0) return;
  if (s.keeper.joinable()) {
    {
      std::lock_guard kl(s.keeperLock);
      s.keeperStop = true;
    }
    s.keeperWake.notify_all();
    s.keeper.join();
    if (s.device != 0) SDL_CloseAudioDevice(s.device);
    s.device = 0;
    StopSdlAudio(s);
  }
  SetOutput(s, Output::None);
  StopAllSoundBuffers();
}

bool IsAudioRealTime() {
  return State().outputKind.load(std::memory_order_acquire) == static_cast<int>(Output::Device);
}

void SetAudioNoticeHandler(AudioNoticeHandler handler) {
  std::lock_guard lk(State().noticeLock);
  State().handler = handler;
}

void NotifyAudio(AudioNotice notice, const std::string& detail) {
  AudioState& s = State();
  AudioNoticeHandler handler;
  {
    std::lock_guard lk(s.noticeLock);
    bool& once = notice == AudioNotice::NoDevice ? s.toldNoDevice : s.toldNoSoundFont;
    if (notice == AudioNotice::NoDevice || notice == AudioNotice::NoSoundFont) {
      if (once) return;
      once = true;
    }
    handler = s.handler;
  }
  if (handler) handler(notice, detail);
}

bool IsAudioManual() { return State().outputKind.load(std::memory_order_acquire) == static_cast<int>(Output::Manual); }

namespace testing {

bool IsAudioOpen() { return State().outputKind.load(std::memory_order_acquire) != static_cast<int>(Output::None); }

void SetManualAudio(bool manual) { State().manual.store(manual); }

bool RenderAudio(float* out, int frames) {
  if (!IsAudioManual()) return false;
  MixOutput(out, frames);
  return true;
}

void SetAudioFailure(bool fail) { State().fail.store(fail); }

void SetAudioDeviceGone(bool gone) {
  AudioState& s = State();
  s.gone.store(gone);
  s.keeperWake.notify_all();
}

void ForgetAudioNotices() {
  std::lock_guard lk(State().noticeLock);
  State().toldNoDevice = false;
  State().toldNoSoundFont = false;
}

}  // namespace testing

}  // namespace platform
