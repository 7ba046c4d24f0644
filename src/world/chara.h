#pragma once
#include <cstdint>
#include <list>

#include "world/flow_state.h"
#include "foundation/containers.h"
#include "graphics/anim_seq.h"
#include "graphics/dd.h"
#include "records/stage/chara_def.h"
#include "world/display.h"
#include "world/game_object.h"

class cChara;
class cShot;
class cItem;

// A back link: a chara that points at this one. kind 0-3: this chara is the
// referrer's target kind + 1; 4: this chara is the referrer's parent.
struct CHARALINK {
  cChara* lpChara = nullptr;
  int32_t nKind = 0;
  bool operator==(const CHARALINK&) const = default;
};
constexpr int kLinkParent = 4;

// A shot that points at this chara. kind 0: this chara is the shot's
// target; 4: this chara owns the shot.
struct SHOTLINK {
  cShot* lpShot = nullptr;
  int32_t nKind = 0;
  bool operator==(const SHOTLINK&) const = default;
};

// The animation of an HP or SP gauge after a change.
struct CHARAGAUGE {
  int32_t nCountdown = 0;  // frames the gauge is shown (120 at a change)
  double dChange = 0;      // changed part in bar pixels (+ gain, - loss)
  double dStep = 0;        // shrink per frame: change / 60
  int32_t nBar = 0;        // bar length: value x 50 / maximum
};

// One entry of the per-attacker immunity list.
struct HITIMMUNITY {
  int32_t nKey = 0;        // the attacker's serial
  int32_t nCountdown = 0;  // sub-steps
};

// An animation that a flow attached to a chara (chara_combat.cpp).
struct cAttachedAnime {
  cAnimSeq anime;          // plays the one animation
  int32_t nAnime = 0;      // Anime entry
  int32_t bShow = 1;       // competes for the displayed cell
  int32_t nCountdown = 0;  // frames, counted down while it runs
  int32_t nLength = 0;
  int32_t nKey = 0;  // serial of the flow state that started it
  int32_t bPaused = 0;
};

// A resolved source cell of a chara, item or block graphic (chara_draw.cpp).
struct cGraphicSource {
  // Fills the source for an object type (1 chara, 2 item, other), graphic
  // kind 0-4, graphic number, frame value, the object (for its facing) and
  // an extra column.
  void Resolve(int objectType, int kind, int number, int frame, cGameObject* object, int extra);

  DDSURFACEDATA* lpDraw = nullptr;
  DDSURFACEDATA* lpCopy = nullptr;
  DDSURFACEDATA* lpDrawOther = nullptr;
  DDSURFACEDATA* lpCopyOther = nullptr;
  DDSURFACEDATA* lpStretch = nullptr;
  DDSURFACEDATA* lpStretchOther = nullptr;
  int32_t bDrawParams = 0;
  uint32_t dwDiffuse = 0, dwColorOp = 0;
  int32_t bOwnScale = 0;
  int32_t nCellScale = 1;
  int32_t sx = 0, sy = 0;
};

// The chara-effect handlers, indexed by the effect kind 0-16: draw (when
// draw is set) the chara through its effect and, unless noAdvance, advance
// the effect; 1 when the effect has ended.
using CharaEffectHandler = int (*)(cChara* chara, DDSURFACEDATA* dst, cGraphicSource* source, int noAdvance, int draw);
constexpr int kCharaEffectKinds = 17;
extern CharaEffectHandler g_CharaEffectHandlers[kCharaEffectKinds];

// Chooses the mark sheet and work surfaces for the renderer in use.
void SelectSurfaceSet();
// Draws one graphic cell as a 16 x 16 icon at a screen position.
void DrawGraphicCell(DDSURFACEDATA* dst, int x, int y, int kind, int number, int frame);
// The hero or computer chara with that serial (removed ones excluded), or null.
cChara* FindCharaBySerial(int serial);

// Half blocks to pixels (x 16).
inline int HblToDot(int8_t hbl) { return hbl * 16; }
// The stop tendency to friction per sub-step: stop x 0.01 / N^2.
double StopToFriction(int16_t stop);

