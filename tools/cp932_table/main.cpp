// Writes src/foundation/cp932_table.h: every Unicode character of the basic
// plane that iconv's CP932 converter can write, with its code page 932 bytes.
// The table is what the compile-time encoder of foundation/sjis_literal.h
// turns the program's UTF-8 literals into Shift-JIS with.
//   cp932_table > src/foundation/cp932_table.h
#include <iconv.h>

#include <cstdio>
#include <vector>

namespace {

struct Entry {
  unsigned unicode;
  unsigned code;
};

}  // namespace

int main() {
  iconv_t cd = iconv_open("CP932", "UTF-32LE");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::perror("iconv_open CP932");
    return 1;
  }
  std::vector<Entry> entries;
  for (unsigned c = 0x80; c < 0x10000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    char in[4] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8), 0, 0};
    char out[8];
    char* src = in;
    char* dst = out;
    size_t srcLeft = sizeof in;
    size_t dstLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) continue;
    size_t n = static_cast<size_t>(dst - out);
    if (n < 1 || n > 2) {
      std::fprintf(stderr, "U+%04X: %zu bytes\n", c, n);
      return 1;
    }
    unsigned code = static_cast<unsigned char>(out[0]);
    if (n == 2) code = code << 8 | static_cast<unsigned char>(out[1]);
    entries.push_back({c, code});
  }
  iconv_close(cd);

  std::printf(
      "#pragma once\n"
      "// Written by tools/cp932_table from iconv's CP932 converter; do not edit.\n"
      "// Unicode characters above ASCII (ASCII stays as it is) with their code\n"
      "// page 932 bytes: one byte below 0x100, else lead byte << 8 | trail byte.\n"
      "// Sorted by the Unicode value.\n"
      "// clang-format off\n"
      "#include <cstdint>\n\n"
      "namespace foundation::cp932 {\n\n"
      "struct Entry {\n"
      "  char16_t unicode;\n"
      "  std::uint16_t code;\n"
      "};\n\n"
      "inline constexpr Entry kFromUnicode[] = {\n");
  for (size_t i = 0; i < entries.size(); ++i) {
    std::printf("%s{0x%04X,0x%04X},", i % 8 == 0 ? "    " : "", entries[i].unicode, entries[i].code);
    if (i % 8 == 7 || i + 1 == entries.size()) std::printf("\n");
  }
  std::printf("};\n\n}  // namespace foundation::cp932\n");
  return 0;
}
