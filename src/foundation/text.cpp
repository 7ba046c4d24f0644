/*
 * Formats, measures, cuts and searches text held as Shift-JIS bytes, and rewrites game paths whose
 * separator is the backslash. Lengths and offsets are bytes, except in the character count, so
 * walks that must not mistake the second half of a character for ASCII step through
 * IsDoubleByteChar. Path conversion splits a path into parts through the platform layer, compares
 * or normalizes the parts and joins them again. The int results of the path functions are 1 for
 * success and 0 for failure.
 */
#include "foundation/text.h"

#include <cstdio>
#include <vector>

#include "platform/encoding.h"
#include "platform/files.h"

// Formats into a stack buffer first and goes to the heap only when the reported length needs it:
// 511 bytes still fit with the terminator, 512 do not. out is written only after formatting is
// done, so an argument may point into its old text.
void FormatStringV(std::string& out, const char* format, va_list args) {
  char small[512];
  va_list copy;
  // The first vsnprintf uses up the list it is given, so it gets a copy and args stays intact for
  // the second pass.
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof(small), format, copy);
  va_end(copy);
  if (n < 0) {
    out.clear();
    return;
  }
  if (static_cast<size_t>(n) < sizeof(small)) {
    out.assign(small, static_cast<size_t>(n));
    return;
  }
  std::string big(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(big.data(), big.size(), format, args);
  big.resize(static_cast<size_t>(n));
  out = std::move(big);
}

void FormatString(std::string& out, const char* format, ...) { FORMAT_VARARGS(out, format); }

// The second byte is read only after a lead byte, so the terminator is never passed; a lead byte
// at the very end counts as a single byte.
int IsDoubleByteChar(const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  return (platform::IsSjisLeadByte(p[0]) && p[1] != 0 && platform::IsSjisTrailByte(p[1])) ? 1 : 0;
}

int CountChars(const char* text) {
  int count = 0;
  for (const char* p = text; *p;) {
    if (IsDoubleByteChar(p)) {
      ++count;
      p += 2;
    } else {
      if (*p != '\n') ++count;
      ++p;
    }
  }
  return count;
}

// Cuts the caller's string at its first NUL, so that size() agrees with what C string functions
// see.
int RecalcLength(std::string& text) {
  size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return static_cast<int>(text.size());
}

// A negative start is taken off the count: start -2 with count 5 gives the first 3 bytes. Building
// the piece apart from result lets source and result be the same string.
void SubString(std::string& source, std::string& result, int start, int count) {
  long long s = start, c = count;
  if (s < 0) {
    c += s;
    s = 0;
  } else {
    RecalcLength(source);
    // substr throws when the start lies beyond the end; a start equal to the size is allowed and
    // gives an empty piece.
    if (s > static_cast<long long>(source.size())) {
      result.clear();
      return;
    }
  }
  if (c == 0) {
    result.clear();
    return;
  }
  long long len = RecalcLength(source);
  std::string part;
  if (c < 0 || s + c > len) {
    part = source.substr(static_cast<size_t>(s));
  } else {
    part = source.substr(static_cast<size_t>(s), static_cast<size_t>(c));
  }
  result = std::move(part);
}

int FindString(std::string& text, const std::string& needle, int position) {
  if (position < 0) return -1;
  int len = RecalcLength(text);
  if (position > len) return -1;
  if (needle.empty()) return position;
  // position is at most len here, so the subtraction cannot go negative before the cast.
  if (needle.size() > static_cast<size_t>(len - position)) return -1;
  size_t at = text.find(needle, static_cast<size_t>(position));
  return at == std::string::npos ? -1 : static_cast<int>(at);
}

namespace {

std::string JoinGamePath(const std::vector<std::string>& parts, bool absolute) {
  std::string out = absolute ? "\\" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += '\\';
    out += parts[i];
  }
  return out;
}

}  // namespace

