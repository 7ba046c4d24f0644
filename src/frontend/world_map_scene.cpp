/*
 * Lets the hero walk the story's map cell by cell and starts the stages on its nodes. The phases
 * are 0 fade in, 1 walk, 2 node menu and 3 fade out. The hero stays at a fixed place on the screen
 * while the view moves around him: after a change of cell, SetView, DrawMap and FindNodeAtHero
 * bring view, picture and m_pNode up to date. A stage must be loaded by LoadNodeStage before
 * EnterNode fills in the progress for the play scene. Position, direction and previous cell are
 * kept in g_SaveData, where Init and StepBack find them after another scene.
 */
#include "frontend/world_map_scene.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/slots.h"
#include "foundation/input.h"
#include "foundation/sjis_literal.h"
#include "foundation/text.h"
#include "app/format.h"
#include "app/menu_scene_parts.h"
#include "app/menu_window.h"
#include "frontend/record_view.h"
#include "playerdata/ranking.h"
#include "playerdata/save_data.h"
#include "records/stage/stage_load.h"
#include "records/system_data.h"
#include "records/world_map.h"

MenuPos g_NodeMenuPos = {0, 260};
MenuPos g_RankingWindowPos = {367, 64};
// Result of the load in the first step of NodeMenu; the row that takes the stage on works only
// when it is 1.
int32_t g_bNodeStageOk = 0;

namespace {

// BMP_WORLDWORK holds the composed map without the hero, so that a frame needs one copy instead of
// drawing all cells again. Init passes the length 6 by hand.
constexpr int kWorldSlots[] = {BMP_WORLDBACK, BMP_WORLDCHIP, BMP_WORLDEVENT, BMP_ACCESSORY, BMP_WINDOW, BMP_WORLDWORK};
// Cell column 9, row 7 of the view in 32-pixel cells; SetView subtracts the same 9 and 7, so the
// two have to change together.
constexpr int kHeroX = 288, kHeroY = 224;
constexpr int kViewColumns = 20, kViewRows = 15;
constexpr int kRankingW = 272, kRankingH = 352;
// Node menu: "ステージに挑む" / "やっぱりやめる".
constexpr int kNodeMenuText = 10;

// An index outside the list reads as 0, so a flag or variable the progress does not hold counts as
// unset.
int ValueAt(const cVector<int32_t>& values, int index) {
  return index >= 0 && static_cast<size_t>(index) < values.size() ? values[index] : 0;
}

int StoryMode() { return g_SceneManager.m_nPlayMode; }

bool StoryRankingOn() { return RankingSwitchOf(PLAYMODE_STORY) != 0; }

// A cell whose tile kind is not in the table is open.
bool TileBlocked(int x, int y) {
  const cWorldMap& map = g_WorldMap;
  const int kind = ValueAt(map.m_Cells, map.CellIndex(x, y));
  return kind >= 0 && static_cast<size_t>(kind) < map.m_TileKinds.size() && map.m_TileKinds[kind].m_bBlocked;
}

// The node's stage taken in play: 1 when it is loaded; else 0 after its
// box and log line.
int LoadNodeStage(const cWorldStageNode& node) {
  if (LoadStageFile(node.m_strStageFile.c_str(), 1, &g_StageSnapshot, &g_HeroDef, StageRoad::kInPlay)) return 1;
  ReportStageNotTaken(node.m_strStageFile);
  return 0;
}

}  // namespace

bool NodeCompare(int comparison, int v, int d) {
  const int64_t value = v, with = d;
  // The values are widened to 64 bits first, so that the magnitude of the smallest int32_t can be
  // represented.
  const int64_t magnitude = std::llabs(value), step = std::llabs(with);
  switch (comparison) {
    case 0: return value == with;
    case 1: return value != with;
    case 2: return value >= with;
    case 3: return value <= with;
    case 4: return value > with;
    // The test for 0 comes before the division. Against 0, case 6 holds and case 7 does not, so
    // the two stay opposites. For v -12 and d 5 the remainder is 2, and case 7 holds.
    case 5: return value < with;
    case 6: return with == 0 || magnitude % step == 0;
    case 7: return with != 0 && magnitude % step != 0;
    default: return false;
  }
}

