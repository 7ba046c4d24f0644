/*
 * Stores the parameters with which a command creates shots, swords, blocks, charas and items, and
 * works out where a repetition is launched. SetupFields describes the layout for a file version,
 * Load fills in what older versions lack, and Validate then brings the scale and the hit effect
 * into range; Save runs the same check before writing. Validate depends on the size of the
 * database's Effect list at that moment, so the database has to be loaded before any shot record.
 * The tables at the end describe the formation and movement parameters, with rows chosen by
 * m_nFormation and m_nMoveType.
 */
#include "records/ed_shot.h"

#include "foundation/sjis_literal.h"
#include "records/flow_refs.h"

cEdShot::cEdShot() {
  Clear();
  m_bMirrorAngle = 1;
  m_bMirrorOffsetX = 1;
  m_bOwnerGroup = 1;
  // Validate does not accept a scale below 1, so a new record already starts at the lowest valid
  // value.
  m_nScale = 1;
}

// The call order is the file order, not the member order of the class, and a field added later
// needs its version condition at the place where it is stored.
void cEdShot::SetupFields(int version) {
  ClearDescs();
  AddField1(&m_nCount, 1);
  AddField1(&m_nFormation, 1);
  AddField2(m_nFormParam, 3);
  if (version >= 671) AddField1(&m_nFormBase, 1);
  AddField1(&m_nDirMode, 1);
  AddField1(&m_bAim, 1);
  if (version >= 767) AddField1(&m_nAimTarget, 1);
  AddField2(&m_nAngle, 1);
  AddField2(&m_nAngleStep, 1);
  if (version >= 158) AddField1(&m_bMirrorAngle, 1);
  AddField2(&m_nSpread, 1);
  AddField1(&m_bRotateForm, 1);
  AddField1(&m_nClones, 1);
  AddField2(&m_nOffsetX, 1);
  AddField2(&m_nOffsetXStep, 1);
  AddField2(&m_nOffsetY, 1);
  AddField2(&m_nOffsetYStep, 1);
  AddField1(&m_bMirrorOffsetX, 1);
  AddField1(&m_bMirrorOffsetY, 1);
  AddField2(&m_nGraphic, 1);
  AddField1(&m_nZ, 1);
  AddField1(&m_bHidden, 1);
  AddField1(&m_bOwnerGroup, 1);
  AddField1(&m_nGroup, 1);
  AddField1(&m_nShotOptB, 1);
  AddField1(&m_nScale, 1);
  AddField1(&m_nShotOptC, 1);
  AddField1(&m_nMoveType, 1);
  AddField2(m_nMoveParam, 3);
  if (version >= 767) AddField1(&m_nShotTarget, 1);
  if (version >= 211) AddField1(&m_bScrollSync, 1);
  AddField2(&m_nSpeed, 1);
  AddField2(&m_nSpeedStep, 1);
  if (version >= 213) {
    AddField1(&m_bAccel, 1);
    AddField2(&m_nAccel, 1);
    AddField2(&m_nAccelStep, 1);
  }
  // The range is stored before its flag, while the life pair below has the flag first; swapping
  // these two calls would misread existing files.
  AddField2(&m_nRange, 1);
  AddField1(&m_bRange, 1);
  AddField2(&m_nRangeStep, 1);
  AddField1(&m_bStopAtRange, 1);
  AddField1(&m_bLife, 1);
  AddField2(&m_nLife, 1);
  AddField2(&m_nLifeStep, 1);
  AddField1(&m_bPassBlocks, 1);
  AddField1(&m_bPassCharas, 1);
  if (version >= 636) AddField1(&m_bPassBlockCharas, 1);
  AddField1(&m_bCancellable, 1);
  AddField1(&m_nStrength, 1);
  AddField4(&m_nPower, 1);
  AddField2(&m_nShotOptD, 1);
  AddField1(&m_nImpact, 1);
  AddField2(&m_nHitEffect, 1);
  AddField1(&m_nItemPalette, 1);
  AddField2(&m_nItemNo, 1);
  AddField1(&m_nBlockMode, 1);
  AddField1(&m_nShotOptF, 1);
  if (version >= 197) AddField1(&m_nShotOptG, 1);
  AddField1(&m_nPalette, 1);
  AddField2(&m_nPaletteNo, 1);
  AddField1(&m_nGroupMode, 1);
  AddField1(&m_nShotOptH, 1);
  AddField1(&m_bReverseFacing, 1);
  if (version >= 762) {
    AddField1(&m_bAttack, 1);
    AddField1(&m_nAttackFlowId, 1);
  }
}

int cEdShot::Load(std::FILE* file) {
  if (!cRecord::Load(file)) return 0;
  const int v = g_nFileVersion;
  if (v < 881) {
    if (v < 158) m_bMirrorAngle = 0;
    // Files before 197 hold one value for both options, so the second takes the first, which the
    // generic block has just read.
    if (v < 197) m_nShotOptG = m_nShotOptF;
    // Shots of the homing types moved with the auto-scroll before the flag
    // existed (the flag of version 211 files is taken the same way).
    if (v < 212) m_bScrollSync = (m_nMoveType >= 4 && m_nMoveType <= 7) ? 1 : 0;
    if (v < 213) {
      m_bAccel = 0;
      m_nAccel = 0;
      m_nAccelStep = 0;
    }
    // One flag used to cover both cases: a version 635 shot that passes charas goes on passing
    // block charas too.
    if (v < 636) m_bPassBlockCharas = m_bPassCharas;
    // Base 0 is the target, the reference chara given to formations from before the field existed.
    if (v <= 670) m_nFormBase = 0;
  }
  // The check runs after the version fixes, so it sees the record in its final form.
  Validate();
  return 1;
}

