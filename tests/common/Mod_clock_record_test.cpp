#include "common/Mod_clock_record.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "clock_windows_fake.h"
#include "common/iniset.h"
#include "common/zhucebiao.h"
#include "platform/services/fake_services.h"

namespace common {
namespace {

using namespace common::testing_support;

TEST(MsToTimeText, WholeSecondsHalfToEven) {
  const struct {
    std::int64_t ms;
    const char* text;
  } cases[] = {
      {0, "00:00:00"},        {1500, "00:00:02"},     {2500, "00:00:02"},
      {3500, "00:00:04"},     {2499, "00:00:02"},     {120000, "00:02:00"},
      {3723000, "01:02:03"},  {86399499, "23:59:59"}, {86399500, "23:59:59"},  // 86400 s: no time of day
      {90000000, "23:59:59"}, {-1, "00:00:00"},       {-1500, "00:00:00"},
  };
  for (const auto& c : cases) EXPECT_EQ(ms_to_time_text(c.ms), c.text) << c.ms;
}

struct RunRecordTest : testing::Test {
  platform::FakeServices s;
  ClockRunState state;

  void SetUp() override {
    s.registry().create_key(kHkcu, kVelmora);
    state.run_set_time = "0:15:00";
    state.count_base_ms = 1500;
    state.over_base_ms = 0;
    state.pause_ms = 2500;
    state.run_file = "年度报告.pptx";
    state.run_id = 4;
  }
  void recording(std::int32_t on) { reg_fallback_write(s.registry(), kVelmora, "Time_Record", on, REG_DWORD); }
  std::string site(std::string_view key) { return ini_access(s, "readpart", kTimeData, "clocksite", key, "<none>"); }
  platform::registry::Value reg(std::string_view name) { return reg_read(s.registry(), kHkcu, kVelmora, name); }
  // TimeData.db read-only and a table that refuses rows, as a full disk
  // would; or both writable again.
  void refuse_writes(bool on) {
    namespace fs = std::filesystem;
    fs::permissions(s.install_file(kTimeData), on ? fs::perms::owner_read : fs::perms::owner_read | fs::perms::owner_write);
    auto db = s.open_database(s.connection_text());
    ASSERT_TRUE(db.ok()) << db.message();
    ASSERT_TRUE(db->execute(on ? "create trigger full before insert on timesum begin select raise(abort, "
                                 "'database or disk is full'); end"
                               : "drop trigger full")
                    .ok());
  }
  // A run that ends on a full disk: its record is kept, the last run's
  // values in [clocksite] stay as they were.
  void keep_a_record() {
    recording(1);
    ini_access(s, "write", kTimeData, "clocksite", "use_time", "09:09:09");
    refuse_writes(true);
    save_run_record(s, state, 3000, 1200, "Timeout.wav");
    ASSERT_TRUE(state.pending_record.has_value());
  }
  platform::database::Rows rows() {
    auto db = s.open_database(s.connection_text());
    EXPECT_TRUE(db.ok()) << db.message();
    auto r = db->query("select ID, set_time, use_time, out_time, pause_time, filename from timesum");
    EXPECT_TRUE(r.ok()) << r.message();
    return r.value();
  }
};

TEST_F(RunRecordTest, RecordingOnAppendsOneRowAndKeepsLastRun) {
  recording(1);
  save_run_record(s, state, 3000, 1200, "Timeout.wav");

  const auto r = rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0][0].integer(), std::optional<std::int64_t>(4));
  EXPECT_EQ(r[0][1].text(), "00:15:00");  // normalised in the table
  EXPECT_EQ(r[0][2].text(), "00:00:02");
  EXPECT_EQ(r[0][3].text(), "00:00:00");
  EXPECT_EQ(r[0][4].text(), "00:00:02");
  EXPECT_EQ(r[0][5].text(), "年度报告.pptx");

  EXPECT_EQ(site("set_time"), "0:15:00");  // the caller's text as it is
  EXPECT_EQ(site("use_time"), "00:00:02");
  EXPECT_EQ(site("out_time"), "00:00:00");
  EXPECT_EQ(site("pause_time"), "00:00:02");
  EXPECT_EQ(site("filename"), "年度报告.pptx");
  EXPECT_EQ(site("clockleft"), "3000");
  EXPECT_EQ(site("clocktop"), "1200");
  EXPECT_EQ(reg("clockleft"), platform::registry::Value(std::int32_t{3000}));
  EXPECT_EQ(reg("clocktop"), platform::registry::Value(std::int32_t{1200}));
  EXPECT_EQ(reg("musicname"), platform::registry::Value(std::string("Timeout.wav")));

