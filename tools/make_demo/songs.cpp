// The music of the demo game, composed by code: Standard MIDI Files for the
// stages and menus, and the title song rendered and encoded as Ogg Vorbis.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "make_demo/demo.h"

namespace demo {
namespace {

// An eighth is half a quarter note, so two of these make the 480 ticks that SongFile writes as the
// header's division.
constexpr int kTicksPerEighth = 240;  // division 480 per quarter note

// A tune: notes "C5/2" (pitch and octave, then eighths), "r/2" a rest,
// '#' or 'b' after the letter.
struct Note {
  int pitch;  // MIDI key, -1 rest
  int eighths;
};

// Reads tokens split at white space. The table restarts at C, so A and B count as 9 and 11 above
// the C of their own octave, and adding 12 * (octave + 1) makes C4 key 60. "G#4/4" gives 7 + 1 +
// 60 = 68 for four eighths. Nothing is checked: each token needs a slash, a capital A to G or a
// small r first, and a one-digit octave.
std::vector<Note> ParseTune(const std::string& text) {
  std::vector<Note> notes;
  std::istringstream in(text);
  std::string token;
  while (in >> token) {
    const size_t slash = token.find('/');
    const int length = std::atoi(token.c_str() + slash + 1);
    if (token[0] == 'r') {
      notes.push_back({-1, length});
      continue;
    }
    static const int base[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    int pitch = base[token[0] - 'A'];
    size_t i = 1;
    // The letter B is a capital at index 0, so a small b at index 1 can only mean a flat.
    if (token[i] == '#') ++pitch, ++i;
    if (token[i] == 'b') --pitch, ++i;
    const int octave = token[i] - '0';
    notes.push_back({pitch + 12 * (octave + 1), length});
  }
  return notes;
}

struct Song {
  const char* path;
  int tempo;  // quarter notes per minute
  int leadProgram, bassProgram;
  std::string tune;
  // SongFile starts over when the roots run out before the tune does, so the list may be shorter
  // than the tune but never empty.
  std::vector<int> chordRoots;  // MIDI keys, one per bar (8 eighths)
  // Picks the third in the bass pattern: 3 semitones above the root when set, 4 otherwise.
  bool minor;
  bool drums;
};

// ---- Standard MIDI File writing ------------------------------------------------

void PutVar(std::string& s, uint32_t v) {
  // Four bytes of 7 bits hold values up to 0x0FFFFFFF, the largest a MIDI variable-length number
  // may have.
  uint8_t bytes[4];
  int n = 0;
  do {
    bytes[n++] = static_cast<uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v && n < 4);
  // The groups were collected lowest first and go out highest first, with the top bit set on all
  // but the last byte. 240 becomes 0x81 0x70.
  for (int i = n - 1; i >= 0; --i) s.push_back(static_cast<char>(bytes[i] | (i ? 0x80 : 0)));
}

// MIDI files store numbers high byte first, whatever the machine's own order: 480 in two bytes is
// 0x01 0xE0.
void PutBig(std::string& s, uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) s.push_back(static_cast<char>((v >> (8 * i)) & 255));
}

struct Event {
  // Absolute time from the start of the song; Track turns it into the gap since the previous
  // event.
  uint32_t tick;
  std::string bytes;
};

std::string Track(std::vector<Event> events) {
  // Sorting keeps the unsigned gaps below from wrapping, since AddNote adds a note's end before
  // the next note's start. It must be stable: the instrument and volume events share tick 0 with
  // the first note and have to stay ahead of it.
  std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });
  std::string data;
  uint32_t now = 0;
  for (const Event& e : events) {
    PutVar(data, e.tick - now);
    data += e.bytes;
    now = e.tick;
  }
  PutVar(data, 0);
  data += "\xFF\x2F";
  // The end-of-track event is FF 2F 00. Its zero is pushed separately because appending a string
  // literal stops at the first zero byte.
  data.push_back('\0');
  std::string track = "MTrk";
  // The length covers the events and the end marker, but not the tag or the length field itself.
  PutBig(track, static_cast<uint32_t>(data.size()), 4);
  return track + data;
}

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// The key is released 10 ticks early, so a repeated note is let go before it is struck again: two
// A4/1 in a row sound from 0 to 230 and from 240 to 470. The length must be more than 10 ticks.
void AddNote(std::vector<Event>& events, int channel, int key, int velocity, uint32_t start, uint32_t length) {
  events.push_back({start, Bytes({0x90 | channel, key, velocity})});
  events.push_back({start + length - 10, Bytes({0x80 | channel, key, 0})});
}

