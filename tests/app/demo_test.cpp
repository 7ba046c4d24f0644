#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/paths.h"
#include "app/scene.h"
#include "foundation/globals.h"
#include "foundation/sjis_literal.h"
#include "foundation/thread.h"
#include "game_fixture.h"
#include "graphics/dd.h"
#include "platform/display.h"
#include "platform/encoding.h"
#include "platform/files.h"
#include "platform/folder_tree.h"
#include "platform/dialog.h"
#include "platform/msgbox.h"
#include "platform/program.h"
#include "platform/synth.h"
#include "records/stage/stage.h"
#include "support/permissions.h"
#include "support/player_run.h"
#include "support/run_waiting.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

int g_frames = 0;

// Stands in for the front end's title until it joins the program.
class DemoTitle : public cScene {
 public:
  DemoTitle() { m_Phases = {&Draw}; }
  static void Draw(cScene*) {
    DDFill(&g_BackBuffer, 16);
    ++g_frames;
  }
};

// A copy of a stage file that declares another size (the first and fourth
// settings, at offsets 8 and 20 in every version).
void WriteStageSize(const std::string& from, const std::string& to, int32_t width, int32_t height) {
  std::string stage = ReadNativeFile(from);
  ASSERT_GT(stage.size(), 24u);
  std::memcpy(&stage[8], &width, 4);
  std::memcpy(&stage[20], &height, 4);
  WriteNativeFile(to, stage);
}

class DemoGame : public testing::Test {
 protected:
  void SetUp() override {
    if (!player_run::CopyDemoGame(DEMO_GAME_DIR, dir_.path())) GTEST_SKIP() << "the demo game has not been written";
    player_run::UseOwnInstanceLock(dir_.path());
    platform::TakeShownBoxes();
    g_frames = 0;
    cSceneManager::RegisterScene(SCENEID_TITLE, [] { return std::make_unique<DemoTitle>(); });
  }
  static int Run(std::vector<std::string> args) { return player_run::RunPlayer(std::move(args)); }
  static bool Logged(const std::string& text) {
    for (const std::string& line : appfx::Lines("Report_Game.txt"))
      if (line == text) return true;
    return false;
  }
  static bool Shown(const std::string& text) { return player_run::HasBox(platform::TakeShownBoxes(), text); }
  ScopedTempDir dir_;
};

}  // namespace

TEST_F(DemoGame, PlaysHeadlessAndEndsInOrderOnEscape) {
  WriteNativeFile("keys.txt", "0\n12 ESCAPE\n13\n");
  EXPECT_EQ(Run({"--headless", "--fixed-clock", "--input", "keys.txt"}), 0);
  const auto log = appfx::Lines("Report_Game.txt");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "App : ver 881");
  player_run::ExpectWorkFoldersMade();
  EXPECT_GE(g_frames, 12);
  EXPECT_GE(platform::PresentedFrameCount(), 12);
  EXPECT_EQ(thGame.m_hThread, nullptr);
  EXPECT_EQ(lpDTCon, nullptr);
  EXPECT_EQ(lpDDCon, nullptr);
  EXPECT_FALSE(g_hWnd.load());
}

TEST_F(DemoGame, WithoutSystemIniTheStartGoesOn) {
  fs::remove("System.ini");
  EXPECT_EQ(Run({"--headless", "--fixed-clock", "--frames", "3"}), 0);
  EXPECT_TRUE(Logged("System.ini の読み込みに失敗しました！"_sj));
  EXPECT_TRUE(Logged("(not found)"));
  EXPECT_TRUE(Shown("System.ini の読み込みに失敗しました！\n(not found)"_sj));
  EXPECT_GE(g_frames, 3);
}

TEST_F(DemoGame, WithoutTheSymbolPictureTheStartEnds) {
  fs::remove("bmp/Symbol.bmp");
  EXPECT_EQ(Run({"--headless", "--fixed-clock", "--frames", "3"}), 1);
  EXPECT_TRUE(Shown("bmp/Symbol.bmp の読み込みに失敗！\n(not found)"_sj));
  EXPECT_EQ(g_frames, 0);
}

TEST_F(DemoGame, ThePlayerProgramEndsInOrderOnEscapeWithExitCodeZero) {
  // The program as built, with whatever parts have joined it: Escape on
  // frame 10 closes it from the title.
  WriteNativeFile("keys.txt", "0\n10 ESCAPE\n11\n");
  const std::string command = std::string("'") + PLAYER_PROGRAM +
                              "' --headless --fixed-clock --input keys.txt --frames 300 --shots . >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const auto log = appfx::Lines("Report_Game.txt");
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], "App : ver 881");
  EXPECT_TRUE(fs::exists("frame_00001.png"));
  EXPECT_TRUE(fs::is_directory("user_data/rpl4"));
  // A program without its title reports the scene and closes after the
  // first frame; with it, the frames run up to the Escape and stop soon
  // after it (long before the 300 of --frames).
  if (!Logged("シーン 0 を作成できません"_sj)) {
    EXPECT_TRUE(fs::exists("frame_00010.png"));
    EXPECT_FALSE(fs::exists("frame_00100.png"));
  }
}

namespace {

// Runs each shell command, up to `together` of them at a time; their exit
// statuses in the same order (-1 for one that did not end by itself).
std::vector<int> RunCommandsTogether(const std::vector<std::string>& commands, size_t together) {
  std::vector<int> statuses(commands.size(), -1);
  std::vector<std::pair<pid_t, size_t>> running;
  size_t next = 0;
  std::fflush(nullptr);
  while (next < commands.size() || !running.empty()) {
    while (next < commands.size() && running.size() < together) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", commands[next].c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
      }
      running.emplace_back(pid, next++);
    }
    int status = 0;
    const pid_t ended = ::wait(&status);
    if (ended < 0) break;
    for (auto it = running.begin(); it != running.end(); ++it)
      if (it->first == ended) {
        statuses[it->second] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        running.erase(it);
        break;
      }
  }
  return statuses;
}

}  // namespace

