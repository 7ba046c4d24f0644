// The world hash of whole-program runs against the lists kept beside this
// test (data/*.hashes): scripted runs of the demo game, a replay of every
// demo stage (data/replays) and a generated stage full of volleys, homing
// and waving shots. Every build must give the stored list frame for frame;
// .ci/run builds these tests a second time with the other compiler, so the
// lists compare gcc with clang. PLAYER_UPDATE_HASHES=1 writes the lists (and
// records the replays) anew, after a change that is meant to move the world.
// Every run is a process of the player program of its own, as a person
// would start it, so that no run inherits another's state.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "records/database.h"
#include "records/ed_shot.h"
#include "records/flow.h"
#include "foundation/sjis_literal.h"
#include "records/flow_vocab.h"
#include "records/stage/stage.h"
#include "support/player_run.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = DETERMINISM_DATA_DIR;

bool Updating() {
  const char* update = std::getenv("PLAYER_UPDATE_HASHES");
  return update && *update == '1';
}

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The hash list of a run (one "<frame> <hash>" line a frame) against the
// stored one: the first frame where the worlds part is reported.
void ExpectStoredHashes(const std::string& name, const std::string& runFile) {
  const std::vector<std::string> got = Lines(runFile);
  ASSERT_FALSE(got.empty()) << name << ": the run wrote no hash";
  const std::string stored = kData + "/" + name + ".hashes";
  if (Updating()) {
    fs::copy_file(runFile, stored, fs::copy_options::overwrite_existing);
    return;
  }
  const std::vector<std::string> want = Lines(stored);
  ASSERT_FALSE(want.empty()) << "no stored list " << stored << " (PLAYER_UPDATE_HASHES=1 writes it)";
  EXPECT_EQ(got.size(), want.size()) << name;
  size_t differing = 0, first = want.size();
  for (size_t i = 0; i < got.size() && i < want.size(); ++i) {
    if (got[i] == want[i]) continue;
    if (differing++ == 0) first = i;
  }
  EXPECT_EQ(differing, 0u) << name << ": " << differing << " frames differ, the first \"" << got[first]
                           << "\" where the stored list has \"" << want[first] << "\"";
}

// The database of the demo game in the current folder.
void LoadGameDatabase() {
  std::array<std::string, 10> names;
  DatabasePaths paths{};
  for (size_t i = 0; i < names.size(); ++i) {
    names[i] = "default" + std::string(kDatabasePaths[i]).substr(std::string("data").size());
    paths[i] = names[i].c_str();
  }
  ASSERT_EQ(g_Database.Load(paths), 1);
}

// Kind, use time, sound and sword type of every command of the hero's flows.
std::vector<std::array<int, 4>> HeroCommands(cStageData& stage) {
  std::vector<std::array<int, 4>> commands;
  const int hero = stage.FindHeroIndex();
  if (hero < 0) return commands;
  for (const cFlow& flow : stage.m_PlacedCharas[hero].m_Flows)
    for (const cFlowItem& item : flow.m_vItem) {
      const int sword = item.m_spShot ? item.m_spShot->SwordType() : -1;
      commands.push_back({item.m_cKind, item.m_sUseTime, item.m_sSound, sword});
    }
  return commands;
}

// Keys held in turn over [from, to): every block of `every` frames a pattern
// of the list, so the hero runs both ways, jumps, fires and swings.
std::string KeyPattern(int from, int to, int every, const std::vector<std::string>& patterns) {
  std::string keys;
  for (int frame = from, i = 0; frame < to; frame += every, ++i)
    keys += std::to_string(frame) + " " + patterns[static_cast<size_t>(i) % patterns.size()] + "\n";
  return keys + std::to_string(to) + "\n";
}

const std::vector<std::string> kFight = {"RIGHT X", "RIGHT X Z", "RIGHT C", "X", "LEFT X", "LEFT Z", "C", "RIGHT"};

