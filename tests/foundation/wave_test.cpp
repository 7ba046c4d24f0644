#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "foundation/log.h"
#include "foundation/sjis_literal.h"
#include "foundation/sound.h"
#include "support/bytes.h"
#include "support/test_support.h"

namespace {

// A RIFF WAVE file: a "fmt " chunk of fmtSize bytes (16, 18 or more) with
// the given tag, and a data chunk.
std::string Wave(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint32_t fmtSize,
                 const std::string& data) {
  Bytes fmt;
  fmt.u16(tag).u16(channels).u32(rate).u32(rate * channels * bits / 8);
  fmt.u16(static_cast<uint16_t>(channels * bits / 8)).u16(bits);
  fmt.s.resize(fmtSize, '\0');
  Bytes body;
  body.raw("WAVEfmt ").u32(fmtSize).raw(fmt.s).raw("data").u32(static_cast<uint32_t>(data.size())).raw(data);
  return Bytes().raw("RIFF").u32(static_cast<uint32_t>(body.s.size())).raw(body.s).s;
}

const auto& kRefusedFormat =
    "x.wav の読み込みに失敗しました…\n対応していない形式か、不正なwavファイルです。\n本ソフトではPCM形式のみ再生できます。"_sj;
const auto& kNotPcm = "x.wav の読み込みに失敗しました…\nPCM形式以外の形式です。\n本ソフトではPCM形式のみ再生できます。"_sj;
const auto& kNotRiff = "x.wav の読み込みに失敗しました…\n不正なファイルです。"_sj;

}  // namespace

TEST(ReadWave, AcceptsPcmAndRefusesOtherFilesWithTheirMessages) {
  const std::string samples(100, '\x80');
  std::string noData = Wave(1, 1, 22050, 8, 16, "");
  const std::string noFmt = Bytes().raw("RIFF").u32(12).raw("WAVEdata").u32(0).s;
  struct Case {
    const char* name;
    std::string file;
    bool ok;
    const char* message;  // expected line in the report log, or null for none
  } cases[] = {
      {"fmt 16", Wave(1, 1, 22050, 8, 16, samples), true, nullptr},
      {"fmt 18", Wave(1, 2, 44100, 16, 18, samples), true, nullptr},
      {"fmt 20", Wave(1, 1, 22050, 8, 20, samples), false, kRefusedFormat},
      {"tag 3", Wave(3, 1, 22050, 32, 16, samples), false, kNotPcm},
      {"not riff", "RIFX" + Wave(1, 1, 22050, 8, 16, samples).substr(4), false, kNotRiff},
      {"empty data", noData, false, nullptr},
      {"no fmt", noFmt, false, nullptr},
      {"truncated fmt", Wave(1, 1, 22050, 8, 16, samples).substr(0, 30), false, kRefusedFormat},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    ASSERT_EQ(InitLog("Report_Game.txt"), 1);
    WriteNativeFile(dir.path() + "/x.wav", c.file);
    WAVEREAD wave;
    EXPECT_EQ(DSReadWave("x.wav", &wave), c.ok);
    const std::string log = ReadNativeFile("Report_Game.txt");
    if (c.message) {
      EXPECT_EQ(log, std::string(c.message) + "\n");
    } else {
      EXPECT_EQ(log, "");
    }
    if (c.ok) {
      EXPECT_EQ(wave.nSize, 100);
      ASSERT_NE(wave.lpData, nullptr);
      EXPECT_EQ(wave.lpData[0], 0x80);
    }
    DSFreeWave(&wave);
    EXPECT_EQ(wave.lpData, nullptr);
  }
}

TEST(ReadWave, MissingFileIsRefusedWithoutAMessage) {
  ScopedTempDir dir;
  ASSERT_EQ(InitLog("Report_Game.txt"), 1);
  WAVEREAD wave;
  EXPECT_FALSE(DSReadWave("none.wav", &wave));
  EXPECT_EQ(ReadNativeFile("Report_Game.txt"), "");
}

TEST(ReadWave, DataChunkLongerThanTheFileKeepsWhatIsThere) {
  ScopedTempDir dir;
  ASSERT_EQ(InitLog("Report_Game.txt"), 1);
  std::string file = Wave(1, 1, 22050, 8, 16, std::string(64, 'a'));
  file.resize(file.size() - 24);  // the data chunk still says 64 bytes
  WriteNativeFile(dir.path() + "/x.wav", file);
  WAVEREAD wave;
  ASSERT_TRUE(DSReadWave("x.wav", &wave));
  EXPECT_EQ(wave.nSize, 40);
  DSFreeWave(&wave);
}

TEST(ReadWave, FuzzedFilesNeverCrash) {
  ScopedTempDir dir;
  ASSERT_EQ(InitLog("Report_Game.txt"), 1);
  const std::string base = Wave(1, 2, 11025, 16, 18, std::string(256, '\x10'));
  std::mt19937 rng(1234);
  for (int i = 0; i < 400; ++i) {
    std::string file = base;
    const int flips = 1 + static_cast<int>(rng() % 8);
    for (int k = 0; k < flips; ++k) file[rng() % file.size()] = static_cast<char>(rng());
    if (rng() % 3 == 0) file.resize(rng() % file.size());
    WriteNativeFile(dir.path() + "/x.wav", file);
    WAVEREAD wave;
    if (DSReadWave("x.wav", &wave)) {
      EXPECT_GT(wave.nSize, 0);
      EXPECT_LE(static_cast<size_t>(wave.nSize), file.size());
    }
    DSFreeWave(&wave);
  }
}
