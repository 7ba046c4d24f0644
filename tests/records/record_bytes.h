#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "foundation/log.h"
#include "records/record.h"
#include "support/bytes.h"
#include "support/test_support.h"

// "01 02 ff" form of bytes, for readable failures.
inline std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Every record test runs in a fresh current folder with its own report log
// and the framework's globals as start-up leaves them.
class RecordTest : public testing::Test {
 protected:
  void SetUp() override {
    InitLog("Report_Game.txt");
    g_nDataVersion = kDataVersion;
    g_bStripCR = 1;
    g_bFileTooNew = 0;
  }
  void TearDown() override { g_bStripCR = 1; }

  // The bytes that SaveFile writes for a record.
  static std::string Saved(cRecord& record) {
    EXPECT_EQ(record.SaveFile("saved.dat"), 1);
    return ReadNativeFile("saved.dat");
  }
  static int LoadBytes(cRecord& record, const std::string& bytes) {
    WriteNativeFile("load.dat", bytes);
    return record.LoadFile("load.dat");
  }
  static std::string ReportLog() { return ReadNativeFile("Report_Game.txt"); }

  ScopedTempDir dir_;
};
