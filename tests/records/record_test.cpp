/*
 * Checks the record file format and the behaviour of loading, saving, clearing and copying on
 * failure as well as success. A sample record with every field width, strings and two unregistered
 * lists is saved and compared with hand-written bytes, then loaded from old, damaged and shortened
 * files. The frame is a 4-byte version, a field count with the fields, a string count with the
 * strings, and whatever the class adds after that. The version read on opening a file is shared
 * through globals, which several tests preset to see whether a call changes them.
 */
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "record_bytes.h"
#include "records/cmd.h"
#include "records/record.h"
#include "records/record_list.h"
#include "platform/files.h"

namespace {

// Lists a folder's entries in sorted order, because readdir promises none. Names starting with a
// dot are skipped, which drops the folder's own two entries but also hidden files. A folder that
// cannot be opened gives an empty list.
std::vector<std::string> FolderEntries(const char* folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder)) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A record of every field width, an array, a member that came in after
// version 500, an obsolete field (kept up to 300 as a sink), two strings,
// and class extras: a byte list and a record list.
class cSample : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cSample)

  cSample() {
    Clear();
    // Set after Clear, which would zero it. The value 77 marks a member that neither a load nor a
    // copy has touched.
    m_nNew = 77;
  }

  // The order of the Add calls is the order in the file, so a field must keep its place and a
  // version test must surround it when it comes or goes. Strings are counted apart from the
  // fields.
  void SetupFields(int version) override {
    ClearDescs();
    AddField1(&m_a, 1);
    AddField2(&m_b, 1);
    AddField4(m_c, 3);
    // The old value still has to be read, or the double after it would start 4 bytes too early. It
    // lands in a global that every record can share.
    if (version <= 300) AddField4(&g_nDummyField, 1);
    AddField8(&m_d, 1);
    if (version > 500) AddField4(&m_nNew, 1);
    AddStrings(&m_s1, 1);
    AddStrings(&m_s2, 1);
  }

  // The generic block is read first and the lists follow in the order Save writes them. The chain
  // stops at the first part that fails, so later parts are not read from a wrong position.
  int Load(std::FILE* file) override {
    return cRecord::Load(file) && LoadValueList(m_Bytes, file) && LoadRecordList(m_Cmds, file);
  }
  void Save(std::FILE* file) override {
    cRecord::Save(file);
    SaveValueList(m_Bytes, file);
    SaveRecordList(m_Cmds, file);
  }

  int8_t m_a = 0;
  int16_t m_b = 0;
  int32_t m_c[3] = {};
  double m_d = 0;
  int32_t m_nNew = 0;
  std::string m_s1, m_s2;
  std::vector<char> m_Bytes;  // not registered
  cVector<cCmd> m_Cmds;       // not registered
};

// Gives the members values that differ from the cleared state, including negative numbers and
// bytes that reveal a wrong byte order. The first command keeps its defaults and the second is
// changed, so a mix-up of the two shows.
cSample MakeSample() {
  cSample r;
  r.m_a = -2;
  r.m_b = 0x1234;
  r.m_c[0] = 1;
  r.m_c[1] = -1;
  r.m_c[2] = 0x01020304;
  r.m_d = 0.5;
  r.m_nNew = 9;
  r.m_s1 = "ab";
  r.m_s2 = "";
  r.m_Bytes = {7, 8};
  r.m_Cmds.resize(2);
  r.m_Cmds[1].m_bEnabled = 0;
  r.m_Cmds[1].m_Label = "x";
  return r;
}

// The sample's generic block at version 881 and its extras, written by hand.
std::string SampleBody() {
  return Bytes()
      .i32(5)
      .i8(-2)
      .i16(0x1234)
      .i32(1)
      .i32(-1)
      .i32(0x01020304)
      .f64(0.5)
      .i32(9)
      .i32(2)
      .str("ab")
      .str("")
      .i32(2)
      .raw("\x07\x08")
      .i32(2)
      .i32(1)
      .i32(1)
      .i32(1)
      .str("")
      .i32(1)
      .i32(0)
      .i32(1)
      .str("x")
      .s;
}

using RecordFile = RecordTest;

