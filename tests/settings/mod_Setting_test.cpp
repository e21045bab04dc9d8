/*
 * Checks how a ClockSettings record is stored in the registry, read back, reset and deleted. Most
 * tests save a record, disturb the fake registry with refused writes, a failing shell or a missing
 * or odd value, then load and compare the whole record. Loading reads through the shell first and
 * falls back to a second pass through the API, and several tests pin down where the two passes
 * give different results. The failure switches stay on until they are turned off, so a test must
 * reset them before a step that should run undisturbed.
 */
#include "settings/mod_Setting.h"

#include <gtest/gtest.h>

#include "common/zhucebiao.h"
#include "platform/services/fake_services.h"

namespace settings {
namespace {

namespace reg = platform::registry;
using common::kHkcu;
using common::kVelmora;

// Starts from the load defaults and changes fields of several kinds, so that a value lost on the
// way shows up as a difference. The checkvalue has to be longer than 18 characters, or a load
// after a shell failure would discard the record.
ClockSettings sample_record() {
  ClockSettings r = load_defaults();
  r.Time_all = *platform::convert::time_from_text("00:20:30");
  r.Time_one = 300;
  r.checkvalue = "10111000011011111111111111";
  r.EndEvent = 2;
  r.secondtimer = "二次.pptx";
  r.lastpage = 12;
  r.Fontselect = "310153";
  r.pichigh = 45;
  r.meeting = 1;
  r.AImode = 1;
  return r;
}

class RecordTest : public ::testing::Test {
 protected:
  platform::FakeServices s{false};
  // The same registry that save and load use through s, so a switch set here affects both.
  reg::Registry& r() { return s.registry(); }
};

// With nothing stored at all, the load gives the load defaults, not the restore defaults, which
// differ in the fields checked below.
TEST_F(RecordTest, EmptyKeyReadsTheLoadDefaults) {
  ClockSettings got;
  settings::load_all_settings(s, got);
  EXPECT_EQ(got, load_defaults());
  EXPECT_EQ(got.checkvalue, "11110000011011111111111110");
  EXPECT_EQ(got.EndEvent, 1);
  EXPECT_EQ(got.Fontselect, "020080");
  EXPECT_EQ(got.picturename, "01.gif\\-2147483643");
}

TEST_F(RecordTest, RestoreDefaultsDifferInThreeFields) {
  const ClockSettings d = restore_defaults();
  EXPECT_EQ(d.EndEvent, 0);
  EXPECT_EQ(d.Fontselect, "010061");
  // The part before the backslash is empty here, where the load defaults have 01.gif. The round
  // trip below shows that such a value survives.
  EXPECT_EQ(d.picturename, "\\-2147483643");
  ASSERT_TRUE(settings::save_all_settings(s, d));
  ClockSettings got;
  settings::load_all_settings(s, got);
  EXPECT_EQ(got, d);
}

// A save with a failing shell has to store the same types as one through the shell: 10 DWORDs and
// 14 texts, 24 values in all. The second round writes to the same names, so the counts do not
// grow.
TEST_F(RecordTest, StoresTheTypesOfEachValueThroughEitherPass) {
  for (bool shell_failing : {false, true}) {
    SCOPED_TRACE(shell_failing);
    r().set_shell_failing(shell_failing);
    ASSERT_TRUE(settings::save_all_settings(s, sample_record()));
    std::vector<reg::RawValue> values;
    ASSERT_EQ(r().enum_values(kHkcu, kVelmora, values), 0);
    int dwords = 0, texts = 0;
    for (const auto& v : values) (v.type == reg::kRegDword ? dwords : texts)++;
    EXPECT_EQ(dwords, 10);
    EXPECT_EQ(texts, 14);
    // The shell works again before the load, so both rounds are read back the same way, whichever
    // way they were written.
    r().set_shell_failing(false);
    ClockSettings got;
    settings::load_all_settings(s, got);
    EXPECT_EQ(got, sample_record());
  }
}

TEST_F(RecordTest, AStoreThatCannotBeWrittenReportsIt) {
  r().set_writes_failing(true);
  EXPECT_FALSE(settings::save_all_settings(s, sample_record()));
  // The switch is turned off before the load, which then finds an empty key and gives the
  // defaults.
  r().set_writes_failing(false);
  ClockSettings got;
  settings::load_all_settings(s, got);
  EXPECT_EQ(got, load_defaults()) << "nothing was stored";
}

TEST_F(RecordTest, AMissingValueSwitchesToTheApiPassWhichReadsTheRest) {
  ASSERT_TRUE(settings::save_all_settings(s, sample_record()));
  common::reg_delete(r(), kHkcu, kVelmora, "AImode");
  ClockSettings got = load_defaults();
  // The 7 is neither the stored value nor the expected one: it shows that a missing value is set
  // to 0 and does not keep what the caller's record held.
  got.AImode = 7;
  settings::load_all_settings(s, got);
  ClockSettings want = sample_record();
  want.AImode = 0;
  EXPECT_EQ(got, want);
}

TEST_F(RecordTest, LettersInANumberFailTheShellPassAndReadZeroThroughTheApi) {
  ASSERT_TRUE(settings::save_all_settings(s, sample_record()));
  // The write itself succeeds, as any text can be stored under this name. The shell pass then
  // fails on it, and the API pass reads it as 0 while the other fields keep their stored values.
  ASSERT_EQ(common::reg_write(r(), kHkcu, kVelmora, "pichigh", std::string("high"), reg::kRegSz), 0);
  ClockSettings got;
  settings::load_all_settings(s, got);
  EXPECT_EQ(got.pichigh, 0);
  EXPECT_EQ(got.Fontselect, "310153");
}

TEST_F(RecordTest, AShortCheckvalueGivesTheDefaultsOnlyAfterTheShellFailed) {
  struct Case {
    std::size_t length;
    bool shell_failing;
    bool defaults;
  };
  // The limit lies between 18 and 19 characters: after a shell failure 18 give the defaults and 19
  // are kept. With a working shell even 5 characters are taken as stored.
  for (const Case c : {Case{18, true, true}, Case{19, true, false}, Case{5, false, false}}) {
    SCOPED_TRACE(c.length);
    // Each round stores its record with a working shell, and the failure is switched on for the
    // load alone.
    r().set_shell_failing(false);
    ClockSettings stored = sample_record();
    stored.checkvalue = std::string(c.length, '1');
    ASSERT_TRUE(settings::save_all_settings(s, stored));
    r().set_shell_failing(c.shell_failing);
    ClockSettings got;
    settings::load_all_settings(s, got);
    // A checkvalue that is too short discards the whole record, not just that field.
    EXPECT_EQ(got, c.defaults ? load_defaults() : stored);
  }
}

TEST_F(RecordTest, ApiTextsAreCutAtATab) {
  ASSERT_TRUE(settings::save_all_settings(s, sample_record()));
  ASSERT_EQ(common::reg_write(r(), kHkcu, kVelmora, "tellShowtext", std::string("超时\t了"), reg::kRegSz), 0);
  // Forces the API pass, which ends a text at its first tab: "超时\t了" is read as "超时".
  r().set_shell_failing(true);
  ClockSettings got;
  settings::load_all_settings(s, got);
  EXPECT_EQ(got.tellShowtext, "超时");
}

TEST_F(RecordTest, DeleteRemovesTheRecordAndKeepsTheRest) {
  ASSERT_TRUE(settings::save_all_settings(s, sample_record()));
  // These values are not written by the save, so they show which others the delete takes along:
  // exitpptpd and typetime go, while pathget, handmode and clockmode stay.
  for (const char* name : {"pathget", "handmode", "clockmode", "exitpptpd", "typetime"}) {
    ASSERT_TRUE(r().shell_write(std::string("HKCU\\Velmora\\") + name, std::string("1"), "REG_SZ"));
  }
  // The delete also reaches into this second key, where it removes checkvalue and leaves
  // currentpage.
  ASSERT_TRUE(r().shell_write("HKCU\\Software\\RIRorividez\\checkvalue", std::string("1"), "REG_SZ"));
  ASSERT_TRUE(r().shell_write("HKCU\\Software\\RIRorividez\\currentpage", std::string("3"), "REG_SZ"));
  settings::delete_all_settings(s);
  for (const char* gone : {"Time_all", "AImode", "secondtimer", "exitpptpd", "typetime"}) {
    EXPECT_FALSE(r().shell_read(std::string("HKCU\\Velmora\\") + gone)) << gone;
  }
  for (const char* kept : {"pathget", "handmode", "clockmode"}) {
    EXPECT_TRUE(r().shell_read(std::string("HKCU\\Velmora\\") + kept)) << kept;
  }
  EXPECT_FALSE(r().shell_read("HKCU\\Software\\RIRorividez\\checkvalue"));
  EXPECT_TRUE(r().shell_read("HKCU\\Software\\RIRorividez\\currentpage"));
  // Nothing stored: finishes silently, keys stay.
  settings::delete_all_settings(s);
  // Only values are deleted, so the key can still be opened after a second delete that had no
  // record left to remove.
  EXPECT_EQ(r().open_key(kHkcu, kVelmora), 0);
}

TEST_F(RecordTest, APageStoreThatFailsTellsTheUser) {
  r().set_writes_failing(true);
  // Unlike save_all_settings, which just returns false and logs, this one also shows a single
  // message box.
  EXPECT_FALSE(save_page_settings(s, sample_record()));
  ASSERT_EQ(s.fake_message_boxes().calls().size(), 1u);
  EXPECT_EQ(s.fake_message_boxes().calls()[0].text, "设置保存失败，请检查设置文件是否可写后再保存");
  EXPECT_EQ(s.fake_message_boxes().calls()[0].title, "Zorvia");
  r().set_writes_failing(false);
  // Without this the box from the failed save would still be counted below.
  s.fake_message_boxes().clear();
  EXPECT_TRUE(save_page_settings(s, sample_record()));
  EXPECT_TRUE(s.fake_message_boxes().calls().empty());
}

// The options page restores the defaults without a word to the user, so the
// log is where a store that did not take shows.
TEST_F(RecordTest, AStoreThatFailsNamesTheValuesInTheLog) {
  r().set_writes_failing(true);
  EXPECT_FALSE(save_all_settings(s, sample_record()));
  auto& log = s.fake_log();
  // The log line has the full path of the refused value, at error level.
  EXPECT_TRUE(log.contains("HKCU\\Velmora\\Time_all", platform::log::Level::error));
  EXPECT_TRUE(log.contains("HKCU\\Velmora\\AImode", platform::log::Level::error));
  r().set_writes_failing(false);
  // Drops the errors of the failed save, so the loop below sees just the lines of the second one.
  // It accepts an empty log as well.
  log.clear();
  EXPECT_TRUE(save_all_settings(s, sample_record()));
  // A save that goes through says nothing of its own: the store only tells
  // how often it refused the values before.
  for (const auto& line : log.lines()) {
    EXPECT_EQ(line.level, platform::log::Level::warning) << line.text;
    EXPECT_NE(line.text.find(" more time"), std::string::npos) << line.text;
  }
}

}  // namespace
}  // namespace settings
