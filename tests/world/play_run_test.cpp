// The demo game played headless with scripted keys: a stage of the story is
// missed and tried again from the retry menu, the training stage named in
// the settings file is run through to its goal, ranked and played again,
// and a stage of two parts is retried and cleared frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/hooks.h"
#include "app/scene.h"
#include "app/settings.h"
#include "app/slots.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/msgbox.h"
#include "frontend/frontend_hooks.h"
#include "playerdata/option_data.h"
#include "playerdata/player_data_fixture.h"
#include "playerdata/ranking.h"
#include "playerdata/save_data.h"
#include "platform/display.h"
#include "platform/display_testing.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/local_time_testing.h"
#include "records/database.h"
#include "records/record_list.h"
#include "records/stage/palette.h"
#include "records/stage/stage.h"
#include "records/system_data.h"
#include "support/player_run.h"
#include "support/test_support.h"
#include "world/play_world.h"
#include "world/world_hash.h"
#include "world/world_options.h"
#include "scene/play_scene.h"
#include "app/menu_scene_parts.h"
#include "platform/dialog_answers.h"
#include "foundation/globals.h"
#include "foundation/input.h"
#include "flow_builders.h"

namespace {

class PlayRun : public testing::Test {
 protected:
  void SetUp() override {
    if (!player_run::CopyDemoGame(DEMO_GAME_DIR, dir_.path())) GTEST_SKIP() << "the demo game has not been written";
    player_run::UseOwnInstanceLock(dir_.path());
    Reset();
    InstallFrontEnd();
    FixLocalTime();
  }
  void TearDown() override {
    platform::testing::ClearFixedLocalTime();
    Reset();
    g_WorldOptions = WorldOptions();
  }
  static void Reset() {
    cSceneManager& sm = g_SceneManager;
    sm.m_nTitleCmd = sm.m_nCurScene = sm.m_nNextScene = sm.m_nPrevScene = 0;
    g_OptionData.Reset();
    g_bStartedFromFile = 0;
    g_bTitleAfterFileStart = 0;
  }
  static void Play(const char* keys, int frames, const char* answers = nullptr) {
    WriteNativeFile("keys.txt", keys);
    std::vector<std::string> args = {"--headless",           "--fixed-clock", "--frames",
                                     std::to_string(frames), "--input",       "keys.txt"};
    if (answers) {
      WriteNativeFile("answers.txt", answers);
      args.insert(args.end(), {"--answers", "answers.txt"});
    }
    ASSERT_EQ(player_run::RunPlayer(args), 0);
  }

