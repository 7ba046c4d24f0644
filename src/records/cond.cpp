/*
 * Loads, upgrades and saves conditions, condition lists and key steps. Each Load reads the generic
 * block laid out by SetupFields, then any counted list, and cCondItem alone rewrites old values to
 * the current numbering. Those rewrites run oldest version first, each working on the result of
 * the ones before, so their order and their version limits belong together.
 */
#include "records/cond.h"

#include "records/record_list.h"

// ---- cCondItem ---------------------------------------------------------------

cCondItem::cCondItem() { Clear(); }

void cCondItem::SetupFields(int version) {
  ClearDescs();
  AddField1(&m_cCondKind, 1);
  AddField4(&m_nValue, 1);
  if (version >= 110) {
    AddField4(&m_nRandMin, 1);
    AddField4(&m_nRandMax, 1);
    AddField1(&m_cObject, 1);
    AddField1(&m_cStatus, 1);
    AddField1(&m_cLeftSource, 1);
    AddField1(&m_cLeftVarKind, 1);
    AddField2(&m_sIndex, 1);
    AddField1(&m_cRightSource, 1);
    AddField1(&m_cRightObject, 1);
    AddField1(&m_cRightStatus, 1);
    AddField1(&m_cRightVarKind, 1);
    AddField2(&m_sRightIndex, 1);
  } else {
    // Old files hold two int16 values here; they must still be read, or the fields after them
    // would come from the wrong bytes. Both land in one scratch variable.
    AddField2(&g_wDummyField, 1);
    AddField2(&g_wDummyField, 1);
  }
  AddField1(&m_cCompare, 1);
  if (version >= 43) AddField1(&m_bPercent, 1);
  AddField1(&m_cShape, 1);
}

int cCondItem::Load(std::FILE* file) {
  if (!cRecord::Load(file)) return 0;
  const int v = g_nFileVersion;
  if (v < 881) {
    // Status indices shifted when statuses were inserted: the left side
    // names a status when it is a status of an object other than the
    // system (old object 2), the right side likewise.
    auto shiftStatuses = [this](int from) {
      if (m_cLeftSource == 0 && m_cObject != 2 && m_cStatus >= from) ++m_cStatus;
      if (m_cRightSource == 2 && m_cRightObject != 2 && m_cRightStatus >= from) ++m_cRightStatus;
    };
    // Kinds from 5 up move by two, so old 5 becomes 7. After this a file below 160 has no kind 5
    // or 6, and the steps for those kinds act on versions from 160 on.
    if (v < 160 && m_cCondKind >= 5) m_cCondKind = static_cast<int8_t>(m_cCondKind + 2);
    if (v < 161 && m_cCondKind == 6 && m_cStatus == 2) {
      if (m_cCompare == 0)
        m_cCompare = 1;
      else if (m_cCompare == 1)
        m_cCompare = 0;
    }
    // The later insertion must be applied second: old status 9 stays 9 here and becomes 10 in the
    // step at 5. The other way round it would go to 10 and then 11.
    if (v < 168 && m_cCondKind == 4) shiftStatuses(10);
    if (v < 203 && m_cCondKind == 4) shiftStatuses(5);
    if (v < 210 && m_cCondKind == 5 && m_cObject != 2 && m_cStatus >= 6) ++m_cStatus;
    if (v < 657 && m_cCondKind == 7) m_cObject = 0;
    if (v < 745 && m_cCondKind == 7) m_cLeftSource = 0;
    if (v < 746 && m_cCondKind == 7) {
      m_cRightSource = 1;
      m_cRightObject = 1;
    }
    // Targets 1-4 came in before the system object: old 2 (system) is 5.
    if (v < 767 && (m_cCondKind == 4 || m_cCondKind == 5)) {
      // Comes after the status shifts because they still test for old object 2 as the system.
      if (m_cObject >= 2) m_cObject = static_cast<int8_t>(m_cObject + 3);
      if (m_cRightObject >= 2) m_cRightObject = static_cast<int8_t>(m_cRightObject + 3);
    }
  }
  Validate();
  return 1;
}

void cCondItem::Save(std::FILE* file) {
  Validate();
  cRecord::Save(file);
}

// ---- cCondList ---------------------------------------------------------------

cCondList::cCondList() { Clear(); }

void cCondList::SetupFields(int) {
  ClearDescs();
  AddField1(&m_bEnabled, 1);
  AddField1(&m_cCondListMode, 1);
}

int cCondList::Load(std::FILE* file) {
  if (!cRecord::Load(file)) return 0;
  // Reading a count from an older file would eat bytes of whatever follows, so the list is left as
  // it was.
  if (g_nFileVersion >= 766) return LoadRecordList(m_vCondItem, file);
  return 1;
}

void cCondList::Save(std::FILE* file) {
  cRecord::Save(file);
  SaveRecordList(m_vCondItem, file);
}

// ---- cKeyCond ----------------------------------------------------------------

cKeyCond::cKeyCond() { Reset(); }

void cKeyCond::Reset() {
  Clear();
  m_vKey.assign(kKeyCount, 0);
}

void cKeyCond::SetupFields(int) {
  ClearDescs();
  AddField1(&m_bMirror, 1);
  AddField2(&m_sHoldMin, 1);
  AddField2(&m_sHoldMax, 1);
  AddField1(&m_bHoldAny, 1);
  AddField1(&m_cKeyMode, 1);
}

int cKeyCond::Load(std::FILE* file) {
  if (!cRecord::Load(file)) return 0;
  if (!LoadValueList(m_vKey, file)) return 0;
  Validate();
  return 1;
}

void cKeyCond::Save(std::FILE* file) {
  Validate();
  cRecord::Save(file);
  WriteValue(file, static_cast<int32_t>(m_vKey.size()));
  WriteBytes(file, m_vKey.data(), m_vKey.size());
}

int8_t cKeyCond::KeyFor(int index, bool facingLeft) const {
  if (m_bMirror && facingLeft) {
    // Only the local index changes, so one stored step serves both directions: facing left, 6
    // reads key 8 and 3 still reads key 3.
    switch (index) {
      case 1: index = 2; break;
      case 2: index = 1; break;
      case 5: index = 7; break;
      case 7: index = 5; break;
      case 6: index = 8; break;
      case 8: index = 6; break;
      default: break;
    }
  }
  return m_vKey[index];
}

int LoadKeyConds(cVector<cKeyCond>& target, std::FILE* file) { return LoadRecordList(target, file); }
