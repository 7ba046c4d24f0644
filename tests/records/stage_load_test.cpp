#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/globals.h"
#include "foundation/log.h"
#include "foundation/sjis_literal.h"
#include "foundation/thread.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/msgbox.h"
#include "records/stage/stage_load.h"
#include "stage_fixture.h"

namespace {

// Stage loading from the game thread's side: the test thread plays the game
// thread and owns the main window, whose messages it records.
class StageLoadTest : public StageRecordTest {
 protected:
  void SetUp() override {
    StageRecordTest::SetUp();
    platform::EnsureMessageQueue();
    window_ =
        platform::CreateWindowObject([this](platform::WindowHandle, uint32_t msg, uintptr_t, intptr_t) -> intptr_t {
          seen_.push_back(msg);
          return 0;
        });
    g_hWnd = window_;
    platform::TakeShownBoxes();
    g_HeroDef = cCharaDef();
  }
  void TearDown() override {
    g_hWnd = platform::WindowHandle{};
    platform::DestroyWindowObject(window_);
    StageRecordTest::TearDown();
  }

  // Serves what is left in the test thread's queue.
  void Drain() {
    platform::Message msg;
    while (platform::PeekMessage(msg, true)) platform::DispatchMessage(msg);
  }
  bool CloseRequested() {
    Drain();
    for (uint32_t m : seen_)
      if (m == platform::WM_CLOSE) return true;
    return false;
  }
  static std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const platform::ShownBox& box : platform::TakeShownBoxes()) texts.push_back(box.text);
    return texts;
  }

  // A stage with a hero (placed chara 1) written at version; the stored
  // trailer replaced when asked.
  static void WriteStage(const char* path, int version, int width, bool goodTrailer = true, bool hero = true) {
    cStageData stage;
    stage.m_nWidth = width;
    stage.m_Backgrounds.resize(2);
    stage.m_PlacedCharas.resize(2);
    stage.m_PlacedCharas[0].m_Operator = 0;  // a player chara without graphic
    stage.m_PlacedCharas[1].m_Operator = hero ? 0 : 1;
    stage.m_PlacedCharas[1].m_GraphicNumber = 3;
    stage.m_PlacedCharas[1].m_MaxHP = 42;
    stage.m_PlacedBlocks.resize(4);
    g_nDataVersion = version;
    ASSERT_EQ(stage.SaveFile(path), 1);
    g_nDataVersion = kDataVersion;
    if (!goodTrailer) {
      std::string bytes = ReadNativeFile(path);
      bytes[bytes.size() - 1] = 0;
      WriteNativeFile(path, bytes);
    }
  }

  platform::WindowHandle window_;
  std::vector<uint32_t> seen_;
};

TEST_F(StageLoadTest, TheTrailerIsTestedFromVersion174) {
  WriteStage("old.stg4", 173, 31, false);
  EXPECT_EQ(CheckStageFileTrailer("old.stg4"), 1);
  EXPECT_EQ(LoadStageFile("old.stg4", 0, nullptr, nullptr), 1);
  EXPECT_EQ(g_Stage.m_nWidth, 31);

  WriteStage("bad.stg4", 174, 32, false);
  EXPECT_EQ(LoadStageFile("bad.stg4", 0, nullptr, nullptr), 0);
  EXPECT_EQ(g_Stage.m_nWidth, 31);
  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{
                "ステージファイル bad.stg4 が破損しています！\n(the stage record does not end with its trailer)"_sj});
  EXPECT_TRUE(CloseRequested());
}

