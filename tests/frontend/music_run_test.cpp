// The demo game's music heard through the audio output while the whole
// program plays it headless: the title's Ogg song, then the MIDI song of a
// stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "foundation/smf.h"
#include "platform/display.h"
#include "platform/first_frame.h"
#include "platform/first_frame_testing.h"
#include "platform/mixer_testing.h"
#include "platform/msgbox.h"
#include "platform/synth_testing.h"
#include "playerdata/player_data_fixture.h"
#include "support/player_run.h"
#include "support/title_song.h"

namespace {

class MusicRun : public DemoGameRun {
 protected:
  MusicRun() : DemoGameRun(DEMO_GAME_DIR) {}
  void TearDown() override {
    platform::testing::SetMixerTap(nullptr);
    platform::testing::SetMidiLog(false);
    platform::testing::HoldSoundFontLoad(false);
    platform::testing::SetFirstFrameHoldLimitMs(platform::kFirstFrameHoldLimitMs);
    DemoGameRun::TearDown();
  }
};

// The first count channel messages of a song (status | data1 << 8 |
// data2 << 16), in the order it plays them.
std::vector<uint32_t> FirstMessages(const std::string& path, size_t count) {
  cSmfFile song(path.c_str());
  std::vector<uint32_t> out;
  if (!song.m_lpImage) return out;
  const uint8_t* image = song.m_lpImage;
  const int end = song.ImageEnd();
  for (int pos = kSmfHeaderBytes; pos < end && out.size() < count;) {
    uint32_t value = 0;
    pos += ReadVarLen(image + pos, end - pos, &value);
    const uint8_t status = image[pos];
    if (status == 0xFF) {
      const int n = ReadVarLen(image + pos + 2, end - pos - 2, &value);
      pos += 2 + n + static_cast<int>(value);
    } else if (status == 0xF0 || status == 0xF7) {
      const int n = ReadVarLen(image + pos + 1, end - pos - 1, &value);
      pos += 1 + n + static_cast<int>(value);
    } else {
      const int len = (status >= 0xC0 && status <= 0xDF) ? 2 : 3;
      out.push_back(status | image[pos + 1] << 8 | (len == 3 ? image[pos + 2] << 16 : 0));
      pos += len;
    }
  }
  return out;
}

// Per source, the output frames (MixedFrames) of the blocks in which it
// sounded.
struct Listener {
  std::mutex lock;
  std::vector<uint64_t> ogg, midi;

