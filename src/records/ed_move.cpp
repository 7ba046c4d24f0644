/*
 * Keeps the parameters of a movement command and turns them into angles in degrees and lengths in
 * pixels. A record starts with its defaults, is read through the fields registered for the file's
 * version, and is then adjusted by Load where an older file lacks a field or numbers it
 * differently. The calculation methods only read the record; the caller passes in the clone number
 * and the facing. MapDirectionMode stands apart from the record but shares g_nFileVersion with
 * Load, and its results are positions in the direction label list at the end.
 */
#include "records/ed_move.h"

#include "foundation/sjis_literal.h"

cEdMove::cEdMove() {
  Clear();
  m_bMirrorAngle = 1;
  m_bUseTargetX = 1;
  m_bUseTargetY = 1;
  m_bStopAtTarget = 1;
  m_bMirrorX = 1;
  m_bTurnWithFacing = 1;
  m_sSpeed = 10;
  m_dTurnFactor = 1.0;
}

// The order and widths of these calls are the file layout, so a new field needs a version
// condition at its own place; without one, older files would be read out of step from there on.
void cEdMove::SetupFields(int version) {
  ClearDescs();
  AddField1(&m_cPosMode, 1);
  AddField1(&m_cDirection, 1);
  AddField2(&m_sAngle, 1);
  AddField2(&m_sAngleClone, 1);
  if (version >= 158) AddField1(&m_bMirrorAngle, 1);
  AddField1(&m_bUseTargetX, 1);
  AddField1(&m_bUseTargetY, 1);
  AddField2(&m_sTargetX, 1);
  AddField2(&m_sTargetY, 1);
  AddField2(&m_sTargetDotX, 1);
  AddField2(&m_sTargetDotY, 1);
  AddField1(&m_cCoordMode, 1);
  AddField1(&m_bStopAtTarget, 1);
  AddField1(&m_bLockX, 1);
  AddField1(&m_bLockY, 1);
  AddField1(&m_bMirrorX, 1);
  AddField1(&m_bMirrorY, 1);
  AddField1(&m_bTurnWithFacing, 1);
  AddField1(&m_bSnapToTarget, 1);
  if (version >= 162) AddField1(&m_bKeepFacing, 1);
  AddField1(&m_cSpecMode, 1);
  AddField2(&m_sSpeed, 1);
  AddField2(&m_sSpeedClone, 1);
  AddField2(&m_sDistance, 1);
  AddField2(&m_sDistanceClone, 1);
  if (version >= 159) AddField1(&m_cDistUnit, 1);
  AddField2(&m_sMoveParam, 1);
  AddField2(&m_sMoveParamClone, 1);
  AddField1(&m_bInertia, 1);
  AddField2(&m_sMaxSpeed, 1);
  AddField8(&m_dTurnFactor, 1);
  if (version >= 162) AddField1(&m_cAnimeMode, 1);
  if (version >= 767) AddField1(&m_cTarget, 1);
}

int cEdMove::Load(std::FILE* file) {
  if (!cRecord::Load(file)) return 0;
  const int v = g_nFileVersion;
  // The bounds inside are lower than 881, so this test only spares newer files the checks and
  // changes no result.
  if (v < 881) {
    // A version 157 file has no such byte, and the constructor's 1 would mirror angles that were
    // stored without mirroring.
    if (v < 158) m_bMirrorAngle = 0;
    if (v < 159) m_cDistUnit = 0;
    // This comes before the renumbering below, so a file older than 162 ends with anime mode 0
    // whatever the record held before.
    if (v < 162) {
      m_bKeepFacing = 0;
      m_cAnimeMode = 0;
    }
    // The still and "other" animation modes swapped numbers.
    if (v < 830 && m_cAnimeMode == 1) m_cAnimeMode = 2;
  }
  Validate();
  return 1;
}

void cEdMove::Save(std::FILE* file) {
  Validate();
  cRecord::Save(file);
}

int cEdMove::EffectiveAngle(int clone, bool definitionFacesRight) const {
  // With angle 30, clone step 45 and clone 2 this gives 120, or 240 once mirrored.
  int angle = m_sAngleClone * clone + m_sAngle;
  // The mirror comes before the reduction because it can itself produce 360: angle 0 becomes 360,
  // which the loop brings back to 0.
  if (m_bMirrorAngle && definitionFacesRight) angle = 360 - angle;
  while (angle >= 360) angle -= 360;
  return angle;
}

