#pragma once
#include <cstdint>
#include <string>

#include "records/record.h"

// The part that most entries of the database lists share: a name and
// m_nExtra, an int32 stored with the entry from version 151 (152 for chara
// bitmaps) that nothing in the player reads. Each class registers both
// itself, at its own place in the file.
class cDbEntry : public cRecord {
 public:
  // The generic Load; then m_nExtra is 0 when the file is older than 153.
  // Classes with extras read them after this.
  int Load(std::FILE* file) override;

  std::string m_strName;
  int32_t m_nExtra = 0;
};