void cEdShot::Save(std::FILE* file) {
  // The correction is made in the record itself, so saving can change the values in memory as well
  // as those written.
  Validate();
  cRecord::Save(file);
}

void cEdShot::Validate() {
  if (m_nScale <= 0) m_nScale = 1;
  // Read as unsigned, a negative number becomes a large one (-1 is 65535), so one comparison
  // covers both ends. With two effects, 0 and 1 stay and 2 becomes 0; with an empty list the
  // result is 0 as well.
  if (static_cast<uint16_t>(m_nHitEffect) >= static_cast<uint32_t>(DatabaseCount(DbList::Effect))) m_nHitEffect = 0;
}

int cEdShot::CalcOffsetX(int n, int facing) const {
  // With offset 10 and step 4, repetition 2 lies at 18, or at -18 for a user facing right with the
  // flag set. The mirror covers offset and steps together, so the spacing between repetitions is
  // kept.
  int offset = n * m_nOffsetXStep + m_nOffsetX;
  return (facing == 1 && m_bMirrorOffsetX) ? -offset : offset;
}

int cEdShot::CalcOffsetY(int n, int facing) const {
  // The vertical offset has a mirror flag of its own, which the constructor does not turn on,
  // unlike the horizontal one.
  int offset = n * m_nOffsetYStep + m_nOffsetY;
  return (facing == 1 && m_bMirrorOffsetY) ? -offset : offset;
}

namespace {
// Fills the unused places of a row, so that rows keep three entries to match the three values of
// m_nFormParam and m_nMoveParam.
const ParamDescriptor kNone{"", 0, 0, 0};
const ParamDescriptor kSpacing{"間隔(hbl)"_sj, 0, 40, 0};
const ParamDescriptor kCourse{"軌道変更(hbl)"_sj, 0, 40, 0};
const ParamDescriptor kTargetGroup{"対象勢力"_sj, 0, 7, 0};
const ParamDescriptor kHomingStart{"誘導開始(hbl)"_sj, 0, 40, 0};
const ParamDescriptor kHomingEnd{"誘導終了(hbl)"_sj, 0, 999, 999};
}  // namespace

// The row is the formation and the column the index in m_nFormParam: for formation 3, value 0 is
// the spacing, value 1 the number of columns and value 2 the column spacing.
const cVector<cVector<ParamDescriptor>> g_FormationParams = {
    {kSpacing, kNone, kNone},
    {kSpacing, kNone, kNone},
    {{"角度"_sj, 0, 180, 30}, kNone, kNone},
    {kSpacing, {"列の数"_sj, 1, 50, 1}, {"列の間隔(hbl)"_sj, 0, 40, 0}},
    {kNone, kNone, kNone},
    {{"距離(hbl)"_sj, 0, 40, 6}, kNone, kNone},
};

// Movement types 2, 5 and 7, which look for a near chara, take a target group, but not in the same
// place: it is value 1 for type 2 and value 2 for types 5 and 7. For a sword m_nMoveType is the
// sword type, so these rows do not apply.
const cVector<cVector<ParamDescriptor>> g_TrajectoryParams = {
    {kNone, kNone, kNone},
    {kCourse, kNone, kNone},
    {kCourse, kTargetGroup, kNone},
    {kCourse, kNone, kNone},
    {kHomingStart, kHomingEnd, kNone},
    {kHomingStart, kHomingEnd, kTargetGroup},
    {kHomingStart, kHomingEnd, kNone},
    {kHomingStart, kHomingEnd, kTargetGroup},
    {{"波の最大(hbl)"_sj, 0, 100, 4}, {"波の速度"_sj, 0, 100, 4}, {"開始角度"_sj, 0, 359, 0}},
    {kCourse, kNone, kNone},
};

namespace shot_labels {
const char* const kFormations[] = {"直進A"_sj, "直進B"_sj, "拡散"_sj, "落雷"_sj, "爆発"_sj, "包囲"_sj, ""};
// Positions match the rows of g_TrajectoryParams; 4 to 7 are the homing types that Load tests for
// old files, so inserting an entry before them would break that test.
const char* const kMoveTypes[] = {"直進"_sj,
                                  "主人公を狙う"_sj,
                                  "近いキャラを狙う"_sj,
                                  "ターゲットを狙う"_sj,
                                  "主人公へ誘導"_sj,
                                  "近いキャラへ誘導（対象死亡時、誘導を無効化）"_sj,
                                  "ターゲットへ誘導"_sj,
                                  "近いキャラへ誘導（対象死亡時、対象を変更）"_sj,
                                  "ウェーブ"_sj,
                                  "落下"_sj,
                                  ""};
const char* const kFormBases[] = {"ターゲット"_sj, "主人公"_sj, "自分"_sj, ""};
const char* const kBlockModes[] = {"ブロックを召喚"_sj, "ブロックを消す"_sj,
                                   "ブロックがなければ召喚、ブロックがあれば消す"_sj, ""};
const char* const kSummonGroups[] = {"パレットの設定に準ずる"_sj, "使用者と同じ"_sj, "番号で指定"_sj, ""};
}  // namespace shot_labels
