#pragma once
// The clock program's hidden controller window. It holds the run state that
// every window of the program shares, waits for a slide show reported by
// the add-in (or found by its window title in emergency mode), starts,
// pauses, resumes, chains and ends runs, owns the faces' context menu and is
// itself the sliding reminder pop-up. It reaches the other clock windows
// only through the interfaces of ClockFace.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clock/ClockFace.h"
#include "clock/ControllerActions.h"
#include "common/ClockRunState.h"
#include "common/ClockWindows.h"
#include "common/mod_Setting.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/forms/menus.h"
#include "platform/forms/timer.h"
#include "platform/services/services.h"
#include "platform/system/system.h"

namespace tavrel {

// The ways a run starts: at a show (or the settings-loading first run), the
// next clock of a sequence, and a switch to an often-used clock.
enum class RunVariant { show, chained, often };

class Frm_set;
class StartTimer;

class Frmclock : public platform::forms::Form, public common::ClockWindows, public ControllerActions {
 public:
  // The program's name for its single-instance lock.
  static constexpr std::string_view kProgramName = "tavrel";
  // The replacement `checkvalue` of the settings-loading first run: timing
  // off, so no face starts.
  static constexpr std::string_view kFirstRunCheckvalue = "01110000011011101111111110";

  explicit Frmclock(platform::Services& s, ClockWindowSet windows = {});
  ~Frmclock() override;

  platform::Services& services() { return s_; }
  const ClockWindowSet& clock_windows() const { return windows_; }

  // ---- state shared by every window of the program ------------------------
  common::ClockRunState run;
  common::ClockSettings current_settings;

  // ---- the program's end --------------------------------------------------
  // Set by Main: runs once when the program is to end.
  std::function<void()> on_end_program;
  bool ended() const { return ended_; }
  // Ends the program from outside (the session ends it: SIGTERM, SIGHUP) as
  // it ends itself at a close: a run under way ends as at its show's end
  // (recorded, its values gone from the store, one line with them in the
  // log), and the values the clock keeps for its show go.
  void end_now();

  // ---- timers (role name, control name) -----------------------------------
  platform::forms::Timer popup_slide_timer{this, "Timer1", 500};
  platform::forms::Timer popup_count_timer{this, "Timer2", 1000};
  platform::forms::Timer popup_open_timer{this, "Timer3", 100};
  platform::forms::Timer idle_poll_timer{this, "Timer4", 450};
  platform::forms::Timer show_poll_timer{this, "Timer5", 300};
  platform::forms::Timer pause_save_timer{this, "Timer6", 300};
  platform::forms::Timer second_clock_timer{this, "Timer8", 1000};
  platform::forms::Timer clock_end_timer{this, "Timer9", 80};
  // Runs the idle poll soon after another program changed the registry
  // store; several changes within its interval make one poll. A show's
  // begin values come within a millisecond or two of each other, and the
  // face waits for this interval.
  platform::forms::Timer store_poll_timer{this, "store_poll", 2};

  // ---- the reminder pop-up's controls --------------------------------------
  platform::forms::Image Image3{this, "Image3"};  // background picture
  platform::forms::Label Label9{this, "Label9"};  // title
  platform::forms::Label Label10{this, "Label10"};  // text line
  platform::forms::Label Label1{this, "Label1"};  // remaining time
  platform::forms::Label Label2{this, "Label2"};  // auto-close text
  platform::forms::Image Image1{this, "Image1"};  // close mark
  platform::forms::Image Image2{this, "Image2"};  // empty area

