#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_testing.h"
#include "platform/mixer.h"
#include "platform/mixer_testing.h"
#include "platform/resampler.h"
#include "support/test_support.h"

namespace {

class MixerTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::testing::SetManualAudio(true);
    ASSERT_TRUE(platform::AcquireAudio());
    // The limiter's release from what an earlier test played has passed:
    // each test hears its own sounds at full gain.
    Render(platform::kMixRate * 2);
  }
  void TearDown() override {
    platform::ReleaseAudio();
    platform::testing::SetManualAudio(false);
  }
  std::vector<float> Render(int frames) {
    std::vector<float> out(frames * 2);
    EXPECT_TRUE(platform::testing::RenderAudio(out.data(), frames));
    return out;
  }
};

// Sixteen-bit stereo frames at the mixing rate: left i * 100, right -i * 100.
std::vector<int16_t> Ramp(int frames) {
  std::vector<int16_t> s;
  for (int i = 0; i < frames; ++i) {
    s.push_back(static_cast<int16_t>(i * 100));
    s.push_back(static_cast<int16_t>(-i * 100));
  }
  return s;
}

struct Counter : platform::MixerSource {
  explicit Counter(float level = 0.25f, const char* name = "counter") : level(level), name(name) {}
  int frames = 0;
  float level;
  const char* name;
  const char* Name() const override { return name; }
  void Mix(float* out, int n) override {
    frames += n;
    for (int i = 0; i < n * 2; ++i) out[i] += level;
  }
};

}  // namespace

TEST(MixerVolume, GainIsTenToTheVolumeOverTwoThousandAndSilentAtTheBottom) {
  struct Case {
    int32_t mB;
    float gain;
  } cases[] = {{0, 1.0f},      {-2000, 0.1f},  {-4000, 0.01f}, {-600, 0.501187f},
               {-10000, 0.0f}, {-12000, 0.0f}, {500, 1.0f}};
  for (const Case& c : cases) EXPECT_NEAR(platform::GainOfVolume(c.mB), c.gain, 1e-5f) << c.mB;
}

TEST_F(MixerTest, BuffersPlayTheirSamplesAtTheirVolumeAndStopAtTheirEnd) {
  const std::vector<int16_t> ramp = Ramp(100);
  platform::SoundBuffer* b = platform::CreateSoundBuffer({44100, 2, 16}, ramp.data(), ramp.size() * 2);
  ASSERT_NE(b, nullptr);
  platform::SoundBuffer* copy = platform::DuplicateSoundBuffer(b);
  EXPECT_EQ(platform::SetSoundBufferVolume(copy, -2000), -2000);
  platform::PlaySoundBuffer(b, false);
  std::vector<float> out = Render(150);
  EXPECT_FLOAT_EQ(out[10 * 2], 1000 / 32768.0f);
  EXPECT_FLOAT_EQ(out[10 * 2 + 1], -1000 / 32768.0f);
  EXPECT_EQ(out[120 * 2], 0.0f);
  EXPECT_FALSE(platform::testing::GetSoundBufferState(b).playing);
  // The duplicate shares the samples but has its own volume and position.
  platform::PlaySoundBuffer(copy, true);
  out = Render(150);
  EXPECT_NEAR(out[10 * 2], 100.0f / 32768.0f, 1e-6f);
  EXPECT_NEAR(out[110 * 2], 100.0f / 32768.0f, 1e-6f);  // looped
  EXPECT_TRUE(platform::testing::GetSoundBufferState(copy).playing);
  EXPECT_EQ(platform::testing::GetSoundBufferState(b).frame, 100u);
  platform::ReleaseSoundBuffer(copy);
  platform::ReleaseSoundBuffer(b);
  EXPECT_EQ(platform::testing::LiveSoundBuffers(), 0);
}

TEST_F(MixerTest, UnplayableFormatsAreRefused) {
  const uint8_t data[64] = {};
  EXPECT_EQ(platform::CreateSoundBuffer({22050, 1, 32}, data, sizeof data), nullptr);
  EXPECT_EQ(platform::CreateSoundBuffer({22050, 3, 8}, data, sizeof data), nullptr);
  EXPECT_EQ(platform::CreateSoundBuffer({0, 1, 8}, data, sizeof data), nullptr);
  EXPECT_EQ(platform::CreateSoundBuffer({22050, 2, 16}, data, 3), nullptr);  // less than one frame
  EXPECT_EQ(platform::testing::LiveSoundBuffers(), 0);
}

TEST_F(MixerTest, SourcesAreMixedUntilRemoved) {
  Counter c;
  platform::AddMixerSource(&c);
  std::vector<float> out = Render(64);
  EXPECT_EQ(c.frames, 64);
  EXPECT_FLOAT_EQ(out[5], 0.25f);
  platform::RemoveMixerSource(&c);
  out = Render(64);
  EXPECT_EQ(c.frames, 64);
  EXPECT_FLOAT_EQ(out[5], 0.0f);
}

