// The world hash and the presented picture's hash of whole-program runs
// against the lists kept beside this test (data/*.hashes): scripted runs of
// the demo game, a replay of every demo stage (data/replays) and a
// generated stage full of volleys, homing and waving shots. Every build
// must give the stored list frame for frame; .ci/run builds these tests a
// second time with the other compiler, so the lists compare gcc with clang.
// PLAYER_UPDATE_HASHES=1 writes the lists (and records the replays) anew,
// after a change that is meant to move the world. Every run is a process of
// the player program of its own, as a person would start it, so that no run
// inherits another's state; the program itself checks, every frame, that
// the hashes it keeps running are those of what they sum, and fails the run
// when one is not.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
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

// The hash list of a run (one "<frame> <world> <picture>" line a frame)
// against the stored one: the first frame where the worlds part is reported.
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

// The facts of play of a run (--play-facts), a line a frame of play.
struct PlayFacts {
  int x, hp, air, charas, score, shots, swords, foeShots;
};
std::vector<PlayFacts> ReadPlayFacts(const std::string& path) {
  std::vector<PlayFacts> facts;
  for (const std::string& line : Lines(path)) {
    PlayFacts f{};
    int frame = 0;
    if (std::sscanf(line.c_str(), "%d x=%d hp=%d air=%d charas=%d score=%d shots=%d swords=%d foe_shots=%d", &frame,
                    &f.x, &f.hp, &f.air, &f.charas, &f.score, &f.shots, &f.swords, &f.foeShots) == 9)
      facts.push_back(f);
  }
  return facts;
}

// What a stretch of play did: how far the hero ranged, whether he lost life,
// jumped, fired and swung, whether a chara was beaten (it left play as its
// points came) and whether a chara fired.
struct PlaySummary {
  int xRange = 0;
  bool hit = false, jumped = false, fired = false, swung = false, defeated = false;
  int foeShotFrames = 0;  // frames with a chara's shot in flight
};
PlaySummary Summarise(const std::vector<PlayFacts>& facts) {
  PlaySummary s;
  if (facts.empty()) return s;
  int left = facts[0].x, right = facts[0].x;
  for (size_t i = 0; i < facts.size(); ++i) {
    const PlayFacts& f = facts[i];
    left = std::min(left, f.x), right = std::max(right, f.x);
    if (i > 0) {
      const PlayFacts& before = facts[i - 1];
      s.hit |= f.hp < before.hp;
      s.defeated |= f.charas < before.charas && f.score > before.score;
    }
    s.jumped |= f.air != 0;
    s.fired |= f.shots > 0;
    s.swung |= f.swords > 0;
    s.foeShotFrames += f.foeShots > 0;
  }
  s.xRange = right - left;
  return s;
}

// The demo stages: a replay of each is kept in data/replays, an attempt
// played from a start on the stage file by the keys given and saved by F1
// at the given frame (play begins near frame 170, after the stage's
// banner). A miss would end the attempt (the next one is recorded anew), so
// each is played without one; misses are played by the scripted runs. Each
// play is its own: it crosses a good part of its stage, jumps (the sky's
// hero flies instead), fires and swings the sword, takes a hit and beats a
// chara, and some meet a chara's shots.
struct DemoStage {
  const char* name;
  const char* keys;
  int savedAt;
  int crossed;    // pixels the hero ranges over at least
  bool jumps;     // the stage's hero has a jump
  bool foeShots;  // a chara fires
};
void PrintTo(const DemoStage& stage, std::ostream* out) { *out << stage.name; }
const DemoStage kStages[] = {
    // Over the first pit firing, the ink drop shot, a stand before the
    // thorn bulb (hit by its ball), swings, the spikes, and the beetle met
    // by the lava, back and forth.
    {"c01-1",
     "100 RIGHT X\n290 RIGHT X Z\n310 RIGHT X\n380 C\n381\n395 C\n396\n420 LEFT C\n421\n440 RIGHT C\n441\n"
     "460 RIGHT X\n515 RIGHT X Z\n535 RIGHT X\n615 X\n700 LEFT X\n730 Z\n745 RIGHT C\n746\n800 RIGHT X\n"
     "840 C\n841\n880 X\n950\n",
     1000, 1000, true, true},
    // The ink drop met with the sword, over the pit by both bridges, the
    // beetle let in (a hit) and beaten, back and forth on the far side,
    // then over the spikes for their coins on to the second pit's edge.
    {"c01-2",
     "175 RIGHT\n190 C\n191\n205 C\n206\n225 C\n226\n240 RIGHT X\n300 RIGHT X Z\n325 RIGHT X\n"
     "350 RIGHT X Z\n375 RIGHT X\n400 RIGHT X Z\n425 RIGHT X\n435 X\n500 LEFT X\n506 X\n530 C\n531\n560\n"
     "600 RIGHT Z\n620\n700 LEFT X\n710 C\n711\n760 X\n900 RIGHT X\n924 RIGHT X Z\n945 RIGHT X\n1010\n1030 C\n"
     "1031\n1050\n",
     1060, 950, true, false},
    // Under the crusher with a jump, fire and a swing at the lava's edge,
    // over the lava on the lift when it comes back, along the far side
    // for its coins, and the moth met there (a hit) and shot down.
    {"c02-1",
     "170 RIGHT\n180 RIGHT Z\n195 RIGHT\n288\n300 X\n320 C\n321\n495 RIGHT\n503\n640 RIGHT\n700\n928 X\n940 C\n"
     "941\n950 C X\n951 X\n960 C\n961 X\n990\n",
     1000, 800, true, false},
    // Flying up and down with the scroll among the wisps, on to the
    // thunderclouds' shots.
    {"c03-1",
     "170 RIGHT X\n260 X\n300 UP X\n330 RIGHT X\n380 C\n381\n400 DOWN X\n440 RIGHT X\n480 X\n520 C\n521\n"
     "540 DOWN X\n580 RIGHT X\n620 UP X\n660 RIGHT C\n661\n700 RIGHT X\n760 UP X\n800 X\n840 C\n"
     "841 DOWN X\n880 RIGHT X\n940 X\n1000 UP X\n1060 RIGHT X\n1120 DOWN X\n1180 X\n1240 C\n1241 UP X\n"
     "1300 X\n1390\n",
     1400, 1500, false, true},
    // Hit by the thorn bulb's balls before it is shot, left over the bog,
    // the tar and the belts, and back to shoot the ink drop short of the
    // goal.
    {"Training",
     "300 RIGHT X\n330 X\n360 C\n361\n380 RIGHT\n400 X\n440 LEFT X\n470 LEFT Z\n490 LEFT\n520 LEFT Z\n"
     "540 LEFT\n560 LEFT Z\n580 LEFT\n640 C\n641\n660 RIGHT Z\n680 RIGHT\n700\n720 RIGHT X\n"
     "745 RIGHT X Z\n765 RIGHT X\n880 X\n990\n",
     1000, 550, true, true},
};