  // ---- the faces' context menu ---------------------------------------------
  platform::forms::Menu ppt_time{this, "ppt_time", "隐藏Zorvia"};
  platform::forms::Menu hidetimes{&ppt_time, "hidetimes", common::kHideClockCaption};
  platform::forms::Menu showtime{&ppt_time, "showtime", common::kHideTimeCaption};
  platform::forms::Menu menu_pause{&ppt_time, "menu_pause", common::kPauseCaption};
  platform::forms::Menu setclock{&ppt_time, "setclock", "计时设置"};
  platform::forms::Menu menu_set{&ppt_time, "menu_set", "常用时钟"};
  platform::forms::MenuArray menu_often{&menu_set, "menu_often", " "};
  platform::forms::MenuArray hd_time_one{&ppt_time, "hd_time_one", "互动一"};
  // The interactive timer's own pop-up menu, which Frm_hudong pops up.
  platform::forms::Menu ppt_hudong{this, "ppt_hudong", "互动"};
  platform::forms::MenuArray Frmhudong{&ppt_hudong, "Frmhudong", "自由互动"};

  // ---- public procedures ----------------------------------------------------
  // Starts a run for the presentation (empty at the settings-loading run).
  void start_run(const std::string& presentation, RunVariant variant = RunVariant::show);
  // Pauses a counting run or resumes a paused one.
  void menu_pause_Click() override;
  // Sends the running face (both glass windows with the second screen) out
  // of view.
  void hidetimes_Click() override;
  // Hides or shows the digits of the digital glass face.
  void showtime_Click();
  // The often-used clocks: the menu built from the stored presets, and the
  // switch of the running clock to entry `index`.
  void change_clock_menu();
  void menu_often_Click(int index);
  // Starts often-used clock `index` when a show runs with timing on and the
  // menu is offered (the hotkeys' entry).
  void oftenclockstart(int index) override;
  // Opens the quick settings dialog; while it is open only brings it forward.
  void setclock_Click();
  // The dialog, once it has been opened.
  Frm_set* quick_settings() { return frm_set_.get(); }

  // The hotkeys: registered from the stored keys (callers release first),
  // released exactly as held.
  void Hotkey_set();
  void hotkey_del();
  StartTimer& start_timer() { return *start_timer_; }

  // The interactive presets: the start of one in the interactive timer
  // window, and that window's menu.
  void hd_time_one_Click(int index);
  void hd_set(std::int16_t preset_no);
  void Frmhudong_Click(int index);

  // The reading of the run's time base in milliseconds: 0 monotonic tick
  // count, 1 milliseconds since midnight, 2 whole seconds of the time of
  // day; nothing for any other base.
  std::optional<std::int64_t> clock_now() const;

  // Shows the menu's state cells (captions, visibility) on the menu items.
  void sync_menus();

  // ---- common::ClockWindows ---------------------------------------------------
  common::FaceWindow* face(common::FaceCode code) override;
  common::BannerWindow& primary_banner() override;
  common::BannerWindow& extended_banner() override;
  common::InteractiveTimerWindow& interactive_timer() override;
  common::ControllerWindow& controller() override;

  // ---- ControllerActions --------------------------------------------------------
  common::ClockRunState& run_state() override { return run; }
  common::ClockSettings& settings() override { return current_settings; }
  common::ClockWindows& windows() override { return *this; }
  int often_count() override;
  bool often_menu_empty() override;
  void set_setclock_visible(bool visible) override;
  bool face_moving(FaceWindowId face) override;
  void show_face(FaceWindowId face) override;
  void set_face_left(FaceWindowId face, std::int32_t left) override;
  void set_face_top(FaceWindowId face, std::int32_t top) override;
  void start_face_setup(FaceWindowId face) override;
  void stop_face_count(FaceWindowId face) override;
  void stop_face_timers(FaceWindowId face) override;
  void restart_untick_often() override;
  void restart_reset_counts() override;
  void restart_reminder_picture() override;
  void restart_face_and_watches() override;

  // The primary work area's width and height in twips.
  int screen_w_twips() const;
  int screen_h_twips() const;

  // ---- handlers, public for the program's own tests' readability -------
  void Form_Load();
  void Form_Unload();

