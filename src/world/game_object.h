#pragma once
#include <cstdint>

#include "foundation/containers.h"
#include "graphics/anim_seq.h"
#include "world/geometry.h"

class cChara;
class cItem;
class cFlowItemState;
class cIntRecord8;

// The root of every object that lives in a stage: the charas (cChara, and
// on it cComputerChara and cHero), the item object cItem and the shot or
// sword object cShot. It holds identity, group, graphic and animation, the
// body box with its velocities, the graphic's rectangle on the screen, the
// scale, the move mode and the per-frame presence flags, and it clamps a
// position to the stage, reporting where the object ended up as a code
// (CLAMPX, CLAMPY).
//
// The virtual operations below are the contract of the whole family; which
// classes supply their own:
//   destructor            every class
//   CopyBase, SetScale    the root only
//   ScaleHitBoxes         nothing in the root and cChara; own in
//                         cComputerChara, cHero, cItem (does nothing), cShot
//   AdjustScalePosition   nothing in the root; cChara for the charas; own in
//                         cItem and cShot
//   OnMoveX, OnMoveY      nothing in the root, cChara and cItem; own in
//                         cComputerChara, cHero, cShot
//   MoveCenterTo, ArriveAt, MoveCenterXTo, ArriveAtX, MoveCenterYTo,
//   ArriveAtY             nothing in the root (so in cItem and cShot);
//                         cChara for the charas
//   CopyFrom .. Jump      only on cChara (chara.h)
//
// Objects are created in place inside their world list and given Setup
// there, so that links to them are made on the object that stays; they are
// never copied into the lists (see play_world.h for ownership).
class cGameObject {
 public:
  // Clears the animation and sets to 0 the screen rectangle, both graphic
  // frames, the body box, the tile rectangle, both velocity pairs and
  // m_bOnScreen; everything else is given by Setup.
  cGameObject();
  cGameObject(const cGameObject& other);
  cGameObject& operator=(const cGameObject& other);
  virtual ~cGameObject();

  // --- what each kind of object overrides -----------------------------------
  // Assigns every member of another object (not the class).
  virtual void CopyBase(const cGameObject& other);
  // Giant-size change: sizes = newScale x base values, x re-centred
  // (ShiftForScale), then AdjustScalePosition and ScaleHitBoxes. Nothing
  // when the scales are equal.
  virtual void SetScale(int newScale, int oldScale, int flag);
  // Rescales the class's own hit rectangles.
  virtual void ScaleHitBoxes(int scale);
  // Places y after a giant-size change.
  virtual void AdjustScalePosition(int newScale, int oldScale, int flag);
  // Recomputes the class's hit rectangles after x (y) changed.
  virtual void OnMoveX();
  virtual void OnMoveY();
  // Moves the graphic's screen centre to a screen point (charas only).
  virtual void MoveCenterTo(int x, int y);
  // MoveCenterTo, then the move command's velocity (state vx, vy) is 0: arrived.
  virtual void ArriveAt(int x, int y, cFlowItemState& moveState);
  virtual void MoveCenterXTo(int x);
  virtual void ArriveAtX(int x, cFlowItemState& moveState);
  virtual void MoveCenterYTo(int y);
  virtual void ArriveAtY(int y, cFlowItemState& moveState);

  // --- set-up ---------------------------------------------------------------
  // Identity, group, graphic, frame and body sizes (current and base),
  // velocities 0, presence cleared, no lifetime limit, the animations of
  // animTable started at animNo (when given), spawn number, and last
  // SetMoveMode(moveMode).
  void Setup(int serial, int op, int playerNo, int group, int graphic, const ANIMSRCSTEP* const* animTable, int animNo,
             int frameX, int frameY, int width, int height, int frameW, int frameH, int facing, int moveMode,
             int spawnNo);
  // MOVEMODE: sets m_bFlying and m_nBlockContact; other values change nothing.
  void SetMoveMode(int mode);
  // Assigns the members from m_nGraphic through the base graphic frame.
  void CopyFrameBlock(const cGameObject& other);
  // The screen rectangle and both graphic frames as one block.
  void CopyRects(const cGameObject& other);

  // --- position and motion --------------------------------------------------
  // Holds x (y) to the limits of mode (CLAMPMODE) and returns a CLAMPX
  // (CLAMPY) code; any mode recomputes right (bottom), OnMoveX (OnMoveY)
  // and the tile columns (rows).
  int ClampStageX(int mode);
  int ClampStageY(int mode);
  // Velocity limited to the stage's speed limit, added, then clamped.
  int StepX(int mode);
  int StepY(int mode);
  // vy += the stage's gravity per sub-step unless the object flies.
  void ApplyGravity();
  // Moves a velocity toward 0 by m_dFriction without crossing 0.
  void ApplyFriction(double& v, int enabled);
  // +1 facing right, -1 facing left.
  int FacingSign() const { return m_nFacing == 1 ? 1 : -1; }
  // The knock-back velocity of an impact of strength (half blocks, signed)
  // in direction (dirX, dirY); nothing written for strength 0.
  void KnockbackVelocity(double& vx, double& vy, int strength, double dirX, double dirY);
  // x -= (newScale - oldScale) x (base width >> 1), then ClampStageX(2).
  void ShiftForScale(int newScale, int oldScale, int flag);
  // The same re-centring without the clamp.
  void CentreXForScale(int newScale, int oldScale);
  // Right, bottom and the tile rectangle from x, y, width and height.
  void UpdateBodyExtents();