TEST_F(DemoGame, AFailedStartEndsNonZeroWithOneLineThatSaysWhatFailed) {
  // The program as built, each case in a fresh copy of the demo game. What
  // the command line names and is not there, and a display that is not
  // there, are found before anything is written; the other failures name
  // the report log. Only a start without default/ may say that default/
  // may have a problem.
  const std::string answers = "--answers answers.txt";
  auto answer = [](const char* with) { return [with] { WriteNativeFile("answers.txt", with); }; };
  auto noData = [] {};
  auto withData = [] { fs::copy("default", "data", fs::copy_options::recursive); };
  struct Case {
    const char* name;
    std::function<void()> spoil;
    std::string args;
    const char* says;
    bool beforeAnyFile;
    // Run as from a terminal with no desktop: no display variables, no
    // headless run asked for.
    bool noDisplay = false;
  } cases[] = {
      {"no game folder",
       [] {
         for (const auto& e : fs::directory_iterator(".")) fs::remove_all(e.path());
       },
       ".", "no game data here", false},
      {"no data", [] { fs::remove_all("default/database"); }, "", "database", false},
      {"unreadable settings", [] { WriteNativeFile("default/System.dat", "not the settings"); }, "",
       "settings data/System.dat could not be read", false},
      {"a stage that cannot be loaded", [] { WriteNativeFile("broken.stg4_000", "not a stage"); }, "broken.stg4_000",
       "broken.stg4_000: the stage file is damaged", false},
      // Stops on a damaged file, at the start or once the title or the
      // stage is under way: each names the file and the cause.
      {"a damaged window picture", [] { WriteNativeFile("bmp/Window.bmp", "BM damaged"); }, "",
       "bmp/Window.bmp: the picture cannot be used: not a bitmap file", false},
      {"a damaged title picture", [] { WriteNativeFile("bmp/Title.bmp", "BM damaged"); }, "",
       "bmp/Title.bmp: the picture cannot be used: not a bitmap file", false},
      {"a damaged palette", [] { WriteNativeFile("bmp/plt/Palette.bmp", "BM damaged"); }, "",
       "bmp/plt/Palette.bmp: the palette picture cannot be used: not a bitmap file", false},
      {"a stage cut short",
       [] {
         const std::string stage = ReadNativeFile("default/stg4/c01-1.stg4_000");
         WriteNativeFile("cut.stg4_000", stage.substr(0, stage.size() / 2));
       },
       "cut.stg4_000", "cut.stg4_000: the stage file is damaged", false},
      // 4096 x 4096 blocks is a stage the player may play; its block map
      // does not fit the memory the run is given.
      {"a stage too large for the memory",
       [] { WriteStageSize("default/stg4/c01-1.stg4_000", "vast.stg4_000", 4096, 4096); }, "vast.stg4_000",
       "vast.stg4_000: out of memory", false},
      {"a garbage world map", [] { WriteNativeFile("default/WorldMap.dat", "garbage, not a world map"); }, "",
       "data/WorldMap.dat could not be read", false},
      {"a damaged common palette",
       [] {
         const std::string palette = ReadNativeFile("default/CommonPalette.cplt4");
         WriteNativeFile("default/CommonPalette.cplt4", palette.substr(0, palette.size() / 2));
       },
       "", "data/CommonPalette.cplt4 could not be read", false},
      {"no to making the data folder", answer("no\n"), answers, "data/ not made: answered no", false},
      // A signal closes the box it comes at: the first-start question is
      // not answered, and an error box keeps its failure.
      {"INT at the first-start question", answer("signal 2\n"), answers, "data/ not made: interrupted by signal 2",
       false},
      {"TERM at the first-start question", answer("signal 15\n"), answers, "data/ not made: interrupted by signal 15",
       false},
      {"HUP at the first-start question", answer("signal 1\n"), answers, "data/ not made: interrupted by signal 1",
       false},
      {"TERM at the error box of damaged settings",
       [] {
         fs::copy("default", "data", fs::copy_options::recursive);
         WriteNativeFile("data/System.dat", "not the settings");
         WriteNativeFile("answers.txt", "signal 15\n");
       },
       answers, "settings data/System.dat could not be read", false},
      {"a missing stage file", [] {}, "data/stg4/nosuch.stg4_000", "no such stage file: data/stg4/nosuch.stg4_000",
       true},
      {"a missing stage file in a named folder", [] {}, ". data/stg4/nosuch.stg4_000",
       "no such stage file: data/stg4/nosuch.stg4_000", true},
      {"a missing game folder", [] {}, "../NoSuchGame", "no such folder: ../NoSuchGame", true},
      {"a file as the game folder", [] {}, "System.ini data/stg4/c01-1.stg4_000", "not a folder: System.ini", true},
      {"a file outside any game",
       [] {
         fs::create_directories("../outside/a/b");
         WriteNativeFile("../outside/a/b/afile.txt", "no stage");
       },
       "../outside/a/b/afile.txt", "not in a game folder: ../outside/a/b/afile.txt", true},
      {"no display, before data/", noData, "", "no display could be opened", true, true},
      {"no display, with data/", withData, "", "no display could be opened", true, true},
  };
  const std::string blame = "「default」フォルダに問題がある可能性があります"_sj;
  const fs::path home = fs::current_path();
  std::vector<const Case*> run;
  std::vector<std::string> commands;
  std::vector<bool> hadData;
  for (const Case& c : cases) {
    // The stage too large for the memory has its memory bounded (3 GB of
    // address space), as on a small machine; a sanitizer's own
    // reservations do not fit such a bound.
    const bool bounded = std::string(c.says).find("out of memory") != std::string::npos;
    if (bounded && kSanitizerBuild) continue;
    const fs::path dir = home / c.name / "game";
    fs::create_directories(dir.parent_path());
    ASSERT_TRUE(player_run::CopyDemoGame(DEMO_GAME_DIR, dir.string()));
    fs::current_path(dir);
    c.spoil();
    hadData.push_back(fs::exists("data"));
    fs::current_path(home);
    // A start that waits on a box nobody sees is ended after a minute.
    const std::string display =
        std::string("timeout -s KILL 60 ") +
        (c.noDisplay ? "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u PLAYER_HEADLESS '" : "'");
    const std::string options = c.noDisplay ? " --fixed-clock --frames 30 " : " --headless --fixed-clock --frames 30 ";
    // The cases run side by side, each with an instance lock of its own.
    commands.push_back("cd '" + dir.string() + "' && export PLAYER_INSTANCE_LOCK='" +
                       (home / c.name / "player.lock").string() + "' && " + (bounded ? "ulimit -v 3000000; " : "") +
                       "exec " + display + PLAYER_PROGRAM + "'" + options + c.args + " >out.txt 2>'" +
                       (home / c.name / "err.txt").string() + "'");
    run.push_back(&c);
  }
  const std::vector<int> statuses = RunCommandsTogether(commands, 4);
  for (size_t i = 0; i < run.size(); ++i) {
    const Case& c = *run[i];
    SCOPED_TRACE(c.name);
    const fs::path dir = home / c.name / "game";
    EXPECT_EQ(statuses[i], 1);
    const bool wrote = fs::exists(dir / "Report_Game.txt") || (!hadData[i] && fs::exists(dir / "data")) ||
                       fs::exists(dir / "user_data");
    // Box lines come first; the program's own line says what failed.
    std::vector<std::string> own;
    bool blamed = false;
    for (const std::string& line : appfx::Lines((home / c.name / "err.txt").string())) {
      if (line.rfind("tobimaru: ", 0) == 0) own.push_back(line);
      blamed = blamed || line.find(platform::Cp932ToUtf8Lossy(blame)) != std::string::npos;
    }
    for (const std::string& line : appfx::Lines((dir / "Report_Game.txt").string()))
      blamed = blamed || line.find(blame) != std::string::npos;
    EXPECT_EQ(blamed, std::string(c.name) == "no game folder");
    EXPECT_EQ(own.size(), 1u);
    if (own.size() != 1u) continue;
    EXPECT_NE(own[0].find(c.says), std::string::npos) << own[0];
    if (c.beforeAnyFile)
      EXPECT_FALSE(wrote);
    else
      EXPECT_NE(own[0].find("Report_Game.txt"), std::string::npos) << own[0];
  }
}

namespace {

// How a row of the file-cause table runs the program as built.
struct RunBounds {
  bool noPermissionOverride = false;  // as root, file permissions hold too
  long addressKb = 0;                 // an address-space limit, when not 0
  std::string group{};                // a control group's folder it joins, when not ""
};

// The program as built, headless, in the current folder with args, its
// standard error into errFile; its wait status.
int RunAsBuilt(const std::string& args, const std::string& errFile, const RunBounds& bounds) {
  const std::string command =
      std::string("exec '") + PLAYER_PROGRAM + "' --headless --fixed-clock " + args + " >out.txt 2>'" + errFile + "'";
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    if (bounds.noPermissionOverride) {
      // Out of the bounding set too, so that the program started keeps none.
      for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
      if (!DropPermissionOverride()) ::_exit(125);
    }
    if (bounds.addressKb > 0) {
      struct rlimit limit {};
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(bounds.addressKb) * 1024;
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(125);
    }
    if (!bounds.group.empty()) {
      std::FILE* procs = std::fopen((bounds.group + "/cgroup.procs").c_str(), "w");
      if (!procs || std::fprintf(procs, "%d\n", static_cast<int>(::getpid())) <= 0 || std::fclose(procs) != 0)
        ::_exit(125);
    }
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = -1;
  if (child > 0) ::waitpid(child, &status, 0);
  return status;
}

// The lines of the program's own (after its name) in a standard error file.
std::vector<std::string> OwnLines(const std::string& errFile) {
  std::vector<std::string> own;
  for (const std::string& line : appfx::Lines(errFile))
    if (line.rfind("tobimaru: ", 0) == 0) own.push_back(line.substr(10));
  return own;
}

// A picture of width x height pixels, 24 bits a pixel, all black.
void WriteWideBitmap(const std::string& path, int32_t width, int32_t height) {
  const uint32_t row = (uint32_t(width) * 3 + 3) & ~3u, pixels = row * uint32_t(height);
  std::string bytes(54, '\0');
  auto put = [&bytes](size_t at, uint32_t value, int size) { std::memcpy(&bytes[at], &value, size); };
  bytes[0] = 'B', bytes[1] = 'M';
  put(2, 54 + pixels, 4), put(10, 54, 4), put(14, 40, 4), put(18, width, 4), put(22, height, 4);
  put(26, 1, 2), put(28, 24, 2), put(34, pixels, 4);
  WriteNativeFile(path, bytes + std::string(pixels, '\0'));
}

// A WAV cut right after the header of its data chunk.
void CutAfterDataHeader(const std::string& path) {
  const std::string wave = ReadNativeFile(path);
  const size_t data = wave.find("data", 12);
  ASSERT_NE(data, std::string::npos) << path;
  WriteNativeFile(path, wave.substr(0, data + 8));
}

// A file cut to its first bytes, or its permission taken away.
void CutFile(const std::string& path, size_t bytes) { WriteNativeFile(path, ReadNativeFile(path).substr(0, bytes)); }
void Unreadable(const std::string& path) { ASSERT_EQ(::chmod(path.c_str(), 0), 0) << path; }
void MakeData() { fs::copy("default", "data", fs::copy_options::recursive); }

}  // namespace

