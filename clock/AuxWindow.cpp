/*
 * Builds the borderless window that the auxiliary clock windows share and supplies the helpers
 * that draw digits on it. The window exists before its controller does, so the screen size reads
 * as zero until one is attached. The free functions prepare a digit window in steps: a font is
 * settled on the measuring label, a key colour is chosen and applied, and the text is printed on a
 * surface sized from that label. Conversions to whole numbers saturate instead of overflowing.
 */
#include "clock/AuxWindow.h"

#include <algorithm>
#include <cmath>

#include "clock/Frmclock.h"
#include "common/fun_ml_clock.h"
#include "platform/convert/convert.h"
#include "platform/forms/toolkit.h"

namespace tavrel {

namespace {

// When to_int32 yields no value, the sign picks the limit, so -1e12 becomes INT32_MIN.
std::int32_t whole(double twips) {
  return platform::convert::to_int32(twips).value_or(twips < 0 ? INT32_MIN : INT32_MAX);
}

}  // namespace

AuxWindow::AuxWindow(platform::Services& s, std::string_view name) : form(s.toolkit(), name), s_(s) {
  form.set_border_style(platform::forms::BorderStyle::None);
  form.set_control_box(false);
  form.set_caption("Form1");
  form.set_topmost(true);
  form.set_no_activate(true);
  form.set_show_in_taskbar(false);
}

// Both accessors dereference ctl_ unchecked, so call them only once attached() is true.
common::ClockRunState& AuxWindow::run() { return ctl_->run; }
common::ClockSettings& AuxWindow::settings() { return ctl_->current_settings; }

void key_window(platform::forms::Form& form, platform::forms::PictureBox* surface, platform::forms::Color key) {
  // The surface needs the same colour as the form, or it would stay visible as an opaque patch.
  if (surface) surface->set_back_color(key);
  form.set_back_color(key);
  form.set_color_key(key);
}

std::int32_t ms_result(std::int64_t ms) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(ms, INT32_MIN, INT32_MAX)); }

std::string two_digits(int v) { return (v >= 0 && v < 10 ? "0" : "") + std::to_string(v); }

std::int64_t cell_number(const platform::forms::Label& cell) {
  // Flooring goes towards minus infinity, so -0.5 gives -1. The 9.2e18 bound lies just inside the
  // 64-bit range, which keeps the cast defined; a non-finite number counts as 0.
  const double v = std::floor(platform::convert::leading_number(cell.caption()));
  return std::isfinite(v) ? static_cast<std::int64_t>(std::clamp(v, -9.2e18, 9.2e18)) : 0;
}


void AuxWindow::keep_window_on_top() {
  if (ctl_) keep_form_on_top(ctl_->run, form);
}

std::int32_t AuxWindow::screen_w() const { return ctl_ ? ctl_->screen_w_twips() : 0; }
std::int32_t AuxWindow::screen_h() const { return ctl_ ? ctl_->screen_h_twips() : 0; }

void AuxWindow::do_events() { s_.toolkit().do_events(); }

std::int32_t AuxWindow::whole_width() const { return whole(form.width()); }
std::int32_t AuxWindow::whole_height() const { return whole(form.height()); }

platform::forms::Color digit_key_color(platform::forms::Color text_color, platform::forms::Color sky_blue_key) {
  switch (text_color) {
    case 0x000000:
      return 0x400000;
    case 0x0000FF:
      return platform::forms::rgb(250, 0, 50);
    case 0x008000:
      return 0x004000;
    case 0x00FF00:
      return 0x00C000;
    case 0x00FFFF:
      return platform::forms::rgb(250, 250, 50);
    case 0x800000:
    case 0xFF0000:
      return 0xC00000;
    case 0xFF00FF:
      return platform::forms::rgb(250, 113, 113);
    case 0xFFC0C0:
      return sky_blue_key;
    case 0xFFFFFF:
      return platform::forms::rgb(250, 250, 250);
    default:
      // Other colours shift by 10, for example 0x123456 to 0x123460; near INT32_MAX the shift goes
      // down so the sum cannot overflow.
      return text_color > INT32_MAX - 10 ? text_color - 10 : text_color + 10;
  }
}

std::string check_digit_font(platform::Services& s, platform::forms::Label& measure,
                             platform::forms::PictureBox& surface, std::string font, int size) {
  auto& fonts = s.toolkit().fonts();
  const auto font_file = [&](std::string_view name) { return s.install_folder() / "font" / std::string(name); };
  // Captures font by reference, so the second check compares against the replacement name. At size
  // 40, label sizes from 38 to 50 pass.
  const auto missing = [&] {
    return measure.font_size() > size + 10 || measure.font_size() < size - 2 || measure.font_name() != font;
  };
  if (missing()) {
    int added = 0;
    if (font == "Arial Black") {
      added = fonts.add_font_file(font_file("Arial Black.ttf"));
    } else {
      added = fonts.add_font_file(font_file("trebuc.ttf"));
      font = "Trebuchet MS";
    }
    if (added == 1) {
      surface.set_font_name(font);
      measure.set_font_name(font);
      measure.set_font_size(size);
    }
  }
  if (missing()) {
    fonts.add_font_file(font_file("trebuc.ttf"));
    font = "Trebuchet MS";
    measure.set_font_name(font);
    surface.set_font_name(font);
    measure.set_font_size(size);
  }
  return font;
}

bool fit_and_print(platform::forms::Form& form, platform::forms::PictureBox& surface,
                   const platform::forms::Label& measure, std::string_view text, int size) {
  const double w = measure.width() + 100, h = measure.height() + 20;
  // Leaves before anything is resized or cleared.
  if (!std::isfinite(w) || !std::isfinite(h)) return false;
  surface.set_width(w);
  surface.set_height(h);
  form.move(form.left(), form.top(), surface.width(), surface.height());
  surface.set_auto_redraw(true);
  surface.cls();
  // The size must be set before the text is measured, or the centring would use the old font size.
  surface.set_font_size(size);
  const double x = (surface.scale_width() - surface.text_width(text)) / 2;
  const double y = (surface.scale_height() - surface.text_height(text)) / 2;
  const bool ok = std::isfinite(x) && std::isfinite(y);
  if (ok) {
    surface.set_current_x(x);
    surface.set_current_y(y);
    surface.print(text);
  }
  // Reached on both outcomes, so auto-redraw never stays on after a failed centring.
  surface.set_auto_redraw(false);
  return ok;
}

}  // namespace tavrel
