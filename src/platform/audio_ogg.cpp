#include "platform/audio_ogg.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/audio.h"
#include "platform/files.h"
#include "platform/mixer.h"

namespace platform {
namespace {

size_t ReadFn(void* ptr, size_t size, size_t n, void* file) { return std::fread(ptr, size, n, static_cast<std::FILE*>(file)); }
int SeekFn(void* file, ogg_int64_t offset, int whence) {
  return fseeko(static_cast<std::FILE*>(file), static_cast<off_t>(offset), whence);
}
int CloseFn(void* file) { return std::fclose(static_cast<std::FILE*>(file)); }
long TellFn(void* file) { return static_cast<long>(ftello(static_cast<std::FILE*>(file))); }

constexpr int32_t kEndless = 0x7FFFFFFF;

// Folds frame k of a Vorbis stream of any channel count into stereo. The
// channel order is Vorbis's own: 3 = L C R; 4 = FL FR RL RR; 5 = FL C FR
// RL RR; 6 adds LFE; 7 = FL C FR SL SR RC LFE; 8 = FL C FR SL SR RL RR LFE.
// Centre and surround channels go to both sides at -3 dB, the LFE is left
// out, and each side is scaled by the sum of its gains so that full-scale
// channels never add up past full scale. More than 8 channels have no
// defined order: the first two are taken as left and right.
void DownmixToStereo(float* const* data, int channels, long k, float& left, float& right) {
  constexpr float h = 0.70710678f;
  auto at = [&](int c) { return data[c][k]; };
  switch (channels) {
    case 1: left = right = at(0); return;
    case 2: left = at(0); right = at(1); return;
    case 3:
      left = (at(0) + h * at(1)) / (1 + h);
      right = (at(2) + h * at(1)) / (1 + h);
      return;
    case 4:
      left = (at(0) + h * at(2)) / (1 + h);
      right = (at(1) + h * at(3)) / (1 + h);
      return;
    case 5:
    case 6:
      left = (at(0) + h * at(1) + h * at(3)) / (1 + 2 * h);
      right = (at(2) + h * at(1) + h * at(4)) / (1 + 2 * h);
      return;
    case 7:
      left = (at(0) + h * at(1) + h * at(3) + h * at(5)) / (1 + 3 * h);
      right = (at(2) + h * at(1) + h * at(4) + h * at(5)) / (1 + 3 * h);
      return;
    case 8:
      left = (at(0) + h * at(1) + h * at(3) + h * at(5)) / (1 + 3 * h);
      right = (at(2) + h * at(1) + h * at(4) + h * at(6)) / (1 + 3 * h);
      return;
    default: left = at(0); right = at(1); return;
  }
}

class VorbisVoice final : public OggVoice, public MixerSource {
 public:
  VorbisVoice() { AddMixerSource(this); }

  bool Load(const char* path) override {
    std::lock_guard lk(lock_);
    CloseLocked();
    std::FILE* f = OpenFile(path ? path : "", "rb");
    if (!f) return false;
    const ov_callbacks callbacks = {ReadFn, SeekFn, CloseFn, TellFn};
    if (ov_open_callbacks(f, &file_, nullptr, 0, callbacks) != 0) {
      std::fclose(f);
      return false;
    }
    const vorbis_info* info = ov_info(&file_, -1);
    if (!info || info->channels < 1 || info->rate < 100 || info->rate > 384000) {
      ov_clear(&file_);
      return false;
    }
    open_ = true;
    step_ = (static_cast<uint64_t>(info->rate) << 32) / kMixRate;
    position_ = 0;
    pcm_.clear();
    ended_ = false;
    state_.loaded = true;
    state_.playing = false;
    state_.framesPlayed = 0;
    state_.loops = 0;
    return true;
  }
  void Play() override {
    std::lock_guard lk(lock_);
    if (open_) state_.playing = true;
  }
  void Stop() override {
    std::lock_guard lk(lock_);
    state_.playing = false;
  }
  void Close() override {
    std::lock_guard lk(lock_);
    CloseLocked();
  }
  void SetLoopCount(int32_t count) override {
    std::lock_guard lk(lock_);
    state_.loopCount = count;
  }
  void SetVolume(float volume) override {
    std::lock_guard lk(lock_);
    state_.volume = std::clamp(volume, 0.0f, 1.0f);
  }
  void Delete() override {
    RemoveMixerSource(this);
    Close();
    delete this;
  }
  OggVoiceState State() override {
    std::lock_guard lk(lock_);
    return state_;
  }

