#include "uninstaller/Frm_uninstall.h"

#include <optional>
#include <string>

#include "common/vsto_edition.h"
#include "common/zhucebiao.h"
#include "uninstaller/un_install.h"

namespace uninstaller {

Frm_uninstall::Frm_uninstall(platform::Services& s) : s_(s) {}

Frm_uninstall::~Frm_uninstall() {
  if (Timer1_ != 0) s_.scheduler().stop(Timer1_);
}

void Frm_uninstall::Form_Load() {
  // A Drosk that a Drosk's uninstaller started (or any program down that
  // line) would start the same uninstallers again.
  if (s_.environment().get(kStartedByDrosk)) {
    s_.log().warning("Drosk: started by a program that a Drosk started; nothing is started");
    end_program();
    return;
  }
  // Another Drosk, or an uninstaller it started, at work: this one does
  // nothing. A lock that cannot be made at all says nothing about other
  // instances, so the work goes on.
  auto lock = s_.locks().try_acquire(kProgramName);
  if (lock.state == platform::system::LockState::held_elsewhere) {
    s_.log().warning("Drosk: another Drosk, or an uninstaller it started, is running; nothing is started");
    end_program();
    return;
  }
  if (lock.state == platform::system::LockState::failed) {
    s_.log().warning("Drosk: its instance lock cannot be made (" + lock.message +
                     "); it goes on without knowing of other instances");
  }
  instance_lock_ = std::move(lock.lock);
  Timer1_ = s_.scheduler().start_single_shot(kTimer1Interval, [this] { Timer1_Timer(); });
}

void Frm_uninstall::Timer1_Timer() {
  // The work runs once.
  s_.scheduler().stop(Timer1_);
  Timer1_ = 0;
  platform::registry::Registry& reg = s_.registry();

  // Nothing to remove unless the edition's Manifest reads as a text that is
  // not empty.
  std::optional<platform::registry::Value> manifest;
  if (reg.shell_available()) manifest = reg.shell_read(common::kQuorin64ManifestPath);

  // What the started uninstallers get: the mark that keeps them from
  // starting Drosk's work again, and this Drosk's lock, which they hold on
  // after it ends, so no Drosk starts them twice while they run.
  platform::system::StartOptions options;
  options.environment.emplace_back(kStartedByDrosk, "1");
  if (instance_lock_) options.shared_locks.push_back(instance_lock_.get());

  // Every entry of the edition, in index order. An entry whose values
  // cannot be read, or whose command is passed over or fails, is skipped.
  // A Drosk that finds nothing to do says why.
  if (!reg.shell_available()) {
    s_.log().warning("Drosk: the registry cannot be read through its shell path; nothing is started");
  } else if (!manifest || common::value_text(*manifest).empty()) {
    s_.log().warning(std::string("Drosk: the edition is not installed (") +
                     (manifest ? "its Manifest is empty" : "no Manifest") + "); nothing is started");
  } else {
    bool any_entry = false;
    for (std::uint32_t index = 0; index <= kLastIndex; ++index) {
      std::string name;
      if (!enumsubkey(reg, common::kHkcu, common::kUninstallKey, index, name)) break;
      const std::string entry = std::string(common::kUninstallShellPath) + name;
      const std::optional<platform::registry::Value> display = reg.shell_read(entry + "\\DisplayName");
      if (!display) continue;
      const std::string display_name = common::value_text(*display);
      if (display_name != common::kVstoDisplayName && display_name != common::kQuorin64DisplayName) continue;
      any_entry = true;
      const auto command = reg.shell_read(entry + "\\UninstallString");
      if (!command) {
        s_.log().warning("Drosk: uninstall entry \"" + name + "\" not started: it has no UninstallString");
        continue;
      }
      const std::string text = common::value_text(*command);
      if (const auto started = start_uninstall_command(s_, text, options); !started) {
        s_.log().warning("Drosk: uninstall entry \"" + name + "\" not started: " + started.message + ": " + text);
      }
    }
    if (!any_entry) s_.log().warning("Drosk: no uninstall entry of the edition; nothing is started");
  }

  // The started uninstallers run on by themselves.
  end_program();
}

void Frm_uninstall::end_program() {
  if (ended_) return;
  ended_ = true;
  if (Timer1_ != 0) {
    s_.scheduler().stop(Timer1_);
    Timer1_ = 0;
  }
  // The lock stays: the process lives on for a while after its work, and a
  // Drosk started meanwhile must still find it.
  if (on_end_program) on_end_program();
}

}  // namespace uninstaller
