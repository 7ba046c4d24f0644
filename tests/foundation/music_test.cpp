#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/log.h"
#include "foundation/music.h"
#include "foundation/sjis_literal.h"
#include "foundation/sound.h"
#include "platform/audio_library.h"
#include "platform/audio_library_testing.h"
#include "platform/audio_testing.h"
#include "platform/first_frame.h"
#include "platform/first_frame_testing.h"
#include "platform/messages.h"
#include "platform/mixer.h"
#include "platform/msgbox.h"
#include "platform/resampler.h"
#include "platform/synth_testing.h"
#include "support/permissions.h"
#include "support/test_support.h"

namespace {

// Channels of equal length (Vorbis channel order) encoded as one Ogg
// Vorbis stream; serial tells chained streams apart.
std::string EncodeOgg(const std::vector<std::vector<float>>& channels, int rate = platform::kMixRate, int serial = 7,
                      float quality = 0.6f) {
  const std::vector<float>& samples = channels[0];
  vorbis_info vi;
  vorbis_info_init(&vi);
  EXPECT_EQ(vorbis_encode_init_vbr(&vi, static_cast<long>(channels.size()), rate, quality), 0);
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, serial);
  std::string out;
  ogg_page og;
  auto page = [&] {
    out.append(reinterpret_cast<char*>(og.header), og.header_len).append(reinterpret_cast<char*>(og.body), og.body_len);
  };
  ogg_packet header, comment, code;
  vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
  ogg_stream_packetin(&os, &header);
  ogg_stream_packetin(&os, &comment);
  ogg_stream_packetin(&os, &code);
  while (ogg_stream_flush(&os, &og)) page();
  size_t at = 0;
  bool done = false;
  while (!done) {
    const int n = static_cast<int>(std::min<size_t>(1024, samples.size() - at));
    if (n > 0) {
      float** buf = vorbis_analysis_buffer(&vd, n);
      for (size_t c = 0; c < channels.size(); ++c) std::memcpy(buf[c], channels[c].data() + at, n * sizeof(float));
      vorbis_analysis_wrote(&vd, n);
      at += n;
    } else {
      vorbis_analysis_wrote(&vd, 0);
      done = true;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og)) page();
      }
    }
  }
  while (ogg_stream_flush(&os, &og)) page();
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

// Mono samples at the mixing rate.
std::string EncodeOgg(const std::vector<float>& samples) { return EncodeOgg(std::vector<std::vector<float>>{samples}); }

std::vector<float> Tone(double hz, int frames, int rate = platform::kMixRate, float level = 0.5f) {
  std::vector<float> s(frames);
  for (int i = 0; i < frames; ++i) s[i] = static_cast<float>(level * std::sin(2 * M_PI * hz * i / rate));
  return s;
}

// Amplitude of the tone hz in frames [from, to) of one side of stereo
// output (Goertzel).
double ToneLevel(const std::vector<float>& out, int side, double hz, int from, int to) {
  const double w = 2 * M_PI * hz / platform::kMixRate;
  double s1 = 0, s2 = 0;
  for (int i = from; i < to; ++i) {
    const double s0 = out[i * 2 + side] + 2 * std::cos(w) * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  const double power = s1 * s1 + s2 * s2 - 2 * std::cos(w) * s1 * s2;
  return 2 * std::sqrt(std::max(power, 0.0)) / (to - from);
}

constexpr int kLoopFrames = 22050;

// Half a second that repeats seamlessly: an 882 Hz tone whose loudness
// swells and fades once per length.
std::vector<float> LoopSignal() {
  std::vector<float> s(kLoopFrames);
  for (int i = 0; i < kLoopFrames; ++i) {
    s[i] =
        static_cast<float>(std::sin(2 * M_PI * 882.0 * i / 44100) * (0.5 + 0.3 * std::sin(2 * M_PI * i / kLoopFrames)));
  }
  return s;
}

std::string MidiSong() {
  const uint8_t bytes[] = {'M',  'T',  'h',  'd',  0,    0,    0,    6,    0,    0,    0,    1,
                           0x01, 0xB9, 'M',  'T',  'r',  'k',  0,    0,    0,    13,   0x00, 0x90,
                           0x3C, 0x64, 0x83, 0x39, 0x80, 0x3C, 0x00, 0x83, 0x39, 0xFF, 0x2F, 0x00};
  return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

class MusicTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(InitLog("Report_Game.txt"), 1);
    platform::testing::SetManualAudio(true);
    platform::TakeShownBoxes();
    std::memset(ogg_, 0, sizeof ogg_);
    std::memset(midi_, 0, sizeof midi_);
    WriteNativeFile(dir_.path() + "/loop.ogg", EncodeOgg(LoopSignal()));
    WriteNativeFile(dir_.path() + "/song.mid", MidiSong());
  }
  void TearDown() override {
    music_.Release();
    platform::testing::SetFirstFrameHoldLimitMs(platform::kFirstFrameHoldLimitMs);
    platform::testing::SetManualAudio(false);
    platform::testing::SetLibraryFolder("");
    EXPECT_FALSE(platform::testing::IsSynthOpen());
    EXPECT_FALSE(platform::testing::IsAudioOpen());
  }
  int Init() { return music_.Init({1, ogg_, midi_, 5, 0}); }
  std::vector<float> Render(int frames) {
    std::vector<float> out(frames * 2);
    for (int done = 0; done < frames; done += 1024) {
      EXPECT_TRUE(platform::testing::RenderAudio(out.data() + done * 2, std::min(1024, frames - done)));
    }
    return out;
  }
  platform::OggVoiceState Ogg() { return music_.m_Ogg.m_lpVoices[0]->State(); }

  ScopedTempDir dir_;
  OGGFILE ogg_[5];
  MUSICFILE midi_[5];
  cMusic music_;
};

}  // namespace