  ScopedTempDir dir_;
};

// New game, the first node of the map taken on; on the stage the hero runs
// right into the first pit. The story's retry menu follows the miss with a
// life fewer; decide tries the stage again, and the new attempt plays on
// with that one life fewer (one miss costs one life).
TEST_F(PlayRun, StoryMissOffersTheRetryMenuAndTheStageStartsAgain) {
  Play(
      "0\n20 Z\n21\n40 Z\n41\n80 RIGHT\n81\n90 RIGHT\n91\n110 UP\n111\n120 Z\n121\n"
      "300 RIGHT\n420 RIGHT Z\n430 RIGHT\n500\n640 Z\n641\n",
      1000);
  EXPECT_EQ(g_SceneManager.m_nPlayMode, PLAYMODE_STORY);
  EXPECT_EQ(g_SceneManager.m_nCurScene, SCENEID_PLAY);
  EXPECT_EQ(g_SaveData.m_nLives, 3);
  EXPECT_EQ(g_SaveData.m_nLivesLeft, 1);  // two when the stage began
  EXPECT_EQ(g_Stage.m_strPath, "data\\stg4\\c01-1.stg4_000");
}

// The settings file starts the training stage. The hero runs and jumps to
// the goal, firing at the ink drop before it; on the clear screen F3 enters
// the result under the name the dialog is answered with, decide leaves the
// ranking display, and decide again plays the stage once more.
TEST_F(PlayRun, TrainingStageIsClearedRankedAndPlayedAgain) {
  std::string ini = ReadNativeFile("System.ini");
  const size_t exit = ini.find("Exit");
  ASSERT_NE(exit, std::string::npos);
  ini.insert(exit, "FreeStage=data\\stg4\\Training.stg4\n");
  WriteNativeFile("System.ini", ini);
  Play(
      "0\n60 RIGHT\n110 RIGHT Z\n125 RIGHT\n160 RIGHT Z\n175 RIGHT\n210 RIGHT Z\n225 RIGHT\n260 RIGHT Z\n"
      "275 RIGHT X\n330\n360 F3\n362\n400 Z\n402\n430 Z\n432\n",
      500, "yes\nok\n");
  cRanking ranking;
  ASSERT_EQ(ranking.LoadFile("user_data\\free\\Training.rkg"), 1);
  const cRankingEntry& first = ranking.m_Tables[0].m_Entries[0];
  EXPECT_EQ(first.m_bUsed, 1);
  EXPECT_EQ(first.m_strName, "aaa");
  EXPECT_EQ(g_SceneManager.m_nTitleCmd, TITLECMD_FREE);
  EXPECT_EQ(g_SceneManager.m_nCurScene, SCENEID_PLAY);
  EXPECT_EQ(g_SceneManager.m_nPrevScene, SCENEID_PLAY);  // the stage came round again
}

// A stage of the demo's project made anew with its own record classes: the
// training ground with only the hero and, three blocks ahead of it, a chara
// whose flow takes away all its HP two seconds into play and whose death
// effect blinks for two seconds. The project settings are saved with the
// defeat switch as given.
void MakeDefeatStage(int keepDefeated) {
  const char* const lists[] = {"AnimeSet",    "Anime",     "Bmp_CharaExc", "SwordType", "Effect",
                               "CharaEffect", "ScrEffect", "Picture",      "Sound",     "Bgm"};
  std::string paths[10];
  for (int i = 0; i < 10; ++i) paths[i] = std::string("default\\database\\") + lists[i] + ".dat";
  cDatabase& db = g_Database;
  ASSERT_EQ(
      LoadDatabaseFile(db.m_AnimeSets, paths[0].c_str()) && LoadDatabaseFile(db.m_Animes, paths[1].c_str()) &&
          LoadDatabaseFile(db.m_BmpCharaExcs, paths[2].c_str()) &&
          LoadDatabaseFile(db.m_SwordTypes, paths[3].c_str()) && LoadDatabaseFile(db.m_Effects, paths[4].c_str()) &&
          LoadDatabaseFile(db.m_CharaEffects, paths[5].c_str()) &&
          LoadDatabaseFile(db.m_ScrEffects, paths[6].c_str()) && LoadDatabaseFile(db.m_Pictures, paths[7].c_str()) &&
          LoadDatabaseFile(db.m_Sounds, paths[8].c_str()) && LoadDatabaseFile(db.m_Bgms, paths[9].c_str()),
      1);
  // Chara effect 1: a blink of 2 seconds.
  db.m_CharaEffects[1].m_nKind = 1;
  db.m_CharaEffects[1].m_Params[0] = 20;
  std::FILE* file = OpenSaveFile(paths[5].c_str());
  ASSERT_NE(file, nullptr);
  SaveRecordList(db.m_CharaEffects, file);
  ASSERT_EQ(CloseFile(file), 1);

  ASSERT_EQ(g_CommonPalette.LoadFile("default\\CommonPalette.cplt4"), 1);
  ASSERT_EQ(g_Stage.LoadFile("default\\stg4\\Training.stg4_000"), 1);
  const int heroIndex = g_Stage.FindHeroIndex();
  ASSERT_GE(heroIndex, 0);
  const cCharaDef hero = g_Stage.m_PlacedCharas[heroIndex];
  cCharaDef victim = g_CommonPalette.m_Charas[2];
  victim.m_X = static_cast<int16_t>(hero.m_X + 3);
  victim.m_Y = hero.m_Y;
  victim.m_CarriedItem = -1;
  victim.m_DeathEffect = 1;
  // Status operation: HP (1) of itself (0) plus -10.
  cFlowItem selfDefeat = Cmd(FLOWCMD_STATUS_OPERATION);
  selfDefeat.m_vParam[4] = 1;
  selfDefeat.m_vParam[5] = 1;
  selfDefeat.m_vParam[7] = -10;
  victim.m_Flows.clear();
  victim.m_Flows.push_back(MakeFlow(TRIGGER_ALWAYS, {Cmd(FLOWCMD_WAIT, 20), selfDefeat}));
  g_Stage.m_PlacedCharas.clear();
  g_Stage.m_PlacedCharas.push_back(hero);
  g_Stage.m_PlacedCharas.push_back(victim);
  ASSERT_EQ(g_Stage.SaveFile("default\\stg4\\Defeat.stg4_000"), 1);

  ASSERT_EQ(g_SystemData.LoadFile("default\\System.dat"), 1);
  g_SystemData.m_bOption272 = keepDefeated;
  ASSERT_EQ(g_SystemData.SaveFile("default\\System.dat"), 1);

  std::string ini = ReadNativeFile("System.ini");
  const size_t exit = ini.find("Exit");
  ASSERT_NE(exit, std::string::npos);
  ini.insert(exit, "FreeStage=data\\stg4\\Defeat.stg4\n");
  WriteNativeFile("System.ini", ini);
}

// The pictures of a run of the defeat stage, as a hash of every second
// frame shown (the game's data made afresh from its default data). The
// world-hash hook is the one place every shown frame passes: for this run
// it hashes the presented picture instead.
std::vector<uint64_t> DefeatFrames() {
  std::filesystem::remove_all("data");
  std::filesystem::copy("default", "data", std::filesystem::copy_options::recursive);
  WriteNativeFile("keys.txt", "0\n");
  std::vector<uint64_t> frames;
  int shown = 0;
  const auto worldHash = g_ShellHooks.worldHash;
  g_ShellHooks.worldHash = [&] {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    if (++shown % 2 == 0 && platform::GetLastPresentedFrame(pixels, w, h)) {
      uint64_t hash = 1469598103934665603ull ^ (uint64_t(w) << 32 | uint32_t(h));
      for (const uint32_t p : pixels) hash = (hash ^ p) * 1099511628211ull;
      frames.push_back(hash);
    }
    return uint64_t{0};
  };
  EXPECT_EQ(player_run::RunPlayer(
                {"--headless", "--fixed-clock", "--frames", "520", "--input", "keys.txt", "--world-hash", "/dev/null"}),
            0);
  g_ShellHooks.worldHash = worldHash;
  return frames;
}

// A project saved with the defeat switch on keeps a chara that its own flow
// defeated on the stage, blinking, until its death effect ends; without it
// the chara goes at once. The two runs show the same frames before the
// defeat and after the effect, and differ while it blinks.
TEST_F(PlayRun, DefeatSwitchKeepsTheDefeatedCharaUntilItsDeathEffectEnds) {
  MakeDefeatStage(0);
  const auto plain = DefeatFrames();
  Reset();
  MakeDefeatStage(1);
  const auto kept = DefeatFrames();
  // A run may show a frame or two more at its end; the frames of both runs
  // are compared as far as both go.
  const size_t n = std::min(plain.size(), kept.size());
  ASSERT_GT(n, 200u);
  int firstDiffer = -1, lastDiffer = -1;
  for (size_t i = 0; i < n; ++i)
    if (plain[i] != kept[i]) {
      if (firstDiffer < 0) firstDiffer = static_cast<int>(i);
      lastDiffer = static_cast<int>(i);
    }
  // The same stage until the defeat, two seconds into play; the kept chara
  // then blinks through the two seconds of its death effect (a frame in two
  // is written) and is gone.
  EXPECT_GT(firstDiffer, 100);
  EXPECT_GE(lastDiffer - firstDiffer, 50);
  EXPECT_LT(lastDiffer, static_cast<int>(n) - 20);
  EXPECT_EQ(g_WorldOptions.bKeepDefeatedCharas, 1);  // the settings of the last run
}

// A run that keeps a world-hash list checks, every frame, that the block
// map's running hash is the sum of its cells: a cell written in play without
// the write being taken in fails the run and names the frame; the same write
// taken in, or none, lets the run end well. The write is made where every
// shown frame passes, the world-hash hook, on the fortieth frame of play.
TEST_F(PlayRun, ACellWrittenWithoutNoticeFailsTheRunThatKeepsAWorldHash) {
  std::string ini = ReadNativeFile("System.ini");
  const size_t exit = ini.find("Exit");
  ASSERT_NE(exit, std::string::npos);
  ini.insert(exit, "FreeStage=data\\stg4\\Training.stg4\n");
  WriteNativeFile("System.ini", ini);
  WriteNativeFile("keys.txt", "0\n60 RIGHT\n");
  struct Case {
    const char* what;
    bool write, takenIn;
    int code;
    bool told;  // standard error names the fault at the frame of the write
  } cases[] = {
      {"no write", false, false, 0, false},
      {"a write taken in", true, true, 0, false},
      {"a write without notice", true, false, 1, true},
  };
  const auto worldHash = g_ShellHooks.worldHash;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int inPlay = 0, shown = 0, writtenAt = 0;
    g_ShellHooks.worldHash = [&] {
      ++shown;
      if (g_lpPlayWorld && ++inPlay == 40 && c.write && !g_BlockMap.empty()) {
        g_BlockMap[0].m_FloorValue ^= 1;
        if (c.takenIn) BlockCellWritten(0);
        writtenAt = shown;
      }
      return worldHash();
    };
    testing::internal::CaptureStderr();
    const int code = player_run::RunPlayer(
        {"--headless", "--fixed-clock", "--frames", "200", "--input", "keys.txt", "--world-hash", "hashes.txt"});
    const std::string told = testing::internal::GetCapturedStderr();
    g_ShellHooks.worldHash = worldHash;
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(writtenAt > 0, c.write);
    if (c.told) {
      const std::string fault = "the world hash is not the world's: frame " + std::to_string(writtenAt) +
                                ": the block map's running hash is not the sum of its cells' hashes";
      EXPECT_NE(told.find(fault), std::string::npos) << told;
    } else {
      EXPECT_EQ(told.find("world hash"), std::string::npos) << told;
    }
  }
}

