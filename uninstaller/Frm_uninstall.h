#pragma once
// Drosk's only form: it shows nothing. Its load ends the program when
// another Drosk (or an uninstaller one started) runs, or when a Drosk
// started it, else takes the per-user lock and arms a one-shot timer; the
// timer's one tick removes the 64-bit edition of the add-in when it is
// installed, by starting the uninstall command of each of its entries in the
// current user's uninstall list, and ends the program. The uninstallers it
// starts hold its lock with it. Nothing is shown to anyone; what is refused
// leaves a line in the log.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "platform/services/services.h"

namespace uninstaller {

class Frm_uninstall {
 public:
  // The delay of Timer1 after the load.
  static constexpr std::int64_t kTimer1Interval = 50;
  // The walk visits at most the indices 0 to 65,535.
  static constexpr std::uint32_t kLastIndex = 65535;

  explicit Frm_uninstall(platform::Services& s);
  ~Frm_uninstall();
  Frm_uninstall(const Frm_uninstall&) = delete;
  Frm_uninstall& operator=(const Frm_uninstall&) = delete;

  void Form_Load();
  // The whole work, once.
  void Timer1_Timer();

  bool Timer1_enabled() const { return Timer1_ != 0; }
  bool ended() const { return ended_; }
  // The per-user lock taken at the load. The form holds it past its end, for
  // as long as it exists; the program keeps it for the rest of the process.
  // The uninstallers started hold it too, for as long as they run.
  std::unique_ptr<platform::system::InstanceLock> take_instance_lock() { return std::move(instance_lock_); }
  // Called once when the program ends (the program's main quits its loop).
  std::function<void()> on_end_program;
  // Ends the program from outside (the session ends it) as it ends itself.
  void end_now() { end_program(); }

 private:
  void end_program();

  platform::Services& s_;
  std::unique_ptr<platform::system::InstanceLock> instance_lock_;
  platform::clock::TimerId Timer1_ = 0;
  bool ended_ = false;
};

}  // namespace uninstaller
