#pragma once
// Time sources and the timer scheduler. Every reading of the time and every
// timer of the programs goes through these interfaces, so tests can replace
// them with virtual time (see virtual_time.h) and run a long show in
// milliseconds.

#include <cstdint>
#include <functional>
#include <memory>

namespace platform::clock {

// A local calendar date and time of day.
struct LocalDateTime {
  int year = 1970;
  int month = 1;   // 1..12
  int day = 1;     // 1..31
  int hour = 0;    // 0..23
  int minute = 0;  // 0..59
  int second = 0;  // 0..59
  int millisecond = 0;  // 0..999
  int weekday = 4;  // 0 Sunday .. 6 Saturday (1970-01-01 was a Thursday)

  friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds from an arbitrary start, never going back, never wrapping.
  virtual std::int64_t monotonic_ms() const = 0;
  // Local wall time.
  virtual LocalDateTime local_now() const = 0;

  // Seconds since local midnight with their fraction.
  double seconds_since_midnight() const;
  // Whole milliseconds since local midnight (the fraction cut off).
  std::int64_t ms_since_midnight() const;
  // Whole seconds of the local time of day (hour*3600 + minute*60 + second).
  int time_of_day_seconds() const;
};

using TimerId = std::uint64_t;

// Runs callbacks on the one UI thread. A repeating timer that falls behind
// fires once when it can, not once per interval it missed.
class Scheduler {
 public:
  virtual ~Scheduler() = default;
  // Starts a repeating timer; the first call comes after interval_ms (>= 1).
  virtual TimerId start_repeating(std::int64_t interval_ms, std::function<void()> fn) = 0;
  // Calls fn once after delay_ms (0: at the next chance the loop gets).
  virtual TimerId start_single_shot(std::int64_t delay_ms, std::function<void()> fn) = 0;
  // Stops a timer; unknown or finished ids are ignored. Safe from inside the
  // timer's own callback.
  virtual void stop(TimerId id) = 0;
  // Lets pending work run (timers that are due, window events).
  virtual void process_events() = 0;
  // Blocks the calling thread; no timer fires meanwhile.
  virtual void sleep_ms(std::int64_t ms) = 0;
};

// Calendar arithmetic on proleptic Gregorian dates.
// Days since 1970-01-01 of a date (month 1..12).
std::int64_t days_from_civil(int year, int month, int day);
// The date and time of day of a count of milliseconds since 1970-01-01 00:00.
LocalDateTime civil_from_ms(std::int64_t ms);

// The machine's clocks.
std::unique_ptr<Clock> make_system_clock();
// Timers on the Qt event loop of the running QCoreApplication.
std::unique_ptr<Scheduler> make_qt_scheduler();

}  // namespace platform::clock
