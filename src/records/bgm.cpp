/*
 * Gives a music record its defaults and lists the fields each file version stores.
 */
#include "records/bgm.h"

cBgmDef::cBgmDef() {
  Clear();
  m_nVolume = 100;
}

void cBgmDef::SetupFields(int version) {
  ClearDescs();
  AddStrings(&m_strName, 1);
  if (version >= 151) AddField4(&m_nExtra, 1);
  AddStrings(&m_strFile, 1);
  if (version >= 814) AddField4(&m_nVolume, 1);
}
