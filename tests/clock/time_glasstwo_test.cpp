// The extended-screen twin of the glass face on a fake registry and virtual
// time: taking over the running count, its place right of the primary
// screen, its own stages and time-out, and the place timer.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMouseEvent>

#include <string>
#include <vector>

#include "common/setting_flags.h"
#include "clock/Frmclock.h"
#include "clock/time_glasstwo.h"
#include "common/zhucebiao.h"
#include "platform/services/fake_services.h"
#include "tests/clock/blink_sampler.h"

namespace {

using common::kVelmora;
using tavrel::time_glasstwo;

constexpr std::int32_t W = 1280 * 15;
constexpr std::int32_t H = 800 * 15;

// The extended-screen banner, recording the stages it was asked to show.
struct RecordingBanner : tavrel::Banner, tavrel::StageBanner {
  std::vector<std::string> stages;
  void load_window() override {}
  void unload_window() override {}
  bool count_timer_on() const override { return false; }
  void stop_timers() override {}
  std::int32_t width() const override { return 3000; }
  std::int32_t height() const override { return 900; }
  void move_to(std::int32_t, std::int32_t) override {}
  void show_stage(std::string_view stage) override { stages.emplace_back(stage); }
};

class TwinTest : public ::testing::Test {
 protected:
  TwinTest()
      : primary(s), twin(s), ctl(s, tavrel::ClockWindowSet{.glasstwo = &twin, .process_two = &banner}) {
    common::reg_create_key(s.registry(), common::kHkcu, kVelmora);
    primary.load_window();
    twin.load_window();
    twin.attach(ctl);
    twin.set_primary(&primary);
    auto& run = ctl.run;
    run.full_screen_width = 1280;
    run.full_screen_height = 800;
    run.show_name = "talk.pptx";
    run.time_source = 0;
    run.total_ms = 60'000;
    run.count_ms = 60'000;
    run.segment_start = s.vclock().monotonic_ms();
    auto& set = ctl.current_settings;
    set = common::default_clock_settings();
    set.Fontselect = "100081";
    set.Time_one = 40;
    set.Time_two = 20;
    set.Time_three = 5;
    set.EndEvent = 1;
    primary.Label11.set_caption("00:01:00");
    second_screen(1);
  }

  void dword(std::string_view name, std::int32_t v) {
    common::reg_write(s.registry(), common::kHkcu, kVelmora, name, v, common::REG_DWORD);
  }
  void second_screen(std::int32_t v) { dword("second_screen", v); }
  void setup() { twin.setup_timer_Timer(); }
  // Lets virtual time run until `ms` have passed since the count began.
  void run_to(std::int64_t ms) { s.advance(ms - (s.vclock().monotonic_ms() - ctl.run.segment_start)); }