// A stage of two parts made from the training ground: the hero alone,
// whose own flow clears the part four seconds into play, the first part
// naming the second as the next and the second none. The clear shows its
// banner, and free play ranks its last part in every kind. The game's data
// is made afresh from its default data.
void MakeTwoPartStage() {
  ASSERT_EQ(g_Stage.LoadFile("default\\stg4\\Training.stg4_000"), 1);
  const int heroIndex = g_Stage.FindHeroIndex();
  ASSERT_GE(heroIndex, 0);
  const cCharaDef hero = g_Stage.m_PlacedCharas[heroIndex];
  g_Stage.m_PlacedCharas.assign(1, hero);
  g_Stage.m_PlacedItems.clear();
  g_Stage.m_bClearBanner = 1;
  g_Stage.m_bClearAutoAdvance = 0;
  g_Stage.m_ResultFlags.assign(5, 1);
  for (int part : {1, 2}) {
    // Stage clear: the next part by its number (mode 1), or none (mode 3).
    cFlowItem clear = Cmd(FLOWCMD_STAGE_CLEAR);
    clear.m_vParam[0] = part == 1 ? 1 : 3;
    clear.m_vParam[1] = 2;
    g_Stage.m_PlacedCharas[0] = hero;
    g_Stage.m_PlacedCharas[0].m_Flows.push_back(MakeFlow(TRIGGER_ALWAYS, {Cmd(FLOWCMD_WAIT, 40), clear}));
    ASSERT_EQ(g_Stage.SaveFile(("default\\stg4\\Parts-" + std::to_string(part) + ".stg4_000").c_str()), 1);
  }
  ASSERT_EQ(g_SystemData.LoadFile("default\\System.dat"), 1);
  g_SystemData.m_Rankings[PLAYMODE_FREE].m_bOn = 1;
  g_SystemData.m_Rankings[PLAYMODE_FREE].m_Kinds.assign(5, 1);
  ASSERT_EQ(g_SystemData.SaveFile("default\\System.dat"), 1);
  std::filesystem::remove_all("data");
  std::filesystem::copy("default", "data", std::filesystem::copy_options::recursive);
}