// The first node in list order that meets all its conditions wins, so the order of an object's
// nodes is their priority. The conditions read flags, variables and total score from g_SaveData,
// so the answer can change with the progress. The pointer returned goes into the object's own
// list.
const cWorldStageNode* FindActiveNode(const cWorldMapObject* object) {
  if (!object) return nullptr;
  for (const cWorldStageNode& node : object->m_Nodes) {
    // A flag number of 0 or below means no flag is needed; likewise a variable number of 0 means
    // no comparison.
    if (node.m_nNeedFlag > 0 && !ValueAt(g_SaveData.m_Flags, node.m_nNeedFlag)) continue;
    if (node.m_nCondVar != 0 &&
        !NodeCompare(node.m_nCondKind, ValueAt(g_SaveData.m_Vars, node.m_nCondVar), node.m_nCondValue))
      continue;
    if (g_SaveData.m_nTotalScore < node.m_nNeedScore) continue;
    return &node;
  }
  return nullptr;
}

bool IsNodeCleared(const cWorldStageNode& node) { return ValueAt(g_SaveData.m_Flags, node.m_nClearFlag) != 0; }

bool IsNodePassable(const cWorldStageNode& node) { return node.m_bPassable || IsNodeCleared(node); }

// The panel grows to the left from x 605: 12 lives give 573. The unlimited sign takes one
// character.
int LivesPanelX(int lives) { return 605 - 16 * (lives == kUnlimitedLives ? 1 : CountDigits(lives)); }

// The text may be in the caller's buffer, so it is valid no longer than that buffer; the unlimited
// sign is a literal and leaves the buffer untouched.
const char* LivesText(int lives, char* buffer, int size) {
  if (lives == kUnlimitedLives) return "∞"_sj;
  std::snprintf(buffer, static_cast<size_t>(size), "%d", lives);
  return buffer;
}

// ---- cWorldMapScene -------------------------------------------------------------

cWorldMapScene::cWorldMapScene() { m_Phases = {&cScene::CallFadeIn, &PhaseWalk, &PhaseNodeMenu, &cScene::CallFadeOut}; }

cWorldMapScene::~cWorldMapScene() {
  for (int slot : kWorldSlots) DDReleaseSurface(&g_BitmapSurfaces[slot]);
  ReleaseSceneSurfaces();
}

void cWorldMapScene::Init() {
  RequestScreenBgm(1);
  // The background is chosen by the project, so its file name has to be in the slot table before
  // the table is loaded.
  std::snprintf(g_BitmapSlots[BMP_WORLDBACK].szFileName, sizeof g_BitmapSlots[BMP_WORLDBACK].szFileName, "%s",
                g_WorldMap.m_strBackPicture.c_str());
  if (!DDLoadSurfaceTable(g_BitmapSurfaces, kWorldSlots, 6)) PostCloseToMain();
  g_MenuCursor.Reset();
  // Needed before nodes are looked up, since FindActiveNode compares this total with the score a
  // node asks for.
  g_SaveData.CalcTotalScore();
  Hero() = CursorPos{g_SaveData.m_nMapX, g_SaveData.m_nMapY, kHeroX, kHeroY};
  SetView();
  m_nDir = g_SaveData.m_nMapDir;
  FindNodeAtHero();
  // With no step made yet, the cell to return to is the one he stands on.
  m_LastPos = Hero();
  // The window surface has to exist before RefreshNode, which draws the ranking into it.
  BuildRankingWindow();
  if (StageNodeHere()) RefreshNode();
  // Auto save happens on the return from a stage, not on the way back from the menu, and after the
  // total has been worked out.
  if (g_SaveData.m_bAutoSave && g_SceneManager.m_nPrevScene == SCENEID_PLAY) g_SaveData.SaveSlot(g_SaveData.m_nSlot);
  DrawMap();
  m_nStep = 0;
}

// The origin is not held inside the map: a hero at column 3 gives m_nViewX -6, and DrawMap leaves
// the cells outside the map empty.
void cWorldMapScene::SetView() {
  m_nViewX = Hero().nColumn - 9;
  m_nViewY = Hero().nRow - 7;
}

// Has to run after each change of the hero's cell; both pointers are null where there is nothing
// active.
void cWorldMapScene::FindNodeAtHero() {
  m_pObject = g_WorldMap.FindObjectAt(Hero().nColumn, Hero().nRow);
  m_pNode = FindActiveNode(m_pObject);
}

bool cWorldMapScene::StageNodeHere() const { return m_pNode && m_pNode->m_nKind == NODEKIND_STAGE; }

