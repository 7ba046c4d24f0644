/*
 * Builds the bytes of behaviour records for a chosen data version and provides the fixture that
 * loads them. A record starts with its field count, then the fields, a string count and the
 * strings, and after that any lists or sub-records with counts of their own. Version checks decide
 * which fields are present, and the count has to follow them. FlowBytes and ItemBytes take nested
 * records as finished bytes, so the caller must build those for the same version. LoadAt puts the
 * version in front and hands the result to the reader.
 */
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "records/flow.h"
#include "records/record_bytes.h"
#include "records/database.h"

// Hand-written file forms of the behaviour records, for a given data
// version, written field by field by hand (not by the classes' writers), so
// that a reader that drifts from the file form is caught.

inline Bytes CondBytes(int v, const cCondItem& c) {
  Bytes b;
  // From version 110 there are 17 fields, from 43 to 109 there are 7, and below 43 there are 6,
  // without m_bPercent.
  const int fields = v >= 110 ? (v >= 43 ? 17 : 16) : (v >= 43 ? 7 : 6);
  b.i32(fields).i8(c.m_cCondKind).i32(c.m_nValue);
  if (v >= 110) {
    b.i32(c.m_nRandMin).i32(c.m_nRandMax).i8(c.m_cObject).i8(c.m_cStatus);
    b.i8(c.m_cLeftSource).i8(c.m_cLeftVarKind).i16(c.m_sIndex).i8(c.m_cRightSource).i8(c.m_cRightObject);
    b.i8(c.m_cRightStatus).i8(c.m_cRightVarKind).i16(c.m_sRightIndex);
  } else {
    // These two values count as fields although the record keeps neither; they are non-zero so
    // that a reader storing them elsewhere is noticed.
    b.i16(0x1111).i16(0x2222);  // dropped
  }
  b.i8(c.m_cCompare);
  if (v >= 43) b.i8(c.m_bPercent);
  b.i8(c.m_cShape);
  return b.i32(0);  // no strings
}

inline Bytes KeyCondBytes(const cKeyCond& k) {
  Bytes b;
  // The five fields and the zero string count come first; the keys follow as a list with its own
  // count and are not among the five.
  b.i32(5).i8(k.m_bMirror).i16(k.m_sHoldMin).i16(k.m_sHoldMax).i8(k.m_bHoldAny).i8(k.m_cKeyMode).i32(0);
  b.i32(static_cast<int32_t>(k.m_vKey.size()));
  for (int8_t key : k.m_vKey) b.i8(key);
  return b;
}

inline Bytes MoveBytes(int v, const cEdMove& m) {
  Bytes f;
  // Counted while writing, so an optional field cannot leave the count wrong: 33 fields at version
  // 881 and 28 at 157. The fields go to a separate buffer because the count has to precede them.
  int n = 0;
  auto i8 = [&](int8_t x) { f.i8(x), ++n; };
  auto i16 = [&](int16_t x) { f.i16(x), ++n; };
  i8(m.m_cPosMode), i8(m.m_cDirection), i16(m.m_sAngle), i16(m.m_sAngleClone);
  if (v >= 158) i8(m.m_bMirrorAngle);
  i8(m.m_bUseTargetX), i8(m.m_bUseTargetY), i16(m.m_sTargetX), i16(m.m_sTargetY), i16(m.m_sTargetDotX);
  i16(m.m_sTargetDotY), i8(m.m_cCoordMode), i8(m.m_bStopAtTarget), i8(m.m_bLockX), i8(m.m_bLockY);
  i8(m.m_bMirrorX), i8(m.m_bMirrorY), i8(m.m_bTurnWithFacing), i8(m.m_bSnapToTarget);
  if (v >= 162) i8(m.m_bKeepFacing);
  i8(m.m_cSpecMode), i16(m.m_sSpeed), i16(m.m_sSpeedClone), i16(m.m_sDistance), i16(m.m_sDistanceClone);
  if (v >= 159) i8(m.m_cDistUnit);
  i16(m.m_sMoveParam), i16(m.m_sMoveParamClone), i8(m.m_bInertia), i16(m.m_sMaxSpeed);
  // There is no helper for the one double, so its count is raised by hand.
  f.f64(m.m_dTurnFactor), ++n;
  if (v >= 162) i8(m.m_cAnimeMode);
  if (v >= 767) i8(m.m_cTarget);
  return Bytes().i32(n).raw(f.s).i32(0);
}