// What a shown frame leaves of the play scene and the scene manager.
struct ClearRunFrame {
  int scene = -1;  // the scene manager's current scene
  int phase = -2;  // the play scene's phase (-2: no play scene)
  int playFrames = 0, playTime = 0, phaseCount = 0, part = 0, nextScene = -1;
  bool decide = false;  // the decide button's press, as the frame read it
  std::vector<int> results, newRanks;
  // The world hash tells every phase of the current scene from every other
  // (-1 to 7) through each place that takes it: the scene's own members,
  // and the scene manager's part of the hash without them; checked on the
  // first frame of a phase and of a scene.
  bool hashTellsPhases = true;
};

// The hashes of a scene's state with each phase from -1 to 7 in turn, each
// by hash(); true when they are all different. The phase is put back.
bool HashesTellThePhases(cScene& scene, const std::function<uint64_t()>& hash) {
  const int32_t phase = scene.m_nPhase;
  std::vector<uint64_t> seen;
  for (int32_t p = -1; p <= PLAYPHASE_FADEOUT; ++p) {
    scene.m_nPhase = p;
    seen.push_back(hash());
  }
  scene.m_nPhase = phase;
  std::sort(seen.begin(), seen.end());
  return std::adjacent_find(seen.begin(), seen.end()) == seen.end();
}

