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

// A file that is not the record, or holds values no configuration has, is
// refused with its reason and the record stays as it was (the start then
// takes the defaults).
TEST(KeyConfig, DamagedFilesAreRefusedWithTheirReason) {
  KEYCONFIG valid;
  SetDefaultKeyConfig(valid);
  auto with = [&](auto change) {
    KEYCONFIG c = valid;
    change(c);
    return Bytes(c);
  };
  struct Case {
    const char* name;
    std::string bytes;  // empty with folder: a folder in its place
    bool folder;
    const char* why;
  } cases[] = {
      {"cut short", Bytes(valid).substr(0, 50), false, "50 bytes where the file holds 108"},
      {"empty", "", false, "0 bytes where the file holds 108"},
      {"too long", std::string(300, '\x22'), false, "more than 108 bytes where the file holds 108"},
      {"key count", with([](KEYCONFIG& c) { c.nKeyCount = 13; }), false, "a key count of 13 (at most 12)"},
      {"joystick count", with([](KEYCONFIG& c) { c.nJoyCount = 1000; }), false,
       "a joystick count of 1000 (at most 16)"},
      {"a joystick beyond the count", with([](KEYCONFIG& c) { c.Keys[5].nDevice = 3; }), false,
       "entry 5 names device 3, neither the keyboard nor one of its 1 joysticks"},
      {"garbage", std::string(108, '\x7f'), false, "a key count of 2139062143 (at most 12)"},
      {"a folder", "", true, "a folder, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    platform::MakeFolder("user_data");
    if (c.folder)
      platform::MakeFolder("user_data\\KeyConfig.dat");
    else
      WriteNativeFile("user_data/KeyConfig.dat", c.bytes);
    KEYCONFIG read = Filled(0x77);
    std::string why;
    EXPECT_EQ(LoadKeyConfig("user_data\\KeyConfig.dat", read, &why), 0);
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(Bytes(read), std::string(108, '\x77'));
  }
}

TEST(KeyConfig, MissingFileLeavesTheRecordForTheDefaults) {
  ScopedTempDir dir;
  KEYCONFIG c = Filled(0x33);
  std::string why = "not asked";
  EXPECT_EQ(LoadKeyConfig("user_data\\KeyConfig.dat", c, &why), 0);
  EXPECT_EQ(why, "");  // a missing file is no fault: nothing is said
  EXPECT_EQ(Bytes(c), std::string(108, '\x33'));
}

TEST(KeyConfig, TheGlobalStartsWithTheDefaults) {
  KEYCONFIG d;
  SetDefaultKeyConfig(d);
  EXPECT_EQ(Bytes(g_KeyConfig), Bytes(d));
}

}  // namespace
