// Replays: the run-length recording and its play-back, the replay file, the
// proposed names and the play scene's calls around an attempt.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "app/hooks.h"
#include "app/scene.h"
#include "foundation/cursor.h"
#include "app/settings.h"
#include "foundation/globals.h"
#include "foundation/input.h"
#include "foundation/random.h"
#include "foundation/sjis_literal.h"
#include "foundation/text.h"
#include "playerdata/replay.h"
#include "platform/clock.h"
#include "platform/messages.h"
#include "platform/msgbox.h"
#include "playerdata/player_data_fixture.h"
#include "records/stage/stage_load.h"
#include "playerdata/save_data_bytes.h"

namespace {

using Frames = std::vector<std::pair<int16_t, int16_t>>;

// n frames of the same input.
Frames Repeat(int n, int16_t dir, int16_t button) { return Frames(static_cast<size_t>(n), {dir, button}); }
// Joins stretches of input in time order, so Repeat(100, ...) + Repeat(1, ...) + Repeat(99, ...)
// reads as 200 frames with a tap in the middle.
Frames operator+(Frames a, const Frames& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Every frame that play-back gives until it reports the end.
Frames PlayAll(cReplay& replay) {
  // Play-back goes on from where the replay stands and leaves it at the end; a caller that wants
  // all frames again has to call ResetPlayback first.
  Frames out;
  // -7 marks words that Play has not written. It is put back after each frame, so the check after
  // the loop sees whether the final call wrote anything.
  int16_t words[2] = {-7, -7};
  while (replay.Play(words) == 0) {
    out.push_back({words[0], words[1]});
    words[0] = words[1] = -7;
    // Keeps a play-back that never ends from hanging the test; the overlong list then fails the
    // caller's comparison.
    if (out.size() > 100000) break;
  }
  EXPECT_EQ(words[0], -7) << "the end writes nothing";
  EXPECT_EQ(words[1], -7);
  return out;
}

// Adds to the player data fixture a replay folder, empty current and previous recordings with
// their saved progress, and the title command for free play. Tests that need a stage call
// MakeCurrentStage themselves.
class ReplayTest : public PlayerDataTest {
 protected:
  void SetUp() override {
    PlayerDataTest::SetUp();
    // The base has to run first: it makes user_data, in which this folder goes.
    platform::MakeFolder("user_data\\rpl4");
    ClearReplays();
    g_ReplaySaveData.ResetProgress(0);
    g_PrevReplaySaveData.ResetProgress(0);
    g_SceneManager.m_nTitleCmd = TITLECMD_FREE;
    // Drops boxes left from earlier, so that a test can count the ones it causes.
    platform::TakeShownBoxes();
  }
  void TearDown() override {
    ClearReplays();
    g_SceneManager.m_nTitleCmd = 0;
    // InstallReplayHooks fills this global, and its functions would otherwise still be installed
    // in the next test.
    g_ShellHooks = ShellHooks{};
    PlayerDataTest::TearDown();
  }

  // A small stage with a hero (placed chara 1), loaded as the current stage
  // with its load-time copy.
  static void MakeCurrentStage() {
    g_Stage.Reset();
    g_Stage.m_nWidth = 20;
    g_Stage.m_nHeight = 15;
    // 77 is the value as loaded; tests change g_Stage afterwards and look for 77 to tell the
    // load-time copy from the running stage.
    g_Stage.m_nTimeLimit = 77;
    g_Stage.m_Backgrounds.resize(2);
    g_Stage.m_PlacedCharas.resize(2);
    // Operator 0 is what makes this chara the hero that FindHeroIndex finds, and a replay without
    // one is refused on loading.
    g_Stage.m_PlacedCharas[1].m_Operator = 0;
    g_Stage.m_PlacedCharas[1].m_GraphicNumber = 3;
    g_Stage.m_PlacedBlocks.resize(3);
    g_Stage.m_PlacedItems.resize(1);
    g_Stage.m_Strings.resize(2);
    g_Stage.m_Strings[1].m_strText = "hello";
    g_Stage.Normalize();  // as every load leaves it
    // Taken last, so the copy holds the settings above in the form Normalize leaves them.
    TakeStageSnapshot(g_StageSnapshot, g_Stage);
  }

  // The frames go through Record itself, so the runs are those the game would make. Only the seed
  // is set directly.
  static cReplay Recorded(const Frames& frames, int32_t seed) {
    cReplay replay;
    for (const auto& [dir, button] : frames) replay.Record(dir, button);
    replay.m_nSeed = seed;
    return replay;
  }

  // The bytes of a replay file of g_Stage with the given recording and
  // progress.
  static std::string ReplayBytes(cReplay& replay, cSaveData& progress) {
    // EXPECT and not ASSERT, because a function that returns a value cannot use gtest's ASSERT
    // macros.
    EXPECT_EQ(SaveReplayFile(replay, "saved.rpl4_881", g_Stage, g_StageSnapshot, progress), 1);
    return ReadNativeFile("saved.rpl4_881");
  }
};

// ---- Recording and play-back ---------------------------------------------------

TEST_F(ReplayTest, RecordingCodesEachStreamInRunsAndPlaysBackTheSameFrames) {
  // Value i of a stream lasts for run i, and the two streams are coded apart from each other. A
  // button tapped in frame 101 of 200 splits the buttons into runs of 100, 1 and 99 while the
  // direction stays one run of 200.
  struct Case {
    const char* what;
    Frames frames;
    std::vector<int16_t> dirValues;
    std::vector<int32_t> dirRuns;
    std::vector<int16_t> btnValues;
    std::vector<int32_t> btnRuns;
  };
  const Case cases[] = {
      {"nothing", {}, {}, {}, {}, {}},
      {"300 frames alike", Repeat(300, 1, 0), {1}, {300}, {0}, {300}},
      {"a button tapped once",
       Repeat(100, 0, 0) + Repeat(1, 0, 1) + Repeat(99, 0, 0),
       {0},
       {200},
       {0, 1, 0},
       {100, 1, 99}},
      {"directions change under a held button",
       Repeat(2, 1, 3) + Repeat(3, 8, 3) + Repeat(1, 1, 3),
       {1, 8, 1},
       {2, 3, 1},
       {3},
       {6}},
      {"every frame new", Frames{{1, 1}, {2, 2}, {-1, -32768}}, {1, 2, -1}, {1, 1, 1}, {1, 2, -32768}, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cReplay replay = Recorded(c.frames, 5);
    EXPECT_EQ(std::vector<int16_t>(replay.m_DirValues.begin(), replay.m_DirValues.end()), c.dirValues);
    EXPECT_EQ(std::vector<int32_t>(replay.m_DirRuns.begin(), replay.m_DirRuns.end()), c.dirRuns);
    EXPECT_EQ(std::vector<int16_t>(replay.m_BtnValues.begin(), replay.m_BtnValues.end()), c.btnValues);
    EXPECT_EQ(std::vector<int32_t>(replay.m_BtnRuns.begin(), replay.m_BtnRuns.end()), c.btnRuns);
    EXPECT_EQ(PlayAll(replay), c.frames);
    int16_t words[2] = {};
    EXPECT_EQ(replay.Play(words), 1) << "the end stays the end";
    // The end is lasting, so only an explicit reset makes the recording playable again.
    replay.ResetPlayback();
    EXPECT_EQ(PlayAll(replay), c.frames) << "and plays again from the start";
  }
}

TEST_F(ReplayTest, ARunStopsGrowingAtTheLargestCountAFileHolds) {
  cReplay replay = Recorded(Repeat(1, 3, 5), 0);
  // The count is set by hand, as recording that many frames would take far too long. One more
  // equal frame must open a second run of 1 instead of overflowing, so two neighbouring runs may
  // hold the same value.
  replay.m_DirRuns[0] = replay.m_BtnRuns[0] = INT32_MAX;
  replay.Record(3, 5);
  EXPECT_EQ(std::vector<int32_t>(replay.m_DirRuns.begin(), replay.m_DirRuns.end()),
            (std::vector<int32_t>{INT32_MAX, 1}));
  EXPECT_EQ(std::vector<int16_t>(replay.m_BtnValues.begin(), replay.m_BtnValues.end()), (std::vector<int16_t>{5, 5}));
}

TEST_F(ReplayTest, ClearAndCopyFromStartPlaybackAtTheBeginning) {
  cReplay source = Recorded(Repeat(3, 2, 0) + Repeat(2, 4, 1), 99);
  int16_t words[2];
  // Both replays are moved off their start first. If the copy kept either position, the five
  // frames expected below would come out short.
  source.Play(words);
  cReplay copy = Recorded(Repeat(7, 8, 8), 1);
  copy.Play(words);
  copy.CopyFrom(source);
  EXPECT_EQ(copy.m_nSeed, 99);
  EXPECT_EQ(PlayAll(copy), Repeat(3, 2, 0) + Repeat(2, 4, 1));
  copy.Clear();
  EXPECT_EQ(copy.m_nSeed, 0);
  EXPECT_TRUE(copy.m_DirValues.empty() && copy.m_BtnValues.empty() && copy.m_DirRuns.empty() && copy.m_BtnRuns.empty());
  // An empty recording is at its end from the first call.
  EXPECT_EQ(copy.Play(words), 1);
}

// ---- The replay file ---------------------------------------------------------------

TEST_F(ReplayTest, TheFileIsTheStageAsLoadedTheRecordingAndTheProgress) {
  MakeCurrentStage();
  // Changed while playing: the file keeps the settings as loaded, and the
  // placed objects as they are now.
  g_Stage.m_nTimeLimit = 5;
  g_Stage.m_PlacedBlocks.resize(4);
  cReplay replay = Recorded(Repeat(2, 1, 0) + Repeat(1, 2, 4), 0x01020304);
  cSaveData progress = PopulatedProgress();
  const std::string bytes = ReplayBytes(replay, progress);

  // The expected stage is the one being played with only the time limit put back to 77; its fourth
  // block stays.
  cStageData expectedStage = g_Stage;
  expectedStage.m_nTimeLimit = 77;
  // Saved puts a version in front of each record, but the replay file has a single one at its
  // head. That is why the first four bytes of the stage and of the progress are cut off below.
  std::string stageBytes = Saved(expectedStage);
  std::string progressBytes = Saved(progress);
  const std::string expected = Bytes()
                                   .i32(881)
                                   .raw(stageBytes.substr(4))
                                   .i32(1)  // the recording's one field: the seed
                                   .i32(0x01020304)
                                   .i32(0)  // no string
                                   .i32(2)
                                   .i16(1)
                                   .i16(2)
                                   .i32(2)
                                   .i16(0)
                                   .i16(4)
                                   .i32(2)
                                   .i32(2)
                                   .i32(1)
                                   .i32(2)
                                   .i32(2)
                                   .i32(1)
                                   .raw(progressBytes.substr(4))
                                   .s;
  ASSERT_EQ(bytes.size(), expected.size());
  // mismatch runs over the length of the first range only, so the sizes have to be equal before
  // this line. The offset it gives tells which part of the file went wrong.
  const size_t differs = std::mismatch(bytes.begin(), bytes.end(), expected.begin()).first - bytes.begin();
  EXPECT_EQ(differs, bytes.size()) << Hex(bytes.substr(differs, 16)) << " instead of "
                                   << Hex(expected.substr(differs, 16)) << " (the stage record is "
                                   << stageBytes.size() - 4 << " bytes)";
  // The stage record ends at offset stageBytes.size(), counting the version at the head, so its
  // trailer fills the four bytes before that.
  EXPECT_EQ(Int32At(bytes, 4 + stageBytes.size() - 8), STAGE_FILE_TRAILER);
}

TEST_F(ReplayTest, AReplayReadBackPlaysTheRecordedFramesOnTheRecordedStage) {
  MakeCurrentStage();
  const Frames frames = Repeat(40, 0, 0) + Repeat(3, 2, 1) + Repeat(17, 2, 0) + Repeat(1, 9, 255);
  cReplay replay = Recorded(frames, -123456);
  cSaveData progress = PopulatedProgress();
  ASSERT_EQ(SaveReplayFile(replay, "user_data\\rpl4\\a.rpl4_881", g_Stage, g_StageSnapshot, progress), 1);

  cStageData stage, snapshot;
  // The path belongs to the stage in memory, and loading a replay has to leave it alone.
  stage.m_strPath = "kept";
  cSaveData loaded;
  cReplay back = Recorded(Repeat(5, 1, 1), 1);  // replaced whole
  ASSERT_EQ(LoadReplayFile(back, "user_data\\rpl4\\a.rpl4_881", stage, snapshot, loaded), 1);
  EXPECT_EQ(back.m_nSeed, -123456);
  EXPECT_EQ(PlayAll(back), frames);
  EXPECT_EQ(stage.m_strPath, "kept");
  EXPECT_EQ(stage.m_PlacedBlocks.size(), 3u);
  EXPECT_EQ(stage.m_PlacedItems.size(), 1u);
  EXPECT_EQ(stage.FindHeroIndex(), 1);
  EXPECT_EQ(stage.m_nTimeLimit, 77);
  EXPECT_EQ(stage.m_Strings[1].m_strText, "hello");
  EXPECT_EQ(snapshot.m_nTimeLimit, 77);
  EXPECT_EQ(snapshot.m_Backgrounds.size(), 2u);
  // The load-time copy takes the settings and the backgrounds but no placed objects.
  EXPECT_TRUE(snapshot.m_PlacedCharas.empty());
  // Comparing the saved bytes covers the written fields of the progress at once.
  EXPECT_EQ(Saved(loaded), Saved(progress));
}

TEST_F(ReplayTest, AFileOfVersion172HasNoProgressAndLeavesTheProgressAlone) {
  MakeCurrentStage();
  std::string stage172 = SavedAt(g_Stage, 172);
  stage172.resize(stage172.size() - 4);  // files of that time end the stage without the trailer
  cReplay replay = Recorded(Repeat(4, 1, 2), 9);
  // The recording is written by hand after the stage: one field with the seed 9, no string, one
  // direction 1, one button word 2, and a run of 4 for each. Nothing follows it, since this
  // version has no progress.
  const std::string bytes =
      Bytes().raw(stage172).i32(1).i32(9).i32(0).i32(1).i16(1).i32(1).i16(2).i32(1).i32(4).i32(1).i32(4).s;
  WriteNativeFile("old.rpl4_172", bytes);
  // Filled with values, so that a load which reset or overwrote it would show.
  cSaveData progress = PopulatedProgress();
  const std::string before = Saved(progress);
  cStageData stage, snapshot;
  cReplay back;
  ASSERT_EQ(LoadReplayFile(back, "old.rpl4_172", stage, snapshot, progress), 1);
  EXPECT_EQ(PlayAll(back), Repeat(4, 1, 2));
  EXPECT_EQ(stage.FindHeroIndex(), 1);
  EXPECT_EQ(Saved(progress), before);
}

// What the file's load must leave when it fails: the four targets as they
// were.
class DamagedReplayTest : public ReplayTest {
 protected:
  // The good file is made before the globals get their marks. It holds seed 4242 and time limit 77
  // while the targets hold 777 and 31, so any part taken over from a refused file changes Marks.
  void SetUp() override {
    ReplayTest::SetUp();
    MakeCurrentStage();
    cReplay replay = Recorded(Repeat(3, 1, 0) + Repeat(2, 4, 8), 4242);
    cSaveData progress = PopulatedProgress();
    good_ = ReplayBytes(replay, progress);

    g_Stage.m_nTimeLimit = 31;
    g_Stage.m_strPath = "current";
    g_StageSnapshot.m_nTimeLimit = 32;
    g_Replay = Recorded(Repeat(9, 2, 2), 777);
    g_SaveData.m_nScore = 555;
    before_ = Marks();
  }

  // Puts the state of the four load targets into one string, which makes a failed comparison show
  // what changed.
  std::string Marks() {
    int16_t words[2] = {};
    // Plays a copy, so that looking at the recording does not move g_Replay forward.
    cReplay replay = g_Replay;
    const int playable = replay.Play(words) == 0 && words[0] == 2;
    return std::to_string(g_Stage.m_nTimeLimit) + " " + g_Stage.m_strPath + " " +
           std::to_string(g_Stage.m_PlacedBlocks.size()) + " " + std::to_string(g_StageSnapshot.m_nTimeLimit) + " " +
           std::to_string(g_Replay.m_nSeed) + " " + std::to_string(g_Replay.m_DirRuns.size()) + " " +
           std::to_string(playable) + " " + std::to_string(g_SaveData.m_nScore) + " " + g_SaveData.m_strStageName;
  }

  // Loads into the live globals, as the game does, and expects both the refusal and unchanged
  // targets. The targets stay as they were, so calls can follow each other without a new setup.
  void ExpectRefused(const std::string& bytes, const std::string& what) {
    SCOPED_TRACE(what);
    WriteNativeFile("bad.rpl4_881", bytes);
    EXPECT_EQ(LoadReplayFile(g_Replay, "bad.rpl4_881", g_Stage, g_StageSnapshot, g_SaveData), 0);
    EXPECT_EQ(Marks(), before_);
  }

  std::string good_, before_;
};

TEST_F(DamagedReplayTest, EveryCutFailsAndChangesNothing) {
  for (size_t cut = 0; cut < good_.size(); ++cut) {
    ExpectRefused(good_.substr(0, cut), "cut at " + std::to_string(cut));
    // After one wrong cut the targets may be changed, and each later cut would fail with it.
    if (HasFailure()) break;
  }
  // The whole file loads into the same targets, which shows that the refusals above came from the
  // cuts.
  WriteNativeFile("good.rpl4_881", good_);
  ASSERT_EQ(LoadReplayFile(g_Replay, "good.rpl4_881", g_Stage, g_StageSnapshot, g_SaveData), 1);
  EXPECT_EQ(g_Stage.m_strPath, "current");
  EXPECT_EQ(g_Replay.m_nSeed, 4242);
}

TEST_F(DamagedReplayTest, DamagedPartsAndNewerFilesAreRefused) {
  // The recording's block starts after the stage record's trailer.
  size_t at = good_.find(std::string("\x15\xcd\x5b\x07", 4));
  ASSERT_NE(at, std::string::npos);
  at += 4;
  ASSERT_EQ(Int32At(good_, at), 1);         // one field
  ASSERT_EQ(Int32At(good_, at + 4), 4242);  // the seed
  // Each count takes 4 bytes and is followed by two entries, 2 bytes each for words and 4 bytes
  // each for runs. Counted from the start of the block, the four counts lie at 12, 20, 28 and 40.
  const size_t dirCount = at + 12, btnCount = dirCount + 4 + 2 * 2, dirRunCount = btnCount + 4 + 2 * 2,
               btnRunCount = dirRunCount + 4 + 4 * 2;
  ASSERT_EQ(Int32At(good_, btnRunCount), 2);

  // Gives the good file with one 32-bit value replaced, so each case below has a single damage.
  auto with = [&](size_t offset, int32_t value) {
    std::string bytes = good_;
    std::memcpy(bytes.data() + offset, &value, 4);
    return bytes;
  };
  // 0x40000000 runs of 4 bytes come to 2^32 bytes, which is 0 in 32 bits, so a size check
  // calculated that narrowly would let this count through.
  for (size_t count : {dirCount, btnCount, dirRunCount, btnRunCount})
    for (int32_t huge : {0x7FFFFFFF, 0x40000000})
      ExpectRefused(with(count, huge), "count at " + std::to_string(count) + " = " + std::to_string(huge));
  // Words and runs that do not pair up, and runs that last no frame.
  ExpectRefused(with(dirRunCount, 0), "direction runs missing");
  // The first direction run lies right behind its count.
  ExpectRefused(with(dirRunCount + 4, 0), "a run of 0");
  // The second button run, 4 bytes for the count and 4 for the first run further on.
  ExpectRefused(with(btnRunCount + 8, -3), "a negative run");
  // One less than the trailer's value, in the four bytes just before the recording.
  ExpectRefused(with(at - 4, 123456788), "no stage trailer");
  ExpectRefused(with(0, 882), "a newer version");
  // Belongs to the load of version 882 just above: a newer file is told apart from a damaged one
  // by this flag.
  EXPECT_EQ(g_bFileTooNew, 1);
  ExpectRefused("", "an empty file");

  // A stage without a hero cannot be played back.
  g_Stage.m_PlacedCharas[1].m_Operator = 1;
  // Saving accepts a stage without a hero; it is the load that refuses it. The current stage gets
  // its hero back before the load, so the refusal can only be due to the stage in the file.
  cReplay replay = Recorded(Repeat(3, 1, 0), 1);
  cSaveData progress;
  const std::string noHero = ReplayBytes(replay, progress);
  g_Stage.m_PlacedCharas[1].m_Operator = 0;
  ExpectRefused(noHero, "no hero");
}

TEST_F(ReplayTest, AFailedSaveLeavesTheOldFileAsItWas) {
  MakeCurrentStage();
  cReplay small = Recorded(Repeat(3, 1, 0), 1);
  cSaveData progress;
  ASSERT_EQ(SaveReplayFile(small, "user_data\\rpl4\\x.rpl4_881", g_Stage, g_StageSnapshot, progress), 1);
  const std::string old = ReadNativeFile("user_data/rpl4/x.rpl4_881");
  cReplay large = small;
  // The direction changes in each of these frames and the buttons in all but the first, so hardly
  // any run is longer than one frame. That adds about 60000 bytes and takes the file well past the
  // limits below.
  for (int i = 0; i < 5000; ++i) large.Record(static_cast<int16_t>(i), static_cast<int16_t>(i));

  for (long limit : {0L, 100L, static_cast<long>(old.size())}) {
    // The size limit is set in a child process, since a lowered hard limit would stay with the
    // test program for the rest of its run.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Going past the limit raises this signal, which ends the process by default. Ignored, it
      // lets the write fail with an error that the save has to handle.
      std::signal(SIGXFSZ, SIG_IGN);
      struct rlimit rl = {static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
      ::setrlimit(RLIMIT_FSIZE, &rl);
      ::_exit(SaveReplayFile(large, "user_data\\rpl4\\x.rpl4_881", g_Stage, g_StageSnapshot, progress));
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal has no exit status to compare, so that is ruled out first.
    ASSERT_TRUE(WIFEXITED(status));
    // The child's exit status is what SaveReplayFile returned, and 0 means the save failed.
    EXPECT_EQ(WEXITSTATUS(status), 0) << limit;
    EXPECT_EQ(ReadNativeFile("user_data/rpl4/x.rpl4_881"), old) << limit;
  }
  EXPECT_EQ(SaveReplayFile(small, "no_such_folder\\x.rpl4_881", g_Stage, g_StageSnapshot, progress), 0);
}

// ---- Names -------------------------------------------------------------------------

std::string Absolute(std::string path) {
  // MakeReplayFileName gives absolute paths, so the expected names are made absolute against the
  // test's current folder.
  ToAbsolutePath(path);
  return path;
}

TEST_F(ReplayTest, NamesComeFromTheStageTheKeysAndTheTime) {
  // The first key switches the other two on: {1, 7, 3} adds _c007_3 and {0, 7, 3} adds nothing.
  // One dot at the end is dropped, so "a.b." keeps its inner dot, and a name without a dot is used
  // whole.
  struct Case {
    const char* stage;
    int32_t keys[3];
    const char* name;
  };
  const Case cases[] = {
      {"c01.", {0, 0, 0}, "user_data\\rpl4\\c01__2017__01_30__12_34.rpl4_881"},
      {"data\\stg4\\c01.", {0, 0, 0}, "user_data\\rpl4\\c01__2017__01_30__12_34.rpl4_881"},
      {"c01.", {1, 7, 3}, "user_data\\rpl4\\c01_c007_3__2017__01_30__12_34.rpl4_881"},
      {"c01.", {0, 7, 3}, "user_data\\rpl4\\c01__2017__01_30__12_34.rpl4_881"},
      {"noext", {0, 0, 0}, "user_data\\rpl4\\noext__2017__01_30__12_34.rpl4_881"},
      {"a.b.", {0, 0, 0}, "user_data\\rpl4\\a.b__2017__01_30__12_34.rpl4_881"},
      // A double-byte name whose second byte is a backslash stays whole.
      {"\x83\x5c\x83\x8b.", {0, 0, 0}, "user_data\\rpl4\\\x83\x5c\x83\x8b__2017__01_30__12_34.rpl4_881"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    // The keys are not passed along; MakeReplayFileName reads them from g_SaveData.
    std::copy(std::begin(c.keys), std::end(c.keys), g_SaveData.m_StageKey);
    std::string out = "old";
    EXPECT_EQ(MakeReplayFileName(out, c.stage), 1);
    EXPECT_EQ(out, Absolute(c.name));
  }
  std::string out = "old";
  // An empty stage name counts as success with an empty result, unlike the 0 returned when all
  // numbers are taken.
  EXPECT_EQ(MakeReplayFileName(out, ""), 1);
  EXPECT_EQ(out, "");
}

TEST_F(ReplayTest, ATakenNameGetsANumberUntilNoneIsLeft) {
  const std::string first = "user_data\\rpl4\\c01__2017__01_30__12_34.rpl4_881";
  WriteNativeFile("user_data/rpl4/c01__2017__01_30__12_34.rpl4_881", "x");
  std::string out;
  // Numbering starts at 2, the file without a number being the first.
  ASSERT_EQ(MakeReplayFileName(out, "c01."), 1);
  EXPECT_EQ(out, Absolute("user_data\\rpl4\\c01__2017__01_30__12_34 (2).rpl4_881"));
  WriteNativeFile("user_data/rpl4/c01__2017__01_30__12_34 (2).rpl4_881", "x");
  ASSERT_EQ(MakeReplayFileName(out, "c01."), 1);
  EXPECT_EQ(out, Absolute("user_data\\rpl4\\c01__2017__01_30__12_34 (3).rpl4_881"));

  // Takes the names up to (998), which leaves (999) as the last free one.
  for (int n = 3; n <= 998; ++n)
    WriteNativeFile("user_data/rpl4/c01__2017__01_30__12_34 (" + std::to_string(n) + ").rpl4_881", "x");
  ASSERT_EQ(MakeReplayFileName(out, "c01."), 1);
  EXPECT_EQ(out, Absolute("user_data\\rpl4\\c01__2017__01_30__12_34 (999).rpl4_881"));
  // With the last one taken too, no name is offered: no replay is written
  // over.
  WriteNativeFile("user_data/rpl4/c01__2017__01_30__12_34 (999).rpl4_881", "x");
  EXPECT_EQ(MakeReplayFileName(out, "c01."), 0);
  EXPECT_EQ(out, "");
}

// ---- The play scene's calls -----------------------------------------------------

TEST_F(ReplayTest, AReplayFileOpensAsAStageOfFreePlay) {
  MakeCurrentStage();
  cReplay replay = Recorded(Repeat(3, 1, 0), 1);
  cSaveData progress = PopulatedProgress();
  const std::string bytes = ReplayBytes(replay, progress);
  WriteNativeFile("user_data/rpl4/played.rpl4_881", bytes);
  platform::EnsureMessageQueue();
  // Emptied first, so the blocks and the hero found below come from the replay file.
  g_Stage.Reset();
  EXPECT_EQ(LoadStageFile("user_data\\rpl4\\played.rpl4_881", 0, &g_StageSnapshot, &g_HeroDef), 1);
  EXPECT_TRUE(platform::TakeShownBoxes().empty());
  EXPECT_EQ(g_Stage.m_PlacedBlocks.size(), 3u);
  EXPECT_EQ(g_Stage.FindHeroIndex(), 1);
  EXPECT_EQ(g_StageSnapshot.m_nTimeLimit, 77);

  // Without the trailer after its stage record it is a damaged file.
  std::string damaged = bytes;
  // The first match is the end of the stage record. Clearing one byte of it leaves the length and
  // all other parts of the file as they were.
  const size_t trailer = damaged.find(std::string("\x15\xcd\x5b\x07", 4));
  ASSERT_NE(trailer, std::string::npos);
  damaged[trailer] = 0;
  WriteNativeFile("user_data/rpl4/damaged.rpl4_881", damaged);
  EXPECT_EQ(LoadStageFile("user_data\\rpl4\\damaged.rpl4_881", 0, &g_StageSnapshot, &g_HeroDef), 0);
  const auto boxes = platform::TakeShownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  // The box names the file with forward slashes although it was asked for with backslashes.
  EXPECT_EQ(
      boxes[0].text,
      "ステージファイル user_data/rpl4/damaged.rpl4_881 が破損しています！\n(the stage record does not end with its trailer)"_sj);
}

TEST_F(ReplayTest, EachAttemptKeepsThePreviousOneAndReplayPlayRunsItAgain) {
  // A new attempt takes its seed from the clock, so a fixed clock makes the seeds 5000 and 5007
  // predictable.
  platform::SetFixedClock(5000);
  // With this switch off no attempt would be recorded, and the test would have nothing to compare.
  g_SystemData.m_bReplayKeys = 1;
  cInputState input;
  auto play = [&](const Frames& frames) {
    for (const auto& [dir, button] : frames) {
      input.m_wDir = dir;
      input.m_wButton = button;
      RecordReplayFrame(input);
    }
  };

  g_SaveData.m_nScore = 10;
  EXPECT_EQ(StartReplayAttempt(0), 5000);
  // Drawn right after the start, so it is the first number from seed 5000. The play-back below has
  // to draw the same one.
  const int firstRandom = NextRandom();
  play(Repeat(5, 1, 0));
  g_SaveData.m_nScore = 20;
  platform::AdvanceClock(7);
  // Starting again moves the finished recording and its progress to the previous ones. Each
  // progress is the one at the start of its attempt: 10 for the first, 20 for the second.
  EXPECT_EQ(StartReplayAttempt(0), 5007);
  play(Repeat(2, 2, 1));
  EXPECT_EQ(g_Replay.m_nSeed, 5007);
  EXPECT_EQ(g_PrevReplay.m_nSeed, 5000);
  EXPECT_EQ(PlayAll(g_PrevReplay), Repeat(5, 1, 0));
  EXPECT_EQ(g_PrevReplaySaveData.m_nScore, 10);
  EXPECT_EQ(g_ReplaySaveData.m_nScore, 20);

  // The first attempt, saved and loaded as the title's replay command does,
  // plays back with its seed and its frames, then ends.
  MakeCurrentStage();
  InstallReplayHooks();
  // The 1 asks for the previous attempt, which is why seed 5000 and score 10 come back below and
  // not 5007 and 20.
  ASSERT_EQ(g_ShellHooks.saveReplay(1, "user_data\\rpl4\\first.rpl4_881"), 1);
  // Recordings and score are wiped, so what follows can only come from the file.
  ClearReplays();
  g_SaveData.m_nScore = 0;
  ASSERT_EQ(g_ShellHooks.loadReplay("user_data\\rpl4\\first.rpl4_881"), 1);
  EXPECT_EQ(g_SaveData.m_nScore, 10);
  // ReloadReplayForAttempt takes the file to read from the current stage's path.
  g_Stage.m_strPath = "user_data\\rpl4\\first.rpl4_881";
  g_SceneManager.m_nTitleCmd = TITLECMD_REPLAY;
  // Two rounds, because a restart during play-back has to begin again at the first frame with the
  // same random numbers.
  for (int restart = 0; restart < 2; ++restart) {
    ASSERT_EQ(ReloadReplayForAttempt(), 1);
    // The clock stands at 5007 by now, so 5000 shows that the seed came from the recording.
    EXPECT_EQ(StartReplayAttempt(1), 5000);
    EXPECT_EQ(NextRandom(), firstRandom);
    Frames seen;
    while (!PlayReplayFrame(input)) seen.push_back({input.m_wDir, input.m_wButton});
    EXPECT_EQ(seen, Repeat(5, 1, 0));
    EXPECT_EQ(input.m_wDir, 0) << "the input is cleared at the end";
  }
  // The fixed clock is global and would otherwise stay for later tests.
  platform::UseRealClock();
}

TEST_F(ReplayTest, WithTheReplaySwitchOffNothingIsRecordedOrKept) {
  g_SystemData.m_bReplayKeys = 0;
  // Recorded directly, past the switch. This one frame has to survive the start of an attempt and
  // the frame offered after it.
  g_Replay.Record(1, 1);
  cInputState input;
  input.m_wDir = 4;
  StartReplayAttempt(0);
  RecordReplayFrame(input);
  EXPECT_EQ(g_Replay.m_DirRuns.size(), 1u);
  EXPECT_EQ(g_Replay.m_DirRuns[0], 1);
  // With the switch off, starting an attempt does not move the recording to the previous one
  // either.
  EXPECT_TRUE(g_PrevReplay.m_DirValues.empty());
}

TEST_F(ReplayTest, AFailedSaveIsReportedAndAFailedReloadAsksToClose) {
  MakeCurrentStage();
  InstallReplayHooks();
  g_Replay.Record(1, 0);
  // The folder does not exist, so the save fails. The 0 asks for the current recording instead of
  // the previous one.
  EXPECT_EQ(g_ShellHooks.saveReplay(0, "no_such_folder\\x.rpl4_881"), 0);
  const auto boxes = platform::TakeShownBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "リプレイファイル no_such_folder/x.rpl4_881 を保存できませんでした！\n(No such file or directory)"_sj);

  // The hook is given no stage; it takes the name from the progress.
  g_SaveData.m_strStageName = "c01.";
  std::string name;
  EXPECT_EQ(g_ShellHooks.makeReplayName(name), 1);
  EXPECT_EQ(name, Absolute("user_data\\rpl4\\c01__2017__01_30__12_34.rpl4_881"));

  g_Stage.m_strPath = "user_data\\rpl4\\missing.rpl4_881";
  // With its file gone the replay cannot start another attempt, and the 0 tells the caller so.
  EXPECT_EQ(ReloadReplayForAttempt(), 0);
}

}  // namespace
