// Writes a C++ source that lists every "..."_sj literal of the given source
// folders twice: as written (UTF-8) and as the compile-time encoder turns it
// into Shift-JIS. The literal test compares the two with iconv, so every
// text of the program is checked as the compiler built it. It also lists
// where game code holds a non-ASCII literal without _sj: such a text would
// reach the game as UTF-8. The platform layer and the programs built with
// its options speak UTF-8 and are not looked at for that.
//   sjis_literal_scan OUTPUT ROOT FOLDER...
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool IsIdentChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

struct Literal {
  std::string where;
  std::string spelling;
  bool encoded;  // followed by _sj
};

// Folders whose code keeps UTF-8 texts (the platform layer and what is
// built with its options).
bool SpeaksUtf8(const std::string& name) {
  for (const char* folder :
       {"src/platform/", "tests/platform/", "tests/support/", "tools/make_icons/", "tools/cp932_table/"})
    if (name.rfind(folder, 0) == 0) return true;
  return false;
}

// Skips comments, character literals and other string literals; collects
// every string literal (raw or not) directly followed by the suffix _sj.
void Scan(const std::string& text, const std::string& name, std::vector<Literal>& out) {
  size_t i = 0;
  const size_t n = text.size();
  int line = 1;
  auto countLines = [&](size_t from, size_t to) {
    line += static_cast<int>(
        std::count(text.begin() + static_cast<long>(from), text.begin() + static_cast<long>(to), '\n'));
  };
  while (i < n) {
    const char c = text[i];
    if (c == '/' && i + 1 < n && text[i + 1] == '/') {
      size_t end = text.find('\n', i);
      i = end == std::string::npos ? n : end;
      continue;
    }
    if (c == '/' && i + 1 < n && text[i + 1] == '*') {
      size_t end = text.find("*/", i + 2);
      end = end == std::string::npos ? n : end + 2;
      countLines(i, end);
      i = end;
      continue;
    }
    if (c == '\n') {
      ++line;
      ++i;
      continue;
    }
    const bool wordStart = i == 0 || !IsIdentChar(text[i - 1]);
    if (c == '\'' && wordStart) {
      size_t j = i + 1;
      while (j < n && text[j] != '\'' && text[j] != '\n') j += text[j] == '\\' ? 2 : 1;
      i = j + 1;
      continue;
    }
    // A string literal, with an encoding prefix or R.
    size_t q = i;
    if (wordStart && c != '"') {
      while (q < n && q - i < 3 && (text[q] == 'u' || text[q] == '8' || text[q] == 'U' || text[q] == 'L')) ++q;
    }
    const bool raw = wordStart && c != '"' && q < n && text[q] == 'R' && q + 1 < n && text[q + 1] == '"';
    if (raw) ++q;
    if (q >= n || text[q] != '"' || (q > i && !wordStart)) {
      ++i;
      continue;
    }
    size_t end;
    if (raw) {
      size_t open = text.find('(', q);
      const std::string closing = ")" + text.substr(q + 1, open - q - 1) + "\"";
      end = text.find(closing, open) + closing.size();
    } else {
      end = q + 1;
      while (end < n && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
      ++end;
    }
    const int startLine = line;
    countLines(i, end);
    const bool declaration = i >= 8 && text.compare(i - 8, 8, "operator") == 0;  // operator""_sj itself
    const bool encoded = text.compare(end, 3, "_sj") == 0 && (end + 3 >= n || !IsIdentChar(text[end + 3]));
    const bool ascii = std::all_of(text.begin() + static_cast<long>(i), text.begin() + static_cast<long>(end),
                                   [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
    if (!declaration && (encoded || !ascii))
      out.push_back({name + ":" + std::to_string(startLine), text.substr(i, end - i), encoded});
    if (encoded) end += 3;
    i = end;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: sjis_literal_scan OUTPUT ROOT FOLDER...\n";
    return 2;
  }
  const fs::path root = argv[2];
  std::vector<fs::path> files;
  for (int a = 3; a < argc; ++a) {
    for (const auto& entry : fs::recursive_directory_iterator(root / argv[a])) {
      const auto ext = entry.path().extension();
      if (entry.is_regular_file() && (ext == ".cpp" || ext == ".h")) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  std::vector<Literal> literals;
  for (const auto& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Scan(text.str(), fs::relative(file, root).generic_string(), literals);
  }

  std::ostringstream out;
  out << "// Written by sjis_literal_scan from the sources; do not edit.\n"
         "#include \"foundation/sjis_literal.h\"\n"
         "#include \"foundation/sjis_literal_cases.h\"\n\n"
         "#define SJIS_CASE(where, text) {where, {text, sizeof(text) - 1}, {text##_sj, sizeof(text##_sj) - 1}}\n\n"
         "const std::vector<SjisLiteralCase> kSjisLiteralCases = {\n";
  std::set<std::string> seen;
  for (const auto& literal : literals) {
    if (!literal.encoded || !seen.insert(literal.spelling).second) continue;
    out << "    SJIS_CASE(\"" << literal.where << "\", " << literal.spelling << "),\n";
  }
  out << "};\n\nconst std::vector<const char*> kBareNonAsciiLiterals = {\n";
  for (const auto& literal : literals)
    if (!literal.encoded && !SpeaksUtf8(literal.where)) out << "    \"" << literal.where << "\",\n";
  out << "};\n";

  // Written only when changed, so that a build without new literals does not
  // compile the list again.
  std::ifstream old(argv[1], std::ios::binary);
  std::stringstream oldText;
  oldText << old.rdbuf();
  if (oldText.str() != out.str()) {
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file) {
      std::cerr << "cannot write " << argv[1] << "\n";
      return 1;
    }
  }
  return 0;
}
