#include "platform/clock/virtual_time.h"

namespace platform::clock {

namespace {
constexpr std::int64_t kMsPerDay = 86'400'000;
}  // namespace

std::int64_t days_from_civil(int y, int m, int d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

LocalDateTime civil_from_ms(std::int64_t ms) {
  std::int64_t days = ms / kMsPerDay;
  std::int64_t rest = ms % kMsPerDay;
  if (rest < 0) {
    rest += kMsPerDay;
    --days;
  }
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int y = static_cast<int>(yoe + era * 400 + (m <= 2));
  LocalDateTime t;
  t.year = y;
  t.month = m;
  t.day = d;
  t.hour = static_cast<int>(rest / 3'600'000);
  t.minute = static_cast<int>(rest / 60'000 % 60);
  t.second = static_cast<int>(rest / 1000 % 60);
  t.millisecond = static_cast<int>(rest % 1000);
  const std::int64_t wd = (days + 4) % 7;
  t.weekday = static_cast<int>(wd < 0 ? wd + 7 : wd);
  return t;
}

namespace {

std::int64_t ms_from_civil(const LocalDateTime& t) {
  return days_from_civil(t.year, t.month, t.day) * kMsPerDay + t.hour * 3'600'000LL +
         t.minute * 60'000LL + t.second * 1000LL + t.millisecond;
}

}  // namespace

VirtualClock::VirtualClock(LocalDateTime start, std::int64_t start_ms)
    : mono_ms_(start_ms), wall_ms_(ms_from_civil(start)) {}

LocalDateTime VirtualClock::local_now() const { return civil_from_ms(wall_ms_); }

void VirtualClock::move(std::int64_t ms) {
  if (ms <= 0) return;
  mono_ms_ += ms;
  wall_ms_ += ms;
}

void VirtualClock::set_local(const LocalDateTime& t) { wall_ms_ = ms_from_civil(t); }

TimerId VirtualScheduler::start_repeating(std::int64_t interval_ms, std::function<void()> fn) {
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
  if (e.due > now) clock_.move(e.due - now);
  // Copy the callback: it may stop (erase) its own timer.
  std::function<void()> fn = e.fn;
  if (e.interval == 0) {
    timers_.erase(best);
  } else {
    // A late timer fires once and then keeps its rhythm from now on.
    std::int64_t next = e.due + e.interval;
    if (next <= clock_.monotonic_ms()) next = clock_.monotonic_ms() + e.interval;
    e.due = next;
  }
  fn();
  return true;
}

void VirtualScheduler::advance(std::int64_t ms) {
  const std::int64_t target = clock_.monotonic_ms() + (ms < 0 ? 0 : ms);
  while (fire_next(target)) {
  }
  const std::int64_t now = clock_.monotonic_ms();
  if (target > now) clock_.move(target - now);
}

void VirtualScheduler::process_events() {
  const std::int64_t now = clock_.monotonic_ms();
  while (fire_next(now)) {
  }
}

}  // namespace platform::clock
