/*
 * The fakes here take the place of real windows in tests: they answer queries from plain public
 * fields and note the calls made on them. A test sets sizes, sound and running flags first, passes
 * the FakeClockWindows or a single fake to the code under test, then reads the fields back.
 * FakeClockWindows owns its windows and hands out pointers and references to them, so it must
 * outlive the code that uses them.
 */
#pragma once
// Recording stand-ins for the clock's windows, as the services see them.

#include <map>
#include <string>
#include <vector>

#include "common/ClockWindows.h"

namespace common::testing_support {

struct FakeTopmost : TopmostWindow {
  int raised = 0;
  void make_topmost() override { ++raised; }
};

// A window that can be parked: its size as the test sets it, and where it
// was moved to last.
template <typename Window>
struct FakeParkable : Window {
  std::int32_t w = 0;
  std::int32_t h = 0;
  std::int32_t left = 0;
  std::int32_t top = 0;
  // Tells a window that was never moved from one moved to 0, 0, as left and top start at 0 too.
  int moves = 0;
  std::int32_t width() const override { return w; }
  std::int32_t height() const override { return h; }
  void move_to(std::int32_t l, std::int32_t t) override {
    left = l;
    top = t;
    ++moves;
  }
};

struct FakeFace : FaceWindow {
  bool place_running = false;
  int shown = 0;
  bool place_timer_running() const override { return place_running; }
  // Showing also sets the running flag, so code that asks place_timer_running afterwards sees a
  // started face. A test can set place_running beforehand to stand for a face already up.
  void show_in_place() override {
    ++shown;
    place_running = true;
  }
};

struct FakeBanner : FakeParkable<BannerWindow> {
  // Starts true, and the stop call only clears it, so false afterwards proves that the call came.
  // The flags of the other two parkable windows work the same way.
  bool timers_on = true;
  void stop_timers() override { timers_on = false; }
};

struct FakeHudong : FakeParkable<InteractiveTimerWindow> {
  bool counting = true;
  std::string sound;
  void stop_count() override { counting = false; }
  std::string sound_name() const override { return sound; }
};

struct FakeController : FakeParkable<ControllerWindow> {
  bool popup_timers_on = true;
  void stop_popup_timers() override { popup_timers_on = false; }
};

// time_crystal, time_glass (face codes 2 and 3) and time_Progress.
struct FakeClockWindows : ClockWindows {
  FakeFace crystal, glass, progress;
  FakeBanner primary, extended;
  FakeHudong hudong;
  FakeController controller_window;

  // Glass and digital share one fake, so a digital face shown counts in glass.shown. The code none
  // gives a null pointer, which callers have to check for.
  FaceWindow* face(FaceCode code) override {
    switch (code) {
      case FaceCode::crystal: return &crystal;
      case FaceCode::glass:
      case FaceCode::digital: return &glass;
      case FaceCode::progress: return &progress;
      case FaceCode::none: return nullptr;
    }
    // Reached only by a value outside the listed codes; an enum variable can hold one, and the
    // function must still return.
    return nullptr;
  }
  BannerWindow& primary_banner() override { return primary; }
  BannerWindow& extended_banner() override { return extended; }
  InteractiveTimerWindow& interactive_timer() override { return hudong; }
  ControllerWindow& controller() override { return controller_window; }
  // Adds up show calls, not distinct faces: one face shown twice counts 2.
  int faces_shown() const { return crystal.shown + glass.shown + progress.shown; }
};

}  // namespace common::testing_support