// The caller makes sure that m_pNode is set. SetStageFile comes first because the base name, stage
// name and keys read below belong to the file set there.
void cWorldMapScene::RefreshNode() {
  const cWorldStageNode& node = *m_pNode;
  g_SaveData.SetStageFile(node.m_strStageFile.c_str(), node.m_bSuffix, node.m_nSuffix1, node.m_nSuffix2);
  m_nBest = g_SaveData.GetBestScore(g_SaveData.m_strBaseName);
  if (!g_SceneManager.m_bRanking) return;
  LoadRanking(g_Ranking, StoryMode(), g_SaveData.m_strStageName.c_str(), g_SaveData.m_StageKey[0],
              g_SaveData.m_StageKey[1], g_SaveData.m_StageKey[2]);
  g_SaveData.NextRankingKind(StoryMode(), 0);
  DrawRankingWindow();
}

void cWorldMapScene::BuildRankingWindow() {
  ReleaseSceneSurfaces();
  if (!DDAddSurface(g_SceneSurfaces, g_SceneFiles, kRankingW, kRankingH, TRUE, 0, 0, nullptr)) {
    PostCloseToMain();
    return;
  }
  DrawRankingWindow();
}

// Draws the panel of the present ranking kind, so it is called again when RecordViewButtons
// reports a change.
void cWorldMapScene::DrawRankingWindow() {
  if (g_SceneSurfaces.empty()) return;
  DDSURFACEDATA* window = &g_SceneSurfaces[0];
  DDFill(window, 0);
  DrawRankingPanel(window, 0, 0, g_Ranking.Panel(g_SaveData.m_nRankingKind), -1);
}

// One cell per call and no diagonals: with several bits set, left wins over right, then up, then
// down.
void cWorldMapScene::MoveHero(int dirBits) {
  CursorPos& hero = Hero();
  if (dirBits & (DIR_LEFT | DIR_RIGHT | DIR_UP | DIR_DOWN)) {
    g_SaveData.m_PrevCell[0] = hero.nColumn;
    g_SaveData.m_PrevCell[1] = hero.nRow;
    m_LastPos = hero;
    int dx = 0, dy = 0;
    if (dirBits & DIR_LEFT) {
      dx = -1;
      // Directions are 0 down, 1 up, 2 left, 3 right, the row order of kSource in DrawHero.
      m_nDir = 2;
    } else if (dirBits & DIR_RIGHT) {
      dx = 1;
      m_nDir = 3;
    } else if (dirBits & DIR_UP) {
      dy = -1;
      m_nDir = 1;
    } else {
      dy = 1;
      m_nDir = 0;
    }
    // A step over the edge leaves him on his cell. The inner max keeps the bounds in order for a
    // map without cells.
    hero.nColumn = std::clamp(hero.nColumn + dx, 0, std::max(g_WorldMap.m_nWidth - 1, 0));
    hero.nRow = std::clamp(hero.nRow + dy, 0, std::max(g_WorldMap.m_nHeight - 1, 0));
    const cWorldStageNode* node = FindActiveNode(g_WorldMap.FindObjectAt(hero.nColumn, hero.nRow));
    // An active node overrides the tile below it: a stage node on a blocked tile can be entered,
    // and a wall node closes an open one. A node whose conditions are not met leaves the tile to
    // decide.
    const bool blocked = node ? node->m_nKind == NODEKIND_WALL : TileBlocked(hero.nColumn, hero.nRow);
    if (blocked) {
      // The cell is taken back, but he stays turned towards the obstacle.
      hero = m_LastPos;
    } else {
      const int viewX = m_nViewX, viewY = m_nViewY;
      SetView();
      g_SaveData.m_nMapDir = m_nDir;
      if (viewX != m_nViewX || viewY != m_nViewY) DrawMap();
    }
  }
  hero.nX = kHeroX;
  hero.nY = kHeroY;
}

void cWorldMapScene::EnterNode() {
  const cWorldStageNode& node = *m_pNode;
  cSaveData& save = g_SaveData;
  save.m_pStageNode = &node;
  // The path comes from the loaded stage, not from the node as in RefreshNode, because the loader
  // may have taken a numbered variant of the node's file.
  save.SetStageFile(g_Stage.m_strPath.c_str(), node.m_bSuffix, node.m_nSuffix1, node.m_nSuffix2);
  // The clear flag's number serves as stage number; IsNodeCleared looks at the flag of the same
  // number.
  save.m_nStage = node.m_nClearFlag;
  save.m_nPart = 1;
  // Unlimited lives go before carried ones. Carrying adds the life in play again: 2 left make 3
  // lives. Without carrying, each stage begins with the project's start value.
  const bool unlimited = ValueAt(g_SystemData.m_UnlimitedLives, PLAYMODE_STORY) != 0;
  if (unlimited)
    save.m_nLives = kUnlimitedLives;
  else if (g_SystemData.m_bMapCarryLives)
    save.m_nLives = save.m_nLivesLeft + 1;
  else
    save.m_nLives = ValueAt(g_SystemData.m_StartLives, PLAYMODE_STORY);
}

