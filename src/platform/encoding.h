#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Shift-JIS (code page 932) is the program's own text encoding; UTF-8 is what
// Linux, SDL and FreeType speak. Conversion happens only at that edge.
namespace platform {

inline bool IsSjisLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
inline bool IsSjisTrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

// Converts a whole text; false (and out unchanged) when a byte sequence has
// no counterpart in the other encoding.
bool Cp932ToUtf8(std::string_view sjis, std::string& out);
bool Utf8ToCp932(std::string_view utf8, std::string& out);

// Lenient forms for display (captions, boxes, logs on the terminal): bytes
// that cannot be converted become '?'.
std::string Cp932ToUtf8Lossy(std::string_view sjis);

}  // namespace platform
