/*
 * Reads and writes records as a counted run of fields and a counted run of strings behind a
 * version header. A record names its members in SetupFields; Described collects their addresses
 * for one operation, and Load, Save, Clear and CopyFields walk those lists. Files come from
 * OpenLoadFile or OpenSaveFile and go back through CloseFile, which commits a save. A table
 * guarded by a mutex links each such handle to its name, size and writer. Failures are logged, and
 * the first one of the latest load is kept for LoadFailureOf.
 */
#include "records/record.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <typeinfo>
#include <vector>

#include "foundation/log.h"
#include "foundation/msgbox.h"
#include "foundation/text.h"
#include "platform/files.h"

int32_t g_nDataVersion = kDataVersion;
// Taken from the header of the file opened last. Load picks its field list by it, so a record must
// be read before another file is opened.
int32_t g_nFileVersion = 0;
int32_t g_bFileTooNew = 0;
int32_t g_bStripCR = 1;
// Targets for values a record registers but does not keep; CopyFields skips them.
int32_t g_nDummyField = 0;
int16_t g_wDummyField = 0;

namespace {

// The files that OpenLoadFile and OpenSaveFile handed out: their game names
// for the log, the size of a file being read, and the writer of a file being
// saved.
struct OpenRecordFile {
  std::string path;
  long long size = -1;
  std::unique_ptr<platform::AtomicFileWriter> writer;
};

struct OpenFiles {
  // Guards files and is not recursive, so NameOf must not be called while it is held.
  std::mutex mutex;
  std::map<std::FILE*, OpenRecordFile> files;
};

// Never destroyed: a file may still be closed while the program ends.
OpenFiles& Open() {
  static OpenFiles* open = new OpenFiles;
  return *open;
}

std::string NameOf(std::FILE* file) {
  OpenFiles& open = Open();
  std::lock_guard lock(open.mutex);
  auto it = open.files.find(file);
  return it == open.files.end() ? std::string("(stream)") : it->second.path;
}

// Drops a file of OpenSaveFile without committing it: its writer removes
// the temporary file and the old file stays as it was.
void DiscardSaveFile(std::FILE* file) {
  // Declared before the lock, so it is destroyed after the mutex is released and the temporary
  // file is removed outside the lock.
  std::unique_ptr<platform::AtomicFileWriter> writer;
  OpenFiles& open = Open();
  std::lock_guard lock(open.mutex);
  auto it = open.files.find(file);
  if (it == open.files.end()) return;
  writer = std::move(it->second.writer);
  open.files.erase(it);
}

// The first reason the file OpenLoadFile was last given could not be read.
struct LoadFailure {
  std::mutex mutex;
  std::string path;
  std::string cause;
};
LoadFailure& Failure() {
  static LoadFailure* failure = new LoadFailure;
  return *failure;
}
void StartLoadFailure(const std::string& path) {
  LoadFailure& f = Failure();
  std::lock_guard lock(f.mutex);
  f.path = path;
  f.cause.clear();
}
void NoteLoadFailure(const std::string& path, const std::string& cause) {
  LoadFailure& f = Failure();
  std::lock_guard lock(f.mutex);
  // The first cause is kept because later reports about the same load tend to be its consequences.
  // A report for another path is not taken.
  if (f.path == path && f.cause.empty()) f.cause = cause;
}

bool IsSink(const void* data) { return data == &g_nDummyField || data == &g_wDummyField; }

}  // namespace

// ---- Files -----------------------------------------------------------------

