/*
 * Exercises the sound module end to end: WAV files built in memory are loaded, played, mixed and
 * released, and the results are read back from the mixed samples, the buffer states and the log
 * files. The fixture starts sound with manual audio, so nothing advances until a test renders
 * frames itself. Tests load entries, play or change them, and free them before the fixture
 * releases the module and checks that no buffer is left alive. The final test runs without the
 * fixture, because it needs sound that failed to start.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "foundation/log.h"
#include "foundation/sjis_literal.h"
#include "foundation/sound.h"
#include "platform/audio_testing.h"
#include "platform/mixer.h"
#include "platform/mixer_testing.h"
#include "support/bytes.h"
#include "support/test_support.h"

namespace {

// An 8-bit mono PCM WAV file of a sine wave.
std::string SineWave(uint32_t rate, double hz, double seconds) {
  std::string data;
  // The fraction is dropped: 11025 Hz for 0.25 s is 2756.25, giving 2756 samples.
  const int n = static_cast<int>(rate * seconds);
  for (int i = 0; i < n; ++i) {
    // 8-bit WAV samples are unsigned with silence at 128, so the wave swings between 28 and 228
    // and cannot wrap.
    data += static_cast<char>(128 + static_cast<int>(std::lround(100 * std::sin(2 * M_PI * hz * i / rate))));
  }
  Bytes file;
  // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the format chunk and
  // 8 for the data header make 36, plus the samples.
  file.raw("RIFF").u32(static_cast<uint32_t>(36 + data.size())).raw("WAVEfmt ");
  // With one channel of one byte, the byte rate equals the sample rate and a frame is 1 byte.
  file.u32(16).u16(1).u16(1).u32(rate).u32(rate).u16(1).u16(8);
  file.raw("data").u32(static_cast<uint32_t>(data.size())).raw(data);
  return file.s;
}

// Sound started on a fake main window, mixed by the test itself.
class SoundTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitLog("Report_Game.txt"), 1);
    window_ = platform::CreateWindowObject(
        [](platform::WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
    // Must come before DS_Init, so that the output it opens is the one Render drives.
    platform::testing::SetManualAudio(true);
    ASSERT_TRUE(DS_Init(window_, 22050, 8, 1));
    WriteNativeFile(dir_.path() + "/se.wav", SineWave(11025, 441, 0.25));
  }
  void TearDown() override {
    // Sound goes first, while the window it was started on still exists.
    DSRelease();
    platform::testing::SetManualAudio(false);
    platform::DestroyWindowObject(window_);
    EXPECT_EQ(platform::testing::LiveSoundBuffers(), 0);
  }
  std::vector<float> Render(int frames) {
    // Two floats per frame, left then right.
    std::vector<float> out(frames * 2);
    EXPECT_TRUE(platform::testing::RenderAudio(out.data(), frames));
    return out;
  }
  ScopedTempDir dir_;
  platform::WindowHandle window_;
};

}  // namespace

TEST_F(SoundTest, RequestsTakeTheCopiesInTurnAndRestartTheOldest) {
  DSSOUNDDATA entry{};
  ASSERT_TRUE(DSLoadSound(entry, "se.wav", 3, 0));
  ASSERT_EQ(entry.nCount, 3);
  std::vector<int> order;
  for (int request = 0; request < 4; ++request) {
    DSPlay(entry, 0);
    uint64_t newest = 0;
    int copy = -1;
    for (int i = 0; i < 3; ++i) {
      const auto s = platform::testing::GetSoundBufferState(entry.lpBuffers[i]);
      // Serials grow with each play, so the highest one marks the copy this request started.
      if (s.playSerial > newest) newest = s.playSerial, copy = i;
    }
    order.push_back(copy);
    if (request == 0) Render(1000);  // copy 0 moves on before it is taken again
  }
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 0}));
  const auto first = platform::testing::GetSoundBufferState(entry.lpBuffers[0]);
  EXPECT_TRUE(first.playing);
  // The 1000 rendered frames had moved this copy on without reaching its end, so frame 0 shows a
  // restart and not a continued play.
  EXPECT_EQ(first.frame, 0u);
  EXPECT_EQ(first.playCount, 2u);
  EXPECT_EQ(first.format.rate, 11025u);  // each buffer keeps its own format
  EXPECT_EQ(first.format.bits, 8);
  DSFreeSound(entry);
}

TEST_F(SoundTest, VolumeIsClampedAndRelativeChangesAddToTheCurrentOne) {
  DSSOUNDDATA entry{};
  ASSERT_TRUE(DSLoadSound(entry, "se.wav", 2, -2000));
  struct Case {
    int start, change, relative, expected;
  } cases[] = {
      {-2000, -9000, 1, -10000}, {-100, 500, 1, 0}, {-2000, -300, 1, -2300}, {0, -12000, 0, -10000}, {-500, 300, 0, 0},
  };
  for (const Case& c : cases) {
    // An absolute set first makes each case independent of the one before. The first case then
    // adds -9000 to -2000, and -11000 is held at -10000.
    DSSetVolume(entry, 1, c.start, 0);
    EXPECT_EQ(DSSetVolume(entry, 1, c.change, c.relative), c.expected);
    EXPECT_EQ(DSGetVolume(entry, 1), c.expected);
  }
  // Only copy 1 was changed, so copy 0 still has its volume from loading.
  EXPECT_EQ(DSGetVolume(entry, 0), -2000);
  EXPECT_EQ(DSSetVolume(entry, 2, -100, 0), 0);  // no such copy
  EXPECT_EQ(DSGetVolume(entry, -1), 0);
  DSFreeSound(entry);
}

TEST_F(SoundTest, TableLoadsEachEntryOnceWithTheOptionVolumeOverridingTheFiles) {
  cVector<DSSOUNDDATA> table(3);
  cVector<SOUNDFILE> files(3);
  std::snprintf(files[0].szPath, 260, "se.wav");
  files[0].nCopies = 2;
  files[0].nVolume = -500;
  std::snprintf(files[1].szPath, 260, "missing.wav");
  files[1].nCopies = 2;
  std::snprintf(files[2].szPath, 260, "se.wav");
  files[2].nCopies = 1;
  files[2].nVolume = -700;

  // The result is 1 even though the second file is missing; the failure shows only in the entry
  // and the log.
  EXPECT_EQ(DSLoadSoundTable(table, files, 0), 1);
  EXPECT_EQ(DSGetVolume(table[0], 1), -500);  // option at the top keeps each file's volume
  EXPECT_EQ(DSGetVolume(table[2], 0), -700);
  // A file that cannot be read leaves its entry without copies.
  ASSERT_NE(table[1].lpBuffers, nullptr);
  EXPECT_EQ(table[1].lpBuffers[0], nullptr);
  EXPECT_EQ(table[1].nCount, 0);
  EXPECT_NE(ReadNativeFile("Report_Game.txt").find("missing.wav の読み込みに失敗しました！"_sj), std::string::npos);
  DSPlay(table[1], 0);  // plays nothing

  const int live = platform::testing::LiveSoundBuffers();
  // Two copies of the first file, none of the missing one and one of the third.
  EXPECT_EQ(live, 3);
  EXPECT_EQ(DSLoadSoundTable(table, files, -3000), 1);
  EXPECT_EQ(platform::testing::LiveSoundBuffers(), live);  // nothing loaded twice
  // An entry already loaded is left as it was, so the new option volume of -3000 does not reach
  // it.
  EXPECT_EQ(DSGetVolume(table[0], 0), -500);

  cVector<DSSOUNDDATA> fresh(1);
  EXPECT_EQ(DSLoadSoundTable(fresh, files, -3000), 1);
  EXPECT_EQ(DSGetVolume(fresh[0], 0), -3000);  // a lower option step replaces the file's volume
  for (auto& e : table) DSFreeSound(e);
  // Done while fresh is still in scope: the release in TearDown comes after fresh is destroyed,
  // too late to touch its entries.
  DSRelease();  // frees the table given last
  EXPECT_EQ(fresh[0].lpBuffers, nullptr);
  EXPECT_EQ(platform::testing::LiveSoundBuffers(), 0);
}

TEST_F(SoundTest, AFailedCopyKeepsTheFirstBufferAndLeaksNoDuplicate) {
  // Of the three duplicates wanted beside copy 0, the first succeeds and the second fails.
  platform::testing::FailSoundBufferCopiesAfter(1);
  DSSOUNDDATA entry{};
  EXPECT_FALSE(DSLoadSound(entry, "se.wav", 4, -500));
  // Lifts the limit again, so it does not carry over into later loads.
  platform::testing::FailSoundBufferCopiesAfter(-1);
  // The duplicate made before the failure is gone; copy 0 stays and counts
  // no copies, so every request plays it.
  EXPECT_EQ(platform::testing::LiveSoundBuffers(), 1);
  ASSERT_NE(entry.lpBuffers, nullptr);
  ASSERT_NE(entry.lpBuffers[0], nullptr);
  EXPECT_EQ(entry.lpBuffers[1], nullptr);
  EXPECT_EQ(entry.nCount, 0);
  DSPlay(entry, 0);
  DSPlay(entry, 0);
  EXPECT_EQ(platform::testing::GetSoundBufferState(entry.lpBuffers[0]).playCount, 2u);
  DSFreeSound(entry);
  EXPECT_EQ(entry.lpBuffers, nullptr);
}

TEST_F(SoundTest, AWaveOfItsOwnRatePlaysAtItsPitchAndLength) {
  DSSOUNDDATA entry{};
  ASSERT_TRUE(DSLoadSound(entry, "se.wav", 1, 0));
  DSPlay(entry, 0);
  // Half a second is twice the sound's length, so the end of the sound falls inside the output.
  const std::vector<float> out = Render(platform::kMixRate / 2);
  int last = -1, crossings = 0, first = -1;
  for (int i = 0; i < platform::kMixRate / 2; ++i) {
    const float l = out[i * 2];
    EXPECT_EQ(l, out[i * 2 + 1]);  // mono on both sides
    // Ends up as the last audible frame. The 2756 samples stretch fourfold to 11024 frames, within
    // the tolerance of 4.
    if (std::fabs(l) > 1e-6f) last = i;
    // Counts only rises from below zero, one per period; 11025 frames at 100 per period give about
    // 110.
    if (i > 0 && out[(i - 1) * 2] < 0 && l >= 0) {
      ++crossings;
      if (first < 0) first = i;
    }
  }
  // 0.25 s of 11025 Hz data is 11025 frames at the mixing rate.
  EXPECT_NEAR(last, 11025, 4);
  // 441 Hz: one rising crossing every 100 frames.
  EXPECT_NEAR(crossings, 110, 1);
  EXPECT_FALSE(platform::testing::GetSoundBufferState(entry.lpBuffers[0]).playing);
  DSFreeSound(entry);
}

TEST_F(SoundTest, GameAndWindowThreadsPlayWhileTheOutputMixes) {
  DSSOUNDDATA entry{};
  ASSERT_TRUE(DSLoadSound(entry, "se.wav", 4, 0));
  std::thread game([&] {
    for (int i = 0; i < 300; ++i) {
      DSPlay(entry, 0);
      DSSetVolume(entry, i % 4, -10, 1);
    }
  });
  for (int i = 0; i < 300; ++i) {
    // This thread plays and mixes while the other plays and changes volumes, so the calls overlap
    // on the same four copies.
    DSPlay(entry, 0);
    Render(64);
  }
  // Both the count and the freeing of the entry need the other thread to be finished.
  game.join();
  uint32_t plays = 0;
  for (int i = 0; i < 4; ++i) plays += platform::testing::GetSoundBufferState(entry.lpBuffers[i]).playCount;
  // 300 requests from each thread: a lost update would make the sum smaller.
  EXPECT_EQ(plays, 600u);
  DSFreeSound(entry);
}

TEST(SoundNotStarted, EveryCallSucceedsWithoutEffect) {
  ScopedTempDir dir;
  ASSERT_EQ(InitLog("Report_Game.txt"), 1);
  // The start-up errors checked below are read from this debug log, so it is switched on first.
  SetDebugLog(1, "RE_Veri.txt");
  platform::testing::SetAudioFailure(true);
  EXPECT_FALSE(DS_Init(platform::WindowHandle{}, 22050, 8, 1));
  platform::testing::SetAudioFailure(false);
  EXPECT_NE(ReadNativeFile("RE_Veri.txt").find("DIRECTSOUNDCREATE_ERR!"), std::string::npos);
  // With the forced failure lifted, start-up gets past the first step and stops at the missing
  // window instead.
  platform::testing::SetManualAudio(true);
  EXPECT_FALSE(DS_Init(platform::WindowHandle{}, 22050, 8, 1));  // no window to play for
  EXPECT_NE(ReadNativeFile("RE_Veri.txt").find("SETCOOPERATIVELEVEL_ERR!"), std::string::npos);
  // The failed start leaves no output open behind it.
  EXPECT_FALSE(platform::testing::IsAudioOpen());
  platform::testing::SetManualAudio(false);
  SetDebugLog(0, "RE_Veri.txt");

  DSSOUNDDATA entry{};
  // The file does not exist, yet loading reports success and allocates nothing, so callers need no
  // special case when sound is off.
  EXPECT_TRUE(DSLoadSound(entry, "none.wav", 3, 0));
  EXPECT_EQ(entry.lpBuffers, nullptr);
  DSPlay(entry, 0);
  EXPECT_EQ(DSSetVolume(entry, 0, -100, 0), 0);
  EXPECT_EQ(DSGetVolume(entry, 0), 0);
  EXPECT_EQ(platform::testing::LiveSoundBuffers(), 0);
}
