#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_testing.h"
#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/first_frame.h"
#include "platform/messages.h"
#include "platform/mixer.h"
#include "platform/synth.h"
#include "platform/synth_stream.h"
#include "platform/synth_testing.h"

namespace {

bool WaitFor(const std::function<bool()>& done, int ms = 2000) {
  for (int i = 0; i < ms / 5; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

void PutEvent(std::vector<char>& block, uint32_t delta, uint32_t word) {
  const uint32_t rec[3] = {delta, 0, word};
  const size_t at = block.size();
  block.resize(at + 12);
  std::memcpy(block.data() + at, rec, 12);
}

std::mutex g_noticeLock;
std::vector<platform::AudioNotice> g_notices;

void RecordNotice(platform::AudioNotice notice, const std::string&) {
  std::lock_guard lk(g_noticeLock);
  g_notices.push_back(notice);
}

std::vector<platform::AudioNotice> Notices() {
  std::lock_guard lk(g_noticeLock);
  return g_notices;
}

// The notices are recorded from here on, none of an earlier test's.
void RecordNotices() {
  platform::testing::ForgetAudioNotices();
  {
    std::lock_guard lk(g_noticeLock);
    g_notices.clear();
  }
  platform::SetAudioNoticeHandler(RecordNotice);
}

}  // namespace

// With a real backend the output keeps its device under watch. SDL's dummy
// driver is the device here; the platform's stand-in pulls it out and puts
// it back.
TEST(AudioOutput, WithoutItsDevicePlayGoesOnSilentAndADeviceThatComesBackIsOpened) {
  using platform::AudioNotice;
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  const std::string oldDriver = driver ? driver : "";
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  platform::SetHeadless(false);
  RecordNotices();
  auto mixing = [] {
    const uint64_t before = platform::MixedFrames();
    return WaitFor([&] { return platform::MixedFrames() > before + 2048; });
  };

  // No device at the start: the null sink plays, and that is told once.
  platform::testing::SetAudioDeviceGone(true);
  ASSERT_TRUE(platform::AcquireAudio());
  EXPECT_FALSE(platform::IsAudioRealTime());
  EXPECT_TRUE(mixing());
  platform::ReleaseAudio();
  platform::testing::SetAudioDeviceGone(false);

  // With the device there it plays.
  ASSERT_TRUE(platform::AcquireAudio());
  EXPECT_TRUE(platform::IsAudioRealTime());
  EXPECT_TRUE(mixing());
  EXPECT_EQ(Notices(), std::vector<AudioNotice>{AudioNotice::NoDevice});

  // It goes away: the null sink carries on, and the loss is told once.
  platform::testing::SetAudioDeviceGone(true);
  EXPECT_TRUE(WaitFor([] { return !platform::IsAudioRealTime(); }));
  EXPECT_TRUE(platform::testing::IsAudioOpen());
  EXPECT_TRUE(mixing());
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // past the first try to open it again

  // It comes back and plays again.
  platform::testing::SetAudioDeviceGone(false);
  EXPECT_TRUE(WaitFor([] { return platform::IsAudioRealTime(); }, 10000));
  EXPECT_TRUE(mixing());
  EXPECT_EQ(Notices(),
            (std::vector<AudioNotice>{AudioNotice::NoDevice, AudioNotice::DeviceLost, AudioNotice::DeviceBack}));

  // Gone again, and the output opens anew without one: that was told.
  platform::ReleaseAudio();
  platform::testing::SetAudioDeviceGone(true);
  ASSERT_TRUE(platform::AcquireAudio());
  EXPECT_FALSE(platform::IsAudioRealTime());
  platform::testing::SetAudioDeviceGone(false);
  EXPECT_EQ(Notices().size(), 3u);
  platform::ReleaseAudio();
  EXPECT_FALSE(platform::testing::IsAudioOpen());

  platform::SetAudioNoticeHandler(nullptr);
  platform::SetHeadless(true);
  if (oldDriver.empty()) {
    unsetenv("SDL_AUDIODRIVER");
  } else {
    setenv("SDL_AUDIODRIVER", oldDriver.c_str(), 1);
  }
}

// A sound system that starts but opens no device (SDL's file driver
// writing into a missing folder): the null sink plays, and SDL's audio part
// is stopped at once, not kept watching the sound cards until the close.
TEST(AudioOutput, WithoutADeviceAtTheStartSdlsAudioPartIsStopped) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/nonexistent/folder/sound.raw", 1);
  platform::SetHeadless(false);
  RecordNotices();
  ASSERT_TRUE(platform::AcquireAudio());
  EXPECT_FALSE(platform::IsAudioRealTime());
  EXPECT_EQ(Notices(), std::vector<platform::AudioNotice>{platform::AudioNotice::NoDevice});
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
  platform::ReleaseAudio();
  platform::SetAudioNoticeHandler(nullptr);
  platform::SetHeadless(true);
  unsetenv("SDL_DISKAUDIOFILE");
  unsetenv("SDL_AUDIODRIVER");
}

TEST(AudioOutput, TheNullSinkMixesAsFarAsTheClockHasMoved) {
  platform::SetFixedClock(1000);
  ASSERT_TRUE(platform::AcquireAudio());  // headless: the null sink
  EXPECT_FALSE(platform::IsAudioRealTime());
  const uint64_t start = platform::MixedFrames();
  platform::AdvanceClock(100);
  EXPECT_TRUE(WaitFor([&] { return platform::MixedFrames() - start == 4410; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(platform::MixedFrames() - start, 4410u);  // the clock stands, so does the sink
  platform::ReleaseAudio();
  platform::UseRealClock();
  EXPECT_FALSE(platform::testing::IsAudioOpen());
}

// The sound font waits for the start's first frame; a device closed before
// that (a start given up, a program closed at once) loads nothing, so its
// close does not wait for a load. The font here is missing: a load that is
// tried says so.
TEST(SoundFontLoad, ADeviceClosedBeforeTheStartsFirstFrameLoadsNothing) {
  platform::testing::SetManualAudio(true);
  platform::testing::SetSoundFontPath("/nonexistent/none.sf2");
  RecordNotices();
  struct Case {
    const char* what;
    bool frameShownFirst;
    long loadsTried;
  } cases[] = {{"closed while the start is held", false, 0}, {"the first frame shown, then closed", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordNotices();
    platform::HoldWorkUntilFirstFrame();
    ASSERT_TRUE(platform::OpenSynth());
    if (c.frameShownFirst) {
      platform::EndFirstFrameHold();
      EXPECT_FALSE(platform::testing::SynthHasSoundFont());
    }
    platform::CloseSynth();
    const std::vector<platform::AudioNotice> notices = Notices();
    EXPECT_EQ(std::count(notices.begin(), notices.end(), platform::AudioNotice::NoSoundFont), c.loadsTried);
    EXPECT_FALSE(platform::IsFirstFrameHoldOn());
  }
  platform::SetAudioNoticeHandler(nullptr);
  platform::testing::SetSoundFontPath("");
  platform::testing::SetManualAudio(false);
}

// A close while the sound font loads ends the load, whether the load waits
// for its turn or is in the middle of a read of many pieces (where the disk
// stalls until the close): the read stops at its next piece, so nothing is
// read after the close but the piece under way. What was read is counted,
// not the time the close took.
TEST(SoundFontLoad, ACloseWhileTheFontLoadsStopsItsReadAtTheNextPiece) {
  platform::testing::SetManualAudio(true);
  platform::testing::SetSoundFontPath(platform::kGeneralMidiSoundFont);
  platform::SetAudioNoticeHandler(RecordNotice);
  platform::testing::ForgetAudioNotices();
  struct Case {
    const char* what;
    bool held;
  } cases[] = {{"held before its read", true}, {"in a read of many pieces", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      std::lock_guard lk(g_noticeLock);
      g_notices.clear();
    }
    std::atomic<long> read{0}, readAtStall{-1};
    platform::testing::SetSoundFontReadHook([&](size_t bytes, size_t rest) {
      read += static_cast<long>(bytes);
      if (rest > 0 && readAtStall < 0) {
        readAtStall = read.load();
        platform::testing::HoldSoundFontLoad(true);
      }
    });
    platform::testing::HoldSoundFontLoad(c.held);
    ASSERT_TRUE(platform::OpenSynth());
    if (!c.held) {
      ASSERT_TRUE(WaitFor([&] { return readAtStall.load() >= 0; }, 60000)) << "the font has no read of many pieces";
    }
    // Should the close hang on the load, it is let go after a while so the
    // test ends (and fails).
    std::atomic<bool> closed{false};
    std::thread release([&] {
      WaitFor([&] { return closed.load(); }, 30000);
      platform::testing::HoldSoundFontLoad(false);
    });
    platform::CloseSynth();
    closed = true;
    release.join();
    EXPECT_EQ(read.load(), c.held ? 0 : readAtStall.load()) << "the load read on after the close";
    // A load given up is no missing font.
    EXPECT_TRUE(Notices().empty());
    platform::testing::SetSoundFontReadHook(nullptr);
  }
  platform::testing::HoldSoundFontLoad(false);
  platform::SetAudioNoticeHandler(nullptr);
  platform::testing::SetSoundFontPath("");
  platform::testing::SetManualAudio(false);
}

TEST(AudioOutput, SharedByItsUsersAndFailingOnlyWhenItCannotStart) {
  platform::testing::SetManualAudio(true);
  ASSERT_TRUE(platform::AcquireAudio());
  ASSERT_TRUE(platform::AcquireAudio());
  platform::ReleaseAudio();
  EXPECT_TRUE(platform::testing::IsAudioOpen());
  platform::ReleaseAudio();
  EXPECT_FALSE(platform::testing::IsAudioOpen());
  float out[4];
  EXPECT_FALSE(platform::testing::RenderAudio(out, 2));
  platform::testing::SetAudioFailure(true);
  EXPECT_FALSE(platform::AcquireAudio());
  EXPECT_FALSE(platform::OpenSynth());
  platform::testing::SetAudioFailure(false);
  platform::testing::SetManualAudio(false);
}

TEST(MidiStreamDevice, TimesEventsByTimeCodeDivisionAndCallsBackAtMarkedEvents) {
  platform::testing::SetManualAudio(true);
  platform::EnsureMessageQueue();
  platform::MidiStreamHandle h = nullptr;
  ASSERT_EQ(platform::OpenMidiStream(&h, platform::MIDI_MAPPER, platform::CurrentThreadId()),
            platform::MMSYSERR_NOERROR);
  platform::testing::SetMidiLog(true);
  platform::testing::TakeMidiLog();
  // 25 frames of 40 ticks: 1000 ticks a second.
  EXPECT_EQ(platform::SetMidiStreamDivision(h, 0xE728), platform::MMSYSERR_NOERROR);
  std::vector<char> data;
  PutEvent(data, 0, 0x00403C90);
  PutEvent(data, 500, platform::MEVT_F_CALLBACK | 0x00003C80);
  platform::MidiBlock block;
  block.lpData = data.data();
  block.dwBufferLength = block.dwBytesRecorded = static_cast<uint32_t>(data.size());
  EXPECT_EQ(platform::QueueMidiBlock(h, &block), platform::MIDIERR_UNPREPARED);
  ASSERT_EQ(platform::PrepareMidiBlock(h, &block), platform::MMSYSERR_NOERROR);
  ASSERT_EQ(platform::QueueMidiBlock(h, &block), platform::MMSYSERR_NOERROR);
  EXPECT_EQ(platform::UnprepareMidiBlock(h, &block), platform::MIDIERR_STILLPLAYING);

  std::vector<float> out(22050 * 2);
  ASSERT_TRUE(platform::testing::RenderAudio(out.data(), 100));
  EXPECT_TRUE(platform::testing::TakeMidiLog().empty());  // opened paused
  const uint64_t origin = platform::MixedFrames();
  ASSERT_EQ(platform::RestartMidiStream(h), platform::MMSYSERR_NOERROR);
  ASSERT_TRUE(platform::testing::RenderAudio(out.data(), 22050));  // up to the marked event
  const auto log = platform::testing::TakeMidiLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].frame - origin, 0u);
  EXPECT_EQ(log[1].frame - origin, 22050u);

  platform::Message m;
  ASSERT_TRUE(platform::PeekMessage(m, true));
  EXPECT_EQ(m.message, platform::MM_MOM_POSITIONCB);
  EXPECT_EQ(m.lParam, reinterpret_cast<intptr_t>(&block));
  EXPECT_EQ(block.dwOffset, 12u);
  platform::AcknowledgeMidiCallback(h);
  ASSERT_TRUE(platform::PeekMessage(m, true));
  EXPECT_EQ(m.message, platform::MM_MOM_DONE);
  EXPECT_EQ(block.dwFlags.load() & (platform::MHDR_DONE | platform::MHDR_INQUEUE), platform::MHDR_DONE);

  EXPECT_EQ(platform::UnprepareMidiBlock(h, &block), platform::MMSYSERR_NOERROR);
  EXPECT_EQ(platform::CloseMidiStream(h), platform::MMSYSERR_NOERROR);
  EXPECT_EQ(platform::CloseMidiStream(nullptr), platform::MMSYSERR_INVALHANDLE);
  EXPECT_EQ(platform::RestartMidiStream(nullptr), platform::MMSYSERR_INVALHANDLE);
  EXPECT_FALSE(platform::testing::IsSynthOpen());
  platform::testing::SetMidiLog(false);
  platform::testing::SetManualAudio(false);
}

// An owner that loops its song stops the stream in the callback at the end
// and queues and starts it again. An offline render waits for that answer
// even once the stream is stopped, so the song starts again at the frame it
// ended, however late the callback thread gets there.
TEST(MidiStreamDevice, AnOfflineRenderWaitsForACallbackThatStopsAndRestartsTheStream) {
  platform::testing::SetManualAudio(true);
  std::vector<char> first, again;
  PutEvent(first, 0, 0x00403C90);
  PutEvent(first, 1000, platform::MEVT_F_CALLBACK | 0x00003C80);
  PutEvent(again, 0, 0x00403C90);
  platform::MidiBlock blocks[2];
  blocks[0].lpData = first.data();
  blocks[0].dwBufferLength = blocks[0].dwBytesRecorded = static_cast<uint32_t>(first.size());
  blocks[1].lpData = again.data();
  blocks[1].dwBufferLength = blocks[1].dwBytesRecorded = static_cast<uint32_t>(again.size());
  platform::MidiStreamHandle h = nullptr;
  std::atomic<platform::ThreadId> owner{0};
  std::atomic<bool> stopped{false};
  std::thread callbacks([&] {
    platform::EnsureMessageQueue();
    owner = platform::CurrentThreadId();
    platform::Message m;
    while (platform::GetMessage(m)) {
      if (m.message != platform::MM_MOM_POSITIONCB) continue;
      platform::StopMidiStream(h);
      stopped = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));  // a slow callback thread
      platform::QueueMidiBlock(h, &blocks[1]);
      platform::RestartMidiStream(h);
      platform::AcknowledgeMidiCallback(h);
    }
  });
  ASSERT_TRUE(WaitFor([&] { return owner.load() != 0; }));
  ASSERT_EQ(platform::OpenMidiStream(&h, platform::MIDI_MAPPER, owner), platform::MMSYSERR_NOERROR);
  platform::testing::SetMidiLog(true);
  platform::testing::TakeMidiLog();
  EXPECT_EQ(platform::SetMidiStreamDivision(h, 0xE728), platform::MMSYSERR_NOERROR);  // 1000 ticks a second
  for (platform::MidiBlock& b : blocks) ASSERT_EQ(platform::PrepareMidiBlock(h, &b), platform::MMSYSERR_NOERROR);
  ASSERT_EQ(platform::QueueMidiBlock(h, &blocks[0]), platform::MMSYSERR_NOERROR);
  const uint64_t origin = platform::MixedFrames();
  ASSERT_EQ(platform::RestartMidiStream(h), platform::MMSYSERR_NOERROR);
  std::vector<float> out(4410 * 2);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(platform::testing::RenderAudio(out.data(), 4410));  // up to the marked event
  // The render goes on only once the callback thread has stopped the stream.
  ASSERT_TRUE(WaitFor([&] { return stopped.load(); }));
  ASSERT_TRUE(platform::testing::RenderAudio(out.data(), 4410));
  std::vector<uint64_t> ons;
  for (const auto& e : platform::testing::TakeMidiLog()) {
    if ((e.message & 0xF0) == 0x90) ons.push_back(e.frame - origin);
  }
  EXPECT_EQ(ons, (std::vector<uint64_t>{0, 44100}));

  while (!platform::PostThreadMessageTo(owner, platform::WM_QUIT))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  callbacks.join();
  EXPECT_EQ(platform::ResetMidiOutput(h), platform::MMSYSERR_NOERROR);
  for (platform::MidiBlock& b : blocks) EXPECT_EQ(platform::UnprepareMidiBlock(h, &b), platform::MMSYSERR_NOERROR);
  EXPECT_EQ(platform::CloseMidiStream(h), platform::MMSYSERR_NOERROR);
  platform::testing::SetMidiLog(false);
  platform::testing::SetManualAudio(false);
}

// The instruments a block selects are loaded when the block is queued, on
// the queuing thread, before the output plays a note of it: the drum
// channel's from the drum kits, the others' from their selected bank.
TEST(MidiStreamDevice, ProgramsAreLoadedWhenTheirBlockIsQueued) {
  platform::testing::SetManualAudio(true);
  platform::EnsureMessageQueue();
  platform::MidiStreamHandle h = nullptr;
  ASSERT_EQ(platform::OpenMidiStream(&h, platform::MIDI_MAPPER, platform::CurrentThreadId()),
            platform::MMSYSERR_NOERROR);
  if (!platform::testing::SynthHasSoundFont()) {
    platform::CloseMidiStream(h);
    platform::testing::SetManualAudio(false);
    GTEST_SKIP() << "no General MIDI sound font";
  }
  EXPECT_TRUE(platform::testing::IsMidiProgramPrepared(0, 0));  // where every channel starts
  EXPECT_TRUE(platform::testing::IsMidiProgramPrepared(128, 0));
  std::vector<char> data;
  PutEvent(data, 0, 0x000030C0);   // channel 0: program 48
  PutEvent(data, 0, 0x000800B1);   // channel 1: bank 8
  PutEvent(data, 10, 0x000004C1);  // then program 4
  PutEvent(data, 0, 0x000019C9);   // drums: kit 25
  PutEvent(data, 10, 0x00643C90);
  struct Case {
    int bank, program;
    bool prepared;
  } cases[] = {{0, 48, true}, {8, 4, true}, {128, 25, true}, {0, 4, false}, {0, 25, false}, {128, 48, false}};
  for (const Case& c : cases)
    EXPECT_FALSE(platform::testing::IsMidiProgramPrepared(c.bank, c.program)) << c.bank << ":" << c.program;
  platform::MidiBlock block;
  block.lpData = data.data();
  block.dwBufferLength = block.dwBytesRecorded = static_cast<uint32_t>(data.size());
  ASSERT_EQ(platform::PrepareMidiBlock(h, &block), platform::MMSYSERR_NOERROR);
  ASSERT_EQ(platform::QueueMidiBlock(h, &block), platform::MMSYSERR_NOERROR);
  for (const Case& c : cases) {
    EXPECT_EQ(platform::testing::IsMidiProgramPrepared(c.bank, c.program), c.prepared) << c.bank << ":" << c.program;
  }
  EXPECT_EQ(platform::ResetMidiOutput(h), platform::MMSYSERR_NOERROR);
  platform::Message m;
  while (platform::PeekMessage(m, true)) {
  }
  EXPECT_EQ(platform::UnprepareMidiBlock(h, &block), platform::MMSYSERR_NOERROR);
  EXPECT_EQ(platform::CloseMidiStream(h), platform::MMSYSERR_NOERROR);
  platform::testing::SetManualAudio(false);
}
