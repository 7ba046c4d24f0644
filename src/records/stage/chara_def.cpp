/*
 * Holds a chara definition's defaults, file layout, migration from older files, validation and
 * spawn offsets. Load reads the generic block, the position, the carried item and three lists,
 * then brings old data to the present form, inherits from the template and validates. Save
 * validates and writes the same parts in the same order. References into the palettes are checked
 * by separate methods, because they need the palette sizes from the caller.
 */
#include "records/stage/chara_def.h"

#include "foundation/sjis_literal.h"
#include "records/flow_refs.h"
#include "records/record_list.h"
#include "records/stage/block_def.h"

const char* const g_OperatorLabels[] = {"プレイヤー"_sj, "コンピューター"_sj, ""};
const char* const g_OneLabels[] = {"1", ""};
const char* const g_MoveModeLabels[] = {"OFF", "ON (ブロックをすり抜ける)"_sj, "ON (ブロックに当たる)"_sj,
                                        "ON (ブロックに当たると即死)"_sj, ""};
const char* const g_InvincibleLabels[] = {"OFF", "ON (ショットが当たる)"_sj, "ON (ショットがすり抜ける)"_sj, ""};
const char* const g_CharaOnOffLabels[] = {"OFF", "ON", ""};
const char* const g_GiantLabels[] = {"しない"_sj, "×4"_sj,  "×9"_sj,  "×16"_sj,  "×25"_sj, "×36"_sj,
                                     "×49"_sj,    "×64"_sj, "×81"_sj, "×100"_sj, ""};
// These are the scales without the leading "off" entry, so ×4 is index 0 here and 1 in
// g_GiantLabels.
const char* const g_GiantScaleLabels[] = {"×4"_sj,  "×9"_sj,  "×16"_sj, "×25"_sj,  "×36"_sj,
                                          "×49"_sj, "×64"_sj, "×81"_sj, "×100"_sj, ""};
const char* const g_VisionKindLabels[] = {"画面内全て"_sj,           "キャラを中心とした円形"_sj,
                                          "キャラの前方に円形"_sj,   "キャラを中心とした正方形"_sj,
                                          "キャラの前方に正方形"_sj, ""};
const char* const g_BodyBoxLabels[] = {"キャラ対キャラの当たり判定範囲（推奨）"_sj,
                                       "キャラ対ショットの当たり判定範囲"_sj, "ショット対キャラの当たり判定範囲"_sj,
                                       "32×32"_sj, ""};
const char* const g_ActiveRangeLabels[] = {"画面内"_sj, "X座標のみ画面内"_sj, "Y座標のみ画面内"_sj, "全範囲"_sj, ""};
const char* const g_AppearRuleLabels[] = {"範囲かグループが真なら成立"_sj,
                                          "一度範囲かグループが真になると、以後無条件で成立"_sj,
                                          "範囲とグループが偽なら成立"_sj, ""};

cCharaDef::cCharaDef() { Reset(); }

void cCharaDef::Reset() {
  // Clear must come first, or it could undo the non-zero defaults set below.
  Clear();
  m_CarriedItem = 0;
  m_InheritFlags.assign(kInheritGroups, 0);
  m_MaxHP = 10;
  m_Stop = 10;
  m_Operator = 1;
  m_Faction = 1;
  m_Z = 3;
  m_CharaEffectRepeat = 1;
  m_Defence = 0;
  m_GraphicKind = 1;
  m_GraphicNumber = 0;
  m_Giant = 1;
  m_FixedFacing = 1;
  m_HitBoxFlag = 1;
}

