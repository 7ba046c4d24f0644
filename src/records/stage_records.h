#pragma once
#include <cstdint>
#include <string>

#include "records/record.h"

// The small records of which the stage keeps lists and groups. Each uses the
// generic Load and Save: in a file it is the generic block alone.

// One background layer of the play screen: a picture tiled over the screen
// (or a plain fill), scrolled with the view by a ratio and, when asked,
// moving by itself.
class cBackground : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cBackground)

  // A new layer with the defaults of Reset.
  cBackground();

  // Version gates: m_bVisible from 62; the ratios from 61 (two discarded
  // 4-byte values up to 60); the auto-scroll flags from 61; the auto speeds
  // from 876; the offsets from 62 (two discarded 4-byte values at 61). A
  // version 881 layer is 12 fields (six int32 and six doubles, 72 bytes),
  // then the file name.
  void SetupFields(int version) override;
  // Clear, then visible, ratios 0.1, fill colour 16 and auto speeds 0.
  void Reset();

  int32_t m_bVisible = 1;
  int32_t m_bFill = 0;
  int32_t m_nFillColor = 16;
  int32_t m_nLayer = 0;  // 0 behind the objects, 1 in front
  double m_dRatioX = 0.1;
  double m_dRatioY = 0.1;
  int32_t m_bAutoScrollX = 0;
  int32_t m_bAutoScrollY = 0;
  double m_dAutoSpeedX = 0.0;  // pixels per frame
  double m_dAutoSpeedY = 0.0;
  std::string m_strFile;    // picture of the layer
  double m_dOffsetX = 0.0;  // accumulated automatic movement
  double m_dOffsetY = 0.0;
};

// One text of the stage's string list: one string and no fields, at every
// version.
class cStringRecord : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cStringRecord)

  cStringRecord();
  void SetupFields(int version) override;

  std::string m_strText;
};

// A group of eight ints (the stage reads each of its five as an off-screen
// rule). m_nValue1 to m_nValue3 are held from version 125 on.
class cIntRecord8 : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cIntRecord8)

  cIntRecord8();
  void SetupFields(int version) override;
  void Set(int v0, int v1, int v2, int v3, int v4, int v5, int v6, int v7);

  int32_t m_nValue0 = 0, m_nValue1 = 0, m_nValue2 = 0, m_nValue3 = 0;
  int32_t m_nValue4 = 0, m_nValue5 = 0, m_nValue6 = 0, m_nValue7 = 0;
};
