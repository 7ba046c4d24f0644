#pragma once
#include <cstdint>
#include <list>

#include "world/flow_state.h"
#include "foundation/input.h"
#include "world/chara.h"

// One rectangle of the hit-box display.
struct HITBOX {
  int32_t nType = 0;    // 0 body box, 1 body-hit rectangle, 2 item rectangle, 3 shot rectangle
  int32_t nStyle = 0;   // 0 not shown, 1 outline, 2 filled
  int32_t nColour = 0;  // palette number
  int32_t x = 0, y = 0, nWidth = 0, nHeight = 0;
  int32_t nCycle = 0;  // colour-cycle counter 0-31
};

// The player-operated chara, element 0 of g_Heroes. It acts only through
// its flows like the computer charas; it adds the set-up from the stage's
// hero settings, a third hit rectangle for items, the view that follows it,
// its own motion with inertia and floor effects, the variable-height jump,
// the flying modes, the items it touches, the hit-box display and the
// vision window.
//
// It overrides (in hero.cpp) ScaleHitBoxes, OnMoveX, OnMoveY, CopyFrom
// (then the hero's own members), ClampX, ClampY, MoveX, MoveY, RunFlows and
// Jump; GetDefeatItem and everything else are cChara's.
class cHero : public cChara {
 public:
  cHero() = default;

  // --- overrides (hero.cpp) -------------------------------------------------
  void ScaleHitBoxes(int scale) override;
  void OnMoveX() override;
  void OnMoveY() override;
  void CopyFrom(const cChara& other) override;
  int ClampX() override;
  int ClampY() override;
  int MoveX() override;
  int MoveY() override;
  int RunFlows(int deathOnly) override;
  void Jump(cFlowItemState& jumpState) override;

  // Set-up for a stage from its placed definition at a pixel position.
  void Setup(const cCharaDef& def, int serial, double x, double y);
  // Body box of the current flying state inside the 32 x 32 cell.
  void BodyBoxSize(int& offX, int& offY, int& w, int& h);
  // Changes the flying mode (holding or restoring the position when asked).
  void SetFlying(int mode, int scale, int holdPos, int restorePos);
  // Rebuilds m_HitBoxes, largest first.
  void BuildHitBoxes();
  // The screen rectangle for drawing and the view holds.
  void UpdateScreenRect();
  // After a mode change: 1 while the scale settles (the position may be put back).
  int HoldModeChangePosition();
  // The touching list of kind-1 items.
  int IsNotTouching(int serial) const;
  void RemoveTouching(int serial);
  // Runs an item's command list on the hero; PLAYRESULT.
  int RunItemCommands(cFlowItems& commands);
  // A number that pops up near the hero.
  void PopupText(int value, int x, int y);
  void DrawHitBoxes(DDSURFACEDATA* dst, int frame);
  void DrawVision(DDSURFACEDATA* dst);
  // Per-frame copies for the play phase.
  void KeepPrevFacing() { m_nPrevFacing = m_nFacing; }
  void KeepLandingCell() { m_lpPrevLandingCell = m_lpLandingCell; }

  // The no-jump floor flag and the timed floor effect (kind, factor,
  // remaining sub-steps) are cChara's m_bNoJumpFloor, m_nFloorMode,
  // m_dFloorAmount and m_nFloorTimer, shared with the floor code.
  int32_t m_bJumpReady = 1;
  double m_dFloorBrake = 0;  // 4 / N
  int32_t m_bJumpedThisUpdate = 0;
  int32_t m_bIgnoreDirKeys = 0, m_bIgnoreButtons = 0;
  int32_t m_nPrevFacing = 0;
  int32_t m_bModeHold = 0;
  DRect m_ModeHoldPos;
  int32_t m_bModeHoldRestore = 0;
  std::list<int32_t> m_TouchingItems;  // serials of kind-1 items touched
  int32_t m_nHeroFrameCount = 0;
  cHitRect m_ItemRect;
  cVector<HITBOX> m_HitBoxes;
  cFlowItems m_QueuedItemCmds;  // flow changes queued during the flow run
  std::list<ArrangeRequest> m_Arranges;
  cInputState* m_lpInput = nullptr;  // the input of its player
  // The dark overlay with the window of vision that DrawVision shows (the
  // first surface given to CreateVisionSurfaces); null: none is drawn.
  DDSURFACEDATA* m_lpVision = nullptr;
};

// The world's heroes (play_world.h): exactly one while a stage runs.
extern cList<cHero> g_Heroes;
// The hero, or null when there is none.
inline cHero* TheHero() { return g_Heroes.empty() ? nullptr : &g_Heroes.front(); }