// The world hash without the scenes' own members (the play scene's and the
// front end's): what it takes of the current scene through the scene
// manager alone.
uint64_t WorldHashWithoutSceneMembers() {
  const PlaySceneHashFn play = g_HashPlayScene;
  const FrontEndHashFn frontEnd = g_HashFrontEnd;
  g_HashPlayScene = nullptr;
  g_HashFrontEnd = nullptr;
  const uint64_t hash = WorldHash();
  g_HashPlayScene = play;
  g_HashFrontEnd = frontEnd;
  return hash;
}

// Taps of decide on every other frame of the key script, from first to
// last.
std::string DecideTaps(int first, int last) {
  std::string keys;
  for (int frame = first; frame < last; frame += 2)
    keys += std::to_string(frame) + " Z\n" + std::to_string(frame + 1) + "\n";
  return keys;
}

// The two-part stage played in free play, chosen on the title: the first
// attempt is left from the pause menu's retry, the second clears the first
// part; on the clear screen decide is pressed on every other frame, from
// before the screen takes it; the second part is cleared the same way and
// leads to the title. Frame by frame, the play clock starts at 0 with each
// attempt and each part and counts the frames played, the phases go their
// road, the clear screen takes decide from its ready count on, and its
// results hold the clear times of both parts.
TEST_F(PlayRun, AStageOfTwoPartsIsRetriedClearedAndLedToItsSecondPartFrameByFrame) {
  MakeTwoPartStage();
  // A key of the script counts from the frame after its number. The first
  // attempt plays from frame 222: paused at 251, the cursor down to the
  // retry and decided. Decide is tapped from 40 frames before each clear
  // screen takes it (the first from frame 722, the second from 1195): the
  // first screen is pressed on the frame it takes decide, the second on
  // the frame after.
  const std::string keys = "0\n20 DOWN\n21\n26 DOWN\n27\n32 DOWN\n33\n40 Z\n41\n" +
                           std::string("250 ~SPACE\n256 DOWN\n257\n262 DOWN\n263\n268 Z\n269\n") +
                           DecideTaps(681, 760) + DecideTaps(1151, 1200);
  WriteNativeFile("keys.txt", keys);
  platform::DialogAnswer choice;
  choice.texts = {{1152, "Parts-1.stg4_000"}};
  platform::PushDialogAnswer(choice);

  std::vector<ClearRunFrame> frames;
  const auto worldHash = g_ShellHooks.worldHash;
  g_ShellHooks.worldHash = [&] {
    ClearRunFrame f;
    f.scene = g_SceneManager.m_nCurScene;
    f.nextScene = g_SceneManager.m_nNextScene;
    f.part = g_SaveData.m_nPart;
    f.decide = (g_Input[0].m_wButton & BTN_DECIDE) != 0;
    cScene* current = g_SceneManager.GetScene(g_SceneManager.m_nCurScene);
    if (cPlayScene* play = g_lpPlayScene) {
      f.phase = play->m_nPhase;
      f.playFrames = play->m_nPlayFrames;
      f.playTime = play->m_nPlayTime;
      f.phaseCount = play->m_nPhaseCount;
      f.results.assign(play->m_Results.begin(), play->m_Results.end());
      f.newRanks.assign(play->m_NewRanks.begin(), play->m_NewRanks.end());
      if (frames.empty() || frames.back().phase != f.phase)
        f.hashTellsPhases = HashesTellThePhases(*play,
                                                [] {
                                                  cStateHash members;
                                                  HashPlayScene(members, 0);
                                                  return members.value();
                                                }) &&
                            (current != play || HashesTellThePhases(*play, WorldHashWithoutSceneMembers));
    } else if (current && (frames.empty() || frames.back().scene != f.scene)) {
      f.hashTellsPhases = HashesTellThePhases(*current,
                                              [] {
                                                cStateHash members;
                                                g_HashFrontEnd(members);
                                                return members.value();
                                              }) &&
                          HashesTellThePhases(*current, WorldHashWithoutSceneMembers);
    }
    frames.push_back(f);
    return worldHash();
  };
  const int code = player_run::RunPlayer(
      {"--headless", "--fixed-clock", "--frames", "1300", "--input", "keys.txt", "--world-hash", "/dev/null"});
  g_ShellHooks.worldHash = worldHash;
  ASSERT_EQ(code, 0);
  platform::TakeShownDialogs();

  // The phases of the play scene in their order: fade-in, start, play, the
  // pause, the retry's start and play, the clear, the fade-out, and the
  // second part from its Init on; then the title.
  std::vector<int> road;
  for (const ClearRunFrame& f : frames)
    if (f.phase != -2 && (road.empty() || road.back() != f.phase)) road.push_back(f.phase);
  EXPECT_EQ(road, (std::vector<int>{0, 1, 2, 3, 1, 2, 4, 7, -1, 0, 1, 2, 4, 7, -1}));
  ASSERT_EQ(frames.back().scene, SCENEID_TITLE);
  for (size_t i = 0; i < frames.size(); ++i)
    EXPECT_TRUE(frames[i].hashTellsPhases) << "frame " << i + 1 << ", phase " << frames[i].phase;

  // The first frame of each phase, in the road's order.
  std::vector<size_t> first;
  for (size_t i = 0; i < frames.size(); ++i)
    if (frames[i].phase != -2 && (i == 0 || frames[i - 1].phase != frames[i].phase)) first.push_back(i);
  ASSERT_EQ(first.size(), road.size());
  // The frames that ended in the phase that begins at first[k].
  auto framesIn = [&](size_t k) { return static_cast<int>(first[k + 1] - first[k]); };
  // The play clock where an attempt or a part starts, where play is paused
  // (every frame of play but the start's last, which set the phase) and
  // where it is cleared (the clearing frame counted too).
  struct Row {
    const char* what;
    size_t k;         // the phase's place in the road; its first frame is checked
    int phase, part;  // what it shows
    int playFrames;   // the play clock's frames then
  } rows[] = {
      {"first attempt: fade-in", 0, PLAYPHASE_FADEIN, 1, 0},
      {"first attempt: start", 1, PLAYPHASE_START, 1, 0},
      {"first attempt: paused", 3, PLAYPHASE_PAUSE, 1, framesIn(2) - 1},
      {"a retry: start", 4, PLAYPHASE_START, 1, 0},
      {"a retry: play", 5, PLAYPHASE_PLAY, 1, 0},
      {"a retry: cleared", 6, PLAYPHASE_CLEAR, 1, framesIn(5)},
      {"a second part: fade-in", 9, PLAYPHASE_FADEIN, 2, 0},
      {"a second part: start", 10, PLAYPHASE_START, 2, 0},
      {"a second part: cleared", 12, PLAYPHASE_CLEAR, 2, framesIn(11)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const ClearRunFrame& f = frames[first[row.k]];
    EXPECT_EQ(f.phase, row.phase);
    EXPECT_EQ(f.part, row.part);
    EXPECT_EQ(f.playFrames, row.playFrames);
    EXPECT_EQ(f.playTime, row.playFrames * 100 / 60);
  }

  // Each clear screen counts in fours from the frame after the clear and
  // takes decide on the first frame that finds the count at 200 or more;
  // decide before that is let pass. It then chooses the next scene (the
  // second part, then the title) and fades out with the count back at 0.
  int takenAtTheReadyCount = 0;
  for (size_t k : {6u, 12u}) {
    SCOPED_TRACE("clear screen of part " + std::to_string(frames[first[k]].part));
    int letPass = 0;
    for (size_t i = first[k]; i < first[k + 1]; ++i) {
      EXPECT_EQ(frames[i].phaseCount, 4 * static_cast<int>(i - first[k])) << "frame " << i + 1;
      if (i > first[k] && frames[i].decide) ++letPass;
    }
    EXPECT_GT(letPass, 10);
    const size_t left = first[k + 1];
    EXPECT_TRUE(frames[left].decide);
    EXPECT_GE(frames[left - 1].phaseCount, 200);
    EXPECT_LT(frames[left - 3].phaseCount, 200) << "decide two frames before was let pass";
    takenAtTheReadyCount += frames[left - 1].phaseCount == 200;
    EXPECT_EQ(frames[left].phase, PLAYPHASE_FADEOUT);
    EXPECT_EQ(frames[left].phaseCount, 0);
    EXPECT_EQ(frames[left].nextScene, k == 6 ? SCENEID_PLAY : SCENEID_TITLE);
  }
  EXPECT_EQ(takenAtTheReadyCount, 1);

  // The first part's clear took no results (a part follows); the last
  // part's took them, its clear time the sum of both parts', and every
  // kind finds the first place of an empty table.
  EXPECT_EQ(frames[first[6]].results, std::vector<int>(5, 0));
  const ClearRunFrame& last = frames[first[12]];
  ASSERT_EQ(last.results.size(), 5u);
  EXPECT_EQ(last.results[2], frames[first[6]].playTime + last.playTime);
  EXPECT_EQ(last.newRanks, std::vector<int>(5, 0));
}

}  // namespace

