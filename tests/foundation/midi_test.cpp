/*
 * Builds small MIDI songs as byte lists, plays them through cMidiPlayer and checks at which output
 * frame their events reach the synth. Most tests write a song to a temporary folder, take the
 * mixer's frame count as origin, start slot 0, pull the audio by hand with Render and compare the
 * logged frames with ones worked out from the ticks. Because the test itself asks for the frames,
 * these comparisons can be exact. Other tests look at a filled block, at the rendered samples and
 * at damaged files, and the last one controls a stream while output and callbacks run by
 * themselves.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "foundation/midi.h"
#include "platform/audio_testing.h"
#include "platform/clock.h"
#include "platform/mixer.h"
#include "platform/synth.h"
#include "platform/synth_testing.h"
#include "support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends v as a MIDI variable-length number: seven bits a byte, highest first, with the top bit
// set on all but the last. 30000 becomes 81 EA 30. Four bytes are room enough for the 28 bits the
// format allows.
void VarLen(Bytes& out, uint32_t v) {
  uint8_t buf[4];
  const int n = cSmfFile::WriteVarLen(buf, v);
  out.insert(out.end(), buf, buf + n);
}

// A format-0 file of one track; division 441 at the default tempo makes
// one tick exactly 50 output frames.
std::string Song(const Bytes& events, uint16_t division = 441) {
  // The division goes in high byte first, as all numbers in a MIDI file do: 441 is 01 B9.
  Bytes f = {
      'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, static_cast<uint8_t>(division >> 8), static_cast<uint8_t>(division),
      'M', 'T', 'r', 'k'};
  // The track length counts the event bytes alone, without the eight bytes of the chunk header.
  // push_back keeps the low byte of each shifted value.
  const uint32_t n = static_cast<uint32_t>(events.size());
  f.push_back(n >> 24), f.push_back(n >> 16), f.push_back(n >> 8), f.push_back(n);
  f.insert(f.end(), events.begin(), events.end());
  return std::string(f.begin(), f.end());
}

// Note on at 0, off at 441 ticks, End of Track at 882: one second.
const Bytes kOneSecond = {0x00, 0xC0, 0x00, 0x00, 0x90, 0x3C, 0x64, 0x83, 0x39,
                          0x80, 0x3C, 0x00, 0x83, 0x39, 0xFF, 0x2F, 0x00};

// The log file lands in the temporary folder because dir_ is constructed before SetUp runs.
// player_ is declared after dir_, so it is also destroyed before the folder.
class MidiTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitLog("Report_Game.txt"), 1);
    platform::testing::SetManualAudio(true);
    ASSERT_TRUE(platform::OpenSynth());  // held for the test: the sound font loads once
    platform::testing::SetMidiLog(true);
    // The result is dropped so that a test starts with an empty event log.
    platform::testing::TakeMidiLog();
    // The tests play in slot 0, so both lists need one entry before the first Play.
    player_.m_Streams.resize(1);
    player_.m_Values.resize(1);
  }
  void TearDown() override {
    // The streams go first, while the synth is still held open and the audio is still manual.
    player_.DestroyAll();
    platform::testing::SetMidiLog(false);
    platform::CloseSynth();
    platform::testing::SetManualAudio(false);
  }
  std::vector<float> Render(int frames) {
    std::vector<float> out(frames * 2);
    // Asks for at most 1024 frames at a time, the last piece being the rest: 22050 frames are 21
    // full pieces and one of 546. A frame is two floats, left and right, hence the doubled offset.
    for (int done = 0; done < frames; done += 1024) {
      const int n = std::min(1024, frames - done);
      EXPECT_TRUE(platform::testing::RenderAudio(out.data() + done * 2, n));
    }
    return out;
  }
  // Output frames of the note-ons logged since the last call.
  std::vector<int64_t> NoteOns(uint64_t origin, int key = -1) {
    std::vector<int64_t> out;
    for (const auto& e : platform::testing::TakeMidiLog()) {
      // The status is in the low byte, the key in the next and the velocity above them. A note-on
      // with velocity 0 means note-off in MIDI, so it isn't counted. A negative key accepts every
      // key.
      if ((e.message & 0xF0) == 0x90 && (e.message >> 16) != 0 &&
          (key < 0 || static_cast<int>((e.message >> 8) & 0x7F) == key)) {
        out.push_back(static_cast<int64_t>(e.frame - origin));
      }
    }
    return out;
  }
  ScopedTempDir dir_;
  cMidiPlayer player_;
};

}  // namespace

TEST_F(MidiTest, ALoopingSongStartsAgainExactlyAtItsLength) {
  WriteNativeFile(dir_.path() + "/song.mid", Song(kOneSecond));
  const uint64_t origin = platform::MixedFrames();
  ASSERT_EQ(player_.Play(0, "song.mid", 1), 1);
  Render(44100 * 3 + 22050);
  // The song lasts 882 ticks of 50 frames, which is 44100. In 3.5 seconds it therefore starts four
  // times, and a seam that lost or added even one frame would show here.
  EXPECT_EQ(NoteOns(origin), (std::vector<int64_t>{0, 44100, 88200, 132300}));
  EXPECT_EQ(player_.m_Streams[0]->State(), 1);
}

TEST_F(MidiTest, WithoutLoopTheSongStopsRewoundAndPlayStartsItFromTheBeginning) {
  WriteNativeFile(dir_.path() + "/song.mid", Song(kOneSecond));
  const uint64_t origin = platform::MixedFrames();
  ASSERT_EQ(player_.Play(0, "song.mid", 0), 1);
  Render(44100 * 2);
  EXPECT_EQ(NoteOns(origin), (std::vector<int64_t>{0}));
  cMidiStream* stream = player_.m_Streams[0];
  EXPECT_EQ(stream->State(), 0);
  EXPECT_EQ(stream->m_nReadPos, kSmfHeaderBytes + static_cast<int>(kOneSecond.size()) + 0);  // first block queued again
  stream->Play(0, 0, 0);
  Render(22050);
  // The two seconds rendered before put the restart at frame 88200. The first NoteOns call emptied
  // the log, so only the new note is left.
  EXPECT_EQ(NoteOns(origin), (std::vector<int64_t>{88200}));
}

TEST_F(MidiTest, ADestroyedStreamEndsItsCallbackThread) {
  WriteNativeFile(dir_.path() + "/song.mid", Song(kOneSecond));
  ASSERT_EQ(player_.Play(0, "song.mid", 1), 1);
  Render(22050);
  ASSERT_NE(player_.m_Streams[0]->m_hThread, nullptr);
  // The id is copied now because the stream must not be read once DestroyAll has run.
  const platform::ThreadId callbackThread = player_.m_Streams[0]->m_hThread->Id();
  ASSERT_TRUE(platform::HasMessageQueue(callbackThread));
  player_.DestroyAll();  // while it plays and loops
  // The thread has left its loop and is gone with its queue: nothing can
  // reach it any more.
  EXPECT_FALSE(platform::HasMessageQueue(callbackThread));
  EXPECT_FALSE(platform::PostThreadMessageTo(callbackThread, platform::WM_APP));
  Render(4410);  // the output goes on without it
}

TEST_F(MidiTest, PauseHoldsThePositionAndPlayResumesThere) {
  WriteNativeFile(dir_.path() + "/song.mid", Song(kOneSecond));
  const uint64_t origin = platform::MixedFrames();
  ASSERT_EQ(player_.Play(0, "song.mid", 0), 1);
  Render(13230);  // 0.3 s
  // With 1 the streams are paused, which State reports as 2, and keep their place.
  player_.StopAll(1);
  EXPECT_EQ(player_.m_Streams[0]->State(), 2);
  Render(44100);
  // Throws away what was logged up to here. A note-off sent during the pause would be lost with
  // it, and the comparison below would then find none.
  platform::testing::TakeMidiLog();
  player_.m_Streams[0]->Play(0, 0, 0);
  Render(22050);
  std::vector<int64_t> offs;
  for (const auto& e : platform::testing::TakeMidiLog()) {
    if ((e.message & 0xFF) == 0x80) offs.push_back(static_cast<int64_t>(e.frame - origin));
  }
  // The note-off was 0.2 s ahead when paused.
  EXPECT_EQ(offs, (std::vector<int64_t>{13230 + 44100 + 8820}));
}

TEST_F(MidiTest, ATempoChangeTakesEffectAtItsTick) {
  // Notes at ticks 0, 441 and 882; at 441 the tempo halves the speed.
  const Bytes events = {0x00, 0x90, 0x3C, 0x64, 0x83, 0x39, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40, 0x00,
                        0x90, 0x3E, 0x64, 0x83, 0x39, 0x90, 0x40, 0x64, 0x00, 0xFF, 0x2F, 0x00};
  WriteNativeFile(dir_.path() + "/tempo.mid", Song(events));
  const uint64_t origin = platform::MixedFrames();
  ASSERT_EQ(player_.Play(0, "tempo.mid", 0), 1);
  Render(44100 * 2);
  // The new tempo 0F 42 40 is 1000000 microseconds a quarter note, twice the default 500000, so a
  // tick grows from 50 to 100 frames. The last 441 ticks then take 44100 frames instead of 22050.
  EXPECT_EQ(NoteOns(origin), (std::vector<int64_t>{0, 22050, 22050 + 44100}));
}

TEST_F(MidiTest, LongSongsAreRefilledBlockAfterBlockWithoutLosingAnEvent) {
  // 6000 events one tick apart: five blocks of 24000 bytes.
  Bytes events;
  for (int i = 0; i < 3000; ++i) {
    events.insert(events.end(), {0x01, 0x90, static_cast<uint8_t>(40 + i % 40), 0x40});
    events.insert(events.end(), {0x01, 0x80, static_cast<uint8_t>(40 + i % 40), 0x00});
  }
  events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
  WriteNativeFile(dir_.path() + "/long.mid", Song(events));
  const uint64_t origin = platform::MixedFrames();
  ASSERT_EQ(player_.Play(0, "long.mid", 0), 1);
  Render(6000 * 50 + 4410);
  const std::vector<int64_t> ons = NoteOns(origin);
  ASSERT_EQ(ons.size(), 3000u);
  // Note-on i stands at tick 2i + 1, which is frame 50 + 100i. A lost event or a delta time
  // dropped between two blocks would shift all later notes.
  for (size_t i = 0; i < ons.size(); ++i) ASSERT_EQ(ons[i], static_cast<int64_t>(50 + 100 * i)) << i;
}

TEST_F(MidiTest, SkippedEventsKeepTheirTimeAndAnOversizedSysExIsLeftOut) {
  Bytes events = {0x83, 0x39, 0xFF, 0x01, 0x02, 'h', 'i', 0x00, 0x90, 0x3C, 0x64};  // a text at 441, then a note
  events.insert(events.end(), {0x00, 0xF0});
  VarLen(events, 30000);
  events.insert(events.end(), 29999, 0x01);
  events.push_back(0xF7);
  events.insert(events.end(), {0x83, 0x39, 0x90, 0x3E, 0x64, 0x00, 0xFF, 0x2F, 0x00});
  WriteNativeFile(dir_.path() + "/odd.mid", Song(events));
  const uint64_t origin = platform::MixedFrames();
  ASSERT_EQ(player_.Play(0, "odd.mid", 0), 1);
  Render(44100 * 2);
  EXPECT_EQ(NoteOns(origin), (std::vector<int64_t>{22050, 44100}));
  // The logged size is the 30000 bytes of the event's data and the F0 status byte in front of
  // them.
  EXPECT_NE(ReadNativeFile("Report_Game.txt").find("Midi odd.mid SysEx 30001"), std::string::npos);
}

TEST_F(MidiTest, BlocksHoldTheDeviceEventsOfTheImage) {
  const Bytes events = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x05, 0xC1, 0x10, 0x00, 0xF0,
                        0x03, 0x41, 0x10, 0xF7, 0x02, 0xB0, 0x07, 0x64, 0x00, 0xFF, 0x2F, 0x00};
  WriteNativeFile(dir_.path() + "/b.mid", Song(events));
  cMidiStream stream("b.mid");
  ASSERT_NE(stream.m_lpImage, nullptr);
  std::vector<char> data(cMidiStream::kBufferSize);
  platform::MidiBlock block;
  block.lpData = data.data();
  block.dwBufferLength = cMidiStream::kBufferSize;
  // FillBuffer is called directly, without playing, so the read position is set by hand to the
  // first event of the track.
  stream.m_nReadPos = kSmfHeaderBytes;
  // The result is the number of track bytes consumed, here all 24, not the 64 bytes written to the
  // block.
  EXPECT_EQ(stream.FillBuffer(block), static_cast<int>(events.size()));
  // Each event is three words: delta time, a zero, and the event with its kind in the top byte. A
  // long event has its byte count in the third word and its data after it.
  const std::vector<uint32_t> expected = {
      0, 0, 0x0107A120,              // tempo
      5, 0, 0x000010C1,              // program change, two bytes
      0, 0, 0x80000004, 0xF71041F0,  // SysEx: F0 41 10 F7 as a long event
      2, 0, 0x006407B0,              // controller
      0, 0, 0x40002FFF,              // End of Track with the callback flag
  };
  ASSERT_EQ(block.dwBytesRecorded, expected.size() * 4);
  std::vector<uint32_t> words(expected.size());
  std::memcpy(words.data(), data.data(), words.size() * 4);
  EXPECT_EQ(words, expected);
}

TEST_F(MidiTest, LoopSeamHasNoGapOrClick) {
  if (!platform::testing::SynthHasSoundFont()) GTEST_SKIP() << "no General MIDI sound font";
  // A held organ chord that ends with the song, so the sound runs up to
  // the seam and starts again right after it.
  const Bytes events = {0x00, 0xC0, 0x13, 0x00, 0x90, 0x3C, 0x50, 0x00, 0x90, 0x43, 0x50, 0x86,
                        0x72, 0x80, 0x3C, 0x00, 0x00, 0x80, 0x43, 0x00, 0x00, 0xFF, 0x2F, 0x00};
  WriteNativeFile(dir_.path() + "/organ.mid", Song(events));
  ASSERT_EQ(player_.Play(0, "organ.mid", 1), 1);
  const std::vector<float> out = Render(44100 * 3);
  // The largest jump between neighbouring samples of the left channel; a click shows up as one far
  // above the rest.
  auto maxStep = [&](int from, int to) {
    float m = 0;
    for (int i = from + 1; i < to; ++i) m = std::max(m, std::fabs(out[i * 2] - out[(i - 1) * 2]));
    return m;
  };
  // The loudness of a stretch of the left channel; a gap after the seam would pull it down.
  auto rms = [&](int from, int to) {
    double s = 0;
    for (int i = from; i < to; ++i) s += out[i * 2] * out[i * 2];
    return std::sqrt(s / (to - from));
  };
  const int seam = 44100 * 2;  // the second seam: the first loop's tails have settled
  const float body = maxStep(seam - 22050, seam - 2205);
  // The 50 ms on either side of the seam may jump at most twice as far as the steady chord before
  // it, plus a small allowance.
  EXPECT_LE(maxStep(seam - 2205, seam + 2205), body * 2.0f + 0.01f);
  ASSERT_GT(rms(seam - 4410, seam - 1024), 0.01);                           // the chord sounds
  EXPECT_GT(rms(seam, seam + 1024), 0.25 * rms(seam - 4410, seam - 1024));  // and right after the seam
}

TEST_F(MidiTest, PlayWantsTheExactExtensionAndAReadableFile) {
  WriteNativeFile(dir_.path() + "/song.MID", Song(kOneSecond));
  EXPECT_EQ(player_.Play(0, "song.MID", 1), 0);
  // The wrong extension is refused before a stream is made, while a missing file below leaves a
  // stream without an image in the slot.
  EXPECT_EQ(player_.m_Streams[0], nullptr);
  EXPECT_EQ(player_.Play(0, "missing.mid", 1), 0);
  ASSERT_NE(player_.m_Streams[0], nullptr);
  EXPECT_EQ(player_.m_Streams[0]->m_lpImage, nullptr);
  player_.m_Streams[0]->Play(0, 0, 1);  // a stream without an image does nothing
  player_.m_Streams[0]->Stop(0);
  EXPECT_EQ(player_.m_Streams[0]->State(), 0);
}

TEST_F(MidiTest, FuzzedSongsNeverCrashThePlayer) {
  Bytes events;
  for (int i = 0; i < 40; ++i) {
    events.insert(events.end(),
                  {0x10, static_cast<uint8_t>(0x90 | (i % 3)), 0x3C, 0x40, 0x05, 0xFF, 0x51, 0x03, 0x01, 0x00, 0x00});
    events.insert(events.end(), {0x00, 0xF0, 0x02, 0x7E, 0xF7, 0x08, 0x80, 0x3C, 0x00});
  }
  events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
  const std::string base = Song(events, 96);
  // A fixed seed gives the same damaged files on each run, so a crash can be repeated.
  std::mt19937 rng(7);
  for (int i = 0; i < 60; ++i) {
    std::string file = base;
    // Overwrites one to eight bytes from offset 12 on, where the division starts. The signature,
    // format and track count before it stay whole, so the damage falls on the timing, the track
    // header and the events.
    for (int k = 0; k < 1 + static_cast<int>(rng() % 8); ++k)
      file[12 + rng() % (file.size() - 12)] = static_cast<char>(rng());
    // About one file in four is also cut short, possibly down to nothing.
    if (rng() % 4 == 0) file.resize(rng() % file.size());
    WriteNativeFile(dir_.path() + "/f.mid", file);
    // The result is ignored because a damaged file may be refused or played.
    player_.Play(0, "f.mid", static_cast<int>(rng() % 2));
    Render(4410);
  }
  player_.DestroyAll();
}

// Stands outside the fixture because here the output has to run in real time, not on request.
TEST(MidiStreamThreads, ControlFromTheWindowThreadWhileTheOutputAndCallbacksRun) {
  ScopedTempDir dir;
  ASSERT_EQ(InitLog("Report_Game.txt"), 1);
  // A song of 20 ms that loops: its thread restarts it fifty times a second.
  const Bytes events = {0x00, 0x90, 0x3C, 0x64, 0x0A, 0x80, 0x3C, 0x00, 0x0A, 0x90,
                        0x3E, 0x40, 0x00, 0x80, 0x3E, 0x00, 0x00, 0xFF, 0x2F, 0x00};
  WriteNativeFile(dir.path() + "/short.mid", Song(events, 441));
  platform::UseRealClock();
  ASSERT_TRUE(platform::OpenSynth());  // held as the music manager holds it
  cMidiPlayer player;
  player.m_Streams.resize(1);
  player.m_Values.resize(1);
  std::mt19937 rng(3);
  for (int i = 0; i < 150; ++i) {
    switch (rng() % 5) {
      case 0: player.Play(0, "short.mid", 1); break;
      case 1: player.StopAll(1); break;
      case 2: player.StopAll(0); break;
      case 3:
        // The slot is empty until the first Play with a file name.
        if (player.m_Streams[0]) player.m_Streams[0]->Play(0, 0, static_cast<int>(rng() % 2));
        break;
      default: platform::SleepMs(2); break;
    }
  }
  player.DestroyAll();
  platform::CloseSynth();
  // Both must be closed now: a stream that still held the synth after DestroyAll would keep it
  // open past CloseSynth.
  EXPECT_FALSE(platform::testing::IsSynthOpen());
  EXPECT_FALSE(platform::testing::IsAudioOpen());
}
