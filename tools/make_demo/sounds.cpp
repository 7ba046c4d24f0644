// The sound effects of the demo game, synthesized: the 17 system sounds and
// the sounds of the database, as PCM WAV files of 8 and 16 bits.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "make_demo/demo.h"
#include "make_demo/sheets.h"

namespace demo {

// Builds short sound effects from arithmetic alone and writes each as a mono WAV file. A table
// pairs each path with a sample width and a list of voices, some written out by hand and some made
// as note runs. WriteSounds takes the entries in order, mixes the voices into one buffer of
// doubles, packs that into file bytes and hands them to WriteGameFile. The table picks system
// sounds by their position in the list below, so reordering that list gives the sounds to other
// files.
const std::vector<std::string>& SystemSoundFiles() {
  static const std::vector<std::string> files = {
      "wave\\sys_cursor.wav",  "wave\\sys_decide.wav",  "wave\\sys_cancel.wav", "wave\\sys_refuse.wav",
      "wave\\sys_menu.wav",    "wave\\sys_save.wav",    "wave\\sys_view.wav",   "wave\\sys_hit.wav",
      "wave\\sys_miss.wav",    "wave\\sys_defeat.wav",  "wave\\sys_spring.wav", "wave\\sys_message.wav",
      "wave\\sys_confirm.wav", "wave\\sys_warning.wav", "wave\\sys_clear.wav",  "wave\\sys_extend.wav",
      "wave\\sys_ranking.wav",
  };
  return files;
}

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

// A mono PCM WAV file of samples in -1 .. 1.
std::string WaveFile(const std::vector<double>& samples, int bits) {
  const uint32_t bytesPerSample = static_cast<uint32_t>(bits / 8);
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size()) * bytesPerSample;
  std::string s = "RIFF";
  // The RIFF size counts all that follows it: "WAVE", the format chunk, the data header, the
  // samples and the pad byte. Five 8-bit samples give 36 + 5 + 1 = 42.
  Put32(s, 4 + 8 + 16 + 8 + dataBytes + (dataBytes & 1));
  s += "WAVEfmt ";
  Put32(s, 16);
  Put16(s, 1);  // PCM
  Put16(s, 1);
  Put32(s, kRate);
  Put32(s, kRate * bytesPerSample);
  Put16(s, static_cast<uint16_t>(bytesPerSample));
  Put16(s, static_cast<uint16_t>(bits));
  s += "data";
  Put32(s, dataBytes);
  for (double v : samples) {
    // Voices are summed without scaling, so overlapping ones can pass 1; clamping here keeps the
    // integer conversions below in range.
    v = std::max(-1.0, std::min(1.0, v));
    // 8-bit WAV samples are unsigned around 128, giving 1 to 255 here, while 16-bit ones are
    // signed, giving -32000 to 32000.
    if (bits == 8)
      s.push_back(static_cast<char>(static_cast<uint8_t>(std::lround(128 + v * 127))));
    else
      Put16(s, static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 32000))));
  }
  // Chunks are aligned to even lengths; the pad byte is left out of the data chunk's own size.
  if (dataBytes & 1) s.push_back('\0');
  return s;
}

enum Wave { SQUARE, TRIANGLE, SINE, NOISE };

// One voice: a frequency that slides from f0 to f1 over the length, with a
// short attack and a decay to silence.
struct Tone {
  Wave wave;
  // Both frequencies must be above zero, since Render divides by them. The order of the fields
  // matters to the brace lists in Sounds.
  double f0, f1, seconds, volume = 0.5, start = 0.0;
};

std::vector<double> Render(const std::vector<Tone>& tones) {
  double total = 0;
  for (const Tone& t : tones) total = std::max(total, t.start + t.seconds);
  // The buffer reaches the end of the latest voice, with one spare sample.
  std::vector<double> out(static_cast<size_t>(total * kRate) + 1, 0.0);
  // A fixed seed makes every run produce the same noise; the state carries on from one voice to
  // the next within a call.
  uint32_t noise = 22222;
  for (const Tone& t : tones) {
    double phase = 0;
    const int n = static_cast<int>(t.seconds * kRate);
    const int first = static_cast<int>(t.start * kRate);
    double held = 0;
    for (int i = 0; i < n; ++i) {
      const double x = static_cast<double>(i) / n;
      // The slide is even in pitch, not in hertz: from 200 to 800 it passes 400 halfway.
      const double f = t.f0 * std::pow(t.f1 / t.f0, x);
      // Adding up phase step by step keeps the wave continuous while the frequency changes.
      phase += f / kRate;
      phase -= std::floor(phase);
      double v = 0;
      switch (t.wave) {
        case SQUARE: v = phase < 0.5 ? 1 : -1; break;
        case TRIANGLE: v = 4 * std::fabs(phase - 0.5) - 1; break;
        case SINE: v = std::sin(2 * kPi * phase); break;
        case NOISE:
          // Noise holds each random value for kRate / f samples, 7 at 3000 Hz, so a lower
          // frequency sounds rougher. The minimum of 1 avoids a remainder by zero above kRate.
          if (i % std::max(1, static_cast<int>(kRate / f)) == 0) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            held = (noise & 0xFFFF) / 32768.0 - 1.0;
          }
          v = held;
          break;
      }
      // The rise takes about 88 samples and avoids a click at the start.
      const double attack = std::min(1.0, i / (0.004 * kRate));
      const double env = attack * (1.0 - x) * (1.0 - x * 0.3);
      out[static_cast<size_t>(first + i)] += v * env * t.volume;
    }
  }
  return out;
}