std::FILE* OpenLoadFile(const char* path) {
  std::string name = (path && *path) ? path : "err";
  StartLoadFailure(name);
  std::FILE* file = platform::OpenFile(name, "rb");
  if (!file) {
    NoteLoadFailure(name, platform::WhyUnreadable(name));
    return nullptr;
  }
  int32_t header = 0;
  if (std::fread(&header, sizeof header, 1, file) != 1) {
    // A folder opens, and its first read says what it is.
    const std::string why = std::ferror(file) ? platform::ReadFailureOf(errno) : "shorter than its version header";
    Log("record file %s: %s; not read", platform::ShownGamePath(name).c_str(), why.c_str());
    NoteLoadFailure(name, why);
    std::fclose(file);
    g_bFileTooNew = 0;
    return nullptr;
  }
  if (header < 0 || header > kMaxDataVersion) {
    // No data version at all: not a file of this kind, or damaged. Told
    // apart from a file of a newer program.
    const std::string why =
        "damaged or not this kind of file (its header " + std::to_string(header) + " is no data version)";
    Log("record file %s: %s; not read", platform::ShownGamePath(name).c_str(), why.c_str());
    NoteLoadFailure(name, why);
    g_bFileTooNew = 0;
    std::fclose(file);
    return nullptr;
  }
  g_nFileVersion = header;
  if (static_cast<uint32_t>(header) > static_cast<uint32_t>(g_nDataVersion)) {
    const std::string why =
        "data version " + std::to_string(header) + " is newer than this program's " + std::to_string(g_nDataVersion);
    Log("record file %s: %s; not read", platform::ShownGamePath(name).c_str(), why.c_str());
    NoteLoadFailure(name, why);
    g_bFileTooNew = 1;
    std::fclose(file);
    return nullptr;
  }
  g_bFileTooNew = 0;
  long long size = -1;
  struct stat st;
  if (::fstat(::fileno(file), &st) == 0 && S_ISREG(st.st_mode)) size = st.st_size;
  OpenFiles& open = Open();
  std::lock_guard lock(open.mutex);
  open.files[file] = OpenRecordFile{name, size, nullptr};
  return file;
}

std::FILE* OpenSaveFile(const char* path) {
  std::string name = path ? path : "";
  auto writer = std::make_unique<platform::AtomicFileWriter>();
  if (!writer->Open(name)) {
    Log("record file %s: could not be written (%s); the old file is kept", platform::ShownGamePath(name).c_str(),
        platform::LastWriteFailure().c_str());
    return nullptr;
  }
  std::FILE* file = writer->File();
  WriteValue(file, g_nDataVersion);
  OpenFiles& open = Open();
  std::lock_guard lock(open.mutex);
  open.files[file] = OpenRecordFile{name, -1, std::move(writer)};
  return file;
}

int CloseFile(std::FILE* file) {
  if (!file) return 0;
  OpenRecordFile entry;
  bool known = false;
  {
    OpenFiles& open = Open();
    std::lock_guard lock(open.mutex);
    auto it = open.files.find(file);
    if (it != open.files.end()) {
      entry = std::move(it->second);
      // Taken out before the close, since the address of a closed handle may be given to a file
      // opened on another thread, whose entry would then be erased.
      open.files.erase(it);
      known = true;
    }
  }
  if (known && entry.writer) {
    // A save ends with Commit instead of fclose, and only its success makes the new data replace
    // the old file.
    if (entry.writer->Commit()) return 1;
    Log("record file %s: could not be written (%s); the old file is kept", platform::ShownGamePath(entry.path).c_str(),
        platform::LastWriteFailure().c_str());
    return 0;
  }
  std::fclose(file);
  return 1;
}

// ---- Checked reading and writing -------------------------------------------

long long BytesLeft(std::FILE* file) {
  // A result of -1 means the amount could not be found out, which the count checks treat as a
  // failure.
  long long size = -1;
  {
    OpenFiles& open = Open();
    std::lock_guard lock(open.mutex);
    auto it = open.files.find(file);
    if (it != open.files.end()) size = it->second.size;
  }
  long position = std::ftell(file);
  if (position < 0) return -1;
  if (size < 0) {
    // A stream of unknown size: measure it.
    if (std::fseek(file, 0, SEEK_END) != 0) return -1;
    size = std::ftell(file);
    if (std::fseek(file, position, SEEK_SET) != 0 || size < 0) return -1;
  }
  // A position past the end counts as 0 left. In a file of 100 bytes with only the header read,
  // the position is 4 and 96 remain.
  return size > position ? size - position : 0;
}

void ReportFileError(std::FILE* file, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string reason;
  FormatStringV(reason, format, args);
  va_end(args);
  Log("record file %s: %s", platform::ShownGamePath(NameOf(file)).c_str(), reason.c_str());
  // A save must not fill in the load failure, so only a handle that is in the table without a
  // writer counts as reading.
  bool reading = false;
  {
    OpenFiles& open = Open();
    std::lock_guard lock(open.mutex);
    auto it = open.files.find(file);
    reading = it != open.files.end() && !it->second.writer;
  }
  if (reading) NoteLoadFailure(NameOf(file), reason);
}

