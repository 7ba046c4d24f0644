#include "platform/mixer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/mixer_testing.h"
#include "platform/resampler.h"

namespace platform {

// The samples of a sound, shared by its copies: the PCM data as given until
// it is converted, once, to floats at the mixing rate (its own channel
// count). A short sound is converted on the thread that first plays it (a
// fraction of a millisecond per second of sound), so a sound that is never
// played costs nothing; a long one is converted on a worker in the
// background from the moment it is made, or by its first play if that
// comes first. Never on the output's thread.
struct SoundSamples {
  PcmFormat format;
  std::vector<uint8_t> pcm;
  size_t frames = 0;
  std::once_flag once;
  std::shared_ptr<const std::vector<float>> mixed;  // set once, inside once
};

// A copy of a sound; its position counts frames at the mixing rate.
struct SoundBuffer {
  std::shared_ptr<SoundSamples> source;
  std::shared_ptr<const std::vector<float>> samples;  // null until first played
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
  testing::MixerTap tap;
  std::vector<float> tapScratch;
  float limiterCut = 0.0f;  // 1 - the limiter's gain, carried from block to block
};

// The limiter on the sum: below kLimit the output is the sum itself, so
// sounds at their volumes sound as they always did. A frame that would pass
// it lowers the gain at once to just what keeps it at kLimit; the gain then
// recovers smoothly (a time constant of kRelease frames), so a loud moment
// is made quieter for a moment, never cut flat, and nothing pumps while the
// sum stays below the limit.
constexpr float kLimit = 0.97f;
constexpr float kRelease = kMixRate * 0.08f;

// cut is 1 - the gain, kept apart so that the last of its recovery is not
// lost to the float's precision near 1.
void Limit(float& cut, float* out, int frames) {
  const float keep = std::exp(-1.0f / kRelease);
  for (int i = 0; i < frames; ++i) {
    float& l = out[i * 2];
    float& r = out[i * 2 + 1];
    cut = cut < 1e-6f ? 0.0f : cut * keep;
    const float peak = std::max(std::fabs(l), std::fabs(r)) * (1.0f - cut);
    if (peak > kLimit) cut = 1.0f - (1.0f - cut) * (kLimit / peak);
    if (cut > 0.0f) {
      l *= 1.0f - cut;
      r *= 1.0f - cut;
    }
  }
}

Mixer& TheMixer() {
  static Mixer* mixer = new Mixer;  // lives to the end: the output may mix during exit
  return *mixer;
}

// Sounds up to this long are converted when they are first played.
constexpr size_t kShortSoundSeconds = 1;

// The PCM samples as floats in -1 .. 1, at the mixing rate.
std::vector<float> ToMixFloats(const PcmFormat& f, const uint8_t* p, size_t frames) {
  const size_t n = frames * f.channels;
  std::vector<float> s(n);
  for (size_t i = 0; i < n; ++i) {
    switch (f.bits) {
      case 8: s[i] = (static_cast<int>(p[i]) - 128) * (1.0f / 128.0f); break;
      case 16: s[i] = static_cast<int16_t>(p[i * 2] | (p[i * 2 + 1] << 8)) * (1.0f / 32768.0f); break;
      default: {  // 24
        const uint8_t* q = p + i * 3;
        const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(q[0]) << 8 | static_cast<uint32_t>(q[1]) << 16 |
                                               static_cast<uint32_t>(q[2]) << 24) >>
                          8;
        s[i] = static_cast<float>(v) * (1.0f / 8388608.0f);
      }
    }
  }
  return ResampleSoundToMixRate(s.data(), frames, f.channels, static_cast<int>(f.rate));
}

// The converted samples of a sound, converting them now unless that was
// done already (or is being done on another thread, which is waited for).
std::atomic<uint64_t> g_conversions{0};

std::shared_ptr<const std::vector<float>> Converted(SoundSamples& s) {
  std::call_once(s.once, [&s] {
    g_conversions.fetch_add(1, std::memory_order_relaxed);
    s.mixed = std::make_shared<const std::vector<float>>(ToMixFloats(s.format, s.pcm.data(), s.frames));
    std::vector<uint8_t>().swap(s.pcm);
  });
  return s.mixed;
}

// The background converter: one worker thread at a time, started when
// sounds are waiting and ending when none are left. A sound released
// before its turn is skipped.
struct ConvertQueue {
  std::mutex lock;
  std::condition_variable idle;
  std::deque<std::weak_ptr<SoundSamples>> waiting;
  bool running = false;
};