// Every key the game reads besides the configured ones, tapped between two
// frames of the training stage (down and up again before the next frame
// is read): each does what it does when held.
TEST_F(PlayRun, EveryKeyTheGameReadsCountsWhenTappedBetweenTwoFrames) {
  namespace fs = std::filesystem;
  const std::string demoIni = ReadNativeFile("System.ini");
  std::string trainingIni = demoIni;
  const size_t exit = trainingIni.find("Exit");
  ASSERT_NE(exit, std::string::npos);
  trainingIni.insert(exit, "FreeStage=data\\stg4\\Training.stg4\n");
  // The run to the goal of the training stage; the clear screen stands from
  // about frame 330.
  const std::string toTheGoal =
      "0\n60 RIGHT\n110 RIGHT Z\n125 RIGHT\n160 RIGHT Z\n175 RIGHT\n210 RIGHT Z\n225 RIGHT\n260 RIGHT Z\n"
      "275 RIGHT X\n330\n";
  // New game of the story, on to its first stage, where play begins near
  // frame 300.
  const std::string toTheFirstStage = "0\n20 Z\n21\n40 Z\n41\n80 RIGHT\n81\n90 RIGHT\n91\n110 UP\n111\n120 Z\n121\n";
  auto frame = [](int n) {
    char name[40];
    std::snprintf(name, sizeof name, "shots/frame_%05d.png", n);
    return ReadNativeFile(name);
  };
  struct Case {
    const char* key;
    bool story;  // else the training stage, started by the settings file
    std::string keys;
    int frames;
    std::string dialog;  // the answer of the dialog the key opens
    std::function<bool()> done;
  } cases[] = {
      {"Space pauses", false, "0\n60 RIGHT\n190 RIGHT ~SPACE\n", 250, "",
       [&] { return !frame(210).empty() && frame(210) == frame(240); }},
      {"F1 saves the attempt", true, toTheFirstStage + "330 RIGHT X\n400 RIGHT X ~F1\n", 420, "tapped.rpl4_881",
       [] { return fs::exists("user_data/rpl4/tapped.rpl4_881"); }},
      {"F3 enters the ranking", false, toTheGoal + "360 ~F3\n400 Z\n402\n", 420, "",
       [] {
         cRanking ranking;
         return ranking.LoadFile("user_data\\free\\Training.rkg") == 1 && ranking.m_Tables[0].m_Entries[0].m_bUsed;
       }},
      {"Escape closes", false, "0\n60 ~ESCAPE\n", 300, "", [&] { return frame(200).empty(); }},
      {"F10 opens the zoom menu", false, "0\n60 ~F10\n", 100, "button 1102",
       [] { return g_WindowData.m_nWidth == 1280; }},
      {"Ctrl+2 zooms to 200 %", false, "0\n60 ~CONTROL ~2\n", 100, "", [] { return g_WindowData.m_nWidth == 1280; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Reset();
    g_WindowData = cWindowData();
    WriteNativeFile("System.ini", c.story ? demoIni : trainingIni);
    fs::remove_all("shots");
    fs::remove_all("user_data");
    fs::create_directory("shots");
    platform::TakeShownDialogs();
    for (platform::DialogAnswer left; platform::TakeDialogAnswer(left);) {
    }
    if (c.dialog.rfind("button ", 0) == 0) {
      platform::DialogAnswer press;
      press.button = std::stoi(c.dialog.substr(7));
      platform::PushDialogAnswer(press);
    } else if (!c.dialog.empty()) {
      platform::DialogAnswer save;
      save.texts = {{1152, c.dialog}};
      platform::PushDialogAnswer(save);
    }
    WriteNativeFile("keys.txt", c.keys);
    // The frames the cases read (200, 210 and 240) are every tenth.
    ASSERT_EQ(player_run::RunPlayer({"--headless", "--fixed-clock", "--frames", std::to_string(c.frames), "--input",
                                     "keys.txt", "--shots", "shots", "--shot-every", "10"}),
              0);
    EXPECT_TRUE(c.done());
  }
}

// The window asked to close (a lost display, a signal) as the first frame
// of a stage named on the command line shows its loading picture: the
// frame gives the pictures that remain to load up and plays nothing of the
// half-made stage, and the run ends after that frame.
TEST_F(PlayRun, ACloseAskedWhileTheStageLoadsEndsTheRunBeforeTheLoadsThatRemain) {
  auto loadedSlots = [] {
    int n = 0;
    for (const DDSURFACEDATA& s : g_BitmapSurfaces) n += (s.lpDT || s.lpDD) ? 1 : 0;
    return n;
  };
  struct Present {
    int phase, slots;
  };
  std::vector<Present> presents;
  bool quitPosted = false;
  platform::testing::SetAfterPresent([&] {
    const cPlayScene* play = g_lpPlayScene;
    if (!play || g_SceneManager.m_nCurScene != SCENEID_PLAY) return;
    presents.push_back({play->m_nPhase, loadedSlots()});
    if (presents.size() > 1) return;
    // The loading picture: the frame goes on once the close has asked the
    // game thread to end.
    platform::PostMessageTo(g_hWnd.load(), platform::WM_CLOSE);
    for (int i = 0; i < 30000 && !quitPosted; ++i) {
      quitPosted = platform::QuitPosted();
      if (!quitPosted) platform::SleepMs(1);
    }
  });
  const int code =
      player_run::RunPlayer({"--headless", "--fixed-clock", "--frames", "300", "data/stg4/c01-1.stg4_000"});
  platform::testing::SetAfterPresent(nullptr);
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(quitPosted) << "the close never asked the game thread to end";
  // The loading picture, then the frame's own end: still before the stage's
  // first phase, with no picture loaded after the close was asked.
  ASSERT_EQ(presents.size(), 2u);
  EXPECT_EQ(presents[0].phase, -1);
  EXPECT_EQ(presents[1].phase, -1);
  EXPECT_EQ(presents[1].slots, presents[0].slots);
}