// Each file of the game the start cannot read, or reads and cannot use, is
// named on standard error with the cause the report log gives and what
// mends it: a damaged default/ is not mended by making data/ anew from it,
// a damaged data/ is. The player's own files that cannot be used are named
// and the game goes on with its defaults. (The program as built, each case
// in a fresh copy of the demo game.)
TEST_F(DemoGame, EachFileThatCannotBeUsedIsNamedWithItsCause) {
  struct Case {
    std::string name;
    std::function<void()> spoil;
    int exit;
    std::string says;  // a pattern the one line of the program's matches
    RunBounds bounds;
  };
  const std::string installAgain = ", from which it was made, is damaged the same way: install the game again";
  const std::string makeAnew = "; remove data/ to make it anew from default/";
  std::vector<Case> cases;
  for (const char* list : {"AnimeSet", "Anime", "Bmp_CharaExc", "SwordType", "Effect", "CharaEffect", "ScrEffect",
                           "Picture", "Sound", "Bgm"}) {
    const std::string file = std::string("database/") + list + ".dat";
    cases.push_back({std::string("default ") + list + " cut short",
                     [file] { CutFile("default/" + file, 6); },
                     1,
                     "the game's database file data/" + file +
                         " could not be read: ends early \\(4 bytes wanted at "
                         "offset 4\\); default/" +
                         file + installAgain,
                     {}});
  }
  cases.push_back({"data Anime cut short",
                   [] {
                     MakeData();
                     CutFile("data/database/Anime.dat", 6);
                   },
                   1,
                   "the game's database file data/database/Anime.dat could not be read: ends early \\(4 bytes wanted "
                   "at offset 4\\)" +
                       makeAnew,
                   {}});
  cases.push_back({"default System.dat a folder",
                   [] {
                     fs::remove("default/System.dat");
                     fs::create_directory("default/System.dat");
                   },
                   1,
                   "the game's settings data/System.dat could not be read: a folder, not a file; default/System.dat, "
                   "from which it is made, cannot be read either \\(a folder, not a file\\): install the game again",
                   {}});
  cases.push_back({"data System.dat garbage",
                   [] {
                     MakeData();
                     WriteNativeFile("data/System.dat", "garbage!");
                   },
                   1,
                   "the game's settings data/System.dat could not be read: damaged or not this kind of file \\(its "
                   "header [0-9]+ is no data version\\)" +
                       makeAnew,
                   {}});
  cases.push_back({"default WorldMap.dat cut short",
                   [] { CutFile("default/WorldMap.dat", 2); },
                   1,
                   "the world map data/WorldMap.dat could not be read: shorter than its version header; "
                   "default/WorldMap.dat" +
                       installAgain,
                   {}});
  cases.push_back({"default CommonPalette.cplt4 unreadable",
                   [] { Unreadable("default/CommonPalette.cplt4"); },
                   1,
                   "data/ could not be made from default/: default/CommonPalette.cplt4: permission denied",
                   {true, 0, ""}});
  cases.push_back({"data CommonPalette.cplt4 unreadable",
                   [] {
                     MakeData();
                     Unreadable("data/CommonPalette.cplt4");
                   },
                   1,
                   "the common palette data/CommonPalette.cplt4 could not be read: permission denied" + makeAnew,
                   {true, 0, ""}});
  cases.push_back({"KeyConfig.dat unreadable",
                   [] {
                     fs::create_directories("user_data");
                     WriteNativeFile("user_data/KeyConfig.dat", std::string(108, '\0'));
                     Unreadable("user_data/KeyConfig.dat");
                   },
                   0,
                   "user_data/KeyConfig.dat: permission denied; the default keys are used",
                   {true, 0, ""}});
  cases.push_back({"KeyConfig.dat garbage",
                   [] {
                     fs::create_directories("user_data");
                     WriteNativeFile("user_data/KeyConfig.dat", std::string(108, 'k'));
                   },
                   0,
                   "user_data/KeyConfig.dat: a key count of [0-9]+ \\(at most 12\\); the default keys are used",
                   {}});
  // (The window's place is read only by a real window: RealWindowPlace.)
  const fs::path home = fs::current_path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.bounds.addressKb && kSanitizerBuild) continue;
    const fs::path dir = home / c.name;
    ASSERT_TRUE(player_run::CopyDemoGame(DEMO_GAME_DIR, dir.string()));
    fs::current_path(dir);
    c.spoil();
    const int status = RunAsBuilt("--frames 30", "err.txt", c.bounds);
    const std::vector<std::string> own = OwnLines("err.txt");
    fs::current_path(home);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), c.exit);
    ASSERT_EQ(own.size(), 1u) << ReadNativeFile((dir / "err.txt").string());
    EXPECT_TRUE(std::regex_search(own[0], std::regex("^" + c.says + "( \\(report log: .*)?$"))) << own[0];
    EXPECT_EQ(own[0].find("no game data here"), std::string::npos) << own[0];
  }
}

namespace {

// A socket bound at a path of the current folder, left there for the run.
void BindSocket(const std::string& path) {
  const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
  ::close(listener);
}

}  // namespace

