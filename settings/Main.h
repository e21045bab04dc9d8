#pragma once
// The start of the settings program: one instance per user, the install
// folder recorded for the other programs, the settings version checked, and
// the main window shown.

#include <memory>

#include "platform/services/services.h"
#include "settings/Frm_set_center.h"

namespace settings {

enum class StartOutcome {
  another_instance,  // another settings program runs: ended without a word
  version_refused,   // the stored settings are newer than this program
  shown,             // the main window is up
};

struct Program {
  std::unique_ptr<platform::system::InstanceLock> lock;
  std::unique_ptr<Frm_set_center> window;
};

StartOutcome Main(platform::Services& s, Program& program);

// Compares the stored settings version `pptvision` with the program's: a
// newer one is refused with a message (false); an older, missing or
// unreadable one resets the clock settings and stores the program's.
bool check_version(platform::Services& s);

}  // namespace settings
