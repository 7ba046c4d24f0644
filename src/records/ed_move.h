#pragma once
#include <cstdint>
#include <cstdio>

#include "records/record.h"

// Parameters of the movement commands: straight move (kind 2), ground turn
// move (3), circle move (4), charge move (5), homing move (6), off-screen
// avoiding move (7) and warp (20). A command holds its record through
// cFlowItem::m_spMove. Units: "bl" a block of 32 pixels, "hbl" a half block
// of 16 pixels; "clone" is the chara's instance number within a multiple
// spawn, and every *Clone field is added once per unit of it.
//
// File form (generic block only, no strings), v the file's version:
//   pos mode i8, direction i8, angle i16, angle clone i16,
//   [v >= 158] mirror angle i8,
//   use target x i8, use target y i8, target x i16, target y i16,
//   target dot x i16, target dot y i16, coord mode i8, stop at target i8,
//   lock x i8, lock y i8, mirror x i8, mirror y i8, turn with facing i8,
//   snap to target i8, [v >= 162] keep facing i8,
//   m_cSpecMode i8, speed i16, speed clone i16, distance i16,
//   distance clone i16, [v >= 159] dist unit i8,
//   move param i16, move param clone i16, inertia i8, max speed i16,
//   turn factor double, [v >= 162] anime mode i8, [v >= 767] target i8.
class cEdMove : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cEdMove)

  // Cleared, then the defaults: mirror angle, both target axes, stop at
  // target, mirror x and turn with facing on; speed 10; turn factor 1.0.
  cEdMove();
  void SetupFields(int version) override;
  // Generic block, then the fixes of older versions (fields an old file
  // lacks would otherwise keep the defaults).
  int Load(std::FILE* file) override;
  void Save(std::FILE* file) override;
  void Validate() {}

  // Angle in degrees after the per-clone step and the mirror for a
  // definition that faces right; reduced below 360 (a negative angle stays
  // negative).
  int EffectiveAngle(int clone, bool definitionFacesRight) const;
  // Target offset in pixels; the axes whose mirror flag is set are negated
  // when the chara faces right.
  void TargetOffset(bool facesRight, int& x, int& y) const;
  // Distance in pixels: by m_cDistUnit 1 pixels, 0 half blocks.
  int Distance(int clone) const;
  // Warp distance in pixels (always half blocks).
  int WarpDistance(int clone) const;
  // Circle radius in pixels: half blocks held to 0..20.
  int CircleRadius(int clone) const;

  int8_t m_cPosMode = 0;    // straight: 0 by angle, 1 by target; warp: 0 direction, 1-4 from target n, 5 target
  int8_t m_cDirection = 0;  // warp direction 0-12 (12 = input direction); circle rotation 0-3
  int16_t m_sAngle = 0;
  int16_t m_sAngleClone = 0;
  int8_t m_bMirrorAngle = 0;  // 360 - angle when the definition faces right
  int8_t m_bUseTargetX = 0;
  int8_t m_bUseTargetY = 0;
  int16_t m_sTargetX = 0;  // bl
  int16_t m_sTargetY = 0;
  int16_t m_sTargetDotX = 0;  // pixels added to the target
  int16_t m_sTargetDotY = 0;
  int8_t m_cCoordMode = 0;
  int8_t m_bStopAtTarget = 0;
  int8_t m_bLockX = 0;
  int8_t m_bLockY = 0;
  int8_t m_bMirrorX = 0;
  int8_t m_bMirrorY = 0;
  int8_t m_bTurnWithFacing = 0;
  int8_t m_bSnapToTarget = 0;
  int8_t m_bKeepFacing = 0;
  int8_t m_cSpecMode = 0;  // 0 time and speed, 1 time and distance, 2 speed and distance
  int16_t m_sSpeed = 0;    // tenths of a pixel per frame
  int16_t m_sSpeedClone = 0;
  int16_t m_sDistance = 0;  // hbl or pixels (m_cDistUnit); circle: degrees; warp: hbl
  int16_t m_sDistanceClone = 0;
  int8_t m_cDistUnit = 0;    // 0 hbl, 1 pixels
  int16_t m_sMoveParam = 0;  // circle: radius in hbl; homing: sluggishness 0-10
  int16_t m_sMoveParamClone = 0;
  int8_t m_bInertia = 0;
  int16_t m_sMaxSpeed = 0;
  int8_t m_cAnimeMode = 0;  // 0 move anime, 1 still anime, 2 the command's anime
  int8_t m_cTarget = 0;     // target slot 0-3
  double m_dTurnFactor = 0.0;
};

// The warp direction code of the list entry "input direction": the input
// direction d (0-9, from the hero's input), the caller's flag f and the
// facing (non-zero: right), with titleCmd the scene manager's title command
// (4 = replay playback). The codes are those of m_cDirection: 2 left,
// 3 right, 6 up, 7 down, 8-11 the diagonals, 0 front. No input (d = 0, or a
// d outside 0-9) gives the facing's code; d = 9 gives 0 by rule A and the
// facing's code by rule B. Replays read after files of version 778 or 779
// use rule B, after older files rule A; otherwise f chooses (A when f != 0).
int MapDirectionMode(int d, int f, int facing, int titleCmd);

// Option labels of the move commands (editor vocabulary), each ended by "".
namespace move_labels {
extern const char* const kStraightPosModes[];
extern const char* const kWarpPosModes[];
extern const char* const kDirections[];
extern const char* const kCircleRotations[];
extern const char* const kStraightCoordModes[];
extern const char* const kWarpCoordModes[];
extern const char* const kGivenModes[];
extern const char* const kCircleGivenModes[];
extern const char* const kDistUnits[];
extern const char* const kAnimeModes[];
extern const char* const kTargets[];
}  // namespace move_labels