// Every failure that names a file says why, in each place it is shown: the
// program's line (when the run ends on it), the error box and the report
// log, whose lines the program's line points to. Paths are shown with '/',
// never with '\' or a yen sign. (The program as built, each case in a fresh
// copy of the demo game.)
TEST_F(DemoGame, EachFailureThatNamesAFileSaysWhyWhereverItIsShown) {
  const std::string stage = "default/stg4/c01-1.stg4_000";
  const std::string inPlay = "--frames 260 --input keys.txt --shots . --shot-every 260";
  auto spoilBitDepth = [](const std::string& path) {
    std::string bytes = ReadNativeFile(path);
    bytes[28] = 7;  // the bits a pixel of the image header
    WriteNativeFile(path, bytes);
  };
  struct Case {
    std::string name;
    std::function<void()> spoil;
    std::string args;
    int exit;
    std::string line;   // the program's line, a pattern; "" for a run that goes on
    std::string cause;  // a pattern the box and a report-log line hold
    RunBounds bounds;
    std::string note{};  // the line of a run that goes on, a pattern; "" for none
    bool boxed = true;   // a box says the cause (a sound or song the run goes on without has none)
    std::string once{};  // a pattern of the box's text that one report-log line holds; "" to leave uncounted
  };
  std::vector<Case> cases = {
      {"a sound file as the stage",
       [] {},
       "bgm/boss.mid --frames 30",
       1,
       "bgm/boss.mid: the stage file is damaged: .*its header [0-9]+ is no data version\\)",
       "is no data version",
       {}},
      {"a text file as the stage",
       [] { WriteNativeFile("notes.txt", "a few words\n"); },
       "notes.txt --frames 30",
       1,
       "notes.txt: the stage file is damaged: .*is no data version\\)",
       "is no data version",
       {}},
      {"a stage cut short",
       [&] { WriteNativeFile("cut.stg4_000", ReadNativeFile(stage).substr(0, 3000)); },
       "cut.stg4_000 --frames 30",
       1,
       "cut.stg4_000: the stage file is damaged: count [0-9]+ at offset [0-9]+ needs more than the [0-9]+ bytes left",
       "needs more than",
       {}},
      {"a pipe as the stage",
       [] { ASSERT_EQ(::mkfifo("pipe.stg4_000", 0600), 0); },
       "pipe.stg4_000 --frames 30",
       1,
       "pipe.stg4_000: the stage file cannot be read: not a plain file but a pipe \\(FIFO\\)",
       "not a plain file but a pipe \\(FIFO\\)",
       {}},
      {"a socket as the stage",
       [] { BindSocket("socket.stg4_000"); },
       "socket.stg4_000 --frames 30",
       1,
       "socket.stg4_000: the stage file cannot be read: not a plain file but a socket",
       "not a plain file but a socket",
       {}},
      {"an unreadable stage",
       [&] { fs::copy(stage, "locked.stg4_000"), Unreadable("locked.stg4_000"); },
       "locked.stg4_000 --frames 30",
       1,
       "locked.stg4_000: the stage file cannot be read: permission denied",
       "permission denied",
       {true, 0, ""}},
      {"a missing picture",
       [] { fs::remove("bmp/Title.bmp"); },
       "--frames 30",
       1,
       "bmp/Title.bmp: the picture cannot be used: not found",
       "not found",
       {}},
      {"an unreadable picture",
       [] { Unreadable("bmp/Title.bmp"); },
       "--frames 30",
       1,
       "bmp/Title.bmp: the picture cannot be used: permission denied",
       "permission denied",
       {true, 0, ""}},
      {"a picture cut short",
       [] { CutFile("bmp/Title.bmp", 500); },
       "--frames 30",
       1,
       "bmp/Title.bmp: the picture cannot be used: cut short: .*",
       "cut short: ",
       {}},
      {"a picture that is no bitmap",
       [] { WriteNativeFile("bmp/Window.bmp", "BM damaged"); },
       "--frames 30",
       1,
       "bmp/Window.bmp: the picture cannot be used: not a bitmap file",
       "not a bitmap file",
       {}},
      {"a picture of a depth not drawn",
       [&] { spoilBitDepth("bmp/Title.bmp"); },
       "--frames 30",
       1,
       "bmp/Title.bmp: the picture cannot be used: a depth of 7 bits a pixel, which is not drawn.*",
       "a depth of 7 bits",
       {}},
      {"a palette picture that is no bitmap",
       [] { WriteNativeFile("bmp/plt/Palette.bmp", "BM damaged"); },
       "--frames 30",
       1,
       "bmp/plt/Palette.bmp: the palette picture cannot be used: not a bitmap file",
       "not a bitmap file",
       {}},
      {"damaged settings",
       [] { MakeData(), WriteNativeFile("data/System.dat", "garbage!"); },
       "--frames 30",
       1,
       "the game's settings data/System.dat could not be read: .*is no data version.*",
       "is no data version",
       {}},
      {"a damaged database file",
       [] { MakeData(), CutFile("data/database/Anime.dat", 6); },
       "--frames 30",
       1,
       "the game's database file data/database/Anime.dat could not be read: ends early.*",
       "ends early",
       {}},
      {"a picture wider than the scene renderer takes",
       [] { WriteWideBitmap("bmp/Title.bmp", 4100, 2); },
       "--frames 30",
       1,
       "bmp/Title.bmp: the picture cannot be used: 4100 x 2 pixels, larger than the 4096 x 4096 the scene renderer "
       "takes",
       "4100 x 2 pixels, larger than the 4096 x 4096",
       {}},
      {"a colour depth System.ini sets that is not drawn",
       [] { WriteNativeFile("System.ini", "Direct3D=1\nWindowMode=1\nBpp=12\nExit\n"); },
       "--frames 30",
       1,
       "System.ini: Bpp=12 is not a colour depth the game draws here \\(16 or 32\\)",
       "Bpp=12 is not a colour depth",
       {}},
      {"a colour depth System.ini sets too long for a number",
       [] { WriteNativeFile("System.ini", "Direct3D=1\nWindowMode=1\nBpp=99999999999\nExit\n"); },
       "--frames 30",
       1,
       "System.ini: Bpp=99999999999 is not a colour depth the game draws here \\(16 or 32\\)",
       "Bpp=99999999999 is not a colour depth",
       {}},
      {"a stage that is a link to itself",
       [] { fs::create_symlink("loop.stg4_000", "loop.stg4_000"); },
       "loop.stg4_000 --frames 30",
       1,
       "loop.stg4_000: the stage file cannot be read: a symbolic link that leads round to itself.*",
       "a symbolic link that leads round to itself",
       {}},
      {"an empty song on the world map",
       [] {
         WriteNativeFile("bgm/map.mid", "");
         WriteNativeFile("keys.txt", "0\n20 Z\n21\n40 Z\n41\n");
       },
       inPlay,
       0,
       "",
       platform::Cp932ToUtf8Lossy("bgm/map.mid は使えません：空のファイルです（0バイト）"_sj),
       {},
       platform::Cp932ToUtf8Lossy("bgm/map.mid: 使えません：空のファイルです（0バイト）"_sj),
       false},
      {"a sound cut right after its data header",
       [] { CutAfterDataHeader("wave/sys_cancel.wav"); },
       "--frames 30",
       0,
       "",
       platform::Cp932ToUtf8Lossy(
           "wave/sys_cancel.wav の読み込みに失敗しました！（data チャンクの見出しの後で切れています"_sj),
       {},
       platform::Cp932ToUtf8Lossy(
           "wave/sys_cancel.wav: 読み込みに失敗しました！（data チャンクの見出しの後で切れています（音のデータがありません））"_sj),
       false},
  };
  // A stage taken in play, chosen in the challenge's stage select or taken
  // on at the world map's first node (the same file): whatever keeps it
  // from being played, its box and log line say why, the menu stays and
  // the run plays on to its last frame.
  struct Damage {
    const char* name;
    std::function<void()> spoil;
    const char* cause;
    RunBounds bounds;
  };
  const std::string stageInPlay = "data/stg4/c01-1.stg4_000";
  const std::vector<Damage> damages = {
      {"a pipe",
       [&] {
         fs::remove(stageInPlay);
         ASSERT_EQ(::mkfifo(stageInPlay.c_str(), 0600), 0);
       },
       "not a plain file but a pipe \\(FIFO\\)",
       {}},
      {"an unreadable stage", [&] { Unreadable(stageInPlay); }, "permission denied", {true, 0, ""}},
      {"a missing stage", [&] { fs::remove(stageInPlay); }, "not found", {}},
      {"a stage cut short", [&] { CutFile(stageInPlay, 5000); }, "needs more than the [0-9]+ bytes left", {}},
      {"a stage that is a link to itself",
       [&] {
         fs::remove(stageInPlay);
         fs::create_symlink("c01-1.stg4_000", stageInPlay);
       },
       "a symbolic link that leads round to itself",
       {}},
  };
  const struct {
    const char* name;
    const char* keys;
  } roads[] = {
      {"chosen in the stage select", "0\n20 DOWN\n21\n26 DOWN\n27\n32 Z\n33\n140 Z\n141\n"},
      {"taken on at the world map", "0\n20 Z\n21\n40 Z\n41\n80 RIGHT\n81\n90 RIGHT\n91\n110 UP\n111\n120 Z\n121\n"},
  };
  for (const auto& road : roads)
    for (const Damage& d : damages)
      cases.push_back({std::string(d.name) + " " + road.name,
                       [&, keys = std::string(road.keys)] {
                         MakeData();
                         d.spoil();
                         WriteNativeFile("keys.txt", keys);
                       },
                       inPlay, 0, "", d.cause, d.bounds, "", true, platform::Cp932ToUtf8Lossy("ステージファイル "_sj)});
  const fs::path home = fs::current_path();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = home / c.name;
    ASSERT_TRUE(player_run::CopyDemoGame(DEMO_GAME_DIR, dir.string()));
    fs::current_path(dir);
    c.spoil();
    const int status = RunAsBuilt(c.args, "err.txt", c.bounds);
    const bool playedOn = fs::exists("frame_00260.png");
    const std::vector<std::string> own = OwnLines("err.txt");
    const std::vector<std::string> errLines = appfx::Lines("err.txt");
    std::vector<std::string> log;
    for (const std::string& line : appfx::Lines("Report_Game.txt")) log.push_back(platform::Cp932ToUtf8Lossy(line));
    fs::current_path(home);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), c.exit) << ReadNativeFile((dir / "err.txt").string());
    const std::regex cause(c.cause);
    if (c.line.empty()) {
      // A run that goes on says at most the one line of the file it goes
      // on without.
      EXPECT_EQ(own.size(), c.note.empty() ? 0u : 1u) << ReadNativeFile((dir / "err.txt").string());
      if (!c.note.empty() && !own.empty()) {
        EXPECT_TRUE(std::regex_search(own[0], std::regex("^" + c.note + "$"))) << own[0];
      }
      if (c.args == inPlay) {
        EXPECT_TRUE(playedOn) << "the run did not play on to its last frame";
      }
    } else {
      ASSERT_EQ(own.size(), 1u) << ReadNativeFile((dir / "err.txt").string());
      EXPECT_TRUE(std::regex_search(own[0], std::regex("^" + c.line + " \\(report log: .*\\)$"))) << own[0];
      // The line points to the report log: the log holds the same cause.
      EXPECT_TRUE(std::regex_search(own[0], cause)) << own[0];
    }
    // The yen sign (U+00A5 in UTF-8), as a font may draw the backslash.
    const std::string yen = "\xC2\xA5";
    // One cause is said once: in one box, and what that box says in one
    // place of the report log.
    int boxesSay = 0, logSays = 0, logOnce = 0;
    const std::regex once(c.once);
    for (const std::string& line : errLines) {
      if (line.rfind("[box] ", 0) != 0) continue;
      boxesSay += std::regex_search(line, cause);
      EXPECT_EQ(line.find('\\'), std::string::npos) << line;
      EXPECT_EQ(line.find(yen), std::string::npos) << line;
    }
    for (const std::string& line : log) {
      logSays += std::regex_search(line, cause);
      logOnce += !c.once.empty() && std::regex_search(line, once);
      EXPECT_EQ(line.find('\\'), std::string::npos) << line;
      EXPECT_EQ(line.find(yen), std::string::npos) << line;
    }
    EXPECT_EQ(boxesSay, c.boxed ? 1 : 0) << ReadNativeFile((dir / "err.txt").string());
    EXPECT_GE(logSays, 1) << ReadNativeFile((dir / "Report_Game.txt").string());
    EXPECT_EQ(logOnce, c.once.empty() ? 0 : 1) << ReadNativeFile((dir / "Report_Game.txt").string());
  }
}