TEST_F(RecordFile, SavesEveryWidthLittleEndianWithoutPaddingAndStringsWithTheirNul) {
  cSample r = MakeSample();
  EXPECT_EQ(Hex(Saved(r)), Hex(Bytes().i32(881).raw(SampleBody()).s));
  // The hand-written bytes of the current version load back into equal values.
  cSample back;
  ASSERT_EQ(LoadBytes(back, Bytes().i32(881).raw(SampleBody()).s), 1);
  // Compares the saved forms instead of the members, which also covers both lists.
  EXPECT_EQ(Hex(Saved(back)), Hex(Saved(r)));
}

TEST_F(RecordFile, OldVersionReadsItsOwnLayoutKeepsNewerMembersAndEndsRegisteredAtTheDataVersion) {
  // Version 300: the obsolete int sits after the array, m_nNew is absent.
  std::string v300 = Bytes()
                         .i32(300)
                         .i32(5)
                         .i8(3)
                         .i16(4)
                         .i32(5)
                         .i32(6)
                         .i32(7)
                         .i32(12345)  // obsolete, thrown away
                         .f64(-1.25)
                         .i32(1)
                         .str("old")
                         .i32(0)
                         .i32(0)
                         .s;
  // Starts from filled members, so what the old file leaves alone can be told from what it sets.
  cSample r = MakeSample();
  ASSERT_EQ(LoadBytes(r, v300), 1);
  EXPECT_EQ(g_nFileVersion, 300);
  EXPECT_EQ(r.m_a, 3);
  EXPECT_EQ(r.m_b, 4);
  EXPECT_EQ(r.m_c[2], 7);
  EXPECT_EQ(r.m_d, -1.25);
  // The obsolete value was read and went to the sink, not to a member of the record.
  EXPECT_EQ(g_nDummyField, 12345);
  EXPECT_EQ(r.m_nNew, 9) << "a member the file's version lacks keeps its value";
  EXPECT_EQ(r.m_s1, "old");
  EXPECT_EQ(r.m_s2, "") << "only the stored number of strings is read";
  EXPECT_EQ(r.m_Bytes, (std::vector<char>{7, 8})) << "a stored byte count of 0 keeps the list";
  EXPECT_TRUE(r.m_Cmds.empty()) << "a record list stored with count 0 is empty";
  // At this program's version the record describes five fields, the last
  // one m_nNew, in the record itself.
  const RecordDescs now = r.Describe(g_nDataVersion);
  ASSERT_EQ(now.fields.size(), 5u);
  // The load described the version 300 layout, where index 4 is the double; the description for
  // the current version must have m_nNew there.
  EXPECT_EQ(now.fields[4].data, &r.m_nNew);
  EXPECT_EQ(now.fields[4].owner, &r);
}

