// Numbers and times as the menus show them.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "app/format.h"

namespace {

TEST(FormatTest, NumbersAndTimes) {
  struct TimeCase {
    int hundredths;
    const char* text;
  };
  // Minutes are the largest unit and run past 99: 600000 hundredths give 100:00.00. 12345 is 123
  // seconds and 45 hundredths, so 2 minutes 3.45 seconds. The sign stands once in front, also for
  // the lowest int, whose magnitude does not fit an int.
  for (const TimeCase& c : std::initializer_list<TimeCase>{{12345, "02:03.45"},
                                                           {5999, "00:59.99"},
                                                           {6000, "01:00.00"},
                                                           {0, "00:00.00"},
                                                           {600000, "100:00.00"},
                                                           {-12345, "-02:03.45"},
                                                           {-2147483647 - 1, "-357913:56.48"}}) {
    // A fresh string for each row, so no text of the row before can reach the comparison.
    std::string out;
    FormatTime(out, c.hundredths);
    EXPECT_EQ(out, c.text) << c.hundredths;
  }

  struct NumberCase {
    int value, count, zeroPad, plus;
    const char* text;
  };
  // count is a least width for the digits and leaves the sign out: -5 with count 2 and zeroPad
  // gives -05. Padding goes between sign and digits, and a number longer than count is not cut.
  for (const NumberCase& c : std::initializer_list<NumberCase>{{7, 3, 1, 0, "007"},
                                                               {7, 3, 0, 0, "  7"},
                                                               {-5, 2, 1, 0, "-05"},
                                                               {-5, 3, 0, 0, "-  5"},
                                                               {5, 0, 0, 1, "+5"},
                                                               {0, 0, 0, 1, "+0"},
                                                               {0, 3, 0, 0, "  0"},
                                                               {12345, 2, 1, 0, "12345"},
                                                               {-2147483647 - 1, 0, 0, 0, "-2147483648"}}) {
    std::string out;
    FormatNumber(out, c.value, c.count, c.zeroPad, c.plus);
    EXPECT_EQ(out, c.text) << c.value << " " << c.count;
  }

  struct DigitCase {
    int value, digits;
  };
  // The sign is no digit, and 0 still has one.
  for (const DigitCase& c :
       std::initializer_list<DigitCase>{{0, 1}, {9, 1}, {10, 2}, {-100, 3}, {2147483647, 10}, {-2147483647 - 1, 10}}) {
    EXPECT_EQ(CountDigits(c.value), c.digits) << c.value;
  }
  EXPECT_EQ(CountValue({1, 2, 1, 1}, 1), 3);
}

}  // namespace