// The tap hears each source alone, with the output's time line, while the
// output is still the sum of them all.
TEST_F(MixerTest, TheTapHearsEachSourceAloneAndTheOutputIsTheirSum) {
  Counter loud(-0.5f, "loud"), quiet(0.125f, "quiet"), silent(0.0f, "silent");
  for (Counter* c : {&loud, &quiet, &silent}) platform::AddMixerSource(c);
  struct Heard {
    uint64_t frame;
    std::string source;
    float peak;
  };
  std::vector<Heard> heard;
  Render(10);
  const uint64_t start = platform::MixedFrames();
  platform::testing::SetMixerTap([&](uint64_t frame, const char* source, float peak) {
    heard.push_back({frame, source, peak});
  });
  const std::vector<float> out = Render(32);
  platform::testing::SetMixerTap(nullptr);
  Render(32);
  for (Counter* c : {&loud, &quiet, &silent}) platform::RemoveMixerSource(c);

  EXPECT_FLOAT_EQ(out[7], -0.375f);
  ASSERT_EQ(heard.size(), 3u);
  const Heard expected[] = {{start, "loud", 0.5f}, {start, "quiet", 0.125f}, {start, "silent", 0.0f}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(heard[i].frame, expected[i].frame);
    EXPECT_EQ(heard[i].source, expected[i].source);
    EXPECT_FLOAT_EQ(heard[i].peak, expected[i].peak);
  }
}

// A sound at another rate lasts exactly as long at the mixing rate as its
// header says at its own (rounded to the nearest frame): it still plays
// after that many frames and has ended one frame later.
TEST_F(MixerTest, AConvertedSoundIsExactlyAsLongAsItsHeaderSays) {
  for (uint32_t rate : {22050u, 11025u, 8000u, 48000u, 100u, 44101u}) {
    for (uint32_t frames : {rate / 3 + 1, rate / 7 + 2}) {
      SCOPED_TRACE(testing::Message() << rate << " Hz, " << frames << " frames");
      const std::vector<int16_t> pcm(frames, 1000);
      platform::SoundBuffer* b = platform::CreateSoundBuffer({rate, 1, 16}, pcm.data(), pcm.size() * 2);
      ASSERT_NE(b, nullptr);
      const int exact = static_cast<int>(std::llround(double(frames) * platform::kMixRate / rate));
      platform::PlaySoundBuffer(b, false);
      Render(exact);
      EXPECT_TRUE(platform::testing::GetSoundBufferState(b).playing);
      Render(1);
      EXPECT_FALSE(platform::testing::GetSoundBufferState(b).playing);
      platform::ReleaseSoundBuffer(b);
    }
  }
}

// Short sounds cost nothing until they play: each is converted by its
// first play, once for it and its copies. A long one is converted in the
// background from its making.
TEST_F(MixerTest, AShortSoundIsConvertedByItsFirstPlayOnly) {
  const std::vector<int16_t> pcm(22050 / 2, 1000);  // half a second at 22050 Hz
  const std::vector<int16_t> longPcm(22050 * 3, 1000);
  platform::testing::WaitForBackgroundConversions();
  const uint64_t before = platform::testing::SoundConversions();
  platform::SoundBuffer* a = platform::CreateSoundBuffer({22050, 1, 16}, pcm.data(), pcm.size() * 2);
  platform::SoundBuffer* b = platform::CreateSoundBuffer({11025, 1, 16}, pcm.data(), pcm.size() * 2);
  platform::SoundBuffer* copy = platform::DuplicateSoundBuffer(a);
  platform::SoundBuffer* song = platform::CreateSoundBuffer({22050, 1, 16}, longPcm.data(), longPcm.size() * 2);
  platform::testing::WaitForBackgroundConversions();
  const struct {
    platform::SoundBuffer* play;
    uint64_t converted;
  } steps[] = {{nullptr, 1}, {copy, 2}, {a, 2}, {copy, 2}, {b, 3}, {b, 3}, {song, 3}};
  for (const auto& step : steps) {
    if (step.play) platform::PlaySoundBuffer(step.play, false);
    EXPECT_EQ(platform::testing::SoundConversions() - before, step.converted);
  }
  for (platform::SoundBuffer* s : {copy, a, b, song}) platform::ReleaseSoundBuffer(s);
}