// Bass and drums under the tune: root and fifth in eighths, a back beat.
std::string SongFile(const Song& song) {
  const std::vector<Note> tune = ParseTune(song.tune);
  std::vector<Event> tempo, lead, bass, drums;
  // The tempo event holds microseconds per quarter note in three bytes: 120 a minute gives 500000,
  // written 07 A1 20. A tempo of zero would divide by zero.
  const uint32_t microsPerQuarter = 60000000u / static_cast<uint32_t>(song.tempo);
  tempo.push_back(
      {0, Bytes({0xFF, 0x51, 3, static_cast<int>(microsPerQuarter >> 16),
                 static_cast<int>((microsPerQuarter >> 8) & 255), static_cast<int>(microsPerQuarter & 255)})});
  tempo.push_back({0, Bytes({0xFF, 0x58, 4, 4, 2, 24, 8})});
  // General MIDI on, as a song for any General MIDI device begins.
  tempo.push_back({0, Bytes({0xF0, 5, 0x7E, 0x7F, 0x09, 0x01, 0xF7})});

  lead.push_back({0, Bytes({0xC0, song.leadProgram})});
  lead.push_back({0, Bytes({0xB0, 7, 100})});
  uint32_t at = 0;
  for (const Note& n : tune) {
    const uint32_t length = static_cast<uint32_t>(n.eighths) * kTicksPerEighth;
    // A rest adds no event but still moves the time on.
    if (n.pitch >= 0) AddNote(lead, 0, n.pitch, 96, at, length);
    at += length;
  }
  // Trailing rests count, so the closing r/2 of the field tune fills its eighth bar and the end
  // falls on tick 15360.
  const uint32_t end = at;

  bass.push_back({0, Bytes({0xC1, song.bassProgram})});
  bass.push_back({0, Bytes({0xB1, 7, 90})});
  const uint32_t bar = 8 * kTicksPerEighth;
  for (uint32_t t = 0, b = 0; t < end; t += bar, ++b) {
    const int root = song.chordRoots[b % song.chordRoots.size()];
    // Semitones above the root, one per eighth. Over root 48 in major the bar runs 48, 60, 55, 60,
    // 48, 60, 52, 55.
    const int pattern[8] = {0, 12, 7, 12, 0, 12, song.minor ? 3 : 4, 7};
    for (int i = 0; i < 8; ++i)
      AddNote(bass, 1, root + pattern[i], i % 2 ? 70 : 90, t + i * kTicksPerEighth, kTicksPerEighth);
    if (song.drums)
      for (int i = 0; i < 8; ++i) {
        const uint32_t tick = t + i * kTicksPerEighth;
        // Channel 9, counted from 0, is General MIDI percussion, where the key picks the
        // instrument: 42 is the closed hi-hat, 36 the bass drum and 38 the snare.
        AddNote(drums, 9, 42, 60, tick, kTicksPerEighth / 2);
        if (i == 0 || i == 4 || i == 5) AddNote(drums, 9, 36, 100, tick, kTicksPerEighth / 2);
        if (i == 2 || i == 6) AddNote(drums, 9, 38, 90, tick, kTicksPerEighth / 2);
      }
  }
  tempo.push_back({end, Bytes({0xFF, 0x06, 4, 'l', 'o', 'o', 'p'})});

  std::string file = "MThd";
  PutBig(file, 6, 4);
  PutBig(file, 1, 2);
  // The track count must match the tracks appended below, so both depend on the same drums flag.
  PutBig(file, song.drums ? 4 : 3, 2);
  PutBig(file, 4 * kTicksPerEighth / 2, 2);
  file += Track(tempo) + Track(lead) + Track(bass);
  if (song.drums) file += Track(drums);
  return file;
}

