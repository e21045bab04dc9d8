/*
 * Builds the quick settings dialog, fills it from the running clock and turns what the user does
 * into changes. Every opening goes through Form_Load, which resets the controls, loads duration
 * and size, and for the glass and digital faces adds the extended-screen controls. Each duration
 * box and its scroll bar write to each other, and their values reach the running clock when
 * Command1 calls apply_quick_settings. The extended-screen controls act at once on the
 * time_glasstwo face and the registry. While code fills the controls, designing_ or a control's
 * disabled state holds the handlers back.
 */
#include "clock/Frm_set.h"

#include <exception>
#include <functional>

#include "common/Mod_clock_record.h"
#include "common/fun_ml_clock.h"
#include "common/zhucebiao.h"
#include "platform/convert/convert.h"

namespace tavrel {

namespace {

using platform::forms::kTwipsPerPixel;
using platform::log::guarded;

constexpr std::string_view kTitle = "Zorvia";

// The highest number of a duration box, hours for index 1, minutes and seconds for 2 and 3; it is
// also the maximum of the scroll bar beside it.
int limit_of(int index) { return index == 1 ? 23 : 59; }

// The number in a duration box: digits only. Anything else (pasted text, a
// number too long to hold) gives nothing and counts as out of range.
std::optional<std::int64_t> box_number(const std::string& text) {
  // Nine digits give at most 999999999, so the sum cannot overflow and callers may cast the result
  // to int.
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::int64_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

Frm_set::Frm_set(platform::Services& s, ControllerActions& controller)
    : Form(s.toolkit(), "Frm_set"), s_(s), controller_(controller) {
  set_caption("计时设置");
  set_border_style(platform::forms::BorderStyle::FixedDialog);
  move(0, 0, 3795, 2400);

  Picture9.move(0, 0, 3795, 780);
  Label2.set_caption("时长");
  Label2.move(120, 240, 480, 255);
  const char* units[] = {"", "时", "分", "秒"};
  for (int i = 1; i <= 3; ++i) {
    // The columns are 1050 twips apart: column 2 has its box at 1710 and its bar at 2205, and the
    // unit label at 2510 starts 50 twips after the bar ends.
    const double x = 660 + (i - 1) * 1050;
    Text2[i].move(x, 180, 495, 330);
    VScrol1[i].move(x + 495, 180, 255, 330);
    VScrol1[i].set_min(0);
    VScrol1[i].set_max(limit_of(i));
    Label1[i].set_caption(units[i]);
    Label1[i].move(x + 800, 240, 240, 255);
    Text2[i].on_key_press = [this, i](int& key) { Text2_KeyPress(i, key); };
    Text2[i].on_change = [this, i] { Text2_Change(i); };
    Text2[i].on_lost_focus = [this, i] { Text2_LostFocus(i); };
    VScrol1[i].on_change = [this, i] { VScrol1_Change(i); };
  }
  Label1[22].set_caption("大小");
  Label1[22].move(120, 1020, 480, 255);
  Combo6.set_style(2);
  Combo6.move(660, 960, 900, 330);
  Check1[3].set_caption("副屏显示");
  Check1[3].move(1680, 990, 1100, 300);
  Check1[3].on_click = [this] { Check1_Click(); };
  HScrol2.move(2820, 990, 900, 255);
  HScrol2.on_change = [this] { HScrol2_Change(); };
  VScrol2.move(3465, 1290, 255, 600);
  VScrol2.on_change = [this] { VScrol2_Change(); };
  Command1.set_caption("确定");
  Command1.move(2640, 1860, 1000, 400);
  Command1.on_click = [this] { Command1_Click(); };
  // Outside the client area: only the font check reads it.
  Label3.set_caption("0");
  Label3.move(-5000, -5000, 1500, 400);
  Label3.set_visible(false);

  near_end_timer.on_timer = [this] { guarded(s_.log(), [this] { Timer1_Timer(); }); };
  // Writes 100 again at each tick, so the 0 set in Form_Load lasts until the first one.
  holdoff_timer.on_timer = [this] { controller_.run_state().topmost_holdoff = 100; };
  on_load = [this] { Form_Load(); };
}

void Frm_set::make_topmost() {
  set_topmost(true);
  keep_on_top();
}

std::int32_t Frm_set::screen_width_twips() const {
  return kTwipsPerPixel * controller_.run_state().full_screen_width;
}

std::int32_t Frm_set::screen_height_twips() const {
  return kTwipsPerPixel * controller_.run_state().full_screen_height;
}

// Every opening starts from the dialog's design state, as a newly loaded
// window would; the handlers stay quiet meanwhile.
void Frm_set::reset_design() {
  // Setting a control's value can run its handler; without the flag, clearing the check box below
  // would store second_screen as 0.
  designing_ = true;
  for (int i = 1; i <= 3; ++i) Text2[i].set_text("");
  Combo6.clear();
  Combo6.set_enabled(true);
  Check1[3].set_enabled(false);
  Check1[3].set_visible(false);
  Check1[3].set_value(0);
  for (platform::forms::ScrollBar* bar : {static_cast<platform::forms::ScrollBar*>(&HScrol2),
                                          static_cast<platform::forms::ScrollBar*>(&VScrol2)}) {
    bar->set_enabled(false);
    bar->set_visible(false);
    bar->set_value(0);
  }
  designing_ = false;
}

// The order counts: the reset empties what the later steps fill, the size list must exist before
// an index can be chosen in it, and font_check reads the chosen size from Combo6.
void Frm_set::Form_Load() {
  guarded(s_.log(), [this] { reset_design(); });
  guarded(s_.log(), [this] { center_on_screen(); });
  common::ClockRunState& state = controller_.run_state();
  guarded(s_.log(), [&] {
    state.topmost_holdoff = 0;
    common::keep_on_top(state, *this);
  });
  for (int i = 1; i <= 3; ++i) guarded(s_.log(), [&] { common::place_focus_frame(Shape2[i], Text2[i]); });
  guarded(s_.log(), [&] {
    // The sizes are 10 + 5 * index, so the 19 entries have the indexes 0 to 18 and index 10 is
    // size 60.
    for (int size = 10; size <= 100; size += 5) Combo6.add_item(std::to_string(size));
  });
  guarded(s_.log(), [&] {
    const common::TimeValue t = controller_.settings().Time_all;
    // designing_ is off again here, so each text also runs Text2_Change, which sets the bar to
    // match: 5 minutes put bar 2 at 59 - 5 = 54.
    Text2[1].set_text(std::to_string(t.hour()));
    Text2[2].set_text(std::to_string(t.minute()));
    Text2[3].set_text(std::to_string(t.second()));
  });
  guarded(s_.log(), [&] {
    // A size index outside 00..18 leaves the list without a choice.
    const std::string& fs = controller_.settings().Fontselect;
    // Characters 3 and 4 of Fontselect, counted from 0, hold the list index: "300101" gives "10",
    // which is size 60. apply_quick_settings writes them back in the same form.
    const auto n = fs.size() >= 5 ? box_number(fs.substr(3, 2)) : std::nullopt;
    if (!n || !Combo6.set_list_index(static_cast<int>(*n))) Combo6.set_list_index(-1);
  });
  guarded(s_.log(), [this] { font_check(); });
  guarded(s_.log(), [&] {
    // Crystal and progress lock the size list, glass and digital gain the extended-screen
    // controls, and other faces keep the state left by the reset.
    switch (state.active_face) {
      case common::FaceCode::crystal:
      case common::FaceCode::progress:
        Combo6.set_enabled(false);
        break;
      case common::FaceCode::glass:
      case common::FaceCode::digital:
        extended_setup();
        break;
      default:
        break;
    }
  });
  near_end_timer.set_enabled(true);
  holdoff_timer.set_enabled(true);
}

// Tests a font by setting it on the hidden Label3 and reading back what the label reports. If name
// or size does not match, a font file is loaded and the label is set again. This can change
// settings.clockFont of the running clock, not just the label.
void Frm_set::font_check() {
  common::ClockSettings& settings = controller_.settings();
  const double chosen = platform::convert::leading_number(Combo6.text());
  auto& fonts = s_.toolkit().fonts();
  const auto missing = [&](const std::string& name) {
    // The size may differ a little from the one asked for: for 60, anything from 58 to 70 passes.
    return Label3.font_size() > chosen + 10 || Label3.font_size() < chosen - 2 || Label3.font_name() != name;
  };
  const auto add_font = [&](std::string_view file) {
    const auto path = s_.data_file("font", file);
    return path ? fonts.add_font_file(*path) : 0;
  };

  Label3.set_caption("00:00:00");
  Label3.set_font_size(chosen);
  Label3.set_font_name(settings.clockFont);
  if (!missing(settings.clockFont)) return;

  int added = 0;
  if (settings.clockFont == "Arial Black") {
    added = add_font("Arial Black.ttf");
  } else {
    added = add_font("trebuc.ttf");
    // Fonts other than Arial Black have no file of their own here, so the setting itself moves to
    // the substitute.
    settings.clockFont = "Trebuchet MS";
  }
  if (added >= 1) {
    Label3.set_font_name(settings.clockFont);
    Label3.set_font_size(chosen);
  }
  if (!missing(settings.clockFont)) return;
  add_font("trebuc.ttf");
  Label3.set_font_name("Trebuchet MS");
  Label3.set_font_size(chosen);
}

namespace {

// Folds a stored offset into one screen; a negative one becomes 0. A screen
// of no size folds nothing.
std::int32_t fold(std::int32_t value, std::int32_t screen) {
  // Without this test a screen of size 0 would keep the loop running forever. A value equal to the
  // screen stays: with 28800, an offset of 30000 becomes 1200 and 28800 remains.
  if (screen > 0) {
    while (value > screen) value -= screen;
  }
  return value < 0 ? 0 : value;
}

// Position in twips within the extended screen: left counts from the right edge of the primary
// screen. The zeros stand when the registry gives no value.
struct ExtendedPlace {
  std::int32_t left = 0;
  std::int32_t top = 0;
};

}  // namespace

// Ranges are set before values, and values before the controls are enabled. Enabling first would
// make the handlers treat the fill as a user's change, moving the face and storing the position
// again.
void Frm_set::extended_setup() {
  ExtendedPlace place;
  guarded(s_.log(), [&] {
    common::regfallback(s_, [&](common::RegOps& ops) {
      ops.read_int(common::kVelmora, "kzpclockleft", place.left);
      ops.read_int(common::kVelmora, "kzpclocktop", place.top);
    });
  });
  const std::int32_t w = screen_width_twips();
  const std::int32_t h = screen_height_twips();
  place.left = fold(place.left, w);
  place.top = fold(place.top, h);
  guarded(s_.log(), [&] {
    HScrol2.set_min(0);
    // One step is 20 twips across and 40 down. A width of 28800 gives a maximum of 1490, or 29800
    // twips, 1000 past the screen's width.
    HScrol2.set_max(w / 20 + 50);
    VScrol2.set_min(0);
    VScrol2.set_max(h / 40 + 100);
  });
  // The bars are still disabled, so their handlers do nothing here.
  guarded(s_.log(), [&] { HScrol2.set_value(place.left / 20); });
  guarded(s_.log(), [&] { VScrol2.set_value(place.top / 40); });
  // Still disabled too: a change stores second_screen and stops there.
  guarded(s_.log(), [&] { Check1[3].set_value(common::read_second_screen(s_) == 0 ? 0 : 1); });
  guarded(s_.log(), [&] {
    Check1[3].set_enabled(true);
    Check1[3].set_visible(true);
    HScrol2.set_visible(true);
    HScrol2.set_enabled(true);
    VScrol2.set_visible(true);
    VScrol2.set_enabled(true);
  });
}

void Frm_set::Text2_KeyPress(int /*index*/, int& key_ascii) {
  // Enter, backspace and digits pass; a code of 0 drops the key. Pasted text does not come this
  // way, so Text2_Change checks the whole text again.
  if (key_ascii == 13 || key_ascii == 8 || (key_ascii >= '0' && key_ascii <= '9')) return;
  key_ascii = 0;
}

void Frm_set::Text2_Change(int index) {
  if (designing_) return;
  platform::forms::TextBox& box = Text2[index];
  const std::string text = box.text();
  // An empty box is left alone so that the user can clear it and type anew; Text2_LostFocus turns
  // it into 0.
  if (text.empty()) return;
  const int limit = limit_of(index);
  const auto n = box_number(text);
  if (!n || *n > limit) {
    s_.toolkit().message_boxes().timed_message(index == 1 ? "取值范围0-23之间" : "取值范围0-59之间",
                                               std::string(kTitle), 1000);
    box.set_text("0");
    box.set_sel_start(static_cast<int>(box.text().size()));
  } else {
    box.set_text(std::to_string(*n));
  }
  const auto shown = box_number(box.text()).value_or(0);
  // Box and bar call each other's handlers but settle at once: 10 minutes set the bar to 49, and
  // 59 - 49 gives 10 again.
  VScrol1[index].set_value(limit - static_cast<int>(shown));
}

void Frm_set::Text2_LostFocus(int index) {
  platform::forms::TextBox& box = Text2[index];
  const double n = platform::convert::leading_number(box.text());
  // The upper bound keeps the cast within range; an empty, negative or huge entry becomes 0.
  box.set_text(std::to_string(n > 0 && n < 1e9 ? static_cast<std::int64_t>(n) : 0));
}

void Frm_set::VScrol1_Change(int index) {
  if (designing_) return;
  // The bar runs backwards, so its up arrow raises the number: from 49 to 48 on the minutes bar
  // turns 10 into 11.
  Text2[index].set_text(std::to_string(limit_of(index) - VScrol1[index].value()));
}

// Puts the face out of view above the screen without unloading it, so Check1_Click can bring it
// back with a position and start_face_setup.
void Frm_set::park_twin() {
  controller_.set_face_top(FaceWindowId::time_glasstwo, -screen_height_twips() - 15000);
  controller_.set_face_left(FaceWindowId::time_glasstwo, screen_width_twips() + 5000);
}

void Frm_set::Check1_Click() {
  if (designing_) return;
  ExtendedPlace place;
  const int ticked = Check1[3].value();
  guarded(s_.log(), [&] {
    common::regfallback(s_, [&](common::RegOps& ops) {
      ops.read_int(common::kVelmora, "kzpclockleft", place.left);
      ops.read_int(common::kVelmora, "kzpclocktop", place.top);
      ops.write(common::kVelmora, "second_screen", std::int32_t{ticked}, common::REG_DWORD);
    });
  });
  // The position comes from the registry, folded as in extended_setup, and not from the bars.
  place.left = fold(place.left, screen_width_twips());
  place.top = fold(place.top, screen_height_twips());
  if (!Check1[3].enabled()) return;
  if (ticked == 1) {
    guarded(s_.log(), [&] { controller_.set_face_left(FaceWindowId::time_glasstwo, screen_width_twips() + place.left); });
    guarded(s_.log(), [&] { controller_.set_face_top(FaceWindowId::time_glasstwo, place.top); });
    guarded(s_.log(), [&] {
      HScrol2.set_enabled(true);
      HScrol2.set_visible(true);
      VScrol2.set_enabled(true);
      VScrol2.set_visible(true);
    });
    guarded(s_.log(), [&] { controller_.start_face_setup(FaceWindowId::time_glasstwo); });
  } else {
    // The face leaves the view first, then the bars are disabled, which also silences their
    // handlers, and last its count is stopped.
    guarded(s_.log(), [&] { park_twin(); });
    guarded(s_.log(), [&] {
      HScrol2.set_enabled(false);
      HScrol2.set_visible(false);
      VScrol2.set_enabled(false);
      VScrol2.set_visible(false);
    });
    guarded(s_.log(), [&] { controller_.stop_face_count(FaceWindowId::time_glasstwo); });
  }
}

void Frm_set::HScrol2_Change() {
  if (designing_ || !HScrol2.enabled()) return;
  guarded(s_.log(), [&] {
    if (Check1[3].value() == 1) {
      controller_.set_face_left(FaceWindowId::time_glasstwo, screen_width_twips() + HScrol2.value() * 20);
    } else {
      park_twin();
    }
  });
  // Both coordinates are stored together, in twips and as multiples of 20 and 40, which
  // extended_setup divides back into bar values.
  guarded(s_.log(), [&] { common::save_extended_position(s_, HScrol2.value() * 20, VScrol2.value() * 40); });
}

void Frm_set::VScrol2_Change() {
  if (designing_ || !VScrol2.enabled()) return;
  // No screen height is added, unlike the width for left: the extended screen lies beside the
  // primary one, and both count top from the same edge.
  guarded(s_.log(), [&] { controller_.set_face_top(FaceWindowId::time_glasstwo, VScrol2.value() * 40); });
  guarded(s_.log(), [&] { common::save_extended_position(s_, HScrol2.value() * 20, VScrol2.value() * 40); });
}

void Frm_set::Timer1_Timer() {
  const common::ClockRunState& state = controller_.run_state();
  if (state.count_phase != common::CountPhase::countdown) return;
  // The remaining time, with the time spent paused left out: while paused
  // the count stands at its base, after a resume it grows from the resume.
  std::int64_t elapsed = 0;
  if (!state.paused()) {
    const auto now = s_.clock().local_now();
    const std::int64_t of_day_ms =
        ((now.hour * 60 + now.minute) * 60 + now.second) * std::int64_t{1000};
    // segment_start is in the unit of the time source: 0 is the monotonic clock, 1 the
    // milliseconds of the day, 2 the whole seconds of the day times 1000.
    switch (state.time_source) {
      case 0:
        elapsed = s_.clock().monotonic_ms() - state.segment_start;
        break;
      case 1:
        elapsed = of_day_ms + now.millisecond - state.segment_start;
        // The time of day restarts at midnight: a start at 86390000 and a present 5000 give
        // -86385000, which becomes 15000 ms.
        if (elapsed < 0) elapsed += 86400000;
        break;
      case 2:
        elapsed = of_day_ms - state.segment_start;
        if (elapsed < 0) elapsed += 86400000;
        break;
      default:
        break;
    }
  }
  const std::int64_t remaining = state.total_ms - (state.count_base_ms + elapsed);
  // Ticks are 2600 ms apart, so a count just above 5000 at one tick is near 2400 at the next, and
  // the dialog closes before the end.
  if (remaining < 5000) unload();
}

void Frm_set::Command1_Click() {
  if (apply_quick_settings()) unload();
}

}  // namespace tavrel
