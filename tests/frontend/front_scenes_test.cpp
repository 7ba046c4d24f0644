// The story's world map and its menu, and the challenge's stage select:
// node conditions, the hero's steps, stage starts and lives, slots and auto
// save, list rows, cursor paging and the record-view buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_window.h"
#include "foundation/cursor.h"
#include "foundation/globals.h"
#include "foundation/input.h"
#include "app/menu_scene_parts.h"
#include "foundation/sjis_literal.h"
#include "frontend/record_view.h"
#include "frontend/stage_select_scene.h"
#include "frontend/world_map_menu_scene.h"
#include "frontend/world_map_scene.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/msgbox.h"
#include "platform/window.h"
#include "playerdata/player_data_fixture.h"
#include "records/stage/stage_load.h"
#include "support/test_support.h"

namespace {

// Runs the story's world map, its menu and the challenge's stage select one phase call at a time,
// with no main loop. A test fills globals such as g_SystemData, g_SaveData and g_MenuCursor, puts
// a scene object straight into a phase, sets the input with Press, calls RunPhase or a scene
// method, and reads the outcome from the scene and the same globals. Because that state outlives a
// test, SetUp resets what the scenes read and TearDown puts back what they leave. MakeMap has to
// run before PlaceHero, which looks up the node on the hero's cell.
class FrontScenesTest : public PlayerDataTest {
 protected:
  void SetUp() override {
    PlayerDataTest::SetUp();
    // The queue exists before the window does, and the window's procedure answers 0 to whatever it
    // gets, so scene code that uses g_hWnd finds a real window that does nothing of its own.
    platform::EnsureMessageQueue();
    window_ = platform::CreateWindowObject(
        [](platform::WindowHandle, uint32_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
    g_hWnd = window_;
    // Both lists are indexed by play mode. Tests that need another number of lives, or unlimited
    // ones, overwrite the entry of their mode.
    g_SystemData.m_StartLives.assign(4, 3);
    g_SystemData.m_UnlimitedLives.assign(4, 0);
    g_SystemData.m_nStageCount = 25;
    g_SaveData.ResetProgress(25);
    g_SceneManager.m_nPrevScene = g_SceneManager.m_nNextScene = SCENEID_TITLE;
    g_SceneManager.m_bRanking = 0;
    g_MenuCursor.Reset();
    Press(0, 0);
    // The result is dropped on purpose: taking the list empties it, so a box left by an earlier
    // test cannot satisfy BoxShown or upset a count of boxes.
    platform::TakeShownBoxes();
    for (const char* folder : {"data", "data\\stg4"}) platform::MakeFolder(folder);
  }
  void TearDown() override {
    Press(0, 0);
    // The global lets go of the handle before the window is destroyed, so it does not name a dead
    // window. The base class is torn down last, the reverse of SetUp.
    g_hWnd = platform::WindowHandle{};
    platform::DestroyWindowObject(window_);
    g_SceneManager.m_nPlayMode = PLAYMODE_STORY;
    g_SceneManager.m_nSelCursor = g_SceneManager.m_nSelTop = 0;
    PlayerDataTest::TearDown();
  }

  // Player 1's filtered input of this frame.
  static void Press(int dir, int buttons) {
    // Both fields are overwritten and nothing here clears them after a frame. Input therefore
    // lasts over several RunPhase calls until the next Press, and Press(0, 0) lets everything go.
    g_Input[0].m_wDir = static_cast<int16_t>(dir);
    g_Input[0].m_wButton = static_cast<int16_t>(buttons);
  }
  // The handler is picked by m_nPhase before it runs, so a phase that it switches to gets its
  // first call at the next RunPhase. One call stands for one frame.
  static void RunPhase(cScene& scene) { scene.m_Phases[scene.m_nPhase](&scene); }

  // A 5 x 5 map of open ground: water (blocked) at (2, 1), a wall node at
  // (3, 2), the forest stage at (2, 3) (cleared by flag 5, keys 1, 7, 3),
  // and a passable stage node on water at (0, 1).
  static void MakeMap() {
    cWorldMap& map = g_WorldMap;
    // Tile kind 0 stays as constructed and is open ground; kind 1 is the blocked one. The cells
    // below hold these indices.
    map.m_TileKinds.assign(2, cWorldTileKind());
    map.m_TileKinds[1].m_bBlocked = 1;
    ASSERT_EQ(map.SetSize(5, 5), 1);
    for (int32_t& cell : map.m_Cells) cell = 0;
    map.m_Cells[map.CellIndex(2, 1)] = 1;
    map.m_Cells[map.CellIndex(0, 1)] = 1;
    map.m_Objects.clear();
    // The reference points into the last element of m_Objects, and another push_back may move the
    // elements. Each node must therefore be filled in before place is called again. The order of
    // the calls also fixes the indices: the wall is 0, the forest 1, the ford 2.
    auto place = [&](int x, int y, int kind) -> cWorldStageNode& {
      cWorldMapObject object;
      object.m_nX = x;
      object.m_nY = y;
      object.m_Nodes[0].m_nKind = kind;
      map.m_Objects.push_back(object);
      return map.m_Objects.back().m_Nodes[0];
    };
    place(3, 2, NODEKIND_WALL);
    cWorldStageNode& forest = place(2, 3, NODEKIND_STAGE);
    forest.m_nClearFlag = 5;
    forest.m_strName = "森"_sj;
    forest.m_strStageFile = "data\\stg4\\w-1.stg4";
    // The suffix goes into the base name but not into the stage name: with 7 and 3 the stage
    // "data\\stg4\\w." gets the base name "data\\stg4\\w_c007_3.", the first number padded to
    // three digits. Best scores are looked up by that base name.
    forest.m_bSuffix = 1;
    forest.m_nSuffix1 = 7;
    forest.m_nSuffix2 = 3;
    cWorldStageNode& ford = place(0, 1, NODEKIND_STAGE);
    ford.m_nClearFlag = 6;
    ford.m_bPassable = 1;
    ford.m_strStageFile = "data\\stg4\\f-1.stg4";
  }
  // A world map scene with the hero on (x, y), walking.
  static void PlaceHero(cWorldMapScene& scene, int x, int y) {
    g_MenuCursor.Reset();
    *g_MenuCursor.m_pCurrent = CursorPos{x, y, 288, 224};
    // This comes after the cursor is set, because the node is searched on the cell the cursor
    // holds.
    scene.FindNodeAtHero();
    scene.m_LastPos = *g_MenuCursor.m_pCurrent;
    // The map scene's phases as the tests use them: 0 fades in, 1 walks, 2 is the node's menu, 3
    // leaves for play.
    scene.m_nPhase = 1;
    scene.m_nStep = 0;
  }
  static bool BoxShown(const std::string& text) {
    // Asking takes the boxes away, so a second call sees just those shown since the first. A test
    // that wants to check two texts has to take the list once and search it itself.
    for (const platform::ShownBox& box : platform::TakeShownBoxes())
      if (box.text == text) return true;
    return false;
  }
  // The bottom entry of the stack is the hero's cell. m_pCurrent will not do here, since it points
  // at the node menu's cursor while that menu is open.
  static int HeroX() { return g_MenuCursor.m_Stack[0].nColumn; }
  static int HeroY() { return g_MenuCursor.m_Stack[0].nRow; }

  platform::WindowHandle window_;
};

// ---- world map ---------------------------------------------------------------

TEST_F(FrontScenesTest, NodeConditionsFollowTheComparisonTable) {
  // Kind 6 passes multiples and kind 7 the rest: 10 with 3 leaves 1, so 6 fails and 7 passes. A
  // divisor of 0 passes kind 6 and fails kind 7. Numbers outside the table, such as 8 and -1, pass
  // nothing.
  struct Case {
    int cmp, v, d;
    bool pass;
  } cases[] = {{0, 5, 5, true},  {1, 5, 5, false},  {2, 5, 5, true},  {3, 4, 5, true},   {4, 5, 5, false},
               {5, 4, 5, true},  {6, 7, 0, true},   {6, -9, 3, true}, {6, 10, 3, false}, {7, 7, 0, false},
               {7, 10, 3, true}, {7, 10, -3, true}, {8, 1, 1, false}, {-1, 1, 1, false}, {6, INT32_MIN, 2, true}};
  for (const Case& c : cases) EXPECT_EQ(NodeCompare(c.cmp, c.v, c.d), c.pass) << c.cmp << " " << c.v << " " << c.d;

  // The first node that the flag, the variable and the total score open.
  cWorldMapObject object;
  // Each node waits for one condition of its own. They are met from the last node to the first, so
  // every step shows that an open node with a lower index wins over those behind it.
  object.m_Nodes.resize(3);
  object.m_Nodes[0].m_nNeedFlag = 9;
  object.m_Nodes[1].m_nCondVar = 4;
  object.m_Nodes[1].m_nCondKind = 2;
  object.m_Nodes[1].m_nCondValue = 10;
  object.m_Nodes[2].m_nNeedScore = 500;
  EXPECT_EQ(FindActiveNode(&object), nullptr);
  g_SaveData.m_nTotalScore = 500;
  EXPECT_EQ(FindActiveNode(&object), &object.m_Nodes[2]);
  g_SaveData.m_Vars[4] = 10;
  EXPECT_EQ(FindActiveNode(&object), &object.m_Nodes[1]);
  g_SaveData.m_Flags[9] = 1;
  EXPECT_EQ(FindActiveNode(&object), &object.m_Nodes[0]);
  // A flag or variable number outside the progress never opens a node.
  object.m_Nodes[0].m_nNeedFlag = 5000;
  object.m_Nodes[1].m_nCondVar = -3;
  EXPECT_EQ(FindActiveNode(&object), &object.m_Nodes[2]);
  EXPECT_EQ(FindActiveNode(nullptr), nullptr);
}

TEST_F(FrontScenesTest, HeroStepsOneCellAndStopsAtBlockedTilesAndWalls) {
  MakeMap();
  struct Case {
    int x, y, dir;
    int endX, endY, facing;
    bool moved;
  } cases[] = {
      {2, 2, DIR_LEFT | DIR_UP, 1, 2, 2, true},  // only the first of left, right, up, down
      {2, 2, DIR_DOWN, 2, 3, 0, true},
      {2, 2, DIR_RIGHT, 2, 2, 3, false},  // the wall node
      {2, 2, DIR_UP, 2, 2, 1, false},     // water
      {1, 1, DIR_LEFT, 0, 1, 2, true},    // water, but an open stage node stands on it
      {0, 0, DIR_UP, 0, 0, 1, true},      // the map's edge holds him
      {4, 4, DIR_RIGHT, 4, 4, 3, true},
  };
  for (const Case& c : cases) {
    cWorldMapScene scene;
    PlaceHero(scene, c.x, c.y);
    // 7 is no facing (down is 0, up 1, left 2, right 3), so finding it afterwards proves that
    // MoveHero left the saved direction alone.
    g_SaveData.m_nMapDir = 7;
    scene.MoveHero(c.dir);
    EXPECT_EQ(HeroX(), c.endX) << c.x << "," << c.y << " " << c.dir;
    EXPECT_EQ(HeroY(), c.endY) << c.x << "," << c.y << " " << c.dir;
    EXPECT_EQ(scene.m_nDir, c.facing);
    // A blocked step still turns the hero in the scene, but the saved direction changes just when
    // the step counts as made. A step against the map's edge does count, although the cell stays
    // the same.
    EXPECT_EQ(g_SaveData.m_nMapDir, c.moved ? c.facing : 7);
    EXPECT_EQ(g_SaveData.m_PrevCell[0], c.x);
    EXPECT_EQ(g_SaveData.m_PrevCell[1], c.y);
    if (c.moved) {
      // The view's top row is seven above the hero and is not clamped to the map: a step down from
      // row 2 to row 3 gives -4.
      EXPECT_EQ(scene.m_nViewY, HeroY() - 7);
    }
    EXPECT_EQ(g_MenuCursor.m_pCurrent->nX, 288);
    EXPECT_EQ(g_MenuCursor.m_pCurrent->nY, 224);
  }
}

TEST_F(FrontScenesTest, TakingANodeOnSetsTheStageAndTheStoryLives) {
  MakeMap();
  WriteHeroStage("data\\stg4\\w-1.stg4_004");
  // EnterNode is called directly below, without the node menu's phase that would load the stage,
  // so the stage is loaded here first.
  ASSERT_EQ(LoadStageFile("data\\stg4\\w-1.stg4", 1, nullptr, nullptr), 1);
  struct Case {
    int carry, unlimited, lives;
  } cases[] = {{1, 0, 3}, {1, 1, 999999}, {0, 0, 5}, {0, 1, 999999}};
  // With carry on, the two lives left and the one being played make 3; with carry off, the mode
  // starts afresh with 5. Unlimited lives give 999999 either way, and m_nLivesLeft is not touched.
  for (const Case& c : cases) {
    g_SystemData.m_bMapCarryLives = c.carry;
    g_SystemData.m_UnlimitedLives[PLAYMODE_STORY] = c.unlimited;
    g_SystemData.m_StartLives[PLAYMODE_STORY] = 5;
    g_SaveData.m_nLivesLeft = 2;
    cWorldMapScene scene;
    PlaceHero(scene, 2, 3);
    scene.EnterNode();
    EXPECT_EQ(g_SaveData.m_nLives, c.lives) << c.carry << c.unlimited;
    EXPECT_EQ(g_SaveData.m_nLivesLeft, 2);
  }
  EXPECT_EQ(g_SaveData.m_pStageNode, &g_WorldMap.m_Objects[1].m_Nodes[0]);
  EXPECT_EQ(g_SaveData.m_nStage, 5);
  EXPECT_EQ(g_SaveData.m_nPart, 1);
  EXPECT_EQ(g_SaveData.m_strStageName, "data\\stg4\\w.");
  EXPECT_EQ(g_SaveData.m_strBaseName, "data\\stg4\\w_c007_3.");
}

TEST_F(FrontScenesTest, WalkingOntoANodeNotPassedOpensItsMenuAndDecliningStepsBack) {
  MakeMap();
  WriteHeroStage("data\\stg4\\w-1.stg4_000");
  g_SaveData.m_BestScores.resize(1);
  g_SaveData.m_BestScores[0].m_strBaseName = "data\\stg4\\w_c007_3.";
  g_SaveData.m_BestScores[0].m_nScore = 1200;
  cWorldMapScene scene;
  PlaceHero(scene, 2, 2);
  Press(DIR_DOWN, 0);
  // One call both makes the step and finds the node, so the menu phase and the best score are set
  // already. The menu itself opens in the next call.
  RunPhase(scene);
  EXPECT_EQ(scene.m_nPhase, 2);
  EXPECT_EQ(scene.m_nBest, 1200);
  EXPECT_EQ(g_SaveData.m_nMapY, 3);

  // The menu loads the stage and stands on its second row; cancel puts the
  // hero back where he came from.
  Press(0, 0);
  RunPhase(scene);
  EXPECT_EQ(g_bNodeStageOk, 1);
  EXPECT_EQ(g_MenuCursor.m_pCurrent->nRow, 1);
  Press(0, BTN_CANCEL);
  RunPhase(scene);
  EXPECT_EQ(scene.m_nPhase, 1);
  // Closing the menu has to take its cursor off the stack as well, or the next step would move the
  // menu's cursor instead of the hero.
  ASSERT_EQ(g_MenuCursor.m_Stack.size(), 1u);
  EXPECT_EQ(HeroX(), 2);
  EXPECT_EQ(HeroY(), 2);

  // Again, and the first row takes it on.
  Press(DIR_DOWN, 0);
  RunPhase(scene);
  Press(0, 0);
  RunPhase(scene);
  Press(DIR_UP, 0);
  RunPhase(scene);
  Press(0, BTN_DECIDE);
  RunPhase(scene);
  EXPECT_EQ(scene.m_nPhase, 3);
  EXPECT_EQ(g_SceneManager.m_nNextScene, SCENEID_PLAY);
  EXPECT_EQ(g_SaveData.m_nStage, 5);
  EXPECT_EQ(g_SaveData.m_nMapDir, 0);
}

TEST_F(FrontScenesTest, AStageThatCannotBeReadLeavesTheNodeMenuClosingOnly) {
  MakeMap();
  cWorldMapScene scene;
  PlaceHero(scene, 2, 2);
  Press(DIR_DOWN, 0);
  RunPhase(scene);
  Press(0, 0);
  RunPhase(scene);
  // With this flag at 0 the first row no longer takes the stage on: deciding there closes the menu
  // and puts the hero back on row 2, as cancel does.
  EXPECT_EQ(g_bNodeStageOk, 0);
  EXPECT_TRUE(BoxShown("ステージファイル data/stg4/w-1.stg4 が読み込めません！\n(not found)"_sj));
  Press(DIR_UP, 0);
  RunPhase(scene);
  Press(0, BTN_DECIDE);
  RunPhase(scene);
  EXPECT_EQ(scene.m_nPhase, 1);
  EXPECT_EQ(HeroY(), 2);
}

TEST_F(FrontScenesTest, FadeInStepsBackAfterAMissOrTakesTheNodeOnAtOnce) {
  MakeMap();
  struct Case {
    int stepBack, cleared, prevScene, stageFile;
    int endY, phase;
  } cases[] = {
      {1, 0, SCENEID_PLAY, 1, 2, 1},          // back to the cell he came from
      {1, 1, SCENEID_PLAY, 1, 3, 1},          // a cleared node keeps him
      {0, 0, SCENEID_WORLDMAPMENU, 1, 3, 1},  // from the menu: walk
      {0, 0, SCENEID_TITLE, 1, 3, 3},         // taken on at once
      {0, 1, SCENEID_TITLE, 1, 3, 1},
      {0, 0, SCENEID_TITLE, 0, 2, 1},  // a stage that cannot be played: back to his cell
  };
  for (const Case& c : cases) {
    // The file is written or removed anew for each case, so no case depends on what the one before
    // it left on disk.
    if (c.stageFile)
      WriteHeroStage("data\\stg4\\w-1.stg4_000");
    else
      platform::RemoveFile("data\\stg4\\w-1.stg4_000");
    g_SaveData.m_bStepBack = c.stepBack;
    g_SaveData.m_Flags[5] = c.cleared;
    // PlaceHero does not set the cell he came from, so it is given here. Ending on row 2 then
    // means he was sent back, on row 3 that he stayed on the node.
    g_SaveData.m_PrevCell[0] = 2;
    g_SaveData.m_PrevCell[1] = 2;
    g_SceneManager.m_nPrevScene = c.prevScene;
    g_SceneManager.m_nNextScene = SCENEID_TITLE;
    cWorldMapScene scene;
    PlaceHero(scene, 2, 3);
    scene.m_nPhase = 0;
    scene.FinishFadeIn();
    EXPECT_EQ(HeroY(), c.endY) << c.stepBack << c.cleared << c.prevScene;
    EXPECT_EQ(scene.m_nPhase, c.phase) << c.stepBack << c.cleared << c.prevScene;
    // The request to step back is used up by the fade-in even when a cleared node keeps him where
    // he is, so it cannot act on a later visit.
    EXPECT_EQ(g_SaveData.m_bStepBack, 0);
    EXPECT_EQ(g_SceneManager.m_nNextScene, c.phase == 3 ? SCENEID_PLAY : SCENEID_TITLE);
    const std::vector<platform::ShownBox> boxes = platform::TakeShownBoxes();
    EXPECT_EQ(boxes.size(), c.stageFile ? 0u : 1u);
  }
  // Nothing asked the run to end.
  platform::Message msg;
  while (platform::PeekMessage(msg, true)) EXPECT_NE(msg.message, platform::WM_CLOSE);
}

TEST_F(FrontScenesTest, ReturningFromPlayWithAutoSaveWritesTheSlot) {
  MakeMap();
  g_SaveData.m_nMapX = 1;
  g_SaveData.m_nMapY = 2;
  g_SaveData.m_nSlot = 3;
  g_SaveData.m_nScore = 4321;
  struct Case {
    int autoSave, prevScene;
    bool written;
  } cases[] = {{1, SCENEID_WORLDMAPMENU, false}, {0, SCENEID_PLAY, false}, {1, SCENEID_PLAY, true}};
  // The case that writes comes last, since its file would make the checks of the other two fail.
  // Slot 3 is Story04.dat because the files are numbered from 1.
  for (const Case& c : cases) {
    g_SaveData.m_bAutoSave = c.autoSave;
    g_SceneManager.m_nPrevScene = c.prevScene;
    cWorldMapScene scene;
    scene.Init();
    EXPECT_EQ(platform::FileExists("user_data\\story\\Story04.dat"), c.written) << c.autoSave << c.prevScene;
    EXPECT_EQ(HeroX(), 1);
    EXPECT_EQ(HeroY(), 2);
  }
  cSaveData loaded;
  ASSERT_EQ(loaded.LoadFile("user_data\\story\\Story04.dat"), 1);
  EXPECT_EQ(loaded.m_nScore, 4321);
}

TEST_F(FrontScenesTest, LivesPanelGrowsLeftWithTheDigits) {
  struct Case {
    int lives, x;
    const char* text;
  } cases[] = {{5, 589, "5"}, {123, 557, "123"}, {999999, 589, "∞"_sj}, {0, 589, "0"}};
  // Each further digit moves the panel 16 pixels left: 123 has two more than 5, so 589 - 32 = 557.
  // 999999 is shown as one sign and stays at 589.
  for (const Case& c : cases) {
    char buffer[16];
    EXPECT_EQ(LivesPanelX(c.lives), c.x) << c.lives;
    EXPECT_STREQ(LivesText(c.lives, buffer, sizeof buffer), c.text);
  }
}

// ---- world-map menu ----------------------------------------------------------

cCmd PauseCmd(int enabled) {
  cCmd cmd;
  cmd.m_bEnabled = enabled;
  cmd.m_Label = "x";
  return cmd;
}

TEST_F(FrontScenesTest, PauseRowsRunTheCommandOfTheirIndex) {
  struct Case {
    std::vector<int> enabled;
    std::vector<int> ids;
  } cases[] = {{{1, 1, 1, 1}, {0, 1, 2, 3}}, {{0, 0, 1, 0}, {2}}, {{0, 0, 0, 0}, {0}}, {{0, 1, 0, 0, 1}, {1}}};
  // With nothing enabled, command 0 is still offered, so the menu is never without a row. In the
  // last case the fifth entry is enabled but ignored, as the menu takes the first four.
  for (const Case& c : cases) {
    cVector<cCmd> cmds;
    for (int e : c.enabled) cmds.push_back(PauseCmd(e));
    int32_t ids[kPauseCmdMax] = {};
    const int n = BuildPauseCmdIds(cmds, ids);
    EXPECT_EQ(std::vector<int>(ids, ids + n), c.ids);
  }

  // Only "back" offered: its one row goes back to the map; so does cancel.
  g_SystemData.m_WorldMapMenu = {PauseCmd(0), PauseCmd(0), PauseCmd(1), PauseCmd(0)};
  for (int button : {BTN_DECIDE, BTN_CANCEL}) {
    cWorldMapMenuScene menu;
    // The scene starts in phase 1 without its Init, so the table from rows to commands has to be
    // filled by hand.
    menu.m_nCmdCount = BuildPauseCmdIds(g_SystemData.m_WorldMapMenu, menu.m_CmdIds);
    menu.m_nPhase = 1;
    g_SceneManager.m_nNextScene = SCENEID_TITLE;
    Press(0, button);
    RunPhase(menu);
    // Phase 4 is the way back to the map. It needs a call of its own before the next scene is set
    // and the menu reaches its leaving phase, 6.
    EXPECT_EQ(menu.m_nPhase, 4);
    Press(0, 0);
    RunPhase(menu);
    EXPECT_EQ(menu.m_nPhase, 6);
    EXPECT_EQ(g_SceneManager.m_nNextScene, SCENEID_WORLDMAP);
  }
}

TEST_F(FrontScenesTest, SavingIntoASlotMakesItTheProgressSlot) {
  cWorldMapMenuScene menu;
  g_SaveData.m_nSlot = 2;
  g_SaveData.m_nScore = 900;
  ASSERT_EQ(menu.SaveInto(7), 1);
  EXPECT_EQ(g_SaveData.m_nSlot, 7);
  EXPECT_EQ(g_SaveSlots[7].m_bUsed, 1);
  cSaveData loaded;
  ASSERT_EQ(loaded.LoadFile("user_data\\story\\Story08.dat"), 1);
  EXPECT_EQ(loaded.m_nScore, 900);
  // The file itself must carry the new slot, so the slot is changed before the progress is
  // written, not after.
  EXPECT_EQ(loaded.m_nSlot, 7);

  // A slot file of a newer program is kept: nothing is written, the
  // progress keeps its slot and the list its summary.
  const std::string newer("\xff\x7f\0\0", 4);
  WriteNativeFile(SlotPath(8), newer);
  EXPECT_EQ(menu.SaveInto(8), 0);
  EXPECT_EQ(g_SaveData.m_nSlot, 7);
  EXPECT_EQ(g_SaveSlots[8].m_bUsed, 0);
  EXPECT_EQ(ReadNativeFile(SlotPath(8)), newer);
}

TEST_F(FrontScenesTest, SaveListOpensOnTheProgressSlot) {
  struct Case {
    int slot, row, top;
  } cases[] = {{-1, 0, 0}, {5, 5, 5}, {98, 98, 89}};
  // The list opens with the progress's slot as its top row unless fewer than ten rows would be
  // left: for 98 the top is held at 98 - 9 = 89. Slot -1, no slot yet, opens at the start.
  for (const Case& c : cases) {
    g_SaveData.m_nSlot = c.slot;
    g_MenuCursor.Reset();
    cWorldMapMenuScene menu;
    menu.m_nPhase = 2;
    RunPhase(menu);
    EXPECT_EQ(menu.m_nStep, 1);
    EXPECT_EQ(g_MenuCursor.m_pCurrent->nRow, c.row) << c.slot;
    EXPECT_EQ(menu.m_nSlotTop, c.top) << c.slot;
    EXPECT_EQ(menu.m_nSlotRows, 10);
  }
}

TEST_F(FrontScenesTest, AutoSaveAsksOnlyWithASlotAndTurningItOnSaves) {
  struct Case {
    int slot, autoSave;
    int step, row;
  } cases[] = {{-1, 1, 2, 0}, {-1, 0, 2, 1}, {3, 1, 1, 0}, {3, 0, 1, 1}};
  for (const Case& c : cases) {
    g_SaveData.m_nSlot = c.slot;
    g_SaveData.m_bAutoSave = c.autoSave;
    cWorldMapMenuScene menu;
    menu.m_nPhase = 3;
    // The cursor opens on the present setting, row 0 for on and row 1 for off. Without a slot the
    // phase goes straight to step 2 and passes over step 1, where the choice is made.
    RunPhase(menu);
    EXPECT_EQ(menu.m_nStep, c.step) << c.slot << c.autoSave;
    EXPECT_EQ(g_MenuCursor.m_pCurrent->nRow, c.row) << c.slot << c.autoSave;
  }
  EXPECT_FALSE(platform::FileExists("user_data\\story\\Story04.dat"));

  // "ON" with slot 3: written at once, and the file says auto save is on.
  g_SaveData.m_nSlot = 3;
  g_SaveData.m_bAutoSave = 0;
  g_MenuCursor.Reset();
  g_MenuCursor.Push(0);
  cWorldMapMenuScene menu;
  menu.m_nPhase = 3;
  RunPhase(menu);
  // Auto save was off, so the cursor opened on the second row and has to go up to reach "ON".
  Press(DIR_UP, 0);
  RunPhase(menu);
  Press(0, BTN_DECIDE);
  RunPhase(menu);
  EXPECT_EQ(menu.m_nPhase, 1);
  EXPECT_EQ(g_SaveData.m_bAutoSave, 1);
  cSaveData loaded;
  ASSERT_EQ(loaded.LoadFile("user_data\\story\\Story04.dat"), 1);
  EXPECT_EQ(loaded.m_bAutoSave, 1);
  // A slot that cannot be written leaves auto save as it was.
  WriteNativeFile(SlotPath(3), std::string("\xff\x7f\0\0", 4));
  g_SaveData.m_bAutoSave = 0;
  // The setting and the file must agree, so when the slot cannot be written the call returns 0 and
  // the flag goes back to 0.
  EXPECT_EQ(menu.SetAutoSave(1), 0);
  EXPECT_EQ(g_SaveData.m_bAutoSave, 0);
}

TEST_F(FrontScenesTest, TitleIsReachedOnlyThroughItsConfirmation) {
  struct Case {
    int dir, button;
    int phase, next;
  } cases[] = {{0, BTN_CANCEL, 1, SCENEID_TITLE + 9},
               {0, BTN_DECIDE, 1, SCENEID_TITLE + 9},  // the cursor opens on "no"
               {DIR_UP, BTN_DECIDE, 6, SCENEID_TITLE}};
  for (const Case& c : cases) {
    // A scene number other than the title's, so that finding SCENEID_TITLE afterwards can come
    // just from the confirmation.
    g_SceneManager.m_nNextScene = SCENEID_TITLE + 9;
    g_MenuCursor.Reset();
    g_MenuCursor.Push(0);
    cWorldMapMenuScene menu;
    menu.m_nPhase = 5;
    Press(c.dir, 0);
    // This call opens the question and reads the direction too: up moves from "no" to "yes" at
    // once, and the button is then judged in the second call.
    RunPhase(menu);
    Press(0, c.button);
    RunPhase(menu);
    EXPECT_EQ(menu.m_nPhase, c.phase) << c.dir << c.button;
    EXPECT_EQ(g_SceneManager.m_nNextScene, c.next);
  }
}

// ---- stage select --------------------------------------------------------------

TEST_F(FrontScenesTest, ChallengeRowsFollowTheStagesReached) {
  std::string name;
  ChallengeStageFileName(name, 3);
  EXPECT_EQ(name, "data\\stg4\\c03-1.stg4");
  struct Case {
    int allStages, stageCount, reached, top;
    int count, rows;
  } cases[] = {
      {0, 30, 25, 0, 25, 10}, {0, 30, 25, 20, 25, 5}, {1, 30, 1, 0, 30, 10}, {0, 30, 1, 0, 1, 1}, {0, 30, 3, 7, 3, 0}};
  for (const Case& c : cases) {
    g_SystemData.m_bAllStagesOpen = c.allStages;
    g_SystemData.m_nStageCount = c.stageCount;
    g_SaveData.m_nReached = c.reached;
    // The count is the stages reached, or all of them when they are open. The rows are what is
    // left below the top, held between 0 and 10: 25 reached from top 20 gives 5, and 3 reached
    // from top 7 gives 0, not -4.
    int count = -1, rows = -1;
    CountStageRows(c.top, &count, &rows);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(rows, c.rows);
  }
}

TEST_F(FrontScenesTest, StageSelectCursorScrollsAndPages) {
  g_SystemData.m_bAllStagesOpen = 1;
  struct Case {
    int index, top, dir;
    int endIndex, endTop;
  } cases[] = {
      {9, 0, DIR_DOWN, 10, 1},    {0, 0, DIR_UP, 0, 0},    {24, 15, DIR_DOWN, 24, 15}, {3, 0, DIR_RIGHT, 12, 9},
      {3, 15, DIR_RIGHT, 24, 15}, {12, 9, DIR_LEFT, 3, 0}, {4, 0, DIR_LEFT, 0, 0},     {15, 15, DIR_UP, 14, 14},
  };
  // SetUp leaves 25 stages, so the last row is 24 and the last top 15. Left and right move cursor
  // and top by nine, 3 and 0 becoming 12 and 9. When the top is already at its end, the cursor
  // jumps to the first or last row instead.
  for (const Case& c : cases) {
    g_MenuCursor.Reset();
    g_MenuCursor.m_pCurrent->nRow = c.index;
    cStageSelectScene select;
    select.m_nTop = c.top;
    select.m_nPhase = 1;
    Press(c.dir, 0);
    RunPhase(select);
    EXPECT_EQ(g_MenuCursor.m_pCurrent->nRow, c.endIndex) << c.index << " " << c.top << " " << c.dir;
    EXPECT_EQ(select.m_nTop, c.endTop) << c.index << " " << c.top << " " << c.dir;
    // The cursor's height counts rows from the top of the view, not of the list: row 12 with top 9
    // stands at 160 + 32 * 3 = 256.
    EXPECT_EQ(g_MenuCursor.m_pCurrent->nY, 160 + 32 * (c.endIndex - c.endTop));
  }
  // The stage under the cursor is the progress's stage.
  EXPECT_EQ(g_SaveData.m_strStageName, "data\\stg4\\c15.");
}

TEST_F(FrontScenesTest, StartingAChallengeStageTakesItsLastVariantAndTheLives) {
  WriteHeroStage("data\\stg4\\c03-1.stg4_003");
  WriteHeroStage("data\\stg4\\c03-1.stg4_010");
  g_SceneManager.m_nPlayMode = PLAYMODE_CHALLENGE;
  struct Case {
    int unlimited, lives, left;
  } cases[] = {{1, 999999, 999999}, {0, 3, 2}};
  for (const Case& c : cases) {
    g_SystemData.m_UnlimitedLives[PLAYMODE_CHALLENGE] = c.unlimited;
    g_MenuCursor.Reset();
    g_MenuCursor.m_pCurrent->nRow = 2;
    cStageSelectScene select;
    select.m_nTop = 1;
    select.m_nPhase = 1;
    // The phase that would count the rows is skipped here, so they are counted by hand before the
    // stage is started.
    select.CountRows();
    ASSERT_EQ(select.StartStage(), 1);
    // The variant with the highest number is taken, 010 rather than 003.
    EXPECT_EQ(g_Stage.m_strPath, "data\\stg4\\c03-1.stg4_010");
    EXPECT_EQ(g_SaveData.m_strStageName, "data\\stg4\\c03.");
    EXPECT_EQ(g_SaveData.m_bPartSet, 1);
    EXPECT_EQ(g_SaveData.m_nStage, 3);
    EXPECT_EQ(g_SaveData.m_nPart, 1);
    // A limited start gives the 3 lives set in SetUp, with 2 left because the one being played is
    // already taken off. Unlimited lives put 999999 in both fields.
    EXPECT_EQ(g_SaveData.m_nLives, c.lives);
    EXPECT_EQ(g_SaveData.m_nLivesLeft, c.left);
    EXPECT_EQ(g_SceneManager.m_nSelCursor, 2);
    EXPECT_EQ(g_SceneManager.m_nSelTop, 1);
    EXPECT_EQ(g_SceneManager.m_nNextScene, SCENEID_PLAY);
    EXPECT_EQ(select.m_nPhase, 2);
  }

  // A stage without a file: refused with the message, the progress as it was.
  g_MenuCursor.m_pCurrent->nRow = 3;
  cStageSelectScene select;
  select.m_nPhase = 1;
  Press(0, BTN_DECIDE);
  RunPhase(select);
  EXPECT_EQ(select.m_nPhase, 1);
  EXPECT_TRUE(BoxShown("ステージファイル data/stg4/c04-1.stg4 が読み込めません！\n(not found)"_sj));
  // These are the values from the limited case above, which ran last. The refusal must not leave
  // the progress half changed, with stage 4 set but nothing loaded.
  EXPECT_EQ(g_SaveData.m_nStage, 3);
  EXPECT_EQ(g_SaveData.m_nLives, 3);
  EXPECT_EQ(g_SaveData.m_nLivesLeft, 2);

  // Cancel returns to the title.
  Press(0, BTN_CANCEL);
  RunPhase(select);
  EXPECT_EQ(select.m_nPhase, 2);
  EXPECT_EQ(g_SceneManager.m_nNextScene, SCENEID_TITLE);
}

TEST_F(FrontScenesTest, ViewButtonsFollowTheRankingSwitchAndTheKindsOffered) {
  g_SceneManager.m_nPlayMode = PLAYMODE_CHALLENGE;
  struct Case {
    int on;
    std::vector<char> kinds;
    int view, kind, buttons;
    int endView, endKind;
    bool redraw;
  } cases[] = {
      {1, {1, 1, 1, 1, 1}, 0, 0, BTN_VIEW, 1, 0, true},
      {1, {1, 1, 1, 1, 1}, 1, 0, BTN_VIEW, 0, 0, true},
      {0, {1, 1, 1, 1, 1}, 1, 0, BTN_VIEW, 0, 0, true},  // the switch off only clears the view
      {0, {1, 1, 1, 1, 1}, 0, 0, BTN_VIEW, 0, 0, false},
      {0, {1, 1, 1, 1, 1}, 1, 0, BTN_KIND, 1, 0, false},  // and the kind button does nothing
      {1, {1, 0, 1, 0, 0}, 1, 0, BTN_KIND, 1, 2, true},
      {1, {1, 0, 1, 0, 0}, 1, 2, BTN_KIND, 1, 0, true},
      {1, {0, 0, 0, 1, 0}, 1, 3, BTN_KIND, 1, 3, true},  // one kind: nothing to switch to
  };
  for (const Case& c : cases) {
    g_SystemData.m_Rankings[PLAYMODE_CHALLENGE].m_bOn = c.on;
    g_SystemData.m_Rankings[PLAYMODE_CHALLENGE].m_Kinds = c.kinds;
    g_SaveData.m_nRecordView = c.view;
    g_SaveData.m_nRankingKind = c.kind;
    // held remembers the button between calls and starts at 0 for each case. That is why the
    // second call below, with the same input still set, changes nothing.
    int32_t held = 0;
    Press(0, c.buttons);
    // The kind button searches onward for the next kind offered and wraps round: with 0 and 2
    // offered, 0 goes to 2 and 2 back to 0. With just kind 3 offered it ends on 3 again, yet still
    // asks for a redraw.
    EXPECT_EQ(RecordViewButtons(PLAYMODE_CHALLENGE, held), c.redraw) << c.on << c.view << c.buttons;
    EXPECT_EQ(g_SaveData.m_nRecordView, c.endView) << c.on << c.view << c.buttons;
    EXPECT_EQ(g_SaveData.m_nRankingKind, c.endKind) << c.on << c.view << c.buttons;
    // Held down, the button acts only once.
    EXPECT_FALSE(RecordViewButtons(PLAYMODE_CHALLENGE, held));
    EXPECT_EQ(g_SaveData.m_nRecordView, c.endView);
  }
}

}  // namespace