  platform::FakeServices s;
  time_glasstwo primary;  // stands in for the primary face: its text and display switch
  time_glasstwo twin;
  RecordingBanner banner;
  tavrel::Frmclock ctl;
};

TEST(TwinFold, SavedPositionFoldsIntoOneScreen) {
  struct Case {
    std::int64_t left, top;
    std::int32_t w, h;
    std::int32_t want_left, want_top;
  } cases[] = {
      {W * 5 / 2, 0, W, H, W / 2, 0},  // an absolute left after a drag
      {W, 0, W, H, W, 0},              // exactly W is not folded
      {W + 1, H * 3 + 7, W, H, 1, 7},
      {-300, -20, W, H, 0, 0},
      {0, 0, W, H, 0, 0},
      {500000, 900000, 0, 0, 500000, 900000},  // no screen size: nothing folds, nothing hangs
      {500000, 900000, -15, -1, 500000, 900000},
  };
  for (const auto& c : cases) {
    const auto got = time_glasstwo::fold_position(c.left, c.top, c.w, c.h);
    EXPECT_EQ(got.left, c.want_left) << c.left << " in " << c.w;
    EXPECT_EQ(got.top, c.want_top) << c.top << " in " << c.h;
  }
}

TEST(TwinText, DisplayFormatsOfTheTakenOverCount) {
  struct Case {
    std::int64_t ms;
    std::string optvalue;
    std::string want;
  } cases[] = {
      {754'300, "10100", "754"},       {754'300, "10010", "12:34"},   {754'300, "10001", "00:12:34"},
      {6'005'000, "10010", "100:05"},  {754'300, "10011", "00:12:34"}, {754'300, "10", "00:12:34"},
      {754'300, "10000", "00:12:34"},  {90'061'000, "10001", ""},  // 25 hours are no time of day
  };
  for (const auto& c : cases) {
    const std::string caption = time_glasstwo::hms_caption(c.ms);
    EXPECT_EQ(time_glasstwo::format_count(caption, common::SettingFlags("", c.optvalue).first_display_format()), c.want)
        << c.ms << " " << c.optvalue;
  }
  EXPECT_EQ(time_glasstwo::hms_caption(90'061'000), "25:01:01");
}

TEST_F(TwinTest, SetupTakesOverTheCountDownOrUp) {
  ctl.run.count_ms = 754'300;
  ctl.run.count_elapsed_ms = 5'600;
  ctl.current_settings.optvalue = "10010";
  setup();
  EXPECT_EQ(twin.Label11.caption(), "12:34");
  ctl.current_settings.optvalue = "01010";  // counting up shows the elapsed time
  setup();
  EXPECT_EQ(twin.Label11.caption(), "00:05");
}

TEST_F(TwinTest, SetupPlacesTheTwinRightOfThePrimaryScreen) {
  struct Case {
    std::int32_t second_screen;
    bool saved;
    std::int32_t left, top;
    common::CountPhase phase;
    std::int32_t want_left, want_top;
    bool tick, overtime;
  } cases[] = {
      {1, false, 0, 0, common::CountPhase::countdown, W, 0, true, false},
      {1, true, W * 5 / 2, 450, common::CountPhase::countdown, W + W / 2, 450, true, false},
      {1, true, -900, -900, common::CountPhase::overtime, W, 0, false, true},
      {3, true, 1500, 300, common::CountPhase::countdown, W + 1500, 300, true, false},
      {0, true, 1500, 300, common::CountPhase::countdown, W + 5000, -H - 15000, false, false},
  };
  for (const auto& c : cases) {
    second_screen(c.second_screen);
    if (c.saved) {
      dword("kzpclockleft", c.left);
      dword("kzpclocktop", c.top);
    } else {
      common::reg_delete(s.registry(), common::kHkcu, kVelmora, "kzpclockleft");
      common::reg_delete(s.registry(), common::kHkcu, kVelmora, "kzpclocktop");
    }
    ctl.run.count_phase = c.phase;
    twin.tick_timer.set_enabled(!c.tick);
    twin.overtime_timer.set_enabled(!c.overtime);
    setup();
    EXPECT_EQ(twin.left(), c.want_left) << "second_screen " << c.second_screen << " left " << c.left;
    EXPECT_EQ(twin.top(), c.want_top) << "second_screen " << c.second_screen << " top " << c.top;
    EXPECT_EQ(twin.tick_timer.enabled(), c.tick);
    EXPECT_EQ(twin.overtime_timer.enabled(), c.overtime);
    EXPECT_FALSE(twin.setup_timer.enabled());
  }
}

TEST_F(TwinTest, HideClockFlagKeepsTheTwinPlacedButHidden) {
  ctl.current_settings.checkvalue[8] = '1';
  setup();
  EXPECT_EQ(twin.place_state, tavrel::PlaceState::settled);
  EXPECT_EQ(twin.stay_shown, false);
  EXPECT_EQ(twin.left(), W);
}

TEST_F(TwinTest, TickMirrorsTheCountWithoutWritingSharedCounts) {
  setup();
  ctl.run.count_ms = 123;
  ctl.run.count_elapsed_ms = 456;
  run_to(10'050);
  EXPECT_EQ(twin.Label1(1).caption(), "00:00:50");
  EXPECT_EQ(ctl.run.count_ms, 123);
  EXPECT_EQ(ctl.run.count_elapsed_ms, 456);
  EXPECT_TRUE(twin.tick_timer.enabled());
}

TEST_F(TwinTest, StagesBringTheTwinHomeAndUseItsOwnBanner) {
  setup();
  run_to(20'950);  // 40 s left: alarm 1
  EXPECT_EQ(twin.alert_stage, 1);
  EXPECT_EQ(twin.alert_pending, true);
  EXPECT_EQ(twin.blink_flag, true);
  EXPECT_EQ(banner.stages, std::vector<std::string>{"1"});
  // The tick that comes with the next drawn second, still in the point's
  // own second, does not act again.
  run_to(21'950);
  EXPECT_EQ(banner.stages, std::vector<std::string>{"1"});
}

// The twin's blink alternates for its whole length like the primary's,
// while its own tick keeps redrawing it.
TEST_F(TwinTest, BlinkAlternatesForItsWholeLength) {
  ctl.current_settings.tellShowtime = 3;
  setup();
  run_to(19'900);  // the first reminder comes at 40 s left
  ASSERT_FALSE(twin.blink_timer.enabled());
  glass_test::expect_whole_blink_of_three_seconds(glass_test::watch_blink(s, twin, 5'000));
}

// The twin answers the mouse: a left press redraws the primary's text, a
// left drag moves it anywhere (no limits) and saves that place.
TEST_F(TwinTest, PressRedrawsAndDragSavesTheExtendedPosition) {
  using platform::forms::kLeftButton;
  using platform::forms::kRightButton;
  ctl.current_settings.checkvalue[9] = '0';  // the display may switch
  setup();
  primary.Label11.set_caption("00:00:42");
  auto drawn = [&] { return twin.Picture2.content_version(); };
  const auto before = drawn();
  twin.Picture2_MouseDown(kRightButton);
  EXPECT_EQ(drawn(), before);
  EXPECT_EQ(ctl.run.topmost_holdoff, 200);
  // The outer layer follows the primary's display switch, which stands
  // between its two places before the primary's first set-up.
  twin.Picture1_MouseDown(kLeftButton);
  EXPECT_EQ(drawn(), before);
  twin.Picture2_MouseDown(kLeftButton);
  EXPECT_NE(drawn(), before);
  EXPECT_EQ(twin.Label1(1).top(), 0);  // the switch itself is the primary's
  EXPECT_EQ(twin.Label1(2).top(), 13800);

  for (int buttons : {0, kRightButton, kLeftButton | kRightButton}) {
    ctl.run.topmost_holdoff = 0;
    twin.Picture_MouseMove(buttons);
    EXPECT_FALSE(twin.form.dragging()) << buttons;
    EXPECT_EQ(ctl.run.topmost_holdoff, 200);
  }
  twin.Picture_MouseMove(kLeftButton);
  ASSERT_TRUE(twin.form.dragging());
  twin.form.move(-7000, 90000);  // dropped outside every screen
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(twin.form.window(), &release);
  s.toolkit().do_events();
  EXPECT_FALSE(twin.form.dragging());
  EXPECT_EQ(common::value_text(common::reg_read(s.registry(), common::kHkcu, kVelmora, "kzpclockleft")), "-7000");
  EXPECT_EQ(common::value_text(common::reg_read(s.registry(), common::kHkcu, kVelmora, "kzpclocktop")), "90000");
  EXPECT_EQ(twin.left(), -7000);
}

// Config.ini's red time-out turns the twin's digits red as the primary's.
TEST_F(TwinTest, TimeOutTurnsTheDigitsRedWhenAsked) {
  for (const bool red : {false, true}) {
    s.files().write_file(s.install_folder() / "Config.ini",
                         std::string("[Configs]\n超时变红=") + (red ? "True" : "False") + "\n");
    ctl.current_settings.EndEvent = 0;
    ctl.run.total_ms = 1'000;
    ctl.run.segment_start = s.vclock().monotonic_ms();
    ctl.current_settings.Fontselect = "100083";  // yellow digits
    setup();
    ASSERT_EQ(twin.Picture2.fore_color(), 0x00FFFF);
    run_to(1'500);
    ASSERT_TRUE(twin.overtime_timer.enabled());
    EXPECT_EQ(twin.Picture2.fore_color() == 0x0000FF, red) << red;
  }
}

// The twin of a glass face that stands in for a face that cannot draw
// prints in the run's start colour as the primary does, keyed to it;
// otherwise in its own colour.
TEST_F(TwinTest, AStandInTwinPrintsInTheStartColour) {
  ctl.current_settings.Fontselect = "100083";  // transparent, yellow digits
  ctl.current_settings.startcolor = "3368652";
  for (const auto& [stands_in, colour] : {std::pair{true, 0x3366CC}, {false, 0x00FFFF}}) {
    ctl.run.face_stands_in = stands_in;
    setup();
    EXPECT_EQ(twin.Picture2.fore_color(), colour) << stands_in;
    EXPECT_EQ(twin.Label11.fore_color(), colour) << stands_in;
    EXPECT_EQ(twin.form.color_key(), tavrel::GlassFace::key_color(colour)) << stands_in;
  }
}

TEST_F(TwinTest, StageWithoutItsAlarmFlagDoesNothing) {
  ctl.current_settings.checkvalue[1] = '0';  // alarm 1 off, its banner flag still on
  setup();
  run_to(20'950);
  EXPECT_TRUE(banner.stages.empty());
  EXPECT_NE(twin.alert_pending, true);
  EXPECT_EQ(twin.tick_timer.interval(), 100);
}

TEST_F(TwinTest, TimeOutCountsOnOrParksByEndEventAndSecondRecord) {
  struct Case {
    std::int16_t end_event;
    std::int32_t second_record;  // -1: not stored
    bool counts_on;
  } cases[] = {
      {0, -1, true}, {3, 0, true}, {3, 1, false}, {3, 2, false}, {3, 7, false},
      {1, -1, false}, {2, -1, false}, {5, -1, false},
  };
  for (const auto& c : cases) {
    if (c.second_record >= 0) dword("second_Record", c.second_record);
    else common::reg_delete(s.registry(), common::kHkcu, kVelmora, "second_Record");
    ctl.current_settings.EndEvent = c.end_event;
    ctl.run.total_ms = 1'000;
    ctl.run.segment_start = s.vclock().monotonic_ms();
    banner.stages.clear();
    setup();
    run_to(1'500);
    EXPECT_FALSE(twin.tick_timer.enabled()) << c.end_event << "/" << c.second_record;
    EXPECT_EQ(twin.overtime_timer.enabled(), c.counts_on) << c.end_event << "/" << c.second_record;
    if (c.counts_on) {
      EXPECT_EQ(banner.stages, std::vector<std::string>{"4"});
      EXPECT_EQ(twin.left(), W);
    } else {
      EXPECT_EQ(twin.left(), W + 15000) << c.end_event << "/" << c.second_record;
      EXPECT_EQ(twin.top(), -H - 15000);
    }
  }
}

TEST_F(TwinTest, AShowNameOfTwoCharactersEndsTheTwin) {
  for (const std::string name : {"ab", "abc"}) {
    ctl.run.show_name = name;
    ctl.current_settings.EndEvent = 0;
    setup();
    s.advance(1'100);  // the first tick comes after the design interval
    const bool ended = name.size() < 3;
    EXPECT_EQ(twin.left() == W + 15000, ended) << name;
    EXPECT_EQ(ctl.current_settings.EndEvent == 5, ended) << name;
  }
}

TEST_F(TwinTest, PlaceStateGoHomeParksWhenTheExtendedScreenIsOff) {
  setup();
  twin.tick_timer.set_enabled(false);
  second_screen(0);
  twin.place_state = tavrel::PlaceState::go_home;
  twin.place_timer_Timer();
  EXPECT_EQ(twin.place_state, tavrel::PlaceState::at_home);
  EXPECT_EQ(twin.left(), W + 5000);
  EXPECT_EQ(twin.top(), -H - 15000);
}

TEST_F(TwinTest, PlaceStatesHideAndBlink) {
  setup();
  twin.tick_timer.set_enabled(false);
  // Hide: 4 -> 5 -> 3, parked right of the primary screen.
  twin.place_state = tavrel::PlaceState::go_away;
  twin.place_timer_Timer();
  EXPECT_EQ(twin.left(), W + 5000);
  EXPECT_EQ(twin.place_state, tavrel::PlaceState::away);
  twin.place_timer_Timer();
  EXPECT_EQ(twin.place_state, tavrel::PlaceState::settled);
  // Start of a blink at stage 3 with keep reminding: Time_three x 5 ticks.
  ctl.current_settings.checkvalue[5] = '1';
  twin.alert_stage = 3;
  twin.place_state = tavrel::PlaceState::start_blink;
  twin.place_timer.set_enabled(true);
  twin.place_timer_Timer();
  EXPECT_EQ(twin.place_state, tavrel::PlaceState::go_away);
  EXPECT_EQ(twin.blink_ticks, 25);
  EXPECT_TRUE(twin.blink_timer.enabled());
  EXPECT_TRUE(twin.tick_timer.enabled());
  EXPECT_FALSE(twin.place_timer.enabled());
  // A length that does not fit 16 bits leaves the count.
  ctl.current_settings.Time_three = 7000;
  twin.place_state = tavrel::PlaceState::start_blink;
  twin.place_timer_Timer();
  EXPECT_EQ(twin.blink_ticks, 25);
}

}  // namespace
