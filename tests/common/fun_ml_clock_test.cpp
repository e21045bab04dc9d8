#include "common/fun_ml_clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "clock_windows_fake.h"
#include "common/Mod_clock_record.h"
#include "common/iniset.h"
#include "common/menu_ml_session.h"
#include "common/zhucebiao.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/services/fake_services.h"
#include "tests/support/held_write.h"

namespace common {
namespace {

using namespace common::testing_support;

TEST(KeepOnTop, HoldOffDelaysTopmostAndCountsDown) {
  const struct {
    std::int32_t holdoff;
    bool raised;
    std::int32_t after;
  } cases[] = {
      {0, true, 0}, {-3, true, -3}, {1, false, -4}, {3, false, -2}, {200, false, 195},
  };
  for (const auto& c : cases) {
    ClockRunState state;
    state.topmost_holdoff = c.holdoff;
    FakeTopmost window;
    keep_on_top(state, window);
    EXPECT_EQ(window.raised, c.raised ? 1 : 0) << c.holdoff;
    EXPECT_EQ(state.topmost_holdoff, c.after) << c.holdoff;
  }
}

TEST(KeepOnTop, EveryWindowsTickLowersTheOneCount) {
  ClockRunState state;
  state.topmost_holdoff = 100;
  FakeTopmost face, popup;
  for (int tick = 0; tick < 10; ++tick) {
    keep_on_top(state, face);
    keep_on_top(state, popup);
  }
  EXPECT_EQ(state.topmost_holdoff, 0);
  EXPECT_EQ(face.raised + popup.raised, 0);
  keep_on_top(state, popup);
  EXPECT_EQ(popup.raised, 1);
}

struct SwitchReaderTest : testing::Test {
  platform::FakeServices s{false};
  void SetUp() override { s.registry().create_key(kHkcu, kVelmora); }
  // nullopt: the value is not stored.
  void store(std::string_view name, std::optional<platform::registry::Value> value, std::int32_t type) {
    reg_delete(s.registry(), kHkcu, kVelmora, name);
    if (value) {
      ASSERT_EQ(reg_write(s.registry(), kHkcu, kVelmora, name, *value, type), 0);
    }
  }
};

TEST_F(SwitchReaderTest, RangeRulesOnBothRegistryPaths) {
  using V = platform::registry::Value;
  using Reader = std::int16_t (*)(platform::Services&);
  const struct {
    const char* name;
    Reader reader;
    std::optional<V> stored;
    std::int32_t type;
    std::int16_t expected;
  } cases[] = {
      {"clockmode", read_clockmode, V(std::int32_t{2}), REG_DWORD, 2},
      {"clockmode", read_clockmode, V(std::int32_t{1}), REG_DWORD, 1},
      {"clockmode", read_clockmode, V(std::int32_t{7}), REG_DWORD, 0},
      {"clockmode", read_clockmode, V(std::int32_t{-1}), REG_DWORD, -1},  // below 0 passes
      {"clockmode", read_clockmode, std::nullopt, REG_DWORD, 0},
      {"clockmode", read_clockmode, V(std::int32_t{70000}), REG_DWORD, 0},  // no 16-bit number
      {"clockmode", read_clockmode, V(std::string("2 ")), REG_SZ, 2},
      {"clockmode", read_clockmode, V(std::string("x")), REG_SZ, 0},
      {"second_screen", read_second_screen, V(std::int32_t{1}), REG_DWORD, 1},
      {"second_screen", read_second_screen, V(std::int32_t{2}), REG_DWORD, 1},
      {"second_screen", read_second_screen, V(std::int32_t{3}), REG_DWORD, 1},
      {"second_screen", read_second_screen, V(std::int32_t{-1}), REG_DWORD, 1},
      {"second_screen", read_second_screen, V(std::int32_t{0}), REG_DWORD, 0},
      {"second_screen", read_second_screen, std::nullopt, REG_DWORD, 0},
      {"second_Record", read_second_record, V(std::int32_t{5}), REG_DWORD, 1},
      {"second_Record", read_second_record, V(std::int32_t{-1}), REG_DWORD, 1},
      {"second_Record", read_second_record, V(std::int32_t{2}), REG_DWORD, 2},
      {"second_Record", read_second_record, V(std::int32_t{0}), REG_DWORD, 0},
      {"second_Record", read_second_record, std::nullopt, REG_DWORD, 0},
      {"second_Record", read_second_record, V(std::int32_t{70000}), REG_DWORD, 0},
  };
  for (const bool shell_failing : {false, true}) {
    s.registry().set_shell_failing(shell_failing);
    for (const auto& c : cases) {
      store(c.name, c.stored, c.type);
      EXPECT_EQ(c.reader(s), c.expected) << c.name << " case " << (&c - cases) << " shell failing " << shell_failing;
    }
  }
}

// A remaining time that waits to be written when the run's end values or
// its record are written is dropped, and one being written is waited for:
// neither comes after them, where the add-in would read a count of a run
// that is over.
TEST(PublishRemainingTime, NoValueWaitingIsWrittenAfterTheRunsEndValuesOrRecord) {
  const struct {
    const char* what;
    std::function<void(platform::Services&, ClockRunState&)> step;
  } cases[] = {
      {"end values", [](platform::Services& s, ClockRunState& state) { clear_session(s, state); }},
      {"run record", [](platform::Services& s, ClockRunState& state) { save_run_record(s, state, 3000, 1200, ""); }},
  };
  for (const auto& c : cases) {
    platform::FakeServices s;
    s.registry().create_key(kHkcu, kVelmora);
    ClockRunState state;
    state.run_file = "deck.pptx";
    const auto ini = [&] { return ini_access(s, "readpart", kTimeData, "time", "time", ""); };
    const auto reg = [&] { return value_text(reg_read(s.registry(), kHkcu, kVelmora, "time")); };
    publish_remaining_time(s, "6000");
    s.beside_writer().finish();
    ASSERT_EQ(ini(), "6000") << c.what;
    {
      test_support::HeldWrite held(s.beside_writer());
      publish_remaining_time(s, "4000");  // waits behind the write under way
      ASSERT_TRUE(s.beside_writer().has_pending()) << c.what;
      // The step may wait for the write under way: it ends once nothing
      // waits behind it any more.
      held.let_go_once([&] { return !s.beside_writer().has_pending(); });
      c.step(s, state);
    }
    s.beside_writer().finish();
    EXPECT_NE(ini(), "4000") << c.what;
    EXPECT_NE(reg(), "4000") << c.what;
  }
}

TEST(StopHudong, ParksInteractiveTimerAndPopupAndStopsItsSound) {
  platform::FakeServices s{false};
  ASSERT_TRUE(s.files().make_folders(s.install_folder() / "sounds").ok);
  ASSERT_TRUE(s.files().write_file(s.install_folder() / "sounds" / "alarm.mp3", "ID3").ok);
  FakeClockWindows windows;
  windows.hudong.w = 3000;
  windows.hudong.sound = "alarm.mp3";
  windows.controller_window.w = 4500;
  s.sound().play_mp3(s.install_folder() / "sounds" / "alarm.mp3");

  stop_hudong(s, windows);

  EXPECT_EQ(windows.hudong.left, -3000 - 60000);
  EXPECT_EQ(windows.hudong.top, -50000);
  EXPECT_FALSE(windows.hudong.counting);
  EXPECT_FALSE(s.fake_sound().mp3_playing(s.install_folder() / "sounds" / "alarm.mp3"));
  EXPECT_FALSE(windows.controller_window.popup_timers_on);
  EXPECT_EQ(windows.controller_window.left, -4500 - 50000);
  EXPECT_EQ(windows.controller_window.top, -65000);
}

TEST(StopHudong, WithoutAnInteractiveCountStillStopsThePopup) {
  platform::FakeServices s{false};
  FakeClockWindows windows;
  windows.hudong.counting = false;  // never started: no sound name either
  stop_hudong(s, windows);
  EXPECT_FALSE(windows.controller_window.popup_timers_on);
  EXPECT_EQ(windows.controller_window.top, -65000);
  EXPECT_TRUE(s.fake_sound().calls().empty());
}

TEST(PlaceFocusFrame, FramesTheBoxOutsideItsEdges) {
  platform::FakeServices s{false};
  platform::forms::Form form(s.toolkit(), "Frm_set");
  platform::forms::TextBox box(&form, "Text2", 1);
  platform::forms::Shape shape(&form, "Shape2", 1);
  box.move(1000, 500, 600, 300);
  place_focus_frame(shape, box);
  EXPECT_EQ(shape.left(), 985);
  EXPECT_EQ(shape.top(), 485);
  EXPECT_EQ(shape.width(), 625);
  EXPECT_EQ(shape.height(), 330);
}

}  // namespace
}  // namespace common

