#include "common/fun_ml_clock.h"

#include "common/iniset.h"
#include "common/play_misic.h"
#include "common/zhucebiao.h"
#include "platform/convert/convert.h"

namespace common {

std::optional<std::int16_t> size_step(std::int16_t n) {
  const std::int32_t size = (static_cast<std::int32_t>(n) + 2) * 5;
  if (size < INT16_MIN || size > INT16_MAX) return std::nullopt;
  return static_cast<std::int16_t>(size);
}

Color palette_color(std::int16_t i) {
  if (i < 0 || i >= static_cast<std::int16_t>(std::size(color_palette))) return 0;
  return color_palette[i];
}

void keep_on_top(ClockRunState& state, TopmostWindow& window) {
  if (state.topmost_holdoff < 1) {
    window.make_topmost();
  } else {
    state.topmost_holdoff -= 5;
  }
}

void keep_form_on_top(ClockRunState& state, platform::forms::Form& form) {
  class FormTopmost final : public TopmostWindow {
   public:
    explicit FormTopmost(platform::forms::Form& f) : f_(f) {}
    void make_topmost() override { f_.keep_on_top(); }

   private:
    platform::forms::Form& f_;
  } top(form);
  keep_on_top(state, top);
}

void stop_hudong(platform::Services& s, ClockWindows& windows) {
  InteractiveTimerWindow& hudong = windows.interactive_timer();
  hudong.move_to(-hudong.width() - 60000, -50000);
  hudong.stop_count();
  stop_sound(s, hudong.sound_name());

  ControllerWindow& controller = windows.controller();
  controller.stop_popup_timers();
  controller.move_to(-controller.width() - 50000, -65000);
}

void place_focus_frame(platform::forms::Control& shape, const platform::forms::Control& control) {
  shape.set_left(control.left() - 15);
  shape.set_top(control.top() - 15);
  shape.set_width(control.width() + 25);
  shape.set_height(control.height() + 30);
}

namespace {

// One registry switch: the scripting host first, then the API path; a value
// that neither path reads gives 0.
std::int16_t read_switch(platform::Services& s, std::string_view name) {
  std::int16_t value = 0;
  if (!regfallback(s, [&](RegOps& ops) { ops.read_int16(kVelmora, name, value); })) value = 0;
  return value;
}

}  // namespace

std::int16_t read_clockmode(platform::Services& s) {
  const std::int16_t mode = read_switch(s, "clockmode");
  return mode > 2 ? 0 : mode;
}

std::int16_t read_second_screen(platform::Services& s) {
  // The faces and dialogs only ever ask "on or off"; 2 and any other stored
  // non-zero value mean on.
  return read_switch(s, "second_screen") != 0 ? 1 : 0;
}

std::int16_t read_second_record(platform::Services& s) {
  const std::int16_t record = read_switch(s, "second_Record");
  return record < 0 || record > 2 ? 1 : record;
}

int count_tick_interval(std::int64_t count_ms, int step, int offset) {
  // A tick lands 1 ms after its place, so the count it reads has passed it;
  // one that came up to kSlack ms late is left be.
  constexpr std::int64_t kLead = 1;
  constexpr std::int64_t kSlack = 15;
  if (step <= 0) return step;
  std::int64_t phase = (count_ms - offset - kLead) % step;
  if (phase < 0) phase += step;
  return phase <= kSlack ? step : static_cast<int>(step - phase);
}

std::int64_t take_count_start(ClockRunState& run, std::int64_t now) {
  // A report older than this belongs to no set-up running now.
  constexpr std::int64_t kLongestSetUpMs = 5000;
  const std::optional<std::int64_t> reported = run.show_reported_at;
  run.show_reported_at.reset();
  if (reported && *reported <= now && now - *reported <= kLongestSetUpMs) return *reported;
  return now;
}

std::string time_of_day_text(platform::Services& s, std::int64_t seconds_back) {
  constexpr std::int64_t kDay = 86'400;
  const std::int64_t of_day = ((std::int64_t{s.clock().time_of_day_seconds()} - seconds_back) % kDay + kDay) % kDay;
  return platform::convert::time_text(*platform::convert::TimeValue::from_seconds(static_cast<std::int32_t>(of_day)));
}

void publish_remaining_time(platform::Services& s, std::string_view ms_text) {
  // Written beside the window thread: a replaced file's release can wait
  // for the disk (a discard mount frees its blocks there), and the next
  // second must be drawn meanwhile.
  s.beside_writer().hand([&s, text = std::string(ms_text)] {
    ini_write(s, s.install_file(kTimeData), "time", "time", text, platform::profile::Durability::run_time);
    reg_fallback_write(s, kVelmora, "time", text, REG_SZ);
  });
}

void settle_published_time(platform::Services& s) {
  s.beside_queue().finish();
  s.beside_writer().drop_pending();
}

}  // namespace common
