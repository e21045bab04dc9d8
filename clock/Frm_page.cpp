/*
 * Shows the current slide number and the slide count in a small window sized to its text. Each
 * refresh runs once per request: it reads the switch and the style afresh, then either parks the
 * window out of sight or rebuilds the text and places it. Loading only parks, so nothing is seen
 * before a refresh finds valid numbers. Dropping the window after a drag stores the position that
 * the next refresh reads back.
 */
#include "clock/Frm_page.h"

#include <cmath>
#include <cstdio>

#include "clock/Frmclock.h"
#include "common/fun_ml_clock.h"
#include "common/iniset.h"
#include "common/zhucebiao.h"
#include "platform/forms/toolkit.h"
#include "platform/forms/units.h"

namespace tavrel {

namespace convert = platform::convert;

namespace {

constexpr std::string_view kSection = "pageset";

// The whole number at the start of a stored text, rounded; `fallback` when
// it does not fit.
std::int32_t stored_int(const std::string& text, std::int32_t fallback) {
  // Halves go to the even neighbour: "12.5" gives 12 and "13.5" gives 14.
  return convert::to_int32(convert::round_half_even(convert::leading_number(text))).value_or(fallback);
}

// A position as single-precision text, as it has always been stored.
std::string single_text(double v) {
  char buf[32];
  // Seven significant digits are kept, so 1234.56789 is stored as "1234.568".
  std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(static_cast<float>(v)));
  return buf;
}

}  // namespace

Frm_page::Frm_page(platform::Services& s) : AuxWindow(s, "Frm_page") {
  Label1.set_back_style(0);
  Label1.set_auto_size(true);
  Label1.set_caption("第1页，共5页");
  form.on_load = [this] { Form_Load(); };
  refresh_timer.on_timer = [this] { refresh_timer_Timer(); };
  form.on_mouse_move = [this](int button, int, double, double) { mouse_move(button, 200); };
  Label1.on_mouse_move = [this](int button, int, double, double) { mouse_move(button, 100); };
}

// Parking leaves the window loaded, with its lower edge 20000 twips above the screen.
void Frm_page::park() { form.move((screen_w() - whole_width()) / 2, -whole_height() - 20000); }

void Frm_page::Form_Load() {
  if (!ctl_) return;
  keep_window_on_top();
  park();
}

void Frm_page::changcolor(platform::forms::Color nowcolor) {
  key_window(form, nullptr, digit_key_color(nowcolor, 0xFF8090));
}

void Frm_page::refresh_timer_Timer() {
  if (!ctl_) return;
  refresh_timer.set_enabled(false);
  std::int32_t pageset = 0;
  // A failed read counts as switched off, whatever it may have left in the variable.
  if (!common::regfallback(s_, [&](common::RegOps& ops) { ops.read_int(common::kVelmora, "pageset", pageset); })) {
    pageset = 0;
  }
  const std::int32_t page = run().page_no, count = run().page_count;
  // Numbers that make no sense together, such as page 6 of 5, hide the text as a missing page or
  // count does.
  if (pageset == 0 || page == 0 || count == 0 || page > count) {
    park();
    return;
  }
  // The texts in force: a save of the settings page under way keeps the
  // old ones until its record is stored.
  const auto read = [&](std::string_view key, std::string_view fallback) {
    return common::page_indicator_text(s_, key, fallback);
  };
  const std::string before = read("beforeString", ""), middle = read("middleString", "");
  const std::string end = read("endString", ""), font = read("FontName", "Trebuchet MS");
  const auto colour = common::palette_color(static_cast<std::int16_t>(stored_int(read("ForeColor", "1"), 1)));
  const auto size = common::size_step(static_cast<std::int16_t>(stored_int(read("FontSize", "6"), 6)));

  Label1.set_font_name(font);
  Label1.set_fore_color(colour);
  // A size index without a matching step falls back to 40.
  Label1.set_font_size(size.value_or(40));
  Label1.set_caption(before + std::to_string(page) + middle + std::to_string(count) + end);
  Label1.move(180, 180);
  // The size must be settled before the placing below, which uses the form's width and height.
  form.move(form.left(), form.top(), Label1.width() + Label1.left() + 1200, Label1.height() + Label1.top() + 1200);
  form.move(form.left(), form.top(), Label1.width() + Label1.left() + 200, Label1.height() + Label1.top() + 200);
  changcolor(colour);

  const QRect screen = s_.toolkit().primary_screen_px();
  const double sw = platform::forms::px_to_twips(screen.width()), sh = platform::forms::px_to_twips(screen.height());
  double left = stored_int(read("left", "-100"), -100);
  double top = stored_int(read("top", "-100"), -100);
  // The default of -100 fails this test on purpose and selects the standard place, centred just
  // above the bottom edge. On a screen 16200 twips high, a window 800 high gets top 15300. A
  // stored position that no longer fits is replaced the same way.
  if (top < 0 || top > sh - form.height()) top = sh - form.height() - 100;
  if (left < 0 || left > sw - form.width()) left = (sw - form.width()) / 2;
  form.move(left, top);
}

void Frm_page::mouse_move(int button, int holdoff) {
  if (!ctl_) return;
  run().topmost_holdoff = holdoff;
  if (button == platform::forms::kLeftButton && !form.dragging()) form.begin_drag([this] { drag_dropped(); });
}

void Frm_page::drag_dropped() {
  // Stored as dropped, even partly off the screen; the next refresh does the range check.
  common::ini_access(s_, "write", common::kTimeData, kSection, "left", single_text(form.left()));
  common::ini_access(s_, "write", common::kTimeData, kSection, "top", single_text(form.top()));
}

}  // namespace tavrel