TEST_F(MusicTest, SetSongStoresThePathAndKindByExtension) {
  ASSERT_EQ(Init(), 1);
  struct Case {
    int slot;
    const char* path;
    int volume;
    int result, kind;
    const char* oggPath;
    const char* midiPath;
    int oggVolume, midiVolume;
  } cases[] = {
      {0, "bgm\\Title.MID", 80, 1, 2, "", "bgm\\Title.mid", 0, 80},
      {1, "bgm\\Stage.mid", 70, 1, 2, "", "bgm\\Stage.mid", 0, 70},
      {2, "bgm\\Field.ogg", 60, 1, 1, "bgm\\Field.ogg", "", 60, 0},
      {3, "bgm\\Boss.OGG", 50, 1, 1, "bgm\\Boss.OGG", "", 50, 0},
      {4, "bgm\\x.wav", 40, 0, 0, "bgm\\x.wav", "bgm\\x.wav", 40, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(music_.SetSong(c.slot, c.path, c.volume), c.result);
    EXPECT_EQ(music_.m_Kinds[c.slot], c.kind);
    EXPECT_STREQ(ogg_[c.slot].szPath, c.oggPath);
    EXPECT_STREQ(midi_[c.slot].szPath, c.midiPath);
    EXPECT_EQ(ogg_[c.slot].nVolume, c.oggVolume);
    EXPECT_EQ(midi_[c.slot].nVolume, c.midiVolume);
  }
  EXPECT_EQ(music_.SetSong(4, "bgm\\noext", 90), 0);  // no extension: both slots emptied
  EXPECT_STREQ(ogg_[4].szPath, "");
  EXPECT_STREQ(midi_[4].szPath, "");
  EXPECT_EQ(midi_[4].nVolume, 0);
}

TEST_F(MusicTest, PlayingTheCurrentSlotWithoutForceKeepsItGoing) {
  ASSERT_EQ(Init(), 1);
  music_.SetSong(0, "loop.ogg", 100);
  ASSERT_EQ(music_.Play(0, 0, 1, 0, 0), 1);
  Render(4410);
  EXPECT_EQ(music_.Play(0, 0, 1, 0, 0), 1);
  Render(4410);
  EXPECT_EQ(Ogg().framesPlayed, 8820u);  // not restarted
  EXPECT_EQ(music_.Play(0, 0, 1, 0, 1), 1);
  Render(100);
  EXPECT_EQ(Ogg().framesPlayed, 100u);  // force restarts it
}

TEST_F(MusicTest, OggAndMidiSongsStopEachOther) {
  ASSERT_EQ(Init(), 1);
  EXPECT_EQ(music_.m_bGgs, 0);  // no outside library here: the stream player
  music_.SetSong(0, "loop.ogg", 100);
  music_.SetSong(1, "song.mid", 100);
  ASSERT_EQ(music_.Play(0, 0, 1, 0, 1), 1);
  EXPECT_EQ(music_.m_States[0], 1);
  ASSERT_EQ(music_.Play(0, 1, 1, 0, 1), 1);
  EXPECT_EQ(music_.m_States[0], 2);
  EXPECT_FALSE(Ogg().playing);
  ASSERT_NE(music_.m_Midi.m_Streams[0], nullptr);
  EXPECT_EQ(music_.m_Midi.m_Streams[0]->State(), 1);
  ASSERT_EQ(music_.Play(0, 0, 1, 0, 1), 1);
  EXPECT_EQ(music_.m_Midi.m_Streams[0]->State(), 0);  // stopped and rewound
  EXPECT_TRUE(Ogg().playing);
  music_.Stop();
  EXPECT_FALSE(Ogg().playing);
}

TEST_F(MusicTest, OggVolumeIsSetForEverySongAndFullMeansFull) {
  ASSERT_EQ(Init(), 1);
  music_.SetSong(0, "loop.ogg", 60);
  music_.SetSong(1, "loop.ogg", 100);
  ASSERT_EQ(music_.Play(0, 0, 0, 0, 1), 1);
  EXPECT_FLOAT_EQ(Ogg().volume, 0.6f);
  ASSERT_EQ(music_.Play(0, 1, 0, 0, 1), 1);
  EXPECT_FLOAT_EQ(Ogg().volume, 1.0f);
  EXPECT_EQ(Ogg().loopCount, 0);
}

TEST_F(MusicTest, ASongThatNoPlayerTakesLeavesSilenceAndIsTriedAgain) {
  ASSERT_EQ(Init(), 1);
  WriteNativeFile(dir_.path() + "/x.wav", "RIFF....WAVE");
  EXPECT_EQ(music_.SetSong(0, "x.wav", 100), 0);
  EXPECT_EQ(music_.Play(0, 0, 1, 0, 0), 0);
  EXPECT_EQ(music_.m_States[0], 0);
  EXPECT_EQ(music_.m_nCurSong, -1);
  EXPECT_EQ(music_.Play(0, 0, 1, 0, 0), 0);  // tried again, not taken for the current song
}

TEST_F(MusicTest, ALoopingOggSongRepeatsAtItsLengthWithoutAGapOrClick) {
  ASSERT_EQ(Init(), 1);
  music_.SetSong(0, "loop.ogg", 100);
  ASSERT_EQ(music_.Play(0, 0, 1, 0, 1), 1);
  const std::vector<float> out = Render(kLoopFrames * 3 + 1000);
  EXPECT_GE(Ogg().loops, 3u);
  float same = 0, half = 0;
  for (int i = 1000; i < kLoopFrames * 2; ++i) {
    same = std::max(same, std::fabs(out[i * 2] - out[(i + kLoopFrames) * 2]));
    half = std::max(half, std::fabs(out[i * 2] - out[(i + kLoopFrames / 2) * 2]));
  }
  EXPECT_LT(same, 0.05f);  // a loop later the sound is the same
  EXPECT_GT(half, 0.3f);   // half a loop later it is not
  auto maxStep = [&](int from, int to) {
    float m = 0;
    for (int i = from + 1; i < to; ++i) m = std::max(m, std::fabs(out[i * 2] - out[(i - 1) * 2]));
    return m;
  };
  const float body = maxStep(1000, kLoopFrames - 1000);
  for (int seam : {kLoopFrames, kLoopFrames * 2, kLoopFrames * 3}) {
    EXPECT_LE(maxStep(seam - 500, seam + 500), body * 1.1f + 0.01f) << seam;
  }
}

// A song shorter than what is decoded ahead when it is loaded reaches its
// end before the player sets its loop count: it still loops as asked, and a
// song that does not loop after one that did plays once.
TEST_F(MusicTest, AShortOggSongLoopsAsAskedWhateverTheSongBeforeIt) {
  constexpr int kShort = 4000;
  WriteNativeFile(dir_.path() + "/short.ogg", EncodeOgg(Tone(441, kShort)));
  ASSERT_EQ(Init(), 1);
  music_.SetSong(0, "short.ogg", 100);
  ASSERT_EQ(music_.Play(0, 0, 1, 0, 1), 1);
  Render(kShort * 4);
  EXPECT_TRUE(Ogg().playing);
  EXPECT_GE(Ogg().loops, 3u);
  ASSERT_EQ(music_.Play(0, 0, 0, 0, 1), 1);
  Render(kShort * 3);
  EXPECT_FALSE(Ogg().playing);
  EXPECT_EQ(Ogg().loops, 0u);
  EXPECT_NEAR(static_cast<double>(Ogg().framesPlayed), kShort, 64);
}

// A chained file is streams one after another, each with its own channel
// count. Every stream plays with its own layout (1 to 8 channels, in
// Vorbis's order), folded into stereo: a centre and a rear centre to both
// sides, each left and right kept apart, the low-frequency channel left out.
TEST_F(MusicTest, ChainedAndMultiChannelOggSongsPlayEveryStreamWithItsChannels) {
  struct Stream {
    std::vector<double> tones;        // one tone per channel, Vorbis order
    std::vector<double> left, right;  // tones heard on each side
  };
  struct Case {
    const char* name;
    std::vector<Stream> streams;
  } cases[] = {
      {"stereo then mono", {{{440, 880}, {440}, {880}}, {{660}, {660}, {660}}}},
      {"mono then three", {{{660}, {660}, {660}}, {{440, 660, 880}, {440, 660}, {880, 660}}}},
      {"three channels", {{{440, 660, 880}, {440, 660}, {880, 660}}}},
      {"five then stereo", {{{440, 660, 880, 550, 990}, {440, 660, 550}, {880, 660, 990}}, {{440, 880}, {440}, {880}}}},
      {"four", {{{440, 880, 550, 990}, {440, 550}, {880, 990}}}},
      {"six, the last one low frequency", {{{440, 660, 880, 550, 990, 80}, {440, 660, 550}, {880, 660, 990}}}},
      {"seven", {{{440, 660, 880, 550, 990, 770, 80}, {440, 660, 550, 770}, {880, 660, 990, 770}}}},
      {"eight", {{{440, 660, 880, 550, 990, 1100, 1210, 80}, {440, 660, 550, 1100}, {880, 660, 990, 1210}}}},
  };
  ASSERT_EQ(Init(), 1);
  constexpr int kStreamFrames = platform::kMixRate;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file;
    int serial = 1;
    for (const Stream& st : c.streams) {
      std::vector<std::vector<float>> channels;
      for (double hz : st.tones) channels.push_back(Tone(hz, kStreamFrames, platform::kMixRate, 0.4f));
      file += EncodeOgg(channels, platform::kMixRate, serial++);
    }
    WriteNativeFile(dir_.path() + "/chain.ogg", file);
    music_.SetSong(0, "chain.ogg", 100);
    ASSERT_EQ(music_.Play(0, 0, 0, 0, 1), 1);
    const int total = kStreamFrames * static_cast<int>(c.streams.size());
    const std::vector<float> out = Render(total + 4096);
    EXPECT_FALSE(Ogg().playing);  // played to its end
    EXPECT_NEAR(static_cast<double>(Ogg().framesPlayed), total, 64);
    for (size_t k = 0; k < c.streams.size(); ++k) {
      const Stream& st = c.streams[k];
      const int from = static_cast<int>(k) * kStreamFrames + 4000, to = from + kStreamFrames - 8000;
      for (int side = 0; side < 2; ++side) {
        const std::vector<double>& heard = side == 0 ? st.left : st.right;
        for (double hz : st.tones) {
          const double level = ToneLevel(out, side, hz, from, to);
          const bool expected = std::find(heard.begin(), heard.end(), hz) != heard.end();
          SCOPED_TRACE(testing::Message() << "stream " << k << " side " << side << " tone " << hz);
          if (expected) {
            EXPECT_GT(level, 0.08);
          } else {
            EXPECT_LT(level, 0.01);
          }
        }
      }
    }
  }
}

