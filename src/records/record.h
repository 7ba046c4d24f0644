#pragma once
#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/containers.h"

// The record framework: the binary frame of every file the player reads or
// writes, and the base class of every saved class.
//
// A file is an int32 data version followed by one object's data. An
// object's data begins with its generic block, which the framework reads and
// writes from the object's own description of its members:
//
//   int32 field count, then each registered field's raw bytes
//   int32 string count, then each registered string:
//     int32 length including the NUL, then (unless the length is 1) the
//     characters and the NUL
//
// after which a class adds what a description cannot hold (raw values, value
// lists, record lists: see the helpers below and records/record_list.h).
// Values are little-endian without padding; doubles are IEEE.
//
// A class describes its members per data version in SetupFields, so files of
// every older version are read with the layout they were written in and a
// class migrates the rest in its Load. The descriptions are made by each
// operation (load, save, clear, copy of the fields) for its own walk, in
// storage of the calling thread, and dropped after it: a record holds its
// values only, which keeps the many records of a stage (every cell of the
// block map is one) small. Record classes are copied with their ordinary
// copy constructor and assignment.
//
// Reading is checked: every value read, every count and every string length
// is checked against the bytes the file has left. A short or corrupt file
// fails the load (Load returns 0) with the reason in the report log, and
// LoadFile leaves the object as it was before.
//
// Writing goes through the platform's atomic writer: a file opened by
// OpenSaveFile becomes the new file only when CloseFile commits it; a failed
// save leaves the old file whole.
//
// A record class, in short:
//
//   class cLayer : public cRecord {
//    public:
//     RECORD_COPY_OPERATIONS(cLayer)
//     cLayer() { Clear(); m_nAlpha = 255; }     // the default element
//     void SetupFields(int version) override {
//       ClearDescs();
//       AddField4(&m_nKind, 1);
//       if (version > 500) AddField4(&m_nAlpha, 1);  // came in after 500
//       else AddField4(&g_nDummyField, 1);            // dropped after 500
//       AddStrings(&m_Name, 1);
//     }
//     int Load(std::FILE* file) override {          // only for class extras
//       if (!cRecord::Load(file) || !LoadRecordList(m_Parts, file)) return 0;
//       if (g_nFileVersion < 600) m_nAlpha = 128;   // migration
//       return 1;
//     }
//     void Save(std::FILE* file) override {
//       cRecord::Save(file);
//       SaveRecordList(m_Parts, file);
//     }
//     int32_t m_nKind = 0, m_nAlpha = 0;
//     std::string m_Name;
//     cVector<cPart> m_Parts;
//   };
//
//   cLayer layer;
//   if (!layer.LoadFile("data\\layer.dat")) ...  // layer keeps its values

static_assert(std::endian::native == std::endian::little, "record files are little-endian");
static_assert(std::numeric_limits<double>::is_iec559, "record files hold IEEE doubles");

class cRecord;

// The data version this program reads and writes: the newest layout of its
// files, and the number replay files carry in their extension.
constexpr int32_t kDataVersion = 881;
// Data version in use: the header of every file it writes and the layout
// every in-memory registration uses; kDataVersion but while a file of an
// older version is made (the tests make such files).
extern int32_t g_nDataVersion;
// Header of the file most recently opened by OpenLoadFile; class readers
// test it to migrate old data (nested records share it with their holder).
extern int32_t g_nFileVersion;
// 1 when the last OpenLoadFile refused a header newer than g_nDataVersion,
// 0 when it opened a file.
extern int32_t g_bFileTooNew;
// Non-zero: carriage returns are removed from every registered string read.
extern int32_t g_bStripCR;
// Sinks registered in place of obsolete fields of old versions: their bytes
// are read and thrown away.
extern int32_t g_nDummyField;
extern int16_t g_wDummyField;

// One registered block of plain data: count elements of size bytes (1, 2, 4
// or 8) at data.
struct FieldDesc {
  cRecord* owner = nullptr;
  void* data = nullptr;
  int32_t count = 0;
  int8_t size = 0;
};