  void Mix(float* out, int frames) override {
    std::lock_guard lk(lock_);
    if (!open_ || !state_.playing) return;
    for (int i = 0; i < frames; ++i) {
      const size_t f0 = static_cast<size_t>(position_ >> 32);
      if (!Have(f0 + 2)) {
        if (!Have(f0 + 1)) {  // the song is over
          state_.playing = false;
          return;
        }
      }
      const size_t f1 = Have(f0 + 2) ? f0 + 1 : f0;
      const float t = static_cast<float>(position_ & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
      for (int c = 0; c < 2; ++c) {
        const float a = pcm_[f0 * 2 + c], b = pcm_[f1 * 2 + c];
        out[i * 2 + c] += (a + (b - a) * t) * state_.volume;
      }
      position_ += step_;
      ++state_.framesPlayed;
      // Drop what lies behind.
      const size_t behind = static_cast<size_t>(position_ >> 32);
      if (behind >= 4096) {
        pcm_.erase(pcm_.begin(), pcm_.begin() + behind * 2);
        position_ -= static_cast<uint64_t>(behind) << 32;
      }
    }
  }

 private:
  void CloseLocked() {
    if (open_) ov_clear(&file_);
    open_ = false;
    state_.loaded = false;
    state_.playing = false;
    pcm_.clear();
  }

  // Decodes until frames source frames are buffered; false at the end of
  // the song (after its repeats).
  bool Have(size_t frames) {
    int emptyPasses = 0;
    int holes = 0;
    while (pcm_.size() / 2 < frames) {
      if (ended_) return false;
      float** data = nullptr;
      int section = 0;
      const long n = ov_read_float(&file_, &data, 1024, &section);
      if (n == OV_HOLE && ++holes < 4096) continue;
      if (n > 0) {
        emptyPasses = 0;
        holes = 0;
        // Each stream of a chained file has its own channel count: the
        // samples just read are laid out as the current stream's.
        const vorbis_info* info = ov_info(&file_, -1);
        if (!info || info->channels < 1) {
          ended_ = true;
          return false;
        }
        for (long k = 0; k < n; ++k) {
          float left, right;
          DownmixToStereo(data, info->channels, k, left, right);
          pcm_.push_back(left);
          pcm_.push_back(right);
        }
        continue;
      }
      // The end of the file (or a stream that cannot be read on).
      if (state_.loopCount == 0 || ++emptyPasses > 1 || ov_pcm_seek(&file_, 0) != 0) {
        ended_ = true;
        return false;
      }
      if (state_.loopCount != kEndless) --state_.loopCount;
      ++state_.loops;
    }
    return true;
  }

  std::mutex lock_;
  OggVorbis_File file_{};
  bool open_ = false;
  bool ended_ = false;
  uint64_t step_ = 0;
  uint64_t position_ = 0;  // 32.32 source frames into pcm_
  std::vector<float> pcm_;
  OggVoiceState state_;
};

OggVoice* CreateVorbisVoice() { return new VorbisVoice; }

}  // namespace

OggVoiceFactory LoadOggPlayer() { return AcquireAudio() ? CreateVorbisVoice : nullptr; }

void UnloadOggPlayer() { ReleaseAudio(); }

}  // namespace platform
