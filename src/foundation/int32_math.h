#pragma once
#include <cstdint>
#include <limits>

// The game's 32-bit integer arithmetic. Game numbers (variables, statuses,
// code statements, command parameters) are 32-bit values whose overflow
// wraps around, and whose text form is read like atoi. These helpers give
// those results without the undefined behaviour that plain C++ arithmetic
// has for them.

// a + b, a - b and a * b, wrapped modulo 2^32.
inline int32_t WrapAdd32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t WrapMul32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// a / b truncated towards zero and the remainder with the sign of a; b must
// not be 0. The one quotient that does not fit, INT_MIN / -1, wraps to
// INT_MIN, and its remainder is 0.
inline int32_t WrapDiv32(int32_t a, int32_t b) {
  if (b == -1) return WrapSub32(0, a);
  return a / b;
}
inline int32_t WrapRem32(int32_t a, int32_t b) {
  if (b == -1) return 0;
  return a % b;
}

// value held to [lo, hi] (lo when below, hi when above; lo wins when the
// bounds are crossed).
inline int64_t ClampWide(int64_t value, int64_t lo, int64_t hi) {
  if (value > hi) value = hi;
  if (value < lo) value = lo;
  return value;
}

// A wide result narrowed to 32 bits, saturating at the ends.
inline int32_t SaturateTo32(int64_t value) {
  return static_cast<int32_t>(
      ClampWide(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The number at the start of a text, as atoi reads it: white space skipped
// (space, tab, line feed, vertical tab, form feed, carriage return), an
// optional sign, then decimal digits up to the first other byte; 0 when no
// digit follows. A number beyond 32 bits gives INT_MAX or INT_MIN.
inline int32_t AtoiSaturated(const char* text) {
  while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  int64_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    if (value <= (int64_t{1} << 32)) value = value * 10 + (*text - '0');
  }
  return SaturateTo32(negative ? -value : value);
}
