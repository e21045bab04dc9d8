// How every desktop holds hotkeys, as one table of steps that runs against
// the in-memory desktop and the X11 one, so the fake the clock's tests use
// answers as the real desktop does.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/desktop/desktop.h"

namespace platform::desktop {

// What the steps need beside the desktop: another program taking and
// letting go of a function key, and the user pressing one.
class HotkeyWorld {
 public:
  virtual ~HotkeyWorld() = default;
  virtual Desktop& desktop() = 0;
  virtual void hold_by_other(int f) = 0;
  virtual void release_by_other(int f) = 0;
  // Presses F<f> and gives the ids delivered for it, once one came.
  virtual std::vector<int> press(int f) = 0;
};

struct HotkeyStep {
  enum Kind { register_key, unregister_key, other_holds, other_releases, press_key };
  const char* what;
  Kind kind;
  int id;      // register, unregister; for a press: the id delivered
  int f;       // the function key, F<f>
  Status status;
};

inline const HotkeyStep kHotkeySteps[] = {
    {"F2 for id 1", HotkeyStep::register_key, 1, 2, Status::ok},
    {"F3 for id 2", HotkeyStep::register_key, 2, 3, Status::ok},
    {"F2 is ours already, under id 1", HotkeyStep::register_key, 3, 2, Status::taken},
    {"F2 reaches id 1", HotkeyStep::press_key, 1, 2, Status::ok},
    {"id 1 moves to F4", HotkeyStep::register_key, 1, 4, Status::ok},
    {"F4 reaches id 1", HotkeyStep::press_key, 1, 4, Status::ok},
    {"id 2 asks for the key it holds", HotkeyStep::register_key, 2, 3, Status::ok},
    {"another program takes F6", HotkeyStep::other_holds, 0, 6, Status::ok},
    {"id 1 cannot move to F6", HotkeyStep::register_key, 1, 6, Status::taken},
    {"the refused move left id 1 on F4", HotkeyStep::press_key, 1, 4, Status::ok},
    {"a new id cannot have F6", HotkeyStep::register_key, 4, 6, Status::taken},
    {"a refused key is not held", HotkeyStep::unregister_key, 4, 0, Status::not_found},
    {"the other program lets F6 go", HotkeyStep::other_releases, 0, 6, Status::ok},
    {"id 1 moves to F6", HotkeyStep::register_key, 1, 6, Status::ok},
    {"F6 reaches id 1", HotkeyStep::press_key, 1, 6, Status::ok},
    {"F4 is free again", HotkeyStep::register_key, 4, 4, Status::ok},
    {"F4 reaches id 4", HotkeyStep::press_key, 4, 4, Status::ok},
    {"id 0 is no id", HotkeyStep::register_key, 0, 5, Status::invalid},
    {"id 1 lets go", HotkeyStep::unregister_key, 1, 0, Status::ok},
    {"id 1 holds nothing now", HotkeyStep::unregister_key, 1, 0, Status::not_found},
    {"id 2 lets go", HotkeyStep::unregister_key, 2, 0, Status::ok},
    {"id 4 lets go", HotkeyStep::unregister_key, 4, 0, Status::ok},
};

inline void run_hotkey_contract(HotkeyWorld& world) {
  for (const HotkeyStep& step : kHotkeySteps) {
    SCOPED_TRACE(step.what);
    switch (step.kind) {
      case HotkeyStep::register_key:
        ASSERT_EQ(world.desktop().register_hotkey(step.id, mod_none, key_f(step.f)), step.status);
        break;
      case HotkeyStep::unregister_key:
        ASSERT_EQ(world.desktop().unregister_hotkey(step.id), step.status);
        break;
      case HotkeyStep::other_holds:
        world.hold_by_other(step.f);
        break;
      case HotkeyStep::other_releases:
        world.release_by_other(step.f);
        break;
      case HotkeyStep::press_key:
        ASSERT_EQ(world.press(step.f), std::vector<int>{step.id});
        break;
    }
  }
}

}  // namespace platform::desktop
