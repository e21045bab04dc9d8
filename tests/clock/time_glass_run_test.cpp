// The primary glass face over a whole run: the count at every second, the
// reminder stages, the time-out actions and the end of the run.

#include <map>

#include <QCoreApplication>

#include "common/iniset.h"
#include "tests/clock/blink_sampler.h"
#include "tests/clock/face_end_cases.h"
#include "tests/clock/time_glass_fixture.h"
#include "tests/platform/registry/counting_store.h"
#include "tests/support/temp_dir.h"

namespace glass_test {
namespace {

using platform::sound::FakeSound;

using face_runs::EndCase;
using face_runs::file_of;
using face_runs::hms;

class GlassRunTest : public GlassFixture {};

// Twenty minutes with reminders at 60, 30 and 5 seconds (the last one
// looping the reminder tone): every whole second shows its count, each stage
// fires once at its second with its blink, pop-up and sound.
TEST_F(GlassRunTest, TwentyMinutesShowEverySecondAndFireEachReminder) {
  auto& cur = frm->current_settings;
  cur.checkvalue = "11110100011011101111111110";  // keep reminding on
  cur.EndEvent = 0;
  start();
  EXPECT_EQ(glass.Label1[1].caption(), "00:20:00");
  EXPECT_EQ(glass.Label11.caption(), "00:20:00");
  ASSERT_FALSE(s.fake_sound().calls().empty());
  EXPECT_EQ(file_of(s.fake_sound().calls().front()), "start.wav");

  std::map<std::string, std::string> shown_at;  // sound event -> count shown then
  std::size_t seen = s.fake_sound().calls().size();
  std::vector<int> popup_stages;
  std::int64_t now = 0;
  for (int k = 1; k < 1200; ++k) {
    const std::int64_t target = static_cast<std::int64_t>(k) * 1000 + 150;
    s.advance(target - now);
    now = target;
    ASSERT_EQ(glass.Label1[1].caption(), hms(1200 - k)) << "at second " << k;
    ASSERT_EQ(glass.Label11.caption(), hms(1200 - k)) << "at second " << k;
    const auto& calls = s.fake_sound().calls();
    for (; seen < calls.size(); ++seen) {
      const auto& c = calls[seen];
      if (c.op == FakeSound::Op::play_wav || c.op == FakeSound::Op::loop_wav) {
        shown_at[file_of(c)] = glass.Label1[1].caption();
      }
    }
    if (frm->popup_open_timer.enabled()) {
      popup_stages.push_back(glass.alert_stage);
      frm->popup_open_timer.set_enabled(false);
      // The stage brings the face home and starts its blink.
      s.advance(50);
      now += 50;
      EXPECT_TRUE(glass.blink_timer.enabled());
      EXPECT_EQ(glass.blink_flag, true);
    }
  }
  EXPECT_EQ(shown_at["a1.wav"], "00:01:00");
  EXPECT_EQ(shown_at["a2.wav"], "00:00:30");
  EXPECT_EQ(shown_at["ding.wav"], "00:00:05");
  EXPECT_EQ(shown_at.count("a3.wav"), 0u);  // keep reminding loops the tone instead
  EXPECT_EQ(popup_stages, (std::vector<int>{1, 2, 3}));
  EXPECT_TRUE(banner.stages.empty());
  EXPECT_TRUE(s.fake_sound().wav_looping());

  // Time-out: the tone stops, the time-out sound plays, the count goes on.
  s.advance(1200 * 1000 + 50 - now);
  EXPECT_FALSE(s.fake_sound().wav_looping());
  EXPECT_EQ(file_of(s.fake_sound().calls().back()), "end.wav");
  EXPECT_FALSE(glass.tick_timer.enabled());
  EXPECT_TRUE(glass.overtime_timer.enabled());
  EXPECT_EQ(banner.stages, (std::vector<std::string>{"4"}));
  s.advance(3000);
  EXPECT_EQ(frm->run.count_phase, common::CountPhase::overtime);
  EXPECT_EQ(glass.Label1[1].caption(), "00:00:03");
  EXPECT_GE(glass.top(), 0);  // still on screen
}

// A countdown draws its next second 900 ms into the count: the first one
// too, not only once the ticks have found their steps.
TEST_F(GlassRunTest, TheFirstSecondIsDrawnOnTime) {
  start();
  ASSERT_EQ(glass.Label1[1].caption(), "00:20:00");
  s.advance(930);
  EXPECT_EQ(glass.Label1[1].caption(), "00:19:59");
  EXPECT_EQ(glass.Label11.caption(), "00:19:59");
}

// A reminder's blink alternates lit and dark, 200 ms each, for its whole
// length, although the count redraws the face every 100 ms meanwhile (a lit
// phase across a change of the second lasts two).
TEST_F(GlassRunTest, BlinkAlternatesForItsWholeLength) {
  auto& cur = frm->current_settings;
  cur.Time_all = *platform::convert::TimeValue::from_seconds(70);
  cur.checkvalue = "11110000011011101111111110";
  cur.tellShowtime = 3;
  start();
  s.advance(9'500);  // the first reminder comes at 60 s left
  ASSERT_FALSE(glass.blink_timer.enabled());
  expect_whole_blink_of_three_seconds(watch_blink(s, glass, 5'000));
  EXPECT_EQ(glass.blink_flag, false);
}

// With the extended-screen clock on, the banner takes the pop-up's place.
TEST_F(GlassRunTest, SecondScreenShowsTheBannerInsteadOfThePopup) {
  set_reg("second_screen", 1);
  frm->current_settings.Time_all = *platform::convert::TimeValue::from_seconds(90);
  frm->current_settings.EndEvent = 0;
  start();
  s.advance(90 * 1000);
  EXPECT_EQ(banner.stages, (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_FALSE(frm->popup_open_timer.enabled());
}

// A busy machine holds the tick back just as the count reaches a reminder's
// second: the late tick, which finds the count past that second, still gives
// the reminder, once. Held back for a whole second or several.
class GlassLateTickTest : public GlassFixture, public ::testing::WithParamInterface<std::int64_t> {};

TEST_P(GlassLateTickTest, StillGivesTheReminderItsCountPassed) {
  const std::int64_t late = GetParam();
  set_reg("second_screen", 1);
  frm->current_settings.Time_all = *platform::convert::TimeValue::from_seconds(90);
  frm->current_settings.EndEvent = 0;
  start();
  std::int64_t now = 20;
  // The reminders at 60, 30 and 5 s left: the count (begun at 20 ms)
  // reaches each one's second 30, 60 and 85 s in.
  for (const std::int64_t due : {30'020, 60'020, 85'020}) {
    s.advance(due - 50 - now);
    s.vclock().move(late);  // the machine runs something else meanwhile
    now = due - 50 + late;
  }
  s.advance(90'000 + 200 - now);
  EXPECT_EQ(banner.stages, (std::vector<std::string>{"1", "2", "3", "4"}));
}

INSTANTIATE_TEST_SUITE_P(HeldBack, GlassLateTickTest, ::testing::Values(1'200, 3'500),
                         [](const auto& param_info) { return std::to_string(param_info.param) + "ms"; });

// A reminder's tick does its drawing before it reaches the stage, and a busy
// machine makes that slow: the second after each stage still changes on
// its boundary, not as late as the drawing took.
TEST_F(GlassRunTest, TheSecondAfterEachReminderIsDrawnOnTime) {
  constexpr std::int64_t kSlowDrawingMs = 150;
  set_reg("second_screen", 1);  // the stages show in the banner
  frm->current_settings.Time_all = *platform::convert::TimeValue::from_seconds(90);
  frm->current_settings.EndEvent = 0;
  start();
  // The count began 20 ms before set-up's end.
  const std::int64_t count_start = s.vclock().monotonic_ms() - 20;
  const auto advance_to = [&](std::int64_t count_ms) { s.advance(count_start + count_ms - s.vclock().monotonic_ms()); };
  struct Stage {
    std::int64_t reached_ms;  // the count reaches the reminder's second
    const char* next;         // the second drawn 900 ms later
  };
  for (const Stage& stage : {Stage{30'000, "00:00:59"}, Stage{60'000, "00:00:29"}, Stage{85'000, "00:00:04"}}) {
    SCOPED_TRACE(stage.next);
    advance_to(stage.reached_ms - 50);
    // Runs at the stage's tick, as that tick lets pending events run.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [this] { s.vclock().move(kSlowDrawingMs); }, Qt::QueuedConnection);
    advance_to(stage.reached_ms + 960);
    EXPECT_EQ(glass.Label1[1].caption(), stage.next);
  }
  EXPECT_EQ(banner.stages, (std::vector<std::string>{"1", "2", "3"}));
}

// The face and its extended-screen twin on a SQLite store that another
// program shares: every tick asks whether the twin is on, and between the
// store's changes that costs no store query; a value the other program
// writes is what the very next tick acts on.
TEST_F(GlassRunTest, TicksReadTheSharedStoreOnlyAfterItChanged) {
  zorvia::test::TempDir dir;
  const auto file = dir.path() / "registry.db";
  auto other = registry_test::open_plain(file);
  ASSERT_TRUE(other);
  common::reg_create_key(*other, common::kHkcu, common::kVelmora);
  common::reg_write(*other, common::kHkcu, common::kVelmora, "second_screen", 1, common::REG_DWORD);
  registry_test::StoreCalls calls;
  // The bundle keeps its registry to itself; this one takes the counted store.
  struct Bundle : platform::FakeServices {
    using platform::Services::registry_;
  };
  s.*(&Bundle::registry_) = registry_test::counted_registry(file, calls);
  tavrel::time_glass twin{s};
  twin.load_window();
  twin.attach(*frm);
  glass.set_twin(&twin);

  frm->current_settings.Time_all = *platform::convert::TimeValue::from_seconds(90);
  frm->current_settings.EndEvent = 0;
  start();
  const std::int64_t count_start = s.vclock().monotonic_ms() - 20;
  const auto advance_to = [&](std::int64_t count_ms) { s.advance(count_start + count_ms - s.vclock().monotonic_ms()); };
  // 61 s left: a second the count does not publish, so nothing changes
  // the store while its ten ticks run.
  advance_to(28'950);
  const int before = calls.total();
  advance_to(29'850);
  EXPECT_EQ(twin.Label11.caption(), "00:01:01");
  EXPECT_EQ(calls.total(), before) << "an unchanged store was read";

  // The other program turns the twin off just before the first reminder:
  // that reminder opens the pop-up, not the twin's banner.
  common::reg_write(*other, common::kHkcu, common::kVelmora, "second_screen", 0, common::REG_DWORD);
  advance_to(30'050);
  EXPECT_TRUE(banner.stages.empty());
  EXPECT_TRUE(frm->popup_open_timer.enabled());
  glass.set_twin(nullptr);
  s.*(&Bundle::registry_) = platform::registry::make_fake_registry();
}

// Timing off: the stages only stretch the tick; nothing comes, blinks or sounds.
TEST_F(GlassRunTest, TimingOffFiresNoReminder) {
  frm->current_settings.checkvalue = "01110000011011101111111110";
  frm->current_settings.Time_all = *platform::convert::TimeValue::from_seconds(90);
  frm->current_settings.EndEvent = 0;
  start();
  s.fake_sound().clear_calls();
  s.advance(90 * 1000 - 500);
  EXPECT_TRUE(s.fake_sound().calls().empty());
  EXPECT_FALSE(frm->popup_open_timer.enabled());
  EXPECT_FALSE(glass.blink_timer.enabled());
}

TEST_F(GlassRunTest, PublishesEvenSecondsAndTheLastTen) {
  frm->current_settings.Time_all = *platform::convert::TimeValue::from_seconds(20);
  frm->current_settings.EndEvent = 0;
  start();
  auto published = [&] { return common::ini_access(s, "readpart", common::kTimeData, "time", "time", ""); };
  // The ticks land 1 ms after each tenth of a second of the count, so each
  // reads the drawn second that has just begun.
  s.advance(1000);  // R = 19999: odd second above ten, not written; the
                    // last tick of the even second 20 was
  EXPECT_EQ(published(), "20099");
  s.advance(1000);  // R = 18999: even
  EXPECT_EQ(published(), "18999");
  s.advance(9000);  // R = 9999: the last ten, every tick
  EXPECT_EQ(published(), "9999");
  EXPECT_EQ(common::value_text(common::reg_read(s.registry(), common::kHkcu, common::kVelmora, "time")), "9999");
}

class GlassEndTest : public GlassFixture, public ::testing::WithParamInterface<EndCase> {};

TEST_P(GlassEndTest, TimeOutActsByEndEvent) {
  const EndCase& c = GetParam();
  face_runs::arrange_end(c, s, *frm);
  start();
  s.advance(10 * 1000 + 50);
  face_runs::expect_end(c, s, *frm, glass, times_up.shown, kScreenW);
}

INSTANTIATE_TEST_SUITE_P(
    EndEvents, GlassEndTest,
    ::testing::ValuesIn(face_runs::kEndCases),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A busy machine holds the time-out tick back 1.5 s: the talk's use is its
// time, and the overtime counts from the end itself, in every time base.
class GlassHeldTimeoutTest : public GlassFixture, public ::testing::WithParamInterface<std::int16_t> {};

TEST_P(GlassHeldTimeoutTest, CountsTheDelayAsOvertime) {
  frm->current_settings.Time_all = *platform::convert::TimeValue::from_seconds(10);
  frm->current_settings.EndEvent = 0;
  frm->run.time_source = GetParam();
  start();
  s.advance(9'700);
  ASSERT_TRUE(glass.tick_timer.enabled());
  s.vclock().move(1'500);  // the machine runs something else meanwhile
  s.advance(300);
  ASSERT_FALSE(glass.tick_timer.enabled());
  EXPECT_EQ(frm->run.count_base_ms, 10'000);
  s.advance(1'000);
  EXPECT_EQ(glass.Label1[1].caption(), "00:00:02");
}

INSTANTIATE_TEST_SUITE_P(TimeSources, GlassHeldTimeoutTest, ::testing::Values(0, 1, 2),
                         [](const auto& param_info) { return "source" + std::to_string(param_info.param); });

// The show ends while the clock counts on: the next overtime tick records
// the run, clears the show's values and puts every window away.
TEST_F(GlassRunTest, ShowEndInOvertimeClosesTheRun) {
  auto& cur = frm->current_settings;
  cur.Time_all = *platform::convert::TimeValue::from_seconds(10);
  cur.EndEvent = 0;
  cur.Time_three = 5;
  cur.checkvalue = "11110100011011101111111110";
  start();
  s.advance(10 * 1000 + 50 + 4000);
  EXPECT_EQ(glass.Label1[1].caption(), "00:00:04");
  frm->run.show_name.clear();
  s.advance(200);
  EXPECT_FALSE(glass.overtime_timer.enabled());
  EXPECT_LT(glass.left(), -kScreenW * 15);
  EXPECT_GT(frm->run.over_base_ms, 3900);
  EXPECT_FALSE(common::ini_access(s, "readpart", common::kTimeData, "clocksite", "out_time", "").empty());
  EXPECT_FALSE(s.fake_sound().wav_looping());
}

// The presentation program quits right after a show that ended before its
// time-out: the closing poll ends the run first, its record kept.
TEST_F(GlassRunTest, ClosingAtTheShowsEndKeepsTheRunsRecord) {
  face_runs::arrange_recorded_run(s, *frm, 2);
  start();
  s.advance(5 * 1000 + 50);
  ASSERT_TRUE(glass.tick_timer.enabled());
  frm->show_poll_timer.on_timer();
  ASSERT_TRUE(frm->ended());
  EXPECT_EQ(face_runs::recorded_runs(s), 1u);
  EXPECT_EQ(common::ini_access(s, "readpart", common::kTimeData, "time", "time", ""), "");
  EXPECT_FALSE(glass.tick_timer.enabled());
}

// The glass face pumps events inside its count tick, and the closing poll
// can run from there: the tick ends the run once when it resumes, and the
// next poll closes the program, leaving none of the run's values.
TEST_F(GlassRunTest, ClosingFromInsideTheTickRecordsTheRunOnce) {
  face_runs::arrange_recorded_run(s, *frm, 2);
  start();
  s.advance(5 * 1000 + 50);
  face_runs::close_from_inside_tick(s, *frm, glass.tick_timer);
}

// The tick that the closing gives the count pumps events in turn, and the
// next poll runs there and finds the clock told to close: that poll leaves
// the run to the tick, which records it once.
TEST_F(GlassRunTest, APollInsideTheClosingsTickRecordsTheRunOnce) {
  face_runs::arrange_recorded_run(s, *frm, 2);
  start();
  s.advance(5 * 1000 + 50);
  face_runs::poll_inside_next_tick(s, glass.tick_timer, [this] { frm->idle_poll_timer.on_timer(); });
  frm->show_poll_timer.on_timer();
  EXPECT_FALSE(glass.tick_timer.enabled());
  face_runs::expect_closed_once(s, *frm);
}

// A show name that disappears ends the countdown at the next tick, without
// the time-out sound.
TEST_F(GlassRunTest, NoShowStopsWithoutAction) {
  frm->current_settings.EndEvent = 0;
  start();
  s.advance(5000);
  s.fake_sound().clear_calls();
  frm->run.show_name = "ab";
  s.advance(200);
  EXPECT_EQ(frm->current_settings.EndEvent, 5);
  EXPECT_FALSE(glass.tick_timer.enabled());
  EXPECT_FALSE(glass.overtime_timer.enabled());
  EXPECT_LT(glass.left(), 0);
  for (const auto& c : s.fake_sound().calls()) EXPECT_NE(c.op, FakeSound::Op::play_wav);
}

}  // namespace
}  // namespace glass_test
