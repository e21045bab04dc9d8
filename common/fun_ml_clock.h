#pragma once
// Helpers that many windows of the clock program share: font size and
// colour from the digits of `Fontselect`, keeping a clock window on top,
// putting the interactive timer and the reminder pop-up away, framing a
// text box, and three registry switches with their range rules.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/ClockRunState.h"
#include "common/ClockWindows.h"
#include "common/RGBFader2Mod.h"
#include "platform/forms/control.h"
#include "platform/forms/form.h"
#include "platform/services/services.h"

namespace common {

// The font size in points of a size index: (n + 2) * 5 (0 -> 10, 18 -> 100);
// nothing when that leaves the 16-bit range.
std::optional<std::int16_t> size_step(std::int16_t n);

// The ten colours of the colour digit, in the order of the settings pages'
// list ("黑色" ... "浅绿").
inline constexpr Color color_palette[10] = {
    0x000000,  // black
    0x0000FF,  // red
    0xFFFFFF,  // white
    0x00FFFF,  // yellow
    0xFF00FF,  // magenta
    0x800000,  // navy
    0xFF0000,  // blue
    0xFFC0C0,  // pale blue
    0x008000,  // dark green
    0x00FF00,  // green
};
// Entry i of color_palette; any other index gives black.
Color palette_color(std::int16_t i);

// Re-asserts the window's topmost place, unless a drag or dialog holds it off:
// while topmost_holdoff is 1 or more the window is left alone and the
// hold-off is lowered by 5 (all windows' ticks lower the same count).
void keep_on_top(ClockRunState& state, TopmostWindow& window);
// The same for a window that is a form of its own.
void keep_form_on_top(ClockRunState& state, platform::forms::Form& form);

// Puts the interactive timer away (parked, counting and blinking stopped,
// its sound stopped) and the reminder pop-up with it (its timers stopped,
// the controller window parked), whether or not either was running.
void stop_hudong(platform::Services& s, ClockWindows& windows);

// Frames `control` with `shape`: 15 twips out on the left and top, 25 wider
// and 30 higher.
void place_focus_frame(platform::forms::Control& shape, const platform::forms::Control& control);

// The time base of a run (`clockmode`): 0, 1 or 2; above 2, or unreadable, 0.
std::int16_t read_clockmode(platform::Services& s);
// The extended-screen switch (`second_screen`): 1 for any stored value other
// than 0, else 0 (unreadable: 0).
std::int16_t read_second_screen(platform::Services& s);
// The end of a second timing (`second_Record`): 0 count up, 1 jump on
// overtime, 2 next stage; below 0 or above 2 gives 1, unreadable gives 0.
std::int16_t read_second_record(platform::Services& s);

// A count drawn by whole seconds is ticked every step ms. A tick lands best
// just after the count passes a multiple of step past offset (the count at
// which the drawn second changes), so the drawn second is never later than
// the timer's own delay. The interval to the next such landing: step while
// the tick came within a few ms of its place (the timer runs on unchanged),
// else the shorter way back onto it.
int count_tick_interval(std::int64_t count_ms, int step, int offset);

// Where a run's count starts: the moment its show was reported, when that
// is known and recent, else now. The report is used once.
std::int64_t take_count_start(ClockRunState& run, std::int64_t now);

// The time of day as "hh:mm:ss", or that of `seconds_back` seconds ago.
std::string time_of_day_text(platform::Services& s, std::int64_t seconds_back = 0);

// Publishes the remaining time of the count (milliseconds, as text) where the
// add-in reads it: TimeData.db [time] time and the registry value `time`.
// Rewritten many times a second, so the INI file is not synced. The writes
// are made beside the caller's thread, which does not wait for them; a
// value not yet written when the next comes is dropped.
void publish_remaining_time(platform::Services& s, std::string_view ms_text);
// Drops a published value not yet written and waits for the one being
// written, and for every change queued beside the window thread (a slide's
// record and settings, the page-end signal): a run's begin and end values
// and its record, written after this, are never overtaken by an older
// remaining time or an earlier change.
void settle_published_time(platform::Services& s);

}  // namespace common