// A control group of its own with a memory limit (the unified hierarchy's,
// else the memory controller's), removed with it; "" where this machine
// gives none.
class MemoryGroup {
 public:
  explicit MemoryGroup(uint64_t bytes) {
    const std::string name = "tobimaru-test-" + std::to_string(::getpid());
    for (const auto& [root, limit] :
         {std::pair{"/sys/fs/cgroup/", "memory.max"}, std::pair{"/sys/fs/cgroup/memory/", "memory.limit_in_bytes"}}) {
      std::error_code ec;
      if (!fs::exists(std::string(root) + "cgroup.procs", ec)) continue;
      // The unified hierarchy gives its groups below the root the memory
      // controller when the root hands it down.
      if (std::string(limit) == "memory.max")
        if (std::FILE* down = std::fopen((std::string(root) + "cgroup.subtree_control").c_str(), "w")) {
          std::fputs("+memory\n", down);
          std::fclose(down);
        }
      if (!fs::create_directory(root + name, ec)) continue;
      std::FILE* f = std::fopen((root + name + "/" + limit).c_str(), "w");
      const bool set = f && std::fprintf(f, "%llu\n", static_cast<unsigned long long>(bytes)) > 0;
      if (f && std::fclose(f) != 0) continue;
      if (set) {
        path_ = root + name;
        return;
      }
      fs::remove(root + name, ec);
    }
  }
  ~MemoryGroup() {
    std::error_code ec;
    if (!path_.empty()) fs::remove(path_, ec);
  }
  const std::string& Path() const { return path_; }
  // The page cache the group holds (memory.stat of either hierarchy).
  uint64_t PageCache() const {
    std::ifstream f(path_ + "/memory.stat");
    std::string key;
    uint64_t value = 0;
    while (f >> key >> value)
      if (key == "file" || key == "total_cache") return value;
    return 0;
  }
  // How many times the system has ended a process of the group for want
  // of memory (memory.events of the unified hierarchy, memory.oom_control
  // of the memory controller's).
  uint64_t OomKills() const {
    for (const char* file : {"/memory.events", "/memory.oom_control"}) {
      std::ifstream f(path_ + file);
      std::string key;
      uint64_t value = 0;
      while (f >> key >> value)
        if (key == "oom_kill") return value;
    }
    return 0;
  }

 private:
  std::string path_;
};

// The largest stages a file may declare (2^24 blocks, as 4096 x 4096 and
// as 16 x 1048576 blocks) on the demo's first stage (27 KB): where the
// memory is bounded, by an address-space limit or by a control group of
// 2 GB as a container has, each is refused before its block map is made,
// with the out-of-memory stop, its line and a non-zero status, not a kill
// by the system; a stage of 1024 x 1024 blocks fits and plays.
TEST_F(DemoGame, AStageWhoseBlockMapDoesNotFitTheMemoryStopsBeforeItIsMade) {
  if (kSanitizerBuild) GTEST_SKIP() << "memory bounds are left out of sanitizer builds";
  struct Size {
    int32_t width, height;
    bool fits;
  } sizes[] = {{4096, 4096, false}, {16, 1048576, false}, {1024, 1024, true}};
  MemoryGroup group(uint64_t{2} << 30);
  struct Bound {
    const char* name;
    RunBounds bounds;
  } bounds[] = {{"address space of 2 GB", {false, 2L << 20, ""}}, {"control group of 2 GB", {false, 0, group.Path()}}};
  for (const Bound& b : bounds) {
    SCOPED_TRACE(b.name);
    // The control group comes last: where none can be made (a machine
    // without write access to its groups) the test says so; the reading
    // of a group's limit is tested on fixture files in the platform tests.
    if (&b != &bounds[0] && b.bounds.group.empty())
      GTEST_SKIP() << "no control group with a memory limit can be made here";
    for (const Size& size : sizes) {
      SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
      WriteStageSize("default/stg4/c01-1.stg4_000", "vast.stg4_000", size.width, size.height);
      fs::remove("Report_Game.txt");
      const int status = RunAsBuilt("--frames 30 vast.stg4_000", "vast.err", b.bounds);
      ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
      ASSERT_TRUE(WIFEXITED(status));
      const std::vector<std::string> own = OwnLines("vast.err");
      if (size.fits) {
        EXPECT_EQ(WEXITSTATUS(status), 0) << ReadNativeFile("vast.err");
        EXPECT_TRUE(own.empty());
        continue;
      }
      EXPECT_EQ(WEXITSTATUS(status), 1);
      ASSERT_EQ(own.size(), 1u) << ReadNativeFile("vast.err");
      EXPECT_NE(own[0].find("vast.stg4_000: out of memory"), std::string::npos) << own[0];
      bool refused = false;
      for (const std::string& line : appfx::Lines("Report_Game.txt"))
        refused |= line.rfind("Block map: ", 0) == 0 && line.find("; not made") != std::string::npos;
      EXPECT_TRUE(refused) << "the map was not refused before it was made";
    }
  }
}

// In a control group of 2 GB, stages of 2000 blocks wide and 5000 to 6500
// high (block maps of 1.7 to 2.3 GB) around what the group holds: each
// plays, or is refused with the out-of-memory stop and its line; none is
// ended by the system, and the sizes reach from one that plays to one
// that is refused. A file of 1.8 GB read from inside the group leaves its
// page cache there, which the kernel gives back: a stage of 1024 x 1024
// blocks (a map of 361 MB) still plays. The file lies beside the program as
// built, on a disk (in memory it would be shared memory, which the kernel
// cannot give back); it is made sparse and read, so its pages are clean
// and given back at once (written, they would first have to reach the
// disk).
TEST_F(DemoGame, AStageWhoseBlockMapDoesNotFitNearAControlGroupsLimitIsRefusedNeverKilled) {
  if (kSanitizerBuild) GTEST_SKIP() << "memory bounds are left out of sanitizer builds";
  MemoryGroup group(uint64_t{2} << 30);
  if (group.Path().empty()) GTEST_SKIP() << "no control group with a memory limit can be made here";
  const RunBounds inGroup{false, 0, group.Path()};
  // Runs the stage of that size in the group: 1 when it played, 0 when it
  // was refused for want of memory.
  const auto play = [&](int32_t width, int32_t height) -> int {
    WriteStageSize("default/stg4/c01-1.stg4_000", "vast.stg4_000", width, height);
    fs::remove("Report_Game.txt");
    const int status = RunAsBuilt("--frames 30 vast.stg4_000", "vast.err", inGroup);
    EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(group.OomKills(), 0u) << "the system ended a process of the group";
    if (!WIFEXITED(status)) return -1;
    const std::vector<std::string> own = OwnLines("vast.err");
    if (WEXITSTATUS(status) == 0) {
      EXPECT_TRUE(own.empty()) << ReadNativeFile("vast.err");
      return 1;
    }
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(own.size(), 1u) << ReadNativeFile("vast.err");
    EXPECT_TRUE(!own.empty() && own[0].find("vast.stg4_000: out of memory") != std::string::npos)
        << ReadNativeFile("vast.err");
    bool refused = false;
    for (const std::string& line : appfx::Lines("Report_Game.txt"))
      refused |= line.rfind("Block map: ", 0) == 0 && line.find("; not made") != std::string::npos;
    EXPECT_TRUE(refused) << "the map was not refused before it was made";
    return 0;
  };
  int played = 0, refused = 0;
  for (const int32_t height : {5000, 5400, 5800, 6500}) {
    SCOPED_TRACE("2000 x " + std::to_string(height));
    const int result = play(2000, height);
    std::printf("2000 x %d blocks in a control group of 2 GB: %s\n", height,
                result == 1   ? "plays"
                : result == 0 ? "refused"
                              : "ended");
    played += result == 1;
    refused += result == 0;
  }
  EXPECT_GT(played, 0);
  EXPECT_GT(refused, 0);

  const fs::path cache = fs::path(PLAYER_PROGRAM).parent_path() / ("page-cache-" + std::to_string(::getpid()));
  constexpr uint64_t kCache = uint64_t{1800} << 20;
  { std::ofstream(cache.string()); }
  fs::resize_file(cache, kCache);
  const std::string read = "echo $$ > '" + group.Path() + "/cgroup.procs' && exec dd if='" + cache.string() +
                           "' of=/dev/null bs=1M status=none";
  std::fflush(nullptr);
  EXPECT_EQ(std::system(read.c_str()), 0);
  EXPECT_GE(group.PageCache(), kCache / 10 * 9) << "the file read left no page cache in the group";
  EXPECT_EQ(play(1024, 1024), 1) << "refused though the group's page cache is room";
  std::error_code ec;
  fs::remove(cache, ec);
}

