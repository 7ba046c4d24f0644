#include "records/record.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstring>
#include <exception>
#include <map>
#include <mutex>
#include <typeinfo>

#include "foundation/log.h"
#include "foundation/text.h"
#include "platform/files.h"

int32_t g_nDataVersion = 881;
int32_t g_nFileVersion = 0;
int32_t g_bFileTooNew = 0;
int32_t g_bStripCR = 1;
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
  std::unique_ptr<platform::AtomicFileWriter> writer;
  OpenFiles& open = Open();
  std::lock_guard lock(open.mutex);
  auto it = open.files.find(file);
  if (it == open.files.end()) return;
  writer = std::move(it->second.writer);
  open.files.erase(it);
}

bool IsSink(const void* data) { return data == &g_nDummyField || data == &g_wDummyField; }

}  // namespace

// ---- Files -----------------------------------------------------------------

std::FILE* OpenLoadFile(const char* path) {
  std::string name = (path && *path) ? path : "err";
  std::FILE* file = platform::OpenFile(name, "rb");
  if (!file) return nullptr;
  int32_t header = 0;
  if (std::fread(&header, sizeof header, 1, file) != 1) {
    Log("record file %s: shorter than its version header; not read", name.c_str());
    std::fclose(file);
    g_bFileTooNew = 0;
    return nullptr;
  }
  g_nFileVersion = header;
  if (static_cast<uint32_t>(header) > static_cast<uint32_t>(g_nDataVersion)) {
    Log("record file %s: data version %d is newer than this program's %d; not read", name.c_str(), header,
        g_nDataVersion);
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
  if (!writer->Open(name)) return nullptr;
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
      open.files.erase(it);
      known = true;
    }
  }
  if (known && entry.writer) {
    if (entry.writer->Commit()) return 1;
    Log("record file %s: could not be written; the old file is kept", entry.path.c_str());
    return 0;
  }
  std::fclose(file);
  return 1;
}

// ---- Checked reading and writing -------------------------------------------

long long BytesLeft(std::FILE* file) {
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
  return size > position ? size - position : 0;
}

void ReportFileError(std::FILE* file, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string reason;
  FormatStringV(reason, format, args);
  va_end(args);
  Log("record file %s: %s", NameOf(file).c_str(), reason.c_str());
}

int ReadBytes(std::FILE* file, void* data, size_t size) {
  if (size == 0) return 1;
  // The offset is asked for only on failure: asking the stream where it
  // stands costs a system call, once per value read.
  const size_t got = std::fread(data, 1, size, file);
  if (got == size) return 1;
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
  long long left = BytesLeft(file);
  if (left < 0 || static_cast<long long>(n) * minBytesEach > left) {
    ReportFileError(file, "count %d at offset %ld needs more than the %lld bytes left", n, std::ftell(file) - 4,
                    left);
    return 0;
  }
  count = n;
  return 1;
}

int ReadKeepOrCount(std::FILE* file, int32_t& n, int bytesEach) {
  n = 0;
  if (!ReadValue(file, n)) return 0;
  if (n <= 0) return 1;
  long long left = BytesLeft(file);
  if (left < 0 || static_cast<long long>(n) * bytesEach > left) {
    ReportFileError(file, "count %d at offset %ld needs more than the %lld bytes left", n, std::ftell(file) - 4,
                    left);
    return 0;
  }
  return 1;
}

int ReadString(std::FILE* file, std::string& text) {
  int32_t length = 0;
  if (!ReadValue(file, length)) return 0;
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
  bytes.resize(std::strlen(bytes.c_str()));
  text = std::move(bytes);
  return 1;
}

void WriteString(std::FILE* file, const std::string& text) {
  size_t n = std::strlen(text.c_str());
  WriteValue(file, static_cast<int32_t>(n + 1));
  if (n) WriteBytes(file, text.c_str(), n + 1);
}

// ---- cRecord ---------------------------------------------------------------

void cRecord::SetupFields(int) { ClearDescs(); }

void cRecord::ClearDescs() {
  m_FieldDescs.clear();
  m_StringDescs.clear();
}

void cRecord::AddField(void* address, int count, int size) {
  m_FieldDescs.push_back(FieldDesc{this, address, count, static_cast<int8_t>(size)});
}
void cRecord::AddField1(void* address, int count) { AddField(address, count, 1); }
void cRecord::AddField2(void* address, int count) { AddField(address, count, 2); }
void cRecord::AddField4(void* address, int count) { AddField(address, count, 4); }
void cRecord::AddField8(void* address, int count) { AddField(address, count, 8); }

void cRecord::AddStrings(std::string* address, int count) {
  for (int i = 0; i < count; ++i) m_StringDescs.push_back(StringDesc{this, address});
}

int cRecord::LoadFields(std::FILE* file) {
  int32_t n = 0;
  if (!ReadValue(file, n)) return 0;
  const int registered = static_cast<int>(m_FieldDescs.size());
  if (n < 0 || n > registered) {
    ReportFileError(file, "holds %d fields where a version %d record has %d", n, g_nFileVersion, registered);
    return 0;
  }
  for (int i = 0; i < n; ++i) {
    FieldDesc& d = m_FieldDescs[i];
    if (!ReadBytes(file, d.data, static_cast<size_t>(d.count) * d.size)) return 0;
  }
  return 1;
}

int cRecord::Load(std::FILE* file) {
  SetupFields(g_nFileVersion);
  int ok = LoadFields(file) && LoadStrings(file);
  if (g_nDataVersion != g_nFileVersion) SetupFields(g_nDataVersion);
  return ok;
}

int cRecord::LoadStrings(std::FILE* file) {
  int32_t n = 0;
  if (!ReadValue(file, n)) return 0;
  const int registered = static_cast<int>(m_StringDescs.size());
  if (n < 0 || n > registered) {
    ReportFileError(file, "holds %d strings where a version %d record has %d", n, g_nFileVersion, registered);
    return 0;
  }
  for (int i = 0; i < n; ++i)
    if (!ReadString(file, *m_StringDescs[i].data)) return 0;
  if (g_bStripCR) StripCR();
  return 1;
}

void cRecord::Save(std::FILE* file) {
  SetupFields(g_nDataVersion);
  WriteValue(file, static_cast<int32_t>(m_FieldDescs.size()));
  for (const FieldDesc& d : m_FieldDescs) WriteBytes(file, d.data, static_cast<size_t>(d.count) * d.size);
  SaveStrings(file);
}

void cRecord::SaveStrings(std::FILE* file) {
  WriteValue(file, static_cast<int32_t>(m_StringDescs.size()));
  for (const StringDesc& s : m_StringDescs) {
    s.data->resize(std::strlen(s.data->c_str()));
    WriteString(file, *s.data);
  }
}

int cRecord::LoadFile(const char* path) {
  std::FILE* file = OpenLoadFile(path);
  if (!file) return 0;
  std::unique_ptr<cRecord> before = CloneRecord();
  const cRecord& copy = *before;
  if (typeid(copy) != typeid(*this)) {
    Log("record file %s: %s cannot keep a copy of itself; not read", NameOf(file).c_str(), typeid(*this).name());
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
    Log("record file %s: not read; the data keep their previous values", NameOf(file).c_str());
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
    DiscardSaveFile(file);
    return 0;
  }
  return CloseFile(file);
}

void cRecord::Clear() {
  SetupFields(g_nDataVersion);
  for (const FieldDesc& d : m_FieldDescs) std::memset(d.data, 0, static_cast<size_t>(d.count) * d.size);
  for (const StringDesc& s : m_StringDescs) s.data->clear();
}

void cRecord::CopyFields(const cRecord& source) {
  if (&source == this) return;
  if (typeid(source) != typeid(*this)) {
    LogAndDebug("CopyFields: %s cannot copy from %s", typeid(*this).name(), typeid(source).name());
    return;
  }
  SetupFields(g_nDataVersion);
  // Both records are of one class, so each member lies at the same offset
  // from its owner.
  const auto self = reinterpret_cast<uintptr_t>(this);
  const auto other = reinterpret_cast<uintptr_t>(&source);
  for (const FieldDesc& d : m_FieldDescs) {
    if (IsSink(d.data)) continue;
    const void* from = reinterpret_cast<const void*>(reinterpret_cast<uintptr_t>(d.data) - self + other);
    std::memcpy(d.data, from, static_cast<size_t>(d.count) * d.size);
  }
  for (const StringDesc& s : m_StringDescs) {
    const auto* from =
        reinterpret_cast<const std::string*>(reinterpret_cast<uintptr_t>(s.data) - self + other);
    *s.data = *from;
  }
}

void cRecord::StripCR() {
  for (const StringDesc& s : m_StringDescs) {
    std::string& text = *s.data;
    size_t end = std::strlen(text.c_str());
    size_t out = 0;
    for (size_t i = 0; i < end; ++i)
      if (text[i] != '\r') text[out++] = text[i];
    text.erase(out, end - out);
  }
}
