#pragma once
// The goals of the benchmarks. Each figure that has a goal is printed with
// it in the benchmark's label; a goal missed is marked there and, when the
// environment variable PLAYER_BENCH_MISSED names a file, written to that
// file as the program ends (scripts/bench lists them all at its end). A
// benchmark may run more than once while its iteration count is found:
// only its last run's figures count.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace bench_goals {

class Ledger {
 public:
  ~Ledger() {
    const char* path = std::getenv("PLAYER_BENCH_MISSED");
    if (!path || !*path || missed_.empty()) return;
    if (std::FILE* f = std::fopen(path, "a")) {
      for (const auto& [key, line] : missed_) std::fprintf(f, "%s\n", line.c_str());
      std::fclose(f);
    }
  }
  void Note(const std::string& key, bool met, const std::string& line) {
    if (met)
      missed_.erase(key);
    else
      missed_[key] = line;
  }

 private:
  std::map<std::string, std::string> missed_;
};

inline Ledger& TheLedger() {
  static Ledger ledger;
  return ledger;
}

inline std::string Figure(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", value);
  return text;
}

// The figure named what of the benchmark named benchmark must be at most
// most. Returns the label text "goal: what <= most" (with " MISSED" when it
// is not met), for the benchmark's label.
inline std::string AtMost(const std::string& benchmark, const std::string& what, double value, double most) {
  const bool met = value <= most;
  TheLedger().Note(benchmark + " " + what, met,
                   benchmark + ": " + what + " = " + Figure(value) + ", goal <= " + Figure(most));
  return "goal: " + what + " <= " + Figure(most) + (met ? "" : " MISSED");
}

// The same, setting the label (text, then the goal).
inline void LabelAtMost(benchmark::State& state, const std::string& benchmark, const std::string& text,
                        const std::string& what, double value, double most) {
  const std::string goal = AtMost(benchmark, what, value, most);
  state.SetLabel(text.empty() ? goal : text + "; " + goal);
}

// Runs the benchmarks chosen on the command line, printed as the library
// prints them; the exit status is 1 when any of them ended with an error
// (it could not measure), else 0.
inline int RunBenchmarks() {
  class ErrorCounter : public benchmark::ConsoleReporter {
   public:
    void ReportRuns(const std::vector<Run>& runs) override {
      for (const Run& run : runs) errors += run.error_occurred;
      ConsoleReporter::ReportRuns(runs);
    }
    int errors = 0;
  };
  ErrorCounter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.errors > 0) std::fprintf(stderr, "%d benchmarks ended with an error\n", reporter.errors);
  return reporter.errors > 0 ? 1 : 0;
}

