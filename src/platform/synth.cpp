#include "platform/synth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "platform/audio.h"
#include "platform/close_signal.h"
#include "platform/first_frame.h"
#include "platform/mixer.h"
#include "platform/synth_testing.h"

namespace platform {
namespace {

std::mutex g_holdLock;
std::condition_variable g_holdChanged;
bool g_holdFontLoad = false;

std::mutex g_readHookLock;
std::function<void(size_t, size_t)> g_readHook;

// The test hold (HoldSoundFontLoad); a device that closes meanwhile stops
// waiting.
void WaitWhileFontLoadHeld(const std::atomic<bool>& closing) {
  std::unique_lock lk(g_holdLock);
  g_holdChanged.wait(lk, [&] { return !g_holdFontLoad || closing.load(std::memory_order_acquire); });
}

// The sound font is read in pieces of this size; between two of them a
// load that is no longer wanted stops.
constexpr size_t kFontPiece = 64 * 1024;

// The file of a sound font as the synthesizer reads it: its own pieces,
// each after a look at whether the device still wants it.
struct FontFile {
  std::FILE* file = nullptr;
  const std::atomic<bool>* closing = nullptr;
};
// The closing flag of the device whose loader runs on this thread (the
// synthesizer opens the font from the thread that loads it).
thread_local const std::atomic<bool>* t_loaderClosing = nullptr;

bool LoadAbandoned(const FontFile& f) {
  return (f.closing && f.closing->load(std::memory_order_acquire)) || CloseSignalled();
}

// The name the synthesizer is given for the font: the path behind a mark
// that only OpenFont takes. The synthesizer's own reader, which it tries
// when ours gives up, cannot open such a name, so an abandoned load is not
// read again without a look at the close.
constexpr char kFontMark[] = "piecewise:";

void* OpenFont(const char* name) {
  const size_t mark = sizeof kFontMark - 1;
  if (std::strncmp(name, kFontMark, mark) != 0) return nullptr;
  std::FILE* file = std::fopen(name + mark, "rb");
  if (!file) return nullptr;
  return new FontFile{file, t_loaderClosing};
}

int ReadFont(void* buf, fluid_long_long_t count, void* handle) {
  auto* f = static_cast<FontFile*>(handle);
  auto* out = static_cast<char*>(buf);
  while (count > 0) {
    if (LoadAbandoned(*f)) return FLUID_FAILED;
    const size_t piece = static_cast<size_t>(std::min<fluid_long_long_t>(count, kFontPiece));
    {
      std::lock_guard lk(g_readHookLock);
      if (g_readHook) g_readHook(piece, static_cast<size_t>(count) - piece);
    }
    if (f->closing) WaitWhileFontLoadHeld(*f->closing);
    if (std::fread(out, 1, piece, f->file) != piece) return FLUID_FAILED;
    out += piece;
    count -= static_cast<fluid_long_long_t>(piece);
  }
  return FLUID_OK;
}

int SeekFont(void* handle, fluid_long_long_t offset, int origin) {
  return fseeko(static_cast<FontFile*>(handle)->file, static_cast<off_t>(offset), origin) == 0 ? FLUID_OK
                                                                                               : FLUID_FAILED;
}

fluid_long_long_t TellFont(void* handle) { return ftello(static_cast<FontFile*>(handle)->file); }

int CloseFont(void* handle) {
  auto* f = static_cast<FontFile*>(handle);
  std::fclose(f->file);
  delete f;
  return FLUID_OK;
}

class Synth : public MixerSource {
 public:
  bool Open(const std::string& font) {
    fluid_set_log_function(FLUID_PANIC, nullptr, nullptr);
    fluid_set_log_function(FLUID_ERR, nullptr, nullptr);
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    settings_ = new_fluid_settings();
    if (!settings_) return false;
    fluid_settings_setnum(settings_, "synth.sample-rate", kMixRate);
    fluid_settings_setnum(settings_, "synth.gain", 0.5);
    fluid_settings_setint(settings_, "synth.cpu-cores", 1);
    fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
    // The synthesizer and its General MIDI sound font are large: they are
    // made beside the start-up, once its first frame is shown, and nothing
    // waits for them but a question about the font. Songs attach at once;
    // until the font and the programs asked for meanwhile are in, the
    // synthesizer renders nothing and its sources stand still, so a song
    // asked for early starts from its beginning once the font is in.
    loader_ = std::thread([this, font] {
      WaitOutFirstFrameHold();
      WaitWhileFontLoadHeld(closing_);
      // A device closed before its turn came, or in a program asked to
      // end, makes nothing: the close does not wait for a load.
      if (Abandoned()) {
        std::lock_guard lk(waitingLock_);
        loaded_ = true;
        return;
      }
      synth_ = new_fluid_synth(settings_);
      if (synth_) {
        // The font is read through our own file: a close while it loads
        // stops the read at its next piece.
        if (fluid_sfloader_t* reader = new_fluid_defsfloader(settings_)) {
          fluid_sfloader_set_callbacks(reader, OpenFont, ReadFont, SeekFont, TellFont, CloseFont);
          fluid_synth_add_sfloader(synth_, reader);
        }
        t_loaderClosing = &closing_;
        fontId_ = fluid_synth_sfload(synth_, (kFontMark + font).c_str(), 1);
      }
      hasFont_ = fontId_ != FLUID_FAILED;
      if (!hasFont_ && !Abandoned()) NotifyAudio(AudioNotice::NoSoundFont, font);
      // The programs every channel starts with (and returns to on a reset),
      // then those asked for while the font loaded.
      Prepare(0, 0);
      Prepare(128, 0);
      for (;;) {
        std::vector<int> asked;
        {
          std::lock_guard lk(waitingLock_);
          if (waiting_.empty()) {
            loaded_ = true;
            break;
          }
          asked.swap(waiting_);
        }
        for (int p : asked) Prepare(p >> 8, p & 0xFF);
      }
      t_loaderClosing = nullptr;
      ready_.store(synth_ != nullptr, std::memory_order_release);
    });
    return true;
  }
  bool Abandoned() const { return closing_.load(std::memory_order_acquire) || CloseSignalled(); }
  // Prepares the program now when the font is in, or has the loader prepare
  // it once the font is in.
  void PrepareOrQueue(int bank, int program) {
    {
      std::lock_guard lk(waitingLock_);
      if (!loaded_) {
        waiting_.push_back(bank << 8 | program);
        return;
      }
    }
    Prepare(bank, program);
  }
  // Waits until the sound font has loaded and the first programs are
  // prepared; a start's hold on it ends, as it is needed now.
  void WaitLoaded() {
    EndFirstFrameHold();
    std::call_once(joined_, [this] {
      if (loader_.joinable()) loader_.join();
    });
  }
  void Close() {
    {
      std::lock_guard lk(g_holdLock);
      closing_.store(true, std::memory_order_release);
    }
    g_holdChanged.notify_all();
    WaitLoaded();
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
    synth_ = nullptr;
    settings_ = nullptr;
  }

