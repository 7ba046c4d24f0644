#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "foundation/log.h"
#include "foundation/sjis_literal.h"
#include "foundation/sound.h"
#include "platform/encoding.h"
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

// The extensible header as common tools write it (a "fmt " chunk of 40
// bytes): the plain fields with tag 0xFFFE and cbSize 22, the valid bits,
// the channel mask and the sub-format's GUID, whose first two bytes are
// the old format tag it stands for.
std::string Extensible(uint16_t channels, uint16_t bits, uint16_t subTag, const std::string& data) {
  Bytes fmt;
  fmt.u16(0xFFFE).u16(channels).u32(44100).u32(44100 * channels * bits / 8);
  fmt.u16(static_cast<uint16_t>(channels * bits / 8)).u16(bits).u16(22).u16(bits).u32(channels == 1 ? 4 : 3);
  fmt.u16(subTag).raw(std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14));
  Bytes body;
  body.raw("WAVEfmt ").u32(40).raw(fmt.s).raw("data").u32(static_cast<uint32_t>(data.size())).raw(data);
  return Bytes().raw("RIFF").u32(static_cast<uint32_t>(body.s.size())).raw(body.s).s;
}

// The file with its RIFF size (at 4) or its data size set to size.
std::string WithSize(std::string file, const char* chunk, uint32_t size) {
  const size_t at = std::string(chunk) == "RIFF" ? 4 : file.find(chunk) + 4;
  std::memcpy(&file[at], &size, 4);
  return file;
}

const auto& kRefusedFormat =
    "x.wav の読み込みに失敗しました…\n対応していない形式か、不正なwavファイルです。\n本ソフトではPCM形式のみ再生できます。"_sj;
const auto& kNotPcm =
    "x.wav の読み込みに失敗しました…\nPCM形式以外の形式です。\n本ソフトではPCM形式のみ再生できます。"_sj;
const auto& kNotRiff = "x.wav の読み込みに失敗しました…\n不正なファイルです。"_sj;

}  // namespace

