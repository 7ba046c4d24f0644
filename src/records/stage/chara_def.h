#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "records/cond.h"
#include "records/flow.h"
#include "records/flow_refs.h"
#include "foundation/containers.h"
#include "records/record.h"

// Definition of a chara (the hero or a computer-operated chara): graphic and
// animation set, status values, collision and movement choices, appearance
// conditions and flows. Chara definitions stand in the common palette and in
// each stage's palette; a stage's placed charas are definitions with a cell
// position and a carried item. The game world embeds one in every chara and
// the save data one in every carried status.
//
// File form: the generic block (53 fields, 82 bytes at 881; fields that came
// in later are registered from their version: the effect modes 196, the
// invincibility option 285, scroll sync 210, body box 201, defence 168;
// string text), then X i16, Y i16, carried item i32, int32 n and n inherit
// flags (n <= 0 keeps the flags held), the counted conditions and the counted
// flows.
class cCharaDef : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cCharaDef)

  static constexpr int kInheritGroups = 37;

  // Cleared, 37 zero inherit flags and the class defaults.
  cCharaDef();
  // The same; position, conditions and flows stay.
  void Reset();

  void SetupFields(int version) override;
  // The file form, the purge of flows marked deleted (unless they are kept),
  // the migrations of files before 881, the template's groups, then Validate.
  // 0 for a short or corrupt file.
  int Load(std::FILE* file) override;
  // Validate, then the file form. The palette references are the holder's
  // to check, against its palettes, before it saves.
  void Save(std::FILE* file) override;

  // References to the database outside their lists are reset; a player
  // chara neither acts as a block nor has clones; every flow validates and
  // empty flows go.
  void Validate();
  // Template index outside its palette's chara list (common.charas or
  // stage.charas entries): kind and index 0.
  void ValidateTemplateRef(const PaletteSizes& common, const PaletteSizes& stage);
  // Palette references of the flows' commands.
  void ValidateFlowRefs(const PaletteSizes& common, const PaletteSizes& stage);
  // The template's groups, as cBlockDef::InheritFromTemplate.
  void InheritFromTemplate();

  // Offset of the n-th chara of a placement, negated for facing 1 when the
  // definition mirrors it.
  double GetSpawnOffsetX(int n, int facing) const;
  double GetSpawnOffsetY(int n, int facing) const;

  // What the world reads of a chara's own copy at every update comes first;
  // the file form's order is the fields' (SetupFields), not this one.
  cVector<cCondItem> m_Conds;
  int8_t m_CondMode = 0;
  int8_t m_CondOnce = 0;
  int8_t m_MoveMode = 0;
  int8_t m_FixedFacing = 1;
  int8_t m_BlockChara = 0;
  int8_t m_GroupFlagOn = 0;
  int16_t m_GroupFlag = 0;
  int8_t m_ActiveRange = 0;
  int8_t m_AppearRule = 0;
  int8_t m_Transparent = 0;
  cVector<cFlow> m_Flows;
  int16_t m_X = 0, m_Y = 0;
  int32_t m_CarriedItem = 0;  // placed item carried, -1 none
  int8_t m_TemplateKind = 0;
  int16_t m_TemplateIndex = 0;
  cVector<int8_t> m_InheritFlags;
  std::string m_Text;
  int8_t m_Facing = 0;
  int8_t m_Clones = 0;
  int16_t m_SpawnBaseX = 0, m_SpawnStepX = 0;
  int16_t m_SpawnBaseY = 0, m_SpawnStepY = 0;
  int8_t m_SpawnMirrorX = 0, m_SpawnMirrorY = 0;
  int16_t m_GraphicNumber = 0;
  int8_t m_GraphicKind = 1;
  int16_t m_GraphicSub = 0;
  int16_t m_AnimeSet = 0;
  int8_t m_Z = 3;
  int16_t m_CharaEffect = 0;
  int8_t m_CharaEffectMode = 0;
  uint8_t m_CharaEffectRepeat = 1;
  int16_t m_DeathEffect = 0;
  int8_t m_DeathEffectMode = 0;
  int8_t m_MarkShow = 0;
  int16_t m_MarkNumber = 0;
  int8_t m_Operator = 1;  // 0 player, 1 computer
  int8_t m_OperatorOption = 0;
  int8_t m_Faction = 1;
  int8_t m_CharaId = 0;
  int8_t m_Invincible = 0;
  int8_t m_InvincibleOption = 0;
  int8_t m_Giant = 1;
  int8_t m_ScrollSync = 0;
  int8_t m_VisionKind = 0;
  int8_t m_Sight = 0;
  int32_t m_MaxHP = 10;
  int32_t m_MaxSP = 0;
  int16_t m_Stop = 10;
  int8_t m_BodyBox = 0;
  int32_t m_Power = 0;
  int8_t m_Impact = 0;
  int16_t m_HitEffect = 0;
  int32_t m_Defence = 0;
  int8_t m_ImpactResist = 0;
  int32_t m_Score = 0;
  int8_t m_HitBoxFlag = 1;
};

// The giant scale a chara can take: 1 (its own size) to 10.
inline constexpr int kMinGiantScale = 1;
inline constexpr int kMaxGiantScale = 10;

// Label tables of the chara choices; each ends with an empty text.
extern const char* const g_OperatorLabels[];
extern const char* const g_OneLabels[];
extern const char* const g_MoveModeLabels[];
extern const char* const g_InvincibleLabels[];
extern const char* const g_CharaOnOffLabels[];
extern const char* const g_GiantLabels[];  // index = scale - 1
extern const char* const g_GiantScaleLabels[];
extern const char* const g_VisionKindLabels[];
extern const char* const g_BodyBoxLabels[];
extern const char* const g_ActiveRangeLabels[];
extern const char* const g_AppearRuleLabels[];
