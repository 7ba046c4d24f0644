#pragma once
#include <string>

#include "records/flow_refs.h"
#include "record_bytes.h"
#include "records/database.h"
#include "records/stage/palette.h"
#include "records/stage/stage.h"
#include "records/system_data.h"

// Tests of the definitions, palettes and stages: the globals they read (the
// common palette, the current stage, the database, the deleted-flow switches)
// start from their defaults in every test.
class StageRecordTest : public RecordTest {
 protected:
  void SetUp() override {
    RecordTest::SetUp();
    ResetGlobals();
  }
  void TearDown() override {
    ResetGlobals();
    RecordTest::TearDown();
  }
  static void ResetGlobals() {
    g_nDataVersion = kDataVersion;
    g_nFileVersion = 881;
    g_CommonPalette = cPalette();
    g_Stage.Reset();
    g_StageSnapshot.Reset();
    g_Database.ResetToDefaults();
    g_bTestPlay = 0;
    g_SystemData.m_bKeepDeletedFlows = 0;
  }

  // The bytes a record saves at an older data version: the file layout of
  // that version (the header holds the version).
  static std::string SavedAt(cRecord& record, int version) {
    g_nDataVersion = version;
    std::string bytes = Saved(record);
    g_nDataVersion = kDataVersion;
    return bytes;
  }

  // Loads the file bytes into record; the result of LoadFile.
  static int LoadFrom(cRecord& record, const std::string& bytes) { return LoadBytes(record, bytes); }

  static int32_t Int32At(const std::string& bytes, size_t offset) {
    int32_t v = 0;
    std::memcpy(&v, bytes.data() + offset, 4);
    return v;
  }
};