  void Hear(uint64_t frame, const std::string& source, float peak) {
    if (peak < 0.01f) return;  // below -40 dB
    std::lock_guard lk(lock);
    if (source == "ogg") ogg.push_back(frame);
    if (source == "midi") midi.push_back(frame);
  }
};

// The title plays its Ogg song while it stands; free play then takes the
// mine on, whose MIDI song replaces it (an Ogg song stops when a MIDI song
// starts).
TEST_F(MusicRun, TheTitleSoundsItsOggSongAndTheStageItsMidiSong) {
  // Three presses of Down reach "Free play", taken at frame 80; the stage
  // folder's dialog is answered with the mine.
  WriteNativeFile("keys.txt", "0\n60 DOWN\n61\n66 DOWN\n67\n72 DOWN\n73\n80 Z\n81\n");
  platform::DialogAnswer choice;
  choice.texts = {{1152, "c02-1.stg4_000"}};
  platform::PushDialogAnswer(choice);
  Listener heard;
  platform::testing::SetMixerTap(
      [&](uint64_t frame, const char* source, float peak) { heard.Hear(frame, source, peak); });
  // The sound font loads behind everything else, so on a busy machine it
  // may come in long after the stage asked for its song: once the stage
  // has begun, the run waits for the font, and the frames after it give
  // the song its time whatever the load took.
  bool fontIn = false;
  WatchWorld([&](int frame) {
    if (!fontIn && frame >= 90) fontIn = platform::testing::SynthHasSoundFont();
  });
  ASSERT_EQ(player_run::RunPlayer(
                {"--headless", "--fixed-clock", "--frames", "300", "--input", "keys.txt", "--world-hash", "world.txt"}),
            0);
  platform::testing::SetMixerTap(nullptr);

  ASSERT_TRUE(fontIn) << "the sound font never came in";
  std::lock_guard lk(heard.lock);
  ASSERT_FALSE(heard.ogg.empty()) << "the title's Ogg song was not heard";
  ASSERT_FALSE(heard.midi.empty()) << "the stage's MIDI song was not heard";
  EXPECT_LT(heard.ogg.back(), heard.midi.front());
}

// The start leaves the processor to itself until the title's first frame
// is shown: the hold on what can wait (the sound font, the song decoded far
// ahead) ends once, by that frame; not at the loading picture before it,
// nor at the hold's time limit or the program's close after it. A start
// on a busy machine may take longer than the limit: the limit is moved out
// of the way, so the hold can end only by what the program does.
TEST_F(MusicRun, TheStartHoldsItsBackgroundWorkUntilTheTitlesFirstFrame) {
  platform::testing::SetFirstFrameHoldLimitMs(3600 * 1000);
  std::atomic<int> frames{0}, holdsEnded{0}, framesAtEnd{-1}, presentsAtEnd{-1}, presentsAtFirst{-2};
  // Called on the thread that ends the hold: it only takes note.
  const int watch = platform::WatchFirstFrameHold([&] {
    ++holdsEnded;
    framesAtEnd = frames.load();
    presentsAtEnd = platform::PresentedFrameCount();
  });
  WatchWorld([&](int frame) {
    frames = frame;
    if (frame == 1) presentsAtFirst = platform::PresentedFrameCount();
  });
  ASSERT_EQ(player_run::RunPlayer({"--headless", "--fixed-clock", "--frames", "30", "--world-hash", "world.txt"}), 0);
  platform::UnwatchFirstFrameHold(watch);
  EXPECT_EQ(holdsEnded, 1);
  // The title's first frame had been presented and not yet counted as shown.
  EXPECT_EQ(framesAtEnd, 0);
  EXPECT_EQ(presentsAtEnd, presentsAtFirst);
}

// The title of a game whose title song is a MIDI song goes on showing its
// frames while the sound font is still loading: the load is held until the
// title has shown 40 frames. Once the font is in, the song starts from its
// first event. A title that waits for the font never reaches the frame
// that lets the load go; a watchdog lets it go after a while then, and the
// test fails.
TEST_F(MusicRun, TheTitleGoesOnWhileTheSoundFontLoadsAndItsMidiSongThenStartsFromItsBeginning) {
  ASSERT_TRUE(title_song::GiveTitleMidiSong(dir_.path()));
  const std::vector<uint32_t> expected = FirstMessages("bgm/field.mid", 6);
  ASSERT_EQ(expected.size(), 6u);
  constexpr int kHeldFrames = 40;
  platform::testing::HoldSoundFontLoad(true);
  platform::testing::SetMidiLog(true);
  std::atomic<int> releasedAt{0};
  std::atomic<bool> watchdogReleased{false}, done{false};
  std::vector<platform::testing::MidiLogEntry> log;  // taken while the device is open
  WatchWorld([&](int frame) {
    for (platform::testing::MidiLogEntry& e : platform::testing::TakeMidiLog()) log.push_back(std::move(e));
    if (frame == kHeldFrames) {
      releasedAt = frame;
      platform::testing::HoldSoundFontLoad(false);
    }
    // The frames after it give the song time to play whatever the load's
    // own time.
    if (frame == kHeldFrames + 1) platform::testing::SynthHasSoundFont();
  });
  std::thread watchdog([&] {
    for (int i = 0; i < 600 && !done && releasedAt == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (releasedAt == 0 && !done) {
      watchdogReleased = true;
      platform::testing::HoldSoundFontLoad(false);
    }
  });
  const int code =
      player_run::RunPlayer({"--headless", "--fixed-clock", "--frames", "200", "--world-hash", "world.txt"});
  done = true;
  watchdog.join();
  ASSERT_EQ(code, 0);
  ASSERT_FALSE(watchdogReleased) << "the title stopped showing frames while the sound font was held back";
  EXPECT_EQ(releasedAt, kHeldFrames);
  std::vector<uint32_t> heard;
  for (const platform::testing::MidiLogEntry& e : log) {
    if (e.message != 0 && heard.size() < expected.size()) heard.push_back(e.message);
  }
  EXPECT_EQ(heard, expected) << "the song did not start from its first event";
}

}  // namespace