// The common base of the hero and the computer charas: its own copy of a
// chara definition with all statuses, the run states of its flows, links to
// its targets, parent and the shots that refer to it, HP and SP with their
// gauges, variables, invincibility, knock-back, the jump and landing state,
// attached animations, the chara effect and two hit rectangles.
//
// Files: chara_motion.cpp (data, set-up, motion), chara_combat.cpp
// (invincibility, damage, death, unlink, attached animations),
// chara_draw.cpp (drawing, effects, gauges).
class cChara : public cGameObject {
 public:
  // Empty lists, 27 zero group flags, four empty target slots, nulls.
  cChara();
  // A chara is never copied implicitly: links point at the object that
  // stays in its list. CopyFrom copies one explicitly.
  cChara(const cChara&) = delete;
  // Unlink, then the members.
  ~cChara() override;

  // --- the chara's versions of the object's overrides -------------------------
  void AdjustScalePosition(int newScale, int oldScale, int flag) override;
  void MoveCenterTo(int x, int y) override;
  void ArriveAt(int x, int y, cFlowItemState& moveState) override;
  void MoveCenterXTo(int x) override;
  void ArriveAtX(int x, cFlowItemState& moveState) override;
  void MoveCenterYTo(int y) override;
  void ArriveAtY(int y, cFlowItemState& moveState) override;

  // --- what each kind of chara overrides ------------------------------------------
  // Copies every member of another chara except the links: the copy has no
  // targets, no parent and no back links (a copy is a probe, never a
  // second owner of the original's links).
  virtual void CopyFrom(const cChara& other);
  // The item given to the hero when this chara is defeated (none: null).
  virtual cItem* GetDefeatItem();
  // Clamps x (y) and returns the clamp code.
  virtual int ClampX();
  virtual int ClampY();
  // One sub-step of horizontal (vertical) motion; returns a clamp code.
  virtual int MoveX();
  virtual int MoveY();
  // Steps the chara's flows for one sub-step; 1 when the chara must leave
  // play (vanish, or HP 0 after a flow).
  virtual int RunFlows(int deathOnly);
  // One sub-step of the jump command.
  virtual void Jump(cFlowItemState& jumpState);

  // --- set-up and motion (chara_motion.cpp) ----------------------------------
  // Stage-start and summon set-up from a definition (may be null); the
  // int16 is the spawn number (m_nSpawnNo).
  void Reset(const cCharaDef* def, double startX, double startY, int16_t spawnNo);
  // Body-hit rectangle inside the 32 x 32 cell.
  void SetBodyBox(int bottom, int width, int height);
  // The body-hit rectangle by the definition's hit-area kind (m_BodyBox):
  // 0 the body size of the stage (the flying one while m_bFlying), 1 the
  // small size, 2 the shot's size, any other the other size.
  struct BodyBoxSize {
    int bottom;  // 1: standing on the cell's bottom; 0: centred
    int width, height;
  };
  struct BodyBoxSizes {
    BodyBoxSize onFoot, flying, small, shot, other;
  };
  void SetBodyBoxOfKind(int kind, const BodyBoxSizes& sizes);
  // Rebuilds the animation sequencer from an animation set.
  void SetBasicAnimeSet(int16_t set, int force);
  // Target 1 = the hero, parent = parent, with back links.
  void LinkToParent(cChara* parent);
  // Initial vy of a jump of height pixels (negative, upward).
  double JumpSpeedForDots(double height);
  double JumpSpeedForHeight(int8_t hbl);
  // Tenths of a second to the apex of a jump of hbl half blocks (at least 1).
  int JumpTimeForHeight(int8_t hbl);
  // Placement by stage tile.
  void SetCellPos(int col, int row, int flag = 1);
  void SetCellX(int col);
  void SetCellY(int row, int flag = 1);
  // vy += gravity unless flying, on a chara, held, or knocked upward.
  void ApplyCharaGravity();
  // Stands on a solid cell or a block chara.
  bool IsOnGround();
  // Lands on the block below (from the block collision).
  void Land();
  // Hits the block above.
  void HitCeiling();
  // Stops against a block chara.
  void StopAgainstChara(int pushed);
  // The four side contacts 0.
  void ClearContacts();
  void SavePosition();
  void RestorePosition();
  // HP += delta (not while invincible unless forced); 1 when HP reached 0.
  int ChangeHP(int delta, int force, int animate);
  void ChangeSP(int delta, int animate);
  void StartHPGauge(int delta);
  void StartSPGauge(int delta);
  // Starts a knock-back of impact imp in direction (dx, dy).
  void ApplyImpact(int8_t imp, double dx, double dy);
  void ImpactFromChara(cChara* attacker);
  void ImpactFromShot(cShot* shot);
  void DecayKnockbackX();
  void DecayKnockbackY();
  void ApplyKnockbackY();

