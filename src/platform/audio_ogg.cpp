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
    channels_ = info->channels;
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
        for (long k = 0; k < n; ++k) {
          pcm_.push_back(data[0][k]);
          pcm_.push_back(data[channels_ > 1 ? 1 : 0][k]);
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
  int channels_ = 0;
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
