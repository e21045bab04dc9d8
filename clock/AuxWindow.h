#pragma once
// What the auxiliary windows of the clock program share (the per-slide
// window, the interactive timer, the page indicator, the reminder banners):
// a borderless, topmost tool window that is built before the controller and
// attached to it afterwards, reads the shared run state and settings through
// it, re-asserts its place on top unless the user's handling holds that off,
// and knows the primary screen's size in twips. Until attached, its
// handlers do nothing.

#include <cstdint>
#include <string>
#include <string_view>

#include "common/fun_ml.h"
#include "common/fun_ml_clock.h"
#include "platform/forms/colors.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/picture_box.h"
#include "platform/services/services.h"

namespace common {
struct ClockRunState;
struct ClockSettings;
}  // namespace common

namespace tavrel {

class Frmclock;

class AuxWindow {
 public:
  AuxWindow(platform::Services& s, std::string_view name);
  virtual ~AuxWindow() = default;
  AuxWindow(const AuxWindow&) = delete;
  AuxWindow& operator=(const AuxWindow&) = delete;

  void attach(Frmclock& controller) { ctl_ = &controller; }
  bool attached() const { return ctl_ != nullptr; }

  platform::forms::Form form;

 protected:
  common::ClockRunState& run();
  common::ClockSettings& settings();
  // keep_on_top for this window.
  void keep_window_on_top();
  // The primary screen's full-screen client size, in twips.
  std::int32_t screen_w() const;
  std::int32_t screen_h() const;
  // Lets pending window events and due timers run.
  void do_events();
  // The window's rectangle as whole twips.
  std::int32_t whole_width() const;
  std::int32_t whole_height() const;

  platform::Services& s_;
  Frmclock* ctl_ = nullptr;
};

// The key colour that makes the background of a digit window transparent
// for a digit colour of the palette: next to the digits' colour, never the
// same. The windows differ only in the key of sky blue (0xFFC0C0).
platform::forms::Color digit_key_color(platform::forms::Color text_color, platform::forms::Color sky_blue_key);

// The digit font check of the counting windows: when the measuring label
// does not show `font` at about `size` points, the font comes from the
// install folder's font/ files ("Arial Black.ttf", else "trebuc.ttf" as
// "Trebuchet MS"), and if that fails too Trebuchet MS is taken. Returns the
// font name the window then uses.
std::string check_digit_font(platform::Services& s, platform::forms::Label& measure,
                             platform::forms::PictureBox& surface, std::string font, int size);

// Paints the window (and the surface the digits are printed on, if any)
// in the key colour and makes that colour transparent.
void key_window(platform::forms::Form& form, platform::forms::PictureBox* surface, platform::forms::Color key);

// Added to a count that went negative over midnight (time bases 1 and 2).
inline constexpr std::int64_t kDayMs = 86'400'000;

// A count in milliseconds as the windows' 32-bit results hold it.
std::int32_t ms_result(std::int64_t ms);

// v with at least two digits ("05").
std::string two_digits(int v);
// The number at the start of a cell's text, rounded down.
std::int64_t cell_number(const platform::forms::Label& cell);

using common::keep_form_on_top;

// The drawing of the counting windows: the surface takes the measuring
// label's size plus 100 by 20 twips, the window the surface's, and `text`
// is printed centred on the surface at `size` points into its persistent
// image. False when a size is not a finite number (nothing is printed).
bool fit_and_print(platform::forms::Form& form, platform::forms::PictureBox& surface,
                   const platform::forms::Label& measure, std::string_view text, int size);

// Character n (from 1) of a window's own packed flag text (an interactive
// preset's or a slide's) is "1"; the clock settings' flags are read through
// common::SettingFlags.
inline bool flag_on(std::string_view packed, std::size_t n) { return common::char_at(packed, n) == U'1'; }

}  // namespace tavrel