  // --- combat, death and attached animations (chara_combat.cpp) --------------
  void StartInvincibility();
  void StartHitImmunity(int key);
  void TickInvincibility();
  bool IsInvincible() const { return m_nInvincible > 0; }
  bool IsImmuneTo(int key) const;
  int TakeBodyHit(cChara* attacker);
  void FireBodyHitTriggers(cChara* attacker);
  int TakeShotHit(cShot* shot);
  void FireShotHitTriggers(cShot* shot);
  // Death: trigger 3 flows, score, defeat item; 1 when a stage clear results.
  int Die();
  // Clears every link to and from this chara, in both directions.
  void Unlink();
  void RemoveFlowAnimes(int key);
  void RemoveAnime(int anime);
  void StopFlowAnimes(int key);
  void ResumeFlowAnimes(int key);
  // Advances the animations; the cell value to show.
  int StepAnimes(int noAdvance);
  // The flow run shared by the hero and the computer charas
  // (chara_combat.cpp). Before the flows step: this chara is the scene's
  // current one, the scene's death check request is cleared, the update's
  // velocity is the auto-scroll speed for a chara that moves with the
  // scroll (0 on an axis standing at its bound), else 0 (a walking chara
  // keeps vy; heroCompat: the hero's rule under the old-version switch),
  // gravity is on, friction on, the chara shown, no basic animation asked
  // for, and the cued animations of its flows start.
  void BeginFlowRun(int heroCompat);
  // Steps every running flow state once (deathOnly: only death flows);
  // 1 when the chara must leave play at once (vanish when stopOnVanish,
  // or HP 0 after a flow that is not a death flow).
  int StepFlowStates(int deathOnly, int stopOnVanish);
  // After the flows stepped: the flows marked for removal are removed and
  // released flow groups freed.
  void FinishFlowRemovals();
  // The basic animation asked for by a movement command, or without one
  // and without carried velocity the fly (2) or stand (0) animation.
  void ApplyBasicAnimeRequest();
  // Link bookkeeping used by Unlink, LinkToParent, SetTargetSlot and shots.
  void AddBackLink(cChara* referrer, int kind);
  void RemoveBackLink(cChara* referrer, int kind);
  void AddShotLink(cShot* shot, int kind);
  void RemoveShotLink(cShot* shot, int kind);

  // --- drawing (chara_draw.cpp) -------------------------------------------------
  int GetGraphicNumber(cGraphicSource* source);
  void Draw(DDSURFACEDATA* dst, int noAdvance);
  // 1 when the dying display has ended.
  int DrawDying(DDSURFACEDATA* dst, int noAdvance);
  int StepCharaEffect(int noAdvance);
  void CopyCellTo(DDSURFACEDATA* work, cGraphicSource* source);
  void CopyCellPlainTo(DDSURFACEDATA* work, cGraphicSource* source);
  void DrawHPGauge(DDSURFACEDATA* dst);
  void DrawSPGauge(DDSURFACEDATA* dst);
  // Both gauges (the play screen's drawing order).
  void DrawGauges(DDSURFACEDATA* dst) {
    DrawHPGauge(dst);
    DrawSPGauge(dst);
  }

  // The chara is a block chara (its definition's flag).
  bool IsBlockChara() const { return m_Def.m_BlockChara != 0; }
  // Present block chara: flag set, alive, present, not removed.
  bool IsPresentBlockChara() const { return IsBlockChara() && !m_bDead && m_bPresent && !m_bRemoved; }