// A sound at another rate is converted with a band-limited filter: a tone
// comes out as that tone alone. Straight-line interpolation between the
// samples leaves images of it at 21-27 dB below.
TEST_F(MixerTest, SoundsAtOtherRatesKeepAPureTone) {
  struct Case {
    uint32_t rate;
    double hz;
    uint16_t channels;
  } cases[] = {{22050, 5000, 1}, {22050, 1000, 2}, {11025, 3000, 1}, {8000, 2500, 1}, {48000, 7000, 2}, {100, 30, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rate << " Hz, tone " << c.hz);
    const int frames = static_cast<int>(c.rate) * 3;  // three seconds
    std::vector<int16_t> pcm;
    for (int i = 0; i < frames; ++i) {
      const auto v = static_cast<int16_t>(std::lround(16000 * std::sin(2 * M_PI * c.hz * i / c.rate)));
      for (int ch = 0; ch < c.channels; ++ch) pcm.push_back(v);
    }
    platform::SoundBuffer* b = platform::CreateSoundBuffer({c.rate, c.channels, 16}, pcm.data(), pcm.size() * 2);
    ASSERT_NE(b, nullptr);
    platform::PlaySoundBuffer(b, false);
    const std::vector<float> out = Render(platform::kMixRate * 3 + 1000);
    EXPECT_FALSE(platform::testing::GetSoundBufferState(b).playing);
    EXPECT_EQ(platform::testing::GetSoundBufferState(b).frame, static_cast<uint32_t>(frames));
    // Three seconds at its own rate are three seconds at the mixing rate.
    int last = 0;
    for (int i = 0; i < platform::kMixRate * 3 + 1000; ++i) {
      if (out[i * 2] != 0.0f) last = i;
    }
    EXPECT_NEAR(last, platform::kMixRate * 3, 2);
    // The middle second (the filter rings in and out at the ends).
    for (int side = 0; side < 2; ++side) {
      EXPECT_GT(ToneSnrDb(out, side, c.hz, platform::kMixRate, platform::kMixRate * 2), 60.0) << side;
    }
    platform::ReleaseSoundBuffer(b);
  }
}

// Many sounds at full volume and a loud song together never pass full
// scale: the sum is limited, not clipped, and once they are over a quiet
// sound plays at its own level again.
TEST_F(MixerTest, ManyLoudSoundsAndASongTogetherStayWithinFullScale) {
  std::vector<int16_t> square;
  for (int i = 0; i < 22050; ++i) square.push_back(static_cast<int16_t>((i / 50) % 2 ? 32767 : -32768));
  std::vector<platform::SoundBuffer*> sounds;
  for (int k = 0; k < 24; ++k) {
    sounds.push_back(platform::CreateSoundBuffer({22050, 1, 16}, square.data(), square.size() * 2));
    ASSERT_NE(sounds.back(), nullptr);
  }
  Counter song(0.9f, "song");
  platform::AddMixerSource(&song);
  for (platform::SoundBuffer* b : sounds) platform::PlaySoundBuffer(b, false);
  const std::vector<float> out = Render(platform::kMixRate + 4096);
  platform::RemoveMixerSource(&song);
  float loudest = 0;
  for (float v : out) loudest = std::max(loudest, std::fabs(v));
  EXPECT_LE(loudest, 1.0f);
  EXPECT_GT(loudest, 0.9f);
  for (platform::SoundBuffer* b : sounds) platform::ReleaseSoundBuffer(b);
  Render(platform::kMixRate * 2);  // the limiter recovers
  const std::vector<int16_t> ramp = Ramp(100);
  platform::SoundBuffer* quiet = platform::CreateSoundBuffer({44100, 2, 16}, ramp.data(), ramp.size() * 2);
  platform::PlaySoundBuffer(quiet, false);
  EXPECT_FLOAT_EQ(Render(50)[10 * 2], 1000 / 32768.0f);
  platform::ReleaseSoundBuffer(quiet);
}

