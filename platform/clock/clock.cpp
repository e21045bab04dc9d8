/*
 * Supplies the machine's time and Qt timers behind the Clock and Scheduler interfaces, plus
 * conversions between calendar dates and day counts. The scheduler keeps its live QTimers in a map
 * by id, and both the timeout handler and stop consult that map. Its timers fire only while Qt's
 * event loop gets to run.
 */
#include "platform/clock/clock.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <ctime>
#include <thread>
#include <unordered_map>

namespace platform::clock {

double Clock::seconds_since_midnight() const {
  // One reading serves all the fields; separate readings could straddle a change of second and mix
  // old and new values.
  const LocalDateTime t = local_now();
  return t.hour * 3600.0 + t.minute * 60.0 + t.second + t.millisecond / 1000.0;
}

std::int64_t Clock::ms_since_midnight() const {
  const LocalDateTime t = local_now();
  return (t.hour * 3600LL + t.minute * 60LL + t.second) * 1000LL + t.millisecond;
}

int Clock::time_of_day_seconds() const {
  const LocalDateTime t = local_now();
  return t.hour * 3600 + t.minute * 60 + t.second;
}

namespace {

class SystemClock final : public Clock {
 public:
  std::int64_t monotonic_ms() const override {
    using namespace std::chrono;
    // The steady clock does not jump when the wall time is set, so the difference of two readings
    // is a true duration.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }

  LocalDateTime local_now() const override {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&secs, &tm);
    return LocalDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                         tm.tm_min,         tm.tm_sec,     static_cast<int>(ms < 0 ? ms + 1000 : ms),
                         tm.tm_wday};
  }
};

// Each timer is a QTimer owned by the scheduler. A repeating QTimer that
// falls behind does not queue the intervals it missed, which is the rule the
// callers expect.
class QtScheduler final : public Scheduler {
 public:
  ~QtScheduler() override {
    // The timers' handlers hold a pointer to this scheduler, so none may be left running after it.
    for (auto& [id, timer] : timers_) delete timer;
  }

  TimerId start_repeating(std::int64_t interval_ms, std::function<void()> fn) override {
    return start(interval_ms < 1 ? 1 : interval_ms, false, std::move(fn));
  }

  TimerId start_single_shot(std::int64_t delay_ms, std::function<void()> fn) override {
    return start(delay_ms < 0 ? 0 : delay_ms, true, std::move(fn));
  }

  void stop(TimerId id) override {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    QTimer* timer = it->second;
    timers_.erase(it);
    timer->stop();
    // The callback may be running right now (a timer stopping itself).
    timer->deleteLater();
  }

  void process_events() override { QCoreApplication::processEvents(QEventLoop::AllEvents); }

  void sleep_ms(std::int64_t ms) override {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }

 private:
  TimerId start(std::int64_t ms, bool single, std::function<void()> fn) {
    const TimerId id = next_id_++;
    auto* timer = new QTimer();
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(single);
    timer->setInterval(std::chrono::milliseconds(ms));
    QObject::connect(timer, &QTimer::timeout, [this, id, single, fn = std::move(fn)]() {
      if (!timers_.contains(id)) return;  // stopped while the event was queued
      // A single shot leaves the map before fn runs, so its id already counts as finished inside
      // fn. stop puts off the deletion of the QTimer, which keeps this handler and fn alive during
      // the call.
      if (single) stop(id);
      fn();
    });
    timers_.emplace(id, timer);
    timer->start();
    return id;
  }

  std::unordered_map<TimerId, QTimer*> timers_;
  TimerId next_id_ = 1;
};

}  // namespace

std::unique_ptr<Clock> make_system_clock() { return std::make_unique<SystemClock>(); }
std::unique_ptr<Scheduler> make_qt_scheduler() { return std::make_unique<QtScheduler>(); }

namespace {
constexpr std::int64_t kMsPerDay = 86'400'000;
}  // namespace

// Years start in March here, which puts the leap day last, so January and February belong to the
// year before. An era is 400 years or 146097 days, and 719468 days lie between 0000-03-01 and
// 1970-01-01. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 +
// 135080 - 719468 is 0.
std::int64_t days_from_civil(int y, int m, int d) {
  y -= m <= 2;
  // Taking off 399 first makes the division round down for negative years, so yoe stays in 0..399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

LocalDateTime civil_from_ms(std::int64_t ms) {
  std::int64_t days = ms / kMsPerDay;
  std::int64_t rest = ms % kMsPerDay;
  // Division cuts toward zero, so a moment before 1970 has to move to the day before: -1 ms
  // becomes day -1 with 86399999 ms, the last millisecond of 1969-12-31.
  if (rest < 0) {
    rest += kMsPerDay;
    --days;
  }
  const std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out leap days so that 365 divides evenly: day 1460, the leap day closing
  // year 3, gives 1459 / 365 = 3 and not 4.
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
  // Day 0 is weekday 4. Earlier days can leave a negative remainder: day -5 gives -1, which
  // becomes 6, a Saturday.
  const std::int64_t wd = (days + 4) % 7;
  t.weekday = static_cast<int>(wd < 0 ? wd + 7 : wd);
  return t;
}

}  // namespace platform::clock
