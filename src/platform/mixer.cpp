#include "platform/mixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

struct SoundBuffer {
  std::shared_ptr<const std::vector<uint8_t>> data;
  PcmFormat format;
  uint32_t frames = 0;
  uint64_t step = 0;      // source frames per output frame, 32.32 fixed point
  uint64_t position = 0;  // 32.32 fixed point, in source frames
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
};

Mixer& TheMixer() {
  static Mixer* mixer = new Mixer;  // lives to the end: the output may mix during exit
  return *mixer;
}

inline float SampleAt(const SoundBuffer& b, uint32_t frame, int channel) {
  const uint8_t* p = b.data->data();
  const int ch = channel < b.format.channels ? channel : 0;
  if (b.format.bits == 8) {
    return (static_cast<int>(p[frame * b.format.channels + ch]) - 128) * (1.0f / 128.0f);
  }
  const size_t at = (static_cast<size_t>(frame) * b.format.channels + ch) * 2;
  const int16_t s = static_cast<int16_t>(p[at] | (p[at + 1] << 8));
  return s * (1.0f / 32768.0f);
}

// Mixes one buffer into out; stops it at its end unless it loops.
void MixBuffer(SoundBuffer& b, float* out, int frames) {
  const uint64_t end = static_cast<uint64_t>(b.frames) << 32;
  for (int i = 0; i < frames; ++i) {
    if (b.position >= end) {
      if (!b.loop) {
        b.playing = false;
        b.position = end;
        return;
      }
      b.position -= end;
    }
    const uint32_t f0 = static_cast<uint32_t>(b.position >> 32);
    uint32_t f1 = f0 + 1;
    if (f1 >= b.frames) f1 = b.loop ? 0 : f0;
    const float t = static_cast<float>(b.position & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
    for (int c = 0; c < 2; ++c) {
      const float s0 = SampleAt(b, f0, c);
      const float s1 = SampleAt(b, f1, c);
      out[i * 2 + c] += (s0 + (s1 - s0) * t) * b.gain;
    }
    b.position += b.step;
  }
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
  const uint8_t* p = static_cast<const uint8_t*>(data);
  b->data = std::make_shared<const std::vector<uint8_t>>(p, p + frames * frameBytes);
  b->format = format;
  b->frames = static_cast<uint32_t>(frames);
  b->step = (static_cast<uint64_t>(format.rate) << 32) / kMixRate;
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
  b->data = source->data;
  b->format = source->format;
  b->frames = source->frames;
  b->step = source->step;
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
  if (buffer->position >= (static_cast<uint64_t>(buffer->frames) << 32)) buffer->position = 0;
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
  buffer->position = static_cast<uint64_t>(frame) << 32;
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
  s.frame = static_cast<uint32_t>(buffer->position >> 32);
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
  for (MixerSource* s : m.sources) s->Mix(out, frames);
  m.mixedFrames.fetch_add(static_cast<uint64_t>(frames), std::memory_order_release);
}

uint64_t MixedFrames() { return TheMixer().mixedFrames.load(std::memory_order_acquire); }

void StopAllSoundBuffers() {
  std::lock_guard lk(TheMixer().lock);
  for (SoundBuffer* b : TheMixer().buffers) b->playing = false;
}

}  // namespace platform