// A song at another rate is converted to the mixing rate with a
// band-limited filter: a tone keeps its pitch and length and gains no images
// (straight-line interpolation leaves them 17-25 dB down); a chained song
// whose streams change rate or channel count plays each at its own and goes
// on across the join without a dip: every window of 2.5 ms there holds the
// tone as well as the codec lets the rest of the song hold it (a filter
// that starts afresh at the join leaves 27-32 dB there).
TEST_F(MusicTest, OggSongsAtOtherRatesKeepTheirToneAndLength) {
  struct Stream {
    int rate;
    int channels;
    int frames = 0;  // 0: a second
  };
  struct Case {
    std::vector<Stream> streams;  // the tone in every channel
    double hz;
  } cases[] = {{{{22050, 1}}, 5000},
               {{{32000, 1}}, 9000},
               {{{48000, 1}}, 10000},
               {{{22050, 1}, {48000, 1}}, 5000},
               {{{48000, 1}, {22050, 1}}, 5000},
               {{{11025, 1}, {44100, 1}}, 3000},
               {{{44100, 2}, {48000, 2}}, 5000},
               {{{48000, 6}, {48000, 2}}, 5000},
               // A last stream shorter than the stretch a join is drawn from.
               {{{22050, 1}, {48000, 1, 100}}, 5000},
               {{{48000, 1}, {22050, 1, 30}}, 5000}};
  ASSERT_EQ(Init(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.streams[0].rate << " Hz " << c.streams[0].channels << " ch first, tone "
                                    << c.hz << ", " << c.streams.size() << " streams");
    std::string file;
    int serial = 1;
    size_t total = 0;
    for (const Stream& st : c.streams) {
      const int frames = st.frames ? st.frames : st.rate;
      file +=
          EncodeOgg(std::vector<std::vector<float>>(st.channels, Tone(c.hz, frames, st.rate)), st.rate, serial++, 1.0f);
      total += platform::MixFramesOf(static_cast<size_t>(frames), st.rate);
    }
    WriteNativeFile(dir_.path() + "/rate.ogg", file);
    music_.SetSong(0, "rate.ogg", 100);
    ASSERT_EQ(music_.Play(0, 0, 0, 0, 1), 1);
    const std::vector<float> out = Render(static_cast<int>(total) + 4096);
    EXPECT_FALSE(Ogg().playing);
    // Each stream keeps its exact length at the mixing rate.
    EXPECT_EQ(Ogg().framesPlayed, total);
    for (size_t k = 0; k < c.streams.size(); ++k) {
      if (c.streams[k].frames) continue;  // too short to measure a tone in
      const int from = static_cast<int>(k) * platform::kMixRate + 4000;
      const double snr = ToneSnrDb(out, 0, c.hz, from, from + platform::kMixRate - 8000);
      EXPECT_GT(snr, 32.0) << "stream " << k;  // the codec's own noise is the bound here
    }
    const int window = platform::kMixRate / 400;
    for (size_t k = 1; k < c.streams.size(); ++k) {
      if (c.streams[k].frames) continue;
      const int join = static_cast<int>(k) * platform::kMixRate;
      for (int start = join - 4 * window; start < join + 4 * window; start += window / 2) {
        const double snr = ToneSnrDb(out, 0, c.hz, start, start + window);
        EXPECT_GT(snr, 40.0) << "window " << start - join << " from the join";
      }
    }
  }
}

