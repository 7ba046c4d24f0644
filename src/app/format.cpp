/*
 * Turns integers into fixed-width text and builds signed minute, second and hundredth times from
 * it. Magnitudes are taken in 64 bits, so the lowest int can be negated without overflow.
 */
#include "app/format.h"

#include <algorithm>

int CountDigits(int value) {
  int64_t v = value;
  int digits = 1;
  while ((v /= 10) != 0 && digits < 10) ++digits;
  return digits;
}

// The count is a minimum width for the digits alone, with the sign put in front of the padding: -5
// with count 3 and no zero padding gives "-  5". The last digit is never blanked, so 0 still
// shows.
void FormatNumber(std::string& out, int value, int count, int zeroPad, int plusSign) {
  const int digits = CountDigits(value);
  if (count < digits) count = digits;
  int64_t magnitude = value;
  if (magnitude < 0) magnitude = -magnitude;
  std::string body(static_cast<size_t>(count), '0');
  for (int i = count - 1; i >= 0; --i) {
    body[static_cast<size_t>(i)] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  if (!zeroPad)
    for (int i = 0; i < count - 1 && body[static_cast<size_t>(i)] == '0'; ++i) body[static_cast<size_t>(i)] = ' ';
  out.clear();
  if (value < 0)
    out = "-";
  else if (plusSign)
    out = "+";
  out += body;
}

// For example, -12345 is 123 seconds and 45 hundredths, giving "-02:03.45"; minutes widen beyond
// two digits when needed.
void FormatTime(std::string& out, int hundredths) {
  int64_t t = hundredths;
  const bool negative = t < 0;
  if (negative) t = -t;
  const int seconds = static_cast<int>(t / 100);
  std::string minutesText, secondsText, hundredthsText;
  FormatNumber(minutesText, seconds / 60, 2, 1, 0);
  FormatNumber(secondsText, seconds % 60, 2, 1, 0);
  FormatNumber(hundredthsText, static_cast<int>(t % 100), 2, 1, 0);
  out.clear();
  if (negative) out = "-";
  out += minutesText + ":" + secondsText + "." + hundredthsText;
}

int CountValue(const std::vector<int32_t>& values, int value) {
  return static_cast<int>(std::count(values.begin(), values.end(), value));
}
