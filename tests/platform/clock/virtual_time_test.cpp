/*
 * Drives a VirtualScheduler and the VirtualClock under it, with no real waiting. A test starts
 * timers, moves time with advance or sleep_ms, and then checks the log, whose entries join a name
 * with the monotonic time at which it was noted. Advancing moves the monotonic count and the local
 * time together.
 */
#include "platform/clock/virtual_time.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform::clock {
namespace {

struct VirtualTimeTest : testing::Test {
  // Half a second before New Year 2027, with the monotonic count at 5000; the last field is the
  // weekday, 4 for Thursday.
  VirtualClock clock{{2026, 12, 31, 23, 59, 59, 500, 4}, 5000};
  VirtualScheduler sched{clock};
  std::vector<std::string> log;
  void note(const std::string& what) { log.push_back(what + "@" + std::to_string(clock.monotonic_ms())); }
};

TEST_F(VirtualTimeTest, TimersFireInTimeOrderAndTiesInStartOrder) {
  sched.start_repeating(300, [&] { note("a"); });
  sched.start_single_shot(200, [&] { note("b"); });
  // Due at 5200 like b but started after it, so it is logged second; at 5600 a precedes c for the
  // same reason.
  sched.start_repeating(200, [&] { note("c"); });
  sched.advance(600);
  EXPECT_EQ(log, (std::vector<std::string>{"b@5200", "c@5200", "a@5300", "c@5400", "a@5600", "c@5600"}));
  EXPECT_EQ(clock.monotonic_ms(), 5600);
}

TEST_F(VirtualTimeTest, LateTimerFiresOnceNotPerMissedInterval) {
  sched.start_repeating(100, [&] { note("t"); });
  sched.sleep_ms(1000);  // the thread was blocked: nothing fires meanwhile
  EXPECT_TRUE(log.empty());
  // The timer fires once at 6000 although ten intervals have passed, and is next due at 6100.
  sched.advance(0);
  sched.process_events();
  EXPECT_EQ(log, (std::vector<std::string>{"t@6000"}));
  sched.advance(100);
  EXPECT_EQ(log.back(), "t@6100");
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(VirtualTimeTest, TimerStopsItselfAndRestartsFromItsCallback) {
  TimerId id = 0;
  int fired = 0;
  std::function<void()> tick = [&] {
    ++fired;
    // The id is captured by reference, so each run stops the timer that is going now, not the
    // first one.
    sched.stop(id);
    if (fired < 3) id = sched.start_repeating(50, tick);
  };
  id = sched.start_repeating(50, tick);
  sched.advance(1000);
  EXPECT_EQ(fired, 3);
  EXPECT_EQ(sched.active_timers(), 0u);
}

TEST_F(VirtualTimeTest, SingleShotWithZeroDelayRunsAtNextEventPass) {
  sched.start_single_shot(0, [&] { note("now"); });
  EXPECT_TRUE(log.empty());
  sched.process_events();
  EXPECT_EQ(log, (std::vector<std::string>{"now@5000"}));
  EXPECT_EQ(sched.active_timers(), 0u);
}

TEST_F(VirtualTimeTest, WallClockCrossesMidnightAndYear) {
  EXPECT_EQ(clock.ms_since_midnight(), 86'399'500);
  EXPECT_EQ(clock.time_of_day_seconds(), 86'399);
  sched.advance(700);
  const LocalDateTime t = clock.local_now();
  EXPECT_EQ(t, (LocalDateTime{2027, 1, 1, 0, 0, 0, 200, 5}));
  EXPECT_EQ(clock.ms_since_midnight(), 200);
  EXPECT_DOUBLE_EQ(clock.seconds_since_midnight(), 0.2);
}

TEST_F(VirtualTimeTest, SetLocalLeavesMonotonicAlone) {
  clock.set_local({2024, 2, 29, 12, 30, 15, 0, 4});
  EXPECT_EQ(clock.monotonic_ms(), 5000);
  EXPECT_EQ(clock.local_now(), (LocalDateTime{2024, 2, 29, 12, 30, 15, 0, 4}));
}

}  // namespace
}  // namespace platform::clock