// A short run of notes (semitones above A4 = 0), each dur seconds.
std::vector<Tone> Arpeggio(Wave wave, std::initializer_list<int> notes, double dur, double volume = 0.4) {
  std::vector<Tone> tones;
  double at = 0;
  for (int n : notes) {
    const double f = 440.0 * std::pow(2.0, n / 12.0);
    // Each note lasts 1.6 times the step, so it rings into the next: two notes at 0.05 start at 0
    // and 0.05 and end at 0.13.
    tones.push_back({wave, f, f, dur * 1.6, volume, at});
    at += dur;
  }
  return tones;
}

struct SoundPlan {
  std::string path;
  int bits;
  std::vector<Tone> tones;
};

std::vector<SoundPlan> Sounds() {
  const std::vector<std::string>& sys = SystemSoundFiles();
  std::vector<SoundPlan> s = {
      {sys[0], 8, {{SQUARE, 1400, 1400, 0.04, 0.3}}},
      {sys[1], 8, Arpeggio(SQUARE, {3, 15}, 0.05)},
      {sys[2], 8, Arpeggio(SQUARE, {10, 3}, 0.05)},
      {sys[3], 8, {{SQUARE, 160, 120, 0.18, 0.4}}},
      {sys[4], 8, Arpeggio(TRIANGLE, {0, 4, 7}, 0.04, 0.5)},
      {sys[5], 16, Arpeggio(TRIANGLE, {0, 4, 7, 12}, 0.06, 0.5)},
      {sys[6], 8, {{TRIANGLE, 600, 900, 0.08, 0.4}}},
      {sys[7], 16, {{NOISE, 3000, 800, 0.12, 0.5}, {SQUARE, 300, 150, 0.1, 0.3}}},
      {sys[8], 16, Arpeggio(TRIANGLE, {7, 6, 5, 4, 3, 2, 1, 0, -12}, 0.08, 0.55)},
      {sys[9], 16, {{NOISE, 2000, 300, 0.3, 0.5}, {SQUARE, 400, 80, 0.3, 0.3}}},
      {sys[10], 8, {{SQUARE, 200, 900, 0.15, 0.35}}},
      {sys[11], 8, {{SQUARE, 1000, 1000, 0.03, 0.25}}},
      {sys[12], 8, Arpeggio(SQUARE, {12, 19}, 0.04, 0.3)},
      {sys[13], 8, Arpeggio(SQUARE, {15, 15}, 0.09, 0.35)},
      {sys[14], 16, Arpeggio(SQUARE, {0, 4, 7, 12, 7, 12, 16, 19, 24}, 0.09, 0.35)},
      {sys[15], 16, Arpeggio(TRIANGLE, {4, 7, 16, 12, 14, 19}, 0.07, 0.5)},
      {sys[16], 16, Arpeggio(TRIANGLE, {12, 16, 19, 24}, 0.08, 0.5)},
      {"wave\\jump.wav", 8, {{SQUARE, 250, 700, 0.14, 0.35}}},
      {"wave\\shot.wav", 8, {{SQUARE, 1200, 300, 0.09, 0.3}, {NOISE, 6000, 2000, 0.05, 0.15}}},
      {"wave\\coin.wav", 16, Arpeggio(SQUARE, {23, 28}, 0.06, 0.3)},
      {"wave\\powerup.wav", 16, Arpeggio(TRIANGLE, {0, 7, 12, 4, 11, 16, 7, 14, 19}, 0.04, 0.5)},
      {"wave\\defeat.wav", 8, {{NOISE, 4000, 600, 0.2, 0.5}, {SQUARE, 500, 100, 0.15, 0.25}}},
      {"wave\\bosshit.wav", 16, {{NOISE, 1500, 400, 0.16, 0.6}, {TRIANGLE, 120, 60, 0.2, 0.5}}},
      {"wave\\swing.wav", 8, {{NOISE, 8000, 2500, 0.12, 0.45}}},
      {"wave\\blast.wav", 16, {{NOISE, 1200, 100, 0.7, 0.7}, {TRIANGLE, 90, 30, 0.6, 0.6}}},
  };
  return s;
}

}  // namespace

int WriteSounds() {
  for (const SoundPlan& sound : Sounds())
    if (!WriteGameFile(sound.path, WaveFile(Render(sound.tones), sound.bits))) return 0;
  return 1;
}

}  // namespace demo
