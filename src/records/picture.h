#pragma once
#include <cstdint>
#include <string>

#include "records/database_entry.h"

// Bitmaps of the database that the play scene loads by name: chara-specific
// bitmaps and the pictures of the picture command. Both are the generic
// block alone in a file.

// A chara-specific bitmap: m_nExtra from version 152, the two cell
// settings from 172; strings name and image.
class cBmpCharaExc : public cDbEntry {
 public:
  RECORD_COPY_OPERATIONS(cBmpCharaExc)

  // Clear, narrow cells, cell units 2.
  cBmpCharaExc();
  void SetupFields(int version) override;

  std::string m_strImage;
  // Non-zero: the mirrored variants flip cells of m_nCellUnits * 32 pixels,
  // otherwise cells of 32 pixels.
  int32_t m_bWideCells = 0;
  int32_t m_nCellUnits = 2;
};

// A picture: m_nExtra from version 151; strings name and image.
class cPictureDef : public cDbEntry {
 public:
  RECORD_COPY_OPERATIONS(cPictureDef)

  cPictureDef();
  void SetupFields(int version) override;

  std::string m_strImage;
};
