// libFuzzer target for the MIDI file reader and the stream's buffer fill:
// the input is a Standard MIDI File after its first byte, which picks the
// block size of the fill (the player's own, or a small one that splits the
// song into many blocks). The reader must never crash or read past the
// file; a read file becomes a complete format-0 image. The fill then walks
// the image block by block as the stream does while it plays: every block
// holds whole events within its size, and every fill moves on until the
// image is used up.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/midi.h"
#include "platform/audio_testing.h"
#include "platform/backend.h"

#include "fuzz/record_fuzz.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void Put32(std::string& s, uint32_t v) {
  for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 255);
}

std::string Track(const std::string& events) {
  std::string t = "MTrk";
  Put32(t, static_cast<uint32_t>(events.size()));
  return t + events;
}

// A file of the given format and division with the tracks.
std::string Smf(int format, const std::vector<std::string>& tracks, int division = 480) {
  std::string f = "MThd";
  Put32(f, 6);
  f += static_cast<char>(0);
  f += static_cast<char>(format);
  f += static_cast<char>(0);
  f += static_cast<char>(tracks.size());
  f += static_cast<char>(division >> 8);
  f += static_cast<char>(division & 255);
  for (const std::string& t : tracks) f += Track(t);
  return f;
}

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

void WriteSeeds(const std::string& folder) {
  // A note with a tempo, a program change, a SysEx and a text; running
  // status in the second track of the format-1 file.
  const std::string first =
      Bytes({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xC0, 0x05, 0x00, 0xF0, 0x03, 0x41, 0x10, 0xF7, 0x10, 0x90,
             0x3C, 0x64, 0x81, 0x00, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x01, 0x02, 'h',  'i',  0x00, 0xFF, 0x2F, 0x00});
  const std::string second =
      Bytes({0x05, 0x91, 0x40, 0x50, 0x10, 0x43, 0x50, 0x20, 0x40, 0x00, 0x00, 0x43, 0x00, 0x00, 0xFF, 0x2F, 0x00});
  record_fuzz::WriteFile(folder + "/format0", std::string(1, '\0') + Smf(0, {first}));
  record_fuzz::WriteFile(folder + "/format1", std::string(1, '\1') + Smf(1, {first, second}, 96));
}

cMidiStream* g_Stream = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  record_fuzz::StartWithSeeds("/tmp/midi-fuzz-XXXXXX", WriteSeeds);
  platform::SetHeadless(true);
  platform::testing::SetManualAudio(true);
  // The stream of the program (with its device when a sound font is
  // there), loaded with each input in turn.
  record_fuzz::WriteFile("start.mid", Smf(0, {Bytes({0x00, 0xFF, 0x2F, 0x00})}));
  g_Stream = new cMidiStream("start.mid");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!record_fuzz::WriteInput(data, size)) return 0;
  cMidiStream& stream = *g_Stream;
  stream.Load("input.dat");
  if (!stream.m_lpImage) return 0;
  const int end = stream.ImageEnd();
  Check(end >= kSmfHeaderBytes && std::memcmp(stream.m_lpImage, "MThd", 4) == 0 &&
        std::memcmp(stream.m_lpImage + 14, "MTrk", 4) == 0);

  stream.m_nBufferSize = data[0] & 1 ? 64 : cMidiStream::kBufferSize;
  std::vector<char> buffer(cMidiStream::kBufferSize);
  platform::MidiBlock block;
  block.lpData = buffer.data();
  block.dwBufferLength = static_cast<uint32_t>(stream.m_nBufferSize);
  stream.m_nReadPos = kSmfHeaderBytes;
  while (stream.m_nReadPos < end) {
    const int used = stream.FillBuffer(block);
    Check(used > 0 && stream.m_nReadPos + used <= end);
    Check(block.dwBytesRecorded % 4 == 0 && block.dwBytesRecorded <= static_cast<uint32_t>(stream.m_nBufferSize));
    stream.m_nReadPos += used;
  }
  stream.m_nBufferSize = cMidiStream::kBufferSize;
  stream.m_nReadPos = kSmfHeaderBytes;
  return 0;
}