  // Instruments are loaded with preparing_ held. While one loads, the
  // synthesizer's own lock is taken, so a real-time output sends no events
  // then (they sound a callback later) and only renders; rendering itself
  // does not take that lock.
  void Prepare(int bank, int program) {
    if (!hasFont_ || Abandoned() || bank < 0 || bank > 128 || program < 0 || program > 127) return;
    std::lock_guard pl(preparing_);
    if (!prepared_.insert(bank << 8 | program).second) return;
    if (fluid_synth_pin_preset(synth_, fontId_, bank, program) == FLUID_OK) return;
    if (bank == 128) {
      fluid_synth_pin_preset(synth_, fontId_, 128, 0);
    } else if (bank != 0) {
      fluid_synth_pin_preset(synth_, fontId_, 0, program);
    }
  }
  bool Prepared(int bank, int program) {
    std::lock_guard pl(preparing_);
    return prepared_.count(bank << 8 | program) != 0;
  }

  const char* Name() const override { return "midi"; }
  void Mix(float* out, int frames) override {
    // Mixing by hand (tests) renders every frame as if the font were in from
    // the start; a device and the null sink go on without it.
    if (!ready_.load(std::memory_order_acquire) && IsAudioManual()) WaitLoaded();
    if (!ready_.load(std::memory_order_acquire)) return;
    std::lock_guard sl(sourcesLock_);
    const bool realTime = IsAudioRealTime();
    current_ = this;
    base_ = MixedFrames();
    bool sending = true;
    int pos = 0;
    for (int guard = 0; guard < 1 << 20; ++guard) {
      at_ = pos;
      if (sending) {
        // Events go to the synthesizer only with preparing_ held.
        std::unique_lock pl(preparing_, std::defer_lock);
        if (realTime) {
          sending = pl.try_lock();
        } else {
          pl.lock();
        }
        if (sending) {
          for (MidiEventSource* s : sources_) s->SendDueEvents();
        }
      }
      if (pos >= frames) break;
      // While an instrument loads, the rest of the callback is rendered
      // and what falls due in it is sent with the next one.
      int n = frames - pos;
      if (sending) {
        for (MidiEventSource* s : sources_) n = std::min(n, s->FramesToNextEvent(n));
      }
      if (n <= 0) continue;
      Render(out + pos * 2, n);
      pos += n;
      for (MidiEventSource* s : sources_) s->Advance(n);
    }
    current_ = nullptr;
  }

