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

// A file is taken whole; one that is missing leaves the record for the
// defaults without a word, and one that is not the record, or holds values
// no configuration has, is refused with its reason and the record stays as
// it was (the start then takes the defaults).
TEST(KeyConfig, AFileIsTakenWholeOrRefusedWithItsReason) {
  KEYCONFIG valid;
  SetDefaultKeyConfig(valid);
  auto with = [&](auto change) {
    KEYCONFIG c = valid;
    change(c);
    return Bytes(c);
  };
  const std::string stored = with([](KEYCONFIG& c) {
    c.Keys[4] = {0, 1, 0};
    c.Keys[0] = {1, 256, 0};
    c.nJoyCount = 2;
    c.bUseConfig = 1;
  });
  enum class File { Bytes, Folder, Missing };
  struct Case {
    const char* name;
    std::string bytes;
    File file;
    const char* why;  // "" when nothing is said
  } cases[] = {
      {"as stored", stored, File::Bytes, ""},
      {"missing", "", File::Missing, ""},
      {"cut short", Bytes(valid).substr(0, 50), File::Bytes, "50 bytes where the file holds 108"},
      {"empty", "", File::Bytes, "0 bytes where the file holds 108"},
      {"too long", std::string(300, '\x22'), File::Bytes, "more than 108 bytes where the file holds 108"},
      {"key count", with([](KEYCONFIG& c) { c.nKeyCount = 13; }), File::Bytes, "a key count of 13 (at most 12)"},
      {"joystick count", with([](KEYCONFIG& c) { c.nJoyCount = 1000; }), File::Bytes,
       "a joystick count of 1000 (at most 16)"},
      {"a joystick beyond the count", with([](KEYCONFIG& c) { c.Keys[5].nDevice = 3; }), File::Bytes,
       "entry 5 names device 3, neither the keyboard nor one of its 1 joysticks"},
      {"garbage", std::string(108, '\x7f'), File::Bytes, "a key count of 2139062143 (at most 12)"},
      {"a folder", "", File::Folder, "a folder, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir dir;
    if (c.file != File::Missing) platform::MakeFolder("user_data");  // missing: no folder either
    if (c.file == File::Folder)
      platform::MakeFolder("user_data\\KeyConfig.dat");
    else if (c.file == File::Bytes)
      WriteNativeFile("user_data/KeyConfig.dat", c.bytes);
    KEYCONFIG read = Filled(0x77);
    std::string why = "not asked";
    const bool taken = c.file == File::Bytes && *c.why == '\0';  // a file that is nothing to say about
    EXPECT_EQ(LoadKeyConfig("user_data\\KeyConfig.dat", read, &why), taken ? 1 : 0);
    EXPECT_EQ(why, c.why);
    EXPECT_EQ(Bytes(read), taken ? stored : std::string(108, '\x77'));
    KEYCONFIG quiet = Filled(0x77);  // the same without asking why
    EXPECT_EQ(LoadKeyConfig("user_data\\KeyConfig.dat", quiet), taken ? 1 : 0);
    EXPECT_EQ(Bytes(quiet), Bytes(read));
  }
}

}  // namespace