  // --- members: first those the appearance, activity and sub-step start
  // walks read, then those every step reads (up to the hit rectangles and the
  // head of the definition's copy, which the appearance walks read), then the
  // rest -------------------------------------------------------------------------
  int32_t m_bDead = 0;
  int32_t m_bActive = 0;  // computer chara: inside its active range
  int32_t m_bJumping = 0;
  int32_t m_bInAir = 1;
  int32_t m_nInvincible = 0;  // sub-steps
  // A computer chara's active range ignores the x or y axis; it once took
  // part (its own flags, kept here beside what the appearance walk reads).
  int8_t m_bRangeIgnoreX = 0;
  int8_t m_bRangeIgnoreY = 0;
  int8_t m_bAppearedOnce = 0;
  // Side contacts (blocks, block charas, view edges) of this sub-step: the
  // "pushed from a side" marks of the squeeze test.
  int32_t m_bHitLeft = 0, m_bHitRight = 0, m_bHitTop = 0, m_bHitBottom = 0;
  std::list<HITIMMUNITY> m_HitImmunity;
  DRect m_SavedPos;          // x, y, right, bottom at the start of the sub-step
  cFlowStates m_FlowStates;  // one per flow
  int32_t m_bGroupReleasePending = 0;
  int32_t m_bFlowRemovalPending = 0;
  int32_t m_bAnimeRequest = 0;  // a move asked for a basic animation this run
  int32_t m_nAnimeRequest = 0;  // 0 stand, 1 walk, 2 fly, 3 fly-move
  int32_t m_nAnimeRequestPriority = 0;
  int32_t m_bHidden = 0;
  double m_dKnockbackVX = 0, m_dKnockbackVY = 0;
  int32_t m_bKnockedBack = 0;
  double m_dPrevKnockbackVY = 0;
  int32_t m_bHoldGravity = 0;
  int32_t m_bJumped = 0;
  int32_t m_bJumpBlocked = 0;
  int32_t m_bFloorContact = 0;            // sub-steps since the feet last found a floor
  cBlockCell* m_lpFloorCell = nullptr;    // cell under the feet, null in the air
  cBlockCell* m_lpLandingCell = nullptr;  // floor cell at the last landing
  // Warp marks, cleared every frame.
  int32_t m_bWarpMark1 = 0, m_bWarpMark2 = 0;
  int32_t m_nScaleSettle = 0;
  int32_t m_bPushedByChara = 0;
  int32_t m_bOnChara = 0;
  int32_t m_nHP = 0;
  int32_t m_bVanish = 0;
  // Our own: some m_GroupStarted flag is set (the frame's clearing leaves
  // the flags alone without one).
  int32_t m_bGroupStartedSet = 0;
  cHitRect m_BodyRect;  // chara against chara
  cHitRect m_ShotRect;  // chara against shots
  cCharaDef m_Def;      // own copy of the definition; its flows are the chara's flows
  int32_t m_nFloorJumpTime = 0;
  // The timed floor effect under the feet (ApplyFloorEffect) and the
  // block-item lock; the hero uses them, every chara has them.
  int32_t m_bNoJumpFloor = 0;
  int32_t m_nFloorTimer = 0;
  int32_t m_nFloorMode = 0;
  double m_dFloorAmount = 0;
  int32_t m_nBlockItemLock = 0;
  // Set to 2 when a block is put over the chara (the block collision reads it).
  int32_t m_nBlockOverlap = 0;
  // Read by particular commands, the hero and the block-chara contact.
  int32_t m_nSightDots = 0;
  int32_t m_nWallSide = -1;                   // 0 left, 1 right
  int32_t m_nContactState = 0;                // contact bookkeeping of the block-chara contact
  cBlockCell* m_lpPrevLandingCell = nullptr;  // the floor cell at the last landing a frame before
  // Read by particular commands, contacts, drawing and links.
  cVector<cChara*> m_Targets;      // targets 1-4; null = empty
  cChara* m_lpParent = nullptr;    // the summoner
  cVector<CHARALINK> m_BackLinks;  // charas pointing at this one
  cVector<SHOTLINK> m_ShotLinks;   // shots pointing at this one
  int32_t m_bAttackForParent = 0;  // attack triggers go to the parent
  int32_t m_nParentFlowId = 0;     // flow ID passed with them
  int32_t m_nNextFlowSerial = 0;
  cVector<uint8_t> m_GroupBusy;         // one per flow group: a flow of the group runs
  cVector<uint8_t> m_GroupRelease;      // one per flow group: release the busy flag at the end of the update
  cVector<uint8_t> m_GroupStarted;      // one per flow group: a flow of the group started this frame
  double m_dStartX = 0, m_dStartY = 0;  // centre of the placement cell
  int32_t m_bLockScreenX = 0, m_bLockScreenY = 0;
  int32_t m_nLockScreenX = 0, m_nLockScreenY = 0;
  int32_t m_nDyingFrames = 0;
  int32_t m_nRiddenSerial = 0;  // the block chara stood on
  DRect m_RiddenBox;            // its body box when the contact was recorded
  CHARAGAUGE m_HPGauge;
  int32_t m_nSP = 0;
  CHARAGAUGE m_SPGauge;
  cVector<int32_t> m_Vars;  // v1-v8 at 1-8
  std::list<cAttachedAnime> m_Animes;
  cCharaEffect m_CharaEffect;
  // Summon parameters copied into a summoned chara.
  int32_t m_nSummonExtra = 0;

 private:
  // Every member at once, links included; only CopyFrom uses it and then
  // drops the links.
  cChara& operator=(const cChara&) = default;
};
