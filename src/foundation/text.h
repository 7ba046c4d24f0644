#pragma once
#include <cstdarg>
#include <string>

// Text formatting, Shift-JIS character tests and the path functions.
// All texts are Shift-JIS byte strings; lengths and positions are in bytes
// unless a function says it counts characters. Paths are game paths
// (backslash separators, see platform/files.h).

// printf-style formatting into a string of whatever length it needs.
void FormatString(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void FormatStringV(std::string& out, const char* format, va_list args);
// Formats the variable arguments of the calling printf-style function that
// follow its parameter `format`.
#define FORMAT_VARARGS(out, format)           \
  do {                                        \
    va_list format_args_;                     \
    va_start(format_args_, format);           \
    FormatStringV(out, format, format_args_); \
    va_end(format_args_);                     \
  } while (0)

// 1 when the byte at text is a lead byte and the next one a trail byte.
int IsDoubleByteChar(const char* text);
// Characters up to the NUL: a double-byte character counts 1, "\n" 0, any
// other byte 1.
int CountChars(const char* text);

// Cuts the string at its first NUL (for strings written through their
// buffer); returns the new length.
int RecalcLength(std::string& text);
// The part of source from start, count bytes long. A negative start shortens
// count by as much and starts at 0; a count that runs past the end, or is
// still negative, runs to the end. source is cut at its first NUL.
void SubString(std::string& source, std::string& result, int start, int count);
// Byte position of needle at or after position, or -1.
int FindString(std::string& text, const std::string& needle, int position);

int ToRelativePath(std::string& path);
int ToAbsolutePath(std::string& path);
void StripDirectory(std::string& path);
int ReplaceExtension(std::string& out, const std::string& source, const char* extension);
int StripExtension(std::string& path);
int GetExtension(std::string& out, const std::string& path);
int MakeNumberedName(std::string& out, const std::string& source, int n);
int FindLastNumberedFile(std::string& out, const std::string& name, const char* extension);
