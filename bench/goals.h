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

}  // namespace bench_goals