// A stage that cannot be read, chosen in the challenge's stage select:
// its damaged box alone (the select adds none of its own), and the menu
// stays; decided again it says the same; the run ends with 0. (The program
// as built.)
TEST_F(DemoGame, ADamagedStageChosenInTheStageSelectLeavesTheMenu) {
  WriteNativeFile("default/stg4/c01-1.stg4_000", "garbage, not a stage at all");
  WriteNativeFile("keys.txt", "0\n20 DOWN\n21\n26 DOWN\n27\n32 Z\n33\n140 Z\n141\n200 Z\n201\n");
  const int status = RunAsBuilt("--frames 260 --input keys.txt", "select.err", {});
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadNativeFile("select.err");
  EXPECT_TRUE(OwnLines("select.err").empty());
  // Standard error has the boxes' texts in UTF-8.
  const std::string damagedBox =
      platform::Cp932ToUtf8Lossy("ステージファイル data/stg4/c01-1.stg4_000 が破損しています！"_sj);
  const std::string selectBox =
      platform::Cp932ToUtf8Lossy("ステージファイル data/stg4/c01-1.stg4 が読み込めません！"_sj);
  int damaged = 0, unreadable = 0;
  for (const std::string& line : appfx::Lines("select.err")) {
    damaged += line.find(damagedBox) != std::string::npos;
    unreadable += line.find(selectBox) != std::string::npos;
  }
  EXPECT_EQ(damaged, 2) << ReadNativeFile("select.err");
  EXPECT_EQ(unreadable, 0) << ReadNativeFile("select.err");
}

namespace {

// The program as built, run with args by the shell: its exit status and its
// peak resident size (KB); standard error goes to errFile.
struct MeasuredRun {
  int status = -1;
  long peakKb = 0;
};
MeasuredRun RunProgramMeasured(const std::string& args, const std::string& errFile) {
  const std::string command = std::string("exec '") + PLAYER_PROGRAM + "' " + args + " >/dev/null 2>'" + errFile + "'";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  MeasuredRun run;
  struct rusage usage {};
  if (pid > 0 && ::wait4(pid, &run.status, 0, &usage) == pid) run.peakKb = usage.ru_maxrss;
  return run;
}

}  // namespace

// The demo's first stage (27 KB) declaring 1,048,576 rows of its 80
// columns, as a damaged file may: the stage is refused as damaged before
// its block map (a cell for every block, gigabytes) is made. The run's
// peak memory stays that of a run of the stage as it is.
TEST_F(DemoGame, AStageDeclaringMoreBlocksThanAStageMayHoldIsRefusedWithoutItsMemory) {
  const std::string stage = ReadNativeFile("default/stg4/c01-1.stg4_000");
  ASSERT_GT(stage.size(), 24u);
  int32_t width = 0;
  std::memcpy(&width, &stage[8], 4);
  WriteNativeFile("plain.stg4_000", stage);
  WriteStageSize("plain.stg4_000", "huge.stg4_000", width, 1048576);
  ASSERT_GT(int64_t{width} * 1048576, kMaxStageCells);
  const MeasuredRun plain = RunProgramMeasured("--headless --fixed-clock --frames 30 plain.stg4_000", "plain.err");
  ASSERT_TRUE(WIFEXITED(plain.status));
  ASSERT_EQ(WEXITSTATUS(plain.status), 0) << ReadNativeFile("plain.err");
  fs::rename("Report_Game.txt", "plain.log");
  const MeasuredRun huge = RunProgramMeasured("--headless --fixed-clock --frames 30 huge.stg4_000", "huge.err");
  std::printf("stage of %zu bytes: peak %ld KB as it is, %ld KB declaring %d x 1048576 blocks\n", stage.size(),
              plain.peakKb, huge.peakKb, width);
  ASSERT_TRUE(WIFEXITED(huge.status));
  EXPECT_NE(WEXITSTATUS(huge.status), 0);
  EXPECT_LE(huge.peakKb, plain.peakKb + 16 * 1024);
  std::vector<std::string> own;
  for (const std::string& line : appfx::Lines("huge.err"))
    if (line.rfind("tobimaru: ", 0) == 0) own.push_back(line);
  ASSERT_EQ(own.size(), 1u);
  EXPECT_NE(own[0].find("huge.stg4_000: the stage file is damaged"), std::string::npos) << own[0];
  EXPECT_TRUE(Logged("record file huge.stg4_000: declares " + std::to_string(width) +
                     " x 1048576 blocks, more than the 16777216 a stage may hold"));
  EXPECT_TRUE(Logged("ステージファイル huge.stg4_000 が破損しています！"_sj));
}

// A headless run has no screen: it neither reads the window's place (a
// file of garbage is not even looked at) nor stores the place of its
// imaginary desktop, which would decide where the next real window opens.
// (A damaged place read by a real window: RealWindowPlace.)
TEST_F(DemoGame, AHeadlessRunNeitherReadsNorStoresTheWindowsPlace) {
  EXPECT_EQ(Run({"--headless", "--fixed-clock", "--frames", "3"}), 0);
  EXPECT_FALSE(fs::exists("user_data/Window.dat"));
  WriteNativeFile("user_data/Window.dat", "stop, this is no placement at all");
  EXPECT_EQ(Run({"--headless", "--fixed-clock", "--frames", "3"}), 0);
  EXPECT_EQ(ReadNativeFile("user_data/Window.dat"), "stop, this is no placement at all");
  for (const std::string& line : appfx::Lines("Report_Game.txt"))
    EXPECT_EQ(line.find("Window.dat"), std::string::npos) << line;
  EXPECT_GE(g_frames, 3);
}