  state.pause_ms = 120000;
  save_run_record(s, state, 3000, 1200, "Timeout.wav");
  const auto again = rows();
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[1][4].text(), "00:02:00");
  EXPECT_EQ(site("pause_time"), "00:02:00");
}

// A run whose row the database refuses is gone for the user; the log says
// which run, and why.
TEST_F(RunRecordTest, ARowTheDatabaseRefusesIsLogged) {
  recording(1);
  {
    auto db = s.open_database(s.connection_text());
    ASSERT_TRUE(db.ok());
    ASSERT_TRUE(db->execute("CREATE TRIGGER refuse BEFORE INSERT ON timesum BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
  }
  save_run_record(s, state, 3000, 1200, "Timeout.wav");
  EXPECT_TRUE(rows().empty());
  EXPECT_TRUE(s.fake_log().contains("run record of \"年度报告.pptx\" not written", platform::log::Level::error));
  EXPECT_TRUE(s.fake_log().contains("disk I/O error"));
  EXPECT_EQ(site("filename"), "年度报告.pptx");  // the last run is still shown
}

TEST_F(RunRecordTest, NameTheIniFileRefusesStillReplacesThePreviousShow) {
  recording(1);
  save_run_record(s, state, 3000, 1200, "Timeout.wav");
  ASSERT_EQ(site("filename"), "年度报告.pptx");
  const struct {
    std::string name;
    std::string stored;
  } cases[] = {
      {"Line one\nline two.pptx", "Line one line two.pptx"},
      {"Old\r\nnotes.ppt", "Old  notes.ppt"},
      {"Caf\xE9.pptx", "Caf\uFFFD.pptx"},  // Latin-1 bytes, not UTF-8
      {"\xB3\xAC\xB3\xAC.pptx", "\uFFFD\uFFFD\uFFFD\uFFFD.pptx"},
  };
  std::size_t row = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    state.run_file = c.name;
    save_run_record(s, state, 3000, 1200, "Timeout.wav");
    EXPECT_EQ(site("filename"), c.stored);
    const auto r = rows();
    ASSERT_EQ(r.size(), ++row);
    EXPECT_EQ(r[row - 1][5].text(), c.name);  // the table keeps the exact name
  }
}

// A run record that cannot be written when its run ends (here TimeData.db
// made read-only and a table that refuses rows, as a full disk would) leaves
// a line in the log and is written at the next run start.
TEST_F(RunRecordTest, ARecordThatCannotBeWrittenIsLoggedAndWrittenAtTheNextRunStart) {
  recording(1);
  ini_access(s, "write", kTimeData, "clocksite", "use_time", "09:09:09");
  refuse_writes(true);
  save_run_record(s, state, 3000, 1200, "Timeout.wav");
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(site("use_time"), "09:09:09");
  EXPECT_TRUE(s.fake_log().contains("年度报告.pptx", platform::log::Level::error));
  EXPECT_TRUE(s.fake_log().contains("kept for the next run start", platform::log::Level::error));

  // Still refused at the next run start: kept again, nothing half-written.
  retry_run_record(s, state);
  EXPECT_TRUE(rows().empty());
  ASSERT_TRUE(state.pending_record.has_value());

  refuse_writes(false);
  state.run_id = 99;  // the next run's own cells change nothing kept
  retry_run_record(s, state);
  EXPECT_FALSE(state.pending_record.has_value());
  const auto r = rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0][0].integer(), std::optional<std::int64_t>(4));
  EXPECT_EQ(r[0][1].text(), "00:15:00");
  EXPECT_EQ(r[0][2].text(), "00:00:02");
  EXPECT_EQ(r[0][4].text(), "00:00:02");
  EXPECT_EQ(r[0][5].text(), "年度报告.pptx");
  EXPECT_EQ(site("set_time"), "0:15:00");
  EXPECT_EQ(site("use_time"), "00:00:02");
  EXPECT_EQ(site("filename"), "年度报告.pptx");
}

