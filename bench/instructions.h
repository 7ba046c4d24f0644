#pragma once
// Instructions counted by callgrind. The instructions a piece of work
// executes are the same on a busy machine and on a quiet one, where its time
// is not: a ratio of two kinds of work whose times a core's caches and its
// share of memory bandwidth move unlike (a drawer against SDL2's, the world
// hash against the update it follows) is judged on their instructions. The
// program is started again under callgrind with PLAYER_BENCH_JOB and
// PLAYER_BENCH_ARG set; the job turns the instrumentation on
// (CALLGRIND_START_INSTRUMENTATION), collects around the work it counts
// (CALLGRIND_TOGGLE_COLLECT) and dumps each kind of work under its own name
// (CALLGRIND_DUMP_STATS_AT, which also sets the counts back to zero).
#include <unistd.h>
#include <valgrind/callgrind.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace bench_instructions {

// The instructions of each dump of the job, by the name it was dumped
// under, divided by per (the times the work was done); empty when callgrind
// could not count them.
inline std::map<std::string, double> Count(const std::string& job, const std::string& arg, double per) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("bench_callgrind_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string command = "PLAYER_BENCH_JOB='" + job + "' PLAYER_BENCH_ARG='" + arg +
                              "' valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no "
                              "--callgrind-out-file='" +
                              (dir / "counts").string() + "' '" + fs::read_symlink("/proc/self/exe").string() +
                              "' >/dev/null 2>&1";
  std::map<std::string, double> counted;
  if (std::system(command.c_str()) == 0) {
    // Each dump is a file of its own: its trigger names the work, its totals
    // line gives the instructions.
    for (const fs::directory_entry& dump : fs::directory_iterator(dir)) {
      std::ifstream in(dump.path());
      std::string line, name;
      double instructions = -1;
      const std::string trigger = "desc: Trigger: Client Request: ";
      while (std::getline(in, line)) {
        if (line.rfind(trigger, 0) == 0) name = line.substr(trigger.size());
        if (line.rfind("totals: ", 0) == 0) instructions = std::atof(line.c_str() + 8);
      }
      if (!name.empty() && instructions > 0) counted[name] = instructions / per;
    }
  }
  fs::remove_all(dir);
  return counted;
}

}  // namespace bench_instructions
