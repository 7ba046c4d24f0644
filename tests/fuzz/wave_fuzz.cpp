// libFuzzer target for the wave reader and the sound buffers made from it:
// the input is a wave file after its first byte, which picks the copies
// (1-4) and the volume of the sound. The reader must never crash or read
// past the file; a read file has sample data no longer than the file. The
// sound loader then takes the same file: it loads the sound, whose copies
// play and mix a few blocks, or refuses it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/sound.h"
#include "platform/audio_testing.h"
#include "platform/backend.h"
#include "platform/messages.h"

#include "fuzz/record_fuzz.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void Put(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 255);
}

// A PCM wave file of frames frames with a "fmt " chunk of fmtSize bytes and
// an extra chunk before the data when given.
std::string Wave(int channels, uint32_t rate, int bits, int frames, uint32_t fmtSize = 16,
                 const char* extra = nullptr) {
  std::string fmt;
  Put(fmt, 1, 2);
  Put(fmt, static_cast<uint32_t>(channels), 2);
  Put(fmt, rate, 4);
  Put(fmt, rate * channels * bits / 8, 4);
  Put(fmt, static_cast<uint32_t>(channels * bits / 8), 2);
  Put(fmt, static_cast<uint32_t>(bits), 2);
  fmt.resize(fmtSize, '\0');
  std::string data;
  for (int i = 0; i < frames * channels * bits / 8; ++i) data += static_cast<char>(i * 37);
  std::string body = "WAVEfmt ";
  Put(body, fmtSize, 4);
  body += fmt;
  if (extra) {
    body += "LIST";
    Put(body, 4, 4);
    body += extra;
  }
  body += "data";
  Put(body, static_cast<uint32_t>(data.size()), 4);
  body += data;
  std::string file = "RIFF";
  Put(file, static_cast<uint32_t>(body.size()), 4);
  return file + body;
}

void WriteSeeds(const std::string& folder) {
  record_fuzz::WriteFile(folder + "/mono8", std::string(1, '\0') + Wave(1, 11025, 8, 64));
  record_fuzz::WriteFile(folder + "/stereo16", std::string(1, '\x05') + Wave(2, 44100, 16, 40, 18));
  record_fuzz::WriteFile(folder + "/list", std::string(1, '\x0a') + Wave(1, 22050, 16, 30, 16, "INFO"));
}

platform::WindowHandle g_Window;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  record_fuzz::StartWithSeeds("/tmp/wave-fuzz-XXXXXX", WriteSeeds);
  platform::SetHeadless(true);
  platform::testing::SetManualAudio(true);
  g_Window =
      platform::CreateWindowObject([](platform::WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
  if (!DS_Init(g_Window, 22050, 8, 1)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!record_fuzz::WriteInput(data, size)) return 0;
  WAVEREAD wave{};
  if (DSReadWave("input.dat", &wave)) {
    Check(wave.lpData != nullptr && wave.nSize > 0 && static_cast<size_t>(wave.nSize) <= size - 1);
  }
  DSFreeWave(&wave);

  const int copies = 1 + data[0] % 4;
  const int volume = -500 * ((data[0] >> 2) & 7);
  DSSOUNDDATA entry{};
  if (DSLoadSound(entry, "input.dat", copies, volume)) {
    Check(entry.nCount >= 1 && entry.nCount <= copies);
    for (int i = 0; i < entry.nCount; ++i) DSPlay(entry, i == 0 ? DSBPLAY_LOOPING : 0);
    std::vector<float> out(2 * 512);
    for (int block = 0; block < 4; ++block) platform::testing::RenderAudio(out.data(), 512);
  }
  DSFreeSound(entry);
  return 0;
}
