#include "platform/audio_ogg.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/files.h"
#include "platform/first_frame.h"
#include "platform/mixer.h"
#include "platform/resampler.h"

namespace platform {
namespace {

size_t ReadFn(void* ptr, size_t size, size_t n, void* file) {
  return std::fread(ptr, size, n, static_cast<std::FILE*>(file));
}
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
    case 2:
      left = at(0);
      right = at(1);
      return;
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
    default:
      left = at(0);
      right = at(1);
      return;
  }
}

// Output frames kept decoded ahead of the mixer, and decoded before Load
// returns so that a song starts at once. While a start waits for its first
// frame the decoder keeps only the first amount ahead.
constexpr size_t kAhead = 32768;
constexpr size_t kPrefill = 8192;

// A voice decodes on a thread of its own into a queue of stereo frames at
// the mixing rate; the mixer only copies from that queue, so the audio
// callback never waits on the disk or the decoder. Where the output is not
// real time (the null sink, manual mixing), the mixer waits for frames the
// decoder still owes, so what is mixed does not depend on thread timing.
// The decoder reaches the end of a short song before it is started; what
// follows the end (the song again or nothing) is decided only once Play has
// been called, so the loop count set between Load and Play always holds.
//
// Locks: fileLock_ guards the Vorbis file and the resampler (the decoder
// holds it while it decodes a piece; Load and Close take it); lock_ guards
// everything else and is held only briefly. fileLock_ comes first.
class VorbisVoice final : public OggVoice, public MixerSource {
 public:
  VorbisVoice() : decoder_([this] { DecodeLoop(); }) {
    AddMixerSource(this);
    holdWatch_ = WatchFirstFrameHold([this] {
      { std::lock_guard lk(lock_); }
      cv_.notify_all();
    });
  }

  bool Load(const char* path) override {
    std::lock_guard fl(fileLock_);
    CloseLocked();
    std::FILE* f = OpenFile(path ? path : "", "rb");
    if (!f) return false;
    const ov_callbacks callbacks = {ReadFn, SeekFn, CloseFn, TellFn};
    if (ov_open_callbacks(f, &file_, nullptr, 0, callbacks) != 0) {
      std::fclose(f);
      return false;
    }
    const vorbis_info* info = ov_info(&file_, -1);
    if (!info || info->channels < 1 || !PlayableRate(info->rate)) {
      ov_clear(&file_);
      return false;
    }
    // The reader may open a short chained file past its first stream; the
    // song starts at its beginning.
    if (ov_streams(&file_) > 1 && ov_pcm_seek(&file_, 0) != 0) {
      ov_clear(&file_);
      return false;
    }
    // The resampler is used when any stream of the song is at another rate.
    resample_ = false;
    for (long link = 0; link < ov_streams(&file_); ++link) {
      const vorbis_info* li = ov_info(&file_, static_cast<int>(link));
      if (li && li->rate != kMixRate) resample_ = true;
    }
    resampler_.Reset();
    holes_ = 0;
    emptyPasses_ = 0;
    {
      std::lock_guard lk(lock_);
      fileOpen_ = true;
      decodeEnded_ = false;
      open_ = true;
      started_ = false;
      heldAtEnd_ = false;
      state_.loaded = true;
      state_.playing = false;
      state_.framesPlayed = 0;
      state_.loops = 0;
    }
    while (Buffered() < kPrefill && !Ended() && !HeldAtEnd()) DecodePiece();
    cv_.notify_all();
    return true;
  }
  void Play() override {
    {
      std::lock_guard lk(lock_);
      if (!open_) return;
      state_.playing = true;
      started_ = true;
    }
    cv_.notify_all();
  }
  void Stop() override {
    std::lock_guard lk(lock_);
    state_.playing = false;
  }
  void Close() override {
    std::lock_guard fl(fileLock_);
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
    UnwatchFirstFrameHold(holdWatch_);
    {
      std::lock_guard lk(lock_);
      quit_ = true;
    }
    cv_.notify_all();
    decoder_.join();
    Close();
    delete this;
  }
  OggVoiceState State() override {
    std::lock_guard lk(lock_);
    OggVoiceState state = state_;
    state.framesDecoded = written_;
    return state;
  }

