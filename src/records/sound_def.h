#pragma once
#include <string>

#include "records/database_entry.h"

// A sound effect of the database: a WAV file that the sound table plays
// after the system sounds. In a file: the generic block alone (m_nExtra
// from version 151; strings name and file).
class cSoundDef : public cDbEntry {
 public:
  RECORD_COPY_OPERATIONS(cSoundDef)

  cSoundDef();
  void SetupFields(int version) override;

  std::string m_strFile;
};