// A stage that declares more blocks than a stage may hold is damaged: the
// road to play refuses it before reading it, as a load that fails (the
// caller's road goes on: no close is asked for), and a reader of a stage
// record (a replay's) fails on it. Up to the bound a stage loads, at every
// version.
TEST_F(StageLoadTest, AStageDeclaringMoreBlocksThanAStageMayHoldIsDamaged) {
  const struct {
    int32_t width, height;
    bool fits;
  } cases[] = {{4096, 4096, true},  {1 << 20, 16, true},  {80, 1 << 20, false},
               {4097, 4096, false}, {1 << 20, 17, false}, {0x7FFFFFFF, 0x7FFFFFFF, false},
               {-5, 1 << 24, true}};
  for (const int version : {881, 173}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at " + std::to_string(version));
      EXPECT_EQ(StageCellsInRange(c.width, c.height), c.fits ? 1 : 0);
      WriteStage("size.stg4", version, 30);
      std::string bytes = ReadNativeFile("size.stg4");
      std::memcpy(&bytes[8], &c.width, 4);
      std::memcpy(&bytes[20], &c.height, 4);
      WriteNativeFile("size.stg4", bytes);
      seen_.clear();
      EXPECT_EQ(CheckStageFileTrailer("size.stg4"), c.fits ? 1 : 0);
      if (!c.fits) {
        EXPECT_EQ(BoxTexts(), std::vector<std::string>{"ステージファイル size.stg4 が破損しています！\n(declares "_sj +
                                                       std::to_string(c.width) + " x " + std::to_string(c.height) +
                                                       " blocks, more than the 16777216 a stage may hold)"});
        EXPECT_FALSE(CloseRequested());
      }
      cStageData stage;
      std::FILE* file = OpenLoadFile("size.stg4");
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(LoadStageRecord(stage, file), c.fits ? 1 : 0);
      CloseFile(file);
      stage.m_nWidth = c.width;
      stage.m_nHeight = c.height;
      if (!c.fits) {
        EXPECT_EQ(stage.SizesInRange(), 0);
      }
      BoxTexts();
    }
  }
}

// A file that holds no data version (text, or a header cut short) is a
// damaged stage, not one that cannot be read; it fails as a load does,
// leaving the caller's road to go on (only a wrong trailer closes).
TEST_F(StageLoadTest, AFileWithoutADataVersionIsADamagedStage) {
  const struct {
    const char* bytes;
    const char* cause;
  } rows[] = {{"not a stage", "damaged or not this kind of file (its header 544501614 is no data version)"},
              {"ab", "shorter than its version header"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.bytes);
    WriteNativeFile("text.stg4", row.bytes);
    seen_.clear();
    EXPECT_EQ(LoadStageFile("text.stg4", 0, nullptr, nullptr), 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"ステージファイル text.stg4 が破損しています！\n("_sj +
                                                   std::string(row.cause) + ")"});
    EXPECT_FALSE(CloseRequested());
  }
}

TEST_F(StageLoadTest, AMissingFileFailsToLoadAndKeepsItsPath) {
  EXPECT_EQ(CheckStageFileTrailer("none.stg4"), 1);
  EXPECT_EQ(LoadStageFile("none.stg4", 0, nullptr, nullptr), 0);
  EXPECT_EQ(g_Stage.m_strPath, "none.stg4");
  EXPECT_EQ(BoxTexts(),
            std::vector<std::string>{"ステージファイル none.stg4 の読み込みに失敗しました！\n(not found)"_sj});
  EXPECT_FALSE(CloseRequested());
}

TEST_F(StageLoadTest, AStageWithoutAHeroIsRefused) {
  WriteStage("nohero.stg4", 881, 20, true, false);
  EXPECT_EQ(LoadStageFile("nohero.stg4", 0, nullptr, &g_HeroDef), 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"主人公が配置されていないのでプレイできません！"_sj});
  EXPECT_TRUE(CloseRequested());
  EXPECT_EQ(g_Stage.FindHeroIndex(), -1);
  g_Stage.m_PlacedCharas[1].m_Operator = 0;
  EXPECT_EQ(g_Stage.FindHeroIndex(), 1);
  EXPECT_EQ(g_Stage.HasHero(), 1);
}

