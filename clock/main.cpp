// tavrel: the clock program. It reads no command line; the controller
// window's load does the whole start-up and the windows' handlers do the
// rest until one of them ends the program.

#include <QApplication>

#include <cstdio>

#include "clock/Frm_process.h"
#include "clock/Frm_process_two.h"
#include "clock/Frm_exit.h"
#include "clock/Frm_hudong.h"
#include "clock/Frm_page.h"
#include "clock/Frm_single.h"
#include "clock/Frmclock.h"
#include "clock/time_glass.h"
#include "clock/time_glasstwo.h"
#include "clock/time_Progress.h"
#include "clock/time_crystal.h"
#include "platform/notify/termination.h"
#include "platform/services/services.h"
#include "platform/system/one_heap.h"

int main(int argc, char** argv) {
  platform::system::use_one_heap();
  // The log comes before the toolkit, so a clock that cannot start says why.
  auto log = platform::Services::start_log("tavrel");
  QApplication app(argc, argv);
  auto services = platform::Services::native(std::move(log));
  if (!services) return 1;
  // The clock rewrites run-time values in the store every other second while
  // it counts: its commits do not wait for the disk.
  services->registry().set_durability(platform::system::Durability::run_time);
  services->toolkit();  // the toolkit exists before the first window
  // The clock windows exist before the controller that loads them.
  tavrel::time_glass glass(*services);
  tavrel::time_glasstwo glasstwo(*services);
  tavrel::time_crystal crystal(*services);
  tavrel::time_Progress progress(*services);
  tavrel::ClockWindowSet windows;
  windows.crystal = &crystal;
  windows.progress = &progress;
  windows.glass = &glass;
  windows.glasstwo = &glasstwo;
  // The auxiliary windows: banners, per-slide window, interactive timer,
  // page indicator and the time's-up message.
  tavrel::Frm_process process(*services);
  tavrel::Frm_process_two process_two(*services);
  windows.process = &process;
  windows.process_two = &process_two;
  tavrel::Frm_single single(*services);
  windows.single = &single;
  tavrel::Frm_hudong hudong(*services);
  windows.hudong = &hudong;
  tavrel::Frm_page page(*services);
  windows.page = &page;
  tavrel::Frm_exit exit_message(*services);
  tavrel::Frmclock frm(*services, windows);
  glass.set_twin(&glasstwo);
  glass.attach(frm);
  glasstwo.attach(frm);
  crystal.attach(frm);
  progress.attach(frm);
  process.attach(frm);
  process_two.attach(frm);
  single.attach(frm);
  hudong.attach(frm);
  page.attach(frm);
  exit_message.attach(frm);
  glass.set_times_up(&exit_message);
  crystal.set_times_up(&exit_message);
  progress.set_times_up(&exit_message);
  frm.run.startup_done = false;
  bool ended_in_loop = false;
  frm.on_end_program = [&] {
    if (ended_in_loop) QApplication::exit(0);
  };
  // A logout or a kill ends the clock as its own end does: a run under way
  // is recorded with a line of its values, and a run record that is still
  // kept is tried once more, or given up in the log.
  const platform::notify::TerminationWatch session_end([&] {
    services->log().info("asked to end (SIGTERM or SIGHUP): the clock ends");
    frm.end_now();
  });
  frm.show();
  if (frm.ended()) return 0;
  ended_in_loop = true;
  return QApplication::exec();
}
