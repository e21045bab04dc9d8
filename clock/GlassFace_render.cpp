// Drawing the count: the key colour that makes all but the digits
// transparent, the text centred on the text layer, and the window fitted to
// the text or the background picture. Also the face's time base.

#include <cmath>

#include "clock/Frmclock.h"
#include "clock/GlassFace.h"
#include "common/fun_ml_clock.h"
#include "common/zhucebiao.h"
#include "platform/convert/convert.h"

namespace tavrel {

using platform::forms::Color;

Color GlassFace::key_color(Color text_color) {
  switch (text_color) {
    case 0x000000:
      return 0x400000;
    case 0x0000FF:
      return 0x3200FA;
    case 0xFFFFFF:
      return 0xFAFAFA;
    case 0x00FFFF:
      return 0x32FAFA;
    case 0xFF00FF:
      return 0x7171FA;
    case 0x800000:
    case 0xFF0000:
      return 0xC00000;
    case 0xFFC0C0:
      return 0xFF8090;
    case 0x008000:
      return 0x004000;
    case 0x00FF00:
      return 0x00C000;
    default:
      // Colours beyond the palette: near enough to look the same at the
      // glyph edges, never equal.
      return text_color > INT32_MAX - 10 ? text_color - 10 : text_color + 10;
  }
}

void GlassFace::changcolor(Color nowcolor) {
  const Color key = key_color(nowcolor);
  // The outer layer holds no picture on this face; keyed like the rest, it
  // can never show through the text while the window is being repainted.
  Picture1.set_back_color(key);
  Picture2.set_back_color(key);
  form.set_back_color(key);
  form.set_color_key(key);
}

GlassFace::Drawn GlassFace::drawn_state(std::string_view text, int size) const {
  Drawn d;
  d.text = text;
  d.size = size;
  // Compared as set: asking for the realised name would look the font up
  // at every tick.
  d.font = Picture2.font();
  d.font_generation = s_.toolkit().fonts().generation();
  d.fore = Picture2.fore_color();
  d.back = Picture2.back_color();
  d.key = form.color_key();
  d.digits_hidden = Label12.caption();
  d.has_picture = has_picture;
  d.picture_w = picture_width_px;
  d.picture_h = picture_height_px;
  d.label_w = Label11.width();
  d.label_h = Label11.height();
  d.p2_left = Picture2.left();
  d.p2_top = Picture2.top();
  d.p2_w = Picture2.width();
  d.p2_h = Picture2.height();
  d.p1_w = Picture1.width();
  d.p1_h = Picture1.height();
  d.form_w = form.width();
  d.form_h = form.height();
  d.p1_version = Picture1.content_version();
  d.p2_version = Picture2.content_version();
  d.p3_version = Picture3.content_version();
  return d;
}

void GlassFace::ShowStatue(std::string_view s, int FSize) {
  // The same text in the same look on untouched layers: only the text
  // layer's visibility is left to set (every tick draws, most draw the same).
  if (drawn_ && *drawn_ == drawn_state(s, FSize)) {
    Picture2.set_visible(true);
    return;
  }
  drawn_.reset();
  ++drawings_;
  bool ok = true;
  // A size that is not a finite number ends the drawing.
  auto finite = [&](double v) {
    if (!std::isfinite(v)) ok = false;
    return ok;
  };

  Picture2.set_width(Label11.width() + 100);
  Picture2.set_height(Label11.height() + 20);
  if (!has_picture) {
    Picture1.set_width(Picture2.width());
    Picture1.set_height(Picture2.height());
    form.move(form.left(), form.top(), Picture2.width(), Picture2.height());
  } else {
    const double pw = static_cast<double>(picture_width_px) * 15;
    const double ph = static_cast<double>(picture_height_px) * 15;
    Picture1.set_width(Picture2.width() > pw ? Picture2.width() : pw);
    Picture1.set_height(Picture2.height() > ph ? Picture2.height() : ph);
    form.move(form.left(), form.top(), Picture1.width(), Picture1.height());
    before_paint_picture();
    paint_background();
    Picture2.set_top((Picture1.height() - Picture2.height()) / 2);
    Picture2.set_left((Picture1.width() - Picture2.width()) / 2);
  }

  Picture2.set_auto_redraw(true);
  Picture2.cls();
  Picture2.set_font_size(FSize);

  if (has_picture && ok) {
    // The part of the stretched background under the text layer, so the
    // text layer blends into the picture.
    const platform::forms::Picture& pic = Picture1.picture();
    const double W1 = Picture1.width(), H1 = Picture1.height();
    const double SW1 = Picture1.scale_width(), SH1 = Picture1.scale_height();
    const double W3 = Picture3.width(), H3 = Picture3.height();
    const double SW3 = Picture3.scale_width(), SH3 = Picture3.scale_height();
    const double L2 = Picture2.left(), T2 = Picture2.top(), W2 = Picture2.width(), H2 = Picture2.height();
    double dw = W2, dh = H2, sx = L2, sy = T2, sw = W2, sh = H2;
    if (W1 <= W3 && H1 <= H3) {
      sx = L2 * W3 / W1;
      sy = T2 * H3 / H1;
      sw = W2 * W3 / W1;
      sh = H2 * H3 / H1;
    } else if (W1 <= W3) {
      dh = H2 * SH1 / SH3;
      sy = T2 * H3 / H1;
    } else if (H1 <= H3) {
      dw = W2 * SW1 / SW3;
      sx = L2 * W3 / W1;
    } else {
      dw = W2 * SW1 / SW3;
      dh = H2 * SH1 / SH3;
      sx = L2 * W3 / W1;
      sy = T2 * H3 / H1;
    }
    for (double v : {dw, dh, sx, sy, sw, sh}) finite(v);
    if (ok && !pic.is_null()) Picture2.paint_picture(pic, 0, 0, dw, dh, sx, sy, sw, sh);
  }

  if (ok) {
    const double x = (Picture2.scale_width() - Picture2.text_width(s)) / 2;
    const double y = (Picture2.scale_height() - Picture2.text_height(s)) / 2;
    Picture2.set_visible(true);
    if (Label12.caption() == "0") {
      Picture2.set_current_x(x);
      Picture2.set_current_y(y);
      Picture2.print(s);
    }
  }
  Picture2.set_auto_redraw(false);
  if (ok) {
    drawn_ = drawn_state(s, FSize);
    return;
  }

  // The face cannot be drawn: stop it and put it out of sight until the
  // next run's set-up.
  for (int i = 1; i <= 6; ++i) {
    if (auto* t = form.find<platform::forms::Timer>("Timer" + std::to_string(i))) t->set_enabled(false);
  }
  form.move(failure_park_left(), -screen_h() - 25000);
}

std::optional<std::int64_t> GlassFace::time_source_now() const {
  if (!ctl_) return std::nullopt;
  return ctl_->clock_now();
}

std::optional<std::int64_t> GlassFace::count_reading(std::int64_t base) const {
  const std::optional<std::int64_t> r = time_base_count(base);
  if (!r) return r;
  return ctl_->run.count_at_show_end(*r, base, s_.clock().monotonic_ms());
}

std::optional<std::int64_t> GlassFace::time_base_count(std::int64_t base) const {
  const std::int16_t source = ctl_->run.time_source;
  constexpr std::int64_t kDayMs = 86'400'000;
  if (source == 0) {
    // A 64-bit monotonic reading: the difference cannot wrap, and a run
    // never crosses midnight on this base.
    return s_.clock().monotonic_ms() - ctl_->run.segment_start + base;
  }
  if (source == 1) {
    std::int64_t r = s_.clock().ms_since_midnight() - ctl_->run.segment_start + base;
    if (r < 0) r += kDayMs;
    return r;
  }
  if (source != 2) return std::nullopt;
  const auto start = platform::convert::time_from_text(segment_start_text());
  if (!start) return std::nullopt;
  std::int64_t r = static_cast<std::int64_t>(s_.clock().time_of_day_seconds()) * 1000 -
                   static_cast<std::int64_t>(start->seconds_of_day()) * 1000 + base;
  if (r < 0) r += kDayMs;
  return r;
}

void GlassFace::tick_with_next_second() {
  if (!ctl_) return;
  // Measured now, not at the tick's start: the time this tick has worked
  // so far would otherwise push the next drawn second late by as much.
  const std::int64_t elapsed = count_reading(ctl_->run.count_base_ms).value_or(tick_elapsed_ms_);
  tick_timer.set_interval(common::count_tick_interval(elapsed, 1000, drawn_second_at(ctl_->current_settings)));
}

std::int32_t GlassFace::remaintime(std::string_view timer_name) {
  if (!ctl_) return 0;
  const std::int16_t source = ctl_->run.time_source;
  if (source < 0 || source > 2) return 0;
  platform::forms::Timer* t = nullptr;
  std::int64_t base = 0;
  if (timer_name == "Timer1") {
    t = &tick_timer;
    base = ctl_->run.count_base_ms;
  } else if (timer_name == "Timer4") {
    t = &overtime_timer;
    base = ctl_->run.over_base_ms;
  } else {
    return 0;
  }
  const int step = source == 2 ? 200 : 100;
  const std::optional<std::int64_t> result = count_reading(base);
  if (result && *result >= INT32_MIN && *result <= INT32_MAX) {
    t->set_interval(common::count_tick_interval(*result, step, t == &tick_timer ? drawn_second_at(ctl_->current_settings) : 0));
    return static_cast<std::int32_t>(*result);
  }
  t->set_interval(step);

  // The measurement failed: later runs use the next time base.
  if (records_failed_measurement() && source < 2) {
    common::reg_fallback_write(s_, common::kVelmora, "clockmode", std::int32_t{source + 1},
                               common::REG_DWORD);
  }
  return 0;
}

}  // namespace tavrel
