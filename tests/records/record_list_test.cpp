/*
 * Checks that records can be copied, assigned and kept in lists without their field descriptions
 * pointing at another object. Three small record classes cover plain fields, an owned sub-record
 * and a default state that differs from the cleared one. SetupFields describes the members that
 * Clear, saving and loading work on; the tests then copy or load such records, change one side and
 * check the other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "record_bytes.h"
#include "records/cmd.h"
#include "records/record_list.h"

namespace {

// A sub-record and a holder that owns up to one of it, in the way a command
// owns its movement, shot and condition records.
class cPart : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cPart)
  cPart() { Clear(); }
  // The version is ignored, so the layout is the same for old and new files.
  void SetupFields(int) override {
    ClearDescs();
    AddField4(&m_nValue, 1);
  }
  int32_t m_nValue = 0;
};

class cHolder : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cHolder)
  cHolder() { Clear(); }
  void SetupFields(int) override {
    ClearDescs();
    AddField4(&m_nId, 1);
    AddStrings(&m_Name, 1);
  }
  int32_t m_nId = 0;
  std::string m_Name;
  // Not registered in SetupFields, so it is copied with the holder but does not appear in the
  // saved bytes the tests expect.
  cOwnedRecord<cPart> m_Part;
  cVector<cCmd> m_Cmds;
};

// A class whose default element differs from the cleared state, with a
// member that its assignment leaves alone (a run-time value).
class cDefaulted : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cDefaulted)
  cDefaulted() {
    Clear();
    // Must follow Clear, which zeroes registered members and would wipe the 5.
    m_nA = 5;
  }
  cDefaulted(const cDefaulted&) = default;
  // m_nLocal is left out on purpose of the tests below: after an assignment the target still has
  // its own value, whereas the defaulted copy constructor takes the source's.
  cDefaulted& operator=(const cDefaulted& o) {
    cRecord::operator=(o);
    m_nA = o.m_nA;
    m_nB = o.m_nB;
    return *this;
  }
  void SetupFields(int version) override {
    ClearDescs();
    // A version 100 element holds one field, m_nB; from 101 on it holds two, with m_nA first.
    if (version > 100) AddField4(&m_nA, 1);
    AddField4(&m_nB, 1);
  }
  int32_t m_nA = 0, m_nB = 0;
  int32_t m_nLocal = 5;
};

using RecordCopies = RecordTest;

TEST_F(RecordCopies, AssignedRecordSavesItsOwnValuesAfterTheSourceIsGone) {
  cHolder target;
  {
    cHolder source;  // registered: its lists point into it
    source.m_nId = 41;
    source.m_Name = "src";
    target = source;
    // Changed after the assignment, so a target still reading through the source's fields would
    // save 0 instead of 41.
    source.m_nId = 0;
  }
  EXPECT_EQ(Hex(Saved(target)), Hex(Bytes().i32(881).i32(1).i32(41).i32(1).str("src").s));
  // Each description must name the target as owner, since the source has been destroyed by now.
  for (const FieldDesc& d : target.Describe(g_nDataVersion).fields) EXPECT_EQ(d.owner, &target);

  cHolder built(target);  // copy construction
  built.m_nId = 7;
  EXPECT_EQ(Hex(Saved(built)), Hex(Bytes().i32(881).i32(1).i32(7).i32(1).str("src").s));
  EXPECT_EQ(target.m_nId, 41);
}

TEST_F(RecordCopies, OwnedSubRecordIsCopiedDeeplyRemovedWithTheSourceAndKeptOnSelfAssignment) {
  cHolder source;
  source.m_Part.Create().m_nValue = 3;
  cHolder copy = source;
  ASSERT_TRUE(copy.m_Part);
  EXPECT_NE(copy.m_Part.get(), source.m_Part.get());
  copy.m_Part->m_nValue = 9;
  EXPECT_EQ(source.m_Part->m_nValue, 3);

  cHolder without;
  copy = without;
  EXPECT_FALSE(copy.m_Part) << "a source without the sub-record removes the target's";

  cHolder& alias = source;
  source = alias;
  ASSERT_TRUE(source.m_Part);
  EXPECT_EQ(source.m_Part->m_nValue, 3);

  cOwnedRecord<cPart>& part = source.m_Part;
  // Assigns the owner to itself directly, without the holder's assignment around it.
  part = source.m_Part;
  ASSERT_TRUE(part);
  EXPECT_EQ(part->m_nValue, 3);
}

TEST_F(RecordCopies, AssignRecordsResizesWithDefaultElementsThenAssignsEach) {
  std::vector<cDefaulted> three(3), one(1);
  one[0].m_nA = 1;
  one[0].m_nB = 2;
  AssignRecords(three, one);
  ASSERT_EQ(three.size(), 1u);
  EXPECT_EQ(three[0].m_nA, 1);
  EXPECT_EQ(three[0].m_nB, 2);

  std::vector<cDefaulted> source(3);
  for (int i = 0; i < 3; ++i) {
    source[i].m_nB = 10 + i;
    source[i].m_nLocal = 20 + i;
  }
  std::vector<cDefaulted> target(1);
  target[0].m_nLocal = 1;
  AssignRecords(target, source);
  ASSERT_EQ(target.size(), 3u);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(target[i].m_nB, 10 + i);
  // Element 0 existed before the resize and assignment skips m_nLocal, so it keeps 1 rather than
  // taking the source's 20.
  EXPECT_EQ(target[0].m_nLocal, 1);
  EXPECT_EQ(target[1].m_nLocal, 5) << "new elements are built from the default element, then assigned";
  EXPECT_EQ(target[2].m_nLocal, 5);
}

TEST_F(RecordCopies, LoadRecordListEmptiesThenLoadsOverDefaultElements) {
  // Version 100 elements hold only m_nB: m_nA keeps the default element's 5.
  cVector<cDefaulted> list(4);
  list[0].m_nA = 99;
  // One version and the count 2 head the file; each element is then a field count of 1, its value
  // and a string count of 0.
  WriteNativeFile("list.dat", Bytes().i32(100).i32(2).i32(1).i32(7).i32(0).i32(1).i32(8).i32(0).s);
  std::FILE* f = OpenLoadFile("list.dat");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(LoadRecordList(list, f), 1);
  CloseFile(f);
  ASSERT_EQ(list.size(), 2u);
  // The 99 set above is gone because the old elements are dropped before the load.
  EXPECT_EQ(list[0].m_nA, 5);
  EXPECT_EQ(list[0].m_nB, 7);
  EXPECT_EQ(list[1].m_nB, 8);

  WriteNativeFile("empty.dat", Bytes().i32(881).i32(0).s);
  f = OpenLoadFile("empty.dat");
  EXPECT_EQ(LoadRecordList(list, f), 1);
  CloseFile(f);
  EXPECT_TRUE(list.empty());
}

}  // namespace
