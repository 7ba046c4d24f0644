#pragma once
#include <cstdint>

#include "app/scene.h"
#include "foundation/cursor.h"
#include "frontend/title_scene.h"

class cWorldMapObject;
class cWorldStageNode;

// The world map of the story: the hero walks cell by cell over g_WorldMap,
// the stage node of the object under him shows its caption, best score and
// ranking, and a small menu asks whether to take its stage on. Cancel
// opens the world-map menu; coming back from play the story slot is saved
// when auto save is on.
//
// The hero's cell is the current position of g_MenuCursor (column x, row
// y); his screen position is always (288, 224).

// Where the node menu and the ranking window stand (the menu's x is worked
// out from its texts every frame).
extern MenuPos g_NodeMenuPos;
extern MenuPos g_RankingWindowPos;
// The stage of the node menu was read.
extern int32_t g_bNodeStageOk;

// Bitmap slots of the world map beside the shell's.
enum : int { BMP_WORLDCHIP = 53, BMP_WORLDEVENT = 54, BMP_WORLDWORK = 68 };

// Kinds of stage node.
enum : int { NODEKIND_STAGE = 0, NODEKIND_WALL = 2 };

// The comparison of a node's condition: 0 v = d, 1 v != d, 2 v >= d,
// 3 v <= d, 4 v > d, 5 v < d, 6 d = 0 or |v| a multiple of d, 7 d != 0 and
// |v| not a multiple of d; any other comparison fails.
bool NodeCompare(int comparison, int v, int d);
// The first node of the object that the progress opens (its flag, its
// variable condition and the total score it asks for); none without an
// object or when no node is open.
const cWorldStageNode* FindActiveNode(const cWorldMapObject* object);
// The progress flag of the node's cleared-flag number is set.
bool IsNodeCleared(const cWorldStageNode& node);
// Its pass flag is set or it is cleared.
bool IsNodePassable(const cWorldStageNode& node);
// x of the lives panel (its number in 16-pixel columns, one for
// unlimited lives) and the text beside the life icon.
int LivesPanelX(int lives);
const char* LivesText(int lives, char* buffer, int size);

class cWorldMapScene : public cScene {
 public:
  cWorldMapScene();
  ~cWorldMapScene() override;

  void Init() override;
  void FadeIn() override;
  void FadeOut() override;

  // One step of the hero by the direction bits: only the first of left,
  // right, up, down acts; blocked by a blocked tile without an open node
  // and by a wall node (he then only turns).
  void MoveHero(int dirBits);
  // The progress takes the node's stage just loaded into g_Stage (its path,
  // the node's keys, the node as cleared-flag number and part 1) and the
  // lives of the story.
  void EnterNode();
  // The end of the fade-in: the step back after a miss (off a node not
  // cleared), or a node that cannot be passed taken on at once (not when
  // coming from the world-map menu), else the walk.
  void FinishFadeIn();
  // The object and open node under the hero, found again.
  void FindNodeAtHero();
  // The stage file, best score and (when rankings are on) ranking of the
  // node under the hero.
  void RefreshNode();

  int32_t m_nViewX = 0, m_nViewY = 0;
  cWorldMapObject* m_pObject = nullptr;
  const cWorldStageNode* m_pNode = nullptr;
  int32_t m_nDir = 0;  // 0 down, 1 up, 2 left, 3 right
  CursorPos m_LastPos = {};
  CursorPos m_RefreshPos = {};
  int32_t m_nBest = 0;
  int32_t m_nHeroFrame = 0;
  int32_t m_HeldButtons = 0;  // the view buttons down on the frame before

 private:
  static void PhaseWalk(cScene* s) { static_cast<cWorldMapScene*>(s)->Walk(); }
  static void PhaseNodeMenu(cScene* s) { static_cast<cWorldMapScene*>(s)->NodeMenu(); }

  void Walk();
  void NodeMenu();
  bool StageNodeHere() const;
  CursorPos& Hero() { return *g_MenuCursor.m_pCurrent; }
  void SetView();
  // The hero put back on the cell he came from (the progress's m_PrevCell).
  void StepBack();
  void BuildRankingWindow();
  void DrawRankingWindow();
  void DrawMap();
  void DrawScreen(bool nodeInfo);
  void DrawHero();
  void DrawLives();
  void DrawNodeInfo();
};