// The way from the title to the first stage of a new story (play begins
// near frame 300), and the story's first stage played through.
constexpr const char* kToTheFirstStage = "0\n20 Z\n21\n40 Z\n41\n80 RIGHT\n81\n90 RIGHT\n91\n110 UP\n111\n120 Z\n121\n";
constexpr const char* kFirstStage =
    "300 RIGHT X\n420 RIGHT X Z\n440 RIGHT X\n557 RIGHT X Z\n577 RIGHT X\n678 RIGHT X Z\n710 RIGHT X\n"
    "960 RIGHT X Z\n980 RIGHT X\n1008 RIGHT X Z\n1028 RIGHT X\n1300 Z\n1301\n1360 Z\n1361\n"
    "1560 RIGHT X\n1650 RIGHT X Z\n1675 RIGHT X\n1700 RIGHT X Z\n1725 RIGHT X\n1788 RIGHT X Z\n1813 RIGHT X\n"
    "1888 RIGHT X Z\n1913 RIGHT X\n2040 RIGHT X Z\n2065 RIGHT X\n2168 RIGHT X Z\n2193 RIGHT X\n2218 RIGHT X Z\n"
    "2243 RIGHT X\n2300 RIGHT X Z\n2325 X\n2400 RIGHT X\n2560 Z\n2561\n2620 Z\n2621\n";

// The hero skirmishing where he stands: short runs both ways, shots, sword
// swings and jumps, so that he lives long among the stage's charas.
const std::vector<std::string> kSkirmish = {"RIGHT X", "X", "LEFT X", "C", "RIGHT C", "X Z", "LEFT C", "X"};

// The demo stages: a replay of each is kept in data/replays, an attempt
// recorded from a start on the stage file with the hero skirmishing from
// frame 100, saved by F1 at the given frame. A miss would end the attempt
// (the next one is recorded anew), so the attempt is one without a miss,
// long enough that its play-back shows more than 600 frames of play
// before it ends and starts again; misses are played by the scripted runs.
struct DemoStage {
  const char* name;
  int savedAt;
};
void PrintTo(const DemoStage& stage, std::ostream* out) { *out << stage.name; }
const DemoStage kStages[] = {{"c01-1", 1000}, {"c01-2", 1000}, {"c02-1", 1000}, {"c03-1", 1000}, {"Training", 1000}};

class Determinism : public testing::Test {
 protected:
  void SetUp() override {
    if (!player_run::CopyDemoGame(DEMO_GAME_DIR, dir_.path())) GTEST_SKIP() << "the demo game has not been written";
    player_run::UseOwnInstanceLock(dir_.path());
  }
  // The player for frames frames on the keys (and a stage file started at
  // once, and scripted answers), its hashes into hashFile.
  static void Run(const std::string& keys, int frames, const std::string& hashFile, const std::string& stage = "",
                  const std::string& answers = "", const std::string& tool = "") {
    WriteNativeFile("keys.txt", keys);
    std::string command = "PLAYER_HEADLESS=1 " + tool + " '" + PLAYER_PROGRAM + "'";
    if (!stage.empty()) command += " '" + stage + "'";
    command += " --headless --fixed-clock --frames " + std::to_string(frames) + " --input keys.txt --world-hash " +
               hashFile;
    if (!answers.empty()) {
      WriteNativeFile("answers.txt", answers);
      command += " --answers answers.txt";
    }
    ASSERT_EQ(std::system((command + " >player.out 2>&1").c_str()), 0) << ReadNativeFile("player.out");
    // The frames after the last one asked for are the close, whose length
    // depends on the window thread: they are not compared.
    std::vector<std::string> lines = Lines(hashFile);
    if (lines.size() > static_cast<size_t>(frames)) lines.resize(static_cast<size_t>(frames));
    std::ofstream out(hashFile, std::ios::trunc);
    for (const std::string& line : lines) out << line << "\n";
  }

  ScopedTempDir dir_;
};

// Three scripted runs, 5,700 frames: the story's first stage played
// through (running, jumping, the blaster); the same stage with the sword, a
// miss in the first pit, the retry menu and the stage again; the dragon's
// castle fought with both weapons.
TEST_F(Determinism, StoryRunGivesTheStoredHashes) {
  Run(std::string(kToTheFirstStage) + kFirstStage, 2700, "story.txt");
  ExpectStoredHashes("story", "story.txt");
}

TEST_F(Determinism, MissAndRetryRunGivesTheStoredHashes) {
  Run(std::string(kToTheFirstStage) + "300 RIGHT C\n330 RIGHT\n360 RIGHT C\n390 RIGHT\n420 RIGHT Z\n430 RIGHT\n500\n"
          "640 Z\n641\n" + KeyPattern(800, 1500, 12, kFight),
      1500, "miss.txt");
  ExpectStoredHashes("miss_and_retry", "miss.txt");
}

