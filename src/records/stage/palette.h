#pragma once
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
  // to the class default, every inherit flag cleared, then Validate against
  // the current stage's palette.
  int Load(std::FILE* file) override;
  // Validate against the current stage's palette, then the file form.
  void Save(std::FILE* file) override;
  // Each list padded to 2 entries; every entry validated, with its template,
  // item, flow and command references: those to the common palette (kind 1)
  // against this palette's lists, those to a stage's palette against stage.
  void Validate(const PaletteSizes& stage);
  // The entry counts of the three lists.
  PaletteSizes Sizes() const;

  cVector<cBlockDef> m_Blocks;
  cVector<cCharaDef> m_Charas;
  cVector<cItemDef> m_Items;
};

extern cPalette g_CommonPalette;

// Entry counts of the current stage's palette lists (g_Stage's), which the
// common palette checks its entries' stage references against as it loads
// and saves. Defined beside g_Stage in stage.cpp, which includes this
// header; the palette does not include the stage's.
PaletteSizes CurrentStagePaletteSizes();

// The reader of a palette list: int32 n, the list emptied and filled with n
// reset entries, each read by its class's Load.
int LoadDefinitionList(cVector<cBlockDef>& list, std::FILE* file);
int LoadDefinitionList(cVector<cCharaDef>& list, std::FILE* file);
int LoadDefinitionList(cVector<cItemDef>& list, std::FILE* file);
// Pads a list to at least two entries with reset entries.
void PadDefinitionList(cVector<cBlockDef>& list);
void PadDefinitionList(cVector<cCharaDef>& list);
void PadDefinitionList(cVector<cItemDef>& list);
// Validates every entry of three lists (after all lists of the holder are
// read) with its template, item, flow and command references, checked
// against the common palette's sizes and the sizes of the stage palette
// that the holder's references name.
void ValidateDefinitions(cVector<cBlockDef>& blocks, cVector<cCharaDef>& charas, cVector<cItemDef>& items,
                         const PaletteSizes& common, const PaletteSizes& stage);
