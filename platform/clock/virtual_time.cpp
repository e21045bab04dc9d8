/*
 * Makes time pass only on request, so code driven by timers can run without waiting. The clock's
 * monotonic and wall readings move together, except that the wall time can be set alone. The
 * scheduler measures due times on the monotonic reading; advance and process_events fire timers
 * one at a time through fire_next, which moves the shared clock to a timer's due moment before
 * calling it.
 */
#include "platform/clock/virtual_time.h"

namespace platform::clock {

namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;

std::int64_t ms_from_civil(const LocalDateTime& t) {
  return days_from_civil(t.year, t.month, t.day) * kMsPerDay + t.hour * 3'600'000LL +
         t.minute * 60'000LL + t.second * 1000LL + t.millisecond;
}

}  // namespace

VirtualClock::VirtualClock(LocalDateTime start, std::int64_t start_ms)
    : mono_ms_(start_ms), wall_ms_(ms_from_civil(start)) {}

LocalDateTime VirtualClock::local_now() const { return civil_from_ms(wall_ms_); }

void VirtualClock::move(std::int64_t ms) {
  // Ignoring steps of zero or less keeps the monotonic reading from going back.
  if (ms <= 0) return;
  mono_ms_ += ms;
  wall_ms_ += ms;
}

void VirtualClock::set_local(const LocalDateTime& t) { wall_ms_ = ms_from_civil(t); }

TimerId VirtualScheduler::start_repeating(std::int64_t interval_ms, std::function<void()> fn) {
  // An interval of 0 would mark the entry as a single shot.
  const std::int64_t interval = interval_ms < 1 ? 1 : interval_ms;
  const TimerId id = next_id_++;
  timers_.emplace(id, Entry{clock_.monotonic_ms() + interval, interval, std::move(fn)});
  return id;
}

TimerId VirtualScheduler::start_single_shot(std::int64_t delay_ms, std::function<void()> fn) {
  const TimerId id = next_id_++;
  timers_.emplace(id, Entry{clock_.monotonic_ms() + (delay_ms < 0 ? 0 : delay_ms), 0, std::move(fn)});
  return id;
}

void VirtualScheduler::stop(TimerId id) { timers_.erase(id); }

bool VirtualScheduler::fire_next(std::int64_t limit) {
  auto best = timers_.end();
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    // Ties go to the lowest id, that is the timer started first.
    if (it->second.due <= limit && (best == timers_.end() || it->second.due < best->second.due)) best = it;
  }
  if (best == timers_.end()) return false;

  Entry& e = best->second;
  const std::int64_t now = clock_.monotonic_ms();
  // sleep_ms or a callback may already have moved the clock past this due time; the timer then
  // fires late, at the present reading.
  if (e.due > now) clock_.move(e.due - now);
  // Copy the callback: it may stop (erase) its own timer.
  std::function<void()> fn = e.fn;
  if (e.interval == 0) {
    timers_.erase(best);
  } else {
    // A late timer fires once and then keeps its rhythm from now on.
    std::int64_t next = e.due + e.interval;
    // With interval 100, due 1000 and the clock at 1350, 1100 has already passed, so the next call
    // is due at 1450.
    if (next <= clock_.monotonic_ms()) next = clock_.monotonic_ms() + e.interval;
    e.due = next;
  }
  // The bookkeeping must be finished by now: fn may stop its own timer, and e would then refer to
  // an erased entry.
  fn();
  if (after_each_) after_each_();
  return true;
}

void VirtualScheduler::advance(std::int64_t ms) {
  const std::int64_t target = clock_.monotonic_ms() + (ms < 0 ? 0 : ms);
  while (fire_next(target)) {
  }
  const std::int64_t now = clock_.monotonic_ms();
  // Callbacks can move the clock themselves, even past the target, so only what is still missing
  // is added.
  if (target > now) clock_.move(target - now);
}

void VirtualScheduler::process_events() {
  // A repeating timer's next due time always lies after this limit, so it fires at most once per
  // call.
  const std::int64_t now = clock_.monotonic_ms();
  while (fire_next(now)) {
  }
}

}  // namespace platform::clock