// The instructions one call of each effect took at 1646dae (before the
// effects were rewritten for speed), counted by callgrind as
// BM_EffectInstructions counts them, by "renderer/depth/effect/size": no
// call may take more now.
inline const std::map<std::string, double>& EffectInstructionsBefore() {
  static const std::map<std::string, double> figures = {
      {"page/8/rotate/16x16", 34668},     {"page/8/rotate/17x9", 22924},      {"page/8/rotate/32x32", 125020},
      {"page/8/rotate/64x64", 478937},    {"page/8/rotate/full", 25388513},   {"page/8/circle/16x16", 10566},
      {"page/8/circle/17x9", 4706},       {"page/8/circle/32x32", 25121},     {"page/8/circle/64x64", 50292},
      {"page/8/circle/full", 397581},     {"page/8/lens/16x16", 94},          {"page/8/lens/17x9", 94},
      {"page/8/lens/32x32", 81225},       {"page/8/lens/64x64", 328241},      {"page/8/lens/full", 17796423},
      {"page/8/mosaic/16x16", 7932},      {"page/8/mosaic/17x9", 5334},       {"page/8/mosaic/32x32", 27929},
      {"page/8/mosaic/64x64", 98094},     {"page/8/mosaic/full", 6431704},    {"page/8/tint/16x16", 20687},
      {"page/8/tint/17x9", 12625},        {"page/8/tint/32x32", 76804},       {"page/8/tint/64x64", 290635},
      {"page/8/tint/full", 22279303},     {"page/8/half/16x16", 5737},        {"page/8/half/17x9", 3674},
      {"page/8/half/32x32", 19117},       {"page/8/half/64x64", 68924},       {"page/8/half/full", 5162521},
      {"page/8/blur/16x16", 631},         {"page/8/blur/17x9", 631},          {"page/8/blur/32x32", 631},
      {"page/8/blur/64x64", 631},         {"page/8/blur/full", 638},          {"page/16/rotate/16x16", 36975},
      {"page/16/rotate/17x9", 24304},     {"page/16/rotate/32x32", 134007},   {"page/16/rotate/64x64", 514022},
      {"page/16/rotate/full", 27612372},  {"page/16/circle/16x16", 10581},    {"page/16/circle/17x9", 4713},
      {"page/16/circle/32x32", 21750},    {"page/16/circle/64x64", 44355},    {"page/16/circle/full", 415719},
      {"page/16/lens/16x16", 94},         {"page/16/lens/17x9", 94},          {"page/16/lens/32x32", 87976},
      {"page/16/lens/64x64", 356870},     {"page/16/lens/full", 19349589},    {"page/16/mosaic/16x16", 32397},
      {"page/16/mosaic/17x9", 20359},     {"page/16/mosaic/32x32", 120147},   {"page/16/mosaic/64x64", 451375},
      {"page/16/mosaic/full", 32843760},  {"page/16/tint/16x16", 46192},      {"page/16/tint/17x9", 27913},
      {"page/16/tint/32x32", 168810},     {"page/16/tint/64x64", 617304},     {"page/16/tint/full", 48852667},
      {"page/16/half/16x16", 24341},      {"page/16/half/17x9", 14841},       {"page/16/half/32x32", 85365},
      {"page/16/half/64x64", 301135},     {"page/16/half/full", 24144396},    {"page/16/blur/16x16", 32984},
      {"page/16/blur/17x9", 20298},       {"page/16/blur/32x32", 116060},     {"page/16/blur/64x64", 424127},
      {"page/16/blur/full", 31843993},    {"page/32/rotate/16x16", 35690},    {"page/32/rotate/17x9", 23534},
      {"page/32/rotate/32x32", 128882},   {"page/32/rotate/64x64", 493497},   {"page/32/rotate/full", 26332237},
      {"page/32/circle/16x16", 9840},     {"page/32/circle/17x9", 4706},      {"page/32/circle/32x32", 20474},
      {"page/32/circle/64x64", 43219},    {"page/32/circle/full", 508337},    {"page/32/lens/16x16", 94},
      {"page/32/lens/17x9", 94},          {"page/32/lens/32x32", 84788},      {"page/32/lens/64x64", 344034},
      {"page/32/lens/full", 18634605},    {"page/32/mosaic/16x16", 27469},    {"page/32/mosaic/17x9", 17277},
      {"page/32/mosaic/32x32", 102003},   {"page/32/mosaic/64x64", 385471},   {"page/32/mosaic/full", 27850360},
      {"page/32/tint/16x16", 32253},      {"page/32/tint/17x9", 19557},       {"page/32/tint/32x32", 118311},
      {"page/32/tint/64x64", 436805},     {"page/32/tint/full", 34254630},    {"page/32/half/16x16", 16488},
      {"page/32/half/17x9", 10116},       {"page/32/half/32x32", 57171},      {"page/32/half/64x64", 201372},
      {"page/32/half/full", 16010590},    {"page/32/blur/16x16", 30551},      {"page/32/blur/17x9", 18836},
      {"page/32/blur/32x32", 107894},     {"page/32/blur/64x64", 395086},     {"page/32/blur/full", 29877242},
      {"scene/16/rotate/16x16", 54081},   {"scene/16/rotate/17x9", 37221},    {"scene/16/rotate/32x32", 134098},
      {"scene/16/rotate/64x64", 380368},  {"scene/16/rotate/full", 14871559}, {"scene/16/circle/16x16", 29947},
      {"scene/16/circle/17x9", 14787},    {"scene/16/circle/32x32", 62812},   {"scene/16/circle/64x64", 126846},
      {"scene/16/circle/full", 1296852},  {"scene/16/lens/16x16", 94},        {"scene/16/lens/17x9", 94},
      {"scene/16/lens/32x32", 2545600},   {"scene/16/lens/64x64", 2810332},   {"scene/16/lens/full", 21690439},
      {"scene/16/mosaic/16x16", 2462845}, {"scene/16/mosaic/17x9", 2460963},  {"scene/16/mosaic/32x32", 2475173},
      {"scene/16/mosaic/64x64", 2517855}, {"scene/16/mosaic/full", 6033400},  {"scene/16/tint/16x16", 63154},
      {"scene/16/tint/17x9", 38504},      {"scene/16/tint/32x32", 244840},    {"scene/16/tint/64x64", 434223},
      {"scene/16/tint/full", 29708850},   {"scene/16/half/16x16", 67443},     {"scene/16/half/17x9", 41411},
      {"scene/16/half/32x32", 257347},    {"scene/16/half/64x64", 554034},    {"scene/16/half/full", 40072741},
      {"scene/16/blur/16x16", 2485512},   {"scene/16/blur/17x9", 2475210},    {"scene/16/blur/32x32", 2554658},
      {"scene/16/blur/64x64", 2812600},   {"scene/16/blur/full", 28723723},   {"scene/32/rotate/16x16", 53767},
      {"scene/32/rotate/17x9", 36997},    {"scene/32/rotate/32x32", 133101},  {"scene/32/rotate/64x64", 374529},
      {"scene/32/rotate/full", 14601897}, {"scene/32/circle/16x16", 30087},   {"scene/32/circle/17x9", 14965},
      {"scene/32/circle/32x32", 63607},   {"scene/32/circle/64x64", 131800},  {"scene/32/circle/full", 1635761},
      {"scene/32/lens/16x16", 94},        {"scene/32/lens/17x9", 94},         {"scene/32/lens/32x32", 4990329},
      {"scene/32/lens/64x64", 5218049},   {"scene/32/lens/full", 21281823},   {"scene/32/mosaic/16x16", 4924245},
      {"scene/32/mosaic/17x9", 4921330},  {"scene/32/mosaic/32x32", 4946538}, {"scene/32/mosaic/64x64", 5024599},
      {"scene/32/mosaic/full", 12155977}, {"scene/32/tint/16x16", 47073},     {"scene/32/tint/17x9", 28772},
      {"scene/32/tint/32x32", 182042},    {"scene/32/tint/64x64", 190148},    {"scene/32/tint/full", 11027769},
      {"scene/32/half/16x16", 49264},     {"scene/32/half/17x9", 30102},      {"scene/32/half/32x32", 187218},
      {"scene/32/half/64x64", 286679},    {"scene/32/half/full", 19321196},   {"scene/32/blur/16x16", 4945263},
      {"scene/32/blur/17x9", 4933851},    {"scene/32/blur/32x32", 5020666},   {"scene/32/blur/64x64", 5301081},
      {"scene/32/blur/full", 34015018},
  };
  return figures;
}

// The most instructions a frame the scene renderer's 32-bit anchor frame
// may take, as BM_AnchorFrame counts them: what 1646dae was found to take
// on the build it was first measured on (on ours it took 5,761,296, and
// 3,673,328 once its rows of opaque-or-clear texels took one test for
// sixteen).
constexpr double kSceneAnchorFrameInstructions = 5423262;

// The present of a frame at most this many times a memcpy of its bytes, at
// every depth; the keyed stretch at most this many times the keyed copy's
// instructions a destination pixel.
constexpr double kPresentTimesMemcpy = 3;
constexpr double kKeyedStretchTimesCopy = 1.5;

}  // namespace bench_goals