namespace {

// Every file under a folder with its bytes, by its path inside it.
std::vector<std::pair<std::string, std::string>> FilesUnder(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.is_regular_file())
      files.emplace_back(fs::relative(e.path(), folder).string(), ReadNativeFile(e.path().string()));
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

// The first start's copy of default/ into data/, killed at points through
// the copy: the next start asks again, makes data/ whole and plays; no
// half copy is taken for the game's data, and none is left behind.
TEST_F(DemoGame, AFirstStartKilledDuringItsCopyIsFollowedByAStartThatPlays) {
  const auto pristine = FilesUnder("default");
  const int files = static_cast<int>(pristine.size());
  ASSERT_GT(files, 3);
  for (const int killAfter : {1, files / 2, files}) {
    SCOPED_TRACE(killAfter);
    fs::remove_all("data");
    const pid_t child = ::fork();
    if (child == 0) {
      int copied = 0;
      platform::CopyFolderTreeWhole("default", "data", [&] {
        if (++copied == killAfter) ::raise(SIGKILL);
      });
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_FALSE(fs::exists("data")) << "a cut copy stands as the game's data";
    platform::TakeShownBoxes();
    g_frames = 0;
    fs::remove("Report_Game.txt");
    EXPECT_EQ(Run({"--headless", "--fixed-clock", "--frames", "3"}), 0);
    EXPECT_TRUE(Shown("データが存在しません！デフォルトデータを作成しますか？\n"_sj));
    EXPECT_TRUE(Logged("Removed 1 unfinished copy(ies) of the data folder"));
    EXPECT_GE(g_frames, 3);
    // data/ is default/ whole, with the working folders the start adds.
    auto made = FilesUnder("data");
    EXPECT_EQ(made, pristine);
    for (const auto& e : fs::directory_iterator("."))
      EXPECT_EQ(e.path().filename().string().find("data.tmp-"), std::string::npos) << e.path();
  }
  // A data/ that an earlier program's copy left cut (the database and
  // nothing else) is made anew after the same question.
  fs::remove_all("data");
  fs::create_directories("data");
  fs::copy("default/database", "data/database", fs::copy_options::recursive);
  platform::TakeShownBoxes();
  g_frames = 0;
  EXPECT_EQ(Run({"--headless", "--fixed-clock", "--frames", "3"}), 0);
  EXPECT_TRUE(Shown("データが存在しません！デフォルトデータを作成しますか？\n"_sj));
  EXPECT_GE(g_frames, 3);
  EXPECT_EQ(FilesUnder("data"), pristine);
}

// Started from another folder with the game folder as its argument (named
// in UTF-8 Japanese, ゲーム), the player plays that game and writes its
// files there.
TEST_F(DemoGame, TheGameFolderNamedOnTheCommandLineIsPlayed) {
  ScopedTempDir elsewhere;
  const std::string game = elsewhere.path() + "/\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0";
  fs::copy(dir_.path(), game, fs::copy_options::recursive);
  // The files of the options are where the command line names them.
  WriteNativeFile("keys.txt", "0\n");
  EXPECT_EQ(Run({game, "--headless", "--fixed-clock", "--frames", "3", "--input", "keys.txt", "--shots", "shots"}), 0);
  EXPECT_TRUE(fs::exists(elsewhere.path() + "/shots/frame_00003.png"));
  EXPECT_GE(g_frames, 3);
  EXPECT_TRUE(fs::exists(game + "/Report_Game.txt"));
  EXPECT_TRUE(fs::is_directory(game + "/data/stg4"));
  EXPECT_TRUE(fs::is_directory(game + "/user_data/story"));
  EXPECT_FALSE(fs::exists(elsewhere.path() + "/Report_Game.txt"));
  EXPECT_FALSE(fs::exists(dir_.path() + "/Report_Game.txt"));
  // The folder as this system writes it: '/' between its names.
  std::string gameSjis;
  ASSERT_TRUE(platform::Utf8ToCp932(game, gameSjis));
  EXPECT_TRUE(Logged("Game folder : " + gameSjis));
  EXPECT_TRUE(Logged("Player files : the game folder"));
}

// Started from a desktop menu: no game folder, in a folder that holds no
// game. The player asks for the game with its file chooser; the System.ini
// chosen names the folder played, and the folder started in stays empty.
// A file chosen that lies in no game is refused with a box that says so,
// and the chooser asks again. Cancelled, the start ends with 0. (The
// program as built, headless, with scripted answers.)
TEST_F(DemoGame, StartedOutsideAGameThePlayerAsksForItAndWritesNothingWhereItStarted) {
  const std::string game = dir_.path();
  fs::copy("default", "data", fs::copy_options::recursive);
  // A file in no game's folder, and the answers beside it.
  ScopedTempDir other;
  fs::create_directories("x/y");
  WriteNativeFile("x/y/lost.stg4_000", "a stage of no game");
  const std::string lost = other.path() + "/x/y/lost.stg4_000";
  const std::string answers = other.path() + "/answers.txt";
  const std::string told = other.path() + "/told.txt";
  ScopedTempDir started;  // the current folder from here on
  struct Case {
    const char* name;
    std::string answer;
    bool plays;
    int refusals;  // boxes saying the file lies in no game
  } cases[] = {
      {"cancelled", "button 2\n", false, 0},
      {"nothing chosen", "", false, 0},
      {"System.ini chosen", "button 1 1152=" + game + "/System.ini\n", true, 0},
      {"a stage file chosen", "button 1 1152=" + game + "/data/stg4/c01-1.stg4_000\n", true, 0},
      {"a file outside a game, then cancelled", "button 1 1152=" + lost + "\nok\nbutton 2\n", false, 1},
      {"a file outside a game, then System.ini",
       "button 1 1152=" + lost + "\nok\nbutton 1 1152=" + game + "/System.ini\n", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(game + "/Report_Game.txt");
    WriteNativeFile(answers, c.answer);
    const std::string command = std::string("'") + PLAYER_PROGRAM +
                                "' --headless --fixed-clock --frames 5 --answers '" + answers + "' >/dev/null 2>'" +
                                told + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::is_empty(started.path()));
    EXPECT_EQ(fs::exists(game + "/Report_Game.txt"), c.plays);
    int refusals = 0, dialogs = 0;
    std::string dialogLines;
    for (const std::string& line : appfx::Lines(told)) {
      refusals +=
          line.find("This is not in a game's folder: choose the game's System.ini or one of its stage files.") !=
          std::string::npos;
      // The chooser's line reads as the chooser does: the name typed in its
      // field, and the button pressed by its label, never control numbers.
      if (line.rfind("[dialog] ", 0) != 0) continue;
      ++dialogs;
      EXPECT_FALSE(std::regex_search(line, std::regex("[0-9]+=\"|-> [0-9]+$"))) << line;
      // A chooser that ended with nothing chosen says it ended cancelled.
      const std::string ending = c.plays || !c.answer.empty() ? "" : ", ended cancelled";
      EXPECT_TRUE(std::regex_search(line, std::regex(" -> \\[[^\\]]+\\]" + ending + "$"))) << line;
      dialogLines += line + "\n";
    }
    for (size_t typed = c.answer.find("1152="); typed != std::string::npos; typed = c.answer.find("1152=", typed + 1)) {
      const std::string name = c.answer.substr(typed + 5, c.answer.find('\n', typed) - typed - 5);
      EXPECT_NE(dialogLines.find("\"" + name + "\""), std::string::npos) << dialogLines;
    }
    EXPECT_EQ(refusals, c.refusals);
    EXPECT_EQ(dialogs, 1 + c.refusals);
  }
  // The options are read before anything is asked: a file or folder of the
  // run's that cannot be used ends the start before the chooser, naming it
  // and why.
  WriteNativeFile(answers, "button 2\n");
  const std::string missing = other.path() + "/nosuch/keys.txt", taken = other.path() + "/answers.txt";
  const struct {
    std::string option, path, says;
  } options[] = {
      {"--input", missing, "cannot open " + missing + " (not found)"},
      {"--answers", missing, "cannot read the answers file " + missing + ": not found"},
      {"--shots", taken, "cannot make the folder " + taken + ": a file of that name is there"},
      {"--world-hash", missing, "cannot write " + missing + ": the folder it goes into is not there"},
      {"--play-facts", missing, "cannot write " + missing + ": the folder it goes into is not there"},
  };
  for (const auto& o : options) {
    SCOPED_TRACE(o.option);
    const std::string command = std::string("'") + PLAYER_PROGRAM + "' --headless --fixed-clock --frames 5 " +
                                (o.option == "--answers" ? "" : "--answers '" + answers + "' ") + o.option + " '" +
                                o.path + "' >/dev/null 2>'" + told + "'";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    const std::vector<std::string> lines = appfx::Lines(told);
    ASSERT_EQ(lines.size(), 1u) << ReadNativeFile(told);
    EXPECT_EQ(lines[0], "tobimaru: " + o.says);
  }
}

// The label of the game chooser's file kinds stands on one line beside the
// buttons: its item is 140 dialog units wide.
TEST_F(DemoGame, TheGameChoosersFilterLabelFitsItsLine) {
  ScopedTempDir started;  // a folder of no game: the player asks for the game
  WriteNativeFile("answers.txt", "button 2\n");
  platform::TakeShownDialogs();
  EXPECT_EQ(Run({"--headless", "--answers", "answers.txt"}), 0);
  const auto shown = platform::TakeShownDialogs();
  ASSERT_EQ(shown.size(), 1u);
  int labels = 0;
  for (const auto& [id, text] : shown[0].texts) {
    if (text.find("*.stg4_*") == std::string::npos) continue;
    ++labels;
    int width = 0, height = 0;
    platform::MeasureDialogText(text, width, height);
    EXPECT_LE(width, platform::DialogUnitsToPixelsX(140)) << text;
  }
  EXPECT_EQ(labels, 1);
}

// --help outside a game folder says that none is given and where the files
// of a game go; inside one it names the folder.
TEST_F(DemoGame, HelpSaysWhereTheFilesGo) {
  EXPECT_NE(PlayerUsage("").find(fs::current_path().string() + " (the game folder)"), std::string::npos);
  ScopedTempDir outside;  // the current folder from here on
  const std::string usage = PlayerUsage("");
  EXPECT_NE(usage.find("no game folder is given"), std::string::npos) << usage;
  EXPECT_NE(usage.find("/tobimaru/<the game folder's name>"), std::string::npos) << usage;
}

// The program as built tells its name, its version and the data version.
TEST_F(DemoGame, TheProgramTellsItsVersion) {
  const std::string out = RunCommand(std::string("'") + PLAYER_PROGRAM + "' --version");
  EXPECT_TRUE(std::regex_match(out, std::regex("tobimaru [0-9]+\\.[0-9]+\\.[0-9]+\ndata version 881\n"))) << out;
  EXPECT_EQ(fs::path(PLAYER_PROGRAM).filename(), "tobimaru");
}

// A real window, on a display of the test's own.
using RealDemoGame = DemoGame;

TEST_F(RealDemoGame, WindowRunsAtTheStageFrameRateWhateverVSyncAndRenderer) {
  ScopedXDisplay display("1280x1024x24");
  if (!display.ok()) GTEST_SKIP() << "no display of the test's own (Xvfb)";
  // The demo's own settings (Direct3D with v-sync) and v-sync off, under
  // both renderers: a display that does not pace the presents at 60 Hz
  // (a virtual one does not) leaves the pacing to the frame limiter.
  const std::string demoIni = ReadNativeFile("System.ini");
  ASSERT_NE(demoIni.find("VSync=1"), std::string::npos);
  // A game played before: the start asks nothing (a box would wait for a
  // person).
  fs::copy("default", "data", fs::copy_options::recursive);
  struct Case {
    const char* name;
    std::string ini;
  } cases[] = {
      {"Direct3D, the demo's settings", demoIni},
      {"Direct3D, VSync=0", "Direct3D=1\nWindowMode=1\nBpp=0\nVSync=0\nShowFps=0\nExit\n"},
      {"DirectDraw, VSync=1", "Direct3D=0\nWindowMode=1\nBpp=0\nVSync=1\nShowFps=0\nExit\n"},
      {"DirectDraw, VSync=0", "Direct3D=0\nWindowMode=1\nBpp=0\nVSync=0\nShowFps=0\nExit\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteNativeFile("System.ini", c.ini);
    fs::remove_all("shots");
    fs::create_directory("shots");
    // The run is bounded: a box left open would hold it. Its leaks are not
    // looked for here: with v-sync asked of the virtual display, the GL
    // driver's compiled code keeps two small blocks to the end.
    // The test command asks for headless runs; this one is in a window.
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 timeout " + std::to_string(60 * kRunWaitScale) +
                                " env -u PLAYER_HEADLESS '" + PLAYER_PROGRAM +
                                "' --frames 350 --shots shots --shot-every 50 >/dev/null 2>run.err";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << ReadNativeFile("run.err");
    // The 300 frames between the 50th and the 350th take five seconds at 60
    // a second; a slow machine only takes longer.
    struct stat first {
    }, last{};
    ASSERT_EQ(stat("shots/frame_00050.png", &first), 0);
    ASSERT_EQ(stat("shots/frame_00350.png", &last), 0);
    const double seconds = static_cast<double>(last.st_mtim.tv_sec - first.st_mtim.tv_sec) +
                           static_cast<double>(last.st_mtim.tv_nsec - first.st_mtim.tv_nsec) / 1e9;
    EXPECT_GE(seconds, 4.9);
    bool decided = false;
    for (const std::string& line : appfx::Lines("Report_Game.txt"))
      decided = decided || line.rfind("Present : ", 0) == 0;
    EXPECT_TRUE(decided) << "the pacing decision is logged";
    EXPECT_TRUE(Logged("Video : x11")) << "the report names the window's driver";
    std::string decision;
    for (const std::string& line : appfx::Lines("Report_Game.txt"))
      if (line.rfind("Present : ", 0) == 0) decision += " [" + line + "]";
    std::printf("%s: 300 frames in %.3f s;%s\n", c.name, seconds, decision.c_str());
  }
}

// Started from a terminal without a sound card (ALSA asked for a device
// that is not there) and without the user's runtime folder, in a window
// and where no display can be opened, the terminal shows the program's
// own lines only: the libraries' lines are held back, and the program
// says itself that it plays without sound.
TEST_F(RealDemoGame, TheTerminalShowsOnlyTheProgramsOwnLines) {
  ScopedXDisplay display("1280x1024x24");
  if (!display.ok()) GTEST_SKIP() << "no display of the test's own (Xvfb)";
  fs::copy("default", "data", fs::copy_options::recursive);
  WriteNativeFile("System.ini", "Direct3D=1\nWindowMode=1\nBpp=0\nVSync=0\nShowFps=0\nExit\n");
  struct Case {
    const char* name;
    const char* environment;
    const char* told;
    int status;
  } cases[] = {
      {"in a window", "", "playing without sound", 0},
      {"without a display", "-u DISPLAY", "no display could be opened", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string command = "timeout " + std::to_string(60 * kRunWaitScale) +
                                " env -u PLAYER_HEADLESS -u XDG_RUNTIME_DIR -u WAYLAND_DISPLAY " + c.environment +
                                " SDL_AUDIODRIVER=alsa AUDIODEV=no_such_device '" + PLAYER_PROGRAM +
                                "' --frames 30 >/dev/null 2>run.err";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.status);
    const std::string err = ReadNativeFile("run.err");
    EXPECT_NE(err.find(c.told), std::string::npos) << err;
    for (const std::string& line : appfx::Lines("run.err"))
      EXPECT_EQ(line.rfind("tobimaru: ", 0), 0u) << "not the program's line: " << line;
  }
  // The window's run (the one with no display writes no log): its report
  // names no driver for the sound it could not open, tells the window, its
  // zoom and its v-sync, and names the present rate as the one measured
  // before the pacing was chosen.
  const std::string log = ReadNativeFile("Report_Game.txt");
  for (const char* line :
       {"\nAudio : none\n", "\nMode : Window\n", "\nZoom : 100% - ", "\nVideo : x11\n", "\nVSync : 0\n"})
    EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
  EXPECT_TRUE(std::regex_search(
      log, std::regex("\nPresent : [0-9.]+ presents/s measured before pacing; paced by the frame limiter\n")))
      << log;
}

// A save that a killed run left half-written beside the slot is removed at
// the next start, and the report log says so; the slot stays.
// The temporary file of another player saving into the same folder is left
// to it.
TEST_F(DemoGame, TemporaryFilesOfAKilledSaveAreRemovedAtTheStart) {
  fs::create_directories("user_data/story");
  WriteNativeFile("user_data/story/Story01.dat", "slot");
  const pid_t killed = ::fork();
  if (killed == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(killed, nullptr, 0), killed);
  const pid_t other = ::fork();
  if (other == 0) {
    ::pause();
    ::_exit(0);
  }
  const std::string left = "user_data/story/Story01.dat.tmp-" + std::to_string(killed) + "-Q3x9Zk";
  const std::string saving = "user_data/story/Story02.dat.tmp-" + std::to_string(other) + "-R4y0Al";
  WriteNativeFile(left, "half");
  WriteNativeFile(saving, "being written");
  EXPECT_EQ(Run({"--headless", "--fixed-clock", "--frames", "2"}), 0);
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
  EXPECT_FALSE(fs::exists(left));
  EXPECT_EQ(ReadNativeFile(saving), "being written");
  EXPECT_EQ(ReadNativeFile("user_data/story/Story01.dat"), "slot");
  EXPECT_TRUE(Logged("Removed 1 temporary file(s) that interrupted saves left behind"));
}

TEST_F(DemoGame, TheReportTellsTheProgramItsDriversAndItsSoundFontAfterTheSystemReport) {
  EXPECT_EQ(Run({"--headless", "--fixed-clock", "--frames", "3"}), 0);
  const auto log = appfx::Lines("Report_Game.txt");
  auto at = [&](const std::string& start) {
    for (size_t i = 0; i < log.size(); ++i)
      if (log[i].rfind(start, 0) == 0) return static_cast<int>(i);
    return -1;
  };
  const int system = at("System Font : "), program = at("Program : "), video = at("Video : "), audio = at("Audio : "),
            font = at("SoundFont : ");
  ASSERT_GE(system, 0);
  EXPECT_GT(program, system);
  EXPECT_GT(video, program);
  EXPECT_GT(audio, video);
  EXPECT_GT(font, audio);
  EXPECT_GE(at("Game folder : "), 0);
  ASSERT_GE(font, 0);
  EXPECT_EQ(log[program], std::string("Program : ") + platform::kProgramName + " " + platform::ProgramVersion());
  // Headless, neither the window nor the sound library runs a driver.
  EXPECT_EQ(log[video], "Video : none");
  EXPECT_EQ(log[audio], "Audio : none");
  // The run says it is headless, and tells nothing of a window or its
  // presents that it does not have.
  EXPECT_GE(at("Mode : Headless (no window, no display)"), 0);
  for (const char* windowOnly :
       {"Mode : Window", "Mode : Fullscreen", "Zoom : ", "Present : ", "RR : ", "VSync : ", "RefreshRate : "})
    EXPECT_EQ(at(windowOnly), -1) << windowOnly;
  const bool haveFont = fs::is_regular_file(platform::SoundFontPath());
  EXPECT_EQ(log[font].find("none") == std::string::npos, haveFont) << log[font];
}