// Headers of every form the reader meets: the plain one, the extensible one
// that common tools write for PCM (read as the plain one at every sample
// size), and sizes a streaming recorder leaves 0 or too large (the samples
// run to the end of the file).
TEST(ReadWave, AcceptsPcmAndRefusesOtherFilesWithTheirMessages) {
  const std::string samples(96, '\x80');
  std::string noData = Wave(1, 1, 22050, 8, 16, "");
  const std::string noFmt = Bytes().raw("RIFF").u32(12).raw("WAVEdata").u32(0).s;
  const std::string plain = Wave(1, 1, 22050, 8, 16, samples);
  const std::string floats =
      "x.wav の読み込みに失敗しました…\nPCM形式以外の形式です（拡張形式のサブフォーマット {00000003-0000-0010-8000-00AA00389B71}（IEEE浮動小数点））。\n本ソフトではPCM形式のみ再生できます。"_sj;
  std::string alien = Extensible(2, 16, 1, samples);
  alien[20 + 24 + 15] = 0x72;  // the GUID's last byte: no longer a format tag's
  const std::string alienLine =
      "x.wav の読み込みに失敗しました…\nPCM形式以外の形式です（拡張形式のサブフォーマット {00000001-0000-0010-8000-00AA00389B72}）。\n本ソフトではPCM形式のみ再生できます。"_sj;
  struct Case {
    const char* name;
    std::string file;
    bool ok;
    std::string message;              // expected line in the report log, or empty for none
    uint16_t channels = 1, bits = 8;  // of the format read
  } cases[] = {
      {"fmt 16", plain, true, ""},
      {"fmt 18", Wave(1, 2, 44100, 16, 18, samples), true, "", 2, 16},
      {"fmt 20", Wave(1, 1, 22050, 8, 20, samples), false, kRefusedFormat},
      {"tag 3", Wave(3, 1, 22050, 32, 16, samples), false, kNotPcm},
      {"not riff", "RIFX" + plain.substr(4), false, kNotRiff},
      {"empty data", noData, false, ""},
      {"no fmt", noFmt, false, ""},
      {"truncated fmt", plain.substr(0, 30), false, kRefusedFormat},
      {"extensible 8 bits", Extensible(1, 8, 1, samples), true, "", 1, 8},
      {"extensible 16 bits", Extensible(2, 16, 1, samples), true, "", 2, 16},
      {"extensible 24 bits", Extensible(1, 24, 1, samples), true, "", 1, 24},
      {"extensible 32 bits", Extensible(2, 32, 1, samples), true, "", 2, 32},
      {"extensible float", Extensible(1, 32, 3, samples), false, floats},
      {"extensible other", alien, false, alienLine},
      {"extensible cut short", WithSize(Extensible(1, 16, 1, samples).erase(20 + 24, 16), "fmt ", 24), false,
       kRefusedFormat},
      {"riff size 0", WithSize(plain, "RIFF", 0), true, ""},
      {"data size 0", WithSize(plain, "data", 0), true, ""},
      {"both sizes 0", WithSize(WithSize(Extensible(1, 24, 1, samples), "RIFF", 0), "data", 0), true, "", 1, 24},
      {"sizes past the end", WithSize(WithSize(plain, "RIFF", 0xFFFFFFFF), "data", 0xFFFFFFFF), true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    ASSERT_EQ(InitLog("Report_Game.txt"), 1);
    WriteNativeFile(dir.path() + "/x.wav", c.file);
    WAVEREAD wave;
    EXPECT_EQ(DSReadWave("x.wav", &wave), c.ok);
    const std::string log = ReadNativeFile("Report_Game.txt");
    EXPECT_EQ(log, c.message.empty() ? "" : c.message + "\n");
    if (c.ok) {
      EXPECT_EQ(wave.wfx.wFormatTag, WAVE_FORMAT_PCM);
      EXPECT_EQ(wave.wfx.nChannels, c.channels);
      EXPECT_EQ(wave.wfx.wBitsPerSample, c.bits);
      EXPECT_EQ(wave.wfx.nBlockAlign, c.channels * c.bits / 8);
      EXPECT_EQ(wave.nSize, 96);
      EXPECT_TRUE(wave.lpData && wave.lpData[0] == 0x80);
    }
    DSFreeWave(&wave);
    EXPECT_EQ(wave.lpData, nullptr);
  }
}

// A data chunk whose size was left 0 holds what lies up to the chunk after
// it (or the end of the file), without the pad byte that evens an odd
// length: neither the chunk's bytes nor the pad play as samples. A chunk of
// odd length has its pad after it too, and a chunk starts at an even
// offset: samples that look like a chunk at an odd one are samples.
TEST(ReadWave, DataOfUnknownSizeEndsWhereItsChunkEnds) {
  const std::string list = Bytes().raw("LIST").u32(18).raw("INFOISFT").u32(6).raw(std::string("tool\0\0", 6)).s;
  const std::string odd = Bytes().raw("LIST").u32(17).raw("INFOISFT").u32(5).raw(std::string("tool\0", 5)).s;
  // At offset 1 of 96 bytes of samples: a chunk's name and a size that ends
  // it where the samples end.
  const std::string lookalike = Bytes().raw("junk").u32(96 - 1 - 8).s;
  struct Case {
    const char* name;
    uint16_t channels, bits;
    size_t samples;          // bytes of samples
    std::string after;       // what follows them: a pad byte, a chunk, both
    std::string atOne = "";  // bytes the samples hold from offset 1
  } cases[] = {
      {"then a chunk", 1, 8, 96, list},
      {"then a pad byte", 1, 8, 95, std::string(1, '\0')},
      {"then a pad byte and a chunk", 1, 8, 95, std::string(1, '\0') + list},
      {"stereo 16 bits then a chunk", 2, 16, 96, list},
      {"then nothing", 1, 8, 95, ""},
      {"then a chunk of odd length and its pad", 1, 8, 96, odd + std::string(1, '\0')},
      {"then a chunk of odd length, its pad and a chunk", 1, 8, 96, odd + std::string(1, '\0') + list},
      {"holding a chunk's look at an odd offset, then a chunk", 1, 8, 96, list, lookalike},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    ASSERT_EQ(InitLog("Report_Game.txt"), 1);
    std::string samples(c.samples, '\x81');
    samples.replace(1, c.atOne.size(), c.atOne);
    const std::string file = WithSize(Wave(1, c.channels, 22050, c.bits, 16, samples), "data", 0);
    const std::string whole = WithSize(file + c.after, "RIFF", static_cast<uint32_t>(file.size() + c.after.size() - 8));
    WriteNativeFile(dir.path() + "/x.wav", whole);
    WAVEREAD wave;
    ASSERT_TRUE(DSReadWave("x.wav", &wave));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(wave.lpData), wave.nSize), samples);
    DSFreeWave(&wave);
  }
}

