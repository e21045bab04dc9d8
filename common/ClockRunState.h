#pragma once
// The run state that every window of the clock program shares. The
// controller window owns the one record for the life of the process; all
// windows read and write its fields directly on the UI thread, so every
// reader sees each write at once.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/desktop/desktop.h"

namespace common {

// Which of the controller's timers are on.
enum class ControllerState {
  waiting,      // idle poll only: no run, looking for a show
  running,      // show poll and the face's timers
  paused,       // inside running: the pause store timer, the face's count stopped
  second_wait,  // inside running: waiting for the add-in's start of the second clock
  chaining,     // the clock has ended; the next clock of the sequence is starting
  closing,      // clockopen no longer reads true; the program is ending
};

// The active face; the settings' face kind plus one.
enum class FaceCode : std::int16_t {
  none = 0,
  crystal = 1,
  glass = 2,
  digital = 3,
  progress = 4,
};

// Face kind 0..3 of `Fontselect` -> its FaceCode; any other kind is no face.
inline FaceCode face_code_for_kind(int face_kind) {
  return face_kind >= 0 && face_kind <= 3 ? static_cast<FaceCode>(face_kind + 1) : FaceCode::none;
}

enum class CountPhase : std::int16_t {
  countdown = 0,
  overtime = 1,
};

// The sliding reminder pop-up.
enum class PopupPhase : std::int16_t {
  placed = 1,    // just put at its start position (middle position: first fast move too)
  sliding = 2,   // moving to its target
  resting = 3,   // at the target, or closing; the slide timer stops here
};

// Texts of the menu items whose captions name the next action.
inline constexpr std::string_view kPauseCaption = "暂停计时";   // counting
inline constexpr std::string_view kResumeCaption = "开始计时";  // paused
inline constexpr std::string_view kHideClockCaption = "隐藏时钟";  // face shown
inline constexpr std::string_view kShowClockCaption = "显示时钟";  // face hidden by the user
inline constexpr std::string_view kHideTimeCaption = "隐藏时间";   // digits shown
inline constexpr std::string_view kShowTimeCaption = "显示时间";   // digits hidden

struct ClockRunState {
  // ---- cells ------------------------------------------------------------
  bool settings_loaded = false;        // the first run start has read the settings
  std::int16_t meeting_mode = 0;       // the meeting switch as last read by the idle poll
  std::string meeting_title;           // meetname in meeting mode
  std::string show_name;               // the running show, empty when none
  std::int32_t page_no = 0;            // slide last taken by the per-slide window (0: none)
  std::int32_t page_count = 0;         // slide count taken with page_no
  std::string page_file = "0";         // presentation of the slide last taken
  bool taskbar_hidden = false;         // the clock keeps the taskbar hidden
  std::int16_t time_source = 0;        // clockmode of the run: 0 tick, 1 ms since midnight, 2 time of day
  FaceCode active_face = FaceCode::none;
  // The glass face counts in place of the face of the settings, which
  // cannot draw (its pictures are missing), and the running settings have
  // been made to name it: its digits take the run's start colour, so they
  // read on the slide as that face's would. Cleared whenever the running
  // settings are read anew; a restart on the same settings keeps it.
  bool face_stands_in = false;
  CountPhase count_phase = CountPhase::countdown;
  PopupPhase popup_phase = PopupPhase::placed;
  std::string sound_list = "12";       // tellsoundname of the running clock
  std::int64_t count_ms = 0;           // remaining countdown, or overtime while count_phase is overtime
  std::int32_t topmost_holdoff = 0;    // >= 1 holds off the periodic topmost re-assertion
  bool quiet_start = false;            // the face's start plays no start sound
  std::string run_set_time = "0";      // set duration of the run, "hh:mm:ss"
  std::int64_t count_base_ms = 0;      // countdown counted before the current segment
  std::int64_t over_base_ms = 0;       // overtime counted before the current segment
  std::int64_t pause_ms = 0;           // paused time summed over the run
  std::string run_file;                // presentation of the run, for the run record
  std::int32_t run_id = 0;             // ID column of the run record
  // The add-in's start of the second clock has ended this clock and recorded
  // its run; the signal, still there while the end waits for the add-in's
  // box, ends nothing more. Cleared at each run start.
  bool second_clock_taken = false;
  // The run's show has ended and the next one has already begun: the end of
  // this run leaves the new show's begin values in the store. Cleared at
  // each show's run start.
  bool next_show_waiting = false;
  // The show poll has found `pptname` gone since the show's run started
  // (the start deletes it): a name reported after that is another begin.
  bool begin_taken = false;
  // What of the last run record could not be written when its run ended (a
  // full disk): the [clocksite] values that failed and the timesum row, kept
  // for the next run start (retry_run_record).
  struct PendingRecord {
    std::vector<std::pair<std::string, std::string>> site;  // key, value
    bool row = false;                                       // the timesum row below
    std::int32_t id = 0;
    std::string set_time, use_time, out_time, pause_time, filename;
  };
  std::optional<PendingRecord> pending_record;
  std::int64_t count_elapsed_ms = 0;   // countdown elapsed at the face's last tick
  std::int64_t over_elapsed_ms = 0;    // overtime elapsed at the face's last overtime tick
  std::int64_t segment_start = 0;      // time-base reading where the segment or pause began
  // Time-base reading at which the show was seen reported; the count of its
  // run starts there, not when the face has been set up.
  std::optional<std::int64_t> show_reported_at;
  // Monotonic reading of the poll's look at the store that found the run's
  // show gone (ended, or another one begun): the run's count ends there, not
  // when the clock, slowed by the rest of that poll's work or by a busy
  // machine, gets to end it. Cleared at each run start.
  std::optional<std::int64_t> show_gone_at;
  std::string pause_flag{kPauseCaption};   // caption of menu_pause
  bool pause_enabled = true;               // menu_pause visible
  std::string face_hidden{kHideClockCaption};  // caption of hidetimes
  // Set beside the window thread when a look found the add-in's request to
  // show the face; the next tick takes it up. Shared with the look, which
  // may end after this record has gone.
  std::shared_ptr<std::atomic<bool>> clock_requested = std::make_shared<std::atomic<bool>>(false);
  std::string time_hidden{kHideTimeCaption};   // caption of showtime
  bool often_enabled = false;              // menu_set visible
  std::vector<bool> often_current;         // check mark of each menu_often(i)
  std::string hd_paused{kPauseCaption};    // pause caption of the interactive timer

