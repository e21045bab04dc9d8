// Drosk: removes the 64-bit edition of the add-in for the current user. It
// reads no command line, shows nothing and ends by itself.

#include <QCoreApplication>

#include <cstdio>

#include "platform/notify/termination.h"
#include "platform/services/services.h"
#include "uninstaller/Frm_uninstall.h"
#include "uninstaller/un_install.h"

int main(int argc, char** argv) {
  // Its own log, whatever name this copy of the program has.
  auto log = platform::Services::start_log(uninstaller::kProgramName);
  QCoreApplication app(argc, argv);
  auto services = platform::Services::native(std::move(log));
  if (!services) return 1;
  uninstaller::Frm_uninstall frm(*services);
  bool in_loop = false;
  frm.on_end_program = [&] {
    if (in_loop) QCoreApplication::exit(0);
  };
  // A logout or a kill ends it as its own end does, between two steps of
  // its work.
  const platform::notify::TerminationWatch session_end([&] {
    services->log().info("asked to end (SIGTERM or SIGHUP): Drosk ends");
    frm.end_now();
  });
  frm.Form_Load();
  if (frm.ended()) return 0;
  in_loop = true;
  const int status = QCoreApplication::exec();
  // The instance lock is held until the process is gone, through every
  // teardown after the work: the system gives it back when the process ends
  // (and the uninstallers started have ended), so a Drosk started at any
  // moment meanwhile starts nothing.
  static platform::system::InstanceLock* const held_until_exit = frm.take_instance_lock().release();
  (void)held_until_exit;
  return status;
}
