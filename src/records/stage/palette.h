#pragma once
#include <cstddef>
#include <cstdio>

#include "records/flow_refs.h"
#include "foundation/containers.h"
#include "records/record.h"
#include "records/stage/block_def.h"
#include "records/stage/chara_def.h"
#include "records/stage/item_def.h"

// The common palette: the project-wide block, chara and item definitions
// that every stage shares ("data\CommonPalette.cplt4"). Definitions name its
// entries as templates (kind 1) and flows summon them by index.
//
// File form: the generic block with no fields and no strings (two int32 0),
// then three counted lists: blocks, charas, items. No trailer.
class cPalette : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cPalette)

  // One default entry per list.
  cPalette();
  void SetupFields(int version) override;
  // The lists (entries inherit while they load), entry 0 of each list reset
  // to the class default, every inherit flag cleared, then Validate.
  int Load(std::FILE* file) override;
  // Validate, then the file form.
  void Save(std::FILE* file) override;
  // Each list padded to 2 entries; every entry validated, with its item,
  // flow and command references.
  void Validate();

  cVector<cBlockDef> m_Blocks;
  cVector<cCharaDef> m_Charas;
  cVector<cItemDef> m_Items;
};

extern cPalette g_CommonPalette;

// Entry counts of the common palette's and the current stage's lists, for
// the validation of flow and command references.
PaletteSizes CommonPaletteSizes();
PaletteSizes StagePaletteSizes();

// Whether a palette reference names an entry: kind 1 one of the common
// palette's list (commonCount entries), kind 2 one of the current stage's
// (stageCount entries); never for another kind.
bool NamesPaletteEntry(int kind, int index, size_t commonCount, size_t stageCount);
// A reference of kind 1 or 2 that names no entry is cleared to kind 0,
// index 0; a reference of another kind is left as it is.
template <class Kind, class Index>
void ClearDanglingPaletteRef(Kind& kind, Index& index, size_t commonCount, size_t stageCount) {
  if ((kind == 1 || kind == 2) && !NamesPaletteEntry(kind, index, commonCount, stageCount)) {
    kind = 0;
    index = 0;
  }
}

// The reader of a palette list: int32 n, the list emptied and filled with n
// reset entries, each read by its class's Load.
int LoadDefinitionList(cVector<cBlockDef>& list, std::FILE* file);
int LoadDefinitionList(cVector<cCharaDef>& list, std::FILE* file);
int LoadDefinitionList(cVector<cItemDef>& list, std::FILE* file);
// Pads a list to at least two entries with reset entries.
void PadDefinitionList(cVector<cBlockDef>& list);
void PadDefinitionList(cVector<cCharaDef>& list);
void PadDefinitionList(cVector<cItemDef>& list);
// Validates every entry of three lists with their item, flow and command
// references (after all lists of the holder are read).
void ValidateDefinitions(cVector<cBlockDef>& blocks, cVector<cCharaDef>& charas, cVector<cItemDef>& items);
