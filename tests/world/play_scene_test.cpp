// The play scene's own rules: the contact schedule, the clocks, lives and
// extra lives, the pause menu by play mode, the follow-up of a miss and the
// road from a cleared stage to the next stage or menu scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/paths.h"
#include "app/scene.h"
#include "foundation/globals.h"
#include "foundation/log.h"
#include "foundation/sjis_literal.h"
#include "foundation/timer.h"
#include "app/menu_scene_parts.h"
#include "playerdata/player_data_fixture.h"
#include "playerdata/replay.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/msgbox.h"
#include "records/stage/stage_load.h"
#include "scene/play_scene.h"

namespace {

namespace fs = std::filesystem;

// Copies the engine's vector into a std::vector so that the expected lists below can be compared
// with it directly.
std::vector<int> Schedule(int n, int m) {
  cVector<int32_t> schedule;
  BuildContactSchedule(schedule, n, m);
  return std::vector<int>(schedule.begin(), schedule.end());
}

}  // namespace

// The expected lists follow the whole quotient n / m: 10 sub-steps with 3 checks give a spacing of
// 3, so the checks fall on sub-steps 0, 3 and 6 and the remainder stays empty at the end. With 3
// and 2 the spacing is 1, and the list stops checking once both checks are spent. A count of 0
// means a check on every sub-step.
TEST(ContactSchedule, SpreadsTheChecksOverTheSubSteps) {
  struct Case {
    int n, m;
    std::vector<int> expected;
  } cases[] = {
      {3, 2, {1, 1, 0}},
      {5, 2, {1, 0, 1, 0, 0}},
      {4, 0, {1, 1, 1, 1}},
      {1, 5, {1}},
      {10, 3, {1, 0, 0, 1, 0, 0, 1, 0, 0, 0}},
      // More checks than sub-steps: every sub-step checks once.
      {2, 5, {1, 1}},
      {2, 0x7fffffff, {1, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(Schedule(c.n, c.m), c.expected) << c.n << " sub-steps, " << c.m << " checks";
}

TEST(ExtraLives, OnePerIntervalPassedAndNeverAbove99) {
  // Arguments are the old score, the new score and the interval. Going from 250 to 480 passes 300
  // and 400, hence two lives; 299 falls just short of a multiple, while landing exactly on 100
  // counts.
  EXPECT_EQ(ExtraLives(250, 480, 100), 2);
  EXPECT_EQ(ExtraLives(250, 299, 100), 0);
  EXPECT_EQ(ExtraLives(99, 100, 100), 1);
  // An interval of 0 turns extra lives off, whatever the score.
  EXPECT_EQ(ExtraLives(100, 900, 0), 0);
  EXPECT_EQ(AddLife(2), 3);
  EXPECT_EQ(AddLife(98), 99);
  EXPECT_EQ(AddLife(99), 99);
}

// A play scene that is never run: its phases and decisions are called
// directly, without a renderer.
class PlaySceneTest : public PlayerDataTest {
 protected:
  // Every test starts from a new story game that was not started from a file. These are globals
  // that outlive a test, so a new test that depends on another mode must set it itself.
  void SetUp() override {
    PlayerDataTest::SetUp();
    // The parent folder comes first, then the stage folder in which the progression tests write
    // their files.
    platform::MakeFolder("data");
    platform::MakeFolder("data\\stg4");
    g_SceneManager.m_nTitleCmd = TITLECMD_NEWGAME;
    g_SceneManager.m_nPlayMode = PLAYMODE_STORY;
    g_bStartedFromFile = 0;
    g_bTestPlay = 0;
    CountEvery(0, 0);
    scene = std::make_unique<cPlayScene>();
  }
  // The scene goes before the base fixture cleans up the state around it. The started-from-file
  // flag is put back because several tests set it to 1.
  void TearDown() override {
    scene.reset();
    g_bStartedFromFile = 0;
    ClearReplays();
    PlayerDataTest::TearDown();
  }
  // The menu entries left enabled.
  std::vector<int> PauseEntries() {
    // The menu is built anew on each call, so a test can change a switch or the play mode and see
    // the effect at once. In the returned indices 2 is retry and 3 is back to the map.
    scene->BuildPauseMenu();
    std::vector<int> on;
    for (int i = 0; i < 4; ++i)
      if (scene->m_PauseMenu[i].m_bEnabled) on.push_back(i);
    return on;
  }

  // Created in SetUp after the globals are set, and owned by the fixture for one test.
  std::unique_ptr<cPlayScene> scene;
};

// The return value is 1 on the tick that ends the time. Starting at 0, the end is still reported
// only when the 60-frame second is full, and the remaining time stays at 0 instead of going to -1.
TEST_F(PlaySceneTest, TimeLimitCountsDownOnceASecondAndEndsAtZero) {
  scene->m_bNoTimeLimit = 0;
  scene->m_nTimeRemaining = 0;
  for (int frame = 1; frame < 60; ++frame) ASSERT_EQ(scene->TickTimeLimit(-1), 0) << frame;
  EXPECT_EQ(scene->TickTimeLimit(-1), 1);
  EXPECT_EQ(scene->m_nTimeRemaining, 0);

  // The 60 ticks above filled a whole second, so this part starts on a fresh one: 2 becomes 1 at
  // frame 60 and 0 at frame 120, and the end is reported once.
  scene->m_nTimeRemaining = 2;
  int ended = 0;
  for (int frame = 1; frame <= 120; ++frame) ended += scene->TickTimeLimit(-1);
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(scene->m_nTimeRemaining, 0);

  // Time added never shows more than 999.
  scene->m_nTimeRemaining = 998;
  // One full second applies the step of 5 once: 998 + 5 would be 1003 and is held to 999.
  for (int frame = 1; frame <= 60; ++frame) scene->TickTimeLimit(5);
  EXPECT_EQ(scene->m_nTimeRemaining, 999);

  // Without a time limit ten seconds of ticks neither end the stage nor change the number shown.
  scene->m_bNoTimeLimit = 1;
  scene->m_nTimeRemaining = 999;
  for (int frame = 1; frame <= 600; ++frame) ASSERT_EQ(scene->TickTimeLimit(-1), 0);
  EXPECT_EQ(scene->m_nTimeRemaining, 999);
}

TEST_F(PlaySceneTest, PlayTimeCountsHundredthsAndStopsAt99Minutes) {
  // The time comes from the frame count at 60 frames a second: 90 * 100 / 60 = 150 hundredths.
  for (int frame = 0; frame < 90; ++frame) scene->TickPlayTime();
  EXPECT_EQ(scene->m_nPlayTime, 150);
  // Both fields are set as a matching pair: 359998 * 100 / 60 rounds down to 599996. The next
  // frame gives 599998, and frame 360000 would give 600000, which is held to 599999, that is 99
  // minutes 59.99 seconds.
  scene->m_nPlayFrames = 359998;
  scene->m_nPlayTime = 599996;
  scene->TickPlayTime();
  EXPECT_EQ(scene->m_nPlayTime, 599998);
  scene->TickPlayTime();
  scene->TickPlayTime();
  EXPECT_EQ(scene->m_nPlayTime, 599999);
  // At the cap the frame counter stands still too, so it cannot grow without end behind a clock
  // that has stopped.
  const int frames = scene->m_nPlayFrames;
  scene->TickPlayTime();
  EXPECT_EQ(scene->m_nPlayTime, 599999);
  EXPECT_EQ(scene->m_nPlayFrames, frames);
}

// UseLife returns 1 when another attempt may start and 0 when no life is left; the count in the
// progress is changed in place.
TEST_F(PlaySceneTest, UseLifeTakesOneUnlessUnlimitedOrStartedFromAFile) {
  cSaveData progress;
  progress.m_nLivesLeft = 2;
  EXPECT_EQ(scene->UseLife(progress), 1);
  EXPECT_EQ(progress.m_nLivesLeft, 1);
  progress.m_nLivesLeft = 0;
  // A refused attempt leaves the count at 0, so it does not turn negative.
  EXPECT_EQ(scene->UseLife(progress), 0);
  EXPECT_EQ(progress.m_nLivesLeft, 0);
  // The unlimited value is a marker, not a quantity: taking one from it would turn it into an
  // ordinary count.
  progress.m_nLivesLeft = kUnlimitedLives;
  EXPECT_EQ(scene->UseLife(progress), 1);
  EXPECT_EQ(progress.m_nLivesLeft, kUnlimitedLives);
  // A stage started from a file goes on even with 0 lives, and the count is left alone.
  g_bStartedFromFile = 1;
  progress.m_nLivesLeft = 0;
  EXPECT_EQ(scene->UseLife(progress), 1);
  EXPECT_EQ(progress.m_nLivesLeft, 0);
}

TEST_F(PlaySceneTest, PauseMenuEntriesByPlayMode) {
  g_SaveData.ResetProgress(3);
  g_SaveData.m_nStage = 2;
  // Story: retry and back to the map need their switch and a stage cleared before.
  g_SystemData.m_bStoryPauseRetry = 1;
  g_SystemData.m_bStoryPauseToMap = 1;
  EXPECT_EQ(PauseEntries(), (std::vector<int>{0, 1}));
  // The progress flags are indexed by the stage number itself, so stage 2 is element 2.
  g_SaveData.m_Flags[2] = 1;
  EXPECT_EQ(PauseEntries(), (std::vector<int>{0, 1, 2, 3}));
  g_SystemData.m_bStoryPauseRetry = 0;
  EXPECT_EQ(PauseEntries(), (std::vector<int>{0, 1, 3}));
  // Challenge: retry needs its switch and the stage's record cleared; no map.
  g_SceneManager.m_nPlayMode = PLAYMODE_CHALLENGE;
  g_SystemData.m_bChallengePauseRetry = 1;
  // The story's map switch is still on here, so the missing entry 3 comes from the play mode.
  EXPECT_EQ(PauseEntries(), (std::vector<int>{0, 1}));
  // The stage records count from zero, unlike the flags above: stage 2 is element 1.
  g_SaveData.m_StageRecords[1].m_nFirst = 1;
  EXPECT_EQ(PauseEntries(), (std::vector<int>{0, 1, 2}));
  // Free play and replays have no way back to the map.
  g_SceneManager.m_nPlayMode = PLAYMODE_FREE;
  EXPECT_EQ(PauseEntries(), (std::vector<int>{0, 1, 2}));
  g_SceneManager.m_nPlayMode = PLAYMODE_REPLAY;
  EXPECT_EQ(PauseEntries(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(scene->m_PauseMenu[0].m_Label, TermText(19));
}

TEST_F(PlaySceneTest, AfterAMissAReplayRestartsNoLifeIsGameOverAndTheStoryMayOfferTheRetryMenu) {
  // The rows pin down which rule wins. A replay with 0 lives restarts as a replay, not as a game
  // over, and a stage started from a file restarts with 0 lives. The retry menu is offered in the
  // story but not in challenge with the same switch on, and the life is already taken by then: 2
  // becomes 1.
  struct Case {
    int titleCmd, mode, lives, retryMenu, fromFile;
    int expected, livesAfter;
  } cases[] = {
      {TITLECMD_REPLAY, PLAYMODE_REPLAY, 0, 1, 0, cPlayScene::kFollowReplay, 0},
      {TITLECMD_NEWGAME, PLAYMODE_STORY, 0, 1, 0, cPlayScene::kFollowGameOver, 0},
      {TITLECMD_NEWGAME, PLAYMODE_STORY, 2, 1, 0, cPlayScene::kFollowRetryMenu, 1},
      {TITLECMD_NEWGAME, PLAYMODE_STORY, 2, 0, 0, cPlayScene::kFollowRestart, 1},
      {TITLECMD_CHALLENGE, PLAYMODE_CHALLENGE, 2, 1, 0, cPlayScene::kFollowRestart, 1},
      {TITLECMD_FREE, PLAYMODE_FREE, kUnlimitedLives, 1, 0, cPlayScene::kFollowRestart, kUnlimitedLives},
      {TITLECMD_FREE, PLAYMODE_FREE, 0, 0, 1, cPlayScene::kFollowRestart, 0},
  };
  for (const Case& c : cases) {
    g_SceneManager.m_nTitleCmd = c.titleCmd;
    g_SceneManager.m_nPlayMode = c.mode;
    g_SystemData.m_bRetryMenu = c.retryMenu;
    g_bStartedFromFile = c.fromFile;
    g_SaveData.m_nLivesLeft = c.lives;
    g_SaveData.SnapshotVars();
    // The decision also takes the life, so it must be asked once per miss; each case therefore
    // sets the lives again first.
    EXPECT_EQ(scene->DecideMissFollowUp(), c.expected) << c.titleCmd << " " << c.lives;
    EXPECT_EQ(g_SaveData.m_nLivesLeft, c.livesAfter) << c.titleCmd << " " << c.lives;
  }
}

// ---- the road after a clear -------------------------------------------------------

class StageProgressionTest : public PlaySceneTest {
 protected:
  // The progress of a stage file started as the front end starts it.
  void TakeStage(const char* path) {
    // The file name decides whether the stage has parts: "c01-1" sets m_bPartSet, "single" does
    // not. Stage and part are then set to 1, so a test that needs another stage number must set it
    // after this call.
    g_SaveData.SetStageFile(path, 0, 0, 0);
    g_SaveData.m_nStage = 1;
    g_SaveData.m_nPart = 1;
  }
  // One byte is enough for tests that only search for file names. A test that loads the stage
  // needs WriteHeroStage instead.
  static void Touch(const char* path) { WriteNativeFile(Native(path), "x"); }
  // The game's paths use backslashes; the standard file functions need the platform's own form.
  static std::string Native(const char* path) {
    std::string native;
    platform::ToNativePath(path, native);
    return native;
  }
};

TEST_F(StageProgressionTest, NextStageFileIsTheHighestVariantOfThePartOrOfTheNamedFile) {
  TakeStage("data\\stg4\\c01-1.stg4_000");
  ASSERT_EQ(g_SaveData.m_bPartSet, 1);
  // The numbers have a gap between 001 and 007, so the search has to find the highest existing
  // variant and cannot count up from the first.
  Touch("data\\stg4\\c01-2.stg4_001");
  Touch("data\\stg4\\c01-2.stg4_007");
  Touch("data\\stg4\\w2.stg4_003");
  std::string next;

  // No stage chosen by a clear command: nothing follows.
  EXPECT_EQ(scene->NextStageFileName(next, 2), 0);
  EXPECT_EQ(scene->IsLastStage(2), 1);

  scene->m_nNextStage = 2;
  ASSERT_EQ(scene->NextStageFileName(next, 2), 1);
  EXPECT_EQ(next, "data\\stg4\\c01-2.stg4_007");
  EXPECT_EQ(scene->IsLastStage(2), 0);
  // A failed search also empties the output, so the name found just before is not left behind.
  EXPECT_EQ(scene->NextStageFileName(next, 3), 0);
  EXPECT_EQ(next, "");

  // A named file (stored with its '.').
  scene->m_strNextStage = "data\\stg4\\w2.";
  // The named file takes precedence over the part: c01-2 still exists and part 2 is still asked
  // for.
  ASSERT_EQ(scene->NextStageFileName(next, 2), 1);
  EXPECT_EQ(next, "data\\stg4\\w2.stg4_003");

  // A stage file without the part suffix has no following parts.
  TakeStage("data\\stg4\\single.stg4_000");
  EXPECT_EQ(g_SaveData.m_bPartSet, 0);
  // The scene still holds the part number and the named file from above; the missing part suffix
  // alone is enough to refuse both.
  EXPECT_EQ(scene->NextStageFileName(next, 2), 0);
}

TEST_F(StageProgressionTest, ChosenNextStageIsLoadedInEveryModeThatGoesOn) {
  WriteHeroStage("data\\stg4\\c01-2.stg4_004");
  for (int cmd : {TITLECMD_NEWGAME, TITLECMD_CONTINUE, TITLECMD_CHALLENGE, TITLECMD_FREE}) {
    TakeStage("data\\stg4\\c01-1.stg4_000");
    g_SceneManager.m_nTitleCmd = cmd;
    // Clearing the path and recording one replay step give each round something to prove: the path
    // must come from a new load, and the old recording must be gone.
    g_Stage.m_strPath.clear();
    g_Replay.Record(5, 1);
    scene->m_nNextStage = 2;
    EXPECT_EQ(scene->AdvanceStage(), SCENEID_PLAY) << cmd;
    EXPECT_EQ(g_Stage.m_strPath, "data\\stg4\\c01-2.stg4_004") << cmd;
    EXPECT_EQ(g_SaveData.m_nPart, 2) << cmd;
    EXPECT_EQ(g_Replay.m_DirValues.size(), 0u) << cmd;
  }
}

TEST_F(StageProgressionTest, StoryWithoutNextStageReturnsToTheMapOrEndsAtTheTitle) {
  g_WorldMap.m_Objects.resize(1);
  g_WorldMap.m_Objects[0].m_Nodes.resize(1);
  // The reference and the pointer stored below stay valid only while these vectors keep their
  // size, so both are resized beforehand.
  cWorldStageNode& node = g_WorldMap.m_Objects[0].m_Nodes[0];
  g_SaveData.ResetProgress(3);
  g_SceneManager.m_nTitleCmd = TITLECMD_CONTINUE;
  // The node's setting chooses the road: 0 returns to the map, 1 returns to the map in a new
  // round, 2 ends at the title.
  struct Case {
    int action, scene, round;
  } cases[] = {{0, SCENEID_WORLDMAP, 0}, {1, SCENEID_WORLDMAP, 1}, {2, SCENEID_TITLE, 0}};
  for (const Case& c : cases) {
    TakeStage("data\\stg4\\w-1.stg4_000");
    // Set after TakeStage, which puts the stage at 1; the flag checked below is the one of stage
    // 2.
    g_SaveData.m_nStage = 2;
    g_SaveData.m_nRound = 0;
    g_SaveData.m_nScore = 700;
    g_SaveData.m_Flags.assign(kProgressFlags, 0);
    g_SaveData.m_pStageNode = &node;
    node.m_nSetting3 = c.action;
    scene->m_nNextStage = 0;
    EXPECT_EQ(scene->AdvanceStage(), c.scene) << c.action;
    EXPECT_EQ(g_SaveData.m_nRound, c.round) << c.action;
    // A new round starts the flags again; otherwise the stage is marked cleared.
    if (c.action != 1) {
      EXPECT_EQ(g_SaveData.m_Flags[2], 1) << c.action;
    }
    EXPECT_EQ(g_SaveData.GetBestScore(g_SaveData.m_strBaseName), 700) << c.action;
  }
}

TEST_F(StageProgressionTest, ChallengeKeepsTheBestScoreSavesTheRecordAndReturnsToTheStageSelect) {
  g_SystemData.m_nStageCount = 3;
  g_SaveData.ResetProgress(3);
  g_SceneManager.m_nTitleCmd = TITLECMD_CHALLENGE;
  g_SceneManager.m_nPlayMode = PLAYMODE_CHALLENGE;
  TakeStage("data\\stg4\\c03-1.stg4_000");
  g_SaveData.m_nStage = 3;
  // The old best of 400 is part of the total of 900. A new best replaces it, so the total becomes
  // 900 - 400 + 650 = 1150 and the stage is not counted twice.
  g_SaveData.m_StageRecords[2].m_nSecond = 400;
  g_SaveData.m_nTotalScore = 900;
  g_SaveData.m_nScore = 650;
  scene->m_nNextStage = 0;
  EXPECT_EQ(scene->AdvanceStage(), SCENEID_STAGESELECT);
  EXPECT_EQ(g_SaveData.m_StageRecords[2].m_nFirst, 1);
  EXPECT_EQ(g_SaveData.m_StageRecords[2].m_nSecond, 650);
  EXPECT_EQ(g_SaveData.m_nTotalScore, 1150);
  EXPECT_EQ(g_SaveData.m_nReached, 3);  // held to the number of stages

  // A lower score leaves the best as it is; the record reads back from Challenge.dat.
  g_SaveData.m_nScore = 100;
  EXPECT_EQ(scene->AdvanceStage(), SCENEID_STAGESELECT);
  // A separate object reads the file, so the values checked are those on disk and not those still
  // in g_SaveData.
  cSaveData saved;
  ASSERT_EQ(saved.LoadFile(g_PathTable[PATH_CHALLENGE_DATA].c_str()), 1);
  EXPECT_EQ(saved.m_StageRecords[2].m_nSecond, 650);
  EXPECT_EQ(saved.m_nTotalScore, 1150);
}

// A next part that is there and cannot be played (cut short) is told in
// one box with the cause, and the game goes on as after a last stage in
// every mode: nothing asks the run to end.
TEST_F(StageProgressionTest, ANextStageThatCannotBePlayedIsToldAndNeverEndsTheRun) {
  platform::EnsureMessageQueue();
  std::vector<uint32_t> seen;
  const platform::WindowHandle window =
      platform::CreateWindowObject([&](platform::WindowHandle, uint32_t msg, uintptr_t, intptr_t) -> intptr_t {
        seen.push_back(msg);
        return 0;
      });
  g_hWnd = window;
  WriteHeroStage("data\\stg4\\c01-2.stg4_000");
  const std::string next = Native("data\\stg4\\c01-2.stg4_000");
  // Half a file keeps its name: the search still finds the next part, and the failure comes from
  // loading it.
  fs::resize_file(next, fs::file_size(next) / 2);
  g_SystemData.m_nStageCount = 3;
  const std::string damaged = "ステージファイル data/stg4/c01-2.stg4_000 が破損しています！\n("_sj;
  const struct {
    int cmd, scene;
  } cases[] = {
      {TITLECMD_NEWGAME, SCENEID_WORLDMAP}, {TITLECMD_CHALLENGE, SCENEID_STAGESELECT}, {TITLECMD_FREE, SCENEID_TITLE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cmd);
    g_SaveData.ResetProgress(3);
    TakeStage("data\\stg4\\c01-1.stg4_000");
    g_SceneManager.m_nTitleCmd = c.cmd;
    // Boxes and a failure left by earlier work are taken away, so that what is counted below
    // belongs to this case.
    platform::TakeShownBoxes();
    ClearStopFailure();
    seen.clear();
    scene->m_nNextStage = 2;
    EXPECT_EQ(scene->AdvanceStage(), c.scene);
    const std::vector<platform::ShownBox> boxes = platform::TakeShownBoxes();
    ASSERT_EQ(boxes.size(), 1u) << "one box for one cause";
    // rfind with position 0 tests for a prefix. The expected text ends with the opening bracket,
    // so the next check asks for more than one further character, which means a cause and not just
    // a closing bracket.
    EXPECT_EQ(boxes[0].text.rfind(damaged, 0), 0u) << boxes[0].text;
    EXPECT_GT(boxes[0].text.size(), damaged.size() + 1) << "no cause";
    // Posted messages reach the handler only when dispatched, so the queue is emptied before
    // looking for WM_CLOSE.
    platform::Message msg;
    while (platform::PeekMessage(msg, true)) platform::DispatchMessage(msg);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), platform::WM_CLOSE), 0);
    EXPECT_EQ(StopFailure(), "");
  }
  // The global handle is cleared first, so it does not refer to a destroyed window.
  g_hWnd = platform::WindowHandle{};
  platform::DestroyWindowObject(window);
}

TEST_F(StageProgressionTest, FreePlayRestartsAReplayPlaysAgainAndAMissingNextStageEndsAtTheTitle) {
  g_SceneManager.m_nTitleCmd = TITLECMD_FREE;
  g_SceneManager.m_nPlayMode = PLAYMODE_FREE;
  TakeStage("data\\stg4\\single.stg4_000");
  // Set so that the restart has something to clear: a stage played again starts without the map
  // event.
  g_SaveData.m_bMapEvent = 1;
  EXPECT_EQ(scene->AdvanceStage(), SCENEID_PLAY);
  EXPECT_EQ(g_SaveData.m_bMapEvent, 0);

  // A stage of parts whose chosen part is missing.
  TakeStage("data\\stg4\\c01-1.stg4_000");
  // No file for part 2 exists in this test. Unlike the single stage above, which starts again, a
  // chosen part that is missing leads to the title.
  scene->m_nNextStage = 2;
  EXPECT_EQ(scene->AdvanceStage(), SCENEID_TITLE);
  // Started from a file, the same stage always plays again.
  g_bStartedFromFile = 1;
  EXPECT_EQ(scene->AdvanceStage(), SCENEID_PLAY);

  g_SceneManager.m_nTitleCmd = TITLECMD_REPLAY;
  EXPECT_EQ(scene->AdvanceStage(), SCENEID_PLAY);
}

TEST_F(StageProgressionTest, ResultsAreRankedOnlyAtTheLastStageOrForAStageStartedFromAFile) {
  g_SceneManager.m_nTitleCmd = TITLECMD_CHALLENGE;
  g_SceneManager.m_nPlayMode = PLAYMODE_CHALLENGE;
  // The ranking, its five kinds and the stage's result flags are all switched on, so the part
  // played is what makes the difference between the two clears.
  g_SystemData.m_Rankings[PLAYMODE_CHALLENGE].m_bOn = 1;
  g_SystemData.m_Rankings[PLAYMODE_CHALLENGE].m_Kinds.assign(5, 1);
  g_Stage.m_ResultFlags.assign(5, 1);
  TakeStage("data\\stg4\\c01-1.stg4_000");
  WriteHeroStage("data\\stg4\\c01-2.stg4_000");
  g_SaveData.m_nScore = 300;

  // Part 1 of 2: no results, no new places.
  scene->m_nNextStage = 2;
  scene->StageClear();
  EXPECT_EQ(scene->m_bNewRank, 0);
  // -1 stands for no new place; 0 is the first place, as the second half expects.
  EXPECT_EQ(scene->m_NewRanks, (cVector<int32_t>(5, -1)));
  EXPECT_EQ(scene->m_Results[0], 0);

  // The last part: every kind finds its place in the empty tables.
  scene->m_nNextStage = 0;
  // The same score is cleared again, now with nothing to follow. The results are filled in, and
  // 300 takes the first place in each of the five tables.
  scene->StageClear();
  EXPECT_EQ(scene->m_bNewRank, 1);
  EXPECT_EQ(scene->m_Results[0], 300);
  EXPECT_EQ(scene->m_NewRanks, (cVector<int32_t>(5, 0)));
}
