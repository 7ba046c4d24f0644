#pragma once
#include <cstdint>
#include <string>

#include "records/database_entry.h"
#include "records/record.h"

// Effect records of the database: animated effects (pictures played at a
// place of the stage), chara effects (a transformation of one chara's
// drawing for a while) and screen effects (the same for the play screen).

// One frame of an effect. In a file: the generic block alone, two int32
// fields (cell, duration) at every version.
class cEffectFrame : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cEffectFrame)

  // {cell 0, duration 1}.
  cEffectFrame();
  void SetupFields(int version) override;

  int32_t m_nCell = 0;      // column of the cell in the effect's bitmap
  int32_t m_nDuration = 1;  // tenths of a second
};

// An animated effect. In a file: the generic block (m_nExtra from version
// 151 on, cell width, cell height, scalable flag; the name and the image),
// then the int32 frame count and the frames.
class cEffectDef : public cDbEntry {
 public:
  RECORD_COPY_OPERATIONS(cEffectDef)

  cEffectDef();
  void SetupFields(int version) override;
  // Clear, cells 32 x 32, not scalable, one default frame.
  void Reset();
  // The entry (m_nExtra 0 for a file older than 153), then the frame list
  // (emptied first; a count of 0 leaves no frame).
  int Load(std::FILE* file) override;
  void Save(std::FILE* file) override;

  std::string m_strImage;  // one row of cells: cell n at x = n * width, y = 0
  int32_t m_nCellWidth = 32;
  int32_t m_nCellHeight = 32;
  // Non-zero: an effect created with a scale above 1 is drawn enlarged.
  int32_t m_bScalable = 0;
  cVector<cEffectFrame> m_Frames;
};

// The common layout of chara and screen effects: a kind (0 none) and five
// parameters, of which the first is the running time in tenths of a second
// and the others mean what the kind's table (effect_forms.h) says. In a
// file: the generic block alone: the kind, one block of five int32, the
// name. The same at every version.
class cEffectKindDef : public cRecord {
 public:
  void SetupFields(int version) override;

  std::string m_strName;
  int32_t m_nKind = 1;
  int32_t m_Params[5] = {};
};

// A chara effect (kinds 0-16 of CharaEffectKinds).
class cCharaEffectDef : public cEffectKindDef {
 public:
  RECORD_COPY_OPERATIONS(cCharaEffectDef)

  // Clear, kind 1.
  cCharaEffectDef();
  // Generic block; a file older than 511 gets the kind table's default of
  // the wave thickness (kinds 4, 5: parameter 5) and of the circle thickness
  // (kind 10: parameter 4).
  int Load(std::FILE* file) override;
};

// A screen effect (kinds 0-13 of ScreenEffectKinds).
class cScrEffectDef : public cEffectKindDef {
 public:
  RECORD_COPY_OPERATIONS(cScrEffectDef)

  // Clear, kind 1.
  cScrEffectDef();
  // Generic block; a file older than 511 gets the kind table's default of
  // the wave thickness (kinds 6, 7: parameter 5) and of the circle thickness
  // (kind 10: parameter 4).
  int Load(std::FILE* file) override;
};