// A sound that cannot be loaded is named with the reason in its line.
TEST(ReadWave, ASoundThatCannotBeLoadedIsNamedWithItsCause) {
  const std::string samples(16, '\x80');
  const std::string plain = Wave(1, 1, 22050, 8, 16, samples);
  const std::string noData = Bytes().raw("RIFF").u32(28).raw("WAVEfmt ").u32(16).raw(plain.substr(20, 16)).s;
  struct Case {
    const char* name;
    std::string file;  // empty: no file
    const char* why;
  } cases[] = {
      {"missing", "", "ファイルが見つかりません"_sj},
      {"empty data", Wave(1, 1, 22050, 8, 16, ""), "data チャンクが空です（音のデータがありません）"_sj},
      {"empty data then a chunk", WithSize(Wave(1, 1, 22050, 8, 16, "") + "LIST" + std::string(4, '\0'), "RIFF", 44),
       "data チャンクが空です（音のデータがありません）"_sj},
      {"no data chunk", noData, "data チャンク（音のデータ）がありません"_sj},
      {"no fmt chunk", Bytes().raw("RIFF").u32(28).raw("WAVEdata").u32(16).raw(samples).s,
       "fmt チャンク（音の形式）がありません"_sj},
      {"not a wave", "RIFX" + plain.substr(4), "RIFF WAVEのファイルではありません"_sj},
      {"not pcm", Wave(3, 1, 22050, 32, 16, samples), "PCM形式以外の形式です"_sj},
      {"a fmt chunk over 18 bytes", Wave(2, 1, 22050, 4, 50, samples),
       "fmt チャンクが対応していない形式か、壊れています"_sj},
      {"extensible, not pcm", Extensible(1, 32, 3, samples), "PCM形式以外の形式です"_sj},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    ASSERT_EQ(InitLog("Report_Game.txt"), 1);
    // The game names its sounds with a backslash; the line shows '/'.
    std::filesystem::create_directory(dir.path() + "/wave");
    if (!c.file.empty()) WriteNativeFile(dir.path() + "/wave/x.wav", c.file);
    platform::SoundBuffer* buffer = nullptr;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(DSCreateBuffer(&buffer, "wave\\x.wav"));
    // The terminal is told the same, in UTF-8.
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("tobimaru: wave/x.wav: " +
                        platform::Cp932ToUtf8Lossy(std::string("読み込みに失敗しました！（"_sj) + c.why)),
              std::string::npos)
        << told;
    const std::string line = std::string("wave/x.wav の読み込みに失敗しました！（"_sj) + c.why + "）\n"_sj;
    const std::string log = ReadNativeFile("Report_Game.txt");
    EXPECT_TRUE(log.ends_with(line)) << log;
    EXPECT_EQ(log.find("wave\\x.wav"), std::string::npos) << log;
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
  testing::internal::CaptureStderr();
  ASSERT_TRUE(DSReadWave("x.wav", &wave));
  EXPECT_EQ(wave.nSize, 40);
  DSFreeWave(&wave);
  // Played up to its cut, and said so in the report log and on the terminal.
  const std::string cut = "途中で切れています。切れたところまで再生します"_sj;
  EXPECT_EQ(ReadNativeFile("Report_Game.txt"), "x.wav は壊れています："_sj + cut + "\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "tobimaru: x.wav: " + platform::Cp932ToUtf8Lossy("壊れています："_sj + cut) + "\n");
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