// The program closes before another run starts: the kept record has its
// last try then.
TEST_F(RunRecordTest, AKeptRecordIsWrittenWhenTheProgramCloses) {
  keep_a_record();
  refuse_writes(false);

  retry_run_record(s, state, KeptRecordTry::program_close);
  EXPECT_FALSE(state.pending_record.has_value());
  const auto r = rows();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0][2].text(), "00:00:02");
  EXPECT_EQ(site("use_time"), "00:00:02");
  EXPECT_FALSE(s.fake_log().contains("given up"));
}

// What still fails at the close leaves every value in the log rather than
// vanishing with the process, and is not written later.
TEST_F(RunRecordTest, AKeptRecordThatStillFailsAtCloseIsGivenUpWithItsValues) {
  keep_a_record();

  retry_run_record(s, state, KeptRecordTry::program_close);
  EXPECT_FALSE(state.pending_record.has_value());
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(site("use_time"), "09:09:09");
  EXPECT_TRUE(s.fake_log().contains("run record of \"年度报告.pptx\" given up", platform::log::Level::error));
  for (const char* value : {"[clocksite] set_time=0:15:00", "use_time=00:00:02", "out_time=00:00:00",
                            "pause_time=00:00:02", "filename=年度报告.pptx", "timesum row ID=4", "set_time=00:15:00",
                            "database or disk is full"}) {
    EXPECT_TRUE(s.fake_log().contains(value, platform::log::Level::error)) << value;
  }
  refuse_writes(false);
  retry_run_record(s, state);
  EXPECT_TRUE(rows().empty());
}

// testData.db replaced mid-show by something that is no file (a folder, a
// link that leads nowhere) is a store that cannot be written, not one that
// keeps no statistics: the record is kept and retried, and given up at the
// close with every value in the log.
TEST_F(RunRecordTest, ARecordForATestDataThatIsNoFileIsKeptAndLogged) {
  namespace fs = std::filesystem;
  const struct {
    const char* name;
    std::function<void(const fs::path&)> replace;
  } cases[] = {
      {"a folder", [](const fs::path& db) { fs::create_directory(db); }},
      {"a link that leads nowhere", [](const fs::path& db) { fs::create_symlink("gone.db", db); }},
  };
  recording(1);
  const fs::path db = s.install_file("testData.db");
  const fs::path aside = s.install_folder() / "aside.db";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    s.fake_log().clear();
    fs::rename(db, aside);
    c.replace(db);
    save_run_record(s, state, 3000, 1200, "Timeout.wav");
    ASSERT_TRUE(state.pending_record.has_value());
    EXPECT_TRUE(state.pending_record->row);
    EXPECT_TRUE(s.fake_log().contains("run record of \"年度报告.pptx\" not written", platform::log::Level::error));
    EXPECT_TRUE(s.fake_log().contains(db.string() + " is not a file", platform::log::Level::error));
    EXPECT_EQ(site("use_time"), "00:00:02");  // [clocksite] is written all the same

    retry_run_record(s, state);  // the next run start
    ASSERT_TRUE(state.pending_record.has_value());
    retry_run_record(s, state, KeptRecordTry::program_close);
    EXPECT_FALSE(state.pending_record.has_value());
    EXPECT_TRUE(s.fake_log().contains("run record of \"年度报告.pptx\" given up", platform::log::Level::error));
    EXPECT_TRUE(s.fake_log().contains("timesum row ID=4 set_time=00:15:00 use_time=00:00:02",
                                      platform::log::Level::error));

    fs::remove(db);
    fs::rename(aside, db);
    EXPECT_TRUE(rows().empty());
  }
  // Back in place, the store takes the next run's row again.
  save_run_record(s, state, 3000, 1200, "Timeout.wav");
  EXPECT_FALSE(state.pending_record.has_value());
  EXPECT_EQ(rows().size(), 1u);
}

// A row still kept when the next run ends goes in before that run's own.
TEST_F(RunRecordTest, AKeptRowGoesInBeforeTheNextRunsOwn) {
  recording(1);
  {
    auto db = s.open_database(s.connection_text());
    ASSERT_TRUE(db->execute("create trigger full before insert on timesum begin select raise(abort, 'full'); end").ok());
  }
  save_run_record(s, state, 3000, 1200, "Timeout.wav");
  ASSERT_TRUE(state.pending_record.has_value());
  {
    auto db = s.open_database(s.connection_text());
    ASSERT_TRUE(db->execute("drop trigger full").ok());
  }
  state.run_id = 5;
  state.run_file = "b.pptx";
  save_run_record(s, state, 3000, 1200, "Timeout.wav");
  EXPECT_FALSE(state.pending_record.has_value());
  const auto r = rows();
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0][5].text(), "年度报告.pptx");
  EXPECT_EQ(r[1][5].text(), "b.pptx");
  EXPECT_EQ(site("filename"), "b.pptx");
}