TEST_F(RecordFile, NewerOrImpossibleHeaderIsRefusedAndTheObjectIsUntouched) {
  // A newer program's version is told apart from a header that is no data
  // version at all (a damaged file, or text such as "stop" read as one).
  const struct {
    // The tests' data version is 881, so 882 and 0xFFFF count as too new, while 0x10000 and above
    // count as no version.
    uint32_t header;
    int tooNew;
  } cases[] = {{882u, 1}, {0xFFFFu, 1}, {0x10000u, 0}, {0xFFFFFFFFu, 0}, {0x706F7473u, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    cSample r = MakeSample();
    std::string before = Saved(r);
    // Preset to the opposite of the expected flag, so the load has to write it in both directions.
    g_bFileTooNew = 1 - c.tooNew;
    g_nFileVersion = 5;
    EXPECT_EQ(LoadBytes(r, Bytes().i32(static_cast<int32_t>(c.header)).raw(SampleBody()).s), 0);
    EXPECT_EQ(g_bFileTooNew, c.tooNew);
    // A too-new version is still recorded, for example 882; an impossible header leaves the preset
    // 5 in place.
    EXPECT_EQ(g_nFileVersion, c.tooNew ? static_cast<int32_t>(c.header) : 5);
    EXPECT_EQ(Hex(Saved(r)), Hex(before));
  }
  // The next file that opens clears the flag.
  cSample r;
  EXPECT_EQ(LoadBytes(r, Bytes().i32(881).raw(SampleBody()).s), 1);
  EXPECT_EQ(g_bFileTooNew, 0);
}

TEST_F(RecordFile, MissingFileChangesNoGlobalAndNullOrEmptyPathOpensErr) {
  // Values that a successful open would replace, so any write by the failed open shows.
  g_nFileVersion = 123;
  g_bFileTooNew = 1;
  cSample r;
  EXPECT_EQ(r.LoadFile("missing.dat"), 0);
  EXPECT_EQ(g_nFileVersion, 123);
  EXPECT_EQ(g_bFileTooNew, 1);

  // A null or empty path falls back to a file with this name, so both loads below succeed.
  WriteNativeFile("err", Bytes().i32(881).raw(SampleBody()).s);
  EXPECT_EQ(r.LoadFile(nullptr), 1);
  EXPECT_EQ(r.m_s1, "ab");
  // Emptied so that the second load has to fill it again.
  r.m_s1.clear();
  EXPECT_EQ(r.LoadFile(""), 1);
  EXPECT_EQ(r.m_s1, "ab");
}

TEST_F(RecordFile, CarriageReturnsAreStrippedOnlyWhileSwitchedOn) {
  cCmd cmd;
  // The stored length 5 counts both carriage returns and the NUL. The explicit size 9 (4 length
  // bytes and 5 text bytes) is needed because the literal contains NULs.
  std::string file = Bytes().i32(881).i32(1).i32(1).i32(1).raw(std::string("\x05\0\0\0a\r\rb\0", 9)).s;
  g_bStripCR = 1;
  ASSERT_EQ(LoadBytes(cmd, file), 1);
  EXPECT_EQ(cmd.m_Label, "ab");
  g_bStripCR = 0;
  ASSERT_EQ(LoadBytes(cmd, file), 1);
  EXPECT_EQ(cmd.m_Label, "a\r\rb");
}

TEST_F(RecordFile, StoredStringIsReadUpToItsFirstNulAndSavingCutsTheMemberThere) {
  cCmd cmd;
  // All 5 bytes belong to the string, but the text ends at the NUL after two of them.
  ASSERT_EQ(LoadBytes(cmd, Bytes().i32(881).i32(1).i32(1).i32(1).i32(5).raw(std::string("ab\0cd", 5)).s), 1);
  EXPECT_EQ(cmd.m_Label, "ab");
  // Without a NUL inside its length the stored length bounds the text.
  ASSERT_EQ(LoadBytes(cmd, Bytes().i32(881).i32(1).i32(1).i32(1).i32(3).raw("xyz").s), 1);
  EXPECT_EQ(cmd.m_Label, "xyz");

  cmd.m_Label = std::string("pq\0rs", 5);
  EXPECT_EQ(Hex(Saved(cmd)), Hex(Bytes().i32(881).i32(1).i32(1).i32(1).str("pq").s));
  // Saving shortens the member in memory too, not just the bytes in the file.
  EXPECT_EQ(cmd.m_Label, "pq");
}

TEST_F(RecordFile, LongStringsAreSavedWhole) {
  cCmd cmd;
  cmd.m_Label = std::string(70000, 'k');
  std::string saved = Saved(cmd);
  // Version 4, field count and flag 8, string count 4, length 4, then 70000 characters and their
  // NUL.
  EXPECT_EQ(saved.size(), 4u + 8u + 4u + 4u + 70001u);
  cCmd back;
  back.m_Label = "-";
  ASSERT_EQ(LoadBytes(back, saved), 1);
  EXPECT_EQ(back.m_Label, cmd.m_Label);
}

// Files that break the frame: each fails the load, keeps the object as it
// was and writes its reason to the report log.
TEST_F(RecordFile, CorruptCountsAndLengthsFailTheLoadAndKeepTheObject) {
  const std::string head = Bytes().i32(881).s;
  struct Case {
    const char* what;
    std::string bytes;
    const char* logged;
  };
  // The sample's generic block takes 46 bytes, so after the 4-byte version the byte list's count
  // stands at offset 50, as the log text says. Cases that cut the body there replace just the
  // lists. In the last one the element has its field count and flag but no string count, so the
  // file ends inside it.
  const std::vector<Case> cases = {
      {"surplus field", Bytes().raw(head).i32(6).s, "holds 6 fields where a version 881 record has 5"},
      {"negative field count", Bytes().raw(head).i32(-1).s, "holds -1 fields"},
      {"surplus string", Bytes().raw(head).i32(5).i8(0).i16(0).i32(0).i32(0).i32(0).f64(0).i32(0).i32(3).s,
       "holds 3 strings where a version 881 record has 2"},
      {"string length 0", Bytes().raw(head).i32(5).i8(0).i16(0).i32(0).i32(0).i32(0).f64(0).i32(0).i32(1).i32(0).s,
       "string length 0"},
      {"string length negative",
       Bytes().raw(head).i32(5).i8(0).i16(0).i32(0).i32(0).i32(0).f64(0).i32(0).i32(1).i32(-7).s, "string length -7"},
      {"string past the end",
       Bytes().raw(head).i32(5).i8(0).i16(0).i32(0).i32(0).i32(0).f64(0).i32(0).i32(1).i32(1000).raw("ab").s,
       "runs past the end (2 bytes left)"},
      {"byte list count past the end", Bytes().raw(head).raw(SampleBody().substr(0, 46)).i32(3).raw("\x01\x02").s,
       "count 3 at offset 50 needs more than the 2 bytes left"},
      {"negative record count", Bytes().raw(head).raw(SampleBody().substr(0, 46)).i32(0).i32(-2).s,
       "negative count -2"},
      {"record count past the end",
       Bytes().raw(head).raw(SampleBody().substr(0, 46)).i32(0).i32(0x7FFFFFFF).raw(std::string(40, '\0')).s,
       "count 2147483647"},
      {"element too short", Bytes().raw(head).raw(SampleBody().substr(0, 46)).i32(0).i32(1).i32(1).i32(1).s,
       "ends early"},
  };
  for (const Case& c : cases) {
    InitLog("Report_Game.txt");
    cSample r = MakeSample();
    // Taken before the load, so a single changed member or list entry makes the comparison below
    // fail.
    std::string before = Saved(r);
    EXPECT_EQ(LoadBytes(r, c.bytes), 0) << c.what;
    EXPECT_EQ(Hex(Saved(r)), Hex(before)) << c.what;
    std::string log = ReportLog();
    EXPECT_NE(log.find("record file load.dat: "), std::string::npos) << c.what << "\n" << log;
    EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << "\n" << log;
  }
}

TEST_F(RecordFile, EveryCutOfAValidFileFailsCleanlyAndKeepsTheObject) {
  cSample full = MakeSample();
  full.m_s2 = "second";
  const std::string file = Saved(full);
  // The file equals the sample's body after its 4-byte version, except that storing "second" in
  // place of the empty string adds 7 bytes.
  ASSERT_EQ(file.size(), 4 + SampleBody().size() + 7);
  // Cuts 0 to 3 end inside the version itself, and the last cut lacks one byte of the last
  // command's text.
  for (size_t cut = 0; cut < file.size(); ++cut) {
    cSample r;
    // The object differs from the file in a string and in its list length, so a partly applied
    // load cannot pass unseen.
    r.m_s1 = "kept";
    r.m_Cmds.resize(3);
    std::string before = Saved(r);
    EXPECT_EQ(LoadBytes(r, file.substr(0, cut)), 0) << "cut after " << cut << " bytes";
    EXPECT_EQ(Saved(r), before) << "cut after " << cut << " bytes";
  }
  cSample r;
  EXPECT_EQ(LoadBytes(r, file), 1);
  EXPECT_EQ(Saved(r), file);
}

TEST_F(RecordFile, FewerStoredFieldsReadOnlyThoseAndTheRestKeepTheirValues) {
  cSample r = MakeSample();
  // One field is stored and no strings, and both lists have count 0. Fewer fields than the version
  // describes are accepted, unlike a surplus.
  ASSERT_EQ(LoadBytes(r, Bytes().i32(881).i32(1).i8(42).i32(0).i32(0).i32(0).s), 1);
  EXPECT_EQ(r.m_a, 42);
  EXPECT_EQ(r.m_b, 0x1234);
  EXPECT_EQ(r.m_s1, "ab");
}

TEST_F(RecordFile, FailedSaveReturnsZeroAndLeavesTheOldFileWhole) {
  cCmd cmd;
  cmd.m_Label = "new";
  EXPECT_EQ(cmd.SaveFile("missing_folder\\slot.dat"), 0);
  // The path was given with a backslash and is reported with a forward slash.
  EXPECT_NE(ReportLog().find("record file missing_folder/slot.dat: could not be written (No such file or directory); "
                             "the old file is kept"),
            std::string::npos);
  // The new file cannot take the place of a folder: the commit fails.
  ASSERT_TRUE(platform::MakeFolder("slot"));
  // A file inside the folder lets the test see that the failed save left its contents alone.
  WriteNativeFile("slot/inside", "old contents");
  EXPECT_EQ(cmd.SaveFile("slot"), 0);
  EXPECT_EQ(ReadNativeFile("slot/inside"), "old contents");
  EXPECT_EQ(FolderEntries("."), (std::vector<std::string>{"Report_Game.txt", "slot"}))
      << "no temporary file is left behind";
  EXPECT_NE(ReportLog().find("record file slot: could not be written (Is a directory); the old file is kept"),
            std::string::npos);

  WriteNativeFile("slot.dat", "old contents");
  EXPECT_EQ(cmd.SaveFile("slot.dat"), 1);
  // A successful save replaces the old contents entirely, so none of the longer old text remains.
  EXPECT_EQ(ReadNativeFile("slot.dat"), Bytes().i32(881).i32(1).i32(1).i32(1).str("new").s);
}

TEST_F(RecordFile, OpenLoadFileAndCloseFileFrameSeveralRecordsInOneFile) {
  cCmd a, b;
  a.m_Label = "first";
  b.m_bEnabled = 0;
  // Both records share the one version written at the front, so they are written and read with
  // Save and Load rather than SaveFile and LoadFile, which handle a whole file each.
  std::FILE* out = OpenSaveFile("two.dat");
  ASSERT_NE(out, nullptr);
  a.Save(out);
  b.Save(out);
  EXPECT_FALSE(NativeFileExists("two.dat")) << "the file appears only when it is complete";
  EXPECT_EQ(CloseFile(out), 1);

  cCmd ra, rb;
  std::FILE* in = OpenLoadFile("two.dat");
  ASSERT_NE(in, nullptr);
  // Records carry no index, so they must be read in the order they were written.
  EXPECT_EQ(ra.Load(in), 1);
  EXPECT_EQ(rb.Load(in), 1);
  EXPECT_EQ(BytesLeft(in), 0);
  EXPECT_EQ(CloseFile(in), 1);
  EXPECT_EQ(ra.m_Label, "first");
  EXPECT_EQ(rb.m_bEnabled, 0);
  EXPECT_EQ(CloseFile(nullptr), 0);

  // Only 2 of the version's 4 bytes: the open fails before any record is read.
  WriteNativeFile("short.dat", "\x71\x03");
  EXPECT_EQ(OpenLoadFile("short.dat"), nullptr);
}

using RecordFields = RecordTest;

TEST_F(RecordFields, ClearZeroesRegisteredMembersOnlyAndCopyFieldsCopiesThemOnly) {
  cSample r = MakeSample();
  r.Clear();
  EXPECT_EQ(r.m_a, 0);
  EXPECT_EQ(r.m_c[2], 0);
  EXPECT_EQ(r.m_d, 0.0);
  EXPECT_EQ(r.m_nNew, 0);
  EXPECT_EQ(r.m_s1, "");
  EXPECT_EQ(r.m_Bytes.size(), 2u) << "unregistered members are untouched";
  EXPECT_EQ(r.m_Cmds.size(), 2u);

  cSample source = MakeSample();
  source.m_s2 = "two";
  cSample target;
  target.m_Bytes = {1};
  target.CopyFields(source);
  EXPECT_EQ(target.m_b, 0x1234);
  EXPECT_EQ(target.m_c[1], -1);
  EXPECT_EQ(target.m_nNew, 9);
  EXPECT_EQ(target.m_s2, "two");
  // The byte list is not registered, so CopyFields leaves the target's own {1} where an assignment
  // would have copied it.
  EXPECT_EQ(target.m_Bytes, std::vector<char>{1});
  EXPECT_TRUE(target.m_Cmds.empty());
  // Copying fields must not copy the source's addresses: the target still describes its own
  // members.
  EXPECT_EQ(target.Describe(g_nDataVersion).fields[0].data, &target.m_a);
}

}  // namespace