// A start holds back what it can do without until its first frame is
// shown: the synthesizer and its sound font are not made, and a song's
// decoder keeps only the song's first moments ahead (well under the half
// second it keeps once the start is over). The hold ends with the first
// frame, with a question that needs the font now, or at its time limit
// (here moved out of the way until the test lets it pass, so a busy
// machine's slow steps do not reach it).
TEST_F(MusicTest, WhatAStartHoldsBackWaitsForItsFirstFrame) {
  struct Case {
    const char* endedBy;
    void (*end)();
  } cases[] = {
      {"the first frame", [] { platform::EndFirstFrameHold(); }},
      {"a question about the font", [] { platform::testing::SynthHasSoundFont(); }},
      {"the time limit", [] { platform::testing::SetFirstFrameHoldLimitMs(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endedBy);
    platform::testing::SetFirstFrameHoldLimitMs(3600 * 1000);
    platform::HoldWorkUntilFirstFrame();
    ASSERT_EQ(Init(), 1);
    music_.SetSong(0, "loop.ogg", 100);
    ASSERT_EQ(music_.Play(0, 0, 1, 0, 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(platform::testing::IsSynthReady());
    EXPECT_LT(Ogg().framesDecoded, uint64_t(platform::kMixRate / 3));
    c.end();
    // The held work then goes on by itself.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((!platform::testing::IsSynthReady() || Ogg().framesDecoded < uint64_t(platform::kMixRate * 7 / 10)) &&
           std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(platform::testing::IsSynthReady());
    EXPECT_GE(Ogg().framesDecoded, uint64_t(platform::kMixRate * 7 / 10));
    EXPECT_FALSE(platform::IsFirstFrameHoldOn());
    music_.Release();
  }
}

// Without its sound font the MIDI device takes the songs and sounds
// nothing; the report log says so once, however often music starts again.
TEST_F(MusicTest, AMissingSoundFontIsLoggedOnceAndMidiPlaysSilent) {
  platform::testing::ForgetAudioNotices();
  platform::testing::SetSoundFontPath(dir_.path() + "/none.sf2");
  for (int cycle = 0; cycle < 2; ++cycle) {
    ASSERT_EQ(Init(), 1);
    EXPECT_FALSE(platform::testing::SynthHasSoundFont());
    music_.SetSong(0, "song.mid", 100);
    ASSERT_EQ(music_.Play(0, 0, 1, 0, 1), 1);
    const std::vector<float> out = Render(8192);
    float loudest = 0;
    for (float v : out) loudest = std::max(loudest, std::fabs(v));
    EXPECT_LT(loudest, 1e-4f);  // the synthesizer's dither at most
    music_.Release();
  }
  platform::testing::SetSoundFontPath("");
  const std::string line =
      "サウンドフォント "_sj + dir_.path() + "/none.sf2 を読み込めません。MIDIの曲は音なしになります\n"_sj;
  const std::string log = ReadNativeFile(dir_.path() + "/Report_Game.txt");
  const size_t at = log.find(line);
  EXPECT_NE(at, std::string::npos) << log;
  EXPECT_EQ(log.find(line, at + 1), std::string::npos);  // once
}

TEST_F(MusicTest, OggPlayerThatCannotStartShowsItsErrorAndRequestsStaySilent) {
  platform::testing::SetAudioFailure(true);
  EXPECT_EQ(Init(), 0);
  platform::testing::SetAudioFailure(false);
  const auto boxes = platform::TakeShownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "oggの初期化に失敗！"_sj);
  EXPECT_EQ(music_.m_bInit, 1);
  EXPECT_EQ(music_.SetSong(0, "loop.ogg", 100), 0);
  EXPECT_EQ(music_.Play(0, 0, 1, 0, 1), 0);
  music_.Stop();
  EXPECT_EQ(music_.Release(), 1);
}

TEST_F(MusicTest, ReleaseAndInitCyclesTearEverythingDown) {
  for (int cycle = 0; cycle < 3; ++cycle) {
    ASSERT_EQ(Init(), 1);
    music_.SetSong(0, "song.mid", 100);
    music_.SetSong(1, "loop.ogg", 100);
    ASSERT_EQ(music_.Play(0, cycle % 2, 1, 0, 1), 1);
    Render(2048);
    EXPECT_TRUE(platform::testing::IsAudioOpen());
    EXPECT_EQ(music_.Release(), 1);
    EXPECT_FALSE(platform::testing::IsSynthOpen());
    EXPECT_FALSE(platform::testing::IsAudioOpen());
    EXPECT_EQ(music_.Release(), 0);
    EXPECT_EQ(music_.Play(0, 0, 1, 0, 1), 1);  // uninitialised: nothing to do
  }
}

TEST_F(MusicTest, FuzzedOggFilesNeverCrashThePlayer) {
  ASSERT_EQ(Init(), 1);
  const std::string base = ReadNativeFile(dir_.path() + "/loop.ogg");
  std::mt19937 rng(5);
  for (int i = 0; i < 60; ++i) {
    std::string file = base;
    for (int k = 0; k < 1 + static_cast<int>(rng() % 12); ++k) file[rng() % file.size()] = static_cast<char>(rng());
    if (rng() % 3 == 0) file.resize(rng() % file.size());
    WriteNativeFile(dir_.path() + "/f.ogg", file);
    music_.SetSong(0, "f.ogg", 100);
    music_.Play(0, 0, 1, 0, 1);
    Render(4096);
  }
}

// A song that cannot be read names the reason: without the permission to
// read it, it is not called missing. The look runs in a child that (as
// root) gives up what passes over the permissions.
TEST_F(MusicTest, AnOggSongWithoutReadPermissionIsNotCalledMissing) {
  const std::string path = dir_.path() + "/locked.ogg";
  WriteNativeFile(path, ReadNativeFile(dir_.path() + "/loop.ogg"));
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && !DropPermissionOverride()) ::_exit(100);
    ::_exit(static_cast<int>(platform::ExamineOggFile("locked.ogg")));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(platform::OggContent::Denied));
  EXPECT_EQ(platform::ExamineOggFile("gone.ogg"), platform::OggContent::Missing);
}

// The outside MIDI library binding, proven with a small library of our own
// that records the calls it gets.
TEST_F(MusicTest, AnOutsideMidiLibraryBesideTheProgramTakesTheMidiSongs) {
  const std::string source = dir_.path() + "/lib.c";
  WriteNativeFile(source, R"(
#include <stdio.h>
#include <string.h>
static char calls[4096];
static void note(const char* s) { strncat(calls, s, sizeof calls - strlen(calls) - 1); strncat(calls, ";", sizeof calls - strlen(calls) - 1); }
const char* FakeCalls(void) { return calls; }
int GGS4OpenDevice(int id, void* w) { char b[64]; snprintf(b, 64, "open %d %p", id, w); note(b); return 0; }
void GGS4CloseDevice(void) { note("close"); }
int GGS4AddListFromFileA(const char* p, int o, int id) { char b[300]; snprintf(b, 300, "add %s %d %d", p, o, id); note(b); return 0; }
int GGS4Play(int o, int id, int s, int f, int k) { char b[64]; snprintf(b, 64, "play %d %d %d %d %d", o, id, s, f, k); note(b); return 0; }
void GGS4Stop(int f) { char b[32]; snprintf(b, 32, "stop %d", f); note(b); }
void GGS4Pause(void) { note("pause"); }
void GGS4SetMasterVolume(int v) { char b[32]; snprintf(b, 32, "volume %d", v); note(b); }
void GGS4GetPlayerStatus(int* s, int size) { char b[32]; snprintf(b, 32, "status %d", size); note(b); s[0] = 1; }
)");
  const std::string lib = dir_.path() + "/GuruGuruSMF4.dll";
  const std::string command = "cc -shared -fPIC -o '" + lib + "' '" + source + "' 2>/dev/null";
  if (std::system(command.c_str()) != 0) GTEST_SKIP() << "no C compiler to build the test library";
  platform::testing::SetLibraryFolder(dir_.path());

  ASSERT_EQ(music_.Init({1, ogg_, midi_, 5, 1}), 1);
  EXPECT_EQ(music_.m_bGgs, 1);
  music_.SetSong(0, "bgm\\Title.MID", 50);
  ASSERT_EQ(music_.Play(0, 0, 1, 0, 1), 1);
  EXPECT_EQ(music_.m_States[0], 2);
  EXPECT_EQ(music_.m_Ggs.m_nMasterVolume, -64);
  EXPECT_EQ(music_.m_Ggs.Play(0, "bgm\\Title.MID", 0, 100), 0);  // the extension is compared exactly
  music_.Stop();

  platform::LibraryHandle h = platform::OpenLibrary(lib);
  ASSERT_NE(h, nullptr);
  auto calls = reinterpret_cast<const char* (*)()>(platform::LibrarySymbol(h, "FakeCalls"));
  ASSERT_NE(calls, nullptr);
  EXPECT_STREQ(calls(),
               "open -1100 (nil);status 20;pause;add bgm\\Title.mid 0 0;volume -64;play 1 0 0 0 0;"
               "status 20;pause;status 20;stop 0;");
  struct Case {
    int volume, master;
  } volumes[] = {{100, 0}, {50, -64}, {1, -126}, {0, -127}};
  for (const Case& c : volumes) {
    ASSERT_EQ(music_.m_Ggs.Play(0, "bgm\\Title.mid", 0, c.volume), 1);
    EXPECT_EQ(music_.m_Ggs.m_nMasterVolume, c.master);
    EXPECT_NE(std::string(calls()).rfind("volume " + std::to_string(c.master) + ";"), std::string::npos);
  }
  EXPECT_EQ(music_.Release(), 1);
  EXPECT_NE(std::string(calls()).find(";close;"), std::string::npos);
  platform::CloseLibrary(h);
}

TEST(MidiLibrary, WithoutTheLibraryOpenFailsAndMissingEntriesGiveFifteen) {
  ScopedTempDir dir;
  platform::testing::SetLibraryFolder(dir.path());
  cGgsPlayer player;
  EXPECT_EQ(player.Open(0), 0);
  EXPECT_EQ(player.Open(1), 0);
  EXPECT_EQ(GgsAddListFromFileA("a.mid", 0, 0), kGgsMissingEntry);
  EXPECT_EQ(GgsPlay(0, 0, 0, 0, 0), kGgsMissingEntry);
  EXPECT_EQ(player.Play(0, "a.mid", 1, 100), 0);
  GgsUnload();
  platform::testing::SetLibraryFolder("");
}

namespace {

// The first page of an Ogg stream whose first packet is packet.
std::string OggFirstPage(const std::string& packet) {
  std::string page = "OggS";
  page += '\0';
  page += '\x02';
  page.append(20, '\0');  // granule, serial, sequence, checksum
  page += '\x01';
  page += static_cast<char>(packet.size());
  page += packet;
  ogg_page og{};
  og.header = reinterpret_cast<unsigned char*>(page.data());
  og.header_len = 28;
  og.body = og.header + 28;
  og.body_len = static_cast<long>(packet.size());
  ogg_page_checksum_set(&og);
  return page;
}

// A WAV file of PCM samples of bits bits (little-endian), mono.
std::string PcmWave(uint16_t bits, uint32_t rate, const std::vector<int32_t>& samples) {
  auto put = [](std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  std::string data;
  for (int32_t v : samples) put(data, static_cast<uint32_t>(v), bits / 8);
  std::string file = "RIFF";
  put(file, static_cast<uint32_t>(36 + data.size()), 4);
  file += "WAVEfmt ";
  put(file, 16, 4);
  put(file, 1, 2);
  put(file, 1, 2);
  put(file, rate, 4);
  put(file, rate * bits / 8, 4);
  put(file, bits / 8, 2);
  put(file, bits, 2);
  file += "data";
  put(file, static_cast<uint32_t>(data.size()), 4);
  return file + data;
}

}  // namespace

// Sounds and songs of forms the player meets in the wild: what is easy to
// read plays, and everything else names its file and the reason in the
// report log, once however often it is asked for.
TEST_F(MusicTest, UnusableSoundsAndSongsAreNamedOnceAndReadableOnesPlay) {
  std::vector<int32_t> loud24, loud32;
  for (int i = 0; i < 4410; ++i) {
    const double v = std::sin(2 * M_PI * 441 * i / 44100.0);
    loud24.push_back(static_cast<int32_t>(v * 4000000));
    loud32.push_back(static_cast<int32_t>(v * 1000000000));
  }
  const std::string midiSong = MidiSong();
  const std::string whole = EncodeOgg(Tone(440, platform::kMixRate * 4));
  const std::string half = whole.substr(0, whole.size() / 2);
  std::filesystem::create_directory(dir_.path() + "/folder.ogg");
  struct Case {
    const char* file;
    std::string bytes;
    const char* why;               // null: it plays
    const char* damage = nullptr;  // what is wrong with a file that plays in part
  } cases[] = {
      {"se24.wav", PcmWave(24, 44100, loud24), nullptr},
      {"se32.wav", PcmWave(32, 44100, loud32), "32ビットのPCMには対応していません"_sj},
      {"opus.ogg", OggFirstPage(std::string("OpusHead\x01\x02\0\0\x80\xBB\0\0\0\0\0", 19)),
       "Ogg Opusには対応していません（Ogg Vorbisのみ再生できます）"_sj},
      {"flac.ogg",
       OggFirstPage(std::string("\x7F"
                                "FLAC\x01\0\0\x01",
                                9) +
                    "fLaC"),
       "Ogg FLACには対応していません（Ogg Vorbisのみ再生できます）"_sj},
      {"song.midi", midiSong, nullptr},
      {"karaoke.kar", midiSong, nullptr},
      {"gone.ogg", "", "ファイルが見つかりません"_sj},
      {"folder.ogg", "", "ファイルではなくフォルダです"_sj},
      {"text.ogg", "not a song", "Oggファイルではありません"_sj},
      {"zeros.ogg", "OggS" + std::string(60, '\0'), "壊れています（Oggの最初のページが正しくありません）"_sj},
      {"cut.ogg", whole.substr(0, 40), "壊れています（Oggの最初のページが正しくありません）"_sj},
      {"whole.ogg", whole, nullptr},
      {"half.ogg", half, nullptr, "途中で切れています。切れたところまで再生します"_sj},
  };
  platform::WindowHandle window =
      platform::CreateWindowObject([](platform::WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
  ASSERT_TRUE(DS_Init(window, 22050, 8, 1));
  ASSERT_EQ(Init(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    if (!c.bytes.empty()) WriteNativeFile(dir_.path() + "/" + c.file, c.bytes);
    const bool wave = std::string(c.file).find(".wav") != std::string::npos;
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (wave) {
        DSSOUNDDATA entry{};
        EXPECT_EQ(DSLoadSound(entry, c.file, 1, 0), c.why == nullptr);
        DSPlay(entry, 0);
        const std::vector<float> out = Render(2048);
        float loudest = 0;
        for (float v : out) loudest = std::max(loudest, std::fabs(v));
        if (!c.why) {
          EXPECT_NEAR(loudest, 4000000 / 8388608.0, 0.02);
        }
        DSFreeSound(entry);
      } else {
        music_.SetSong(0, c.file, 100);
        EXPECT_EQ(music_.Play(0, 0, 0, 0, 1), c.why ? 0 : 1);
        music_.Stop();
      }
    }
    const std::string log = ReadNativeFile(dir_.path() + "/Report_Game.txt");
    const std::string damaged = std::string(c.file) + " は壊れています："_sj + (c.damage ? c.damage : "") + "\n";
    const size_t damagedAt = log.find(damaged);
    EXPECT_EQ(damagedAt != std::string::npos, c.damage != nullptr) << log;
    if (c.damage) {
      EXPECT_EQ(log.find(damaged, damagedAt + 1), std::string::npos) << log;  // once
    }
    const std::string named = std::string(c.file) + " は使えません："_sj;
    const size_t at = log.find(named);
    if (!c.why) {
      EXPECT_EQ(at, std::string::npos) << log;
      continue;
    }
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.substr(at + named.size(), log.find('\n', at) - at - named.size()), std::string(c.why)) << log;
    EXPECT_EQ(log.find(named, at + 1), std::string::npos) << log;  // once
  }
  DSRelease();
  platform::DestroyWindowObject(window);
}
