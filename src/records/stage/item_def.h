#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "records/cond.h"
#include "records/flow.h"
#include "records/flow_refs.h"
#include "foundation/containers.h"
#include "records/record.h"

// Definition of an item the hero can take: graphic and mark, how often it can
// be taken, sound and pop-up, appearance conditions and the item commands run
// on the hero. Item definitions stand in the common palette and in each
// stage's palette; placed items are definitions with a cell position.
//
// File form: the generic block (17 one-count fields, 24 bytes, the same at
// every version: template kind i8, template index i16, cond mode i8, cond
// once i8, value A i16, value B i16, graphic number i16, graphic kind i8,
// graphic sub i16, value C i8, hidden i8, mark show i8, mark number i16,
// popup i8, pickup kind i8, size i8, sound i16 -- the pop-up flag stands
// before the pickup kind; string text), then X i16, Y i16, int32 n and n
// inherit flags (n <= 0 keeps them), the counted conditions and the counted
// item commands.
class cItemDef : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cItemDef)

  static constexpr int kInheritGroups = 13;

  // Cleared, 13 zero flags, graphic kind 2, pop-up 1, size 1, value C 6.
  cItemDef();
  // The same; position, conditions and commands stay.
  void Reset();

  void SetupFields(int version) override;
  // The file form, the shot-graphic migration of files before 219, the
  // template's groups, then Validate. 0 for a short or corrupt file.
  int Load(std::FILE* file) override;
  // Validate, then the file form. The palette references are the holder's
  // to check, against its palettes, before it saves.
  void Save(std::FILE* file) override;

  // Size at least 1; a sound outside the Sound list 0; every command
  // normalised.
  void Validate();
  // Template index outside its palette's item list (common.items or
  // stage.items entries): kind and index 0.
  void ValidateTemplateRef(const PaletteSizes& common, const PaletteSizes& stage);
  // Palette references of the commands.
  void ValidateCommands(const PaletteSizes& common, const PaletteSizes& stage);
  // The template's groups, as cBlockDef::InheritFromTemplate.
  void Inherit();

  int16_t m_X = 0, m_Y = 0;
  int8_t m_TemplateKind = 0;
  int16_t m_TemplateIndex = 0;
  cVector<int8_t> m_InheritFlags;
  std::string m_Text;
  cVector<cCondItem> m_Conds;
  int8_t m_CondMode = 0;
  int8_t m_CondOnce = 0;
  int16_t m_ItemValueA = 0;  // pixel offset x of a placed item
  int16_t m_ItemValueB = 0;  // pixel offset y
  int16_t m_GraphicNumber = 0;
  int8_t m_GraphicKind = 2;
  int16_t m_GraphicSub = 0;
  int8_t m_ItemValueC = 6;
  int8_t m_Hidden = 0;
  int8_t m_MarkShow = 0;
  int16_t m_MarkNumber = 0;
  int8_t m_PickupKind = 0;  // 0 once, 1 any number of times, 2 never
  int8_t m_Popup = 1;
  int8_t m_Size = 1;
  int16_t m_Sound = 0;
  cFlowItems m_Commands;
};

extern const char* const g_PickupKindLabels[];