class Determinism : public testing::Test {
 protected:
  void SetUp() override {
    if (!player_run::CopyDemoGame(DEMO_GAME_DIR, dir_.path())) GTEST_SKIP() << "the demo game has not been written";
    player_run::UseOwnInstanceLock(dir_.path());
  }
  // The player for frames frames on the keys (and a stage file started at
  // once, and scripted answers), its hashes into hashFile.
  static void Run(const std::string& keys, int frames, const std::string& hashFile, const std::string& stage = "",
                  const std::string& answers = "", const std::string& tool = "", const std::string& factsFile = "") {
    WriteNativeFile("keys.txt", keys);
    std::string command = "PLAYER_HEADLESS=1 " + tool + " '" + PLAYER_PROGRAM + "'";
    if (!stage.empty()) command += " '" + stage + "'";
    command +=
        " --headless --fixed-clock --frames " + std::to_string(frames) + " --input keys.txt --world-hash " + hashFile;
    if (!answers.empty()) {
      WriteNativeFile("answers.txt", answers);
      command += " --answers answers.txt";
    }
    if (!factsFile.empty()) command += " --play-facts " + factsFile;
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
  Run(std::string(kToTheFirstStage) +
          "300 RIGHT C\n330 RIGHT\n360 RIGHT C\n390 RIGHT\n420 RIGHT Z\n430 RIGHT\n500\n"
          "640 Z\n641\n" +
          KeyPattern(800, 1500, 12, kFight),
      1500, "miss.txt");
  ExpectStoredHashes("miss_and_retry", "miss.txt");
}

TEST_F(Determinism, CastleRunGivesTheStoredHashes) {
  Run(KeyPattern(100, 1500, 10, kFight), 1500, "castle.txt", "data\\stg4\\c03-1.stg4_000");
  ExpectStoredHashes("castle", "castle.txt");
}

// The effects gallery, on every screen the player draws: its performers
// show every chara effect (the lower four scaled) and its curtain runs every
// screen effect in turn while the hero walks to and fro, under the scene
// renderer at 32 and 16 bits and under the page renderer at 32, 16 and 8.
struct GalleryScreen {
  const char* name;
  const char* systemIni;  // "" for the demo's own (the scene renderer at the desktop's 32 bits)
};
void PrintTo(const GalleryScreen& screen, std::ostream* out) { *out << screen.name; }
const GalleryScreen kGalleryScreens[] = {
    {"scene_32", ""},
    {"scene_16", "Direct3D=1\nWindowMode=0\nBpp=16\nVSync=1\nShowFps=0\nExit\n"},
    {"page_32", "Direct3D=0\nWindowMode=1\nBpp=0\nVSync=1\nShowFps=0\nExit\n"},
    {"page_16", "Direct3D=0\nWindowMode=0\nBpp=16\nVSync=1\nShowFps=0\nExit\n"},
    {"page_8", "Direct3D=0\nWindowMode=0\nBpp=8\nVSync=1\nShowFps=0\nExit\n"},
};

class DeterminismGallery : public Determinism, public testing::WithParamInterface<GalleryScreen> {};

TEST_P(DeterminismGallery, EffectsGalleryGivesTheStoredHashes) {
  const GalleryScreen& screen = GetParam();
  if (*screen.systemIni) WriteNativeFile("System.ini", screen.systemIni);
  // Play begins near frame 170; the curtain's round of thirteen effects
  // ends near frame 1010.
  Run(KeyPattern(180, 1020, 40, {"RIGHT", "", "RIGHT Z", "", "LEFT", ""}), 1020, "gallery.txt",
      "data\\stg4\\Gallery.stg4_000");
  ExpectStoredHashes(std::string("gallery_") + screen.name, "gallery.txt");
}

INSTANTIATE_TEST_SUITE_P(Screens, DeterminismGallery, testing::ValuesIn(kGalleryScreens),
                         [](const testing::TestParamInfo<GalleryScreen>& info) { return info.param.name; });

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
// build, frame for frame, and its play is real play.
class DeterminismReplay : public Determinism, public testing::WithParamInterface<DemoStage> {};

TEST_P(DeterminismReplay, ReplayGivesTheStoredHashes) {
  const DemoStage& demo = GetParam();
  const std::string stage = demo.name;
  const std::string replay = kData + "/replays/" + stage + ".rpl4_881";
  if (Updating()) {
    // Recorded from a start on the stage file: keys, then F1 saves the
    // attempt under the name the dialog proposes.
    Run(std::string("0\n") + demo.keys + std::to_string(demo.savedAt) + " F1\n" + std::to_string(demo.savedAt + 1) +
            "\n",
        demo.savedAt + 20, "record.txt", "data\\stg4\\" + stage + ".stg4_000", "button 1\n");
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
  Run("0\n20 DOWN\n21\n26 DOWN\n27\n32 DOWN\n33\n38 DOWN\n39\n46 Z\n47\n", demo.savedAt + 150, "replay.txt", "",
      "button 1 1152=" + stage + ".rpl4_881\n", "", "facts.txt");
  ExpectStoredHashes("replay_" + stage, "replay.txt");
  const PlaySummary play = Summarise(ReadPlayFacts("facts.txt"));
  EXPECT_GE(play.xRange, demo.crossed) << stage << ": the hero ranged over too little of the stage";
  EXPECT_TRUE(play.hit) << stage << ": the hero never lost life";
  EXPECT_TRUE(play.defeated) << stage << ": no chara was beaten";
  EXPECT_TRUE(play.fired) << stage << ": the hero never fired";
  EXPECT_TRUE(play.swung) << stage << ": the hero never swung the sword";
  EXPECT_EQ(play.jumped, demo.jumps) << stage << ": the hero jumped (or did not)";
  if (demo.foeShots) {
    EXPECT_GT(play.foeShotFrames, 0) << stage << ": no chara fired";
  }
}

INSTANTIATE_TEST_SUITE_P(DemoStages, DeterminismReplay, testing::ValuesIn(kStages),
                         [](const testing::TestParamInfo<DemoStage>& info) {
                           std::string name = info.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// The training stage made into a shooting gallery: six flying turrets that
// cannot be beaten, over the ground the hero plays on (so that they are in
// play and in reach of him), fire harmless volleys of every formation (lines, the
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
    // The turret is the placed chara with a shot command that the computer
    // plays (the hero's blaster is a shot command too); the goal, the item
    // that clears the stage.
    cCharaDef turret;
    bool found = false;
    for (const cCharaDef& def : stage.m_PlacedCharas) {
      if (def.m_Operator != 1) continue;
      for (const cFlow& flow : def.m_Flows)
        for (const cFlowItem& item : flow.m_vItem)
          if (!found && item.m_cKind == FLOWCMD_SHOT && item.m_spShot) {
            turret = def;
            found = true;
          }
    }
    ASSERT_TRUE(found) << "the training stage has no shooting chara";
    std::erase_if(stage.m_PlacedItems, [](const cItemDef& def) {
      return std::any_of(def.m_Commands.begin(), def.m_Commands.end(),
                         [](const cFlowItem& c) { return c.m_cKind == ITEMCMD_STAGE_CLEAR; });
    });
    const int moveTypes[] = {1, 4, 8, 9, 5, 0};
    for (int f = 0; f < 6; ++f) {
      cCharaDef gunner = turret;
      gunner.m_X = static_cast<int16_t>(21 + 3 * f);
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
  Run(KeyPattern(100, 3000, 8, kFight), 3000, "volleys.txt", "data\\stg4\\Volleys.stg4_000", "", "", "facts.txt");
  ExpectStoredHashes("volleys", "volleys.txt");
  const std::vector<PlayFacts> facts = ReadPlayFacts("facts.txt");
  const PlaySummary play = Summarise(facts);
  // The turrets fire all through the run: a chara's shot is in flight in
  // most frames of play (the training stage's own thorn bulb alone, soon
  // shot, would give a few dozen).
  EXPECT_GE(play.foeShotFrames, static_cast<int>(facts.size()) / 2) << "of " << facts.size() << " frames of play";
  // The hero ran, jumped, fired and swung among the shots.
  EXPECT_GE(play.xRange, 200);
  EXPECT_TRUE(play.jumped && play.fired && play.swung);
}

}  // namespace