// One registered std::string member.
struct StringDesc {
  cRecord* owner = nullptr;
  std::string* data = nullptr;
};

// The descriptions of one record at one version, in file order.
struct RecordDescs {
  cVector<FieldDesc> fields;
  cVector<StringDesc> strings;
};

class cRecord {
 public:
  cRecord() = default;
  cRecord(const cRecord&) = default;
  cRecord& operator=(const cRecord&) = default;
  virtual ~cRecord() = default;

  // Empties the lists being made and registers the members that a file of
  // this version holds, in file order, with AddField*/AddStrings. A member
  // that came in after version N is registered only when version > N; one
  // dropped after version N is registered up to N as the sink of its width.
  // The base registers nothing. The operations call it; called by itself it
  // registers into scratch lists that nothing reads.
  virtual void SetupFields(int version);
  // What SetupFields registers at version, as a copy.
  RecordDescs Describe(int version);

  // Reads the object's data at g_nFileVersion. The generic reader reads the
  // generic block over the members registered at the file's version (a
  // member the file's version does not hold keeps its value; nothing is
  // cleared first) and strips carriage returns from the strings read when
  // g_bStripCR is set. A class's reader starts with cRecord::Load and
  // returns 0 as soon as a part fails. Returns 1 after a complete read, 0
  // when the file is short or corrupt (the reason is logged; the object may
  // be half-read, which LoadFile undoes).
  virtual int Load(std::FILE* file);
  // Writes the object's data at g_nDataVersion: the generic block, then a
  // class's extras. Registered strings are cut at their first NUL, in memory
  // too. Write errors are caught when CloseFile commits the file.
  virtual void Save(std::FILE* file);

  // OpenLoadFile, Load, CloseFile. 1 after a complete load; 0 when the file
  // cannot be opened, is refused as newer, or is short or corrupt. On 0 the
  // object keeps the values it had before.
  int LoadFile(const char* path);
  // OpenSaveFile, Save, CloseFile: 1 when the new file is complete in
  // place, 0 when it could not be written (the old file is left whole).
  int SaveFile(const char* path);

  // Zeroes every field and empties every string registered at
  // g_nDataVersion. Unregistered members are untouched.
  void Clear();
  // Copies every field and string registered at g_nDataVersion from source,
  // which must be of the same class. Unregistered members are untouched.
  void CopyFields(const cRecord& source);

  // The copy that LoadFile keeps to undo a failed load, and the assignment
  // that puts it back. Every concrete record class (also a class derived from
  // another record class) gets both from RECORD_COPY_OPERATIONS.
  virtual std::unique_ptr<cRecord> CloneRecord() const = 0;
  virtual void AssignRecord(const cRecord& source) = 0;

 protected:
  // Registration, used only inside SetupFields. Each appends {this, address,
  // count, size}; addresses are members of this record or a sink.
  void AddField1(void* address, int count);
  void AddField2(void* address, int count);
  void AddField4(void* address, int count);
  void AddField8(void* address, int count);
  // Appends count descriptions of the same string (every use passes 1).
  void AddStrings(std::string* address, int count);
  // Empties the lists being made (SetupFields starts with it).
  void ClearDescs();

 private:
  void AddField(void* address, int count, int size);
};

// Put into the public part of every concrete record class T.
#define RECORD_COPY_OPERATIONS(T)                                                              \
  std::unique_ptr<cRecord> CloneRecord() const override { return std::make_unique<T>(*this); } \
  void AssignRecord(const cRecord& source) override { *this = static_cast<const T&>(source); }

// ---- Files -----------------------------------------------------------------

// The highest header a file may hold and still be taken for a data version
// (of this program or a newer one): the kit has counted its data versions up
// to 881 over its whole life, so a version past 16 bits is none. A negative
// header, or one above this, is no data version: the file is damaged or of
// another kind (four bytes of text read as a header are far above it).
constexpr int32_t kMaxDataVersion = 0xFFFF;

