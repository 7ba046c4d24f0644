/*
 * Registers, reads, writes and normalises item definitions. Load takes the generic block, then the
 * placed part and the commands, and only then changes values: graphic migration, template groups,
 * Validate. Save normalises first, so the file holds the same values as memory. References into
 * palettes are checked by two separate calls, because the list sizes belong to the holder.
 */
#include "records/stage/item_def.h"

#include "foundation/sjis_literal.h"
#include "records/flow_refs.h"
#include "records/record_list.h"
#include "records/stage/block_def.h"

const char* const g_PickupKindLabels[] = {"1回だけ取れる"_sj, "何回でも取れる"_sj, "取れない"_sj, ""};

cItemDef::cItemDef() { Reset(); }

void cItemDef::Reset() {
  Clear();
  m_InheritFlags.assign(kInheritGroups, 0);
  m_GraphicKind = 2;
  m_GraphicNumber = 0;
  m_Popup = 1;
  m_Size = 1;
  m_ItemValueC = 6;
}

// The call order is the byte order in the file: ten one-byte and seven two-byte fields, 10 + 14 =
// 24 bytes.
void cItemDef::SetupFields(int) {
  ClearDescs();
  AddField1(&m_TemplateKind, 1);
  AddField2(&m_TemplateIndex, 1);
  AddField1(&m_CondMode, 1);
  AddField1(&m_CondOnce, 1);
  AddField2(&m_ItemValueA, 1);
  AddField2(&m_ItemValueB, 1);
  AddField2(&m_GraphicNumber, 1);
  AddField1(&m_GraphicKind, 1);
  AddField2(&m_GraphicSub, 1);
  AddField1(&m_ItemValueC, 1);
  AddField1(&m_Hidden, 1);
  AddField1(&m_MarkShow, 1);
  AddField2(&m_MarkNumber, 1);
  AddField1(&m_Popup, 1);
  AddField1(&m_PickupKind, 1);
  AddField1(&m_Size, 1);
  AddField2(&m_Sound, 1);
  AddStrings(&m_Text, 1);
}

int cItemDef::Load(std::FILE* file) {
  if (!cRecord::Load(file) || !LoadPlacedPart(*this, file) || !LoadFlowItems(m_Commands, file)) return 0;
  MigrateShotGraphic(m_GraphicKind, m_GraphicNumber);
  // Inherit runs before Validate so that values taken from the template are range-checked too.
  Inherit();
  Validate();
  return 1;
}

void cItemDef::Save(std::FILE* file) {
  Validate();
  cRecord::Save(file);
  SavePlacedPart(*this, file);
  SaveRecordList(m_Commands, file);
}

void cItemDef::Validate() {
  if (m_Size <= 0) m_Size = 1;
  if (m_Sound < 0 || m_Sound >= DatabaseCount(DbList::Sound)) m_Sound = 0;
  for (cFlowItem& command : m_Commands) command.Validate();
}

void cItemDef::ValidateTemplateRef(const PaletteSizes& common, const PaletteSizes& stage) {
  ClearDanglingPaletteRef(m_TemplateKind, m_TemplateIndex, common.items, stage.items);
}

void cItemDef::ValidateCommands(const PaletteSizes& common, const PaletteSizes& stage) {
  for (cFlowItem& command : m_Commands) command.ValidatePaletteRefs(common, stage);
}