std::string LoadFailureOf(const char* path) {
  const std::string name = (path && *path) ? path : "err";
  LoadFailure& f = Failure();
  std::lock_guard lock(f.mutex);
  return f.path == name ? f.cause : "";
}

std::string LoadCauseLine(const char* path) { return CauseLine(LoadFailureOf(path)); }

int ReadBytes(std::FILE* file, void* data, size_t size) {
  if (size == 0) return 1;
  // The offset is asked for only on failure: asking the stream where it
  // stands costs a system call, once per value read.
  const size_t got = std::fread(data, 1, size, file);
  if (got == size) return 1;
  // The stream stands behind the bytes that did arrive, so they are taken off: with 8 wanted at
  // offset 100 and 3 present, ftell gives 103 and 100 is reported.
  const long at = std::ftell(file) - static_cast<long>(got);
  ReportFileError(file, "ends early (%zu bytes wanted at offset %ld)", size, at);
  return 0;
}

void WriteBytes(std::FILE* file, const void* data, size_t size) {
  if (size) std::fwrite(data, 1, size, file);
}

int ReadCount(std::FILE* file, int32_t& count, int minBytesEach) {
  int32_t n = 0;
  if (!ReadValue(file, n)) return 0;
  if (n < 0) {
    ReportFileError(file, "negative count %d at offset %ld", n, std::ftell(file) - 4);
    return 0;
  }
  // Refuses a count the rest of the file cannot hold before a caller acts on it: 1000 entries of
  // at least 4 bytes need 4000, too many if 96 are left. The product is formed in 64 bits because
  // it can exceed 32. The caller's count is written only on success.
  long long left = BytesLeft(file);
  if (left < 0 || static_cast<long long>(n) * minBytesEach > left) {
    ReportFileError(file, "count %d at offset %ld needs more than the %lld bytes left", n, std::ftell(file) - 4, left);
    return 0;
  }
  count = n;
  return 1;
}

int ReadKeepOrCount(std::FILE* file, int32_t& n, int bytesEach) {
  n = 0;
  if (!ReadValue(file, n)) return 0;
  // Zero and negative values are passed on for the caller to interpret; unlike in ReadCount, a
  // negative one is no error.
  if (n <= 0) return 1;
  long long left = BytesLeft(file);
  if (left < 0 || static_cast<long long>(n) * bytesEach > left) {
    ReportFileError(file, "count %d at offset %ld needs more than the %lld bytes left", n, std::ftell(file) - 4, left);
    return 0;
  }
  return 1;
}

int ReadString(std::FILE* file, std::string& text) {
  int32_t length = 0;
  if (!ReadValue(file, length)) return 0;
  // The stored length includes the closing zero byte, so less than 1 is impossible, and 1 is an
  // empty text with no bytes after it.
  if (length < 1) {
    ReportFileError(file, "string length %d at offset %ld", length, std::ftell(file) - 4);
    return 0;
  }
  if (length == 1) {
    text.clear();
    return 1;
  }
  long long left = BytesLeft(file);
  if (left < 0 || length > left) {
    ReportFileError(file, "string length %d at offset %ld runs past the end (%lld bytes left)", length,
                    std::ftell(file) - 4, left);
    return 0;
  }
  std::string bytes(static_cast<size_t>(length), '\0');
  if (!ReadBytes(file, bytes.data(), bytes.size())) return 0;
  // Cuts off the closing zero byte and anything behind an earlier one: length 4 holding "abc"
  // becomes 3 characters.
  bytes.resize(std::strlen(bytes.c_str()));
  text = std::move(bytes);
  return 1;
}

void WriteString(std::FILE* file, const std::string& text) {
  // Counts up to the first zero byte. "abc" is written as the length 4 and four bytes, an empty
  // text as the length 1 alone.
  size_t n = std::strlen(text.c_str());
  WriteValue(file, static_cast<int32_t>(n + 1));
  if (n) WriteBytes(file, text.c_str(), n + 1);
}