ConvertQueue& TheQueue() {
  static ConvertQueue* queue = new ConvertQueue;  // lives to the end, as the worker may
  return *queue;
}

void ConvertInBackground(const std::shared_ptr<SoundSamples>& samples) {
  ConvertQueue& q = TheQueue();
  std::lock_guard lk(q.lock);
  q.waiting.push_back(samples);
  if (q.running) return;
  q.running = true;
  std::thread([&q] {
    for (;;) {
      std::shared_ptr<SoundSamples> next;
      {
        std::lock_guard lk(q.lock);
        if (q.waiting.empty()) {
          q.running = false;
          q.idle.notify_all();
          return;
        }
        next = q.waiting.front().lock();
        q.waiting.pop_front();
      }
      if (next) Converted(*next);
    }
  }).detach();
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
  return f.rate >= 100 && f.rate <= 384000 && (f.channels == 1 || f.channels == 2) &&
         (f.bits == 8 || f.bits == 16 || f.bits == 24);
}

SoundBuffer* CreateSoundBuffer(const PcmFormat& format, const void* data, size_t bytes) {
  if (!IsPlayablePcm(format) || !data) return nullptr;
  const size_t frameBytes = static_cast<size_t>(format.channels) * format.bits / 8;
  const size_t frames = bytes / frameBytes;
  if (frames == 0 || frames > 0xFFFFFFFFu) return nullptr;
  auto samples = std::make_shared<SoundSamples>();
  samples->format = format;
  samples->frames = frames;
  samples->pcm.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + frames * frameBytes);
  auto* b = new SoundBuffer;
  b->source = samples;
  b->format = format;
  b->frames = static_cast<uint32_t>(frames);
  b->mixFrames = MixFramesOf(frames, format.rate);
  {
    Mixer& m = TheMixer();
    std::lock_guard lk(m.lock);
    m.buffers.push_back(b);
  }
  if (frames > static_cast<size_t>(format.rate) * kShortSoundSeconds) ConvertInBackground(samples);
  return b;
}

SoundBuffer* DuplicateSoundBuffer(SoundBuffer* source) {
  if (!source) return nullptr;
  Mixer& m = TheMixer();
  std::lock_guard lk(m.lock);
  if (m.copiesBeforeFailure == 0) return nullptr;
  if (m.copiesBeforeFailure > 0) --m.copiesBeforeFailure;
  auto* b = new SoundBuffer;
  b->source = source->source;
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
  // The buffer and its source stay while the caller plays it (a buffer is
  // released by its owner, never while the owner plays it).
  std::shared_ptr<const std::vector<float>> samples = Converted(*buffer->source);
  Mixer& m = TheMixer();
  std::lock_guard lk(m.lock);
  buffer->samples = std::move(samples);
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
  buffer->position =
      frame == buffer->frames ? buffer->mixFrames : static_cast<uint64_t>(frame) * kMixRate / buffer->format.rate;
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
  Limit(m.limiterCut, out, frames);
  m.mixedFrames.fetch_add(static_cast<uint64_t>(frames), std::memory_order_release);
}

uint64_t MixedFrames() { return TheMixer().mixedFrames.load(std::memory_order_acquire); }

void StopAllSoundBuffers() {
  std::lock_guard lk(TheMixer().lock);
  for (SoundBuffer* b : TheMixer().buffers) b->playing = false;
}

namespace testing {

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

uint64_t SoundConversions() { return g_conversions.load(std::memory_order_relaxed); }

void WaitForBackgroundConversions() {
  ConvertQueue& q = TheQueue();
  std::unique_lock lk(q.lock);
  q.idle.wait(lk, [&q] { return !q.running; });
}

int LiveSoundBuffers() {
  std::lock_guard lk(TheMixer().lock);
  return static_cast<int>(TheMixer().buffers.size());
}

void FailSoundBufferCopiesAfter(int n) {
  std::lock_guard lk(TheMixer().lock);
  TheMixer().copiesBeforeFailure = n < 0 ? -1 : n;
}

void SetMixerTap(MixerTap tap) {
  Mixer& m = TheMixer();
  std::lock_guard lk(m.lock);
  m.tap = std::move(tap);
}

}  // namespace testing

}  // namespace platform
