/*
 * These tests run the INI access procedure and the settings readers built on it against files in a
 * fake install folder. One string argument picks the operation, and the procedure returns text
 * only, so failed changes are checked through the fake log. The fixture gives each test its own
 * services; its ini helper works on the time data file, while config writes the settings file that
 * the cfg readers and english_keyboard look at. A test must therefore call config before the
 * reader whose setting it checks.
 */
#include "common/iniset.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/services/fake_services.h"

namespace common {
namespace {

struct IniTest : testing::Test {
  platform::FakeServices s{false};
  std::string ini(std::string_view op, std::string_view section, std::string_view key, std::string_view value) {
    return ini_access(s, op, kTimeData, section, key, value);
  }
  void config(std::string_view text) {
    // ASSERT_TRUE returns from this helper only: a failed write marks the test as failed, but the
    // calling test body goes on.
    ASSERT_TRUE(s.files().write_file(s.install_file(kConfigIni), std::string(text)).ok);
  }
};

TEST_F(IniTest, ReadsFallBackToValueForEmptyAndMissing) {
  // A key stored with an empty value reads like a missing one, so callers can't tell the two
  // apart. The last argument is the text to write in a write and the fallback in a read.
  ini("write", "clocksite", "empty", "");
  EXPECT_EQ(ini("readpart", "clocksite", "empty", "dflt"), "dflt");
  EXPECT_EQ(ini("readpart", "clocksite", "missing", "dflt"), "dflt");
  EXPECT_EQ(ini("readall", "nosection", "", "none"), "none");
  EXPECT_EQ(ini("readpart", "clocksite", "x", ""), "");
}

TEST_F(IniTest, WriteReadDeleteRoundTrip) {
  EXPECT_EQ(ini("write", "time", "time", "1234"), "");
  ini("write", "time", "b", "2");
  // Section and key are found whatever their case, unlike the operation words checked at the end
  // of this test.
  EXPECT_EQ(ini("readpart", "TIME", "Time", ""), "1234");
  // Entries come back in the order they were written, joined by commas without any escaping.
  EXPECT_EQ(ini("readall", "time", "", ""), "time=1234,b=2");
  ini("delpart", "time", "time", "");
  EXPECT_EQ(ini("readall", "time", "", ""), "b=2");
  ini("delall", "time", "", "");
  EXPECT_EQ(ini("readpart", "time", "b", "gone"), "gone");
  EXPECT_EQ(ini("bogus", "time", "b", "x"), "");
  // The section is gone by now, so a real readpart would return the fallback x. The empty result
  // shows that the word was not recognised.
  EXPECT_EQ(ini("ReadPart", "time", "b", "x"), "");  // words compare exactly
}

// A TimeData.db its owner made read-only stays as it is, whoever runs the
// clock (root too); the failure leaves one line in the log until a change
// succeeds again, which tells how often it failed since.
TEST_F(IniTest, AReadOnlyFileIsLeftAloneAndTheLogSaysSo) {
  namespace fs = std::filesystem;
  ini("write", "clocksite", "use_time", "00:01:00");
  const fs::path file = s.install_file(kTimeData);
  const auto read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(file, read_only);
  const auto before = fs::last_write_time(file);
  // Two writes and the delall below make three refused changes, yet one log line is expected for
  // all of them.
  for (const char* value : {"00:02:00", "00:03:00"}) ini("write", "clocksite", "use_time", value);
  ini("delall", "clocksite", "", "");
  EXPECT_EQ(ini("readpart", "clocksite", "use_time", ""), "00:01:00");
  EXPECT_EQ(fs::status(file).permissions(), read_only);
  // The time stamp also catches a file that was rewritten with the same content, which the value
  // check alone would miss.
  EXPECT_EQ(fs::last_write_time(file), before);
  const auto lines = s.fake_log().lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, platform::log::Level::warning);
  EXPECT_NE(lines[0].text.find(file.string()), std::string::npos) << lines[0].text;
  EXPECT_NE(lines[0].text.find("Permission denied"), std::string::npos) << lines[0].text;