TEST_F(RunRecordTest, RecordingOffOrMissingWritesLastRunOnly) {
  for (const std::optional<std::int32_t> setting : {std::optional<std::int32_t>(), std::optional<std::int32_t>(0),
                                                    std::optional<std::int32_t>(2)}) {
    reg_delete(s.registry(), kHkcu, kVelmora, "Time_Record");
    if (setting) recording(*setting);
    save_run_record(s, state, 10, 20, "Stop.wav");
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(site("use_time"), "00:00:02");
    EXPECT_EQ(reg("musicname"), platform::registry::Value(std::string("Stop.wav")));
  }
}

TEST_F(RunRecordTest, RecordingReadThroughTheApiPath) {
  recording(1);
  s.registry().set_shell_failing(true);
  save_run_record(s, state, 5, 6, "Stop.wav");
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_EQ(reg("clockleft"), platform::registry::Value(std::int32_t{5}));
}

TEST_F(RunRecordTest, ParkedWindowKeepsItsSavedPosition) {
  save_clock_position(s, 700, 800);
  save_run_record(s, state, -20000, 900, "Stop.wav");
  EXPECT_EQ(site("clockleft"), "700");
  EXPECT_EQ(reg("clockleft"), platform::registry::Value(std::int32_t{700}));
  EXPECT_EQ(site("clocktop"), "900");
  EXPECT_EQ(reg("clocktop"), platform::registry::Value(std::int32_t{900}));

  save_run_record(s, state, 100, -1, "Stop.wav");
  EXPECT_EQ(site("clockleft"), "100");
  EXPECT_EQ(site("clocktop"), "900");
  EXPECT_EQ(site("filename"), "年度报告.pptx");
}

TEST(RunRecordWithoutDatabase, SkipsTheRowAndCreatesNoDatabase) {
  platform::FakeServices s{false};
  reg_fallback_write(s.registry(), kVelmora, "Time_Record", std::int32_t{1}, REG_DWORD);
  ClockRunState state;
  state.run_set_time = "00:10:00";
  state.count_base_ms = 600000;
  save_run_record(s, state, 1, 2, "Stop.wav");
  EXPECT_FALSE(std::filesystem::exists(s.install_folder() / "testData.db"));
  EXPECT_EQ(ini_access(s, "readpart", kTimeData, "clocksite", "use_time", ""), "00:10:00");
}

TEST_F(RunRecordTest, SetTimeWithoutTimeFormAddsNoRow) {
  recording(1);
  state.run_set_time = "0";  // the cell as it is before any run started
  save_run_record(s, state, 1, 2, "Stop.wav");
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(site("set_time"), "0");
}

TEST_F(RunRecordTest, SavedPositionsTakeAnySign) {
  save_clock_position(s, -300, 450);
  save_extended_position(s, 12345, -6);
  EXPECT_EQ(site("clockleft"), "-300");
  EXPECT_EQ(site("clocktop"), "450");
  EXPECT_EQ(site("kzpclockleft"), "12345");
  EXPECT_EQ(site("kzpclocktop"), "-6");
  EXPECT_EQ(reg("clockleft"), platform::registry::Value(std::int32_t{-300}));
  EXPECT_EQ(reg("kzpclocktop"), platform::registry::Value(std::int32_t{-6}));
}

TEST(ParkBanners, StopsBothAndCentresThemAboveTheirScreens) {
  ClockRunState state;
  state.full_screen_width = 1280;  // 19200 twips
  FakeClockWindows windows;
  windows.primary.w = 6000;
  windows.primary.h = 1500;
  windows.extended.w = 8000;
  windows.extended.h = 2000;
  park_banners(state, windows);
  EXPECT_FALSE(windows.primary.timers_on);
  EXPECT_FALSE(windows.extended.timers_on);
  EXPECT_EQ(windows.primary.left, (19200 - 6000) / 2);
  EXPECT_EQ(windows.primary.top, -1500 - 5000);
  EXPECT_EQ(windows.extended.left, (19200 - 8000) / 2 + 19200);
  EXPECT_EQ(windows.extended.top, -2000 - 5000);
}

}  // namespace
}  // namespace common
