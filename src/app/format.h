#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Numbers and times as the front end shows them.

// Decimal digits of value, 1 to 10 (the sign is not counted).
int CountDigits(int value);
// value in at least count digits (count 0 or below, or fewer than the
// value's digits, means its own digits): with zeroPad the leading digits are
// zeros, without it spaces (the last digit always shows). A negative value
// gets "-" in front, and with plusSign a value of 0 or more gets "+".
void FormatNumber(std::string& out, int value, int count, int zeroPad, int plusSign);
// Hundredths of a second as minutes:seconds.hundredths, the minutes in at
// least two digits ("02:03.45"); a negative time has "-" in front.
void FormatTime(std::string& out, int hundredths);
// How many elements of values equal value.
int CountValue(const std::vector<int32_t>& values, int value);