void cWorldMapScene::Walk() {
  cInputState& in = g_Input[0];
  MoveHero(in.m_wDir);
  PlayCursorSE(in.m_wDir, 3, 0);
  FindNodeAtHero();
  CursorPos& hero = Hero();
  if (StageNodeHere()) {
    // RefreshNode loads the ranking, so it runs when the cell differs from the last one refreshed
    // and not on each frame.
    if (hero.nColumn != m_RefreshPos.nColumn || hero.nRow != m_RefreshPos.nRow) {
      RefreshNode();
      m_RefreshPos = hero;
    }
    const bool passable = IsNodePassable(*m_pNode);
    // A node that cannot be passed opens its menu by itself. Elsewhere decide opens it, on a
    // cleared node only if m_nSetting2 allows playing it again.
    if (!passable || ((in.m_wButton & BTN_DECIDE) && (m_pNode->m_nSetting2 || !IsNodeCleared(*m_pNode)))) {
      g_SaveData.m_nMapX = hero.nColumn;
      g_SaveData.m_nMapY = hero.nRow;
      g_MenuCursor.Push(0);
      m_nStep = 0;
      m_nPhase = 2;
      DrawScreen(true);
      return;
    }
    if (RecordViewButtons(PLAYMODE_STORY, m_HeldButtons)) DrawRankingWindow();
  }
  if (in.m_wButton & BTN_CANCEL) {
    RequestSE(kSoundMenuOpened);
    // Stored before leaving, so that a save made in the menu holds the present cell and Init puts
    // him back on it.
    g_SaveData.m_nMapX = hero.nColumn;
    g_SaveData.m_nMapY = hero.nRow;
    m_nStep = 0;
    m_nPhase = 3;
    g_SceneManager.m_nNextScene = SCENEID_WORLDMAPMENU;
    DrawScreen(true);
    return;
  }
  DrawScreen(true);
}

void cWorldMapScene::NodeMenu() {
  cInputState& in = g_Input[0];
  if (m_nStep == 0) {
    RequestSE(kSoundDecide);
    // Loaded once as the menu opens, so the answer is known by the time a row is decided.
    g_bNodeStageOk = LoadNodeStage(*m_pNode);
    // The menu opens on the row that declines.
    g_MenuCursor.m_pCurrent->nRow = 1;
    m_nStep = 1;
  }
  g_NodeMenuPos.x = GetTextWindowX(304, kNodeMenuText, 2, 1);
  g_MenuCursor.MoveGrid(in.m_wDir, g_NodeMenuPos.x, g_NodeMenuPos.y, 0, 16, 1, 2);
  PlayCursorSE(in.m_wDir, 2, 0);
  const bool decide = (in.m_wButton & BTN_DECIDE) != 0;
  if (decide) RequestSE(kSoundDecide);
  // If the stage did not load, deciding row 0 falls through to the next branch and closes the menu
  // like a refusal.
  if (decide && g_MenuCursor.m_pCurrent->nRow == 0 && g_bNodeStageOk) {
    // Stored here because a blocked step turns him without recording the direction.
    g_SaveData.m_nMapDir = m_nDir;
    EnterNode();
    m_nStep = 0;
    m_nPhase = 3;
    g_SceneManager.m_nNextScene = SCENEID_PLAY;
  } else if (decide || (in.m_wButton & BTN_CANCEL)) {
    if (!decide) RequestSE(kSoundCancel);
    g_MenuCursor.Pop(1);
    if (!IsNodePassable(*m_pNode)) {
      // He may not stay on a node he did not take on.
      Hero() = m_LastPos;
      g_SaveData.m_nMapX = m_LastPos.nColumn;
      g_SaveData.m_nMapY = m_LastPos.nRow;
      // The view depends on the restored cell and the map on the view, so this order matters;
      // m_pNode is looked up again for the same cell.
      SetView();
      DrawMap();
      FindNodeAtHero();
    }
    m_nStep = 0;
    m_nPhase = 1;
  } else {
    if (RecordViewButtons(PLAYMODE_STORY, m_HeldButtons)) DrawRankingWindow();
  }
  DrawScreen(true);
  // When the phase has changed, the menu is closed or the scene is leaving, and its window is no
  // longer drawn.
  if (m_nPhase != 2) return;
  DrawTextWindow(&g_BackBuffer, g_NodeMenuPos.x, g_NodeMenuPos.y, kNodeMenuText, 2, 1);
  const CursorPos& p = *g_MenuCursor.m_pCurrent;
  DrawAccessory(p.nX, p.nY, 16, 16, 64, 0);
}