// From \A\B, the path \A\C\x.txt shares one part and becomes ..\C\x.txt; from \A, the path
// \A\x.txt becomes .\x.txt.
int ToRelativePath(std::string& path) {
  if (!platform::IsAbsoluteGamePath(path)) return 1;
  std::string cur;
  if (!platform::GetCurrentFolder(cur)) return 0;
  bool abs1 = false, abs2 = false;
  std::vector<std::string> from = platform::SplitGamePath(cur, abs1);
  std::vector<std::string> to = platform::SplitGamePath(path, abs2);
  if (to.empty()) return 0;
  // The last part of the path is never counted as common, so the result always ends in a name.
  size_t common = 0;
  while (common < from.size() && common + 1 < to.size() && from[common] == to[common]) ++common;
  std::string out;
  if (common == from.size()) {
    out = ".";
  } else {
    for (size_t i = common; i < from.size(); ++i) out += (i == common) ? ".." : "\\..";
  }
  for (size_t i = common; i < to.size(); ++i) out += "\\" + to[i];
  path = std::move(out);
  return 1;
}

int ToAbsolutePath(std::string& path) {
  if (platform::IsAbsoluteGamePath(path)) return 1;
  std::string cur;
  // One of the player's files kept apart from the game folder is where it
  // really lies. A folder whose name the game's text cannot hold keeps the
  // path relative: it still leads there.
  if (const std::string base = platform::BaseFolderOf(path); !base.empty()) {
    cur = platform::NativeToGamePath(base);
    std::string back;
    if (!platform::ToNativePath(cur, back) || back != base) return 1;
  } else if (!platform::GetCurrentFolder(cur)) {
    return 0;
  }
  bool absolute = false;
  std::vector<std::string> parts = platform::SplitGamePath(cur + "\\" + path, absolute);
  std::vector<std::string> norm;
  for (auto& p : parts) {
    if (p == ".") continue;
    if (p == "..") {
      // A ".." at the root has nothing to remove and is dropped.
      if (!norm.empty()) norm.pop_back();
      continue;
    }
    norm.push_back(std::move(p));
  }
  path = JoinGamePath(norm, true);
  return 1;
}

void StripDirectory(std::string& path) {
  if (path.size() <= 1) return;
  size_t mark = std::string::npos;
  for (size_t i = 0; i < path.size();) {
    if (IsDoubleByteChar(path.c_str() + i)) {
      i += 2;
      continue;
    }
    if (path[i] == '\\' && i + 1 < path.size()) mark = i + 1;
    ++i;
  }
  if (mark != std::string::npos) path.erase(0, mark);
}

// The extension is passed without its dot; null removes the dot as well. For a.b.wav, "ogg" gives
// a.b.ogg and null gives a.b.
int ReplaceExtension(std::string& out, const std::string& source, const char* extension) {
  // '.' is never a trail byte, so a byte search finds only real dots.
  size_t dot = source.rfind('.');
  if (dot == std::string::npos) {
    out = source;
    return 0;
  }
  std::string result = source.substr(0, extension ? dot + 1 : dot);
  if (extension) result += extension;
  out = std::move(result);
  return 1;
}

int StripExtension(std::string& path) {
  size_t dot = path.rfind('.');
  if (dot == std::string::npos) return 0;
  path.resize(dot);
  return 1;
}

int GetExtension(std::string& out, const std::string& path) {
  size_t dot = path.rfind('.');
  if (dot == std::string::npos) return 0;
  out = path.substr(dot + 1);
  return 1;
}

// song.mid with 2 gives "song (2).mid"; a name without a dot fails and leaves out unchanged.
int MakeNumberedName(std::string& out, const std::string& source, int n) {
  std::string extension;
  if (!GetExtension(extension, source)) return 0;
  std::string stem = source;
  StripExtension(stem);
  FormatString(out, "%s (%d).%s", stem.c_str(), n, extension.c_str());
  return 1;
}

int FindLastNumberedFile(std::string& out, const std::string& name, const char* extension) {
  std::string base;
  ReplaceExtension(base, name, extension);
  std::string candidate;
  // Counting down makes the first hit the highest number in use; gaps below it don't matter.
  for (int n = 999; n >= 0; --n) {
    FormatString(candidate, "%s_%d%d%d", base.c_str(), n / 100, n / 10 % 10, n % 10);
    if (platform::IsThere(candidate)) {
      out = candidate;
      return 1;
    }
  }
  return 0;
}