void cCharaDef::SetupFields(int version) {
  // As unsigned, a negative version becomes a very large one and passes every gate, so it gets the
  // newest layout. Load converts g_nFileVersion in the same way.
  const unsigned v = static_cast<unsigned>(version);
  ClearDescs();
  AddField1(&m_TemplateKind, 1);
  AddField2(&m_TemplateIndex, 1);
  AddField1(&m_CondMode, 1);
  AddField1(&m_CondOnce, 1);
  AddField1(&m_Facing, 1);
  AddField1(&m_Clones, 1);
  AddField2(&m_SpawnBaseX, 1);
  AddField2(&m_SpawnStepX, 1);
  AddField2(&m_SpawnBaseY, 1);
  AddField2(&m_SpawnStepY, 1);
  AddField1(&m_SpawnMirrorX, 1);
  AddField1(&m_SpawnMirrorY, 1);
  AddField2(&m_GraphicNumber, 1);
  AddField1(&m_GraphicKind, 1);
  AddField2(&m_GraphicSub, 1);
  AddField2(&m_AnimeSet, 1);
  AddField1(&m_Z, 1);
  AddField1(&m_Transparent, 1);
  AddField2(&m_CharaEffect, 1);
  // Each version gate in this list has a matching branch in Load that supplies the value for older
  // files; a new gated field needs both.
  if (v >= 196) AddField1(&m_CharaEffectMode, 1);
  AddField1(&m_CharaEffectRepeat, 1);
  AddField2(&m_DeathEffect, 1);
  if (v >= 196) AddField1(&m_DeathEffectMode, 1);
  AddField1(&m_MarkShow, 1);
  AddField2(&m_MarkNumber, 1);
  AddField1(&m_Operator, 1);
  AddField1(&m_OperatorOption, 1);
  AddField1(&m_Faction, 1);
  AddField1(&m_CharaId, 1);
  AddField1(&m_MoveMode, 1);
  AddField1(&m_FixedFacing, 1);
  AddField1(&m_Invincible, 1);
  if (v >= 285) AddField1(&m_InvincibleOption, 1);
  AddField1(&m_BlockChara, 1);
  AddField1(&m_Giant, 1);
  if (v >= 210) AddField1(&m_ScrollSync, 1);
  AddField1(&m_VisionKind, 1);
  AddField1(&m_Sight, 1);
  AddField4(&m_MaxHP, 1);
  AddField4(&m_MaxSP, 1);
  AddField2(&m_Stop, 1);
  if (v >= 201) AddField1(&m_BodyBox, 1);
  AddField4(&m_Power, 1);
  AddField1(&m_Impact, 1);
  AddField2(&m_HitEffect, 1);
  if (v >= 168) AddField4(&m_Defence, 1);
  AddField1(&m_ImpactResist, 1);
  AddField4(&m_Score, 1);
  AddField1(&m_HitBoxFlag, 1);
  AddField1(&m_GroupFlagOn, 1);
  AddField2(&m_GroupFlag, 1);
  AddField1(&m_ActiveRange, 1);
  AddField1(&m_AppearRule, 1);
  AddStrings(&m_Text, 1);
}

namespace {

// Makes the flags exactly 37 long, moves flags at..35 up one place (the last
// drops off) and sets the flag at `at`: the group that came in with a
// version is taken from the template in old definitions.
void InsertFlag(cVector<int8_t>& flags, int at) {
  flags.resize(cCharaDef::kInheritGroups, 0);
  // Runs from the top down so that each flag is copied before it is overwritten; upwards,
  // flags[at] would spread through the rest.
  for (int i = cCharaDef::kInheritGroups - 1; i > at; --i) flags[i] = flags[i - 1];
  flags[at] = 1;
}

// With an empty list even index 0 is outside.
bool InsideDb(int index, DbList list) { return index >= 0 && index < DatabaseCount(list); }

bool IsEmptyFlow(const cFlow& f) {
  return f.m_cID == 0 && f.m_cGroup == 0 && f.m_cTrigger == 0 && f.m_vCond.empty() && f.m_vKeyCond.empty() &&
         f.m_vItem.empty();
}

}  // namespace