// ---- cRecord ---------------------------------------------------------------

// ---- descriptions --------------------------------------------------------------

namespace {

// The lists SetupFields registers into: those of the operation describing a
// record now on this thread, else scratch lists.
thread_local RecordDescs* tRegistering = nullptr;
thread_local RecordDescs tScratch;
// Lists of the operations running on this thread, innermost last, kept for
// the next operations.
thread_local std::vector<std::unique_ptr<RecordDescs>> tLists;
thread_local size_t tDepth = 0;

RecordDescs& Registering() { return tRegistering ? *tRegistering : tScratch; }

// The descriptions of a record at a version for the length of one
// operation.
class Described {
 public:
  Described(cRecord& record, int version) {
    // Nested operations each take a list of their own. The lists are held by pointer, so growing
    // the vector does not move one that an outer operation is using.
    if (tDepth == tLists.size()) tLists.push_back(std::make_unique<RecordDescs>());
    descs_ = tLists[tDepth++].get();
    descs_->fields.clear();
    descs_->strings.clear();
    RecordDescs* outer = tRegistering;
    tRegistering = descs_;
    // Registration ends with SetupFields, even if that throws, and an outer description gets its
    // own list back.
    struct Restore {
      RecordDescs* outer;
      ~Restore() { tRegistering = outer; }
    } restore{outer};
    record.SetupFields(version);
  }
  // Lists are released innermost first, so Described objects must end in the reverse order of
  // their creation, as locals do.
  ~Described() { --tDepth; }
  Described(const Described&) = delete;
  Described& operator=(const Described&) = delete;
  const cVector<FieldDesc>& Fields() const { return descs_->fields; }
  const cVector<StringDesc>& Strings() const { return descs_->strings; }

 private:
  RecordDescs* descs_;
};

void StripCR(const Described& d) {
  for (const StringDesc& s : d.Strings()) {
    std::string& text = *s.data;
    size_t end = std::strlen(text.c_str());
    // Kept characters move forward in place: "a\r\nb" ends with out at 3 of 4, and the one left
    // over is erased.
    size_t out = 0;
    for (size_t i = 0; i < end; ++i)
      if (text[i] != '\r') text[out++] = text[i];
    text.erase(out, end - out);
  }
}

}  // namespace

void cRecord::SetupFields(int) { ClearDescs(); }

RecordDescs cRecord::Describe(int version) {
  Described d(*this, version);
  return RecordDescs{d.Fields(), d.Strings()};
}

void cRecord::ClearDescs() {
  Registering().fields.clear();
  Registering().strings.clear();
}

void cRecord::AddField(void* address, int count, int size) {
  // Registration order is the order in the file. The size is that of one element, so a field takes
  // count * size bytes.
  Registering().fields.push_back(FieldDesc{this, address, count, static_cast<int8_t>(size)});
}
void cRecord::AddField1(void* address, int count) { AddField(address, count, 1); }
void cRecord::AddField2(void* address, int count) { AddField(address, count, 2); }
void cRecord::AddField4(void* address, int count) { AddField(address, count, 4); }
void cRecord::AddField8(void* address, int count) { AddField(address, count, 8); }

void cRecord::AddStrings(std::string* address, int count) {
  for (int i = 0; i < count; ++i) Registering().strings.push_back(StringDesc{this, address});
}

// ---- the generic block ----------------------------------------------------------

int cRecord::Load(std::FILE* file) {
  const Described d(*this, g_nFileVersion);
  int32_t n = 0;
  if (!ReadValue(file, n)) return 0;
  const int fields = static_cast<int>(d.Fields().size());
  // A file may hold fewer fields than are registered, and the rest keep their values. More are
  // refused, as there is nowhere to read them to: cBmpCharaExc at version 160 registers one field,
  // so a count of 2 fails.
  if (n < 0 || n > fields) {
    ReportFileError(file, "holds %d fields where a version %d record has %d", n, g_nFileVersion, fields);
    return 0;
  }
  for (int i = 0; i < n; ++i) {
    const FieldDesc& f = d.Fields()[i];
    if (!ReadBytes(file, f.data, static_cast<size_t>(f.count) * f.size)) return 0;
  }
  if (!ReadValue(file, n)) return 0;
  const int strings = static_cast<int>(d.Strings().size());
  if (n < 0 || n > strings) {
    ReportFileError(file, "holds %d strings where a version %d record has %d", n, g_nFileVersion, strings);
    return 0;
  }
  for (int i = 0; i < n; ++i)
    if (!ReadString(file, *d.Strings()[i].data)) return 0;
  if (g_bStripCR) StripCR(d);
  return 1;
}

