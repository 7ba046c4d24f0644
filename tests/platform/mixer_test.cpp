#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/audio.h"
#include "platform/mixer.h"

namespace {

class MixerTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::SetManualAudio(true);
    ASSERT_TRUE(platform::AcquireAudio());
  }
  void TearDown() override {
    platform::ReleaseAudio();
    platform::SetManualAudio(false);
  }
  std::vector<float> Render(int frames) {
    std::vector<float> out(frames * 2);
    EXPECT_TRUE(platform::RenderAudio(out.data(), frames));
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
  int frames = 0;
  void Mix(float* out, int n) override {
    frames += n;
    for (int i = 0; i < n * 2; ++i) out[i] += 0.25f;
  }
};

}  // namespace

TEST(MixerVolume, GainIsTenToTheVolumeOverTwoThousandAndSilentAtTheBottom) {
  struct Case {
    int32_t mB;
    float gain;
  } cases[] = {{0, 1.0f}, {-2000, 0.1f}, {-4000, 0.01f}, {-600, 0.501187f}, {-10000, 0.0f}, {-12000, 0.0f}, {500, 1.0f}};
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
  EXPECT_FALSE(platform::GetSoundBufferState(b).playing);
  // The duplicate shares the samples but has its own volume and position.
  platform::PlaySoundBuffer(copy, true);
  out = Render(150);
  EXPECT_NEAR(out[10 * 2], 100.0f / 32768.0f, 1e-6f);
  EXPECT_NEAR(out[110 * 2], 100.0f / 32768.0f, 1e-6f);  // looped
  EXPECT_TRUE(platform::GetSoundBufferState(copy).playing);
  EXPECT_EQ(platform::GetSoundBufferState(b).frame, 100u);
  platform::ReleaseSoundBuffer(copy);
  platform::ReleaseSoundBuffer(b);
  EXPECT_EQ(platform::LiveSoundBuffers(), 0);
}

TEST_F(MixerTest, UnplayableFormatsAreRefused) {
  const uint8_t data[64] = {};
  EXPECT_EQ(platform::CreateSoundBuffer({22050, 1, 24}, data, sizeof data), nullptr);
  EXPECT_EQ(platform::CreateSoundBuffer({22050, 3, 8}, data, sizeof data), nullptr);
  EXPECT_EQ(platform::CreateSoundBuffer({0, 1, 8}, data, sizeof data), nullptr);
  EXPECT_EQ(platform::CreateSoundBuffer({22050, 2, 16}, data, 3), nullptr);  // less than one frame
  EXPECT_EQ(platform::LiveSoundBuffers(), 0);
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