// A loud moment on either side alone lowers both sides at once to just
// within full scale; the gain then comes back over about 80 ms (a time
// constant of 3528 frames), not in one frame: a quiet sound that follows
// the moment starts lowered by as much and reaches its own level again.
TEST_F(MixerTest, TheLimiterWatchesBothSidesAndReleasesOverEightyMilliseconds) {
  // Ten milliseconds of one side over full scale, then both sides quiet.
  struct Burst : platform::MixerSource {
    int side = 0;
    int played = 0;
    const char* Name() const override { return "burst"; }
    void Mix(float* out, int n) override {
      for (int i = 0; i < n; ++i, ++played) {
        if (played < 441) {
          out[i * 2 + side] += 2.0f;
        } else {
          out[i * 2] += 0.25f;
          out[i * 2 + 1] += 0.25f;
        }
      }
    }
  };
  constexpr int kTimeConstant = platform::kMixRate * 8 / 100;
  for (int side : {0, 1}) {
    SCOPED_TRACE(side ? "right" : "left");
    Render(platform::kMixRate * 2);  // the left side's burst has passed
    Burst burst;
    burst.side = side;
    platform::AddMixerSource(&burst);
    const std::vector<float> out = Render(441 + kTimeConstant * 10);
    platform::RemoveMixerSource(&burst);
    float loudest = 0;
    for (int i = 0; i < 441; ++i) {
      loudest = std::max(loudest, std::fabs(out[i * 2 + side]));
      EXPECT_EQ(out[i * 2 + 1 - side], 0.0f);
    }
    EXPECT_LE(loudest, 1.0f);
    EXPECT_GT(loudest, 0.9f);
    // What is left of the cut, on each side, after the burst.
    auto cut = [&](int after, int s) { return 1.0f - out[(441 + after) * 2 + s] / 0.25f; };
    const float first = cut(0, side);
    EXPECT_GT(first, 0.4f) << "the gain came back at once";
    EXPECT_LT(first, 0.6f) << "cut deeper than full scale needs";
    for (int s : {0, 1}) {
      EXPECT_FLOAT_EQ(cut(0, s), first) << "both sides take one gain";
      EXPECT_NEAR(cut(kTimeConstant, s) / first, std::exp(-1.0f), 0.03f);
      EXPECT_NEAR(cut(kTimeConstant * 3, s) / first, std::exp(-3.0f), 0.01f);
      EXPECT_NEAR(cut(kTimeConstant * 10 - 1, s), 0.0f, 1e-4f);
    }
  }
}

// A running conversion over streams one after another (a chained song)
// joins them as one sound: a tone that goes on across a stream that
// changes rate comes out as the same tone, with no dip or click at the
// join above the 60 dB bar in any window of 2.5 ms, from a low tone up to
// 0.35 of the lower rate, and each stream keeps its exact length at the
// mixing rate, a last stream shorter than the filter's reach included.
TEST(Resampler, StreamsThatChangeRateJoinWithoutADip) {
  struct Pair {
    int from, to;
  } pairs[] = {{11025, 44100}, {48000, 22050}, {22050, 48000}, {44100, 48000}, {48000, 44100},
               {32000, 22050}, {32000, 96000}, {96000, 32000}, {8000, 96000}};
  const double tones[] = {0.1, 0.35};                 // of the lower rate
  const double lastSeconds[] = {0.2, 0.0005, 0.004};  // the second stream: long, or shorter than a join's stretch
  constexpr double kSeconds = 0.2;                    // the first stream: a whole number of frames at every rate here
  for (const Pair& c : pairs) {
    for (double tone : tones) {
      for (double last : lastSeconds) {
        const double hz = tone * std::min(c.from, c.to);
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << ", tone " << hz << " Hz, last stream " << last
                                        << " s");
        // The tone at the times of a stream's frames, both sides alike.
        auto stream = [&](int rate, double start, double seconds) {
          std::vector<float> s;
          for (int i = 0; i < static_cast<int>(std::lround(rate * seconds)); ++i) {
            const float v = static_cast<float>(0.5 * std::sin(2 * M_PI * hz * (start + static_cast<double>(i) / rate)));
            s.push_back(v);
            s.push_back(v);
          }
          return s;
        };
        const std::vector<float> a = stream(c.from, 0, kSeconds), b = stream(c.to, kSeconds, last);
        platform::Resampler r;
        std::vector<float> got;
        // In pieces shorter than the filter, so that the join waits for more.
        constexpr size_t kPiece = 37;
        for (size_t at = 0; at < a.size() / 2; at += kPiece)
          r.Process(a.data() + at * 2, std::min(kPiece, a.size() / 2 - at), c.from, false, got);
        for (size_t at = 0; at < b.size() / 2; at += kPiece)
          r.Process(b.data() + at * 2, std::min(kPiece, b.size() / 2 - at), c.to, false, got);
        r.Process(nullptr, 0, c.to, true, got);

        ASSERT_EQ(got.size() / 2,
                  platform::MixFramesOf(a.size() / 2, c.from) + platform::MixFramesOf(b.size() / 2, c.to));
        if (last < kSeconds) continue;  // the sound ends at the join: only its length counts
        const int join = static_cast<int>(std::lround(kSeconds * platform::kMixRate));
        // Windows of 2.5 ms over the join and around it.
        const int window = platform::kMixRate / 400;
        double worst = -400;
        for (int start = join - 4 * window; start < join + 4 * window; start += window / 2) {
          double error = 0, signal = 0;
          for (int i = start; i < start + window; ++i) {
            const double want = 0.5 * std::sin(2 * M_PI * hz * i / platform::kMixRate);
            for (int side = 0; side < 2; ++side) error += (got[i * 2 + side] - want) * (got[i * 2 + side] - want);
            signal += 2 * 0.125;  // the tone's power, both sides
          }
          worst = std::max(worst, 10 * std::log10(std::max(error, 1e-30) / signal));
        }
        EXPECT_LT(worst, -60.0);
      }
    }
  }
}
