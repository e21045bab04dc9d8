/*
 * These tests pin the conversions between counts and clock texts: seconds to a time of day and
 * back, milliseconds to split parts, a count to the text on the faces, and a time text without its
 * hours. The expected values are written out by hand, with the edges of each range among them. The
 * count text is also compared with one built from split_milliseconds over a long run of counts, so
 * a change to either function alone shows up.
 */
#include "common/Mod_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace common {
namespace {

TEST(TimeConversions, SecondsToTime) {
  EXPECT_EQ(platform::convert::time_text(*seconds_to_time(0)), "00:00:00");
  EXPECT_EQ(platform::convert::time_text(*seconds_to_time(900)), "00:15:00");
  EXPECT_EQ(platform::convert::time_text(*seconds_to_time(86399)), "23:59:59");
  // A day has 86400 seconds, numbered 0 to 86399, so 86400 is the first count with no time of day.
  // It gives no value instead of wrapping to 00:00:00.
  EXPECT_FALSE(seconds_to_time(86400).has_value());
  EXPECT_FALSE(seconds_to_time(-1).has_value());
}

TEST(TimeConversions, SplitMilliseconds) {
  struct Case {
    std::int32_t ms;
    const char* parts;
  };
  // 3723456 ms is 1 h, 2 min, 3 s and 456 ms; the last part is the tenth, cut and not rounded, so
  // 456 gives 4 and 999 gives 9. Hours run past 24, and a count below zero reads as zero.
  for (const Case c : {Case{3723456, "1\\2\\3\\4"}, Case{999, "0\\0\\0\\9"}, Case{59999, "0\\0\\59\\9"},
                       Case{90000000, "25\\0\\0\\0"}, Case{0, "0\\0\\0\\0"}, Case{-1500, "0\\0\\0\\0"}}) {
    EXPECT_EQ(split_milliseconds(c.ms), c.parts) << c.ms;
  }
}

// The count as the faces show it: the same split, each part padded to two
// digits, the hours never cut.
TEST(TimeConversions, CountClockText) {
  struct Case {
    std::int32_t ms;
    const char* text;
  };
  // INT32_MAX is 2147483 whole seconds: 596 hours take 2145600, and the remaining 1883 are 31 min
  // 23 s.
  for (const Case c : {Case{0, "00:00:00"}, Case{999, "00:00:00"}, Case{1000, "00:00:01"}, Case{59999, "00:00:59"},
                       Case{3723456, "01:02:03"}, Case{36000000, "10:00:00"}, Case{90061000, "25:01:01"},
                       Case{-1500, "00:00:00"}, Case{INT32_MAX, "596:31:23"}, Case{INT32_MIN, "00:00:00"}}) {
    EXPECT_EQ(count_clock_text(c.ms), c.text) << c.ms;
  }
  // Formed in place, it reads as the faces once took it from the split:
  // its first three parts, each given at least two digits.
  const auto from_split = [](std::int32_t ms) {
    const std::string parts = split_milliseconds(ms);
    std::string text;
    std::size_t start = 0;
    for (int i = 0; i < 3; ++i) {
      const std::size_t end = parts.find('\\', start);
      const std::string part = parts.substr(start, end - start);
      if (i > 0) text += ':';
      text += (part.size() < 2 ? "0" : "") + part;
      start = end + 1;
    }
    return text;
  };
  // The step is no multiple of 1000, so the milliseconds left over differ from one count to the
  // next. The end lies past 111 hours, which brings three-digit hours into the comparison.
  for (std::int64_t ms = -7'919; ms <= 400'000'000; ms += 7'919) {
    const auto count = static_cast<std::int32_t>(ms);
    ASSERT_EQ(count_clock_text(count), from_split(count)) << count;
  }
}

TEST(TimeConversions, SecondsOfTimeValues) {
  const auto t = *platform::convert::time_from_text("23:59:59");
  EXPECT_EQ(time_to_seconds(t), 86399);
  EXPECT_EQ(duration_seconds(t), 86399);
  EXPECT_EQ(duration_seconds(*platform::convert::time_from_text("00:15:00")), 900);
}

TEST(TimeConversions, DropHours) {
  EXPECT_EQ(drop_hours("00:05:30"), "05:30");
  // The parts are taken as they stand, with no zero added, and a fourth part is dropped. Fewer
  // than three parts give no value.
  EXPECT_EQ(drop_hours("1:2:3"), "2:3");
  EXPECT_EQ(drop_hours("1:2:3:4"), "2:3");
  EXPECT_FALSE(drop_hours("05:30").has_value());
  EXPECT_FALSE(drop_hours("").has_value());
}

}  // namespace
}  // namespace common
