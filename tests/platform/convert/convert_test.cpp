/*
 * Checks the text and number conversions case by case from tables, each row giving an input and
 * the exact result or refusal expected. Two readings of a number in a text stand side by side:
 * leading_number takes what it can from the front and falls back to 0, while to_int16, to_int32
 * and to_bool need the whole text to fit and otherwise give nullopt. Rounding of halves to the
 * even neighbour is shared by the integer and the milliseconds cases. Time values and the cutting
 * of long texts follow.
 */
#include "platform/convert/convert.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace platform::convert {
namespace {

// The longest numeric start counts and the rest is dropped: " -12.5e1xyz" skips the blank, reads
// -12.5 times 10 and gives -125. A blank after the sign ends the reading before any digit, so "-
// 5" is 0. The text with a NUL inside is built with its length, 7, because a plain literal would
// end at the NUL and not test the stop there.
TEST(LeadingNumber, TakesTheNumberAtTheStartOfAText) {
  struct Case {
    std::string text;
    double expected;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 0},
      {"12", 12},
      {"  42", 42},
      {"\t\n7", 7},
      {" -12.5e1xyz", -125},
      {"+3.25", 3.25},
      {".5", 0.5},
      {"5.", 5},
      {"-.5", -0.5},
      {"12abc", 12},
      {"1e", 1},           // an exponent marker without digits is not part of it
      {"1e+", 1},
      {"2E3", 2000},
      {"1.5e-1", 0.15},
      {"12.5", 12.5},
      {"1 2", 1},          // stops at the first blank after the digits
      {"-", 0},
      {"+.", 0},
      {"- 5", 0},
      {std::string("123\0" "456", 7), 123},  // a registry text up to its NUL
      {"007", 7},
      {"1e-400", 0},       // too small for a double
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text: \"" + c.text + "\"");
    EXPECT_DOUBLE_EQ(leading_number(c.text), c.expected);
  }
}

// Too large a number is not an error for leading_number, so the refusal has to come from the
// integer conversion that takes its result.
TEST(LeadingNumber, NumbersBeyondDoubleBecomeInfinityAndNoIntegerTakesThem) {
  EXPECT_EQ(leading_number("1e400"), std::numeric_limits<double>::infinity());
  EXPECT_EQ(leading_number("-9e999999999"), -std::numeric_limits<double>::infinity());
  EXPECT_EQ(to_int32(leading_number("1e400")), std::nullopt);
}

// The sum 1e15 + 0.5 is exact in a double, so it is a true half and goes down to the even 1e15. A
// result of -0.0 for -0.4 would pass too, as it compares equal to 0.
TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  const std::pair<double, double> cases[] = {
      {12.5, 12}, {13.5, 14}, {-2.5, -2}, {-3.5, -4}, {0.5, 0}, {1.5, 2},
      {2.4999, 2}, {2.5001, 3}, {-0.4, 0}, {-0.6, -1}, {7, 7}, {1e15 + 0.5, 1e15},
  };
  for (const auto& [value, expected] : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(round_half_even(value), expected);
  }
  // NaN compares unequal even to itself, so it cannot stand in the table above.
  EXPECT_TRUE(std::isnan(round_half_even(std::nan(""))));
}