inline Bytes ShotBytes(int v, const cEdShot& s) {
  Bytes f;
  int n = 0;
  auto i8 = [&](int8_t x) { f.i8(x), ++n; };
  auto i16 = [&](int16_t x) { f.i16(x), ++n; };
  // Three values count as a single field here, so n goes up by one. With that, a shot has 64
  // fields at version 881.
  auto i16x3 = [&](const int16_t* x) { f.i16(x[0]).i16(x[1]).i16(x[2]), ++n; };
  i8(s.m_nCount), i8(s.m_nFormation), i16x3(s.m_nFormParam);
  if (v >= 671) i8(s.m_nFormBase);
  i8(s.m_nDirMode), i8(s.m_bAim);
  if (v >= 767) i8(s.m_nAimTarget);
  i16(s.m_nAngle), i16(s.m_nAngleStep);
  if (v >= 158) i8(s.m_bMirrorAngle);
  i16(s.m_nSpread), i8(s.m_bRotateForm), i8(s.m_nClones), i16(s.m_nOffsetX), i16(s.m_nOffsetXStep);
  i16(s.m_nOffsetY), i16(s.m_nOffsetYStep), i8(s.m_bMirrorOffsetX), i8(s.m_bMirrorOffsetY), i16(s.m_nGraphic);
  i8(s.m_nZ), i8(s.m_bHidden), i8(s.m_bOwnerGroup), i8(s.m_nGroup), i8(s.m_nShotOptB), i8(s.m_nScale);
  i8(s.m_nShotOptC), i8(s.m_nMoveType), i16x3(s.m_nMoveParam);
  if (v >= 767) i8(s.m_nShotTarget);
  if (v >= 211) i8(s.m_bScrollSync);
  i16(s.m_nSpeed), i16(s.m_nSpeedStep);
  // The commas keep the three writes in one statement under the if. Separated by semicolons, the
  // last two would be written for older versions too.
  if (v >= 213) i8(s.m_bAccel), i16(s.m_nAccel), i16(s.m_nAccelStep);
  // The range value comes before its flag, unlike the acceleration and life pairs.
  i16(s.m_nRange), i8(s.m_bRange), i16(s.m_nRangeStep), i8(s.m_bStopAtRange), i8(s.m_bLife), i16(s.m_nLife);
  i16(s.m_nLifeStep), i8(s.m_bPassBlocks), i8(s.m_bPassCharas);
  if (v >= 636) i8(s.m_bPassBlockCharas);
  i8(s.m_bCancellable), i8(s.m_nStrength);
  f.i32(s.m_nPower), ++n;
  i16(s.m_nShotOptD), i8(s.m_nImpact), i16(s.m_nHitEffect), i8(s.m_nItemPalette), i16(s.m_nItemNo);
  i8(s.m_nBlockMode), i8(s.m_nShotOptF);
  if (v >= 197) i8(s.m_nShotOptG);
  i8(s.m_nPalette), i16(s.m_nPaletteNo), i8(s.m_nGroupMode), i8(s.m_nShotOptH), i8(s.m_bReverseFacing);
  if (v >= 762) i8(s.m_bAttack), i8(s.m_nAttackFlowId);
  return Bytes().i32(n).raw(f.s).i32(0);
}

// A command in a file of version v. Sub-records, carried flows and the
// parameter count are given as ready bytes.
struct ItemForm {
  int8_t list = 0, kind = 0;
  int16_t useTime = 0, useTimeClone = 0;
  int8_t parallel = 0;
  int16_t sound = 0;
  // On by default, unlike the other settings, so a test has to clear it to describe a sound with
  // this flag off.
  int8_t soundOnScreen = 1;
  int16_t anime = 0;
  std::string text;
  std::string move, shot, condList;  // record bytes; empty: absent
  std::vector<std::string> flows;    // flow bytes
  std::vector<int32_t> params;
  // Lets a test declare a count that disagrees with the values written, such as 5 with no
  // parameters behind it.
  int32_t paramCount = -1;  // -1: params.size()
};