// Opens a game path for reading and reads its header into g_nFileVersion. A
// null or empty path opens the file "err". Null when the file cannot be
// opened (the globals are left as they were), is shorter than its header,
// holds no data version (negative or above kMaxDataVersion: reported as
// damaged, g_bFileTooNew 0), or holds a version above g_nDataVersion (then
// g_bFileTooNew is 1). Otherwise g_bFileTooNew is 0 and the file is
// positioned after the header.
std::FILE* OpenLoadFile(const char* path);
// Why the last file that OpenLoadFile was given could not be read, as its
// report-log line says it: "not found", "permission denied", "ends early (4
// bytes wanted at offset 99)"...; "" when that file was read or another file
// was opened since. The first reason a read meets is kept.
std::string LoadFailureOf(const char* path);
// That reason as a line under a box's text ("\n(<reason>)"), "" without one.
std::string LoadCauseLine(const char* path);
// Starts writing a game path through the atomic writer and writes
// g_nDataVersion as the header; null when the file cannot be created.
std::FILE* OpenSaveFile(const char* path);
// Ends a file of OpenLoadFile or OpenSaveFile (any other stream is simply
// closed); nothing for null. For a save this commits the new file: 1 when it
// is complete in place, 0 when a write failed (the old file stays whole).
// For a read, 1. A file of OpenLoadFile or OpenSaveFile is closed only
// through CloseFile, never with fclose.
int CloseFile(std::FILE* file);

// ---- Checked reading and writing of values ---------------------------------
// The building blocks of the class readers and writers. Every reader returns
// 1 on success and 0 on failure, after writing the reason, with the file's
// name, to the report log.

// Bytes between the read position and the end of the file; -1 when unknown.
long long BytesLeft(std::FILE* file);
// Writes "record file <name>: <reason>" to the report log.
void ReportFileError(std::FILE* file, const char* format, ...) __attribute__((format(printf, 2, 3)));

int ReadBytes(std::FILE* file, void* data, size_t size);
void WriteBytes(std::FILE* file, const void* data, size_t size);

template <class T>
int ReadValue(std::FILE* file, T& value) {
  static_assert(std::is_arithmetic_v<T>);
  return ReadBytes(file, &value, sizeof(T));
}
template <class T>
void WriteValue(std::FILE* file, const T& value) {
  static_assert(std::is_arithmetic_v<T>);
  WriteBytes(file, &value, sizeof(T));
}

// Reads an int32 count of elements that take at least minBytesEach bytes in
// the file each; a negative count or one that the bytes left cannot hold
// fails.
int ReadCount(std::FILE* file, int32_t& count, int minBytesEach);
// The count of a list where a count of 0 or below means "keep what the
// record holds": reads it into n; a positive count is accepted only when the
// bytes left can hold n elements of bytesEach bytes. 1 on success (also for
// n <= 0), 0 with the reason logged otherwise.
int ReadKeepOrCount(std::FILE* file, int32_t& n, int bytesEach);

// A string in the file's form: int32 length including the NUL, then the
// characters and the NUL unless the length is 1. Reading takes the bytes up
// to the first NUL; a length below 1 or past the end fails. No carriage
// return is stripped here. Writing writes the text up to its first NUL.
int ReadString(std::FILE* file, std::string& text);
void WriteString(std::FILE* file, const std::string& text);

// A byte or int list: int32 count, then the values. A stored count of 0 or
// below keeps the list as it is; otherwise the list is resized to the count
// (new values 0) and read. (Record lists: records/record_list.h.)
template <class T>
int LoadValueList(std::vector<T>& values, std::FILE* file) {
  static_assert(std::is_arithmetic_v<T>);
  int32_t n = 0;
  if (!ReadKeepOrCount(file, n, sizeof(T))) return 0;
  if (n <= 0) return 1;
  values.resize(n);
  return ReadBytes(file, values.data(), sizeof(T) * static_cast<size_t>(n));
}
template <class T>
void SaveValueList(const std::vector<T>& values, std::FILE* file) {
  static_assert(std::is_arithmetic_v<T>);
  WriteValue(file, static_cast<int32_t>(values.size()));
  WriteBytes(file, values.data(), sizeof(T) * values.size());
}