namespace common {
namespace {

// Ticks land 1 ms after the count passes its next step past the offset; a
// tick up to 15 ms late keeps the plain step.
TEST(CountTickInterval, LeadsBackOntoThePlaceWhereTheDrawnSecondChanges) {
  struct Case {
    std::int64_t count;
    int step, offset, interval;
  };
  const Case cases[] = {
      {901, 100, 900, 100},    // on its place
      {916, 100, 900, 100},    // 15 ms late: left be
      {917, 100, 900, 84},     // further off: back onto the next place
      {900, 100, 900, 1},      // just before a change
      {1000, 100, 900, 1},
      {20'801, 1000, 900, 100},  // after a reminder: to the next drawn second
      {20'901, 1000, 900, 1000},
      {1'050, 200, 900, 51},   // the whole-second base ticks every 200 ms
      {-99, 100, 0, 100},      // a count below zero rounds the same way
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    EXPECT_EQ(count_tick_interval(c.count, c.step, c.offset), c.interval);
  }
}

TEST(TakeCountStart, TheShowsReportOnceAndOnlyWhileRecent) {
  ClockRunState run;
  EXPECT_EQ(take_count_start(run, 10'000), 10'000);  // no report
  run.show_reported_at = 9'880;
  EXPECT_EQ(take_count_start(run, 10'000), 9'880);
  EXPECT_EQ(take_count_start(run, 10'050), 10'050);  // used once
  run.show_reported_at = 2'000;
  EXPECT_EQ(take_count_start(run, 10'000), 10'000);  // too old for this set-up
  run.show_reported_at = 12'000;
  EXPECT_EQ(take_count_start(run, 10'000), 10'000);  // ahead of the clock
}

}  // namespace
}  // namespace common