// Built on the first call and kept for the whole run, so the reference stays valid.
const std::vector<Song>& Songs() {
  static const std::vector<Song> songs = {
      // A bright march for the meadows.
      {"bgm\\field.mid",
       138,
       80,
       38,
       "E5/2 G5/1 A5/1 G5/2 E5/2 D5/1 E5/1 G5/2 C5/4 "
       "F5/2 A5/1 C6/1 A5/2 F5/2 G5/1 A5/1 G5/2 D5/4 "
       "E5/2 G5/1 A5/1 G5/2 E5/2 D5/1 E5/1 G5/2 A5/4 "
       "F5/1 E5/1 D5/2 G5/2 B4/2 C5/6 r/2",
       {48, 45, 41, 43, 48, 45, 41, 43},
       false,
       true},
      // A slow, hollow minor theme for the caves.
      {"bgm\\cave.mid",
       96,
       11,
       33,
       "A4/3 C5/1 E5/4 D5/2 C5/2 B4/4 G4/3 B4/1 D5/4 C5/2 B4/2 A4/4 "
       "F4/3 A4/1 C5/4 B4/2 A4/2 G#4/4 A4/8",
       {45, 43, 41, 40, 45, 43, 41, 40},
       true,
       false},
      // A driving theme for the storm owl.
      {"bgm\\boss.mid",
       168,
       30,
       34,
       "A4/1 A4/1 C5/1 A4/1 D5/1 A4/1 E5/2 A4/1 A4/1 C5/1 A4/1 F5/2 E5/2 "
       "D5/1 D5/1 F5/1 D5/1 G5/1 D5/1 A5/2 G5/1 F5/1 E5/1 D5/1 E5/4",
       {45, 45, 50, 52},
       true,
       true},
      // A gentle walk over the island.
      {"bgm\\map.mid",
       112,
       73,
       32,
       "C5/2 E5/2 G5/2 E5/2 F5/2 A5/2 G5/4 E5/2 D5/2 C5/2 D5/2 E5/2 D5/2 C5/4",
       {48, 41, 48, 43},
       false,
       false},
      // A short loop for the menus.
      {"bgm\\select.mid",
       120,
       12,
       32,
       "G5/1 E5/1 C5/1 E5/1 G5/2 C6/2 B5/1 G5/1 D5/1 G5/1 B5/2 G5/2",
       {48, 43},
       false,
       false},
  };
  return songs;
}

// ---- The Ogg song ----------------------------------------------------------------

constexpr int kOggRate = 22050;

// The title song, rendered with soft plucked voices.
std::vector<float> RenderTitleSong() {
  const std::vector<Note> tune = ParseTune(
      "C5/2 E5/1 G5/1 C6/3 B5/1 A5/2 G5/2 E5/4 F5/2 A5/1 C6/1 D6/3 C6/1 B5/2 G5/2 C6/8 "
      "E6/2 D6/1 C6/1 B5/2 A5/2 G5/2 A5/1 B5/1 C6/4 A5/2 G5/2 F5/2 D5/2 C5/8");
  const int roots[] = {48, 45, 41, 43, 45, 41, 43, 48};
  const double secondsPerEighth = 60.0 / 104 / 2;
  double total = 0;
  for (const Note& n : tune) total += n.eighths * secondsPerEighth;
  // One extra second leaves room for the last notes to ring out after the tune's end.
  std::vector<float> out(static_cast<size_t>(total * kOggRate) + kOggRate, 0.0f);
  auto pluck = [&](int key, double start, double length, double volume, bool soft) {
    // Equal temperament around A4: key 69 is 440 Hz, and 12 keys lower halves it to 220.
    const double f = 440.0 * std::pow(2.0, (key - 69) / 12.0);
    const size_t first = static_cast<size_t>(start * kOggRate);
    // Each note rings 0.3 seconds past its written length, and the loop below cuts it at the end
    // of the buffer.
    const size_t n = static_cast<size_t>((length + 0.3) * kOggRate);
    for (size_t i = 0; i < n && first + i < out.size(); ++i) {
      const double t = static_cast<double>(i) / kOggRate;
      // The 10 ms ramp from zero avoids a click at the start; after it the note fades
      // exponentially, more slowly for the soft voice.
      const double env = std::min(1.0, t / 0.01) * std::exp(-t * (soft ? 3.0 : 5.0));
      const double v = std::sin(2 * M_PI * f * t) + 0.3 * std::sin(4 * M_PI * f * t) + 0.1 * std::sin(6 * M_PI * f * t);
      // Added rather than assigned, because ringing notes overlap and the bass is laid over the
      // melody.
      out[first + i] += static_cast<float>(v * env * volume);
    }
  };
  double at = 0;
  for (const Note& n : tune) {
    if (n.pitch >= 0) pluck(n.pitch, at, n.eighths * secondsPerEighth, 0.25, false);
    at += n.eighths * secondsPerEighth;
  }
  // The melody has 68 eighths, so a ninth bar begins at 64 and takes the first root again through
  // bar % 8.
  for (int bar = 0; bar * 8 * secondsPerEighth < total; ++bar)
    for (int i = 0; i < 8; i += 2) {
      const int offsets[] = {0, 7, 12, 7};
      pluck(roots[bar % 8] - 12 + offsets[i / 2], (bar * 8 + i) * secondsPerEighth, 2 * secondsPerEighth, 0.18, true);
    }
  for (float& v : out) v = std::max(-1.0f, std::min(1.0f, v));
  return out;
}

