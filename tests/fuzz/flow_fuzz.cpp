// libFuzzer target for the flow readers: every input is written as a file
// and loaded as a flow list, as one flow and as one command, each with
// LoadFile. A load must never crash or read past the end; a load that fails
// must leave the record as it was, and one that succeeds must save and load
// again to the same bytes (record_fuzz.h). The last input byte chooses
// whether deleted flows are kept (as in a test play).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "records/flow.h"

#include "fuzz/record_fuzz.h"

namespace {

// A flow list as the definitions hold one: the count and the flows.
class cFlowList : public cRecord {
 public:
  RECORD_COPY_OPERATIONS(cFlowList)
  cFlowList() { Clear(); }
  void SetupFields(int) override { ClearDescs(); }
  int Load(std::FILE* file) override {
    if (!LoadFlows(m_vFlow, file)) return 0;
    if (!KeepDeletedFlows()) PurgeDeletedFlows(m_vFlow);
    return 1;
  }
  void Save(std::FILE* file) override { SaveRecordList(m_vFlow, file); }
  cVector<cFlow> m_vFlow;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  record_fuzz::StartWithSeeds("/tmp/flow-fuzz-XXXXXX");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  record_fuzz::WriteWholeInput(data, size);
  g_bTestPlay = data && size && (data[size - 1] & 1);
  record_fuzz::CheckLoadFile<cFlowList>();
  record_fuzz::CheckLoadFile<cFlow>();
  record_fuzz::CheckLoadFile<cFlowItem>();
  return 0;
}