 private:
  bool idle_polling_ = false;  // the idle poll runs (it may let events run)
  // This window holds the store's watch (on), or held it until a show's
  // run switched the idle poll off (paused).
  enum class StoreWatch { none, on, paused };
  StoreWatch store_watch_ = StoreWatch::none;
  // Since when the idle poll has found no presentation program while the
  // add-in's `clockopen` stayed (-1: one was found at the last look).
  std::int64_t presentation_missing_since_ = -1;
  // When the last look at the desktop's windows ended, and how long it took.
  std::int64_t presentation_looked_at_ = -1;
  std::int64_t presentation_look_took_ = 0;
  bool begin_seen_ = false;  // the last idle poll read exitpptpd 1
  bool presentation_program_gone();
  // The monotonic reading of the poll's look at the store that first found
  // the show now waiting for its run: its count starts there, not when the
  // clock, slowed by ending the last run or by a busy machine, gets to
  // start the run.
  std::optional<std::int64_t> begin_seen_at_;
  void note_begin_seen(std::int64_t looked_at) {
    if (!begin_seen_at_) begin_seen_at_ = looked_at;
  }
  void stop_store_watch();
  // Switches the idle poll on or off, and the store's watch with it: a
  // change told while the idle poll is off starts nothing, and a counting
  // clock changes the store itself every time it publishes.
  void set_idle_poll(bool on);

  class ControllerPark;
  class Topmost;

  // Frmclock.cpp
  void unload_all();
  void keep_self_on_top();
  void close_program();
  void end_program();
  // The session's end: `counting` tells whether a run was counting when it
  // came.
  void end_by_session(bool counting);
  // A face still counting the run of a show that has gone gets the tick
  // that ends the run (recorded, face parked) now, not at its own next
  // tick. False when that tick is running (this was reached from its event
  // pump): it ends the run itself once it resumes.
  bool end_count_of_ended_show();
  std::vector<ClockFace*> faces_of(common::FaceCode code, bool with_twin) const;
  ClockFace* face_of_kind(int face_kind) const;
  ClockFace* face_window(FaceWindowId face) const;
  // The idle poll puts away each banner that is out, on its own; the end of
  // a clock puts away both once the primary one is out.
  void park_banners_while_idle();
  void park_banners_at_clock_end();
  void park_primary_banner();
  void park_extended_banner();

  // Frmclock_poll.cpp
  void run_idle_poll();
  void store_changed();
  void idle_poll_tick();
  void show_poll_tick();
  void show_ended();

  // Frmclock_run.cpp
  void untick_often_clocks();
  void reset_run_counts();
  void load_reminder_picture();
  void start_face_and_watches(RunVariant variant);
  // Deletes the reported show name this run was started for, and nothing
  // written after it.
  void take_up_begin();
  void pause_save_tick();
  void set_face_timers(bool counting, bool with_twin);
  void second_clock_tick();
  void clock_end_tick();

  // Frmclock_hudong.cpp: the five menu entries from TimeData.db.
  void load_hd_presets();

  // Frmclock_popup.cpp
  void design_popup();
  void popup_open_tick();
  void popup_slide_tick();
  void popup_count_tick();
  void hide_reminder();
  void popup_mouse_over(bool close_mark, bool left_button);

  platform::Services& s_;
  ClockWindowSet windows_;
  std::unique_ptr<platform::system::InstanceLock> instance_lock_;
  std::unique_ptr<ControllerPark> park_;
  std::unique_ptr<Topmost> topmost_;
  std::unique_ptr<StartTimer> start_timer_;
  std::unique_ptr<Frm_set> frm_set_;
  bool ended_ = false;
  // The session's end waits for the count's tick it came in to return.
  std::optional<platform::clock::TimerId> session_end_retry_;

  // The preset row of each often-used clock entry, by its index: two presets
  // may bear one name, and the entry's caption may be cut.
  struct OftenEntry {
    std::int64_t rowid = 0;
    std::string name;  // in full
  };
  std::vector<OftenEntry> often_entries_;

  // The pop-up's own variables.
  std::int16_t popup_alarm_no_ = 0;
  std::int32_t popup_shown_seconds_ = 0;
  std::int16_t popup_close_count_ = 0;
};

}  // namespace tavrel