// A stage taken in play that cannot be played, whatever why, is refused
// with one box and its log line, and nothing asks the run to end: the menu
// that took it goes on.
TEST_F(StageLoadTest, AStageTakenInPlayIsRefusedWithItsCauseAndNeverEndsTheRun) {
  struct Case {
    const char* name;
    std::function<void()> spoil;
    std::vector<std::string> boxes;
    std::string logged;
  };
  const std::string damaged =
      "ステージファイル s.stg4_000 が破損しています！\n(the stage record does not end with its trailer)"_sj;
  const std::vector<Case> cases = {
      {"missing",
       [] {},
       {"ステージファイル s.stg4 が読み込めません！\n(not found)"_sj},
       "ステージファイル s.stg4 が読み込めません！\n(not found)"_sj},
      {"cut", [] { WriteStage("s.stg4_000", 881, 20, false); }, {damaged}, damaged},
      {"without a hero",
       [] { WriteStage("s.stg4_000", 881, 20, true, false); },
       {"主人公が配置されていないのでプレイできません！"_sj},
       "s.stg4_000 : 主人公が配置されていません"_sj},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::RemoveFile("s.stg4_000");
    c.spoil();
    InitLog("Report_Game.txt");
    ClearStopFailure();
    seen_.clear();
    if (!LoadStageFile("s.stg4", 1, nullptr, nullptr, StageRoad::kInPlay)) ReportStageNotTaken("s.stg4");
    EXPECT_EQ(BoxTexts(), c.boxes);
    EXPECT_FALSE(CloseRequested());
    EXPECT_EQ(StopFailure(), "");
    EXPECT_NE(ReportLog().find(c.logged), std::string::npos) << ReportLog();
  }
}

TEST_F(StageLoadTest, TheHighestNumberedVariantLoadsWithItsSnapshotAndHero) {
  WriteStage("x.stg4_003", 881, 3);
  WriteStage("x.stg4_010", 881, 10);
  cStageData snapshot;
  ASSERT_EQ(LoadStageFile("x.stg4", 1, &snapshot, &g_HeroDef), 1);
  EXPECT_EQ(g_Stage.m_strPath, "x.stg4_010");
  EXPECT_EQ(g_Stage.m_bNumbered, 1);
  EXPECT_EQ(g_Stage.m_nWidth, 10);
  EXPECT_EQ(snapshot.m_nWidth, 10);
  EXPECT_EQ(snapshot.m_Backgrounds.size(), 2u);
  EXPECT_EQ(snapshot.m_ResultFlags.size(), 5u);
  EXPECT_TRUE(snapshot.m_PlacedCharas.empty());
  EXPECT_TRUE(snapshot.m_PlacedBlocks.empty());
  EXPECT_TRUE(snapshot.m_PaletteBlocks.empty());
  EXPECT_TRUE(snapshot.m_PaletteCharas.empty());
  EXPECT_EQ(g_HeroDef.m_MaxHP, 42);
  EXPECT_EQ(g_HeroDef.m_GraphicNumber, 3);
  EXPECT_EQ(Saved(g_HeroDef), Saved(g_Stage.m_PlacedCharas[1]));
  EXPECT_TRUE(BoxTexts().empty());

  EXPECT_EQ(LoadStageFile("y.stg4", 1, nullptr, nullptr), 0);
  EXPECT_TRUE(BoxTexts().empty());
  EXPECT_FALSE(CloseRequested());
}

TEST_F(StageLoadTest, WmQuitWhileLoadingStopsTheWorkerAndKeepsTheStage) {
  // A stage large enough that the worker is still reading when the waiting
  // thread finds the WM_QUIT already in its queue.
  cStageData big;
  big.m_nWidth = 500;
  big.m_PlacedBlocks.resize(20000);
  big.m_PlacedCharas.resize(1);
  big.m_PlacedCharas[0].m_Operator = 0;
  big.m_PlacedCharas[0].m_GraphicNumber = 1;
  ASSERT_EQ(big.SaveFile("big.stg4"), 1);
  g_Stage.m_nWidth = 7;

  platform::PostMessageTo(window_, platform::WM_USER + 1);
  platform::PostThreadMessageTo(platform::CurrentThreadId(), platform::WM_QUIT);
  EXPECT_EQ(LoadStageFile("big.stg4", 0, nullptr, nullptr), 0);
  EXPECT_FALSE(thLoadStage.m_hThread);  // ended, not left running
  EXPECT_EQ(g_Stage.m_nWidth, 7);       // the interrupted read was undone
  EXPECT_TRUE(g_Stage.m_PlacedBlocks.empty());
  EXPECT_TRUE(BoxTexts().empty());
  // The message before the WM_QUIT was served by the waiting loop.
  ASSERT_FALSE(seen_.empty());
  EXPECT_EQ(seen_[0], platform::WM_USER + 1);

  // The next load runs to its end.
  EXPECT_EQ(LoadStageFile("big.stg4", 0, nullptr, nullptr), 1);
  EXPECT_EQ(g_Stage.m_PlacedBlocks.size(), 20000u);
}

}  // namespace