void cWorldMapScene::FadeIn() {
  if (g_nBpp == 8) DrawRankingWindow();
  // While a step back is pending, the node's name and score stay hidden, as he may be about to
  // leave that cell.
  DrawScreen(!g_SaveData.m_bStepBack);
  if (StepMenuFadeIn()) FinishFadeIn();
}

void cWorldMapScene::FinishFadeIn() {
  m_nPhase = 1;
  if (!StageNodeHere()) return;
  const cWorldStageNode& node = *m_pNode;
  if (g_SaveData.m_bStepBack) {
    // Back from a miss: off the node he could not pass, unless it is cleared.
    g_SaveData.m_bStepBack = 0;
    if (!IsNodeCleared(node)) StepBack();
    return;
  }
  // After the pause menu the stage does not start by itself; Walk then opens the node menu if the
  // node is impassable.
  if (g_SceneManager.m_nPrevScene == SCENEID_WORLDMAPMENU || IsNodeCleared(node) || IsNodePassable(node)) return;
  // A node that cannot be passed is taken on at once. When its stage cannot
  // be played he goes back to the cell he came from: he may not stay on a
  // node he did not take on.
  if (!LoadNodeStage(node)) {
    StepBack();
    return;
  }
  EnterNode();
  g_SaveData.m_PrevCell[0] = Hero().nColumn;
  g_SaveData.m_PrevCell[1] = Hero().nRow;
  m_nStep = 0;
  m_nPhase = 3;
  g_SceneManager.m_nNextScene = SCENEID_PLAY;
}

// The cell comes from g_SaveData, so it is still known after a visit to the play scene.
void cWorldMapScene::StepBack() {
  Hero().nColumn = g_SaveData.m_PrevCell[0];
  Hero().nRow = g_SaveData.m_PrevCell[1];
  SetView();
  DrawMap();
  FindNodeAtHero();
}

void cWorldMapScene::FadeOut() {
  DrawScreen(true);
  if (!StepMenuFadeOut()) return;
  DDFill(&g_BackBuffer, 16);
  // Also drops the level pushed for the node menu, which is still open when a stage was chosen
  // there.
  g_MenuCursor.Reset();
  g_SceneManager.m_nPrevScene = SCENEID_WORLDMAP;
  g_SceneManager.m_nCurScene = g_SceneManager.m_nNextScene;
}

// ---- drawing -------------------------------------------------------------------

void cWorldMapScene::DrawMap() {
  DDSURFACEDATA* work = &g_BitmapSurfaces[BMP_WORLDWORK];
  const cWorldMap& map = g_WorldMap;
  DDFillRect(work, 0, 0, 640, 480, static_cast<DWORD>(map.m_nBackColor));
  DDBeginBatch(FALSE);
  if (map.m_bBackPicture) {
    // A view origin left of or above the map shows the picture's edge moved
    // in by as many cells.
    const int sx = m_nViewX >= 0 ? 32 * m_nViewX : 0, dx = m_nViewX >= 0 ? 0 : -32 * m_nViewX;
    const int sy = m_nViewY >= 0 ? 32 * m_nViewY : 0, dy = m_nViewY >= 0 ? 0 : -32 * m_nViewY;
    // A view origin of -6 puts the picture at x 192; an origin of 4 shows it from x 128 on.
    DDBlt(work, dx, dy, 640, 480, &g_BitmapSurfaces[BMP_WORLDBACK], sx, sy, 0);
  }
  DDSURFACEDATA* chips = &g_BitmapSurfaces[BMP_WORLDCHIP];
  for (int row = 0; row < kViewRows; ++row) {
    const int y = m_nViewY + row;
    if (y < 0 || y >= map.m_nHeight) continue;
    for (int column = 0; column < kViewColumns; ++column) {
      const int x = m_nViewX + column;
      if (x < 0 || x >= map.m_nWidth) continue;
      const int kind = ValueAt(map.m_Cells, map.CellIndex(x, y));
      if (kind < 0 || static_cast<size_t>(kind) >= map.m_TileKinds.size()) continue;
      const int p = map.m_TileKinds[kind].m_nGraphic;
      // The tile picture has 5 tiles in a row: graphic 13 lies at x 96, y 64.
      DDBlt(work, 32 * column, 32 * row, 32, 32, chips, 32 * (p % 5), 32 * (p / 5), 1);
    }
  }
  DDSURFACEDATA* icons = &g_BitmapSurfaces[BMP_WORLDEVENT];
  for (const cWorldMapObject& object : map.m_Objects) {
    const cWorldStageNode* node = FindActiveNode(&object);
    if (!node) continue;
    // The icon's row is m_nSetting1, its left column for open and its right one for cleared nodes.
    // The node drawn is the active one, so an object's icon can change with the progress.
    DDBlt(work, 32 * (object.m_nX - m_nViewX), 32 * (object.m_nY - m_nViewY), 32, 32, icons,
          IsNodeCleared(*node) ? 32 : 0, 32 * node->m_nSetting1, 1);
  }
  DDEndBatch();
}

