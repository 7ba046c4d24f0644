#pragma once
#include <cstdint>
#include <string>

#include "records/database_entry.h"

// A piece of music of the database: a Standard MIDI File or an Ogg Vorbis
// file, and the volume the music manager plays it at. In a file: the
// generic block alone (m_nExtra from version 151, the volume from 814;
// strings name and file).
class cBgmDef : public cDbEntry {
 public:
  RECORD_COPY_OPERATIONS(cBgmDef)

  // Clear, volume 100.
  cBgmDef();
  void SetupFields(int version) override;

  std::string m_strFile;
  int32_t m_nVolume = 100;
};
