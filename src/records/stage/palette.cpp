/*
 * Holds the common palette and the list helpers that a stage's palette uses as well. Load reads
 * three counted lists, resets entry 0 of each, clears the inherit flags and ends in Validate,
 * which Save also runs before it writes. Validation needs all three lists complete, since an entry
 * may refer to another list.
 */
#include "records/stage/palette.h"

#include "records/record_list.h"

cPalette g_CommonPalette;

namespace {
template <class T>
int LoadDefinitions(cVector<T>& list, std::FILE* file) {
  // Every entry is a record of at least its field and string counts; the
  // list reader refuses counts the bytes left cannot hold.
  return LoadRecordList(list, file);
}
template <class T>
void Pad(cVector<T>& list) {
  // Only ever grows a list: one entry gains a second, while a list of 5 stays as it is.
  if (list.size() < 2) list.resize(2, T());
}
}  // namespace

int LoadDefinitionList(cVector<cBlockDef>& list, std::FILE* file) { return LoadDefinitions(list, file); }
int LoadDefinitionList(cVector<cCharaDef>& list, std::FILE* file) { return LoadDefinitions(list, file); }
int LoadDefinitionList(cVector<cItemDef>& list, std::FILE* file) { return LoadDefinitions(list, file); }
void PadDefinitionList(cVector<cBlockDef>& list) { Pad(list); }
void PadDefinitionList(cVector<cCharaDef>& list) { Pad(list); }
void PadDefinitionList(cVector<cItemDef>& list) { Pad(list); }

void ValidateDefinitions(cVector<cBlockDef>& blocks, cVector<cCharaDef>& charas, cVector<cItemDef>& items,
                         const PaletteSizes& common, const PaletteSizes& stage) {
  for (cBlockDef& b : blocks) {
    b.Validate();
    b.ValidateTemplateRef(common, stage);
    b.ValidateItemRef(common, stage);
  }
  for (cCharaDef& c : charas) {
    c.Validate();
    c.ValidateTemplateRef(common, stage);
    c.ValidateFlowRefs(common, stage);
  }
  for (cItemDef& i : items) {
    i.Validate();
    i.ValidateTemplateRef(common, stage);
    i.ValidateCommands(common, stage);
  }
}

cPalette::cPalette() : m_Blocks(1), m_Charas(1), m_Items(1) { Clear(); }

void cPalette::SetupFields(int) { ClearDescs(); }

int cPalette::Load(std::FILE* file) {
  if (!cRecord::Load(file) || !LoadDefinitionList(m_Blocks, file) || !LoadDefinitionList(m_Charas, file) ||
      !LoadDefinitionList(m_Items, file))
    return 0;
  // For charas and items Reset keeps the position, conditions and flows or commands that entry 0
  // had in the file.
  if (!m_Blocks.empty()) m_Blocks[0].Reset();
  if (!m_Charas.empty()) m_Charas[0].Reset();
  if (!m_Items.empty()) m_Items[0].Reset();
  // The flags are cleared only after the lists are read, because each entry's Load uses them to
  // take its template's groups; the values taken stay.
  for (cBlockDef& b : m_Blocks) b.m_InheritFlags.Fill(0);
  for (cCharaDef& c : m_Charas) c.m_InheritFlags.Fill(0);
  for (cItemDef& i : m_Items) i.m_InheritFlags.Fill(0);
  Validate(CurrentStagePaletteSizes());
  return 1;
}

void cPalette::Save(std::FILE* file) {
  Validate(CurrentStagePaletteSizes());
  cRecord::Save(file);
  SaveRecordList(m_Blocks, file);
  SaveRecordList(m_Charas, file);
  SaveRecordList(m_Items, file);
}

// Padding comes before Sizes(), so the added entries count: a list read empty counts as 2, and a
// reference to index 1 stays in range.
void cPalette::Validate(const PaletteSizes& stage) {
  PadDefinitionList(m_Blocks);
  PadDefinitionList(m_Charas);
  PadDefinitionList(m_Items);
  ValidateDefinitions(m_Blocks, m_Charas, m_Items, Sizes(), stage);
}

PaletteSizes cPalette::Sizes() const {
  return PaletteSizes{static_cast<int>(m_Blocks.size()), static_cast<int>(m_Charas.size()),
                      static_cast<int>(m_Items.size())};
}
