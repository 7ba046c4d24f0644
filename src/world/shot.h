#pragma once
#include <cstdint>

#include "records/ed_shot.h"
#include "foundation/containers.h"
#include "graphics/dd.h"
#include "world/game_object.h"

class cChara;
class cFlowItemState;
class cShot;

// The record one shot or summon volley hands to the formations and to
// cShot::Setup.
struct SPAWNREQUEST {
  int16_t nClone = 0;                    // volley number within the command; the object's m_nSpawnNo
  double dSpeed = 0;                     // pixels per frame
  int32_t nAngle = 0;                    // extra angle in degrees
  int32_t nRange = 0;                    // hbl
  int32_t nLife = 0;                     // tenths of a second
  double dVX = 0, dVY = 0;               // pixels per frame
  int32_t x = 0, y = 0;                  // stage position of the object about to be created
  int32_t x0 = 0, y0 = 0;                // start position of the formation
  int32_t nLineDX = 0, nLineDY = 0;      // step between objects (lines)
  int32_t nColumnDX = 0, nColumnDY = 0;  // step between lightning columns
  int32_t w = 0, h = 0;                  // size of one object
  int32_t nOffsetX = 0, nOffsetY = 0;    // firing offset of this volley
  int32_t nDirection = 0;                // direction code
};

// The world object of a shot and of a sword swing, set up from a command's
// shot parameters (its own copy in m_EdShot). A shot flies by itself along
// one of ten trajectories; a sword follows its owner through the frames of
// its sword type. The play scene holds them in m_Shots and a pointer to each
// in m_GroupShots of its group.
//
// It overrides (in shot.cpp) ScaleHitBoxes, AdjustScalePosition, OnMoveX
// and OnMoveY, and its destructor sits in chara_links.cpp with the other
// link code; everything else is the root's. A shot is never copied: its
// owner and target link to the object in the list.
class cShot : public cGameObject {
 public:
  cShot() = default;
  cShot(const cShot&) = delete;
  cShot& operator=(const cShot&) = delete;
  // Unlink, so that no chara keeps a link to a shot that is gone.
  ~cShot() override;

  // --- overrides (shot.cpp) ---------------------------------------------------
  // The hit rectangle = scale x its base values, then both clamps.
  void ScaleHitBoxes(int scale) override;
  // y moved up by half the base height per scale step, then clamped.
  void AdjustScalePosition(int newScale, int oldScale, int flag) override;
  // The hit rectangle follows x (y).
  void OnMoveX() override;
  void OnMoveY() override;

  // Set-up of a shot (command kind 11) or a sword (12).
  void Setup(int serial, cChara* shooter, int commandKind, const cEdShot& edShot, const SPAWNREQUEST& request);
  // Removes this shot from its target's and owner's shot links.
  void Unlink();
  // One sub-step of its own; 1 when the object ends.
  int Update();
  // Acceleration and velocity on one axis; 0.
  int StepX();
  int StepY();
  // Keeps x inside the block map; 3 when it moved x.
  int ClampShotX();
  // Touches a block solid for its group.
  int HitsBlock();
  void Draw(DDSURFACEDATA* dst, int frozen);
  // A sword's sub-step; 1 when it ends.
  int FollowOwner();
  // Turns the flight toward the centre of a chara.
  void AimAngle(cChara* chara);
  // The acceleration vector of size m_dAccel along (vx, vy).
  void SetSpeed(double& outX, double& outY, double vx, double vy);
  // The shot has already hit the chara of that serial.
  bool HasHit(int serial) const;

  int32_t m_nOwnerSerial = 0;
  int32_t m_bShot = 1;  // 1 shot, 0 sword
  int32_t m_nRangeLeft = 0;
  int32_t m_nLifeLeft = 0;
  int32_t m_nTick = 0;
  int32_t m_nSwordFrame = 0;
  double m_dAccel = 0;
  double m_dMoveSpeed = 0;
  double m_dBaseVX = 0, m_dBaseVY = 0;
  int32_t m_bAccel = 0;
  int32_t m_nMoveStart = 0;
  int32_t m_nMoveEnd = 0;
  int32_t m_bMoveDone = 0;
  double m_dWavePhase = 0;
  double m_dWaveSin = 0, m_dWaveCos = 0;
  cHitRect m_rcHit;
  // The charas already hit, by serial: a chara created later at a freed
  // address is a new chara to this shot.
  cList<int32_t> m_HitCharas;
  cEdShot m_EdShot;
  cChara* m_pTarget = nullptr;
  cChara* m_pOwner = nullptr;
  int32_t m_bErasePending = 0;
  int32_t m_bAttack = 0;
  int8_t m_nAttackFlowId = 0;
};

// The animation of shots and swords.
extern const ANIMSRCSTEP* const g_ShotAnime[];

// The trajectory handlers, indexed by m_EdShot.m_nMoveType (0 straight has none).
using ShotTrajectory = void (*)(cShot* shot);
constexpr int kShotTrajectories = 10;
extern ShotTrajectory g_ShotTrajectories[kShotTrajectories];

// --- formations (formations.cpp) --------------------------------------------------
// The volley engine of the shot command and the three summon commands.
using ShotFormation = void (*)(cList<cShot>* shots, cChara* shooter, cFlowItemState* itemState, cEdShot& edShot,
                               SPAWNREQUEST& request);
constexpr int kShotFormations = 7;  // 0-5, and 6 that creates nothing
extern ShotFormation g_ShotFormations[kShotFormations];

void RunShotCommand(cList<cShot>& shots, cChara* shooter, cFlowItemState* itemState, cEdShot& edShot);
void RunCharaSummonCommand(cChara* shooter, cFlowItemState* itemState, cEdShot& edShot);
void RunItemSummonCommand(cChara* shooter, cFlowItemState* itemState, cEdShot& edShot);
void RunBlockSummonCommand(cChara* shooter, cFlowItemState* itemState, cEdShot& edShot);
// Integer angle in degrees from the stage point (x, y) to the shooter's aim target.
int TargetAngle(int x, int y, cChara* shooter, cEdShot& edShot, SPAWNREQUEST& request);
// Creates one object of the running command at request (x, y); 0.
int SpawnCommandObject(cList<cShot>* shots, SPAWNREQUEST& request, cChara* shooter, cFlowItemState* itemState,
                       cEdShot& edShot);
// The placements of the formations: the start (x0, y0), the line step and
// the velocity of a volley around a chara (request w, h, speed, angle,
// offsets and direction code given).
void PlaceLineA(SPAWNREQUEST& request, cEdShot& edShot, cChara* chara);
void PlaceLineAAngled(SPAWNREQUEST& request, cEdShot& edShot, cChara* chara);
void PlaceLineB(SPAWNREQUEST& request, cEdShot& edShot, cChara* chara);
void PlaceLineBAngled(SPAWNREQUEST& request, cEdShot& edShot, cChara* chara);
void PlaceSpread(SPAWNREQUEST& request, cEdShot& edShot, cChara* chara);
void PlaceSpreadAngled(SPAWNREQUEST& request, cEdShot& edShot, cChara* chara);
void PlaceLightning(SPAWNREQUEST& request, cEdShot& edShot, cChara* shooter, cChara* reference);
void PlaceLightningAngled(SPAWNREQUEST& request, cEdShot& edShot, cChara* shooter, cChara* reference);
void PlaceCentre(SPAWNREQUEST& request, cEdShot& edShot, cChara* chara);
// (x0, y0) of an object set against the chara at angle degrees (0: its
// left side, 90: on top of it).
void RotateAroundChara(SPAWNREQUEST& request, cChara* chara, double angle);
