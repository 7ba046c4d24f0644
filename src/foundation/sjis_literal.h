#pragma once
// Shift-JIS string literals from UTF-8 source: "テキスト"_sj is the text's code
// page 932 bytes, made by the compiler, as a `const char[N]` with static
// storage like any string literal (sizeof, decay to const char*, and
// concatenation with plain literals, "a" "テキスト"_sj, work as they do there).
// The program keeps its texts in Shift-JIS; the sources stay UTF-8 and no
// compiler option for the execution character set is needed. A character
// code page 932 cannot express, or a literal that is not well-formed UTF-8,
// stops the compile.
#include <cstddef>

#include "foundation/cp932_table.h"

namespace foundation::sjis_detail {

template <std::size_t N>
struct Utf8Text {
  char bytes[N]{};
  constexpr Utf8Text(const char (&text)[N]) {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = text[i];
  }
};

template <std::size_t N>
struct Bytes {
  char chars[N]{};
};

// Decodes the UTF-8 character at text[i] and moves i past it. Throwing in a
// constant evaluation is what turns a malformed literal into a compile error.
constexpr char32_t Decode(const char* text, std::size_t size, std::size_t& i) {
  auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) return text[i++];
  std::size_t extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : 0;
  if (extra == 0 || lead > 0xF4 || i + extra >= size) throw "_sj: literal is not well-formed UTF-8";
  char32_t c = lead & (0x3F >> extra);
  for (std::size_t k = 1; k <= extra; ++k) {
    unsigned char next = byte(i + k);
    if ((next & 0xC0) != 0x80) throw "_sj: literal is not well-formed UTF-8";
    c = c << 6 | (next & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[extra]) throw "_sj: literal is not well-formed UTF-8";
  i += extra + 1;
  return c;
}

// The code page 932 value of one character: one byte below 0x100, else the
// lead byte above the trail byte.
constexpr unsigned Lookup(char32_t c) {
  if (c < 0x80) return static_cast<unsigned>(c);
  std::size_t lo = 0;
  std::size_t hi = sizeof cp932::kFromUnicode / sizeof cp932::kFromUnicode[0];
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    if (cp932::kFromUnicode[mid].unicode < c) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (lo == sizeof cp932::kFromUnicode / sizeof cp932::kFromUnicode[0] || cp932::kFromUnicode[lo].unicode != c)
    throw "_sj: a character of the literal has no code page 932 counterpart";
  return cp932::kFromUnicode[lo].code;
}

// Bytes of the encoded literal, its terminating NUL included.
template <std::size_t N>
constexpr std::size_t EncodedSize(const Utf8Text<N>& text) {
  std::size_t size = 0;
  for (std::size_t i = 0; i < N;) size += Lookup(Decode(text.bytes, N, i)) > 0xFF ? 2 : 1;
  return size;
}

template <std::size_t Size, std::size_t N>
constexpr Bytes<Size> Encode(const Utf8Text<N>& text) {
  Bytes<Size> out;
  std::size_t at = 0;
  for (std::size_t i = 0; i < N;) {
    unsigned code = Lookup(Decode(text.bytes, N, i));
    if (code > 0xFF) out.chars[at++] = static_cast<char>(code >> 8);
    out.chars[at++] = static_cast<char>(code & 0xFF);
  }
  return out;
}

template <char... Chars>
struct Encoded {
  static constexpr Utf8Text<sizeof...(Chars) + 1> text{{Chars..., '\0'}};
  static constexpr Bytes<EncodedSize(text)> value = Encode<EncodedSize(text)>(text);
};

}  // namespace foundation::sjis_detail

// The literal's characters come as a pack (the string literal operator
// template both gcc and clang accept). The standard form, a class-type
// template argument holding the characters, crashes clang 14 when it prints
// a note about a pointer into the encoded text. The operator is constexpr,
// not consteval: the encoding is done at compile time either way (value is
// a constant), and clang 14 miscompiles immediate calls inside nested
// brace initialisers (a std::string member freed twice).
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wgnu-string-literal-operator-template"
#endif
template <typename Char, Char... Chars>
constexpr const auto& operator""_sj() {
  static_assert(sizeof(Char) == 1, "_sj takes narrow string literals");
  return foundation::sjis_detail::Encoded<Chars...>::value.chars;
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
