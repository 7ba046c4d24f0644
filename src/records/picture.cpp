/*
 * Describes two bitmap records member by member, registering a field only for the file versions
 * that store it.
 */
#include "records/picture.h"

cBmpCharaExc::cBmpCharaExc() {
  Clear();
  // Must follow Clear, which zeroes both registered fields.
  m_bWideCells = 0;
  m_nCellUnits = 2;
}

void cBmpCharaExc::SetupFields(int version) {
  ClearDescs();
  AddStrings(&m_strName, 1);
  if (version >= 152) AddField4(&m_nExtra, 1);
  AddStrings(&m_strImage, 1);
  if (version >= 172) {
    AddField4(&m_bWideCells, 1);
    AddField4(&m_nCellUnits, 1);
  }
}

cPictureDef::cPictureDef() { Clear(); }

void cPictureDef::SetupFields(int version) {
  ClearDescs();
  AddStrings(&m_strName, 1);
  if (version >= 151) AddField4(&m_nExtra, 1);
  AddStrings(&m_strImage, 1);
}