  // --- screen ---------------------------------------------------------------
  // m_rcScreen from the body box, the graphic frame and the scroll position.
  void UpdateScreenRect();
  // The screen rectangle as the hero computes it (cHero::UpdateScreenRect
  // and the view holds of the block collision): truncations by whether the
  // axis auto-scrolls, whatever the object's flying state.
  void UpdateViewRect();
  // m_rcScreen at a top-left place, sized by the graphic frame.
  void SetScreenPlace(int left, int top);
  // The graphic's centre on the screen: its place plus half its size.
  int ScreenCentreX() const;
  int ScreenCentreY() const;
  // The body box overlaps the 640 x 480 view.
  int IsOnScreen() const;
  // The same, skipping the tests of an ignored axis.
  int IsOnScreenAxes(int ignoreX, int ignoreY) const;
  // whole 1: inside the block map; 0: inside the stage proper.
  int IsInsideStage(int whole) const;
  // The object is to be erased for standing off screen by the erase set
  // (four side switches and four margins in blocks).
  int OffScreenBy(const cIntRecord8& eraseSet) const;

  // --- block map --------------------------------------------------------------
  // A corner tile of m_rcTile holds a block this object's group cannot pass.
  int CornerInBlock();

  // --- aiming (aiming.cpp) ------------------------------------------------------
  // Aims the move state's velocity from the graphic's screen centre at a
  // screen point; non-zero on arrival (snaps through ArriveAt when asked).
  int MoveToward(cFlowItemState& moveState, cChara* target, double x, double y, int scrollFlag, int arriveTest);
  int MoveTowardX(cFlowItemState& moveState, cChara* target, double x, int scrollFlag, int arriveTest);
  int MoveTowardY(cFlowItemState& moveState, cChara* target, double y, int scrollFlag, int arriveTest);
  // The target point of a screen-centre move: this object's graphic centre
  // plus the state's target offset (locked axes are not written).
  void CentreOffset(int& x, int& y, const cFlowItemState& moveState);
  // The judging range of a distance condition along one axis.
  void JudgeRange(int& left, int& right, int pos, int size, int lenLeft, int lenRight, int fromEdges);
  int InJudgeRange(int pos, int size, int targetLeft, int targetRight, int targetOffset, int lenLeft, int lenRight,
                   int fromEdges, int vertical, cGameObject* target);
  // The chara of list nearest to this object's graphic centre (FindNearestFrom).
  cChara* FindNearestToCentre(cList<cChara*>& list);

  // Convenience readers of the body box.
  double X() const { return m_rcBody.left; }
  double Y() const { return m_rcBody.top; }

  // --- members: first those the appearance, activity and sub-step start
  // walks read of every object (the first two cache lines), then the rest --
  DRect m_rcBody;              // body box: left = x, top = y
  int32_t m_rcScreen[4] = {};  // left, top, right, bottom of the graphic on screen
  // Our own: the removal mark. A removed object is unlinked at once and
  // skipped by every walk of the world lists; cPlayScene::SweepRemoved
  // erases it (play_world.h).
  int32_t m_bRemoved = 0;
  int32_t m_bPresent = 0;                       // appearance conditions hold this frame
  int32_t m_bOnScreen = 0;                      // overlapped the screen at the last evaluation
  int32_t m_nLifetime = kNoLifetime;            // sub-steps left before removal
  int32_t m_bFlying = 0;                        // no gravity, clamped to the scroll bounds
  int32_t m_bScrollSync = 0;                    // moves with the auto-scroll
  int32_t m_nFrameX = 0, m_nFrameY = 0;         // offset of the body box inside the graphic
  int32_t m_nFrameW = 0, m_nFrameH = 0;         // graphic size
  uint8_t m_bAppearLatch = 0;                   // has appeared once
  uint8_t m_nBlockContact = 0;                  // 0 passes blocks, 1 stopped, 2 dies on touching
  int32_t m_nSerial = 0;                        // serial given at set-up; searches exclude by it
  int32_t m_nFacing = 0;                        // 1 right, 0 left
  int16_t m_nSpawnNo = 0;                       // instance number within a multiple spawn
  int32_t m_nGraphic = 0;                       // graphic number
  int32_t m_nOperator = 0;                      // 0 player-operated, 1 computer-operated
  int32_t m_nPlayerNo = 0;                      // whose input operates it
  int32_t m_nGroup = 0;                         // group (faction) 0-7
  cAnimSeq m_Anime;                             // the object's animation
  TileRect m_rcTile;                            // tiles covered by the body box
  double m_dVX = 0, m_dVY = 0;                  // velocity of this sub-step
  double m_dInertiaX = 0, m_dInertiaY = 0;      // carried velocity
  double m_dFriction = 0;                       // friction per sub-step
  int32_t m_bFrictionX = 0, m_bFrictionY = 0;   // apply friction this sub-step
  int32_t m_nWidth = 0, m_nHeight = 0;          // body size
  int32_t m_nBaseWidth = 0, m_nBaseHeight = 0;  // at scale 1
  int32_t m_nBaseFrameX = 0, m_nBaseFrameY = 0, m_nBaseFrameW = 0, m_nBaseFrameH = 0;  // at scale 1
  // Our own: the scale set by the last SetScale (1..10).
  int32_t m_nScale = 1;
};
