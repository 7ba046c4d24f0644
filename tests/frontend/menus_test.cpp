// The title and option menus: command rows, menu sizes, the starts of a
// stage file and of a new game, the slot choices, the text windows and the
// option edits.
#include <gtest/gtest.h>

#include <vector>

#include "app/app.h"
#include "app/main_window.h"
#include "foundation/cursor.h"
#include "foundation/globals.h"
#include "foundation/input.h"
#include "foundation/sjis_literal.h"
#include "foundation/sound.h"
#include "foundation/text.h"
#include "frontend/entry_dialogs.h"
#include "app/menu_window.h"
#include "frontend/option_scene.h"
#include "frontend/title_scene.h"
#include "platform/messages.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "playerdata/player_data_fixture.h"
#include "records/stage/stage_load.h"
#include "scene/play_scene.h"
#include "support/test_support.h"

namespace {

// The order of the entries gives each command its index, which the title tests read as the command
// id; fields other than the flag and the label keep their defaults.
std::vector<cCmd> Cmds(std::initializer_list<std::pair<int, const char*>> entries) {
  std::vector<cCmd> cmds;
  for (const auto& [enabled, label] : entries) {
    cCmd cmd;
    cmd.m_bEnabled = enabled;
    cmd.m_Label = label;
    cmds.push_back(cmd);
  }
  return cmds;
}

// The menus work on globals, so SetUp gives them known values before each test and TearDown undoes
// the ones that would leak into the next. A test that changes other globals has to put them back
// itself.
class MenuTest : public PlayerDataTest {
 protected:
  void SetUp() override {
    PlayerDataTest::SetUp();
    platform::EnsureMessageQueue();
    // The window answers every message with 0, so g_hWnd holds a real handle while messages sent
    // to it have no effect.
    window_ = platform::CreateWindowObject(
        [](platform::WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
    g_hWnd = window_;
    g_SceneManager.m_nNextScene = SCENEID_TITLE;
    g_bStartedFromFile = 0;
    // Both lists are indexed by play mode: 3 lives and no unlimited play in each of the four,
    // which the life counts below build on.
    g_SystemData.m_StartLives.assign(4, 3);
    g_SystemData.m_UnlimitedLives.assign(4, 0);
    g_SystemData.m_nStageCount = 4;
  }
  void TearDown() override {
    // Cleared before the window goes, so that g_hWnd does not name a destroyed window.
    g_hWnd = platform::WindowHandle{};
    platform::DestroyWindowObject(window_);
    g_bStartedFromFile = 0;
    g_SceneManager.m_nTitleCmd = 0;
    // The volume test installs a lambda that refers to a local vector; left in place, it would be
    // called after that vector is gone.
    g_SetSeAttenuation = saved_;
    PlayerDataTest::TearDown();
  }

  platform::WindowHandle window_;
  // Initialised when the fixture is constructed, before SetUp and the test body, so it holds the
  // function from before any replacement.
  std::function<void(int)> saved_ = g_SetSeAttenuation;
};

TEST_F(MenuTest, TitleRowsAreTheEnabledCommandsAndReopenOnTheLastChoice) {
  // The ids are the indices of the enabled commands, in order. With everything disabled one row
  // remains, command 0, so the menu is not left empty.
  struct Case {
    std::vector<int> enabled;
    std::vector<int> ids;
  } cases[] = {
      {{1, 0, 1, 0, 1, 1, 1}, {0, 2, 4, 5, 6}},
      {{0, 0, 0, 0, 0, 0, 0}, {0}},
      {{0, 0, 0, 0, 0, 0, 1}, {6}},
  };
  for (const Case& c : cases) {
    std::vector<cCmd> cmds;
    for (int e : c.enabled) cmds.push_back(Cmds({{e, "x"}})[0]);
    int32_t ids[kTitleCmdMax] = {};
    const int count = BuildTitleCmdIds(cmds, ids);
    // Only the first count entries are compared; the rest of the array is just its zero fill.
    EXPECT_EQ(std::vector<int>(ids, ids + count), c.ids);
  }
  const int32_t ids[] = {0, 2, 4, 5, 6};
  // The result is a position in the list, not the command id: command 4 is third, hence row 2, and
  // command 6 is fifth, hence row 4.
  EXPECT_EQ(TitleCursorRow(ids, 5, 4), 2);
  EXPECT_EQ(TitleCursorRow(ids, 5, 6), 4);
  // A command no longer offered leaves the index, which the grid wraps.
  EXPECT_EQ(TitleCursorRow(ids, 5, 3), 3);
}

TEST_F(MenuTest, TitleMenuSurfaceFitsTheWidestLabelOrThePicture) {
  const std::vector<cCmd> cmds = Cmds({{1, "ABCD"}, {1, "ニューゲーム"_sj}, {0, "とても長いラベルです"_sj}});
  int w = 0, h = 0;
  // The widest enabled label has 6 characters, giving 32 * 6 + 34 = 226. The 10 characters of the
  // disabled label must not count, or the width would be 354.
  TitleMenuSize(cmds, 2, 0, 0, &w, &h);
  EXPECT_EQ(w, 32 * 6 + 34);
  EXPECT_EQ(h, 32 * 2 + 2);
  // With a picture 200 wide the width is 200 + 32 = 232 instead of the labels' 226; three rows
  // give 32 * 3 + 2 = 98.
  TitleMenuSize(cmds, 3, 1, 200, &w, &h);
  EXPECT_EQ(w, 232);
  EXPECT_EQ(h, 98);
}

TEST_F(MenuTest, StartLivesFollowTheModeAndTheStartFromAFile) {
  // Either flag alone sets both counters to 999999. Without them the 3 lives of the fixture apply,
  // and the number left is one less.
  struct Case {
    int forced, unlimited;
    int lives, left;
  } cases[] = {{1, 0, 999999, 999999}, {0, 1, 999999, 999999}, {0, 0, 3, 2}};
  for (const Case& c : cases) {
    g_SystemData.m_UnlimitedLives[PLAYMODE_FREE] = c.unlimited;
    cSaveData save;
    SetStartLives(save, PLAYMODE_FREE, c.forced);
    EXPECT_EQ(save.m_nLives, c.lives) << c.forced << c.unlimited;
    EXPECT_EQ(save.m_nLivesLeft, c.left) << c.forced << c.unlimited;
  }
}

TEST_F(MenuTest, StartStageFileLoadsTheVariantAndCutsItsName) {
  platform::MakeFolder("data");
  platform::MakeFolder("data\\stg4");
  // The stage exists only under the suffix _002, which is the one index 1 opens: the suffix is the
  // index plus one.
  WriteHeroStage("data\\stg4\\x-1.stg4_002");
  // A leftover score, so that the 0 below shows the start has reset the play data.
  g_SaveData.m_nScore = 77;
  // This flag alone gives the 999999 lives below; the fixture's mode settings would give 3.
  g_bStartedFromFile = 1;
  ASSERT_EQ(StartStageFile("data\\stg4\\x-1.stg4", 1), 1);
  EXPECT_EQ(g_SaveData.m_nScore, 0);
  EXPECT_EQ(g_SaveData.m_nStage, 1);
  EXPECT_EQ(g_SaveData.m_nPart, 1);
  EXPECT_EQ(g_SaveData.m_nLives, 999999);
  EXPECT_EQ(g_SaveData.m_nLivesLeft, 999999);
  // The name is cut at the dash and ends in a dot, so neither the stage number nor the variant
  // suffix remains in it.
  EXPECT_EQ(g_SaveData.m_strStageName, "data\\stg4\\x.");
  EXPECT_EQ(g_SaveData.m_bPartSet, 1);

  g_bStartedFromFile = 0;
  EXPECT_EQ(StartStageFile("data\\stg4\\missing.stg4", 0), 0);
}

TEST_F(MenuTest, NewGameStartsOnTheWorldMapStartWithStoryLives) {
  g_WorldMap.m_nStartX = 4;
  g_WorldMap.m_nStartY = 2;
  g_SaveData.m_nRound = 5;
  StartNewGame();
  EXPECT_EQ(g_SaveData.m_nMapX, 4);
  EXPECT_EQ(g_SaveData.m_nMapY, 2);
  EXPECT_EQ(g_SaveData.m_nRound, 0);
  EXPECT_EQ(g_SaveData.m_nLives, 3);
  EXPECT_EQ(g_SaveData.m_nLivesLeft, 2);
  // Slot -1 with saving off means the story is not bound to a slot yet; DecideSlot binds it, as
  // the next test shows.
  EXPECT_EQ(g_SaveData.m_nSlot, -1);
  EXPECT_EQ(g_SaveData.m_bAutoSave, 0);
}

TEST_F(MenuTest, SlotChoicesOfNewGameAndContinue) {
  // Nine lives mark the saved story, so that the load at the end can be told from a fresh start
  // with 3.
  g_SaveData.m_nLives = 9;
  ASSERT_EQ(g_SaveData.SaveSlot(2), 1);
  // The scan has to follow the save, to find slot 2 used, and precede the edits to slot 7, which
  // has no file behind it and would not survive a scan.
  ScanSaveSlots(g_SaveSlots);
  g_SaveSlots[7].m_bUsed = 1;
  g_SaveSlots[7].m_bUnreadable = 1;
  g_SaveData.m_nScore = 55;
  // DecideSlot takes the slot and 1 for a new game or 0 for Continue; it returns 1 when the game
  // starts and 3 when the choice is refused.
  cTitleScene title;
  title.m_nPhase = 2;

  // New game on a used slot, or on an unreadable one: refused, nothing changes.
  EXPECT_EQ(title.DecideSlot(2, 1), 3);
  EXPECT_EQ(title.DecideSlot(7, 1), 3);
  EXPECT_EQ(g_SaveData.m_nScore, 55);
  EXPECT_EQ(title.m_nPhase, 2);

  // New game on free slot 5: a fresh story bound to that slot, nothing written yet.
  EXPECT_EQ(title.DecideSlot(5, 1), 1);
  EXPECT_EQ(g_SaveData.m_nSlot, 5);
  EXPECT_EQ(g_SaveData.m_bAutoSave, 1);
  EXPECT_EQ(g_SaveData.m_nScore, 0);
  EXPECT_EQ(g_SceneManager.m_nNextScene, SCENEID_WORLDMAP);
  EXPECT_EQ(title.m_nPhase, 4);
  // Slots count from 0 and file names from 1, so slot 5 belongs to Story06.dat.
  EXPECT_FALSE(platform::FileExists("user_data\\story\\Story06.dat"));

  // Continue: a free slot and an unreadable one are refused; a used one loads.
  title.m_nPhase = 3;
  // The new game above left the world map as next scene; without this reset the checks on refusal
  // and on loading would prove nothing.
  g_SceneManager.m_nNextScene = SCENEID_TITLE;
  EXPECT_EQ(title.DecideSlot(5, 0), 3);
  EXPECT_EQ(title.DecideSlot(7, 0), 3);
  EXPECT_EQ(g_SceneManager.m_nNextScene, SCENEID_TITLE);
  EXPECT_EQ(title.DecideSlot(2, 0), 1);
  EXPECT_EQ(g_SaveData.m_nLives, 9);
  EXPECT_EQ(g_SceneManager.m_nNextScene, SCENEID_WORLDMAP);
}

TEST_F(MenuTest, TextWindowsAreCentredOnTheirWidestLine) {
  g_SystemData.m_Texts.assign(20, std::string());
  g_SystemData.m_Texts[10] = "はい"_sj;
  g_SystemData.m_Texts[11] = "いいえ"_sj;
  g_SystemData.m_Texts[16] = "保存先が不明です！一度は「セーブ」して下さい！"_sj;
  const int message = CountChars(g_SystemData.m_Texts[16].c_str());
  ASSERT_EQ(message, 23);
  // A character is 16 wide, so x is 320 - 8 * cells, and a cursor adds one cell. The 23 characters
  // give 136, or 128 with the cursor; three characters and a cursor give 288; no rows at all leave
  // the cursor cell alone, 312.
  struct Case {
    int first, count, cursor, x;
  } cases[] = {{16, 1, 0, 320 - 8 * 23}, {16, 1, 1, 320 - 16 * 24 / 2}, {11, 1, 1, 320 - 16 * 4 / 2}, {10, 0, 1, 312}};
  for (const Case& c : cases) EXPECT_EQ(GetTextWindowX(320, c.first, c.count, c.cursor), c.x) << c.first;

  int cells = 0;
  // With a cursor each row starts with a space, and the cell count includes it: 3 characters of
  // the widest row plus 1.
  EXPECT_EQ(FormatTextWindow(10, 2, 1, &cells), " はい\n いいえ\n"_sj);
  EXPECT_EQ(cells, 4);
  EXPECT_EQ(FormatTextWindow(10, 2, 0, &cells), "はい\nいいえ\n"_sj);
  EXPECT_EQ(cells, 3);
}

TEST_F(MenuTest, CommandWindowsCentreOnTheEnabledLabels) {
  // Without an enabled label the width is 0, so x stays at the centre itself.
  EXPECT_EQ(GetCmdWindowX(320, Cmds({{0, "セーブ"_sj}, {0, "タイトルへ"_sj}})), 320);
  // The enabled labels have 3 and 4 characters; five cells, one more than the widest, give 320 -
  // 40 = 280.
  EXPECT_EQ(GetCmdWindowX(320, Cmds({{1, "セーブ"_sj}, {0, "タイトルへ"_sj}, {1, "ABCD"}})), 320 - 16 * 5 / 2);
  EXPECT_EQ(GetCmdWindowX(320, {}), 320);
}

TEST_F(MenuTest, OptionValuesWrapAtTheirEnds) {
  // A step past either end lands on the other: palette 23 goes up to 0, volume 0 goes down to 10.
  // Up and down together cancel out, at the upper end too.
  struct Case {
    int id, value, bits, result;
  } cases[] = {
      {OPTION_PALETTE, 23, DIR_UP, 0},
      {OPTION_PALETTE, 0, DIR_DOWN, 23},
      {OPTION_VOLUME, 0, DIR_DOWN, 10},
      {OPTION_VOLUME, 10, DIR_UP, 0},
      {OPTION_BGM, 1, DIR_UP, 0},
      {OPTION_RANKINGMODE, 3, DIR_UP, 0},
      {OPTION_VOLUME, 5, DIR_UP | DIR_DOWN, 5},
      {OPTION_VOLUME, 10, DIR_UP | DIR_DOWN, 10},
  };
  for (const Case& c : cases) {
    int min = -1, max = -1;
    ASSERT_TRUE(OptionRange(c.id, &min, &max));
    EXPECT_EQ(StepOptionValue(c.value, c.bits, min, max), c.result) << c.id << " " << c.value;
  }
  int min = 0, max = 0;
  // The name is text and has no range, so a caller must check the result before stepping a value.
  EXPECT_FALSE(OptionRange(OPTION_NAME, &min, &max));
  EXPECT_FALSE(OptionRange(5, &min, &max));
}

TEST_F(MenuTest, VolumeAppliesAtOnceAndCancelRestoresIt) {
  std::vector<int> applied;
  g_SetSeAttenuation = [&](int attenuation) { applied.push_back(attenuation); };
  g_OptionData.m_nSeVolume = 0;
  cOptionScene scene;
  scene.BeginEdit(OPTION_VOLUME);
  // The second argument is 0 to go on, 1 to decide and 2 to cancel; the result is 1 while the edit
  // is open and 0 once it has ended.
  EXPECT_EQ(scene.EditValue(DIR_DOWN, 0), 1);
  EXPECT_EQ(g_OptionData.m_nSeVolume, 10);
  EXPECT_EQ(scene.EditValue(0, 2), 0);
  EXPECT_EQ(g_OptionData.m_nSeVolume, 0);
  // One call for the step to volume 10 (attenuation 0) and one for the return to 0 (-10000):
  // cancelling must restore the sound as well as the stored value.
  EXPECT_EQ(applied, (std::vector<int>{0, -10000}));

  // Decide keeps the new value; the ranking mode applies nothing at once.
  applied.clear();
  scene.BeginEdit(OPTION_RANKINGMODE);
  // The step and the decision come in the same call, so the step has to be applied before the edit
  // closes.
  EXPECT_EQ(scene.EditValue(DIR_UP, 1), 0);
  EXPECT_EQ(g_OptionData.m_nRankingMode, 1);
  EXPECT_TRUE(applied.empty());
}

}  // namespace

namespace {

TEST_F(MenuTest, NamesAreCutAfterThreeCharacters) {
  // The limit counts characters, not bytes, so a two-byte character is neither split nor counted
  // twice, even when mixed with single-byte ones.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"abcd", "abc"}, {"あいうえ"_sj, "あいう"_sj}, {"aいb表"_sj, "aいb"_sj}, {"ab", "ab"}, {"", ""}};
  for (const Case& c : cases) {
    std::string name = c.in;
    LimitNameChars(name, kNameMaxChars);
    EXPECT_EQ(name, c.out) << c.in;
  }
}

TEST_F(MenuTest, NameEntryStoresTheTypedNameOnlyOnOk) {
  g_SceneManager.m_nTitleCmd = TITLECMD_OPTION;
  struct Case {
    const char* typed;
    int button;
    int result;
    const char* name;
  } cases[] = {
      {"abcd", 0, 1, "abc"},
      {"あいうえ"_sj, 0, 1, "あいう"_sj},
      {"", 0, 1, ""},
      {"xyz", platform::IDCANCEL, 0, "aaa"},
  };
  for (const Case& c : cases) {
    // Set anew for each case: the cancelled one must leave it alone, while an empty name confirmed
    // with OK must replace it.
    g_OptionData.m_strFixedName = "aaa";
    platform::DialogAnswer answer;
    answer.texts = {{1003, c.typed}};
    answer.button = c.button;
    // The answer is queued first because the dialog is modal and takes it while it runs.
    platform::PushDialogAnswer(answer);
    EXPECT_EQ(RunNameDialog(), c.result) << c.typed;
    EXPECT_EQ(g_OptionData.m_strFixedName, c.name) << c.typed;
  }
  // Outside the option scene the name belongs to the play scene's entry.
  g_SceneManager.m_nTitleCmd = TITLECMD_FREE;
  EXPECT_EQ(NameEntryTarget(), g_pRankingEntryName);
}

// The name dialog with the window rectangle it was placed at.
class PlacedNameDialog : public cNameDialog {
 public:
  using cNameDialog::cNameDialog;
  void OnInitDialog(uintptr_t wParam, intptr_t lParam) override {
    // The base class places the window, so the rectangle can be copied only after this call; the
    // test reads the copy once DoModal has returned.
    cNameDialog::OnInitDialog(wParam, lParam);
    shown = m_rcWindow;
  }
  platform::Rect shown;
};

TEST_F(MenuTest, NameDialogStandsBesideTheMainWindowOrOnTheScreen) {
  const int savedWindowed = g_bAppWindowed;
  const platform::Rect savedMain = g_MainWindow.m_rcWindow;
  g_MainWindow.m_rcWindow = platform::Rect{100, 50, 740, 530};
  // The dialog stands 240 right and 220 down from the main window's corner at (100, 50) when
  // windowed, giving (340, 270), and from the screen's origin otherwise.
  struct Case {
    int windowed;
    int x, y;
  } cases[] = {{1, 340, 270}, {0, 240, 220}};
  for (const Case& c : cases) {
    g_bAppWindowed = c.windowed;
    // Moved away before each case, so that the position found below, 80 right and 65 down from the
    // dialog's corner, comes from the dialog.
    platform::SetHeadlessCursorPos(0, 0);
    std::string name = "abc";
    platform::PushDialogAnswer({{}, platform::IDCANCEL});
    PlacedNameDialog dialog(&name);
    dialog.DoModal(0);
    EXPECT_EQ(dialog.shown.left, c.x) << c.windowed;
    EXPECT_EQ(dialog.shown.top, c.y) << c.windowed;
    int cx = 0, cy = 0;
    platform::GetCursorPos(cx, cy);
    EXPECT_EQ(cx, c.x + 80) << c.windowed;
    EXPECT_EQ(cy, c.y + 65) << c.windowed;
  }
  // The fixture does not restore these two, so later tests would otherwise run with the values set
  // here.
  g_bAppWindowed = savedWindowed;
  g_MainWindow.m_rcWindow = savedMain;
  platform::TakeShownDialogs();
}

TEST_F(MenuTest, FileDialogsOpenOnTheirFoldersWithTheirFilters) {
  using namespace std::string_literals;
  struct Case {
    int mode, english;
    const char* title;
    const char* folder;
    // A std::string, because the filter has zero bytes between its parts and at its end; comparing
    // it as a C string would stop after the description.
    std::string filter;
    const char* extension;
  } cases[] = {
      {0, 0, "ステージファイルの読み込み"_sj, "data\\stg4\\", "StageFile ( *.stg4_*;*.rpl4_* )\0*.stg4_*;*.rpl4_*\0"s,
       ""},
      {1, 1, "load replay file", "user_data\\rpl4", "ReplayFile ( *.rpl4_* )\0*.rpl4_*\0"s, ""},
      {2, 0, "リプレイファイルの保存"_sj, "user_data\\rpl4\\", "ReplayFile ( *.rpl4_881 )\0*.rpl4_881\0"s, "rpl4_881"},
  };
  for (const Case& c : cases) {
    // Modes 0 and 1 load a stage and a replay, mode 2 saves a replay; of these only saving has a
    // default extension.
    const FileDialogSetup desc = MakeFileDialogSetup(c.mode, c.english);
    EXPECT_EQ(desc.title, c.title);
    EXPECT_EQ(desc.folder, c.folder);
    EXPECT_EQ(desc.filter, c.filter);
    EXPECT_EQ(desc.defaultExtension, c.extension);
  }
}

}  // namespace