int cCharaDef::Load(std::FILE* file) {
  if (!cRecord::Load(file) || !ReadValue(file, m_X) || !ReadValue(file, m_Y) || !ReadValue(file, m_CarriedItem) ||
      !LoadValueList(m_InheritFlags, file) || !LoadRecordList(m_Conds, file) || !LoadFlows(m_Flows, file))
    return 0;
  if (!KeepDeletedFlows()) PurgeDeletedFlows(m_Flows);
  const unsigned v = static_cast<unsigned>(g_nFileVersion);
  // The highest limit inside is 285, so files from 285 to 880 enter this block and leave it
  // unchanged.
  if (v < 881) {
    // The insertions must run from the oldest version to the newest, since each position counts in
    // the numbering of its own version. For a file of version 150 the flag set at 27 moves to 28
    // with the insertion at 24 and to 29 with the one at 21; flags 21, 25 and 29 end up set.
    if (v < 168) {
      m_Defence = 0;
      InsertFlag(m_InheritFlags, 27);
    }
    if (v < 196) {
      m_CharaEffectMode = 0;
      m_DeathEffectMode = 0;
    }
    if (v < 201) {
      m_BodyBox = 0;
      InsertFlag(m_InheritFlags, 24);
    }
    // An old 2 becomes 3, the 32×32 entry of g_BodyBoxLabels; 0 and 1 keep their meaning.
    if (v < 206 && m_BodyBox >= 2) ++m_BodyBox;
    if (v < 210) {
      m_ScrollSync = 0;
      InsertFlag(m_InheritFlags, 21);
    }
    MigrateShotGraphic(m_GraphicKind, m_GraphicNumber);
    if (v < 285) m_InvincibleOption = 1;
  }
  // Inheriting needs the flags in their present positions, so it follows the migration; validating
  // last also covers the values it copied.
  InheritFromTemplate();
  Validate();
  return 1;
}

void cCharaDef::Save(std::FILE* file) {
  Validate();
  cRecord::Save(file);
  WriteValue(file, m_X);
  WriteValue(file, m_Y);
  WriteValue(file, m_CarriedItem);
  SaveValueList(m_InheritFlags, file);
  SaveRecordList(m_Conds, file);
  SaveRecordList(m_Flows, file);
}

void cCharaDef::Validate() {
  // The fallback here is entry 1, unlike the 0 used for the references below.
  if (m_GraphicKind == 4 && !InsideDb(m_GraphicNumber, DbList::BmpCharaExc)) m_GraphicNumber = 1;
  if (m_Giant <= 0) m_Giant = 1;
  // The database must be loaded before a chara is loaded or saved: against empty lists these
  // checks would reset every reference to 0, and Save would write that.
  if (!InsideDb(m_AnimeSet, DbList::AnimeSet)) m_AnimeSet = 0;
  if (!InsideDb(m_CharaEffect, DbList::CharaEffect)) m_CharaEffect = 0;
  if (!InsideDb(m_DeathEffect, DbList::CharaEffect)) m_DeathEffect = 0;
  if (!InsideDb(m_HitEffect, DbList::Effect)) m_HitEffect = 0;
  if (m_Operator == 0) {
    m_BlockChara = 0;
    m_Clones = 0;
  }
  // Flows are validated before the empty ones are removed, so a flow that validation empties goes
  // too. The rest keep their order but may change index.
  for (cFlow& flow : m_Flows) flow.Validate();
  std::erase_if(m_Flows, IsEmptyFlow);
}

void cCharaDef::ValidateTemplateRef(const PaletteSizes& common, const PaletteSizes& stage) {
  ClearDanglingPaletteRef(m_TemplateKind, m_TemplateIndex, common.charas, stage.charas);
}

void cCharaDef::ValidateFlowRefs(const PaletteSizes& common, const PaletteSizes& stage) {
  for (cFlow& flow : m_Flows) flow.ValidatePaletteRefs(common, stage);
}

double cCharaDef::GetSpawnOffsetX(int n, int facing) const {
  // Clone n stands n steps from the base: with base 8 and step 16, n = 2 gives 40, or -40 when
  // facing is 1 and the mirror flag is set.
  double d = static_cast<double>(n * m_SpawnStepX + m_SpawnBaseX);
  return (facing == 1 && m_SpawnMirrorX) ? -d : d;
}

double cCharaDef::GetSpawnOffsetY(int n, int facing) const {
  double d = static_cast<double>(n * m_SpawnStepY + m_SpawnBaseY);
  // The facing can flip the vertical offset too, under its own flag: base 0, step -32 and n = 1
  // give -32, mirrored 32.
  return (facing == 1 && m_SpawnMirrorY) ? -d : d;
}
