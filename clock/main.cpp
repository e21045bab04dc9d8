// tavrel: the clock program. It reads no command line; the controller
// window's load does the whole start-up and the windows' handlers do the
// rest until one of them ends the program.

#include <QApplication>

#include <cstdio>

#include "clock/Frmclock.h"
#include "clock/time_glass.h"
#include "clock/time_glasstwo.h"
#include "clock/time_Progress.h"
#include "clock/time_crystal.h"
#include "platform/services/services.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::string error;
  auto services = platform::Services::native(&error);
  if (!services) {
    std::fprintf(stderr, "tavrel: %s\n", error.c_str());
    return 1;
  }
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
  tavrel::Frmclock frm(*services, windows);
  glass.set_twin(&glasstwo);
  glass.attach(frm);
  glasstwo.attach(frm);
  crystal.attach(frm);
  progress.attach(frm);
  frm.run.startup_done = false;
  bool ended_in_loop = false;
  frm.on_end_program = [&] {
    if (ended_in_loop) QApplication::exit(0);
  };
  frm.show();
  if (frm.ended()) return 0;
  ended_in_loop = true;
  return QApplication::exec();
}
