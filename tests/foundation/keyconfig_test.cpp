#include "foundation/keyconfig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/files.h"
#include "support/test_support.h"

namespace {

std::string Bytes(const KEYCONFIG& c) { return std::string(reinterpret_cast<const char*>(&c), sizeof c); }

KEYCONFIG Filled(unsigned char value) {
  KEYCONFIG c;
  std::memset(&c, value, sizeof c);
  return c;
}

TEST(KeyConfig, Defaults) {
  KEYCONFIG c = Filled(0xEE);
  SetDefaultKeyConfig(c);
  const int codes[12] = {0x25, 0x27, 0x26, 0x28, 'Z', 'X', 'C', 'V', 'A', 'S', 'D', 'F'};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(c.Keys[i].nDevice, 8);
    EXPECT_EQ(c.Keys[i].wCode, codes[i]);
    EXPECT_EQ(c.Keys[i].wUnused, 0);
  }
  EXPECT_EQ(c.nKeyCount, 12);
  EXPECT_EQ(c.nJoyCount, 1);
  EXPECT_EQ(c.bUseConfig, 0);
}

TEST(KeyConfig, ReadsTheRecordAsStored) {
  ScopedTempDir dir;
  platform::MakeFolder("user_data");
  KEYCONFIG stored;
  SetDefaultKeyConfig(stored);
  stored.Keys[4] = {0, 1, 0};
  stored.Keys[0] = {1, 256, 0};
  stored.nJoyCount = 2;
  stored.bUseConfig = 1;
  WriteNativeFile("user_data/KeyConfig.dat", Bytes(stored));
  KEYCONFIG c = Filled(0);
  ASSERT_EQ(LoadKeyConfig("user_data\\KeyConfig.dat", c), 1);
  EXPECT_EQ(Bytes(c), Bytes(stored));
  EXPECT_EQ(c.Keys[0].nDevice, 1);
  EXPECT_EQ(c.Keys[0].wCode, 256);
  EXPECT_EQ(c.bUseConfig, 1);
}

TEST(KeyConfig, ShortAndLongFilesStayInsideTheRecord) {
  ScopedTempDir dir;
  platform::MakeFolder("user_data");
  WriteNativeFile("user_data/KeyConfig.dat", std::string(50, '\x11'));
  KEYCONFIG c = Filled(0x77);
  ASSERT_EQ(LoadKeyConfig("user_data\\KeyConfig.dat", c), 1);
  std::string b = Bytes(c);
  EXPECT_EQ(b.substr(0, 50), std::string(50, '\x11'));
  EXPECT_EQ(b.substr(50), std::string(108 - 50, '\x77'));
  // A longer file fills the record and nothing more.
  struct Guarded {
    KEYCONFIG c;
    char after[16];
  } g;
  std::memset(&g, 0x55, sizeof g);
  WriteNativeFile("user_data/KeyConfig.dat", std::string(300, '\x22'));
  ASSERT_EQ(LoadKeyConfig("user_data\\KeyConfig.dat", g.c), 1);
  EXPECT_EQ(Bytes(g.c), std::string(108, '\x22'));
  EXPECT_EQ(std::string(g.after, 16), std::string(16, '\x55'));
}

TEST(KeyConfig, MissingFileLeavesTheRecordForTheDefaults) {
  ScopedTempDir dir;
  KEYCONFIG c = Filled(0x33);
  EXPECT_EQ(LoadKeyConfig("user_data\\KeyConfig.dat", c), 0);
  EXPECT_EQ(Bytes(c), std::string(108, '\x33'));
}

TEST(KeyConfig, TheGlobalStartsWithTheDefaults) {
  KEYCONFIG d;
  SetDefaultKeyConfig(d);
  EXPECT_EQ(Bytes(g_KeyConfig), Bytes(d));
}

}  // namespace
