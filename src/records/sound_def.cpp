/*
 * Describes a sound entry's file layout to the generic record code, by version.
 */
#include "records/sound_def.h"

cSoundDef::cSoundDef() { Clear(); }

void cSoundDef::SetupFields(int version) {
  ClearDescs();
  AddStrings(&m_strName, 1);
  if (version >= 151) AddField4(&m_nExtra, 1);
  AddStrings(&m_strFile, 1);
}
