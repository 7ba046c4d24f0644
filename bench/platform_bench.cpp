// The cost of the mixer for one second of audio: sixteen sound-effect
// voices of their own formats, and a MIDI song sounding through the
// synthesizer. And the time one audio callback (1024 frames, 23.2 ms of
// sound) takes while a song changes instruments or an Ogg song plays: the
// callback must stay far below its 23.2 ms.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/goals.h"
#include "platform/audio.h"
#include "platform/audio_ogg.h"
#include "platform/audio_testing.h"
#include "platform/mixer.h"
#include "platform/synth_stream.h"
#include "platform/synth_testing.h"

namespace {

void PutEvent(std::vector<char>& block, uint32_t delta, uint32_t word) {
  const uint32_t rec[3] = {delta, 0, word};
  const size_t at = block.size();
  block.resize(at + 12);
  std::memcpy(block.data() + at, rec, 12);
}

// Chords on four channels, one change every 10 ticks (500 frames at
// division 441): about 20 seconds of events in one block.
std::vector<char> Song() {
  std::vector<char> b;
  for (int ch = 0; ch < 4; ++ch) PutEvent(b, 0, 0xC0 | ch | ((ch * 8) << 8));
  for (int i = 0; b.size() + 12 * 8 <= 24000; ++i) {
    for (int ch = 0; ch < 4; ++ch) {
      const uint32_t key = 48 + (i * 5 + ch * 7) % 36;
      PutEvent(b, ch == 0 ? 10 : 0, 0x90 | ch | (key << 8) | (90u << 16));
      PutEvent(b, 0, 0x80 | ch | (((48 + ((i - 1) * 5 + ch * 7 + 36) % 36)) << 8));
    }
  }
  return b;
}

// A stream that plays the events of data in block, at division 441 (a tick
// is 50 frames at 120 beats a minute).
platform::MidiStreamHandle PlayBlock(std::vector<char>& data, platform::MidiBlock& block) {
  platform::MidiStreamHandle stream = nullptr;
  platform::OpenMidiStream(&stream, platform::MIDI_MAPPER, 0);
  platform::SetMidiStreamDivision(stream, 441);
  block.lpData = data.data();
  block.dwBufferLength = block.dwBytesRecorded = static_cast<uint32_t>(data.size());
  platform::PrepareMidiBlock(stream, &block);
  platform::QueueMidiBlock(stream, &block);
  platform::RestartMidiStream(stream);
  return stream;
}

void BM_MixOneSecond(benchmark::State& state) {
  platform::testing::SetManualAudio(true);
  platform::AcquireAudio();
  std::vector<platform::SoundBuffer*> voices;
  for (int v = 0; v < 16; ++v) {
    const uint32_t rate = v % 2 ? 22050 : 11025;
    std::vector<int16_t> pcm(rate);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(8000 * std::sin(0.05 * (v + 1) * i));
    platform::SoundBuffer* b = platform::CreateSoundBuffer({rate, 1, 16}, pcm.data(), pcm.size() * 2);
    platform::SetSoundBufferVolume(b, -600);
    platform::PlaySoundBuffer(b, true);
    voices.push_back(b);
  }
  std::vector<char> data = Song();
  platform::MidiBlock block;
  platform::MidiStreamHandle stream = PlayBlock(data, block);

  std::vector<float> out(1024 * 2);
  for (auto _ : state) {
    for (int done = 0; done < platform::kMixRate; done += 1024) {
      platform::testing::RenderAudio(out.data(), std::min(1024, platform::kMixRate - done));
    }
    benchmark::DoNotOptimize(out.data());
    if (!(block.dwFlags.load() & platform::MHDR_INQUEUE)) {
      state.PauseTiming();
      platform::StopMidiStream(stream);
      platform::QueueMidiBlock(stream, &block);
      platform::RestartMidiStream(stream);
      state.ResumeTiming();
    }
  }
  state.counters["synth_sound_font"] = platform::testing::SynthHasSoundFont() ? 1 : 0;
  state.SetLabel("per second of audio");

  platform::ResetMidiOutput(stream);
  platform::UnprepareMidiBlock(stream, &block);
  platform::CloseMidiStream(stream);
  for (platform::SoundBuffer* b : voices) platform::ReleaseSoundBuffer(b);
  platform::ReleaseAudio();
  platform::testing::SetManualAudio(false);
}
BENCHMARK(BM_MixOneSecond)->Unit(benchmark::kMillisecond);

constexpr int kCallbackFrames = 1024;
constexpr double kCallbackBudgetMs = 1000.0 * kCallbackFrames / platform::kMixRate;

// Times callbacks one by one: the CPU time each takes on its own thread,
// which is what the goal (far below kCallbackBudgetMs) is judged on, and the
// wall time beside it. The worst wall time is mostly the machine's: on a
// busy machine a callback that itself takes under a millisecond waits tens
// of milliseconds for a core now and then. Rendering takes no lock that a
// loading instrument holds, so there is no wait of its own to miss.
struct CallbackTimes {
  double cpuTotal = 0, cpuWorst = 0, wallWorst = 0;
  int count = 0;
  std::vector<float> out = std::vector<float>(kCallbackFrames * 2);
  static double NowMs(clockid_t clock) {
    timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
  }
  double Run() {
    const double wall = NowMs(CLOCK_MONOTONIC), cpu = NowMs(CLOCK_THREAD_CPUTIME_ID);
    platform::testing::RenderAudio(out.data(), kCallbackFrames);
    const double cpuMs = NowMs(CLOCK_THREAD_CPUTIME_ID) - cpu, wallMs = NowMs(CLOCK_MONOTONIC) - wall;
    cpuTotal += cpuMs;
    cpuWorst = std::max(cpuWorst, cpuMs);
    wallWorst = std::max(wallWorst, wallMs);
    ++count;
    return wallMs / 1000.0;
  }
  void Report(benchmark::State& state, const char* benchmark, const char* text) const {
    state.counters["callbacks"] = count;
    state.counters["callback_cpu_mean_ms"] = count ? cpuTotal / count : 0;
    state.counters["callback_cpu_max_ms"] = cpuWorst;
    state.counters["callback_wall_max_ms"] = wallWorst;
    bench_goals::LabelAtMost(state, benchmark, text, "callback_cpu_max_ms", cpuWorst, kCallbackBudgetMs);
  }
};

// A song that changes the instrument of its channel every 2205 frames (a
// new program each time, 40 in all) and plays a note with each.
std::vector<char> ProgramChanges() {
  std::vector<char> b;
  for (int i = 0; i < 40; ++i) {
    const uint32_t program = (i * 3) % 128, ch = i % 2;
    PutEvent(b, i == 0 ? 0 : 5, 0xC0 | ch | (program << 8));
    PutEvent(b, 0, 0x90 | ch | (60u << 8) | (100u << 16));
  }
  return b;
}

// Each pass opens the synthesizer afresh, so that no instrument is loaded
// yet; queuing the song loads its instruments, then its callbacks are timed.
void BM_CallbackWhileInstrumentsChange(benchmark::State& state) {
  platform::testing::SetManualAudio(true);
  platform::AcquireAudio();
  CallbackTimes times;
  std::vector<char> data = ProgramChanges();
  bool soundFont = false;
  for (auto _ : state) {
    platform::MidiBlock block;
    platform::MidiStreamHandle stream = PlayBlock(data, block);
    soundFont = platform::testing::SynthHasSoundFont();
    double seconds = 0;
    for (int k = 0; k < 40 * 2205 / kCallbackFrames + 1; ++k) seconds += times.Run();
    state.SetIterationTime(seconds);
    platform::ResetMidiOutput(stream);
    platform::UnprepareMidiBlock(stream, &block);
    platform::CloseMidiStream(stream);
  }
  state.counters["synth_sound_font"] = soundFont ? 1 : 0;
  times.Report(state, "BM_CallbackWhileInstrumentsChange", "per 40 callbacks, 40 new instruments");
  platform::ReleaseAudio();
  platform::testing::SetManualAudio(false);
}
BENCHMARK(BM_CallbackWhileInstrumentsChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The demo's title song (22050 Hz, resampled as it is decoded). Between
// callbacks the decoder has the time a real device would give it.
void BM_CallbackWhileAnOggSongPlays(benchmark::State& state) {
  platform::testing::SetManualAudio(true);
  platform::OggVoiceFactory create = platform::LoadOggPlayer();
  platform::OggVoice* voice = create ? create() : nullptr;
  if (!voice || !voice->Load(DEMO_GAME_DIR "/bgm/title.ogg")) {
    state.SkipWithError("the demo's title song could not be loaded");
  } else {
    voice->SetLoopCount(0x7FFFFFFF);
    voice->Play();
    CallbackTimes times;
    for (auto _ : state) {
      usleep(2000);
      state.SetIterationTime(times.Run());
    }
    times.Report(state, "BM_CallbackWhileAnOggSongPlays", "per callback of 1024 frames");
  }
  if (voice) voice->Delete();
  if (create) platform::UnloadOggPlayer();
  platform::testing::SetManualAudio(false);
}
BENCHMARK(BM_CallbackWhileAnOggSongPlays)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace
