// libFuzzer target for the record reader: every input is written as a file
// and loaded into several record classes with LoadFile. A load must never
// crash or read past the end; a load that fails must leave the record as it
// was, and one that succeeds must save and load again to the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "records/cmd.h"
#include "records/record.h"
#include "records/record_list.h"
#include "records/stage_records.h"

#include "fuzz/record_fuzz.h"

namespace {

// A record with every shape of class extra: a value list, a record list and
// an owned sub-record.
class cNested : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cNested)
  cNested() { Clear(); }
  void SetupFields(int version) override {
    ClearDescs();
    AddField1(&m_a, 1);
    AddField2(&m_b, 1);
    if (version > 100) AddField8(&m_d, 1);
    AddField4(m_c, 4);
    AddStrings(&m_s, 1);
  }
  int Load(std::FILE* file) override {
    if (!cRecord::Load(file) || !LoadValueList(m_Ints, file) || !LoadRecordList(m_Layers, file)) return 0;
    int32_t hasCmd = 0;
    if (!ReadValue(file, hasCmd)) return 0;
    if (!hasCmd) {
      m_Cmd.reset();
      return 1;
    }
    return m_Cmd.Create().Load(file);
  }
  void Save(std::FILE* file) override {
    cRecord::Save(file);
    SaveValueList(m_Ints, file);
    SaveRecordList(m_Layers, file);
    WriteValue(file, static_cast<int32_t>(m_Cmd ? 1 : 0));
    if (m_Cmd) m_Cmd->Save(file);
  }
  int8_t m_a = 0;
  int16_t m_b = 0;
  double m_d = 0;
  int32_t m_c[4] = {};
  std::string m_s;
  std::vector<int32_t> m_Ints;
  cVector<cBackground> m_Layers;
  cOwnedRecord<cCmd> m_Cmd;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  record_fuzz::StartWithSeeds("/tmp/records-fuzz-XXXXXX");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  record_fuzz::WriteWholeInput(data, size);
  g_bStripCR = data && size && (data[size - 1] & 1);
  record_fuzz::CheckLoadFile<cNested>();
  record_fuzz::CheckLoadFile<cBackground>();
  record_fuzz::CheckLoadFile<cIntRecord8>();
  record_fuzz::CheckLoadFile<cStringRecord>();
  record_fuzz::CheckLoadFile<cCmd>();
  return 0;
}