void cWorldMapScene::DrawScreen(bool nodeInfo) {
  DDSURFACEDATA* work = &g_BitmapSurfaces[BMP_WORLDWORK];
  // The composed map has to be rebuilt before it is copied if the surface was lost.
  if (work->bLost) {
    DrawMap();
    work->bLost = 0;
  }
  DDBlt(&g_BackBuffer, 0, 0, 640, 480, work, 0, 0, 0);
  DrawHero();
  DrawLives();
  if (nodeInfo && StageNodeHere()) DrawNodeInfo();
  AnimatePalette();
}

void cWorldMapScene::DrawHero() {
  static const int kSource[4][2] = {{0, 64}, {64, 64}, {64, 96}, {0, 96}};
  const int dir = m_nDir >= 0 && m_nDir < 4 ? m_nDir : 0;
  // The walk cycle lasts 80 drawn frames: the counter shows the first image from 0 to 40 and the
  // second, 32 pixels further right, from 41 to 79.
  if (++m_nHeroFrame >= 80) m_nHeroFrame = 0;
  const int step = m_nHeroFrame >= 41 ? 32 : 0;
  DrawAccessory(kHeroX, kHeroY, 32, 32, kSource[dir][0] + step, kSource[dir][1]);
}

void cWorldMapScene::DrawLives() {
  if (!g_SystemData.m_bMapShowsLives) return;
  const int lives = g_SaveData.m_nLivesLeft;
  const int x = LivesPanelX(lives);
  // Works the number of characters back out of x: 12 lives give x 573 and n 2, so the panel is 48
  // wide, one cell for the icon and two for the digits.
  const int n = (605 - x) / 16;
  g_Fonts[1].DrawPanel(&g_BackBuffer, x, 17, 16 * (n + 1), 20);
  DrawAccessory(x, 19, 16, 16, 0, 48);
  char buffer[16];
  g_Fonts[1].Draw(&g_BackBuffer, x + 16, 19, LivesText(lives, buffer, sizeof buffer));
}

void cWorldMapScene::DrawNodeInfo() {
  if (StoryRankingOn() && g_SaveData.m_nRecordView && !g_SceneSurfaces.empty()) {
    DDSURFACEDATA* window = &g_SceneSurfaces[0];
    if (window->bLost) {
      DrawRankingWindow();
      window->bLost = 0;
    }
    DDBlt(&g_BackBuffer, g_RankingWindowPos.x, g_RankingWindowPos.y, kRankingW, kRankingH, window, 0, 0, 1);
  }
  const bool best = g_SystemData.m_bMapShowsScore && m_nBest > 0;
  // With a best score the caption moves up 20 pixels and the score takes the lower line at 204;
  // alone, the caption stands there itself.
  const int y = best ? 184 : 204;
  Font& font = g_Fonts[1];
  const std::string& caption = m_pNode->m_strName;
  const int c = CountChars(caption.c_str());
  // Centred on x 304, the middle of the hero's cell: 4 characters start at 272 and are 64 wide.
  if (c > 0) font.DrawInBoxF(&g_BackBuffer, 304 - 8 * c, y, 16 * c, 16, "%s", caption.c_str());
  if (!best) return;
  const std::string& label = TermText(2);
  // A label of 3 characters and a best score of 4 digits make 112 pixels, starting at x 248.
  const int w = 16 * (CountChars(label.c_str()) + CountDigits(m_nBest));
  font.DrawInBoxF(&g_BackBuffer, 304 - w / 2, y + 20, w, 16, "%s%d", label.c_str(), m_nBest);
}