void cRecord::Save(std::FILE* file) {
  const Described d(*this, g_nDataVersion);
  WriteValue(file, static_cast<int32_t>(d.Fields().size()));
  for (const FieldDesc& f : d.Fields()) WriteBytes(file, f.data, static_cast<size_t>(f.count) * f.size);
  WriteValue(file, static_cast<int32_t>(d.Strings().size()));
  for (const StringDesc& s : d.Strings()) {
    s.data->resize(std::strlen(s.data->c_str()));
    WriteString(file, *s.data);
  }
}

int cRecord::LoadFile(const char* path) {
  std::FILE* file = OpenLoadFile(path);
  if (!file) return 0;
  // Load writes straight into the members, so a failure half way leaves a mixture; this copy is
  // what undoes it.
  std::unique_ptr<cRecord> before = CloneRecord();
  const cRecord& copy = *before;
  // A class that does not clone as itself could not be restored, so reading is refused before a
  // member is touched.
  if (typeid(copy) != typeid(*this)) {
    Log("record file %s: %s cannot keep a copy of itself; not read", platform::ShownGamePath(NameOf(file)).c_str(),
        typeid(*this).name());
    CloseFile(file);
    return 0;
  }
  int ok = 0;
  try {
    ok = Load(file);
  } catch (const std::exception& e) {
    ReportFileError(file, "%s", e.what());
  }
  if (!ok) {
    Log("record file %s: not read; the data keep their previous values", platform::ShownGamePath(NameOf(file)).c_str());
    AssignRecord(*before);
  }
  CloseFile(file);
  return ok;
}

int cRecord::SaveFile(const char* path) {
  std::FILE* file = OpenSaveFile(path);
  if (!file) return 0;
  try {
    Save(file);
  } catch (const std::exception& e) {
    ReportFileError(file, "%s; the old file is kept", e.what());
    // CloseFile would commit the half-written data over the old file.
    DiscardSaveFile(file);
    return 0;
  }
  return CloseFile(file);
}

void cRecord::Clear() {
  // SetupFields is virtual, and during construction it resolves to the class being built, so a
  // class that wants its own members cleared calls Clear in its own constructor. Members that are
  // not registered keep their values.
  const Described d(*this, g_nDataVersion);
  for (const FieldDesc& f : d.Fields()) std::memset(f.data, 0, static_cast<size_t>(f.count) * f.size);
  for (const StringDesc& s : d.Strings()) s.data->clear();
}

void cRecord::CopyFields(const cRecord& source) {
  if (&source == this) return;
  if (typeid(source) != typeid(*this)) {
    LogAndDebug("CopyFields: %s cannot copy from %s", typeid(*this).name(), typeid(source).name());
    return;
  }
  const Described d(*this, g_nDataVersion);
  // Both records are of one class, so each member lies at the same offset
  // from its owner.
  const auto self = reinterpret_cast<uintptr_t>(this);
  const auto other = reinterpret_cast<uintptr_t>(&source);
  for (const FieldDesc& f : d.Fields()) {
    // A sink lies outside the record, so the same offset from the source would point at unrelated
    // memory.
    if (IsSink(f.data)) continue;
    // The offset within this record is applied to the source: a field 16 bytes into this one is
    // read 16 bytes into the other. A registered address therefore has to lie inside the object
    // itself.
    const void* from = reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(f.data) - self + other);
    std::memcpy(f.data, from, static_cast<size_t>(f.count) * f.size);
  }
  for (const StringDesc& s : d.Strings()) {
    // Strings need assignment; copying their bytes could leave both records owning one buffer.
    const auto* from = reinterpret_cast<const std::string*>(reinterpret_cast<uintptr_t>(s.data) - self + other);
    *s.data = *from;
  }
}
