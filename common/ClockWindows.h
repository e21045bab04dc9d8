#pragma once
// The clock's windows as the service procedures reach them. The controller,
// the faces, the interactive timer and the banners implement these; the
// services only ever call what is declared here. Positions and sizes are
// twips.

#include <cstdint>
#include <string>

#include "common/ClockRunState.h"

namespace common {

// Any clock window that re-asserts its place above all other windows.
class TopmostWindow {
 public:
  virtual ~TopmostWindow() = default;
  // Puts the window above all others without moving, sizing or activating it.
  virtual void make_topmost() = 0;
};

// A window that is put away by moving it off the screens.
class ParkableWindow {
 public:
  virtual ~ParkableWindow() = default;
  virtual std::int32_t width() const = 0;
  virtual std::int32_t height() const = 0;
  virtual void move_to(std::int32_t left, std::int32_t top) = 0;
};

// A clock face (time_crystal, time_glass, time_Progress).
class FaceWindow {
 public:
  virtual ~FaceWindow() = default;
  // Whether the face's place timer (Timer2) runs, i.e. it is moving in or out.
  virtual bool place_timer_running() const = 0;
  // Brings a parked or hidden face back to its place: place state "1", stay
  // shown "1", alert pending "0", then the place timer on.
  virtual void show_in_place() = 0;
};

// A reminder banner (Frm_process on the primary screen, Frm_process_two on
// the extended screen).
class BannerWindow : public ParkableWindow {
 public:
  // Blink, count and build timers (Timer1, Timer2, Timer3) off.
  virtual void stop_timers() = 0;
};

// The interactive timer window (Frm_hudong).
class InteractiveTimerWindow : public ParkableWindow {
 public:
  // Tick and blink timers (Timer1, Timer2) off.
  virtual void stop_count() = 0;
  // The file name of its sound in the sounds folder (Label6).
  virtual std::string sound_name() const = 0;
};

// The controller window (Frmclock), which is also the sliding reminder pop-up.
class ControllerWindow : public ParkableWindow {
 public:
  // The pop-up's slide, count and open timers (Timer1, Timer2, Timer3) off.
  virtual void stop_popup_timers() = 0;
};

// The windows of the clock program that the services act on. Every window
// exists for the life of the program, so none of these is ever missing.
class ClockWindows {
 public:
  virtual ~ClockWindows() = default;
  // The face of a face code; nullptr for FaceCode::none.
  virtual FaceWindow* face(FaceCode code) = 0;
  virtual BannerWindow& primary_banner() = 0;
  virtual BannerWindow& extended_banner() = 0;
  virtual InteractiveTimerWindow& interactive_timer() = 0;
  virtual ControllerWindow& controller() = 0;
};

}  // namespace common