  const char* Name() const override { return "ogg"; }
  void Mix(float* out, int frames) override {
    const bool realTime = IsAudioRealTime();
    std::unique_lock lk(lock_);
    if (!open_ || !state_.playing) return;
    int done = 0;
    while (done < frames) {
      const size_t have = (fifo_.size() - fifoRead_) / 2;
      if (have == 0) {
        if (decodeEnded_) {  // the song is over
          state_.playing = false;
          break;
        }
        if (realTime) break;  // the decoder is behind: silence rather than a wait
        cv_.notify_all();
        const bool ready = cv_.wait_for(lk, std::chrono::seconds(2), [&] {
          return fifo_.size() > fifoRead_ || decodeEnded_ || !open_ || !state_.playing || quit_;
        });
        if (!ready || !open_ || !state_.playing || quit_) break;
        continue;
      }
      const int n = static_cast<int>(std::min<size_t>(have, static_cast<size_t>(frames - done)));
      const float* from = fifo_.data() + fifoRead_;
      float* to = out + done * 2;
      for (int i = 0; i < n * 2; ++i) to[i] += from[i] * state_.volume;
      fifoRead_ += static_cast<size_t>(n) * 2;
      done += n;
      played_ += static_cast<uint64_t>(n);
      state_.framesPlayed += static_cast<uint64_t>(n);
      while (!loopMarks_.empty() && played_ >= loopMarks_.front()) {
        loopMarks_.pop_front();
        ++state_.loops;
      }
    }
    // What lies behind is dropped once it is a good part of the queue.
    if (fifoRead_ >= kAhead) {
      fifo_.erase(fifo_.begin(), fifo_.begin() + static_cast<std::ptrdiff_t>(fifoRead_));
      fifoRead_ = 0;
    }
    if ((fifo_.size() - fifoRead_) / 2 < kAhead / 2 && !decodeEnded_) cv_.notify_all();
  }

 private:
  static bool PlayableRate(long rate) { return rate >= kLowestStreamRate && rate <= 384000; }

  // With fileLock_ held.
  void CloseLocked() {
    if (fileOpen_) ov_clear(&file_);
    std::lock_guard lk(lock_);
    fileOpen_ = false;
    decodeEnded_ = false;
    open_ = false;
    started_ = false;
    heldAtEnd_ = false;
    state_.loaded = false;
    state_.playing = false;
    fifo_.clear();
    fifoRead_ = 0;
    written_ = 0;
    played_ = 0;
    loopMarks_.clear();
  }

  size_t Buffered() {
    std::lock_guard lk(lock_);
    return (fifo_.size() - fifoRead_) / 2;
  }
  bool Ended() {
    std::lock_guard lk(lock_);
    return decodeEnded_ || !fileOpen_;
  }
  bool HeldAtEnd() {
    std::lock_guard lk(lock_);
    return heldAtEnd_ && !started_;
  }

  void Push(const float* frames, size_t n) {
    if (n == 0) return;
    std::lock_guard lk(lock_);
    fifo_.insert(fifo_.end(), frames, frames + n * 2);
    written_ += n;
    cv_.notify_all();
  }
  void Emit(const float* stereo, size_t n, bool end) {
    if (!resample_) {
      Push(stereo, n);
      return;
    }
    resampled_.clear();
    resampler_.Process(stereo, n, static_cast<int>(rate_), end, resampled_);
    Push(resampled_.data(), resampled_.size() / 2);
  }

  // Decodes the next piece of the song into the queue; at the end of the
  // file it starts the song again while repeats are left. With fileLock_.
  void DecodePiece() {
    float** data = nullptr;
    int section = 0;
    const long n = ov_read_float(&file_, &data, 1024, &section);
    if (n == OV_HOLE && ++holes_ < 4096) return;
    // Each stream of a chained file has its own channel count and rate: the
    // samples just read are laid out as the current stream's.
    const vorbis_info* info = ov_info(&file_, -1);
    if (n > 0 && info && info->channels >= 1 && PlayableRate(info->rate)) {
      emptyPasses_ = 0;
      holes_ = 0;
      stereo_.resize(static_cast<size_t>(n) * 2);
      for (long k = 0; k < n; ++k) DownmixToStereo(data, info->channels, k, stereo_[k * 2], stereo_[k * 2 + 1]);
      rate_ = info->rate;
      Emit(stereo_.data(), static_cast<size_t>(n), false);
      return;
    }
    // The end of the file (or a stream that cannot be read on). Before the
    // song is started its loop count may still change: the decoder waits
    // here and reads the end again once Play is called.
    int32_t loopCount;
    {
      std::lock_guard lk(lock_);
      if (!started_) {
        heldAtEnd_ = true;
        return;
      }
      heldAtEnd_ = false;
      loopCount = state_.loopCount;
    }
    if (loopCount == 0 || ++emptyPasses_ > 1 || ov_pcm_seek(&file_, 0) != 0) {
      Emit(stereo_.data(), 0, true);  // what the filter still holds
      std::lock_guard lk(lock_);
      decodeEnded_ = true;
      cv_.notify_all();
      return;
    }
    std::lock_guard lk(lock_);
    if (state_.loopCount != kEndless) --state_.loopCount;
    loopMarks_.push_back(written_);
  }

  void DecodeLoop() {
    for (;;) {
      {
        std::unique_lock lk(lock_);
        cv_.wait(lk, [&] {
          const size_t lead = IsFirstFrameHoldOn() ? kPrefill : kAhead;
          return quit_ ||
                 (fileOpen_ && !decodeEnded_ && !(heldAtEnd_ && !started_) && (fifo_.size() - fifoRead_) / 2 < lead);
        });
        if (quit_) return;
      }
      std::lock_guard fl(fileLock_);
      if (!Ended()) DecodePiece();
    }
  }

  std::mutex fileLock_;
  OggVorbis_File file_{};
  Resampler resampler_;
  bool resample_ = false;
  long rate_ = kMixRate;  // of the stream being read
  int holes_ = 0;
  int emptyPasses_ = 0;
  std::vector<float> stereo_, resampled_;