  // The clock_now reading at which the interactive timer's segment began.
  std::int64_t hudong_segment_start = 0;

  // ---- program-wide values ----------------------------------------------
  std::int32_t full_screen_width = 0;   // primary work area, pixels
  std::int32_t full_screen_height = 0;
  bool startup_done = false;            // every window of the program is loaded
  std::int32_t total_ms = 0;            // the running countdown's total
  platform::desktop::WindowId taskbar_handle = 0;
  platform::desktop::WindowId start_button_handle = 0;

  bool paused() const { return pause_flag == kResumeCaption; }
  // A count `reading` taken at the monotonic reading `now`, brought back to
  // where the run's show was seen gone; never below `base`, the count before
  // its segment (a show gone while the run was paused counted no more).
  std::int64_t count_at_show_end(std::int64_t reading, std::int64_t base, std::int64_t now) const {
    if (!show_gone_at || *show_gone_at >= now) return reading;
    return std::min(reading, std::max(base, reading - (now - *show_gone_at)));
  }
  // Ends the countdown at its time-out tick, the time base read `now`
  // (nothing when it cannot be read). A tick held back past the end (a busy
  // machine) does not make the use longer than the countdown's time: what
  // came after the end is overtime, and the count upwards starts from the
  // end itself. Returns how far past the end the tick came.
  std::int64_t end_countdown(std::optional<std::int64_t> now) {
    const std::int64_t past_end_ms = count_elapsed_ms > total_ms ? count_elapsed_ms - total_ms : 0;
    count_base_ms = count_elapsed_ms - past_end_ms;
    if (now) segment_start = *now - past_end_ms;
    return past_end_ms;
  }
};

}  // namespace common
