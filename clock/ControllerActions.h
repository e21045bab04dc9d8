#pragma once
// What the hotkeys (start_timer) and the quick settings dialog (Frm_set) do
// to the controller window Frmclock and its windows. Frmclock implements it;
// the tests use a recording fake. Everything runs on the UI thread.

#include <cstdint>

#include "common/ClockRunState.h"
#include "common/ClockWindows.h"
#include "common/mod_Setting.h"

namespace tavrel {

// The face windows, named as the windows are.
enum class FaceWindowId {
  time_crystal,
  time_glass,
  time_glasstwo,  // the glass face's twin on the extended screen
  time_Progress,
};

class ControllerActions {
 public:
  virtual ~ControllerActions() = default;

  // ---- shared state ------------------------------------------------------
  // The run state record that all windows share.
  virtual common::ClockRunState& run_state() = 0;
  // The running clock's settings (current_settings).
  virtual common::ClockSettings& settings() = 0;
  // The windows the service procedures act on (park_banners, stop_hudong).
  virtual common::ClockWindows& windows() = 0;

  // ---- menu commands of Frmclock ---------------------------------------
  // Pause or resume the run (menu_pause).
  virtual void menu_pause_Click() = 0;
  // Send the running face out of view (hidetimes).
  virtual void hidetimes_Click() = 0;
  // Switch the run to often-used clock `index` (menu index of menu_often).
  virtual void oftenclockstart(int index) = 0;
  // Items of menu_often (highest index + 1); negative when it cannot be counted.
  virtual int often_count() = 0;
  // The caption of menu_often(0) is " ": no often-used clocks are stored.
  virtual bool often_menu_empty() = 0;
  // Visibility of the menu item setclock ("计时设置").
  virtual void set_setclock_visible(bool visible) = 0;

  // ---- faces -----------------------------------------------------------
  // The face's place timer (Timer2) runs: it is moving in or out.
  virtual bool face_moving(FaceWindowId face) = 0;
  // Back to its place: Label2 "1", Label3 "1", Label4 "0", then Timer2 on.
  virtual void show_face(FaceWindowId face) = 0;
  // Left or Top of the face window, twips (each alone: a bar moves one).
  virtual void set_face_left(FaceWindowId face, std::int32_t left) = 0;
  virtual void set_face_top(FaceWindowId face, std::int32_t top) = 0;
  // The face's setup timer (Timer5) on, which brings the face up.
  virtual void start_face_setup(FaceWindowId face) = 0;
  // Tick and overtime timers (Timer1, Timer4) off.
  virtual void stop_face_count(FaceWindowId face) = 0;
  // Timer1 to Timer4 off; for time_Progress its setup timer Timer5 first.
  virtual void stop_face_timers(FaceWindowId face) = 0;

  // ---- steps of start_run that a restart in the running state reuses ---
  // Every menu_often item unticked.
  virtual void restart_untick_often() = 0;
  // count_elapsed_ms, over_elapsed_ms, count_ms "0"; pending messages run.
  virtual void restart_reset_counts() = 0;
  // The reminder pop-up's picture from tellShowpicture.
  virtual void restart_reminder_picture() = 0;
  // Start the face of the settings (or clean up the run-time
  // values when timing is off), clear EndEventclose and pagetime, then the
  // slide watch timer of Frm_single and show_poll_timer on.
  virtual void restart_face_and_watches() = 0;
};

}  // namespace tavrel