  // Writable again: the change goes through and the refusals since the
  // first line are counted, and a later refusal is told anew.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
  // This success ends the run of failures. Three changes were refused and the first had its own
  // line, so the count logged now is 2.
  ini("write", "clocksite", "use_time", "00:04:00");
  EXPECT_EQ(ini("readpart", "clocksite", "use_time", ""), "00:04:00");
  fs::permissions(file, read_only);
  ini("write", "clocksite", "use_time", "00:05:00");
  const auto again = s.fake_log().lines();
  // The three lines are the first refusal, the count written at the success, and the refusal of
  // 00:05:00.
  ASSERT_EQ(again.size(), 3u);
  EXPECT_EQ(again[1].text,
            "INI changes of " + file.string() + " failed 2 more times after its first line: Permission denied");
  // The refused values differ, 00:02:00 before and 00:05:00 now, so equal lines mean that the
  // value is not part of the text.
  EXPECT_EQ(again[2].text, lines[0].text);
}

// The procedure tells its callers nothing; a change that did not take is
// seen in the log only, with the file, section and key.
TEST_F(IniTest, AChangeThatDoesNotTakeIsLogged) {
  // An INI entry is a single line, so a value with a line break can't be stored as one. The empty
  // return is the same as after a successful write.
  EXPECT_EQ(ini("write", "clocksite", "filename", "two\nlines"), "");
  EXPECT_TRUE(s.fake_log().contains("INI write failed: [clocksite] filename in", platform::log::Level::warning));
  EXPECT_TRUE(s.fake_log().contains("TimeData.db"));
  s.fake_log().clear();
  ASSERT_TRUE(s.files().make_folders(s.install_file("Config.ini")).ok);  // a folder where the file should be
  EXPECT_EQ(ini_access(s, "delall", kConfigIni, "Configs", "", ""), "");
  EXPECT_TRUE(s.fake_log().contains("INI delall failed: [Configs]"));
  s.fake_log().clear();
  // A write and a delete that work, and a read that finds nothing, must leave the log empty: a
  // missing key is a normal case, not a failure.
  ini("write", "clocksite", "filename", "deck.pptx");
  ini("delpart", "clocksite", "filename", "");
  ini("readpart", "missing", "missing", "");
  EXPECT_TRUE(s.fake_log().lines().empty());
}

TEST_F(IniTest, QuotedAndPaddedValuesComeBackBare) {
  // The space after the closing quote matters: the padding has to go first, or the value would not
  // end in a quote and would keep both.
  config("[Configs]\nq = \"quoted\" \npad=   spaced   \n");
  const auto file = s.install_file(kConfigIni);
  // This overload takes the profile and a full path, where the one used by the ini helper takes
  // the services and a file name.
  EXPECT_EQ(ini_access(s.profile(), "readpart", file, "Configs", "q", ""), "quoted");
  EXPECT_EQ(ini_access(s.profile(), "readpart", file, "Configs", "pad", ""), "spaced");
}

TEST(SectionToList, JoinsEntries) {
  using namespace std::string_literals;
  // The s suffix keeps the zero bytes inside the text; a plain literal would end at the first one.
  // A digit placed right after \0 would be read as part of the octal escape.
  EXPECT_EQ(section_to_list("a=1\0b=2\0"s), "a=1,b=2");
  EXPECT_EQ(section_to_list("a=1\0\0\0b=2\0"s), "a=1,b=2");
  // An empty entry at the front keeps its comma, while the empty ones between two entries in the
  // line above add none.
  EXPECT_EQ(section_to_list("\0a=1\0"s), ",a=1");
  EXPECT_EQ(section_to_list(""), "");
  EXPECT_EQ(section_to_list("\0"s), "");
}

TEST_F(IniTest, ConfigReadersWithoutFileGiveDefaults) {
  // No config call comes first, so there is no settings file and each reader has to fall back by
  // itself.
  EXPECT_FALSE(cfg_timeout_hide(s));
  EXPECT_FALSE(cfg_timeout_red(s));
  EXPECT_FALSE(cfg_hotkey_on(s));
  EXPECT_EQ(cfg_second_fontup(s), 0);
  EXPECT_EQ(cfg_hotkey_prefix(s), "Ctrl+");
  english_keyboard(s);
  EXPECT_TRUE(s.fake_desktop().keyboard_layouts().empty());
}

TEST_F(IniTest, ConfigTruthReadersNeedTheWordTrue) {
  struct Case {
    const char* value;
    bool expected;
  };
  for (const Case c : {Case{"TRUE", true}, Case{"true", true}, Case{"yes", false}, Case{"1", false},
                       Case{"", false}}) {
    // Both settings get the same word, so one table serves both readers. Case doesn't matter, but
    // 1, yes and an empty value all count as off.
    config(std::string("[Configs]\n超时隐藏=") + c.value + "\n超时变红=" + c.value + "\n");
    EXPECT_EQ(cfg_timeout_hide(s), c.expected) << c.value;
    EXPECT_EQ(cfg_timeout_red(s), c.expected) << c.value;
  }
}

TEST_F(IniTest, SecondScreenFontIncreaseIsClampedAndRoundedHalfEven) {
  struct Case {
    const char* value;
    int expected;
  };
  // Halves go to the even neighbour: 12.5 gives 12 and 13.5 gives 14. 123456 must be limited
  // before any cut to 16 bits, which would turn it into -7616 and so into 0 instead of 100.
  for (const Case c : {Case{"-5", 0}, Case{"250", 100}, Case{"123456", 100}, Case{"12.5", 12}, Case{"13.5", 14},
                       Case{"abc", 0}, Case{"40", 40}}) {
    config(std::string("[Configs]\n副屏字号增大=") + c.value + "\n");
    EXPECT_EQ(cfg_second_fontup(s), c.expected) << c.value;
  }
}

TEST_F(IniTest, HotkeyPrefix) {
  // The file exists here but lacks the key, which gives the same prefix as no file at all. Ctrl is
  // matched in any case, and the other word tried, shift, gives Alt+.
  config("[Configs]\nother=1\n");
  EXPECT_EQ(cfg_hotkey_prefix(s), "Ctrl+");
  config("[Configs]\n常用时钟热键=CTRL\n");
  EXPECT_EQ(cfg_hotkey_prefix(s), "Ctrl+");
  config("[Configs]\n常用时钟热键=shift\n");
  EXPECT_EQ(cfg_hotkey_prefix(s), "Alt+");
}

TEST_F(IniTest, EnglishKeyboardSwitchesOnlyWhenTrue) {
  config("[Configs]\n演示英文状态=false\n");
  english_keyboard(s);
  EXPECT_TRUE(s.fake_desktop().keyboard_layouts().empty());
  config("[Configs]\n演示英文状态=True\n");
  english_keyboard(s);
  // The fake desktop keeps a list of the layouts asked for, so a single entry also shows that the
  // call with false added none.
  EXPECT_EQ(s.fake_desktop().keyboard_layouts(), (std::vector<std::string>{"00000409"}));
}

}  // namespace
}  // namespace common
