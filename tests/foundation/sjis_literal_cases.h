#pragma once
#include <string_view>
#include <vector>
#include "foundation/sjis_literal.h"

// One "..."_sj literal of the sources: where it is first written, its text
// as written (UTF-8) and the bytes the compile-time encoder made of it. The
// list is written at build time by sjis_literal_scan.
struct SjisLiteralCase {
  const char* where;
  std::string_view utf8;
  std::string_view sjis;
};

extern const std::vector<SjisLiteralCase> kSjisLiteralCases;
