#pragma once
// Virtual time for tests: a clock that stands still until told to move and a
// scheduler that fires its timers, in time order, as the clock moves.

#include <functional>
#include <map>

#include "platform/clock/clock.h"

namespace platform::clock {

class VirtualClock final : public Clock {
 public:
  // Starts at the given local time; the monotonic reading starts at start_ms.
  explicit VirtualClock(LocalDateTime start = {2026, 3, 2, 9, 0, 0, 0, 1},
                        std::int64_t start_ms = 1'000'000);

  std::int64_t monotonic_ms() const override { return mono_ms_; }
  LocalDateTime local_now() const override;

  // Moves time forward without firing anything (use VirtualScheduler::advance
  // to fire timers).
  void move(std::int64_t ms);
  // Sets the local wall time; the monotonic reading is left alone.
  void set_local(const LocalDateTime& t);

 private:
  std::int64_t mono_ms_;
  std::int64_t wall_ms_;  // milliseconds since 1970-01-01 00:00 local
};

class VirtualScheduler final : public Scheduler {
 public:
  explicit VirtualScheduler(VirtualClock& clock) : clock_(clock) {}

  TimerId start_repeating(std::int64_t interval_ms, std::function<void()> fn) override;
  TimerId start_single_shot(std::int64_t delay_ms, std::function<void()> fn) override;
  void stop(TimerId id) override;
  void process_events() override;
  void sleep_ms(std::int64_t ms) override { clock_.move(ms < 0 ? 0 : ms); }

  // Moves the clock forward by ms, firing every timer that falls due on the
  // way, in time order (timers due at the same moment fire in start order).
  void advance(std::int64_t ms);
  // Number of live timers.
  std::size_t active_timers() const { return timers_.size(); }
  // Runs after every timer fired: what a timer handed to a thread beside it
  // is done before virtual time moves on, as a disk keeping up with the
  // timers would have it done.
  void set_after_each_timer(std::function<void()> after) { after_each_ = std::move(after); }

 private:
  struct Entry {
    std::int64_t due;
    std::int64_t interval;  // 0 for a single shot
    std::function<void()> fn;
  };
  // Fires the earliest timer due at or before `limit`; false when none is.
  bool fire_next(std::int64_t limit);

  VirtualClock& clock_;
  std::function<void()> after_each_;
  std::map<TimerId, Entry> timers_;
  TimerId next_id_ = 1;
};

}  // namespace platform::clock