TEST_F(Determinism, CastleRunGivesTheStoredHashes) {
  Run(KeyPattern(100, 1500, 10, kFight), 1500, "castle.txt", "data\\stg4\\c03-1.stg4_000");
  ExpectStoredHashes("castle", "castle.txt");
}

// The world under valgrind's memcheck: no value it computes from reaches a
// decision or the hash file uninitialised, and the hashes are those of the
// run without it.
TEST_F(Determinism, UnderMemcheckTheCastleRunReadsNoUninitialisedValue) {
  if (kSanitizerBuild) GTEST_SKIP() << "valgrind does not run a sanitizer build";
#if defined(__clang__)
  GTEST_SKIP() << "valgrind 3.19 cannot read clang's debug information";
#endif
  if (!HaveTool("valgrind")) GTEST_SKIP() << "valgrind is not installed";
  constexpr int kFrames = 200;
  Run(KeyPattern(100, kFrames, 10, kFight), kFrames, "memcheck.txt", "data\\stg4\\c03-1.stg4_000", "",
      "valgrind --tool=memcheck --error-exitcode=9 --track-origins=yes -q");
  std::vector<std::string> want = Lines(kData + "/castle.hashes");
  ASSERT_GE(want.size(), static_cast<size_t>(kFrames));
  want.resize(kFrames);
  EXPECT_EQ(Lines("memcheck.txt"), want);
}

// A replay of each demo stage, played back through the title's replay
// command: the recording (kept in data/replays) plays the same on every
// build, frame for frame.
class DeterminismReplay : public Determinism, public testing::WithParamInterface<DemoStage> {};

TEST_P(DeterminismReplay, ReplayGivesTheStoredHashes) {
  const std::string stage = GetParam().name;
  const int recorded = GetParam().savedAt;
  const std::string replay = kData + "/replays/" + stage + ".rpl4_881";
  if (Updating()) {
    // Recorded from a start on the stage file: keys, then F1 saves the
    // attempt under the name the dialog proposes.
    Run(KeyPattern(100, recorded - 10, 10, kSkirmish) + std::to_string(recorded) + " F1\n" +
            std::to_string(recorded + 1) + "\n",
        recorded + 20, "record.txt", "data\\stg4\\" + stage + ".stg4_000", "button 1\n");
    std::vector<fs::path> saved;
    for (const auto& entry : fs::directory_iterator("user_data/rpl4")) saved.push_back(entry.path());
    ASSERT_EQ(saved.size(), 1u);
    fs::create_directories(kData + "/replays");
    fs::copy_file(saved[0], replay, fs::copy_options::overwrite_existing);
    fs::remove_all("user_data");
  }
  ASSERT_TRUE(fs::exists(replay)) << replay << " (PLAYER_UPDATE_HASHES=1 records it)";
  fs::create_directories("user_data/rpl4");
  fs::copy_file(replay, "user_data/rpl4/" + stage + ".rpl4_881");
  // Four presses of Down reach "Replay" on the title; the file dialog is
  // given the replay's name.
  Run("0\n20 DOWN\n21\n26 DOWN\n27\n32 DOWN\n33\n38 DOWN\n39\n46 Z\n47\n", recorded + 150, "replay.txt", "",
      "button 1 1152=" + stage + ".rpl4_881\n");
  ExpectStoredHashes("replay_" + stage, "replay.txt");
  // A play-back that ends starts again with the same world: its frames
  // repeat. The title and the file dialog take fewer than 50 frames, so 650
  // distinct hashes are 600 frames of play in one pass at least.
  std::vector<std::string> hashes;
  for (const std::string& line : Lines("replay.txt")) hashes.push_back(line.substr(line.find(' ') + 1));
  std::sort(hashes.begin(), hashes.end());
  EXPECT_GE(std::unique(hashes.begin(), hashes.end()) - hashes.begin(), 650);
}

