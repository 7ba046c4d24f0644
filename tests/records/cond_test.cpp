/*
 * Checks the conditions and key conditions of a flow: what old versions stored, how their values
 * are migrated, and how records are saved, copied and mirrored. CondBytes, KeyCondBytes and
 * FlowBytes build the expected or old bytes, LoadAt reads them as a given version, and the fields
 * are then compared one by one. The migration table is the core of the file: its steps run one
 * after another on the same record, so a row's result can be the work of several steps.
 */
#include <gtest/gtest.h>

#include "records/flow_bytes.h"

namespace {

using CondRecords = BehaviourTest;

// CondBytes writes only what version 100 stored, so the random minimum 5 and the object 4 set on
// the first condition never reach the file and load as 0. The second condition, read right after
// the first, proves that the two dropped values were skipped with their proper size.
TEST_F(CondRecords, OldConditionsLackTheirLaterFieldsAndDropTwoValues) {
  // Version 100: kind, value, two dropped int16, compare, percent, shape.
  cCondItem first;
  first.m_cCondKind = 1;
  first.m_nValue = 77;
  first.m_cCompare = 3;
  first.m_cShape = 2;
  first.m_nRandMin = 5;  // not stored at 100
  first.m_cObject = 4;
  cCondItem second;
  second.m_cCondKind = 2;
  second.m_nValue = -9;
  second.m_bPercent = 1;
  cFlow flow;
  FlowForm form;
  form.conds = {CondBytes(100, first).s, CondBytes(100, second).s};
  ASSERT_EQ(LoadAt(100, flow, FlowBytes(100, form).s), 1);
  ASSERT_EQ(flow.m_vCond.size(), 2u);
  const cCondItem& a = flow.m_vCond[0];
  EXPECT_EQ(a.m_cCondKind, 1);
  EXPECT_EQ(a.m_nValue, 77);
  EXPECT_EQ(a.m_cCompare, 3);
  EXPECT_EQ(a.m_cShape, 2);
  EXPECT_EQ(a.m_nRandMin, 0);
  EXPECT_EQ(a.m_nRandMax, 0);
  EXPECT_EQ(a.m_cObject, 0);
  EXPECT_EQ(a.m_cStatus, 0);
  EXPECT_EQ(a.m_cLeftSource, 0);
  EXPECT_EQ(a.m_sIndex, 0);
  EXPECT_EQ(a.m_cRightObject, 0);
  EXPECT_EQ(a.m_sRightIndex, 0);
  const cCondItem& b = flow.m_vCond[1];
  EXPECT_EQ(b.m_cCondKind, 2);
  EXPECT_EQ(b.m_nValue, -9);
  EXPECT_EQ(b.m_bPercent, 1);

  // Before 43 there is no percent flag either.
  cCondItem v42;
  // Six fields: kind 3, value 8, the two dropped int16, compare 2 and shape 6. The last int32 is a
  // string count of 0.
  ASSERT_EQ(LoadAt(42, v42, Bytes().i32(6).i8(3).i32(8).i16(0).i16(0).i8(2).i8(6).i32(0).s), 1);
  EXPECT_EQ(v42.m_cCondKind, 3);
  EXPECT_EQ(v42.m_cCompare, 2);
  EXPECT_EQ(v42.m_cShape, 6);
}

// Each migration step at the last version before it stops and the first
// version it no longer applies to.
TEST_F(CondRecords, MigrationsApplyInOrderUpToTheirVersion) {
  // The order of the members matters: the table rows and the got value below are filled by
  // position.
  struct Side {
    int8_t kind, leftSource, object, status, rightSource, rightObject, rightStatus, compare;
  };
  struct Case {
    const char* what;
    int version;
    Side in, out;
  };
  // Expected values include the later steps. At 167 a status of 10 goes to 11 in step 3 and to 12
  // in step 4, while at 168 only step 4 applies and gives 11. At 159 kind 5 first becomes 7 and is
  // then rewritten as a distance condition; at 160 it stays 5, and its object 3 becomes 6 in step
  // 9. Step 9 moves objects from 2 up, leaves 1 alone and does not touch kind 7, whose object 3
  // stays 3 at 657.
  const Case cases[] = {
      // 1: kinds from 5 up moved by 2 (then the distance steps 6-8 apply to 7).
      {"kind+2", 159, {5, 1, 3, 0, 0, 0, 0, 0}, {7, 0, 0, 0, 1, 1, 0, 0}},
      {"kind+2", 160, {5, 1, 3, 0, 0, 0, 0, 0}, {5, 1, 6, 0, 0, 0, 0, 0}},
      {"kind 4 stays", 150, {4, 0, 1, 0, 0, 0, 0, 0}, {4, 0, 1, 0, 0, 0, 0, 0}},
      // 2: "standing on a block" reversed its sense.
      {"toggle", 160, {6, 0, 0, 2, 0, 0, 0, 0}, {6, 0, 0, 2, 0, 0, 0, 1}},
      {"toggle", 160, {6, 0, 0, 2, 0, 0, 0, 1}, {6, 0, 0, 2, 0, 0, 0, 0}},
      {"toggle", 161, {6, 0, 0, 2, 0, 0, 0, 0}, {6, 0, 0, 2, 0, 0, 0, 0}},
      // 3 and 4: statuses from 10, then from 5, moved by one.
      {"status>=10", 167, {4, 0, 1, 10, 2, 0, 10, 0}, {4, 0, 1, 12, 2, 0, 12, 0}},
      {"status>=10", 168, {4, 0, 1, 10, 2, 0, 10, 0}, {4, 0, 1, 11, 2, 0, 11, 0}},
      {"status>=5", 202, {4, 0, 0, 5, 2, 1, 5, 0}, {4, 0, 0, 6, 2, 1, 6, 0}},
      {"status>=5", 203, {4, 0, 0, 5, 2, 1, 5, 0}, {4, 0, 0, 5, 2, 1, 5, 0}},
      {"system left alone", 202, {4, 0, 2, 5, 0, 2, 5, 0}, {4, 0, 5, 5, 0, 5, 5, 0}},
      {"variable left alone", 202, {4, 1, 0, 5, 3, 0, 5, 0}, {4, 1, 0, 5, 3, 0, 5, 0}},
      // 5: state flags from 6.
      {"flag>=6", 209, {5, 0, 1, 6, 0, 0, 0, 0}, {5, 0, 1, 7, 0, 0, 0, 0}},
      {"flag>=6", 210, {5, 0, 1, 6, 0, 0, 0, 0}, {5, 0, 1, 6, 0, 0, 0, 0}},
      // 6-8: the distance condition's object and sides.
      {"distance object", 656, {7, 1, 3, 0, 0, 0, 0, 0}, {7, 0, 0, 0, 1, 1, 0, 0}},
      {"distance object", 657, {7, 1, 3, 0, 0, 0, 0, 0}, {7, 0, 3, 0, 1, 1, 0, 0}},
      {"distance left", 744, {7, 1, 3, 0, 2, 2, 0, 0}, {7, 0, 3, 0, 1, 1, 0, 0}},
      {"distance left", 745, {7, 1, 3, 0, 2, 2, 0, 0}, {7, 1, 3, 0, 1, 1, 0, 0}},
      {"distance right", 745, {7, 0, 3, 0, 0, 0, 0, 0}, {7, 0, 3, 0, 1, 1, 0, 0}},
      {"distance right", 746, {7, 0, 3, 0, 0, 0, 0, 0}, {7, 0, 3, 0, 0, 0, 0, 0}},
      // 9: targets came before the system object.
      {"objects+3", 766, {4, 0, 2, 1, 2, 3, 1, 0}, {4, 0, 5, 1, 2, 6, 1, 0}},
      {"objects+3", 766, {5, 0, 1, 1, 0, 0, 0, 0}, {5, 0, 1, 1, 0, 0, 0, 0}},
      {"objects+3", 700, {4, 0, 2, 1, 0, 0, 0, 0}, {4, 0, 5, 1, 0, 0, 0, 0}},
      {"objects+3", 767, {4, 0, 2, 1, 2, 3, 1, 0}, {4, 0, 2, 1, 2, 3, 1, 0}},
  };
  for (const Case& c : cases) {
    cCondItem in;
    in.m_cCondKind = c.in.kind;
    in.m_cLeftSource = c.in.leftSource;
    in.m_cObject = c.in.object;
    in.m_cStatus = c.in.status;
    in.m_cRightSource = c.in.rightSource;
    in.m_cRightObject = c.in.rightObject;
    in.m_cRightStatus = c.in.rightStatus;
    in.m_cCompare = c.in.compare;
    cCondItem out;
    // CondBytes writes the untouched input in the old form, so every difference found in out is
    // the work of the load.
    ASSERT_EQ(LoadAt(c.version, out, CondBytes(c.version, in).s), 1) << c.what;
    const Side got{out.m_cCondKind,    out.m_cLeftSource,  out.m_cObject,      out.m_cStatus,
                   out.m_cRightSource, out.m_cRightObject, out.m_cRightStatus, out.m_cCompare};
    EXPECT_EQ(got.kind, c.out.kind) << c.what << " at " << c.version;
    EXPECT_EQ(got.leftSource, c.out.leftSource) << c.what << " at " << c.version;
    EXPECT_EQ(got.object, c.out.object) << c.what << " at " << c.version;
    EXPECT_EQ(got.status, c.out.status) << c.what << " at " << c.version;
    EXPECT_EQ(got.rightSource, c.out.rightSource) << c.what << " at " << c.version;
    EXPECT_EQ(got.rightObject, c.out.rightObject) << c.what << " at " << c.version;
    EXPECT_EQ(got.rightStatus, c.out.rightStatus) << c.what << " at " << c.version;
    EXPECT_EQ(got.compare, c.out.compare) << c.what << " at " << c.version;
  }
}

// The expected bytes come from CondBytes rather than from the save under test. Values such as
// 123456, 300 and -2 would not survive a field stored too narrow or without its sign. Loading and
// saving again must give the same bytes, which covers the fields not compared by name.
TEST_F(CondRecords, ConditionSavesTheCurrentFormAndReadsItBack) {
  cCondItem c;
  c.m_cCondKind = 4;
  c.m_nValue = 123456;
  c.m_nRandMin = -5;
  c.m_nRandMax = 7;
  c.m_cObject = 5;
  c.m_cStatus = 3;
  c.m_cLeftSource = 1;
  c.m_cLeftVarKind = 1;
  c.m_sIndex = 300;
  c.m_cRightSource = 2;
  c.m_cRightObject = 4;
  c.m_cRightStatus = 9;
  c.m_cRightVarKind = 1;
  c.m_sRightIndex = -2;
  c.m_cCompare = 7;
  c.m_bPercent = 1;
  c.m_cShape = 6;
  const std::string expected = Bytes().i32(881).raw(CondBytes(881, c).s).s;
  EXPECT_EQ(Hex(Saved(c)), Hex(expected));
  cCondItem back;
  ASSERT_EQ(LoadBytes(back, expected), 1);
  EXPECT_EQ(Hex(Saved(back)), Hex(expected));
}

TEST_F(CondRecords, KeyConditionsKeepNineteenKeysUnlessTheFileHoldsSome) {
  cKeyCond fresh;
  EXPECT_EQ(fresh.m_vKey.size(), 19u);

  // Count 0: the 19 untested keys stay.
  cKeyCond none;
  // Layout: field count 5, mirror, minimum and maximum hold, hold-any, key mode, a string count of
  // 0, then the key count and one byte per key.
  ASSERT_EQ(LoadAt(881, none, Bytes().i32(5).i8(1).i16(2).i16(30).i8(1).i8(2).i32(0).i32(0).s), 1);
  EXPECT_EQ(none.m_vKey, std::vector<int8_t>(19, 0));
  EXPECT_EQ(none.m_bMirror, 1);
  EXPECT_EQ(none.m_sHoldMin, 2);
  EXPECT_EQ(none.m_sHoldMax, 30);
  EXPECT_EQ(none.m_bHoldAny, 1);
  EXPECT_EQ(none.m_cKeyMode, 2);
  // A negative count keeps them too.
  cKeyCond negative;
  ASSERT_EQ(LoadAt(881, negative, Bytes().i32(5).i8(0).i16(0).i16(0).i8(0).i8(0).i32(0).i32(-3).s), 1);
  EXPECT_EQ(negative.m_vKey.size(), 19u);
  // Another count gives that many.
  cKeyCond three;
  ASSERT_EQ(LoadAt(881, three, Bytes().i32(5).i8(0).i16(0).i16(0).i8(0).i8(0).i32(0).i32(3).i8(1).i8(2).i8(1).s), 1);
  EXPECT_EQ(three.m_vKey, (std::vector<int8_t>{1, 2, 1}));
  // A count past the end fails the load and leaves the record as it was.
  cKeyCond past;
  // The file carries 9 for this field ahead of the bad key count, so finding 4 afterwards shows
  // that a failed load does not leave the fields it had already read.
  past.m_sHoldMin = 4;
  EXPECT_EQ(LoadAt(881, past, Bytes().i32(5).i8(0).i16(9).i16(0).i8(0).i8(0).i32(0).i32(1000000).i8(1).s), 0);
  EXPECT_EQ(past.m_sHoldMin, 4);
  EXPECT_EQ(past.m_vKey.size(), 19u);
  // The log must name the refused count, not just report a failure.
  EXPECT_NE(ReportLog().find("count 1000000"), std::string::npos);

  // Saved: the five fields, then every key.
  three.m_bMirror = 1;
  EXPECT_EQ(Hex(Saved(three)), Hex(Bytes().i32(881).raw(KeyCondBytes(three).s).s));
}

TEST_F(CondRecords, MirroredKeysSwapForACharaFacingLeft) {
  cKeyCond k;
  for (int i = 0; i < 19; ++i) k.m_vKey[i] = static_cast<int8_t>(i % 3);
  // The keys of each pair get different values (1 and 2, 1 and 2, 0 and 1), because a swap of
  // equal values could not be seen.
  k.m_vKey[1] = 1;
  k.m_vKey[2] = 2;
  k.m_vKey[5] = 1;
  k.m_vKey[7] = 2;
  k.m_vKey[6] = 0;
  k.m_vKey[8] = 1;
  const int pairs[][2] = {{1, 2}, {5, 7}, {6, 8}};
  for (auto [a, b] : pairs) {
    EXPECT_EQ(k.KeyFor(a, true), k.m_vKey[a]) << "not mirrored";
    k.m_bMirror = 1;
    EXPECT_EQ(k.KeyFor(a, true), k.m_vKey[b]);
    EXPECT_EQ(k.KeyFor(b, true), k.m_vKey[a]);
    EXPECT_EQ(k.KeyFor(a, false), k.m_vKey[a]);
    // Switched off again, since the first check of the next pair expects an unmirrored condition.
    k.m_bMirror = 0;
  }
  k.m_bMirror = 1;
  // Keys outside the three pairs read as themselves even when mirrored.
  for (int i : {0, 3, 4, 9, 10, 18}) EXPECT_EQ(k.KeyFor(i, true), k.m_vKey[i]);
}

TEST_F(CondRecords, CopiesOwnTheirKeysAndConditions) {
  cKeyCond a;
  a.m_vKey = {1, 2, 0};
  a.m_sHoldMax = 9;
  cKeyCond b;
  b = a;
  b.m_vKey[0] = 2;
  EXPECT_EQ(a.m_vKey[0], 1);
  EXPECT_EQ(b.m_sHoldMax, 9);
  EXPECT_EQ(b.m_vKey.size(), 3u);
  // The reference names b itself, so an assignment that emptied its target before copying would
  // lose the keys here.
  const cKeyCond& same = b;
  b = same;  // assignment to itself leaves it as it was
  EXPECT_EQ(b.m_vKey, (std::vector<int8_t>{2, 2, 0}));

  cCondList list;
  list.m_bEnabled = 1;
  list.m_vCondItem.resize(2);
  list.m_vCondItem[1].m_nValue = 5;
  // Changing an entry of the copy must leave the original at 5, so the two lists may not share
  // their entries.
  cCondList copy = list;
  copy.m_vCondItem[1].m_nValue = 6;
  EXPECT_EQ(list.m_vCondItem[1].m_nValue, 5);
  EXPECT_EQ(copy.m_bEnabled, 1);
}

}  // namespace