inline Bytes ItemBytes(int v, const ItemForm& c) {
  Bytes b;
  b.i32(8).i8(c.list).i8(c.kind).i16(c.useTime).i16(c.useTimeClone).i8(c.parallel).i16(c.sound);
  b.i8(c.soundOnScreen).i16(c.anime).i32(1).str(c.text);
  // An optional sub-record is a 0 when absent, or a 1 followed by its bytes. An empty string
  // therefore always means absent.
  auto sub = [&b](const std::string& bytes) {
    if (bytes.empty())
      b.i32(0);
    else
      b.i32(1).raw(bytes);
  };
  sub(c.move);
  sub(c.shot);
  // Below 764 not even the 0 for an absent list is written, and a condList given for such a
  // version is silently left out.
  if (v >= 764) sub(c.condList);
  b.i32(static_cast<int32_t>(c.flows.size()));
  for (const std::string& flow : c.flows) b.raw(flow);
  b.i32(c.paramCount >= 0 ? c.paramCount : static_cast<int32_t>(c.params.size()));
  for (int32_t p : c.params) b.i32(p);
  return b;
}

struct FlowForm {
  std::string name;
  int8_t id = 0, group = 0, deleted = 0, condMode = 0, latch = 0, trigger = 0;
  int8_t sourceToTarget = 0, sourceTarget = 0, keyInterval = 0, keyRepeat = 0;
  std::vector<std::string> conds, keyConds, items;  // record bytes
};

inline Bytes FlowBytes(int v, const FlowForm& f) {
  Bytes b;
  // The comparisons add 1 when true, so the count is 8 below 762, 9 up to 766 and 10 from 767.
  b.i32(8 + (v >= 762) + (v >= 767));
  b.i8(f.id).i8(f.group).i8(f.deleted).i8(f.condMode).i8(f.latch).i8(f.trigger);
  if (v >= 762) b.i8(f.sourceToTarget);
  if (v >= 767) b.i8(f.sourceTarget);
  b.i8(f.keyInterval).i8(f.keyRepeat);
  // Older flows have no name: the string count is 0 and f.name is ignored.
  if (v >= 676)
    b.i32(1).str(f.name);
  else
    b.i32(0);
  // The order of the three lists is part of the file form, and each has its count even when it is
  // empty.
  for (const auto* list : {&f.conds, &f.keyConds, &f.items}) {
    b.i32(static_cast<int32_t>(list->size()));
    for (const std::string& r : *list) b.raw(r);
  }
  return b;
}

// The behaviour tests run with a database of known sizes.
class BehaviourTest : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    // The copy must be taken before the sizes change, since TearDown restores the global database
    // from it.
    saved_ = new cDatabase(g_Database);
    SetDatabaseSizes(20);
    g_bTestPlay = 0;
  }
  void TearDown() override {
    // Google Test runs this after a failed assertion in the test body as well, so the resized
    // lists do not reach the next test.
    g_Database = *saved_;
    delete saved_;
    g_bTestPlay = 0;
    RecordTest::TearDown();
  }
  // With n entries the valid indices are 0 to n - 1; the default 20 makes 19 the last one. Growing
  // a list adds default entries and keeps those already there.
  static void SetDatabaseSizes(int n) {
    g_Database.m_Animes.resize(n);
    g_Database.m_AnimeSets.resize(n);
    g_Database.m_BmpCharaExcs.resize(n);
    g_Database.m_SwordTypes.resize(n);
    g_Database.m_Effects.resize(n);
    g_Database.m_CharaEffects.resize(n);
    g_Database.m_ScrEffects.resize(n);
    g_Database.m_Pictures.resize(n);
    g_Database.m_Sounds.resize(n);
    g_Database.m_Bgms.resize(n);
  }
  template <class T>
  int LoadAt(int version, T& record, const std::string& body) {
    return LoadBytes(record, Bytes().i32(version).raw(body).s);
  }

  cDatabase* saved_ = nullptr;
};
