#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/containers.h"
#include "records/param_descriptor.h"
#include "records/record.h"

// Parameters of the commands that put new objects into the world: shot
// (kind 11), sword (12), block summon (13), chara summon (14) and item
// summon (15). A command holds its record through cFlowItem::m_spShot; every
// shot or sword the command makes takes a copy of its own. A "repetition" is
// one pass of the formation: a command makes m_nClones + 1 of them and every
// *Step value is added once per pass.
//
// File form (generic block only, no strings), v the file's version:
//   count i8, formation i8, form params 3 x i16, [v >= 671] form base i8,
//   dir mode i8, aim i8, [v >= 767] aim target i8, angle i16, angle step i16,
//   [v >= 158] mirror angle i8, spread i16, rotate form i8, clones i8,
//   offset x i16, offset x step i16, offset y i16, offset y step i16,
//   mirror offset x i8, mirror offset y i8, graphic i16, z i8, hidden i8,
//   owner group i8, group i8, opt B i8, scale i8, opt C i8, move type i8,
//   move params 3 x i16, [v >= 767] shot target i8, [v >= 211] scroll sync i8,
//   speed i16, speed step i16, [v >= 213] accel i8, accel i16, accel step i16,
//   range i16, range flag i8, range step i16, stop at range i8, life flag i8,
//   life i16, life step i16, pass blocks i8, pass charas i8,
//   [v >= 636] pass block charas i8, cancellable i8, strength i8, power i32,
//   opt D i16, impact i8, hit effect i16, item palette i8, item no i16,
//   block mode i8, opt F i8, [v >= 197] opt G i8, palette i8, palette no i16,
//   group mode i8, opt H i8, reverse facing i8, [v >= 762] attack i8,
//   attack flow id i8.
class cEdShot : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cEdShot)

  // The sword type of a sword: its byte read unsigned (types 0-255).
  int SwordType() const { return static_cast<uint8_t>(m_nMoveType); }

  // Cleared, then mirror angle, mirror offset x and owner group on, scale 1.
  cEdShot();
  void SetupFields(int version) override;
  // Generic block, then the fixes of older versions, then Validate.
  int Load(std::FILE* file) override;
  // Validate, then the generic block.
  void Save(std::FILE* file) override;
  // A scale of 0 or less becomes 1; a hit effect that is not an entry of the
  // database's Effect list becomes 0.
  void Validate();

  // Launch offset of repetition n for a user facing right (facing 1) or
  // left: n x step + offset, negated facing right when the mirror flag is set.
  int CalcOffsetX(int n, int facing) const;
  int CalcOffsetY(int n, int facing) const;

  int8_t m_nCount = 0;      // objects per formation
  int8_t m_nFormation = 0;  // 0-5 (g_FormationParams); 6 makes nothing
  int16_t m_nFormParam[3] = {};
  int8_t m_nFormBase = 0;  // reference chara: 0 target, 1 hero, 2 self
  int8_t m_nDirMode = 0;   // direction list of the move commands
  int8_t m_bAim = 0;
  int8_t m_nAimTarget = 0;  // target slot 0-3
  int16_t m_nAngle = 0;
  int16_t m_nAngleStep = 0;
  int8_t m_bMirrorAngle = 0;
  int16_t m_nSpread = 0;
  int8_t m_bRotateForm = 0;
  int8_t m_nClones = 0;
  int16_t m_nOffsetX = 0;
  int16_t m_nOffsetXStep = 0;
  int16_t m_nOffsetY = 0;
  int16_t m_nOffsetYStep = 0;
  int8_t m_bMirrorOffsetX = 0;
  int8_t m_bMirrorOffsetY = 0;
  int16_t m_nGraphic = 0;
  int8_t m_nZ = 0;
  int8_t m_bHidden = 0;
  int8_t m_bOwnerGroup = 0;
  int8_t m_nGroup = 0;
  int8_t m_nShotOptB = 0;
  int8_t m_nScale = 0;
  int8_t m_nShotOptC = 0;
  int8_t m_nMoveType = 0;  // shots: 0-9 (g_TrajectoryParams); sword: sword type
  int16_t m_nMoveParam[3] = {};
  int8_t m_nShotTarget = 0;
  int8_t m_bScrollSync = 0;
  int16_t m_nSpeed = 0;
  int16_t m_nSpeedStep = 0;
  int8_t m_bAccel = 0;
  int16_t m_nAccel = 0;
  int16_t m_nAccelStep = 0;
  int8_t m_bRange = 0;
  int16_t m_nRange = 0;  // hbl; chara and item summons: life in tenths of a second
  int16_t m_nRangeStep = 0;
  int8_t m_bStopAtRange = 0;
  int8_t m_bLife = 0;
  int16_t m_nLife = 0;
  int16_t m_nLifeStep = 0;
  int8_t m_bPassBlocks = 0;
  int8_t m_bPassCharas = 0;
  int8_t m_bPassBlockCharas = 0;
  int8_t m_bCancellable = 0;
  int8_t m_nStrength = 0;
  int32_t m_nPower = 0;
  int16_t m_nShotOptD = 0;
  int8_t m_nImpact = 0;
  int16_t m_nHitEffect = 0;   // Effect entry
  int8_t m_nItemPalette = 0;  // 0 none, 1 common, 2 stage
  int16_t m_nItemNo = 0;
  int8_t m_nBlockMode = 0;
  int8_t m_nPalette = 0;  // summons: 0 common, 1 stage
  int16_t m_nPaletteNo = 0;
  int8_t m_nGroupMode = 0;
  int8_t m_nShotOptF = 0;
  int8_t m_nShotOptG = 0;
  int8_t m_nShotOptH = 0;
  int8_t m_bReverseFacing = 0;
  int8_t m_bAttack = 0;
  int8_t m_nAttackFlowId = 0;
};

// [formation 0-5][value 0-2] and [movement type 0-9][value 0-2].
extern const cVector<cVector<ParamDescriptor>> g_FormationParams;
extern const cVector<cVector<ParamDescriptor>> g_TrajectoryParams;

// Option labels of the shot commands (editor vocabulary), each ended by "".
namespace shot_labels {
extern const char* const kFormations[];
extern const char* const kMoveTypes[];
extern const char* const kFormBases[];
extern const char* const kBlockModes[];
extern const char* const kSummonGroups[];
}  // namespace shot_labels
