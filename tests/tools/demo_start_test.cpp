#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "make_demo/demo.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Lines of the report log that say a file could not be read or is damaged
// ("失敗", "破損" in code page 932, the loaders' "Err" and the containers'
// "err").
std::string FailureLines(const std::string& log) {
  std::istringstream in(log);
  std::string line, failures;
  while (std::getline(in, line))
    if (line.find("\x8E\xB8\x94\x73") != std::string::npos || line.find("\x94\x6A\x91\xB9") != std::string::npos ||
        line.find("Err ") != std::string::npos || line.find("err ") != std::string::npos)
      failures += line + "\n";
  return failures;
}

// The player started headless in a fresh demo game: it makes its data from
// the pristine copy, reads every start-up file without a failure and ends
// by itself with exit code 0.
TEST(DemoStart, PlayerStartsInTheFreshGameAndEndsInOrder) {
  ScopedTempDir dir;
  ASSERT_TRUE(demo::WriteGame());
  const std::string command = std::string("PLAYER_INSTANCE_LOCK=") + dir.path() + "/player.lock '" + PLAYER_EXE +
                              "' --headless --fixed-clock --frames 20 >player.out 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << ReadNativeFile("player.out");
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadNativeFile("player.out");

  const std::string log = ReadNativeFile("Report_Game.txt");
  EXPECT_EQ(log.substr(0, 14), "App : ver 881\n");
  EXPECT_EQ(FailureLines(log), "");
  // The data folder is the pristine copy, byte for byte.
  for (const auto& entry : fs::recursive_directory_iterator("default")) {
    if (!entry.is_regular_file()) continue;
    const fs::path copy = fs::path("data") / fs::relative(entry.path(), "default");
    EXPECT_EQ(ReadNativeFile(copy.string()), ReadNativeFile(entry.path().string())) << copy;
  }
}

// The demo maker takes one folder; --help is answered with its usage and
// an option it does not know is refused, and neither writes a game.
TEST(DemoStart, TheMakerAnswersHelpAndRefusesAnUnknownOption) {
  ScopedTempDir dir;
  const struct {
    const char* arg;
    int exit;
    const char* says;  // what its output begins with
  } cases[] = {{"--help", 0, "usage: make_demo"}, {"--where", 2, "make_demo: unknown option --where"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    const std::string command = std::string("'") + MAKE_DEMO_EXE + "' " + c.arg + " >maker.out 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exit);
    EXPECT_EQ(ReadNativeFile("maker.out").rfind(c.says, 0), 0u) << ReadNativeFile("maker.out");
    EXPECT_FALSE(fs::exists(c.arg));
  }
}

}  // namespace
