#include "platform/mixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/resampler.h"

namespace platform {

// A sound is kept converted to float at the mixing rate (its own channel
// count), so mixing it is a copy; its position counts frames of that form.
struct SoundBuffer {
  std::shared_ptr<const std::vector<float>> samples;
  PcmFormat format;
  uint32_t frames = 0;     // in its own format
  uint64_t mixFrames = 0;  // at the mixing rate
  uint64_t position = 0;   // at the mixing rate
  bool playing = false;
  bool loop = false;
  int32_t volume = 0;
  float gain = 1.0f;
  uint64_t playSerial = 0;
  uint32_t playCount = 0;
};

namespace {

struct Mixer {
  std::mutex lock;
  std::vector<SoundBuffer*> buffers;
  std::vector<MixerSource*> sources;
  uint64_t nextSerial = 1;
  std::atomic<uint64_t> mixedFrames{0};
  int copiesBeforeFailure = -1;  // fault injection; -1: none
  MixerTap tap;
  std::vector<float> tapScratch;
};

Mixer& TheMixer() {
  static Mixer* mixer = new Mixer;  // lives to the end: the output may mix during exit
  return *mixer;
}

// The PCM samples as floats in -1 .. 1, at the mixing rate.
std::vector<float> ToMixFloats(const PcmFormat& f, const uint8_t* p, size_t frames) {
  const size_t n = frames * f.channels;
  std::vector<float> s(n);
  for (size_t i = 0; i < n; ++i) {
    s[i] = f.bits == 8 ? (static_cast<int>(p[i]) - 128) * (1.0f / 128.0f)
                       : static_cast<int16_t>(p[i * 2] | (p[i * 2 + 1] << 8)) * (1.0f / 32768.0f);
  }
  return ResampleToMixRate(s.data(), frames, f.channels, static_cast<int>(f.rate));
}

// Mixes one buffer into out; stops it at its end unless it loops.
void MixBuffer(SoundBuffer& b, float* out, int frames) {
  const float* p = b.samples->data();
  const int ch = b.format.channels;
  for (int i = 0; i < frames; ++i) {
    if (b.position >= b.mixFrames) {
      if (!b.loop || b.mixFrames == 0) {
        b.playing = false;
        b.position = b.mixFrames;
        return;
      }
      b.position = 0;
    }
    const float* f = p + b.position * ch;
    out[i * 2] += f[0] * b.gain;
    out[i * 2 + 1] += f[ch - 1] * b.gain;
    ++b.position;
  }
}

// The position in frames of the buffer's own format.
uint32_t OwnFrame(const SoundBuffer& b) {
  if (b.position >= b.mixFrames) return b.frames;
  return static_cast<uint32_t>(b.position * b.format.rate / kMixRate);
}

}  // namespace

float GainOfVolume(int32_t mB) {
  if (mB <= kVolumeMin) return 0.0f;
  if (mB >= kVolumeMax) return 1.0f;
  return static_cast<float>(std::pow(10.0, mB / 2000.0));
}

bool IsPlayablePcm(const PcmFormat& f) {
  return f.rate >= 100 && f.rate <= 384000 && (f.channels == 1 || f.channels == 2) && (f.bits == 8 || f.bits == 16);
}

SoundBuffer* CreateSoundBuffer(const PcmFormat& format, const void* data, size_t bytes) {
  if (!IsPlayablePcm(format) || !data) return nullptr;
  const size_t frameBytes = static_cast<size_t>(format.channels) * format.bits / 8;
  const size_t frames = bytes / frameBytes;
  if (frames == 0 || frames > 0xFFFFFFFFu) return nullptr;
  auto* b = new SoundBuffer;
  b->samples = std::make_shared<const std::vector<float>>(ToMixFloats(format, static_cast<const uint8_t*>(data), frames));
  b->format = format;
  b->frames = static_cast<uint32_t>(frames);
  b->mixFrames = b->samples->size() / format.channels;
  Mixer& m = TheMixer();
  std::lock_guard lk(m.lock);
  m.buffers.push_back(b);
  return b;
}

SoundBuffer* DuplicateSoundBuffer(SoundBuffer* source) {
  if (!source) return nullptr;
  Mixer& m = TheMixer();
  std::lock_guard lk(m.lock);
  if (m.copiesBeforeFailure == 0) return nullptr;
  if (m.copiesBeforeFailure > 0) --m.copiesBeforeFailure;
  auto* b = new SoundBuffer;
  b->samples = source->samples;
  b->format = source->format;
  b->frames = source->frames;
  b->mixFrames = source->mixFrames;
  b->volume = source->volume;
  b->gain = source->gain;
  m.buffers.push_back(b);
  return b;
}

void ReleaseSoundBuffer(SoundBuffer* buffer) {
  if (!buffer) return;
  Mixer& m = TheMixer();
  {
    std::lock_guard lk(m.lock);
    auto it = std::find(m.buffers.begin(), m.buffers.end(), buffer);
    if (it == m.buffers.end()) return;
    m.buffers.erase(it);
  }
  delete buffer;
}

void PlaySoundBuffer(SoundBuffer* buffer, bool loop) {
  if (!buffer) return;
  Mixer& m = TheMixer();
  std::lock_guard lk(m.lock);
  buffer->loop = loop;
  if (buffer->position >= buffer->mixFrames) buffer->position = 0;
  buffer->playing = true;
  buffer->playSerial = m.nextSerial++;
  ++buffer->playCount;
}

void StopSoundBuffer(SoundBuffer* buffer) {
  if (!buffer) return;
  std::lock_guard lk(TheMixer().lock);
  buffer->playing = false;
}

void SetSoundBufferPosition(SoundBuffer* buffer, uint32_t bytePosition) {
  if (!buffer) return;
  std::lock_guard lk(TheMixer().lock);
  const uint32_t frameBytes = buffer->format.channels * buffer->format.bits / 8;
  const uint32_t frame = std::min(bytePosition / frameBytes, buffer->frames);
  buffer->position = frame == buffer->frames ? buffer->mixFrames : static_cast<uint64_t>(frame) * kMixRate / buffer->format.rate;
}

int32_t SetSoundBufferVolume(SoundBuffer* buffer, int32_t mB) {
  mB = std::clamp(mB, kVolumeMin, kVolumeMax);
  if (!buffer) return mB;
  const float gain = GainOfVolume(mB);
  std::lock_guard lk(TheMixer().lock);
  buffer->volume = mB;
  buffer->gain = gain;
  return mB;
}

int32_t GetSoundBufferVolume(SoundBuffer* buffer) {
  if (!buffer) return 0;
  std::lock_guard lk(TheMixer().lock);
  return buffer->volume;
}

SoundBufferState GetSoundBufferState(SoundBuffer* buffer) {
  SoundBufferState s;
  if (!buffer) return s;
  std::lock_guard lk(TheMixer().lock);
  s.playing = buffer->playing;
  s.frame = OwnFrame(*buffer);
  s.frames = buffer->frames;
  s.format = buffer->format;
  s.playSerial = buffer->playSerial;
  s.playCount = buffer->playCount;
  return s;
}

int LiveSoundBuffers() {
  std::lock_guard lk(TheMixer().lock);
  return static_cast<int>(TheMixer().buffers.size());
}

void FailSoundBufferCopiesAfter(int n) {
  std::lock_guard lk(TheMixer().lock);
  TheMixer().copiesBeforeFailure = n < 0 ? -1 : n;
}

void AddMixerSource(MixerSource* source) {
  if (!source) return;
  Mixer& m = TheMixer();
  std::lock_guard lk(m.lock);
  if (std::find(m.sources.begin(), m.sources.end(), source) == m.sources.end()) m.sources.push_back(source);
}

void RemoveMixerSource(MixerSource* source) {
  Mixer& m = TheMixer();
  std::lock_guard lk(m.lock);
  m.sources.erase(std::remove(m.sources.begin(), m.sources.end(), source), m.sources.end());
}

void MixOutput(float* out, int frames) {
  if (frames <= 0) return;
  std::memset(out, 0, sizeof(float) * 2 * frames);
  Mixer& m = TheMixer();
  std::lock_guard lk(m.lock);
  for (SoundBuffer* b : m.buffers) {
    if (b->playing) MixBuffer(*b, out, frames);
  }
  if (!m.tap) {
    for (MixerSource* s : m.sources) s->Mix(out, frames);
  } else {
    // Each source mixes alone into a block of its own, which is measured
    // and then added to the output.
    const uint64_t first = m.mixedFrames.load(std::memory_order_relaxed);
    const size_t samples = static_cast<size_t>(frames) * 2;
    m.tapScratch.resize(samples);
    for (MixerSource* s : m.sources) {
      std::fill(m.tapScratch.begin(), m.tapScratch.end(), 0.0f);
      s->Mix(m.tapScratch.data(), frames);
      float peak = 0.0f;
      for (size_t i = 0; i < samples; ++i) {
        peak = std::max(peak, std::fabs(m.tapScratch[i]));
        out[i] += m.tapScratch[i];
      }
      m.tap(first, s->Name(), peak);
    }
  }
  m.mixedFrames.fetch_add(static_cast<uint64_t>(frames), std::memory_order_release);
}

void SetMixerTap(MixerTap tap) {
  Mixer& m = TheMixer();
  std::lock_guard lk(m.lock);
  m.tap = std::move(tap);
}

uint64_t MixedFrames() { return TheMixer().mixedFrames.load(std::memory_order_acquire); }

void StopAllSoundBuffers() {
  std::lock_guard lk(TheMixer().lock);
  for (SoundBuffer* b : TheMixer().buffers) b->playing = false;
}

}  // namespace platform