// Rounding comes before the range check. 32767.5 lies between the odd 32767 and the even 32768,
// becomes 32768 and no longer fits 16 bits, whereas 32767.4 becomes 32767 and does.
TEST(ToInteger, FromDoubleRoundsHalfToEvenAndRefusesOverflow) {
  struct Case {
    double value;
    std::optional<std::int16_t> int16;
    std::optional<std::int32_t> int32;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {12.5, 12, 12},
      {13.5, 14, 14},
      {-2.5, -2, -2},
      {32767, 32767, 32767},
      {32767.4, 32767, 32767},
      {32767.5, std::nullopt, 32768},  // rounds to 32768 first
      {32768, std::nullopt, 32768},
      {-32768, -32768, -32768},
      {-32768.5, -32768, -32768},     // the half goes to the even -32768
      {-32769, std::nullopt, -32769},
      {2147483647.0, std::nullopt, 2147483647},
      {2147483648.0, std::nullopt, std::nullopt},
      {-2147483648.0, std::nullopt, std::numeric_limits<std::int32_t>::min()},
      {-2147483649.0, std::nullopt, std::nullopt},
      {inf, std::nullopt, std::nullopt},
      {-inf, std::nullopt, std::nullopt},
      {std::nan(""), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(to_int16(c.value), c.int16);
    EXPECT_EQ(to_int32(c.value), c.int32);
  }
}

// Blanks around the number are allowed, but nothing else may be left over. The C library's strtod
// would read "inf", "nan" and "0x10"; here they are refused. A NUL after the digit is not a blank,
// so that text is refused as well.
TEST(ToInteger, FromTextNeedsANumberAsAWhole) {
  struct Case {
    std::string text;
    std::optional<std::int16_t> int16;
    std::optional<std::int32_t> int32;
  };
  const Case cases[] = {
      {"12", 12, 12},
      {" 12 ", 12, 12},
      {"\t-7", -7, -7},
      {"+5", 5, 5},
      {"12.5", 12, 12},
      {"13.5", 14, 14},
      {"-2.5", -2, -2},
      {"1e3", 1000, 1000},
      {"2.5E1", 25, 25},
      {".5", 0, 0},
      {"32767", 32767, 32767},
      {"32768", std::nullopt, 32768},
      {"-32768", -32768, -32768},
      {"2147483647", std::nullopt, 2147483647},
      {"2147483648", std::nullopt, std::nullopt},
      {"-2147483648", std::nullopt, std::numeric_limits<std::int32_t>::min()},
      {"99999999999999999999999", std::nullopt, std::nullopt},
      {"1e400", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {"   ", std::nullopt, std::nullopt},
      {"abc", std::nullopt, std::nullopt},
      {"12abc", std::nullopt, std::nullopt},
      {"1 2", std::nullopt, std::nullopt},
      {"1e", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {".", std::nullopt, std::nullopt},
      {"inf", std::nullopt, std::nullopt},
      {"nan", std::nullopt, std::nullopt},
      {"0x10", std::nullopt, std::nullopt},
      {std::string("5\0", 2), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text: \"" + c.text + "\"");
    EXPECT_EQ(to_int16(c.text), c.int16);
    EXPECT_EQ(to_int32(c.text), c.int32);
  }
}

// A number is true unless it is zero, so "-1" and "2.5" are true and "-0" is false. Other words,
// such as "yes" or "on", give nullopt and not false, which lets a caller tell a bad text from a
// stored False.
TEST(ToBool, AcceptsTrueFalseInAnyCaseAndNumbers) {
  struct Case {
    std::string text;
    std::optional<bool> expected;
  };
  const Case cases[] = {
      {"True", true},   {"TRUE", true},      {"true", true},   {"tRuE", true},
      {"False", false}, {"false", false},    {"FALSE", false}, {" True ", true},
      {"0", false},     {"-1", true},        {"1", true},      {"2.5", true},
      {"0.0", false},   {"-0", false},       {"1e3", true},    {"", std::nullopt},
      {"  ", std::nullopt}, {"yes", std::nullopt}, {"no", std::nullopt},
      {"Truee", std::nullopt}, {"1abc", std::nullopt}, {"on", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text: \"" + c.text + "\"");
    EXPECT_EQ(to_bool(c.text), c.expected);
  }
}

TEST(ToBool, TextFormIsTrueOrFalse) {
  EXPECT_EQ(bool_text(true), "True");
  EXPECT_EQ(bool_text(false), "False");
  EXPECT_EQ(to_bool(bool_text(true)), true);
  EXPECT_EQ(to_bool(bool_text(false)), false);
}

// 1500 and 2500 both give 2, the even neighbour. The negative cases mirror the positive ones:
// -2501 gives -3, where plain integer division would cut it to -2.
TEST(MsToSeconds, HalfSecondGoesToTheEvenSecond) {
  const std::pair<std::int64_t, std::int64_t> cases[] = {
      {0, 0},       {499, 0},     {500, 0},     {501, 1},     {1499, 1},
      {1500, 2},    {2500, 2},    {3500, 4},    {86399000, 86399},
      {-500, 0},    {-1500, -2},  {-2500, -2},  {-2501, -3},  {-1499, -1},
  };
  for (const auto& [ms, seconds] : cases) {
    SCOPED_TRACE(ms);
    EXPECT_EQ(ms_to_seconds(ms), seconds);
  }
}

TEST(TimeValue, FromSecondsCoversOneDay) {
  EXPECT_EQ(TimeValue::from_seconds(0), TimeValue());
  // Asserted first because the next step dereferences the optional.
  ASSERT_TRUE(TimeValue::from_seconds(86399));
  const TimeValue last = *TimeValue::from_seconds(86399);
  EXPECT_EQ(last.hour(), 23);
  EXPECT_EQ(last.minute(), 59);
  EXPECT_EQ(last.second(), 59);
  EXPECT_EQ(last.seconds_of_day(), 86399);
  // 86400 is 24 times 3600, the first second of the next day; it is refused and does not wrap to
  // midnight.
  EXPECT_EQ(TimeValue::from_seconds(86400), std::nullopt);
  EXPECT_EQ(TimeValue::from_seconds(-1), std::nullopt);
}

// The hour may have one or two digits, but minutes and seconds need exactly two, and no blanks are
// tolerated. "9:05:07" is 32400 + 300 + 7 = 32707 seconds.
TEST(TimeValue, TextReadsOnlyTheStoredForms) {
  struct Case {
    std::string text;
    std::optional<int> seconds;
  };
  const Case cases[] = {
      {"9:05:07", 9 * 3600 + 5 * 60 + 7},
      {"09:05:07", 9 * 3600 + 5 * 60 + 7},
      {"00:00:00", 0},
      {"0:01:00", 60},
      {"00:15:00", 900},
      {"23:59:59", 86399},
      {"24:00:00", std::nullopt},
      {"99:00:00", std::nullopt},
      {"12:60:00", std::nullopt},
      {"12:00:60", std::nullopt},
      {"9:5:7", std::nullopt},
      {"9:05", std::nullopt},
      {"009:05:07", std::nullopt},
      {" 9:05:07", std::nullopt},
      {"09:05:07 ", std::nullopt},
      {"09-05-07", std::nullopt},
      {"0a:05:07", std::nullopt},
      {"-1:05:07", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text: \"" + c.text + "\"");
    const auto value = time_from_text(c.text);
    // Both sides must agree on having a value, or one of the two dereferences that follow would
    // touch an empty optional.
    ASSERT_EQ(value.has_value(), c.seconds.has_value());
    if (value) {
      EXPECT_EQ(value->seconds_of_day(), *c.seconds);
    }
  }
}

TEST(TimeValue, TextFormHasTwoDigitsEach) {
  const std::pair<int, const char*> cases[] = {
      {0, "00:00:00"}, {900, "00:15:00"}, {9 * 3600 + 5 * 60 + 7, "09:05:07"}, {86399, "23:59:59"}};
  for (const auto& [seconds, text] : cases) {
    const TimeValue value = *TimeValue::from_seconds(seconds);
    EXPECT_EQ(time_text(value), text);
    // Written text must read back to the same value, so the two functions have to change together.
    EXPECT_EQ(time_from_text(time_text(value)), value);
  }
}

// Counted in characters, never cutting one of several bytes in two.
TEST(CutWithEllipsis, KeepsAtMostTheGivenCharactersAndMarksTheCut) {
  // The mark comes on top of max: "abcd" with 3 gives three letters and the ellipsis. The five
  // Chinese characters take 15 bytes, and cutting at 4 keeps 12 of them. The emoji is four bytes
  // but counts as one. With max 0 a text that is not empty becomes the mark alone, while an empty
  // text stays empty.
  const struct {
    const char* text;
    std::size_t max;
    const char* shown;
  } cases[] = {
      {"", 3, ""},
      {"abc", 3, "abc"},
      {"abcd", 3, "abc\u2026"},
      {"讲课时钟甲", 4, "讲课时钟\u2026"},
      {"讲课时钟", 4, "讲课时钟"},
      {"a\U0001F600b", 2, "a\U0001F600\u2026"},
      {"abc", 0, "\u2026"},
  };
  for (const auto& c : cases) EXPECT_EQ(cut_with_ellipsis(c.text, c.max), c.shown) << c.text << " " << c.max;
}

}  // namespace
}  // namespace platform::convert
