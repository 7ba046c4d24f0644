#pragma once
#include <cstdint>
#include <cstdio>

#include "foundation/containers.h"
#include "records/record.h"

// The tests of the behaviour scripts: one condition (cCondItem), the
// switchable condition list of a command (cCondList) and one step of a
// flow's key-input sequence (cKeyCond). Evaluating them belongs to the flow
// runtime; these classes load, migrate, save and copy them.

// One condition: a variable, a status, a state flag, a state or a distance
// compared with a value. The numbering of every member is that of
// records/flow_vocab.h (CondKind, CompareOp, the status tables).
//
// File form (generic block only, no strings), v the file's version:
//   kind i8, value i32;
//   v >= 110: rand min i32, rand max i32, object i8, status i8
//   v <  110: two int16 that are read and dropped;
//   v >= 110: left source i8, left var kind i8, index i16, right source i8,
//             right object i8, right status i8, right var kind i8,
//             right index i16;
//   compare i8, [v >= 43] percent i8, shape i8.
class cCondItem : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cCondItem)

  // Every member 0.
  cCondItem();
  void SetupFields(int version) override;
  // Generic block, then the migrations of older versions (signed byte
  // comparisons, each step seeing the ones before).
  int Load(std::FILE* file) override;
  void Save(std::FILE* file) override;
  // Conditions have nothing to normalise.
  void Validate() {}

  int8_t m_cCondKind = 0;     // CondKind
  int8_t m_cLeftSource = 0;   // status condition: 0 a status, 1 a variable
  int8_t m_cLeftVarKind = 0;  // 0 common, 1 stage
  int8_t m_cObject = 0;       // 0 self, 1-4 targets, 5 system (kind 7: 0 hero)
  int8_t m_cStatus = 0;       // status, state-flag or state index
  int16_t m_sIndex = 0;       // variable number; kind 5: the compared value
  int8_t m_cRightSource = 0;  // 0 constant, 1 random, 2 status, 3 variable
  int32_t m_nValue = 0;       // the constant; kind 7: distance in half blocks
  int32_t m_nRandMin = 0;
  int32_t m_nRandMax = 0;
  int8_t m_cRightObject = 0;
  int8_t m_cRightStatus = 0;
  int8_t m_cRightVarKind = 0;
  int16_t m_sRightIndex = 0;  // kind 7: pixels added to the distance
  int8_t m_cCompare = 0;      // CompareOp; kind 6: 0 is, 1 is not; kind 7: 0 within, 1 outside
  int8_t m_bPercent = 0;      // the right side is a percentage of the status's maximum
  int8_t m_cShape = 0;        // kind 7: 0 horizontal ... 6 circle
};

// The condition list of one command. File form: enabled i8, mode i8 (the
// generic block); then, only from version 766, the counted conditions.
// Files of versions 764 and 765 carry the two flags alone.
class cCondList : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cCondList)

  // Both flags 0, no conditions.
  cCondList();
  void SetupFields(int version) override;
  int Load(std::FILE* file) override;
  void Save(std::FILE* file) override;

  int8_t m_bEnabled = 0;       // the command's conditions are tested at all
  int8_t m_cCondListMode = 0;  // 0 all must hold, 1 one or more
  cVector<cCondItem> m_vCondItem;
};

// One step of a flow's key-input sequence. File form: mirror i8, hold min
// i16, hold max i16, hold any i8, mode i8 (the generic block); then int32 n
// and n key-state bytes. A count of 0 or less keeps the states the record
// had (19 untested keys for a new record); any other count gives that many.
class cKeyCond : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cKeyCond)

  static constexpr int kKeyCount = 19;  // 10 directions, then 9 buttons

  // The reset record.
  cKeyCond();
  void SetupFields(int version) override;
  int Load(std::FILE* file) override;
  void Save(std::FILE* file) override;
  void Validate() {}

  // Every member 0 and 19 untested keys.
  void Reset();
  // The state tested for key index, seen by a chara that faces left or
  // right: with m_bMirror set, a chara facing left reads keys 1 and 2, 5 and
  // 7, 6 and 8 swapped. Index-tested: a missing key reads element 0.
  int8_t KeyFor(int index, bool facingLeft) const;

  cVector<int8_t> m_vKey;  // KeyState per key
  int8_t m_bMirror = 0;
  int16_t m_sHoldMin = 0;  // frames a pressed key must have been held, at least
  int16_t m_sHoldMax = 0;  // and at most
  int8_t m_bHoldAny = 0;   // a pressed key matches whatever its hold time
  int8_t m_cKeyMode = 0;   // KeyCondMode
};

// Lists of key conditions: the record-list reader (records/record_list.h)
// with cKeyCond's default element.
int LoadKeyConds(cVector<cKeyCond>& target, std::FILE* file);