  void Render(float* out, int frames) {
    left_.resize(frames);
    right_.resize(frames);
    fluid_synth_write_float(synth_, frames, left_.data(), 0, 1, right_.data(), 0, 1);
    for (int i = 0; i < frames; ++i) {
      out[i * 2] += left_[i];
      out[i * 2 + 1] += right_[i];
    }
  }

  void Short(uint32_t m) {
    Note(m, nullptr, 0);
    const int status = m & 0xFF, ch = status & 0x0F, d1 = (m >> 8) & 0x7F, d2 = (m >> 16) & 0x7F;
    switch (status & 0xF0) {
      case 0x80: fluid_synth_noteoff(synth_, ch, d1); break;
      case 0x90: fluid_synth_noteon(synth_, ch, d1, d2); break;
      case 0xA0: fluid_synth_key_pressure(synth_, ch, d1, d2); break;
      case 0xB0: fluid_synth_cc(synth_, ch, d1, d2); break;
      case 0xC0: fluid_synth_program_change(synth_, ch, d1); break;
      case 0xD0: fluid_synth_channel_pressure(synth_, ch, d1); break;
      case 0xE0: fluid_synth_pitch_bend(synth_, ch, d1 | (d2 << 7)); break;
      default: break;
    }
  }

  void Long(const uint8_t* data, size_t size) {
    Note(0, data, size);
    // The synthesizer takes the bytes between F0 and F7.
    if (size >= 2 && data[0] == 0xF0) {
      size_t n = size - 1;
      if (data[size - 1] == 0xF7) --n;
      fluid_synth_sysex(synth_, reinterpret_cast<const char*>(data + 1), static_cast<int>(n), nullptr, nullptr, nullptr,
                        0);
    }
  }

  void AllNotesOff() {
    for (int ch = 0; ch < 16; ++ch) {
      Short(static_cast<uint32_t>(0xB0 | ch) | (64u << 8));   // sustain off
      Short(static_cast<uint32_t>(0xB0 | ch) | (123u << 8));  // all notes off
    }
  }

