#pragma once
#include <cstdint>
#include <string>

#include "records/database_entry.h"
#include "records/record.h"

// One frame of a sword: where it sits beside its owner, which rectangle of
// the sword bitmap it shows (also its hit box) and for how long. In a file:
// the generic block alone, ten int32 fields (eight below version 138, which
// lacks the two flip flags).
class cSwordTypeSub : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cSwordTypeSub)

  // All 0 but m_bFlipX 1.
  cSwordTypeSub();
  void SetupFields(int version) override;

  int32_t m_nOffsetX = 0;  // pixels from the attachment point (times the owner's scale)
  int32_t m_nOffsetY = 0;
  int32_t m_bFlipX = 1;     // subtract the x offset while the owner faces right
  int32_t m_bFlipY = 0;     // the same for y
  int32_t m_nPosition = 0;  // attachment side: 0 front, 1 back, 2 above, 3 below
  int32_t m_nSrcX = 0;      // rectangle of the frame's picture in the sword bitmap
  int32_t m_nSrcY = 0;
  int32_t m_nWidth = 0;
  int32_t m_nHeight = 0;
  int32_t m_nDuration = 0;  // tenths of a second
};

// A sword. In a file: the generic block (m_nExtra from version 151; the
// name and the two images), then the int32 frame count and the frames.
class cSwordType : public cDbEntry {
 public:
  RECORD_COPY_OPERATIONS(cSwordType)

  cSwordType();
  void SetupFields(int version) override;
  // Clear; one default frame, of duration 1.
  void Reset();
  // The entry (m_nExtra 0 below 153), then the frame list (emptied first).
  int Load(std::FILE* file) override;
  void Save(std::FILE* file) override;

  std::string m_strImageLeft;   // bitmap used while the owner faces left
  std::string m_strImageRight;  // bitmap used while the owner faces right
  cVector<cSwordTypeSub> m_Frames;
};
