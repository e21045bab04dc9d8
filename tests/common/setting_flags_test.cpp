#include "common/setting_flags.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/mod_Setting.h"

namespace {

using common::Check;
using common::Opt;
using common::SettingFlags;

// Stored texts as the registry, the INI copy or a preset row may hold them.
TEST(SettingFlags, ReadsStoredTexts) {
  struct Case {
    const char* what;
    std::string checkvalue;
    Check position;
    bool on;
    char32_t digit;
    std::optional<int> box;
  } cases[] = {
      {"default record, timing", "11110000011011101111111110", Check::time_limit, true, U'1', 1},
      {"default record, hide time", "11110000011011101111111110", Check::hide_time, false, U'0', 0},
      {"default record, blink at time-out", "11110000011011101111111110", Check::blink_timeout, false, U'0', 0},
      {"first-run replacement, timing off", "01110000011011101111111110", Check::time_limit, false, U'0', 0},
      {"20 characters: sound at start missing", "11110000011011101111", Check::sound_start, false, 0, std::nullopt},
      {"20 characters: last one still read", "11110000011011101111", Check::window_timeout, true, U'1', 1},
      {"empty text", "", Check::time_limit, false, 0, std::nullopt},
      {"longer than 26", "000000000000000000000000011", Check::hide_time, true, U'1', 1},
      {"other digit ticks a box but is no flag", "2", Check::time_limit, false, U'2', 1},
      {"letter", "x", Check::time_limit, false, U'x', std::nullopt},
      {"blank", " 1", Check::time_limit, false, U' ', std::nullopt},
      // A character of several bytes is one position, so the ones after it
      // keep their places.
      {"two-byte character first", "é1", Check::alarm1, true, U'1', 1},
      {"three-byte character", "1中1", Check::alarm1, false, U'中', std::nullopt},
      {"three-byte character, next", "1中1", Check::alarm2, true, U'1', 1},
      // Beyond the basic plane a character counts twice, as in its length.
      {"four-byte character", "😀1", Check::alarm2, true, U'1', 1},
      {"four-byte character, second half", "😀1", Check::alarm1, false, U'😀', std::nullopt},
      {"broken byte", "\xff" "1", Check::alarm1, true, U'1', 1},
      {"broken byte itself", "\xff" "1", Check::time_limit, false, U'\uFFFD', std::nullopt},
  };
  for (const auto& c : cases) {
    const SettingFlags flags(c.checkvalue);
    EXPECT_EQ(flags.on(c.position), c.on) << c.what;
    EXPECT_EQ(flags.digit(c.position), c.digit) << c.what;
    EXPECT_EQ(flags.box(c.position), c.box) << c.what;
  }
}

TEST(SettingFlags, StagePositionsFollowTheSettingsPages) {
  // The stored default with blink at alarm 1 to 3 and sound at alarm 2 only.
  const std::string cv = "11110000011011100000001000";
  const SettingFlags flags(cv);
  for (int alarm = 1; alarm <= 3; ++alarm) {
    EXPECT_TRUE(flags.on(common::alarm_on(alarm))) << alarm;
    EXPECT_TRUE(flags.on(common::blink_at(alarm))) << alarm;
    EXPECT_FALSE(flags.on(common::window_at(alarm))) << alarm;
    EXPECT_EQ(flags.on(common::sound_at(alarm)), alarm == 2) << alarm;
  }
  EXPECT_FALSE(flags.on(common::blink_at(0)));
  EXPECT_EQ(common::window_at(4), Check::window_timeout);
  EXPECT_EQ(common::sound_at(4), Check::sound_timeout);
  EXPECT_EQ(common::blink_at(4), Check::blink_timeout);
  EXPECT_EQ(Check::go_to_last_page + 6, Check::quick_settings);
}

TEST(SettingFlags, OptionsAndTheFirstDisplayFormat) {
  struct Case {
    std::string optvalue;
    bool count_down;
    int format;
  } cases[] = {
      {"10001", true, 3}, {"10111", true, 3}, {"00000", false, 3}, {"10100", true, 1},
      {"10010", true, 2}, {"10110", true, 2}, {"01100", false, 1},
      {"10", true, 3},     // missing positions count as set: the last wins
      {"1010", true, 3},   // position 5 missing
      {"10x00", true, 1},  // no digit counts as set
      {"", false, 3},
  };
  for (const auto& c : cases) {
    const SettingFlags flags("", c.optvalue);
    EXPECT_EQ(flags.on(Opt::count_down), c.count_down) << c.optvalue;
    EXPECT_EQ(flags.first_display_format(), c.format) << c.optvalue;
  }
}

TEST(SettingFlags, ReadsBothTextsOfARecord) {
  common::ClockSettings s = common::default_clock_settings();
  s.checkvalue = "0000000100";
  s.optvalue = "01";
  const SettingFlags flags(s);
  EXPECT_TRUE(flags.on(Check::pause_allowed));
  EXPECT_FALSE(flags.on(Check::hide_clock));
  EXPECT_EQ(flags.digit(Check::no_time_switch), U'0');
  EXPECT_TRUE(flags.on(Opt::count_up));
  EXPECT_FALSE(flags.on(Opt::count_down));

  // A run that loads the next clock's settings mid-tick: the flags read the
  // record as it is now, not a text that was freed.
  s.checkvalue = "11110000011011101111111110" + std::string(100, '0');
  s.optvalue = "10001";
  EXPECT_FALSE(flags.on(Check::pause_allowed));
  EXPECT_TRUE(flags.on(Check::time_limit));
  EXPECT_TRUE(flags.on(Opt::count_down));
}

}  // namespace