// Appends a mono stream to the file string and returns 1, or returns 0 with nothing appended if
// the encoder rejects the settings.
int EncodeOgg(const std::vector<float>& samples, std::string& file) {
  vorbis_info info;
  vorbis_info_init(&info);
  if (vorbis_encode_init_vbr(&info, 1, kOggRate, 0.3f) != 0) {
    vorbis_info_clear(&info);
    return 0;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "TITLE", "Lumen Isle");
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 0x44726167);  // a fixed serial keeps the file the same on every build
  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  // A Vorbis stream must open with these three packets in this order. The flush further down
  // forces them out, so that audio begins on a fresh page.
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  ogg_page page;
  // The page points into memory owned by the stream, so its bytes are copied before the next call
  // on that stream.
  auto append = [&](const ogg_page& p) {
    file.append(reinterpret_cast<const char*>(p.header), static_cast<size_t>(p.header_len));
    file.append(reinterpret_cast<const char*>(p.body), static_cast<size_t>(p.body_len));
  };
  while (ogg_stream_flush(&stream, &page)) append(page);

  size_t fed = 0;
  bool eos = false;
  while (!eos) {
    const size_t chunk = std::min<size_t>(1024, samples.size() - fed);
    if (chunk == 0) {
      // Writing zero samples declares the end of input. The encoder then marks its last packet,
      // and the page carrying that mark ends the outer loop.
      vorbis_analysis_wrote(&dsp, 0);
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(chunk));
      for (size_t i = 0; i < chunk; ++i) buffer[0][i] = samples[fed + i];
      vorbis_analysis_wrote(&dsp, static_cast<int>(chunk));
      fed += chunk;
    }
    // Blocks do not line up with the chunks fed in: one chunk may complete no block or several.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      // No packet is taken here because the bitrate manager hands the packets out in the loop
      // below.
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (!eos && ogg_stream_pageout(&stream, &page)) {
          append(page);
          if (ogg_page_eos(&page)) eos = true;
        }
      }
    }
  }
  // Torn down in reverse, with the info last because the encoder state was built on it.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return 1;
}

}  // namespace

// Returns 1 when all is written and 0 at the first failure; files written before that stay in
// place.
int WriteSongs() {
  for (const Song& song : Songs())
    if (!WriteGameFile(song.path, SongFile(song))) return 0;
  std::string ogg;
  if (!EncodeOgg(RenderTitleSong(), ogg)) {
    std::fprintf(stderr, "make_demo: the Ogg encoder refused its settings\n");
    return 0;
  }
  return WriteGameFile("bgm\\title.ogg", ogg);
}

}  // namespace demo
