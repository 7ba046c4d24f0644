#include "platform/audio.h"

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/mixer.h"

namespace platform {
namespace {

enum class Output { None, Device, NullSink, Manual };

struct AudioState {
  std::mutex lock;  // opening and closing
  int users = 0;
  Output output = Output::None;
  SDL_AudioDeviceID device = 0;
  std::thread sink;
  std::atomic<bool> sinkStop{false};
  std::atomic<bool> manual{false};
  std::atomic<bool> fail{false};
  std::atomic<int> outputKind{0};  // Output, readable without the lock
};

AudioState& State() {
  static AudioState* s = new AudioState;
  return *s;
}

void DeviceCallback(void*, Uint8* stream, int len) {
  MixOutput(reinterpret_cast<float*>(stream), len / static_cast<int>(sizeof(float) * 2));
}

// The null sink mixes what the clock owes it. A clock that jumps far ahead
// (a fixed clock moved by minutes) is not caught up beyond one second per
// pass, so a jump never stalls the thread.
void SinkLoop(AudioState* s, uint64_t startMs) {
  constexpr int kChunk = 1024;
  std::vector<float> scratch(kChunk * 2);
  uint64_t mixed = 0;
  while (!s->sinkStop.load(std::memory_order_acquire)) {
    const uint64_t now = NowMs();
    if (now < startMs) startMs = now;  // the clock was switched
    uint64_t owed = (now - startMs) * kMixRate / 1000;
    if (owed > mixed + kMixRate) mixed = owed - kMixRate;
    while (mixed < owed && !s->sinkStop.load(std::memory_order_acquire)) {
      const int n = static_cast<int>(std::min<uint64_t>(kChunk, owed - mixed));
      MixOutput(scratch.data(), n);
      mixed += n;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

bool OpenDevice(AudioState& s) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = kMixRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = DeviceCallback;
  SDL_AudioSpec have{};
  s.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (s.device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(s.device, 0);
  return true;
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
    s.output = Output::Manual;
  } else if (!IsHeadless() && OpenDevice(s)) {
    s.output = Output::Device;
  } else {
    s.output = Output::NullSink;
    s.sinkStop.store(false);
    s.sink = std::thread(SinkLoop, &s, NowMs());  // the sink owes frames from this moment on
  }
  s.outputKind.store(static_cast<int>(s.output), std::memory_order_release);
  s.users = 1;
  return true;
}

void ReleaseAudio() {
  AudioState& s = State();
  std::lock_guard lk(s.lock);
  if (s.users == 0 || --s.users > 0) return;
  if (s.output == Output::Device) {
    SDL_CloseAudioDevice(s.device);
    s.device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  } else if (s.output == Output::NullSink) {
    s.sinkStop.store(true, std::memory_order_release);
    s.sink.join();
  }
  s.output = Output::None;
  s.outputKind.store(static_cast<int>(Output::None), std::memory_order_release);
  StopAllSoundBuffers();
}

bool IsAudioOpen() { return State().outputKind.load(std::memory_order_acquire) != static_cast<int>(Output::None); }

bool IsAudioRealTime() {
  return State().outputKind.load(std::memory_order_acquire) == static_cast<int>(Output::Device);
}

void SetManualAudio(bool manual) { State().manual.store(manual); }

bool RenderAudio(float* out, int frames) {
  if (State().outputKind.load(std::memory_order_acquire) != static_cast<int>(Output::Manual)) return false;
  MixOutput(out, frames);
  return true;
}

void SetAudioFailure(bool fail) { State().fail.store(fail); }

}  // namespace platform