INSTANTIATE_TEST_SUITE_P(DemoStages, DeterminismReplay, testing::ValuesIn(kStages),
                         [](const testing::TestParamInfo<DemoStage>& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// The training stage made into a shooting gallery: six flying turrets that
// cannot be beaten fire harmless volleys of every formation (lines, the
// fan, lightning, bursts, rings), aimed, homing on the hero, homing on the
// nearest, waving, falling and straight, some with a random spread, while
// the hero runs, jumps, fires and swings for 3,000 frames; the goal is
// taken away so the stage never ends.
TEST_F(Determinism, AGeneratedStageOfVolleysHomingAndWavesGivesTheStoredHashes) {
  // Written into the project's pristine folder, which the start copies
  // into data. A stage file checks its references to the database as it
  // loads (a sword type, a sound or an effect the database lacks is reset,
  // and a sword's use time is taken from its type), so the game's own
  // database is loaded first: with the built-in one the hero's sword would
  // be saved with the built-in sword, of another use time, and without the
  // sounds of its blaster and sword.
  ASSERT_NO_FATAL_FAILURE(LoadGameDatabase());
  {
    cStageData stage;
    ASSERT_EQ(stage.LoadFile("default\\stg4\\Training.stg4_000"), 1);
    // The turret is the placed chara with a shot command; the goal, the item
    // that clears the stage.
    cCharaDef turret;
    bool found = false;
    for (const cCharaDef& def : stage.m_PlacedCharas)
      for (const cFlow& flow : def.m_Flows)
        for (const cFlowItem& item : flow.m_vItem)
          if (!found && item.m_cKind == FLOWCMD_SHOT && item.m_spShot) {
            turret = def;
            found = true;
          }
    ASSERT_TRUE(found) << "the training stage has no shooting chara";
    std::erase_if(stage.m_PlacedItems, [](const cItemDef& def) {
      return std::any_of(def.m_Commands.begin(), def.m_Commands.end(),
                         [](const cFlowItem& c) { return c.m_cKind == ITEMCMD_STAGE_CLEAR; });
    });
    const int moveTypes[] = {1, 4, 8, 9, 5, 0};
    for (int f = 0; f < 6; ++f) {
      cCharaDef gunner = turret;
      gunner.m_X = static_cast<int16_t>(2 + 3 * f);
      gunner.m_Y = static_cast<int16_t>(2 + f % 3);
      gunner.m_MoveMode = 1;
      gunner.m_MaxHP = 1000000;
      bool armed = false;
      for (cFlow& flow : gunner.m_Flows)
        for (cFlowItem& item : flow.m_vItem) {
          if (!item.m_spShot) continue;
          cEdShot& shot = *item.m_spShot;
          shot.m_nFormation = static_cast<int8_t>(f);
          shot.m_nCount = static_cast<int8_t>(3 + f % 3);
          shot.m_nFormParam[0] = static_cast<int16_t>(15 + 5 * f);
          shot.m_nFormParam[1] = static_cast<int16_t>(8);
          shot.m_nSpread = static_cast<int16_t>(f % 2 ? 12 : 0);
          shot.m_nMoveType = static_cast<int8_t>(moveTypes[f]);
          shot.m_nMoveParam[0] = static_cast<int16_t>(moveTypes[f] == 8 ? 3 : 2);
          shot.m_nMoveParam[1] = static_cast<int16_t>(moveTypes[f] == 8 ? 40 : 30);
          shot.m_nMoveParam[2] = static_cast<int16_t>(moveTypes[f] == 8 ? 90 : 0);
          shot.m_nPower = 0;
          shot.m_nRange = 60;
          armed = true;
        }
      ASSERT_TRUE(armed);
      stage.m_PlacedCharas.push_back(gunner);
    }
    ASSERT_EQ(stage.SaveFile("default\\stg4\\Volleys.stg4_000"), 1);
  }
  // The hero comes over with its commands as the game has them (both files
  // read against the game's database, whatever the steps above did).
  {
    ASSERT_NO_FATAL_FAILURE(LoadGameDatabase());
    cStageData training, volleys;
    ASSERT_EQ(training.LoadFile("default\\stg4\\Training.stg4_000"), 1);
    ASSERT_EQ(volleys.LoadFile("default\\stg4\\Volleys.stg4_000"), 1);
    EXPECT_EQ(HeroCommands(volleys), HeroCommands(training));
  }
  Run(KeyPattern(100, 3000, 8, kFight), 3000, "volleys.txt", "data\\stg4\\Volleys.stg4_000");
  ExpectStoredHashes("volleys", "volleys.txt");
  // The world moved all along: hardly two frames of play alike.
  const std::vector<std::string> lines = Lines("volleys.txt");
  std::vector<std::string> hashes;
  for (const std::string& line : lines) hashes.push_back(line.substr(line.find(' ') + 1));
  std::sort(hashes.begin(), hashes.end());
  EXPECT_GT(std::unique(hashes.begin(), hashes.end()) - hashes.begin(), 2500);
}

}  // namespace