void cEdMove::TargetOffset(bool facesRight, int& x, int& y) const {
  // Blocks and pixels are summed before the mirror, so both parts change sign together: 3 blocks
  // and 5 pixels give 101, mirrored -101.
  x = m_sTargetDotX + 32 * m_sTargetX;
  y = m_sTargetDotY + 32 * m_sTargetY;
  if (facesRight) {
    if (m_bMirrorX) x = -x;
    if (m_bMirrorY) y = -y;
  }
}

int cEdMove::Distance(int clone) const {
  int distance = m_sDistanceClone * clone + m_sDistance;
  // A unit other than 1 counts as half blocks: a distance of 5 is 5 pixels with unit 1 and 80
  // otherwise.
  return m_cDistUnit == 1 ? distance : distance * 16;
}

int cEdMove::WarpDistance(int clone) const { return (m_sDistanceClone * clone + m_sDistance) * 16; }

int cEdMove::CircleRadius(int clone) const {
  // The limits apply after the clone step, so later clones can share one radius: 18 with step 3 is
  // 21 for clone 1 and 24 for clone 2, and both become 20, or 320 pixels.
  int radius = m_sMoveParamClone * clone + m_sMoveParam;
  if (radius < 0) radius = 0;
  if (radius > 20) radius = 20;
  return radius * 16;
}

int MapDirectionMode(int d, int f, int facing, int titleCmd) {
  static const int kTable[10] = {0, 2, 3, 6, 7, 8, 9, 10, 11, 0};
  constexpr int kReplay = 4;
  const int facingCode = facing != 0 ? 3 : 2;
  bool ruleB;
  // In replay playback the version of the file read last picks the rule, so f matters there only
  // from version 780 on.
  if (titleCmd == kReplay && (g_nFileVersion == 778 || g_nFileVersion == 779))
    ruleB = true;
  else if (titleCmd == kReplay && g_nFileVersion <= 777)
    ruleB = false;
  else
    ruleB = f == 0;
  // This also guards the table index below, so entry 0 of the table is not reached.
  if (d <= 0 || d > 9) return facingCode;
  // The rule matters for d = 9 alone: facing left, it gives 2 under rule B and 0 under rule A.
  if (d == 9 && ruleB) return facingCode;
  return kTable[d];
}

namespace move_labels {
const char* const kStraightPosModes[] = {"方向で指定"_sj, "目標座標で指定"_sj, ""};
// Warps and straight moves share m_cPosMode but not its meaning: 1 is target coordinates in the
// list above and "from target 1" here, where target coordinates are 5.
const char* const kWarpPosModes[] = {"方向と距離で指定"_sj,
                                     "ターゲット1からの方向と距離で指定"_sj,
                                     "ターゲット2からの方向と距離で指定"_sj,
                                     "ターゲット3からの方向と距離で指定"_sj,
                                     "ターゲット4からの方向と距離で指定"_sj,
                                     "目標座標で指定"_sj,
                                     ""};
// The position in this list is the direction code, so entries cannot be reordered without changing
// MapDirectionMode's table, which returns 2, 3 and 6 to 11 for left, right, up, down and the
// diagonals.
const char* const kDirections[] = {"前"_sj, "後"_sj,   "左"_sj,   "右"_sj,   "前Y"_sj,  "後Y"_sj,      "上"_sj,
                                   "下"_sj, "左上"_sj, "左下"_sj, "右上"_sj, "右下"_sj, "入力方向"_sj, ""};
const char* const kCircleRotations[] = {"右回り"_sj, "左回り"_sj, "左向きなら右回り、右向きなら左回り"_sj,
                                        "左向きなら左回り、右向きなら右回り"_sj, ""};
const char* const kStraightCoordModes[] = {"配置位置からの相対座標"_sj, "相対座標"_sj, "絶対座標"_sj, "画面座標"_sj,
                                           ""};
// Without the placement-relative entry that opens the straight list, the numbers are one lower
// here: absolute coordinates are 1 for a warp and 2 for a straight move.
const char* const kWarpCoordModes[] = {"相対座標"_sj, "絶対座標"_sj, "画面座標"_sj, ""};
const char* const kGivenModes[] = {"時間と速度を指定"_sj, "時間と距離を指定"_sj, "速度と距離を指定"_sj, ""};
const char* const kCircleGivenModes[] = {"時間を指定"_sj, "速度を指定"_sj, ""};
const char* const kDistUnits[] = {"(hbl)で指定"_sj, "(dot)で指定"_sj, ""};
const char* const kAnimeModes[] = {"移動アニメ"_sj, "静止アニメ"_sj, "その他"_sj, ""};
const char* const kTargets[] = {"ターゲット1"_sj, "ターゲット2"_sj, "ターゲット3"_sj, "ターゲット4"_sj, ""};
}  // namespace move_labels
