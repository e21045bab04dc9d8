/*
 * Stands in for the controller and its windows, so that tests need no real ones. FakeController
 * hands out references to its own state, settings and windows, so the code under test and the test
 * see the same objects. Most actions are written down as text in one list, calls, which a test
 * compares in order and clears between steps. Questions such as often_count and face_moving are
 * answered from public fields the test sets first, and leave no entry there.
 */
#pragma once
// A controller that records what the hotkeys and the quick settings ask of
// it, with the state the real one keeps.

#include <map>
#include <string>
#include <vector>

#include "clock/ControllerActions.h"

namespace tavrel::testing {

class FakeFace : public common::FaceWindow {
 public:
  // Says idle for the face reached through FakeWindows; the moving map of FakeController is a
  // separate answer and does not change this one.
  bool place_timer_running() const override { return false; }
  void show_in_place() override {}
};

class FakeParkable : public common::BannerWindow {
 public:
  std::int32_t width() const override { return 3000; }
  std::int32_t height() const override { return 600; }
  void move_to(std::int32_t new_left, std::int32_t new_top) override {
    left = new_left;
    top = new_top;
  }
  // Stays true once set, so a test that checks it twice has to reset it in between.
  void stop_timers() override { stopped = true; }
  std::int32_t left = 0, top = 0;
  bool stopped = false;
};

class FakeInteractive : public common::InteractiveTimerWindow {
 public:
  // The size differs from the 3000 by 600 of FakeParkable, so a place worked out from the wrong
  // window's size shows up.
  std::int32_t width() const override { return 2000; }
  std::int32_t height() const override { return 800; }
  void move_to(std::int32_t new_left, std::int32_t new_top) override {
    left = new_left;
    top = new_top;
  }
  void stop_count() override { stopped = true; }
  std::string sound_name() const override { return ""; }
  std::int32_t left = 0, top = 0;
  bool stopped = false;
};

class FakeControllerWindow : public common::ControllerWindow {
 public:
  std::int32_t width() const override { return 4000; }
  std::int32_t height() const override { return 2000; }
  void move_to(std::int32_t new_left, std::int32_t new_top) override {
    left = new_left;
    top = new_top;
  }
  void stop_popup_timers() override {}
  std::int32_t left = 0, top = 0;
};

class FakeWindows : public common::ClockWindows {
 public:
  // Each code but none gives the same face_, so the pointer does not tell which face was asked
  // for; none gives null, which callers must check.
  common::FaceWindow* face(common::FaceCode code) override {
    return code == common::FaceCode::none ? nullptr : &face_;
  }
  common::BannerWindow& primary_banner() override { return primary; }
  common::BannerWindow& extended_banner() override { return extended; }
  common::InteractiveTimerWindow& interactive_timer() override { return interactive; }
  common::ControllerWindow& controller() override { return controller_; }

  FakeParkable primary, extended;
  FakeInteractive interactive;

 private:
  FakeFace face_;
  FakeControllerWindow controller_;
};

struct FacePlace {
  std::int32_t left = 0;
  std::int32_t top = 0;
  friend bool operator==(const FacePlace&, const FacePlace&) = default;
};

class FakeController : public ControllerActions {
 public:
  // The digits at index 0 and 7 are '1', which show_clock and hotkey_pause need before they act.
  // Tests overwrite these digits by index, so the text must keep at least 8 characters.
  FakeController() { settings_.checkvalue = "11110001011011101111111110"; }

  common::ClockRunState& run_state() override { return state; }
  common::ClockSettings& settings() override { return settings_; }
  common::ClockWindows& windows() override { return windows_; }

  void menu_pause_Click() override { calls.push_back("menu_pause_Click"); }
  void hidetimes_Click() override {
    calls.push_back("hidetimes_Click");
    // The caption marks the face as hidden; without it a second hotkey_showhide would hide again
    // instead of showing.
    state.face_hidden = std::string(common::kShowClockCaption);
  }
  void oftenclockstart(int index) override { calls.push_back("oftenclockstart " + std::to_string(index)); }
  int often_count() override { return often; }
  bool often_menu_empty() override { return often_empty; }
  void set_setclock_visible(bool visible) override { setclock_visible = visible; }

  // Indexing the map adds a missing face as false, so a face the test has not set counts as
  // standing still.
  bool face_moving(FaceWindowId face) override { return moving[face]; }
  void show_face(FaceWindowId face) override { calls.push_back("show_face " + name(face)); }
  void set_face_left(FaceWindowId face, std::int32_t left) override {
    // The number goes to places and the name alone to calls, so a test of the position has to look
    // at both.
    places[face].left = left;
    calls.push_back("set_face_left " + name(face));
  }
  void set_face_top(FaceWindowId face, std::int32_t top) override {
    places[face].top = top;
    calls.push_back("set_face_top " + name(face));
  }
  void start_face_setup(FaceWindowId face) override { calls.push_back("start_face_setup " + name(face)); }
  void stop_face_count(FaceWindowId face) override { calls.push_back("stop_face_count " + name(face)); }
  void stop_face_timers(FaceWindowId face) override { calls.push_back("stop_face_timers " + name(face)); }

  void restart_untick_often() override { calls.push_back("untick often"); }
  void restart_reset_counts() override {
    calls.push_back("reset counts");
    state.count_elapsed_ms = state.over_elapsed_ms = state.count_ms = 0;
  }
  void restart_reminder_picture() override { calls.push_back("reminder picture"); }
  void restart_face_and_watches() override { calls.push_back("face and watches"); }

  static std::string name(FaceWindowId face) {
    switch (face) {
      case FaceWindowId::time_crystal: return "time_crystal";
      case FaceWindowId::time_glass: return "time_glass";
      case FaceWindowId::time_glasstwo: return "time_glasstwo";
      case FaceWindowId::time_Progress: return "time_Progress";
    }
    // Reached by a value outside the enumerators; the switch has no default, so compilers can warn
    // when a new face is left out.
    return "?";
  }

  common::ClockRunState state;
  common::ClockSettings settings_;
  FakeWindows windows_;
  int often = 0;
  bool often_empty = true;
  bool setclock_visible = false;
  std::map<FaceWindowId, bool> moving;
  std::map<FaceWindowId, FacePlace> places;
  std::vector<std::string> calls;
};

}  // namespace tavrel::testing