  std::mutex lock_;
  std::condition_variable cv_;
  int holdWatch_ = 0;
  bool quit_ = false;
  bool fileOpen_ = false;     // written with both locks held
  bool decodeEnded_ = false;  // written with both locks held (or by the decoder with lock_)
  bool open_ = false;
  bool started_ = false;            // Play was called since the song was loaded
  bool heldAtEnd_ = false;          // the decoder met the end before the song was started
  std::vector<float> fifo_;         // stereo frames at the mixing rate
  size_t fifoRead_ = 0;             // floats
  uint64_t written_ = 0;            // frames queued since the song was loaded
  uint64_t played_ = 0;             // frames mixed since the song was loaded
  std::deque<uint64_t> loopMarks_;  // where in written_ the song started again
  OggVoiceState state_;

  std::thread decoder_;  // last: it starts once everything above is made
};

OggVoice* CreateVorbisVoice() { return new VorbisVoice; }

uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

// The checksum of an Ogg page of size bytes: CRC-32 with the polynomial
// 0x04C11DB7, MSB first, from 0, over the page with its checksum field as 0.
uint32_t PageChecksum(const uint8_t* page, size_t size) {
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t byte = i >= 22 && i < 26 ? 0 : page[i];
    crc ^= static_cast<uint32_t>(byte) << 24;
    for (int b = 0; b < 8; ++b) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

}  // namespace

OggContent ExamineOggFile(const char* path) {
  if (IsFolder(path ? path : "")) return OggContent::Folder;
  std::FILE* f = OpenFile(path ? path : "", "rb");
  if (!f) {
    if (errno == EACCES || errno == EPERM) return OggContent::Denied;
    return errno == ENOENT || errno == ENOTDIR ? OggContent::Missing : OggContent::Unreadable;
  }
  // The first page whole: its header, its segment table and its body.
  std::vector<uint8_t> page(27 + 255 + 255 * 255);
  const size_t got = std::fread(page.data(), 1, page.size(), f);
  std::fclose(f);
  if (got < 4 || std::memcmp(page.data(), "OggS", 4) != 0) return OggContent::NotOgg;
  // A first page that is cut, of another version, not the start of its
  // stream or whose checksum does not hold is damaged.
  if (got < 27 || page[4] != 0 || (page[5] & 0x02) == 0 || got < 27 + static_cast<size_t>(page[26]))
    return OggContent::Damaged;
  const size_t at = 27 + page[26];
  size_t body = 0;
  for (size_t k = 0; k < page[26]; ++k) body += page[27 + k];
  if (got < at + body || PageChecksum(page.data(), at + body) != Le32(page.data() + 22)) return OggContent::Damaged;
  // The first packet of the first page names the codec.
  if (body < 8) return OggContent::OtherCodec;
  const uint8_t* p = page.data() + at;
  if (std::memcmp(p, "\x01vorbis", 7) == 0) return OggContent::Vorbis;
  if (std::memcmp(p, "OpusHead", 8) == 0) return OggContent::Opus;
  if (std::memcmp(p,
                  "\x7F"
                  "FLAC",
                  5) == 0 ||
      std::memcmp(p, "fLaC", 4) == 0)
    return OggContent::Flac;
  if (std::memcmp(p, "Speex   ", 8) == 0) return OggContent::Speex;
  return OggContent::OtherCodec;
}

bool OggEndsEarly(const char* path) {
  std::FILE* f = OpenFile(path ? path : "", "rb");
  if (!f) return false;
  // The last page begins within the largest page's length of the end.
  constexpr long kLargestPage = 27 + 255 + 255 * 255;
  std::vector<uint8_t> tail;
  if (fseeko(f, 0, SEEK_END) == 0) {
    const off_t size = ftello(f);
    const off_t from = std::max<off_t>(0, size - kLargestPage);
    tail.resize(static_cast<size_t>(size - from));
    if (fseeko(f, from, SEEK_SET) != 0 || std::fread(tail.data(), 1, tail.size(), f) != tail.size()) tail.clear();
  }
  std::fclose(f);
  if (tail.empty()) return false;
  // The page that ends exactly at the end of the file, latest start first.
  for (size_t at = tail.size() >= 27 ? tail.size() - 27 + 1 : 0; at-- > 0;) {
    const uint8_t* p = tail.data() + at;
    if (std::memcmp(p, "OggS", 4) != 0 || p[4] != 0) continue;
    const size_t segments = p[26];
    if (at + 27 + segments > tail.size()) continue;
    size_t body = 0;
    for (size_t k = 0; k < segments; ++k) body += p[27 + k];
    if (at + 27 + segments + body != tail.size()) continue;
    return (p[5] & 0x04) == 0;  // a whole page that does not end its stream
  }
  return true;  // the last page is not whole
}

OggVoiceFactory LoadOggPlayer() { return AcquireAudio() ? CreateVorbisVoice : nullptr; }

void UnloadOggPlayer() { ReleaseAudio(); }

}  // namespace platform
