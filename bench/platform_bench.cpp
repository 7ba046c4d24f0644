// The cost of the mixer for one second of audio: sixteen sound-effect
// voices of their own formats being resampled, and a MIDI song sounding
// through the synthesizer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/audio.h"
#include "platform/mixer.h"
#include "platform/synth.h"
#include "platform/synth_stream.h"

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

void BM_MixOneSecond(benchmark::State& state) {
  platform::SetManualAudio(true);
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
  platform::MidiStreamHandle stream = nullptr;
  platform::OpenMidiStream(&stream, platform::MIDI_MAPPER, 0);
  platform::SetMidiStreamDivision(stream, 441);
  std::vector<char> data = Song();
  platform::MidiBlock block;
  block.lpData = data.data();
  block.dwBufferLength = block.dwBytesRecorded = static_cast<uint32_t>(data.size());
  platform::PrepareMidiBlock(stream, &block);
  platform::QueueMidiBlock(stream, &block);
  platform::RestartMidiStream(stream);

  std::vector<float> out(1024 * 2);
  for (auto _ : state) {
    for (int done = 0; done < platform::kMixRate; done += 1024) {
      platform::RenderAudio(out.data(), std::min(1024, platform::kMixRate - done));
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
  state.counters["synth_sound_font"] = platform::SynthHasSoundFont() ? 1 : 0;
  state.SetLabel("per second of audio");

  platform::ResetMidiOutput(stream);
  platform::UnprepareMidiBlock(stream, &block);
  platform::CloseMidiStream(stream);
  for (platform::SoundBuffer* b : voices) platform::ReleaseSoundBuffer(b);
  platform::ReleaseAudio();
  platform::SetManualAudio(false);
}
BENCHMARK(BM_MixOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