  void Note(uint32_t m, const uint8_t* data, size_t size) {
    if (!logOn_.load(std::memory_order_relaxed)) return;
    testing::MidiLogEntry e;
    e.frame = base_ + at_;
    e.message = m;
    if (data) e.data.assign(data, data + size);
    std::lock_guard lk(logLock_);
    log_.push_back(std::move(e));
  }

  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  int fontId_ = FLUID_FAILED;
  bool hasFont_ = false;
  std::thread loader_;
  std::once_flag joined_;
  std::mutex waitingLock_;
  bool loaded_ = false;       // the font and the programs asked for are in
  std::vector<int> waiting_;  // bank << 8 | program, asked for before that
  std::atomic<bool> ready_{false};
  std::atomic<bool> closing_{false};
  std::mutex preparing_;
  std::set<int> prepared_;  // bank << 8 | program
  // The output's thread holds sourcesLock_ while it renders; the event
  // sources call back into current_ only from there.
  std::mutex sourcesLock_;
  std::vector<MidiEventSource*> sources_;
  static thread_local Synth* current_;
  std::vector<float> left_, right_;
  uint64_t base_ = 0;
  int at_ = 0;
  std::atomic<bool> logOn_{false};
  std::mutex logLock_;
  std::vector<testing::MidiLogEntry> log_;
};

thread_local Synth* Synth::current_ = nullptr;

std::mutex g_openLock;
std::string g_soundFont;  // empty: the default
int g_users = 0;
Synth* g_synth = nullptr;
std::atomic<Synth*> g_preparer{nullptr};  // g_synth, for PrepareMidiProgram
bool g_logOn = false;

template <class Fn>
void ChangeSources(Fn fn) {
  std::lock_guard lk(g_synth->sourcesLock_);
  fn(g_synth->sources_);
}

}  // namespace

std::string SoundFontPath() {
  std::lock_guard lk(g_openLock);
  return g_soundFont.empty() ? kGeneralMidiSoundFont : g_soundFont;
}

bool OpenSynth() {
  std::lock_guard lk(g_openLock);
  if (g_users > 0) {
    ++g_users;
    return true;
  }
  if (!AcquireAudio()) return false;
  auto* s = new Synth;
  if (!s->Open(g_soundFont.empty() ? kGeneralMidiSoundFont : g_soundFont)) {
    s->Close();
    delete s;
    ReleaseAudio();
    return false;
  }
  s->logOn_ = g_logOn;
  g_synth = s;
  g_preparer.store(s, std::memory_order_release);
  g_users = 1;
  AddMixerSource(s);
  return true;
}

void CloseSynth() {
  std::lock_guard lk(g_openLock);
  if (g_users == 0 || --g_users > 0) return;
  RemoveMixerSource(g_synth);
  g_preparer.store(nullptr, std::memory_order_release);
  g_synth->Close();
  delete g_synth;
  g_synth = nullptr;
  ReleaseAudio();
}

// The callers hold the device open (a stream's own user), so the device
// stays while they use it. g_openLock is not taken: the output's thread may
// hold the sources while it waits for the very thread that prepares.
void PrepareMidiProgram(int bank, int program) {
  if (Synth* s = g_preparer.load(std::memory_order_acquire)) s->PrepareOrQueue(bank, program);
}

void AttachMidiSource(MidiEventSource* source) {
  std::lock_guard lk(g_openLock);
  if (!g_synth) return;
  ChangeSources([&](std::vector<MidiEventSource*>& v) {
    if (std::find(v.begin(), v.end(), source) == v.end()) v.push_back(source);
  });
}

void DetachMidiSource(MidiEventSource* source) {
  std::lock_guard lk(g_openLock);
  if (!g_synth) return;
  ChangeSources([&](std::vector<MidiEventSource*>& v) { v.erase(std::remove(v.begin(), v.end(), source), v.end()); });
}

void SynthShortMessage(uint32_t message) {
  if (Synth::current_) Synth::current_->Short(message);
}
void SynthLongMessage(const uint8_t* data, size_t size) {
  if (Synth::current_) Synth::current_->Long(data, size);
}
void SynthAllNotesOff() {
  if (Synth::current_) Synth::current_->AllNotesOff();
}

namespace testing {

void SetSoundFontPath(const std::string& path) {
  std::lock_guard lk(g_openLock);
  g_soundFont = path;
}

bool IsSynthOpen() {
  std::lock_guard lk(g_openLock);
  return g_synth != nullptr;
}

bool IsSynthReady() {
  std::lock_guard lk(g_openLock);
  return g_synth && g_synth->ready_.load(std::memory_order_acquire);
}

bool SynthHasSoundFont() {
  std::lock_guard lk(g_openLock);
  if (!g_synth) return false;
  g_synth->WaitLoaded();
  return g_synth->hasFont_;
}

bool IsMidiProgramPrepared(int bank, int program) {
  Synth* s = g_preparer.load(std::memory_order_acquire);
  if (!s) return false;
  s->WaitLoaded();
  return s->Prepared(bank, program);
}

void HoldSoundFontLoad(bool hold) {
  {
    std::lock_guard lk(g_holdLock);
    g_holdFontLoad = hold;
  }
  g_holdChanged.notify_all();
}

void SetSoundFontReadHook(std::function<void(size_t bytes, size_t rest)> hook) {
  std::lock_guard lk(g_readHookLock);
  g_readHook = std::move(hook);
}

void SetMidiLog(bool on) {
  std::lock_guard lk(g_openLock);
  g_logOn = on;
  if (g_synth) g_synth->logOn_.store(on);
}

std::vector<MidiLogEntry> TakeMidiLog() {
  std::lock_guard lk(g_openLock);
  std::vector<MidiLogEntry> out;
  if (g_synth) {
    std::lock_guard lk2(g_synth->logLock_);
    out.swap(g_synth->log_);
  }
  return out;
}

}  // namespace testing

}  // namespace platform
