/*
 * Exercises loading, deleting and version-checking the clock settings against a fake registry. A
 * test writes values, may then make the scripting-host way fail, and compares the outcome with the
 * stored record, the defaults or what is left in the registry. Loading first tries the scripting
 * host, and a pass through the registry API takes over when that fails. The record in memory also
 * carries a sequence cursor, which survives a load of stored values but is cleared when the
 * defaults are taken. The version tests use the same record, since an outdated version leads to
 * its deletion.
 */
#include "common/mod_Setting.h"

#include <gtest/gtest.h>

#include "common/iniset.h"
#include "common/version.h"
#include "common/zhucebiao.h"
#include "platform/services/fake_services.h"

namespace common {
namespace {

namespace convert = platform::convert;

// A record as the settings program stores it: ten numbers as REG_DWORD,
// the rest as REG_SZ.
ClockSettings stored_record() {
  ClockSettings r;
  // The parser returns an optional that is dereferenced unchecked, so the text here has to be a
  // valid time.
  r.Time_all = *convert::time_from_text("00:20:30");
  r.Time_one = 300;
  r.Time_two = 120;
  r.Time_three = 10;
  // There are 26 flags here, well above the 19 that the fallback pass asks for, so a load of this
  // record is not turned into defaults for being short.
  r.checkvalue = "10111000011011111111111111";
  r.optvalue = "01010";
  r.EndEvent = 2;
  r.tellShowPos = 2;
  r.tellShowpicture = "图片2.gif";
  r.tellShowtime = 7;
  r.tellsoundname = "a.wav\\b.wav\\c.wav\\d.wav\\e.mp3";
  r.tellprocesstext = "答辩";
  r.tellShowtittle = "提示";
  r.tellShowtext = "时间到";
  r.clockFont = "Arial Black";
  r.Fontselect = "310153";
  r.picturename = "02.gif\\255";
  r.pichigh = 45;
  r.startcolor = "65280";
  r.endcolor = "16777215";
  r.meeting = 1;
  r.AImode = 1;
  return r;
}

// Writes the record under its key, leaving out the one value named by skip. The empty default
// matches no value name, so without the argument the whole record is stored.
void write_record(Registry& reg, const ClockSettings& r, std::string_view skip = {}) {
  reg.create_key(kHkcu, kVelmora);
  auto put = [&](std::string_view name, const Value& v, std::int32_t type) {
    if (name == skip) return;
    // A failed assertion leaves the lambda, not write_record, so the remaining values are still
    // written and the test goes on with a recorded failure that names the value.
    ASSERT_EQ(reg_write(reg, kHkcu, kVelmora, name, v, type), 0) << name;
  };
  auto dword = [&](std::string_view name, std::int32_t n) { put(name, n, REG_DWORD); };
  auto sz = [&](std::string_view name, const std::string& t) { put(name, t, REG_SZ); };
  sz("Time_all", convert::time_text(r.Time_all));
  dword("Time_one", r.Time_one);
  dword("Time_two", r.Time_two);
  dword("Time_three", r.Time_three);
  sz("checkvalue", r.checkvalue);
  sz("optvalue", r.optvalue);
  dword("EndEvent", r.EndEvent);
  sz("secondtimer", "stored.pptx");  // stored by older versions; never read
  // This number and the text above differ from the cursor in with_cursor (5 and "running.pptx"),
  // so a loader that took them over would fail the tests that expect the cursor to be kept.
  dword("lastpage", 9);
  dword("tellShowPos", r.tellShowPos);
  sz("tellShowpicture", r.tellShowpicture);
  dword("tellShowtime", r.tellShowtime);
  sz("tellsoundname", r.tellsoundname);
  sz("tellprocesstext", r.tellprocesstext);
  sz("tellShowtittle", r.tellShowtittle);
  sz("tellShowtext", r.tellShowtext);
  sz("clockFont", r.clockFont);
  sz("Fontselect", r.Fontselect);
  sz("picturename", r.picturename);
  dword("pichigh", r.pichigh);
  sz("startcolor", r.startcolor);
  sz("endcolor", r.endcolor);
  dword("meeting", r.meeting);
  dword("AImode", r.AImode);
}

// A record in memory that carries a sequence cursor, as the clock's does.
ClockSettings with_cursor() {
  // The three values match neither the defaults nor stored_record, so a test can tell a field that
  // was kept from one that was replaced. The checkvalue "before" is expected to be gone after any
  // load that uses it.
  ClockSettings s;
  s.chain_file() = "running.pptx";
  s.chain_slide() = 5;
  s.checkvalue = "before";
  return s;
}

// The reference is bound to the registry inside s, so s has to be declared first: members are
// initialised in the order of their declaration.
struct SettingsTest : testing::Test {
  platform::FakeServices s{false};
  Registry& reg = s.registry();
};

// With no record at all, both ways of reading end in the defaults. They replace the whole record,
// so the cursor set beforehand goes back to an empty file and slide 0.
TEST_F(SettingsTest, NothingStoredGivesTheDefaultsIncludingTheCursor) {
  for (bool shell_failing : {false, true}) {
    reg.set_shell_failing(shell_failing);
    ClockSettings out = with_cursor();
    load_all_settings(s, out);
    const ClockSettings d = default_clock_settings();
    EXPECT_EQ(out, d);
    // The literals from here on pin the defaults themselves. The comparison above would still pass
    // if default_clock_settings and the loader changed together.
    EXPECT_EQ(convert::time_text(out.Time_all), "00:15:00");
    EXPECT_EQ(out.checkvalue, "11110000011011101111111110");
    EXPECT_EQ(out.tellsoundname, "start.wav\\Timeout.wav\\Timeout.wav\\Timeout.wav\\Stop.wav");
    EXPECT_EQ(out.picturename, "01.gif\\-2147483643");
    EXPECT_EQ(out.chain_file(), "");
    EXPECT_EQ(out.chain_slide(), 0);
  }
}

// Both ways of reading must give the same record. The cursor is not part of what is loaded, so the
// expected record takes it from with_cursor.
TEST_F(SettingsTest, StoredRecordIsReadOnEitherPathAndTheCursorIsKept) {
  write_record(reg, stored_record());
  for (bool shell_failing : {false, true}) {
    reg.set_shell_failing(shell_failing);
    ClockSettings out = with_cursor();
    load_all_settings(s, out);
    ClockSettings expected = stored_record();
    expected.chain_file() = "running.pptx";
    expected.chain_slide() = 5;
    EXPECT_EQ(out, expected) << "shell failing " << shell_failing;
  }
}

// One gap is enough to make the first pass fail, and the API pass then reads everything again. A
// number missing there becomes 0; it is neither filled from the defaults nor left as it was.
TEST_F(SettingsTest, OneMissingValueRereadsAllThroughTheApiWithoutDefaults) {
  write_record(reg, stored_record(), "AImode");
  ClockSettings out = with_cursor();
  // 7 is neither the stored 1 nor the expected 0, so a value left untouched would be noticed.
  out.AImode = 7;
  load_all_settings(s, out);
  ClockSettings expected = stored_record();
  expected.AImode = 0;
  expected.chain_file() = "running.pptx";
  expected.chain_slide() = 5;
  EXPECT_EQ(out, expected);
}

// The defaults are for an absent record, not for gaps in one. The default time is 00:15:00, so the
// zero time below shows that it was not filled in, while Time_one still comes from the registry.
TEST_F(SettingsTest, PartlyStoredRecordIsNotCompletedWithDefaults) {
  write_record(reg, stored_record(), "Time_all");
  ClockSettings out;
  load_all_settings(s, out);
  EXPECT_EQ(convert::time_text(out.Time_all), "00:00:00");  // a zero duration, as stored
  EXPECT_EQ(out.Time_one, 300);
}

// On the API pass a checkvalue of fewer than 19 characters counts as no record: 18 flags give the
// defaults and clear the cursor, while 19 let the stored values through.
TEST_F(SettingsTest, ShortCheckvalueOnTheFallbackGivesAllDefaults) {
  ClockSettings record = stored_record();
  record.checkvalue = std::string(18, '1');
  write_record(reg, record);
  // Stays set for the rest of the test, so all three loads go through the API pass.
  reg.set_shell_failing(true);
  ClockSettings out = with_cursor();
  load_all_settings(s, out);
  EXPECT_EQ(out, default_clock_settings());

  // 19 flags are enough, and characters count, not bytes.
  record.checkvalue = std::string(19, '1');
  write_record(reg, record);
  load_all_settings(s, out);
  EXPECT_EQ(out.Time_one, 300);
  reg_write(reg, kHkcu, kVelmora, "checkvalue", std::string("讲讲讲讲讲讲讲"), REG_SZ);  // 21 bytes, 7 characters
  // Counted in bytes, 21 would pass the limit of 19; counted in characters, 7 does not. The record
  // loaded just before has to be replaced by the defaults as a whole.
  load_all_settings(s, out);
  EXPECT_EQ(out, default_clock_settings());
}

// Each text that does not fit its field is handled on its own, and one bad value does not spoil
// its neighbours. Depending on the field and the text, the result is the old value, 0 or the
// leading digits.
TEST_F(SettingsTest, FallbackConvertsEachValueByItsOwnRule) {
  write_record(reg, stored_record());
  // Texts where numbers belong make the scripting-host pass fail.
  reg_write(reg, kHkcu, kVelmora, "Time_one", std::string("abc"), REG_SZ);
  reg_write(reg, kHkcu, kVelmora, "Time_two", std::string(""), REG_SZ);
  reg_write(reg, kHkcu, kVelmora, "Time_three", std::string("12abc"), REG_SZ);
  reg_write(reg, kHkcu, kVelmora, "EndEvent", std::string("x"), REG_SZ);
  reg_write(reg, kHkcu, kVelmora, "pichigh", std::string("99999"), REG_SZ);  // beyond 16 bits
  reg_write(reg, kHkcu, kVelmora, "Time_all", std::string("later"), REG_SZ);
  reg_delete(reg, kHkcu, kVelmora, "optvalue");
  // The start values differ from the stored ones and from 0, so the checks below can tell a kept
  // value from a converted one.
  ClockSettings out;
  out.Time_all = *convert::time_from_text("01:00:00");
  out.Time_one = 11;
  out.Time_two = 22;
  out.pichigh = 33;
  load_all_settings(s, out);
  EXPECT_EQ(convert::time_text(out.Time_all), "01:00:00");  // no time: kept
  EXPECT_EQ(out.Time_one, 11);                             // no number: kept
  EXPECT_EQ(out.Time_two, 0);                              // empty: 0
  EXPECT_EQ(out.Time_three, 12);                           // leading number
  EXPECT_EQ(out.EndEvent, 0);
  // 99999 is above 32767, the largest signed 16-bit number, so the old value stays instead of a
  // truncated one.
  EXPECT_EQ(out.pichigh, 33);
  EXPECT_EQ(out.optvalue, "");
  EXPECT_EQ(out.checkvalue, stored_record().checkvalue);
}

// Everything delete_all_settings must remove, and a selection of what it
// must leave.
constexpr std::string_view kRecordNames[] = {
    "Time_all",     "Time_one",      "Time_two",        "Time_three",     "checkvalue",   "optvalue",
    "EndEvent",     "secondtimer",   "lastpage",        "tellShowPos",    "tellShowpicture",
    "tellShowtime", "tellsoundname", "tellprocesstext", "tellShowtittle", "tellShowtext",
    "clockFont",    "Fontselect",    "picturename",     "pichigh",        "startcolor",   "endcolor",
    "meeting",      "AImode",        "clockmode",       "typetime",       "timeShowPos",  "soundname",
    "textabout"};
// Names to be removed under the second key, kRIRorividez. Several of them also occur in the
// record, so each key has to be checked separately.
constexpr std::string_view kCopyNames[] = {"Time_all", "Time_three",  "checkvalue",
                                           "EndEvent", "textabout",   "tellShowtext",
                                           "lastpage", "secondtimer", "tellShowtittle"};
// These share the key with the record, so deletion has to go value by value. Removing the key as a
// whole would take pptvision along, which check_version compares.
constexpr std::string_view kKeptVelmora[] = {"pptvision", "handmode", "pptname", "exitpptpd", "clockopen",
                                             "HideTaskbar"};
constexpr std::string_view kKeptCopy[] = {"currentppt", "currentpage", "secondclockstart"};

// Asks the registry directly, where 0 means found. It is also called while the shell is set to
// fail, so its answer must not depend on that setting.
bool present(Registry& reg, std::string_view key, std::string_view name) {
  Value v;
  return reg.query_value(kHkcu, key, name, v) == 0;
}

TEST_F(SettingsTest, DeleteAllSettingsRemovesExactlyTheRecordOldValuesAndTheCopy) {
  for (bool shell_failing : {false, true}) {
    // The values are stored with the shell working; the round's own setting applies from the
    // deletion on.
    reg.set_shell_failing(false);
    reg.create_key(kHkcu, kVelmora);
    reg.create_key(kHkcu, kRIRorividez);
    for (auto n : kRecordNames) reg_write(reg, kHkcu, kVelmora, n, std::string("1"), REG_SZ);
    for (auto n : kCopyNames) reg_write(reg, kHkcu, kRIRorividez, n, std::string("1"), REG_SZ);
    for (auto n : kKeptVelmora) reg_write(reg, kHkcu, kVelmora, n, std::string("1"), REG_SZ);
    for (auto n : kKeptCopy) reg_write(reg, kHkcu, kRIRorividez, n, std::string("1"), REG_SZ);
    // The settings file holds a time under the same section and value name as the registry copy.
    // It has to outlive the deletion, which is checked below.
    ini_access(s, "write", kTimeData, "RIRorividez", "Time_all", "00:10:00");
    // One value already gone: the others still go.
    reg_delete(reg, kHkcu, kVelmora, "typetime");
    reg.set_shell_failing(shell_failing);

    delete_all_settings(s);
    for (auto n : kRecordNames) EXPECT_FALSE(present(reg, kVelmora, n)) << n;
    for (auto n : kCopyNames) EXPECT_FALSE(present(reg, kRIRorividez, n)) << n;
    for (auto n : kKeptVelmora) EXPECT_TRUE(present(reg, kVelmora, n)) << n;
    for (auto n : kKeptCopy) EXPECT_TRUE(present(reg, kRIRorividez, n)) << n;
    EXPECT_EQ(ini_access(s, "readpart", kTimeData, "RIRorividez", "Time_all", ""), "00:10:00");

    delete_all_settings(s);  // nothing left to delete: no harm
    for (auto n : kKeptVelmora) EXPECT_TRUE(present(reg, kVelmora, n)) << n;
  }
}

// The minor number counts tenths: 9 and 12 give 9 + 1.2 = 10.2, and 10 and 0 give "10" without a
// fraction.
TEST(VersionTest, SettingsVersionOfTheProgramVersion) {
  struct Case {
    int major, minor;
    std::string_view text;
  } cases[] = {{9, 4, "9.4"}, {9, 12, "10.2"} /* the minor number carries */, {10, 0, "10"}, {9, 3, "9.3"}};
  for (const auto& c : cases) {
    EXPECT_EQ(settings_version_text(c.major, c.minor), c.text) << c.major << "." << c.minor;
    // The text reads back as the number it stands for.
    EXPECT_EQ(version_text(settings_version(c.major, c.minor)), c.text) << c.major << "." << c.minor;
  }
  // Tied to the program's own version, so this line has to follow when that version changes. The
  // checks of check_version pass 9 and 4 themselves and do not depend on it.
  EXPECT_EQ(program_settings_version_text(), "9.4");
}

// The stored version is compared as a number, so "9.40" equals 9.4. An older one resets the
// settings and the program goes on; a newer one gives false and leaves everything alone. Missing,
// empty or non-numeric values count as older.
TEST(VersionTest, CheckVersion) {
  struct Case {
    // An empty optional means that pptvision is not written at all, which differs from storing an
    // empty text.
    std::optional<Value> stored;
    bool go_on;
    bool reset;  // record deleted and the program's version stored
  } cases[] = {
      {Value(std::string("9.4")), true, false},
      {Value(std::string("9.3")), true, true},
      {Value(std::string("10")), false, false},
      {Value(std::string("9.5")), false, false},
      {std::nullopt, true, true},  // a fresh installation is reset too
      {Value(std::string("")), true, true},
      {Value(std::string("abc")), true, true},
      {Value(std::string("9.40")), true, false},
      {Value(std::int32_t{9}), true, true},
      {Value(std::int32_t{11}), false, false},
  };
  for (bool shell_failing : {false, true}) {
    for (const auto& c : cases) {
      // Fresh services for each case, so that no version or record is left over from the one
      // before.
      platform::FakeServices s{false};
      auto& reg = s.registry();
      write_record(reg, stored_record());
      reg.create_key(kHkcu, kRIRorividez);
      reg_write(reg, kHkcu, kRIRorividez, "checkvalue", std::string("1"), REG_SZ);
      if (c.stored) {
        reg_write(reg, kHkcu, kVelmora, "pptvision", *c.stored,
                  std::holds_alternative<std::int32_t>(*c.stored) ? REG_DWORD : REG_SZ);
      }
      reg.set_shell_failing(shell_failing);
      const std::string label = (c.stored ? value_text(*c.stored) : "missing") +
                                (shell_failing ? " (API path)" : "");
      EXPECT_EQ(check_version(s, 9, 4), c.go_on) << label;
      EXPECT_EQ(present(reg, kVelmora, "Time_all"), !c.reset) << label;
      EXPECT_EQ(present(reg, kRIRorividez, "checkvalue"), !c.reset) << label;
      const Value pptvision = reg_read(reg, kHkcu, kVelmora, "pptvision");
      if (c.reset) {
        // The version is written back as text even where a number was stored, as in the case with
        // 9.
        EXPECT_EQ(pptvision, Value(std::string("9.4"))) << label;
      } else {
        // Dereferencing is fine here because the case with nothing stored expects a reset and
        // takes the other branch.
        EXPECT_EQ(pptvision, *c.stored) << label;
      }
      // The next call finds the versions equal (or still newer) and changes nothing.
      write_record(reg, stored_record());
      EXPECT_EQ(check_version(s, 9, 4), c.go_on) << label;
      EXPECT_TRUE(present(reg, kVelmora, "Time_all")) << label;
    }
  }
}

// Version 9.12 carries to 10.2, so a stored "10.2" is equal and the record stays. Comparing the
// raw 9.12 with 10.2 would take the stored version for a newer one.
TEST(VersionTest, CarriedMinorNumberComparesEqualToItsText) {
  platform::FakeServices s{false};
  reg_fallback_write(s.registry(), kVelmora, "pptvision", std::string("10.2"), REG_SZ);
  write_record(s.registry(), stored_record());
  EXPECT_TRUE(check_version(s, 9, 12));
  EXPECT_TRUE(present(s.registry(), kVelmora, "Time_all"));
}

}  // namespace
}  // namespace common
