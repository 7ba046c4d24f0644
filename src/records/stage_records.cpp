/*
 * Tells the base class cRecord, version by version, which members of three small stage records a
 * file holds. SetupFields registers them in file order, and the generic Load and Save work from
 * those registrations. Reordering the calls therefore changes the file layout.
 */
#include "records/stage_records.h"

// ---- cBackground -----------------------------------------------------------

cBackground::cBackground() { Reset(); }

void cBackground::SetupFields(int version) {
  ClearDescs();
  if (version >= 62) AddField4(&m_bVisible, 1);
  AddField4(&m_bFill, 1);
  AddField4(&m_nFillColor, 1);
  AddField4(&m_nLayer, 1);
  if (version >= 61) {
    AddField8(&m_dRatioX, 1);
    AddField8(&m_dRatioY, 1);
  } else {
    // Both slots go to one throwaway global and only keep the later fields in place: 8 bytes here
    // against 16 for the two doubles.
    AddField4(&g_nDummyField, 1);
    AddField4(&g_nDummyField, 1);
  }
  if (version >= 61) {
    AddField4(&m_bAutoScrollX, 1);
    AddField4(&m_bAutoScrollY, 1);
  }
  if (version >= 876) {
    AddField8(&m_dAutoSpeedX, 1);
    AddField8(&m_dAutoSpeedY, 1);
  }
  AddStrings(&m_strFile, 1);
  if (version >= 62) {
    AddField8(&m_dOffsetX, 1);
    AddField8(&m_dOffsetY, 1);
  } else if (version == 61) {
    AddField4(&g_nDummyField, 1);
    AddField4(&g_nDummyField, 1);
  }
}

void cBackground::Reset() {
  // Clear comes first because it would wipe the defaults set below.
  Clear();
  m_dRatioX = m_dRatioY = 0.1;
  m_bVisible = 1;
  m_nFillColor = 16;
  m_dAutoSpeedX = m_dAutoSpeedY = 0.0;
}

// ---- cStringRecord ---------------------------------------------------------

cStringRecord::cStringRecord() { Clear(); }

void cStringRecord::SetupFields(int) {
  ClearDescs();
  AddStrings(&m_strText, 1);
}

// ---- cIntRecord8 -----------------------------------------------------------

cIntRecord8::cIntRecord8() { Clear(); }

void cIntRecord8::SetupFields(int version) {
  ClearDescs();
  AddField4(&m_nValue0, 1);
  // A version 124 file holds five ints, so its second one goes to m_nValue4.
  if (version >= 125) {
    AddField4(&m_nValue1, 1);
    AddField4(&m_nValue2, 1);
    AddField4(&m_nValue3, 1);
  }
  AddField4(&m_nValue4, 1);
  AddField4(&m_nValue5, 1);
  AddField4(&m_nValue6, 1);
  AddField4(&m_nValue7, 1);
}

void cIntRecord8::Set(int v0, int v1, int v2, int v3, int v4, int v5, int v6, int v7) {
  m_nValue0 = v0;
  m_nValue1 = v1;
  m_nValue2 = v2;
  m_nValue3 = v3;
  m_nValue4 = v4;
  m_nValue5 = v5;
  m_nValue6 = v6;
  m_nValue7 = v7;
}
